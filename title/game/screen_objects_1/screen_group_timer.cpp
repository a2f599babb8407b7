// The in-game display's countdown timer (frames at ScreenGroup +568): setting it, time bonuses with
// their pop-ups, the per-frame tick with its warning beeps, and its minutes and seconds.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

namespace SG = ScreenGroup;

// A 32-bit value the title treats as unsigned, loaded onto the x87 stack.
double timer_unsigned(const GuestContext& c, uint32_t v) { return x87_step::fild_unsigned(c, v); }

// The timer is kept in units of BaseRate per second, so dividing by this gives seconds. The global
// is read again on each call.
double timer_rate(const GuestContext& c) { return timer_unsigned(c, ld32(guest_data::BaseRate)); }

// The value travels on the x87 stack, where Crt_ftol takes it, and the fraction is cut towards
// zero: 9.7 gives 9.
int32_t timer_trunc(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}

}  // namespace

GUEST_FUNCTION(0x19F5F0, ScreenObject_SetScaledFloat568) {
  // The product is formed in 32 bits and wraps before it is turned into a float as an unsigned
  // number.
  uint32_t product = c.arg(0) * ld32(guest_data::BaseRate);
  stf32(c.g_ecx + SG::kTimer, static_cast<float>(timer_unsigned(c, product)));
  c.ret(4);
}

GUEST_FUNCTION(0x19F620, ScreenObject_SetScaledFloat568B) {
  // Unlike the integer setter, this one accepts fractions: at a BaseRate of 30, 1.5 seconds is
  // stored as 45.
  double seconds = c.arg_f32(0);
  stf32(c.g_ecx + SG::kTimer, static_cast<float>(c.fprec_mul(seconds, timer_rate(c))));
  c.ret(4);
}

// Adds n seconds (a bonus or, negative, a penalty) and queues a pop-up at the point's place on
// screen; the timed-challenge object's limit moves with it.
GUEST_FUNCTION(0x19F650, ScreenGroup_AddTimeBonus) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  uint32_t point = c.arg(1);
  // Both limits are exclusive, and a full pop-up list drops the whole bonus: neither the timer nor
  // the challenge limit changes.
  if (n <= -TimeBonusPopup::kSecondsLimit || n >= TimeBonusPopup::kSecondsLimit ||
      ld8(self + SG::kPopupCount) >= TimeBonusPopup::kMax) {
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::GetReturnSmallObject);
  uint32_t active = c.g_eax;
  if (active != 0) {
    c.vcall(site(2), active, 0);
    if (class_chain_contains(c.g_eax, guest_data::TrialObject_TypeDescriptor)) {
      // A challenge whose limit is 0 also ends the call here, before the timer or the pop-up list
      // is touched.
      if (ld32(active + TimedChallengeObject::kLimit) == 0) {
        c.ret(8);
        return;
      }
      c.icall_this(site(3), guest_addr::TrialObject_AdjustLimit, active, static_cast<uint32_t>(n));
    }
  }
  // The unsigned product keeps the right bits for a negative n: -5 at a BaseRate of 30 gives -150.
  int32_t frames = static_cast<int32_t>(static_cast<uint32_t>(n) * ld32(guest_data::BaseRate));
  double timer = c.fprec_add(ldf32(self + SG::kTimer), static_cast<double>(frames));
  stf32(self + SG::kTimer, static_cast<float>(timer));
  uint8_t k = ld8(self + SG::kPopupCount);
  // The count read here is also the index of the first free slot, and it is raised only after the
  // slot is filled.
  uint32_t popup = self + SG::kPopups + k * TimeBonusPopup::kSize;
  st32(popup + TimeBonusPopup::kFrames, static_cast<uint32_t>(frames));
  // Without a point the pop-up is placed at 0, 0 and nothing is projected.
  if (point == 0) {
    stf32(popup + TimeBonusPopup::kX, 0.0f);
    stf32(popup + TimeBonusPopup::kY, 0.0f);
  } else {
    GuestLocal screen(c, 8, 4);
    c.icall_cdecl(site(4), guest_addr::RendererBase_ProjectPoint, screen.addr(), point);
    st32(popup + TimeBonusPopup::kX, ld32(screen.addr() + Vec4::kX));
    st32(popup + TimeBonusPopup::kY, ld32(screen.addr() + Vec4::kY));
  }
  st8(self + SG::kPopupCount, static_cast<uint8_t>(k + 1));
  // The clamp comes after the pop-up is stored, so the pop-up keeps the full amount: a timer of 60
  // with -150 ends at 0 while the pop-up still holds -150.
  if (ldf32(self + SG::kTimer) < ldf32(guest_data::FloatZero)) stf32(self + SG::kTimer, 0.0f);
  c.ret(8);
}

// One frame of the countdown by the step; below the warning threshold each crossed whole second
// and the moment it runs out beep.
GUEST_FUNCTION(0x19F780, ScreenGroup_TickTimer) {
  uint32_t self = c.g_ecx;
  int32_t d = static_cast<int32_t>(c.arg(0));
  // While paused, neither the timer nor the recorded last step changes.
  if ((ld8(guest_data::GameStateFlags) & GroupTimer::kPaused) != 0) {
    c.ret(4);
    return;
  }
  double zero = ldf32(guest_data::FloatZero);
  float old = ldf32(self + SG::kTimer);
  stf32(self + SG::kLastStep, static_cast<float>(d));
  // The step is scaled by BaseOverFrameRate, so the timer can move by a fraction. A negative step
  // counts down.
  double moved = c.fprec_add(c.fprec_mul(static_cast<double>(d), ldf32(guest_data::BaseOverFrameRate)), old);
  stf32(self + SG::kTimer, static_cast<float>(moved));
  // ScreenGroup_Step tests the timer for exactly zero, so an overshoot has to be brought back to
  // 0.0 or the countdown would not be seen to end.
  if (ldf32(self + SG::kTimer) < zero) stf32(self + SG::kTimer, 0.0f);
  float now = ldf32(self + SG::kTimer);
  double r = c.fprec_div(ldf32(guest_data::FloatOne), timer_rate(c));
  double new_seconds = c.fprec(static_cast<double>(now) * r);
  double old_seconds = c.fprec(static_cast<double>(old) * r);
  if (new_seconds >= ldf32(guest_data::FloatTen)) {
    c.ret(4);
    return;
  }
  // Cutting the old time gives the whole second to be crossed. Going from 5.02 to 4.99 compares
  // 4.99 with 5 and beeps, while 4.99 to 4.96 compares with 4 and stays silent.
  int32_t whole = timer_trunc(c, site(1), old_seconds);
  bool crossed = new_seconds < static_cast<double>(whole);
  // Needed as a separate case because 0.02 to 0 cuts to 0, and 0 is not below 0. Requiring a
  // non-zero old value stops a timer resting at zero from beeping every frame.
  bool ran_out = static_cast<double>(now) == zero && static_cast<double>(old) != zero;
  if (crossed || ran_out) c.icall_cdecl(site(2), guest_addr::Sound_Start, GroupTimer::kWarningSound);
  c.ret(4);
}

GUEST_FUNCTION(0x19F500, ScreenGroup_TimerMinutes) {
  uint32_t self = c.g_ecx;
  double v = c.arg_f32(0);
  uint8_t adjust = static_cast<uint8_t>(c.arg(1));
  // Passing 0 asks for the group's own timer, and any other value is converted in its place.
  if (v == ldf32(guest_data::FloatZero)) v = ldf32(self + SG::kTimer);
  double a = adjust != 0 ? c.fprec_div(ldf32(guest_data::FloatOne), timer_rate(c)) : 0.0;
  double per_minute = timer_unsigned(c, ld32(guest_data::BaseRate) * GroupTimer::kSecondsPerMinute);
  double minutes = c.fprec_add(c.fprec_div(v, per_minute), a);
  c.g_eax = static_cast<uint32_t>(timer_trunc(c, site(1), minutes));
  c.ret(8);
}

GUEST_FUNCTION(0x19F570, ScreenGroup_TimerSeconds) {
  uint32_t self = c.g_ecx;
  float v = c.arg_f32(0);
  uint8_t adjust = static_cast<uint8_t>(c.arg(1));
  if (v == ldf32(guest_data::FloatZero)) v = ldf32(self + SG::kTimer);
  double s = c.fprec_div(v, timer_rate(c));
  // The minutes come from the same value and the same adjust flag, and are then taken off the
  // total seconds. At a BaseRate of 30, 2700 frames without adjust are 90 seconds: 1 minute is
  // removed and 30 remain.
  c.call_this(site(1), ScreenGroup_TimerMinutes, self, v, static_cast<uint32_t>(adjust));
  int32_t m = static_cast<int32_t>(c.g_eax);
  double r = c.fprec_sub(s, static_cast<double>(m * static_cast<int32_t>(GroupTimer::kSecondsPerMinute)));
  // With adjust set, a partial second counts as a whole one: 29.2 becomes 30, where plain
  // truncation would give 29. Crt_ceil leaves its result on the x87 stack, so it has to be popped.
  if (adjust != 0) {
    c.icall_cdecl(site(2), guest_addr::Crt_ceil, r);
    r = c.fpop();
  }
  c.g_eax = static_cast<uint32_t>(timer_trunc(c, site(3), r));
  c.ret(8);
}
