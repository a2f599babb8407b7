// Character B's stick step: turns towards the held direction (camera view angle plus stick
// angle) and eases the move speed towards the squared stick deflection.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_a.h"

// thiscall (easeTime, fastTurn, slowTurn, noTurn), 16 bytes released.
GUEST_FUNCTION(0x102570, CharacterB_StickMoveStep) {
  uint32_t self = c.g_ecx;
  float ease = c.arg_f32(0);
  double fast = c.arg_f32(1);
  double slow = c.arg_f32(2);
  uint32_t no_turn = c.arg(3);
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  const uint32_t magnitude_at = self + CharacterBFrame::kDelayedStickMagnitude;

  // Blocked input is turned into a zero magnitude, which sends it down the dead-zone path below
  // without a case of its own.
  if ((ld8(self + CharacterB::kControlFlags) & CharacterBStick::kInputBlockedBits) != 0) stf32(magnitude_at, 0.0f);
  uint32_t heading;
  float m = ldf32(magnitude_at);
  // Written negated so that NaN also lands in the dead zone, together with a magnitude exactly at
  // the threshold.
  if (!(m > ldf32(guest_data::FloatEighth))) {
    // The heading travels as raw float bits, so the scene's yaw is copied unchanged and steering
    // holds the present facing.
    heading = ld32(ld32(self + CharacterB::kSceneObject) + CharacterBStick::kSceneYaw);
    stf32(magnitude_at, 0.0f);
  } else {
    // Without a camera owner or a current camera the view angle counts as 0.0.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
    double view = camera != 0 ? static_cast<double>(ldf32(camera + CharacterBStick::kCameraViewAngle)) : 0.0;
    float h = static_cast<float>(c.fprec(view + ldf32(self + CharacterBFrame::kDelayedStickAngle)));
    std::memcpy(&heading, &h, 4);
  }
  double mm = ldf32(magnitude_at);
  double m2 = c.fprec(mm * mm);
  // The square replaces the magnitude in place, so the field must be refreshed before another
  // step; two steps on 0.5 leave 0.0625.
  stf32(magnitude_at, static_cast<float>(m2));

  GuestVec3 mv{self + CharacterB::kMotionVector};
  double x = mv.get(0), y = mv.get(1), z = mv.get(2);
  double l2 = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
  // The negated test sends a NaN sum to zero instead of into the square root.
  double len = !(l2 >= zero) ? zero : c.fprec_sqrt(l2);
  double s = c.fprec(c.fprec(len * ldf32(guest_data::Float_31B69C)) * ldf32(self + CharacterBFrame::kFrameScale));
  if (s > one) {
    s = one;
  } else if (s < zero) {
    s = zero;
  }
  // Blends by the motion factor: s = 0 gives slow and s = 1 gives fast. With slow 0.5, fast 0.25
  // and s = 0.5 the result is 0.375.
  double v = c.fprec(slow - c.fprec(c.fprec(slow - fast) * s));
  // Only bit 0 counts, so a value such as 0x100 still turns. The speed easing below runs either
  // way.
  if ((no_turn & 1u) == 0) {
    // Uses the unrounded square, while the easing target is read back from the stored float;
    // swapping them can change the last bit.
    double turn = c.fprec(c.fprec(v * ldf32(guest_data::FloatQuarter)) +
                          c.fprec(c.fprec(m2 * v) * ldf32(guest_data::FloatThreeQuarters)));
    float hf;
    std::memcpy(&hf, &heading, 4);
    c.icall_this(site(1), guest_addr::Character_SteerTowardsStickHeading, self, hf, 0.15f,
                 static_cast<float>(turn));
  }
  double ft = ldf32(guest_data::BaseOverFrameRate);
  double limit = static_cast<float>(c.fprec(ft * ldf32(guest_data::Float_2F0AA0)));
  double speed = ldf32(self + CharacterBObject::kEasedSpeed);
  double target = ldf32(magnitude_at);
  double e = ease;
  // Works out as 2 x ease / ft: ease 0.1 and ft 0.5 give 0.4 of the remaining gap.
  double rate = c.fprec_div(one, c.fprec(ft * c.fprec_div(one, c.fprec(e + e))));
  double d = c.fprec(c.fprec(target - speed) * rate);
  // Limits the change in this call, not the speed itself, and keeps the sign of the change.
  if (std::fabs(d) > limit) d = d < zero ? -limit : limit;
  stf32(self + CharacterBObject::kEasedSpeed, static_cast<float>(c.fprec(speed + d)));
  c.ret(16);
}
