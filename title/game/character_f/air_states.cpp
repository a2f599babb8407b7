// Character F's airborne state (a vertical speed from the height above the reference point, the
// fall animation at the hand-over event, states 6 or 7 on landing) and its landing state (an
// effect, the squash value and the landing animation, then the usual ways out).
#include "runtime/core/guest.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"

namespace {

// The result is taken from al alone, so whatever the callee leaves in the upper bytes of eax is
// ignored. The handlers chain these calls with && and ||, so a deciding result keeps the later
// guest calls from running, and operand order is part of the behaviour.
bool air_state_al(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self) {
  c.icall_this(ret, fn, self);
  return c.al() != 0;
}

bool air_state_al(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self, uint32_t arg) {
  c.icall_this(ret, fn, self, arg);
  return c.al() != 0;
}

}  // namespace

// The enter event sets the vertical speed once; the frame event steers, then tries the ways out in
// a fixed order. The leave event matches neither branch but still releases the two argument words.
GUEST_FUNCTION(0x1230D0, CharacterF_AirborneStateHandler) {
  namespace A = CharacterFAirStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  if (event == CharacterF::kEventEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, A::kAnimAirborne);
    st32(self + CharacterF::kStateCountdown, 0);
    // The difference is signed: below the reference point it is negative. A height of 5, a
    // reference of 3.5 and a factor of 2 give a speed of 3. Each step passes through fprec before
    // the next and narrowing to float comes last; merging steps could change the stored bits.
    double h = c.fprec(static_cast<double>(ldf32(scene + CharacterFScene::kPositionY)) - ldf32(self + A::kReferenceY));
    stf32(ld32(scene + CharacterFScene::kMotionRecord) + CharacterFMotion::kVerticalSpeed,
          static_cast<float>(c.fprec(h * ldf32(guest_data::Float_2F0790))));
  } else if (event == CharacterF::kEventFrame) {
    // Steering and the push come before the exits, so a frame that leaves the state has still done
    // both.
    character_f_steer(c, site(2), site(3), self);
    double push = c.fprec(static_cast<double>(ldf32(self + CharacterF::kStickMagnitude)) *
                          ldf32(self + CharacterF::kForwardPush));
    // This replaces the component instead of adding to it: magnitude 0.5 and factor 0.25 store
    // -0.125.
    stf32(self + A::kAccumAZ, static_cast<float>(-push));
    if (air_state_al(c, site(4), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self) ||
        air_state_al(c, site(5), guest_addr::Character_ReturnToDefaultState, self)) {
      // ended
    } else if (air_state_al(c, site(6), guest_addr::Character_TestMotionCondition, self, 0u)) {
      bool heavy = ld32(scene + CharacterFScene::kAnimationId) == A::kAnimHeavy;
      character_f_set_state(c, site(7), self, heavy ? A::kStateHeavyLanding : A::kStateLanding, 1, 0);
    } else {
      // A non-zero al holds back the fall animation even when the hand-over bit is set.
      c.vcall(site(8), self, CharacterF::kSlotWallContact, 0u, A::kWallHeight);
      if (c.al() == 0 && (ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0) {
        c.icall_this(site(9), guest_addr::Character_RequestAnimation, self, A::kAnimFall);
      }
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1231D0, CharacterF_LandingStateHandler) {
  namespace A = CharacterFAirStates;
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  uint32_t scene = ld32(self + CharacterF::kSceneObject);
  if (event == CharacterF::kEventEnter) {
    if (air_state_al(c, site(1), guest_addr::Character_TestMotionCondition, self, 0u)) {
      bool oriented = air_state_al(c, site(2), guest_addr::Character_TestModelFlags1Not8, self, 0u);
      // The second test is asked only when the first refuses. When both refuse, the plain effect
      // gets a rotation pointer of 0.
      if (!oriented) oriented = air_state_al(c, site(3), guest_addr::IsSceneState3Sub1, self);
      character_f_spawn(c, site(4), A::kSpawnType, oriented ? A::kEffectOriented : A::kEffectPlain,
                        scene + CharacterFScene::kPosition, oriented ? scene + CharacterFScene::kRotation : 0);
    }
    c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, CharacterF::kAction4);
    c.icall_this(site(6), guest_addr::Character_ConsumeAction, self, CharacterF::kAction0);
    // The bit and the event ID are written before the early exits below, so they stand even when
    // the entry ends there. ORing keeps the bits already set: 1 becomes 0x401.
    st32(self + CharacterF::kEventBits, ld32(self + CharacterF::kEventBits) | A::kEventLanded);
    st32(self + CharacterF::kLastEventId, A::kLandEventId);
    // A true result here or from the stop step ends the entry with the squash word unwritten and
    // no landing animation started.
    if (!air_state_al(c, site(7), guest_addr::Character_CheckStickToState16, self, 1u)) {
      c.icall_this(site(8), guest_addr::Character_StateStep10D3E0, self, A::kStopLimit);
      if (c.al() == 0) {
        uint32_t record = ld32(scene + CharacterFScene::kMotionRecord);
        double v = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FF594)) *
                           ldf32(record + CharacterFMotion::kVerticalSpeed));
        // The upper cut works on the double before it is stored, the lower one on the stored
        // float. With a factor of 0.5, a speed of 4 gives 2 and is cut to 1.
        if (v > static_cast<double>(ldf32(guest_data::FloatOne))) v = 1.0;
        stf32(self + A::kSquash, static_cast<float>(v));
        if (ldf32(self + A::kSquash) < ldf32(guest_data::FloatZero)) stf32(self + A::kSquash, 0.0f);
        double x = ldf32(self + A::kSquash);
        // Cubing keeps soft landings close to the base value: 0.5 adds 0.125, while 1 adds the
        // full 1.
        double cube = c.fprec(c.fprec(x * x) * x);
        stf32(self + A::kSquash, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A0)) + cube)));
        // The model entry receives the address of the word, not its value, so a later write to
        // this state-local word changes what the entry reads.
        c.icall_this(site(9), guest_addr::GameObject_SetModelEntryValue, self, self + A::kSquash, 0u);
        bool after_fall = ld32(scene + CharacterFScene::kAnimationId) == A::kAnimFall;
        c.icall_this(site(10), guest_addr::Character_RestartAnimation, self,
                     after_fall ? A::kAnimLandAfterFall : A::kAnimLand);
      }
    }
  } else if (event == CharacterF::kEventFrame) {
    // The hand-over bit takes the whole frame: state 1 is set without steering or trying the
    // exits.
    if ((ld32(self + CharacterF::kEventBits) & CharacterF::kEventHandOver) != 0) {
      character_f_set_state(c, site(11), self, 1, 0, 0);
    } else {
      character_f_steer(c, site(12), site(13), self);
      // The return is tried before the launch step here, the reverse of the airborne order. The
      // point test is reached only when all five earlier steps refuse.
      if (!air_state_al(c, site(14), guest_addr::Character_ReturnToDefaultState, self) &&
          !air_state_al(c, site(15), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self) &&
          !air_state_al(c, site(16), guest_addr::Character_CheckStickToState16, self, 1u) &&
          !air_state_al(c, site(17), guest_addr::Character_CheckState5Trigger, self, A::kState5Limit) &&
          !air_state_al(c, site(18), guest_addr::Character_TryAction0ToState8, self, 1u) &&
          air_state_al(c, site(19), guest_addr::Character_TestPoint10000010, self, 1u)) {
        character_f_set_state(c, site(20), self, A::kStatePoint, 0, 0);
      }
    }
  }
  c.ret(8);
}
