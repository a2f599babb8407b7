// The mode-stack object's enter handlers: the animations, facing and timers that start a mode,
// the spawns watched by later modes, the hand-overs, the new cycle and the final transition.
// Each takes the resumed flag (low byte of its one stack word) and pops 4.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {
namespace M = ModeStackObject;
namespace MM = ModeStackModes;

// The test is on the low byte alone, so a word such as 0x100 counts as a fresh entry.
bool mode_stack_resumed(GuestContext& c) { return static_cast<uint8_t>(c.arg(0)) != 0; }

// +588 cleared, then the animation requested.
void mode_stack_request(GuestContext& c, uint32_t ret, uint32_t self, uint32_t animation) {
  // The clearing comes first so that an ended event left by the previous animation is not taken by
  // a step handler for the end of the new one.
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, animation);
}

// The seconds and the clock reading are written together, so the countdown is stamped with the
// moment the mode is entered and not with an older reading.
void mode_stack_start_timer(uint32_t self, uint32_t timer, float seconds) {
  stf32(self + timer + CountdownTimer::kRemaining, seconds);
  st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The result is stored as it comes, 0 included; ModeStackObject_ReleaseSpawned tests for 0 before
// it touches the watched object.
void mode_stack_spawn_watched(GuestContext& c, uint32_t ret, uint32_t self, uint32_t type) {
  c.icall_cdecl(ret, guest_addr::SpawnTypedObjectAtObjectPosition, MM::kSpawnModel, type,
                ld32(self + RegisteredObject::kSceneObject), 0u);
  st32(self + M::kWatched, c.g_eax);
}

// The counterpart of ModeStackObject_StepUntilSlot119Ends, which passes 1 and 4 to the same HUD
// function and then calls the character's leave slot.
void mode_stack_hud_off_and_tell(GuestContext& c, uint32_t hud_ret, uint32_t char_ret) {
  c.icall_this(hud_ret, guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
  c.vcall(char_ret, ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotEnterEncounter, 1u);
}
}  // namespace

// A fresh entry puts the path cursor on the first row of the table and clears the target point. A
// resumed one keeps all three, so the patrol goes on from where it was interrupted; the animation
// and tracking are set again either way.
GUEST_FUNCTION(0xB8990, ModeStackObject_EnterMode1E9) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimPatrol);
  st8(self + M::kTrack, 1);
  if (!mode_stack_resumed(c)) {
    st32(self + M::kPathIndex, 0);
    st32(self + M::kPathPosition + ModeStackPathRow::kFirst, ld32(guest_data::ModeStackObject_PathTable + ModeStackPathRow::kFirst));
    st32(self + M::kPathPosition + ModeStackPathRow::kSecond, ld32(guest_data::ModeStackObject_PathTable + ModeStackPathRow::kSecond));
    guest_fill32(self + M::kTargetPoint, 0, 4);
  }
  c.g_eax = M::kGoOn;
  c.ret(4);
}

// A fresh entry resets the spawn count and plays the burst. A resumed one plays it again until the
// count has reached the chain limit, and then goes to the chain animation without restarting the
// burst timer.
GUEST_FUNCTION(0xB8A00, ModeStackObject_EnterMode203) {
  uint32_t self = c.g_ecx;
  bool resumed = mode_stack_resumed(c);
  st8(self + M::kTrack, 1);
  st32(self + M::kFacingMode, 1);
  st32(self + M::kFacingAngle, 0);
  if (!resumed) st32(self + M::kSpawnEvents, 0);
  if (resumed && lds32(self + M::kSpawnEvents) >= MM::kChainAfter) {
    // Here the event word is set to ended before the request, where mode_stack_request would have
    // cleared it.
    st32(self + GameObject::kEventId, MM::kEventAnimationEnded);
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, MM::kAnimChain);
  } else {
    mode_stack_request(c, site(2), self, MM::kAnimBurst);
    mode_stack_start_timer(self, M::kBurstTimer, MM::kBurstSeconds);
  }
  c.g_eax = M::kGoOn;
  c.ret(4);
}

// The burst timer restarts on every entry, while the mode timer and the burst count start only on
// a fresh one. An interruption therefore does not reset the time or the bursts already counted for
// this mode.
GUEST_FUNCTION(0xB8A90, ModeStackObject_EnterMode1E3) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimSpin);
  st8(self + M::kTrack, 1);
  mode_stack_start_timer(self, M::kBurstTimer, MM::kLongSeconds);
  if (!mode_stack_resumed(c)) {
    mode_stack_start_timer(self, M::kModeTimer, MM::kShortSeconds);
    st32(self + M::kBurstCount, 0);
  }
  c.g_eax = M::kGoOn;
  c.ret(4);
}

GUEST_FUNCTION(0xB8B00, ModeStackObject_EnterMode1E8) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimAway);
  // Facing mode 2 makes ModeStackObject_TurnToTarget aim away from the character.
  st32(self + M::kFacingMode, 2);
  st8(self + M::kTrack, 0);
  if (!mode_stack_resumed(c)) mode_stack_start_timer(self, M::kModeTimer, MM::kShortSeconds);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

GUEST_FUNCTION(0xB8B50, ModeStackObject_EnterMode1E2) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimWait);
  st8(self + M::kTrack, 0);
  // A resumed entry keeps the mode timer as it was, so the wait is not begun again in full.
  if (!mode_stack_resumed(c)) mode_stack_start_timer(self, M::kModeTimer, MM::kWaitSeconds);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

// The resumed flag is not looked at: the eased value, its target, the timer and the latch all
// begin anew on each entry.
GUEST_FUNCTION(0xB8BA0, ModeStackObject_EnterMode1E5) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimEase);
  st8(self + M::kTrack, 0);
  st32(self + M::kEased, 0);
  stf32(self + M::kEasedTarget, MM::kEaseTarget);
  // The owner is used without a test for 0, so it must exist before this mode is entered. Its bit
  // is added by OR, leaving the other flags as they are.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  st32(owner + ModeStackSetup::kOwnerFlags, ld32(owner + ModeStackSetup::kOwnerFlags) | ModeStackSetup::kOwnerEffectBit);
  mode_stack_start_timer(self, M::kModeTimer, MM::kShortSeconds);
  st8(self + M::kNearLatch, 0);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

// This one also ignores the resumed flag, but its stack word still has to be popped.
GUEST_FUNCTION(0xB8C00, ModeStackObject_EnterMode18B) {
  uint32_t self = c.g_ecx;
  mode_stack_request(c, site(1), self, MM::kAnimChain);
  st8(self + M::kTrack, 0);
  mode_stack_start_timer(self, M::kTickTimer, MM::kTickSeconds);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

GUEST_FUNCTION(0xB8C40, ModeStackObject_EnterSpawn21A) {
  uint32_t self = c.g_ecx;
  mode_stack_spawn_watched(c, site(1), self, MM::kSpawn21A);
  // Both companion words get the same all-ones value, so they start out equal and no earlier event
  // is carried into this mode.
  st32(self + M::kCompanionEventSeen, 0xFFFFFFFFu);
  st32(self + M::kCompanionEventPending, 0xFFFFFFFFu);
  st8(self + M::kTrack, 0);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

GUEST_FUNCTION(0xB8C80, ModeStackObject_EnterSpawn219) {
  uint32_t self = c.g_ecx;
  // From the final phase on nothing is spawned and the watched pointer keeps its former value; the
  // comparison is signed.
  if (lds32(self + EventObjectBase::kKind) < MM::kFinalPhase) mode_stack_spawn_watched(c, site(1), self, MM::kSpawn219);
  st32(self + M::kCompanionEventSeen, 0xFFFFFFFFu);
  st32(self + M::kCompanionEventPending, 0xFFFFFFFFu);
  st8(self + M::kTrack, 0);
  c.g_eax = M::kGoOn;
  c.ret(4);
}

namespace {
// The hand-over through the object's sequence (slot 118): -1 while it does not start.
void mode_stack_hand_over(GuestContext& c, const GuestSite& site, uint32_t type, uint32_t third) {
  // The order matters: the HUD, the character and the mode are touched only after the sequence has
  // started. If AL is 0, the cleared tracking byte is the one change made here.
  uint32_t self = c.g_ecx;
  st8(self + M::kTrack, 0);
  c.vcall(site(1), self, MM::kSlotSequence, MM::kHandOverModel, type, third, 1u);
  if (c.al() == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(4);
  }
  mode_stack_hud_off_and_tell(c, site(2), site(3));
  // The answer of SetMode is dropped, so a started hand-over reports 2 whatever the switch
  // returned.
  c.icall_this(site(4), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(M::kModeHandOver), 1u);
  c.g_eax = M::kGoOn;
  c.ret(4);
}
}  // namespace

// The two hand-overs share one body and differ in the type and the third argument; each passes its
// own call sites along.
GUEST_FUNCTION(0xB8D30, ModeStackObject_EnterHandOver150) { mode_stack_hand_over(c, site, MM::kHandOver150, 0u); }

GUEST_FUNCTION(0xB8E40, ModeStackObject_EnterHandOver195) { mode_stack_hand_over(c, site, MM::kHandOver195, 1u); }

// The switch to mode 19 with a push, written out: its own results are dropped, EAX = 2.
GUEST_FUNCTION(0xB8D90, ModeStackObject_EnterHandOver) {
  uint32_t self = c.g_ecx;
  st8(self + M::kTrack, 0);
  mode_stack_hud_off_and_tell(c, site(1), site(2));
  uint32_t resumed = 0;
  // The leave handler belongs to the mode still current, so its row is looked up before the mode
  // word is overwritten. A row with 0 there lets the switch go ahead.
  uint32_t leave = ld32(guest_data::ModeStackObject_ModeTable + M::kRowSize * ld32(self + M::kMode) + M::kRowLeave);
  bool go = true;
  if (leave != 0) {
    c.icall_this(site(3), leave, self);
    int32_t r = static_cast<int32_t>(c.g_eax);
    // A refusal keeps the old mode, yet the HUD call and the message to the character have already
    // been made and EAX is still 2.
    if (r == M::kLeaveRefuse) {
      go = false;
    } else if (r == M::kLeavePushable) {
      uint32_t count = ld32(self + M::kStackCount);
      // With an empty stack the old mode goes into slot 0 and the count becomes 1. On a full stack
      // the push is skipped but the switch still happens, so that mode cannot be returned to.
      if (count < M::kStackDepth) {
        st32(self + M::kStack + 4 * count, ld32(self + M::kMode));
        st32(self + M::kStackCount, count + 1);
      }
    } else if (r == M::kLeaveResume) {
      // The pop flag must be exactly 1. It is used up here, and the enter handler is then told
      // that it is resumed.
      if (ld8(self + M::kPopFlag) != 1) {
        go = false;
      } else {
        st8(self + M::kPopFlag, 0);
        resumed = 1;
      }
    }
  }
  if (go) {
    // The mode word is written before the call, so the enter handler already sees the new mode.
    st32(self + M::kMode, static_cast<uint32_t>(M::kModeHandOver));
    uint32_t enter = ld32(guest_data::ModeStackObject_ModeTable + M::kRowSize * M::kModeHandOver + M::kRowEnter);
    if (enter != 0) {
      // The stack pointer is restored after the call, which keeps the stack level however much the
      // enter handler pops.
      uint32_t esp = c.g_esp;
      c.icall_this(site(4), enter, self, resumed);
      c.g_esp = esp;
    }
  }
  c.g_eax = M::kGoOn;
  c.ret(4);
}

// A new cycle: counted (at most 3), the package set prepared and the round spawned, then mode 21
// in the final phase or mode 9 with a new cycle object.
GUEST_FUNCTION(0xB8EA0, ModeStackObject_EnterCycle) {
  uint32_t self = c.g_ecx;
  st8(self + M::kTrack, 0);
  // The value before the increment is what the ring gets: a counter of 2 is stored as 3 and the
  // ring receives 2, while at 3 both stay 3.
  uint32_t cycle = ld32(self + EventObjectBase::kCounter);
  if (cycle < static_cast<uint32_t>(MM::kCycleLimit)) st32(self + EventObjectBase::kCounter, cycle + 1);
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, ModeStackSetup::kPackageSetKey, 0u);
  uint32_t set = c.g_eax;
  // The set is used only if it was found and its type chain holds the expected descriptor.
  // Otherwise no ring is spawned, but the mode switch below goes ahead.
  if (set != 0) {
    c.vcall(site(2), set, 0);
    if (class_chain_contains(c.g_eax, guest_data::TypeDescriptor2FFE2C)) {
      GuestLocal point(c, Vec4::kSize);
      c.icall_this(site(3), guest_addr::KeyedSmallObjectC_PlaceCharacter, set, ld32(self + EventObjectBase::kKind), 0u,
                   point.addr());
      c.icall_this(site(4), guest_addr::EventObjectBase_SpawnRing, self, cycle, point.addr());
    }
  }
  // The camera request is settled before the switch, so the mode entered by it finds the value for
  // this phase.
  st32(self + EventObjectBase::kRequestedCamera, 0);
  bool last = lds32(self + EventObjectBase::kKind) == MM::kFinalPhase;
  if (last) st32(self + EventObjectBase::kRequestedCamera, 1);
  c.icall_this(site(5), guest_addr::ModeStackObject_SetMode, self,
               static_cast<uint32_t>(last ? MM::kModeFinal : MM::kModeCycle), 1u);
  // The result is saved because creating the cycle object overwrites EAX, and this handler answers
  // with what SetMode returned.
  uint32_t result = c.g_eax;
  if (!last) {
    uint32_t v[4];
    for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(guest_data::DefaultOrientation + 4 * i);
    c.icall_cdecl(site(6), guest_addr::CreateTypedObject, ModeStackSetup::kPackageSetKey, MM::kCycleType, v[0], v[1], v[2],
                  v[3], v[0], v[1], v[2], v[3], 0u, 1.0f);
  }
  c.g_eax = result;
  c.ret(4);
}

// The end of the encounter: the packages given back, the progress flag set, the object marked
// finished, and the game moved into the small object's area. EAX = -1.
GUEST_FUNCTION(0xB8FD0, ModeStackObject_EnterSmallObjectTransition) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ModeStackObject_ReleaseExtraPackages, self);
  c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, MM::kProgressFlag);
  st8(self + M::kTrack, 0);
  // The flag is added by OR, so the other bits of the word are kept.
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | M::kSavedFlag);
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  // Without an overlay the record is passed as 0, not as the bare offset that adding to a null
  // pointer would give.
  uint32_t record = overlay != 0 ? overlay + MM::kOverlayRecord : 0;
  c.icall_this(site(3), guest_addr::GameState_EnterSmallObject, guest_data::GameState, MM::kTransitionKey, 0xFFFFFFFFu,
               record);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(4);
}
