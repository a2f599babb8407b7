// Animation transitions, blend sets and the animated model's per-frame step: the package records
// they read, the pose scratch records, the renderer globals of the draw and the guest addresses of
// the routines they call.
#pragma once

#include <cstdint>

// Package data root: the AnimEntry and BlendSetEntry tables (IdTable descriptors).
inline constexpr uint32_t kRootAnimEntries = 140;  // 20-byte AnimEntry records
inline constexpr uint32_t kRootBlendSets = 148;    // 20-byte BlendSetEntry records
inline constexpr uint32_t kIdTableEntrySize20 = 20;

// AnimEntry (20 bytes).
inline constexpr uint32_t kAnimEntryId = 0;
inline constexpr uint32_t kAnimEntryTransitions = 12;  // guest pointer to AnimTransition[]
inline constexpr uint32_t kAnimEntryTransitionCount = 16;

// AnimTransition (8 bytes): target index, self-relative offset of its TransitionSet.
inline constexpr uint32_t kTransitionSize = 8;
inline constexpr uint32_t kTransitionTarget = 0;
inline constexpr uint32_t kTransitionSet = 4;

// TransitionRecord (16 bytes).
inline constexpr uint32_t kRecordKind = 0;
inline constexpr uint32_t kRecordBlendSet = 4;  // typed ID of a BlendSetEntry
inline constexpr uint32_t kRecordFlags = 8;     // u16 start flags or slot mask
inline constexpr uint32_t kRecordOptions = 10;  // u16; bit 0 = the value is used
inline constexpr uint32_t kRecordValue = 12;    // s32 start value
inline constexpr uint32_t kRecordKindFirst = 0x0C000002;
inline constexpr uint32_t kRecordKindAddValue = 0x0C000003;

// BlendSetEntry (20 bytes) and its BlendRecords (8 + 12 n bytes) of BlendStarts (12 bytes).
inline constexpr uint32_t kBlendSetRecords = 12;
inline constexpr uint32_t kBlendSetCount = 16;
inline constexpr uint32_t kBlendRecordSlot = 0;     // u16
inline constexpr uint32_t kBlendRecordStarts = 2;   // s16
inline constexpr uint32_t kBlendRecordWeight = 4;   // float
inline constexpr uint32_t kBlendRecordHeader = 8;
inline constexpr uint32_t kBlendStartSize = 12;
inline constexpr uint32_t kBlendStartId = 0;
inline constexpr uint32_t kBlendStartFlags = 4;  // u16
inline constexpr uint32_t kBlendStartValue = 6;  // u16
inline constexpr uint32_t kBlendStartWord = 8;

// Start flags.
inline constexpr uint32_t kStartContinue = 0x4;   // continue at the head track's position
inline constexpr uint32_t kStartHold = 0x8;       // hold the slot's pose first
inline constexpr uint32_t kStartKeepSlots = 0x20;  // keep the slots the set does not name

// AnimTrack fields and virtual slots.
inline constexpr uint32_t kTrackNode = 4;           // ListNode {previous, next, owner}
inline constexpr uint32_t kTrackPositionPtr = 48;   // guest pointer to a float
inline constexpr uint32_t kTrackGetPosition = 2;    // ST0 = position
inline constexpr uint32_t kTrackSetPosition = 3;    // (float)
inline constexpr uint32_t kTrackCall4 = 4;          // (word, flag)
inline constexpr uint32_t kTrackCall5 = 5;          // (word)
inline constexpr uint32_t kTrackAdvance = 8;        // (owner)
inline constexpr uint32_t kTrackEvaluate = 9;       // (owner, slot, target, answered), AL
inline constexpr uint32_t kTrackAddBounds = 12;     // (box*, 1)
inline constexpr uint32_t kSlotCount = 3;

// The title's jump table of transition-record kinds and its five handlers.
inline constexpr uint32_t kTransitionKindTable = 0x1FCCA0;
inline constexpr uint32_t kHandlerBlendSet = 0x1FCB14;
inline constexpr uint32_t kHandlerBlendSetPositive = 0x1FCB67;
inline constexpr uint32_t kHandlerReplace = 0x1FCBC6;
inline constexpr uint32_t kHandlerHoldSlots = 0x1FCC10;
inline constexpr uint32_t kHandlerChild = 0x1FCC1E;

// Pose scratch records and the evaluation flags.
inline constexpr uint32_t kPoseScratchFirst = 0x47A680;
inline constexpr uint32_t kPoseScratchSecond = 0x47A694;
inline constexpr uint32_t kPoseScratchBuffer = 16;  // in a record: the 4,096-byte buffer
inline constexpr uint32_t kPoseFlags = 0x47A710;
inline constexpr uint32_t kPoseFlagMerge = 0x8000;
inline constexpr uint32_t kPoseFlagApply = 0x4000;
inline constexpr uint32_t kPoseScratchBytes = 0x2000;
inline constexpr uint32_t kInstanceMergeWord = 44;  // model instance word passed to the merge

// Title-image constants.
inline constexpr uint32_t kSlotWeightMin = 0x2F0DC8;  // float: smallest weight that counts
inline constexpr uint32_t kBoundsLow = 0x3377A8;      // float
inline constexpr uint32_t kBoundsHigh = 0x3377A4;     // float
inline constexpr uint32_t kTracksFlaggedByte = 0x34F054;
inline constexpr uint32_t kLevelSwitchByte = 0x34F050;
inline constexpr uint32_t kFloat100KindDescriptor = 0x33A924;
inline constexpr uint32_t kChildClassDescriptor = 0x339BC8;
inline constexpr uint32_t kChildClassObject = 324;  // the object a matching child holds
inline constexpr uint32_t kSetFloat100Callback = 0x1FC560;
inline constexpr uint32_t kNodeFloat100Ptr = 96;
inline constexpr uint32_t kNodeFloat100 = 100;

// Scene-node fields.
inline constexpr uint32_t kNodeFirstChild = 20;  // first child node (item = node - 4)
inline constexpr uint32_t kNodeBounds = 44;
inline constexpr uint32_t kNodeRenderParams = 76;
inline constexpr uint32_t kNodeWorldMatrix = 136;

// Renderer globals of the draw.
inline constexpr uint32_t kRenderFlags = 0x470518;  // bit 0 transform, bit 1 object matrix
inline constexpr uint32_t kRenderPostMatrix = 0x470118;
inline constexpr uint32_t kRenderObjectMatrix = 0x4700D8;
inline constexpr uint32_t kRenderObjectMatrixChanged = 0x46FFD5;
inline constexpr uint32_t kRendererObject = 0x4703F0;
inline constexpr uint32_t kRenderNoCull = 0x470530;
inline constexpr uint32_t kRenderCullMatrix = 0x470258;

// Routines of other subsystems.
inline constexpr uint32_t kPackageDataFindEntry140 = 0x1A5E90;  // thiscall root (ID), pops 4
inline constexpr uint32_t kAnimatedModelCreateTrack = 0x1FA540;  // (slot, ID, flags), pops 12
inline constexpr uint32_t kAnimatedModelPushTrack = 0x1FA4E0;    // (slot, track), pops 8
inline constexpr uint32_t kAnimatedModelHoldSlot = 0x1FA7A0;     // (slot), pops 4
inline constexpr uint32_t kAnimatedModelHoldSlots = 0x1FA680;    // (mask)
inline constexpr uint32_t kAnimatedModelStopOtherSlots = 0x1FA830;  // (set), pops 4
inline constexpr uint32_t kItemListDeleteAll = 0x20D640;         // thiscall list (0), pops 4
inline constexpr uint32_t kListPushFront = 0x1F5E60;             // thiscall list (node), pops 4
inline constexpr uint32_t kAnimTrackSetWord36 = 0x20D6C0;        // (value), pops 4
inline constexpr uint32_t kAnimTrackSetStart = 0x20D980;         // (start), pops 4
inline constexpr uint32_t kAnimSlotRefreshBody = 0x20D830;       // thiscall slot
inline constexpr uint32_t kAnimatedModelAdvanceSlots = 0x1FAA20;
inline constexpr uint32_t kAnimatedModelMergeScratchPose = 0x1FAAB0;  // (slot*, word)
inline constexpr uint32_t kAnimatedModelDrawTrackAttachments = 0x1FA8A0;  // (W, R, F), pops 12
inline constexpr uint32_t kAnimatedModelFindModelPoint = 0x1FC3E0;  // (id, p, flags), pops 12
inline constexpr uint32_t kSceneNodeUpdateChildren = 0x1E6140;   // (first item), pops 4
inline constexpr uint32_t kSceneNodeApplyLocalTransform = 0x1E6DA0;  // (P, &F)
inline constexpr uint32_t kSceneNodeUpdateBounds = 0x1E7A60;     // (0), pops 4
inline constexpr uint32_t kSceneNodeTransformMatrix = 0x1E7B00;  // (in, out, flags), pops 12
inline constexpr uint32_t kSceneNodeForwardSlot13 = 0x1E7730;    // (a, b, c), pops 12
inline constexpr uint32_t kItemListBroadcastSlot5Any = 0x1E61A0;  // cdecl (W, R, F, item)
inline constexpr uint32_t kModelInstanceApplyPose = 0x2119F0;
inline constexpr uint32_t kModelInstanceDraw = 0x212E10;         // (W, R), pops 8
inline constexpr uint32_t kScratchStackAlloc = 0x2523E0;         // thiscall mark (size), pops 4
inline constexpr uint32_t kScratchStackFree = 0x2523C0;          // thiscall mark
inline constexpr uint32_t kRenderParamsCombine = 0x1D2710;       // cdecl (dst, own, parent)
inline constexpr uint32_t kBoxTransformCornersCull = 0x1D1040;   // cdecl (box, matrix)
inline constexpr uint32_t kEffectListDraw = 0x257670;            // thiscall list (R), pops 4
inline constexpr uint32_t kXgxMatrixMultiply = 0x29657D;         // stdcall (out, a, b)
inline constexpr uint32_t kXgxVectorTransform = 0x296237;        // stdcall (out, v, M)
