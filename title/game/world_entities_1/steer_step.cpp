// One steering step of a world entity towards a point: the yaw and pitch eased towards it, a
// bank into the turn limited to 30 degrees, and a move along the new facing by the stride.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kSteerRollMaxBits = 0x3F060A92u;  // 30 degrees
constexpr uint32_t kSteerRollMinBits = 0xBF060A92u;  // -30 degrees
constexpr uint32_t kSteerRotationMode = 4;

float steer_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

// thiscall (point x, y, z, w, pitch divisor, yaw divisor, roll divisor, unused), pops 32.
GUEST_FUNCTION(0x15E1E0, WorldEntity_SteerStep) {
  uint32_t self = c.g_ecx;
  float point[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  uint32_t pitch_div = c.arg(4), yaw_div = c.arg(5), roll_div = c.arg(6);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float p[4];
  float dv[4];
  // The difference runs from the target point to the entity, the reverse of the way to travel,
  // which fits the move along local -z further down.
  for (uint32_t k = 0; k < 4; ++k) {
    p[k] = ldf32(scene + SceneNode::kPosition + 4 * k);
    dv[k] = static_cast<float>(c.fprec(static_cast<double>(p[k]) - static_cast<double>(point[k])));
  }
  // With the point 10 units along -z, dv is (0, 0, 10) and the yaw is 0. This raw angle is stored,
  // while the rotation only eases towards it.
  double t = x87_step::fpatan(c, static_cast<double>(dv[0]), static_cast<double>(dv[2]));
  stf32(self + WorldEntity::kTargetYaw, static_cast<float>(t));
  double sum = c.fprec(c.fprec(static_cast<double>(dv[0]) * static_cast<double>(dv[0])) +
                       c.fprec(static_cast<double>(dv[2]) * static_cast<double>(dv[2])));
  double h = sum < static_cast<double>(ldf32(guest_data::FloatZero)) ? 0.0 : x87_step::fsqrt(c, sum);
  {
    // The callees take guest addresses, so the working vectors and the matrix live in guest
    // memory.
    GuestLocal a(c, 16, 4);
    GuestLocal m(c, 64, 4);
    GuestLocal v(c, 16, 4);
    GuestLocal w(c, 16, 4);
    guest_copy(a.addr(), scene + SceneNode::kRotation, 16);
    // Kept before the easing overwrites it, since the bank depends on how far the yaw really
    // turned in this step.
    float y0 = ldf32(a + Vec4::kY);
    c.icall_cdecl(site(1), guest_addr::EaseAngleTowards, a + Vec4::kY, static_cast<float>(t), yaw_div);
    float pitch = static_cast<float>(-x87_step::fpatan(c, static_cast<double>(dv[1]), h));
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, a + Vec4::kX, pitch, pitch_div);
    float turn = static_cast<float>(c.fprec(static_cast<double>(ldf32(a + Vec4::kY)) - static_cast<double>(y0)));
    // The difference may cross the wrap of the angle. The result comes back on the FPU stack and
    // has to be popped before the next call.
    c.icall_cdecl(site(3), guest_addr::WrapAngle, turn);
    double r = c.fprec_mul(c.fpop(), static_cast<double>(ldf32(guest_data::FloatFifty)));
    // With a factor of 50, a turn of 0.005 gives a roll of 0.25, which passes, while 0.02 gives
    // 1.0 and is cut to about 0.524.
    if (r > static_cast<double>(ldf32(guest_data::FloatSixthPi)))
      r = static_cast<double>(steer_float(kSteerRollMaxBits));
    else if (r < static_cast<double>(ldf32(guest_data::Float_306E64)))
      r = static_cast<double>(steer_float(kSteerRollMinBits));
    c.icall_cdecl(site(4), guest_addr::EaseAngleTowards, a + Vec4::kZ, static_cast<float>(r), roll_div);
    // Read again after the calls, so the write goes to the entity's current scene object.
    scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(scene + SceneNode::kRotation, a.addr(), 16);
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(5), guest_addr::BuildRotationMatrix, m.addr(), a.addr(), kSteerRotationMode);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    // Forward is local -z, hence the negated stride; a stride of 2 at zero rotation moves the
    // entity by (0, 0, -2).
    stf32(v + Vec4::kZ, -ldf32(self + WorldEntity::kLastStride));
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(6), guest_addr::Xgx_VectorTransform, w.addr(), v.addr(), m.addr());
    scene = ld32(self + RegisteredObject::kSceneObject);
    // Adds to the position read at the start of the step, so a change made to it by the calls in
    // between is overwritten.
    for (uint32_t k = 0; k < 4; ++k)
      stf32(scene + SceneNode::kPosition + 4 * k,
            static_cast<float>(c.fprec(static_cast<double>(p[k]) + static_cast<double>(ldf32(w + 4 * k)))));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(32);
}
