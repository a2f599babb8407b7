// PendingHitRecord: the strongest hit offered to the character, kept until the character takes it.
#pragma once

#include <cstdint>

namespace PendingHitRecord {
inline constexpr uint32_t kAmount = 0;
inline constexpr uint32_t kKind = 4;
inline constexpr uint32_t kPriority = 8;
inline constexpr uint32_t kSource = 12;  // Vec4
inline constexpr uint32_t kPush = 28;    // Vec4
inline constexpr uint32_t kWord44 = 44;
inline constexpr uint32_t kValue = 48;   // float
inline constexpr uint32_t kRumble = 52;  // byte
inline constexpr uint32_t kCopied = 53;  // bytes an offer by value copies
inline constexpr uint32_t kSize = 56;
}  // namespace PendingHitRecord

namespace PendingHit {
inline constexpr uint32_t kRecord = 1528;  // in the character
inline constexpr uint32_t kScene = 4;
inline constexpr uint32_t kState = 2028;
inline constexpr uint32_t kKnockBack = 2292;  // Vec4
inline constexpr uint32_t kSourcePosition = 24;  // of the source record
inline constexpr uint32_t kScenePosition = 200;

inline constexpr uint32_t kNoOfferState = 15;
inline constexpr uint32_t kRefuseFlags = 3;
inline constexpr uint32_t kKindMotion = 1;
inline constexpr uint32_t kKindPlain = 3;
inline constexpr uint32_t kKindPush = 5;
inline constexpr uint32_t kHitState = 34;
inline constexpr uint32_t kMotionState = 67;
inline constexpr uint32_t kLowState = 35;
inline constexpr uint32_t kFirstTableState = 34;
inline constexpr uint32_t kLastTableState = 67;
inline constexpr uint32_t kRumbleStrength = 0x80;
inline constexpr uint32_t kRumbleTime = 20;
inline constexpr uint32_t kLowBit = 0x4;  // ProgressDerivedBits: only 0 counts as low
inline constexpr uint32_t kLowLimit = 32;
}  // namespace PendingHit

// The two targets of the state table after a hit is taken.
namespace PendingHitCase {
inline constexpr uint32_t kTakeAmount = 0x0CAF23;
inline constexpr uint32_t kNothing = 0x0CAF41;
}  // namespace PendingHitCase
