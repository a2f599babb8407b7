// Region records (AssetRefB): loading the outline, its window and its circle list, the mean
// outline height, the outline, window and circle tests, pushing a position out of the circles,
// and the small routines that apply a record to the controlled character and to an object.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/listeners/path_follower_points.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Entry i of an asset whose table offset is read afresh; an offset of 0 gives the base 0.
uint32_t region_entry(uint32_t asset, int32_t i) {
  int32_t offset = lds32(asset + PointListAsset::kTableOffset);
  uint32_t base = offset == 0 ? 0 : asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
  return base + static_cast<uint32_t>(i) * PointEntry::kSize;
}

uint32_t region_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_Find, guest_data::AssetManager, id);
  return c.g_eax;
}

// The circle list of the record, looked up afresh; an ID that names no asset or does not resolve
// is cleared for good. 0 when there is none.
uint32_t region_circles(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t id = ld32(self + AssetRefB::kCircleListId);
  if (id == 0) return 0;
  uint32_t asset = id == AssetRefCache::kNoAssetId ? 0 : region_find(c, ret, id);
  if (asset == 0) st32(self + AssetRefB::kCircleListId, 0);
  return asset;
}

// The vertical window: false when y lies below the lower or above the upper bound in force.
bool region_window_passes(GuestContext& c, uint32_t self, double y) {
  uint32_t flags = ld32(self + AssetRefB::kFlags);
  double offset = ldf32(self + AssetRefB::kOffset);
  if ((flags & AssetRefB::kLowerInForce) &&
      c.fprec(static_cast<double>(ldf32(self + AssetRefB::kLower)) + offset) > y) {
    return false;
  }
  if ((flags & AssetRefB::kUpperInForce) &&
      c.fprec(static_cast<double>(ldf32(self + AssetRefB::kUpper)) + offset) < y) {
    return false;
  }
  return true;
}

// The even-odd crossing count of the outline along the ray from P towards -x.
bool region_outline_contains(GuestContext& c, uint32_t asset, double px, double pz) {
  int32_t n = path_asset_count(asset);
  if (n == 0) return false;
  bool inside = false;
  uint32_t v0 = path_asset_entry(asset, 0);
  bool prev_above = pz >= ldf32(v0 + PointEntry::kZ);
  auto edge = [&](uint32_t prev, uint32_t cur) {
    double cz = ldf32(cur + PointEntry::kZ);
    bool cur_above = pz >= cz;
    if (cur_above != prev_above) {
      double cx = ldf32(cur + PointEntry::kX);
      double a = c.fprec(c.fprec(static_cast<double>(ldf32(prev + PointEntry::kX)) - cx) * c.fprec(cz - pz));
      double b = c.fprec(c.fprec(static_cast<double>(ldf32(prev + PointEntry::kZ)) - cz) * c.fprec(cx - px));
      if ((b <= a) == cur_above) inside = !inside;
    }
    prev_above = cur_above;
  };
  uint32_t prev = v0;
  for (int32_t i = 1; i < n; ++i) {
    uint32_t cur = path_asset_entry(asset, i);
    edge(prev, cur);
    prev = cur;
  }
  edge(path_asset_entry(asset, n - 1), v0);
  return inside;
}

}  // namespace

// (circle-list ID), removes 4: attaches the list and derives every circle's radius (+4) from its
// stored value (+12). AL = 1 when attached.
GUEST_FUNCTION(0x1516C0, ListAsset_ResolveAndScale) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint8_t ok = 0;
  if (id == 0 || id == AssetRefCache::kNoAssetId) {
    st32(self + AssetRefB::kCircleListId, 0);
  } else {
    uint32_t asset = region_find(c, site(1), id);
    if (asset != 0) {
      double factor = ldf32(guest_data::FloatHalf);
      for (int32_t i = 0; i < path_asset_count(asset); ++i) {
        uint32_t e = region_entry(asset, i);
        stf32(e + PointEntry::kY,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(e + PointEntry::kValue)) * factor)));
      }
      st32(self + AssetRefB::kCircleListId, id);
      ok = 1;
    }
  }
  c.g_eax = ok;
  c.ret(4);
}

// (position), removes 4: AL = 1 when the outline's mean height lies below the position's y.
GUEST_FUNCTION(0x151B10, PointListAsset_IsAboveMeanHeight) {
  uint32_t asset = path_follower_asset(c.g_ecx);
  int32_t n = path_asset_count(asset);
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    sum = c.fprec(sum + static_cast<double>(ldf32(path_asset_entry(asset, i) + PointEntry::kY)));
  }
  double mean = c.fprec_div(sum, static_cast<double>(n));
  c.set_al(mean < static_cast<double>(ldf32(c.arg(0) + Vec4::kY)) ? 1 : 0);
  c.ret(4);
}

// (position), removes 4: AL = 1 inside the vertical window and the outline.
GUEST_FUNCTION(0x151730, PointListAsset_TestPosition) {
  uint32_t self = c.g_ecx;
  GuestVec3 p{c.arg(0)};
  bool inside = region_window_passes(c, self, p.get(1)) &&
                region_outline_contains(c, path_follower_asset(self), p.get(0), p.get(2));
  c.set_al(inside ? 1 : 0);
  c.ret(4);
}

// (position), removes 4: AL = 1 inside (or on the rim of) some circle of the list.
GUEST_FUNCTION(0x1527E0, PathAsset_InAnyCircle) {
  uint32_t self = c.g_ecx;
  GuestVec3 p{c.arg(0)};
  uint8_t hit = 0;
  uint32_t asset = region_circles(c, site(1), self);
  if (asset != 0) {
    for (int32_t i = 0; i < path_asset_count(asset) && !hit; ++i) {
      uint32_t e = path_asset_entry(asset, i);
      float dx = static_cast<float>(c.fprec(static_cast<double>(p.get(0)) - ldf32(e + PointEntry::kX)));
      float dz = static_cast<float>(c.fprec(static_cast<double>(p.get(2)) - ldf32(e + PointEntry::kZ)));
      double r = ldf32(e + PointEntry::kY);
      double d2 = c.fprec(c.fprec(static_cast<double>(dz) * dz) + c.fprec(static_cast<double>(dx) * dx));
      if (c.fprec(r * r) >= d2) hit = 1;
    }
  }
  c.set_al(hit);
  c.ret(4);
}

namespace {

// Inside the window and the outline and outside every circle.
bool region_inside_clear(GuestContext& c, GuestSite site, uint32_t self, uint32_t v) {
  if (!region_window_passes(c, self, ldf32(v + Vec4::kY))) return false;
  c.call_this(site(1), PointListAsset_TestPosition, self, v);
  if (c.al() == 0) return false;
  if (ld32(self + AssetRefB::kCircleListId) == 0) return true;
  c.call_this(site(2), PathAsset_InAnyCircle, self, v);
  return c.al() == 0;
}

}  // namespace

// (x, y, z, w by value), removes 16.
GUEST_FUNCTION(0x1528F0, PathAsset_TestInsideClear) {
  c.set_al(region_inside_clear(c, site, c.g_ecx, c.arg_addr(0)) ? 1 : 0);
  c.ret(16);
}

// (x, y, z, w by value), removes 16: the negation of PathAsset_TestInsideClear.
GUEST_FUNCTION(0x152960, PathAsset_TestNotClear) {
  c.set_al(region_inside_clear(c, site, c.g_ecx, c.arg_addr(0)) ? 0 : 1);
  c.ret(16);
}

// (margin, position), removes 8: moves the position in x and z out of every circle it is in,
// margin and the title's clearance beyond the rim. AL = 1 when it moved.
GUEST_FUNCTION(0x152690, PathAsset_PushOutOfCircles) {
  uint32_t self = c.g_ecx;
  double m = c.arg_f32(0);
  GuestVec3 p{c.arg(1)};
  uint8_t moved = 0;
  uint32_t asset = region_circles(c, site(1), self);
  if (asset != 0) {
    double zero = ldf32(guest_data::FloatZero);
    for (int32_t i = 0; i < path_asset_count(asset); ++i) {
      uint32_t e = path_asset_entry(asset, i);
      float r = static_cast<float>(c.fprec(m + ldf32(e + PointEntry::kY)));
      float dx = static_cast<float>(c.fprec(static_cast<double>(p.get(0)) - ldf32(e + PointEntry::kX)));
      float dz = static_cast<float>(c.fprec(static_cast<double>(p.get(2)) - ldf32(e + PointEntry::kZ)));
      double d2 = c.fprec(c.fprec(static_cast<double>(dz) * dz) + c.fprec(static_cast<double>(dx) * dx));
      double len = d2 >= zero ? c.fprec(std::sqrt(d2)) : zero;
      if (len == zero) continue;
      if (len < r) {
        moved = 1;
        double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        float ux = static_cast<float>(c.fprec(s * dx));
        float uz = static_cast<float>(c.fprec(s * dz));
        double t = c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::WindClothMeshWindY)) + r) - len);
        p.set(0, static_cast<float>(c.fprec(static_cast<double>(p.get(0)) + c.fprec(t * ux))));
        p.set(2, static_cast<float>(c.fprec(static_cast<double>(p.get(2)) + c.fprec(t * uz))));
      }
    }
  }
  c.set_al(moved);
  c.ret(8);
}

// (outline ID, circle-list ID or 0), removes 8: holds the outline, takes the window from its
// first point and attaches the circle list. AL = 0 when the outline does not resolve.
GUEST_FUNCTION(0x153480, AssetRefB_Init) {
  uint32_t self = c.g_ecx;
  uint32_t outline = c.arg(0);
  uint32_t circles = c.arg(1);
  c.icall_this(site(1), guest_addr::AssetRefCache_Acquire, guest_data::AssetRefCache, outline);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  st32(self + AssetRef::kItem, item);
  uint32_t e0 = path_asset_entry(ld32(item + AssetRefCacheItem::kAsset), 0);
  st32(self + AssetRefB::kUpper, ld32(e0 + PointEntry::kY));
  st32(self + AssetRefB::kLower, ld32(e0 + PointEntry::kY));
  uint8_t window = ld8(e0 + PointEntry::kFlags);
  if (window & AssetRefB::kLowerInForce) st32(self + AssetRefB::kFlags, AssetRefB::kLowerInForce);
  if (window & AssetRefB::kUpperInForce) {
    st32(self + AssetRefB::kFlags, ld32(self + AssetRefB::kFlags) | AssetRefB::kUpperInForce);
    stf32(self + AssetRefB::kUpper,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AssetRefB::kUpper)) +
                                     ldf32(e0 + PointEntry::kExtent))));
  }
  c.call_this(site(2), ListAsset_ResolveAndScale, self, circles);
  c.g_eax = 1;
  c.ret(8);
}

// AL = whether the controlled character stands inside the record's window and outline.
GUEST_FUNCTION(0x153500, TestActiveCharacterAgainstRecord) {
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene == 0) {
    c.set_al(0);
  } else {
    c.call_this(site(1), PointListAsset_TestPosition, c.g_ecx, scene + SceneNode::kPosition);
  }
  c.ret(0);
}

namespace {

// The 48-byte shape record the linked object fills; its +32 is the object's radius.
constexpr uint32_t kShapeRecordSize = 48;
constexpr uint32_t kShapeRadius = 32;

}  // namespace

// (scene object, position), removes 8: pushes the position out of the circles by the radius of
// the object linked to the scene object. AL = 1 when it moved.
GUEST_FUNCTION(0x153520, AssetRefB_PushOutForObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t position = c.arg(1);
  uint8_t moved = 0;
  if (ld32(self + AssetRefB::kCircleListId) != 0) {
    {
      GuestLocal shape(c, kShapeRecordSize, 4);
      c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, shape.addr(), object);
      if (c.al() != 0) {
        c.call_this(site(2), PathAsset_PushOutOfCircles, self, ldf32(shape.addr() + kShapeRadius),
                    position);
        moved = c.al();
      }
    }
  }
  c.set_al(moved);
  c.ret(8);
}

// this = a sound list; (sound ID), removes 4: 1 when a sound item was started.
GUEST_FUNCTION(0x154270, SoundList_TryStart) {
  c.icall_this(site(1), guest_addr::SoundList_Start, c.g_ecx, c.arg(0));
  c.g_eax = c.g_eax != 0 ? 1 : 0;
  c.ret(4);
}
