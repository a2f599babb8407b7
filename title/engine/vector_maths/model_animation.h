// Animation transitions, blend sets and the animated model's per-frame step: the package records
// they read, the tracks' fields and virtual slots, and the pose scratch records.
#pragma once

#include <cstdint>

// AnimEntry (20 bytes).
namespace AnimEntry {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kTransitions = 12;  // guest pointer to AnimTransition[]
inline constexpr uint32_t kTransitionCount = 16;
}  // namespace AnimEntry

// AnimTransition (8 bytes): target index, self-relative offset of its TransitionSet.
namespace AnimTransition {
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kTarget = 0;
inline constexpr uint32_t kSet = 4;
}  // namespace AnimTransition

// The set of a transition: a count, then that many self-relative offsets of TransitionRecords.
namespace TransitionSet {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kRecords = 4;  // 32-bit self-relative offsets
}  // namespace TransitionSet

// TransitionRecord (16 bytes).
namespace TransitionRecord {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kBlendSet = 4;  // typed ID of a BlendSetEntry
inline constexpr uint32_t kFlags = 8;     // u16 start flags or slot mask
inline constexpr uint32_t kOptions = 10;  // u16; bit 0 = the value is used
inline constexpr uint32_t kValue = 12;    // s32 start value
inline constexpr uint32_t kKindFirst = 0x0C000002;
inline constexpr uint32_t kKindAddValue = 0x0C000003;
}  // namespace TransitionRecord

// The case blocks of AnimatedModel_ApplyTransition that the title's jump table of record kinds
// (guest_data::AnimatedModel_ApplyTransition_JumpTable) names: its five handlers.
namespace TransitionCase {
inline constexpr uint32_t kBlendSet = 0x1FCB14;
inline constexpr uint32_t kBlendSetPositive = 0x1FCB67;
inline constexpr uint32_t kReplace = 0x1FCBC6;
inline constexpr uint32_t kHoldSlots = 0x1FCC10;
inline constexpr uint32_t kChild = 0x1FCC1E;
}  // namespace TransitionCase

// BlendSetEntry (20 bytes) and its BlendRecords (8 + 12 n bytes) of BlendStarts (12 bytes).
namespace BlendSetEntry {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kRecords = 12;
inline constexpr uint32_t kCount = 16;
}  // namespace BlendSetEntry

namespace BlendRecord {
inline constexpr uint32_t kSlot = 0;    // u16
inline constexpr uint32_t kStarts = 2;  // s16
inline constexpr uint32_t kWeight = 4;  // float
inline constexpr uint32_t kHeader = 8;
}  // namespace BlendRecord

namespace BlendStart {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kId = 0;
inline constexpr uint32_t kFlags = 4;  // u16
inline constexpr uint32_t kValue = 6;  // u16
inline constexpr uint32_t kWord = 8;
// Start flags.
inline constexpr uint32_t kContinue = 0x4;    // continue at the head track's position
inline constexpr uint32_t kHold = 0x8;        // hold the slot's pose first
inline constexpr uint32_t kKeepSlots = 0x20;  // keep the slots the set does not name
}  // namespace BlendStart

// AnimTrack fields and virtual slots.
namespace AnimTrack {
inline constexpr uint32_t kNode = 4;             // ListNode {previous, next, owner}
inline constexpr uint32_t kPositionPtr = 48;     // guest pointer to a float
inline constexpr uint32_t kSlotGetPosition = 2;  // ST0 = position
inline constexpr uint32_t kSlotSetPosition = 3;  // (float)
inline constexpr uint32_t kSlotCall4 = 4;        // (word, flag)
inline constexpr uint32_t kSlotCall5 = 5;        // (word)
inline constexpr uint32_t kSlotAdvance = 8;      // (owner)
inline constexpr uint32_t kSlotEvaluate = 9;     // (owner, slot, target, answered), AL
inline constexpr uint32_t kSlotAddBounds = 12;   // (box*, 1)
}  // namespace AnimTrack

// PoseScratch (guest_data::PoseScratchFirst and PoseScratchSecond, 20 bytes each) and the bits of
// guest_data::PoseUpdateFlags.
namespace PoseScratch {
inline constexpr uint32_t kBuffer = 16;  // the 4,096-byte pose buffer
inline constexpr uint32_t kBufferBytes = 0x1000;
inline constexpr uint32_t kBlockBytes = 0x2000;  // the scratch block that holds both buffers
inline constexpr uint32_t kFlagMerge = 0x8000;
inline constexpr uint32_t kFlagApply = 0x4000;
}  // namespace PoseScratch

// A node that Node_SetFloat100IfKind changes: +96 points at +100, which takes the float.
namespace Float100Node {
inline constexpr uint32_t kPointer = 96;
inline constexpr uint32_t kValue = 100;
}  // namespace Float100Node

// A child of the scene-object class holds the object the transitions' child handler calls at +324.
namespace SceneObjectChild {
inline constexpr uint32_t kObject = 324;
}  // namespace SceneObjectChild
