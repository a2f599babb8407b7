// Character B's action-1 combo state: a chain of strikes with decaying forward speed, a query
// window that gives hit feedback and a follow-up, a chain on a second action-1 press, and the
// ways out when the animations end.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace K = CharacterBCombo;

// The strike steps for one frame. It holds no combo state of its own: progress, speed and events
// live in guest memory, so they last between frames and are read again after calls that may change
// them. The `at` arguments are call site numbers, and a helper takes consecutive ones: miss(34)
// uses 34, 35 and 36. A new call must not reuse a number from such a run.
struct Combo {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;
  uint32_t scene;

  uint32_t progress() const { return ld32(self + K::kProgress); }
  void set_progress(uint32_t v) const { st32(self + K::kProgress, v); }
  uint32_t events() const { return ld32(self + CharacterBObject::kEventBits); }

  // Decays the speed and moves the character forward by it. `factor` is the guest address of the
  // multiplier, not its value: speed 1.0 with 0.5 stored there gives 0.5. The result is stored
  // before the call, and spawn_test, which follows in the strikes, adds this decayed value.
  void speed_step(int at, uint32_t factor) {
    float v = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + K::kSpeed)) * ldf32(factor)));
    stf32(self + K::kSpeed, v);
    c.icall_this(site(at), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, v);
  }
  // Creates the strike object at the scene position while forward value plus speed is below the
  // limit: with a limit of 1, 0.25 + 0.5 spawns and 2.0 + 0 does not. Without the motion test,
  // site `at` stays unused and the spawn still takes `at + 1`.
  void spawn_test(int at, bool with_motion) {
    double sum = c.fprec(static_cast<double>(ldf32(self + K::kForward)) + ldf32(self + K::kSpeed));
    // Written as a negated less-than so that a NaN sum also returns without spawning.
    if (!(sum < static_cast<double>(ldf32(guest_data::Float_31C9D0)))) return;
    if (with_motion) {
      c.icall_this(site(at), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() == 0) return;
    }
    // The four position words are passed as raw bits, so no float conversion touches them.
    GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
    c.icall_cdecl(site(at + 1), guest_addr::CreateTypedObject, CharacterBStrike::kSpawnId, CharacterBStrike::kSpawnType,
                  ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)), ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
  }
  void rumble(int at) {
    c.icall_this(site(at), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterBStrike::kRumbleStrength,
                 CharacterBStrike::kRumbleFrames);
  }
  void sound(int at) { c.icall_cdecl(site(at), guest_addr::Sound_StartAtObject, CharacterBStrike::kHitSound, scene); }
  // Moves on to the follow-up animation. Bit 0 of kLastStrike starts clear for last_strike, and
  // the speed is rebuilt from the forward value, replacing what speed_step left this frame: 2 with
  // a stored rate value of 0.5 gives 4.
  void follow_up(int at) {
    c.icall_this(site(at), guest_addr::Character_RequestAnimation, self, K::kAnimFollow);
    st32(self + K::kLastStrike, 0);
    stf32(self + K::kSpeed, static_cast<float>(c.fprec_div(ldf32(self + K::kForward),
                                                           ldf32(guest_data::BaseOverFrameRate))));
  }
  // A query without a hit is not yet a miss: the rumble and the miss animation need the motion dot
  // test to pass as well. Otherwise the strike goes on and is queried again in a later frame.
  void miss(int at) {
    c.icall_this(site(at), guest_addr::CharacterB_TestMotionDotBelow, self, 0.0f);
    if (c.al() != 0) {
      rumble(at + 1);
      c.icall_this(site(at + 2), guest_addr::Character_RequestAnimation, self, K::kAnimMiss);
    }
  }
  // Requests the emitter while the toggle bit is set. With the bit clear the field is left as it
  // is, not zeroed.
  void window_mark() {
    if ((progress() & K::kToggle) != 0) stf32(self + CharacterBFrame::kEmitterRequest2, 1.0f);
  }
  // True means the stick check has taken over, and callers then skip their own state change or
  // animation request.
  bool stick16(int at) {
    c.icall_this(site(at), guest_addr::Character_CheckStickToState16, self, 1u);
    return c.al() != 0;
  }
  // Common ending: drop the pending action, give the stick its chance, and go to state 1 if it
  // declines.
  void end_tail(int at) {
    c.icall_this(site(at), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
    if (!stick16(at + 1)) c.icall_this(site(at + 2), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  }
  // Just the low byte of the result counts; the upper bits of eax are ignored.
  bool test(int at, uint32_t fn) {
    c.icall_this(site(at), fn, self);
    return c.al() != 0;
  }
  bool test1(int at, uint32_t fn, uint32_t arg) {
    c.icall_this(site(at), fn, self, arg);
    return c.al() != 0;
  }

  // The first strike; entered at the query-mask step by the second of its two case addresses.
  void first_strike(bool from_top) {
    // This sees the toggle as the previous frame left it, since the toggle event of this frame is
    // applied further down. While it is set, the motion record behind kLinkB is held: bit 0 raised
    // and its float zeroed. The link must point at a record here.
    if (from_top && (progress() & K::kToggle) != 0) {
      uint32_t record = ld32(scene + SceneObject::kLinkB);
      st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 1u);
      stf32(record + CharacterBFrame::kMotionFloat124, 0.0f);
    }
    c.icall_this(site(20), guest_addr::Character_SetQueryMasks, self, 4u, 256u);
    speed_step(21, guest_data::Float_30E270);
    spawn_test(22, true);
    uint32_t e = events();
    // The window bit stays set until the state is entered again, so the query below runs in later
    // frames too, not just in the one that carries the event.
    if ((e & K::kEventWindow) != 0) {
      c.icall_this(site(24), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      set_progress(progress() | K::kWindow);
      stf32(self + CharacterBObject::kSpeedResponse, 1.0f);
      stf32(self + CharacterBObject::kSpeedTarget, 1.0f);
    }
    // Exclusive or, so one event turns the marking on and the next turns it off.
    if ((e & K::kEventToggle) != 0) set_progress(progress() ^ K::kToggle);
    // Remembered in progress because the press may come many frames before the animation ends.
    // Tested ahead of the end check, so a press in the very last frame still counts.
    if (test1(25, guest_addr::Character_WasActionPressed, 1u)) set_progress(progress() | K::kPressedFirst);
    if ((events() & K::kEventEnded) != 0) {
      c.icall_this(site(26), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      // A remembered press wins over the stick, and the follow-up is the fallback when neither
      // applies.
      if ((progress() & K::kPressedFirst) != 0) {
        c.icall_this(site(27), guest_addr::Character_RequestAnimation, self, K::kAnimChain);
      } else if (!stick16(28)) {
        follow_up(29);
      }
      // The ending frame makes no query and sets no window mark.
      return;
    }
    // A hit goes to the follow-up at once instead of waiting for the animation to end. The hit bit
    // is kept for last_strike, which allows the chain only while it is set.
    if ((progress() & K::kWindow) != 0) {
      c.icall_this(site(30), guest_addr::Character_QueryObjectsAndReact, self);
      if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
        rumble(31);
        sound(32);
        set_progress(progress() | K::kHit);
        follow_up(33);
      } else {
        miss(34);
      }
    }
    window_mark();
  }

  // When the animation ends, the stick check comes first and state 46 is the fallback. Before
  // that, the default return is tried first, and the queued state is applied only if it declines.
  void after_follow_up() {
    if ((events() & K::kEventEnded) != 0) {
      c.icall_this(site(40), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      if (!stick16(41)) {
        st32(self + K::kExitValue, 0);
        c.icall_this(site(42), guest_addr::Character_SetBehaviourState, self, 46u, 0u, 0u);
      }
    } else if (!test(43, guest_addr::Character_ReturnToDefaultState)) {
      c.icall_this(site(44), guest_addr::Character_ApplyQueuedBehaviourState, self);
    }
  }

  // Order matters throughout: events update the bits, then the chain is tried, then the end of the
  // animation, then the early ways out. The first one that applies finishes the frame.
  void last_strike() {
    speed_step(50, guest_data::Float_2F0AF0);
    spawn_test(51, false);
    uint32_t e = events();
    if ((e & K::kEventToggle) != 0) st32(self + K::kLastStrike, ld32(self + K::kLastStrike) | 1u);
    // Done before the chain test, so a press in the frame that clears the hit no longer chains.
    if ((e & K::kEventClearHit) != 0) {
      set_progress(progress() & ~K::kHit);
      st32(self + K::kExitValue, 0);
    }
    // The press is asked for here only after a hit. Without one it is left to the later test,
    // which leads to state 81 instead of the chain.
    if ((progress() & K::kHit) != 0 && test1(53, guest_addr::Character_WasActionPressed, 1u)) {
      c.icall_this(site(54), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      c.icall_this(site(55), guest_addr::Character_RequestAnimation, self, K::kAnimChain);
      return;
    }
    if ((events() & K::kEventEnded) != 0) {
      c.icall_this(site(56), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      if (!stick16(57)) {
        if ((progress() & K::kHit) != 0) st32(self + K::kExitValue, 0);
        c.icall_this(site(58), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      }
      return;
    }
    // From here on the animation is still playing. The calls are listed by priority, and a true
    // answer means that the call has dealt with the frame.
    if (test(59, guest_addr::Character_ReturnToDefaultState)) return;
    if (test(60, guest_addr::Character_ApplyQueuedBehaviourState)) return;
    if (test1(61, guest_addr::Character_CheckState5Trigger, 10u)) return;
    if (test1(62, guest_addr::Character_TryAction0ToState8, 1u)) return;
    c.icall_this(site(63), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
    if (c.al() != 0) {
      c.icall_this(site(64), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
      return;
    }
    if (test1(65, guest_addr::Character_WasActionPressed, 1u)) {
      c.icall_this(site(66), guest_addr::Character_SetBehaviourState, self, 81u, 1u, 0u);
      return;
    }
    // After a hit the stick must not break off the strike, as the chain is still open to a press.
    if ((progress() & K::kHit) != 0) return;
    stick16(67);
  }

  // Queries before looking at the end event, so the last frame can still hit. A hit gives feedback
  // but changes neither progress nor the animation.
  void follow_query() {
    c.icall_this(site(70), guest_addr::Character_SetQueryMasks, self, 5u, 256u);
    c.icall_this(site(71), guest_addr::Character_QueryObjectsAndReact, self);
    if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
      rumble(72);
      sound(73);
    }
    if ((events() & K::kEventEnded) != 0) end_tail(74);
  }

  // Unlike the first strike, this one queries without needing the window bit. Its end test comes
  // before the query, so the last frame cannot hit.
  void second_strike() {
    c.icall_this(site(80), guest_addr::Character_SetQueryMasks, self, 4u, 256u);
    stf32(self + CharacterBFrame::kEmitterRequest1, 1.0f);
    speed_step(81, guest_data::Float_30E270);
    spawn_test(82, true);
    if (test1(84, guest_addr::Character_WasActionPressed, 1u)) set_progress(progress() | K::kPressedSecond);
    if ((events() & K::kEventEnded) != 0) {
      end_tail(85);
      return;
    }
    c.icall_this(site(88), guest_addr::Character_QueryObjectsAndReact, self);
    if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
      rumble(89);
      set_progress(progress() | K::kHit);
      // The follow-up is requested before the sound here, the reverse of the first strike, and the
      // tests check this order.
      follow_up(90);
      sound(91);
    } else {
      miss(92);
    }
    window_mark();
  }
};

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x104860, CharacterB_Action1ComboState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_FindFacedFlaggedObject, self, 5.0f, 0.6f);
    uint32_t object = c.g_eax;
    uint32_t anim = K::kAnimOpen;
    if (object != 0) {
      c.icall_this(site(2), guest_addr::GameObject_QueryValue836, object);
      // The result is popped once into v, as it is needed for two comparisons. With limits 3 and
      // 4: below 3 is near, 3 up to but not including 4 is the plain opening, and 4 or more is
      // far. With no object the plain opening stays.
      double v = c.fpop();
      if (v < static_cast<double>(ldf32(guest_data::FloatThree))) {
        anim = K::kAnimOpenNear;
      } else if (v < static_cast<double>(ldf32(guest_data::FloatFour))) {
        anim = K::kAnimOpen;
      } else {
        anim = K::kAnimOpenFar;
      }
    }
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, anim);
    c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
    st32(self + K::kProgress, 0);
    stf32(self + K::kSpeed, 0.0f);
    // Speed is carried over only when the history entry equals kStateCarry: a forward value of
    // 0.75 with a rate value of 0.5 gives 1.5. From any other state the combo starts at 0.
    c.icall_this(site(5), guest_addr::Character_GetStateHistory, self, 0u);
    if (c.g_eax == K::kStateCarry) {
      stf32(self + K::kSpeed, static_cast<float>(c.fprec_div(ldf32(self + K::kForward),
                                                              ldf32(guest_data::BaseOverFrameRate))));
    }
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.icall_this(site(7), guest_addr::SetProgressFlag, guest_data::ProgressFlags, K::kProgressFlag);
  } else if (code == 2) {
    c.icall_this(site(8), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
    // Sets to 1 the flag argument that the enter code passes as 0.
    c.icall_this(site(9), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (code == 0) {
    c.icall_this(site(10), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(11), guest_addr::CharacterB_StickMoveStep, self, 0.1f, 0.06283186f, 0.20943952f, 0u);
    c.icall_this(site(12), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
    c.icall_this(site(13), guest_addr::CharacterB_IsDropAhead, self);
    // A drop ahead clears the motion before the strike runs, so speed_step multiplies zero and
    // adds no forward motion. At the offsets the tests use, the forward value is the third of the
    // four cleared words, so spawn_test also starts from zero.
    if (c.al() != 0) {
      guest_fill32(self + K::kMotionOffset, 0, 4);
      stf32(self + K::kSpeed, 0.0f);
    }
    // Unsigned, so an animation below the first wraps to a huge index and one comparison rejects
    // both sides. The steps above have already run by then.
    uint32_t i = ld32(scene + CharacterBStrike::kSceneAnimation) - K::kFirstAnimation;
    if (i >= K::kCases) {
      c.ret(8);
      return;
    }
    // Two lookups: the byte table maps the animation to a case number, which picks a guest
    // address. Subtracting the function's own address gives the offset that the kCase labels use:
    // 0x1049CB - 0x104860 = 0x16B.
    uint32_t b = ld8(guest_data::CharacterB_Action1ComboState_CaseIndex + i);
    uint32_t target = ld32(guest_data::CharacterB_Action1ComboState_JumpTable + 4 * b);
    uint32_t body = target - guest_addr::CharacterB_Action1ComboState;
    Combo combo{c, site, self, scene};
    switch (body) {
      case K::kCaseFirst:
        combo.first_strike(true);
        break;
      case K::kCaseFirstQuery:
        combo.first_strike(false);
        break;
      case K::kCaseAfter:
        combo.after_follow_up();
        break;
      case K::kCaseLast:
        combo.last_strike();
        break;
      case K::kCaseFollowQuery:
        combo.follow_query();
        break;
      case K::kCaseSecond:
        combo.second_strike();
        break;
      case K::kCaseNone:
        break;
      default:
        // A case address the handler does not hold: the runtime's indirect path.
        c.ijump(target, 8);
        // Skips the c.ret(8) below, since the 8 argument bytes were handed to ijump.
        return;
    }
  }
  c.ret(8);
}
