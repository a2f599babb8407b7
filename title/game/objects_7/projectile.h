// Projectiles: the fields that the aimed and homing projectiles share, the launch record a
// launcher hands over and the words of the motion record they drive.
#pragma once

#include <cstdint>

// Projectile (1036 bytes over GameObject; the homing fields reach +1060 in larger classes).
namespace Projectile {
inline constexpr uint32_t kLifeTimer = 1020;      // f32
inline constexpr uint32_t kDropDistance = 1024;   // f32
inline constexpr uint32_t kFlown = 1028;          // f32
inline constexpr uint32_t kSpeed = 1032;          // f32, aimed flight
inline constexpr uint32_t kFallSpeed = 1036;      // f32
inline constexpr uint32_t kFallDivisor = 1040;    // f32
inline constexpr uint32_t kNotifyId = 1044;       // serial ID told about a hit, 0 none
inline constexpr uint32_t kTargetId = 1048;       // serial ID of the homing target, 0 the character
inline constexpr uint32_t kCone = 1052;           // f32 half-angle
inline constexpr uint32_t kHomingSpeed = 1056;    // f32
inline constexpr uint32_t kMaxTurn = 1060;        // f32
inline constexpr uint32_t kSize = 1036;

inline constexpr uint32_t kStateFlying = 0;
inline constexpr uint32_t kStateStopped = 1;
inline constexpr float kLaunchTimer = 3.0f;
inline constexpr float kStopTimer = 50.0f;
inline constexpr float kTrailHalfWidth = 0.05f;
inline constexpr float kHalfSpeed = 0.5f;
inline constexpr uint32_t kNoModel = 0xFFFFFFFFu;
inline constexpr uint32_t kHomingModelType = 0x01000094u;
inline constexpr uint32_t kAimedModelType = 0x01000078u;
inline constexpr uint32_t kGroupMask = 5;
inline constexpr uint32_t kRotationMode = 4;

// Virtual slots.
inline constexpr uint32_t kSlotHitValue = 32;
inline constexpr uint32_t kSlotRestricted = 41;
inline constexpr uint32_t kSlotEnd = 121;
inline constexpr uint32_t kSlotSteer = 122;
inline constexpr uint32_t kSlotRefreshTarget = 123;
inline constexpr uint32_t kSlotSetVelocity = 124;
inline constexpr uint32_t kSlotNotified = 50;     // of the object told about a hit
}  // namespace Projectile

// ProjectileLaunchRecord: what a launcher hands the spawners and the aimed set-up.
namespace ProjectileLaunchRecord {
inline constexpr uint32_t kLauncherScene = 0;
inline constexpr uint32_t kPosition = 4;     // Vec4
inline constexpr uint32_t kTarget = 20;      // pointer to a Vec4, or 0
inline constexpr uint32_t kMarks = 60;       // bit 1 set by a projectile that accepts the record
inline constexpr uint32_t kDropDistance = 40;
inline constexpr uint32_t kModelType = 44;
inline constexpr uint32_t kModelVariant = 48;
inline constexpr uint32_t kMarkAccepted = 2;
}  // namespace ProjectileLaunchRecord

// The words of the motion record (linked at scene object +328) that the projectiles drive.
namespace ProjectileMotionRecord {
inline constexpr uint32_t kFlags = 8;         // byte
inline constexpr uint32_t kStart = 76;        // Vec4
inline constexpr uint32_t kVerticalSpeed = 124;  // f32
inline constexpr uint32_t kContact = 228;     // f32
inline constexpr uint32_t kMotion = 232;      // Vec4
inline constexpr uint8_t kFlagActive = 0x01;
inline constexpr uint8_t kFlagStopped = 0x04;
inline constexpr uint32_t kSlotStart = 1;
}  // namespace ProjectileMotionRecord

// The 72-byte record a projectile hands the active character when it hits: its position.
namespace ProjectileHitRecord {
inline constexpr uint32_t kPosition = 20;    // Vec4
inline constexpr uint32_t kSize = 72;
}  // namespace ProjectileHitRecord

// The emitter pair of a game object's trail.
namespace EmitterPair19 {
inline constexpr uint32_t kFirstId = 0x19000005u;
inline constexpr uint32_t kSecondId = 0x19000006u;
inline constexpr uint32_t kFirstKey = 1;
inline constexpr uint32_t kSecondKey = 2;
inline constexpr uint32_t kWord5 = 0xFFFFFFFFu;
inline constexpr uint32_t kWord6 = 0xFFFFFFFFu;
inline constexpr uint32_t kWord7 = 20;
inline constexpr uint32_t kSlotRemove = 2;     // of the effect set
}  // namespace EmitterPair19
