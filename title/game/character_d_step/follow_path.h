// The fixed-step path motion of character D's model record: the state of one sub-step.
#pragma once

#include <cstdint>

// FollowPathSubStep: the local state of one sub-step, on the guest stack of the step, handed to
// the height stage by its address.
namespace FollowPathSubStep {
inline constexpr uint32_t kSpeed = 0;        // f32, the step's first argument
inline constexpr uint32_t kRollEnabled = 4;  // byte, the low byte of the second argument
inline constexpr uint32_t kSteer = 8;        // f32, the third argument
inline constexpr uint32_t kSwitched = 12;    // byte: the path was continued in this sub-step
inline constexpr uint32_t kOldPos = 16;      // 4 x f32: the position at the start
inline constexpr uint32_t kOldPoint = 32;    // 4 x f32: the follower's point before the advance
inline constexpr uint32_t kPoint = 48;       // 4 x f32: its point after the advance
inline constexpr uint32_t kDelta = 64;       // 4 x f32: point - oldPoint
inline constexpr uint32_t kSize = 80;
}  // namespace FollowPathSubStep

// The step's constants.
namespace FollowPathStep {
inline constexpr uint32_t kAdvanceWord = 0;
inline constexpr uint32_t kStopSound = 0x1AF000F7u;
inline constexpr float kFacingDivisor = 8.0f;
inline constexpr float kFacingMaxStep = 0.2f;
inline constexpr float kOffsetDivisor = 5.0f;
inline constexpr float kOffsetMaxStep = 0.3f;
inline constexpr uint32_t kEulerOrder = 5;
inline constexpr uint32_t kJumpButton = 0x2000;
inline constexpr float kJumpSpeed = 0.35f;
inline constexpr uint32_t kLandingLow = 50;
inline constexpr uint32_t kLandingHigh = 100;
}  // namespace FollowPathStep
