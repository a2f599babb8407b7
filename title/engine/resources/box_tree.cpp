// The cell bounding-box trees: the segment and sphere walks that collect the placements of the
// reached leaves, the refit of the trees' boxes from the placed models, and the placement matrix.
#include "title/engine/resources/box_tree.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Appends a word to the list, growing it by whole steps. A step of 0 or less grows the list by
// exactly one element (the step loop would never end), and a failed resize drops the word
// instead of writing through a null block.
void word_list_append(GuestContext& c, uint32_t ret, uint32_t list, uint32_t value) {
  const int32_t count = lds32(list + WordList::kCount);
  int32_t capacity = lds32(list + WordList::kCapacity);
  if (count + 1 > capacity) {
    const int32_t step = lds32(list + WordList::kStep);
    if (step <= 0) {
      capacity = count + 1;
    } else {
      capacity += step;
      while (capacity < count + 1) capacity += step;
    }
    c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(list + WordList::kData),
                  static_cast<uint32_t>(capacity) * 4);
    if (c.g_eax == 0) return;
    st32(list + WordList::kData, c.g_eax);
    st32(list + WordList::kCapacity, static_cast<uint32_t>(capacity));
  }
  st32(ld32(list + WordList::kData) + 4 * static_cast<uint32_t>(count), value);
  st32(list + WordList::kCount, static_cast<uint32_t>(count + 1));
}

bool box_tree_enabled(uint32_t node) {
  return (ld8(node + BoxTreeNode::kFlags) & BoxTreeNode::kEnabled) != 0;
}

// The enabled items of a leaf, in order.
void box_tree_collect_leaf(GuestContext& c, uint32_t ret, uint32_t leaf, uint32_t out) {
  const uint32_t items = ld16(leaf + BoxTreeNode::kItemCount);
  for (uint32_t j = 0; j < items; ++j) {
    const uint32_t item = leaf + BoxTreeNode::kRecords + BoxTreeItem::kSize * j;
    if ((ld8(item + BoxTreeItem::kFlags) & BoxTreeNode::kEnabled) != 0)
      word_list_append(c, ret, out, ld16(item + BoxTreeItem::kIndex));
  }
}

// The walk of both collecting queries; `reaches(record box)` is the child test, `recurse(child)`
// the recursive call.
template <class Reaches, class Recurse>
void box_tree_collect(GuestContext& c, uint32_t ret, uint32_t node, uint32_t out, Reaches reaches,
                      Recurse recurse) {
  if (!box_tree_enabled(node)) return;
  const uint32_t children = ld8(node + BoxTreeNode::kChildCount);
  if (children == 0) {
    box_tree_collect_leaf(c, ret, node, out);
    return;
  }
  for (uint32_t i = 0; i < children; ++i) {
    const uint32_t record = node + BoxTreeNode::kRecords + BoxTreeChild::kSize * i;
    if (!reaches(record + BoxTreeChild::kBox)) continue;
    const uint32_t child = record + ld32(record + BoxTreeChild::kNode);
    if (!box_tree_enabled(child)) continue;
    if (ld8(child + BoxTreeNode::kChildCount) == 0) {
      box_tree_collect_leaf(c, ret, child, out);
    } else {
      recurse(child);
    }
  }
}

}  // namespace

void store_empty_box(uint32_t box) {
  const uint32_t lo = ld32(guest_data::EmptyBoxMinimum), hi = ld32(guest_data::EmptyBoxMaximum);
  for (uint32_t a = 0; a < 3; ++a) {
    st32(box + BoundingBox::kMin + 4 * a, lo);
    st32(box + BoundingBox::kMax + 4 * a, hi);
  }
  st32(box + BoundingBox::kMin + Vec4::kW, 0);
  st32(box + BoundingBox::kMax + Vec4::kW, 0);
}

// cdecl (node, segment query, out list).
GUEST_FUNCTION(0x1ED090, BoxTree_CollectOnSegment) {
  const uint32_t node = c.arg(0), query = c.arg(1), out = c.arg(2);
  box_tree_collect(
      c, site(1), node, out,
      [&](uint32_t box) {
        c.icall_this(site(2), guest_addr::PackedBox_OverlapsBoundingBox, box,
                     query + SegmentQuery::kBox);
        if (c.al() == 0) return false;
        c.icall_this(site(3), guest_addr::PackedBox_IntersectsSegment, box,
                     query + SegmentQuery::kStart, query + SegmentQuery::kDisplacement);
        return c.al() != 0;
      },
      [&](uint32_t child) { c.call_cdecl(site(4), BoxTree_CollectOnSegment, child, query, out); });
  c.ret(0);
}

// cdecl (node, point, radius as float, out list).
GUEST_FUNCTION(0x1ED1E0, BoxTree_CollectInSphere) {
  const uint32_t node = c.arg(0), point = c.arg(1), radius = c.arg(2), out = c.arg(3);
  box_tree_collect(
      c, site(1), node, out,
      [&](uint32_t box) {
        c.icall_this(site(2), guest_addr::PackedBox_ContainsPoint, box, point, radius);
        return c.al() != 0;
      },
      [&](uint32_t child) {
        c.call_cdecl(site(3), BoxTree_CollectInSphere, child, point, radius, out);
      });
  c.ret(0);
}

// this = PlacementRecord; (out): R (angles, mode 6) x S (scale) with the position as the
// translation row. EAX = out.
GUEST_FUNCTION(0x1ED320, SectionPlacement_BuildMatrix) {
  const uint32_t placement = c.g_ecx;
  const uint32_t out = c.arg(0);
  const uint32_t one = ld32(guest_data::FloatOne);
  {
    GuestLocal m(c, 64 * 3 + 16);
    const uint32_t rotation = m.addr(), scale = m + 64, product = m + 128, angles = m + 192;
    guest_copy(angles, placement + PlacementRecord::kAngles, 12);
    st32(angles + Vec4::kW, 0);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, rotation, angles,
                 kPlacementRotationMode);
    guest_fill32(scale, 0, 16);
    st32(scale + Matrix4::element(0, 0), ld32(placement + PlacementRecord::kScale + Vec4::kX));
    st32(scale + Matrix4::element(1, 1), ld32(placement + PlacementRecord::kScale + Vec4::kY));
    st32(scale + Matrix4::element(2, 2), ld32(placement + PlacementRecord::kScale + Vec4::kZ));
    st32(scale + Matrix4::element(3, 3), one);
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, product, rotation, scale);
    guest_copy(product + 48, placement + PlacementRecord::kPosition, 12);
    st32(product + Matrix4::element(3, 3), one);
    guest_copy(out, product, 64);
  }
  c.g_eax = out;
  c.ret(4);
}

// this = Section; (node, data root, out box): the child boxes below the node recomputed (they
// only grow) and the node's contents merged into the out box.
GUEST_FUNCTION(0x1ED580, BoxTree_Refit) {
  const uint32_t section = c.g_ecx;
  const uint32_t node = c.arg(0), root = c.arg(1), out = c.arg(2);
  const uint32_t children = ld8(node + BoxTreeNode::kChildCount);
  if (children > 0) {
    for (uint32_t i = 0; i < children; ++i) {
      const uint32_t record = node + BoxTreeNode::kRecords + BoxTreeChild::kSize * i;
      const uint32_t packed = record + BoxTreeChild::kBox;
      GuestLocal box(c, BoundingBox::kSize);
      guest_copy(box + BoundingBox::kMin, packed + PackedBox::kMin, 12);
      st32(box + BoundingBox::kMin + Vec4::kW, 0);
      guest_copy(box + BoundingBox::kMax, packed + PackedBox::kMax, 12);
      st32(box + BoundingBox::kMax + Vec4::kW, 0);
      c.call_this(site(1), BoxTree_Refit, section, record + ld32(record + BoxTreeChild::kNode),
                  root, box.addr());
      c.icall_this(site(2), guest_addr::PackedBox_FromBoundingBox, packed, box.addr());
      c.icall_this(site(3), guest_addr::BoundingBox_Union, out, box.addr());
    }
  } else {
    const uint32_t placements = guest_self_relative(section + Section::kPlacements);
    const uint32_t items = ld16(node + BoxTreeNode::kItemCount);
    for (uint32_t j = 0; j < items; ++j) {
      const uint32_t index = ld16(node + BoxTreeNode::kRecords + BoxTreeItem::kSize * j);
      const uint32_t placement = placements + PlacementRecord::kSize * index;
      c.icall_cdecl(site(4), guest_addr::IdTable_Find, ld32(placement + PlacementRecord::kEntryId),
                    root + PackageDataRoot::kObjectEntries, PackageDataRoot::kEntrySize20);
      const int32_t k = static_cast<int32_t>(c.g_eax);
      if (k < 0) continue;
      const uint32_t entries =
          guest_self_relative(root + PackageDataRoot::kObjectEntries + IdTable::kEntries);
      if (entries == 0) continue;
      const uint32_t model =
          ld32(entries + PackageDataRoot::kEntrySize20 * static_cast<uint32_t>(k) +
               PackageDataRoot::kEntryObject);
      if (model == 0) continue;
      GuestLocal v(c, BoundingBox::kSize + 64);
      const uint32_t box = v.addr(), matrix = v + BoundingBox::kSize;
      guest_copy(box, model + ModelEntry::kBox, BoundingBox::kSize);
      c.call_this(site(5), SectionPlacement_BuildMatrix, placement, matrix);
      c.icall_this(site(6), guest_addr::Aabb_Transform, box, matrix);
      c.icall_this(site(7), guest_addr::BoundingBox_Union, out, box);
    }
  }
  c.ret(12);
}
