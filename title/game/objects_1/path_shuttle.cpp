// The path shuttle's creator, set-up and per-frame update: the run toward a cruising speed with a
// companion kept alive, the slow-down, and the return to the first point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Widened to double so that rounding happens only where `c.fprec` or a store to a float asks for
// it.
double shuttle_run_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

void shuttle_copy4(uint32_t to, uint32_t from) {
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(to + part, ld32(from + part));
}

// Runs the follower in `direction` (1 forwards, 255 backwards).
void shuttle_face(uint32_t follower, uint8_t direction) {
  // Flips only on a mismatch, so it can be called every frame without turning the follower back
  // and forth.
  if (ld8(follower + PathFollower::kDirection) != direction) {
    st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
    st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
  }
}

// speed += (goal - speed) x F.
void shuttle_ease(GuestContext& c, uint32_t self, uint32_t goal_at) {
  uint32_t speed_at = self + PathShuttle::kSpeed;
  double speed = shuttle_run_f(speed_at);
  // Each step is rounded by itself and the result is stored as a float, so regrouping the sum
  // could change the last bits. With a factor of 0.01 and a goal of 10, a speed of 0 goes to 0.1
  // and then to about 0.199: it nears the goal by ever smaller steps.
  stf32(speed_at, static_cast<float>(c.fprec(
                      speed + c.fprec(c.fprec(shuttle_run_f(goal_at) - speed) * shuttle_run_f(guest_data::FloatHundredth)))));
}

}  // namespace

// Returns the new shuttle in EAX, or 0 when the allocation fails, in which case nothing is
// constructed.
GUEST_FUNCTION(0x3FAE0, PathShuttle_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectClassSizes::kPathShuttle, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
    // Written after the base constructor has run, so that the shuttle's own table is the one left
    // in place.
    st32(block, guest_data::PathShuttle_vtable);
    st32(block + PathShuttle::kTimer + CountdownTimer::kRemaining, 0);
    // The timer starts with nothing remaining and the present clock, so its first tick does not
    // measure from an undefined time.
    st32(block + PathShuttle::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = block;
  c.ret(0);
}

// Runs the creator in the same guest frame; the creator does the return, so there must be no
// second `c.ret` here.
GUEST_FUNCTION(0x3FB60, PathShuttle_CreateJump) { PathShuttle_Create(); }

// An object with a scene object must have a placement record; the record is read without a test
// once the scene object is there, as the title does.
GUEST_FUNCTION(0x3FB70, PathShuttle_Setup) {
  uint32_t self = c.g_ecx;
  // These defaults come before the scene test, so an object without a scene object has them too.
  // The pivot keeps the position from before the follower's point replaces it further down.
  st32(self + CarriedChildren::kShuttleSlots, 0);
  shuttle_copy4(self + CarriedChildren::kShuttlePivot, self + PathShuttle::kPosition);
  st32(self + PathShuttleRun::kCompanionType, PathShuttleRun::kDefaultCompanion);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0) {
    if (rec != 0) {
      c.icall_this(site(1), guest_addr::CreateModelForObject, scene, rec);
      shuttle_copy4(scene + SceneNode::kRotation, rec + ResourceNode::kRotation);
      st32(scene + SceneNode::kRotation + Vec4::kW, 0);
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // The return speed falls back to the cruising value when its own parameter is zero: with
    // parameters 52 = 6 and 68 = 0 both speeds are 6, with 68 = 2 the return runs at 2.
    bool no_return_speed = shuttle_run_f(rec + LevelPlacement::kParam68) == shuttle_run_f(guest_data::FloatZero);
    st32(self + PathShuttleRun::kReturnSpeed,
         ld32(rec + (no_return_speed ? LevelPlacement::kParam52 : LevelPlacement::kParam68)));
    uint32_t flags = ld32(rec + LevelPlacement::kFlags);
    // The three flags tested inside count only when this one is set as well.
    if ((flags & RideSetup::kTimedValues) != 0) {
      if ((flags & RideSetup::kTimedValuesOn) != 0) {
        uint32_t third = (flags & RideSetup::kTimedValuesThird) != 0 ? ld32(rec + LevelPlacement::kParam60) : 0u;
        c.icall_this(site(2), guest_addr::Object_StartTimedValues, self, ld32(rec + LevelPlacement::kParam64),
                     ld32(rec + LevelPlacement::kParam56), third);
      }
      if ((flags & RideSetup::kFlag1000) != 0) {
        st16(self + RideSetup::kFlags560, static_cast<uint16_t>(ld16(self + RideSetup::kFlags560) | RideSetup::kBit1000));
        st32(self + RideSetup::kState956, ld32(self + RideSetup::kState956) | RideSetup::kBit1000);
      }
      // The flag that supplies the third timed value also permits the return run: the update tests
      // this bit before it enters run state 1.
      if ((flags & RideSetup::kTimedValuesThird) != 0) {
        st8(self + RideSetup::kFlags560, static_cast<uint8_t>(ld8(self + RideSetup::kFlags560) | RideSetup::kReturnAllowed));
      }
    }
    // Takes over only the bits inside the mask and keeps those already set. The loop choice below
    // reads the merged field, so it must come after this.
    st16(self + PathShuttle::kEndBehaviour,
         static_cast<uint16_t>(ld16(self + PathShuttle::kEndBehaviour) | (flags & RideSetup::kHalfBits)));
    uint32_t loop = (ld8(self + PathShuttle::kEndBehaviour) & RideSetup::kFollowerFlag) != 0 ? 1u : 0u;
    c.icall_this(site(3), guest_addr::HandleTimedObject_CreatePathFollower, self,
                 ld32(rec + PathShuttleRun::kRecordPath), loop, 0u);
    uint32_t follower = ld32(self + PathShuttle::kFollower);
    // Puts the shuttle on the path when a follower was made; otherwise the position stays as it
    // was.
    if (follower != 0) shuttle_copy4(self + PathShuttle::kPosition, follower + PathFollower::kPoint);
    // Replaces the default companion type set at the start, which therefore remains only for
    // objects without a scene object.
    st32(self + PathShuttleRun::kCompanionType, ld32(rec + PathShuttleRun::kRecordCompanion));
    st32(self + CarriedChildren::kShuttleSlots, ld32(rec + PathShuttleRun::kRecordCarry));
    st32(self + PathShuttleRun::kCruise, ld32(rec + LevelPlacement::kParam52));
  }
  c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               OwnedTimerObject::kGroupMask);
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 1u);
  st32(self + PathShuttle::kSpeed, 0);
  st32(self + PathShuttle::kRunState, 0);
  c.vcall(site(6), self, LevelObjectSlots::kSlot37, 1u, 0.0f);
  // Comes after the position and rotation have been set, so the snapshot holds the starting place.
  c.icall_this(site(7), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(8), guest_addr::PathShuttle_CarryChildren, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x3FD70, PathShuttle_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Without the link the whole frame is skipped and the result is -1 instead of the usual 2.
  if (ld32(scene + PathShuttleRun::kLink) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  // The rider check can start the timer or set run state 1. It stands before the timer tick and
  // the state read below, so either change already counts in this frame.
  if ((ld32(self + PathShuttle::kBaseFlags952) & PathShuttle::kHeld) != 0) {
    c.icall_this(site(4), guest_addr::PathShuttle_CheckRider, self);
  }
  uint32_t timer = self + PathShuttle::kTimer;
  c.icall_this(site(5), guest_addr::CountdownTimer_TickRunning, timer);
  // While the timer runs, the speed eases toward cruising and the companion is looked after,
  // whatever the run state is.
  if (c.al() != 0) {
    shuttle_ease(c, self, self + PathShuttleRun::kCruise);
    // Looked up by id every frame instead of through a kept pointer, so a companion that has gone
    // is noticed and a new one spawned.
    c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + PathShuttleRun::kCompanionId), 0u);
    uint32_t companion = c.g_eax;
    if (companion == 0) {
      // The list head points at a node inside the item, so the node's offset is taken off to get
      // the start of the item.
      uint32_t item = ld32(scene + FirstAttachment::kHead) - FirstAttachment::kNodeOffset;
      uint32_t pos = scene + SceneNode::kPosition;
      c.icall_cdecl(site(7), guest_addr::SpawnAtPosition, ld32(item + FirstAttachment::kPackageRef),
                    ld32(self + PathShuttleRun::kCompanionType), ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                    ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, PathShuttleRun::kSpawnScale);
      // If spawning fails the old id stays, and the next frame with a running timer looks and
      // tries again.
      if (c.g_eax != 0) st32(self + PathShuttleRun::kCompanionId, ld32(c.g_eax + RegisteredObject::kSerialId));
    } else {
      st32(companion + PathShuttleRun::kCompanionFlags,
           ld32(companion + PathShuttleRun::kCompanionFlags) | PathShuttleRun::kCompanionMark);
    }
  }
  uint32_t follower = ld32(self + PathShuttle::kFollower);
  // Read once, so one branch runs per frame: a change to state 1 below takes effect in the next
  // update.
  uint32_t state = ld32(self + PathShuttle::kRunState);
  uint32_t speed_at = self + PathShuttle::kSpeed;
  double zero = shuttle_run_f(guest_data::FloatZero);
  if (state == 0) {
    shuttle_face(follower, PathFollower::kForward);
    c.vcall(site(8), self, LevelObjectSlots::kPathStep);
    // The same timer is ticked a second time in this state, and this second result decides about
    // slowing down.
    c.icall_this(site(9), guest_addr::CountdownTimer_TickRunning, timer);
    if (c.al() == 0) {
      // The loss per frame is scaled by the frame rate factor: with a factor of 2 and a hundredth
      // of 0.01 the speed drops by 0.02. Below zero it is set to exactly 0.
      stf32(speed_at, static_cast<float>(c.fprec(shuttle_run_f(speed_at) -
                                                 c.fprec(shuttle_run_f(guest_data::BaseOverFrameRate) *
                                                         shuttle_run_f(guest_data::FloatHundredth)))));
      if (shuttle_run_f(speed_at) <= zero) {
        stf32(speed_at, 0.0f);
        // A stopped shuttle goes back only if it has left the start and the return is allowed;
        // otherwise it stays in state 0 and waits.
        if (!(shuttle_run_f(follower + PathFollower::kDistance) == zero) &&
            (ld8(self + RideSetup::kFlags560) & RideSetup::kReturnAllowed) != 0) {
          st32(self + PathShuttle::kRunState, 1);
        }
      }
    }
  } else if (state == 1) {
    shuttle_face(follower, PathFollower::kReverse);
    shuttle_ease(c, self, self + PathShuttleRun::kReturnSpeed);
    c.vcall(site(10), self, LevelObjectSlots::kPathStep);
    c.icall_this(site(11), guest_addr::PathFollower_AtEnd, follower);
    // Reaching an end is not enough: the index must be 0, so an end reported at another point does
    // not finish the return.
    if (c.al() != 0 && ld32(follower + PathFollower::kIndex) == 0) {
      // Sent before the state, direction and speed are reset, so a listener that looks at the
      // shuttle still finds it in run state 1.
      c.icall_this(site(12), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                   PathShuttleRun::kBackMessage, 0u);
      st32(self + PathShuttle::kRunState, 0);
      // From reverse this gives forwards, 255 to 1. State 0 checks the direction again before its
      // next path step.
      st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
      st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
      st32(speed_at, 0);
    }
    shuttle_copy4(self + PathShuttle::kPosition, follower + PathFollower::kPoint);
  }
  // The shuttle moves first and its children are carried afterwards, so they follow the place
  // reached in this frame.
  c.icall_this(site(13), guest_addr::TimedObject_MoveAndCarry, self);
  c.icall_this(site(14), guest_addr::PathShuttle_CarryChildren, self);
  c.g_eax = 2;
  c.ret(0);
}
