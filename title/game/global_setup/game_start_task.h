// GameStartTask: the front-end task that starts a game, with the game-progress record it
// initialises embedded in it.
#pragma once

#include <cstdint>

namespace GameStartTask {
inline constexpr uint32_t kProgress = 124;  // the embedded GameProgress record
inline constexpr uint32_t kSize = 45768;
}  // namespace GameStartTask
