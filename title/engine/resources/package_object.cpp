// The package objects: one 156-byte record per placement of a package, with its transform, its
// world-space box, its entry IDs, its part arrays and its object ID.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Tags of an entry's tagged block that carry further boxes, and the behaviour block's tag.
constexpr uint32_t kBoxTags = 5;
constexpr uint32_t kBehaviourTag = 7;
constexpr uint32_t kEntryBox = 16;  // in a tag's data: its 32-byte box

// The constructor's inverted box.
void package_object_reset_box(uint32_t self) { store_empty_box(self + PackageObject::kBoxMin); }

}  // namespace

GUEST_FUNCTION(0x1EF4E0, PackageObject_ctor) {
  const uint32_t self = c.g_ecx;
  guest_fill32(self + PackageObject::kParts, 0, 2 * PackageObject::kPartCount);
  st32(self + PackageObject::kEntry, static_cast<uint32_t>(PackageObject::kOff));
  st32(self + PackageObject::kId, static_cast<uint32_t>(PackageObject::kOff));
  st16(self + PackageObject::kFlags, 0);
  package_object_reset_box(self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1EF930, PackageObject_ConstructArray) {
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = first + PackageObject::kSize * i;
    if (at != 0) c.call_this(site(1), PackageObject_ctor, at);
  }
  c.ret(0);
}

// (owner, placement record, placement index): transform, entry IDs, object ID and the
// placement's words; the box and the part arrays are left.
GUEST_FUNCTION(0x1EF580, PackageObject_InitFromPlacement) {
  const uint32_t self = c.g_ecx;
  const uint32_t owner = c.arg(0), placement = c.arg(1), index = c.arg(2);
  {
    GuestLocal matrix(c, 64);
    c.icall_this(site(1), guest_addr::SectionPlacement_BuildMatrix, placement, matrix.addr());
    guest_copy(self + PackageObject::kTransform, matrix.addr(), 64);
  }
  const uint32_t entry = ld32(placement + PlacementRecord::kEntryId);
  st32(self + PackageObject::kEntry, entry);
  st32(self + PackageObject::kBaseEntry, entry);
  st32(self + PackageObject::kId, ld32(placement + PlacementRecord::kObjectId));
  st32(self + PackageObject::kOwnerWord, ld32(owner + PackageDataRoot::kFile));
  st16(self + PackageObject::kFlags, ld16(placement + PlacementRecord::kFlags));
  st16(self + PackageObject::kHomeCell, ld16(placement + PlacementRecord::kHomeCell));
  st16(self + PackageObject::kLightBase, ld16(placement + PlacementRecord::kLightBase));
  st16(self + PackageObject::kLightChannel, ld16(placement + PlacementRecord::kLightChannel));
  st16(self + PackageObject::kPlacementIndex, static_cast<uint16_t>(index));
  c.ret(12);
}

// (data root): the world box from the base entry's box, its tag boxes 0-4 and its behaviour
// block's box, each through the object's transform; the constructor's box without an entry.
GUEST_FUNCTION(0x1EF610, PackageObject_UpdateBounds) {
  const uint32_t self = c.g_ecx;
  const uint32_t root = c.arg(0);
  const uint32_t box = self + PackageObject::kBoxMin;
  const uint32_t transform = self + PackageObject::kTransform;
  const uint32_t object =
      root_entry_object(c, site(1), root + PackageDataRoot::kObjectEntries,
                        ld32(self + PackageObject::kBaseEntry), PackageDataRoot::kEntrySize20);
  if (object == 0) {
    package_object_reset_box(self);
    c.ret(4);
    return;
  }
  guest_copy(box, object + ModelEntry::kBox, BoundingBox::kSize);
  c.icall_this(site(2), guest_addr::Aabb_Transform, box, transform);
  const uint32_t tags = object + ModelEntry::kTags;
  {
    GuestLocal local(c, BoundingBox::kSize);
    for (uint32_t t = 0; t < kBoxTags; ++t) {
      if ((ld8(tags) & (1u << t)) == 0) continue;
      c.icall_this(site(3), guest_addr::TaggedBlock_Find, tags, t);
      guest_copy(local.addr(), c.g_eax + kEntryBox, BoundingBox::kSize);
      c.icall_this(site(4), guest_addr::Aabb_Transform, local.addr(), transform);
      c.icall_this(site(5), guest_addr::BoundingBox_Union, box, local.addr());
    }
    c.icall_this(site(6), guest_addr::TaggedBlock_Find, tags, kBehaviourTag);
    const uint32_t behaviour = c.g_eax;
    if (behaviour != 0) {
      c.icall_this(site(7), guest_addr::PointBlock_ComputeBounds, behaviour, local.addr());
      c.icall_this(site(8), guest_addr::Aabb_Transform, local.addr(), transform);
      c.icall_this(site(9), guest_addr::BoundingBox_Union, box, local.addr());
    }
  }
  c.ret(4);
}

// (data root): the part builder on the four part arrays with the current entry; its result.
GUEST_FUNCTION(0x1EF340, PackageObject_BuildParts) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::LevelArrays_CreateForModel, self + PackageObject::kParts,
               c.arg(0), ld32(self + PackageObject::kEntry));
  c.ret(4);
}

// (flag): switched off (part arrays emptied, entry -1) or back to the base entry.
GUEST_FUNCTION(0x1EF360, PackageObject_SetDisabled) {
  const uint32_t self = c.g_ecx;
  if ((c.arg(0) & 0xFF) != 0) {
    c.icall_this(site(1), guest_addr::Array104_ClearFour, self + PackageObject::kParts);
    st32(self + PackageObject::kEntry, static_cast<uint32_t>(PackageObject::kOff));
  } else {
    st32(self + PackageObject::kEntry, ld32(self + PackageObject::kBaseEntry));
  }
  c.ret(4);
}

// this = the cell set; (object ID or position): the object, or 0.
GUEST_FUNCTION(0x1EF490, CellSet_FindObject) {
  const uint32_t self = c.g_ecx;
  const uint32_t id = c.arg(0);
  const int32_t count = lds32(self + CellSet::kObjectCount);
  const uint32_t data = ld32(self + CellSet::kObjectData);
  uint32_t position = id;
  if (id >= TypedId::kFirstTyped) {
    position = 0xFFFFFFFFu;
    for (int32_t j = 0; j < count; ++j) {
      if (ld32(data + PackageObject::kSize * static_cast<uint32_t>(j) + PackageObject::kId) == id) {
        position = static_cast<uint32_t>(j);
        break;
      }
    }
  }
  c.g_eax = position < static_cast<uint32_t>(count) ? data + PackageObject::kSize * position : 0;
  c.ret(4);
}
