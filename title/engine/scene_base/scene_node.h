// SceneNode: the base of everything placed in the scene, a node of an ownership tree with a local
// transform, a cached world matrix, a bounding box and a render-parameter record (248 bytes;
// virtual table guest_data::SceneNode_vtable over the TreeNode base guest_data::TreeNode_vtable).
#pragma once

#include <cstdint>

// TreeNode, the base: the list node that links a node into its owner's list and the child list.
namespace TreeNode {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kListNode = 4;   // {previous, next, owner}: a ListNode
inline constexpr uint32_t kPrev = 4;
inline constexpr uint32_t kNext = 8;       // next node's list node (next node + 4), 0 at the end
inline constexpr uint32_t kOwner = 12;     // the node or object whose list holds this node
inline constexpr uint32_t kFlags = 16;     // u16, NodeFlags
inline constexpr uint32_t kChildHead = 20; // list node of the first child (child + 4)
inline constexpr uint32_t kChildTail = 24;
}  // namespace TreeNode

namespace SceneNode {
inline constexpr uint32_t kSize = 248;
inline constexpr uint32_t kId = 28;         // typed ID of what the node carries
inline constexpr uint32_t kKey = 32;        // the key attachment lookups compare
inline constexpr uint32_t kId36 = 36;       // identifier word, -1 = none
inline constexpr uint32_t kReserved40 = 40;
inline constexpr uint32_t kBox = 44;        // 32-byte box {min x, y, z, w; max x, y, z, w}
inline constexpr uint32_t kParams = 76;     // 48-byte render-parameter record
inline constexpr uint32_t kOwnedBlock = 92;  // block freed by the destructor when owned
inline constexpr uint32_t kSubObject = 96;   // KeyedArray16 sub-object, made on first use
inline constexpr uint32_t kRenderFlags = 100;  // u16
inline constexpr uint32_t kPriority = 102;
inline constexpr uint32_t kByte103 = 103;
inline constexpr uint32_t kLevel = 104;        // s16, 0x7FFF after construction
inline constexpr uint32_t kLayerFrames = 108;  // the layers' frames: +108, +110, +112, +114
inline constexpr uint32_t kLayer0Blend = 116;  // byte
inline constexpr uint32_t kLayer1Blend = 117;  // byte
inline constexpr uint32_t kTransformFlags = 124;  // TransformFlags
inline constexpr uint32_t kOwnership = 125;    // bit 0: +92 owned; bit 1: +96 owned
inline constexpr uint32_t kWorldValid = 126;   // non-zero while +136 is current
inline constexpr uint32_t kState = 127;        // bit 1: box computed; bit 2: world built once
inline constexpr uint32_t kRotationMode = 128;
inline constexpr uint32_t kExtraMatrix = 132;  // guest pointer to a Matrix4
inline constexpr uint32_t kWorld = 136;        // Matrix4
inline constexpr uint32_t kPosition = 200;     // x, y, z and a fourth word
inline constexpr uint32_t kRotation = 216;     // rotation record read by the mode at +128
inline constexpr uint32_t kScale = 232;        // x, y, z, w

inline constexpr uint8_t kOwnsBlock = 0x01;
inline constexpr uint8_t kOwnsSubObject = 0x02;
inline constexpr uint16_t kHasSubObject = 0x80;  // render flag: +96 holds a sub-object
inline constexpr uint8_t kStateBoxComputed = 0x02;
inline constexpr uint8_t kStateWorldBuilt = 0x04;

inline constexpr uint16_t kInitialFlags = 0x0B;        // active, updated, new
inline constexpr uint8_t kInitialTransformFlags = 0x10;
inline constexpr uint8_t kInitialRotationMode = 4;
inline constexpr uint16_t kInitialLevel = 0x7FFF;
inline constexpr uint32_t kKeyedArraySize = 20;  // the sub-object's block

// Virtual slots of the scene-node family.
inline constexpr uint32_t kSlotDeletingDtor = 0;
inline constexpr uint32_t kSlotGetClass = 1;
inline constexpr uint32_t kSlotUpdate = 4;
}  // namespace SceneNode

// The u16 at TreeNode::kFlags.
namespace NodeFlags {
inline constexpr uint16_t kActive = 0x01;
inline constexpr uint16_t kUpdated = 0x02;      // slot 4 is called by the passes
inline constexpr uint16_t kLinkUpdate = 0x04;   // scene object: slot 4 of the linked object too
inline constexpr uint16_t kNew = 0x08;          // cleared after the first update
inline constexpr uint16_t kDelete = 0x10;       // marked for deletion
inline constexpr uint16_t kKept = 0x80;         // protects a node marked for deletion
}  // namespace NodeFlags

// The byte at SceneNode::kTransformFlags.
namespace TransformFlags {
inline constexpr uint8_t kLocal = 0x01;          // local transform enabled
inline constexpr uint8_t kScale = 0x02;          // scale in use
inline constexpr uint8_t kExtraOnly = 0x04;      // extra matrix replaces the parent's
inline constexpr uint8_t kExtraThenParent = 0x08;
inline constexpr uint8_t kExtra = 0x0C;
inline constexpr uint8_t kConstructed = 0x10;
inline constexpr uint8_t kDrawRoot = 0x20;
}  // namespace TransformFlags
