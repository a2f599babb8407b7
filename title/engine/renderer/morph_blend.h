// Layouts of the morph blend: the descriptor that names the targets and their mode, the key list
// of the key interpolation and one vertex of a morph target.
#pragma once

#include <cstdint>

// MorphDescriptor (16 bytes): the first six bytes are not read by the blend.
namespace MorphDescriptor {
inline constexpr uint32_t kTargetCount = 6;  // u16: targets summed in mode 0
inline constexpr uint32_t kFirstWeight = 8;  // u16: the first weight used in mode 0
inline constexpr uint32_t kMode = 10;        // u16, below
inline constexpr uint32_t kKeyList = 12;     // self-relative: MorphKeyList (mode 1)
inline constexpr uint32_t kSize = 16;

inline constexpr uint32_t kWeightedSum = 0;
inline constexpr uint32_t kKeyInterpolation = 1;
}  // namespace MorphDescriptor

// MorphKeyList: u16 key count, then one u16 target index per key.
namespace MorphKeyList {
inline constexpr uint32_t kKeyCount = 0;
inline constexpr uint32_t kKeyIndex = 2;
}  // namespace MorphKeyList

// One vertex of a morph target: x, y, z, w (w not read by the blend).
namespace MorphTargetVertex {
inline constexpr uint32_t kSize = 16;
}  // namespace MorphTargetVertex
