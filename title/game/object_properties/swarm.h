// Swarm: a placed game object that spawns up to 25 swarm members and supervises them; and the
// member fields the swarm reads and writes.
#pragma once

#include <cstdint>

namespace Swarm {
inline constexpr uint32_t kMembers = 1020;      // 25 member pointers, slot i at +4 i, 0 = empty
inline constexpr uint32_t kSlots = 25;
inline constexpr uint32_t kAssetRef = 1120;     // owned AssetRefB, or 0
inline constexpr uint32_t kParams = 1124;       // SwarmParams, read by the members
inline constexpr uint32_t kListId = 1124;       // typed ID of the point list
inline constexpr uint32_t kAssetId = 1128;
inline constexpr uint32_t kAssetParam = 1132;
inline constexpr uint32_t kCentre = 1136;       // Vec4
inline constexpr uint32_t kExclusionList = 1152;
inline constexpr uint32_t kExclusionMask = 1156;
inline constexpr uint32_t kMinRadius = 1160;    // f32
inline constexpr uint32_t kMaxRadius = 1164;    // f32
inline constexpr uint32_t kHeightSpread = 1168; // f32
inline constexpr uint32_t kChaseRadius = 1172;  // f32
inline constexpr uint32_t kMemberCount = 1176;  // s32, at most 25 after spawning
inline constexpr uint32_t kFlags = 1180;        // bit 0: the centre follows the active character
inline constexpr uint32_t kChosen = 1184;       // chosen member index, -1 = none
inline constexpr uint32_t kMemberMask = 1188;   // bit i: slot i is not spawned again; bit 31 ended
inline constexpr uint32_t kEnded = 0x80000000u;
inline constexpr uint32_t kSize = 1192;
}  // namespace Swarm

// SwarmMember (over SteeringObject, 1212 bytes).
namespace SwarmMember {
inline constexpr uint32_t kHeading = 692;        // f32 wander heading, radians
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kParams = 1200;        // the swarm's SwarmParams
inline constexpr uint32_t kScale = 1204;         // f32 uniform scale while growing or shrinking
inline constexpr uint32_t kGrowing = 1208;       // byte
inline constexpr uint32_t kChaseRequest = 1209;  // byte
inline constexpr uint32_t kChaseBlocked = 1210;  // byte
inline constexpr uint32_t kLeaveRequest = 1211;  // byte

inline constexpr uint32_t kSize = 1212;

inline constexpr uint32_t kStateWander = 3;
inline constexpr uint32_t kStateChase = 4;
inline constexpr uint32_t kStateLeaving = 6;
}  // namespace SwarmMember

// The parameter record a swarm keeps and its members read (68 bytes, inside the swarm).
namespace SwarmParams {
inline constexpr uint32_t kAssetId = 4;       // the two words for the member's AssetRefB
inline constexpr uint32_t kAssetParam = 8;
inline constexpr uint32_t kCentre = 12;       // Vec4
inline constexpr uint32_t kMinRadius = 36;    // f32
inline constexpr uint32_t kMaxRadius = 40;    // f32
inline constexpr uint32_t kHeightSpread = 44; // f32
inline constexpr uint32_t kFlags = 56;        // byte: 0x02 second speed formula, 0x10 grow-in
inline constexpr uint32_t kSize = 68;
}  // namespace SwarmParams
