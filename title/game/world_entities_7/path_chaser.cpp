// PathChaserObject: construction, set-up with its model, zone and point list, the per-frame
// update with its patrol and chase modes, and the steering that turns the model towards a point
// and lets its root motion carry it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/game/world_entities_7/path_chaser.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace PC = PathChaserObj;

constexpr uint32_t kPcVariant = 0x03000002u;
constexpr uint32_t kPcType = 0x01000075u;
constexpr uint32_t kPcGroupMask = 0x41;
constexpr uint32_t kPcSlotParams = 83;
constexpr uint32_t kPcSlotValue = 32;
constexpr uint32_t kPcSlotAttach80 = 80;
constexpr uint32_t kPcSlotAttach82 = 82;
constexpr uint32_t kPcSlotStart = 121;
constexpr uint32_t kPcSlotReached = 122;
constexpr uint32_t kPcSlotPoint = 1;  // of the point-list reference
constexpr uint32_t kPcStartAnimation = 0x09000004u;
constexpr uint32_t kPcPatrolAnimation = 0x09000083u;
// BindPointList treats this ID, like -1, as having no list to bind.
constexpr uint32_t kPcNoList = 0x0B000000u;
constexpr uint8_t kPcRotationMode = 6;
constexpr uint32_t kPcRotationModeByte = 128;  // scene object byte
constexpr uint32_t kPcLinkFlags = 8;           // byte of the linked record
constexpr uint32_t kPcLinkSlot = 1;
// This is compared with a squared distance, so it stands for 100 units. A member farther away than
// that never replaces the starting choice.
constexpr float kPcStartBest = 10000.0f;
// The arrival radius for a point whose own extent is not above FloatOne.
constexpr float kPcDefaultRadius = 8.0f;
constexpr uint32_t kPcScratchSize = 72;

uint16_t pc_mode(uint32_t self) { return ld16(self + PC::kMode); }

void pc_set_flags(uint32_t self, uint16_t clear, uint16_t set) {
  // Bits are cleared first and set afterwards, so a bit named in both masks ends up set. Flags 6
  // with clear 3 and set 1 become 4 and then 5.
  st16(self + PC::kModeFlags, static_cast<uint16_t>((ld16(self + PC::kModeFlags) & ~clear) | set));
}

// The four floats at a point passed by value (the address of the first stack word).
void pc_push_point(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self, uint32_t p) {
  // The components go over as raw words, which keeps their float bits exact, with X as the first
  // argument.
  c.icall_this(ret, fn, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ),
               ld32(p + Vec4::kW));
}

}  // namespace

GUEST_FUNCTION(0x194DA0, PathChaserObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::PathChaserObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PC::kParamBlock);
  // Both timers start with no time remaining and with the current clock as their last reading.
  st32(self + PC::kGate + CountdownTimer::kRemaining, 0u);
  st32(self + PC::kGate + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + PC::kTimer2 + CountdownTimer::kRemaining, 0u);
  st32(self + PC::kTimer2 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // BindPointList and Setup create the point list and the zone only while these fields are zero.
  st32(self + PC::kPointList, 0u);
  st32(self + PC::kZone, 0u);
  st32(self + PC::kBlend, 0u);
  st32(self + PC::kBlendTarget, 0u);
  st16(self + PC::kTargetFlags, 0);
  st16(self + PC::kWord1222, 0);
  st16(self + PC::kWord1224, 0);
  st16(self + PC::kModeFlags, 0);
  st16(self + PC::kWord1228, 0);
  st32(self + PC::kValue1200, 0u);
  // Mode 0 is neither patrol (1) nor chase (2), so Update calls the start slot until the mode is
  // changed.
  st16(self + PC::kMode, 0);
  // The value -1 means unset. BindPointList refuses it as a list ID, and as a point index it makes
  // the first advance land on 0.
  for (uint32_t field : {PC::kListId, PC::kZoneId, PC::kZoneParam, PC::kWord1172, PC::kPointIndex})
    st32(self + field, 0xFFFFFFFFu);
  st32(self + PC::kModelVariant, kPcVariant);
  st32(self + PC::kModelType, kPcType);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x194F00, PathChaserObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PC::kSize, 0u);
  uint32_t self = c.g_eax;
  // The constructor runs only on a real block; a failed allocation is returned as 0.
  if (self != 0) c.call_this(site(2), PathChaserObject_Construct, self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x194E60, PathChaserObject_GetTypeDescriptor) {
  c.g_eax = guest_data::PathChaserObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x194300, PathChaserObject_BindPointList) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  // An ID that names no list answers 0 at once, without looking at a list that may already be
  // bound.
  if (id == 0xFFFFFFFFu || id == kPcNoList) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + PC::kSceneObject);
  {
    GuestLocal pos(c, Vec4::kSize, 4);
    GuestVec4{pos.addr()}.copy_from(GuestVec4{scene + CreatureScene::kPosition});
    // A list is bound once. Later calls with a usable ID skip this block and return the reference
    // already held.
    if (scene != 0 && ld32(self + PC::kPointList) == 0) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, AssetRef::kSize, 0u);
      uint32_t ref = c.g_eax;
      if (ref != 0) {
        c.icall_this(site(2), guest_addr::AssetRef_Construct, ref);
        // The pointer returned by the constructor is the one that is kept and used from here on.
        ref = c.g_eax;
      }
      st32(self + PC::kPointList, ref);
      // Without a reference there is nothing to bind (the guest would call through a null one).
      if (ref != 0) {
        c.icall_this(site(3), guest_addr::AssetRef_Acquire, ref, id);
        if ((c.g_eax & 0xFF) == 0) {
          // A reference that could not acquire its asset is disposed of through its virtual slot
          // 0, and the field is cleared so that nothing uses it and a later call can try again.
          c.vcall(site(4), ref, 0, 1u);
          st32(self + PC::kPointList, 0u);
        } else {
          // The patrol starts from the list point found for the object's present position, not
          // from the head of the list.
          c.icall_this(site(5), guest_addr::PathFollower_FindPointForPosition, ref, pos.addr());
          st32(self + PC::kPointIndex, c.g_eax);
        }
      }
    }
  }
  c.g_eax = ld32(self + PC::kPointList);
  c.ret(4);
}

GUEST_FUNCTION(0x194540, PathChaserObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PC::kSceneObject);
  // Without a scene object or, below, without a model, the set-up stops and returns -1.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self,
               ld32(self + PC::kModelVariant), ld32(self + PC::kModelType), 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The three channels use call sites 2 to 4, which is why the next call is numbered 5.
  for (uint32_t i = 0; i < 3; ++i)
    c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, 60.0f);
  // The scene object is read again because the calls since the first read were handed the object
  // and may have changed the field.
  scene = ld32(self + PC::kSceneObject);
  if (scene != 0)
    c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kPcGroupMask);
  // These two calls come before the zone and the point list are made, so that whatever they store
  // in the ID fields is used below.
  c.vcall(site(7), self, kPcSlotParams, self + PC::kParamBlock);
  c.icall_this(site(8), guest_addr::WorldEntity332270_ReadPlacement, self);
  st32(self + PC::kCurrentAnimation, kPcStartAnimation);
  if (ld32(self + PC::kSceneObject) != 0 && ld32(self + PC::kZone) == 0) {
    c.icall_std(site(9), guest_addr::AssetRefB_Create, ld32(self + PC::kZoneId),
                ld32(self + PC::kZoneParam));
    st32(self + PC::kZone, c.g_eax);
  }
  c.call_this(site(10), PathChaserObject_BindPointList, self, ld32(self + PC::kListId));
  c.icall_this(site(11), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t other = c.g_eax;
  // The object joins the group of the object behind resource slot 0. IsNearestInGroup later walks
  // this list so that members can agree on a single chaser.
  if (other != 0)
    c.icall_this(site(12), guest_addr::ListNode_InsertBeforeIfUnlinked, other + PC::kGroupNode,
                 self + PC::kGroupNode);
  // The creator is called through a function pointer held in guest data, so the target is whatever
  // that word contains at the time.
  c.icall(site(13), ld32(guest_data::PathChaserObject_LinkRecordCreator));
  uint32_t rec = c.g_eax;
  // The link is stored even when no record was made; only the flag and the virtual call depend on
  // having one.
  c.icall_this(site(14), guest_addr::SceneObject_SetLink328, ld32(self + PC::kSceneObject), rec);
  if (rec != 0) {
    st8(rec + kPcLinkFlags, static_cast<uint8_t>(ld8(rec + kPcLinkFlags) | 1));
    c.vcall(site(15), rec, kPcLinkSlot);
  }
  st32(self + PC::kBlend, 0u);
  // The blend is passed by address, so it must hold its starting 0 before this call.
  c.icall_this(site(16), guest_addr::GameObject_SetModelEntryValue, self, self + PC::kBlend, 0u);
  scene = ld32(self + PC::kSceneObject);
  st8(scene + kPcRotationModeByte, kPcRotationMode);
  // The cached transform is marked stale after the rotation mode changes.
  st8(scene + CreatureScene::kTransformValid, 0);
  c.g_eax = ld32(self + PC::kState);
  c.ret(0);
}

GUEST_FUNCTION(0x193F90, PathChaserObject_EnterPatrol) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kPcPatrolAnimation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PC::kBlend, 0u);
  // The mode steers Update, while the flags are what other group members look at, so the two have
  // to change together.
  st16(self + PC::kMode, 1);
  // Both mode bits are cleared before the patrol bit is set, which also ends a chase as far as the
  // group can see.
  pc_set_flags(self, PC::kPatrolFlag | PC::kChaseFlag, PC::kPatrolFlag);
  c.ret(0);
}

GUEST_FUNCTION(0x194690, PathChaserObject_AdvanceToNextPoint) {
  // Steps the point index, copies the new point into the object and points the target at that
  // copy. Without a list nothing changes, and the present target pointer, possibly 0, is returned.
  uint32_t self = c.g_ecx;
  uint32_t ref = ld32(self + PC::kPointList);
  if (ref != 0) {
    uint32_t asset = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
    int32_t n = lds32(asset + PointListAsset::kCount);
    int32_t index = lds32(self + PC::kPointIndex) + 1;
    // One subtraction is enough to wrap, as the index grows by one each time. With 4 points, 3
    // becomes 4 and then 0; the unset index -1 becomes 0.
    if (index >= n) index -= n;
    st32(self + PC::kPointIndex, static_cast<uint32_t>(index));
    {
      GuestLocal scratch(c, Vec4::kSize, 4);
      c.vcall(site(1), ref, kPcSlotPoint, scratch.addr(), static_cast<uint32_t>(index));
      // The point is copied from the address the call returns while the scratch local is still
      // alive.
      GuestVec4{self + PC::kTargetPoint}.copy_from(GuestVec4{c.g_eax});
    }
    // A non-zero pointer is the sign that there is a target. It refers to the object's own copy,
    // not to the list.
    st32(self + PC::kTargetPointer, self + PC::kTargetPoint);
    int32_t offset = lds32(asset + PointListAsset::kTableOffset);
    if (offset != 0) {
      // The offset counts from the address of the offset field itself, not from the start of the
      // asset. An offset of 0 means there is no table, and the radius then stays as it was.
      uint32_t entry = asset + PointListAsset::kTableOffset + static_cast<uint32_t>(offset) +
                       static_cast<uint32_t>(index) * PointEntry::kSize;
      float r = ldf32(entry + PointEntry::kExtent);
      // Extents up to and including FloatOne are replaced by the default, so an extent of 0.5
      // gives a radius of 8 and an extent of 12 is used as it is.
      stf32(self + PC::kRadius, r > ldf32(guest_data::FloatOne) ? r : kPcDefaultRadius);
    }
  }
  c.g_eax = ld32(self + PC::kTargetPointer);
  c.ret(0);
}

GUEST_FUNCTION(0x194E70, PathChaserObject_HasReachedTarget) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_DistanceTo, self, self + PC::kTargetPoint);
  // The distance comes back on the floating-point stack and has to be popped to keep that stack
  // balanced.
  double d = c.fpop();
  // The limit is inclusive: with a radius of 8, a distance of exactly 8 counts as reached.
  c.set_al(d <= ldf32(self + PC::kRadius) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x193FD0, PathChaserObject_IsNearestInGroup) {
  // Decides whether this object may chase the point. It loses if another member is already chasing
  // or stands nearer. The point is passed by value as four words, which is why each return pops 16
  // bytes.
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg_addr(0);
  double best = kPcStartBest;
  // The object itself is the starting choice, so it wins when it is in no list or when no member
  // is within the limit.
  uint32_t nearest = self;
  if (ld32(self + PC::kGroupNext) != 0 || ld32(self + PC::kGroupNode) != 0) {
    c.icall_std(site(1), guest_addr::ListNode_FirstPayload, self + PC::kGroupNode);
    uint32_t m = c.g_eax;
    while (m != 0) {
      // Another member's chase bit ends the search with a no, however far away that member is. The
      // object's own bit is passed over, so a chaser can ask again on every frame.
      if (m != self && (ld16(m + PC::kModeFlags) & PC::kChaseFlag) != 0) {
        c.set_al(0);
        c.ret(16);
        return;
      }
      uint32_t pos = ld32(m + PC::kSceneObject) + CreatureScene::kPosition;
      double s = 0;
      for (uint32_t i = 0; i < 4; ++i) {
        // All four components count, W included. Each intermediate result goes through fprec, so
        // regrouping the sum could change which of two close members wins.
        double d = c.fprec(static_cast<double>(ldf32(pos + 4 * i)) - ldf32(p + 4 * i));
        s = i == 0 ? c.fprec(d * d) : c.fprec(s + c.fprec(d * d));
      }
      // The comparison is strict, so of two members at the same distance the one met first in the
      // list is kept.
      if (s < best) {
        best = s;
        nearest = m;
      }
      c.icall_std(site(2), guest_addr::ListNode_NextPayload, m + PC::kGroupNode);
      m = c.g_eax;
    }
  }
  c.set_al(nearest == self ? 1 : 0);
  c.ret(16);
}

GUEST_FUNCTION(0x1940F0, PathChaserObject_SteerTowards) {
  // Moves the blend one step towards its target, turns the model towards the point, and then
  // applies the model's own movement. Both Update modes that move the object end up here.
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  {
    GuestLocal l(c, Vec4::kSize, 4);
    // A copy of the point is used, so the steering keeps one fixed aim even if the caller's point,
    // which lies inside the object, changes during the calls.
    GuestVec4{l.addr()}.copy_from(GuestVec4{point});
    double one = ldf32(guest_data::FloatOne);
    double blend = ldf32(self + PC::kBlend);
    double target = ldf32(self + PC::kBlendTarget);
    if (blend > target) {
      blend = static_cast<float>(c.fprec(blend - ldf32(guest_data::Float_2F7768)));
      stf32(self + PC::kBlend, static_cast<float>(blend));
      // A step that goes past the target is replaced by the target's exact bits, so the blend
      // settles there and does not swing around it.
      if (blend < target) st32(self + PC::kBlend, ld32(self + PC::kBlendTarget));
    }
    // The blend is loaded again so that the second test sees the snapped value; after a snap it
    // equals the target and no upward step follows.
    blend = ldf32(self + PC::kBlend);
    if (blend < target) {
      blend = static_cast<float>(c.fprec(blend + ldf32(guest_data::Float_2F0AA4)));
      stf32(self + PC::kBlend, static_cast<float>(blend));
      if (blend > target) st32(self + PC::kBlend, ld32(self + PC::kBlendTarget));
    }
    uint32_t scene = ld32(self + PC::kSceneObject);
    double dist;
    // In a chase the turn is scaled by the real distance, so it sharpens as the object closes in.
    // On patrol a constant takes the place of the distance, which gives a fixed turning share.
    if ((ld16(self + PC::kModeFlags) & PC::kChaseFlag) != 0) {
      dist = creature_distance(c, scene, l.addr(), ldf32(guest_data::FloatZero));
    } else {
      dist = ldf32(guest_data::BodyImpulseLimit);
    }
    // Standing exactly on the point leaves the heading as it is (no turn) instead of dividing
    // by a zero distance.
    double f = dist == 0.0 ? 0.0 : c.fprec(one / dist);

    double p0 = ldf32(scene + CreatureScene::kRotation + Vec4::kX);
    c.icall_this(site(1), guest_addr::GameObject_ElevationToPoint, self, l.addr());
    float dp = static_cast<float>(c.fprec_sub(c.fpop(), p0));
    // Wrapping the difference makes the turn go the short way round when the two angles lie on
    // either side of the wrap point.
    c.icall_cdecl(site(2), guest_addr::WrapAngle, dp);
    double w = c.fpop();
    stf32(scene + CreatureScene::kRotation + Vec4::kX,
          static_cast<float>(c.fprec(p0 + c.fprec_mul(w, f))));
    st8(scene + CreatureScene::kTransformValid, 0);

    double y0 = ldf32(scene + CreatureScene::kYaw);
    c.icall_this(site(3), guest_addr::GameObject_YawFromPoint, self, l.addr());
    float dy = static_cast<float>(c.fprec_sub(c.fpop(), y0));
    c.icall_cdecl(site(4), guest_addr::WrapAngle, dy);
    double wy = c.fpop();
    // Only a share of the wrapped error is applied. With FloatOne at 1, a chase distance of 4 and
    // an error of 0.8, the yaw changes by 0.2 in this call.
    float y1 = static_cast<float>(c.fprec(y0 + c.fprec_mul(wy, f)));
    stf32(scene + CreatureScene::kYaw, y1);
    // The roll is twice the yaw change with its sign reversed, which banks the model into the
    // turn. A yaw going from 1.0 to 1.2 gives -0.4, and no turn gives 0.
    stf32(scene + CreatureScene::kRotation + Vec4::kZ,
          static_cast<float>(c.fprec(2.0 * c.fprec(y0 - y1))));
    // The rotation has been written again since the last reset, so the cached transform is marked
    // stale before the movement below is applied.
    st8(scene + CreatureScene::kTransformValid, 0);
  }
  // The movement follows the rotation, so it is applied with the new heading already stored.
  c.icall_this(site(5), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
  c.ret(4);
}

GUEST_FUNCTION(0x194A60, PathChaserObject_Update) {
  uint32_t self = c.g_ecx;
  // With no active character the frame is skipped completely: timers, mode and the event word keep
  // their values.
  if (ld32(guest_data::ActiveCharacterSceneObject) == 0) {
    c.g_eax = ld32(self + PC::kState);
    c.ret(0);
    return;
  }
  {
    GuestLocal r(c, Vec4::kSize, 4);
    GuestLocal scratch(c, kPcScratchSize, 4);
    // The point r is fetched once per frame. The area test, the group test and the chase target
    // below all use this same value.
    c.vcall(site(1), self, CreatureObj::kSlotPoint, r.addr());
    st32(self + PC::kState, 2u);
    // Arrival is tested only outside a chase, since a chase renews its target on every frame.
    if ((ld16(self + PC::kModeFlags) & PC::kChaseFlag) == 0 &&
        ld32(self + PC::kTargetPointer) != 0) {
      c.vcall(site(2), self, kPcSlotReached);
      if ((c.g_eax & 0xFF) != 0) {
        // The pointer is cleared before advancing, so if there is no point list the object is left
        // without a target instead of keeping the one it has reached.
        st32(self + PC::kTargetPointer, 0u);
        c.call_this(site(3), PathChaserObject_AdvanceToNextPoint, self);
      }
    }
    // Without a first item on the scene object neither mode runs, though the arrival check above
    // has already been made.
    if (creature_first_item(ld32(self + PC::kSceneObject)) != 0) {
      if (ld32(self + PC::kHandle1000) != 0) c.vcall(site(4), self, kPcSlotAttach80);
      if (ld32(self + PC::kHandle1004) != 0) c.vcall(site(5), self, kPcSlotAttach82);
      uint16_t mode = pc_mode(self);
      if (mode == 1) {
        st32(self + PC::kBlendTarget, 0u);
        // A frame that has to fetch a point does not steer; the turn towards it begins on the next
        // frame.
        if (ld32(self + PC::kTargetPointer) == 0)
          c.call_this(site(6), PathChaserObject_AdvanceToNextPoint, self);
        else
          c.call_this(site(7), PathChaserObject_SteerTowards, self, self + PC::kTargetPoint);
        // Three tests stand between patrol and chase, in this order: r lies in the area, the gate
        // timer has run out, and this object wins the group test. The timer is updated only on
        // frames that pass the area test.
        pc_push_point(c, site(8), guest_addr::WorldEntity332270_TestPositionInArea, self, r.addr());
        if ((c.g_eax & 0xFF) != 0) {
          c.icall_this(site(9), guest_addr::CountdownTimer_Update, self + PC::kGate);
          if ((c.g_eax & 0xFF) != 0) {
            // The words are pushed from W down to X, so X ends up at the lowest address and the
            // callee can read the four as one vector.
            c.push(ld32(r + Vec4::kW));
            c.push(ld32(r + Vec4::kZ));
            c.push(ld32(r + Vec4::kY));
            c.push(ld32(r + Vec4::kX));
            c.g_ecx = self;
            c.call(site(10), PathChaserObject_IsNearestInGroup);
            if ((c.g_eax & 0xFF) != 0) {
              c.icall_this(site(11), guest_addr::WorldEntity332270_StoreTargetPoint, self,
                           r.addr());
              // From here on the chase bit makes IsNearestInGroup refuse the other members of the
              // group.
              st16(self + PC::kMode, 2);
              pc_set_flags(self, PC::kPatrolFlag, PC::kChaseFlag);
            }
          }
        }
      } else if (mode == 2) {
        double zero = ldf32(guest_data::FloatZero);
        double one = ldf32(guest_data::FloatOne);
        double d = zero;
        if (ld32(self + PC::kTargetPointer) != 0) {
          c.icall_this(site(12), guest_addr::GameObject_DistanceTo, self, self + PC::kTargetPoint);
          d = c.fpop();
        }
        stf32(self + PC::kBlendTarget, static_cast<float>(d));
        // With no target, or at zero distance, the formula is skipped and the blend target becomes
        // 0 plus FloatOne.
        if (d != 0.0) {
          double v =
              c.fprec(c.fprec(c.fprec_sub(static_cast<double>(ldf32(guest_data::FloatTwenty)), d) +
                              ldf32(guest_data::FloatFour)) *
                      ldf32(guest_data::Float_2F0AA4));
          stf32(self + PC::kBlendTarget, static_cast<float>(v));
          // The value is held between 0 and 1 before FloatOne is added. With FloatOne at 1, -0.2
          // gives 1, 0.35 gives 1.35 and 3 gives 2.
          if (v < 0.0) stf32(self + PC::kBlendTarget, 0.0f);
          if (ldf32(self + PC::kBlendTarget) > one) stf32(self + PC::kBlendTarget, 1.0f);
        }
        stf32(
            self + PC::kBlendTarget,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + PC::kBlendTarget)) + one)));
        c.icall_cdecl(site(13), guest_addr::Object_TouchesActiveCharacter,
                      ld32(self + PC::kSceneObject), scratch.addr());
        // On contact the value from the object's own virtual slot is passed on to the active
        // character.
        if ((c.g_eax & 0xFF) != 0) {
          c.vcall(site(14), self, kPcSlotValue);
          c.icall_this(site(15), guest_addr::Character_InvokeSlot124,
                       ld32(guest_data::ActiveCharacter), c.g_eax);
          stf32(self + PC::kBlendTarget, 1.0f);
          // A blend above 1 is cut at once, where SteerTowards would only bring it down one step
          // per call.
          if (ldf32(self + PC::kBlend) > one) stf32(self + PC::kBlend, 1.0f);
        }
        // The chase target is renewed with r on every frame, so the object follows a moving point.
        c.icall_this(site(16), guest_addr::WorldEntity332270_StoreTargetPoint, self, r.addr());
        pc_push_point(c, site(17), guest_addr::WorldEntity332270_TestPositionInArea, self,
                      r.addr());
        // Clearing the target pointer is how either test asks for the chase to end; the check
        // after both of them acts on it.
        if ((c.g_eax & 0xFF) == 0) st32(self + PC::kTargetPointer, 0u);
        c.push(ld32(r + Vec4::kW));
        c.push(ld32(r + Vec4::kZ));
        c.push(ld32(r + Vec4::kY));
        c.push(ld32(r + Vec4::kX));
        c.g_ecx = self;
        c.call(site(18), PathChaserObject_IsNearestInGroup);
        if ((c.g_eax & 0xFF) == 0) st32(self + PC::kTargetPointer, 0u);
        if (ld32(self + PC::kTargetPointer) == 0) {
          // Patrol resumes at the point after the last one visited, because the chase leaves the
          // point index alone. Mode and flags change back together so that another member can take
          // over.
          c.call_this(site(19), PathChaserObject_AdvanceToNextPoint, self);
          st16(self + PC::kMode, 1);
          pc_set_flags(self, PC::kChaseFlag, PC::kPatrolFlag);
        } else {
          c.call_this(site(20), PathChaserObject_SteerTowards, self, self + PC::kTargetPoint);
        }
      } else {
        // Any mode other than 1 or 2 comes here, including the 0 set by the constructor, and is
        // repeated each frame until the mode changes.
        c.vcall(site(21), self, kPcSlotStart);
      }
    }
  }
  // The event word is cleared after the mode code has run, so anything reading it during this
  // update still sees it.
  st32(self + PC::kEvent, 0u);
  c.g_eax = ld32(self + PC::kState);
  c.ret(0);
}
