// Character C's speed along its path: a gauge that refills every frame, impulses on new presses
// of actions 8 and 7, and hold modes that drain the gauge for a higher or lower speed.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace SP = CharacterCPathSpeed;

// The new gauge value goes through the record's setter; one at the top is passed as 10.0.
void speed_set_gauge(GuestContext& c, uint32_t ret, double n) {
  if (ldf32(guest_data::FloatTen) <= n) n = 10.0;
  c.icall_this(ret, guest_addr::GameProgress_SetClampedFloat72, guest_data::GameProgressRecord, static_cast<float>(n));
  // The setter leaves a float on the x87 stack. It is dropped here, or each gauge write would
  // leave the stack one entry deeper.
  c.fpop();
}

// An impulse of gain x the path direction (doubled for action 8) into accumulator B.
void speed_impulse(GuestContext& c, uint32_t ret, uint32_t self, double gain, bool doubled) {
  GuestLocal v(c, 16);
  GuestVec4 p{self + CharacterCFall::kPathDirCopy};
  GuestVec4 out{v.addr()};
  for (int i = 0; i < 4; ++i) {
    // All four components are scaled, w included. The product is rounded to the current x87
    // precision before any doubling, and the store then narrows it to a float.
    double prod = c.fprec(gain * p.get(i));
    out.set(i, static_cast<float>(doubled ? c.fprec(prod + prod) : prod));
  }
  c.icall_this(ret, guest_addr::Character_AddFrameScaledVecToAccumB, self, v.addr());
}

}  // namespace

// (flagA, flagB): addresses of two bytes; pops 8; the speed in ST0.
GUEST_FUNCTION(0x1122E0, CharacterC_UpdatePathSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t flag_a = c.arg(0);
  uint32_t flag_b = c.arg(1);
  const double dt = ldf32(guest_data::BaseOverFrameRate);
  // The gauge from before the refill is kept because a hold drains from it, so the hold's write
  // replaces the refill of this call. With g0 5, refill 1 and drain 2 the gauge is set to 6 and
  // then to 3, not 4.
  const double g0 = ldf32(guest_data::ProgressGauge);
  const double drain = c.fprec(ldf32(guest_data::Float_2F3888) * dt);
  speed_set_gauge(c, site(1), c.fprec(g0 + c.fprec(ldf32(guest_data::GaugeRefillRate) * dt)));
  st32(self + SP::kOwnerEaseTarget, 0);
  // Both bytes are cleared before any branch, so a hold sets one of them and a return at base
  // speed leaves both at 0.
  st8(flag_a, 0);
  st8(flag_b, 0);
  const double base = ldf32(guest_data::Float_2FABC0);
  // The gauge is read again after the setter, so this call's refill counts. The test is strict: at
  // exactly one, presses are neither looked at nor consumed.
  if (ldf32(guest_data::ProgressGauge) > ldf32(guest_data::FloatOne)) {
    c.icall_this(site(2), guest_addr::Character_WasActionPressed, self, SP::kActionBoost);
    if (c.al() != 0) {
      speed_impulse(c, site(3), self, base, true);
      c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, SP::kActionBoost);
      st32(self + SP::kMode, 1);
      c.icall_cdecl(site(5), guest_addr::Sound_StartAtObject, SP::kBoostSound, ld32(self + CharacterC::kSceneObject));
    }
    // This is no else branch: with both actions pressed in one call both impulses are added, and
    // mode 2 stays because it is written last.
    c.icall_this(site(6), guest_addr::Character_WasActionPressed, self, SP::kActionGlide);
    if (c.al() != 0) {
      speed_impulse(c, site(7), self, ldf32(guest_data::Float_3090C0), false);
      c.icall_this(site(8), guest_addr::Character_ConsumeAction, self, SP::kActionGlide);
      st32(self + SP::kMode, 2);
    }
  }
  const uint32_t drive = self + CharacterCMove::kLinkedModelFloat;
  // A hold needs more than two drains in the refilled gauge, although the amount is taken from g0.
  // The mode set by a press above is already seen here, so a hold can start in the same call.
  if (c.fprec(drain + drain) < ldf32(guest_data::ProgressGauge)) {
    if (ld32(self + SP::kMode) == 1) {
      c.icall_this(site(9), guest_addr::Character_IsActionHeld, self, SP::kActionBoost);
      if (c.al() != 0) {
        st8(flag_a, 1);
        speed_set_gauge(c, site(10), c.fprec(g0 - drain));
        c.icall_this(site(11), guest_addr::Character_RequestAnimation, self, SP::kBoostAnimation);
        c.icall_cdecl(site(12), guest_addr::MoveFloatTowards, drive, 0.0f, SP::kBoostBlendStepBits);
        c.fpop();
        // The speed goes back in ST0, so the float from MoveFloatTowards has to be popped first.
        // Returning here skips the mode reset below, which is what carries the hold into the next
        // call.
        c.fpush(ldf32(guest_data::FloatThreeTenths));
        c.ret(8);
        return;
      }
    } else if (ld32(self + SP::kMode) == 2) {
      c.icall_this(site(13), guest_addr::Character_IsActionHeld, self, SP::kActionGlide);
      if (c.al() != 0) {
        st8(flag_b, 1);
        speed_set_gauge(c, site(14), c.fprec(g0 - drain));
        c.icall_cdecl(site(15), guest_addr::MoveFloatTowards, drive, 1.0f, SP::kGlideBlendStepBits);
        c.fpop();
        c.fpush(ldf32(guest_data::Float_2F0AA0));
        c.ret(8);
        return;
      }
    }
  }
  // Reached with no mode, with the action let go or with too little gauge. The mode is dropped, so
  // holding the action again is not enough; a new press has to set it.
  st32(self + SP::kMode, 0);
  const double value = ldf32(drive);
  const double d = c.fprec(ldf32(guest_data::FloatOne) - value);
  const double blend = ldf32(guest_data::Float_31C098);
  double step;
  // Close to one, the step is the remaining distance, which ends the easing on one. Farther off it
  // is a fixed amount per call, not scaled by dt: with a blend of 0.125, 0.5 goes to 0.625 and 1.5
  // to 1.375.
  if (std::fabs(d) < std::fabs(ldf64(guest_data::LinkedModelFloatSnap))) {
    step = d;
  } else {
    step = d < ldf32(guest_data::FloatZero) ? -std::fabs(blend) : blend;
  }
  stf32(drive, static_cast<float>(c.fprec(value + step)));
  c.fpush(base);
  c.ret(8);
}
