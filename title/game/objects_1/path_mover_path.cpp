// The path mover's creator, set-up, point wait times and path step.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Creates a path mover, sets it up from its placement record and moves it along its path one step
// at a time. Set-up derives the speed and attaches the follower; the path step advances that
// follower, asks for the wait time of a point it reached, starts the wait timer and copies the
// follower's point to the scene object. Set-up has to come before the first step, because it fills
// the follower and speed that the step uses.
void mover_start(uint32_t timer, uint32_t remaining_word) {
  st32(timer + CountdownTimer::kRemaining, remaining_word);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Goes from follower to item to asset without testing either pointer, so callers check the
// follower first.
uint32_t mover_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
}

}  // namespace

// Returns 0 in EAX when the allocation fails. The vtable is stored after the base constructor so
// that the mover's own table is the one that stays.
GUEST_FUNCTION(0x3F6F0, PathMover_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectClassSizes::kPathMover, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::SegmentObject_Construct, block);
    st32(block, guest_data::PathMover_vtable);
    mover_start(block + PathMover::kWaitTimer, 0);
    mover_start(block + PathMover::kActivationTimer, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

// Shares the creator's context, so the new block in EAX and the return to the caller both come
// from it.
GUEST_FUNCTION(0x3F790, PathMover_CreateJump) { PathMover_Create(); }

// Ends in the plain game object's set-up (listed as the segment object's reset), whose EAX it
// returns.
GUEST_FUNCTION(0x3F7A0, PathMover_Setup) {
  uint32_t self = c.g_ecx;
  // Cleared before the attach below, which would otherwise take a leftover pointer for an existing
  // follower and return it.
  st32(self + PathMover::kFollower, 0);
  st32(self + PathMover::kSpeed, 0);
  st32(self + PathMover::kWaitTimer, 0);
  st32(self + PathMover::kActivation, 0);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    uint32_t flags = ld32(node + LevelPlacement::kFlags);
    st32(self + PathMover::kPlacementFlags, flags);
    // A mover already at the far end keeps activation state 0, even if its flags allow activation.
    if ((flags & PathMover::kCanActivate) != 0 && (ld32(self + PathMover::kStateBits) & PathMover::kAtFarEnd) == 0) {
      st32(self + PathMover::kActivation, 1);
    }
    stf32(self + PathMover::kSpeed,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0A98)) *
                                     static_cast<double>(ldf32(node + LevelPlacement::kParam56)))));
    c.icall_this(site(1), guest_addr::PathMover_AttachPathFollower, self, ld32(node + LevelPlacement::kParam52), 0u);
  }
  c.vcall(site(2), self, LevelObjectSlots::kSlot37, 1u, 0u);
  // ECX is loaded again because the calls above may have changed it. The jump does not come back,
  // so the target returns to this method's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::SegmentObject_ResetFromPlacement);
}

// The result is left on the floating-point stack, so each caller must pop it. Without a follower
// or a point table it is zero.
GUEST_FUNCTION(0x3F830, PathMover_GetPointWaitTime) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t follower = ld32(self + PathMover::kFollower);
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  if (follower == 0 || ld32(mover_asset(follower) + PointListAsset::kTableOffset) == 0) {
    c.fpush(zero);
    c.ret(4);
    return;
  }
  uint32_t asset = mover_asset(follower);
  uint32_t entry = guest_self_relative(asset + PointListAsset::kTableOffset) + index * PointListAsset::kPointSize;
  // Unit 1 counts in sixtieths, so a count of 90 gives 1.5; with another unit the count is used as
  // it is.
  double divisor = ld16(entry + PathMoverPath::kEntryWaitUnit) == 1 ? PathMoverPath::kSixtieths : 1.0;
  double own = c.fprec(static_cast<double>(ld16(entry + PathMoverPath::kEntryWaitCount)) / divisor);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t last = ld32(asset + PathIds::kAssetCount) - 1;
  uint32_t override_at = 0;
  // On a path of 5 points, index 0 takes the first override and index 4 the last. A path with one
  // point takes the first, as index 0 is tested first. An override of zero keeps the point's own
  // time.
  if (index == 0) {
    override_at = node + PathMoverPath::kRecordFirstWait;
  } else if (index == last) {
    override_at = node + PathMoverPath::kRecordLastWait;
  }
  if (override_at != 0 && !(static_cast<double>(ldf32(override_at)) == zero)) {
    c.fpush(x87_load_f32(override_at));
  } else {
    c.fpush(own);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x3F920, PathMover_FollowPath) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + PathMover::kFollower);
  // Read before the advance, which can change the index; the comparison below needs both values.
  uint32_t old = ld32(follower + PathFollower::kIndex);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t flags = ld32(node + LevelPlacement::kFlags);
  if ((flags & PathMoverPath::kRunWhileEnabled) != 0) {
    uint32_t state = ld32(self + PathMover::kStateBits);
    // The enabled bit latches: once the switch has set it, a switch at zero clears it only if the
    // flags ask for that. While it is clear, the mover stays where it is.
    if (ld32(self + PathMover::kSwitch) != 0) {
      st32(self + PathMover::kStateBits, state | PathMoverPath::kEnabled);
    } else if ((flags & PathMoverPath::kSwitchOffDisables) != 0) {
      st32(self + PathMover::kStateBits, state & ~PathMoverPath::kEnabled);
    }
    if ((ld32(self + PathMover::kStateBits) & PathMoverPath::kEnabled) == 0) {
      c.ret(0);
      return;
    }
  }
  if (follower == 0) {
    c.ret(0);
    return;
  }
  uint32_t asset = mover_asset(follower);
  uint32_t step_bit = (ld32(asset + PathPatroller::kAssetFlags) & PathPatroller::kAssetStepBit) != 0 ? 1u : 0u;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, ld32(self + PathMover::kSpeed), step_bit);
  uint32_t last = ld32(asset + PathIds::kAssetCount) - 1;
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() == 0) {
    uint32_t now = ld32(follower + PathFollower::kIndex);
    // The reached point depends on direction: going from index 2 to 3 forwards reaches point 3,
    // and going from 3 to 2 in reverse also reaches point 3, the old index.
    uint32_t i = ld8(follower + PathFollower::kDirection) != PathFollower::kReverse ? now : old;
    // Leaving the last point, such as 4 to 3 on a path of 5, does not count as reaching it again.
    if (old != now && old != last) {
      c.call_this(site(3), PathMover_GetPointWaitTime, self, i);
      float t = static_cast<float>(c.fpop());
      if (!(static_cast<double>(t) == zero)) {
        c.icall_this(site(4), guest_addr::PathFollower_SetPoint, follower, i);
        // Puts back the index the advance produced, since in reverse the follower was just set to
        // the old point.
        st32(follower + PathFollower::kIndex, now);
        stf32(self + PathMover::kWaitTimer + CountdownTimer::kRemaining, t);
        st32(self + PathMover::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      }
    }
  } else {
    // The end reached may be either one: index 0 means the first point, any other index the last.
    // The timer is written even when the wait is zero.
    uint32_t at = ld32(follower + PathFollower::kIndex) == 0 ? 0u : last;
    c.call_this(site(5), PathMover_GetPointWaitTime, self, at);
    stf32(self + PathMover::kWaitTimer + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
    st32(self + PathMover::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    if ((flags & PathMoverPath::kReverseAtEnds) != 0) {
      // Mode bit and direction flip as a pair, so the next step heads back; 0xFF becomes 1 and 1
      // becomes 0xFF.
      st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
      st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(scene + SceneNode::kPosition + part, ld32(follower + PathFollower::kPoint + part));
  }
  // Cleared once the position has changed, so that world data made from the old position no longer
  // counts as valid.
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}
