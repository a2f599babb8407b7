// Layouts of the frame timer and the engine clock: the per-frame CPU, GPU and frame-to-frame
// times measured with the time-stamp counter, and the clock that counts frames in sixtieths of a
// second.
#pragma once

#include <cstdint>

// FrameTimer: the engine's one frame timer (guest_data::GlobalFrameTimer), as its global
// initialiser lays it out.
namespace FrameTimer {
inline constexpr uint32_t kLastFrameStamp = 0;       // u64: counter at the end of the last update
inline constexpr uint32_t kFrameStamp = 8;           // u64: counter at the start of the last update
inline constexpr uint32_t kCpuStartStamp = 16;       // u64: counter when the CPU frame began
inline constexpr uint32_t kCpuElapsed = 24;          // u64: ticks from CPU begin to CPU end
inline constexpr uint32_t kGpuStartStamp = 32;       // u64: counter at the GPU's start callback
inline constexpr uint32_t kGpuElapsed = 40;          // u64: ticks from GPU start to GPU end
inline constexpr uint32_t kTicksPerSecond = 48;      // s64: the counter frequency
inline constexpr uint32_t kGpuSeconds = 56;          // f32: last frame's GPU time
inline constexpr uint32_t kCpuSeconds = 60;          // f32: last frame's CPU time
inline constexpr uint32_t kMeasuredFrameRate = 64;   // s32: rate from the last frame interval
inline constexpr uint32_t kPublishedFrameRate = 68;  // s32: written by the frame step
inline constexpr uint32_t kAverageWindow = 72;       // s32: frames per average
inline constexpr uint32_t kCpuSum = 76;              // f32
inline constexpr uint32_t kCpuAverage = 80;          // f32
inline constexpr uint32_t kGpuSum = 84;              // f32
inline constexpr uint32_t kGpuAverage = 88;          // f32
inline constexpr uint32_t kCpuSamples = 92;          // s32
inline constexpr uint32_t kGpuSamples = 96;          // s32
inline constexpr uint32_t kFrameRate = 100;          // s32: written by the frame step
inline constexpr uint32_t kSize = 104;
}  // namespace FrameTimer

// EngineClock: a FrameClock (vtable +0, frame number +8, 64-bit clock in 1/65536 ms at +16) with a
// frame stamp and the tick count at construction. The start tick count lies at +40; the place of
// the frame stamp is not known from the image (the project's choice: the 8 bytes before it).
namespace EngineClock {
inline constexpr uint32_t kFrameNumber = 8;       // s32, the FrameClock's
inline constexpr uint32_t kFrameStampTicks = 32;  // u64: counter stamped once per frame
inline constexpr uint32_t kStartTickCount = 40;   // u32: milliseconds at construction
inline constexpr uint32_t kSize = 48;
}  // namespace EngineClock
