// Path travel of the handle objects through the follower they own at +1176, and the per-frame
// state steps of the two shuttles that travel between the ends of their path.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/class_registry_b/object_chains.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Either ID means that there is no path, and creation refuses both.
constexpr uint32_t kNoPathA = 0xFFFFFFFFu;
constexpr uint32_t kNoPathB = 0x0B000000u;
constexpr uint32_t kSlotStartBase = 123;
constexpr uint32_t kSlotStep = 124;
constexpr uint32_t kSlotActivate = 37;
constexpr uint32_t kSlotDelete = 0;
constexpr uint32_t kSoundStarting = 0x1AF006BEu;
constexpr uint32_t kSoundArrived = 0x1AF006BFu;

uint16_t travel_mode(uint32_t self) { return ld16(self + GameObject::kTargetModeFlags); }
// This word overlaps the byte flags: kMoverFlags is its upper byte, so bit 4 of that byte is bit
// 12 here. A write to one is seen through the other.
void set_travel_mode(uint32_t self, uint32_t v) { st16(self + GameObject::kTargetModeFlags, static_cast<uint16_t>(v)); }

// The follower's travel direction turned round: bit 2 of its flags and its state byte negated.
void travel_reverse(uint32_t follower) {
  // The flag and the signed byte hold the same direction and must change together. A second call
  // undoes the first: 1 becomes 0xFF, then 1 again.
  st16(follower + PathFollower::kMode, static_cast<uint16_t>(ld16(follower + PathFollower::kMode) ^ PathFollower::kBackward));
  st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
}

void travel_turn(uint32_t self, float sign) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Only the sign of the argument counts; the size of the turn is the stored rate. Yaw 1.0 with
  // rate 0.25 and a negative sign gives 0.75. The angle is not wrapped here.
  float yaw = ldf32(scene + MoverScene::kYaw);
  float rate = ldf32(self + TimedMover::kTurnRate);
  stf32(scene + MoverScene::kYaw, sign < 0 ? yaw - rate : yaw + rate);
  // Whoever changes the scene object's yaw, rotation or position in these routines also clears
  // this byte, so that a transform built from the old values is not kept.
  st8(scene + MoverScene::kTransformValid, 0);
}

// The arrival mark at a target point: bit 15 of the mode bits, bit 12 cleared.
void travel_mark_arrived(uint32_t self) {
  // The mask drops bits 12 and 15 before bit 15 is set: 0x1001 becomes 0x0001, then 0x8001.
  set_travel_mode(self, (travel_mode(self) & 0x6FFFu) | TimedMover::kModeArrived);
}

// The shuttle's step of one state; sound = the sound class (its own state word, list and sounds).
void shuttle_step(GuestContext& c, GuestSite site, bool sound) {
  uint32_t self = c.g_ecx;
  // The base step runs before the state is read, so a state it sets is acted on in this same call.
  // States go 1 to 2 to 0 on the way out and 3 to 4 to 0 on the way back.
  c.vcall(site(1), self, kSlotStep);
  uint32_t r = c.g_eax;
  uint32_t state_at = sound ? TimedMover::kSoundState : TimedMover::kState;
  uint32_t s = ld32(self + state_at);
  // The subtraction is unsigned, so state 0 wraps to 0xFFFFFFFF and leaves here together with
  // states above 4.
  if (s - 1 > 3) {
    c.g_eax = r;
    c.ret(0);
    return;
  }
  uint32_t table = sound ? guest_data::PathShuttleSoundObject_StepState_JumpTable : guest_data::PathShuttleObject_StepState_JumpTable;
  uint32_t target = ld32(table + 4 * (s - 1));
  const uint32_t* bodies;
  // Offsets of the four case bodies from the routine's entry, listed in the order of the switch
  // cases below. The two classes have bodies of different lengths, hence two lists.
  static constexpr uint32_t kPlain[4] = {0x27, 0x3F, 0xF3, 0x11E};
  static constexpr uint32_t kSound[4] = {0x28, 0x60, 0x151, 0x19C};
  bodies = sound ? kSound : kPlain;
  int which = -1;
  // The table entry in guest memory picks the case, not the state number itself.
  for (int i = 0; i < 4; ++i)
    if (target == site.entry + bodies[i]) which = i;
  // An entry that is none of the known bodies is handed on as a jump to that address.
  if (which < 0) {
    c.ijump(target);
    return;
  }
  // States 2, 3 and 4 use the follower directly, so it must exist before the state word takes one
  // of them.
  uint32_t follower = ld32(self + TimedMover::kFollower);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t list = self + TimedMover::kSoundList;
  // Takes two call site numbers, n and n + 1, so a caller must leave both free.
  auto restart_sound = [&](uint32_t n, uint32_t id) {
    c.icall_this(site(n), guest_addr::SoundList_Stop, list, 1u);
    c.icall_this(site(n + 1), guest_addr::Sound_StartOnListAtObject, list, id, scene);
  };
  // State 0 is idle: the next call runs the base step and then leaves at the range check.
  auto arrive = [&](uint32_t n) {
    if (sound) restart_sound(n, kSoundArrived);
    st32(self + state_at, 0);
  };
  switch (which) {
    case 0:  // start forwards
    case 2:  // start backwards
      if (sound) restart_sound(2, kSoundStarting);
      st8(self + MoverObject::kMoverFlags, ld8(self + MoverObject::kMoverFlags) | TimedMover::kMoverStarted);
      if (which == 0) {
        st32(self + state_at, 2);
      } else {
        // Turned round for the way back only. Arrival in state 4 turns it again, so the follower
        // faces forwards between trips.
        travel_reverse(follower);
        st32(self + state_at, 4);
      }
      break;
    case 1:  // travel, turning one way
    case 3: {  // travel, turning the other way
      bool back = which == 3;
      // The turn comes before the arrival check, so the arriving step turns too. The way back adds
      // what the way out subtracted.
      travel_turn(self, back ? 1.0f : -1.0f);
      // Without a known target the trip runs to the end of the path, and the point reached is kept
      // as the new start point, cut to one byte.
      if (ld8(self + TimedMover::kTargetKnown) == 0) {
        c.icall_this(site(4), guest_addr::PathFollower_AtEnd, follower);
        if (c.al() != 0) {
          st8(self + TimedMover::kStartPoint, static_cast<uint8_t>(ld32(follower + PathFollower::kIndex)));
          if (back) travel_reverse(follower);
          arrive(5);
        }
      } else {
        uint32_t point = ld8(self + TimedMover::kTargetPoint);
        c.vcall(site(7), follower, PathFollower::kSlotGetPointDistance, point);
        // The distance is answered on the x87 stack and has to be popped exactly once.
        double v = c.fpop();
        double at = static_cast<double>(ldf32(follower + PathFollower::kDistance));
        // Going forwards, the trip is over once the point's distance is no greater than the
        // follower's; going back, once it is no less. With the follower at 5.0 on the way back, a
        // point at 4.0 is still ahead and one at 5.0 is reached.
        if (back ? (v >= at) : (v <= at)) {
          // The test also holds when the follower has gone past the point, so it is set onto the
          // point itself.
          c.icall_this(site(8), guest_addr::PathFollower_SetPoint, follower, point);
          travel_mark_arrived(self);
          if (back) travel_reverse(follower);
          // The sound class keeps its progress in another word, so arrive() does not touch kState
          // and its triggered bit must be cleared here. In the plain class arrive() zeroes that
          // whole word.
          if (sound) st32(self + TimedMover::kState, ld32(self + TimedMover::kState) & ~TimedMover::kStateTriggered);
          arrive(9);
        }
      }
      break;
    }
  }
  // The caller gets the base step's answer, whatever the calls above left in EAX.
  c.g_eax = r;
  c.ret(0);
}

}  // namespace

// (path ID, follower flags, position or 0): the follower at +1176, made, started and placed once.
GUEST_FUNCTION(0x93A60, HandleTimedObject_CreatePathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0), flags = c.arg(1), position = c.arg(2);
  // The unwind record linked here must be unlinked before returning, so every outcome runs down to
  // the single exit.
  uint32_t eh = guest_eh_link(c, guest_addr::HandleTimedObject_CreatePathFollower_Unwind);
  uint32_t result = 0;
  if (id != kNoPathA && id != kNoPathB) {
    result = ld32(self + TimedMover::kFollower);
    // An existing follower is answered as it is; the new ID, flags and position are then ignored.
    if (result == 0) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollower::kSize, 0u);
      uint32_t block = c.g_eax;
      uint32_t follower = 0;
      if (block != 0) {
        // State 0 covers the constructor call alone, while the block is allocated but not yet a
        // finished follower.
        guest_eh_set_state(eh, 0);
        c.icall_this(site(2), guest_addr::PathFollower_Construct, block);
        follower = c.g_eax;
        guest_eh_set_state(eh, -1);
      }
      // Stored before Init runs, so the object already points to its follower during that call.
      // The failure branch has to clear the word again.
      st32(self + TimedMover::kFollower, follower);
      if (follower != 0) {
        c.icall_this(site(3), guest_addr::PathFollower_Init, follower, id, flags, 1u);
        if (c.al() == 0) {
          c.vcall(site(4), follower, kSlotDelete, 1u);
          st32(self + TimedMover::kFollower, 0);
        } else {
          uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
          // A given position selects placement at the nearer end; 0 falls back on the object's
          // base position. The coordinates are passed as raw words, so the float bits do not
          // change.
          uint32_t from = position != 0 ? position : self + TimedMover::kBasePosition;
          uint32_t place = position != 0 ? guest_addr::PathFollower_PlaceObjectAtNearerEnd : guest_addr::PathFollower_PlaceObject;
          c.icall_this(site(5), place, follower, ld32(from + Vec4::kX), ld32(from + Vec4::kY), ld32(from + Vec4::kZ),
                       ld32(from + Vec4::kW), scene);
          // The base position is read back from the scene object after placement, so it holds the
          // place on the path and not the one asked for.
          GuestVec4{self + TimedMover::kBasePosition}.copy_from(GuestVec4{scene + MoverScene::kPosition});
          st8(self + MoverObject::kMoverFlags, ld8(self + MoverObject::kMoverFlags) | TimedMover::kMoverPlaced);
          result = ld32(self + TimedMover::kFollower);
        }
      }
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(12);
}

GUEST_FUNCTION(0x93BE0, HandleTimedObject_FollowPath) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + TimedMover::kFollower);
  // An object with no follower is left wholly unchanged.
  if (follower == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, ld32(self + TimedMover::kSpeed), 1u);
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, follower);
  uint16_t path = ld16(self + TimedMover::kPathFlags);
  if (c.al() != 0) {
    // Written only at an end: 1 at point 0, 0 at another point. Between ends the last value stays.
    st8(self + TimedMover::kAtStart, ld32(follower + PathFollower::kIndex) == 0 ? 1 : 0);
    if (path & TimedMover::kPathClearAtEnd) {
      st32(self + TimedMover::kState, ld32(self + TimedMover::kState) & ~TimedMover::kStateTriggered);
      // Bits 1, 12 and 15 are dropped and bit 15 set, so 0x1003 becomes 0x8001.
      set_travel_mode(self, (travel_mode(self) & 0x6FFDu) | TimedMover::kModeArrived);
    }
    if (path & TimedMover::kPathPingPong) travel_reverse(follower);
  }
  GuestVec4{self + TimedMover::kBasePosition}.copy_from(GuestVec4{follower + PathFollower::kPoint});
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Yaw alone wins when both copy flags are set. With neither set the scene object keeps its
  // rotation.
  if (path & TimedMover::kPathCopyYaw) {
    st32(scene + MoverScene::kYaw, ld32(follower + PathFollower::kYaw));
    st8(scene + MoverScene::kTransformValid, 0);
  } else if (path & TimedMover::kPathCopyRotation) {
    GuestVec4{scene + MoverScene::kRotation}.copy_from(GuestVec4{follower + PathFollower::kPitch});
    st8(scene + MoverScene::kTransformValid, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x93D20, HandleTimedObject_StepPointWrapped) {
  uint32_t follower = ld32(c.g_ecx + TimedMover::kFollower);
  // The loop flag is lent to the follower for this one step. It ends up clear whatever it was
  // before.
  st16(follower + PathFollower::kMode, static_cast<uint16_t>(ld16(follower + PathFollower::kMode) | PathFollower::kLoop));
  c.icall_this(site(1), guest_addr::PathFollower_StepToNextPoint, follower);
  st16(follower + PathFollower::kMode, static_cast<uint16_t>(ld16(follower + PathFollower::kMode) & ~PathFollower::kLoop));
  c.ret(0);
}

// (position): a new direction towards the point the position selects, unless the mover is busy.
GUEST_FUNCTION(0x93D50, HandleTimedObject_RetargetToPosition) {
  uint32_t self = c.g_ecx;
  // A busy mover keeps its direction; the position is not even looked up.
  if (travel_mode(self) & TimedMover::kModeBusy) {
    c.ret(4);
    return;
  }
  uint32_t follower = ld32(self + TimedMover::kFollower);
  c.icall_this(site(1), guest_addr::PathFollower_FindNearerEnd, follower, c.arg(0));
  uint32_t index = c.g_eax;
  // Already at the selected point: nothing is triggered and the direction stays.
  if (index != ld32(follower + PathFollower::kIndex)) {
    c.icall_this(site(2), guest_addr::PathFollower_SetDirectionByLimit, follower, index);
    st32(self + TimedMover::kState, ld32(self + TimedMover::kState) | TimedMover::kStateTriggered);
    // Bits 1 and 12 are cleared and the trigger bit set, while bit 15 keeps its value: 0x0001
    // becomes 0x1001.
    set_travel_mode(self, (travel_mode(self) & 0xEFFDu) | TimedMover::kModeTriggered);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x948B0, PathShuttleObject_Start) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t snap = 0;
  if (node != 0) {
    float rate = 0.0f;
    // The node's turn value is divided by the frame rate to give the turn for one step: 3.0 at 60
    // frames gives 0.05. Without the node bit the shuttle does not turn.
    if (ld32(self + TimedMover::kNodeBits) & TimedMover::kNodeTurnValue)
      rate = static_cast<float>(c.fprec(static_cast<double>(ldf32(node + MoverPlacement::kTurnValue)) /
                                        static_cast<double>(ldf32(guest_data::FrameRateF))));
    stf32(self + TimedMover::kTurnRate, rate);
    snap = ld32(node + MoverPlacement::kSnapToStart);
  }
  c.vcall(site(1), self, kSlotStartBase);
  // Only the answer 2 counts as started. The turn rate is already stored by then, but the state
  // and target point are not yet reset.
  if (c.g_eax != 2) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.vcall(site(2), self, kSlotActivate, 0u, 0u);
  if (snap != 0) {
    uint32_t follower = ld32(self + TimedMover::kFollower);
    // The order matters: SetPoint refreshes the follower's point, which goes to the base position
    // and from there to the scene object.
    c.icall_this(site(3), guest_addr::PathFollower_SetPoint, follower, static_cast<uint32_t>(ld8(self + TimedMover::kStartPoint)));
    GuestVec4{self + TimedMover::kBasePosition}.copy_from(GuestVec4{follower + PathFollower::kPoint});
    GuestVec4{scene + MoverScene::kPosition}.copy_from(GuestVec4{self + TimedMover::kBasePosition});
    st8(scene + MoverScene::kTransformValid, 0);
  }
  // Makes FollowPath clear the triggered bit and mark arrival when the follower reaches an end.
  st8(self + TimedMover::kPathFlags, ld8(self + TimedMover::kPathFlags) | TimedMover::kPathClearAtEnd);
  st8(self + TimedMover::kTargetPoint, 0);
  st32(self + TimedMover::kState, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x94BF0, PathShuttleSoundObject_Start) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), PathShuttleObject_Start, self);
  // The base start's answer is not looked at. After a success this copies 0; after a failure it
  // copies whatever the state word still held, and the answer is 2 either way.
  st32(self + TimedMover::kSoundState, ld32(self + TimedMover::kState));
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x94BD0, PathShuttleObject_SerializeStartPoint) {
  uint32_t self = c.g_ecx;
  c.icall(site(1), guest_addr::GetBitStream);
  // The stream, taken from EAX, gets the address of the start point byte and not its value.
  c.icall_this(site(2), guest_addr::BitStream_Serialize8, c.g_eax, self + TimedMover::kStartPoint);
  c.ret(0);
}

// The call site object is passed along because the step compares jump targets with this routine's
// own entry address.
GUEST_FUNCTION(0x949D0, PathShuttleObject_StepState) { shuttle_step(c, site, false); }

GUEST_FUNCTION(0x94C10, PathShuttleSoundObject_StepState) { shuttle_step(c, site, true); }
