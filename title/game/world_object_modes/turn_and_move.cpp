// The companion flies towards a point: it turns part of the way towards an aim point and moves
// towards a target by a fraction of the remaining way, capped by the frame's travel; the three
// variants differ in their turn factor and divisor.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

constexpr float kDivisorA = 8.0f;
constexpr float kDivisorB = 10.0f;
constexpr float kDivisorC = 1.0f;

float tm_f32(double v) { return static_cast<float>(v); }

// (x^2 + y^2) + z^2 of a - p, the differences left in d as the x87 holds them.
double tm_length_sq(const GuestContext& c, GuestVec4 a, GuestVec4 p, double d[3]) {
  for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec(static_cast<double>(a.get(i)) - p.get(i));
  double s = c.fprec(d[0] * d[0]);
  s = c.fprec(s + c.fprec(d[1] * d[1]));
  return c.fprec(s + c.fprec(d[2] * d[2]));
}

// The shared body; ST0 = the distance left to the target. Sites 1..6 are the routine's own.
void turn_and_move(GuestContext& c, GuestSite site, uint32_t self, uint32_t target, uint32_t aim,
                   float speed, float factor, float divisor) {
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  GuestVec4 p{scene + SceneObjectApi::kPosition};
  GuestVec4 a{aim};
  double k0 = ldf32(guest_data::FloatZero);
  // Only the arguments of WrapAngle and ClampedArcSin pass through memory; the differences, the
  // squared length and the distance stay on the x87 stack.
  double d[3];
  double s = tm_length_sq(c, a, p, d);
  double dx = d[0], dy = d[1], dz = d[2];
  if (!(s < k0)) {
    double dist = c.fprec_sqrt(s);
    if (dist > static_cast<double>(ldf32(guest_data::FloatHundredth))) {
      GuestVec4 rot{scene + SceneObjectApi::kRotation};
      float pitch = rot.get(0);
      float yaw = rot.get(1);
      c.fpush(dx);
      c.fpush(dz);
      x87_op_fpatan(c);
      double heading = c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)));
      c.icall_cdecl(site(1), guest_addr::WrapAngle, tm_f32(c.fprec(heading - yaw)));
      float new_yaw = tm_f32(c.fprec(static_cast<double>(yaw) + c.fprec_mul(factor, c.fpop())));
      c.icall_cdecl(site(2), guest_addr::ClampedArcSin, tm_f32(c.fprec(dy / dist)));
      double climb = c.fpop();
      c.icall_cdecl(site(3), guest_addr::WrapAngle, tm_f32(c.fprec_sub(climb, pitch)));
      float new_pitch = tm_f32(c.fprec(static_cast<double>(pitch) + c.fprec_mul(factor, c.fpop())));
      rot.set(0, new_pitch);
      rot.set(1, new_yaw);
      st8(scene + SceneObjectApi::kWorldValid, 0);
    }
  }
  GuestVec4{self + ThirteenModeObject::kSavedPosition}.copy_from(p);
  float step = tm_f32(c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) * speed));
  {
    GuestLocal out(c, 16, 4);
    GuestLocal from(c, 16, 4);
    GuestVec4{from.addr()}.copy_from(p);
    c.icall_cdecl(site(4), guest_addr::VectorGeometryQueryA, out.addr(), from.addr(), target,
                  divisor, step);
    p.copy_from(GuestVec4{out.addr()});
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  GuestVec4 t{target};
  double e[3];
  double s2 = tm_length_sq(c, t, p, e);
  c.fpush(s2 < k0 ? k0 : c.fprec_sqrt(s2));
}

}  // namespace

// thiscall (target, speed), pops 8 -> ST0: turns towards the target and moves an eighth of the way.
GUEST_FUNCTION(0x09C590, ThirteenModeObject_TurnAndMoveTowardsA) {
  uint32_t target = c.arg(0);
  turn_and_move(c, site, c.g_ecx, target, target, c.arg_f32(1), ldf32(guest_data::FloatTenth),
                kDivisorA);
  c.ret(8);
}

// thiscall (target, aim, speed), pops 12 -> ST0: turns towards aim, moves a tenth of the way.
GUEST_FUNCTION(0x09C830, ThirteenModeObject_TurnAndMoveTowardsB) {
  turn_and_move(c, site, c.g_ecx, c.arg(0), c.arg(1), c.arg_f32(2),
                ldf32(guest_data::Float_315084), kDivisorB);
  c.ret(12);
}

// thiscall (target, speed), pops 8 -> ST0: turns towards the target and moves the whole way.
GUEST_FUNCTION(0x09CAD0, ThirteenModeObject_TurnAndMoveTowardsC) {
  uint32_t target = c.arg(0);
  turn_and_move(c, site, c.g_ecx, target, target, c.arg_f32(1), ldf32(guest_data::FloatTenth),
                kDivisorC);
  c.ret(8);
}
