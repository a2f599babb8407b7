// Mode 7: the companion leaves the camera's view, waits parked far above the scene and comes back
// in front of the camera once a target near the active character is found.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/lists/model_item.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The bits handed to Character_TestFlags; a nonzero answer holds back the move to mode 12.
constexpr uint32_t kM7BlockMask = 0x400;
constexpr uint32_t kM7HomingBit = 1u << 18;
constexpr uint32_t kM7ReturnBit = 0x4;
// Compared with a strict greater-than, so 32 stays in this mode and 33 is the first value that
// goes to mode 4.
constexpr uint32_t kM7ProgressLimit = 32;
constexpr int32_t kM7Idle = 3;
// A value of the step word, not a mode: kM7Idle and kM7Parked are compared with kStep, the kM7Mode
// values with kMode.
constexpr int32_t kM7Parked = 10;
constexpr int32_t kM7Mode4 = 4;
constexpr int32_t kM7Mode6 = 6;
constexpr int32_t kM7Mode12 = 12;
constexpr float kM7SearchRadius = 15.0f;
constexpr float kM7ParkHeight = 1000.0f;
constexpr float kM7Speed = 0.25f;
constexpr uint32_t kM7SearchIdle = 1;

float m7_f32(double v) { return static_cast<float>(v); }

// Does nothing when the mode is already current, so the enter call is not repeated. The mode word
// is written first, so SetMode already finds the new mode in the object.
void m7_enter(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  if (lds32(self + ThirteenModeObject::kMode) == mode) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// d = A - B with d.w = K0, scaled to unit length when long enough; d is not stored, its
// components stay on the x87 stack.
void m7_direction(GuestContext& c, GuestVec4 a, GuestVec4 b, double d[4]) {
  double k0 = ldf32(guest_data::FloatZero);
  for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec_sub(a.get(i), b.get(i));
  d[3] = k0;
  double q = c.fprec_mul(d[0], d[0]);
  q = c.fprec_add(q, c.fprec_mul(d[1], d[1]));
  q = c.fprec_add(q, c.fprec_mul(d[2], d[2]));
  // The negated tests also return on NaN. A vector that is too short is left unscaled rather than
  // divided by a length near zero.
  if (!(q >= k0)) return;
  double len = c.fprec_sqrt(q);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
  for (int i = 0; i < 4; ++i) d[i] = c.fprec_mul(d[i], s);
}

// Gives a + 2d, with the doubling done as d + d and rounding to float just at the end. For A = (0,
// 0, 0, 1) and B = (0, 0, -1, 1), d is (0, 0, 1, 0) and the point (0, 0, 2, 1): two units from A
// on the side away from B, with A's w kept.
void m7_offset_point(GuestContext& c, GuestVec4 a, const double d[4], float p[4]) {
  for (uint32_t i = 0; i < 4; ++i) p[i] = m7_f32(c.fprec_add(a.get(i), c.fprec_add(d[i], d[i])));
}

uint32_t m7_camera() { return ld32(ld32(guest_data::CameraOwnerPtr) + CameraOwner::kCurrent); }

// The view offset point from the camera's vectors copied through the camera calls; the object is
// put there. Sites n..n+4.
void m7_place_through_calls(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  GuestLocal a(c, 16, 4);
  GuestLocal b(c, 16, 4);
  GuestLocal p(c, 16, 4);
  // Each vector call takes the camera from g_eax, so it must directly follow the call that fetches
  // the camera.
  c.icall_cdecl(site(n), guest_addr::CameraOwner_GetCurrentCamera);
  c.icall_this(site(n + 1), guest_addr::Camera_GetVector644, c.g_eax, a.addr());
  c.icall_cdecl(site(n + 2), guest_addr::CameraOwner_GetCurrentCamera);
  c.icall_this(site(n + 3), guest_addr::Camera_GetVector660, c.g_eax, b.addr());
  double d[4];
  float pt[4];
  m7_direction(c, GuestVec4{a.addr()}, GuestVec4{b.addr()}, d);
  m7_offset_point(c, GuestVec4{a.addr()}, d, pt);
  GuestVec4 pv{p.addr()};
  for (uint32_t i = 0; i < 4; ++i) pv.set(i, pt[i]);
  c.icall_this(site(n + 4), guest_addr::SceneObject_SetPosition,
               ld32(self + ThirteenModeObject::kSceneObject), p.addr());
}

// Without an active character the flags call is skipped. With one it is made even when the homing
// bit is clear, because the bit is tested last.
bool m7_homing_condition(GuestContext& c, uint32_t ret) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, ch, kM7BlockMask);
  if (c.g_eax != 0) return false;
  return (ld32(guest_data::ProgressDerivedBits) & kM7HomingBit) != 0;
}

void m7_leave_to_mode12(GuestContext& c, uint32_t ret, uint32_t self) {
  // Clearing the bit before the change of mode uses the request up, while the other bits stay:
  // 0x40004 becomes 0x4.
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) & ~kM7HomingBit);
  m7_enter(c, ret, self, kM7Mode12);
}

void m7_hide_model(uint32_t item) {
  // Clears bit 0 alone, so 0x0103 becomes 0x0102, and doing it again changes nothing.
  if (item != 0) st16(item + ModelItem::kFlags, ld16(item + ModelItem::kFlags) & 0xFFFEu);
}

}  // namespace

// thiscall (arg), pops 4.
GUEST_FUNCTION(0x0A0620, ThirteenModeObject_Mode7) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    // When mode 12 takes over here the step word keeps its old value; otherwise it restarts at 0,
    // which leads to the view test on the next step.
    if (m7_homing_condition(c, site(1))) {
      m7_leave_to_mode12(c, site(2), self);
    } else {
      st32(self + ThirteenModeObject::kStep, 0);
    }
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  // Tested ahead of everything else in a step, so a homing request also ends the parked and idle
  // steps, and the idle animation is not settled in that call.
  if (m7_homing_condition(c, site(3))) {
    m7_place_through_calls(c, site, 4, self);
    m7_leave_to_mode12(c, site(9), self);
    c.ret(4);
    return;
  }
  if ((ld32(guest_data::ProgressDerivedBits) & kM7ReturnBit) != 0 &&
      ld32(guest_data::ProgressClampedValue) > kM7ProgressLimit) {
    uint32_t camera = m7_camera();
    double d[4];
    float pt[4];
    m7_direction(c, GuestVec4{camera + CompanionCamera::kPointA},
                 GuestVec4{camera + CompanionCamera::kPointB}, d);
    m7_offset_point(c, GuestVec4{m7_camera() + CompanionCamera::kPointA}, d, pt);
    {
      GuestLocal p(c, 16, 4);
      GuestVec4 pv{p.addr()};
      for (uint32_t i = 0; i < 4; ++i) pv.set(i, pt[i]);
      c.icall_this(site(10), guest_addr::SceneObject_SetPosition,
                   ld32(self + ThirteenModeObject::kSceneObject), p.addr());
    }
    st32(self + ThirteenModeObject::kWaypointCount, 0);
    // There is no return after this: the animation call and the step handling below still run in
    // the same call, on the step word as it stands by then.
    m7_enter(c, site(11), self, kM7Mode4);
  }
  c.icall_this(site(12), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  int32_t step = lds32(self + ThirteenModeObject::kStep);
  if (step == kM7Idle) {
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
  if (step == kM7Parked) {
    uint32_t item = object_interface_model_item_of_scene(scene);
    // Parking itself leaves the model flag alone, so the model is hidden here, on the first parked
    // step, and again on each later one.
    m7_hide_model(item);
    uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
    if (accessory != 0) {
      c.icall_this(site(13), guest_addr::SceneObject_DestroyAttachment, scene, accessory);
      // Zeroing the field keeps later parked steps from destroying the same attachment twice.
      st32(self + ThirteenModeObject::kAccessory, 0);
    }
    GuestVec4 cp{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
    // The search starts one unit above the character's position: (3, 4, 5) is searched from (3, 5,
    // 5).
    float lifted = m7_f32(c.fprec(static_cast<double>(cp.get(1)) + ldf32(guest_data::FloatOne)));
    c.icall_cdecl(site(14), guest_addr::FindNearestTargetInCameraView, cp.get(0), lifted, cp.get(2),
                  cp.get(3), kM7SearchRadius);
    uint32_t target = c.g_eax;
    // With no target the step word stays at 10, so the next step searches again.
    if (target == 0) {
      c.ret(4);
      return;
    }
    st32(self + ThirteenModeObject::kSearchState, kM7SearchIdle);
    // The target is remembered by its serial and marked by OR, which keeps its other bits. All of
    // this is written before mode 6 is entered.
    st32(self + ThirteenModeObject::kTargetSerial, ld32(target + RegisteredObject::kSerialId));
    st32(target + GameObject::kWord952, ld32(target + GameObject::kWord952) | ThirteenModeObject::kTakenMark);
    m7_place_through_calls(c, site, 15, self);
    m7_hide_model(item);
    m7_enter(c, site(20), self, kM7Mode6);
    c.ret(4);
    return;
  }
  // The view test: the direction from the object towards the apex against the view axis.
  uint32_t camera = m7_camera();
  GuestVec4 a{camera + CompanionCamera::kPointA};
  GuestVec4 pos{scene + SceneObjectApi::kPosition};
  double k0 = ldf32(guest_data::FloatZero);
  double e[4];  // not stored either
  // e runs from the object to A, just as d runs from B to A, so the dot product is near 1 when the
  // object lies on B's side of A. An object at (0, 0, -5) with A at the origin and B at (0, 0, -1)
  // gives 1; at (0, 0, 5) it gives -1.
  for (uint32_t i = 0; i < 4; ++i) e[i] = c.fprec_sub(a.get(i), pos.get(i));
  double q = c.fprec_mul(e[0], e[0]);
  q = c.fprec_add(q, c.fprec_mul(e[1], e[1]));
  q = c.fprec_add(q, c.fprec_mul(e[2], e[2]));
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (int i = 0; i < 3; ++i) e[i] = c.fprec_mul(e[i], s);
    }
  }
  double d[4];
  m7_direction(c, a, GuestVec4{camera + CompanionCamera::kPointB}, d);
  // The order z, y, x matters: every x87 step rounds to the control word's precision, so another
  // order can change the last bits and tip a borderline test.
  double dot = c.fprec_mul(d[2], e[2]);
  dot = c.fprec_add(dot, c.fprec_mul(d[1], e[1]));
  dot = c.fprec_add(dot, c.fprec_mul(d[0], e[0]));
  // A cosine above the dot product means the object is outside the cone. For a half angle of 0.5
  // the limit is about 0.878.
  if (x87_step::fcos(c, ldf64(guest_data::ViewConeHalfAngle)) > dot) {
    // Just the height changes; x and z stay. The position is written in place without SetPosition,
    // and the kWorldValid byte is cleared along with it.
    stf32(scene + SceneObjectApi::kPosition + Vec4::kY, kM7ParkHeight);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    st32(self + ThirteenModeObject::kStep, static_cast<uint32_t>(kM7Parked));
    c.ret(4);
    return;
  }
  float pt[4];
  // The goal lies on the far side of A from B, so an object that reaches it fails the view test
  // and gets parked.
  m7_offset_point(c, GuestVec4{m7_camera() + CompanionCamera::kPointA}, d, pt);
  {
    GuestLocal p(c, 16, 4);
    GuestVec4 pv{p.addr()};
    for (uint32_t i = 0; i < 4; ++i) pv.set(i, pt[i]);
    c.icall_this(site(21), guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, self, p.addr(),
                 p.addr(), kM7Speed);
    // The callee leaves its result on the x87 stack; it is unused here but must be popped to keep
    // the stack level.
    c.fpop();
  }
  c.ret(4);
}
