// The two ID tables of a package's loaded-data root that these lookups serve.
#pragma once

#include <cstdint>

namespace PackageRootTables {
inline constexpr uint32_t kTable32 = 108;  // IdTable descriptor of 32-byte entries
inline constexpr uint32_t kTable28 = 116;  // IdTable descriptor of 28-byte entries
inline constexpr uint32_t kEntrySize32 = 32;
inline constexpr uint32_t kEntrySize28 = 28;
inline constexpr uint32_t kDescriptorOffset = 4;  // self-relative offset of the entries
inline constexpr uint32_t kEntryObject = 12;
}  // namespace PackageRootTables
