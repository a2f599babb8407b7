// The asset manager's spatial questions: the package and location code of a point, records and
// objects across the packages, the nearest portal, and the dispatch of segment, point and volume
// queries to the package at the query's point or to the scene objects of group 1.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/asset_manager_util.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/query_dispatch.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

uint32_t section_of(GuestContext& c, uint32_t ret, uint32_t package) {
  c.icall_this(ret, guest_addr::ResourceObj_GetObject132, package);
  return c.g_eax;
}

// The plane tree of a section, 0 when it has none.
uint32_t section_tree(uint32_t section) {
  return guest_self_relative(section + Section::kPlaneTree);
}

// The leaf of the point (16 bytes, handed by value) in a plane tree.
uint32_t tree_leaf(GuestContext& c, uint32_t ret, uint32_t tree, uint32_t point) {
  c.icall_this(ret, guest_addr::PlaneTree_FindLeaf, tree, ld32(point + ::Vec4::kX),
               ld32(point + ::Vec4::kY), ld32(point + ::Vec4::kZ), ld32(point + ::Vec4::kW));
  return c.g_eax;
}

// The first node of group list g.
uint32_t group_first(uint32_t self, uint32_t g) {
  return ld32(ld32(self + AssetManager::kGroupHeads) + g * List::kSize + List::kHead);
}

// A dispatcher's fresh identity: built in one local, handed on as a copy in a second one.
struct FreshIdentity {
  explicit FreshIdentity(GuestContext& c) : frame(c, 2 * Matrix4::kSize, 4) {
    matrix4_put_identity(frame.addr());
    matrix4_copy(copy(), frame.addr());
  }
  uint32_t copy() const { return frame.addr() + Matrix4::kSize; }
  GuestLocal frame;
};

}  // namespace

// Package 0 answers for every point that no later package's box holds.
GUEST_FUNCTION(0x1D3230, AssetManager_PackageAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t n = asset_manager_package_count(self);
  uint32_t found = n == 0 ? 0 : asset_manager_package_at(self, 0);
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t p = asset_manager_package_at(self, i);
    c.icall_this(site(1), guest_addr::Aabb_ContainsPoint, p + Package::kBounds, point, 0.0f);
    if (c.al() != 0) {
      found = p;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// A section without a plane tree has no cell to name: the code is then 0xFFFF.
GUEST_FUNCTION(0x1D3290, AssetManager_LocatePoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t point = c.arg(1);
  uint32_t code = LocationCode::kNone;
  c.call_this(site(1), AssetManager_PackageAtPoint, self, point);
  uint32_t p = c.g_eax;
  if (p != 0) {
    uint32_t s = section_of(c, site(2), p);
    if (s != 0 && section_tree(s) != 0) {
      uint32_t leaf = tree_leaf(c, site(3), section_tree(s), point);
      code = (static_cast<uint32_t>(ld8(p + Package::kSlot)) << LocationCode::kSlotShift) |
             (leaf & LocationCode::kCellMask);
    }
  }
  st16(out, static_cast<uint16_t>(code));
  c.g_eax = out;
  c.ret(8);
}

GUEST_FUNCTION(0x1D3310, AssetManager_FindAssetRecordAt) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t found = 0;
  c.call_this(site(1), AssetManager_PackageAtPoint, self, point);
  if (c.g_eax != 0) {
    uint32_t s = section_of(c, site(2), c.g_eax);
    if (s != 0) {
      c.icall_this(site(3), guest_addr::Section_FindAssetRecordAt, s, point, b);
      found = c.g_eax;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

GUEST_FUNCTION(0x1D3350, AssetManager_QueryPackages260) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t found = 0;
  for (uint32_t i = 0; i < asset_manager_package_count(self) && found == 0; ++i) {
    c.icall_this(site(1), guest_addr::CellSet_FindObject,
                 asset_manager_package_at(self, i) + Package::kCellSet, id);
    found = c.g_eax;
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x1D31E0, AssetManager_FindPackageBySection) {
  uint32_t self = c.g_ecx;
  uint32_t file = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t found = 0;
  if (file != 0 && ld32(file + PackageFile::kDataPackage) != 0) {
    uint32_t key;
    found = asset_manager_package_of_section(c, site(1), self, file, id, &key);
  }
  c.g_eax = found;
  c.ret(8);
}

// A section without a plane tree answers leaf 0.
GUEST_FUNCTION(0x1D31A0, Section_FindLeaf) {
  uint32_t tree = section_tree(c.g_ecx);
  c.g_eax = tree == 0 ? 0 : tree_leaf(c, site(1), tree, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1D3590, AssetManager_VolumeQueryPackage) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  {
    GuestLocal point(c, ::Vec4::kSize, 4);
    guest_copy(point.addr(), query + VolumeQuery::kPackagePoint, ::Vec4::kSize);
    FreshIdentity m(c);
    c.call_this(site(1), AssetManager_PackageAtPoint, self, point.addr());
    uint32_t p = c.g_eax;
    if (p != 0) c.vcall(site(2), p, SpatialQuerySlot::kPackageVolume, m.copy(), query, 0u);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1D3680, AssetManager_VolumeQueryObjects) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  uint32_t exclude = c.arg(1);
  {
    FreshIdentity m(c);
    for (uint32_t node = group_first(self, AssetManagerGroup::kQueries); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t owner = ld32(node + ListNode::kOwner);
      if (owner == exclude) continue;
      c.vcall(site(1), owner, SpatialQuerySlot::kObjectVolume, m.copy(), exclude, query);
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1D3750, AssetManager_SegmentQueryPackage) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  uint32_t arg = c.arg(1);
  {
    FreshIdentity m(c);
    c.call_this(site(1), AssetManager_PackageAtPoint, self, query + SegmentQuery::kOrigin);
    uint32_t p = c.g_eax;
    if (p != 0) c.vcall(site(2), p, SpatialQuerySlot::kPackageSegment, m.copy(), query, arg);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1D3810, AssetManager_SegmentQueryObjects) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  {
    FreshIdentity m(c);
    bool stop = ld8(query + SegmentQuery::kOptionFlag) != 0;
    for (uint32_t node = group_first(self, AssetManagerGroup::kQueries); node != 0;
         node = ld32(node + ListNode::kNext)) {
      c.vcall(site(1), ld32(node + ListNode::kOwner), SpatialQuerySlot::kObjectSegment, m.copy(),
              query);
      if (stop && ld8(query + SegmentQuery::kResult) != 0) break;
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1D38E0, AssetManager_PackageCallAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  c.call_this(site(1), AssetManager_PackageAtPoint, self, query);
  uint32_t p = c.g_eax;
  if (p != 0) c.vcall(site(2), p, SpatialQuerySlot::kPackagePoint, query);
  c.ret(4);
}

// The nearest accepted portal (one with no second cell in its package) of every package but
// `skip`, by the shape's centroid; earlier packages keep equal distances.
GUEST_FUNCTION(0x1D4210, AssetManager_FindNearestPortal) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t skip = c.arg(1);
  uint32_t shape = c.arg(2);
  uint32_t code = LocationCode::kNone;
  {
    GuestLocal record(c, ::Vec4::kSize, 4);
    GuestLocal result(c, ::Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::SectionFace_Centroid, shape,
                 record.addr());  // Shape_GetCentroid
    float best = ldf32(guest_data::LargeDistanceSentinel);
    for (uint32_t i = 0; i < asset_manager_package_count(self); ++i) {
      uint32_t p = asset_manager_package_at(self, i);
      if (p == skip) continue;
      uint32_t s = section_of(c, site(2), p);
      if (s == 0) continue;
      c.icall_this(site(3), guest_addr::Section_GetClosestRecord68, s, record.addr());
      uint32_t r = c.g_eax;
      if (r == 0 || ld16(r + PortalRecord::kOtherCell) != PortalRecord::kNoCell) continue;
      c.icall_this(site(4), guest_addr::ShapeQuery_Run, r, record.addr(), result.addr());
      double d = c.fpop();
      if (d < static_cast<double>(best)) {
        best = static_cast<float>(d);
        code = (static_cast<uint32_t>(ld8(p + Package::kSlot)) << LocationCode::kSlotShift) |
               ld8(r + PortalRecord::kCell);
      }
    }
  }
  st16(out, static_cast<uint16_t>(code));
  c.ret(12);
}
