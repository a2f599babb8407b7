// The parameter-block entity classes: a GameObject with one ObjectParamBlock member.
#pragma once

#include <cstdint>

namespace ParamEntity {
inline constexpr uint32_t kSize1196 = 1196;
inline constexpr uint32_t kSize1208 = 1208;
inline constexpr uint32_t kSize1236 = 1236;
inline constexpr uint32_t kBlockAt1020 = 1020;  // the member of the 1196- and 1208-byte classes
inline constexpr uint32_t kBlockAt1092 = 1092;  // the member of the 1236-byte class
}  // namespace ParamEntity
