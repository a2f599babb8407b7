// Pose layers: the stack of layers through which a model item animates its rig. Each layer can
// write a pose and carries a blend weight that fades in or out; the list's head is the top layer.
#pragma once

#include <cstdint>

// PoseLayer (64 bytes; vtable guest_data::PoseLayer_vtable).
namespace PoseLayer {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kNode = 4;  // ListNode {previous, next, owner}
inline constexpr uint32_t kNodeNext = 8;
inline constexpr uint32_t kNodeOwner = 12;
inline constexpr uint32_t kKey = 16;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kFlags = 32;      // bit 18: finished
inline constexpr uint32_t kEaseCurve = 36;  // four control bytes
inline constexpr uint32_t kValue40 = 40;    // f32
inline constexpr uint32_t kValue44 = 44;    // f32
inline constexpr uint32_t kWeightPtr = 48;
inline constexpr uint32_t kWeight = 52;
inline constexpr uint32_t kRatePtr = 56;
inline constexpr uint32_t kRate = 60;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kFinished = 1u << 18;
inline constexpr uint32_t kSlotDelete = 1;
}  // namespace PoseLayer

// The clip layers' own fields set by their creators.
namespace ClipPoseLayer {
inline constexpr uint32_t kWord72 = 72;
inline constexpr uint32_t kWord76 = 76;
inline constexpr uint32_t kPtr96 = 96;  // address of +100
inline constexpr uint32_t kWord100 = 100;
inline constexpr uint32_t kSounds = 120;  // sound list {head, tail}
inline constexpr uint32_t kSize = 128;
inline constexpr uint32_t kNodeSize = 144;  // ClipNodePoseLayer
}  // namespace ClipPoseLayer

// PoseLayerList (32 bytes).
namespace PoseLayerList {
inline constexpr uint32_t kHead = 0;
inline constexpr uint32_t kTail = 4;
inline constexpr uint32_t kFlags = 8;  // byte: bit 0 trim on
inline constexpr uint32_t kByte9 = 9;
inline constexpr uint32_t kMaxLayers = 10;  // byte
inline constexpr uint32_t kValue = 12;      // f32
inline constexpr uint32_t kMask = 16;       // 128 bits
}  // namespace PoseLayerList

// The ease curve's points {x, y} (guest_data::EaseCurvePoints).
namespace EaseCurve {
inline constexpr uint32_t kPointSize = 8;  // a point {x, y} of two floats
inline constexpr uint32_t kPointY = 4;
inline constexpr uint32_t kPoints = 4;
}  // namespace EaseCurve

// PoseSnapshotLayer (80 bytes; vtable guest_data::PoseSnapshotLayer_vtable): a PoseLayer holding
// one RigPoseEntry per rig node and one keyed record per record key of the item.
namespace PoseSnapshotLayer {
inline constexpr uint32_t kNodeCount = 64;
inline constexpr uint32_t kRecordCount = 68;
inline constexpr uint32_t kBuffer = 72;  // N entries of 32 bytes, then R records of 52
inline constexpr uint32_t kRecords = 76;
inline constexpr uint32_t kSize = 80;
inline constexpr uint32_t kEntrySize = 32;
inline constexpr uint32_t kRecordSize = 52;
inline constexpr uint32_t kRecordKey = 48;   // s32, -1 when not found
inline constexpr uint32_t kSlotPrepare = 7;  // virtual slots of a pose layer
inline constexpr uint32_t kSlotWritePose = 9;
}  // namespace PoseSnapshotLayer

// The model item as the snapshot layer reads it.
namespace SnapshotItem {
inline constexpr uint32_t kRig = 260;
inline constexpr uint32_t kRecordCount = 388;
inline constexpr uint32_t kRecordKeys = 392;
inline constexpr uint32_t kSlotRefresh = 4;
}  // namespace SnapshotItem
