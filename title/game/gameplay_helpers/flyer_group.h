// The flyer group: the path flyer (1220 bytes) and the fields its small methods use.
#pragma once

#include <cstdint>

namespace PathFlyer {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kModelSet = 16;
inline constexpr uint32_t kBehaviour = 952;  // flag word
inline constexpr uint32_t kState = 956;      // 0 waiting, 1 flying, 2 defeated
inline constexpr uint32_t kQueryMask = 980;
inline constexpr uint32_t kPathRecord = 1020;  // owned
inline constexpr uint32_t kDropTargets = 1024;  // owned AssetRef
inline constexpr uint32_t kRider = 1028;        // not owned
inline constexpr uint32_t kParamBlock = 1032;   // ObjectParamBlock member
inline constexpr uint32_t kSpeed = 1192;
inline constexpr uint32_t kSpeedFactor = 1196;
inline constexpr uint32_t kBaseSpeed = 1200;
inline constexpr uint32_t kWakeDistanceSq = 1204;
inline constexpr uint32_t kSize = 1220;

inline constexpr uint32_t kStateDefeated = 2;
inline constexpr uint32_t kDoneFlag = 0x20000;
inline constexpr uint32_t kQueryRefused = 0x100000;
inline constexpr float kInitialSpeed = 0.2f;
inline constexpr uint32_t kFarAway = 0x7F7FFFFF;  // FLT_MAX
}  // namespace PathFlyer

// The contact a group object passes to the controlled character.
namespace FlyerContact {
inline constexpr uint32_t kRecordSize = 48;
inline constexpr uint32_t kDelta = 20;  // Vec4: character position minus this position
inline constexpr uint32_t kSlotValue = 32;
inline constexpr uint32_t kCharacterHitSlot = 121;
inline constexpr uint32_t kHitKind = 0x20;
inline constexpr uint32_t kHitMode = 2;
}  // namespace FlyerContact
