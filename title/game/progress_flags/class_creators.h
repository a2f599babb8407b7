// The sizes of the blocks the class creators allocate.
#pragma once

#include <cstdint>

namespace SmallClassSize {
inline constexpr uint32_t kGameObject3182F0 = 1020;
inline constexpr uint32_t kCharacter = 4856;
inline constexpr uint32_t kGameObject318718 = 1040;
inline constexpr uint32_t kRegisteredObject552 = 552;
inline constexpr uint32_t kEffectNode644 = 644;
}  // namespace SmallClassSize
