// Mode 6: the companion chases the target whose serial ID it holds, towards the part of the line
// from the active character to the target that is clear, and arrives with a game-progress
// increment and a sound.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace {

constexpr int32_t kMode6Main = 0;
// The late phase follows once the near counter reaches kMode6MainLimit; nothing but a new enter
// leads back to the main phase.
constexpr int32_t kMode6Late = 1;
constexpr int32_t kMode6Return = 4;
constexpr uint32_t kMode6IntensityBits = 0x3F400000;  // 0.75
constexpr float kMode6LeastSpeed = 0.2f;
constexpr uint32_t kMode6MarginBits = 0x38D1B717;     // 0.0001
constexpr uint32_t kMode6ClampFlag = 1;
constexpr uint32_t kMode6Sound = 0x1AF00099;
constexpr uint32_t kMode6ArrivalAnimation = 0x09000136;
constexpr uint32_t kMode6ProgressStep = 32;
constexpr int32_t kMode6MainLimit = 100;
constexpr int32_t kMode6LateLimit = 500;
constexpr uint32_t kTargetSpeed = 1212;  // f32 of the target object, scaled into the speed

float m6_f32(double v) { return static_cast<float>(v); }

// The mode is stored first because SetMode receives only the enter argument. When the mode is
// already 4 the call is skipped, which matters in the late phase, where the time limit and an
// arrival can fall in one step.
void m6_enter_mode4(GuestContext& c, uint32_t ret, uint32_t self) {
  if (lds32(self + ThirteenModeObject::kMode) == kMode6Return) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(kMode6Return));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// Sites 20..24 of the handler.
void m6_arrive(GuestContext& c, GuestSite site, uint32_t self, uint32_t target, bool animate) {
  // The sum is passed on unclamped, for example 100 + 32 = 132.
  c.icall_this(site(20), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
               ld32(guest_data::ProgressClampedValue) + kMode6ProgressStep);
  c.icall_cdecl(site(21), guest_addr::Sound_StartAtObject, kMode6Sound,
                ld32(self + ThirteenModeObject::kSceneObject));
  c.icall_this(site(22), guest_addr::ThirteenModeObject_MarkState28IfFlagged, target);
  st32(self + ThirteenModeObject::kWaypointCount, 0);
  m6_enter_mode4(c, site(23), self);
  if (animate) {
    c.icall_this(site(24), guest_addr::ThirteenModeObject_RequestAnimation, self,
                 kMode6ArrivalAnimation);
  }
}

// The length of the last step (the position against the one saved before it), the sum of squares
// in the order given by `xzy`.
double m6_last_step(GuestContext& c, uint32_t self, bool xzy) {
  GuestVec4 p{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  GuestVec4 s{self + ThirteenModeObject::kSavedPosition};
  double m[3];  // not stored
  for (uint32_t i = 0; i < 3; ++i) m[i] = c.fprec_sub(p.get(i), s.get(i));
  int second = xzy ? 2 : 1;
  int third = xzy ? 1 : 2;
  double q = c.fprec_mul(m[0], m[0]);
  q = c.fprec_add(q, c.fprec_mul(m[second], m[second]));
  q = c.fprec_add(q, c.fprec_mul(m[third], m[third]));
  double z = ldf32(guest_data::FloatZero);
  // A sum below the zero constant yields that constant and never reaches the square root.
  return q < z ? z : c.fprec_sqrt(q);
}

// The squared distance from the camera's A (fetched afresh) to p: (x^2 + z^2) + y^2.
double m6_camera_distance2(GuestContext& c, uint32_t ret1, uint32_t ret2, const float p[4]) {
  double s;
  {
    GuestLocal a(c, 16, 4);
    c.icall_cdecl(ret1, guest_addr::CameraOwner_GetCurrentCamera);
    c.icall_this(ret2, guest_addr::Camera_GetVector644, c.g_eax, a.addr());
    // The vector is read through the pointer returned in EAX, not through the address passed in.
    GuestVec4 av{c.g_eax};
    double e[3];  // not stored
    for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec_sub(p[i], av.get(i));
    s = c.fprec_mul(e[0], e[0]);
    s = c.fprec_add(s, c.fprec_mul(e[2], e[2]));
    s = c.fprec_add(s, c.fprec_mul(e[1], e[1]));
  }
  return s;
}

}  // namespace

// thiscall (reference, target, speed), pops 12 -> AL: the active character is close to the object
// and the target lies on its far side. Neither reference nor speed is read.
GUEST_FUNCTION(0x09CD70, ThirteenModeObject_CharacterCloseAndAhead) {
  uint32_t self = c.g_ecx;
  GuestVec4 t{c.arg(1)};
  GuestVec4 pc{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
  GuestVec4 po{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  // a = Pc - Po and b = target - Pc are not stored.
  double a[3];
  double b[3];
  for (uint32_t i = 0; i < 3; ++i) {
    a[i] = c.fprec_sub(pc.get(i), po.get(i));
    b[i] = c.fprec_sub(t.get(i), pc.get(i));
  }
  double dot = c.fprec_mul(a[1], b[1]);
  dot = c.fprec_add(dot, c.fprec_mul(a[2], b[2]));
  dot = c.fprec_add(dot, c.fprec_mul(a[0], b[0]));
  // A dot equal to the zero constant passes, so a character exactly at the object's position still
  // counts as close and ahead.
  if (dot < static_cast<double>(ldf32(guest_data::FloatZero))) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  double q = c.fprec_mul(a[1], a[1]);
  q = c.fprec_add(q, c.fprec_mul(a[2], a[2]));
  q = c.fprec_add(q, c.fprec_mul(a[0], a[0]));
  // The constant limits the squared distance, and a value equal to it is still close.
  c.set_al(q > static_cast<double>(ldf32(guest_data::FloatQuarter)) ? 0 : 1);
  c.ret(12);
}

// thiscall (arg), pops 4: 1 = enter, 0 = one chase step, anything else nothing.
GUEST_FUNCTION(0x09F390, ThirteenModeObject_Mode6) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    st32(self + ThirteenModeObject::kStep, 0);
    st32(self + ThirteenModeObject::kCounter, 0);
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  uint32_t id = ld32(self + ThirteenModeObject::kTargetSerial);
  // Stored before the target is checked, so the intensity target is set even on the step that
  // gives up.
  st32(self + ThirteenModeObject::kIntensityTarget, kMode6IntensityBits);
  uint32_t target = 0;
  if (id != 0) {
    c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
    target = c.g_eax;
  }
  if (target == 0) {
    st32(self + ThirteenModeObject::kWaypointCount, 0);
    m6_enter_mode4(c, site(3), self);
    c.ret(4);
    return;
  }
  double kn = ldf32(guest_data::FloatOneAndHalf);
  // Each speed is compared as the x87 holds it and stored as a float.
  double x = c.fprec(static_cast<double>(ldf32(target + kTargetSpeed)) * kn);
  // A product equal to the threshold also takes the least speed: with a factor of 1.5 and a
  // threshold of 0.3, a target speed of 1.0 gives 1.5, while 0.1 gives 0.15 and therefore 0.2.
  float r = x <= ldf32(guest_data::Float_2F61A0) ? kMode6LeastSpeed : m6_f32(x);

  GuestVec4 pt{ld32(target + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition};
  GuestVec4 ps{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
  double d[4];  // not stored
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(pt.get(i), ps.get(i));
  double sum = c.fprec_mul(d[2], d[2]);
  sum = c.fprec_add(sum, c.fprec_mul(d[1], d[1]));
  sum = c.fprec_add(sum, c.fprec_mul(d[0], d[0]));
  double z = ldf32(guest_data::FloatZero);
  // This is the distance to the target itself, not to the clamped chase point that the moves below
  // aim for.
  double dist = sum < z ? 0.0 : c.fprec_sqrt(sum);

  GuestLocal chase(c, 16, 4);
  GuestVec4 v{chase.addr()};
  c.icall_cdecl(site(4), guest_addr::ActiveCharacterKindValue);
  float height = m6_f32(c.fpop());
  c.icall_cdecl(site(5), guest_addr::ClampToClearLineFromActiveCharacter, pt.get(0), pt.get(1),
                pt.get(2), pt.get(3), chase.addr(), std::bit_cast<float>(kMode6MarginBits), height,
                kMode6ClampFlag);
  // Nonzero AL gives up the chase: waypoints restart from the character position, mode 4 is
  // entered, and the taken mark is removed from the target with its other bits kept, so 0x0F
  // becomes 0x0B.
  if (c.al() != 0) {
    c.icall_this(site(6), guest_addr::ThirteenModeObject_ResetWaypoints, self,
                 self + ThirteenModeObject::kCharacterPosition);
    m6_enter_mode4(c, site(7), self);
    st32(target + GameObject::kWord952,
         ld32(target + GameObject::kWord952) & ~static_cast<uint32_t>(ThirteenModeObject::kTakenMark));
    // The local lives until the end of the function, so each exit from here on releases it by hand
    // before c.ret.
    chase.release();
    c.ret(4);
    return;
  }
  double ka = ldf32(guest_data::FloatTenth);
  int32_t phase = lds32(self + ThirteenModeObject::kStep);
  if (phase == kMode6Main) {
    // The same constant that scales the speed is the radius that starts the near counter. The
    // counter starts once and keeps running even if the target gets away again.
    if (dist < kn && ld32(self + ThirteenModeObject::kCounter) == 0) {
      st32(self + ThirteenModeObject::kCounter, 1);
    }
    // Tested before any move, and strictly: a distance equal to the limit does not arrive.
    if (dist < ka) {
      m6_arrive(c, site, self, target, true);
      chase.release();
      c.ret(4);
      return;
    }
    int32_t counter = lds32(self + ThirteenModeObject::kCounter);
    if (counter != 0) {
      // The step that sets the counter to 1 also counts it on to 2, so the limit of 100 is reached
      // on the 99th such step. That step only switches the phase and makes no move.
      ++counter;
      st32(self + ThirteenModeObject::kCounter, static_cast<uint32_t>(counter));
      if (counter >= kMode6MainLimit) {
        st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kMode6Late));
        chase.release();
        c.ret(4);
        return;
      }
    }
    float vp[4] = {v.get(0), v.get(1), v.get(2), v.get(3)};
    double s1 = m6_camera_distance2(c, site(8), site(9), vp);
    GuestVec4 pc{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
    float cp[4] = {pc.get(0), pc.get(1), pc.get(2), pc.get(3)};
    double s2 = m6_camera_distance2(c, site(10), site(11), cp);
    bool in_view = false;
    // Squared distances are compared, so the limit is not a length. With the camera at z 30, the
    // chase point at 10 and the character at -2, 400 - 1024 is far below 4 and the cone is asked.
    // With the camera at -20, 900 - 324 = 576 and the cone call is skipped.
    if (c.fprec(s1 - s2) < static_cast<double>(ldf32(guest_data::FloatFour))) {
      c.icall_cdecl(site(12), guest_addr::PointInCameraViewCone, v.get(0), v.get(1), v.get(2),
                    v.get(3));
      in_view = c.al() != 0;
    }
    if (in_view) {
      // In view, the speed grows from the object's own last step and is capped at r. With a factor
      // of 2 and r at 1.5, a last step of 0.25 gives 0.5, and one of 5 gives 10, cut to 1.5.
      double len = m6_last_step(c, self, true);
      double step = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FE094)) * len);
      float speed = step <= r ? m6_f32(step) : r;
      c.icall_this(site(13), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, chase.addr(),
                   speed);
      double rem = c.fpop();
      if (rem < ka) m6_arrive(c, site, self, target, true);
    } else {
      c.icall_this(site(14), guest_addr::ThirteenModeObject_CharacterCloseAndAhead, self,
                   self + ThirteenModeObject::kChaseReference, chase.addr(), r);
      // When the character is close and ahead, the object stays where it is for this step.
      if (c.al() == 0) {
        c.icall_this(site(15), guest_addr::ThirteenModeObject_TurnAndMoveTowardsA, self,
                     chase.addr(), r);
        // The remaining distance is popped to keep the x87 stack level and is not tested, so an
        // arrival by this route is noticed by the distance test of a later step.
        c.fpop();
      }
    }
  } else if (phase == kMode6Late) {
    int32_t counter = lds32(self + ThirteenModeObject::kCounter);
    if (counter != 0) {
      ++counter;
      st32(self + ThirteenModeObject::kCounter, static_cast<uint32_t>(counter));
      // The counter comes in at 100, so the limit is passed at 501, on the 401st late step. There
      // is no return here: the move below still runs after mode 4 has been entered.
      if (counter > kMode6LateLimit) m6_enter_mode4(c, site(16), self);
    }
    double len = m6_last_step(c, self, false);
    double step = c.fprec(static_cast<double>(ldf32(guest_data::Float_3150B8)) * len);
    float speed = step <= r ? m6_f32(step) : r;
    c.icall_this(site(17), guest_addr::ThirteenModeObject_TurnAndMoveTowardsC, self, chase.addr(),
                 speed);
    double rem = c.fpop();
    // The late phase arrives only through the remaining distance of its move, and without the
    // arrival animation.
    if (rem < ka) m6_arrive(c, site, self, target, false);
  }
  chase.release();
  c.ret(4);
}
