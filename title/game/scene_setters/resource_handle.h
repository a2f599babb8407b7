// ResourceHandle: a three-word value naming one resource of a data package (package key, resource
// ID of class 0x05 or 0x06, and the item key it resolves to), holding the package and, once
// resolved, the item through the asset reference manager.
#pragma once

#include <cstdint>

namespace ResourceHandle {
inline constexpr uint32_t kPackageKey = 0;  // -1: empty
inline constexpr uint32_t kResourceId = 4;
inline constexpr uint32_t kItemKey = 8;     // s32: -1 unresolved, 0 no item, above 0 held
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kEmpty = 0xFFFFFFFFu;
inline constexpr uint32_t kClassTable132 = 0x05000000;
inline constexpr uint32_t kClassTable196 = 0x06000000;
inline constexpr uint32_t kClassMask = 0x7F000000;
}  // namespace ResourceHandle

// The two resource tables of a package's loaded data, and the item key their entries carry.
namespace PackageResourceTables {
inline constexpr uint32_t kTable132 = 132;  // IdTable of 16-byte entries
inline constexpr uint32_t kEntry132Size = 16;
inline constexpr uint32_t kTable196 = 196;  // IdTable of 28-byte entries
inline constexpr uint32_t kEntry196Size = 28;
inline constexpr uint32_t kEntryItemKey = 4;  // u16, masked with kItemKeyMask
inline constexpr uint32_t kItemKeyMask = 0x7FFF;
}  // namespace PackageResourceTables
