// The second motion-record class: the fields of the motion record its step and reset use.
#pragma once

#include <cstdint>

namespace MotionRecordB {
inline constexpr uint32_t kSceneObject = 4;    // u32
inline constexpr uint32_t kMotionFlags = 8;    // u16
inline constexpr uint32_t kContactFlags = 10;  // u16
inline constexpr uint32_t kPrevPosition = 76;      // 4 x f32
inline constexpr uint32_t kPrevOrientation = 92;   // 4 x f32
inline constexpr uint32_t kVerticalSpeed = 124;
inline constexpr uint32_t kGravity = 128;
inline constexpr uint32_t kPrevContact = 142;  // u16
inline constexpr uint32_t kMove = 144;         // 4 x f32 displacement impulse
inline constexpr uint32_t kTurn = 160;         // 4 x f32
inline constexpr uint32_t kMove2 = 176;        // 4 x f32
inline constexpr uint32_t kTurn2 = 192;        // 4 x f32
inline constexpr uint32_t kCleared256 = 256;   // four words
inline constexpr uint32_t kStepCount = 336;    // u32
inline constexpr uint32_t kSize = 432;
inline constexpr uint32_t kScenePosition = 200;
inline constexpr uint32_t kSceneOrientation = 216;
inline constexpr uint16_t kHoldVertical = 0x1;
inline constexpr uint16_t kFlag2 = 0x2;
inline constexpr uint16_t kContact = 0x1;
}  // namespace MotionRecordB
