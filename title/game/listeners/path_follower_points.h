// Point access shared by the path routines: the asset's entry table read directly, and a
// follower's points through its virtual slots 1 and 2 (so derived followers answer from their own
// tables).
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"

// The point-list asset the follower holds (item +8).
inline uint32_t path_follower_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + AssetRefCacheItem::kAsset);
}

inline int32_t path_asset_count(uint32_t asset) { return lds32(asset + PointListAsset::kCount); }

inline uint32_t path_asset_entry(uint32_t asset, int32_t i) {
  return asset + PointListAsset::kTableOffset + ld32(asset + PointListAsset::kTableOffset) +
         static_cast<uint32_t>(i) * PointEntry::kSize;
}

// GetPoint(i) through slot 1 into a 16-byte local, copied to dst as raw words.
inline void path_follower_copy_point(GuestContext& c, uint32_t ret, uint32_t self, int32_t i,
                                     uint32_t dst) {
  {
    GuestLocal buf(c, Vec4::kSize, 4);
    c.vcall(ret, self, PathFollower::kSlotGetPoint, buf.addr(), static_cast<uint32_t>(i));
    GuestVec4{dst}.copy_from(GuestVec4{c.g_eax});
  }
}

// GetPointDistance(i) through slot 2, popped from the x87 stack.
inline double path_follower_point_distance(GuestContext& c, uint32_t ret, uint32_t self, int32_t i) {
  c.vcall(ret, self, PathFollower::kSlotGetPointDistance, static_cast<uint32_t>(i));
  return c.fpop();
}
