// The fifteen classes of the second class registry: one layer over the GameObject, a scale word
// and, for seven of them, an ObjectParamBlock member.
#pragma once

#include <cstdint>

namespace RegistryBObject {
inline constexpr uint32_t kScale = 1048;        // f32, 1.0 after creation
inline constexpr uint32_t kParamBlock = 1064;   // ObjectParamBlock (the 1208-byte classes)
inline constexpr uint32_t kSize = 1064;
inline constexpr uint32_t kSizeWithParamBlock = 1208;
inline constexpr uint32_t kOneBits = 0x3F800000u;
}  // namespace RegistryBObject
