// Character B's two slide handlers (animations 0x090000B5, 0x090000B6 and 0x090000B7): the slide
// speed decays each frame and pushes the character forward, trail objects are dropped while it is
// high, and the state ends when the facing stops following the motion, when the animations end,
// on the stick or on the usual actions.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b_states/character_b_states.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace SlD = CharacterBSlide;

// Only the low byte of the result is the answer. The upper bytes may hold leftovers, so a "no" can
// come back as 0xAB00 and the full register must not be tested.
bool slide_ask(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self) {
  c.icall_this(ret_site, target, self);
  return c.al() != 0;
}

bool slide_ask1(GuestContext& c, uint32_t ret_site, uint32_t target, uint32_t self, uint32_t arg) {
  c.icall_this(ret_site, target, self, arg);
  return c.al() != 0;
}

void slide_set_state(GuestContext& c, uint32_t ret_site, uint32_t self, uint32_t state) {
  c.icall_this(ret_site, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// The compare is strict: a stick at exactly the threshold does not count as pushed, and neither
// does a NaN.
bool slide_stick_pushed(uint32_t self) {
  return ldf32(self + CharacterObject::kDelayedStickMagnitude) > ldf32(guest_data::FloatTenth);
}

bool slide_event(uint32_t self) {
  return (ld32(self + CharacterObject::kEventFlags) & SlD::kEventEnd) != 0;
}

// The trail object at the character's position: the shaped kind with the orientation block when
// the model flags or the scene state ask for it, else the plain kind. Sites first..first+3.
void slide_create(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self, bool shaped) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  GuestVec4 pos{scene + CharacterScene::kPosition};
  if (shaped) {
    // Both vectors are passed by value as raw words, so their float bits reach the callee
    // unchanged.
    GuestVec4 vec{scene + CharacterScene::kRotation};
    c.icall_cdecl(site(first), guest_addr::CreateTypedObject, SlD::kObjectKey, SlD::kObjectShaped, ld32(pos.at(0)),
                  ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), ld32(vec.at(0)), ld32(vec.at(1)), ld32(vec.at(2)),
                  ld32(vec.at(3)), 0u, 1.0f);
  } else {
    // The plain kind has its own call site, one after the shaped one, and passes zeros where the
    // orientation would go so that the argument count stays the same.
    c.icall_cdecl(site(first + 1), guest_addr::CreateTypedObject, SlD::kObjectKey, SlD::kObjectPlain,
                  ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
}

// The scene state is asked only when the model flags say no, so the second site is skipped on a
// yes. Swapping the two tests would change the sequence of guest calls.
bool slide_shaped(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  return slide_ask1(c, site(first), guest_addr::Character_TestModelFlags1Not8, self, 0u) ||
         slide_ask(c, site(first + 1), guest_addr::IsSceneState3Sub1, self);
}

// The trail object when the motion condition holds (sites first..first+4).
void slide_trail(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  // A "no" here ends the helper before the shape tests, so neither of them is called for a trail
  // that will not be dropped.
  if (!slide_ask1(c, site(first), guest_addr::Character_TestMotionCondition, self, 0u)) return;
  bool shaped = slide_shaped(c, site, first + 1, self);
  slide_create(c, site, first + 3, self, shaped);
}

// sqrt of the two squared velocity components, each scaled by +1816, in the guest's order.
double slide_speed_sq_first(GuestContext& c, uint32_t self) {
  double s = ldf32(self + CharacterObject::kMotionScale);
  double x = ldf32(self + SlD::kVelocityX);
  double z = ldf32(self + SlD::kVelocityZ);
  // Each square is formed before the scale is applied: (x*x)*s. With x = 3, z = 4 and s = 1 this
  // gives sqrt(9 + 16) = 5. The order decides how the intermediate values round, so this must not
  // be merged with the variant below.
  return c.fprec_sqrt(c.fprec_add(c.fprec_mul(c.fprec_mul(x, x), s), c.fprec_mul(c.fprec_mul(z, z), s)));
}

// The same length with the scale multiplied in first: (s*x)*x. For x = -3, z = 4 and s = 4 it is
// sqrt(36 + 64) = 10. The two variants can differ in the last bit.
double slide_speed_scale_first(GuestContext& c, uint32_t self) {
  double s = ldf32(self + CharacterObject::kMotionScale);
  double x = ldf32(self + SlD::kVelocityX);
  double z = ldf32(self + SlD::kVelocityZ);
  return c.fprec_sqrt(c.fprec_add(c.fprec_mul(c.fprec_mul(s, x), x), c.fprec_mul(c.fprec_mul(s, z), z)));
}

// Decays the slide speed and feeds it into accumulator A as -z.
void slide_decay(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // The product is narrowed to a float before use, so the stored speed and the push come from the
  // same rounded value. Callers that compare the speed afterwards see it already decayed.
  float v = static_cast<float>(c.fprec_mul(ldf32(self + SlD::kSpeed), ldf32(guest_data::ReverbDefaultMode)));
  stf32(self + SlD::kSpeed, v);
  c.icall_this(ret_site, guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -v);
}

// The agreement of the model's facing with the motion vector, summed from the fourth component
// down.
double slide_facing(GuestContext& c, uint32_t ret_site, uint32_t self) {
  // The callee writes the axis through a pointer, so the buffer has to lie in guest memory rather
  // than in a host variable.
  GuestLocal axis(c, Vec4::kSize, 4);
  c.icall_this(ret_site, guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
  GuestVec4 a{axis.addr()};
  GuestVec4 m{ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel) + SlD::kMotionFacing};
  // The sum runs w, z, y, x and is returned as a double. Reordering the terms or narrowing the
  // result to a float can move it across the bound the callers compare it with.
  double dot = c.fprec_mul(a.get(3), m.get(3));
  dot = c.fprec_add(dot, c.fprec_mul(a.get(2), m.get(2)));
  dot = c.fprec_add(dot, c.fprec_mul(a.get(1), m.get(1)));
  return c.fprec_add(dot, c.fprec_mul(a.get(0), m.get(0)));
}

// +1712 for the state that follows: 0.5 when the stick is above half (or unordered), else the
// stick magnitude.
void slide_hand_stick(uint32_t self) {
  float m = ldf32(self + CharacterObject::kDelayedStickMagnitude);
  // The negated compare sends a NaN to the cap as well; writing it as m > half would store the NaN
  // instead. A stick of 0.9 gives 0.5, and 0.3 stays 0.3.
  stf32(self + SlD::kSmoothedStick, !(m <= ldf32(guest_data::FloatHalf)) ? SlD::kStickCap : m);
}

// The end events of 0x090000B6 counted down; 0x090000B7 follows at zero.
void slide_count_b6(GuestContext& c, uint32_t ret_site, uint32_t self) {
  if (!slide_event(self)) return;
  // The zero test keeps the unsigned count from wrapping. A count of 2 drops to 1 and nothing
  // follows; 1 drops to 0 and requests the next animation in the same call; 0 stays 0 and requests
  // it too.
  if (ld32(self + SlD::kEndCount) != 0) st32(self + SlD::kEndCount, ld32(self + SlD::kEndCount) - 1);
  if (ld32(self + SlD::kEndCount) == 0) c.icall_this(ret_site, guest_addr::Character_RequestAnimation, self, SlD::kAnimB7);
}

// The final actions: 4 or 8 -> 78, 1 -> 81, the point -> 32.
void slide_actions(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  // This test takes two arguments, so it is called directly instead of through the one-argument
  // helper. The first "yes" in the chain wins and the later tests are not made.
  c.icall_this(site(first), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
  if (c.al() != 0) {
    slide_set_state(c, site(first + 1), self, 78);
  } else if (slide_ask(c, site(first + 2), guest_addr::Character_WasAction1Pressed, self)) {
    slide_set_state(c, site(first + 3), self, 81);
  } else if (slide_ask1(c, site(first + 4), guest_addr::Character_TestPoint10000010, self, 1u)) {
    slide_set_state(c, site(first + 5), self, 32);
  }
}

// The tests run in this order and stop at the first "yes". The callers then end the frame without
// setting a state of their own.
bool slide_guards(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self) {
  return slide_ask(c, site(first), guest_addr::Character_ReturnToDefaultState, self) ||
         slide_ask1(c, site(first + 1), guest_addr::Character_TryAction0ToState8, self, 1u) ||
         slide_ask1(c, site(first + 2), guest_addr::Character_CheckState5Trigger, self, 10u);
}

void slide_turn(GuestContext& c, uint32_t ret_site, uint32_t self) {
  c.icall_this(ret_site, guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.06283186f, 0.20943952f, 0u);
}

void decay_slide_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  slide_trail(c, site, 1, self);
  // The speed is stored before the animation request, while the other handler stores it
  // afterwards. The factor below is worked out from this stored float.
  stf32(self + SlD::kSpeed, static_cast<float>(slide_speed_scale_first(c, self)));
  c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, SlD::kAnimB5);
  // With the tests' data values, a speed of 5 gives t = (5 - 1) * 0.5 = 2, which is over the bound
  // of 0.75 and becomes the cap of 0.8. The final factor is then 0.8 * 0.8 + 0.25 = 0.89.
  double t = c.fprec_mul(c.fprec_sub(std::fabs(static_cast<double>(ldf32(self + SlD::kSpeed))),
                                     ldf32(guest_data::Float_31C9F4)),
                         ldf32(guest_data::Float_2FF598));
  stf32(self + SlD::kFactor, static_cast<float>(t));
  // The bound is checked against the unrounded t, not the float just stored. The bound and the cap
  // are separate values, so a t just over the bound jumps to the cap.
  if (t > static_cast<double>(ldf32(guest_data::Float_2F0AF0))) stf32(self + SlD::kFactor, SlD::kFactorCap);
  // A slow entry makes t negative. Without this clamp the squaring below would turn it into a
  // positive factor that grows as the speed falls.
  if (ldf32(self + SlD::kFactor) < ldf32(guest_data::FloatZero)) stf32(self + SlD::kFactor, 0.0f);
  double f = ldf32(self + SlD::kFactor);
  stf32(self + SlD::kFactor, static_cast<float>(c.fprec_add(c.fprec_mul(f, f), ldf32(guest_data::Float_2F61A0))));
  // The callee gets the address of the factor, not its value, so the field has to hold its final
  // value before this call.
  c.icall_this(site(7), guest_addr::GameObject_SetModelEntryValue, self, self + SlD::kFactor, 0u);
}

// Each exit returns at once, so the order of the checks is their priority: line crossing, lost
// facing, animation sequence, guards, stick, actions.
void decay_slide_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  slide_turn(c, site(8), self);
  if (slide_ask(c, site(9), guest_addr::CharacterB_CheckLineCrossingToState91, self)) return;
  c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  slide_decay(c, site(11), self);
  if (ldf32(self + SlD::kSpeed) > ldf32(guest_data::Float_2F0AA4) &&
      slide_ask1(c, site(12), guest_addr::Character_TestMotionCondition, self, 0u)) {
    if (slide_shaped(c, site, 13, self)) {
      // The shaped object is limited by the low bits of the frame counter: a counter of 4 drops
      // one, 5 and 6 do not. The plain object below has no such limit.
      if ((ld8(guest_data::SteppedFrameCount) & SlD::kEveryFourthFrame) == 0) slide_create(c, site, 15, self, true);
    } else {
      slide_create(c, site, 15, self, false);
    }
  }
  // A NaN agreement makes this compare false, so the slide goes on.
  if (slide_facing(c, site(17), self) < static_cast<double>(ldf32(guest_data::Float_308ECC))) {
    slide_set_state(c, site(18), self, slide_stick_pushed(self) ? 16u : 1u);
    return;
  }
  uint32_t anim = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAnimationId);
  if (anim == SlD::kAnimB5 || anim == SlD::kAnimB7) {
    // In these two animations the end event leads to state 1 even with the stick pushed; the stick
    // exit further down is not reached.
    if (slide_event(self)) {
      slide_set_state(c, site(19), self, 1);
      return;
    }
  } else if (anim == SlD::kAnimB6) {
    if (slide_stick_pushed(self)) {
      slide_set_state(c, site(20), self, 16);
      // Written after the state call, so the field ends the frame at full stick whatever that call
      // left in it.
      stf32(self + SlD::kSmoothedStick, 1.0f);
      return;
    }
    // Counting down does not end the frame: the guards and actions below still run, even when the
    // next animation was just requested.
    slide_count_b6(c, site(21), self);
  }
  if (slide_guards(c, site, 22, self)) return;
  // The stick is tested before the actions, so a pushed stick wins over an action pressed in the
  // same frame. The magnitude is copied as a raw word, without the cap used by the other handler.
  if (slide_stick_pushed(self)) {
    slide_set_state(c, site(25), self, 16);
    st32(self + SlD::kSmoothedStick, ld32(self + CharacterObject::kDelayedStickMagnitude));
    return;
  }
  slide_actions(c, site, 26, self);
}

void trail_slide_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  // The trail and the animation request come before the speed is replaced, so during both calls
  // the speed field still holds its earlier value.
  slide_trail(c, site, 1, self);
  c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, SlD::kAnimB5);
  stf32(self + SlD::kFactor, SlD::kEntryFactor);
  // The latch must start clear, or a value left from an earlier slide would let the stick end this
  // one before its event arrives.
  st32(self + SlD::kStickSeen, 0);
  stf32(self + SlD::kSpeed, static_cast<float>(slide_speed_sq_first(c, self)));
  c.icall_this(site(7), guest_addr::GameObject_SetModelEntryValue, self, self + SlD::kFactor, 0u);
}

void trail_slide_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  slide_turn(c, site(8), self);
  // The model flag is set before the line crossing test here, so it is set even on a frame that
  // the crossing ends. The other handler does it the other way round.
  c.icall_this(site(9), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  if (slide_ask(c, site(10), guest_addr::CharacterB_CheckLineCrossingToState91, self)) return;
  slide_decay(c, site(11), self);
  if (ldf32(self + SlD::kSpeed) > ldf32(guest_data::Float_2F0AA4)) slide_trail(c, site, 12, self);
  if (slide_facing(c, site(17), self) < static_cast<double>(ldf32(guest_data::Float_308ECC))) {
    // The stick is handed on before the state is chosen, so state 1 gets it as well as state 16.
    slide_hand_stick(self);
    if (slide_stick_pushed(self)) {
      // State 16 is requested twice, from two call sites, and the tests expect both calls.
      slide_set_state(c, site(18), self, 16);
      slide_set_state(c, site(19), self, 16);
    } else {
      slide_set_state(c, site(20), self, 1);
    }
    return;
  }
  uint32_t anim = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAnimationId);
  if (anim == SlD::kAnimB5) {
    if (slide_event(self)) {
      if (!slide_stick_pushed(self)) {
        slide_set_state(c, site(21), self, 1);
      } else {
        slide_set_state(c, site(22), self, 16);
        slide_hand_stick(self);
      }
      return;
    }
    // The event only has to be seen once. The latch keeps it for later frames, so the stick may be
    // pushed after the event has passed.
    if ((ld32(self + CharacterObject::kEventFlags) & SlD::kEventStick) != 0) st32(self + SlD::kStickSeen, 1);
    if (ld32(self + SlD::kStickSeen) != 0 && slide_stick_pushed(self)) {
      slide_set_state(c, site(23), self, 16);
      slide_hand_stick(self);
      return;
    }
  } else if (anim == SlD::kAnimB6) {
    if (slide_stick_pushed(self)) {
      slide_set_state(c, site(24), self, 16);
      stf32(self + SlD::kSmoothedStick, 1.0f);
      return;
    }
    slide_count_b6(c, site(25), self);
  } else if (anim == SlD::kAnimB7) {
    if (slide_event(self)) {
      slide_set_state(c, site(26), self, 1);
      return;
    }
  }
  // There is no general stick exit before or after the guards in this handler. Outside the
  // sequence checks above, a pushed stick leaves the slide running and the actions are still
  // tested.
  if (slide_guards(c, site, 27, self)) return;
  slide_actions(c, site, 30, self);
}

}  // namespace

// thiscall (phase, param), 8 bytes released; param is not used. The slide whose animation factor
// follows the entry speed.
GUEST_FUNCTION(0x10D930, CharacterB_StateHandler10D930) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 1 enters the state and phase 0 runs one frame. Other phases do nothing, but the
  // arguments are still released.
  if (phase == 1) {
    decay_slide_enter(c, site, self);
  } else if (phase == 0) {
    decay_slide_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (phase, param), 8 bytes released; param is not used. The slide that hands the stick on
// to the state it leaves for.
GUEST_FUNCTION(0x10DE10, CharacterB_StateHandler10DE10) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    trail_slide_enter(c, site, self);
  } else if (phase == 0) {
    trail_slide_frame(c, site, self);
  }
  c.ret(8);
}
