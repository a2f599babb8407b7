// Character A's swing state: the fields of the character, the camera and the scene object's
// first attachment as the swing and its flight use them.
#pragma once

#include <cstdint>

namespace CharacterASwing {
inline constexpr uint32_t kModelMatrix = 1640;    // 16 x f32, the model transform
inline constexpr uint32_t kHoldPosition = 1688;   // row 3 of the model transform (x, y, z)
inline constexpr uint32_t kSmoothedStick = 1712;      // f32, 1.0 on the way to state 19
inline constexpr uint32_t kAngle = 1744;          // f32, swing angle about the held point
inline constexpr uint32_t kHeading = 1748;        // f32
inline constexpr uint32_t kRate = 1752;           // f32, signed angle step per frame
inline constexpr uint32_t kSavedHeading = 1756;   // f32, heading at a reversal
inline constexpr uint32_t kTumble = 1760;         // f32, tumble angle of the flight
inline constexpr uint32_t kFacing = 1764;         // f32, facing offset of the hold
inline constexpr uint32_t kTargetRate = 1768;     // f32, magnitude the rate is steered to
inline constexpr uint32_t kReversal = 1776;       // i32, 0 none, 1 or 2 after a reversal
inline constexpr uint32_t kFlightCopy = 1780;     // i32, flight frame count set at a reversal
inline constexpr uint32_t kFlightFrames = 1904;   // i32, flight countdown
inline constexpr uint32_t kLinkedSerial = 2008;   // serial ID of the linked object
inline constexpr uint32_t kSubMode = 2076;        // 0 swing, 2 end of reversal, 3 flight, 4 after reversal
inline constexpr uint32_t kRequest = 2080;        // 3 jump-off, low half 2 reversal, 4 after reversal
inline constexpr uint32_t kOrientationCopyA = 2180;  // 4 words
inline constexpr uint32_t kOrientationCopyB = 2196;  // 4 words
inline constexpr uint32_t kUpVector = 2260;      // 4 x f32, the current up vector
inline constexpr uint32_t kLinkPoint = 2308;      // 4 x f32
inline constexpr uint32_t kHold = 2324;           // 4 x f32, orientation of the hold
inline constexpr uint32_t kHoldYaw = 2328;        // f32
inline constexpr uint32_t kOffset = 2340;         // 4 x f32, link point to hold point
inline constexpr uint32_t kVelocity = 2356;       // 4 x f32, flight velocity per frame
inline constexpr uint32_t kJumpOffHeight = 2372;  // f32
inline constexpr uint32_t kSlide = 2376;          // f32, slide parameter along the object
inline constexpr uint32_t kRateValue = 2380;      // f32, the model's entry 0 is bound to it
inline constexpr uint32_t kTimer = 2384;          // f32
}  // namespace CharacterASwing

// The current camera's fields the swing state sets.
namespace SwingCamera {
inline constexpr uint32_t kFlags = 904;
inline constexpr uint32_t kWord912 = 912;
inline constexpr uint32_t kType = 988;
inline constexpr uint32_t kFollowed = 996;  // serial ID of the followed object
}  // namespace SwingCamera

// The scene object's first attachment as the swing sets it.
namespace SwingAttachment {
inline constexpr uint32_t kMode = 124;  // byte
}  // namespace SwingAttachment
