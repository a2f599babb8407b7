// Fields of the wobbling object and the quake trigger.
#pragma once

#include <cstdint>

namespace WobbleFields {
inline constexpr uint32_t kSway = 1096;    // f32
inline constexpr uint32_t kLift = 1100;    // f32
inline constexpr uint32_t kHeave = 1104;   // f32
inline constexpr uint32_t kCleared = 1108; // f32, cleared every frame
inline constexpr uint32_t kSlotAfterStep = 124;
}  // namespace WobbleFields

namespace QuakeFields {
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kStrength = 1020;   // f32
inline constexpr uint32_t kDuration = 1024;   // f32, the second parameter
inline constexpr uint32_t kStrengthCopy = 1028;
inline constexpr uint32_t kStartClock = 1032;
inline constexpr uint32_t kCameraOwnerCamera = 1208;
inline constexpr float kEffectFirst = 0.15f;
inline constexpr float kEffectLast = 3.1415927f;
inline constexpr int32_t kRumbleMax = 255;
inline constexpr uint32_t kRumbleDuration = 20;
}  // namespace QuakeFields

// The resource record fields the quake trigger reads.
namespace QuakeResource {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kStrength = 52;  // f32
inline constexpr uint32_t kDuration = 56;  // f32
}  // namespace QuakeResource
