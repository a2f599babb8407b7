// Small routines shared by the classes of the last stretch: the reset block of the game-object
// base and the scaling spawner's copy of its resource record.
#pragma once

#include <cstdint>

// The block of GameObject base fields GameObject_ResetBlock788 resets.
namespace GameObjectResetBlock {
inline constexpr uint32_t kMode = 788;     // u16
inline constexpr uint32_t kFlagA = 790;    // byte
inline constexpr uint32_t kFlagB = 791;    // byte
inline constexpr uint32_t kFactor = 792;   // f32
inline constexpr uint32_t kWordA = 796;
inline constexpr uint32_t kWordB = 800;
inline constexpr uint32_t kWords = 804;    // three words
inline constexpr uint16_t kModeValue = 3;
inline constexpr uint8_t kStepSet = 0x05;
inline constexpr uint8_t kStepCleared = 0x08;
}  // namespace GameObjectResetBlock

namespace ScalingSpawnerObject {
inline constexpr uint32_t kFirst = 1176;    // three words and a cleared fourth
inline constexpr uint32_t kSecond = 1192;   // three words and a cleared fourth
inline constexpr uint32_t kRates = kFirst;          // f32 per second: x, y, z and an unused fourth
inline constexpr uint32_t kMinScale = kSecond;      // f32 x, y, z
inline constexpr uint32_t kReleaseType = 1208;       // typed ID (class 0x04)
inline constexpr uint32_t kRadiusFactor = 1212;      // f32
inline constexpr uint32_t kShrinking = 1216;        // byte
inline constexpr uint32_t kGrowing = 1217;          // byte
inline constexpr uint32_t kReleaseRadius = 1220;     // f32
inline constexpr uint32_t kSize = 1224;
inline constexpr uint32_t kNoReleaseType = 0x04000000;
inline constexpr uint32_t kPackage = 0x010000E5;
inline constexpr uint32_t kItemType = 0x04000279;
inline constexpr uint32_t kListenerKey1 = 0x41000158;
inline constexpr uint32_t kQueryKey1 = 0x4100012E;
inline constexpr uint32_t kAnswerShrunk = 4;
inline constexpr uint32_t kAnswerFull = 3;
inline constexpr uint32_t kMessageShrink = 0;
inline constexpr uint32_t kMessageGrow = 1;
inline constexpr uint32_t kMessageQuery = 3;
}  // namespace ScalingSpawnerObject

// The scaling spawner's resource record.
namespace ScalingSpawnerRecord {
inline constexpr uint32_t kFirst = 52;    // three words
inline constexpr uint32_t kSecond = 64;   // three words
inline constexpr uint32_t kReleaseType = 76;   // copied to the object's release type
inline constexpr uint32_t kRadiusFactor = 80;  // copied to the radius factor and the release radius
}  // namespace ScalingSpawnerRecord
