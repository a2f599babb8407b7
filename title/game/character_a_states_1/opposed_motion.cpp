// Opposed-motion damping tests: when character A faces against the vector its motion record
// publishes, its speed values are scaled down; the answer says whether one of its motion vectors
// runs steeply enough against that vector.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

double fzero() { return ldf32(guest_data::FloatZero); }
double fone() { return ldf32(guest_data::FloatOne); }

// The facing test shared by both routines: answers whether the character faces against the
// horizontal part of the record's vector and leaves the dot product in *d.
bool faces_against(GuestContext& c, GuestSite site, uint32_t self, uint32_t mr, double* d) {
  if ((ld16(mr + MR::kFlags) & MR::kFlagDamp) == 0) return false;
  double mx = ldf32(mr + MR::kVector);
  double mz = ldf32(mr + MR::kVectorZ);
  double h = c.fprec(c.fprec(mx * mx) + c.fprec(mz * mz));
  if (!(h > static_cast<double>(ldf32(guest_data::FloatTenThousandth)))) return false;
  float hv[4] = {static_cast<float>(mx), 0.0f, static_cast<float>(mz), 0.0f};
  if (!(h < fzero())) {
    double len = c.fprec_sqrt(h);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double s = c.fprec(fone() / len);
      for (int i = 0; i < 3; ++i) hv[i] = static_cast<float>(c.fprec(hv[i] * s));
      hv[3] = static_cast<float>(c.fprec(fzero() * s));
    }
  }
  double dot;
  {
    GuestLocal axis(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    uint32_t f = c.g_eax;  // the axis, addressed through the returned pointer
    dot = c.fprec(c.fprec(hv[2] * static_cast<double>(ldf32(f + Vec4::kZ))) +
                  c.fprec(hv[1] * static_cast<double>(ldf32(f + Vec4::kY))));
    dot = c.fprec(dot + c.fprec(hv[3] * static_cast<double>(ldf32(f + Vec4::kW))));
    dot = c.fprec(dot + c.fprec(hv[0] * static_cast<double>(ldf32(f + Vec4::kX))));
  }
  *d = dot;
  return dot < fzero();
}

// The steepness answer: e = M . V (z, y, x order) against -limit, then e / |V| against the
// cosine limit.
bool steeply_opposed(GuestContext& c, uint32_t mr, uint32_t v, double limit) {
  double vx = ldf32(v + Vec4::kX), vy = ldf32(v + Vec4::kY), vz = ldf32(v + Vec4::kZ);
  double e = c.fprec(c.fprec(ldf32(mr + MR::kVectorZ) * vz) + c.fprec(ldf32(mr + MR::kVectorY) * vy));
  e = c.fprec(e + c.fprec(ldf32(mr + MR::kVector) * vx));
  float ef = static_cast<float>(e);
  if (!(-limit > static_cast<double>(ef))) return false;
  double q = c.fprec(c.fprec(c.fprec(vz * vz) + c.fprec(vy * vy)) + c.fprec(vx * vx));
  if (q < fzero()) return false;
  double n = c.fprec_sqrt(q);
  if (!(n > static_cast<double>(ldf32(guest_data::FloatThousandth)))) return false;
  return c.fprec(ef / n) < static_cast<double>(ldf32(guest_data::Float_31BDF0));
}

void scale_field(GuestContext& c, uint32_t addr, double k) {
  stf32(addr, static_cast<float>(c.fprec(ldf32(addr) * k)));
}

}  // namespace

// Thiscall (threshold), pops 4, AL answer. Damping: +1820 = 3.0 and +2092 scaled by
// d x 0.5 + 1; answer from the motion vector +2132.
GUEST_FUNCTION(0xEA510, CharacterA_DampAndTestOpposedMotionA) {
  uint32_t self = c.g_ecx;
  double threshold = c.arg_f32(0);
  uint32_t mr = character_a_motion_record(self);
  double d = 0;
  if (faces_against(c, site, self, mr, &d)) {
    stf32(self + CA::kSpeedSmoothingTimer, 3.0f);
    double k = c.fprec(c.fprec(d * static_cast<double>(ldf32(guest_data::FloatHalf))) + fone());
    scale_field(c, self + CA::kSpeedFactor, k);
  }
  bool answer = false;
  if ((ld16(mr + MR::kFlags) & MR::kFlagTest) != 0 && (ld8(mr + MR::kFlagsB) & MR::kFlagBVeto) == 0) {
    double limit = c.fprec(threshold * static_cast<double>(ldf32(self + CA::kThresholdScale)));
    answer = steeply_opposed(c, mr, self + CA::kMotion, limit);
  }
  c.set_al(answer ? 1 : 0);
  c.ret(4);
}

// Thiscall (threshold), pops 4, AL answer. Damping: +1912 = 10 and +2092, +2116, +2124, +2100,
// +2108 scaled by d + 1; answer from accumulator B, only while the record's bit 0x2 is set.
GUEST_FUNCTION(0xEA760, CharacterA_DampAndTestOpposedMotionB) {
  uint32_t self = c.g_ecx;
  double threshold = c.arg_f32(0);
  uint32_t mr = character_a_motion_record(self);
  double d = 0;
  if (faces_against(c, site, self, mr, &d)) {
    st32(self + CA::kIntegrationCountdown, 10);
    double k = c.fprec(d + fone());
    for (uint32_t off : {CA::kSpeedFactor, CA::kAccumB, CA::kAccumBZ, CA::kAccumA, CA::kAccumAZ}) {
      scale_field(c, self + off, k);
    }
  }
  bool answer = false;
  if ((ld16(mr + MR::kFlags) & MR::kFlagDamp) != 0) {
    answer = steeply_opposed(c, mr, self + CA::kAccumB, threshold);
  }
  c.set_al(answer ? 1 : 0);
  c.ret(4);
}
