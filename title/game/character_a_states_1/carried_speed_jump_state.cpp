// Character A's carried-speed jump: launched for a height of 1.5 with the forward speed it had at
// take-off, which a per-frame factor then scales under a cap; the rising, turning-over and falling
// animations follow the vertical speed, and contact lands it in state 10.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

// Virtual-table slot index rather than a byte offset: with 4-byte entries, slot 132 lies 528 bytes
// into the table.
constexpr uint32_t kCsjVeto = 132;
constexpr uint32_t kCsjRising = 0x09000033;
constexpr uint32_t kCsjTurning = 0x09000032;
constexpr uint32_t kCsjFalling = 0x09000034;
constexpr uint32_t kCsjEndEvent = 0x16000010;
constexpr uint32_t kCsjCallFlag = 0x4000;

float csj_vertical_speed(uint32_t self) {
  return ldf32(character_a_motion_record(self) + MR::kVerticalSpeed);
}

void csj_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// The take-off offset of the frame step scaled by +1816, component by component.
void csj_offset(GuestContext& c, uint32_t ret, uint32_t self, GuestLocal& v) {
  c.icall_this(ret, guest_addr::Character_GetOffsetPosition, self, v.addr());
  double k = ldf32(self + CA::kSpeedScale);
  for (uint32_t off : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    stf32(v + off, static_cast<float>(c.fprec_mul(ldf32(v + off), k)));
  }
}

// Requests the rising animation and launches through the motion record, then derives two speeds
// from the scaled offset: its full 3D length sets the forward-speed ratio and its horizontal
// length the carried speed.
void csj_enter(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kCsjRising);
  c.icall_this(site(2), guest_addr::SqrtScaledSpeed, character_a_motion_record(self), 1.5f);
  stf32(self + CA::kWord1744, 0.0f);
  st32(self + CA::kJumpStartHeight,
       ld32(ld32(self + CA::kSceneObject) + CharacterAScene::kPosition + Vec4::kY));
  GuestLocal v(c, Vec4::kSize);
  csj_offset(c, site(3), self, v);
  double x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ);
  // Sums y and z before x and keeps the x87 results unrounded into the square root; another order
  // or a float store here can change the last bit.
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(y, y), c.fprec_mul(z, z)), c.fprec_mul(x, x));
  double floor = ldf32(guest_data::FloatZero);
  // The negated test sends a NaN sum to zero as well, so the square root only sees values of zero
  // or more.
  double len = !(s >= floor) ? floor : c.fprec_sqrt(s);
  double top = ldf32(self + CA::kTopSpeed);
  // Limits the length to the top speed, which keeps the ratio at or below 1: length 5 gives 0.25
  // with top speed 20, and 1 with top speed 2.
  double num = len >= top ? top : len;
  stf32(self + CA::kForwardSpeed, static_cast<float>(c.fprec_div(num, top)));

  csj_offset(c, site(4), self, v);
  GuestLocal a(c, Vec4::kSize);
  c.icall_this(site(5), guest_addr::Character_GetRotatedNegZAxis, self, a.addr());
  x = ldf32(v + Vec4::kX);
  z = ldf32(v + Vec4::kZ);
  // Dot product of the offset with the character's heading over x, z and w; y is left out, so
  // climbing or dropping does not count as moving forwards.
  double d = c.fprec_add(c.fprec_add(c.fprec_mul(z, ldf32(a + Vec4::kZ)),
                                     c.fprec_mul(ldf32(v + Vec4::kW), ldf32(a + Vec4::kW))),
                         c.fprec_mul(ldf32(a + Vec4::kX), x));
  // Only a strictly negative product counts as backwards and drops the carried speed; a zero
  // product goes on to the horizontal length below.
  if (d < floor) {
    stf32(self + CA::kCarriedSpeed, 0.0f);
    return;
  }
  double h = c.fprec_sqrt(c.fprec_add(c.fprec_mul(z, z), c.fprec_mul(x, x)));
  double cap = c.fprec_mul(ldf32(guest_data::FloatFour), top);
  stf32(self + CA::kCarriedSpeed, static_cast<float>(h >= cap ? cap : h));
}

// Takes site numbers n and n + 1. Callers run it last in their branch, so state 58 can follow an
// animation request made in the same frame.
void csj_object_step(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (c.al() != 0) csj_set_state(c, site(n + 1), self, 58);
}

void csj_contact(GuestContext& c, uint32_t ret, uint32_t self) {
  csj_set_state(c, ret, self, 10);
  uint32_t speed = self + CA::kForwardSpeed;
  if (ldf32(speed) > ldf32(guest_data::FloatThreeQuarters)) stf32(speed, 0.75f);
  if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
  guest_fill32(self + CA::kContactWords, 0, 4);
}

bool csj_veto(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kCsjVeto, 0u, 1.0f);
  return c.al() != 0;
}

// Takes site numbers n to n + 2. The second call overwrites al with the answer for action 1, which
// picks state 49 if held and 48 if not; true tells the caller to stop.
bool csj_4840(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() == 0) return false;
  c.icall_this(site(n + 1), guest_addr::Character_IsActionHeld, self, 1u);
  csj_set_state(c, site(n + 2), self, c.al() != 0 ? 49 : 48);
  return true;
}

bool csj_ledge(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLedgeGrab, self);
  return c.al() != 0;
}

bool csj_link(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  return c.al() != 0;
}

void csj_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(10), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  double a = c.fprec_mul(ldf32(guest_data::Float_315094), ldf32(self + CA::kCarriedSpeed));
  double cap = c.fprec_mul(ldf32(guest_data::FloatFour), ldf32(self + CA::kTopSpeed));
  // The stored result is the next frame's input, so the factor compounds: with factor 0.5 and top
  // speed 2, 6 gives 3, while 20 gives 10 and is held at 8.
  stf32(self + CA::kCarriedSpeed, static_cast<float>(a <= cap ? a : cap));
  c.icall_this(site(12), guest_addr::Character_MotionSpeedTowards, self,
               ldf32(self + CA::kCarriedSpeed), 0.02f);
  float r = static_cast<float>(c.fpop());
  // Negated because forward runs along negative z, the axis the enter measured the heading
  // against.
  c.icall_this(site(13), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -r);
  c.icall_this(site(14), guest_addr::CharacterA_UpdateLinkedEntries, self);
  c.icall_this(site(15), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(16), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  // Tested after both state helpers and before any animation branch, so a pending end event wins
  // over landing, ledge and link in that frame.
  if (ld32(self + CA::kLastEventId) == kCsjEndEvent) {
    csj_set_state(c, site(17), self, 104);
    return;
  }
  // Read once, so an animation requested below selects its branch on a later frame; an ID outside
  // the three ends the step here.
  uint32_t anim = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation);
  if (anim == kCsjRising) {
    if (csj_veto(c, site(20), self)) return;
    if (csj_vertical_speed(self) < ldf32(guest_data::FloatThree)) {
      c.icall_this(site(21), guest_addr::Character_RequestAnimation, self, kCsjTurning);
    }
    csj_object_step(c, site, 22, self);
  } else if (anim == kCsjTurning) {
    // While turning over, the veto, ledge and link are tried before contact; the falling branch
    // below tests contact first.
    if (csj_veto(c, site(30), self)) return;
    if (csj_ledge(c, site(31), self)) return;
    if (csj_link(c, site(32), self)) return;
    c.icall_this(site(33), guest_addr::Character_TestMotionCondition, self, 0u);
    if (c.al() != 0) {
      csj_contact(c, site(34), self);
      return;
    }
    if (csj_4840(c, site, 35, self)) return;
    if (csj_vertical_speed(self) < ldf32(guest_data::FloatMinusOne)) {
      c.icall_this(site(38), guest_addr::Character_RequestAnimation, self, kCsjFalling);
    }
    csj_object_step(c, site, 39, self);
  } else if (anim == kCsjFalling) {
    c.icall_this(site(50), guest_addr::Character_TestMotionCondition, self, 1u);
    if (c.al() != 0) {
      csj_contact(c, site(51), self);
      // Only the falling landing consumes action 0; contact while turning over leaves it alone.
      c.icall_this(site(52), guest_addr::Character_ConsumeAction, self, 0u);
      return;
    }
    if (csj_4840(c, site, 53, self)) return;
    if (csj_ledge(c, site(56), self)) return;
    if (csj_veto(c, site(57), self)) return;
    if (csj_link(c, site(58), self)) return;
    csj_object_step(c, site, 59, self);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read and the leave only sets the call flag.
GUEST_FUNCTION(0xF1CA0, CharacterA_CarriedSpeedJumpState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Set before the phase is looked at, so each call adds the bit to the flags already there, 0x1
  // becoming 0x4001.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kCsjCallFlag);
  if (phase == 1) {
    csj_enter(c, site, self);
  } else if (phase == 0) {
    csj_step(c, site, self);
  }
  c.ret(8);
}
