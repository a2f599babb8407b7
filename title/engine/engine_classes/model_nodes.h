// Model trees inside loaded package data: model objects instantiated in place by class key, the
// composite node with its children and its optional box tree, and the virtual slots the model
// routines call.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// ModelObject: what every model object of a tree holds.
namespace ModelObject {
inline constexpr uint32_t kClassKey = 0x0;     // the virtual table once instantiated
inline constexpr uint32_t kFlags = 0x4;        // byte
inline constexpr uint32_t kBox = 0x10;         // Aabb in the object's own coordinates
inline constexpr uint32_t kTags = 0x40;        // TaggedBlock of up to five sub-objects
inline constexpr uint32_t kShapeLink = 0x44;   // self-relative to a ModelShapeLink, 0 = none
inline constexpr uint32_t kContext = 0x4C;     // word +64 of the first instantiation argument
inline constexpr uint32_t kLeafCount = 0x50;   // u16, 0 = not counted yet
inline constexpr uint32_t kLeafNumber = 0x52;  // u16, index into per-leaf record arrays
inline constexpr uint32_t kTagCount = 5;       // tags 0 .. 4
inline constexpr uint8_t kNeverCulled = 0x20;
// Per-leaf records: one of kLeafRecordSize bytes per leaf, indexed by the leaf number.
inline constexpr uint32_t kLeafRecordSize = 104;
// The first instantiation argument's word that becomes the context word.
inline constexpr uint32_t kArgContextWord = 0x40;

// Virtual slots of model objects.
inline constexpr uint32_t kSlotInstantiate = 1;
inline constexpr uint32_t kSlotBroadcast2 = 2;
inline constexpr uint32_t kSlotDraw = 3;
inline constexpr uint32_t kSlotDrawChildren = 7;
inline constexpr uint32_t kSlotVisit = 8;
inline constexpr uint32_t kSlotQueryBox = 9;
inline constexpr uint32_t kSlotQueryColumn = 10;
inline constexpr uint32_t kSlotCollectAtPoint = 11;
inline constexpr uint32_t kSlotCountUnits = 12;
inline constexpr uint32_t kSlotExpandEmit = 13;
inline constexpr uint32_t kSlotNumberLeaves = 14;
}  // namespace ModelObject

// ModelNode: the composite; a ModelObject with children.
namespace ModelNode {
inline constexpr uint32_t kChildCount = 0x54;
inline constexpr uint32_t kBoxTree = 0x58;   // self-relative to the first BoxTreeEntry, 0 = none
inline constexpr uint32_t kChildren = 0x5C;  // s32 per child, each self-relative
}  // namespace ModelNode

// BoxTreeEntry (48 bytes): an Aabb whose w words are the count and the self-relative target.
namespace BoxTreeEntry {
inline constexpr uint32_t kBox = 0x0;
inline constexpr uint32_t kCount = 0xC;    // > 0 inner entry; |count| of a group's first = size
inline constexpr uint32_t kTarget = 0x1C;  // inner: first entry of the child group; leaf: object
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kGroupAlign = 16;
}  // namespace BoxTreeEntry

// ModelShapeLink: what a model object's +68 leads to.
namespace ModelShapeLink {
inline constexpr uint32_t kShapeData = 0x0;  // self-relative to the shape data, 0 = none
inline constexpr uint32_t kBlockData = 0x4;  // handed to the shape test
}  // namespace ModelShapeLink

// The model objects of the mesh class: the word the delta total subtracts.
namespace ModelMesh {
inline constexpr uint32_t kEntryBase = 0x7C;
}  // namespace ModelMesh

// Child k of a model node: the address of its offset word plus that word (never 0 in the data).
inline uint32_t model_node_child(uint32_t node, uint32_t k) {
  uint32_t slot = node + ModelNode::kChildren + 4 * k;
  return slot + ld32(slot);
}

// An object's per-leaf record in the array at base, base not tested (the draw traversal).
inline uint32_t model_leaf_record_at(uint32_t base, uint32_t object) {
  return base + ModelObject::kLeafRecordSize * ld16(object + ModelObject::kLeafNumber);
}

// The same, 0 when there is no array (base 0).
inline uint32_t model_leaf_record(uint32_t base, uint32_t object) {
  return base == 0 ? 0u : model_leaf_record_at(base, object);
}
