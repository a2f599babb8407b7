// PackageEntryRef: a reference into the item table of a loaded package entry.
#pragma once

#include <cstdint>

// PackageEntryRef (12 bytes).
namespace PackageEntryRef {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kTable = 0x4;   // u32, the bound PackageItemTable, 0 while unbound
inline constexpr uint32_t kWord8 = 0x8;   // u32, -1 when made; never read here
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kWord8Initial = 0xFFFFFFFFu;
}  // namespace PackageEntryRef

// PackageItemTable (inside a loaded package): a count, then self-relative item offsets.
namespace PackageItemTable {
inline constexpr uint32_t kCount = 0x0;  // u32, item slots
inline constexpr uint32_t kSlots = 0x4;  // s32 each, offset of the item from its own slot
}  // namespace PackageItemTable
