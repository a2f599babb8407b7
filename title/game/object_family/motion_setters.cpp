// The two motion setters the character code calls on a new family object.
#include "runtime/core/guest.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_family.h"

using family_fp::Vec;

namespace {

// The parameters and the base vector kept by the scaled setter.
constexpr uint32_t kSetterParams = FamilyObject::kWord1316;   // three words
constexpr uint32_t kSetterBase = FamilyObject::kWord1316 + 12;  // Vec4, +1328

// The stores of MotionRecord_SetFromVector, written out.
void store_first_motion(GuestContext& c, uint32_t self, const Vec& m) {
  uint32_t record = ld32(ld32(self + FamilyObject::kSceneObject) + FamilyScene::kMotion);
  family_fp::store(record + FamilyMotionRecord::kVelocity, m);
  stf32(record + FamilyMotionRecord::kVerticalSpeed, static_cast<float>(family_fp::mul(c, m[1], ldf32(guest_data::Float_2F0790))));
  st32(record + FamilyMotionRecord::kVelocity + Vec4::kY, 0);
}

}  // namespace

// (direction, params, base): the motion is direction x params[0] + base; params and base are kept.
GUEST_FUNCTION(0xD7000, FamilyObject_SetMotionScaledPlusBase) {
  uint32_t self = c.g_ecx;
  uint32_t direction = c.arg(0);
  guest_copy(self + kSetterParams, c.arg(1), 12);
  guest_copy(self + kSetterBase, c.arg(2), Vec4::kSize);
  double s = ldf32(self + kSetterParams);
  Vec t = family_fp::round4(family_fp::scale4(c, family_fp::load(direction), s));
  Vec m = family_fp::round4(family_fp::add4(c, t, family_fp::load(self + kSetterBase)));
  store_first_motion(c, self, m);
  c.ret(12);
}

// (first, second): the motion is their sum.
GUEST_FUNCTION(0xD77D0, FamilyObject_SetMotionFromSum) {
  uint32_t self = c.g_ecx;
  Vec m = family_fp::round4(family_fp::add4(c, family_fp::load(c.arg(0)), family_fp::load(c.arg(1))));
  store_first_motion(c, self, m);
  c.ret(8);
}
