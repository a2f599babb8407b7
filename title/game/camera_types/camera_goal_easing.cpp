// The goal-following step of the large camera update: the lags glide towards the targets of the
// camera's mode (capped when asked), the look-at eases towards its goal (trailing it at the slack
// radius when one is set) and the eased eye point towards the eye goal.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_properties.h"

namespace {

using camera_vec::Vec;

double ease_k(uint32_t addr) { return ldf32(addr); }

// MoveFloatTowards' rule, written out: at most the step, the whole gap when it is smaller, the
// step's sign following the gap.
void ease_move_inline(GuestContext& c, uint32_t value_at, double target, double step, double k0) {
  double v = ldf32(value_at);
  double d = c.fprec(target - v);
  double s = step;
  // The step is capped before it gets its sign: from 4.5 towards 5 with a step of 1, the gap of
  // 0.5 replaces the step and the value lands exactly on 5.
  if (std::fabs(s) > std::fabs(d)) s = d;
  // A negative gap turns the step downwards: from 3 towards 1 with a step of 1, s becomes -1 and
  // the value 2.
  if (d < k0) s = -std::fabs(s);
  stf32(value_at, static_cast<float>(c.fprec(v + s)));
}

}  // namespace

// Both easings cover 1/lag of their gap per call, so the lags must be settled first. The eye lag,
// the look lag and the sum of look and y lag are divisors and must not be zero.
GUEST_FUNCTION(0x143610, Camera_EaseTowardsGoals) {
  uint32_t self = c.g_ecx;
  // The three lags are consecutive floats (look, eye, y), and the rest values at kFollowRatesRest
  // use the same layout.
  uint32_t look_lag = self + CameraType11::kFollowRates;
  uint32_t eye_lag = look_lag + Vec4::kY;
  uint32_t y_lag = look_lag + Vec4::kZ;
  uint32_t rest = self + CameraType11::kFollowRatesRest;
  double k0 = ease_k(guest_data::FloatZero), k1 = ease_k(guest_data::FloatOne);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  uint32_t flags = ld32(self + Camera::kFlags);
  // The fixed mode is tested first, so it wins when both mode flags are set.
  if ((flags & CameraLags::kModeFixed) != 0) {
    double step = c.fprec(ease_k(guest_data::Float_2F7758) * dt);
    ease_move_inline(c, look_lag, ease_k(guest_data::FloatFour), step, k0);
    ease_move_inline(c, eye_lag, ease_k(guest_data::FloatFive), step, k0);
    ease_move_inline(c, y_lag, k1, step, k0);
  } else if ((flags & CameraLags::kModeQuick) != 0) {
    c.icall_cdecl(site(1), guest_addr::MoveFloatTowards, eye_lag, CameraLags::kQuickEyeLag,
                  static_cast<float>(c.fprec(ease_k(guest_data::Float_2F7758) * dt)));
    // The lag is passed by address and read again below, so the float returned on the x87 stack is
    // only popped to keep that stack balanced.
    c.fpop();
    c.icall_cdecl(site(2), guest_addr::MoveFloatTowards, y_lag, CameraLags::kQuickYLag,
                  static_cast<float>(c.fprec(ease_k(guest_data::FloatTenth) * dt)));
    c.fpop();
  } else {
    float step = static_cast<float>(c.fprec(ease_k(guest_data::Float_2F61A0) * dt));
    c.icall_cdecl(site(3), guest_addr::MoveFloatTowards, eye_lag, ldf32(rest + Vec4::kY), step);
    c.fpop();
    c.icall_cdecl(site(4), guest_addr::MoveFloatTowards, y_lag, ldf32(rest + Vec4::kZ), step);
    c.fpop();
    c.icall_cdecl(site(5), guest_addr::MoveFloatTowards, look_lag, ldf32(rest + Vec4::kX), step);
    c.fpop();
  }

  uint32_t caps = ld32(self + CameraLags::kCapFlags);
  // kCapTight has no effect unless kCapOn is set too.
  if ((caps & CameraLags::kCapOn) != 0) {
    if ((caps & CameraLags::kCapTight) != 0) {
      if (!(ldf32(eye_lag) <= ease_k(guest_data::FloatFour))) stf32(eye_lag, CameraLags::kTightCap);
    } else {
      if (!(ldf32(eye_lag) <= ease_k(guest_data::Float_2F1A44))) stf32(eye_lag, CameraLags::kWideCap);
    }
    // While capped, the look lag may not exceed the eye lag.
    if (ldf32(eye_lag) <= ldf32(look_lag)) st32(look_lag, ld32(eye_lag));
    // With no y lag, height eases at the same rate as x and z.
    stf32(y_lag, 0.0f);
  }

  double lag = ldf32(look_lag), ylag = ldf32(y_lag);
  int32_t ramp = lds32(self + Camera::kBlendSteps);
  if (ramp != 0) {
    // A running ramp replaces the look lag for this call only, leaving the stored lag alone. The
    // counter drops by one per call, so the divisor shrinks and the look-at speeds up until the
    // stored lag takes over at zero.
    lag = static_cast<float>(ramp + CameraLags::kRampBase);
    st32(self + Camera::kBlendSteps, static_cast<uint32_t>(ramp - 1));
  }

  uint32_t look_at = self + Camera::kLookAt;
  Vec p = camera_vec::load(look_at);
  Vec a = camera_vec::load(self + Camera::kCentre);
  Vec moved = p;
  double slack = ldf32(self + CameraType11::kFollowDeadZone);
  bool moves = true;
  // D = A - P, its normalisation and the aim Q are not stored: they stay on the x87 stack.
  camera_vec::Kept q{a[0], a[1], a[2], a[3]};
  if (slack > ease_k(guest_data::FloatThousandth)) {
    camera_vec::Kept d = camera_vec::diff(c, a, p);
    double sum = camera_vec::length_sq(c, d);
    double len = sum >= k0 ? c.fprec_sqrt(sum) : k0;
    // At or inside the slack radius the look-at stays put, and moved still holds its old position.
    if (!(len > slack)) {
      moves = false;
    } else {
      // The squares are added in the order x, z, y; another order could round differently and
      // change the result's last bits.
      double sum2 = c.fprec_add(c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[2], d[2])),
                                c.fprec_mul(d[1], d[1]));
      if (sum2 >= k0) {
        double len2 = c.fprec_sqrt(sum2);
        if (len2 > ease_k(guest_data::NormaliseMinLength_2F03A0)) {
          double f = c.fprec(k1 / len2);
          for (size_t i = 0; i < 3; ++i) d[i] = c.fprec_mul(d[i], f);
        }
      }
      // The aim lies on the line to the centre, short of it by the slack: from 0 towards 5 with
      // slack 1, along is 4 and so is the aim.
      double along = c.fprec(len - slack);
      for (size_t i = 0; i < 3; ++i) q[i] = c.fprec_add(p[i], c.fprec_mul(along, d[i]));
    }
  }
  if (moves) {
    // The y lag slows height only: with both lags 2, a gap of 4 moves x by 2 but y by 1.
    double fx = c.fprec(k1 / lag), fy = c.fprec(k1 / c.fprec(lag + ylag));
    moved[0] = static_cast<float>(c.fprec_add(p[0], c.fprec_mul(fx, c.fprec_sub(q[0], p[0]))));
    moved[1] = static_cast<float>(c.fprec_add(p[1], c.fprec_mul(fy, c.fprec_sub(q[1], p[1]))));
    moved[2] = static_cast<float>(c.fprec_add(p[2], c.fprec_mul(fx, c.fprec_sub(q[2], p[2]))));
  }

  // The eye eases even when the slack holds the look-at still, and the ramp does not affect it.
  double f = c.fprec(k1 / ldf32(eye_lag));
  uint32_t eased = self + Camera::kAuxVector, goal = self + Camera::kEyeGoal;
  for (uint32_t i = 0; i < 3; ++i) {
    double v = ldf32(eased + 4 * i);
    stf32(eased + 4 * i, static_cast<float>(c.fprec(v + c.fprec(f * c.fprec(ldf32(goal + 4 * i) - v)))));
  }
  stf32(look_at + Vec4::kY, moved[1]);
  stf32(look_at + Vec4::kZ, moved[2]);
  stf32(look_at + Vec4::kX, moved[0]);
  c.ret(0);
}
