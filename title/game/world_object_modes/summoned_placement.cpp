// Where the summoned object stands: on a circle around the active character whose angle follows
// the camera's view with a slow sway, above the character, turned towards it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_f.h"

namespace {

constexpr int32_t kPlacementCameraType = 3;
constexpr float kPlacementTurnedHeading = 3.1415927f;
constexpr float kPlacementWideRadius = 2.5f;
constexpr float kPlacementRadius = 1.5f;
constexpr uint32_t kPlacementTallKind = 2;
constexpr float kPlacementTallHeight = 3.5f;
constexpr float kPlacementHeight = 2.0f;

float as_f32(double v) { return static_cast<float>(v); }

}  // namespace

// thiscall (outPos, outRot, byte mode), pops 12 -> AL: 0 without an active character (nothing
// written). Mode 0 keeps the object where it is and only computes its turn.
GUEST_FUNCTION(0x09D450, SummonedObject_ComputePlacement) {
  uint32_t self = c.g_ecx;
  uint32_t out_pos = c.arg(0);
  uint32_t out_rot = c.arg(1);
  uint32_t mode = c.arg(2) & 0xFFu;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  uint32_t camera = ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent);
  GuestVec4 a{camera + CompanionCamera::kPointA};
  GuestVec4 b{camera + CompanionCamera::kPointB};
  // The camera's axis d = B - A goes into the arc tangent as the x87 stack holds it.
  c.fpush(c.fprec_sub(b.get(0), a.get(0)));
  c.fpush(c.fprec_sub(b.get(2), a.get(2)));
  x87_op_fpatan(c);
  float h = as_f32(
      c.fprec_add(static_cast<double>(ldf32(self + SummonedObject::kHeadingOffset)), c.fpop()));
  double dt = ldf32(guest_data::BaseOverFrameRate);
  bool wide = lds32(camera + CompanionCamera::kType) == kPlacementCameraType;

  float step = as_f32(c.fprec(dt * static_cast<double>(ldf32(guest_data::Float_315090))));
  c.icall_cdecl(site(1), guest_addr::MoveFloatTowards, self + SummonedObject::kHeadingOffset,
                wide ? kPlacementTurnedHeading : 0.0f, step);
  stf32(self + SummonedObject::kHeadingOffset, as_f32(c.fpop()));
  step = as_f32(c.fprec(dt * static_cast<double>(ldf32(guest_data::FloatHundredth))));
  c.icall_cdecl(site(2), guest_addr::MoveFloatTowards, self + SummonedObject::kRadius,
                wide ? kPlacementWideRadius : kPlacementRadius, step);
  stf32(self + SummonedObject::kRadius, as_f32(c.fpop()));

  float phase = ldf32(self + SummonedObject::kSwayPhase);
  c.fpush(phase);
  x87_op_fsin(c);
  double sway = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatQuarterPi)), c.fpop());
  float hh = as_f32(c.fprec(c.fprec(static_cast<double>(h) + sway) +
                            static_cast<double>(ldf32(guest_data::Float_3090CC))));
  float next_phase = as_f32(c.fprec(static_cast<double>(phase) +
                                    c.fprec(dt * static_cast<double>(ldf32(guest_data::Float_31508C)))));
  c.icall_cdecl(site(3), guest_addr::WrapAngle, next_phase);
  stf32(self + SummonedObject::kSwayPhase, as_f32(c.fpop()));

  float height = ld32(ch + CharacterObject::kKind) == kPlacementTallKind ? kPlacementTallHeight
                                                                         : kPlacementHeight;
  double r = ldf32(self + SummonedObject::kRadius);
  double k0 = ldf32(guest_data::FloatZero);
  c.fpush(hh);
  x87_op_fsincos(c);
  double cos_h = c.fpop();
  double sin_h = c.fpop();
  // X and Z, and the raised height of the character, stay on the x87 stack until they are added.
  double x = c.fprec(c.fprec_mul(k0, cos_h) + c.fprec_mul(r, sin_h));
  double z = c.fprec(c.fprec_mul(r, cos_h) - c.fprec_mul(k0, sin_h));

  GuestVec4 p{ld32(ch + CharacterObject::kSceneObject) + CharacterScene::kPosition};
  double raised = c.fprec(static_cast<double>(p.get(1)) + height);
  float q[3];
  if (mode != 0) {
    q[0] = as_f32(c.fprec(static_cast<double>(p.get(0)) + x));
    q[1] = as_f32(raised);
    q[2] = as_f32(c.fprec(static_cast<double>(p.get(2)) + z));
  } else {
    GuestVec4 own{ld32(self + SummonedObject::kSceneObject) + SceneObjectApi::kPosition};
    q[0] = own.get(0);
    q[1] = own.get(1);
    q[2] = own.get(2);
  }
  float u[3] = {as_f32(c.fprec(static_cast<double>(p.get(0)) - q[0])),
                as_f32(c.fprec(raised - q[1])),
                as_f32(c.fprec(static_cast<double>(p.get(2)) - q[2]))};
  double len2 = c.fprec(static_cast<double>(u[0]) * u[0]);
  len2 = c.fprec(len2 + c.fprec(static_cast<double>(u[1]) * u[1]));
  len2 = c.fprec(len2 + c.fprec(static_cast<double>(u[2]) * u[2]));
  if (len2 >= k0) {
    double len = c.fprec_sqrt(len2);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double s = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
      // The title scales x and y only; z keeps its length (the yaw below is exact only when s is
      // 1 or x or z is 0).
      u[0] = as_f32(c.fprec(static_cast<double>(u[0]) * s));
      u[1] = as_f32(c.fprec(static_cast<double>(u[1]) * s));
    }
  }
  GuestVec4 pos{out_pos};
  pos.set(0, q[0]);
  pos.set(1, q[1]);
  pos.set(2, q[2]);
  st32(pos.at(3), ld32(p.at(3)));
  c.icall_cdecl(site(4), guest_addr::ClampedArcSin, u[1]);
  float pitch = as_f32(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatHalf)), c.fpop()));
  c.fpush(u[0]);
  c.fpush(u[2]);
  x87_op_fpatan(c);
  float yaw = as_f32(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), c.fpop()));
  GuestVec4 rot{out_rot};
  rot.set(0, pitch);
  rot.set(1, yaw);
  rot.set(2, 0.0f);
  rot.set(3, 0.0f);
  c.set_al(1);
  c.ret(12);
}
