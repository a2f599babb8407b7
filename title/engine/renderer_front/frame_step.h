// The engine application's frame step (pacing, the game's two per-frame operations, the engine
// clock, the timing rates, the overlay and the renderer's end of frame) and the timing rates.
#pragma once

#include <cstdint>

// FrameTimer: the fields of the global frame timer that the frame step reads and writes. The
// field order is known, not the image's offsets: these follow from it with no padding (seven
// 64-bit stamps, then two floats).
namespace FrameTimer {
inline constexpr uint32_t kMeasuredFrameRate = 64;   // s32: frames per second last measured
inline constexpr uint32_t kPublishedFrameRate = 68;  // s32: the rate last given to SetTimingRates
inline constexpr uint32_t kFrameRate = 100;          // s32: this frame's rate, truncated
}  // namespace FrameTimer
