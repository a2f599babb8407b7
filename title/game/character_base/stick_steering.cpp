// The stick-driven turning step: the shorter way towards the target heading, or on in the
// direction the character already turns while the stick is swept consistently round.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

// One-shot request: a step that finds this bit set turns the plain way and clears it, so it
// affects a single step.
inline constexpr uint32_t kPlainTurnOnce = 0x40;
// The input samples form a ring of 32. Adding 31 and masking steps back by one, so with the newest
// sample at index 1, newest + 30 lands on index 31.
inline constexpr uint32_t kRingMask = 31;

struct SteerWrap {
  GuestContext& c;
  GuestSite site;
  uint32_t n = 0;
  // WrapAngle of a float argument; each call its own call site.
  double operator()(double a) {
    // The counter rises before use, so the eight wraps of a full step take sites 1 to 8 in source
    // order. The turner calls start at 9 for that reason; another wrap would need them renumbered.
    c.icall_cdecl(site(++n), guest_addr::WrapAngle, static_cast<float>(a));
    return c.fpop();
  }
};

double steer_stick_angle(uint32_t self, uint32_t index) {
  return ldf32(self + CharacterObject::kInputSamples + (index & kRingMask) * CharacterInputSample::kSize +
               CharacterInputSample::kAngle);
}

double steer_abs(double x) { return x < 0 ? -x : x; }

}  // namespace

GUEST_FUNCTION(0x0C23A0, Character_SteerTowardsStickHeading) {
  uint32_t self = c.g_ecx;
  float target = c.arg_f32(0);
  float gain = c.arg_f32(1);
  float max_rate = c.arg_f32(2);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double zero = ldf32(guest_data::FloatZero);
  float yaw = ldf32(scene + CharacterScene::kYaw);
  SteerWrap wrap{c, site};
  int committed = 0;  // 0 plain, 1 positive, -1 negative
  uint32_t flags = ld32(self + CharacterObject::kControlFlags);
  // A long frame or the one-shot bit skips the history and leaves committed at 0, which selects
  // ApproachAngle below.
  if (dt > static_cast<double>(ldf32(guest_data::Float_318248)) || (flags & kPlainTurnOnce) != 0) {
    st32(self + CharacterObject::kControlFlags, flags & ~kPlainTurnOnce);
  } else {
    double w = wrap(yaw);
    double previous = wrap(ldf32(self + CharacterObject::kPreviousYaw));
    double turn_so_far = wrap(c.fprec_sub(w, previous));
    double target_offset = wrap(c.fprec_sub(static_cast<double>(target), w));
    uint32_t newest = ld32(self + CharacterObject::kInputSampleIndex);
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
    // Without a current camera the stick is taken relative to heading 0.
    double camera_heading = camera == 0 ? 0.0 : ldf32(camera + CharacterCamera::kHeading);
    // The stick angle comes from the second newest sample, newest + 31 in the ring, not from the
    // newest one.
    double stick_offset =
        wrap(c.fprec_sub(c.fprec(steer_stick_angle(self, newest + kRingMask) + camera_heading), w));
    // Committing needs stick and target on the same side of the present yaw, where an offset of
    // exactly zero counts as positive, and a turn last step above the threshold.
    if ((stick_offset < zero) == (target_offset < zero) &&
        steer_abs(turn_so_far) > static_cast<double>(ldf32(guest_data::Float_318244))) {
      double a0 = steer_stick_angle(self, newest);
      double a1 = steer_stick_angle(self, newest + 31);
      double a2 = steer_stick_angle(self, newest + 30);
      double a3 = steer_stick_angle(self, newest + 29);
      double step_a = wrap(c.fprec(a0 - a1));
      double step_b = wrap(c.fprec(a1 - a2));
      double step_c = wrap(c.fprec(a2 - a3));
      bool dir_a = step_a < zero;
      bool dir_b = step_b < zero;
      bool dir_c = step_c < zero;
      double small = ldf32(guest_data::FloatThousandth);
      // A step too small to have a direction borrows its neighbour's. Samples 3.0, 3.0, 2.9, 2.8
      // give steps 0, 0.1, 0.1, and the pause counts as positive like the step before it. The
      // order matters, since the third line reads dir_b after it may have been replaced.
      if (steer_abs(step_a) < small) dir_a = dir_b;
      if (steer_abs(step_b) < small) dir_b = dir_a;
      if (steer_abs(step_c) < small) dir_c = dir_b;
      // The sweep only has to be consistent; the side comes from the character's own turn. A yaw
      // going from 0.1 to 0 commits negative even while the stick angles rise.
      if (dir_a == dir_b && dir_b == dir_c) committed = turn_so_far < zero ? -1 : 1;
    }
  }
  float step_gain = static_cast<float>(c.fprec(dt * static_cast<double>(gain)));
  float step_max = static_cast<float>(c.fprec(dt * static_cast<double>(max_rate)));
  if (committed < 0) {
    c.icall_cdecl(site(9), guest_addr::TurnAngleTowardsNegative, yaw, target, step_gain, step_max);
  } else if (committed > 0) {
    c.icall_cdecl(site(10), guest_addr::TurnAngleTowardsPositive, yaw, target, step_gain, step_max);
  } else {
    c.icall_cdecl(site(11), guest_addr::ApproachAngle, yaw, target, step_gain, step_max);
  }
  // Whichever turner ran left the new yaw on the FPU stack, so exactly one pop belongs here.
  // Clearing the valid byte marks the scene's transform as out of date with that yaw.
  stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fpop()));
  st8(scene + CharacterScene::kTransformValid, 0);
  c.ret(12);
}
