// Character F's stick steering: a target heading from the stick and the current camera, a turn
// rate blended by the character's speed and the stick's push, and the smoothed stick magnitude.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

// thiscall (smoothTime, movingRate, standingRate), 12 bytes released.
GUEST_FUNCTION(0x120280, CharacterF_SteerWithStick) {
  namespace F = CharacterF;
  uint32_t self = c.g_ecx;
  double smooth = c.arg_f32(0);
  double moving = c.arg_f32(1);
  double standing = c.arg_f32(2);
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  const uint32_t magnitude_at = self + F::kStickMagnitude;

  if ((ld8(self + F::kControlFlags) & F::kControlInputBlocked) != 0) stf32(magnitude_at, 0.0f);
  uint32_t heading_bits;
  if (!(ldf32(magnitude_at) > ldf32(guest_data::FloatEighth))) {
    heading_bits = ld32(ld32(self + F::kSceneObject) + CharacterFScene::kYaw);  // copied bit for bit
    stf32(magnitude_at, 0.0f);
  } else {
    // The title expects a current camera here; without one the view angle counts as 0.0 rather
    // than being read through a null pointer.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CharacterFFrame::kOwnerCamera) : 0;
    double view = camera != 0 ? static_cast<double>(ldf32(camera + CharacterFSteer::kCameraViewAngle)) : 0.0;
    float h = static_cast<float>(c.fprec(view + ldf32(self + F::kStickAngle)));
    heading_bits = std::bit_cast<uint32_t>(h);
  }

  GuestVec3 mv{self + F::kMoveVector};
  double x = mv.get(0), y = mv.get(1), z = mv.get(2);
  double s = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
  double speed = s < zero ? zero : c.fprec_sqrt(s);
  double k = c.fprec(c.fprec(speed * ldf32(guest_data::Float_31B69C)) * ldf32(self + F::kSpeedScale));
  if (k > one) {
    k = one;
  } else if (k < zero) {
    k = zero;
  }
  double p = c.fprec(standing - c.fprec(k * c.fprec(standing - moving)));
  double m = ldf32(magnitude_at);
  double rate = c.fprec(c.fprec(p * ldf32(guest_data::FloatQuarter)) +
                        c.fprec(c.fprec(p * m) * ldf32(guest_data::FloatThreeQuarters)));
  c.icall_this(site(1), guest_addr::Character_SteerTowardsStickHeading, self, std::bit_cast<float>(heading_bits),
               0.15f, static_cast<float>(rate));

  double ft = ldf32(guest_data::BaseOverFrameRate);
  double limit = c.fprec(ft * ldf32(guest_data::Float_2F0AA0));
  double gain = c.fprec_div(one, c.fprec(ft * c.fprec_div(one, c.fprec(smooth + smooth))));
  double smoothed = ldf32(self + F::kSmoothedStick);
  double d = c.fprec(gain * c.fprec(static_cast<double>(ldf32(magnitude_at)) - smoothed));
  if (std::fabs(d) > limit) d = d < zero ? -limit : limit;
  stf32(self + F::kSmoothedStick, static_cast<float>(c.fprec(smoothed + d)));
  c.ret(12);
}
