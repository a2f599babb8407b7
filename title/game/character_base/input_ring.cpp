// The controlled character's controller reading: nine actions (button masks) gated by the armed
// and suppressed masks, and the ring of the last 32 controller samples.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

inline constexpr uint32_t kActionsBlocked = 0x90;  // control flags 0x10 | 0x80
inline constexpr uint32_t kStickZeroed = 0x10;
inline constexpr uint32_t kAllSuppressed = 0xFFFFFFFFu;
inline constexpr double kFloatOne = 1.0;
inline constexpr uint32_t kDelayedSampleBack = 30;  // (index + 30) mod 32: two frames back
inline constexpr int32_t kMaxSampleBack = 32;

uint32_t input_pad_port() { return ld8(guest_data::ActivePadIndex); }
uint32_t input_pad() { return ld32(guest_data::PadManagerObject); }

uint32_t input_action_mask(uint32_t self, uint32_t action) {
  return ld32(self + CharacterObject::kActionMasks + 4 * action);
}

uint32_t input_sample(uint32_t self, uint32_t index) {
  return self + CharacterObject::kInputSamples + index * CharacterInputSample::kSize;
}

uint32_t input_delayed_sample(uint32_t self) {
  return input_sample(self, (ld32(self + CharacterObject::kInputSampleIndex) + kDelayedSampleBack) &
                                (CharacterObject::kInputSampleCount - 1));
}

}  // namespace

// Disarms the action's buttons; EAX = the new armed mask.
GUEST_FUNCTION(0x0C16B0, Character_ConsumeAction) {
  uint32_t self = c.g_ecx;
  uint32_t armed = ld32(self + CharacterObject::kArmedMask) & ~input_action_mask(self, c.arg(0));
  st32(self + CharacterObject::kArmedMask, armed);
  c.g_eax = armed;
  c.ret(4);
}

GUEST_FUNCTION(0x0C16D0, Character_SuppressAction) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterObject::kSuppressedMask,
       ld32(self + CharacterObject::kSuppressedMask) | input_action_mask(self, c.arg(0)));
  c.ret(4);
}

GUEST_FUNCTION(0x0C16F0, Character_SuppressAllActions) {
  st32(c.g_ecx + CharacterObject::kSuppressedMask, kAllSuppressed);
  c.ret(0);
}

// EAX = the guest address of the sample n frames back (n clamped to 0..32; 32 is the newest).
GUEST_FUNCTION(0x0C1780, Character_GetInputSample) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  if (n < 0) n = 0;
  if (n > kMaxSampleBack) n = kMaxSampleBack;
  uint32_t i = (ld32(self + CharacterObject::kInputSampleIndex) - static_cast<uint32_t>(n) +
                CharacterObject::kInputSampleCount) &
               (CharacterObject::kInputSampleCount - 1);
  c.g_eax = input_sample(self, i);
  c.ret(4);
}

// The tail of Character_GetDelayedStick from its two stores on: ECX = the magnitude word, EDX =
// the magnitude pointer, EAX = the sample; the angle pointer is the first stack argument.
GUEST_FUNCTION(0x0C1D24, Character_GetDelayedStick_EntryC1D24) {
  uint32_t s = c.g_eax;
  st32(c.g_edx, c.g_ecx);
  st32(c.arg(0), ld32(s + CharacterInputSample::kAngle));
  c.ret(8);
}

// The routine from its ring index on: EAX = the newest sample's index.
GUEST_FUNCTION(0x0C1D06, Character_GetDelayedStick_EntryC1D06) {
  uint32_t self = c.g_ecx;
  uint32_t s = input_sample(self, (c.g_eax + kDelayedSampleBack) & (CharacterObject::kInputSampleCount - 1));
  c.g_eax = s;
  c.g_edx = c.arg(1);
  c.g_ecx = ld32(s + CharacterInputSample::kMagnitude);
  Character_GetDelayedStick_EntryC1D24();
}

// The stick of two frames back: *magnitude, then *angle.
GUEST_FUNCTION(0x0C1D00, Character_GetDelayedStick) {
  c.g_eax = ld32(c.g_ecx + CharacterObject::kInputSampleIndex);
  Character_GetDelayedStick_EntryC1D06();
}

// Keeps the stick of two frames back; AL = its magnitude is above the deflection threshold.
GUEST_FUNCTION(0x0C2C20, Character_TakeDelayedStickSample) {
  uint32_t self = c.g_ecx;
  uint32_t s = input_delayed_sample(self);
  st32(self + CharacterObject::kDelayedStickMagnitude, ld32(s + CharacterInputSample::kMagnitude));
  st32(self + CharacterObject::kDelayedStickAngle, ld32(s + CharacterInputSample::kAngle));
  double magnitude = x87_load_f32(self + CharacterObject::kDelayedStickMagnitude);
  double threshold = ldf32(guest_data::Float_2EE920);
  c.set_al(magnitude > threshold ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x0C2CE0, Character_ClearInputHistory) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + CharacterObject::kInputSamples, 0,
               CharacterInputSample::kWords * CharacterObject::kInputSampleCount);
  st32(self + CharacterObject::kInputSampleIndex, 0);
  c.ret(0);
}

// EAX = 1 when the action's buttons are held and neither blocked nor suppressed.
GUEST_FUNCTION(0x0C49A0, Character_IsActionHeld) {
  uint32_t self = c.g_ecx;
  uint32_t mask = input_action_mask(self, c.arg(0));
  uint32_t result = 0;
  if ((ld8(self + CharacterObject::kControlFlags) & kActionsBlocked) == 0 &&
      (ld32(self + CharacterObject::kSuppressedMask) & mask) == 0) {
    uint32_t held = ld32(input_pad() + PadManagerBase::kHeld + 4 * input_pad_port());
    result = (held & mask) != 0 ? 1 : 0;
  }
  c.g_eax = result;
  c.ret(4);
}

// A released button arms its bit; a newly pressed one lifts its suppression.
GUEST_FUNCTION(0x0C49E0, Character_UpdateActionMasks) {
  uint32_t self = c.g_ecx;
  uint32_t pad = input_pad();
  uint32_t port = input_pad_port();
  st32(self + CharacterObject::kArmedMask,
       ld32(self + CharacterObject::kArmedMask) | ~ld32(pad + PadManagerBase::kHeld + 4 * port));
  st32(self + CharacterObject::kSuppressedMask,
       ld32(self + CharacterObject::kSuppressedMask) & ~ld32(pad + PadManagerBase::kPressed + 4 * port));
  c.ret(0);
}

// The next sample: the port's four axes, the stick's magnitude (clamped to 1.0) and angle, and the
// held buttons.
GUEST_FUNCTION(0x0C4A20, Character_RecordInputSample) {
  uint32_t self = c.g_ecx;
  uint32_t i = (ld32(self + CharacterObject::kInputSampleIndex) + 1) & (CharacterObject::kInputSampleCount - 1);
  st32(self + CharacterObject::kInputSampleIndex, i);
  uint32_t s = input_sample(self, i);
  uint32_t pad = input_pad();
  uint32_t port = input_pad_port();
  uint32_t record = pad + PadManagerBase::kAnalog + port * PadManagerBase::kAnalogStride;
  st32(s + CharacterInputSample::kStickX, ld32(record));
  st32(s + CharacterInputSample::kStickY, ld32(record + CharacterInputSample::kStickY));
  st32(s + CharacterInputSample::kAxis2, ld32(record + CharacterInputSample::kAxis2));
  st32(s + CharacterInputSample::kAxis3, ld32(record + CharacterInputSample::kAxis3));

  double x = x87_load_f32(s + CharacterInputSample::kStickX);
  double y = x87_load_f32(s + CharacterInputSample::kStickY);
  c.fpush(c.fprec(c.fprec(x * x) + c.fprec(y * y)));
  x87_op_fsqrt(c);
  double m = c.fpop();
  // Above 1.0, or unordered: the constant 1.0 itself.
  if (m > static_cast<double>(ldf32(guest_data::FloatOne)) || m != m) m = kFloatOne;
  float magnitude = static_cast<float>(m);
  double zero = ldf32(guest_data::FloatZero);
  float angle;
  if (m == zero) {
    angle = static_cast<float>(zero);
  } else {
    c.fpush(-x);
    c.fpush(y);
    x87_op_fpatan(c);
    float raw = static_cast<float>(c.fpop());
    c.icall_cdecl(site(1), guest_addr::WrapAngle, raw);
    angle = static_cast<float>(c.fpop());
  }
  stf32(s + CharacterInputSample::kAngle, angle);
  stf32(s + CharacterInputSample::kMagnitude, magnitude);
  st32(s + CharacterInputSample::kHeld, ld32(pad + PadManagerBase::kHeld + 4 * port));
  c.ret(0);
}

// ST0 = the port's axis, or zero while the stick is switched off by control flag 0x10.
GUEST_FUNCTION(0x0C4B90, Character_GetStickAxis) {
  uint32_t self = c.g_ecx;
  uint32_t axis = c.arg(0);
  if ((ld32(self + CharacterObject::kControlFlags) & kStickZeroed) != 0) {
    c.fpush(ldf32(guest_data::FloatZero));
  } else {
    uint32_t record = input_pad() + PadManagerBase::kAnalog + input_pad_port() * PadManagerBase::kAnalogStride;
    c.fpush(x87_load_f32(record + 4 * axis));
  }
  c.ret(4);
}
