// Character B's strike state of animation 0x090000A1: the strike with its push and query window,
// the unsupported drift of 0x090000A2 and the recovery of 0x090000A3.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

inline constexpr uint32_t kAnimStrike = 0x090000A1u;
inline constexpr uint32_t kAnimDrift = 0x090000A2u;
inline constexpr uint32_t kAnimRecover = 0x090000A3u;

// Reads the answer of the last guest call from AL, so it must be used before another call replaces
// the register.
bool strike_al(GuestContext& c) { return c.al() != 0; }

// The drift of an unsupported frame: +1720 = 0.1 and accumulator A's z grows by
// factor x (+1712 x +1732).
void strike_drift(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self, uint32_t factor) {
  // The caller passes its own two call-site ids, since this helper serves two places in the state
  // and each guest call there has its own number.
  c.icall_this(ret1, guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  double speed = c.fprec(static_cast<double>(ldf32(self + CharacterBObject::kEasedSpeed)) *
                         ldf32(self + CharacterBObject::kFloat1732));
  float push = static_cast<float>(c.fprec(static_cast<double>(ldf32(factor)) * speed));
  c.icall_this(ret2, guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, push);
}

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x103270, CharacterB_AnimA1StrikeState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Fetched before the code is looked at, so the character's scene object pointer is read even for
  // codes that do nothing.
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimStrike);
    // The window starts closed. A value left over from an earlier strike would invert the toggling
    // below, so that the first event closed the window instead of opening it.
    st32(self + CharacterBStrike::kQueryWindow, 0);
    c.icall_this(site(2), guest_addr::Character_GetMinWeightAboveLimit, self);
    // The weight comes back on the x87 stack, so it has to be popped here, before any other call.
    float v = static_cast<float>(c.fprec_mul(c.fpop(), ldf32(guest_data::FloatTenth)));
    // Caps the speed word at 0.5 once v reaches FloatHalf. The comparison is false for NaN, which
    // is therefore stored as it is.
    if (!(v >= ldf32(guest_data::FloatHalf))) {
      stf32(self + CharacterBStick::kSpeedWord, v);
    } else {
      stf32(self + CharacterBStick::kSpeedWord, 0.5f);
    }
    c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, CharacterB::kAction4);
    // Entry passes 0 and the leave code passes 1 to the same call, so the two must stay paired.
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.ret(8);
    return;
  }
  if (code == 2) {
    c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    c.ret(8);
    return;
  }
  if (code != 0) {
    c.ret(8);
    return;
  }
  // Read once for the whole step: an animation requested further down doesn't change which branch
  // this call takes.
  uint32_t anim = ld32(scene + CharacterBStrike::kSceneAnimation);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  if (anim == kAnimStrike) {
    c.icall_this(site(6), guest_addr::Character_SetQueryMasks, self, CharacterBStrike::kQueryMaskA,
                 CharacterBStrike::kQueryMaskB);
    c.icall_this(site(7), guest_addr::Character_TestMotionCondition, self, 0u);
    // A true answer means the character is supported, so the strike pushes along its motion;
    // otherwise the frame only drifts.
    if (strike_al(c)) {
      GuestVec3 mv{self + CharacterB::kMotionVector};
      double x = mv.get(0), z = mv.get(2);
      // The length leaves out y, so vertical motion adds nothing to the push: x = 3 and z = 4 give
      // 5, whatever y is.
      double len = c.fprec_sqrt(c.fprec(c.fprec(x * x) + c.fprec(z * z)));
      float p = static_cast<float>(c.fprec(c.fprec(len * ldf32(self + CharacterBFrame::kFrameScale)) *
                                           ldf32(guest_data::Float_30E270)));
      // The push is handed over with its sign turned, along negative z.
      c.icall_this(site(8), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -p);
      // The effect object is created only while the push exceeds a small threshold, so a nearly
      // still strike spawns none. The position is passed as raw words, which keeps its float bits
      // intact.
      if (p > ldf32(guest_data::FloatHundredth)) {
        GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
        c.icall_cdecl(site(9), guest_addr::CreateTypedObject, CharacterBStrike::kSpawnId,
                      CharacterBStrike::kSpawnType, ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)),
                      ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
      }
      c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    } else {
      strike_drift(c, site(11), site(12), self, guest_data::DriftFactorAnimA1);
    }
    if ((ld32(self + CharacterBObject::kEventBits) & 1u) != 0) {
      // The condition is asked again instead of reusing the answer from above, as other calls have
      // run in between.
      c.icall_this(site(13), guest_addr::Character_TestMotionCondition, self, 0u);
      if (strike_al(c)) {
        c.icall_this(site(14), guest_addr::Character_ConsumeAction, self, CharacterB::kAction4);
        c.icall_this(site(15), guest_addr::Character_CheckStickToState16, self, 1u);
        if (!strike_al(c)) c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self, 10u, 0u, 0u);
        // Returns before the window handling, so no query runs once the strike has ended on
        // support.
        c.ret(8);
        return;
      }
      c.icall_this(site(17), guest_addr::Character_ConsumeAction, self, CharacterB::kAction4);
      // There is no return here: the drift animation is requested, yet the window handling below
      // still runs for this step.
      c.icall_this(site(18), guest_addr::Character_RequestAnimation, self, kAnimDrift);
    }
    if ((ld32(self + CharacterBObject::kEventBits) & CharacterBStrike::kEventWindow) != 0) {
      // Looks at the window before it is toggled, so a positive motion speed is zeroed only when
      // the event opens the window and not when it closes it.
      if (ld32(self + CharacterBStrike::kQueryWindow) == 0 &&
          ldf32(record + CharacterBStrike::kMotionSpeed124) > ldf32(guest_data::FloatZero)) {
        stf32(record + CharacterBStrike::kMotionSpeed124, 0.0f);
      }
      // The same event opens and closes the window: 0 becomes 1 at the first and 0 again at the
      // second.
      st32(self + CharacterBStrike::kQueryWindow, ld32(self + CharacterBStrike::kQueryWindow) ^ 1u);
    }
    // Tested after the toggle, so the step that opens the window already queries and the step that
    // closes it doesn't.
    if (ld32(self + CharacterBStrike::kQueryWindow) != 0) {
      c.icall_this(site(19), guest_addr::Character_QueryObjectsAndReact, self);
      // Rumble and sound depend on the result word that is read after the query, so the query has
      // to come first.
      if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
        c.icall_this(site(20), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                     static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterBStrike::kRumbleStrength,
                     CharacterBStrike::kRumbleFrames);
        c.icall_cdecl(site(21), guest_addr::Sound_StartAtObject, CharacterBStrike::kHitSound, scene);
      }
      // Requested on every step with the window open, whether or not anything was hit.
      stf32(self + CharacterBFrame::kEmitterRequest1, 1.0f);
    }
  } else if (anim == kAnimDrift) {
    c.icall_this(site(22), guest_addr::Character_TestMotionCondition, self, 0u);
    if (!strike_al(c)) {
      // While still unsupported, a press of action 4 leads to state 80; without one the drift goes
      // on, with a different factor from the strike's.
      c.icall_this(site(23), guest_addr::Character_WasActionPressed, self, CharacterB::kAction4);
      if (strike_al(c)) {
        c.icall_this(site(24), guest_addr::Character_SetBehaviourState, self, 80u, 1u, 0u);
      } else {
        strike_drift(c, site(25), site(26), self, guest_data::Float_31C9CC);
      }
    } else {
      c.icall_this(site(27), guest_addr::Character_SetModelFlag, self, 1u, 0u);
      // The action is consumed on regaining support, before the checks that choose the next state.
      c.icall_this(site(28), guest_addr::Character_ConsumeAction, self, CharacterB::kAction4);
      c.icall_this(site(29), guest_addr::Character_CheckStickToState16, self, 1u);
      if (!strike_al(c)) {
        c.icall_this(site(30), guest_addr::Character_StateStep10D3E0, self, 0.22f);
        // State 10 is the last resort, set only when both the stick check and the state step have
        // answered false.
        if (!strike_al(c)) c.icall_this(site(31), guest_addr::Character_SetBehaviourState, self, 10u, 0u, 0u);
      }
    }
  } else if (anim == kAnimRecover) {
    // The end event goes straight to state 1 and returns, so none of the follow-up checks can
    // replace it.
    if ((ld32(self + CharacterBObject::kEventBits) & 1u) != 0) {
      c.icall_this(site(32), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      c.ret(8);
      return;
    }
    // From here the first true answer wins and skips the rest, which makes the order of the checks
    // their priority.
    bool acted = false;
    c.icall_this(site(33), guest_addr::Character_ReturnToDefaultState, self);
    acted = strike_al(c);
    if (!acted) {
      c.icall_this(site(34), guest_addr::Character_ApplyQueuedBehaviourState, self);
      acted = strike_al(c);
    }
    if (!acted) {
      c.icall_this(site(35), guest_addr::Character_CheckStickToState16, self, 1u);
      acted = strike_al(c);
    }
    if (!acted) {
      c.icall_this(site(36), guest_addr::Character_CheckState5Trigger, self, 10u);
      acted = strike_al(c);
    }
    if (!acted) {
      c.icall_this(site(37), guest_addr::Character_TryAction0ToState8, self, 1u);
      acted = strike_al(c);
    }
    if (!acted) {
      c.icall_this(site(38), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
      // Unlike the earlier checks, this one needs the state change made here. Its answer is still
      // kept in acted, because the last line depends on it.
      acted = strike_al(c);
      if (acted) c.icall_this(site(39), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
    }
    // The model flag is set only if the recovery continues, so it isn't touched once a check has
    // answered true.
    if (!acted) c.icall_this(site(40), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  }
  c.ret(8);
}
