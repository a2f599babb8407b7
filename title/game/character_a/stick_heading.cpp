// Character A's stick-driven heading steps: the yaw turns towards the stick's direction from the
// camera (or by its sideways part) and a smoothed copy of the stick magnitude follows it.
#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/frame_update.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

namespace F = CharacterAFrame;

inline constexpr uint32_t kStickSmoothed = 1712;  // f32
inline constexpr uint32_t kStickMove = 2132;      // f32 x 3: the frame's movement
inline constexpr uint32_t kCameraAngle = 564;     // f32 of the current camera
// Either bit, 0x80 or 0x10, is enough to block the stick, because the masked byte is tested
// against zero.
inline constexpr uint8_t kStickBlocked = 0x90;
inline constexpr float kStickGain = 0.15f;
inline constexpr float kStickTurnStep = 0.031415928f;  // pi / 100

// Steers first, then smooths the magnitude. The turn rate runs from q at rest to p at full speed,
// s sets how quickly the smoothed magnitude follows, and largest_factor scales the cap on its
// change. ret_steer is the caller's own site for the steering call, so both entry points can share
// this body.
void stick_step(GuestContext& c, uint32_t ret_steer, uint32_t self, float s, float p, float q,
                float largest_factor) {
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  // The stored field is zeroed before it is read, so the limit and the smoothing below also work
  // with 0, not just the heading choice.
  if ((ld8(self + CharacterA::kControlFlags) & kStickBlocked) != 0) {
    stf32(self + F::kDelayedStickMagnitude, 0.0f);
  }
  float k0 = ldf32(guest_data::FloatZero);
  float k1 = ldf32(guest_data::FloatOne);
  float mag = ldf32(self + F::kDelayedStickMagnitude);
  float h;
  if (mag > ldf32(guest_data::Float_2EE920)) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t cam = owner == 0 ? 0 : ld32(owner + F::kOwnerCamera);
    // Without a camera the stick angle is taken as it is.
    double cam_angle = cam == 0 ? 0.0 : double(ldf32(cam + kCameraAngle));
    // The sum is not wrapped into one turn here; the steering call receives it as it is.
    h = static_cast<float>(c.fprec(cam_angle + double(ldf32(self + F::kDelayedStickAngle))));
  } else {
    h = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  }
  GuestVec4 mv{self + kStickMove};
  // Rounding with fprec after each operation is part of the result: regrouping the terms can
  // change the last bits.
  double sum = c.fprec(double(mv.get(0)) * double(mv.get(0)));
  sum = c.fprec(sum + c.fprec(double(mv.get(1)) * double(mv.get(1))));
  sum = c.fprec(sum + c.fprec(double(mv.get(2)) * double(mv.get(2))));
  double v = sum < double(k0) ? double(k0) : c.fprec_sqrt(sum);
  double f = c.fprec(c.fprec(v * double(ldf32(guest_data::Float_31B69C))) *
                     double(ldf32(self + F::kFrameRateScale)));
  if (f > double(k1)) {
    f = k1;
  } else if (f < double(k0)) {
    f = k0;
  }
  // f = 0 gives q and f = 1 gives p. With p = 0.125, q = 0.5 and f = 0.5, r is 0.3125.
  double r = c.fprec(double(q) - c.fprec(c.fprec(double(q) - double(p)) * f));
  // With 0.25 and 0.75 in the two constants, a magnitude of 1 allows the whole of r and a
  // magnitude near 0 a quarter of it.
  double limit = c.fprec(c.fprec(r * double(ldf32(guest_data::FloatQuarter))) +
                         c.fprec(c.fprec(r * double(mag)) *
                                 double(ldf32(guest_data::FloatThreeQuarters))));
  c.icall_this(ret_steer, guest_addr::Character_SteerTowardsStickHeading, self, h, kStickGain,
               static_cast<float>(limit));
  double ft = ldf32(guest_data::BaseOverFrameRate);
  double largest = c.fprec(ft * double(largest_factor));
  // This works out as 2 * s / ft: s = 0.25 and ft = 0.5 give 1, which closes the whole gap unless
  // the cap below cuts it.
  double g = c.fprec(double(k1) / c.fprec(ft * c.fprec(double(k1) / c.fprec(double(s) + double(s)))));
  double smoothed = ldf32(self + kStickSmoothed);
  // The magnitude is loaded again after the steering call instead of reusing mag, so a change made
  // during that call counts here.
  double d = c.fprec(c.fprec(double(ldf32(self + F::kDelayedStickMagnitude)) - smoothed) * g);
  if (std::fabs(d) > largest) d = d < double(k0) ? -largest : largest;
  stf32(self + kStickSmoothed, static_cast<float>(c.fprec(smoothed + d)));
}

}  // namespace

// (s, p, q), pops 12.
GUEST_FUNCTION(0xDD220, CharacterA_StickHeadingStep) {
  stick_step(c, site(1), c.g_ecx, c.arg_f32(0), c.arg_f32(1), c.arg_f32(2),
             ldf32(guest_data::Float_2F0AA0));
  c.ret(12);
}

// (s, p, q), pops 12: a first pass with fixed arguments while the stick is pushed, then the step.
GUEST_FUNCTION(0xDD3B0, CharacterA_StickHeadingStepTwice) {
  uint32_t self = c.g_ecx;
  float s = c.arg_f32(0), p = c.arg_f32(1), q = c.arg_f32(2);
  // The test sees the magnitude before any blocking. If the stick is blocked, the first pass still
  // runs and clears the field itself.
  if (ldf32(self + F::kDelayedStickMagnitude) > ldf32(guest_data::FloatHundredth)) {
    c.call_this(site(1), CharacterA_StickHeadingStep, self, 0.1f, kStickTurnStep, 0.20943952f);
  }
  stick_step(c, site(2), self, s, p, q, ldf32(guest_data::FloatHalf));
  c.ret(12);
}

// Thiscall, no arguments: adds the scaled sideways part of the stick to the yaw, turns towards
// that angle and stores the result. The smoothed magnitude then closes a fixed fraction of its
// gap, with no frame-rate term and no cap.
GUEST_FUNCTION(0xDD560, CharacterA_StickLateralTurnStep) {
  uint32_t self = c.g_ecx;
  // Unlike stick_step, a blocked stick leaves the yaw, the magnitude and its smoothed copy
  // untouched.
  if ((ld8(self + CharacterA::kControlFlags) & kStickBlocked) != 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  uint32_t yaw = scene + SceneNode::kRotation + Vec4::kY;
  {
    GuestLocal a(c, 16, 4);
    GuestLocal b(c, 16, 4);
    c.icall_cdecl(site(1), guest_addr::CharacterA_StickInHeadingFrame, a.addr(), b.addr(),
                  ldf32(yaw));
    float y = ldf32(yaw);
    float t = static_cast<float>(
        c.fprec(c.fprec(double(ldf32(a.addr())) * double(ldf32(guest_data::Float_315CB4))) +
                double(y)));
    c.icall_std(site(2), guest_addr::TurnAngleTowardsByMode, y, t, kStickGain, kStickTurnStep, 0u);
    // The new angle comes back on the x87 stack, so fpop both fetches it and keeps that stack
    // balanced.
    stf32(yaw, static_cast<float>(c.fpop()));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  double smoothed = ldf32(self + kStickSmoothed);
  // The same constant is the stick threshold in stick_step, so changing it affects both.
  double d = c.fprec(c.fprec(double(ldf32(self + F::kDelayedStickMagnitude)) - smoothed) *
                     double(ldf32(guest_data::Float_2EE920)));
  stf32(self + kStickSmoothed, static_cast<float>(c.fprec(smoothed + d)));
  c.ret(0);
}
