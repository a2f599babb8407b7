// Layout read by the fix-up walkers of loaded data packages, and the package manager's instance.
#pragma once

#include <cstdint>

// Entry of a fix-up table (the entry size is the caller's; the walkers touch only these fields).
namespace PackageFixup {
inline constexpr uint32_t kEntryKey = 0x0;   // u32, TypedId of the entry (lookups only)
inline constexpr uint32_t kEntrySlot = 0x4;  // u16, package slot in bits 0-14, mark in bit 15
inline constexpr uint16_t kSlotMask = 0x7FFF;
inline constexpr uint16_t kConstructed = 0x8000;  // the entry's object has been constructed
// Reference k: the data's offset within the referenced package, and its resolved guest address
// (0 = unresolved). The object of a constructing table lives at reference 0's address.
inline constexpr uint32_t kRefOffset = 0x8;
inline constexpr uint32_t kRefAddress = 0xC;
inline constexpr uint32_t kRefStride = 8;

// Virtual slots of the constructed objects: told after construction and before release, each with
// (package, entry).
inline constexpr uint32_t kObjectAttachedSlot = 1;
inline constexpr uint32_t kObjectReleaseSlot = 2;
}  // namespace PackageFixup

// Fields of a loaded package (PackageFile) and of its slot records that the walkers read.
namespace PackageFile {
inline constexpr uint32_t kSlotTable = 88;  // s32, offset from this field, 0 = no table
inline constexpr uint32_t kSlotRecordSize = 16;
inline constexpr uint32_t kSlotBase = 0x4;   // u32, base offset subtracted from offsets
inline constexpr uint32_t kSlotEntry = 0xC;  // u32, the slot's package entry object or 0
// Package entry object.
inline constexpr uint32_t kEntryData = 20;   // u32, its loaded data
inline constexpr uint32_t kEntryInUse = 42;  // byte, 0 = leave that slot's entries alone
}  // namespace PackageFile

// Guest globals: the package manager object guest_data::PackageManager, and the format text of
// String_FormatInto, guest_data::TextStringFormat (title image).
