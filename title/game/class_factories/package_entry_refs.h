// The event records of a package entry's data block, as the package-reference walk and the
// sequence object's sound cues read them.
#pragma once

#include <cstdint>

// The loaded data of a PackageFile and its table of 16-byte entries.
namespace PackageEntryTable {
inline constexpr uint32_t kRoot = 36;        // PackageFile: root of the loaded data, 0 = not loaded
inline constexpr uint32_t kTable = 124;      // root: IdTable descriptor of 16-byte entries
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntryBlock = 12;  // entry: guest address of its data block
inline constexpr uint32_t kRecords = 68;     // block: the run of event records
}  // namespace PackageEntryTable

// One variable-length event record of an entry block.
namespace EntryRecord {
inline constexpr uint32_t kKind = 0;      // u8
inline constexpr uint32_t kLength = 1;    // u8 bytes to the next record
inline constexpr uint32_t kFrame = 4;     // s16, sound cue: the animation frame
inline constexpr uint32_t kSubCount = 16; // u8, package references: sub-entries
inline constexpr uint32_t kId = 20;       // package references: the record's own typed ID
inline constexpr uint32_t kSubEntries = 28;
inline constexpr uint32_t kSubEntrySize = 16;
inline constexpr uint32_t kSoundId = 32;  // sound cue: the sound's typed ID

inline constexpr uint8_t kSoundCue = 5;
inline constexpr uint8_t kPackageRefs = 2;
inline constexpr uint8_t kLast = 18;
}  // namespace EntryRecord
