// GameStartTask: the front-end task that hands a game-progress record to the game state and
// pauses the game while the front end finishes; with it, the initial state of a GameProgress
// record and its member record.
#pragma once

#include <cstdint>

namespace GameStartTask {
inline constexpr uint32_t kState = 120;          // s32: 0, 1, 2, 3
inline constexpr uint32_t kProgress = 124;       // the embedded GameProgress record
inline constexpr uint32_t kProgressPtr = 45764;  // this + 124
inline constexpr uint32_t kSize = 45768;

inline constexpr uint32_t kHandOverSlot = 14;  // the task's own slot once everything settled
inline constexpr uint32_t kEndSlot = 4;
inline constexpr int32_t kGameStateReady = 3;
}  // namespace GameStartTask

// GameProgress (45,640 bytes): the parts its initialisation writes.
namespace GameProgressInit {
inline constexpr uint32_t kSignature = 0;
inline constexpr uint32_t kSignatureTaken = 4;
inline constexpr uint32_t kEntries = 20;  // 256 entries of 32 bytes
inline constexpr uint32_t kEntryCount = 256;
inline constexpr uint32_t kEntrySize = 32;
inline constexpr uint32_t kEntryHalfA = 0;  // u16, 0xFFFF
inline constexpr uint32_t kEntryHalfB = 2;  // u16, 0xFFFF
inline constexpr uint32_t kEntryWords = 4;  // seven words, 0
inline constexpr uint32_t kEntryWordCount = 7;
inline constexpr uint32_t kWord8212 = 8212;
inline constexpr uint32_t kDateYear = 8216;
inline constexpr uint32_t kDateBytes = 8218;  // five bytes
inline constexpr uint32_t kMember = 8232;     // ProgressMember
inline constexpr uint32_t kBitPool = 8608;  // 4,096 words
inline constexpr uint32_t kBitPoolWords = 4096;
inline constexpr uint32_t kBitPoolPosition = 24992;
inline constexpr uint32_t kBitPoolTop = 24996;
inline constexpr uint32_t kRecords = 25640;  // 200 records of 100 bytes
inline constexpr uint32_t kRecordCount = 200;
inline constexpr uint32_t kRecordSize = 100;
inline constexpr uint32_t kSize = 45640;
}  // namespace GameProgressInit

// One 100-byte record of a GameProgress.
namespace ProgressSlotRecord {
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kKindOverride = 4;
inline constexpr uint32_t kMinusOnes = 8;  // ten words of -1
inline constexpr uint32_t kZeros = 48;     // ten words of 0
inline constexpr uint32_t kFlags = 88;
inline constexpr uint32_t kBest = 92;    // 0x7FFFFFFF
inline constexpr uint32_t kBitCount = 96;  // -1
}  // namespace ProgressSlotRecord

// ProgressMember (284 bytes): its record at +92, and the fields its copy names by width.
namespace ProgressMember {
inline constexpr uint32_t kWords0 = 0;     // four words
inline constexpr uint32_t kBytes16 = 16;   // 20 bytes, +16..+35
inline constexpr uint32_t kCounterF = 36;    // u16
inline constexpr uint32_t kCounterFMax = 38;    // u16
inline constexpr uint32_t kWords40 = 40;   // seven words
inline constexpr uint32_t kWords68 = 68;   // two words
inline constexpr uint32_t kHalves76 = 76;  // five u16, +76..+84
inline constexpr uint32_t kBytes86 = 86;   // four bytes, +86..+89
inline constexpr uint32_t kRecord = 92;
inline constexpr uint32_t kWord280 = 280;
inline constexpr uint32_t kSize = 284;
}  // namespace ProgressMember

// ProgressMemberRecord (188 bytes).
namespace ProgressMemberRecord {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kFloats8 = 8;  // three f32
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kFloats24 = 24;  // three f32
inline constexpr uint32_t kWords36 = 36;   // five words, +36..+52
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kRegistryIndex = 44;  // -1
inline constexpr uint32_t kWord48 = 48;  // 1
inline constexpr uint32_t kWord52 = 52;  // 2
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kMinusOnes = 60;  // eight s32 of -1
inline constexpr uint32_t kZerosA = 92;     // eight words each
inline constexpr uint32_t kZerosB = 124;
inline constexpr uint32_t kZerosC = 156;
inline constexpr uint32_t kBlockWords = 8;
inline constexpr uint32_t kSize = 188;
}  // namespace ProgressMemberRecord
