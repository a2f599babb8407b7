// Entry reference lists: model-side objects that name their parts by package entry instead of
// holding them, and forward the model queries to the objects found.
#pragma once

#include <cstdint>

namespace EntryRefList {
inline constexpr uint32_t kOwner = 0x4C;  // the owning PackageFile (the model context word)
inline constexpr uint32_t kCount = 0x54;  // byte
inline constexpr uint32_t kEntries = 0x58;
inline constexpr uint32_t kEntrySize = 20;  // word +0: typed ID or table index
inline constexpr uint32_t kIdClassMask = 0x7F000000;
inline constexpr uint32_t kAdvancedClass = 0x23000000;  // entries of this class advance
inline constexpr uint32_t kEntryNumberMask = 0x7FFF;
inline constexpr uint32_t kEntryNumber = 0x4;  // u16 of a +92 table entry
inline constexpr uint32_t kTableEntrySize = 16;
}  // namespace EntryRefList
