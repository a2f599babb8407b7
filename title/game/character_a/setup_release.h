// Character A's set-up: the fields of the character, its model object and the thirteen-mode
// object that it writes.
#pragma once

#include <cstdint>

namespace CharacterASetup {
// Character fields reset by the set-up.
inline constexpr uint32_t kWord564 = 564;       // f32 1.0
inline constexpr uint32_t kWord592 = 592;
inline constexpr uint32_t kParamBlock = 1020;   // CharacterParamBlock
inline constexpr uint32_t kControlOwnerCount = 1336;
inline constexpr uint32_t kControlScene = 1344;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kExtraMatrix = 1640;  // 4 x 4 matrix handed to the model object
inline constexpr uint32_t kSmoothedStickMagnitude = 1712;
inline constexpr uint32_t kSpeedResponse = 1716;  // f32
inline constexpr uint32_t kSpeedTarget = 1720;    // f32
inline constexpr uint32_t kModelEntryValue = 1724;
inline constexpr uint32_t kRate1728 = 1728;       // f32 0.15
inline constexpr uint32_t kRate1732 = 1732;       // f32 0.13
inline constexpr uint32_t kRate1736 = 1736;       // f32 0.13
inline constexpr uint32_t kStartFrame = 1808;
inline constexpr uint32_t kProbe1Height = 1848;
inline constexpr uint32_t kProbe2Height = 1852;
inline constexpr uint32_t kProbe3Height = 1856;
inline constexpr uint32_t kFloat1860 = 1860;      // f32 5.0
inline constexpr uint32_t kProbeCycleState = 1908;
inline constexpr uint32_t kIntegrationCountdown = 1912;
inline constexpr uint32_t kRequestFlags = 1960;
inline constexpr uint32_t kHoldCooldown = 1976;
inline constexpr uint32_t kWord1988 = 1988;
inline constexpr uint32_t kAccumA = 2100;          // f32 x 4
inline constexpr uint32_t kDisplacement = 2132;    // f32 x 4
inline constexpr uint32_t kVector2148 = 2148;      // f32 x 4
inline constexpr uint32_t kPositionBefore = 2164;  // f32 x 4
inline constexpr uint32_t kOrientationPrev = 2180;  // f32 x 4
inline constexpr uint32_t kVector2228 = 2228;      // f32 x 4
inline constexpr uint32_t kTargetUp = 2244;        // f32 x 4
inline constexpr uint32_t kCurrentUp = 2260;        // f32 x 4
inline constexpr uint32_t kPreviousUp = 2276;        // f32 x 4
inline constexpr uint32_t kMomentum = 2292;        // f32 x 4
inline constexpr uint32_t kOverlay = 3336;
inline constexpr uint32_t kLargestDistance = 4852;  // f32
inline constexpr uint32_t kSmoothed = 4884;
inline constexpr uint32_t kSmoothedTarget = 4888;
inline constexpr uint32_t kOwnedA = 4892;
inline constexpr uint32_t kWorkWords = 4896;        // 10 words
inline constexpr uint32_t kOwnedB = 4936;
inline constexpr uint32_t kWord4940 = 4940;
inline constexpr uint32_t kWords5052 = 5052;        // 4 words
inline constexpr uint32_t kPullVelocity = 6808;     // f32 x 4

// The 412-byte model object.
inline constexpr uint32_t kModelKeys = 96;       // pointer to a KeyedArray16
inline constexpr uint32_t kModelFlags = 100;     // u16
inline constexpr uint16_t kModelHasKeys = 0x80;
inline constexpr uint32_t kModelTransform = 124;  // byte
inline constexpr uint32_t kModelMatrix = 132;    // pointer to an extra matrix
inline constexpr uint32_t kModelSub396 = 396;
inline constexpr uint32_t kModelTargetBlock = 400;
inline constexpr uint32_t kSub396Byte70 = 70;

// The scene object.
inline constexpr uint32_t kSceneAnimation = 376;
inline constexpr uint32_t kSceneWord384 = 384;
// The model record (scene +328).
inline constexpr uint32_t kModelRecordFloat128 = 128;

// The thirteen-mode object: its scene object and the words of its block +1164.
inline constexpr uint32_t kThirteenScene = 4;
inline constexpr uint32_t kThirteenWord1172 = 1172;
inline constexpr uint32_t kThirteenScene1180 = 1180;
}  // namespace CharacterASetup
