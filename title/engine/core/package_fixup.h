// Layout read by the fix-up walkers of loaded data packages, and the package manager's instance.
#pragma once

#include <cstdint>

// Entry of a fix-up table (the entry size is the caller's; the walkers touch only these fields).
inline constexpr uint32_t kFixupEntryKey = 0x0;   // u32, TypedId of the entry (lookups only)
inline constexpr uint32_t kFixupEntrySlot = 0x4;  // u16, package slot in bits 0-14, mark in bit 15
inline constexpr uint16_t kFixupSlotMask = 0x7FFF;
inline constexpr uint16_t kFixupConstructed = 0x8000;  // the entry's object has been constructed
// Reference k: the data's offset within the referenced package, and its resolved guest address
// (0 = unresolved). The object of a constructing table lives at reference 0's address.
inline constexpr uint32_t kFixupRefOffset = 0x8;
inline constexpr uint32_t kFixupRefAddress = 0xC;
inline constexpr uint32_t kFixupRefStride = 8;

// Fields of a loaded package (PackageFile) and of its slot records that the walkers read.
inline constexpr uint32_t kPackageSlotTable = 88;  // s32, offset from this field, 0 = no table
inline constexpr uint32_t kPackageSlotRecordSize = 16;
inline constexpr uint32_t kPackageSlotBase = 0x4;   // u32, base offset subtracted from offsets
inline constexpr uint32_t kPackageSlotEntry = 0xC;  // u32, the slot's package entry object or 0
// Package entry object.
inline constexpr uint32_t kPackageEntryData = 20;   // u32, its loaded data
inline constexpr uint32_t kPackageEntryInUse = 42;  // byte, 0 = leave that slot's entries alone

// Virtual slots of the constructed objects: told after construction and before release, each with
// (package, entry).
inline constexpr uint32_t kFixupObjectAttachedSlot = 1;
inline constexpr uint32_t kFixupObjectReleaseSlot = 2;

// Guest globals: the package manager object, and the format text of String_FormatInto (title
// image).
inline constexpr uint32_t kPackageManagerInstance = 0x470464;
inline constexpr uint32_t kFormatIntoText = 0x2EE9C4;
