// The motion-condition tests: whether the character is in free motion, by the model's motion flags
// or by a long enough, steep enough velocity or second motion vector.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"

namespace {

inline constexpr uint16_t kMotionFree = 0x0001;
inline constexpr uint16_t kMotionSkipOnCode = 0x0200;
inline constexpr uint16_t kMotionNever = 0x2000;
inline constexpr uint32_t kSkipCode = 22;
inline constexpr uint32_t kFloat124Floor = 0xC0C00000u;  // -6.0

// Adds the y and z squares before x and passes every intermediate result through fprec; regrouping
// the terms can change the last bits and so tip a comparison near a limit.
double motion_square_sum(GuestContext& c, double x, double y, double z) {
  return c.fprec(c.fprec(c.fprec(y * y) + c.fprec(z * z)) + c.fprec(x * x));
}

// The vector test of the motion condition on the three floats at v against the squared-length
// limit; a true answer also limits the model's +124 from below.
bool motion_vector_test(GuestContext& c, uint32_t model, uint32_t v, uint32_t limit) {
  double x = ldf32(v + Vec4::kX);
  double y = ldf32(v + Vec4::kY);
  double z = ldf32(v + Vec4::kZ);
  double s = motion_square_sum(c, x, y, z);
  // The negated form also refuses a NaN sum.
  if (!(s > static_cast<double>(ldf32(limit)))) return false;
  double zero = ldf32(guest_data::FloatZero);
  double add = zero;
  s = motion_square_sum(c, x, y, z);
  // A negative or unordered sum skips the square root, leaving the vector as it was read.
  if (!(s < zero || s != s)) {
    c.fpush(s);
    x87_op_fsqrt(c);
    double len = c.fpop();
    // At or below the minimum length the raw components go on to the steepness test, so y is then
    // compared unscaled.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double inv = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
      x = c.fprec(x * inv);
      y = c.fprec(y * inv);
      z = c.fprec(z * inv);
      add = c.fprec(inv * zero);
    }
  }
  // With FloatZero at 0 and finite input, the x and z terms vanish and t is simply y, scaled to
  // unit length if the branch above ran.
  double t = c.fprec(c.fprec(c.fprec(c.fprec(z + add) + x) * zero) + y);
  if (!(t > static_cast<double>(ldf32(guest_data::Float_2F0AF0)))) return false;
  double floor = ldf32(guest_data::Float_318254);
  double current = ldf32(model + CharacterModel::kFloat124);
  // Values above the floor are kept, and so is an unordered comparison. An equal value is not:
  // with a floor of -5.0, a current -5.0 becomes -6.0.
  if (floor < current || floor != floor || current != current) {
    // Copies the word as an integer, so a NaN keeps its exact bits.
    st32(model + CharacterModel::kFloat124, ld32(model + CharacterModel::kFloat124));
  } else {
    st32(model + CharacterModel::kFloat124, kFloat124Floor);
  }
  return true;
}

// Follows two pointers without a check, so the scene object and its model must both be present.
uint32_t motion_model(uint32_t self) {
  return ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
}

}  // namespace

GUEST_FUNCTION(0x0C4680, Character_TestMotionCondition) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t model = motion_model(self);
  uint16_t w = ld16(model + CharacterModel::kMotionFlags);
  bool answer;
  // Tested first, so this bit wins over both refusing bits: 0x2201 answers true.
  if ((w & kMotionFree) != 0) {
    answer = true;
  } else if ((code == kSkipCode && (w & kMotionSkipOnCode) != 0) || (w & kMotionNever) != 0) {
    answer = false;
  } else {
    // The character's own vector is tried only when the velocity fails, with a different length
    // limit.
    answer = motion_vector_test(c, model, model + CharacterModel::kVelocity, guest_data::Float_318258) ||
             motion_vector_test(c, model, self + CharacterObject::kMotionVector, guest_data::FloatTenThousandth);
  }
  c.set_al(answer ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x0C4960, Character_HasMotionOrRising) {
  uint32_t self = c.g_ecx;
  // Code 0 never matches the skip code, so bit 0x0200 cannot refuse here. A true answer stays in
  // AL as the result.
  c.call_this(site(1), Character_TestMotionCondition, self, 0u);
  if (c.al() == 0) {
    uint32_t model = motion_model(self);
    // Any nonzero flag word will do, including 0x2000, which made the first test refuse.
    bool rising = ld16(model + CharacterModel::kMotionFlags) != 0 &&
                  static_cast<double>(ldf32(model + CharacterModel::kVelocity + Vec4::kY)) >
                      static_cast<double>(ldf32(guest_data::FloatZero));
    c.set_al(rising ? 1 : 0);
  }
  c.ret(0);
}
