// The sound mixer: the fields and virtual slots the worker thread and the platform output use.
#pragma once

#include <cstdint>

namespace SoundMixer {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kOutputRate = 0x4;     // Hz
inline constexpr uint32_t kBlockWord = 0x8;       // 0x4000, set at construction
inline constexpr uint32_t kRingLength = 0xC;      // samples
inline constexpr uint32_t kRunning = 0x10;        // set once the platform output started
inline constexpr uint32_t kWriteCursor = 0x14;    // s32 byte offset in each ring, even
inline constexpr uint32_t kFillFrames = 0x18;     // frames of the current fill
inline constexpr uint32_t kReverb = 0x1C;         // the ReverbUnit
inline constexpr uint32_t kReverbReturn = 0x12028;  // f32 (+73768)
inline constexpr uint32_t kMonoList = 0x1202C;      // 32 SoundChannel pointers (+73772)
inline constexpr uint32_t kMonoCount = 0x120AC;     // +73900
inline constexpr uint32_t kStereoList = 0x120B0;    // 32 SoundChannel pointers (+73904)
inline constexpr uint32_t kStereoCount = 0x12130;   // +74032
inline constexpr uint32_t kSize = 74036;

// Virtual slots.
inline constexpr uint32_t kSlotStartOutput = 0;
inline constexpr uint32_t kSlotStopOutput = 1;
inline constexpr uint32_t kSlotRender = 2;

inline constexpr uint32_t kBlockWordValue = 0x4000;
inline constexpr uint32_t kCursorMask = 0x1FFE;
}  // namespace SoundMixer

// SoundStereoFrame: one frame of a stereo float block.
namespace SoundStereoFrame {
inline constexpr uint32_t kLeft = 0x0;   // f32
inline constexpr uint32_t kRight = 0x4;  // f32
inline constexpr uint32_t kSize = 8;
}  // namespace SoundStereoFrame

// SoundMixBus: the f32 scratch of one mixed frame.
namespace SoundMixBus {
inline constexpr uint32_t kReverbRight = 0x0;  // the reverb's right return
inline constexpr uint32_t kBuses = 0x4;        // buses 0..4 (output channels), then 5 (the send)
inline constexpr uint32_t kSend = 0x18;        // bus 5
inline constexpr uint32_t kReverbLeft = 0x24;  // the reverb's left return
inline constexpr uint32_t kBusCount = 6;
}  // namespace SoundMixBus

// SoundOutputRings: five rings of 4,096 signed 16-bit samples.
namespace SoundOutputRings {
inline constexpr uint32_t kRings = 5;
inline constexpr uint32_t kFrames = 4096;
inline constexpr uint32_t kRingBytes = 0x2000;
inline constexpr uint32_t kSampleRate = 44100;
}  // namespace SoundOutputRings
