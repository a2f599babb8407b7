// The settings table: the named table of the title's live-tweakable settings, one range record per
// entry, published through guest_data::NamedTableObject.
#pragma once

#include <cstdint>

#include "title/engine/debug_tools/named_table.h"

// SettingsTable (60 bytes): the named table, then the record array {allocated, grow-by, count,
// data} of 16-byte SettingRecords.
namespace SettingsTableLayout {
inline constexpr uint32_t kRecords = 44;
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kTableCapacity = 200;  // groups and entries reserved
inline constexpr uint32_t kRecordStep = 16;      // the first reservation's step
inline constexpr uint32_t kRecordReserve = 200;  // reached in steps of 16: 208 records
inline constexpr uint32_t kRecordGrowBy = 200;
inline constexpr uint32_t kDeleteSlot = 0;
}  // namespace SettingsTableLayout

// The record array.
namespace SettingRecordArray {
inline constexpr uint32_t kAllocated = 0;
inline constexpr uint32_t kGrowBy = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kData = 12;
}  // namespace SettingRecordArray

// SettingRecord (16 bytes).
namespace SettingRecord {
inline constexpr uint32_t kType = 0;
inline constexpr uint32_t kMin = 4;
inline constexpr uint32_t kMax = 8;
inline constexpr uint32_t kStep = 12;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kRangeWords = 3;
}  // namespace SettingRecord

// Entry flags of the settings table.
namespace SettingFlags {
inline constexpr uint8_t kRanged = 0x10;
inline constexpr uint8_t kPersisted = 0x20;
}  // namespace SettingFlags

// The load's access widths, in the order their bodies lie in the routine, and the types its table
// covers (entry t of the table is type t).
namespace SettingAccess {
inline constexpr int32_t kUnsignedByte = 0;
inline constexpr int32_t kUnsigned16 = 1;
inline constexpr int32_t kWord = 2;
inline constexpr int32_t kSignedByte = 3;
inline constexpr int32_t kCount = 4;
inline constexpr uint32_t kFirstType = 1;
inline constexpr uint32_t kTypes = 9;
}  // namespace SettingAccess

// The NamedObject the persisted settings go through (16 bytes on the stack) and a RefString.
namespace SettingsStore {
inline constexpr uint32_t kObjectSize = 16;
inline constexpr uint32_t kStringSize = 4;
}  // namespace SettingsStore
