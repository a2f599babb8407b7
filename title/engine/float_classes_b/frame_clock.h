// The fixed-step frame clock and the sample histogram of the frame timing.
#pragma once

#include <cstdint>

// FrameClock: a frame counter and elapsed time in 1/65,536 ms, one sixtieth of a second a tick.
namespace FrameClock {
inline constexpr uint32_t kFrame = 8;        // s32, -1 after construction
inline constexpr uint32_t kElapsedLow = 16;  // u64, low word first
inline constexpr uint32_t kElapsedHigh = 20;
inline constexpr uint32_t kTickTime = 0x10AAAA;  // 1000 / 60 x 65,536, rounded down
}  // namespace FrameClock

// SampleHistogram: samples sorted into n buckets with a ring of the last 32.
namespace SampleHistogram {
inline constexpr uint32_t kBucketCount = 0;  // s16
inline constexpr uint32_t kRingSlot = 2;     // u16
inline constexpr uint32_t kBounds = 4;       // s32[n + 1]
inline constexpr uint32_t kCounts = 8;       // s32[n]
inline constexpr uint32_t kTotal = 12;
inline constexpr uint32_t kRing = 16;  // s32[32]
inline constexpr uint32_t kSum = 144;
inline constexpr uint32_t kFrozen = 148;  // byte
inline constexpr uint32_t kRingSize = 32;
inline constexpr uint32_t kSize = 152;
inline constexpr uint32_t kListEnd = 0x40000000;  // ends a list of bounds; not a bound itself
}  // namespace SampleHistogram
