// The controller part of the large camera update: the button timer, the glide of the distance in
// the two fixed-distance modes, the idle tracking, and the two sticks turned into a distance
// change and a turn amount, with the distance kept between its bounds.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Constants are read from guest memory at each use and widened to double, so rounding happens only
// at c.fprec and at the casts to float.
double stick_k(uint32_t addr) { return ldf32(addr); }

}  // namespace

// (distance change, turn): outputs written only outside the fixed-distance modes.
GUEST_FUNCTION(0x143BE0, Camera_StickInputStep) {
  uint32_t self = c.g_ecx;
  uint32_t dist_out = c.arg(0), turn_out = c.arg(1);
  double k0 = stick_k(guest_data::FloatZero);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  uint32_t timer = self + CameraStick::kTimer;
  // Counts down before the mode check, so it also runs in the fixed-distance modes. The last step
  // may leave it slightly below zero, where it then stays.
  if (ldf32(timer) > k0) stf32(timer, static_cast<float>(c.fprec(ldf32(timer) - dt)));

  uint32_t flags_at = self + Camera::kFlags;
  uint32_t dist = self + Camera::kDistance;
  uint32_t flags = ld32(flags_at);
  if ((flags & (CameraStick::kModeFixed1 | CameraStick::kModeFixed2)) != 0) {
    // If both mode bits are set, kModeFixed1 wins.
    double goal = (flags & CameraStick::kModeFixed1) != 0 ? stick_k(guest_data::FloatTwo) : stick_k(guest_data::FloatFour);
    double g = c.fprec(stick_k(guest_data::Float_2F61A0) * c.fprec(goal - ldf32(dist)));
    double g1 = stick_k(guest_data::FloatTenth);
    // Caps the step at either end, with a separate constant for the negative side. The glide takes
    // a share of the gap per call and is not scaled by dt.
    if (std::fabs(g) > g1) g = g < k0 ? stick_k(guest_data::Float_318B88) : g1;
    stf32(dist, static_cast<float>(c.fprec(ldf32(dist) + g)));
    c.ret(8);
    return;
  }

  st32(flags_at, ld32(flags_at) & ~CameraType11::kFlagIdle);
  c.icall(site(1), guest_addr::ActivePadIsIdle);
  // Only the low byte of the result counts. The flags are reloaded around the call instead of
  // reusing the copy read earlier.
  if (c.al() != 0) st32(flags_at, ld32(flags_at) | CameraType11::kFlagIdle);
  flags = ld32(flags_at);
  if ((flags & CameraType11::kFlagIdle) != 0) {
    int32_t n = lds32(self + CameraType11::kIdleCount) + 1;
    st32(self + CameraType11::kIdleCount, static_cast<uint32_t>(n));
    // The count must exceed the limit, so the flag comes on idle call kIdleLimit + 1 and counting
    // restarts. While the option is nonzero, the count just keeps growing.
    if (n > CameraType11::kIdleLimit && ld32(guest_data::CameraOptionFlag) == 0) {
      flags |= CameraType11::kFlagLongIdle;
      st32(self + CameraType11::kIdleCount, 0);
      st32(flags_at, flags);
    }
  } else {
    flags &= CameraStick::kIdleKeep;
    st32(self + CameraType11::kIdleCount, 0);
    st32(flags_at, flags);
  }

  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t rec = pad + CameraPad::kPortStride * port;
  float s = (ld32(flags_at) & CameraStick::kNoDistanceAxis) != 0 ? 0.0f : ldf32(rec + CameraPad::kStickB);
  float t = ldf32(rec + CameraPad::kStickA);
  if ((ld32(pad + CameraPad::kButtons + 4 * port) & CameraStick::kTimerButton) != 0) {
    st32(flags_at, ld32(flags_at) | CameraType11::kFlagButton);
    // Restarted on each call that sees the button bit, so the timer runs out only after release.
    stf32(timer, CameraStick::kTimerStart);
  }
  double dead = stick_k(guest_data::FloatHundredth);
  // Small deflections become exactly zero; larger ones pass unscaled.
  if (std::fabs(static_cast<double>(s)) < dead) s = 0.0f;
  if (std::fabs(static_cast<double>(t)) < dead) t = 0.0f;
  stf32(dist_out, static_cast<float>(c.fprec(stick_k(guest_data::FloatTenth) * s)));
  stf32(turn_out, static_cast<float>(c.fprec(t * c.fprec(stick_k(guest_data::Float_2EE920) * dt))));
  uint32_t ramp = self + CameraStick::kRamp;
  // Uses the ramp left by earlier calls, since it is moved only below: a ramp of 0.5 makes the
  // turn 1.5 times as large.
  stf32(turn_out, static_cast<float>(c.fprec(c.fprec(stick_k(guest_data::FloatOne) + ldf32(ramp)) * ldf32(turn_out))));

  double sd = ldf32(dist_out);
  uint32_t rest = self + Camera::kParam576;
  if (std::fabs(sd) > stick_k(guest_data::FloatTenThousandth)) {
    // Only outward steps at or past the rest distance are refused. A step may overshoot: with rest
    // 5, 4.95 plus 0.1 gives 5.05, and the next outward step is refused. dist_out still reports
    // the refused change.
    bool outward_blocked = sd > k0 && ldf32(dist) >= ldf32(rest);
    bool unordered = std::isnan(ldf32(dist)) || std::isnan(ldf32(rest));
    if (!outward_blocked && !unordered) stf32(dist, static_cast<float>(c.fprec(ldf32(dist) + sd)));
    c.icall_cdecl(site(2), guest_addr::MoveFloatTowards, ramp, 1.0f, CameraStick::kRampUp);
    // Drops the returned float so the x87 stack stays balanced.
    c.fpop();
  } else {
    double d = ldf32(dist);
    stf32(dist, static_cast<float>(c.fprec(d + c.fprec(stick_k(guest_data::Float_311510) * c.fprec(ldf32(rest) - d)))));
    c.icall_cdecl(site(3), guest_addr::MoveFloatTowards, ramp, 0.0f, CameraStick::kRampDown);
    c.fpop();
  }
  // The negated test is also true for a NaN distance, which is then replaced by the near bound.
  if (!(ldf32(dist) >= ldf32(self + CameraType1::kNear))) st32(dist, ld32(self + CameraType1::kNear));
  c.ret(8);
}
