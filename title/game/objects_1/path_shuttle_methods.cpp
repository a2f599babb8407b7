// The path shuttle's rocking, path step, rider check and activation, and its descriptor getter.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_base/character_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Widened to double so that the rounding steps below are the ones written out with `c`.
double shuttle_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

GUEST_FUNCTION(0x3BD00, PathShuttle_GetClassDescriptor) {
  c.g_eax = guest_data::PathShuttle_ClassDescriptor;
  c.ret(0);
}

// The rocking is the running sum of oscillating increments driven by the stepped-frame counter.
GUEST_FUNCTION(0x3BD10, PathShuttle_Rock) {
  uint32_t self = c.g_ecx;
  // A held shuttle does not rock, but the virtual call at the end is made in both cases.
  if ((ld32(self + PathShuttle::kBaseFlags952) & PathShuttle::kHeld) == 0) {
    // Loaded as unsigned, so a counter past 0x7FFFFFFF stays positive instead of turning the angle
    // negative.
    double n = x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter));
    double t = c.fprec_mul(shuttle_f(guest_data::Float_2F0AA4), n);
    st32(self + PathShuttle::kRock + Vec4::kW, 0);
    // Both helpers push one value and pop one, which leaves the x87 stack level. They go through
    // the x87 operations because a library sine may differ in the last bits.
    auto sine = [&](double x) { c.fpush(x); x87_op_fsin(c); return c.fpop(); };
    auto cosine = [&](double x) { c.fpush(x); x87_op_fcos(c); return c.fpop(); };
    double s = sine(t);
    // Half the angle gives a wave with twice the period of the sine, so the parts do not all peak
    // together.
    double a = cosine(c.fprec(shuttle_f(guest_data::FloatHalf) * t));
    double b = cosine(c.fprec(shuttle_f(guest_data::PortalFadeScale) * t));
    auto store = [&](uint32_t at, double v) { stf32(at, static_cast<float>(v)); };
    // The rock vector is written afresh on each call, from this frame's waves alone.
    store(self + PathShuttle::kRock + Vec4::kZ,
          c.fprec_mul(shuttle_f(guest_data::FloatThousandth), b));
    store(self + PathShuttle::kRock + Vec4::kX,
          c.fprec_mul(shuttle_f(guest_data::Float_2F3880), s));
    // The two products are rounded separately and then the sum, so folding them into one
    // expression could alter the stored value.
    store(self + PathShuttle::kRock + Vec4::kY,
          c.fprec(c.fprec_mul(shuttle_f(guest_data::Float_2F61A0), s) +
                  c.fprec_mul(shuttle_f(guest_data::FloatTenth), a)));
    {
      // The callee takes a guest address, so the vector has to live on the guest stack; the block
      // ends its life before the virtual call. Its y and w parts are zero, so only x and z are
      // added.
      GuestLocal v(c, Vec4::kSize);
      store(v + Vec4::kX, c.fprec_mul(shuttle_f(guest_data::Float_2F387C), s));
      st32(v + Vec4::kY, 0);
      store(v + Vec4::kZ, c.fprec_mul(shuttle_f(guest_data::FloatThousandth), a));
      st32(v + Vec4::kW, 0);
      c.icall_this(site(1), guest_addr::SceneObject_AddVector216,
                   ld32(self + RegisteredObject::kSceneObject), v.addr());
    }
  }
  c.vcall(site(2), self, PathShuttle::kSlotAfterRock);
  c.ret(0);
}

// Advances the follower by the current speed, deals with a reached end, then copies the new point
// to the shuttle. Without a follower nothing changes.
GUEST_FUNCTION(0x3BDF0, PathShuttle_StepFollower) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + PathShuttle::kFollower);
  if (f == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::PathFollower_Advance, f, ld32(self + PathShuttle::kSpeed), 1u);
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, f);
  if (c.al() != 0) {
    // Written only when an end is reached, so between ends it still tells which one was last: 1
    // for point 0, otherwise 0.
    st8(self + PathShuttle::kEndedAtStart, ld32(f + PathFollower::kIndex) == 0 ? 1 : 0);
    uint16_t behaviour = static_cast<uint16_t>(ld16(self + PathShuttle::kEndBehaviour));
    // Stop is tested first and wins if both bits are set. With neither bit this method leaves the
    // follower as the advance left it.
    if ((behaviour & PathShuttle::kStop) != 0) {
      st16(self + PathShuttle::kBaseFlags560,
           static_cast<uint16_t>((ld16(self + PathShuttle::kBaseFlags560) & PathShuttle::kStopKeep560) |
                                 PathShuttle::kStopSet560));
      st32(self + PathShuttle::kBaseState956,
           ld32(self + PathShuttle::kBaseState956) & ~PathShuttle::kStopClear956);
    } else if ((behaviour & PathShuttle::kTurnRound) != 0) {
      st16(f + PathFollower::kMode, ld16(f + PathFollower::kMode) ^ PathIds::kBackwards);
      // Read as signed and cut back to a byte: -1 becomes 1, and 1 becomes 255. The mode bit above
      // has to flip with it.
      st8(f + PathFollower::kDirection, static_cast<uint8_t>(-lds8(f + PathFollower::kDirection)));
    }
  }
  // The position goes into the shuttle's own field, whereas the rotation below goes straight into
  // the scene node, which is why only that part clears the world-valid mark.
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(self + PathShuttle::kPosition + part, ld32(f + PathFollower::kPoint + part));
  }
  // Both conditions must hold: the object does not forbid the copy, and bit 0 of the end
  // behaviour's companion field asks for it.
  if ((ld8(self + PathShuttle::kBaseFlags952) & PathShuttle::kNoRotationCopy) == 0 &&
      (ld8(self + PathShuttle::kTakeRotation) & 1) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(scene + SceneNode::kRotation + part, ld32(f + PathFollower::kPitch + part));
    }
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(0);
}

// With the active character in the shuttle's link list, this may start the timer; with it absent,
// it may start the return.
GUEST_FUNCTION(0x3BF20, PathShuttle_CheckRider) {
  uint32_t self = c.g_ecx;
  uint32_t rider = ld32(guest_data::ActiveCharacter);
  c.icall_this(site(1), guest_addr::Object_IsInLinkList, self, rider);
  if (c.al() != 0) {
    uint32_t own_yaw = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kRotation + Vec4::kY);
    uint32_t rider_yaw = ld32(ld32(rider + RegisteredObject::kSceneObject) + SceneNode::kRotation + Vec4::kY);
    c.icall_cdecl(site(2), guest_addr::AngleDifference, own_yaw, rider_yaw);
    // The angle comes back on the x87 stack and must be popped before any early return, or the
    // stack would stay one deeper.
    double d = c.fpop();
    // Written as a negated comparison, so a difference of exactly the limit, or one that is not a
    // number, is refused too. With a limit near 0.785, 0.5 and -0.5 pass while 0.8 does not.
    if (!(std::fabs(d) < shuttle_f(guest_data::FloatQuarterPi))) {
      c.ret(0);
      return;
    }
    if (ld32(rider + CharacterObject::kState) == PathShuttle::kStateNoTurn) {
      c.ret(0);
      return;
    }
    c.icall_this(site(3), guest_addr::Character_SetFlag1356Bit10, rider, 1u);
    // The state is read again, since the call just above could have changed it.
    if (ld32(rider + CharacterObject::kState) == PathShuttle::kStateTimer) {
      // The remaining time and the clock are set together, so the countdown runs from now. The
      // update ticks this timer right after the check.
      st32(self + PathShuttle::kTimer + CountdownTimer::kRemaining, PathShuttle::kRiderTimerBits);
      st32(self + PathShuttle::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  } else {
    uint32_t f = ld32(self + PathShuttle::kFollower);
    // Away from the start, the return begins at once. The return-allowed bit that the update tests
    // after a slow-down is not asked for here.
    if (!(ldf32(f + PathFollower::kDistance) == ldf32(guest_data::FloatZero))) {
      st32(self + PathShuttle::kRunState, 1);
    }
  }
  c.ret(0);
}

// Starts the timer from the trigger's value. A held shuttle or a call without parameters is
// ignored; the first argument is not read.
GUEST_FUNCTION(0x3BFE0, PathShuttle_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(1);
  if ((ld32(self + PathShuttle::kBaseFlags952) & PathShuttle::kHeld) != 0 || params == 0) {
    c.ret(8);
    return;
  }
  uint32_t value_at = ld32(params + TriggerParams::kValueRecord) + TriggerParams::kValue;
  // Zero, negative and not-a-number values leave everything alone. A positive one also resets the
  // run state to 0, so a return under way is broken off and the shuttle heads forwards again.
  if (ldf32(value_at) > ldf32(guest_data::FloatZero)) {
    st32(self + PathShuttle::kTimer + CountdownTimer::kRemaining, ld32(value_at));
    st32(self + PathShuttle::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(self + PathShuttle::kRunState, 0);
  }
  c.ret(8);
}
