// EffectNode: the base class of the engine's effect objects (trail emitters, particle-driving
// nodes), and EffectList, the plain list an owner keeps its live effects in.
#pragma once

#include <cstdint>

// EffectNode (84 bytes; virtual table guest_data::EffectNode_vtable, class descriptor
// guest_data::EffectNode_TypeDescriptor).
namespace EffectNode {
inline constexpr uint32_t kSize = 84;
inline constexpr uint32_t kLink = 4;              // ListNode {previous, next, owner list}
inline constexpr uint32_t kLinkPrevious = 4;
inline constexpr uint32_t kLinkNext = 8;
inline constexpr uint32_t kLinkOwner = 12;
inline constexpr uint32_t kDefPackage = 16;       // PackageRef of the effect's definition
inline constexpr uint32_t kDefId = 20;            //   its typed ID
inline constexpr uint32_t kDefGeneration = 24;    //   -1: resolve on next use
inline constexpr uint32_t kDefEntry = 28;         //   cached entry
// The 48-byte parameter block, copied whole by EffectNode_SetParams.
inline constexpr uint32_t kParams = 32;
inline constexpr uint32_t kParamsWords = 12;
inline constexpr uint32_t kParamFloat0 = 32;      // four floats, ONE after construction
inline constexpr uint32_t kParamFloat1 = 36;
inline constexpr uint32_t kParamFloat2 = 40;
inline constexpr uint32_t kParamFloat3 = 44;
inline constexpr uint32_t kParamColourSource = 48;  // object holding a 4-float colour, or 0
inline constexpr uint32_t kParamWord52 = 52;
inline constexpr uint32_t kParamFlags = 56;         // u16
inline constexpr uint32_t kParamPriority = 58;      // byte
inline constexpr uint32_t kParamByte59 = 59;
inline constexpr uint32_t kParamLevel = 60;         // s16, 0x7FFF after construction
inline constexpr uint32_t kParamLayer0FrameA = 64;   // u16 frames of the two layers
inline constexpr uint32_t kParamLayer0FrameB = 66;
inline constexpr uint32_t kParamLayer1FrameA = 68;
inline constexpr uint32_t kParamLayer1FrameB = 70;
inline constexpr uint32_t kParamLayer0Blend = 72;    // byte blends of the two layers
inline constexpr uint32_t kParamLayer1Blend = 73;
inline constexpr uint16_t kParamLevelStart = 0x7FFF;
inline constexpr uint32_t kContainer = 80;        // manager or effect set that holds the node
// Virtual slots.
inline constexpr uint32_t kSlotGetClass = 0;
inline constexpr uint32_t kSlotDelete = 1;
inline constexpr uint32_t kSlotBroadcast = 2;
inline constexpr uint32_t kSlotSetup = 3;         // (package, typed ID) -> AL
}  // namespace EffectNode

// The container of an effect node (the effect-node manager, an effect set): slot 1 takes a node
// that leaves for good, slot 2 takes a node and answers a byte (0: unlink it).
namespace EffectContainer {
inline constexpr uint32_t kSlotRelease = 1;
inline constexpr uint32_t kSlotDrop = 2;
}  // namespace EffectContainer

// The effect definition (the record of a package's definition table) names the class of effect
// node it is played by.
namespace ParticleDefClass {
inline constexpr uint32_t kNodeClassKey = 232;
inline constexpr uint32_t kNoClass = 0xFFFFFFFFu;  // the manager's default node class
}  // namespace ParticleDefClass
