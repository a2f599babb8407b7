// The Package record an area owns in the asset manager while it is loaded, and the small shared
// routines beside it: the named-value lookup and the section entries of a package.
#pragma once

#include <cstdint>

// PackageBase (816 bytes, a RateNode) and Package (820 bytes).
namespace AreaPackage {
inline constexpr uint32_t kFlags = 16;        // u8: bits 0 and 1 cleared at creation, set on activation
inline constexpr uint32_t kMatrixValid = 126; // u8
inline constexpr uint32_t kCellSet = 260;     // member queried by the asset manager
inline constexpr uint32_t kWord796 = 796;
inline constexpr uint32_t kWord800 = 800;
inline constexpr uint32_t kWord804 = 804;
inline constexpr uint32_t kWord808 = 808;
inline constexpr uint32_t kBaseSize = 816;
inline constexpr uint32_t kWord816 = 816;
inline constexpr uint32_t kSize = 820;
inline constexpr uint32_t kWord800Initial = 4;
inline constexpr uint32_t kSlotBind = 6;       // (package file, section key)
}  // namespace AreaPackage

// An entry of the caller's table of LookupNamedValue.
namespace NamedValue {
inline constexpr uint32_t kValue = 0;
inline constexpr uint32_t kName = 4;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kStrings = 2;       // the two RefStrings on the stack
inline constexpr uint32_t kStringSize = 4;
}  // namespace NamedValue

// The loaded data root of a package and its section entries.
namespace PackageSections {
inline constexpr uint32_t kTable = 132;       // IdTable of 16-byte entries
inline constexpr uint32_t kOffset = 4;        // the IdTable's self-relative offset to its entries
inline constexpr uint32_t kEntrySize = 16;
inline constexpr uint32_t kEntryId = 0;
inline constexpr uint32_t kEntryData = 12;
}  // namespace PackageSections
