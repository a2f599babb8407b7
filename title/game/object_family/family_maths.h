// The x87 steps the family's routines share: arithmetic under the title's precision control, the
// title's vector normalisation and the motion vector of a family motion record.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

namespace family_fp {

// One arithmetic instruction, rounded as the precision control says.
inline double add(const GuestContext& c, double a, double b) { return c.fprec_add(a, b); }
inline double sub(const GuestContext& c, double a, double b) { return c.fprec_sub(a, b); }
inline double mul(const GuestContext& c, double a, double b) { return c.fprec_mul(a, b); }
inline double div(const GuestContext& c, double a, double b) { return c.fprec_div(a, b); }
inline double sqrt(GuestContext& c, double a) { return x87_step::fsqrt(c, a); }
// a·a + b·b + c·c, summed in that order.
inline double sq3(const GuestContext& c, double a, double b, double d) {
  return add(c, add(c, mul(c, a, a), mul(c, b, b)), mul(c, d, d));
}

// The f32 title constants the family compares and scales with.
inline double k0() { return ldf32(guest_data::FloatZero); }       // the floor
inline double k1() { return ldf32(guest_data::NormaliseMinLength_2F03A0); }  // shortest normalised
inline double k2() { return ldf32(guest_data::FloatOne); }        // a normalised length

// A 4-float vector held in x87 values.
struct Vec {
  double v[4] = {0, 0, 0, 0};
  double& operator[](int i) { return v[i]; }
  double operator[](int i) const { return v[i]; }
};

inline Vec load(uint32_t addr) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = ldf32(addr + 4 * i);
  return r;
}
inline void store(uint32_t addr, const Vec& a) {
  for (int i = 0; i < 4; ++i) stf32(addr + 4 * i, static_cast<float>(a[i]));
}
inline Vec sub4(const GuestContext& c, const Vec& a, const Vec& b) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = sub(c, a[i], b[i]);
  return r;
}
inline Vec add4(const GuestContext& c, const Vec& a, const Vec& b) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = add(c, a[i], b[i]);
  return r;
}
inline Vec scale4(const GuestContext& c, const Vec& a, double f) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = mul(c, a[i], f);
  return r;
}
// Every component rounded to f32 (a vector stored and read back).
inline Vec round4(const Vec& a) {
  Vec r;
  for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(a[i]);
  return r;
}

// The title's normalisation of x, y, z by their sum of squares s (each caller sums in its own
// order): nothing when s < K0 (or unordered); otherwise, when √s > K1, all four components times
// K2/√s. The caller chooses the fourth component beforehand.
inline Vec normalise_by(GuestContext& c, Vec a, double s, bool* scaled = nullptr) {
  if (scaled) *scaled = false;
  if (!(s >= k0())) return a;
  double len = sqrt(c, s);
  if (!(len > k1())) return a;
  double f = div(c, k2(), len);
  if (scaled) *scaled = true;
  return scale4(c, a, f);
}
// The shared rule: the sum taken z, y, x and the fourth component K0.
inline Vec normalise(GuestContext& c, Vec a) {
  a[3] = k0();
  return normalise_by(c, a, sq3(c, a[2], a[1], a[0]));
}

// The motion vector of a family motion record: (+232, +124 × the title's vertical scale, +240,
// +244).
inline Vec motion_of(const GuestContext& c, uint32_t record) {
  Vec m;
  m[0] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kX);
  m[1] = mul(c, ldf32(record + FamilyMotionRecord::kVerticalSpeed), ldf32(guest_data::Float_2F0A98));
  m[2] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kZ);
  m[3] = ldf32(record + FamilyMotionRecord::kVelocity + Vec4::kW);
  return m;
}

}  // namespace family_fp
