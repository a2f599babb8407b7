// The three view points at the start of the ObjectFactory (the active character, the camera and
// the small object's point marker) that decide which placed nodes are near enough to load.
#pragma once

#include <cstdint>

namespace ViewPoint {
inline constexpr uint32_t kFlags = 0;
inline constexpr uint32_t kPoint = 4;       // four words
inline constexpr uint32_t kLocation = 20;   // u16
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kCount = 3;
inline constexpr uint32_t kCharacter = 0;
inline constexpr uint32_t kCamera = 1;
inline constexpr uint32_t kMarker = 2;
inline constexpr uint32_t kActive = 0x01;
inline constexpr uint32_t kDistanceTest = 0x02;
inline constexpr uint32_t kLocationTest = 0x04;
inline constexpr uint32_t kAllTests = 0x07;
}  // namespace ViewPoint

// What the update reads of the camera owner, its current camera and the small object.
namespace ViewCameraOwner {
inline constexpr uint32_t kCurrentCamera = 1208;
inline constexpr uint32_t kVector = 1052;
}  // namespace ViewCameraOwner

namespace ViewCamera {
inline constexpr uint32_t kObject = 900;    // an object whose position lies at +200
}  // namespace ViewCamera

namespace ViewSmallObject {
inline constexpr uint32_t kPointMarker = 284;
}  // namespace ViewSmallObject

// The node's object fields the distance routine writes.
namespace ViewNodeObject {
inline constexpr uint32_t kStepCounter = 92;
inline constexpr uint32_t kMeasuredStep = 484;
inline constexpr uint32_t kDistanceSq = 488;
}  // namespace ViewNodeObject
