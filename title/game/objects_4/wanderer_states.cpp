// The wandering objects' own state entries (pause, walk), a point wanderer's choice of its next
// point and its two handlers of the state event.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

float largest_float() { return std::bit_cast<float>(RegisteredObject::kFarthestBits); }

void or_word(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }
void clear_word(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) & ~bits); }

uint32_t random_int(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

}  // namespace

// (duration, returnState): state 6 for duration, then returnState; the pause animation starts
// from its beginning.
GUEST_FUNCTION(0x5AB90, WanderingBehaviourObject_EnterPause) {
  uint32_t self = c.g_ecx;
  float duration = c.arg_f32(0);
  uint32_t return_state = c.arg(1);
  st32(self + WanderingBehaviourObject::kWanderFlags,
       duration == ldf32(guest_data::FloatZero) ? WanderingBehaviourObject::kYawFollowsMovement : 0u);
  stf32(self + BehaviourObject::kStateParam, duration);
  st32(self + BehaviourObject::kReturnState, return_state);
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, WanderStates::kPauseAnimation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + GameObject::kBehaviourState, WanderStates::kPause);
  c.ret(8);
}

// (state): the walk animation (kept when it already plays) and the given state.
GUEST_FUNCTION(0x5AC10, WanderingBehaviourObject_EnterState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  st32(self + GameObject::kEventId, 0);
  st32(self + BehaviourObject::kStateParam, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, WanderStates::kWalkAnimation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kYawFollowsMovement);
  st32(self + GameObject::kBehaviourState, state);
  c.ret(4);
}

// The next point of the list, in order or at random (never the current one nor the one below it),
// becomes the target point; the best distance starts again from the largest float.
GUEST_FUNCTION(0x5BA70, PointWanderer_PickNextPoint) {
  uint32_t self = c.g_ecx;
  uint32_t list = ld32(self + PointWanderer::kPointList);
  uint32_t item = ld32(list + AssetRef::kItem);
  int32_t n = lds32(ld32(item + AssetRefCacheItem::kAsset) + AssetRecord::kPointCount);
  int32_t index = lds32(self + PointWanderer::kPointIndex);
  if ((ld32(self + GameObject::kWord952) & WanderStates::kPickAtRandom) == 0) {
    index += 1;
    if (index >= n) index = 0;
  } else {
    uint32_t span = static_cast<uint32_t>(n - 2);
    uint32_t r = span == 0 ? 0 : random_int(c, site(1)) % span;
    int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(index) + r + 1);
    // An empty list would divide by zero here: it takes index 0 instead.
    index = n == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(sum) % n);
  }
  st32(self + PointWanderer::kPointIndex, static_cast<uint32_t>(index));
  {
    GuestLocal point(c, 16);
    c.vcall(site(2), list, WanderStates::kSlotListPoint, point.addr(), static_cast<uint32_t>(index));
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{c.g_eax});
  }
  stf32(self + BehaviourBestDistance::kOffset, largest_float());
  c.ret(0);
}

// On the state event: leave the pause for the state it remembers (walk back, idle or react);
// any other event goes to the class's ordinary handling.
GUEST_FUNCTION(0x5BB30, PointWanderer_OnStateEvent) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kEventId) != WanderStates::kStateEvent) {
    uint32_t target = ld32(ld32(self) + 4 * WanderStates::kSlotEventDefault);
    c.g_ecx = self;
    c.ijump(target);
    return;
  }
  uint32_t back = ld32(self + BehaviourObject::kReturnState);
  uint32_t flags = self + BehaviourObject::kFlags;
  if (back == WanderStates::kWalkBack) {
    c.call_this(site(1), WanderingBehaviourObject_EnterState, self, WanderStates::kWalkBack);
  } else if (back == WanderStates::kIdle) {
    c.icall_this(site(2), guest_addr::PointWanderer_IsCharacterInNearRange, self);
    if (c.al() != 0) {
      uint32_t r = random_int(c, site(3)) % 100u;
      c.icall_this(site(4), guest_addr::BehaviourObject_EnterState12, self,
                   r < WanderStates::kReactChancePercent ? 1.0f : 2.0f);
      or_word(flags, WanderStates::kCharacterNear);
    } else {
      c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, largest_float(), 0u);
      clear_word(flags, WanderStates::kCharacterNear);
    }
  } else {
    c.icall_this(site(6), guest_addr::PointWanderer_IsCharacterInFarRange, self);
    if (c.al() != 0) {
      c.icall_this(site(7), guest_addr::BehaviourObject_EnterState12, self, 3.0f);
    } else {
      c.call_this(site(8), WanderingBehaviourObject_EnterState, self, WanderStates::kWalk);
    }
  }
  c.ret(0);
}

// (unused): the ordinary handling first; on the state event, react to a character inside the
// area, or keep walking while the target point comes closer, or pause when it does not.
GUEST_FUNCTION(0x5BBF0, PointWanderer_CheckProgress) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, WanderStates::kSlotEventDefault);
  uint32_t r = c.g_eax;
  if ((r & WanderStates::kEventResultClearsFollow) != 0) {
    clear_word(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kYawFollowsMovement);
  }
  if (ld32(self + GameObject::kEventId) != WanderStates::kStateEvent) {
    c.g_eax = r;
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  bool react = false;
  c.vcall(site(2), self, WanderStates::kSlotShouldReact, 1u);
  if (c.al() != 0) {
    c.icall_this(site(3), guest_addr::TestActiveCharacterAgainstRecord, ld32(self + PointWanderer::kAreaRef));
    react = c.al() != 0;
  }
  if (react) {
    c.icall_cdecl(site(4), guest_addr::FlatDistanceFromActiveCharacter, scene + SceneNode::kPosition);
    double d = c.fpop();
    or_word(self + BehaviourObject::kFlags, WanderStates::kCharacterNear);
    if (d <= static_cast<double>(ldf32(self + PointWanderer::kNearRangeSq))) {
      c.call_this(site(5), WanderingBehaviourObject_EnterPause, self, 1.0f, WanderStates::kReact);
    } else {
      or_word(self + BehaviourObject::kFlags, WanderStates::kCharacterNear);
      or_word(self + WanderingBehaviourObject::kWanderFlags, WanderingBehaviourObject::kYawFollowsMovement);
      st32(self + GameObject::kBehaviourState, WanderStates::kWalk);
    }
  } else {
    uint32_t p = scene + SceneNode::kPosition;
    uint32_t t = self + GameObject::kTargetPoint;
    double dx = c.fprec(static_cast<double>(ldf32(p + Vec4::kX)) - static_cast<double>(ldf32(t + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(p + Vec4::kZ)) - static_cast<double>(ldf32(t + Vec4::kZ)));
    double d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    if (d2 < static_cast<double>(ldf32(self + BehaviourBestDistance::kOffset))) {
      stf32(self + BehaviourBestDistance::kOffset, static_cast<float>(d2));
    } else {
      c.call_this(site(6), WanderingBehaviourObject_EnterPause, self, 1.0f, WanderStates::kIdle);
    }
  }
  st32(self + GameObject::kEventId, 0);
  c.ret(4);
}
