// The ride platform's set-up from its placement (path, turn, saved state, start at the rider),
// the set-up that moves it to a dock point, and its per-frame update.
//
// Frame of the set-up, shared with its two further entries: [ESP] the caller's ESI, then its EBP,
// then its EBX (cleared for the body), then the return address. The second entry is reached with
// EBX saved (and cleared), the third with EBP saved as well.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/game_state/small_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {

// Offsets of the four words of a vector, used for copying positions and rotations whole.
const uint32_t kSetupParts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// Widens to double, so that sums and products are rounded to float only when they are stored.
double setup_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Copies the words as integers, which keeps the float bits exactly as they are.
void setup_copy4(uint32_t to, uint32_t from) {
  for (uint32_t part : kSetupParts) st32(to + part, ld32(from + part));
}

// Sets the remaining time together with the clock reading it counts from. The time is taken as a
// raw word, so a float from the placement record passes through without conversion.
void setup_start(uint32_t timer, uint32_t remaining_word) {
  st32(timer + CountdownTimer::kRemaining, remaining_word);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Follows follower, item and asset without null checks, so the follower must exist. Points are
// numbered from 0: a count of 5 makes 4 the last index.
uint32_t setup_point_count(uint32_t follower) {
  return ld32(ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset) + PathIds::kAssetCount);
}

// The body, with the frame of the header comment in place; restores ESI, EBP and EBX and returns.
void ride_setup_body(GuestContext& c, GuestSite site) {
  uint32_t self = c.g_ecx;
  // ESI is pushed last and so popped first at the end. The entries must already have dealt with
  // EBX and EBP.
  c.push(c.g_esi);
  // A record value equal to this one counts as not given, and the default written below then
  // stays.
  double marker = setup_f(guest_data::FloatZero);
  st32(self + RidePlatform::kFollower, 0);
  st32(self + RidePlatform::kSpeed, 0);
  st32(self + RidePlatform::kPauseTimer, 0);
  st32(self + RidePlatform::kLinkFlags, 0);
  st32(self + RidePlatform::kReady, 0);
  stf32(self + RidePlatform::kTurnSign, 1.0f);
  st32(self + RidePlatform::kTurnSpeed, RideSetup::kTurnSpeedBits);
  st32(self + RidePlatform::kCurrentTarget, 0);
  st32(self + RidePlatform::kTurnTarget, 0);
  st32(self + RidePlatform::kTurnAngle, 0);
  // Saves the carry position as it was on entry, before the path follower's point replaces it
  // further down.
  setup_copy4(self + RidePlatform::kCarryCopy, self + RidePlatform::kCarryPosition);
  st32(self + RidePlatform::kPauseBack, 0);
  st32(self + RidePlatform::kPauseOut, 0);
  st32(self + RidePlatform::kTriggerSound, RidePlatformBits::kNoSoundA);
  st8(self + RidePlatform::kByte1276, 0);
  st32(self + RidePlatform::kWord1292, 0);
  st32(self + RidePlatform::kMarkerId, 0xFFFFFFFFu);
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  // Reads through rec only when called, so it may be defined ahead of the null test. Negative zero
  // compares equal to zero and counts as not given; a NaN counts as given.
  auto given = [&](uint32_t off) { return !(setup_f(rec + off) == marker); };
  if (rec != 0) {
    st32(self + RidePlatform::kTriggerSound, ld32(rec + LevelPlacement::kParam80));
    if (given(LevelPlacement::kParam56)) st32(self + RidePlatform::kSpeed, ld32(rec + LevelPlacement::kParam56));
    if (given(LevelPlacement::kParam68)) {
      // The raw value is stored first and replaced by radians unless it equals minus one. So -1
      // stays -1, while 90 becomes about 1.5708.
      st32(self + RidePlatform::kTurnTarget, ld32(rec + LevelPlacement::kParam68));
      if (!(setup_f(rec + LevelPlacement::kParam68) == setup_f(guest_data::FloatMinusOne))) {
        stf32(self + RidePlatform::kTurnTarget,
              static_cast<float>(c.fprec(setup_f(guest_data::FloatDegreesToRadians) *
                                         setup_f(rec + LevelPlacement::kParam68))));
      }
    }
    st32(self + RidePlatform::kCurrentTarget, ld32(self + RidePlatform::kTurnTarget));
    // Sets both the pause length and the running timer. If a path follower turns up later, both
    // are set back to 0.
    if (given(LevelPlacement::kParam60)) {
      st32(self + RidePlatform::kPauseBack, ld32(rec + LevelPlacement::kParam60));
      setup_start(self + RidePlatform::kTurnPauseTimer, ld32(rec + LevelPlacement::kParam60));
    }
    if (given(LevelPlacement::kParam64)) st32(self + RidePlatform::kPauseOut, ld32(rec + LevelPlacement::kParam64));
    if (given(LevelPlacement::kParam72)) st32(self + RidePlatform::kTurnSpeed, ld32(rec + LevelPlacement::kParam72));
    st32(self + RidePlatform::kTurnAxes, ld32(rec + LevelPlacement::kParam76));
    st32(self + RidePlatform::kPlacementFlags, ld32(rec + LevelPlacement::kFlags));
    // Ready at 1 holds the platform in the frame update until a start clears it. Without this flag
    // it stays 0 and the platform may move from its first frame.
    if ((ld32(rec + LevelPlacement::kFlags) & RideSetup::kWaitsForRider) != 0) st32(self + RidePlatform::kReady, 1);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    if (rec != 0) {
      c.icall_this(site(2), guest_addr::CreateModelForObject, scene, rec);
      setup_copy4(scene + SceneNode::kRotation, rec + ResourceNode::kRotation);
      // The record's fourth rotation word is not kept.
      st32(scene + SceneNode::kRotation + Vec4::kW, 0);
      // Cleared after each direct write to the node's rotation or position, so that world data
      // worked out from the old values is not taken as current.
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // Without a record these read guest memory near 0, as the title does; placed platforms have one.
    uint32_t flags = ld32(rec + LevelPlacement::kFlags);
    if ((flags & RideSetup::kTimedValues) != 0) {
      if ((flags & RideSetup::kTimedValuesOn) != 0) {
        // The same record fields that were read above as speed and pauses serve here as arguments
        // of the timed values. The third is passed as 0 unless its flag is set.
        uint32_t third = (flags & RideSetup::kTimedValuesThird) != 0 ? ld32(rec + LevelPlacement::kParam60) : 0u;
        c.icall_this(site(3), guest_addr::Object_StartTimedValues, self, ld32(rec + LevelPlacement::kParam64),
                     ld32(rec + LevelPlacement::kParam56), third);
      }
      if ((flags & RideSetup::kFlag1000) != 0) {
        // The bit is kept in two places, a 16-bit flag field and a state word, and both are set
        // together.
        st16(self + RideSetup::kFlags560, static_cast<uint16_t>(ld16(self + RideSetup::kFlags560) | RideSetup::kBit1000));
        st32(self + RideSetup::kState956, ld32(self + RideSetup::kState956) | RideSetup::kBit1000);
      }
      if ((flags & RideSetup::kTimedValuesThird) != 0) {
        st8(self + RideSetup::kFlags560, static_cast<uint8_t>(ld8(self + RideSetup::kFlags560) | RideSetup::kReturnAllowed));
      }
    }
    // ORs the masked placement flags into the field, so bits that were already set survive. The
    // follower flag is then tested on the merged value, not on the placement alone.
    st16(self + RideSetup::kEndBehaviour,
         static_cast<uint16_t>(ld16(self + RideSetup::kEndBehaviour) | (ld32(rec + LevelPlacement::kFlags) & RideSetup::kHalfBits)));
    uint32_t follower_flags = (ld16(self + RideSetup::kEndBehaviour) & RideSetup::kFollowerFlag) != 0 ? 1u : 0u;
    c.icall_this(site(4), guest_addr::RidePlatform_EnsurePathFollower, self, ld32(rec + LevelPlacement::kParam52),
                 follower_flags);
    // Read back after the call because it was cleared at the start. It may still be 0, so the code
    // below tests for a follower before using it.
    uint32_t f = ld32(self + RidePlatform::kFollower);
    if (f != 0) setup_copy4(self + RidePlatform::kCarryPosition, f + PathFollower::kPoint);
    c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 OwnedTimerObject::kGroupMask);
  }
  c.icall_this(site(6), guest_addr::GameObject_SetFlags, self, 1u);
  uint32_t follower = ld32(self + RidePlatform::kFollower);
  uint32_t saved = ld32(self + RidePlatform::kSavedBits);
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  // This saved bit marks a platform that was already set off. It no longer waits for a rider, its
  // trigger sound is dropped, and it is put at the last point of its path unless the placement
  // says to stay.
  if ((saved & RidePlatformBits::kSoundPlayed) != 0) {
    st32(self + RidePlatform::kReady, 0);
    if (follower != 0 && (placement & RideSetup::kStayWhereFollowed) == 0) {
      c.icall_this(site(7), guest_addr::PathFollower_SetPoint, follower, setup_point_count(follower) - 1);
      setup_copy4(scene + SceneNode::kPosition, follower + PathFollower::kPoint);
      st8(scene + SceneNode::kWorldValid, 0);
    }
    st32(self + RidePlatform::kTriggerSound, RidePlatformBits::kNoSoundA);
  }
  if ((placement & RideSetup::kStartAtRider) != 0 && follower != 0) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    // A platform with the triggered flag is not brought to the rider until its saved bit is set;
    // one without that flag is brought there at once.
    if (((placement & RideSetup::kTriggered) == 0 || (saved & RidePlatformBits::kSoundPlayed) != 0) &&
        character != 0) {
      c.icall_this(site(8), guest_addr::PathFollower_FindPointForPosition, follower,
                   ld32(character + RegisteredObject::kSceneObject) + SceneNode::kPosition);
      // The index is kept because the next call overwrites EAX, and the direction depends on it:
      // index 0 passes 1, index 3 passes 0.
      uint32_t index = c.g_eax;
      c.icall_this(site(9), guest_addr::PathFollower_SetPoint, follower, index);
      setup_copy4(self + RidePlatform::kCarryPosition, follower + PathFollower::kPoint);
      c.icall_this(site(10), guest_addr::PathFollower_SetDirectionByLimit, follower, index == 0 ? 1u : 0u);
    }
    c.icall_this(site(11), guest_addr::PathFollower_AtEnd, follower);
    if (c.al() != 0) {
      // At an end of the path the platform is turned round. The mode bit and the signed direction
      // byte have to change together: 1 becomes 0xFF, which is -1, and 0xFF becomes 1.
      st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
      st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
    }
  }
  if (follower != 0) {
    // With a follower, the turn target and outward pause come from the path point, so the values
    // taken from the placement record are replaced here.
    st32(self + RidePlatform::kPauseBack, 0);
    setup_start(self + RidePlatform::kTurnPauseTimer, 0);
    GuestLocal params(c, PointParams::kSize);
    uint32_t index = ld32(follower + PathFollower::kIndex);
    c.icall_this(site(12), guest_addr::RidePlatform_GetPointParams, self, index, params.addr());
    if ((saved & RidePlatformBits::kSoundPlayed) != 0 && setup_f(params + PointParams::kTarget) == marker) {
      // Walks back to the closest earlier point that has a turn target: from index 3 it looks at
      // 2, 1 and 0. From index 0 it does not run. If none has a target, params is left with point
      // 0's values.
      for (uint32_t i = index; i-- > 0;) {
        c.icall_this(site(13), guest_addr::RidePlatform_GetPointParams, self, i, params.addr());
        if (!(setup_f(params + PointParams::kTarget) == marker)) break;
      }
    }
    // Target and pause both come from the last point read, which may be an earlier one than the
    // platform stands on.
    st32(self + RidePlatform::kTurnTarget, ld32(params + PointParams::kTarget));
    st32(self + RidePlatform::kCurrentTarget, ld32(params + PointParams::kTarget));
    st32(self + RidePlatform::kPauseOut, ld32(params + PointParams::kPauseOut));
  }
  if ((saved & RideSetup::kSavedTurn) != 0) {
    // The unturned rotation is saved before the target is added to the scene node.
    setup_copy4(self + RideSetup::kSnapshotRotation, scene + SceneNode::kRotation);
    uint32_t axes = ld32(self + RidePlatform::kTurnAxes);
    double target = setup_f(self + RidePlatform::kCurrentTarget);
    for (uint32_t axis = 0; axis < 3; ++axis) {
      // Bits 0, 1 and 2 choose X, Y and Z, so an axes value of 5 turns X and Z and leaves Y alone.
      if ((axes & (1u << axis)) == 0) continue;
      uint32_t at = scene + SceneNode::kRotation + 4 * axis;
      stf32(at, static_cast<float>(c.fprec(setup_f(at) + target)));
      st8(scene + SceneNode::kWorldValid, 0);
    }
    // Records the whole turn as already made, matching the rotation just written.
    st32(self + RidePlatform::kTurnAngle, ld32(self + RidePlatform::kCurrentTarget));
    // Passes 1 here, where the frame update passes 0.
    c.icall_this(site(14), guest_addr::RidePlatform_CarryChildren, self, 1u);
  }
  c.vcall(site(15), self, LevelObjectSlots::kSlot37, 0u, 0u);
  // Popped in the reverse of the push order. This leaves the return address on top of the stack
  // for ret.
  c.g_esi = c.pop();
  c.g_ebp = c.pop();
  c.g_ebx = c.pop();
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

// Does the pushes that the body relies on: EBX, then EBP. The two later entries start after part
// of this work, so they push one register and none. The body pops three registers whichever way it
// was reached, and a missing or extra push would make it return to a wrong address.
GUEST_FUNCTION(0x41440, RidePlatform_Setup) {
  c.push(c.g_ebx);
  c.g_ebx = 0;
  c.push(c.g_ebp);
  ride_setup_body(c, site);
}

// EBX is already on the stack and cleared, so only EBP is left to push.
GUEST_FUNCTION(0x41446, RidePlatform_Setup_Entry41446) {
  c.push(c.g_ebp);
  ride_setup_body(c, site);
}

// Both registers are already saved, so the body follows directly.
GUEST_FUNCTION(0x41447, RidePlatform_Setup_Entry41447) { ride_setup_body(c, site); }

// Takes the snapshot before anything moves, then steps path and rotation, lets the riders' slot
// run, and last moves the platform and carries its children. While kReady is nonzero, path and
// rotation are skipped but the rest still runs. Returns 2.
GUEST_FUNCTION(0x419F0, RidePlatform_FrameUpdate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  if (ld32(self + RidePlatform::kReady) == 0) {
    c.icall_this(site(4), guest_addr::CountdownTimer_TickRunning, self + RidePlatform::kPauseTimer);
    // The path advances only once the pause timer has run out, shown by a zero AL. The rotation
    // below does not wait for it.
    if (c.al() == 0) c.vcall(site(5), self, LevelObjectSlots::kPathStep);
    c.icall_this(site(6), guest_addr::RidePlatform_UpdateRotation, self);
  }
  // Runs after the kReady test, so a start made in this slot lets the path and rotation begin on
  // the next frame.
  c.vcall(site(7), self, LevelObjectSlots::kRiders);
  c.icall_this(site(8), guest_addr::TimedObject_MoveAndCarry, self);
  c.icall_this(site(9), guest_addr::RidePlatform_CarryChildren, self, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Does the full set-up first and then overrides the position, since the set-up writes the carry
// position itself. If no area is found at the character, the set-up's placing stays.
GUEST_FUNCTION(0x41A60, RidePlatform_SetupAtDock) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), RidePlatform_Setup, self);
  c.icall_cdecl(site(2), guest_addr::FindSmallObjectAtCharacter, 1u);
  uint32_t area = c.g_eax;
  if (area != 0) {
    // The area's package key decides which child slot marks the dock point.
    uint32_t slot = ld32(area + SmallObject::kPackageKey) == RideFlow::kAreaBackward ? RideSetup::kDockSlotArea3B
                                                                                    : RideSetup::kDockSlotOther;
    c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    // Without that child, the carry position left by the set-up is the one written to the scene
    // node.
    if (child != 0) {
      st32(self + RidePlatform::kCarryPosition + Vec4::kX, ld32(child + ResourceNode::kPosition + Vec4::kX));
      st32(self + RidePlatform::kCarryPosition + Vec4::kY, ld32(child + ResourceNode::kPosition + Vec4::kY));
      st32(self + RidePlatform::kCarryPosition + Vec4::kZ, ld32(child + ResourceNode::kPosition + Vec4::kZ));
      // W is set to 0 instead of being taken from the child.
      st32(self + RidePlatform::kCarryPosition + Vec4::kW, 0);
    }
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    setup_copy4(scene + SceneNode::kPosition, self + RidePlatform::kCarryPosition);
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}
