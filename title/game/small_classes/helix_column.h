// HelixColumnObject: a game object (1392 bytes) built around a path segment from point A to
// point B, with five emitter records and eight traveller records on helices around it, a sound
// point and the result block of the character test.
#pragma once

#include <cstdint>

namespace HelixColumn {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kFraction = 1024;      // f32
inline constexpr uint32_t kAngle = 1028;         // f32
inline constexpr uint32_t kDistance = 1032;      // f32
inline constexpr uint32_t kStep = 1036;          // f32
inline constexpr uint32_t kRelativeAngle = 1040; // f32
inline constexpr uint32_t kMotionState = 1044;
inline constexpr uint32_t kSoundList = 1048;     // {first, last}
inline constexpr uint32_t kSoundPoint = 1056;    // Vec4
inline constexpr uint32_t kEmitters = 1072;      // 5 HelixRecords
inline constexpr uint32_t kTravellers = 1232;    // 8 HelixRecords
inline constexpr uint32_t kEmitterCount = 5;
inline constexpr uint32_t kTravellerCount = 8;
inline constexpr uint32_t kSize = 1392;
// The placement node's path ID and the path asset's point list.
inline constexpr uint32_t kNodePathId = 52;
inline constexpr uint32_t kAssetPointList = 76;  // self-relative offset, 0 = none
inline constexpr uint32_t kPointSize = 40;
}  // namespace HelixColumn

namespace HelixRecord {
inline constexpr uint32_t kT = 0;        // f32
inline constexpr uint32_t kRadius = 4;   // f32
inline constexpr uint32_t kAngle = 8;    // f32
inline constexpr uint32_t kTag = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace HelixRecord
