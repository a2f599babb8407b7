// Two free routines that move one float towards a target, a bounded step per call. Game-object
// and character updates call them once per frame; the results feed stored positions and angles,
// so the comparisons, signs and rounding are the x87's own.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_properties.h"

namespace {

// FCOMP-style "a > b" and "a < b": false when either side is NaN.
bool greater(double a, double b) { return a > b; }
bool less(double a, double b) { return a < b; }

}  // namespace

// cdecl (value*, target, maxStep): a step of at most |maxStep| towards target, stored at value
// and left in ST0. The step limit is kept in the maxStep argument slot, as the guest does.
GUEST_FUNCTION(0x7DAA0, MoveFloatTowards) {
  uint32_t value = c.arg(0);
  double target = static_cast<double>(c.arg_f32(1));
  double current = static_cast<double>(ldf32(value));
  double diff = c.fprec(target - current);
  double max_step = static_cast<double>(c.arg_f32(2));
  if (greater(std::fabs(max_step), std::fabs(diff))) {
    stf32(c.arg_addr(2), static_cast<float>(diff));
  }
  double limit = std::fabs(static_cast<double>(c.arg_f32(2)));
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double step = less(diff, zero) ? -limit : limit;
  double result = c.fprec(current + step);
  stf32(value, static_cast<float>(result));
  c.fpush(result);
  c.ret(0);
}

// cdecl (current, target, divisor, limit): ST0 = current plus 1/divisor of the distance to
// target, the step clamped to +-limit when its magnitude exceeds limit. Nothing is stored.
GUEST_FUNCTION(0x7DAF0, DampedStepTowards) {
  double current = static_cast<double>(c.arg_f32(0));
  double target = static_cast<double>(c.arg_f32(1));
  double divisor = static_cast<double>(c.arg_f32(2));
  double limit = static_cast<double>(c.arg_f32(3));
  double diff = c.fprec(target - current);
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double factor = c.fprec(one / divisor);
  double step = c.fprec(factor * diff);
  if (greater(std::fabs(step), limit)) {
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    step = less(step, zero) ? -limit : limit;
  }
  c.fpush(c.fprec(step + current));
  c.ret(0);
}
