// The character fields that its contact response reads and writes.
#pragma once

#include <cstdint>

namespace ContactResponse {
inline constexpr uint32_t kScene = 4;
inline constexpr uint32_t kKind = 1352;
inline constexpr uint32_t kFlags = 1356;
inline constexpr uint32_t kBoxPushSum = 1992;  // Vec4
inline constexpr uint32_t kKnockBack = 2292;   // Vec4
inline constexpr uint32_t kReaction = 3360;    // s32
inline constexpr uint32_t kSceneMotion = 328;  // the scene object's motion body

inline constexpr uint32_t kNoPushTest = 0x80;  // Character_TestFlags mask
inline constexpr uint32_t kFlagNotPushed = 0x100;
inline constexpr uint32_t kFlagBoxPushed = 0x8000;
inline constexpr uint32_t kUnpushedKind = 6;
inline constexpr uint32_t kVolumeNoKnock = 0x400;  // in the hit record's volume mask
inline constexpr int32_t kReactionHold = 4;
inline constexpr int32_t kReactionWeak = 2;
}  // namespace ContactResponse

// The hit record fields of a character contact.
namespace ContactHit {
inline constexpr uint32_t kVolumeMask = 0;
inline constexpr uint32_t kContact = 8;     // x, y, z
inline constexpr uint32_t kVolumeKind = 56;
inline constexpr uint32_t kQuery = 64;      // non-zero: the solid query
inline constexpr uint32_t kKindBox = 0;
inline constexpr uint32_t kKindSphere = 1;
inline constexpr uint32_t kKindCapsule = 3;
}  // namespace ContactHit
