// The tint record of a screen object: per-channel factors blended from neutral towards a target
// by the ramp value and chained through a parent tint, and the colour modulation built on them.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// This tint's own factor of channel i, rounded to single precision: (target - 1) * value + 1.
float tint_own_factor(GuestContext& c, uint32_t tint, uint32_t channel) {
  double one = ldf32(guest_data::FloatOne);
  double f = c.fprec(ldf32(tint + TintRamp::kTargets + 4 * channel) - one);
  f = c.fprec(f * ldf32(tint + TintRamp::kValue));
  f = c.fprec(f + one);
  return static_cast<float>(f);
}

// The factor including the parent chain, computed through TintRamp_GetFactor for the parent: this
// tint's own factor is a float (it waits out the parent's call), the product with the parent's
// stays on the x87 stack.
double tint_chained_factor(GuestContext& c, uint32_t ret, uint32_t tint, uint32_t channel);

// A value on the x87 truncated toward zero and held to a byte.
uint32_t tint_clamp_byte(double v) {
  double t = std::trunc(v);
  if (!(t >= 0.0)) return 0;
  if (t > 255.0) return 255;
  return static_cast<uint32_t>(t);
}

}  // namespace

GUEST_FUNCTION(0x1AA500, TintRamp_GetFactor) {
  uint32_t self = c.g_ecx;
  uint32_t channel = c.arg(0);
  c.fpush(tint_chained_factor(c, site(1), self, channel));
  c.ret(4);
}

namespace {

double tint_chained_factor(GuestContext& c, uint32_t ret, uint32_t tint, uint32_t channel) {
  float f = tint_own_factor(c, tint, channel);
  uint32_t parent = ld32(tint + TintRamp::kParent);
  if (parent == 0) return f;
  c.call_this(ret, TintRamp_GetFactor, parent, channel);
  double p = c.fpop();
  return c.fprec_mul(f, p);
}

}  // namespace

GUEST_FUNCTION(0x1AADA0, TintRamp_ModulateChannel) {
  uint32_t self = c.g_ecx;
  uint32_t channel = c.arg(0);
  uint32_t byte = c.arg(1) & 0xFFu;
  float scale = c.arg_f32(2);
  double f = tint_chained_factor(c, site(1), self, channel);
  double r = c.fprec_div(static_cast<double>(byte), scale);
  r = c.fprec(r * f);
  r = c.fprec(r * scale);
  c.g_eax = tint_clamp_byte(r);
  c.ret(12);
}

GUEST_FUNCTION(0x1AAFA0, TintRamp_ModulateColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t colour_slot = c.arg_addr(1);
  for (uint32_t i = 0; i < TintRamp::kChannels; ++i) {
    uint32_t byte = ld8(colour_slot + i);
    c.call_this(site(1), TintRamp_ModulateChannel, self, i, byte, TintRamp::kChannelScale);
    // Each channel goes back into the argument's own slot; the word is stored at the end.
    st8(colour_slot + i, static_cast<uint8_t>(c.g_eax));
  }
  st32(out, ld32(colour_slot));
  c.g_eax = out;
  c.ret(8);
}

GUEST_FUNCTION(0x1AAE40, TintRamp_GetColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  double scale = ldf32(guest_data::AlphaScale);
  uint32_t word = 0;
  for (uint32_t i = 0; i < TintRamp::kChannels; ++i) {
    double f = tint_chained_factor(c, site(1), self, i);
    word |= tint_clamp_byte(c.fprec(f * scale)) << (8 * i);
  }
  st32(out, word);
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x1AB010, ScreenObject_GetTintColour) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  {
    GuestLocal word(c, 4, 4);
    c.call_this(site(1), TintRamp_GetColour, self + ScreenRecord::kTint, word.addr());
    st32(out, ld32(word.addr()));
  }
  c.g_eax = 1;
  c.ret(4);
}
