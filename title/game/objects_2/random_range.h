// RandomRangeObject: a behaviour object whose range tests answer only at about its own height and
// whose second range is chosen at random, short or long, at each approach.
#pragma once

#include <cstdint>

namespace RandomRangeObject {
inline constexpr uint32_t kFlagWord = 952;     // bit 0 second model, bit 1 short, bit 2 long
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kValue1188 = 1188;   // f32
inline constexpr uint32_t kSize = 1224;
inline constexpr uint32_t kSecondModel = 0x1;
inline constexpr uint32_t kAlwaysShort = 0x2;
inline constexpr uint32_t kAlwaysLong = 0x4;
inline constexpr uint32_t kSpawning = 1u << 17;
inline constexpr uint32_t kBadFlags = 0x20080;
inline constexpr uint32_t kLongChosen = 0x800;  // BehaviourObject flags
inline constexpr uint32_t kSetUpFlags = 0x6004;
inline constexpr uint32_t kShortBits = 0x41200000;  // 10.0
inline constexpr uint32_t kLongBits = 0x41F00000;   // 30.0
inline constexpr uint32_t kStates = 17;
inline constexpr uint32_t kModelItemId = 0x010000AB;
inline constexpr uint32_t kSecondModelItemId = 0x010000AF;
inline constexpr uint32_t kFactorBits = 0x3E99999A;        // 0.3
inline constexpr uint32_t kSecondFactorBits = 0x3E4CCCCD;  // 0.2
inline constexpr uint32_t kSpawnItem = 0x02000137;
inline constexpr uint32_t kSpawnFlags = 0x11E8;
inline constexpr uint32_t kQueryFlags = 0x44;
inline constexpr uint32_t kSlotWalkLinked = 77;

// The case bodies of the update, as offsets from its entry.
inline constexpr uint32_t kBodyTimed = 0x24;
inline constexpr uint32_t kBodyWait = 0x2D;
inline constexpr uint32_t kBodyNothing = 0x6F;
inline constexpr uint32_t kBodyIdle = 0xB3;
inline constexpr uint32_t kBodyLook = 0xFF;
inline constexpr uint32_t kBodyAttack = 0x15D;
inline constexpr uint32_t kBodyAfterAttack = 0x1C6;
inline constexpr uint32_t kBodyStunned = 0x1DB;
inline constexpr uint32_t kBodySpawn = 0x1F6;
}  // namespace RandomRangeObject
