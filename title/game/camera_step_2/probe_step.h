// The follow camera's line-of-sight probe step: the camera fields it reads beyond the base
// record, and the shape of its call.
#pragma once

#include <cstdint>

namespace ProbeStepCamera {
// Follow-camera fields of the Camera object (base layout in camera_modes/camera.h).
inline constexpr uint32_t kBaseDistance = 576;   // f32, vertical tests' distance when level
inline constexpr uint32_t kNearDistance = 740;   // f32, shrink at full elevation; fourth test floor
inline constexpr uint32_t kTargetHeight = 748;   // f32, the followed object's height
inline constexpr uint32_t kProbeRadius = 752;    // f32, start offset of each probe segment
inline constexpr uint32_t kMaxMoveSpeed = 996;   // f32, distance per unit of frame time
inline constexpr uint32_t kProbeFlags = 1008;    // bit 0: the step ran; bit 1: no clear way

inline constexpr uint32_t kFlagRan = 1u << 0;
inline constexpr uint32_t kFlagNoClearWay = 1u << 1;

// Scene object position (four floats).
inline constexpr uint32_t kObjectPosition = 200;

// Stack arguments: result buffer, look-at point (4 words), desired position (4 words), rate.
inline constexpr int kArgResult = 0;
inline constexpr int kArgDesired = 5;
inline constexpr int kArgRate = 9;
inline constexpr uint32_t kArgBytes = 40;

// The segment test's stack arguments: start, delta (four words each), hit record, unused float.
inline constexpr uint32_t kSegmentArgBytes = 40;
}  // namespace ProbeStepCamera
