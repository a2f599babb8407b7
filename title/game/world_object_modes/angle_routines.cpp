// Two shared float routines: turning an angle towards a target by a bounded step, and an arcsine
// whose argument is held within -1..1.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

// cdecl (current, target, rate, maxStep) -> ST0: current plus the wrapped difference scaled by
// rate, the step held to maxStep. The result is not wrapped again.
GUEST_FUNCTION(0x09BBC0, ApproachAngle) {
  float current = c.arg_f32(0);
  float target = c.arg_f32(1);
  float rate = c.arg_f32(2);
  float max_step = c.arg_f32(3);
  float diff = static_cast<float>(c.fprec(static_cast<double>(target) - current));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, diff);
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(rate));
  double step = c.st(0);
  // Only a step whose size is strictly beyond the limit is replaced; unordered keeps it.
  if (std::fabs(step) > static_cast<double>(max_step)) {
    bool below = step < static_cast<double>(ldf32(guest_data::FloatZero));
    c.st(0) = below ? -static_cast<double>(max_step) : static_cast<double>(max_step);
  }
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(current));
  c.ret(0);
}

// cdecl (x) -> ST0: the arcsine of x, with x above the upper bound taken as exactly 1.0 and below
// the lower bound as exactly -1.0. The replacement goes into the argument's own slot.
GUEST_FUNCTION(0x09BC20, ClampedArcSin) {
  uint32_t slot = c.arg_addr(0);
  float x = ldf32(slot);
  if (x > ldf32(guest_data::FloatOne)) {
    stf32(slot, 1.0f);
  } else if (x < ldf32(guest_data::FloatMinusOne)) {
    stf32(slot, -1.0f);
  }
  c.fpush(x87_load_f32(slot));
  c.icall(site(1), guest_addr::Crt_asin);
  c.ret(0);
}
