// Character F's charged launch: an object made at a hand point (or above the origin), sent along
// the facing direction tilted upwards with a strength from the charge, plus the character's own
// displacement; then the launch's countdown, counter and progress flag.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// The launch's normalising rule on four values whose fourth started as the zero constant: only a
// length above the minimum is scaled to one, all four components with it.
void launch_object_normalise(GuestContext& c, double v[4]) {
  double zero = ldf32(guest_data::FloatZero);
  // The fourth value is left out of the length but is scaled with the rest. Each product and sum
  // passes through fprec in turn, so regrouping the additions could change the result.
  double s =
      c.fprec(c.fprec(c.fprec_mul(v[0], v[0]) + c.fprec_mul(v[1], v[1])) + c.fprec_mul(v[2], v[2]));
  if (s < zero) return;
  double len = c.fprec_sqrt(s);
  // Written as a negated greater-than so that a NaN length also leaves the values alone. For (3,
  // 0, 4) the length is 5 and the factor 0.2, giving (0.6, 0, 0.8).
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
  for (int i = 0; i < 4; ++i) v[i] = c.fprec_mul(v[i], f);
}

// Sine by way of the guest's x87 stack; the push and the pop balance, so the stack depth is
// unchanged for the caller.
double launch_object_sin(GuestContext& c, float a) {
  c.fpush(static_cast<double>(a));
  x87_op_fsin(c);
  return c.fpop();
}

double launch_object_cos(GuestContext& c, float a) {
  c.fpush(static_cast<double>(a));
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// thiscall (hand): 0 and 1 start at a hand point, others above the origin; AL = launched.
GUEST_FUNCTION(0x120B60, CharacterF_LaunchObject) {
  namespace F = CharacterF;
  namespace L = CharacterFLaunch;
  uint32_t self = c.g_ecx;
  int32_t hand = static_cast<int32_t>(c.arg(0));
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  double k = ldf32(guest_data::FloatThreeTenths);
  bool launched = false;
  // Done before the object is made, so the press is spent even when the creation fails and AL is
  // 0.
  c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, F::kAction1);
  uint32_t scene = ld32(self + F::kSceneObject);
  GuestVec4 pos{scene + CharacterFScene::kPosition};
  {
    // The inner block ends the lifetime of the guest locals before the final ret.
    GuestLocal origin(c, Vec4::kSize, 4);
    GuestLocal point(c, L::kPointRecordSize, 4);
    GuestVec4 o{origin.addr()};
    o.set(0, pos.get(0));
    // The default start is the position raised by one; it also stays in use for hands 0 and 1 when
    // the attachment query answers 0.
    o.set(1, static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + one)));
    o.set(2, pos.get(2));
    o.set(3, pos.get(3));
    if (hand == 0 || hand == 1) {
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, hand == 0 ? L::kPointHand0 : L::kPointHand1,
                   point.addr(), 0u, 0u);
      if (c.g_eax != 0) o.copy_from(GuestVec4{point.addr()});
    }
    // The spawn point lies K along the horizontal direction from the start point to the position.
    double h[4] = {c.fprec(static_cast<double>(pos.get(0)) - o.get(0)), 0.0,
                   c.fprec(static_cast<double>(pos.get(2)) - o.get(2)), zero};
    launch_object_normalise(c, h);
    // Moves the start back towards the character's axis without changing its height. A hand point
    // 1 away in x gives h = (-1, 0, 0), so with k = 0.3 the object appears 0.7 away. For the
    // default start h is zero and nothing moves.
    for (int i = 0; i < 4; ++i) o.set(i, static_cast<float>(c.fprec(static_cast<double>(o.get(i)) + c.fprec(k * h[i]))));

    c.icall_this(site(3), guest_addr::RegisteredObject_CreateFromFactory, self, L::kObjectKind, L::kWildcardKey,
                 origin.addr(), 0u, 0u);
    uint32_t obj = c.g_eax;
    // Without an object none of the effects below happen: the countdown, the counter and the
    // progress flag keep their values.
    if (obj != 0) {
      double ratio = c.fprec(static_cast<double>(ldf32(self + F::kChargeTime)) / ldf32(self + F::kChargeMax));
      if (ratio > one) {
        ratio = one;
      } else if (ratio < zero) {
        ratio = zero;
      }
      // The clamped ratio keeps the strength between 0 and k; half a charge gives 0.15.
      double strength = c.fprec(ratio * k);
      float yaw = ldf32(scene + CharacterFScene::kYaw);
      double n[4];
      // Launches from above the origin rotate a vector whose upward part is kFlatUp, whereas the
      // hand launches use an upward part of 1.
      if (hand > 1) {
        GuestLocal out(c, Vec4::kSize, 4);
        c.icall_cdecl(site(4), guest_addr::RotateVectorAboutY, out.addr(), 0.0f, L::kFlatUp, -1.0f, 0.0f, yaw);
        GuestVec4 r{out.addr()};
        n[0] = r.get(0);
        n[1] = r.get(1);
        n[2] = r.get(2);
        n[3] = zero;
      } else {
        double s = launch_object_sin(c, yaw);
        double co = launch_object_cos(c, yaw);
        // Works out to (-sin yaw, 1, -cos yaw). At yaw 0 that is (0, 1, -1), which the normalising
        // turns into about (0, 0.707, -0.707), an upward tilt of 45 degrees.
        n[0] = c.fprec(c.fprec_mul(co, zero) - c.fprec_mul(s, one));
        n[1] = 1.0;
        n[2] = c.fprec(c.fprec_mul(co, ldf32(guest_data::FloatMinusOne)) - c.fprec_mul(s, zero));
        n[3] = zero;
      }
      launch_object_normalise(c, n);
      GuestLocal motion(c, Vec4::kSize, 4);
      GuestLocal offset(c, Vec4::kSize, 4);
      GuestLocal rotation(c, Vec4::kSize, 4);
      c.icall_this(site(5), guest_addr::Character_GetOffsetPosition, self, offset.addr());
      GuestVec4 g{offset.addr()};
      double scale = ldf32(self + F::kSpeedScale);
      double gv[4];
      for (int i = 0; i < 4; ++i) gv[i] = c.fprec(static_cast<double>(g.get(i)) * scale);
      // Only upward movement of the character is added to the launch: a scaled y of -0.2 counts as
      // 0, so falling does not weaken the throw. The other components are added with either sign.
      double up = zero < gv[1] ? gv[1] : 0.0;
      GuestVec4 m{motion.addr()};
      m.set(0, static_cast<float>(c.fprec(c.fprec(n[0] * strength) + gv[0])));
      m.set(1, static_cast<float>(c.fprec(c.fprec(n[1] * strength) + up)));
      m.set(2, static_cast<float>(c.fprec(c.fprec(n[2] * strength) + gv[2])));
      m.set(3, static_cast<float>(c.fprec(c.fprec(n[3] * strength) + gv[3])));
      c.icall_this(site(6), guest_addr::Character_SetMotionFromVector, obj, motion.addr());
      // The callee receives the address of a copy, not of the scene object's own rotation.
      GuestVec4{rotation.addr()}.copy_from(GuestVec4{scene + CharacterFScene::kRotation});
      c.icall_this(site(7), guest_addr::ObjectModel_SetVector216, obj, rotation.addr());
      st32(obj + L::kLaunchedFlags, ld32(obj + L::kLaunchedFlags) | 1u);
      stf32(self + F::kCountdownB, L::kCountdown);
      uint32_t counter = guest_data::GameProgressRecord + CharacterFProgress::kLaunchCounter;
      // The counter is a signed 16-bit value that stops at zero: 3 becomes 2, while 1, 0 and
      // negative values all end as 0.
      int32_t left = static_cast<int32_t>(lds16(counter)) - 1;
      st16(counter, static_cast<uint16_t>(left > 0 ? left : 0));
      c.icall_this(site(8), guest_addr::SetProgressFlag, guest_data::ProgressFlags, L::kProgressFlag);
      launched = true;
    }
  }
  c.set_al(launched ? 1 : 0);
  c.ret(4);
}
