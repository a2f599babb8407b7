// The swinging hazard's fields and constants.
#pragma once

#include <cstdint>

namespace SwingFields {
inline constexpr uint32_t kModeFlags = 952;   // bit 0 wait, 1 activate, 4 oscillator, 5 start at amplitude
inline constexpr uint32_t kStateFlags = 956;  // bit 0 swinging
inline constexpr uint32_t kAmplitude = 1020;  // f32
inline constexpr uint32_t kRate = 1024;       // f32
inline constexpr uint32_t kPhase = 1028;      // f32
inline constexpr uint32_t kRestoring = 1032;  // f32
inline constexpr uint32_t kAngle = 1036;      // f32
inline constexpr uint32_t kCentre = 1040;     // f32
inline constexpr uint32_t kDirection = 1044;  // 1 or -1
inline constexpr uint32_t kSoundUp = 1048;
inline constexpr uint32_t kSoundDown = 1052;
inline constexpr uint32_t kStartClock = 1056; // f32
inline constexpr uint32_t kModeWait = 0x01;
inline constexpr uint32_t kModeActivate = 0x02;
inline constexpr uint32_t kModeOscillator = 0x10;
inline constexpr uint32_t kModeFromAmplitude = 0x20;
inline constexpr uint32_t kSwinging = 0x01;
inline constexpr uint32_t kDefaultSoundUp = 0x1AF0011A;
inline constexpr uint32_t kDefaultSoundDown = 0x1AF00647;
inline constexpr uint32_t kStartEvent = 0x16000023;
inline constexpr uint32_t kModel = 0x020000A8;
inline constexpr uint32_t kUntouchable = 0x103;
inline constexpr uint32_t kTouchKind = 32;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint32_t kSlotObjectValue = 32;
inline constexpr uint32_t kSlotTouch = 121;
}  // namespace SwingFields

namespace SwingResource {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kAmplitude = 52;
inline constexpr uint32_t kRate = 56;
inline constexpr uint32_t kRestoring = 60;
inline constexpr uint32_t kSoundUp = 64;
inline constexpr uint32_t kSoundDown = 68;
}  // namespace SwingResource

// The hit record the touch test fills.
namespace SwingHitRecord {
inline constexpr uint32_t kTarget = 56;   // -1 before the test
inline constexpr uint32_t kDepth = 68;    // f32, 0.0 before the test
inline constexpr uint32_t kSize = 96;
}  // namespace SwingHitRecord
