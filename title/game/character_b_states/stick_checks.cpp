// The stick release check that enters state 23, the stick sweep check whose callers enter it, and
// the action-0 press test: run by the state handlers of characters B and F.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The magnitude of input sample n (0 = this frame).
float sample_magnitude(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t n) {
  c.icall_this(ret_site, guest_addr::Character_GetInputSample, self, n);
  return ldf32(c.g_eax + CharacterInputSample::kMagnitude);
}

// |WrapAngle(a)|, the folded angle taken from ST0.
double wrapped_abs(GuestContext& c, uint32_t ret_site, float a) {
  c.icall_cdecl(ret_site, guest_addr::WrapAngle, a);
  return std::fabs(c.fpop());
}

}  // namespace

// thiscall (minSpeed), 4 bytes released; AL = 1 after entering state 23: the stick has rested for
// three frames, the smoothed stick value is still up and the horizontal motion exceeds minSpeed.
GUEST_FUNCTION(0x10D3E0, Character_StateStep10D3E0) {
  uint32_t self = c.g_ecx;
  float min_speed = c.arg_f32(0);
  bool entered = false;
  c.icall_this(site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (c.al() == 0) {
    double x = ldf32(self + CharacterBStickChecks::kMoveX);
    double z = ldf32(self + CharacterBStickChecks::kMoveZ);
    double q = c.fprec_mul(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(z, z)),
                           ldf32(self + CharacterObject::kMotionScale));
    double rest = ldf32(guest_data::Float_2EE920);
    if (ldf32(self + CharacterObject::kDelayedStickMagnitude) < rest &&
        sample_magnitude(c, site(2), self, 0) < rest && sample_magnitude(c, site(3), self, 1) < rest &&
        ldf32(self + CharacterBStickChecks::kSmoothedStick) > ldf32(guest_data::SmoothedStickThreshold) &&
        c.fprec_mul(min_speed, min_speed) < q) {
      c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self,
                   CharacterBStickChecks::kReleaseState, 0u, 0u);
      entered = true;
    }
  }
  c.g_eax = entered ? 1 : 0;
  c.ret(4);
}

// thiscall, no stack arguments; AL = action 0 was pressed this frame.
GUEST_FUNCTION(0x10D4A0, Character_WasAction0Pressed) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, 0u);
  c.set_al(c.al() != 0 ? 1 : 0);
  c.ret(0);
}

// thiscall (minRate), 4 bytes released; AL = the stick, turned by the camera, points away from the
// facing and has swept through more than a half turn (and less than a full one) over the last
// samples while staying close to this frame's direction.
GUEST_FUNCTION(0x10D4B0, Character_CameraRelativeStep) {
  uint32_t self = c.g_ecx;
  float min_rate = c.arg_f32(0);
  c.icall_this(site(1), guest_addr::Character_GetInputSample, self, 0u);
  uint32_t s0 = c.g_eax;
  float a0 = ldf32(s0 + CharacterInputSample::kAngle);
  float m0 = ldf32(s0 + CharacterInputSample::kMagnitude);
  c.icall_this(site(2), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  bool result = false;
  if (c.al() == 0) {
    double rate = -c.fprec_div(ldf32(self + CharacterBStickChecks::kFloat2092), ldf32(guest_data::BaseOverFrameRate));
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
    // The title reads the camera unchecked; the characters only run while one exists, so a missing
    // camera simply fails the check.
    if (camera != 0 && ld32(camera + CharacterCamera::kType) != CharacterBStickChecks::kAimCameraType &&
        m0 > ldf32(guest_data::FloatTenth) && rate > min_rate) {
      float heading = static_cast<float>(c.fprec_add(a0, ldf32(camera + CharacterBStick::kCameraViewAngle)));
      float yaw = ldf32(ld32(self + CharacterObject::kSceneObject) + CharacterBStick::kSceneYaw);
      if (wrapped_abs(c, site(3), static_cast<float>(c.fprec_sub(heading, yaw))) > ldf32(guest_data::Float_2F8EA8)) {
        float sweep = 0.0f;
        float off_axis = 0.0f;
        float previous = heading;
        double near_limit = ldf32(guest_data::FloatHalf);
        for (uint32_t n = 1; n <= CharacterBStickChecks::kSweepSamples; ++n) {
          c.icall_this(site(4), guest_addr::Character_GetInputSample, self, n);
          uint32_t s = c.g_eax;
          float angle = ldf32(s + CharacterInputSample::kAngle);
          float magnitude = ldf32(s + CharacterInputSample::kMagnitude);
          double step = wrapped_abs(c, site(5), static_cast<float>(c.fprec_sub(previous, angle)));
          sweep = static_cast<float>(c.fprec_add(sweep, step));
          previous = angle;
          double apart = wrapped_abs(c, site(6), static_cast<float>(c.fprec_sub(a0, angle)));
          c.fpush(apart);
          x87_op_fsin(c);
          double t = c.fprec_mul(magnitude, c.fpop());
          if (t > near_limit) off_axis = static_cast<float>(c.fprec_add(off_axis, c.fprec_sub(t, near_limit)));
        }
        result = off_axis < ldf32(guest_data::FloatThreeTenths) && sweep > ldf32(guest_data::FloatPi) &&
                 sweep < ldf32(guest_data::FloatTwoPi);
      }
    }
  }
  if (result) {
    c.g_eax = 1;
  } else {
    c.set_al(0);
  }
  c.ret(4);
}
