// Where a world entity goes next: onto the point of a point-list asset that matches its
// position, on to the next point of its path, or to a fixed offset from its home point turned
// towards the entity.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/platform.h"

namespace {

// Set by WorldEntity_SnapToPathPoint and tested by WorldEntity_AdvancePathPoint, which moves the
// home point along the path only while it is set.
constexpr uint32_t kOnPathBit = 0x100;  // of the word +952
constexpr uint32_t kPathStepState = 8;
constexpr uint32_t kHomeOffsetState = 9;

// The point array of a point-list asset, 0 when it has none.
uint32_t path_point_array(uint32_t asset) {
  return guest_self_relative(asset + PointListAsset::kTableOffset);
}

}  // namespace

// Takes the path's asset id as its one stack argument. If the id is kNoAssetId or the asset can't
// be acquired, the entity is left unchanged, its path bit included.
GUEST_FUNCTION(0x15E010, WorldEntity_SnapToPathPoint) {
  uint32_t self = c.g_ecx;
  uint32_t path_id = c.arg(0);
  {
    GuestLocal ref(c, AssetRef::kSize, 4);
    // Constructed before the id is looked at, because the destructor call at the end runs on each
    // route, also when nothing was acquired.
    c.icall_this(site(1), guest_addr::AssetRef_Construct, ref.addr());
    bool acquired = false;
    if (path_id != AssetRefCache::kNoAssetId) {
      c.icall_this(site(2), guest_addr::AssetRef_Acquire, ref.addr(), path_id);
      acquired = c.al() != 0;
    }
    if (acquired) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_this(site(3), guest_addr::PathFollower_FindPointForPosition, ref.addr(), scene + SceneNode::kPosition);
      uint32_t n = c.g_eax;
      // Kept as one byte, where WorldEntity_AdvancePathPoint picks it up and counts on from it.
      st8(self + WorldEntity::kPathIndex, static_cast<uint8_t>(n));
      uint32_t asset = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
      uint32_t points = path_point_array(asset);
      scene = ld32(self + RegisteredObject::kSceneObject);
      // An asset without a point array would have the guest read through a null pointer: the
      // entity then keeps its position.
      if (points != 0) {
        uint32_t p = points + n * PointEntry::kSize;
        uint32_t pos = scene + SceneNode::kPosition;
        st32(pos + Vec4::kX, ld32(p + PointEntry::kX));
        st32(pos + Vec4::kY, ld32(p + PointEntry::kY));
        st32(pos + Vec4::kZ, ld32(p + PointEntry::kZ));
        st32(pos + Vec4::kW, 0);
        st8(scene + SceneNode::kWorldValid, 0);
      }
      // Set even when the asset has no point array; WorldEntity_AdvancePathPoint tests for the
      // array itself before it reads a point.
      st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | kOnPathBit);
    }
    c.icall_this(site(4), guest_addr::AssetRef_Destroy, ref.addr());
  }
  c.ret(4);
}

// On a path, the next point becomes the home point; otherwise the home point stays. In both cases
// the target is then set from the home point, so the home point has to be updated first.
GUEST_FUNCTION(0x15E0F0, WorldEntity_AdvancePathPoint) {
  uint32_t self = c.g_ecx;
  uint32_t home = self + GameObject::kHomePosition;
  if ((ld32(self + GameObject::kWord952) & kOnPathBit) != 0) {
    c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(self + WorldEntity::kPathAsset));
    uint32_t asset = c.g_eax;
    // Without the asset (or its point array) the guest would read through a null pointer: the
    // home point then stays where it is.
    uint32_t points = asset != 0 ? path_point_array(asset) : 0;
    if (points != 0) {
      // The index wraps to the first point at the end of the list: with three points it runs 0, 1,
      // 2, 0. The cast to a byte also turns 255 + 1 into 0, and the signed comparison gives 0 for
      // a count of zero or less.
      uint8_t i = static_cast<uint8_t>(ld8(self + WorldEntity::kPathIndex) + 1);
      if (lds32(asset + PointListAsset::kCount) <= static_cast<int32_t>(i)) i = 0;
      st8(self + WorldEntity::kPathIndex, i);
      uint32_t p = points + i * PointEntry::kSize;
      st32(home + Vec4::kX, ld32(p + PointEntry::kX));
      st32(home + Vec4::kY, ld32(p + PointEntry::kY));
      st32(home + Vec4::kZ, ld32(p + PointEntry::kZ));
      st32(home + Vec4::kW, 0);
    }
  }
  guest_copy(self + GameObject::kTargetPoint, home, 16);
  // Starts the distance record afresh for the new target, so a shorter distance to the previous
  // one is not carried over.
  st32(self + WorldEntity::kBestDistanceB, WorldEntity::kFarthestBits);
  st32(self + GameObject::kBehaviourState, kPathStepState);
  uint32_t ty = self + GameObject::kTargetPoint + Vec4::kY;
  // The plan point's height is added to the target only. The home point keeps its own height, so
  // repeated calls don't pile the offset up: home 2.0 and plan 1.5 give 3.5 each time.
  stf32(ty, static_cast<float>(c.fprec(static_cast<double>(ldf32(ty)) +
                                       static_cast<double>(ldf32(self + WorldEntity::kPlanPoint + Vec4::kY)))));
  c.ret(0);
}

// Treats the plan point as an offset from home, turns it about the vertical axis by the direction
// from home to the entity, and adds it to home. The home point itself is only read.
GUEST_FUNCTION(0x15D400, WorldEntity_SetTargetFromHomeOffset) {
  uint32_t self = c.g_ecx;
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  // The angle is measured from +z towards +x. An entity straight along +x from home gives a
  // quarter turn, and one standing exactly on the home point gives 0, so the offset is then used
  // unturned.
  double dx = c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - static_cast<double>(ldf32(home + Vec4::kX)));
  double dz = c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - static_cast<double>(ldf32(home + Vec4::kZ)));
  double a = x87_step::fpatan(c, dx, dz);
  float ca = static_cast<float>(x87_step::fcos(c, a));
  float sa = static_cast<float>(x87_step::fsin(c, a));
  {
    GuestLocal m(c, 64, 4);
    GuestLocal o(c, 16, 4);
    GuestMat4 mat{m.addr()};
    // Clears all 16 words first, since only the nonzero entries of the rotation are set below.
    guest_fill32(m.addr(), 0, 16);
    mat.set(0, 0, ca);
    mat.set(0, 2, -sa);
    mat.set(1, 1, 1.0f);
    // Points are taken as rows, so this row says where the offset's z goes. With the entity along
    // +x, sa is 1 and ca about 0, and a plan point of (0, 0, 5) comes out at about (5, 0, 0), on
    // the entity's side of home.
    mat.set(2, 0, sa);
    mat.set(2, 2, ca);
    mat.set(3, 3, 1.0f);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, o.addr(), self + WorldEntity::kPlanPoint, m.addr());
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(self + GameObject::kTargetPoint + 4 * k,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(home + 4 * k)) + static_cast<double>(ldf32(o + 4 * k)))));
    }
  }
  // This target uses kBestDistance, while WorldEntity_AdvancePathPoint resets kBestDistanceB; each
  // goes with the behaviour state its own method stores.
  st32(self + WorldEntity::kBestDistance, WorldEntity::kFarthestBits);
  st32(self + GameObject::kBehaviourState, kHomeOffsetState);
  c.ret(0);
}
