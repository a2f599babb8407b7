// Small classes of the scene-object layer: a 12-byte base and the 68-byte Node339b18 on it.
#pragma once

#include <cstdint>

namespace Object2f0a74 {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kOwner = 4;    // owner scene object
inline constexpr uint32_t kFlags = 8;    // u16 flag word
inline constexpr uint32_t kHalf10 = 10;  // u16
}  // namespace Object2f0a74

namespace Node339b18 {
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kWords12 = 12;  // eight words, +12 to +43
inline constexpr uint32_t kHalf62 = 62;   // u16
inline constexpr uint32_t kWord64 = 64;
inline constexpr uint32_t kEmptyHookArgument = 2;
}  // namespace Node339b18

// The query shape's kind word, which Shape_GetBox dispatches on.
namespace ShapeBox {
inline constexpr uint32_t kKind = 60;
}  // namespace ShapeBox
