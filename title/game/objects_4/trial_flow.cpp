// The trial object's run: the screen timer and the first stage, the per-frame update, the state
// machine that drives the screen through start, end and result, the ways a running trial ends or
// is left, the leave routine that restores the progress record, and the best-value table.
#include "title/game/objects_4/trial_object.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/small_object.h"
#include "title/game/global_setup/ramp.h"
#include "title/game/objects_4/trial_stages.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace TrialFlow {
// Multiplied by BaseRate to compare with the timer in ticks: at a rate of 60 the cap would be 1800
// * 60 = 108,000.
inline constexpr uint32_t kCapSeconds = 1800;        // the screen timer stops the trial at 30 minutes
inline constexpr uint32_t kCapText = 0x28000747;
inline constexpr uint32_t kNewBestText = 0x280004ED;
inline constexpr uint32_t kNoBestText = 0x280004EE;
inline constexpr uint32_t kStartFlags = 0x80;
inline constexpr uint32_t kResultFlags = 0;
inline constexpr uint32_t kQuestionFlags = 0x40;
inline constexpr float kShownValue = 100.0f;
inline constexpr uint32_t kSpawnFlags = 0x80;
inline constexpr float kSpawnScale = 1.0f;
inline constexpr uint32_t kProgressModeRemembered = 4;  // progress record +280
inline constexpr uint32_t kSlotCharacterBusy = 126;     // of the active character
inline constexpr uint32_t kSlotCharacterFree = 127;
inline constexpr uint32_t kTransitionDone = 0x2;        // SmallObject flags +148
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
inline constexpr uint32_t kNoRecordWord = 0xFFFFFFFFu;
inline constexpr float kOverlayRate = 0.05f;
}  // namespace TrialFlow

// The bodies of the state machine's jump table.
namespace TrialStepBody {
// The jump table in guest memory holds code addresses, so the switch in TrialObject_StepState
// compares addresses within that routine and not state numbers.
constexpr uint32_t kStart = guest_addr::TrialObject_StepState + 0x86;
constexpr uint32_t kStarting = guest_addr::TrialObject_StepState + 0xE7;
constexpr uint32_t kFinal = guest_addr::TrialObject_StepState + 0x153;
constexpr uint32_t kFinalChoice = guest_addr::TrialObject_StepState + 0x1B4;
constexpr uint32_t kResult = guest_addr::TrialObject_StepState + 0x1F6;
constexpr uint32_t kResultWait = guest_addr::TrialObject_StepState + 0x2B0;
constexpr uint32_t kLeave = guest_addr::TrialObject_StepState + 0x329;
constexpr uint32_t kRunning = guest_addr::TrialObject_StepState + 0x332;
constexpr uint32_t kIdle = guest_addr::TrialObject_StepState + 0x345;
}  // namespace TrialStepBody

namespace TO = TrialObject;
namespace TFL = TrialFlow;
namespace TSO = TrialScreenObject;
namespace GPR = GameProgressRecord;

// Zero means there is no in-game screen; StepState and Leave test for that before they use it.
uint32_t trial_flow_screen() { return ld32(guest_data::GameStateInGameScreen); }

// This mode asks a question in place of showing the tally, lets a discarding exit keep the result
// flag, and makes RecordBest capture the save.
bool trial_flow_alt_mode() { return (ld32(guest_data::GameStateFlags) & TO::kModeAlt) != 0; }

// Begin and the two result bodies treat a trial with this exact count like the alternative mode.
bool trial_flow_all_records(uint32_t self) {
  return static_cast<int32_t>(ld32(self + TO::kAppliedRecords)) == TO::kMostRecords;
}

uint32_t trial_flow_record_word(uint32_t self) {
  return ld32(ld32(self + SmallObject::kRecord) + SmallObjectRecordWords::kWord0);
}

// Element operation 1 on all elements, all shown, element 0 hidden.
void trial_flow_show_elements(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t ret3, uint32_t screen) {
  // The call for element 0 has to come last, since the one for all elements would overwrite its
  // setting.
  c.icall_this(ret1, guest_addr::ScreenGroup_ApplyOp1, screen, TFL::kAllElements);
  c.icall_this(ret2, guest_addr::ScreenGroup_SetHeldBack, screen, TFL::kAllElements, 1u);
  c.icall_this(ret3, guest_addr::ScreenGroup_SetHeldBack, screen, TSO::kFirstElement, 0u);
}

// The spawn of an ending: the type at the global vector, both as position and orientation.
void trial_flow_spawn_ending(GuestContext& c, uint32_t ret, uint32_t self, uint32_t type) {
  uint32_t v = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, ld32(self + SmallObject::kPackageKey), type, ld32(v + Vec4::kX),
                ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                ld32(v + Vec4::kZ), ld32(v + Vec4::kW), TFL::kSpawnFlags, TFL::kSpawnScale);
}

// The plain ends: text, stop, state 4, the counter taken from the progress record, the spawn.
void trial_flow_end_plain(GuestContext& c, GuestSite site, uint32_t self, uint32_t text, uint32_t spawn) {
  // The kFinal body later passes this text to the question on the screen.
  st32(self + TO::kEndText, text);
  // The stop slot runs while the state is still the running one, so an override that reads the
  // state sees the trial it is stopping.
  c.vcall(site(1), self, TO::kSlotStop);
  st32(self + TO::kState, TO::kStatePlainEnd);
  // A negative counter means that nothing is counted, and it stays as it is. With a balance of 35,
  // a counter of 0 becomes 35 and one of -1 remains -1.
  if (static_cast<int32_t>(ld32(self + TO::kCounter)) >= 0) {
    st32(self + TO::kCounter, ld32(guest_data::GameProgressRecord + GPR::kBalance));
  }
  if (spawn != TO::kNone) trial_flow_spawn_ending(c, site(2), self, spawn);
}

}  // namespace

// Starts the screen timer (down from the limit, or up from the remembered time when the trial has
// none) and the first stage.
GUEST_FUNCTION(0x62920, TrialObject_Begin) {
  uint32_t self = c.g_ecx;
  uint32_t screen = trial_flow_screen();
  // For a trial with a limit this is the starting time. Without a limit it passes 0, which the
  // remembered time below may replace.
  c.icall_this(site(1), guest_addr::ScreenObject_SetScaledFloat568, screen, ld32(self + TO::kTimeLimit));
  c.icall_this(site(2), guest_addr::ScreenGroup_SelectElement, screen, TSO::kTimerElement);
  if (trial_flow_alt_mode() || trial_flow_all_records(self)) st8(screen + TSO::kSuppress, 1);
  // A resumed time needs all three: a remembered record, a real time with it, and no limit. A
  // trial with a limit always starts again from the full limit.
  if (ld32(self + TO::kRememberedRecord) != TO::kNone && ldf32(self + TO::kRememberedTime) != TO::kNoTime &&
      ld32(self + TO::kTimeLimit) == 0) {
    double ticks = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
    // The remembered time is in ticks and the setter takes seconds: 1800 ticks at a rate of 60
    // give 30.
    float seconds = static_cast<float>(c.fprec_div(ldf32(self + TO::kRememberedTime), ticks));
    c.icall_this(site(3), guest_addr::ScreenObject_SetScaledFloat568B, screen, seconds);
  }
  // The last argument is 0 for a stage entered afresh; SmallObject_StartWithId passes 1 when a
  // waiting stage's countdown has run.
  c.icall_this(site(4), guest_addr::TrialObject_StartStage, self, ld32(self + TrialStages::kCurrent), 0u);
  c.ret(0);
}

// Per frame: the screen timer, the time cap and the stages.
GUEST_FUNCTION(0x629C0, SmallObject_StartWithId) {
  uint32_t self = c.g_ecx;
  uint32_t screen = trial_flow_screen();
  // A held timer only stops counting; the cap test and the stages below still run.
  if (ld8(self + TO::kTimerHeld) == 0) {
    // 0xFFFFFFFF is -1 as a signed step, so a trial with a limit counts down and one without
    // counts up.
    uint32_t direction = ld32(self + TO::kTimeLimit) != 0 ? 0xFFFFFFFFu : 1u;
    c.icall_this(site(1), guest_addr::ScreenGroup_TickTimer, screen, direction);
  }
  double cap = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate) * TFL::kCapSeconds);
  double timer = ldf32(screen + TSO::kTimer);
  // Reaching the cap exactly is enough. The branch is taken on every frame on which the timer
  // stands there, but the End routines act only in the running state, so a repeated call to them
  // changes nothing.
  if (cap <= timer) {
    c.vcall(site(2), self, TO::kSlotTimeCap);
    c.icall_this(site(3), guest_addr::SmallObject_SetRecordWords, self, TFL::kNoRecordWord, 0u);
    // Stored after the slot call, because a plain end reached through that slot writes its own
    // text to the same field.
    st32(self + TO::kEndText, TFL::kCapText);
  }
  c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + TrialStages::kTimer);
  // Stage work waits for the countdown to answer non-zero; on other frames the current stage is
  // left as it is.
  if (c.al() != 0) {
    if (ld8(self + TrialStages::kWaiting) != 0) {
      // A waiting stage is begun with the same index and does not count as cleared, so kCurrent
      // does not move here.
      c.icall_this(site(5), guest_addr::TrialObject_StartStage, self, ld32(self + TrialStages::kCurrent), 1u);
    } else {
      c.icall_this(site(6), guest_addr::TrialObject_IsStageCleared, self);
      if (c.al() != 0) {
        uint32_t next = ld32(self + TrialStages::kCurrent) + 1;
        // The index is stored before the stage starts, so the object and the argument agree: after
        // stage 0 is cleared, both are 1.
        st32(self + TrialStages::kCurrent, next);
        c.icall_this(site(7), guest_addr::TrialObject_StartStage, self, next, 0u);
      }
    }
  }
  c.ret(0);
}

// The state machine over +296; the active character is told when the state changes (busy while
// the trial shows its screens, free once it runs or closes).
GUEST_FUNCTION(0x62A90, TrialObject_StepState) {
  uint32_t self = c.g_ecx;
  // Kept for the comparison at the end, which also notices a state changed inside a slot or by an
  // exit routine called from a body.
  uint32_t old = ld32(self + TO::kState);
  // The bodies that begin the run or move to the closing state set this to false; a state change
  // by any other path reports the character as busy.
  bool busy = true;
  uint32_t screen = trial_flow_screen();
  uint32_t record_word = trial_flow_record_word(self);
  // Takes a snapshot when the record word has changed or a refresh was asked for. Storing the word
  // and clearing the byte below keeps it from being taken again on the next frame.
  if (ld32(self + TO::kRememberedRecord) != record_word || ld8(self + TO::kRefresh) != 0) {
    // Without a screen object there is no timer to remember.
    if (screen != 0) {
      st32(self + TO::kRememberedTime, ld32(screen + TSO::kTimer));
    } else {
      // Begin recognises this marker and then does not resume a time.
      stf32(self + TO::kRememberedTime, TO::kNoTime);
    }
    st32(self + TO::kRememberedLive, ld32(self + TO::kLiveValue));
    st32(self + TO::kRememberedRecord, record_word);
    st8(self + TO::kRefresh, 0);
    if (ld32(guest_data::GameProgressRecord + GPR::kWord280) == TFL::kProgressModeRemembered) {
      // The halfword is widened with its sign, so 0xFFFF is remembered as 0xFFFFFFFF and not as
      // 65535.
      st32(self + TO::kRememberedProgress,
           static_cast<uint32_t>(static_cast<int32_t>(lds16(guest_data::GameProgressRecord + GPR::kHalf84))));
    }
  }
  uint32_t state = ld32(self + TO::kState);
  // The comparison is unsigned, so a negative state is also rejected and the table is not read out
  // of its range. Without a screen the state stands still.
  if (screen != 0 && state < TO::kStates) {
    // One 4-byte address per state: state 3 reads the word at +12.
    uint32_t body = ld32(guest_data::TrialObject_StepState_JumpTable + 4 * state);
    switch (body) {
      case TrialStepBody::kStart:
        c.icall_this(site(1), guest_addr::ScreenGroup_ShowTextFlags, screen, ld32(self + TO::kTextStart),
                     TFL::kShownValue, TFL::kStartFlags);
        c.icall_cdecl(site(2), guest_addr::TimerPopup_StartMode0, ld32(self + TO::kTimeLimit));
        st32(self + TO::kState, TO::kStateStarting);
        trial_flow_show_elements(c, site(3), site(4), site(5), screen);
        break;
      case TrialStepBody::kStarting:
        // Repeated on each frame until the screen's mode has ended, and undone just below when the
        // run begins.
        trial_flow_show_elements(c, site(6), site(7), site(8), screen);
        c.icall_this(site(9), guest_addr::ScreenObject_IsModeActive, screen);
        if (c.al() == 0) {
          c.icall_this(site(10), guest_addr::ScreenGroup_SetHeldBack, screen, TFL::kAllElements, 0u);
          c.icall_cdecl(site(11), guest_addr::TimerPopup_Halt);
          // The state is set before the started slot is called, so an end triggered from that slot
          // passes the running check and its new state is not overwritten.
          st32(self + TO::kState, TO::kStateRunning);
          busy = false;
          c.vcall(site(12), self, TO::kSlotStarted);
        }
        break;
      case TrialStepBody::kFinal:
        c.icall_this(site(13), guest_addr::ScreenGroup_AskQuestion, screen, ld32(self + TO::kEndText),
                     TFL::kQuestionFlags);
        // If the question is not accepted the state does not change, and the same body asks again
        // on the next frame.
        if (c.al() != 0) {
          trial_flow_show_elements(c, site(14), site(15), site(16), screen);
          c.icall_cdecl(site(17), guest_addr::TimerPopup_StartMode1, ld32(self + TO::kTimeLimit));
          st32(self + TO::kState, TO::kStateFinal);
        }
        break;
      case TrialStepBody::kFinalChoice: {
        // The callee writes the choice through a guest address, so it needs a slot in guest memory
        // and not a host variable.
        GuestLocal choice(c, 4);
        st8(choice.addr(), 0);
        c.icall_this(site(18), guest_addr::ScreenObject_UpdateMember396, screen, choice.addr());
        // A zero in AL means there is no answer yet; the elements, the popup and the state then
        // stay as they are.
        if (c.al() != 0) {
          c.icall_this(site(19), guest_addr::ScreenGroup_SetHeldBack, screen, TFL::kAllElements, 0u);
          c.icall_cdecl(site(20), guest_addr::TimerPopup_Halt);
          // Choice 0 closes the trial. Any other choice goes to the progress exit with discard 0,
          // which can keep the counter and the node data.
          if (ld8(choice.addr()) == 0) {
            st32(self + TO::kState, TO::kStateClosing);
            busy = false;
          } else {
            c.icall_this(site(21), guest_addr::TrialObject_ExitToProgress, self, 0u);
          }
        }
        break;
      }
      case TrialStepBody::kResult:
        // Runs before the text is chosen, so a new best recorded by this slot already shows in
        // kNewBest.
        c.vcall(site(22), self, TO::kSlotResult);
        c.icall_cdecl(site(23), guest_addr::TimerPopup_StartMode1, ld32(self + TO::kTimeLimit));
        trial_flow_show_elements(c, site(24), site(25), site(26), screen);
        if (trial_flow_alt_mode() || trial_flow_all_records(self)) {
          uint32_t text = ld8(self + TO::kNewBest) != 0 ? TFL::kNewBestText : TFL::kNoBestText;
          c.icall_this(site(27), guest_addr::ScreenGroup_AskQuestion, screen, text, TFL::kQuestionFlags);
        } else {
          c.icall_this(site(28), guest_addr::ScreenGroup_ShowTextFlags, screen, ld32(self + TO::kTextTally),
                       TFL::kShownValue, TFL::kResultFlags);
        }
        st32(self + TO::kState, TO::kStateResult);
        break;
      case TrialStepBody::kResultWait:
        // Has to be the same test as in kResult: the tally text ends by itself when the screen's
        // mode does, whereas the question needs an answer.
        if (!trial_flow_alt_mode() && !trial_flow_all_records(self)) {
          c.icall_this(site(29), guest_addr::ScreenObject_IsModeActive, screen);
          if (c.al() == 0) {
            c.icall_this(site(30), guest_addr::ScreenGroup_SetHeldBack, screen, TFL::kAllElements, 0u);
            c.icall_cdecl(site(31), guest_addr::TimerPopup_Halt);
            st32(self + TO::kState, TO::kStateClosing);
            busy = false;
          }
        } else {
          GuestLocal choice(c, 4);
          st8(choice.addr(), 0);
          c.icall_this(site(32), guest_addr::ScreenObject_UpdateMember396, screen, choice.addr());
          if (c.al() != 0) {
            c.icall_this(site(33), guest_addr::ScreenGroup_SetHeldBack, screen, TFL::kAllElements, 0u);
            c.icall_cdecl(site(34), guest_addr::TimerPopup_Halt);
            if (ld8(choice.addr()) == 0) {
              st32(self + TO::kState, TO::kStateClosing);
              busy = false;
            } else {
              // After a result the exit discards: the record words are reset, and outside the
              // alternative mode the result flag is cleared.
              c.icall_this(site(35), guest_addr::TrialObject_ExitToProgress, self, 1u);
            }
          }
        }
        break;
      case TrialStepBody::kLeave:
        // The exit may return early without touching the state, in which case this body runs again
        // on the next frame.
        c.icall_this(site(36), guest_addr::TrialObject_ExitToLink, self);
        break;
      case TrialStepBody::kRunning:
        // While the paused bit is set the running slot is not called, but the state remains the
        // running one.
        if ((ld32(guest_data::GameStateFlags) & TO::kModePaused) == 0) c.vcall(site(37), self, TO::kSlotRunning);
        break;
      case TrialStepBody::kIdle:
        break;
      default:
        // A table word that names none of the bodies goes through the indirect-call path.
        c.g_ecx = self;
        c.icall(site(38), body);
        break;
    }
  }
  // The character is told once for each change and not on every frame.
  if (ld32(self + TO::kState) != old) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      if (busy) {
        c.vcall(site(39), character, TFL::kSlotCharacterBusy, 0u);
        // The pointer is read again because the slot called just before may have changed the
        // active character.
        c.icall_this(site(40), guest_addr::Character_SetFlag1356Bit5, ld32(guest_data::ActiveCharacter), 1u);
      } else {
        c.vcall(site(41), character, TFL::kSlotCharacterFree, 0u);
        c.icall_this(site(42), guest_addr::Character_SetFlag1356Bit5, ld32(guest_data::ActiveCharacter), 0u);
      }
    }
  }
  c.icall_this(site(43), guest_addr::SmallObject_Update23120, self);
  c.ret(0);
}

// Ends a running trial with the tally added to the running total.
GUEST_FUNCTION(0x61DC0, TrialObject_EndWithTally) {
  uint32_t self = c.g_ecx;
  // The first end to arrive takes the trial out of the running state, so a second one cannot add
  // the tally again.
  if (ld32(self + TO::kState) == TO::kStateRunning) {
    c.vcall(site(1), self, TO::kSlotStop);
    st32(self + TO::kState, TO::kStateTallyEnd);
    st8(self + TO::kTallied, 1);
    if (static_cast<int32_t>(ld32(self + TO::kCounter)) >= 0) {
      uint32_t rec = guest_data::GameProgressRecord;
      // The balance must be read before the record is overwritten. With a balance of 30 and a
      // saved total of 100, the counter becomes 30 and both record words go back to 100.
      st32(self + TO::kCounter, ld32(rec + GPR::kBalance));
      uint32_t total = ld32(self + TO::kSavedTotal);
      st32(rec + GPR::kBalanceCopy, total);
      st32(rec + GPR::kBalance, total);
      c.icall_this(site(2), guest_addr::ScreenGroup_ShowCurrencyGain, trial_flow_screen(), ld32(self + TO::kCounter));
      // In the same example the saved total becomes 100 + 30 = 130, which TrialObject_Leave later
      // writes to the record.
      st32(self + TO::kSavedTotal, ld32(self + TO::kSavedTotal) + ld32(self + TO::kCounter));
    }
    uint32_t spawn = ld32(self + TO::kSpawnTally);
    if (spawn != TO::kNone) trial_flow_spawn_ending(c, site(3), self, spawn);
  }
  c.ret(0);
}

// Leaves kSavedTotal alone, unlike EndWithTally, so the total that TrialObject_Leave writes back
// does not include this trial's counter.
GUEST_FUNCTION(0x61EB0, TrialObject_EndPlain) {
  uint32_t self = c.g_ecx;
  if (ld32(self + TO::kState) == TO::kStateRunning) {
    trial_flow_end_plain(c, site, self, ld32(self + TO::kTextPlain), ld32(self + TO::kSpawnPlain));
  }
  c.ret(0);
}

// As the plain end with the alternative text and spawn, each falling back to the plain one.
GUEST_FUNCTION(0x61F70, TrialObject_EndPlainAlt) {
  uint32_t self = c.g_ecx;
  if (ld32(self + TO::kState) == TO::kStateRunning) {
    uint32_t text = ld32(self + TO::kTextPlainAlt);
    // Text and spawn fall back separately, so an alternative text can go with the plain spawn.
    if (text == TO::kNone) text = ld32(self + TO::kTextPlain);
    uint32_t spawn = ld32(self + TO::kSpawnPlainAlt);
    if (spawn == TO::kNone) spawn = ld32(self + TO::kSpawnPlain);
    trial_flow_end_plain(c, site, self, text, spawn);
  }
  c.ret(0);
}

// Leaves the trial back to the linked small object (or in place, with the overlay's fade
// restarted) once the game state's child is settled.
GUEST_FUNCTION(0x620C0, TrialObject_ExitToLink) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameState_IsChildInState3, guest_data::GameState);
  // Nothing has been changed at this point, so the state machine can simply try again on the next
  // frame.
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  st8(self + TO::kNoSerialise, 0);
  uint32_t link = ld32(self + TO::kLink);
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  // Without an overlay the ramp stays 0; adding the offset to a null pointer would give an address
  // that looks usable.
  uint32_t ramp = overlay != 0 ? overlay + FadeHolder::kRamp : 0;
  if (link != 0) {
    c.icall_this(site(2), guest_addr::GameState_BeginTransition, guest_data::GameState, link, ramp);
    // A refused transition leaves the state, counter and live value as they were and does not call
    // the stop slot, so the whole exit can be repeated.
    if (c.g_eax == 0) {
      c.ret(0);
      return;
    }
    c.vcall(site(3), self, TO::kSlotStop);
  } else {
    c.vcall(site(4), self, TO::kSlotStop);
    // Read again after the stop slot, which may have replaced or removed the overlay.
    overlay = ld32(guest_data::OverlayObjectPtr);
    ramp = overlay != 0 ? overlay + FadeHolder::kRamp : 0;
    if (overlay != 0) {
      stf32(ramp + Ramp::kValue, 0.0f);
      stf32(ramp + Ramp::kRate, TFL::kOverlayRate);
      stf32(ramp + Ramp::kCount, 0.0f);
    }
    c.icall_this(site(5), guest_addr::SetField80AndFlag100, guest_data::GameState, ramp);
  }
  c.icall_this(site(6), guest_addr::SmallObject_SetRecordWords, self, TFL::kNoRecordWord, 0u);
  st32(self + TO::kLiveValue, 0);
  st32(self + TO::kCounter, 0);
  // Set only once the transition has been requested, as this is what ends the repeated calls from
  // the state machine.
  st32(self + TO::kState, TO::kStateLeft);
  c.ret(0);
}

// (discard): leaves the trial for the progress screen; without discarding, a trial with a
// remembered record keeps its counter and its node data.
GUEST_FUNCTION(0x62190, TrialObject_ExitToProgress) {
  uint32_t self = c.g_ecx;
  // Only the low byte counts, so an argument of 0x100 is the same as 0.
  uint8_t discard = static_cast<uint8_t>(c.arg(0));
  st8(self + TO::kNoSerialise, 0);
  st32(self + TO::kCounter, 0);
  if (discard == 0) {
    if (ld32(self + TO::kRememberedRecord) != TO::kNone) {
      // Makes TrialObject_Leave skip the step that clears the save bits. Without a remembered
      // record this byte and the counter keep the zeros written above.
      st8(self + TO::kNoSerialise, 1);
      st32(self + TO::kCounter, ld32(guest_data::GameProgressRecord + GPR::kBalance));
    }
  } else {
    c.icall_this(site(1), guest_addr::SmallObject_SetRecordWords, self, TFL::kNoRecordWord, 0u);
    uint32_t flag = ld32(self + TO::kResultFlag);
    // Takes back the flag that RecordBest sets; kNone means the trial has no such flag.
    if (!trial_flow_alt_mode() && flag != TO::kNone) {
      c.icall_this(site(2), guest_addr::ClearProgressFlag, guest_data::ProgressFlags, flag);
    }
  }
  // The bit is added with an OR so that the object's other flags survive.
  st32(self + SmallObject::kFlags, ld32(self + SmallObject::kFlags) | TFL::kTransitionDone);
  st32(self + TO::kLiveValue, 0);
  st32(self + TO::kState, TO::kStateLeft);
  c.icall_this(site(3), guest_addr::GameState_TransitionTo43ace8, guest_data::GameState);
  c.ret(4);
}

// Closes the trial: the screen reset, the stages freed, the progress record put back.
GUEST_FUNCTION(0x61D10, TrialObject_Leave) {
  uint32_t self = c.g_ecx;
  uint32_t rec = guest_data::GameProgressRecord;
  c.icall_this(site(1), guest_addr::ResetGameStateMember132, self);
  // The End routines and ExitToLink call the stop slot themselves, so it is needed here only for a
  // trial that is left while still running.
  if (ld32(self + TO::kState) == TO::kStateRunning) c.vcall(site(2), self, TO::kSlotStop);
  uint32_t stages = ld32(self + TrialStages::kArray);
  if (stages != 0) {
    c.icall_cdecl(site(3), guest_addr::MemFree, stages);
    // Clearing the pointer keeps a second leave from freeing the same array again.
    st32(self + TrialStages::kArray, 0);
  }
  st32(rec + GPR::kWord280, ld32(self + TO::kSavedProgress280));
  c.icall_cdecl(site(4), guest_addr::TimerPopup_Destroy);
  c.icall_this(site(5), guest_addr::GameProgress_SetClampedInt4, rec, ld32(self + TO::kSavedClampedInt));
  // Both balance words get the saved total, which EndWithTally has already raised by its tally;
  // whatever the balance held during the trial is overwritten.
  uint32_t total = ld32(self + TO::kSavedTotal);
  st32(rec + GPR::kBalanceCopy, total);
  st32(rec + GPR::kBalance, total);
  uint32_t screen = trial_flow_screen();
  if (screen != 0) {
    c.icall_this(site(6), guest_addr::ScreenObject_IsModeActive, screen);
    // Steps the screen's member only if a mode is still active, so that the mode does not outlive
    // the trial.
    if (c.al() != 0) c.icall_this(site(7), guest_addr::ScreenObject_StepMember396, screen, 0u);
  }
  // The slot is asked only if the exit did not request that the data be kept, and the save bits
  // are cleared only if it answers non-zero.
  if (ld8(self + TO::kNoSerialise) == 0) {
    c.vcall(site(8), self, TO::kSlotSerialises);
    if (c.g_eax != 0) c.icall_this(site(9), guest_addr::SmallObject_ClearSaveBits, self);
  }
  c.ret(0);
}

// Sets the result flag and keeps the trial's time when it beats the best (or there is none yet).
GUEST_FUNCTION(0x62230, TrialObject_RecordBest) {
  uint32_t self = c.g_ecx;
  uint32_t flag = ld32(self + TO::kResultFlag);
  // Comes before the table lookup, so a trial with no entry in the table still sets its flag.
  if (flag != TO::kNone) c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  c.icall_this(site(2), guest_addr::KeyedWordTable_Find, guest_data::BestValueTable,
               ld32(self + SmallObject::kPackageKey));
  uint32_t record = c.g_eax;
  if (record != 0) {
    uint32_t screen = trial_flow_screen();
    uint32_t limit = ld32(self + TO::kTimeLimit);
    double timer = ldf32(screen + TSO::kTimer);
    double value = timer;
    // With a limit the timer holds the time left, so the time used is the limit in ticks minus the
    // timer: a limit of 180 at a rate of 60 with 3000 ticks left gives 10,800 - 3000 = 7800.
    if (limit != 0)
      value = c.fprec_sub(x87_step::fild_unsigned(c, limit * ld32(guest_data::BaseRate)), timer);
    int32_t applied = static_cast<int32_t>(ld32(self + TO::kAppliedRecords));
    // The second best is used when the mode bit is set or when 2 or 3 records are applied; other
    // counts without that bit use the first.
    bool second = (ld32(guest_data::GameStateFlags) & TO::kModeRecord1) != 0 || applied == 2 || applied == 3;
    uint32_t slot = record + (second ? TrialBestRecord::kBestB : TrialBestRecord::kBestA);
    double best = ldf32(slot);
    // A shorter time wins and an equal one is not stored. Zero stands for an empty slot, which no
    // positive time could beat, so it needs its own test: 7800 fills an empty slot, then 7000
    // replaces it.
    if (value < best || best == static_cast<double>(ldf32(guest_data::FloatZero))) {
      stf32(slot, static_cast<float>(value));
      st8(self + TO::kNewBest, 1);
      // The capture follows the store, so the new time is already in the table when it runs.
      if (trial_flow_alt_mode()) c.icall_cdecl(site(3), guest_addr::FrontEndSave_CaptureProgress);
    }
  }
  c.ret(0);
}
