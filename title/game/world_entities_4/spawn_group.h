// The spawn group (a GameObject owning up to five members), its members and the placed behaviour
// object (both BehaviourObjects of 1224 bytes; the member adds one word).
#pragma once

#include <cstdint>

namespace SpawnGroupObject {
inline constexpr uint32_t kMembers = 1020;      // five member pointers
inline constexpr uint32_t kMemberCount = 5;
inline constexpr uint32_t kSelected = 1040;     // s32, -1 none
inline constexpr uint32_t kLeftBits = 1044;     // u16: bits 0..4 gone, 0x800 finished
inline constexpr uint32_t kSize = 1048;
inline constexpr uint16_t kFinished = 0x800;
}  // namespace SpawnGroupObject

// Fields of the BehaviourObject-based classes (the member and the placed object).
namespace SpawnGroupMember {
inline constexpr uint32_t kEventId = 588;
inline constexpr uint32_t kHitFlags = 608;      // byte
inline constexpr uint32_t kPushX = 740;         // f32
inline constexpr uint32_t kPushZ = 748;         // f32
inline constexpr uint32_t kFlags = 952;
inline constexpr uint32_t kState = 956;
inline constexpr uint32_t kQueryFlags = 980;
inline constexpr uint32_t kParamBlock = 1020;
inline constexpr uint32_t kHome = 1172;         // Vec4
inline constexpr uint32_t kRange = 1204;        // f32
inline constexpr uint32_t kRange2 = 1208;       // f32
inline constexpr uint32_t kWeight = 1212;       // f32 bound to model entry 0
inline constexpr uint32_t kSecondParam = 1216;  // s32 state to return to
inline constexpr uint32_t kBehaviourFlags = 1220;
inline constexpr uint32_t kPointList = 1224;    // owned AssetRefB
inline constexpr uint32_t kSize = 1228;
inline constexpr uint32_t kBaseSize = 1224;

inline constexpr uint32_t kContactWord = 64;    // contact record: category word
inline constexpr uint32_t kStateLeft = 16;
inline constexpr uint32_t kSelectedBit = 0x100;
inline constexpr uint32_t kAbandonedBit = 0x200;
}  // namespace SpawnGroupMember
