// The companion flies to a point near the active character along an arc around it, never straight
// through it, kept within a leash radius and turned towards an aim point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f_states.h"

namespace {

// Kinds whose reference point sits higher above the character's position than the FloatHalf used
// for the rest.
constexpr uint32_t kMaKindTall = 2;
constexpr uint32_t kMaKindFour = 4;

// Marks the places where a value is narrowed to float. Moving or dropping one changes the low bits
// of the result.
float ma_f32(double v) { return static_cast<float>(v); }

double ma_atan2(GuestContext& c, float y, float x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

double ma_cos(GuestContext& c, float a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

// Calls a guest function that takes one float and returns in ST0. The result stays a double, so
// the caller decides when to round it.
double ma_call_f(GuestContext& c, uint32_t ret, uint32_t fn, float a) {
  c.icall_cdecl(ret, fn, a);
  return c.fpop();
}

// Scale(v): (v.xyz, K0), scaled by G / n over all four when the length n (summed in the order
// given by `order`) is long enough.
void ma_scale(GuestContext& c, const float v[3], const int order[3], float u[4]) {
  double k0 = ldf32(guest_data::FloatZero);
  u[0] = v[0];
  u[1] = v[1];
  u[2] = v[2];
  u[3] = static_cast<float>(k0);
  double t = c.fprec(static_cast<double>(v[order[0]]) * v[order[0]]);
  t = c.fprec(t + c.fprec(static_cast<double>(v[order[1]]) * v[order[1]]));
  t = c.fprec(t + c.fprec(static_cast<double>(v[order[2]]) * v[order[2]]));
  // An early return leaves u as the unscaled copy, not as zero. Otherwise (3, 0, 4) has length 5
  // and becomes (0.6, 0, 0.8) when G is 1.
  if (t < k0) return;
  double n = c.fprec_sqrt(t);
  if (!(n > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / n);
  for (int i = 0; i < 4; ++i) u[i] = ma_f32(c.fprec(static_cast<double>(u[i]) * f));
}

// The indices give the order of summation; with rounding after each addition, another order can
// give another last bit.
double ma_sum3(GuestContext& c, const float v[3], int i0, int i1, int i2) {
  double s = c.fprec(static_cast<double>(v[i0]) * v[i0]);
  s = c.fprec(s + c.fprec(static_cast<double>(v[i1]) * v[i1]));
  return c.fprec(s + c.fprec(static_cast<double>(v[i2]) * v[i2]));
}

}  // namespace

// thiscall (target, aim, speed), pops 12 -> ST0: the step taken on the arc, or the plain
// turn-and-move's result outside the band.
GUEST_FUNCTION(0x0A1A60, ThirteenModeObject_MoveAroundCharacter) {
  // Works in angles around a point q above the character: the object's azimuth, elevation and
  // horizontal radius each move a fraction f towards those of the target. The resulting point is
  // then approached by at most speed, the leash is applied, and finally the rotation eases towards
  // the aim point.
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t aim = c.arg(1);
  float speed = c.arg_f32(2);
  // Completes the guest call itself, leaving the callee's ST0 as the result, so the caller must
  // return straight after it.
  auto fallback = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, target, aim, speed);
    c.ret(12);
  };
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) {
    fallback(site(1));
    return;
  }
  c.icall_cdecl(site(2), guest_addr::ActiveCharacter_IsInState17Or18Or49);
  if (c.al() != 0) {
    // In these states the object is first shifted by the character's offset, before its position
    // is read below. The local must outlive the Translate call, which gets the address returned in
    // EAX.
    GuestLocal moved(c, 16, 4);
    c.icall_this(site(3), guest_addr::Character_GetOffsetPosition, ld32(guest_data::ActiveCharacter),
                 moved.addr());
    c.icall_this(site(4), guest_addr::SceneObject_Translate,
                 ld32(self + ThirteenModeObject::kSceneObject), c.g_eax);
  }
  double k0 = ldf32(guest_data::FloatZero);
  // The fraction f serves the radius, both arc angles and both rotation angles; rin and rout bound
  // the distances from q for which the arc is used.
  double f = ldf32(guest_data::FloatTenth);
  double rin = ldf32(guest_data::FloatThousandth);
  double rout = ldf32(guest_data::FloatHundred);
  GuestVec4 qv{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
  uint32_t height = kind == kMaKindTall ? guest_data::FloatThree
                    : kind == kMaKindFour ? guest_data::FloatOneAndHalf
                                          : guest_data::FloatHalf;
  float q[4] = {qv.get(0), ma_f32(c.fprec(static_cast<double>(qv.get(1)) + ldf32(height))), qv.get(2),
                qv.get(3)};
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 o{scene + SceneObjectApi::kPosition};
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = ma_f32(c.fprec(static_cast<double>(o.get(i)) - q[i]));
  double qd = ma_sum3(c, d, 0, 1, 2);
  if (qd < k0) {
    fallback(site(5));
    return;
  }
  float dist = ma_f32(c.fprec_sqrt(qd));
  // Applies to the object here and to the target further down. With a positive rin it also keeps
  // the divisions by the distance away from zero.
  if (dist < rin || dist > rout) {
    fallback(site(5));
    return;
  }
  // For d = (3, 4, 0) the distance is 5, the azimuth a is pi / 2, the elevation b is asin(0.8),
  // and the horizontal radius r is 5 x 0.6 = 3.
  float a = ma_f32(ma_atan2(c, d[0], d[2]));
  float b = ma_f32(ma_call_f(c, site(6), guest_addr::ClampedArcSin, ma_f32(c.fprec(static_cast<double>(d[1]) / dist))));
  float r = ma_f32(c.fprec_mul(static_cast<double>(dist), ma_cos(c, b)));
  GuestVec4 t{target};
  float e[4];
  // The target is split in the same way around the same q, which makes the two sets of angles
  // comparable.
  for (uint32_t i = 0; i < 4; ++i) e[i] = ma_f32(c.fprec(static_cast<double>(t.get(i)) - q[i]));
  double qe = ma_sum3(c, e, 0, 1, 2);
  if (qe < k0) {
    fallback(site(5));
    return;
  }
  float dist2 = ma_f32(c.fprec_sqrt(qe));
  if (dist2 < rin || dist2 > rout) {
    fallback(site(5));
    return;
  }
  float elev = ma_f32(ma_call_f(c, site(7), guest_addr::ClampedArcSin, ma_f32(c.fprec(static_cast<double>(e[1]) / dist2))));
  double horiz = c.fprec_mul(static_cast<double>(dist2), ma_cos(c, elev));
  // With r = 3, horiz = 5 and f = 0.1 the new radius is 3.2.
  float r2 = ma_f32(c.fprec(static_cast<double>(r) + c.fprec(f * c.fprec(horiz - r))));
  float heading = ma_f32(ma_atan2(c, e[0], e[2]));
  // The difference is wrapped before it is scaled, so the arc takes the short way round: from 3.0
  // to -3.0 the raw difference is -6.0, but the turn needed is only about 0.283.
  double wa = ma_call_f(c, site(8), guest_addr::WrapAngle, ma_f32(c.fprec(static_cast<double>(heading) - a)));
  float a2 = ma_f32(c.fprec(static_cast<double>(a) + c.fprec_mul(f, wa)));
  double wb = ma_call_f(c, site(9), guest_addr::WrapAngle, ma_f32(c.fprec(static_cast<double>(elev) - b)));
  float b2 = ma_f32(c.fprec(static_cast<double>(b) + c.fprec_mul(f, wb)));
  c.fpush(a2);
  x87_op_fsincos(c);
  // FSINCOS leaves the cosine on top of the sine, so the cosine has to be popped first.
  double cos_a = c.fpop();
  double sin_a = c.fpop();
  c.fpush(b2);
  x87_op_fptan(c);
  c.fpop();  // the 1.0 that FPTAN pushes
  double tan_b = c.fpop();
  // Overwrites the caller's target with the point on the arc, so the original goal is gone after
  // this call. Since r2 is the horizontal radius, the height is r2 times the tangent of the
  // elevation.
  t.set(0,
        ma_f32(c.fprec(static_cast<double>(q[0]) + c.fprec_mul(static_cast<double>(r2), sin_a))));
  t.set(3, q[3]);
  t.set(1,
        ma_f32(c.fprec(static_cast<double>(q[1]) + c.fprec_mul(static_cast<double>(r2), tan_b))));
  t.set(2,
        ma_f32(c.fprec(static_cast<double>(q[2]) + c.fprec_mul(static_cast<double>(r2), cos_a))));

  // Must come before SetPosition, while o still reads the old position.
  GuestVec4{self + ThirteenModeObject::kSavedPosition}.copy_from(o);
  float g[3];
  for (uint32_t i = 0; i < 3; ++i) g[i] = ma_f32(c.fprec(static_cast<double>(t.get(i)) - o.get(i)));
  double q3 = ma_sum3(c, g, 0, 1, 2);
  float len3 = ma_f32(q3 < k0 ? k0 : c.fprec_sqrt(q3));
  static constexpr int kXZY[3] = {0, 2, 1};
  float u[4];
  ma_scale(c, g, kXZY, u);
  // Caps the step at the distance left, so the arc point is not overshot: speed 0.5 with 0.2 left
  // moves 0.2.
  float m = speed < len3 ? speed : len3;
  double vf = ldf32(guest_data::FloatHalf);
  {
    GuestLocal n(c, 16, 4);
    GuestVec4 nv{n.addr()};
    nv.set(0, ma_f32(c.fprec(static_cast<double>(o.get(0)) + c.fprec(static_cast<double>(m) * u[0]))));
    // Only the vertical part is also multiplied by FloatHalf, so the object climbs and sinks more
    // slowly than it moves sideways.
    nv.set(1, ma_f32(c.fprec(static_cast<double>(o.get(1)) + c.fprec(vf * c.fprec(static_cast<double>(m) * u[1])))));
    nv.set(2, ma_f32(c.fprec(static_cast<double>(o.get(2)) + c.fprec(static_cast<double>(m) * u[2]))));
    nv.set(3, ma_f32(c.fprec(static_cast<double>(o.get(3)) + c.fprec(static_cast<double>(m) * u[3]))));
    c.icall_this(site(10), guest_addr::SceneObject_SetPosition, scene, n.addr());
  }
  // The pointer and position are read again, because the leash has to measure the place reached by
  // the move.
  scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 o2{scene + SceneObjectApi::kPosition};
  float k[3];
  for (uint32_t i = 0; i < 3; ++i) k[i] = ma_f32(c.fprec(static_cast<double>(o2.get(i)) - q[i]));
  double q4 = ma_sum3(c, k, 1, 2, 0);
  // Beyond the leash the object is put back on the sphere around q. With a leash of 2.0 and k =
  // (3, 0, 4), the unit vector is (0.6, 0, 0.8) and the new place is q + (1.2, 0, 1.6).
  if (!(q4 < k0) && c.fprec_sqrt(q4) > static_cast<double>(ldf32(guest_data::Float_3150C4))) {
    static constexpr int kZYX[3] = {2, 1, 0};
    float j[4];
    ma_scale(c, k, kZYX, j);
    double leash = ldf32(guest_data::Float_3150C4);
    GuestLocal n(c, 16, 4);
    GuestVec4 nv{n.addr()};
    for (uint32_t i = 0; i < 4; ++i) nv.set(i, ma_f32(c.fprec(static_cast<double>(q[i]) + c.fprec(leash * j[i]))));
    c.icall_this(site(11), guest_addr::SceneObject_SetPosition, scene, n.addr());
  }
  // Read once more, since the leash may have moved the object and the aim direction starts from
  // its final place.
  scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 o3{scene + SceneObjectApi::kPosition};
  GuestVec4 av{aim};
  float h[3];
  for (uint32_t i = 0; i < 3; ++i) h[i] = ma_f32(c.fprec(static_cast<double>(av.get(i)) - o3.get(i)));
  double qh = ma_sum3(c, h, 1, 2, 0);
  if (!(qh < k0)) {
    float dh = ma_f32(c.fprec_sqrt(qh));
    // An aim point this close gives no usable direction, so the rotation is left as it is.
    if (dh > ldf32(guest_data::FloatHundredth)) {
      GuestVec4 rot{scene + SceneObjectApi::kRotation};
      float pitch = rot.get(0);
      float yaw = rot.get(1);
      double climb = ma_call_f(c, site(12), guest_addr::ClampedArcSin, ma_f32(c.fprec(static_cast<double>(h[1]) / dh)));
      double wp = ma_call_f(c, site(13), guest_addr::WrapAngle, ma_f32(c.fprec_sub(climb, pitch)));
      float pitch2 = ma_f32(c.fprec(static_cast<double>(pitch) + c.fprec_mul(f, wp)));
      // Pi is added because the yaw points opposite to the direction of h: an aim point straight
      // ahead on z has arctangent 0 and a wanted yaw of pi.
      double bearing =
          c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), ma_atan2(c, h[0], h[2]));
      double wy = ma_call_f(c, site(14), guest_addr::WrapAngle, ma_f32(c.fprec(bearing - yaw)));
      float yaw2 = ma_f32(c.fprec(static_cast<double>(yaw) + c.fprec_mul(f, wy)));
      GuestLocal v(c, 16, 4);
      GuestVec4 vv{v.addr()};
      vv.set(0, pitch2);
      vv.set(1, yaw2);
      // Copied as raw words, so the two components that do not turn keep their exact bits.
      st32(vv.at(2), ld32(rot.at(2)));
      st32(vv.at(3), ld32(rot.at(3)));
      c.icall_this(site(15), guest_addr::SceneObject_SetVector216, scene, v.addr());
    }
  }
  // Returns the chosen step length; neither the reduced climb nor a pull back by the leash is
  // counted in it.
  c.fpush(m);
  c.ret(12);
}
