// SeekingShotObject: a game object that flies towards a point just beyond the active character and
// hits it when it comes close.
#pragma once

#include <cstdint>

namespace SeekingShot {
inline constexpr uint32_t kPackage = 1020;
inline constexpr uint32_t kItemId = 1024;
inline constexpr uint32_t kValue1028 = 1028;
inline constexpr uint32_t kCurrent = 1032;    // Vec4
inline constexpr uint32_t kAim = 1048;        // Vec4
inline constexpr uint32_t kStep = 1064;       // f32
inline constexpr uint32_t kCounter = 1068;
inline constexpr uint32_t kOwner = 1072;      // RampValueObject, or 0
inline constexpr uint32_t kSceneScaleX = 232; // f32 of the scene object
inline constexpr uint32_t kPackageKey = 0x01000145;
inline constexpr uint32_t kItemKey = 0x020001CA;
inline constexpr uint32_t kValue1028Bits = 0x3D75C28F;  // 0.06
inline constexpr uint32_t kStepBits = 0x3F400000;       // 0.75
inline constexpr int32_t kAimUpdates = 30;
inline constexpr uint32_t kHitFlags = 0x103;
inline constexpr uint32_t kImpactLarge = 0x04000271;
inline constexpr uint32_t kImpactSmall = 0x04000270;
inline constexpr uint32_t kBindPoint = 0x10000006;
inline constexpr uint32_t kCharacterSerial = 8;
}  // namespace SeekingShot
