// Whether a world point lies inside the fixed cone about the current camera's view axis.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// x, y, z scaled to unit length unless the vector is too short; w is left alone. The vectors
// of the test are never stored: their components stay on the x87 stack.
void cone_normalise3(GuestContext& c, double v[4]) {
  double sq = c.fprec_mul(v[2], v[2]);
  sq = c.fprec_add(sq, c.fprec_mul(v[1], v[1]));
  sq = c.fprec_add(sq, c.fprec_mul(v[0], v[0]));
  if (sq < static_cast<double>(ldf32(guest_data::FloatZero))) return;
  double len = c.fprec_sqrt(sq);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double q = c.fprec_div(ldf32(guest_data::FloatOne), len);
  for (int i = 0; i < 3; ++i) v[i] = c.fprec_mul(v[i], q);
}

uint32_t cone_camera() { return ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent); }

}  // namespace

// cdecl (Vec4 point) -> AL: inside the cone whose apex is the camera's A and whose axis runs
// towards its B. The routine relies on a current camera.
GUEST_FUNCTION(0x09F110, PointInCameraViewCone) {
  float point[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  GuestVec4 a{cone_camera() + CompanionCamera::kPointA};
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(a.get(i), point[i]);
  cone_normalise3(c, d);
  uint32_t camera = cone_camera();
  GuestVec4 a2{camera + CompanionCamera::kPointA};
  GuestVec4 b{camera + CompanionCamera::kPointB};
  double e[4];
  for (uint32_t i = 0; i < 4; ++i) e[i] = c.fprec_sub(a2.get(i), b.get(i));
  cone_normalise3(c, e);
  double dot = c.fprec_mul(d[2], e[2]);
  dot = c.fprec_add(dot, c.fprec_mul(d[1], e[1]));
  dot = c.fprec_add(dot, c.fprec_mul(d[0], e[0]));
  double limit = x87_step::fcos(c, ldf64(guest_data::ViewConeHalfAngle));
  c.set_al(limit < dot ? 1 : 0);
  c.ret(0);
}
