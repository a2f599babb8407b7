// Character B's state of animation 0x0900001F: entered with a typed object at the character and a
// factor from the vertical speed bound to the model, left when the animation ends or an input or
// motion test picks another state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace E = CharacterBEntryObject;

// Calls a guest method with self in ecx and takes only al as the answer. The upper bits of eax may
// hold leftovers, so comparing the whole register with zero would turn a no into a yes.
bool eo_ask(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self) {
  c.icall_this(ret_site, target, self);
  return c.al() != 0;
}

bool eo_ask1(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self, uint32_t arg) {
  c.icall_this(ret_site, target, self, arg);
  return c.al() != 0;
}

// The state change is a call that comes back here, so each caller has to return right after it.
// Otherwise a later test in the same frame could pick a second state over the first.
void eo_set_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// One frame of the state. The questions run in a fixed order and the first yes ends the frame.
// After the first four questions it just returns, without setting a state here; the later ones
// name the next state themselves.
void eo_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if ((ld32(self + CharacterObject::kEventFlags) & E::kEventEnd) != 0) {
    eo_set_state(c, site(1), self, 1);
    return;
  }
  // These three calls come before the questions, so they also run on a frame that then leaves the
  // state. Only the end of the animation skips them.
  c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(3), guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.0628318563f, 0.2094395161f, 0u);
  c.icall_this(site(4), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  if (eo_ask(c, site(5), guest_addr::Character_ReturnToDefaultState, self)) return;
  if (eo_ask(c, site(6), guest_addr::Character_ApplyQueuedBehaviourState, self)) return;
  if (eo_ask1(c, site(7), guest_addr::Character_CheckStickToState16, self, 1u)) return;
  if (eo_ask1(c, site(8), guest_addr::Character_CheckState5Trigger, self, 10u)) return;
  if (eo_ask1(c, site(9), guest_addr::Character_WasActionPressed, self, E::kAction0)) {
    // The press is consumed before the change to state 8. The other action exits below do not
    // consume anything here.
    c.icall_this(site(10), guest_addr::Character_ConsumeAction, self, E::kAction0);
    eo_set_state(c, site(11), self, 8);
    return;
  }
  c.icall_this(site(12), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
  if (c.al() != 0) {
    eo_set_state(c, site(13), self, 78);
    return;
  }
  if (eo_ask(c, site(14), guest_addr::Character_WasAction1Pressed, self)) {
    eo_set_state(c, site(15), self, 81);
    return;
  }
  if (eo_ask1(c, site(16), guest_addr::Character_TestPoint10000010, self, 1u)) {
    eo_set_state(c, site(17), self, 32);
    return;
  }
  // This test is inverted: a no leaves for state 5, so the last question is reached only while the
  // condition holds.
  if (!eo_ask1(c, site(18), guest_addr::Character_TestMotionCondition, self, 0u)) {
    eo_set_state(c, site(19), self, 5);
    return;
  }
  if (eo_ask(c, site(20), guest_addr::Character_WasAction3Pressed, self)) eo_set_state(c, site(21), self, 82);
}

// Entry works in two parts. The object, the consumed actions and the armed event are done first
// and stay done even when one of the two early returns is taken. The factor, the animation and the
// model entry follow only when neither is.
void eo_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  if (eo_ask1(c, site(22), guest_addr::Character_TestMotionCondition, self, 0u)) {
    // The second question is asked only when the first says no, so the order shows in the calls
    // made as well as in the result.
    bool shaped = eo_ask1(c, site(23), guest_addr::Character_TestModelFlags1Not8, self, 0u) ||
                  eo_ask(c, site(24), guest_addr::IsSceneState3Sub1, self);
    GuestVec4 pos{scene + E::kScenePosition};
    if (shaped) {
      GuestVec4 vec{scene + E::kSceneVector};
      // Position and vector go over as raw 32-bit words, not as floats, so their bit patterns
      // arrive unchanged. The plain form below keeps the same twelve-word layout with zeros in
      // place of the vector.
      c.icall_cdecl(site(25), guest_addr::CreateTypedObject, E::kObjectKey, E::kObjectShaped, ld32(pos.at(0)),
                    ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), ld32(vec.at(0)), ld32(vec.at(1)),
                    ld32(vec.at(2)), ld32(vec.at(3)), 0u, 1.0f);
    } else {
      c.icall_cdecl(site(26), guest_addr::CreateTypedObject, E::kObjectKey, E::kObjectPlain, ld32(pos.at(0)),
                    ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
    }
  }
  c.icall_this(site(27), guest_addr::Character_ConsumeAction, self, E::kAction4);
  c.icall_this(site(28), guest_addr::Character_ConsumeAction, self, E::kAction0);
  // The OR keeps the flag bits already set: 0x1000 becomes 0x1400 with the arm bit 0x400.
  st32(self + CharacterObject::kEventFlags, ld32(self + CharacterObject::kEventFlags) | E::kEventArm);
  st32(self + CharacterObject::kLastEventId, E::kArmedEventId);
  if (eo_ask1(c, site(29), guest_addr::Character_CheckStickToState16, self, 1u)) return;
  // Called directly because eo_ask1 takes an integer argument: a speed such as 0.18 would be
  // converted to 0 on the way instead of being passed as float bits.
  c.icall_this(site(30), guest_addr::Character_StateStep10D3E0, self, E::kReleaseMinSpeed);
  if (c.al() != 0) return;

  // The factor: each product and sum an x87 step (rounded with the x87's wide exponent), narrowed to
  // a float before the next.
  float v = static_cast<float>(c.fprec_mul(ldf32(ld32(scene + CharacterScene::kModel) + E::kMotionSpeed),
                                           ldf32(guest_data::Float_2FF594)));
  // The raw product is stored first because the two limits below work on the field. A NaN fails
  // both comparisons and stays in it.
  stf32(self + E::kFactor, v);
  if (v > ldf32(guest_data::FloatOne)) stf32(self + E::kFactor, E::kFactorMax);
  if (ldf32(self + E::kFactor) < ldf32(guest_data::FloatZero)) stf32(self + E::kFactor, 0.0f);
  v = ldf32(self + E::kFactor);
  float w = static_cast<float>(c.fprec_mul(v, v));
  w = static_cast<float>(c.fprec_mul(w, v));
  w = static_cast<float>(c.fprec_add(w, ldf32(guest_data::Float_2F61A0)));
  // The comparison is written so that a NaN picks the floor. With an added term of 0.25, a held
  // value of 0.5 gives 0.125 + 0.25 = 0.375, which is above 0.3 and is kept.
  stf32(self + E::kFactor, ldf32(guest_data::FloatThreeTenths) < w ? w : E::kFactorFloor);
  c.icall_this(site(31), guest_addr::Character_RestartAnimation, self, E::kAnimation);
  // The factor is passed by address, so the final value must be in the field before this call.
  c.icall_this(site(32), guest_addr::GameObject_SetModelEntryValue, self, self + E::kFactor, 0u);
}

}  // namespace

// thiscall (phase, param), 8 bytes released; param is not used, the leave phase does nothing.
GUEST_FUNCTION(0x10AFC0, CharacterB_StateHandler10AFC0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 0) {
    eo_frame(c, site, self);
  } else if (phase == 1) {
    eo_enter(c, site, self);
  }
  // Reached on every path, since the early returns only leave the helpers. The 8 bytes are the two
  // stack arguments.
  c.ret(8);
}
