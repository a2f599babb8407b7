// PathChaserObject: a placed entity whose model flies from point to point of a point list
// (patrol) and, while a reference point lies in its zone and it is the nearest of its group,
// flies at that point (chase).
#pragma once

#include <cstdint>

namespace PathChaserObj {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kTargetFlags = 560;  // u16
inline constexpr uint32_t kEvent = 588;
inline constexpr uint32_t kTargetPointer = 736;
inline constexpr uint32_t kTargetPoint = 740;  // Vec4
inline constexpr uint32_t kModelVariant = 852;
inline constexpr uint32_t kModelType = 856;
inline constexpr uint32_t kGroupNode = 884;  // ListNode {previous, next, payload}
inline constexpr uint32_t kGroupNext = 888;
inline constexpr uint32_t kState = 944;
inline constexpr uint32_t kCurrentAnimation = 964;
inline constexpr uint32_t kHandle1000 = 1000;
inline constexpr uint32_t kHandle1004 = 1004;
inline constexpr uint32_t kParamBlock = 1020;  // ObjectParamBlock
inline constexpr uint32_t kPointList = 1164;   // owned AssetRef, or 0
inline constexpr uint32_t kZone = 1168;        // owned AssetRefB, or 0
inline constexpr uint32_t kWord1172 = 1172;
inline constexpr uint32_t kListId = 1176;
inline constexpr uint32_t kZoneId = 1180;
inline constexpr uint32_t kZoneParam = 1184;
inline constexpr uint32_t kPointIndex = 1188;  // s32
inline constexpr uint32_t kMode = 1192;        // u16: 0 not started, 1 patrol, 2 chase
inline constexpr uint32_t kRadius = 1196;      // f32
inline constexpr uint32_t kValue1200 = 1200;
inline constexpr uint32_t kGate = 1204;    // CountdownTimer
inline constexpr uint32_t kTimer2 = 1212;  // CountdownTimer
inline constexpr uint32_t kWord1222 = 1222;
inline constexpr uint32_t kWord1224 = 1224;
inline constexpr uint32_t kModeFlags = 1226;  // u16: 0x100 patrol, 0x200 chase
inline constexpr uint32_t kWord1228 = 1228;
inline constexpr uint32_t kBlend = 1232;        // f32 read by model entry 0
inline constexpr uint32_t kBlendTarget = 1236;  // f32
inline constexpr uint32_t kSize = 1240;
inline constexpr uint16_t kPatrolFlag = 0x100;
inline constexpr uint16_t kChaseFlag = 0x200;
}  // namespace PathChaserObj
