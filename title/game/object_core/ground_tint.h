// Ground colour sampling, colour grading and the ground tint of an object, and the proximity
// intensity of a position to the active sources of one object class.
#pragma once

#include <cstdint>

// ColourGrade: two linear maps with clamps, for the brightness and for each channel's difference
// from it.
namespace ColourGrade {
inline constexpr uint32_t kBrightIn0 = 0;
inline constexpr uint32_t kBrightIn1 = 4;
inline constexpr uint32_t kBrightOut0 = 8;
inline constexpr uint32_t kBrightOut1 = 12;
inline constexpr uint32_t kChromaIn0 = 16;
inline constexpr uint32_t kChromaIn1 = 20;
inline constexpr uint32_t kChromaOut0 = 24;
inline constexpr uint32_t kChromaOut1 = 28;
inline constexpr uint32_t kLastBrightness = 32;
}  // namespace ColourGrade

// GroundTint: an object's tint following the colour of the ground under it.
namespace GroundTint {
inline constexpr uint32_t kFlags = 4;          // bit 0: resample and snap on the next update
inline constexpr uint32_t kCurrent = 8;        // four floats
inline constexpr uint32_t kTarget = 24;        // four floats
inline constexpr uint32_t kLastPosition = 40;  // four words
inline constexpr uint32_t kGraded = 56;        // three floats
inline constexpr uint32_t kPhase = 68;
inline constexpr uint32_t kPeriod = 72;
inline constexpr uint32_t kGain = 76;
inline constexpr uint32_t kBase = 80;
inline constexpr uint32_t kLow = 84;
inline constexpr uint32_t kHigh = 88;
inline constexpr uint32_t kGrade = 92;         // ColourGrade
inline constexpr uint32_t kProbeUp = 128;
inline constexpr uint32_t kProbeDown = 132;
}  // namespace GroundTint

// The shape query the ground probe runs: its hit-surface reference and result byte.
namespace GroundProbe {
inline constexpr uint32_t kSurface = 100;      // six words
inline constexpr uint32_t kSurfaceWords = 6;
inline constexpr uint32_t kResult = 352;       // byte, bit 0 = hit
inline constexpr uint32_t kSize = 368;
inline constexpr uint32_t kFlags = 0x1000;
inline constexpr uint32_t kEvaluateAtPoint = 2;
}  // namespace GroundProbe

// A proximity source: the active flag, its strength and its resource node's position.
namespace ProximitySource {
inline constexpr uint32_t kFlags = 1020;       // bit 0 active, bit 1 apply the strength
inline constexpr uint32_t kStrength = 1024;
inline constexpr uint32_t kResult = 24;        // of the receiver: the intensity
}  // namespace ProximitySource
