// Character A's shared input and easing routines: the action-1 test that a caller switches
// between newly pressed and held, the held test guarded by two progress values, and a float
// eased towards a target with a limited step.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {
constexpr uint32_t kAction1 = 1;
constexpr uint32_t kProgressBit1000 = 0x1000;
}  // namespace

// Cdecl (current pointer, target, divisor, maxStep); the result on the x87 stack. *current is
// only read: the caller stores the result where it wants.
GUEST_FUNCTION(0xEA470, CharacterA_StepTowardsClamped) {
  uint32_t current = c.arg(0);
  double target = c.arg_f32(1);
  double divisor = c.arg_f32(2);
  double max_step = c.arg_f32(3);
  double now = ldf32(current);
  double diff = c.fprec(target - now);
  double scale = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / divisor);
  double step = c.fprec(diff * scale);
  // A NaN step fails the compare and passes through unclamped.
  if (std::fabs(step) > max_step) {
    step = step < static_cast<double>(ldf32(guest_data::FloatZero)) ? -max_step : max_step;
  }
  c.fpush(c.fprec(now + step));
  c.ret(0);
}

// Thiscall (usePressed): AL = action 1 newly pressed (usePressed non-zero) or held.
GUEST_FUNCTION(0xEA4B0, Character_IsAction1Active) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) != 0) {
    c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction1);
  } else {
    c.icall_this(site(2), guest_addr::Character_IsActionHeld, self, kAction1);
  }
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(4);
}

// Thiscall, no arguments: AL = action 1 held, only while progress bit 0x1000 is set and the
// progress value at 0x43CD40 is above its lower bound.
GUEST_FUNCTION(0xEA4E0, CharacterA_IsAction1HeldWithBit1000) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::ProgressDerivedBits) & kProgressBit1000) == 0 ||
      !(ldf32(guest_data::ProgressCountdown1) > ldf32(guest_data::FloatThousandth))) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, kAction1);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}
