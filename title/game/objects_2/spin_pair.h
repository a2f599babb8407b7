// SpinPairHolderObject: a game object managing up to six pairs of ramp value objects that it
// places on anchors, enables and spins about the vertical axis.
#pragma once

#include <cstdint>

namespace SpinPairHolder {
inline constexpr uint32_t kWord1020 = 1020;
inline constexpr uint32_t kSlots = 1024;      // six SpinPairSlot records
inline constexpr uint32_t kLevel = 1216;
inline constexpr uint32_t kSlotCount = 6;
inline constexpr uint32_t kIncrementBits = 0x3E800000;  // 0.25
inline constexpr uint32_t kStepBits = 0x3DCCCCCD;       // 0.1
inline constexpr uint32_t kRampStep = 1308;             // f32 of a RampValueObject
inline constexpr uint32_t kSceneFlags = 16;             // byte (16-bit word) of the scene object
inline constexpr uint32_t kSceneYaw = 220;              // f32
}  // namespace SpinPairHolder

namespace SpinPairSlot {
inline constexpr uint32_t kA = 0;
inline constexpr uint32_t kB = 4;
inline constexpr uint32_t kAnchor = 8;
inline constexpr uint32_t kHeight = 12;     // f32
inline constexpr uint32_t kActive = 16;     // byte
inline constexpr uint32_t kRate = 20;       // f32
inline constexpr uint32_t kLimit = 24;      // f32
inline constexpr uint32_t kIncrement = 28;  // f32
inline constexpr uint32_t kSize = 32;
}  // namespace SpinPairSlot
