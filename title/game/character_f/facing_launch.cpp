// Character F's aimed launch: an object sent from a hand point (or the raised position) towards a
// given point, towards the object found ahead, or along the facing axis; then the countdown, the
// launch meter and an effect at the start point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// D scaled to unit length when it is long enough; the fourth component becomes the zero constant.
void facing_launch_normalise(GuestContext& c, double d[4]) {
  double zero = ldf32(guest_data::FloatZero);
  // The sum is taken in the order x, z, y and rounded at each step. Adding in another order can
  // change the last bit of the result.
  double q =
      c.fprec(c.fprec(c.fprec_mul(d[0], d[0]) + c.fprec_mul(d[2], d[2])) + c.fprec_mul(d[1], d[1]));
  // A NaN sum fails this test too, so the root is not taken and the first three components stay as
  // they were.
  if (q >= zero) {
    double len = c.fprec_sqrt(q);
    // Guards the division: a zero or very short vector is left unscaled, so a target at the start
    // point gives a zero launch vector.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      // Multiplies by a rounded reciprocal instead of dividing each component, which can differ in
      // the last bit. For (0, 0, 3): q = 9, len = 3, and the result is (0, 0, 1).
      double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
      for (int i = 0; i < 3; ++i) d[i] = c.fprec_mul(d[i], f);
    }
  }
  d[3] = zero;
}

}  // namespace

// thiscall (mode, target or 0): mode 0 and 1 start at a hand point; AL = launched.
GUEST_FUNCTION(0x1205E0, CharacterF_LaunchAtFacingTarget) {
  namespace F = CharacterF;
  namespace A = CharacterFAimedLaunch;
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t target = c.arg(1);
  bool launched = false;
  // Runs before anything can fail, so the action is used up even when no object is created.
  c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, F::kAction4);
  uint32_t scene = ld32(self + F::kSceneObject);
  GuestVec4 pos{scene + CharacterFScene::kPosition};
  {
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal point(c, CharacterFLaunch::kPointRecordSize, 4);
    GuestVec4 s{start.addr()};
    s.copy_from(pos);
    // Default start: the scene position with y raised by the constant one, so (1, 2, 4) gives (1,
    // 3, 4). Other modes than 0 and 1 keep it.
    s.set(1, static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + ldf32(guest_data::FloatOne))));
    if (mode == 0 || mode == 1) {
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene,
                   mode == 0 ? CharacterFLaunch::kPointHand0 : CharacterFLaunch::kPointHand1, point.addr(), 0u, 0u);
      // When the hand point is not found, the raised position stays in use. When it is, its fourth
      // component is copied as well.
      if (c.g_eax != 0) s.copy_from(GuestVec4{point.addr()});
    }
    c.icall_this(site(3), guest_addr::RegisteredObject_CreateFromFactory, self, A::kObjectKind,
                 CharacterFLaunch::kWildcardKey, start.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    // Without an object the countdown, the meter and the effect are left untouched and AL is 0.
    if (obj != 0) {
      GuestLocal orientation(c, Vec4::kSize, 4);
      GuestLocal launch(c, Vec4::kSize, 4);
      GuestVec4{orientation.addr()}.copy_from(GuestVec4{scene + CharacterFScene::kRotation});
      GuestVec4 v{launch.addr()};
      double d[4];
      if (target != 0) {
        // The differences stay in d at the working precision; storing them as floats here would
        // add a rounding before the scaling.
        for (int i = 0; i < 4; ++i) d[i] = c.fprec(static_cast<double>(ldf32(target + 4 * i)) - s.get(i));
        facing_launch_normalise(c, d);
        for (int i = 0; i < 4; ++i) v.set(i, static_cast<float>(d[i]));
      } else {
        // Writes the default launch vector first. If the lookup below finds nothing, it is used as
        // it is, with its own fourth component and no scaling.
        c.icall_this(site(4), guest_addr::Character_GetRotatedNegZAxis, self, launch.addr());
        c.icall_this(site(5), guest_addr::LookupRegistryObjectByField56, self + F::kFacingTarget);
        uint32_t t = c.g_eax;
        if (t != 0) {
          GuestVec4 tp{ld32(t + F::kSceneObject) + CharacterFScene::kPosition};
          for (int i = 0; i < 4; ++i) d[i] = c.fprec(static_cast<double>(tp.get(i)) - s.get(i));
          GuestLocal value(c, A::kValueVectorSize, 4);
          c.icall_cdecl(site(6), guest_addr::ObjectValueToVectorY, t, value.addr());
          double val = ldf32(value + Vec4::kY);
          // The factor is at least 1; the negated comparison also lets a NaN through as the
          // factor. A value of 0.25 raises d[1] by 1 x 0.5, a value of 2 by 2 x 0.5.
          double factor = !(val <= static_cast<double>(ldf32(guest_data::FloatOne))) ? val : 1.0;
          d[1] = c.fprec(d[1] + c.fprec(factor * ldf32(guest_data::FloatHalf)));
          facing_launch_normalise(c, d);
          for (int i = 0; i < 4; ++i) v.set(i, static_cast<float>(d[i]));
        }
      }
      c.icall_this(site(7), guest_addr::Character_SetMotionFromVector, obj, launch.addr());
      c.icall_this(site(8), guest_addr::ObjectModel_SetVector216, obj, orientation.addr());
      stf32(self + F::kCountdownA, A::kCountdown);
      uint32_t meter = guest_data::GameProgressRecord + CharacterFProgress::kLaunchMeter;
      double g = c.fprec(static_cast<double>(ldf32(meter)) + ldf32(guest_data::PanRearSectorWidth));
      // Compares the sum before it is stored as a float, since that store could round it up to the
      // threshold. At or above the threshold the meter jumps to kMeterCeiling instead of keeping
      // the sum.
      stf32(meter, static_cast<double>(ldf32(guest_data::Float_30D778)) <= g ? A::kMeterCeiling : static_cast<float>(g));
      GuestLocal zero(c, Vec4::kSize, 4);
      guest_fill32(zero.addr(), 0, 4);
      uint32_t effect = character_f_spawn(c, site(9), A::kEffectType, A::kEffectId, zero.addr());
      // A missing effect is tolerated: the launch still counts and AL becomes 1.
      if (effect != 0) {
        uint32_t effect_scene = ld32(effect + F::kSceneObject);
        // The effect was spawned with a zero vector, so its real position is written here.
        // Clearing the valid byte afterwards marks its transform as out of date.
        GuestVec4{effect_scene + CharacterFScene::kPosition}.copy_from(s);
        st8(effect_scene + CharacterFScene::kTransformValid, 0);
      }
      launched = true;
    }
  }
  c.set_al(launched ? 1 : 0);
  c.ret(8);
}
