// GameProgress: the one object a saved game keeps (signature, per-object entries, date stamp,
// progress record and flags, the save-data bit pool and the 200 area records), with the keyed
// word table beside it.
#pragma once

#include <cstdint>

namespace GameProgressLayout {
inline constexpr uint32_t kSignature = 0;
inline constexpr uint32_t kSignatureTaken = 4;
inline constexpr uint32_t kLastArea = 8;
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kEntryCount = 16;     // s32
inline constexpr uint32_t kEntries = 20;        // 256 ProgressEntry
inline constexpr uint32_t kWord8212 = 8212;
inline constexpr uint32_t kDateStamp = 8216;
inline constexpr uint32_t kWord8224 = 8224;
inline constexpr uint32_t kWord8228 = 8228;
inline constexpr uint32_t kRecord = 8232;       // GameProgressRecord
inline constexpr uint32_t kFlags = 8516;        // ProgressFlags
inline constexpr uint32_t kExtra = 8580;        // ProgressExtraRecord
inline constexpr uint32_t kBitPool = 8608;      // BitStream data, 4096 words
inline constexpr uint32_t kBitPoolWords = 4096;
inline constexpr uint32_t kBitPoolPosition = 24992;  // +0x4000 of the pool
inline constexpr uint32_t kBitPoolTop = 24996;       // +0x4004 of the pool
inline constexpr uint32_t kAreaRecords = 25640; // 200 SmallObjectRecords
inline constexpr uint32_t kAreaRecordCount = 200;
inline constexpr uint32_t kSize = 45640;

// Signature constants, fixed here and used wherever the signature is computed.
inline constexpr uint32_t kSignatureSeed = 0x54A7E5EDu;
inline constexpr uint32_t kSignatureAddendA = 0x00B1C0DEu;
inline constexpr uint32_t kSignatureAddendB = 0x0000F1A6u;
inline constexpr uint32_t kSlotName = 32;
inline constexpr uint32_t kTotalFlag = 0x44000084u;
}  // namespace GameProgressLayout

// ProgressEntry (32 bytes).
namespace ProgressEntry {
inline constexpr uint32_t kKey1 = 0;   // s16: registry index of the owning area
inline constexpr uint32_t kKey2 = 2;   // s16: the object's number
inline constexpr uint32_t kWordA = 4;
inline constexpr uint32_t kWordB = 8;
inline constexpr uint32_t kWordC = 12;
inline constexpr uint32_t kTag = 16;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kValue = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kDataWords = 7;  // +4..+28
inline constexpr uint32_t kTagCounted = 1;
}  // namespace ProgressEntry

// The object an entry is made for.
namespace ProgressEntryOwner {
inline constexpr uint32_t kWordA = 4;
inline constexpr uint32_t kWordB = 8;
inline constexpr uint32_t kWordC = 12;
inline constexpr uint32_t kNumber = 158;  // s16
inline constexpr uint32_t kArea = 168;    // the owning SmallObject
}  // namespace ProgressEntryOwner

// The area record words the reset writes.
namespace AreaRecordReset {
inline constexpr uint32_t kKindOverride = 4;
inline constexpr uint32_t kWords8 = 8;      // ten words of -1
inline constexpr uint32_t kWords48 = 48;    // ten words of 0
inline constexpr uint32_t kWordCount = 10;
inline constexpr uint32_t kFlags = 88;
inline constexpr uint32_t kSaveOffset = 92;
inline constexpr uint32_t kSaveSize = 96;
inline constexpr uint32_t kNoSaveOffset = 0x7FFFFFFFu;
}  // namespace AreaRecordReset

// KeyedWordTable: 16 entries of {key, word, word}.
namespace KeyedWordTable {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kWordA = 4;
inline constexpr uint32_t kWordB = 8;
inline constexpr uint32_t kEntrySize = 12;
inline constexpr int32_t kCapacity = 16;
}  // namespace KeyedWordTable

// Character IDs that map to kinds.
namespace CharacterKindIds {
inline constexpr uint32_t kClassMask = 0x7F000000u;
inline constexpr uint32_t kClass = 0x56000000u;
inline constexpr uint32_t kFirst = 0x56000001u;
inline constexpr uint32_t kLastOffset = 18;
inline constexpr uint32_t kCases = 9;
}  // namespace CharacterKindIds
