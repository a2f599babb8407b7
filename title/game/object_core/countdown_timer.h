// CountdownTimer: the eight-byte timer record of the game objects, counted down against the game
// clock by whoever asks whether it has run out.
#pragma once

#include <cstdint>

namespace CountdownTimer {
inline constexpr uint32_t kRemaining = 0;  // f32 seconds; the title's zero means run out
inline constexpr uint32_t kLastClock = 4;  // f32 GameClock at the last update
inline constexpr uint32_t kSize = 8;
}  // namespace CountdownTimer
