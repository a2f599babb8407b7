// The reverberator's construction, clearing, derived coefficients and parameter setters.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/sound/mixer/reverb_unit.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_core.h"

namespace {

// Offsets, not addresses: record and buffer count from the unit, the two field offsets from the
// record. The field offsets are listed per filter because comb and all-pass records keep length
// and buffer in different places.
struct ReverbFilter {
  uint32_t record;
  uint32_t length_field;
  uint32_t buffer_field;
  int32_t length;
  uint32_t buffer;
};

// The six working filters in the order they are cleared: combs 0..3, then the two all-passes.
constexpr ReverbFilter kReverbFilters[] = {
    {ReverbUnit::kComb0, ReverbComb::kLength, ReverbComb::kBuffer, ReverbUnit::kComb0Length,
     ReverbUnit::kComb0Buffer},
    {ReverbUnit::kComb1, ReverbComb::kLength, ReverbComb::kBuffer, ReverbUnit::kComb1Length,
     ReverbUnit::kComb1Buffer},
    {ReverbUnit::kComb2, ReverbComb::kLength, ReverbComb::kBuffer, ReverbUnit::kComb2Length,
     ReverbUnit::kComb2Buffer},
    {ReverbUnit::kComb3, ReverbComb::kLength, ReverbComb::kBuffer, ReverbUnit::kComb3Length,
     ReverbUnit::kComb3Buffer},
    {ReverbUnit::kAllpassLeft, ReverbAllpass::kLength, ReverbAllpass::kBuffer,
     ReverbUnit::kAllpassLeftLength, ReverbUnit::kAllpassLeftBuffer},
    {ReverbUnit::kAllpassRight, ReverbAllpass::kLength, ReverbAllpass::kBuffer,
     ReverbUnit::kAllpassRightLength, ReverbUnit::kAllpassRightBuffer},
};

// These sit 56 bytes apart, two comb records of 28, so they are every second one of the eight
// slots; the slots between get no coefficients from the update.
constexpr uint32_t kReverbWorkingCombs[] = {ReverbUnit::kComb0, ReverbUnit::kComb1,
                                            ReverbUnit::kComb2, ReverbUnit::kComb3};

}  // namespace

// Takes lengths and buffer addresses from the filter records, so the records must be filled in
// first, as ReverbUnit_Init does. Comb states, filter indices and the pre-delay position and
// length are left as they are.
GUEST_FUNCTION(0x26CCC0, ReverbUnit_Clear) {
  uint32_t self = c.g_ecx;
  for (const ReverbFilter& f : kReverbFilters) {
    int32_t length = lds32(self + f.record + f.length_field);
    // The signed test matters: a length of -1 would otherwise become a fill of 0xFFFFFFFF words.
    if (length > 0) guest_fill32(ld32(self + f.record + f.buffer_field), 0, static_cast<uint32_t>(length));
  }
  guest_fill32(self + ReverbUnit::kPreDelayLine, 0, ReverbUnit::kPreDelayEntries);
  stf32(self + ReverbUnit::kClearedA, 0.0f);
  stf32(self + ReverbUnit::kClearedB, 0.0f);
  c.ret(0);
}

// Turns the stored parameters into the values the per-sample step reads. The setters only store,
// so room size, damping and width have no effect until this runs. With constants 1 and 0.5, wet
// 0.75 and width 0 give 0.375 for both gains; width 1 gives 0.75 and 0, which keeps the sides
// apart.
GUEST_FUNCTION(0x26CDC0, ReverbUnit_Update) {
  uint32_t self = c.g_ecx;
  float k1 = ldf32(guest_data::FloatOne);
  float k2 = ldf32(guest_data::FloatHalf);
  float wet = ldf32(self + ReverbUnit::kWet);
  float width = ldf32(self + ReverbUnit::kWidth);
  stf32(self + ReverbUnit::kWet1, wet * ((width + k1) * k2));
  stf32(self + ReverbUnit::kWet2, wet * ((k1 - width) * k2));
  float room = ldf32(self + ReverbUnit::kRoomSize);
  stf32(self + ReverbUnit::kRoomSizeInUse, room);
  float damping = ldf32(self + ReverbUnit::kDamping);
  stf32(self + ReverbUnit::kDampingInUse, damping);
  stf32(self + ReverbUnit::kGain, ldf32(guest_data::ReverbInputGain));
  for (uint32_t comb : kReverbWorkingCombs) {
    // The room size is the comb feedback itself. With k1 = 1 the two damping factors add up to
    // one: damping 0.32 puts 0.32 on the old state and 0.68 on the new sample.
    stf32(self + comb + ReverbComb::kFeedback, room);
    stf32(self + comb + ReverbComb::kDamp1, damping);
    stf32(self + comb + ReverbComb::kDamp2, k1 - damping);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x26CEB0, ReverbUnit_SetRoomSize) {
  // The product stays on the x87 stack for the sum.
  const double v = c.fprec_mul(c.arg_f32(0), ldf32(guest_data::ReverbRoomScale));
  stf32(c.g_ecx + ReverbUnit::kRoomSize,
        static_cast<float>(c.fprec_add(v, ldf32(guest_data::ReverbRoomOffset))));
  c.ret(4);
}

GUEST_FUNCTION(0x26CED0, ReverbUnit_SetDamping) {
  // An x87 product (rounded with the x87's wide exponent), then stored.
  stf32(c.g_ecx + ReverbUnit::kDamping,
        static_cast<float>(c.fprec_mul(c.arg_f32(0), ldf32(guest_data::ReverbDampingScale))));
  c.ret(4);
}

GUEST_FUNCTION(0x26CEF0, ReverbUnit_SetMode) {
  st32(c.g_ecx + ReverbUnit::kMode, c.arg(0));
  c.ret(4);
}

// The product is rounded to single precision, then truncated; out of range and NaN give the
// integer indefinite. Only exactly 4096 is pulled back into the line.
GUEST_FUNCTION(0x26CF00, ReverbUnit_SetPreDelay) {
  float p = c.arg_f32(0) * ldf32(guest_data::ReverbPreDelayScale);
  double d = static_cast<double>(p);
  // Kept when the value does not fit; its low 12 bits are zero, so the masked read in
  // ReverbUnit_ProcessSample takes it as no delay.
  uint32_t v = 0x80000000u;
  if (!std::isnan(d) && !std::isinf(d)) {
    double t = std::trunc(d);
    if (t >= -2147483648.0 && t < 2147483648.0) v = static_cast<uint32_t>(static_cast<int32_t>(t));
  }
  st32(c.g_ecx + ReverbUnit::kPreDelayLength, v);
  // 4096 would be masked to 0 and give no delay at all, so 4095 is stored instead; eax still
  // returns 4096.
  if (v == ReverbUnit::kPreDelayEntries)
    st32(c.g_ecx + ReverbUnit::kPreDelayLength, ReverbUnit::kPreDelayEntries - 1);
  c.g_eax = v;
  c.ret(4);
}

GUEST_FUNCTION(0x26CF30, ReverbUnit_SetWidth) {
  // Copied as an integer word, so even a NaN keeps its exact bits.
  st32(c.g_ecx + ReverbUnit::kWidth, c.arg(0));
  c.ret(4);
}

// Order matters: the defaults must be stored before the update derives from them, and the lengths
// and buffer addresses before the clear reads them. The buffers lie inside the unit but are
// recorded as absolute addresses, so a unit copied elsewhere would still use the old place.
GUEST_FUNCTION(0x26CF40, ReverbUnit_Init) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < ReverbUnit::kCombSlotCount; ++k) {
    uint32_t rec = self + ReverbUnit::kCombSlots + k * ReverbComb::kSize;
    stf32(rec + ReverbComb::kState, 0.0f);
    st32(rec + ReverbComb::kIndex, 0);
  }
  for (uint32_t k = 0; k < ReverbUnit::kAllpassSlotCount; ++k) {
    uint32_t slot = self + ReverbUnit::kAllpassSlots + k * ReverbAllpass::kSlotSize;
    // In slots 0 and 2, the left and right all-pass, this word is the filter's index.
    st32(slot + ReverbAllpass::kSlotClearedA, 0);
    st32(slot + ReverbAllpass::kSlotClearedB, 0);
  }
  for (const ReverbFilter& f : kReverbFilters) {
    st32(self + f.record + f.length_field, static_cast<uint32_t>(f.length));
    st32(self + f.record + f.buffer_field, self + f.buffer);
  }
  stf32(self + ReverbUnit::kClearedAtInit, 0.0f);
  st32(self + ReverbUnit::kDamping, ld32(guest_data::ReverbDefaultDamping));
  stf32(self + ReverbUnit::kWet,  // an x87 product, then stored
        static_cast<float>(c.fprec_mul(ldf32(guest_data::ReverbDefaultWet), ldf32(guest_data::ReverbDefaultWetScale))));
  st32(self + ReverbUnit::kWidth, ld32(guest_data::FloatOne));
  st32(self + ReverbUnit::kRoomSize, ld32(guest_data::ReverbDefaultRoomSize));
  st32(self + ReverbUnit::kMode, ld32(guest_data::ReverbDefaultMode));
  c.call_this(site(1), ReverbUnit_Update, self);
  st32(self + ReverbUnit::kPreDelayLength, 0);
  st32(self + ReverbUnit::kPreDelayWrite, 0);
  c.call_this(site(2), ReverbUnit_Clear, self);
  c.g_eax = self;
  c.ret(0);
}
