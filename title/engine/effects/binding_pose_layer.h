// BindingPoseLayer: a pose layer that drives rig nodes from outside bodies through binding
// records, each tying one rig node to a body by a fixed offset matrix.
#pragma once

#include <cstdint>

// BindingPoseLayer (92 bytes; virtual table guest_data::BindingPoseLayer_vtable over the pose
// layer's guest_data::PoseLayer_vtable). +0..+63 are the pose layer's.
namespace BindingPoseLayer {
inline constexpr uint32_t kSize = 92;
inline constexpr uint32_t kWord20 = 20;        // pose-layer start values the creator writes
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kFlags = 32;         // pose-layer flags (bit 18: finished)
inline constexpr uint32_t kWeightPtr = 48;     // pointer to the weight, at first +52
inline constexpr uint32_t kRatePtr = 56;       // pointer to the weight rate, at first +60
inline constexpr uint32_t kCapacity = 64;      // the record array {capacity, growth, count, data}
inline constexpr uint32_t kGrowth = 68;
inline constexpr uint32_t kCount = 72;
inline constexpr uint32_t kRecords = 76;
inline constexpr uint32_t kOwner = 84;         // object whose word +404 refers back to the layer
inline constexpr uint32_t kOwnerBackRef = 404;
inline constexpr uint32_t kGrowthStep = 16;
}  // namespace BindingPoseLayer

// BindingRecord (72 bytes).
namespace BindingRecord {
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kOffset = 0;         // Matrix4 applied before the body's transform
inline constexpr uint32_t kSource = 64;        // the BindingSource
inline constexpr uint32_t kNode = 68;          // index of the rig node it drives
}  // namespace BindingRecord

// BindingSource: the body a record follows.
namespace BindingSource {
inline constexpr uint32_t kSceneNode = 4;
inline constexpr uint32_t kPosition = 84;      // x, y, z
inline constexpr uint32_t kRotation = 232;     // Quat
}  // namespace BindingSource

// What the layer reads of the rig: the item's rig, the rig's node block (root first), a node's
// index, child list head and next-sibling link, and the pose target's entry array.
namespace BindingRig {
inline constexpr uint32_t kItemRig = 260;      // ModelItem: its ModelRig
inline constexpr uint32_t kNodes = 40;         // ModelRig: the RigNode block, the root first
inline constexpr uint32_t kNodeNext = 4;       // RigNode: next sibling
inline constexpr uint32_t kNodeIndex = 8;      // RigNode: u16 own index
inline constexpr uint32_t kNodeChildren = 16;  // RigNode: first child
inline constexpr uint32_t kPoseEntries = 16;   // RigPose: the RigPoseEntry array
inline constexpr uint32_t kEntrySize = 32;     // RigPoseEntry: translation Vec4, rotation Quat
inline constexpr uint32_t kEntryRotation = 16;
inline constexpr uint32_t kPoseWritten = 0xC000;  // PoseUpdateFlags bits set after a pose write
}  // namespace BindingRig
