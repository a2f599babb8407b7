// Character G's tests for leaving its main state for states 25 and 24: both compare the motion
// of the last frame (+2324) with the character's current displacement and the model's motion.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_character_d.h"

namespace {

double trigger_square_sum(GuestContext& c, double x, double y, double z) {
  return c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z));
}

// A vector whose components stay on the x87 stack.
struct TriggerVec {
  double v[4];
};

// The displacement since the reference point, scaled to per second.
TriggerVec trigger_displacement(GuestContext& c, uint32_t ret, uint32_t self) {
  TriggerVec d{};
  GuestLocal out(c, Vec4::kSize, 4);
  c.icall_this(ret, guest_addr::Character_GetOffsetPosition, self, out.addr());
  double scale = ldf32(self + CharacterG::kFrameScale);
  GuestVec4 o{out.addr()};
  for (int i = 0; i < 4; ++i) d.v[i] = c.fprec(static_cast<double>(o.get(i)) * scale);
  return d;
}

// (x, y, z) with a fourth component of the zero constant; a length above the title's minimum
// scales all four to unit length, a shorter (or zero) vector stays as it is.
TriggerVec trigger_normalised(GuestContext& c, GuestVec4 in) {
  double zero = ldf32(guest_data::FloatZero);
  TriggerVec r{{in.get(0), in.get(1), in.get(2), zero}};
  double l2 = trigger_square_sum(c, r.v[0], r.v[1], r.v[2]);
  if (l2 < zero) return r;
  double l = c.fprec_sqrt(l2);
  if (!(l > ldf32(guest_data::NormaliseMinLength_2F03A0))) return r;
  double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), l);
  for (double& x : r.v) x = c.fprec_mul(x, k);
  return r;
}

}  // namespace

// (unused), pops 4; AL = the test.
GUEST_FUNCTION(0x12FCA0, CharacterG_TestState25Trigger) {
  uint32_t self = c.g_ecx;
  bool result = false;
  c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) {
    double dy = trigger_displacement(c, site(2), self).v[1];
    GuestVec4 p{self + CharacterGTransitions::kPrevious};
    double h = c.fprec_sqrt(c.fprec(c.fprec(static_cast<double>(p.get(0)) * p.get(0)) +
                                    c.fprec(static_cast<double>(p.get(2)) * p.get(2))));
    double u = c.fprec(static_cast<double>(ldf32(self + CharacterGTransitions::kSpeedLevel)) +
                       c.fprec(static_cast<double>(ldf32(guest_data::Float_31B69C)) * h));
    double one = ldf32(guest_data::FloatOne);
    double t = one <= u ? 1.0 : u;
    double r = c.fprec(static_cast<double>(ldf32(guest_data::Float_3090D8)) -
                       c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A0)) * c.fprec(one - t)));
    result = r > p.get(1) || dy < r;
  }
  c.set_al(result ? 1 : 0);
  c.ret(4);
}

// (unused), pops 4; AL = the test.
GUEST_FUNCTION(0x130D50, CharacterG_TestState24Trigger) {
  uint32_t self = c.g_ecx;
  bool result = false;
  c.icall_this(site(1), guest_addr::Character_IsFacingModelVector, self, 0u);
  if (c.al() != 0) {
    uint32_t record = ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kLinkB);
    GuestVec4 p{self + CharacterGTransitions::kPrevious};
    TriggerVec m = trigger_normalised(c, GuestVec4{record + CharacterGTransitions::kModelMotion});
    TriggerVec n = trigger_normalised(c, p);
    double dot = c.fprec_add(
        c.fprec_add(c.fprec_add(c.fprec_mul(m.v[0], n.v[0]), c.fprec_mul(m.v[1], n.v[1])), c.fprec_mul(m.v[2], n.v[2])),
        c.fprec_mul(m.v[3], n.v[3]));
    if (dot < ldf32(guest_data::Float_31D83C)) {
      double limit = ldf32(guest_data::Float_2FABC4);
      TriggerVec d = trigger_displacement(c, site(2), self);
      result = trigger_square_sum(c, d.v[0], d.v[1], d.v[2]) > limit ||
               trigger_square_sum(c, p.get(0), p.get(1), p.get(2)) > limit;
    }
  }
  c.set_al(result ? 1 : 0);
  c.ret(4);
}
