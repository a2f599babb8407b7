// Easing and stepping of values, angles and positions: each call covers a share of what is left
// (or a given step) and reports when the goal is reached.
#include "title/game/gameplay_helpers/easing.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"

// Moves the value by (target - value) / divisor, so 0 towards 10 with divisor 4 becomes 2.5. al
// answers 1 on arrival and 0 while there is more to go.
GUEST_FUNCTION(0x154970, EaseFloatTowards) {
  uint32_t value = c.arg(0);
  double target = c.arg_f32(1);
  double divisor = c.arg_f32(2);
  double d = c.fprec(target - static_cast<double>(ldf32(value)));
  // An exact match returns before any store, so +0.0 stays +0.0 for a target of -0.0, and 0 / 0
  // cannot arise from a zero divisor.
  if (d == static_cast<double>(ldf32(guest_data::FloatZero))) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  double step = c.fprec(d / divisor);
  stf32(value, static_cast<float>(c.fprec(static_cast<double>(ldf32(value)) + step)));
  // The test is on the step, not on the distance left: 0 to 10 with divisor 1 lands on 10 but
  // still answers 0, and the next call answers 1.
  if (std::fabs(step) < static_cast<double>(ldf32(guest_data::FloatThousandth))) {
    stf32(value, static_cast<float>(target));
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x155070, EaseAngleTowards) {
  uint32_t angle = c.arg(0);
  float target = c.arg_f32(1);
  double divisor = c.arg_f32(2);
  // Narrowed to float here because WrapAngle takes a float; the zero test and both later calls use
  // this same rounded value.
  float d = static_cast<float>(c.fprec(static_cast<double>(target) - static_cast<double>(ldf32(angle))));
  if (static_cast<double>(d) == static_cast<double>(ldf32(guest_data::FloatZero))) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::WrapAngle, d);
  double wrapped = std::fabs(c.fpop());
  // Only the difference is wrapped, so the target is stored as given, even a whole turn away. The
  // negated comparison also sends a NaN here.
  if (!(wrapped > static_cast<double>(ldf32(guest_data::FloatHundredth)))) {
    stf32(angle, target);
    c.set_al(1);
    c.ret(0);
    return;
  }
  // Wrapped again because the first result kept only its magnitude, and the sign gives the
  // direction to turn.
  c.icall_cdecl(site(2), guest_addr::WrapAngle, d);
  double w = c.fpop();
  float eased =
      static_cast<float>(c.fprec(static_cast<double>(ldf32(angle)) + c.fprec_div(w, divisor)));
  // The sum can cross half a turn: 3.0 towards -3.0 with divisor 1 gives about 3.283, which is
  // folded back to about -3.0.
  c.icall_cdecl(site(3), guest_addr::WrapAngle, eased);
  stf32(angle, static_cast<float>(c.fpop()));
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x1550E0, StepVectorTowards) {
  uint32_t current = c.arg(0);
  uint32_t target = c.arg(1);
  double step = c.arg_f32(2);
  uint32_t mode = c.arg(3);
  GuestVec4 cur{current};
  GuestVec4 tgt{target};
  double dx = c.fprec(static_cast<double>(tgt.get(0)) - cur.get(0));
  double dy = c.fprec(static_cast<double>(tgt.get(1)) - cur.get(1));
  // dz and the length are narrowed to float while dx and dy are not; changing either alters the
  // low bits of the result.
  double dz = static_cast<float>(c.fprec(static_cast<double>(tgt.get(2)) - cur.get(2)));
  double s = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz)));
  double len = 0.0;
  if (s >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    len = static_cast<float>(c.fprec_sqrt(s));
    // At or below the bound the difference stays unscaled, so step acts as a factor: (0.25, 0.5,
    // 0.5) with bound 1 and step 2 moves by (0.5, 1, 1).
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double r = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
      dx = c.fprec(dx * r);
      dy = c.fprec(dy * r);
      dz = c.fprec(dz * r);
    }
  }
  // Nothing clamps the move: step 10 towards a point 5 away ends 5 beyond it, and kLengthLeft then
  // answers -5. w is not touched.
  cur.set(0, static_cast<float>(c.fprec(c.fprec(dx * step) + cur.get(0))));
  cur.set(1, static_cast<float>(c.fprec(c.fprec(dy * step) + cur.get(1))));
  cur.set(2, static_cast<float>(c.fprec(c.fprec(dz * step) + cur.get(2))));
  if (mode == StepVectorMode::kLengthLeft) {
    c.fpush(c.fprec(len - step));
  } else if (mode == StepVectorMode::kDistanceXZ) {
    // Runs after the stores, so it measures from the moved point. Each branch leaves one x87
    // value, which the caller has to pop.
    c.icall_cdecl(site(1), guest_addr::DistanceXZ, current, target);
  } else {
    c.fpush(static_cast<double>(ldf32(guest_data::LargeDistanceSentinel)));
  }
  c.ret(0);
}

// The angle goes through a local copy; the world matrix is marked stale on every call.
GUEST_FUNCTION(0x1562E0, Object_EaseRotationY) {
  uint32_t object = c.arg(0);
  float target = c.arg_f32(1);
  float divisor = c.arg_f32(2);
  {
    GuestLocal local(c, 4, 4);
    stf32(local.addr(), ldf32(object + SceneNode::kRotation + Vec4::kY));
    // The al set by this call is also the answer of Object_EaseRotationY.
    c.call_cdecl(site(1), EaseAngleTowards, local.addr(), target, divisor);
    stf32(object + SceneNode::kRotation + Vec4::kY, ldf32(local.addr()));
  }
  st8(object + SceneNode::kWorldValid, 0);
  c.ret(0);
}

// The position goes through a local copy; all 16 bytes are written back, w included.
GUEST_FUNCTION(0x156320, Object_StepPositionTowards) {
  uint32_t object = c.arg(0);
  uint32_t target = c.arg(1);
  float step = c.arg_f32(2);
  uint32_t mode = c.arg(3);
  {
    GuestLocal local(c, 16, 4);
    guest_copy(local.addr(), object + SceneNode::kPosition, 16);
    // The x87 value this call pushes is left in place as the answer to the caller.
    c.call_cdecl(site(1), StepVectorTowards, local.addr(), target, step, mode);
    guest_copy(object + SceneNode::kPosition, local.addr(), 16);
  }
  st8(object + SceneNode::kWorldValid, 0);
  c.ret(0);
}
