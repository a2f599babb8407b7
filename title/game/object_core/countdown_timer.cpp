// The countdown timer: each update subtracts the game time since the timer's own last update and
// clamps at zero.
#include "title/game/object_core/countdown_timer.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"

namespace {

// The advance of a running timer: remaining - (clock - last), clamped to +0.0 at or below zero
// (a NaN is left as it is), and the clock word taken over. Answers whether the timer is run out
// afterwards; a timer already run out is not touched.
bool countdown_advance(GuestContext& c, uint32_t timer) {
  float zero = ldf32(guest_data::FloatZero);
  float remaining = ldf32(timer + CountdownTimer::kRemaining);
  if (remaining == zero) return true;
  double elapsed = c.fprec(static_cast<double>(ldf32(guest_data::GameClock)) -
                           static_cast<double>(ldf32(timer + CountdownTimer::kLastClock)));
  float left = static_cast<float>(c.fprec(static_cast<double>(remaining) - elapsed));
  stf32(timer + CountdownTimer::kRemaining, left);
  if (left <= zero) st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  return ldf32(timer + CountdownTimer::kRemaining) == zero;
}

}  // namespace

// AL = 1 when the timer has run out.
GUEST_FUNCTION(0x30270, CountdownTimer_Update) {
  c.set_al(countdown_advance(c, c.g_ecx) ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x2F640, CountdownTimer_Advance) {
  countdown_advance(c, c.g_ecx);
  c.ret(0);
}
