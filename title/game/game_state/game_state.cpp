// GameState: construction and destruction, the start, stop and close-all hooks, the frame step
// with the frame-step mode, the idle countdown and the game clock, the world update, pause and
// resume, and the in-game screen switch.
#include "title/game/game_state/game_state.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/x87_steps.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace {

// Reads the word from guest memory on every call, so code that runs after a guest call sees bits
// which that call changed.
uint32_t game_flags(uint32_t self) { return ld32(self + GameState::kFlags); }

uint32_t camera_owner() { return ld32(guest_data::CameraOwnerPtr); }

// The camera owner's effect and particle flags, the time scale, the in-game screen's paused flag
// and GameState's own paused bit: shared by pause (paused = 1) and resume (paused = 0).
void game_state_set_paused(GuestContext& c, const GuestSite& site, uint32_t paused) {
  // ECX and the stack argument are taken before the first call, because each call made through the
  // context loads ECX with its own object.
  uint32_t self = c.g_ecx;
  uint32_t also_screen = c.arg(0);
  bool is_paused = (game_flags(self) & GameState::kFlagPaused) != 0;
  // The pause list is told only when the state really changes. Everything after this block runs on
  // each call, so a second pause with also_screen set can still flag a screen that the first pause
  // left alone.
  if (is_paused != (paused != 0)) {
    for (uint32_t node = ld32(guest_data::AssetManagerCategory0List); node != 0;
         node = ld32(node + PauseListNode::kNext)) {
      // An answer of 1 ends the walk, and the objects further down the list are not told.
      // GameState's own paused bit is still the old one during these calls, since it is written
      // last. The next link is read after the call returns, so the node must still be readable
      // then.
      c.vcall(site(1), ld32(node + PauseListNode::kObject), GameState::kSlotPause, paused);
      if (c.g_eax == 1) break;
    }
  }
  c.icall_this(site(2), guest_addr::ArrayHost_SetEffectsPaused, camera_owner(), paused);
  c.icall_this(site(3), guest_addr::ArrayHost_SetParticlesPaused, camera_owner(), paused);
  // Resume writes a plain 1.0, so a different time scale set before the pause is not brought back.
  stf32(guest_data::PackageTimeScale, paused != 0 ? 0.0f : 1.0f);
  uint32_t screen = ld32(self + GameState::kInGameScreen);
  // With also_screen zero the screen keeps its flags; a null pointer means the screen has not been
  // made yet.
  if (also_screen != 0 && screen != 0) {
    uint32_t flags = ld32(screen + TaskNodeRec::kFlags);
    if (paused != 0) {
      st32(screen + TaskNodeRec::kFlags, flags | GameState::kScreenPausedFlag);
      // The first word holds the bits to set and the second the bits to clear, which is why resume
      // passes the same bit in the other position. The screen's own flag word is changed by hand
      // just above.
      c.icall_this(site(4), guest_addr::TaskNode_SetChildFlags, screen, GameState::kScreenPausedFlag, 0u);
    } else {
      st32(screen + TaskNodeRec::kFlags, flags & ~GameState::kScreenPausedFlag);
      c.icall_this(site(5), guest_addr::TaskNode_SetChildFlags, screen, 0u, GameState::kScreenPausedFlag);
    }
  }
  // The flags are loaded again because the objects and helpers called above may have changed other
  // bits; a copy from the start would undo that.
  uint32_t flags = game_flags(self);
  st32(self + GameState::kFlags, paused != 0 ? (flags | GameState::kFlagPaused) : (flags & ~GameState::kFlagPaused));
  // Removes the one stack argument, so Pause and Resume must be called with exactly one.
  c.ret(4);
}

// The in-game screen switch: camera-owner flags, the screen's hold count and bit 1.
void game_state_set_screen_running(GuestContext& c, const GuestSite& site, bool running) {
  uint32_t self = c.g_ecx;
  uint32_t also_screen = c.arg(0);
  // The hidden flag is the inverse of running: starting the screen passes 0 and stopping it passes
  // 1.
  uint32_t camera_flag = running ? 0u : 1u;
  c.icall_this(site(1), guest_addr::ArrayHost_SetEffectsHidden, camera_owner(), camera_flag);
  c.icall_this(site(2), guest_addr::ArrayHost_SetParticlesHidden, camera_owner(), camera_flag);
  uint32_t screen = ld32(self + GameState::kInGameScreen);
  if (also_screen != 0 && screen != 0) {
    // The current running bit is not tested first, so every call with also_screen set moves the
    // hold by one. Stops and starts must therefore pair up: two stops in a row need two starts.
    c.icall_this(site(3), running ? guest_addr::TaskNode_ReleaseHoldRecursive : guest_addr::TaskNode_AddHoldRecursive,
                 screen, 1u);
  }
  uint32_t flags = game_flags(self);
  st32(self + GameState::kFlags,
       running ? (flags | GameState::kFlagScreenRunning) : (flags & ~GameState::kFlagScreenRunning));
  c.ret(4);
}

// The world reset of closing everything: the active character, the camera, the record pool, the
// asset-reference cache and the asset manager's objects.
void game_state_reset_world(GuestContext& c, const GuestSite& site, uint32_t first_site) {
  // The six calls use consecutive call-site numbers from first_site. GameState_CloseAll passes 2
  // because its own close call is site 1, so the reset takes sites 2 to 7. The sweep stays last,
  // after the pass that destroys the manager's objects.
  c.icall(site(first_site), guest_addr::DestroyActiveCharacter);
  c.icall(site(first_site + 1), guest_addr::CameraOwner_ReleaseCurrentCameraGlobal);
  c.icall_this(site(first_site + 2), guest_addr::RecordPool_Reset, guest_data::RecordPool);
  c.icall_this(site(first_site + 3), guest_addr::AssetRefCache_Clear, guest_data::AssetRefCache);
  c.icall_this(site(first_site + 4), guest_addr::AssetManager_DestroyAllObjects, guest_data::AssetManager);
  c.icall_this(site(first_site + 5), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x20A40, GameState_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  // Only bits 0x1, 0x2 and 0x8 are decided here and the rest keep their value. For example, 0xD
  // becomes 0x4 once 0x9 is cleared, then 0x6 with the running bit.
  st32(self + GameState::kFlags, (game_flags(self) & ~(GameState::kFlagPaused | GameState::kFlag8)) |
                                     GameState::kFlagScreenRunning);
  st32(self + GameState::kStepFlags, ld32(self + GameState::kStepFlags) & ~(GameState::kStepMode | GameState::kStepDue));
  // The zero pointers matter later: Start makes the in-game screen only when its field is 0, and
  // the destructor skips a screen that is 0. A step rate of 0 makes step mode wait for a key
  // press.
  for (uint32_t field : {GameState::kInGameScreen, GameState::kTransition, GameState::kStepRate,
                         GameState::kStepCounter, GameState::kWord140, GameState::kWord144, GameState::kSharedScreen}) {
    st32(self + field, 0);
  }
  st32(self, guest_data::GameState_vtable);
  st32(self + GameState::kKeysEnabled, 1);
  // The constructor returns the object in EAX, and GameState_Create takes its result from there.
  c.g_eax = self;
  c.ret(0);
}

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x20AE0, GameState_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GameState::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor, and the caller gets 0.
  if (block != 0) {
    c.call_this(site(2), GameState_ctor, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// Deletes the in-game screen; the transition task is the stop hook's to delete.
GUEST_FUNCTION(0x20300, GameState_dtor) {
  uint32_t self = c.g_ecx;
  // The class's own table is put back before teardown and the base table is left at the end, the
  // usual order for a destructor with virtual functions.
  st32(self, guest_data::GameState_vtable);
  uint32_t screen = ld32(self + GameState::kInGameScreen);
  if (screen != 0) {
    // The argument 1 asks the deleting destructor to free the memory as well. The field is cleared
    // afterwards so that no stale pointer stays behind.
    c.vcall(site(1), screen, GameState::kSlotScreenDelete, 1u);
    st32(self + GameState::kInGameScreen, 0);
  }
  st32(self, guest_data::TaskNode_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x20390, GameState_DeletingDtor) { deleting_dtor(c, site, GameState_dtor); }

// ---------------------------------------------------------------------------------------------
// Start, stop and close
// ---------------------------------------------------------------------------------------------

// Resets the progress, makes the transition task and the in-game screen and adds both as
// children. The title keeps an exception frame around it whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x20FB0, GameState_Start) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameProgress_Reset, guest_data::GameProgress);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, GameState::kTransitionSize, 0u);
  uint32_t transition = c.g_eax;
  // The constructor runs only on a block that was really allocated; otherwise 0 is stored.
  if (transition != 0) {
    c.icall_this(site(3), guest_addr::TransitionTask_ctor, transition);
    transition = c.g_eax;
  }
  st32(self + GameState::kTransition, transition);
  // Stop leaves the in-game screen alive, so a later start reuses it. The transition task is made
  // anew each time and its field overwritten, so a Stop must come between two starts.
  if (ld32(self + GameState::kInGameScreen) == 0) {
    c.icall_cdecl(site(4), guest_addr::MemAlloc, GameState::kInGameScreenSize, 0u);
    uint32_t screen = c.g_eax;
    if (screen != 0) {
      c.icall_this(site(5), guest_addr::ScreenGroup_Construct, screen);
      screen = c.g_eax;
    }
    st32(self + GameState::kInGameScreen, screen);
  }
  c.icall_this(site(6), guest_addr::TaskNode_AddChildResetting, self, ld32(self + GameState::kTransition), 0u);
  c.icall_this(site(7), guest_addr::TaskNode_AddChildResetting, self, ld32(self + GameState::kInGameScreen), 0u);
  c.icall(site(8), guest_addr::GetSharedScreenObject);
  st32(self + GameState::kSharedScreen, c.g_eax);
  // The last call is a jump: ClearField112 gets this object in ECX and returns straight to Start's
  // caller, so nothing may follow it here.
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// Undoes the part of Start that belongs to one run: the transition is deleted and its field
// zeroed, bit 0x8 is cleared, and the screen object remembered by Start is shown again if there
// was one. The in-game screen is kept for the next start or the destructor. It ends in a jump, so
// the caller receives whatever TaskNode_ReleaseAsset returns.
GUEST_FUNCTION(0x1FB90, GameState_Stop) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Sound_PostCmd13, 0u, 0u);
  c.icall_cdecl(site(2), guest_addr::Sound_PostCmd11, 0u, 0u);
  uint32_t transition = ld32(self + GameState::kTransition);
  if (transition != 0) c.vcall(site(3), transition, GameState::kSlotScreenDelete, 1u);
  st32(self + GameState::kTransition, 0);
  st32(self + GameState::kFlags, game_flags(self) & ~GameState::kFlag8);
  uint32_t shared = ld32(self + GameState::kSharedScreen);
  if (shared != 0) c.icall_this(site(4), guest_addr::FrontEndRoot_ShowScreen, guest_data::FrontEndRoot, shared);
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_ReleaseAsset);
}

// Asks the transition's children to close; once none is left, resets the world and closes
// GameState's own children.
GUEST_FUNCTION(0x20050, GameState_CloseAll) {
  // Works over several calls. With two children in the transition, the first call asks both to
  // close and returns 0; the caller has to call again, and only a call that finds no owned link
  // resets the world. The transition is read without a null test, so this must run between Start
  // and Stop.
  uint32_t self = c.g_ecx;
  uint32_t transition = ld32(self + GameState::kTransition);
  uint32_t asked = 0;
  for (uint32_t link = ld32(transition + TaskNodeRec::kChildren + TaskList::kFirst); link != 0;
       link = ld32(link + TaskLink::kNext)) {
    uint32_t object = ld32(link + TaskLink::kOwner);
    // A link without an owner is skipped and not counted, so it cannot hold up the world reset.
    if (object == 0) continue;
    ++asked;
    c.vcall(site(1), object, GameState::kSlotClose, 0u);
  }
  if (asked != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  game_state_reset_world(c, site, 2);
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

// The two continuation entries of the close hook, registered in the guest-function table: the
// final jump to the broadcast (on the one GameState) and the final return of the path that asked
// the transition's children to close (EAX = 0). Both expect no saved words on the stack.
GUEST_FUNCTION(0x200B1, GameState_CloseAll_Entry200B1) {
  // This entry is reached without a usable object register, so it loads the address of the single
  // GameState itself.
  c.g_ecx = guest_data::GameState;
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

GUEST_FUNCTION(0x200BB, GameState_CloseAll_Entry200BB) {
  c.g_eax = 0;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The world update and the frame step
// ---------------------------------------------------------------------------------------------

// (paused): the world's per-frame passes; those that move the world run only when not paused.
GUEST_FUNCTION(0x1FFF0, GameState_UpdateWorld) {
  uint32_t paused = c.arg(0);
  st32(guest_data::CurrentConsole, ld32(guest_data::CameraOwnerPtr));
  c.icall_this(site(1), guest_addr::AssetRefCache_ResolveAll, guest_data::AssetRefCache);
  // The scene-object pass takes nothing on the stack and removes nothing.
  c.icall_this(site(2), guest_addr::AssetManager_UpdateSceneObjects, guest_data::AssetManager);
  // A paused frame still resolves asset references, updates the scene objects and sweeps removed
  // ones; the four passes in this block are left out.
  if (paused == 0) {
    c.icall_this(site(3), guest_addr::AssetManager_SceneObjectsSlot8, guest_data::AssetManager);
    c.icall_this(site(4), guest_addr::AssetManager_UpdateGroup0Links, guest_data::AssetManager);
    c.icall(site(5), guest_addr::MapPanel_RevealAtCharacter);
    c.icall_this(site(6), guest_addr::RecordPool_Update, guest_data::RecordPool);
  }
  // Runs last, and on paused frames too, so objects marked as removed by the passes above are
  // swept in the same frame.
  c.icall_this(site(7), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
  c.ret(4);
}

// Runs one frame through a series of gates. Step-mode keys come first, then play time and the idle
// countdown, and only then the test for a frame that is not due, so time in the second part also
// runs on held frames. The world update follows; a paused game leaves after it, and the keys,
// counters, clock and reward check run only on unpaused, stepped frames. Every path returns 0.
GUEST_FUNCTION(0x20C90, GameState_FrameStep) {
  uint32_t self = c.g_ecx;
  uint32_t pad = ld32(guest_data::PadManagerObject);

  // 1. Frame-step mode.
  if ((ld32(self + GameState::kStepFlags) & GameState::kStepMode) != 0) {
    uint32_t rate = ld32(self + GameState::kStepRate);
    uint32_t pressed = ld32(pad + PadWords::kPressedPort2);
    if (rate != 0) {
      uint32_t counter = ld32(self + GameState::kStepCounter) + 1;
      st32(self + GameState::kStepCounter, counter);
      // With a rate of 3 the counter goes 1, 2, 3 and the third frame is due. The test is not for
      // equality because the rate can drop meanwhile: from counter 4 and rate 6, a frame counts 5
      // and lowers the rate to 5, and the next counts 6, already past it.
      if (counter >= rate) {
        st32(self + GameState::kStepFlags, ld32(self + GameState::kStepFlags) | GameState::kStepDue);
        st32(self + GameState::kStepCounter, 0);
      }
      uint32_t held = ld32(pad + PadWords::kHeldPort2);
      // The rate moves by one on every frame the key is held. It stops at 1 because 0 would switch
      // to waiting for a press.
      if ((held & PadWords::kRateDown) != 0 && rate > 1) st32(self + GameState::kStepRate, rate - 1);
      // Reads the stored rate again, so holding both keys cancels out: 5 goes to 4 and back to 5.
      if ((held & PadWords::kRateUp) != 0) st32(self + GameState::kStepRate, ld32(self + GameState::kStepRate) + 1);
      // Comes after the rate changes so that it overrides them: the rate becomes 0, and a step
      // that fell due on this very frame is withdrawn.
      if ((pressed & PadWords::kStepKey) != 0) {
        st32(self + GameState::kStepFlags, ld32(self + GameState::kStepFlags) & ~GameState::kStepDue);
        st32(self + GameState::kStepRate, 0);
      }
    } else {
      // At rate 0 one press lets exactly one frame through, since the due bit is cleared when that
      // frame runs.
      if ((pressed & PadWords::kStepKey) != 0) {
        st32(self + GameState::kStepFlags, ld32(self + GameState::kStepFlags) | GameState::kStepDue);
      }
      // Either rate key, 0x100000 or 0x400000, leaves the waiting state with rate 1, which makes
      // every frame due from the next one on.
      if ((pressed & PadWords::kRateKeys) != 0) st32(self + GameState::kStepRate, 1);
    }
  }

  // 2. Unpaused play time and the idle countdown, while every transition child runs.
  uint32_t transition = ld32(self + GameState::kTransition);
  // An empty transition counts as not running, so neither the play time nor the countdown moves
  // without a child.
  if ((game_flags(self) & GameState::kFlagPaused) == 0 &&
      ld32(transition + TaskNodeRec::kChildren + TaskList::kCount) != 0) {
    c.icall_this(site(1), guest_addr::TaskNode_AllChildrenInState3, transition, 0u);
    if (c.g_eax != 0) {
      double t = static_cast<double>(ldf32(guest_data::FramePeriod));
      // The sum is made on the emulated x87 stack and rounded to a 32-bit float only when stored,
      // so a plain float addition could give different bits.
      c.fpush(static_cast<double>(ldf32(guest_data::UnpausedPlayTime)));
      c.st(0) = c.fprec_add(c.st(0), t);
      stf32(guest_data::UnpausedPlayTime, static_cast<float>(c.fpop()));
      double threshold = static_cast<double>(ldf32(guest_data::FloatThousandth));
      if ((ld32(guest_data::IdleCountdownFlags) & IdleCountdown::kArmed) != 0 &&
          static_cast<double>(ldf32(guest_data::IdleCountdownTime)) > threshold) {
        c.fpush(t);
        // The countdown loses the frame period times a constant, not the bare period.
        c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F0A98)));
        c.st(0) = c.fprec_sub(static_cast<double>(ldf32(guest_data::IdleCountdownTime)), c.st(0));
        stf32(guest_data::IdleCountdownTime, static_cast<float>(c.fpop()));
        // Tests the stored value, after rounding to float, rather than the one on the x87 stack.
        if (static_cast<double>(ldf32(guest_data::IdleCountdownTime)) < threshold) {
          c.icall_cdecl(site(2), guest_addr::Sound_PostCmd13, IdleCountdown::kExpirySound, 0u);
          // Restarts the camera fade from zero. The rate is stored as the bit pattern of 0.05f,
          // hence the integer write.
          uint32_t fade = ld32(camera_owner() + FadeHolder::kCameraFadeObject) + FadeHolder::kRamp;
          stf32(fade + Ramp::kValue, 0.0f);
          st32(fade + Ramp::kRate, FadeHolder::kFadeRate);
          st32(fade + Ramp::kCount, 0);
          // Sets the paused bit in the middle of the frame, so the world update below already runs
          // in its paused form and the function leaves before the keys and the clock.
          c.call_this(site(3), GameState_Pause, self, 1u);
          uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
          // Without an overlay a plain 0 is passed; adding the offset to a null pointer would give
          // 624, which looks like a valid address.
          c.icall_this(site(4), guest_addr::SetField80AndFlag100, self, overlay != 0 ? overlay + FadeHolder::kRamp : 0u);
          // Disarming makes the expiry happen once; the countdown has to be armed and given a time
          // again.
          st32(guest_data::IdleCountdownFlags, ld32(guest_data::IdleCountdownFlags) & ~IdleCountdown::kArmed);
          stf32(guest_data::IdleCountdownTime, 0.0f);
        }
      }
    }
  }

  // 3. A frame-step mode frame that is not due does not advance.
  uint32_t step = ld32(self + GameState::kStepFlags);
  // Returns before the world update, so a held frame leaves the world, the counters and the game
  // clock as they were.
  if ((step & GameState::kStepMode) != 0 && (step & GameState::kStepDue) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // Uses up the due bit, so one step lets one frame through.
  st32(self + GameState::kStepFlags, step & ~GameState::kStepDue);
  c.call_this(site(5), GameState_UpdateWorld, self, game_flags(self) & GameState::kFlagPaused);
  // The flags are read again because the world update may itself have paused the game.
  if ((game_flags(self) & GameState::kFlagPaused) != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }

  // 6. The in-game keys of the active pad.
  transition = ld32(self + GameState::kTransition);
  bool keys = (game_flags(self) & GameState::kFlagKeysSuspended) == 0 &&
              ld32(transition + TaskNodeRec::kChildren + TaskList::kCount) != 0;
  if (keys) {
    c.icall_cdecl(site(6), guest_addr::FindSmallObjectAtCharacter, 0u);
    keys = c.g_eax != 0 && ld32(self + GameState::kKeysEnabled) != 0;
  }
  // The two state checks apply only while a return target is set; with none, the keys are accepted
  // on the earlier tests alone.
  if (keys && ld32(transition + TransitionTask::kReturnTarget) != 0) {
    c.icall_this(site(7), guest_addr::TaskNode_AllChildrenInState3, transition, 0u);
    keys = c.g_eax != 0;
    if (keys) {
      c.icall_this(site(8), guest_addr::GameState_IsChildInState3, self);
      keys = c.g_eax != 0;
    }
  }
  // At most one action is taken per frame, in a fixed order: a missing pad shows the pause screen,
  // then come the pause button, the switch button and last the show button.
  if (keys) {
    c.icall(site(9), guest_addr::Input_IsActivePadPresent);
    if (c.g_eax == 0) {
      c.icall(site(10), guest_addr::PauseScreen_Show);
    } else {
      c.icall_cdecl(site(11), guest_addr::Input_TakeNewlyPressed, PadWords::kPauseButton, 1u);
      if (c.g_eax != 0) {
        c.icall(site(12), guest_addr::PauseScreen_Show);
      } else {
        c.icall_cdecl(site(13), guest_addr::Input_TakeNewlyPressed, PadWords::kSwitchButton, 1u);
        if (c.g_eax != 0) {
          c.icall_cdecl(site(14), guest_addr::SwitchActiveScreens, 0u, 0u);
        } else {
          // The active port picks the held word: port 0 is at offset 4 and port 2 at 4 + 4 * 2 =
          // 12, the same word as kHeldPort2.
          uint32_t port = ld8(guest_data::ActivePadIndex);
          // Tests the held state and not a new press, so the call is repeated on every frame while
          // the button stays down.
          if ((ld32(pad + PadWords::kHeldPort0 + 4 * port) & PadWords::kShowButton) != 0) {
            c.icall_this(site(15), guest_addr::ScreenGroup_ApplyTimed, ld32(guest_data::GameStateInGameScreen),
                         0xFFFFFFFFu, 0.0f);
          }
        }
      }
    }
  }

  // 7. The counters and the game clock.
  st32(guest_data::SteppedFrameCount, ld32(guest_data::SteppedFrameCount) + 1);
  st32(guest_data::FrameCounter, ld32(guest_data::FrameCounter) + 1);
  // The rate is an unsigned word, while the x87 integer load is signed, so the helper is needed
  // for values with the top bit set. The clock gains BaseOverFrameRate / BaseRate each frame; 2.0
  // and 60, for instance, add 1/30.
  c.fpush(x87_step::fild_unsigned(c, ld32(guest_data::BaseRate)));
  c.st(0) = c.fprec_div(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)), c.st(0));
  c.st(0) = c.fprec_add(static_cast<double>(ldf32(guest_data::GameClock)), c.st(0));
  stf32(guest_data::GameClock, static_cast<float>(c.fpop()));

  c.icall_this(site(16), guest_addr::RewardTable_Evaluate, guest_data::RewardTable, 1u);
  c.g_eax = 0;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Pause, resume and the in-game screen switch
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x20930, GameState_Pause) { game_state_set_paused(c, site, 1); }

// Shares its body with GameState_Pause, so it expects the same single argument: non-zero also
// clears the paused flag on the in-game screen and its children.
GUEST_FUNCTION(0x209C0, GameState_Resume) { game_state_set_paused(c, site, 0); }

// The 2 is the mask of kFlagScreenRunning. A non-zero argument also releases one hold on the
// in-game screen.
GUEST_FUNCTION(0x200F0, GameState_SetFlag2) { game_state_set_screen_running(c, site, true); }

// The counterpart of GameState_SetFlag2: hides effects and particles, and with a non-zero argument
// adds the hold that a later start has to release.
GUEST_FUNCTION(0x20140, GameState_ClearFlag2) { game_state_set_screen_running(c, site, false); }

// ---------------------------------------------------------------------------------------------
// The areas of the transition
// ---------------------------------------------------------------------------------------------

// Writes the node states of every running area into the save bit stream.
GUEST_FUNCTION(0x202D0, GameState_SerializeRunningAreas) {
  uint32_t transition = ld32(c.g_ecx + GameState::kTransition);
  for (uint32_t link = ld32(transition + TaskNodeRec::kChildren + TaskList::kFirst); link != 0;
       link = ld32(link + TaskLink::kNext)) {
    uint32_t owner = ld32(link + TaskLink::kOwner);
    // Areas in another state are passed over and nothing is written here to mark the gap, so the
    // stream holds only settled areas, in the order of the child list.
    if (ld32(owner + TaskNodeRec::kState) == TaskNodeRec::kStateSettled) {
      c.icall_this(site(1), guest_addr::SmallObject_SerializeNodes, owner);
    }
  }
  c.ret(0);
}

// Ignores ECX and leaves the search result in EAX for the caller.
GUEST_FUNCTION(0x1FE90, GameState_AreaAtCharacter) {
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  c.ret(0);
}
