// The package manager: the registered package directories and the load scheduler that moves
// loadable objects (the base class whose fields PackageObject names) through sixteen load slots.
#pragma once

#include <cstdint>

// PackageManager (112 bytes, heap; its pointer is the global PackageManager).
namespace PackageManager {
inline constexpr uint32_t kCapacity = 0x0;         // s32, directory pointer slots
inline constexpr uint32_t kGrowBy = 0x4;           // s32, growth step of the pointer array
inline constexpr uint32_t kCount = 0x8;            // s32, registered directories
inline constexpr uint32_t kDirectories = 0xC;      // u32, the PackageDirectory pointers
inline constexpr uint32_t kPending = 0x10;         // List {head, tail} of queued entries' nodes
inline constexpr uint32_t kLoaded = 0x18;          // List of loaded entries' nodes
inline constexpr uint32_t kStatus = 0x20;          // u32, scheduler status (below)
inline constexpr uint32_t kSlots = 0x24;           // 16 u32, the entry in each load slot, 0 = free
inline constexpr uint32_t kSlotsUsed = 0x64;       // s32, occupied load slots
inline constexpr uint32_t kTicketSequence = 0x68;  // u32, bumped by every slot assignment
inline constexpr uint32_t kRoundRobin = 0x6C;      // u32, first slot of the next pass (mod 16)
inline constexpr uint32_t kSize = 112;

inline constexpr uint32_t kSlotCount = 16;
inline constexpr uint32_t kInitialGrowBy = 4;
// PackageManager_LoadNow queues at the highest priority; the key kept is its complement.
inline constexpr uint32_t kLoadNowPriority = 0x7FFFFFFF;

// Scheduler status.
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kStarted = 1;  // bit: a read was started
inline constexpr uint32_t kError = 2;    // the current pass met a failure

// The waits hand queued commands to the sound worker at this minimum spacing (milliseconds), and
// ask the heap's out-of-memory check with this reason and no maintenance pass.
inline constexpr uint32_t kServiceInterval = 1;
inline constexpr uint32_t kHeapCheckReason = 1;
inline constexpr uint32_t kHeapCheckPasses = 0;
}  // namespace PackageManager

// The read-status word of a load slot (kept by the sound queue): low byte 0x81 / 0x82 while the
// read is queued / running, 0x83 when done; bits 8-31 the sequence of the ticket it belongs to.
namespace LoadSlotStatus {
inline constexpr uint32_t kPhaseMask = 0xF;
inline constexpr uint32_t kQueued = 1;
inline constexpr uint32_t kRunning = 2;
inline constexpr uint32_t kDone = 3;
inline constexpr uint32_t kTicketSlotMask = 0xFF;  // the slot of a ticket
}  // namespace LoadSlotStatus

// PackageDescriptor (12 bytes, the caller's): names one package's index file.
namespace PackageDescriptor {
inline constexpr uint32_t kName = 0x0;    // u32, zero-terminated index-file name
inline constexpr uint32_t kSize = 0x4;    // u32, index size, 0 = ask
inline constexpr uint32_t kOffset = 0x8;  // u32, byte offset of the index in its file
inline constexpr uint32_t kRecordSize = 12;
}  // namespace PackageDescriptor

// PackageDirectory (56 bytes): one registered package's records, sorted by key.
namespace PackageDirectory {
inline constexpr uint32_t kDescriptor = 0x0;  // 3 u32, copy of the PackageDescriptor
inline constexpr uint32_t kFileNames = 0xC;   // StringArray, name of data file j at element j
inline constexpr uint32_t kRecords = 0x1C;    // {capacity, step, count, data} of 60-byte records
inline constexpr uint32_t kRecordCapacity = 0x1C;
inline constexpr uint32_t kRecordGrowBy = 0x20;
inline constexpr uint32_t kRecordCount = 0x24;
inline constexpr uint32_t kRecordData = 0x28;
inline constexpr uint32_t kNames = 0x2C;      // u32, every record name back to back, 0 = none
inline constexpr uint32_t kTotalSize = 0x30;  // u32, sum of the record sizes
inline constexpr uint32_t kLastFile = 0x34;   // u32, highest data-file number
inline constexpr uint32_t kSize = 56;
inline constexpr int32_t kInitialRecordGrowBy = 16;
// +52 of a directory that no index filled: no data files, so that +52 + 1 of them is 0.
inline constexpr uint32_t kNoLastFile = 0xFFFFFFFFu;
}  // namespace PackageDirectory

// ReadDescriptor (416 bytes, on the stack while a read is handed to the sound worker).
namespace ReadDescriptor {
inline constexpr uint32_t kOffsets = 0x0;    // 4 u32, location offset + base offset
inline constexpr uint32_t kZeros = 0x10;     // 4 u32, zero
inline constexpr uint32_t kByteSize = 0x20;  // u32
inline constexpr uint32_t kPath = 0x24;      // text, at most kPathBytes with the terminator
inline constexpr uint32_t kPresent = 0x19C;  // s16, location 0's present byte sign-extended
inline constexpr uint32_t kSize = 416;
inline constexpr uint32_t kPathBytes = 376;
inline constexpr uint32_t kQueueReadSlot = 2;  // the sound queue's read entry
}  // namespace ReadDescriptor

// The loadable object of a sound bank: the base fields, then two words of the loaded bank.
namespace SoundBankLoadEntry {
inline constexpr uint32_t kBankWord32 = 0x24;  // u32, copy of the bank's SoundBankData::kWord32
inline constexpr uint32_t kBankWord36 = 0x28;  // u32, copy of the bank's SoundBankData::kWord36
}  // namespace SoundBankLoadEntry

// The first words of a loaded sound bank.
namespace SoundBankData {
inline constexpr uint32_t kMagic = 0x0;  // "MUSX"
inline constexpr uint32_t kWord32 = 0x20;
inline constexpr uint32_t kWord36 = 0x24;
inline constexpr uint32_t kMagicValue = 0x5853554D;
}  // namespace SoundBankData

// The index file of a package (one heap block, little-endian): a header, the variable-length
// records, then the name table. Offsets from the block's start.
namespace PackageIndex {
inline constexpr uint32_t kVersion = 0x0;     // u32, must be kVersionValue
inline constexpr uint32_t kRecordCount = 0x8;  // s32
inline constexpr uint32_t kLastFile = 0xE;    // u16, highest data-file number
inline constexpr uint32_t kNameTable = 0x10;  // s32, offset of the name table counted from here
inline constexpr uint32_t kRecords = 0x14;    // the first record
inline constexpr uint32_t kVersionValue = 7;
}  // namespace PackageIndex

// A disc location of a record: {offset in the data file, data-file number}.
namespace PackageDirLocation {
inline constexpr uint32_t kOffset = 0x0;
inline constexpr uint32_t kFile = 0x4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 4;
}  // namespace PackageDirLocation

// A record of the index: five words, then partCount {offset, data-file number} locations.
namespace PackageIndexRecord {
inline constexpr uint32_t kSize = 0x0;   // u32, resource size in bytes
inline constexpr uint32_t kKey = 0x4;    // u32
inline constexpr uint32_t kKind = 0x8;   // u32
inline constexpr uint32_t kFlags = 0xC;  // u32
inline constexpr uint32_t kPartCount = 0x10;  // u32, at least 1
inline constexpr uint32_t kParts = 0x14;      // PackageDirLocation each
inline constexpr uint32_t kHeaderSize = 20;
}  // namespace PackageIndexRecord

// The keys and kinds the directory gives special treatment: records of class 1 (and class 0x21
// duplicates) that the finders must not reach get the synthetic key index | kSyntheticKey.
namespace PackageDirKeys {
inline constexpr uint32_t kPlaceholder = 0xFFFFFFFEu;  // a record not filled yet
inline constexpr uint32_t kSyntheticKey = 0x81000000u;
inline constexpr uint32_t kClassPlain = 1;
inline constexpr uint32_t kClassSoundBank = 0x21;
inline constexpr uint32_t kKindDefault = 0;
inline constexpr uint32_t kKindPlainShown = 240;   // a class-1 kind that stays findable
inline constexpr uint32_t kKindBankShown = 4;      // class-0x21 kinds that stay findable
inline constexpr uint32_t kKindBankAny = 0xFFFFFFFFu;
}  // namespace PackageDirKeys
