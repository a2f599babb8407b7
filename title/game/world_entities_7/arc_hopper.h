// ArcHopperObject: a hidden entity that, after a delay, leaps in ballistic arcs from point to
// point of a point list, spinning as it flies, and then vanishes home or (one-shot) stays.
#pragma once

#include <cstdint>

namespace ArcHopperObj {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kNode = 16;    // ResourceNode
inline constexpr uint32_t kState = 956;  // bit set, see below
inline constexpr uint32_t kListId = 1020;
inline constexpr uint32_t kDelayMin = 1024;  // u32 seconds
inline constexpr uint32_t kDelayMax = 1028;  // u32 seconds
inline constexpr uint32_t kFlags = 1032;
inline constexpr uint32_t kSpawnId = 1036;
inline constexpr uint32_t kPointIndex = 1040;  // s32
inline constexpr uint32_t kTarget = 1044;      // Vec4
inline constexpr uint32_t kVelocity = 1060;    // Vec4
inline constexpr uint32_t kCountdown = 1076;   // f32
inline constexpr uint32_t kYawTarget = 1080;   // f32
inline constexpr uint32_t kGravity = 1084;     // f32
inline constexpr uint32_t kSpeed = 1088;       // f32
inline constexpr uint32_t kSpin = 1092;        // f32
inline constexpr uint32_t kFade = 1096;        // f32
inline constexpr uint32_t kSounds = 1100;      // sound owner list {head, tail}
inline constexpr uint32_t kSize = 1108;

inline constexpr uint32_t kStateFlying = 0x1;
inline constexpr uint32_t kStateStruckTravel = 0x2;
inline constexpr uint32_t kStateStartRequest = 0x4;
inline constexpr uint32_t kStateFinished = 0x10;
inline constexpr uint32_t kStateStruckFixed = 0x20;

inline constexpr uint32_t kFlagNoAutoStart = 0x1;
inline constexpr uint32_t kFlagNotify = 0x2;
inline constexpr uint32_t kFlagStraight = 0x4;
inline constexpr uint32_t kFlagStrikeFixed = 0x8;
inline constexpr uint32_t kFlagEndOnStrike = 0x20;
inline constexpr uint32_t kFlagOneShot = 0x40;
inline constexpr uint32_t kFlagNoFade = 0x80;
inline constexpr uint32_t kFlagSounds = 1u << 30;
}  // namespace ArcHopperObj

// The placement words the hopper reads.
namespace ArcHopperPlacement {
inline constexpr uint32_t kHome = 4;  // x, y, z floats
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kListId = 52;
inline constexpr uint32_t kDelayMin = 56;
inline constexpr uint32_t kDelayMax = 60;
inline constexpr uint32_t kGravity = 64;
inline constexpr uint32_t kSpeed = 68;
inline constexpr uint32_t kRadius = 72;
inline constexpr uint32_t kSpawnId = 76;
}  // namespace ArcHopperPlacement
