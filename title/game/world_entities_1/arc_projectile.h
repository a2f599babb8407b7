// Entity322558: the arc projectile that an arc thrower launches (1108 bytes over the GameObject
// base), with the three-point arc path it follows.
#pragma once

#include <cstdint>

namespace Entity322558 {
inline constexpr uint32_t kTimer = 1020;  // CountdownTimer
inline constexpr uint32_t kWord1028 = 1028;   // f32
inline constexpr uint32_t kWord1032 = 1032;
inline constexpr uint32_t kTarget = 1036;     // Vec4
inline constexpr uint32_t kAngleA = 1052;     // f32
inline constexpr uint32_t kAngleB = 1056;     // f32
inline constexpr uint32_t kAngleC = 1060;     // f32
inline constexpr uint32_t kWord1068 = 1068;
inline constexpr uint32_t kWord1072 = 1072;
inline constexpr uint32_t kWord1076 = 1076;
inline constexpr uint32_t kWord1080 = 1080;
inline constexpr uint32_t kPath = 1084;   // owned PathRecordD, 0 until the arc is built
inline constexpr uint32_t kCreatorSerial = 1088;
inline constexpr uint32_t kByte1092 = 1092;
inline constexpr uint32_t kFade = 1096;   // f32, 0..1
inline constexpr uint32_t kScale = 1100;  // f32, 0.0001..2
inline constexpr uint32_t kShrinking = 1104;  // byte
inline constexpr uint32_t kSpawnKind = 0x4100012Du;
inline constexpr uint32_t kSpawnVariant = 0x41000001u;
inline constexpr uint32_t kSize = 1108;
inline constexpr uint32_t kArcPoints = 3;
inline constexpr uint32_t kPathRecordSize = 64;
}  // namespace Entity322558

// The model colour that the projectile's update writes into its first attachment.
namespace ProjectileModelColour {
inline constexpr uint32_t kModelRecord = 28;  // of the creator's model item
inline constexpr uint32_t kFlags100 = 100;    // byte
inline constexpr uint32_t kMode124 = 124;     // byte
inline constexpr uint32_t kR = 76;
inline constexpr uint32_t kG = 80;
inline constexpr uint32_t kB = 84;
inline constexpr uint32_t kA = 88;
}  // namespace ProjectileModelColour

// The motion record linked to the projectile's scene object (+328).
namespace ArcShotMotion {
inline constexpr uint32_t kFlags = 8;       // byte
inline constexpr uint32_t kWord128 = 128;
inline constexpr uint32_t kValue228 = 228;  // f32
}  // namespace ArcShotMotion
