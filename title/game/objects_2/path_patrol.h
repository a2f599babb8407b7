// PathPatrolObject: a behaviour object (over the cooldown object) that walks from point to point of
// a point-list asset, idles, turns to face its target and chases and attacks the active character.
#pragma once

#include <cstdint>

namespace PathPatrolObject {
inline constexpr uint32_t kFlagWord = 952;     // bit 0 no linked object, bit 1 chase in area, ...
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kStateParam9 = 968;  // idle cycles left
inline constexpr uint32_t kBestDistance = 1196; // f32
inline constexpr uint32_t kCooldown = 1224;    // CountdownTimer of the cooldown object
inline constexpr uint32_t kArea = 1232;        // owned AssetRefB
inline constexpr uint32_t kPoints = 1236;      // owned AssetRef on the point list
inline constexpr uint32_t kPointIndex = 1240;
inline constexpr uint32_t kSteering = 1244;    // bit 0 pitch, bit 1 yaw, bit 2 bank
inline constexpr uint32_t kSize = 1248;

inline constexpr uint32_t kNoLinkedObject = 0x1;
inline constexpr uint32_t kChaseInArea = 0x2;
inline constexpr uint32_t kRandomOrder = 0x4;
inline constexpr uint32_t kLongSecondRange = 0x10;
inline constexpr uint32_t kHasPath = 0x4000;
inline constexpr uint32_t kSteerPitch = 0x1;
inline constexpr uint32_t kSteerYaw = 0x2;
inline constexpr uint32_t kSteerBank = 0x4;
inline constexpr uint32_t kSteerAll = 7;
inline constexpr uint32_t kStateTransition = 6;
inline constexpr uint32_t kStateWalk = 7;
inline constexpr uint32_t kStateChase = 8;
inline constexpr uint32_t kAnimTransition = 0x090000AE;
inline constexpr uint32_t kAnimWalk = 0x09000003;
inline constexpr uint32_t kTwoBits = 0x40000000;
inline constexpr uint32_t kSlotDelete = 0;
}  // namespace PathPatrolObject
