// The frames left until a repeating cycle of the global frame count reaches a given point, so
// that objects sharing a period and a phase act on the same frames.
#include "runtime/core/guest.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

// ST0 = the delay in frames, not below the lower bound. The period is stored as a float over its
// own argument word and read from there.
GUEST_FUNCTION(0x154BC0, FramesUntilCyclePoint) {
  int32_t phase = static_cast<int32_t>(c.arg(0));
  stf32(c.arg_addr(1), static_cast<float>(static_cast<int32_t>(c.arg(1))));
  double p = c.arg_f32(1);
  double n = static_cast<double>(lds32(guest_data::SteppedFrameCount));
  double target = c.fprec_mul(c.fprec_mul(p, ldf32(guest_data::FloatTenth)), static_cast<double>(phase));
  c.fpush(c.fprec_div(n, p));
  c.icall(site(1), guest_addr::Crt_ftol);
  double q = static_cast<double>(static_cast<int32_t>(c.g_eax));
  double r = c.fprec_sub(n, c.fprec_mul(q, p));
  double w = c.fprec_sub(target, r);
  double floor = ldf32(guest_data::FloatZero);
  // A period that is not positive would never lift w to the bound, and a period too small to
  // change a far-negative w at the working precision would not either: the loop would not end.
  // Either way the delay is answered as far as it got.
  if (p > 0.0) {
    while (w < floor) {
      double next = c.fprec_add(w, p);
      if (next == w) break;
      w = next;
    }
  }
  c.fpush(w);
  c.ret(0);
}
