// The timed camera effect in mode 1: while it runs, the eye swings across the view by a sine that
// fades linearly over the duration, the look-at following by a share of the swing; once faded the
// effect ends.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace {

using camera_vec::Vec;

double effect_k(uint32_t addr) { return ldf32(addr); }

// x, y, z scaled to unit length when the length exceeds the threshold, the fourth component then
// C0 x K1 / L; otherwise x, y, z kept and the fourth component C0. The vector stays on the x87
// stack.
camera_vec::Kept effect_normalise(GuestContext& c, camera_vec::Kept v) {
  double c0 = effect_k(guest_data::FloatZero);
  double s = camera_vec::length_sq(c, v);
  v[3] = c0;
  if (s >= c0) {
    double len = c.fprec_sqrt(s);
    if (len > effect_k(guest_data::NormaliseMinLength_2F03A0)) {
      double m = c.fprec(effect_k(guest_data::FloatOne) / len);
      for (size_t i = 0; i < 3; ++i) v[i] = c.fprec_mul(v[i], m);
      v[3] = c.fprec(c0 * m);
    }
  }
  return v;
}

}  // namespace

// (lookAt, eye, up): the mode-1 step of the camera's timed effect on the two points.
GUEST_FUNCTION(0x143E80, Camera_ApplyTimedEffect) {
  uint32_t self = c.g_ecx;
  uint32_t look_at = c.arg(0), eye_at = c.arg(1);
  if (ld32(self + Camera::kEffectState) != 1) {
    c.ret(12);
    return;
  }
  double k1 = effect_k(guest_data::FloatOne), c0 = effect_k(guest_data::FloatZero);
  float t0 = ldf32(self + Camera::kEffectElapsed);
  float t1 = static_cast<float>(c.fprec(t0 + k1));
  stf32(self + Camera::kEffectElapsed, t1);
  double rate = c.fprec(effect_k(guest_data::FloatTwoPi) /
                        c.fprec(effect_k(guest_data::Float_2F0790) * ldf32(self + Camera::kEffectP1)));
  double phase = c.fprec(ldf32(self + Camera::kEffectP4) + c.fprec(t0 * rate));
  double a = c.fprec_mul(ldf32(self + Camera::kEffectP2), x87_step::fsin(c, phase));
  double r = c.fprec(t1 * c.fprec(k1 / ldf32(self + Camera::kEffectP3)));
  if (r > k1) {
    r = k1;
  } else if (r < c0) {
    r = c0;
  }
  double fade = c.fprec(k1 - r);
  a = c.fprec(a * fade);
  if (fade < effect_k(guest_data::FloatTenThousandth)) {
    st32(self + Camera::kEffectState, 0);
    c.ret(12);
    return;
  }
  // The view direction d, the right axis, the swing axis u and the offset o stay on the x87
  // stack; the look-at's first stage is written back before the offset is added to it.
  Vec look = camera_vec::load(look_at), eye = camera_vec::load(eye_at);
  camera_vec::Kept d = effect_normalise(c, camera_vec::diff(c, look, eye));
  camera_vec::Kept right{c.fprec_sub(c.fprec_mul(c0, d[1]), d[2]),
                         c.fprec_sub(c.fprec_mul(c0, d[2]), c.fprec_mul(c0, d[0])),
                         c.fprec_sub(d[0], c.fprec_mul(c0, d[1])), 0.0};
  // The swing axis: across the view and the right axis (right x view), an up axis for a level
  // view.
  camera_vec::Kept u{c.fprec_sub(c.fprec_mul(right[1], d[2]), c.fprec_mul(right[2], d[1])),
                     c.fprec_sub(c.fprec_mul(right[2], d[0]), c.fprec_mul(right[0], d[2])),
                     c.fprec_sub(c.fprec_mul(right[0], d[1]), c.fprec_mul(right[1], d[0])), 0.0};
  u = effect_normalise(c, u);
  camera_vec::Kept o{};
  for (size_t i = 0; i < 4; ++i) o[i] = c.fprec_mul(a, u[i]);
  Vec new_look{};
  for (size_t i = 0; i < 4; ++i) new_look[i] = static_cast<float>(c.fprec_add(eye[i], d[i]));
  for (size_t i = 0; i < 4; ++i) eye[i] = static_cast<float>(c.fprec_add(eye[i], o[i]));
  double kl = effect_k(guest_data::Float_2FE094);
  for (size_t i = 0; i < 4; ++i) new_look[i] = static_cast<float>(c.fprec_add(new_look[i], c.fprec_mul(kl, o[i])));
  camera_vec::store(eye_at, eye);
  camera_vec::store(look_at, new_look);
  c.ret(12);
}
