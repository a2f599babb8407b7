// Swarm: a placed game object that spawns up to 25 swarm members and supervises them; and the
// member fields the swarm reads and writes.
#pragma once

#include <cstdint>

namespace Swarm {
inline constexpr uint32_t kMembers = 1020;      // 25 member pointers, slot i at +4 i, 0 = empty
inline constexpr uint32_t kMemberCount = 25;
inline constexpr uint32_t kAssetRef = 1120;     // owned AssetRefB, or 0
inline constexpr uint32_t kChaseRadius = 1172;  // f32
inline constexpr uint32_t kChosen = 1184;       // chosen member index, -1 = none
inline constexpr uint32_t kMemberMask = 1188;   // bit i: slot i is not spawned again
inline constexpr uint32_t kSize = 1192;
}  // namespace Swarm

namespace SwarmMember {
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kChaseRequest = 1209;  // byte
inline constexpr uint32_t kChaseBlocked = 1210;  // byte
inline constexpr uint32_t kLeaveRequest = 1211;  // byte

inline constexpr uint32_t kStateLeaving = 6;
}  // namespace SwarmMember
