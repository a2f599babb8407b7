// The bouncing pick-up object's fields and constants.
#pragma once

#include <cstdint>

namespace BouncingPickupFields {
inline constexpr uint32_t kCleared956 = 956;
inline constexpr uint32_t kParams = 1020;      // five words from the set-up record
inline constexpr uint32_t kModelKey = 1020;
inline constexpr uint32_t kModelVariant = 1024;
inline constexpr uint32_t kPickupPackage = 1028;
inline constexpr uint32_t kPickupId = 1032;
inline constexpr uint32_t kBounceSound = 1036;
inline constexpr uint32_t kParamBytes = 20;
inline constexpr uint32_t kFallSpeed = 1040;   // f32
inline constexpr uint32_t kSpin = 1044;        // f32
inline constexpr uint32_t kGround = 1048;      // f32
inline constexpr uint32_t kRadius = 1052;      // f32
inline constexpr uint32_t kBounces = 1056;
inline constexpr uint32_t kFlags604 = 604;     // byte; bit 2 set by every update that goes on
inline constexpr uint8_t kFlagLiving = 0x04;
inline constexpr uint32_t kShadowOptions = 20;
inline constexpr uint32_t kShadowParameter = 0x0200005F;
inline constexpr uint32_t kShadowType = 0x0100000D;
inline constexpr uint32_t kCameraShakeType = 13;
inline constexpr uint32_t kShakeSecondBits = 0x3F91361E;  // 1.1344640
inline constexpr uint32_t kShakeFrames = 70;
inline constexpr uint32_t kRumbleDuration = 15;
inline constexpr int32_t kRumbleMax = 255;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint32_t kSlotObjectValue = 32;
inline constexpr uint32_t kSlotAfterUpdate = 40;
inline constexpr uint32_t kSlotHit = 122;
}  // namespace BouncingPickupFields

// The target sphere the character's linked object answers with, and the camera fields read.
namespace PickupSphere {
inline constexpr uint32_t kCentre = 0;   // Vec4
inline constexpr uint32_t kRadius = 32;  // f32
inline constexpr uint32_t kSize = 48;
}  // namespace PickupSphere

namespace PickupCamera {
inline constexpr uint32_t kCurrent = 1208;  // on the camera owner
inline constexpr uint32_t kType = 988;      // on the camera
}  // namespace PickupCamera
