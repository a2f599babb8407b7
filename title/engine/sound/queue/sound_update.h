// The sound queue's per-frame update, the listeners it sends, and tracked sounds that start and
// stop by distance.
#pragma once

#include <cstdint>

// SoundListener (84 bytes).
namespace SoundListener {
inline constexpr uint32_t kPosition = 0x0;   // 4 x f32
inline constexpr uint32_t kVelocity = 0x10;
inline constexpr uint32_t kFront = 0x20;     // the matrix's third row, normalised
inline constexpr uint32_t kTop = 0x30;       // its second row
inline constexpr uint32_t kRight = 0x40;     // its first row
inline constexpr uint32_t kActive = 0x50;    // byte
inline constexpr uint32_t kSize = 84;
inline constexpr uint32_t kVectorBytes = 16;
}  // namespace SoundListener

namespace SoundUpdate {
inline constexpr uint32_t kTickIntervalMs = 16;
inline constexpr uint16_t kNoLocation = 0xFFFF;
}  // namespace SoundUpdate
