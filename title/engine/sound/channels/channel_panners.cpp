// The three speaker panners: a channel's side cosine p (+ right) and front cosine q (+ ahead)
// become its output gains, for one speaker, for a stereo pair, or for five speakers. Each picks
// its case from the positioning mode through the title's byte table and jump table; a mode above
// 69 takes the panner's default. Arithmetic is on the x87 stack, compares on the widened values
// (a NaN compares false).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// The case address the mode selects: byte table -> jump table, or the default above 69.
uint32_t pan_case(uint32_t mode, uint32_t byte_table, uint32_t jump_table, uint32_t fallback) {
  // The compare is unsigned, so 0xFFFFFFFF also takes the default. Modes 0 to 69 each need a byte
  // in the table; a byte of 2, for example, selects the jump table word at +8.
  if (mode > SoundChannel::kLastTableMode) return fallback;
  return ld32(jump_table + 4 * ld8(byte_table + mode));
}

double pan_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Rounding to float happens here, at the store. Callers keep their intermediate values as doubles
// rounded by fprec, so that results follow the precision control word.
void pan_store(uint32_t ch, uint32_t field, double v) { stf32(ch + field, static_cast<float>(v)); }

}  // namespace

// Writes only the +108 gain (output 4).
GUEST_FUNCTION(0x262290, SoundChannel_PanSingle) {
  uint32_t self = c.g_ecx;
  namespace a = guest_addr;
  uint32_t target =
      pan_case(ld32(self + SoundChannel::kMode), guest_data::SoundChannel_PanSingle_ByteTable,
               guest_data::SoundChannel_PanSingle_JumpTable, a::SoundChannel_PanSingle_Entry2622D7);
  double one = pan_f(guest_data::FloatOne);
  if (target == a::SoundChannel_PanSingle_Entry2622A9) {
    double q = ldf32(self + SoundChannel::kFrontCosine);
    double g = one;
    // q is negative here, so a positive constant raises the gain above 1: with 0.5, q = -1 gives
    // 1.5. The mix scales by the channel gain before clamping, so at a gain of 0.5 the output is
    // 0.75, while at 1 it clamps back to 1.
    if (q < 0.0) g = c.fprec(one - c.fprec(pan_f(guest_data::Float_2F7760) * q));
    pan_store(self, SoundChannel::kGainOut4, g);
  } else if (target == a::SoundChannel_PanSingle_Entry2622D7) {
    pan_store(self, SoundChannel::kGainOut4, one);
  } else {
    // An address that is none of the cases above continues there with ecx still the channel. No
    // gain has been written, and this routine's own return is skipped.
    c.ijump(target);
    return;
  }
  c.ret(0);
}

// Writes the stereo pair, +92 (left) and +96 (right).
GUEST_FUNCTION(0x262340, SoundChannel_PanStereo) {
  uint32_t self = c.g_ecx;
  namespace a = guest_addr;
  uint32_t target =
      pan_case(ld32(self + SoundChannel::kMode), guest_data::SoundChannel_PanStereo_ByteTable,
               guest_data::SoundChannel_PanStereo_JumpTable, a::SoundChannel_PanStereo_Entry2623FB);
  double one = pan_f(guest_data::FloatOne);
  double half = pan_f(guest_data::FloatHalf);
  // Both cases share the left and right split; the second also scales for a source behind.
  if (target == a::SoundChannel_PanStereo_Entry26235D ||
      target == a::SoundChannel_PanStereo_Entry262388) {
    double p = ldf32(self + SoundChannel::kSideCosine);
    // Maps p from [-1, 1] to [0, 1], and left takes the remainder: p = 0.5 gives 0.75 right and
    // 0.25 left.
    double right = c.fprec(half * c.fprec(p + one));
    double left = c.fprec(one - right);
    if (target == a::SoundChannel_PanStereo_Entry262388) {
      double q = ldf32(self + SoundChannel::kFrontCosine);
      // One factor scales both sides, which keeps the balance between them. A q of zero or NaN
      // leaves the split unscaled.
      if (q < 0.0) {
        double rear = c.fprec(one - c.fprec(pan_f(guest_data::Float_2F7760) * q));
        right = c.fprec(right * rear);
        left = c.fprec(left * rear);
      }
    }
    pan_store(self, SoundChannel::kGainOut1, right);
    pan_store(self, SoundChannel::kGainOut0, left);
  } else if (target == a::SoundChannel_PanStereo_Entry2623E8) {
    pan_store(self, SoundChannel::kGainOut0, one);
    pan_store(self, SoundChannel::kGainOut1, one);
  } else if (target == a::SoundChannel_PanStereo_Entry2623FB) {
    pan_store(self, SoundChannel::kGainOut0, half);
    pan_store(self, SoundChannel::kGainOut1, half);
  } else {
    c.ijump(target);
    return;
  }
  c.ret(0);
}

// Writes the five gains +92 .. +108: front only, front and rear, all round by angle, ambient, or
// the default.
GUEST_FUNCTION(0x262AA0, SoundChannel_PanSurround) {
  uint32_t self = c.g_ecx;
  namespace a = guest_addr;
  namespace d = guest_data;
  uint32_t target =
      pan_case(ld32(self + SoundChannel::kMode), d::SoundChannel_PanSurround_ByteTable,
               d::SoundChannel_PanSurround_JumpTable, a::SoundChannel_PanSurround_Entry262E24);
  double one = pan_f(d::FloatOne);
  double p = ldf32(self + SoundChannel::kSideCosine);
  double q = ldf32(self + SoundChannel::kFrontCosine);
  // Splits p into two non-negative parts, at most one of them above zero. A p of zero or NaN
  // leaves both at 0.
  double left = 0.0;
  if (-p > 0.0) left = -p;
  double right = 0.0;
  if (p > 0.0) right = p;
  if (target == a::SoundChannel_PanSurround_Entry262AC0) {
    pan_store(self, SoundChannel::kGainOut0, left);
    pan_store(self, SoundChannel::kGainOut1, right);
    pan_store(self, SoundChannel::kGainOut2, 0.0);
    pan_store(self, SoundChannel::kGainOut3, 0.0);
    // Output 4 takes what the sides leave, so the three add up to 1 for p within [-1, 1]: p =
    // -0.25 gives 0.25 left, 0 right and 0.75 here.
    pan_store(self, SoundChannel::kGainOut4, c.fprec(one - std::fabs(p)));
  } else if (target == a::SoundChannel_PanSurround_Entry262B0F) {
    double scale = pan_f(d::FloatSixTenths);
    // k is the right-hand share of the rear pair. With p = 0.5 it is 0.75, so a scale of 0.5 gives
    // 0.375 to output 3 and 0.125 to output 2; the front three also add up to the scale.
    double k = c.fprec(pan_f(d::FloatHalf) * c.fprec(one + p));
    pan_store(self, SoundChannel::kGainOut0, c.fprec(scale * left));
    pan_store(self, SoundChannel::kGainOut1, c.fprec(scale * right));
    pan_store(self, SoundChannel::kGainOut4, c.fprec(scale * c.fprec(one - std::fabs(p))));
    pan_store(self, SoundChannel::kGainOut3, c.fprec(scale * k));
    pan_store(self, SoundChannel::kGainOut2, c.fprec(scale * c.fprec(one - k)));
  } else if (target == a::SoundChannel_PanSurround_Entry262B9C) {
    // Stays 0, straight ahead, when both cosines are zero and there is no direction to measure.
    float angle = 0.0f;
    if (!(p == 0.0 && q == 0.0)) {
      // p goes first so that the angle is 0 ahead and grows towards the right; swapping the pushes
      // would measure it from the side.
      c.fpush(p);
      c.fpush(q);
      x87_op_fpatan(c);  // atan2(p, q)
      angle = static_cast<float>(c.fprec_mul(c.fpop(), pan_f(d::PanAngleScale)));
      // Sources on the left come out negative and are moved up by one full turn: with a turn of
      // 128 units, -32 becomes 96.
      if (static_cast<double>(angle) < pan_f(d::FloatZero))
        angle = static_cast<float>(c.fprec(angle + pan_f(d::Float_2F775C)));
    }
    // Must come before the sectors, which write only the outputs whose range holds the angle; the
    // rest have to stay 0.
    guest_fill32(self + SoundChannel::kGainOut0, 0, 5);
    const double x = angle;
    const double a1 = pan_f(d::Float_2F0790), a2 = pan_f(d::Float_2F0A98);
    const double b1 = pan_f(d::PanSideSectorWidth), b2 = pan_f(d::PanSideSectorSlope);
    const double r0 = pan_f(d::PanRearSectorStart), r1 = pan_f(d::PanRearSectorWidth);
    const double r2 = pan_f(d::PanRearSectorSlope);
    const double s0 = pan_f(d::PanCentreSectorStart), s1 = pan_f(d::PanLeftSectorStart);
    // A sector [start, start + width], both ends in; `rising` gives slope x t, else one - slope x
    // t.
    auto sector = [&](uint32_t field, double start, double width, double slope, bool rising) {
      // Written as a negated range test so that a NaN angle, which fails both compares, returns
      // without storing.
      if (!(x >= start && x <= c.fprec(start + width))) return;
      double t = c.fprec(x - start);
      double v = c.fprec(slope * t);
      pan_store(self, field, rising ? v : c.fprec(one - v));
    };
    // In each sector one output rises while its neighbour falls by the same slope, so the pair
    // adds up to 1. As the angle grows, the sound passes from output 4 to 1, 3, 2, 0 and back to
    // 4. The order of calls matters where sectors touch or overlap, since a later store replaces
    // an earlier one: with sectors 32 wide and a front slope of 1/64, angle 32 first gives output
    // 1 a gain of 0.5, then the falling sector starting there makes it 1.
    sector(SoundChannel::kGainOut0, s0, a1, a2, false);
    sector(SoundChannel::kGainOut0, s1, b1, b2, true);
    sector(SoundChannel::kGainOut1, 0.0, a1, a2, true);
    sector(SoundChannel::kGainOut1, a1, b1, b2, false);
    sector(SoundChannel::kGainOut4, s0, a1, a2, true);
    sector(SoundChannel::kGainOut4, 0.0, a1, a2, false);
    sector(SoundChannel::kGainOut2, s1, b1, b2, false);
    sector(SoundChannel::kGainOut2, r0, r1, r2, true);
    sector(SoundChannel::kGainOut3, r0, r1, r2, false);
    sector(SoundChannel::kGainOut3, a1, b1, b2, true);
  } else if (target == a::SoundChannel_PanSurround_Entry262DEF) {
    // Fixed gains that ignore both cosines, copied as raw words so no rounding touches them.
    uint32_t front = ld32(d::Float_2F0AF0);
    uint32_t rear = ld32(d::Float_2F61A0);
    st32(self + SoundChannel::kGainOut0, front);
    st32(self + SoundChannel::kGainOut1, front);
    st32(self + SoundChannel::kGainOut2, rear);
    st32(self + SoundChannel::kGainOut3, rear);
    st32(self + SoundChannel::kGainOut4, ld32(d::Float_2F0AA4));
  } else if (target == a::SoundChannel_PanSurround_Entry262E24) {
    // Fills all five outputs with the bits of one float, wherever the source is.
    guest_fill32(self + SoundChannel::kGainOut0, ld32(d::PanDefaultGain), 5);
  } else {
    c.ijump(target);
    return;
  }
  c.ret(0);
}
