// The wobbling object, turned a little every frame by sines and cosines of the frame count, and
// the quake trigger, which starts a timed camera effect and a pad rumble from its resource record.
#include "title/game/angle_maths/wobble_quake.h"

#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

double wq_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

uint32_t wq_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

double wq_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double wq_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// The rotation block grows by amounts that follow the frame count's sines and cosines; three of
// the values are kept in the object's fields; then the object's slot 124.
GUEST_FUNCTION(0x360B0, WobblingObject_Step) {
  uint32_t self = c.g_ecx;
  double n = x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter));
  double s = c.fprec_mul(wq_f(guest_data::Float_2F0AA4), n);
  float s_f = static_cast<float>(s);
  st32(self + WobbleFields::kCleared, 0);
  double a = wq_sin(c, s);
  double m = c.fprec_mul(wq_f(guest_data::Float_2F3880), a);
  double c1 = wq_cos(c, c.fprec(wq_f(guest_data::FloatHalf) * static_cast<double>(s_f)));
  float c1_f = static_cast<float>(c1);
  double y1 = c.fprec(c.fprec_mul(wq_f(guest_data::Float_2F61A0), a) +
                      c.fprec_mul(wq_f(guest_data::FloatTenth), c1));
  float h = static_cast<float>(c.fprec_mul(
      wq_f(guest_data::FloatThousandth),
      wq_cos(c, c.fprec(wq_f(guest_data::PortalFadeScale) * static_cast<double>(s_f)))));
  stf32(self + WobbleFields::kHeave, h);
  stf32(self + WobbleFields::kSway, static_cast<float>(m));
  stf32(self + WobbleFields::kLift, static_cast<float>(y1));
  {
    GuestLocal turn(c, Vec4::kSize);
    stf32(turn + Vec4::kX, static_cast<float>(c.fprec_mul(wq_f(guest_data::Float_2F387C), a)));
    st32(turn + Vec4::kY, 0);
    stf32(turn + Vec4::kZ,
          static_cast<float>(c.fprec(wq_f(guest_data::FloatThousandth) * static_cast<double>(c1_f))));
    st32(turn + Vec4::kW, 0);
    c.icall_this(site(1), guest_addr::SceneObject_AddVector216, ld32(self + RegisteredObject::kSceneObject),
                 turn.addr());
  }
  c.vcall(site(2), self, WobbleFields::kSlotAfterStep);
  c.ret(0);
}

// -> 2, or -1 without a scene object: the strength and duration from the resource record (its
// zero values keep the fields), a timed effect on the current camera and a rumble on the active
// pad.
GUEST_FUNCTION(0x36340, QuakeTrigger_Fire) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t res = ld32(self + RegisteredObject::kResourceNode);
  if (res != 0) {
    st32(self + QuakeFields::kFlags, ld32(res + QuakeResource::kFlags));
    if (wq_f(res + QuakeResource::kStrength) != 0.0) {
      st32(self + QuakeFields::kStrength, ld32(res + QuakeResource::kStrength));
    }
    if (wq_f(res + QuakeResource::kDuration) != 0.0) {
      st32(self + QuakeFields::kDuration, ld32(res + QuakeResource::kDuration));
    }
  }
  st32(self + QuakeFields::kStrengthCopy, ld32(self + QuakeFields::kStrength));
  st32(self + QuakeFields::kStartClock, ld32(guest_data::GameClock));
  float k = static_cast<float>(c.fprec(wq_f(guest_data::Float_2F61A8) * wq_f(self + QuakeFields::kDuration)));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + QuakeFields::kCameraOwnerCamera) : 0;
  if (camera != 0) {
    float third = static_cast<float>(c.fprec(wq_f(guest_data::FloatTwenty) * wq_f(self + QuakeFields::kStrength)));
    c.icall_this(site(1), guest_addr::Camera_StartTimedEffect, camera, wq_bits(QuakeFields::kEffectFirst),
                 wq_bits(k), wq_bits(third), wq_bits(QuakeFields::kEffectLast));
  }
  c.fpush(c.fprec(wq_f(guest_data::Float_2F61A4) * static_cast<double>(k)));
  c.icall(site(2), guest_addr::Crt_ftol);
  int32_t r = static_cast<int32_t>(c.g_eax);
  int32_t strength = r < QuakeFields::kRumbleMax ? r : QuakeFields::kRumbleMax;
  c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), static_cast<uint32_t>(strength) & 0xFFu,
               QuakeFields::kRumbleDuration);
  c.g_eax = 2;
  c.ret(0);
}
