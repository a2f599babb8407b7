// TurnablePartsObject: a game object built from up to three attached model parts that the
// controlling character turns; part 2 can be kicked out along its facing and back.
#pragma once

#include <cstdint>

namespace TurnablePartsObject {
inline constexpr uint32_t kKickMode = 1020;      // 0 idle, 2 kicking
inline constexpr uint32_t kKickTarget = 1024;    // f32
inline constexpr uint32_t kKickOffset = 1028;    // f32
inline constexpr uint32_t kKickStep = 1032;      // f32 step limit
inline constexpr uint32_t kPackage = 1036;       // package of parts 1 and 2
inline constexpr uint32_t kPart1 = 1040;         // type ID, also the attachment key
inline constexpr uint32_t kPart2 = 1044;
inline constexpr uint32_t kPackage3 = 1048;      // 0 = no part 3
inline constexpr uint32_t kPart3 = 1052;         // 0 = no part 3
inline constexpr uint32_t kCompanion = 1056;     // serial ID of the linked companion
inline constexpr uint32_t kCompanionState = 1060;  // byte
inline constexpr uint32_t kParams = 1064;        // ObjectParamBlock member
inline constexpr uint32_t kSize = 1208;

inline constexpr uint32_t kKickIdle = 0;
inline constexpr uint32_t kKicking = 2;

inline constexpr uint32_t kDefaultPackage = 0x0100006B;
inline constexpr uint32_t kDefaultPart1 = 0x0200009A;
inline constexpr uint32_t kDefaultPart2 = 0x02000099;

inline constexpr uint32_t kSlotSetDefaultIds = 121;
inline constexpr uint32_t kSlot41 = 41;
inline constexpr uint32_t kSlotApplyParams = 83;
}  // namespace TurnablePartsObject

// A part: a scene node on the object's attachment list.
namespace TurnablePart {
inline constexpr uint32_t kKey = 32;
inline constexpr uint32_t kTransformFlags = 124;  // byte
inline constexpr uint32_t kTransformValid = 126;  // byte, 0 = rebuild
inline constexpr uint32_t kPosition = 200;        // Vec4
inline constexpr uint32_t kRotation = 216;        // four words
inline constexpr uint32_t kYaw = 220;
inline constexpr uint32_t kRotationW = 228;
inline constexpr uint8_t kPartTransformFlags = 0x13;
}  // namespace TurnablePart

// The fields of the object's own scene object that the set-up and update use.
namespace TurnableScene {
inline constexpr uint32_t kWorldValid = 126;   // byte
inline constexpr uint32_t kPosition = 200;     // Vec4
inline constexpr uint32_t kRotation = 216;     // four words
inline constexpr uint32_t kYaw = 220;
inline constexpr uint32_t kRotationZ = 224;
inline constexpr uint32_t kRotationW = 228;
inline constexpr uint32_t kOrder = 384;        // s32: sort key in the scene-object list
inline constexpr uint32_t kOrderSetUp = 2;
inline constexpr uint32_t kGroupMask = 3;
}  // namespace TurnableScene

// RisingPartsObject: a turnable-parts object with a third part that rises to a target height.
namespace RisingPartsObject {
inline constexpr uint32_t kRiseState = 956;    // GameObject state word: the states below
inline constexpr uint32_t kTargetHeight = 1208;  // f32
inline constexpr uint32_t kSize = 1212;
inline constexpr uint32_t kWaiting = 0;
inline constexpr uint32_t kRising = 1;
inline constexpr uint32_t kRaised = 2;
inline constexpr uint32_t kDefaultPart3 = 0x020000EB;
inline constexpr uint32_t kSlotReset37 = 37;
}  // namespace RisingPartsObject
