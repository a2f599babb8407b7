// The collectable count trigger's counter display: the in-game screen object that GameState
// keeps, and the four progress flags it counts.
#pragma once

#include <cstdint>

namespace CollectableCounterDisplay {
inline constexpr uint32_t kShown = 584;   // byte: 1 shown, 0 hidden
inline constexpr uint32_t kCount = 600;   // s32
inline constexpr uint32_t kTotal = 604;   // s32
inline constexpr uint32_t kMode = 608;    // s32: 5 counter, 0 idle
inline constexpr uint32_t kModeCounter = 5;
inline constexpr uint32_t kModeIdle = 0;
}  // namespace CollectableCounterDisplay

namespace CollectableFlags {
inline constexpr uint32_t kFirst = 0x440000C5;  // the four flags: kFirst .. kFirst + 3
inline constexpr uint32_t kCount = 4;
}  // namespace CollectableFlags
