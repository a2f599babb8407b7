// The launching object's reaction to the controlled character nearby: it turns towards a
// character outside its facing cone, and on its events picks an idle, alert or aimed animation by
// the distance, the camera and random draws.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace {

namespace ReactDraw {
// Draws are reduced modulo this, so they run from 0 to 99.
inline constexpr uint32_t kPercent = 100;
// A draw at or above the threshold stores 1.0: 10 of the 100 values when near, 40 when far.
inline constexpr uint32_t kNearThreshold = 90;
inline constexpr uint32_t kFarThreshold = 60;
// Draws 0 to 79 go on to the idle animation; 80 to 99 request kModelStart.
inline constexpr uint32_t kAlertBelow = 80;
inline constexpr uint32_t kIdleZeroBelow = 90;
}  // namespace ReactDraw

double react_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// Works down a chain of early exits: ignored character, too far, outside the cone, no matching
// event. Only then is the event used up and an animation chosen, through the camera test or, when
// that is skipped, a draw.
GUEST_FUNCTION(0xABEB0, LaunchingObject_ReactToNearbyCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t obj_pos = scene + SceneFields::kPosition;
  uint32_t char_pos = char_scene + SceneFields::kPosition;

  // The offset is used before the first call: it stays on the x87 stack.
  double d[3];
  for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec_sub(react_f(char_pos + 4 * i), react_f(obj_pos + 4 * i));
  // Height counts in this squared distance, while the heading below uses only x and z.
  double dist_sq = c.fprec_add(c.fprec_add(c.fprec_mul(d[0], d[0]), c.fprec_mul(d[1], d[1])), c.fprec_mul(d[2], d[2]));
  c.fpush(d[0]);
  c.fpush(d[2]);
  x87_op_fpatan(c);
  float heading = static_cast<float>(c.fpop());
  // The wrapped angle comes back on the x87 stack, so it must be popped even on paths that never
  // use it.
  c.icall_cdecl(site(1), guest_addr::WrapAngle, ldf32(scene + SceneFields::kRotation + Vec4::kY));
  double wrapped_yaw = c.fpop();

  auto request = [&](uint32_t ret, uint32_t anim) {
    c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, anim);
  };
  // Passes the address of a field in the object, not its value; each caller stores the value after
  // this call.
  auto bind = [&](uint32_t ret, uint32_t field) {
    c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
  };
  auto draw = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
    return c.g_eax % ReactDraw::kPercent;
  };
  const double zero = react_f(guest_data::FloatZero);
  uint32_t event = ld32(self + GameObject::kEventId);

  if ((ld32(character + LauncherCharacter::kControlFlags) & LauncherCharacter::kIgnoredBit) != 0) {
    if (event == LauncherEvent::kStepEvent) {
      request(site(2), LauncherAnimation::kIdle);
      st32(self + GameObject::kEventId, 0);
    }
    return c.ret(0);
  }
  // Only a strictly smaller distance goes on. At the bound or beyond, the event is left in place.
  c.fcom(dist_sq, react_f(guest_data::Float_315CCC));
  if (c.g_fpu_cmp != -1) return c.ret(0);

  // At yaw 0 the object faces -z, hence the added pi: a character straight ahead has heading pi,
  // and pi - (0 + pi) = 0.
  float facing =
      static_cast<float>(c.fprec(heading - c.fprec_add(wrapped_yaw, react_f(guest_data::FloatPi))));
  c.icall_cdecl(site(3), guest_addr::WrapAngle, facing);
  double rel = c.fpop();
  c.fcom(std::fabs(rel), react_f(guest_data::FloatQuarterPi));
  // More than 45 degrees to either side is outside the cone, and the turn then happens whatever
  // the event is.
  if (c.g_fpu_cmp == 1) {
    request(site(4), LauncherAnimation::kTurn);
    bind(site(5), LaunchingObject::kSideValue);
    c.fcom(rel, zero);
    stf32(self + LaunchingObject::kSideValue, c.g_fpu_cmp == 1 ? 1.0f : -1.0f);
    st32(self + GameObject::kEventId, 0);
    return c.ret(0);
  }
  if (event != LauncherEvent::kStepEvent && event != LauncherEvent::kAlarmEvent) return c.ret(0);
  st32(self + GameObject::kEventId, 0);

  bool skip_camera = false;
  c.fcom(dist_sq, react_f(guest_data::Float_315CC8));
  // The camera is skipped for a character at or beyond this bound, for one with a busy flag, or
  // while the cooldown is positive.
  if (c.g_fpu_cmp != -1) skip_camera = true;
  if (!skip_camera && character != 0) {
    c.icall_this(site(6), guest_addr::Character_TestFlags, character, LauncherCharacter::kBusyMask);
    if (c.g_eax != 0) skip_camera = true;
  }
  if (!skip_camera) {
    c.fcom(react_f(self + LaunchingObject::kCooldown), zero);
    if (c.g_fpu_cmp == 1) skip_camera = true;
  }

  bool idle = false;
  if (!skip_camera) {
    bool in_front = false;
    {
      // The camera functions write through guest addresses, so both vectors need guest memory;
      // in_front is declared outside the block to outlive them.
      GuestLocal vecs(c, 2 * Vec4::kSize);
      uint32_t p = vecs.addr();
      uint32_t q = vecs + Vec4::kSize;
      c.icall_cdecl(site(7), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t camera = c.g_eax;
      c.icall_this(site(8), guest_addr::Camera_GetVector644, camera, p);
      c.icall_this(site(9), guest_addr::Camera_GetVector660, camera, q);
      double dot = 0.0;
      // Projects the object's offset from p onto the line from p to q. With the object at z 0, p
      // at -10 and q at -5 the sum is 10 * 5 = 50, so it counts as in front.
      for (uint32_t i = 0; i < 4; ++i) {
        double e = c.fprec_sub(react_f(obj_pos + 4 * i), react_f(p + 4 * i));
        double v = c.fprec_sub(react_f(q + 4 * i), react_f(p + 4 * i));
        double term = c.fprec_mul(e, v);
        dot = i == 0 ? term : c.fprec(dot + term);
      }
      c.fcom(dot, zero);
      in_front = c.g_fpu_cmp == 1;
    }
    if (!in_front) {
      // If the model start animation is already current, only the alert is requested and the model
      // value is left alone.
      idle = true;
    } else if (ld32(scene + SceneFields::kCurrentAnimation) == LauncherAnimation::kModelStart) {
      request(site(10), LauncherAnimation::kAlert);
      return c.ret(0);
    } else {
      request(site(11), LauncherAnimation::kModelStart);
      bind(site(12), LaunchingObject::kModelValue);
      c.fcom(dist_sq, react_f(guest_data::Float_315CC4));
      uint32_t threshold = c.g_fpu_cmp == 1 ? ReactDraw::kFarThreshold : ReactDraw::kNearThreshold;
      uint32_t r = draw(site(13));
      stf32(self + LaunchingObject::kModelValue, r >= threshold ? 1.0f : 0.0f);
      return c.ret(0);
    }
  }
  // Reached with idle false only when the camera test was skipped, because both in-front branches
  // return.
  if (!idle) {
    uint32_t r = draw(site(14));
    if (r >= ReactDraw::kAlertBelow) {
      request(site(15), LauncherAnimation::kModelStart);
      bind(site(16), LaunchingObject::kModelValue);
      stf32(self + LaunchingObject::kModelValue, 1.0f);
      return c.ret(0);
    }
  }
  request(site(17), LauncherAnimation::kIdle);
  bind(site(18), LaunchingObject::kModelValue);
  // A fresh draw, independent of the one above: 0 to 89 store zero, 90 to 99 store one.
  uint32_t r = draw(site(19));
  st32(self + LaunchingObject::kModelValue, ld32(r < ReactDraw::kIdleZeroBelow ? guest_data::FloatZero : guest_data::FloatOne));
  c.ret(0);
}
