// The character methods that test the actions and enter state 75.
#pragma once

#include <cstdint>

namespace CharacterActions {
inline constexpr uint32_t kFlags = 1356;
inline constexpr uint32_t kFlagState75 = 1u << 17;
inline constexpr uint32_t kModeEvent = 2;
inline constexpr uint32_t kCurrentMode = 0xFFFFFFFFu;
}  // namespace CharacterActions
