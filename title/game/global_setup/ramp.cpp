// The fade ramp's four operations. Comparisons are the x87's on single-precision operands: an
// unordered result (a NaN) takes the branch given in each case.
#include "title/game/global_setup/ramp.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

// Start moving up: the count restarts unless the ramp was already rising.
GUEST_FUNCTION(0x114E0, Ramp_Set) {
  uint32_t self = c.g_ecx;
  uint32_t rate = c.arg(0);
  double old_rate = ldf32(self + Ramp::kRate);
  if (old_rate <= static_cast<double>(ldf32(guest_data::FloatZero))) st32(self + Ramp::kCount, 0);
  st32(self + Ramp::kRate, rate);
  c.ret(4);
}

// Start moving down: the count restarts unless the ramp was already falling; rate = -r.
GUEST_FUNCTION(0x11510, Ramp_SetDirected) {
  uint32_t self = c.g_ecx;
  ramp_turn_down(self, c.arg_f32(0));
  c.ret(4);
}

// One step: value += rate, pinned at 0.0 or 1.0 with the count advanced. The end tests use the sum
// as the x87 holds it, before the store rounds it.
GUEST_FUNCTION(0x182C0, Ramp_Advance) {
  uint32_t self = c.g_ecx;
  double rate = ldf32(self + Ramp::kRate);
  if (!(__builtin_fabs(rate) > static_cast<double>(ldf32(guest_data::NormaliseMinLength)))) {
    c.ret(0);
    return;
  }
  c.fpush(static_cast<double>(ldf32(self + Ramp::kValue)));
  c.st(0) = c.fprec_add(c.st(0), rate);
  double sum = c.fpop();
  stf32(self + Ramp::kValue, static_cast<float>(sum));
  if (sum < static_cast<double>(ldf32(guest_data::FloatZero))) {
    stf32(self + Ramp::kValue, 0.0f);
    st32(self + Ramp::kCount, ld32(self + Ramp::kCount) + 1);
  } else if (sum > static_cast<double>(ldf32(guest_data::FloatOne))) {
    stf32(self + Ramp::kValue, 1.0f);
    st32(self + Ramp::kCount, ld32(self + Ramp::kCount) + 1);
  }
  c.ret(0);
}

// EAX = 1 when the value is at least the top level and has stayed pinned for two steps.
GUEST_FUNCTION(0x18320, Ramp_IsAbove) {
  uint32_t self = c.g_ecx;
  double value = ldf32(self + Ramp::kValue);
  bool above = value >= static_cast<double>(ldf32(guest_data::RampTopLevel));
  c.g_eax = (above && ld32(self + Ramp::kCount) >= 2) ? 1u : 0u;
  c.ret(0);
}
