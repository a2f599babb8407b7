// Character A's handler EECC0: carried along by a stored, decaying displacement and turned
// towards a target heading, with the animation events opening an action window and ending the
// state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

// An index into the virtual table, not a byte offset: at four bytes a slot it lies 536 bytes in.
constexpr uint32_t kEecc0EnterHook = 134;
// These bits are tested one by one in the low byte of the event bits, so several can act in one
// frame: 0x44 requests the animation and also ends the state.
constexpr uint8_t kEecc0EventAnim = 0x04;
constexpr uint8_t kEecc0EventWindow = 0x10;
constexpr uint8_t kEecc0EventEnd = 0x40;

// The displacement moves the character by D x scale (from the old D) and then decays.
void eecc0_carry(GuestContext& c, uint32_t ret, uint32_t self) {
  GuestLocal v(c, Vec4::kSize);
  uint32_t d = self + CA::kLinkPoint;
  double scale = ldf32(guest_data::FloatTenth);
  double decay = ldf32(guest_data::Float_30E270);
  // All four components are scaled into v before any is decayed; merging the steps in the other
  // order would shorten the move. With scale 0.5 and decay 0.25, a component of 2 moves the
  // character by 1 and leaves 0.5 for the next frame.
  for (uint32_t i = 0; i < Vec4::kSize; i += 4) {
    stf32(v + i, static_cast<float>(c.fprec(ldf32(d + i) * scale)));
  }
  for (uint32_t i = 0; i < Vec4::kSize; i += 4) {
    stf32(d + i, static_cast<float>(c.fprec(ldf32(d + i) * decay)));
  }
  c.icall_this(ret, guest_addr::SceneObject_Translate, ld32(self + CA::kSceneObject), v.addr());
}

// Phase 0. The end flag may be raised by the end event or by the stick, but it is acted on only at
// the bottom, so an exit that returns earlier wins over it.
void eecc0_step(GuestContext& c, GuestSite site, uint32_t self, bool& end) {
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  uint32_t scene = ld32(self + CA::kSceneObject);
  c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
  eecc0_carry(c, site(12), self);
  c.icall_std(site(13), guest_addr::TurnAngleTowardsByMode, ldf32(scene + CS::kYaw),
              ldf32(self + CA::kTargetYaw), 0.05f, 3.1415927f, 0u);
  // The turn function leaves its result on the float stack, and it has to be popped here to keep
  // that stack balanced.
  stf32(scene + CS::kYaw, static_cast<float>(c.fpop()));
  // Cleared because the yaw has just changed.
  st8(scene + CS::kTransformCurrent, 0);
  uint8_t events = ld8(self + CA::kEventBits);
  if (events & kEecc0EventEnd) end = true;
  // Once set, the window stays open on later frames; this handler clears it only on entry. Being
  // set ahead of the test below, it already counts in the frame of the event.
  if (events & kEecc0EventWindow) st32(self + CA::kActionWindow, 1);
  if (events & kEecc0EventAnim) {
    c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, 0x0900004Bu);
  }
  c.icall_this(site(15), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  if (ld32(self + CA::kActionWindow) != 0) {
    c.icall_this(site(16), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
    c.icall_this(site(17), guest_addr::Character_TakeDelayedStickSample, self);
    // The stick only raises the flag and does not return, so the tests after it can still take
    // over: stick and keyed object together give 55, not 1.
    if (al()) end = true;
    c.icall_this(site(18), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
    if (al()) {
      set_state(19, 55);
      return;
    }
    c.icall_this(site(20), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
    if (al()) {
      set_state(21, 65);
      return;
    }
    c.icall_this(site(22), guest_addr::Character_IsAction1Active, self, 1u);
    if (al()) {
      set_state(23, 29);
      return;
    }
  }
  // Bit 0x02 is set only in a frame that stays in the state; the exits above and the ending below
  // leave it alone.
  if (!end) {
    uint32_t rec = character_a_motion_record(self);
    st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | 0x02);
    return;
  }
  // The switch comes before the limits, so state 1 is entered with the old forward speed.
  // Afterwards the speed is held to 0 to 0.5: 0.75 becomes 0.5, -1 becomes 0 and 0.25 stays.
  set_state(24, 1);
  uint32_t speed = self + CA::kForwardSpeed;
  if (ldf32(speed) > ldf32(guest_data::FloatHalf)) stf32(speed, 0.5f);
  if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read. The opening runs on every call.
GUEST_FUNCTION(0xEECC0, CharacterA_HandlerEECC0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t rec = character_a_motion_record(self);
  st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | 0x01);
  stf32(rec + MR::kVerticalSpeed, 0.0f);
  guest_fill32(self + CA::kAccumBlock, 0, CA::kAccumBlockWords);
  bool end = false;
  // Called in every phase and after the resets above, so whatever the hook writes to those fields
  // is not wiped by them.
  c.vcall(site(1), self, kEecc0EnterHook);
  if (phase == 1) {
    c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    st32(self + CA::kActionWindow, 0);
    st32(self + CA::kWord1744, 0);
    guest_fill32(self + CA::kWords2212, 0, 4);
    // The four stored floats are passed in order, followed by the target yaw between two zeros.
    // This call is cdecl, so unlike the thiscalls around it the callee does not remove the
    // arguments.
    uint32_t at = self + CA::kLinkOrientation;
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, 0x01000040u, 0x0400005Cu,
                  ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ),
                  ldf32(at + Vec4::kW), 0.0f, ldf32(self + CA::kTargetYaw), 0.0f, 0.0f, 0u, 1.0f);
  } else if (phase == 0) {
    eecc0_step(c, site, self, end);
  } else if (phase == 2) {
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  }
  c.ret(8);
}
