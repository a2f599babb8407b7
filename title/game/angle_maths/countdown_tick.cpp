// The countdown tick that answers whether a timer is still running: the same step as the game-object
// base's update of a CountdownTimer, with the opposite answer.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"

// AL = 1 while the timer still runs after this step. A timer at zero is left untouched (its clock
// word stays stale); a running one loses the game time since its last update, is clamped to +0.0
// at or below zero (a NaN stays and keeps running) and takes over the clock.
GUEST_FUNCTION(0x36460, CountdownTimer_TickRunning) {
  uint32_t timer = c.g_ecx;
  float zero = ldf32(guest_data::FloatZero);
  float remaining = ldf32(timer + CountdownTimer::kRemaining);
  if (remaining == zero) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  double elapsed = c.fprec(static_cast<double>(ldf32(guest_data::GameClock)) -
                           static_cast<double>(ldf32(timer + CountdownTimer::kLastClock)));
  float left = static_cast<float>(c.fprec(static_cast<double>(remaining) - elapsed));
  stf32(timer + CountdownTimer::kRemaining, left);
  if (left <= zero) st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.set_al(ldf32(timer + CountdownTimer::kRemaining) != zero ? 1 : 0);
  c.ret(0);
}
