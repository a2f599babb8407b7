// Layout of the skin asset parts the renderer reads: the bind offsets and the morph-set table.
#pragma once

#include <cstdint>

namespace SkinAsset {
inline constexpr uint32_t kBindOffsets = 64;  // self-relative: one 4-float vector per bone
inline constexpr uint32_t kMorphSets = 136;   // self-relative: MorphSet entries
}  // namespace SkinAsset

namespace MorphSet {
inline constexpr uint32_t kTargetCount = 6;  // u16
inline constexpr uint32_t kFirstWeight = 8;  // u16
inline constexpr uint32_t kSize = 16;
}  // namespace MorphSet
