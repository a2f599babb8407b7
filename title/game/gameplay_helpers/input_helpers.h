// Controller input helpers: newly pressed buttons, the active pad and its re-acquisition.
#pragma once

#include <cstdint>

// The game state's words that select any-port mode (+88 equal to 4 and +92 non-zero).
namespace InputModeWords {
inline constexpr uint32_t kMode = 88;
inline constexpr uint32_t kModeArg = 92;
inline constexpr uint32_t kAnyPortMode = 4;
}  // namespace InputModeWords

namespace InputButtons {
inline constexpr uint32_t kStart = 1u << 18;
}  // namespace InputButtons
