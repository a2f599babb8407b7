// The animated model's own operations in this library: reset, destruction, binding to a model,
// the level of detail and the forwarders to its model instance. The object's layout (and its
// model instance's) is shared with the rest of the animated model's routines.
#pragma once

#include <cstdint>

#include "title/engine/vector_maths/animated_model.h"

// LodEntry: 24 bytes, in ascending order of distance, in the package data.
namespace LodEntry {
inline constexpr uint32_t kDistance = 0x0;   // f32, lower bound of the entry's range
inline constexpr uint32_t kCode = 0x4;       // byte, bit 7 = the masks restrict blending
inline constexpr uint32_t kBoneMasks = 0x8;  // four words
inline constexpr uint32_t kSize = 24;
}  // namespace LodEntry

// Further fields of the animated model and its model instance that these operations use.
namespace AnimatedModelNode {
inline constexpr uint32_t kTypedId = 0x20;
inline constexpr uint32_t kGeneration = 0x24;
inline constexpr uint32_t kWorldPosition = 0xB8;  // the world matrix's translation row
inline constexpr uint32_t kBoundsSize = 32;
inline constexpr uint32_t kInstanceRef = 0x18;    // the instance's PackageRef
inline constexpr uint32_t kInstanceLod = 0x3C;    // the instance's chosen LodEntry
inline constexpr uint32_t kModelEntryData = 0x1C; // word +28 of the model's 32-byte entry
inline constexpr uint32_t kEntryObject = 0xC;     // word +12 of an entry: its data object
inline constexpr uint32_t kInstanceSlotDelete = 1;
inline constexpr uint32_t kEffectFlag = 0x1D4;    // byte of the effect item
inline constexpr uint32_t kQueryPoint = 0x18;     // point query: the point
inline constexpr uint32_t kQueryMargin = 0x28;    //              the margin (f32)
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kClassPart = 0x02000000;
inline constexpr uint32_t kClassPoint = 0x0E000000;
inline constexpr uint32_t kPackageRoot = 0x24;  // PackageFile word: its loaded data root
}  // namespace AnimatedModelNode

// The role every item on a channel list plays: the fields the channel operations use.
namespace ChannelItem {
inline constexpr uint32_t kNode = 0x4;        // ListNode in the channel's list
inline constexpr uint32_t kChannel = 0x1C;    // the ModelChannel that holds the item
inline constexpr uint32_t kFlags = 0x20;
inline constexpr uint32_t kWeight = 0x30;     // guest address of the item's blend weight (f32)
inline constexpr uint32_t kSounds = 0x78;     // List of sound items (flag kHasSounds)
inline constexpr uint32_t kAttached = 0x8C;   // attached scene node (flag kHasNode)
inline constexpr uint32_t kSlotBind = 7;      // (model)
inline constexpr uint32_t kSlotStep = 8;      // (model), after the advance
inline constexpr uint32_t kFinished = 1u << 18;
inline constexpr uint32_t kHasNode = 1u << 20;
inline constexpr uint32_t kHasSounds = 1u << 21;
inline constexpr uint32_t kColourFollowsWeight = 1u << 22;
inline constexpr uint32_t kPoseItemSize = 128;       // typed-ID class 3
inline constexpr uint32_t kAnimationItemSize = 144;  // typed-ID class 4
inline constexpr uint32_t kControllerSize = 80;
inline constexpr uint32_t kClassPose = 3;
inline constexpr uint32_t kClassAnimation = 4;
}  // namespace ChannelItem

// The attached scene node's fields that a channel item's weight drives.
namespace ChannelNode {
inline constexpr uint32_t kSlotVisit = 5;     // (matrix, a, b)
inline constexpr uint32_t kColour = 0x4C;     // four floats
inline constexpr uint32_t kRenderFlags = 0x64;  // u16
inline constexpr uint16_t kTranslucent = 0x2;
}  // namespace ChannelNode

// A channel-set record: the channels it names keep their items.
namespace ChannelSet {
inline constexpr uint32_t kEntries = 0xC;
inline constexpr uint32_t kEntryCount = 0x10;    // s32
inline constexpr uint32_t kEntryChannel = 0x0;   // u16
inline constexpr uint32_t kEntryRecords = 0x2;   // s16
inline constexpr uint32_t kEntryHeader = 8;
inline constexpr uint32_t kEntryRecordSize = 12;
}  // namespace ChannelSet

namespace AnimatedModelNodeFlags {
inline constexpr uint32_t kFlags = 0x10;        // byte
inline constexpr uint8_t kEvaluated = 0x08;     // cleared by the advance
}  // namespace AnimatedModelNodeFlags

// MotionSample: one bone's transform, a position of four lanes and a rotation quaternion.
namespace MotionSample {
inline constexpr uint32_t kPosition = 0x0;
inline constexpr uint32_t kRotation = 0x10;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kMaxBones = 128;
}  // namespace MotionSample

// What pose blending and the motion delta read of the channels, their items and the animations.
namespace PoseBlend {
inline constexpr uint32_t kChannelWeight = 0xC;     // f32
inline constexpr uint32_t kChannelMasks = 0x10;     // four words
inline constexpr uint32_t kLodMasks = 0x8;          // of the chosen LodEntry
inline constexpr uint8_t kLodMasked = 0x80;         // lodCode bit 7
inline constexpr uint32_t kItemSlotSample = 10;     // (pose, flags, key, lodCode)
inline constexpr uint32_t kItemSlotDescriptor = 0;
inline constexpr uint32_t kItemRefs = 0x5C;         // table of 28-byte animation references
inline constexpr uint32_t kItemRefIndex = 0x6C;     // u16
inline constexpr uint32_t kRefSize = 28;
inline constexpr uint32_t kAnimFrames = 0xE;        // u16 of the animation data
inline constexpr uint32_t kSampleLanes = 4;         // the two words the root sampler is given
inline constexpr uint32_t kSampleParts = 0x3F00;
inline constexpr uint32_t kSampleTemporaries = 2;   // records of a later channel's sample
}  // namespace PoseBlend

// The motion query: flag bits it tests and the case bodies of its mode table.
namespace MotionQuery {
inline constexpr uint32_t kModes = 6;
inline constexpr uint8_t kBadMode = 8;
inline constexpr uint32_t kFlagEulerTurn = 0x1;
inline constexpr uint32_t kFlagLocalFrame = 0x2;
inline constexpr uint32_t kFlagScaled = 0x4;
inline constexpr uint32_t kSamplerFirst = 0x40;
inline constexpr uint32_t kSamplerSingle = 0x80;
inline constexpr uint32_t kTransformFlags = 0x7C;  // byte; bit 1 = the node has a scale
inline constexpr uint8_t kHasScale = 0x2;
inline constexpr uint32_t kScale = 0xE8;
inline constexpr uint32_t kAngleOrder = 4;
}  // namespace MotionQuery

// The case bodies of AnimatedModel_QueryMotion that its mode table
// (guest_data::AnimatedModel_QueryMotion_JumpTable) names.
namespace QueryMotionCase {
inline constexpr uint32_t kSingleA = 0x1FB79F;
inline constexpr uint32_t kSingleB = 0x1FB7CE;
inline constexpr uint32_t kSingleC = 0x1FB7FE;
inline constexpr uint32_t kDeltaFromFirst = 0x1FB82E;
inline constexpr uint32_t kDeltaMarked = 0x1FB84D;
inline constexpr uint32_t kDeltaFromSecond = 0x1FB859;
}  // namespace QueryMotionCase

// Point requests answered by an animated model.
namespace PointQuery {
inline constexpr uint32_t kRecordSize = 48;
inline constexpr uint32_t kItemSlotPoint = 11;   // (model, id, record, flags)
inline constexpr uint32_t kItemAlpha = 0x30;     // guest address of the item's weight
inline constexpr uint32_t kFlagOwnFrame = 0x04;
inline constexpr uint32_t kFlagAnimated = 0x10;
inline constexpr uint32_t kFlagChildren = 0x80;
inline constexpr uint32_t kClassMask = 0x7F000000;
inline constexpr uint32_t kClassPoint = 0x0E000000;
inline constexpr uint32_t kClassAttachment = 0x10000000;
inline constexpr uint32_t kArrayCount = 0x8;
inline constexpr uint32_t kArrayData = 0xC;
inline constexpr uint32_t kMatrixSize = 64;
}  // namespace PointQuery
