// Sound tables, file records and bank references: what the game thread knows about a sound before
// the engine plays it, and the file records that name the engine's sound data, banks and streams.
#pragma once

#include <cstdint>

// SoundBankRef (44 bytes): a package reference (Node339abc) to a loaded sound table.
namespace SoundBankRef {
inline constexpr uint32_t kData = 0x14;   // the loaded entry's data
inline constexpr uint32_t kState = 0x18;  // s32: 3 = loaded and ready
inline constexpr uint32_t kKey = 0x20;    // 1 = the sound table of the current package slot
inline constexpr uint32_t kWord36 = 0x24;
inline constexpr uint32_t kWord40 = 0x28;
inline constexpr uint32_t kSize = 44;
inline constexpr int32_t kReady = 3;
inline constexpr uint32_t kSlotDestroy = 1;
inline constexpr uint32_t kEntries = 40;  // first SoundBankEntry in the table data
inline constexpr uint32_t kSlotTableKey = 1;
}  // namespace SoundBankRef

// SoundBankEntry (12 bytes): per-sound distances and flags.
namespace SoundBankEntry {
inline constexpr uint32_t kMinDistance = 0x0;  // s16
inline constexpr uint32_t kMaxDistance = 0x2;  // s16
inline constexpr uint32_t kStopOnRelease = 0x8;
inline constexpr uint32_t kPositional = 0x9;
inline constexpr uint32_t kTestListener = 0xB;  // byte, non-zero: test the listener range first
inline constexpr uint32_t kSize = 12;
}  // namespace SoundBankEntry

// SoundFileRecord (60 bytes in a package's record table).
namespace SoundFileRecord {
inline constexpr uint32_t kValue4 = 0x4;
inline constexpr uint32_t kValues = 0x8;   // +8 + 8k: value k; +12 + 8k: string index k
inline constexpr uint32_t kNameIndex = 0xC;
inline constexpr uint32_t kPairStride = 8;
inline constexpr uint32_t kTypedId = 0x30;
inline constexpr uint32_t kSize = 60;
}  // namespace SoundFileRecord

// SoundFileIndex entry (8 bytes) of the queue's file index.
namespace SoundFileIndexEntry {
inline constexpr uint32_t kRecord = 0x0;
inline constexpr uint32_t kPackage = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace SoundFileIndexEntry

// The package manager and its packages, as the sound tables read them.
namespace SoundPackageView {
inline constexpr uint32_t kManagerCount = 0x8;     // s32 loaded packages
inline constexpr uint32_t kManagerPackages = 0xC;  // array of package pointers
inline constexpr uint32_t kStrings = 0x18;         // package: string table
inline constexpr uint32_t kRecordCount = 0x24;     // s32
inline constexpr uint32_t kRecords = 0x28;
inline constexpr uint32_t kPartWord = 0x34;        // command 32 carries it plus 1
}  // namespace SoundPackageView

// Typed IDs and file numbers.
namespace SoundIds {
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kClassShift = 24;
inline constexpr uint32_t kSoundClass = 0x1A;
inline constexpr uint32_t kFileClass = 0x21000000;
inline constexpr uint32_t kNumberMask = 0xFFFFF;
inline constexpr uint32_t kBankBits = 0x1AE00000;   // all set in a bank ID
inline constexpr uint32_t kStreamBits = 0x1B000000; // all set in a stream ID
inline constexpr uint32_t kStreamRefused = 0xE00000;  // bits 21..23 all set: not a stream
inline constexpr uint32_t kLow12 = 0xFFF;
inline constexpr uint32_t kSlotShift = 16;
inline constexpr uint32_t kDataFile1 = 0xC000;
inline constexpr uint32_t kDataFile2 = 0xD000;
inline constexpr uint32_t kBankFile = 0xE000;
inline constexpr uint32_t kStreamFile = 0xF000;
inline constexpr uint32_t kSoundTable = 0x2100B000;  // | slot << 16
}  // namespace SoundIds
