// The point-in-volume test and the line-of-sight query.
#pragma once

#include <cstdint>

// A trigger volume as the point test reads it: the volume record's fields and its kind byte.
namespace TriggerVolume {
inline constexpr uint32_t kKind = 47;  // byte, 0 to 4; the jump table's index
inline constexpr uint32_t kKinds = 5;
}  // namespace TriggerVolume

// The records the volume builders fill on the caller's stack.
namespace VolumeRecordSize {
inline constexpr uint32_t kOrientedBox = 76;
inline constexpr uint32_t kSphere = 20;
inline constexpr uint32_t kLargest = 76;  // room for any of the builders' records
}  // namespace VolumeRecordSize

// The segment query record the line-of-sight test builds in its frame.
namespace SegmentClearance {
inline constexpr uint32_t kRecordSize = 196;
}  // namespace SegmentClearance

// The package-object lookups: the key of the common package.
namespace CommonPackage {
inline constexpr uint32_t kKey = 0x01000050;
}  // namespace CommonPackage

// Camera shake: the effect values handed to the camera, and the rumble asked for.
namespace CameraShake {
inline constexpr float kEffectA = 0.15f;
inline constexpr float kEffectC = 20.0f;
inline constexpr float kEffectD = 3.14159274f;  // pi as a float
inline constexpr int32_t kRumbleMax = 255;
inline constexpr uint32_t kRumbleDuration = 20;
}  // namespace CameraShake

// The shape query record of the world casts, the fields used here (the rest is the scene code's).
namespace WorldCastQuery {
inline constexpr uint32_t kFoundHeight = 96;   // f32, the package search's height
inline constexpr uint32_t kFraction = 144;     // f32, the segment's hit fraction
inline constexpr uint32_t kWord156 = 156;
inline constexpr uint32_t kSegmentHit = 192;   // byte
inline constexpr uint32_t kHeightFound = 352;  // byte
inline constexpr uint32_t kSize = 356;
}  // namespace WorldCastQuery
