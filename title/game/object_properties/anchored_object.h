// AnchoredObject: a game object that hangs on an anchor object and faces a partner object.
#pragma once

#include <cstdint>

namespace AnchoredObject {
inline constexpr uint32_t kAnchor = 1020;      // serial ID, 0 = none
inline constexpr uint32_t kPartner = 1024;     // serial ID, 0 = none
inline constexpr uint32_t kHeading = 1028;     // f32
inline constexpr uint32_t kAnimation = 1032;
inline constexpr uint32_t kPhase = 1036;       // f32, model entry 0 points at it
inline constexpr uint32_t kFinished = 1040;    // byte
inline constexpr uint32_t kWord1044 = 1044;
inline constexpr uint32_t kState = 1048;
inline constexpr uint32_t kReference = 1052;   // f32
inline constexpr uint32_t kHitAccepted = 1056; // byte
inline constexpr uint32_t kParams = 1060;      // ObjectParamBlock member
inline constexpr uint32_t kSize = 1204;

inline constexpr uint32_t kStateLaunched = 3;
inline constexpr uint32_t kStateLaunchedByPartner = 4;
inline constexpr uint32_t kStateHit = 5;
inline constexpr uint32_t kEndAnimation = 0x09000073;
}  // namespace AnchoredObject

// The burst record GameObject_AddBurstRecord hands to the record pool.
namespace BurstRecord {
inline constexpr uint32_t kPosition = 0;     // Vec4
inline constexpr uint32_t kHeight = 32;      // f32
inline constexpr uint32_t kLift = 36;
inline constexpr uint32_t kSize7 = 40;
inline constexpr uint32_t kLow = 44;
inline constexpr uint32_t kYaw = 48;
inline constexpr uint32_t kTurn = 52;
inline constexpr uint32_t kDelayStep = 56;
inline constexpr uint32_t kKindId = 60;
inline constexpr uint32_t kCount = 64;       // u16
inline constexpr uint32_t kFlags = 66;       // u16
inline constexpr uint32_t kSize = 68;
// The object's answer buffer of virtual slot 75: word 0 a height, word 7 a size.
inline constexpr uint32_t kAnswerHeight = 0;
inline constexpr uint32_t kAnswerSize = 28;
inline constexpr uint32_t kAnswerBytes = 32;
}  // namespace BurstRecord
