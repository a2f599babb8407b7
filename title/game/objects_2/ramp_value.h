// RampValueObject: a game object with a behaviour mode (0 to 11) whose entry actions belong to the
// message-driven objects, and a ramp that moves its value towards a limit by a step per update.
#pragma once

#include <cstdint>

namespace RampValueObject {
inline constexpr uint32_t kValue = 1100;         // f32
inline constexpr uint32_t kMode = 1292;
inline constexpr uint32_t kPreviousMode = 1296;
inline constexpr uint32_t kRamp = 1300;
inline constexpr uint32_t kPreviousRamp = 1304;
inline constexpr uint32_t kStep = 1308;          // f32
inline constexpr uint32_t kLimit = 1312;         // f32
inline constexpr uint32_t kSize = 1316;
inline constexpr uint32_t kModeHolding = 7;
inline constexpr uint32_t kModeHit = 11;
inline constexpr uint32_t kModes = 12;
inline constexpr uint32_t kRampUpEnding = 3;
inline constexpr uint32_t kRampDownEnding = 4;
inline constexpr uint32_t kRampStates = 5;
inline constexpr uint32_t kStepBits = 0x3DCCCCCD;  // 0.1
inline constexpr uint32_t kSlotAfterUpdate = 124;

// The case bodies, as offsets from their routines' entries.
inline constexpr uint32_t kModeBodyFirst = 0x5A;   // mode body i at kModeBodyFirst + i * kModeBodyStride
inline constexpr uint32_t kModeBodyStride = 0xC;
inline constexpr uint32_t kBodyStepDown = 0x12;
inline constexpr uint32_t kBodyStepUp = 0x19;
inline constexpr uint32_t kBodyHold = 0x1E;
}  // namespace RampValueObject
