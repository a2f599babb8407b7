// Camera type 3 once arrived: the eye on the goal behind the followed object, the player turning
// the view with the sticks (pitch held within 59 degrees) and, for two character kinds, zooming.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using camera_vec::Vec;

// Reads guest memory afresh on each call and widens the float to double, so a value the tests put
// at the address takes effect at once.
double hold_const(uint32_t addr) { return ldf32(addr); }

}  // namespace

// Measures the current pitch from the eye and look-at of the previous step, then rebuilds both
// from the goal. That order matters: the eased pitch is not stored, so the view line itself
// carries it from one call to the next, while yaw carries over in the stored heading. Leaves 2 in
// eax.
GUEST_FUNCTION(0x13E3E0, CameraType3_HoldStep) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites in the order they run, so a call inserted between them shifts the
  // numbers of those after it.
  uint32_t n = 0;
  // The update enters this step only with a followed object; without one there is no position.
  uint32_t obj = ld32(self + Camera::kTarget);
  if (obj != 0) GuestVec4{self + CameraType3::kLastPosition}.copy_from(GuestVec4{obj + CameraTarget::kPosition});
  Vec g{};
  {
    GuestLocal goal(c, Vec4::kSize, 4);
    c.icall_this(site(++n), guest_addr::CameraType3_ComputeGoal, self, goal.addr());
    g = camera_vec::load(goal.addr());
  }
  double k0 = hold_const(guest_data::FloatZero);
  // E = eye - look-at is not stored.
  camera_vec::Kept e = camera_vec::diff(c, camera_vec::load(self + Camera::kEye),
                                        camera_vec::load(self + Camera::kLookAt));
  double s = camera_vec::length_sq(c, e);
  double len = s < k0 ? k0 : c.fprec_sqrt(s);
  c.icall_cdecl(site(++n), guest_addr::ClampedArcSin, static_cast<float>(c.fprec(e[1] / len)));
  // E runs from the look-at point to the eye, so its sine is positive when looking down. The
  // negation makes looking up positive, the sense in which the pitch target is kept.
  double pitch_now = -c.fpop();

  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t pad = ld32(guest_data::PadManagerObject) + CameraPad::kPortStride * port;
  float sp = ldf32(pad + CameraPadAxes::kPitch);
  if (ld32(guest_data::TurretAxisFlag) == 0) sp = -sp;
  float sw = ldf32(pad + CameraPadAxes::kYaw);
  // Only the deflections are zeroed. The stick magnitude, pitch and heading still ease below, so a
  // turn already under way runs out smoothly.
  if ((ld32(self + Camera::kFlags) & CameraType3::kFlagIgnoreStick) != 0) {
    sp = 0.0f;
    sw = 0.0f;
  }
  uint32_t tuning = ld32(self + Camera::kTuning);
  c.icall_this(site(++n), guest_addr::Item_GetFloat24, tuning);
  double r = c.fpop();
  // Both turn rates below lose a share in proportion to f; at f = 0 they are the plain constants.
  double f = c.fprec(c.fprec_sub(r, hold_const(guest_data::Float_31FFE4)) *
                     hold_const(guest_data::Float_31FFE0));

  double m = c.fprec_sqrt(c.fprec(c.fprec(static_cast<double>(sw) * sw) + c.fprec(static_cast<double>(sp) * sp)));
  double v = m > hold_const(guest_data::FloatTenth) ? m : static_cast<double>(CameraType3::kRestingStick);
  uint32_t stick_at = self + CameraType3::kStick;
  double diff = c.fprec(v - ldf32(stick_at));
  // Close to its target the magnitude takes the whole difference and lands on it; further off it
  // moves by a fixed step, signed by the next line. With threshold 0.05 and step 0.25, going from
  // 0.5 towards 1 gives 0.75.
  double step = std::fabs(diff) < std::fabs(ldf64(guest_data::Double_31FFD8)) ? diff : hold_const(guest_data::Float_2F7768);
  if (diff < k0) step = -std::fabs(step);
  stf32(stick_at, static_cast<float>(c.fprec(ldf32(stick_at) + step)));

  // Scales the two turn deltas only. The stick step, both eases and the zoom advance by the same
  // amount per call whatever this factor is.
  double frame = ldf32(guest_data::BaseOverFrameRate);
  double rate = hold_const(guest_data::Float_2FCE58);
  double f2 = c.fprec(f * rate);
  double stick = ldf32(stick_at);
  // The axis gives direction and size, and the smoothed magnitude multiplies it again, so a sudden
  // push builds up over several steps.
  double yaw_delta =
      c.fprec(c.fprec(c.fprec(c.fprec(hold_const(guest_data::Float_2F0AA4) - f2) * frame) * sw) * stick);
  uint32_t pitch_at = self + CameraType3::kPitch;
  double pitch_delta = c.fprec(c.fprec(c.fprec(c.fprec(rate - f2) * frame) * sp) * stick);
  stf32(pitch_at, static_cast<float>(c.fprec(ldf32(pitch_at) + pitch_delta)));
  // The target is clamped before the easing, so holding the stick at the limit stores no excess
  // that would have to be unwound later.
  if (ldf32(pitch_at) > hold_const(guest_data::Float_31FFD0)) st32(pitch_at, CameraType3::kPitchUpBits);
  if (ldf32(pitch_at) < hold_const(guest_data::Float_31FFCC)) st32(pitch_at, CameraType3::kPitchDownBits);

  double ease = hold_const(guest_data::FloatEighth);
  double p = c.fprec_add(pitch_now, c.fprec(ease * c.fprec_sub(ldf32(pitch_at), pitch_now)));
  uint32_t yaw_goal = self + CameraType3::kTargetYaw;
  stf32(yaw_goal, static_cast<float>(c.fprec(ldf32(yaw_goal) + yaw_delta)));
  uint32_t heading = self + Camera::kHeading;
  // The difference is not wrapped to a half turn. Code that sets the heading or its target must
  // keep both in the same turn, or the view swings the long way round.
  stf32(heading, static_cast<float>(c.fprec(ldf32(heading) + c.fprec(ease * c.fprec(ldf32(yaw_goal) - static_cast<double>(ldf32(heading)))))));
  double y = ldf32(heading);

  double sp_ = x87_step::fsin(c, p), cp = x87_step::fcos(c, p);
  double sy = x87_step::fsin(c, y), cy = x87_step::fcos(c, y);
  // Turns (0, 0, -1) by pitch, then yaw. With k0 = 0 the sums come to (-cos p sin y, sin p, -cos p
  // cos y), a unit vector, so the look-at point lies one unit from the eye.
  double dy =
      c.fprec(c.fprec_mul(k0, cp) - c.fprec_mul(hold_const(guest_data::FloatMinusOne), sp_));
  double z = c.fprec(c.fprec_mul(k0, sp_) - c.fprec_mul(hold_const(guest_data::FloatOne), cp));
  double dx = c.fprec(c.fprec_mul(z, sy) + c.fprec_mul(k0, cy));
  double dz = c.fprec(c.fprec_mul(z, cy) - c.fprec_mul(k0, sy));
  camera_vec::store(self + Camera::kEyeGoal, g);
  camera_vec::store(self + Camera::kCentre, {static_cast<float>(c.fprec(g[0] + dx)), static_cast<float>(c.fprec(g[1] + dy)),
                                             static_cast<float>(c.fprec(g[2] + dz)), g[3]});
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  GuestVec4{self + Camera::kLookAt}.copy_from(GuestVec4{self + Camera::kCentre});
  {
    GuestLocal copies(c, 3 * Vec4::kSize, 4);
    uint32_t lc = copies.addr(), ec = lc + Vec4::kSize, uc = lc + 2 * Vec4::kSize;
    GuestVec4{lc}.copy_from(GuestVec4{self + Camera::kLookAt});
    GuestVec4{ec}.copy_from(GuestVec4{self + Camera::kEye});
    GuestVec4{uc}.copy_from(GuestVec4{self + Camera::kTypeVector});
    // Gets copies, so whatever the effect changes is seen by the print call below but never enters
    // the stored eye and look-at, from which the next step measures its pitch.
    c.icall_this(site(++n), guest_addr::CameraType10_ApplyTimedEffectMode2, self, lc, ec, uc);
    c.icall_this(site(++n), guest_addr::Camera_DebugPrintVectors, self, lc, ec, uc);
  }

  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    uint32_t kind = ld32(ch + CameraCharacter::kKind);
    float a = ldf32(pad + CameraPad::kStickB);
    if ((kind == CameraType3::kZoomKindA || kind == CameraType3::kZoomKindB) &&
        std::fabs(static_cast<double>(a)) > hold_const(guest_data::FloatTenth)) {
      uint32_t view = self + Camera::kViewAngle;
      stf32(view, static_cast<float>(c.fprec(ldf32(view) + c.fprec(hold_const(guest_data::Float_315090) * a))));
      if (ldf32(view) > hold_const(guest_data::Float_30C744)) st32(view, CameraType3::kZoomOutBits);
      if (ldf32(view) < hold_const(guest_data::FloatTwelfthPi)) st32(view, CameraType3::kZoomInBits);
      // Moves a tenth of the way from r to the view angle, held within the limit. With r = 1, a
      // view angle of 0.2618 gives -0.074, which a limit of 0.05 cuts to -0.05.
      double d = c.fprec(c.fprec_sub(ldf32(view), r) * hold_const(guest_data::FloatTenth));
      double limit = hold_const(guest_data::Float_310404);
      if (std::fabs(d) > limit) d = d < k0 ? hold_const(guest_data::Float_31FFC8) : limit;
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      c.icall_this(site(++n), guest_addr::View_SetViewportFromIntRect, tuning,
                   owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(r, d)));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
