// The path patroller's set-up and update, the ResourceNode variants' creator and child switches,
// and the path mover's per-frame update.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Widens the guest float to double so that sums and products stay wider than a float; the callers
// round with c.fprec and narrow to float only at the store.
double late_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Starts a countdown by storing the time left and the present clock as its reference. Both are
// copied as raw words, so the caller passes float bits, not a number.
void late_start(uint32_t timer, uint32_t remaining_word) {
  st32(timer + CountdownTimer::kRemaining, remaining_word);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Turns the follower round. The direction byte is negated (1 becomes 0xFF, and 0xFF becomes 1) and
// the backwards bit in the mode is toggled. The two describe one fact, so they must change
// together.
void late_reverse(uint32_t follower) {
  st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
  st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
}

}  // namespace

// Writes defaults first, then lets the placement record override them, so an object without a
// record still ends with a defined step, speed, flags and blink times.
GUEST_FUNCTION(0x40DD0, PathPatroller_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + PathPatroller::kFollower, 0);
  st32(self + PathPatroller::kStep, 0);
  st32(self + PathPatrollerRun::kTurnSpeed, 0);
  st32(self + PathPatrollerRun::kFlags, 0);
  // Marks both blink times as absent. Later tests compare the raw bits with this marker, not the
  // float value.
  st32(self + PathPatrollerRun::kOnTime, RidePoints::kNoValueBits);
  st32(self + PathPatrollerRun::kOffTime, RidePoints::kNoValueBits);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, rec);
    c.icall_this(site(2), guest_addr::PathPatroller_EnsurePathFollower, self, ld32(rec + LevelPlacement::kParam52), 0u);
    // The follower is read back from the object, not taken from the call's return value, so the
    // call has to store it there.
    uint32_t follower = ld32(self + PathPatroller::kFollower);
    if (follower != 0) {
      for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
        st32(scene + SceneNode::kPosition + part, ld32(follower + PathFollower::kPoint + part));
      }
      // The position words were just overwritten, so the node's world data no longer matches them
      // and is marked stale.
      st8(scene + SceneNode::kWorldValid, 0);
    }
    double zero = late_f(guest_data::FloatZero);
    // A field equal to zero counts as not given, which means a record cannot ask for an explicit
    // zero blink time: the absent marker simply stays. A NaN compares unequal and counts as given.
    auto given = [&](uint32_t off) { return !(late_f(rec + off) == zero); };
    if (given(LevelPlacement::kParam56)) st32(self + PathPatroller::kStep, ld32(rec + LevelPlacement::kParam56));
    if (given(LevelPlacement::kParam60)) late_start(self + PathPatrollerRun::kDelay, ld32(rec + LevelPlacement::kParam60));
    if (given(LevelPlacement::kParam64)) st32(self + PathPatrollerRun::kTurnSpeed, ld32(rec + LevelPlacement::kParam64));
    if (given(PathPatrollerRun::kRecordOn)) st32(self + PathPatrollerRun::kOnTime, ld32(rec + PathPatrollerRun::kRecordOn));
    if (given(PathPatrollerRun::kRecordOff)) {
      st32(self + PathPatrollerRun::kOffTime, ld32(rec + PathPatrollerRun::kRecordOff));
    }
    st32(self + PathPatrollerRun::kFlags, ld32(rec + LevelPlacement::kFlags));
  }
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.vcall(site(4), self, LevelObjectSlots::kSlot37, 0u, 0u);
  st32(self + PathPatrollerRun::kBlinkState, 0);
  // State 0 is the lit phase, so the first countdown uses the on time. Without an on time no timer
  // starts and the update never leaves state 0.
  if (ld32(self + PathPatrollerRun::kOnTime) != RidePoints::kNoValueBits) {
    late_start(self + PathPatrollerRun::kBlink, ld32(self + PathPatrollerRun::kOnTime));
  }
  c.g_eax = 2;
  c.ret(0);
}

// The first attached item is used without a test, as the title does: placed patrollers have one.
GUEST_FUNCTION(0x40F70, PathPatroller_Update) {
  // Blinking and motion are independent here: the blink timer runs even while the start delay
  // still holds the patroller in place.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The list head points at a link inside the attached item, so the link's offset is taken off to
  // reach the item's start.
  uint32_t item = ld32(scene + FirstAttachment::kHead) - FirstAttachment::kNodeOffset;
  uint32_t on = ld32(self + PathPatrollerRun::kOnTime), off = ld32(self + PathPatrollerRun::kOffTime);
  uint32_t state = ld32(self + PathPatrollerRun::kBlinkState);
  // The two phases are joined by else-if on a state read beforehand, so one call makes at most one
  // change. A zero in al means that the countdown has run out.
  if (state == 0 && on != RidePoints::kNoValueBits) {
    c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + PathPatrollerRun::kBlink);
    if (c.al() == 0) {
      // With no off time the timer is not restarted, and the second branch then fails on later
      // calls, so the item stays off for good.
      if (off != RidePoints::kNoValueBits) late_start(self + PathPatrollerRun::kBlink, off);
      st32(self + PathPatrollerRun::kBlinkState, 1);
      // Only bit 0 is changed; the other bits of the byte belong to other uses and are kept.
      st8(item + PathPatrollerRun::kItemActive, static_cast<uint8_t>(ld8(item + PathPatrollerRun::kItemActive) & ~1u));
    }
  } else if (state == 1 && off != RidePoints::kNoValueBits) {
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + PathPatrollerRun::kBlink);
    if (c.al() == 0) {
      if (on != RidePoints::kNoValueBits) late_start(self + PathPatrollerRun::kBlink, on);
      st32(self + PathPatrollerRun::kBlinkState, 0);
      st8(item + PathPatrollerRun::kItemActive, static_cast<uint8_t>(ld8(item + PathPatrollerRun::kItemActive) | 1u));
      st8(item + SceneNode::kWorldValid, 0);
    }
  }
  c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, self + PathPatrollerRun::kDelay);
  if (c.al() == 0) {
    c.icall_this(site(4), guest_addr::PathPatroller_StepPath, self);
    // The turn for this frame is worked out and rounded once, then rounded again after being added
    // to each angle. Merging the two steps could change the stored low bits.
    double d = c.fprec(late_f(guest_data::BaseOverFrameRate) * late_f(self + PathPatrollerRun::kTurnSpeed));
    uint32_t flags = ld32(self + PathPatrollerRun::kFlags);
    for (uint32_t axis = 0; axis < 3; ++axis) {
      // Three consecutive flag bits pick the axes. With flags 0x300 the first two axes turn and
      // the third is left alone.
      if ((flags & (1u << (PathPatrollerRun::kFirstAxisBit + axis))) == 0) continue;
      st8(scene + SceneNode::kWorldValid, 0);
      uint32_t at = scene + SceneNode::kRotation + 4 * axis;
      stf32(at, static_cast<float>(c.fprec(late_f(at) + d)));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x410F0, ResourceNodeVariantC_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectClassSizes::kResourceNodeVariant, 0u);
  uint32_t block = c.g_eax;
  // The constructor runs only on a real block, and a failed allocation returns 0. The result is
  // the block itself, not what the constructor returned.
  if (block != 0) c.icall_this(site(2), guest_addr::ResourceNodeVariantC_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

namespace {

// Shared body of both switches. It sets bit 0 of the scene byte of each loaded child of the right
// kind, then records the switch in the node's own word, even if no child matched.
void variant_switch(GuestContext& c, GuestSite site, bool show) {
  uint32_t self = c.g_ecx;
  for (uint32_t slot = 0; slot < RisingPlatform::kResourceSlots; ++slot) {
    c.icall_this(site(1), guest_addr::ResourceNode_GetChild, self, slot);
    uint32_t child = c.g_eax;
    // Empty slots and children of another kind are skipped without ending the loop, since a later
    // slot may still hold a match.
    if (child == 0 || ld32(child + VariantSwitch::kKindOffset) != VariantSwitch::kChildKind) continue;
    uint32_t obj = ld32(child + VariantSwitch::kObject);
    if (obj == 0) continue;
    uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
    uint8_t active = static_cast<uint8_t>(ld8(scene + VariantSwitch::kSceneActive));
    if (show) {
      st8(scene + VariantSwitch::kSceneActive, static_cast<uint8_t>(active | 1u));
      st8(scene + SceneNode::kWorldValid, 0);
    } else {
      st8(scene + VariantSwitch::kSceneActive, static_cast<uint8_t>(active & ~1u));
    }
  }
  uint32_t clear = show ? VariantSwitch::kClearedByShow : VariantSwitch::kClearedByHide;
  // Clearing comes before setting, and the switched bit is set both ways. For example, 0x1F
  // becomes 0x97 on hide, and a following show makes it 0x87.
  st32(self + ResourceNodeVariant::kWord512, (ld32(self + ResourceNodeVariant::kWord512) & ~clear) | VariantSwitch::kSwitched);
  c.g_eax = VariantSwitch::kStatus;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x41150, ResourceNodeVariant_HideChildren) { variant_switch(c, site, false); }
GUEST_FUNCTION(0x411B0, ResourceNodeVariant_ShowChildren) { variant_switch(c, site, true); }

// State 0 follows the path, kRunningBack returns to the start, and state 1 matches neither branch
// and rests. The height step at the end applies in every state.
GUEST_FUNCTION(0x41210, PathMover_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + PathMover::kActivation);
  if (state == 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + PathMover::kWaitTimer);
    if (c.al() == 0) c.icall_this(site(2), guest_addr::PathMover_FollowPath, self);
    uint32_t placement = ld32(self + PathMover::kPlacementFlags);
    // The activation countdown advances only if the placement allows it and the far end has not
    // been reached; otherwise the mover keeps running.
    if ((placement & PathMover::kCanActivate) != 0 && (ld32(self + PathMover::kStateBits) & PathMover::kAtFarEnd) == 0) {
      c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, self + PathMover::kActivationTimer);
      if (c.al() == 0) {
        // The return flag is shifted down to 0 or 1 and added to 1: placement 0x40 gives state 1
        // (rest), 0xC0 gives state 2 (run back). The new state takes effect on the next call.
        st32(self + PathMover::kActivation, 1 + ((placement & PathMoverRun::kReturnAfter) >> PathMoverRun::kReturnShift));
      }
    }
  } else if (state == PathMover::kRunningBack) {
    uint32_t follower = ld32(self + PathMover::kFollower);
    if (follower != 0) {
      // Reverses only on the first returning frame; later frames find the direction already
      // reversed and must not flip it again.
      if (ld8(follower + PathFollower::kDirection) != PathFollower::kReverse) late_reverse(follower);
      uint32_t asset = ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
      uint32_t step_bit = (ld32(asset + PathPatroller::kAssetFlags) & PathPatroller::kAssetStepBit) != 0 ? 1u : 0u;
      c.icall_this(site(4), guest_addr::PathFollower_Advance, follower, PathMoverRun::kReturnStepBits, step_bit);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
        st32(scene + SceneNode::kPosition + part, ld32(follower + PathFollower::kPoint + part));
      }
      st8(scene + SceneNode::kWorldValid, 0);
      // Checked after the move and the position copy, so the scene node already sits at the final
      // point when the mover comes to rest.
      c.icall_this(site(5), guest_addr::PathFollower_AtStart, follower);
      if (c.g_eax != 0) {
        st32(self + PathMover::kActivation, 1);
        // Restores the forward direction for a later run.
        late_reverse(follower);
      }
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + FirstAttachment::kHead);
  // The second test catches a head whose item address would be zero. Either way the call returns
  // -1 and skips the height step, though path movement has already happened.
  if (head == 0 || head - FirstAttachment::kNodeOffset == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0 && (ld32(node + LevelPlacement::kFlags) & PathMoverRun::kHeightOn) != 0) {
    uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
    uint32_t direction = ld32(self + PathMoverRun::kHeightDirection);
    // The limit is tested before the step, so the height can pass it by less than one step: with
    // limit 2.0 and step 0.5, 1.75 goes to 2.25 and then rests.
    if (direction == 0 && late_f(y_at) < late_f(guest_data::Float_2F8EBC)) {
      stf32(y_at, static_cast<float>(c.fprec(late_f(y_at) + late_f(guest_data::FloatTenth))));
      st8(scene + SceneNode::kWorldValid, 0);
    } else if (direction == 1 && late_f(y_at) > late_f(guest_data::RaisedPointHeight)) {
      stf32(y_at, static_cast<float>(c.fprec(late_f(y_at) - late_f(guest_data::FloatTenth))));
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
