// CooldownObject: a behaviour object that idles, notices and attacks the active character and
// waits out a cooldown after each attack; it spawns an entity aimed at the character on a cue.
#pragma once

#include <cstdint>

namespace CooldownObject {
inline constexpr uint32_t kFlagWord = 952;     // bit 3 notify, bit 4 spawn on cue, bit 15 hit
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kCooldown = 1224;    // CountdownTimer
inline constexpr uint32_t kSize = 1232;
inline constexpr uint32_t kNotify = 0x8;
inline constexpr uint32_t kSpawnOnCue = 0x10;
inline constexpr uint32_t kHit = 0x8000;
inline constexpr uint32_t kBadFlags = 0x8080;
inline constexpr uint32_t kHitWord = 64;       // of the hit record
inline constexpr uint32_t kHitQuiet = 1u << 19;
inline constexpr uint32_t kClearOnHit = 0x3;
inline constexpr uint32_t kStates = 17;

// The case bodies of the update, as offsets from its entry.
inline constexpr uint32_t kBodyTimed = 0x2F;
inline constexpr uint32_t kBodyHit = 0x47;
inline constexpr uint32_t kBodyRecover = 0x5F;
inline constexpr uint32_t kBodyWait = 0x8A;
inline constexpr uint32_t kBodyNothing = 0xC4;
inline constexpr uint32_t kBodyIdle = 0xEF;
inline constexpr uint32_t kBodyLook = 0x134;
inline constexpr uint32_t kBodyAttack = 0x191;
inline constexpr uint32_t kBodyAfterAttack = 0x223;
inline constexpr uint32_t kBodyStunned = 0x232;
inline constexpr uint32_t kBodySpawn = 0x24E;

inline constexpr uint32_t kSpawnFlags = 0x1DE8;
inline constexpr uint32_t kModelId = 0x01000160;
inline constexpr uint32_t kItemId = 0x020000BA;
inline constexpr uint32_t kSpawnKind = 0x0400016D;
inline constexpr uint32_t kFactorBits = 0x3E99999A;  // 0.3
inline constexpr uint32_t kSpreadBits = 0x3DD67750;  // 0.10471976
}  // namespace CooldownObject

// The behaviour objects' placement record: flags and two ranges.
namespace CooldownRecord {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kFirst = 52;   // f32
inline constexpr uint32_t kSecond = 56;  // f32
}  // namespace CooldownRecord

// The record handed to SpawnConfiguredEntity by the spawning behaviour objects.
namespace CooldownSpawnRecord {
inline constexpr uint32_t kScene = 0;
inline constexpr uint32_t kPoint = 4;       // the attachment answer's first four words
inline constexpr uint32_t kSpeed = 20;      // f32
inline constexpr uint32_t kTarget = 24;     // Vec4
inline constexpr uint32_t kModelA = 40;
inline constexpr uint32_t kItem = 44;
inline constexpr uint32_t kModelB = 48;
inline constexpr uint32_t kKind = 52;
inline constexpr uint32_t kFactor = 68;     // f32
inline constexpr uint32_t kSpread = 72;     // f32
inline constexpr uint32_t kOwnerId = 76;
inline constexpr uint32_t kSize = 88;
inline constexpr uint32_t kSpeedBits = 0x42480000;  // 50.0
inline constexpr uint32_t kAnswerSize = 64;
inline constexpr uint32_t kQueryKind = 0x10000040;
inline constexpr uint32_t kQueryFlags = 0x10;
}  // namespace CooldownSpawnRecord
