// The goal-following per-frame update: the goal becomes the desired look-at, the desired eye's
// x and z follow it by a bounded fraction, the view eases toward the desired view, the up vector
// is made perpendicular to the view again and the heading is taken from the shown view.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_progress_flags.h"

namespace {

using camera_vec::Vec;

double follow_k(uint32_t addr) { return ldf32(addr); }

}  // namespace

GUEST_FUNCTION(0x1445D0, Camera_GoalFollowUpdate) {
  uint32_t self = c.g_ecx;
  if (ld32(self + Camera::kTarget) == 0 || ld32(self + Camera::kTuning) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  Vec g{};
  {
    GuestLocal goal(c, Vec4::kSize, 4);
    c.vcall(site(1), self, Camera::kSlotLookAtPoint, goal.addr());
    g = camera_vec::load(goal.addr());
  }
  double c0 = follow_k(guest_data::FloatZero);
  // d = g - eye, the two cross products and the scaled up vector stay on the x87 stack until the
  // up vector is stored.
  camera_vec::Kept d = camera_vec::diff(c, g, camera_vec::load(self + Camera::kEye));
  Vec stored_up = camera_vec::load(self + Camera::kTypeVector);
  camera_vec::Kept up{stored_up[0], stored_up[1], stored_up[2], stored_up[3]};
  auto cross = [&](const camera_vec::Kept& a, const camera_vec::Kept& b) {
    return camera_vec::Kept{c.fprec_sub(c.fprec_mul(a[1], b[2]), c.fprec_mul(a[2], b[1])),
                            c.fprec_sub(c.fprec_mul(a[2], b[0]), c.fprec_mul(a[0], b[2])),
                            c.fprec_sub(c.fprec_mul(a[0], b[1]), c.fprec_mul(a[1], b[0])), 0.0};
  };
  camera_vec::Kept side = cross(up, d);
  camera_vec::Kept u = cross(d, side);
  double s = camera_vec::length_sq(c, u);
  u[3] = c0;
  if (s >= c0) {
    double len = c.fprec_sqrt(s);
    if (len > follow_k(guest_data::NormaliseMinLength_2F03A0)) {
      double m = c.fprec(follow_k(guest_data::FloatOne) / len);
      for (size_t i = 0; i < 3; ++i) u[i] = c.fprec_mul(u[i], m);
      u[3] = c.fprec(c0 * m);
    }
  }
  camera_vec::store_kept(self + Camera::kTypeVector, u);

  double frac = follow_k(guest_data::Float_311510), limit = follow_k(guest_data::FloatTenth);
  auto bounded = [&](double w) {
    if (!(std::fabs(w) > limit)) return w;
    return w < c0 ? follow_k(guest_data::Float_318B88) : limit;
  };
  uint32_t want_eye = self + Camera::kEyeGoal;
  for (uint32_t axis : {Vec4::kX, Vec4::kZ}) {
    double v = ldf32(want_eye + axis);
    double goal_axis = axis == Vec4::kX ? g[0] : g[2];
    stf32(want_eye + axis,
          static_cast<float>(c.fprec_add(v, bounded(c.fprec(frac * c.fprec(goal_axis - v))))));
  }
  camera_vec::store(self + Camera::kCentre, g);
  c.icall_this(site(2), guest_addr::Camera_EaseTowardDesiredView, self);
  camera_vec::Kept v = camera_vec::diff(c, camera_vec::load(self + Camera::kLookAt), camera_vec::load(self + Camera::kEye));
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, v[0], v[2])));
  c.icall_this(site(3), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
               self + Camera::kTypeVector);
  c.icall_this(site(4), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}
