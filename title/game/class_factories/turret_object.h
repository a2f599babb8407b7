// TurretObject: a 1140-byte game object with a base part that turns about the vertical axis and a
// gun part that aims in pitch and yaw, fires on a cooldown, recoils and breaks into debris.
#pragma once

#include <cstdint>

namespace TurretObject {
inline constexpr uint32_t kRecoil = 1020;         // recoil slot {amplitude, displacement, limit}
inline constexpr uint32_t kState = 1044;          // 2 recoil, 3 debris, else normal
inline constexpr uint32_t kBaseKey = 1056;
inline constexpr uint32_t kGunKey = 1060;
inline constexpr uint32_t kPointKey = 1064;
inline constexpr uint32_t kCooldown = 1068;       // f32
inline constexpr uint32_t kFirePhase = 1072;      // low three bits used
inline constexpr uint32_t kBaseVelocity = 1076;   // Vec4
inline constexpr uint32_t kGunVelocity = 1092;    // Vec4
inline constexpr uint32_t kBaseSpin = 1108;       // Vec4
inline constexpr uint32_t kGunSpin = 1124;        // Vec4
inline constexpr uint32_t kSize = 1140;

inline constexpr uint32_t kStateRecoil = 2;
inline constexpr uint32_t kStateDebris = 3;

inline constexpr uint32_t kSetupBaseKey = 0x0200029Fu;
inline constexpr uint32_t kSetupGunKey = 0x0200013Eu;
inline constexpr uint32_t kFirePhaseMask = 7;
inline constexpr float kStartCooldown = 20.0f;

inline constexpr uint32_t kSlotFireHook = 122;
inline constexpr uint32_t kSlotBeforeSetup = 121;
inline constexpr uint32_t kSlotAfterSetup = 41;
}  // namespace TurretObject

// The resource node words that the turrets read.
namespace TurretRecord {
inline constexpr uint32_t kTypeId = 40;  // typed ID: the parts' record key and the left object's type
}  // namespace TurretRecord

// Typed IDs and values shared by the turret and launcher routines.
namespace TurretIds {
inline constexpr uint32_t kMountPoint = 0x1000002Du;
inline constexpr uint32_t kMuzzlePoint = 0x1000002Bu;
inline constexpr uint32_t kDefaultType = 0x010000BDu;
inline constexpr uint32_t kBindFailed = 0x20;      // GameObject +552 bit when the binding fails
inline constexpr uint8_t kPartItemKind = 19;       // byte +124 of a created part item
inline constexpr uint32_t kSceneOrder = 2;
inline constexpr uint32_t kGroupMask = 3;
inline constexpr uint32_t kPitchEighthTurnBits = 0x3EC90FDBu;  // pi/8
}  // namespace TurretIds
