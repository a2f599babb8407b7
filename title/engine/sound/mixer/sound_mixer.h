// The sound mixer: the fields and virtual slots the worker thread and the platform output use.
#pragma once

#include <cstdint>

namespace SoundMixer {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kOutputRate = 0x4;     // Hz
inline constexpr uint32_t kRunning = 0x10;        // set once the platform output started
inline constexpr uint32_t kWriteCursor = 0x14;    // s32 byte offset in each ring, even
inline constexpr uint32_t kReverbReturn = 0x12028;  // f32 (+73768)
inline constexpr uint32_t kSize = 74036;

// Virtual slots.
inline constexpr uint32_t kSlotStartOutput = 0;
inline constexpr uint32_t kSlotStopOutput = 1;
inline constexpr uint32_t kSlotRender = 2;
}  // namespace SoundMixer

// SoundOutputRings: five rings of 4,096 signed 16-bit samples.
namespace SoundOutputRings {
inline constexpr uint32_t kRings = 5;
inline constexpr uint32_t kFrames = 4096;
inline constexpr uint32_t kRingBytes = 0x2000;
inline constexpr uint32_t kSampleRate = 44100;
}  // namespace SoundOutputRings
