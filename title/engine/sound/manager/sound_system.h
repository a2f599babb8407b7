// The spine of the sound system: the sound lock, the start-up that builds the three engine
// objects, and the output worker that keeps the five rings filled ahead of the play cursor.
#pragma once

#include <cstdint>

namespace SoundWorker {
inline constexpr uint32_t kPassSleepMs = 4;
inline constexpr uint32_t kParkedSleepMs = 123;
inline constexpr uint32_t kThreadPriority = 15;  // the system library's time-critical level
inline constexpr int32_t kRingFrames = 4096;
inline constexpr uint32_t kBytesPerFrame = 2;
}  // namespace SoundWorker

// The console's audio setting (low 16 bits of the query) and the output mode command 31 gets.
namespace SoundAudioSetting {
inline constexpr uint32_t kMask = 0xFFFF;
inline constexpr uint32_t kMono = 1;
inline constexpr uint32_t kStereo = 0;
inline constexpr uint32_t kModeForMono = 0;
inline constexpr uint32_t kModeForStereo = 1;
inline constexpr uint32_t kModeForSurround = 4;
}  // namespace SoundAudioSetting
