// The cycle spinner's set-up from its placement and its per-frame update: the progress gate, the
// level easing up and down between timed phases, the listeners' messages and the turn.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"

namespace {

double spinner_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// level += (goal - level) x E.
void spinner_ease(GuestContext& c, uint32_t level_at, double goal) {
  // Moves the level by a fixed fraction of the gap that is left. If the factor were 0.5, a level
  // of 2 with a goal of 10 would go to 6 and then to 8. The intermediate results pass through
  // fprec one by one, so regrouping the arithmetic can change the outcome.
  double level = spinner_f(level_at);
  stf32(level_at, static_cast<float>(c.fprec(level + c.fprec(c.fprec(goal - level) * spinner_f(guest_data::Float_2EE920)))));
}

}  // namespace

// The placement record is read without a test once the scene object is there, as the title does.
GUEST_FUNCTION(0x409F0, CycleSpinner_Setup) {
  uint32_t self = c.g_ecx;
  // A phase length of 0 has a meaning of its own: the update leaves a phase only if its length is
  // above 0, so these defaults describe a phase without end.
  for (uint32_t f : {CycleSpinner::kFullLevel, CycleSpinner::kLevel, CycleSpinner::kPhaseRise, CycleSpinner::kPhaseFall,
                     CycleSpinner::kPhaseB}) {
    st32(self + f, 0);
  }
  // Just the remaining times are cleared; the clock stamps keep the values from the constructor.
  st32(self + CycleSpinner::kTimerA + CountdownTimer::kRemaining, 0);
  st32(self + CycleSpinner::kTimerB + CountdownTimer::kRemaining, 0);
  st32(self + CycleSpinner::kMode, CycleSpinner::kRising);
  // 1 means that no timer B message is owed. The update sends one only while this byte is 0.
  st8(self + CycleSpinnerRun::kNotifiedB, 1);
  st8(self + CycleSpinner::kSoundHeld, 0);
  st32(self + CycleSpinner::kSoundId, CycleSpinnerRun::kDefaultSound);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0) {
    if (rec != 0) c.icall_this(site(1), guest_addr::CreateModelForObject, scene, rec);
    st32(self + CycleSpinner::kPlacementFlags, ld32(rec + LevelPlacement::kFlags));
    // The placement can choose to begin with the falling phase; kRising stored above is the
    // default.
    if ((ld32(self + CycleSpinner::kPlacementFlags) & CycleSpinnerRun::kStartFalling) != 0) {
      st32(self + CycleSpinner::kMode, CycleSpinner::kFalling);
    }
    if ((ld32(self + CycleSpinner::kState) & CycleSpinner::kActivated) != 0) {
      // An object that is already activated does not wait for its progress flag again, so the wait
      // bit just loaded is dropped.
      st32(self + CycleSpinner::kPlacementFlags, ld32(self + CycleSpinner::kPlacementFlags) & ~CycleSpinner::kWaitForFlag);
      // Runs while the phase lengths and full level are still 0. The call after the copies below
      // repeats it with the record's values in place, so that later call must stay behind them.
      c.icall_this(site(2), guest_addr::CycleSpinner_SetMode, self, ld32(self + CycleSpinner::kMode));
    }
    // These are copied as words, so the floats keep their exact bits.
    st32(self + CycleSpinner::kFullLevel, ld32(rec + LevelPlacement::kParam52));
    st32(self + CycleSpinner::kPhaseRise, ld32(rec + LevelPlacement::kParam56));
    st32(self + CycleSpinner::kPhaseFall, ld32(rec + LevelPlacement::kParam60));
    st32(self + CycleSpinner::kPhaseB, ld32(rec + LevelPlacement::kParam64));
    st32(self + CycleSpinnerRun::kProgressFlag, ld32(rec + CycleSpinnerRun::kRecordFlag));
    uint32_t sound = ld32(rec + CycleSpinnerRun::kRecordSound);
    // The record's marker for no sound is not stored; a replacement ID takes its place.
    st32(self + CycleSpinner::kSoundId, sound == CycleSpinnerRun::kNoSound ? CycleSpinnerRun::kNoSoundReplacement : sound);
    c.icall_this(site(3), guest_addr::CycleSpinner_SetMode, self, ld32(self + CycleSpinner::kMode));
    c.vcall(site(4), self, LevelObjectSlots::kSlot37, 1u, 0u);
  }
  // An untimed rising phase with nothing to wait for starts at full level at once instead of
  // easing up to it.
  if (ld32(self + CycleSpinner::kMode) == CycleSpinner::kRising &&
      spinner_f(self + CycleSpinner::kPhaseRise) == spinner_f(guest_data::FloatZero) &&
      (ld32(self + CycleSpinner::kPlacementFlags) & CycleSpinner::kWaitForFlag) == 0) {
    st32(self + CycleSpinner::kLevel, ld32(self + CycleSpinner::kFullLevel));
  }
  c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  if ((ld32(self + CycleSpinner::kPlacementFlags) & CycleSpinnerRun::kGroupMask3) != 0) {
    c.icall_this(site(6), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 OwnedTimerObject::kGroupMask);
  }
  // Clears the latch that the update sets once the active character's selected object has matched.
  st8(self + CycleSpinnerRun::kMatched, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x40B70, CycleSpinner_Update) {
  uint32_t self = c.g_ecx;
  uint32_t flags_at = self + CycleSpinner::kPlacementFlags;
  uint32_t flag = ld32(self + CycleSpinnerRun::kProgressFlag);
  // With kNoFlag as the ID the wait bit is not tested here, so a waiting object stays waiting.
  if (flag != RotatorBaseFields::kNoFlag && (ld32(flags_at) & CycleSpinner::kWaitForFlag) != 0) {
    // Guest stack space for the answer, because the called function writes its result through a
    // guest address.
    GuestLocal result(c, 4);
    st32(result.addr(), 0);  // read as 0 when the flag ID is rejected
    c.icall_this(site(1), guest_addr::TestProgressFlag, guest_data::ProgressFlags, flag, result.addr());
    if (ld32(result.addr()) != 0) {
      // Clearing the bit opens the gate for good: later frames skip the flag test altogether.
      st32(flags_at, ld32(flags_at) & ~CycleSpinner::kWaitForFlag);
      c.icall_this(site(2), guest_addr::CycleSpinner_SetMode, self, ld32(self + CycleSpinner::kMode));
    }
  }
  // The flags are read again, so a gate opened just above lets the spinner run in this same frame.
  // While it waits, the level, the timers, the turn and the sound are left alone.
  if ((ld32(flags_at) & CycleSpinner::kWaitForFlag) != 0) {
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                 CycleSpinnerRun::kWaitMessage, 0u);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t level_at = self + CycleSpinner::kLevel;
  double zero = spinner_f(guest_data::FloatZero);
  uint32_t mode = ld32(self + CycleSpinner::kMode);
  if (mode == CycleSpinner::kRising) {
    spinner_ease(c, level_at, spinner_f(self + CycleSpinner::kFullLevel));
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if ((ld32(flags_at) & CycleSpinnerRun::kHoldForMatch) != 0 && character != 0) {
      c.icall_this(site(4), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
      uint32_t data = c.g_eax;
      c.icall_this(site(5), guest_addr::CharacterA_GetSelectedObject, character);
      // The first match sets a latch, and from then on the selection may change without effect.
      // Until then SetMode is called again in each rising frame. With no active character the
      // whole check is skipped.
      if (c.g_eax == data || ld8(self + CycleSpinnerRun::kMatched) != 0) {
        st8(self + CycleSpinnerRun::kMatched, 1);
      } else {
        c.icall_this(site(6), guest_addr::CycleSpinner_SetMode, self, 1u);
      }
    }
    c.icall_this(site(7), guest_addr::CountdownTimer_TickRunning, self + CycleSpinner::kTimerA);
    // AL is 0 when the timer is not running. The length must also be above 0, otherwise an untimed
    // phase would end on its first frame.
    if (c.al() == 0 && spinner_f(self + CycleSpinner::kPhaseRise) > zero) {
      st32(self + CycleSpinner::kMode, CycleSpinner::kFalling);
      st32(self + CycleSpinner::kTimerA + CountdownTimer::kRemaining, ld32(self + CycleSpinner::kPhaseFall));
      // The new phase is counted from now; an older stamp would charge it with time that passed
      // before it began.
      st32(self + CycleSpinner::kTimerA + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  } else if (mode == CycleSpinner::kFalling) {
    spinner_ease(c, level_at, 0.0);
    // Easing only approaches 0, so a level this small is set to exactly 0 and the turning really
    // stops.
    if (std::fabs(spinner_f(level_at)) <= spinner_f(guest_data::FloatThousandth)) stf32(level_at, 0.0f);
    c.icall_this(site(8), guest_addr::CountdownTimer_TickRunning, self + CycleSpinner::kTimerA);
    // With a fall length of 0 the spinner stays in this phase after it has come to rest.
    if (c.al() == 0 && spinner_f(self + CycleSpinner::kPhaseFall) > zero) {
      c.icall_this(site(9), guest_addr::CycleSpinner_SetMode, self, 1u);
    }
  }
  // kMode is read again here, so listeners hear of a phase change in the frame in which it
  // happens.
  c.icall_this(site(10), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
               ld32(self + CycleSpinner::kMode), 0u);
  c.icall_this(site(11), guest_addr::CountdownTimer_TickRunning, self + CycleSpinner::kTimerB);
  // The byte makes this a single message for each run of timer B, not one per frame after it ends.
  if (c.al() == 0 && ld8(self + CycleSpinnerRun::kNotifiedB) == 0) {
    c.icall_this(site(12), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                 CycleSpinnerRun::kTimerBMessage, 1u);
    st8(self + CycleSpinnerRun::kNotifiedB, 1);
  }
  // The step for this frame. A level of 4 with a factor of 0.5, for example, turns the object by
  // 2.
  double d = c.fprec(spinner_f(level_at) * spinner_f(guest_data::BaseOverFrameRate));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // X wins if both axis bits are set, and with neither bit the turn is about Y.
  uint32_t axis = (ld32(flags_at) & CycleSpinnerRun::kAboutX) != 0   ? Vec4::kX
                  : (ld32(flags_at) & CycleSpinnerRun::kAboutZ) != 0 ? Vec4::kZ
                                                                     : Vec4::kY;
  uint32_t at = scene + SceneNode::kRotation + axis;
  stf32(at, static_cast<float>(c.fprec(spinner_f(at) + d)));
  // The angle was written straight into the node, so its world data must be marked as out of date.
  st8(scene + SceneNode::kWorldValid, 0);
  // Comes after the changes of mode and level, so the sound follows this frame's state.
  c.icall_this(site(13), guest_addr::CycleSpinner_UpdateSound, self);
  c.g_eax = 2;
  c.ret(0);
}
