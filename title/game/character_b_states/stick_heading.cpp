// Character B's stick heading step: the yaw turns towards the camera-relative stick heading by a
// bounded step, and the smoothed squared stick magnitude eases towards the new square.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace HdS = CharacterBHeading;

// The current camera's view angle; without a camera owner or camera the heading is taken from 0.
double heading_view_angle() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner == 0) return 0.0;
  uint32_t camera = ld32(owner + HdS::kOwnerCamera);
  if (camera == 0) return 0.0;
  return ldf32(camera + HdS::kCameraAngle);
}

}  // namespace

// thiscall (unused), 4 bytes released, no result.
GUEST_FUNCTION(0x10E540, CharacterB_StickHeadingStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t magnitude = self + CharacterObject::kDelayedStickMagnitude;
  // Clearing the magnitude for a blocked stick sends it into the rest branch below, so a block
  // needs no separate path.
  if ((ld32(self + CharacterObject::kControlFlags) & HdS::kBlockMask) != 0) stf32(magnitude, 0.0f);
  double target;
  // Written as a negated greater-than so that a magnitude equal to the threshold, or one that is
  // not a number, also counts as rest. The target is then the current yaw, which makes the
  // difference handed to WrapAngle 0.
  if (!(ldf32(magnitude) > ldf32(guest_data::FloatEighth))) {
    target = ldf32(scene + CharacterScene::kYaw);
    stf32(magnitude, 0.0f);
  } else {
    target = c.fprec_add(heading_view_angle(), ldf32(self + CharacterObject::kDelayedStickAngle));
  }
  // The square overwrites the magnitude in the same field, so 0.5 becomes 0.25. The easing further
  // down reads that square, and running the step twice on one input would square it again.
  double m = ldf32(magnitude);
  stf32(magnitude, static_cast<float>(c.fprec_mul(m, m)));
  double yaw = ldf32(scene + CharacterScene::kYaw);
  // WrapAngle leaves its result on the x87 stack; the single fpop below takes it off and keeps the
  // stack balanced.
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(target, yaw)));
  double turn = c.fprec_mul(c.fpop(), ldf32(guest_data::Float_2F0AA4));
  // The two bounds are separate data values: a large negative turn becomes Float_31BA0C, not the
  // negated Float_318244. A turn exactly at plus or minus Float_318244 passes unchanged.
  if (std::fabs(turn) > static_cast<double>(ldf32(guest_data::Float_318244))) {
    turn = turn < static_cast<double>(ldf32(guest_data::FloatZero)) ? ldf32(guest_data::Float_31BA0C)
                                                                      : ldf32(guest_data::Float_318244);
  }
  st8(scene + CharacterScene::kTransformValid, 0);
  stf32(scene + CharacterScene::kYaw, static_cast<float>(c.fprec_add(ldf32(scene + CharacterScene::kYaw), turn)));

  double frame = ldf32(guest_data::BaseOverFrameRate);
  // With a frame value of 0.5 and constants 2, 1 and 5, the limit is 1.0 and the rate 1 / 2.5 =
  // 0.4. A smaller frame value raises the rate but lowers the limit.
  double limit = c.fprec_mul(frame, ldf32(guest_data::Float_2F0AA0));
  double rate = c.fprec_div(ldf32(guest_data::FloatOne), c.fprec_mul(frame, ldf32(guest_data::FloatFive)));
  double smoothed = ldf32(self + HdS::kSmoothedStick);
  double d = c.fprec_mul(c.fprec_sub(ldf32(magnitude), smoothed), rate);
  if (std::fabs(d) > limit) d = d < static_cast<double>(ldf32(guest_data::FloatZero)) ? -limit : limit;
  stf32(self + HdS::kSmoothedStick, static_cast<float>(c.fprec_add(smoothed, d)));
  c.ret(4);
}
