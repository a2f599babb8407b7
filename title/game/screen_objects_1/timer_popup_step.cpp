// The timer pop-up's per-frame step: out of sight while the companion screen is not running, the
// count run-down with its animations, and the close and confirmation buttons.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/game/screen_objects_1/timer_popup.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace {

namespace TPU = TimerPopup;
namespace PS = PopupStep;
namespace PPO = PopupProgressObject;

// The guest call leaves its answer in eax, and any non-zero value counts as present. The ret
// argument identifies the call site, so each caller passes its own.
bool step_pad_present(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::Input_IsActivePadPresent);
  return c.g_eax != 0;
}

// The pressed words form an array of 32-bit values, one per pad, indexed by the active pad's byte:
// index 2 reads 8 bytes past the first. The word is fetched anew on each call.
uint32_t step_newly_pressed() {
  uint32_t pad = ld32(guest_data::PadManagerObject);
  return ld32(pad + PadManagerBase::kPressed + 4 * ld8(guest_data::ActivePadIndex));
}

}  // namespace

// Works in numbered stages on the flags kept in the pop-up, and leaves on every path by a tail
// jump to ScreenItemB_Step with ecx set to self again, since the calls in between may have changed
// it. A new exit has to do the same or the base step is lost for that frame.
GUEST_FUNCTION(0x1A4770, TimerPopup_Step) {
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(self + TPU::kMode);
  uint32_t display = ld32(guest_data::GameStateInGameScreen);
  uint32_t companion = ld32(guest_data::PauseScreenObject);
  // 1. The pad lost while a finished pop-up waits: halt it.
  if (mode != 0 && ld8(self + TPU::kFinished) != 0 && !step_pad_present(c, site(1))) {
    c.vcall(site(2), self, TPU::kSlotHalt, 0u);
    c.g_ecx = self;
    c.ijump(guest_addr::ScreenItemB_Step);
    return;
  }
  bool running = lds32(companion + PS::kCompanionState) == TPU::kRunning &&
                 ld32(companion + PS::kCompanionRequest) != 0;
  // The pad is asked only when the companion is running and the mode is 0 or 1; other modes stay
  // in sight without a pad.
  bool out_of_sight = !running || ((mode == 0 || mode == 1) && !step_pad_present(c, site(3)));
  if (out_of_sight) {
    // 8. Hidden while the companion screen is not running (or the pad is missing).
    bool was_hidden = ld8(self + TPU::kHiddenByRequest) != 0;
    if (!was_hidden && (ld8(guest_data::GameStateFlags) & PS::kGamePaused) != 0) st8(self + TPU::kCompanionPending, 1);
    if (mode == 1) {
      if (!was_hidden) c.icall_cdecl(site(4), guest_addr::PauseScreen_Show);
      // Unlike the show call, this repeats on each hidden frame in mode 1 for as long as the
      // pending mark is set.
      if (ld8(self + TPU::kCompanionPending) != 0)
        st32(companion + PS::kCompanionFlags, ld32(companion + PS::kCompanionFlags) | PS::kCompanionOpen);
    }
    st32(self + TPU::kNodeFlags, ld32(self + TPU::kNodeFlags) | TPU::kHidden);
    st8(display + ScreenGroup::kSuspended, 1);
    st8(self + TPU::kHiddenByRequest, 1);
    c.g_ecx = self;
    c.ijump(guest_addr::ScreenItemB_Step);
    return;
  }
  // 3. Back in sight.
  if (ld8(self + TPU::kHiddenByRequest) != 0) {
    // Undoes only what the hidden branch did. The confirmation further down also sets kHidden but
    // leaves kHiddenByRequest alone, so a confirmed pop-up is not brought back here.
    st8(display + ScreenGroup::kSuspended, 0);
    st32(self + TPU::kNodeFlags, ld32(self + TPU::kNodeFlags) & ~TPU::kHidden);
    st8(self + TPU::kHiddenByRequest, 0);
    st8(self + TPU::kCompanionPending, 0);
  }
  c.icall_this(site(5), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    // 5. The tick timer.
    double zero = 0.0;
    double tick = c.fprec(static_cast<double>(ldf32(self + TPU::kTick)) - ldf32(guest_data::BaseOverFrameRate));
    stf32(self + TPU::kTick, static_cast<float>(tick));
    // The clamp gives an exact 0.0, which the equality tests below rely on. A tick of 0.5 less a
    // step of 1 becomes -0.5 and is stored as 0.
    if (static_cast<double>(ldf32(self + TPU::kTick)) < zero) stf32(self + TPU::kTick, 0.0f);
    // 6. The run-down of the count.
    if (ld8(obj + PPO::kRunDown) != 0 && ldf32(self + TPU::kTick) == 0.0f && ld8(self + TPU::kRunDownStarted) == 0 &&
        lds32(self + TPU::kCount) > 0) {
      c.icall_this(site(6), guest_addr::ScreenItemB_SelectTrack, self, PS::kRunDownIntro);
      c.icall_this(site(7), guest_addr::ScreenItemB_PlayElements, self, 0u, 1u);
      c.icall_this(site(8), guest_addr::ScreenItemB_SelectTrack, self, PS::kRunDownLoop);
      c.icall_this(site(9), guest_addr::ScreenItemB_PlayElements, self, 1u, 0u);
      st8(self + TPU::kRunDown, 1);
      // Stays set after the run-down ends, so the same one does not start twice; the refresh tests
      // show TimerPopup_Refresh clearing it.
      st8(self + TPU::kRunDownStarted, 1);
      double second = x87_step::fild_unsigned(c, ld32(guest_data::BaseRate));
      // With a base rate of 60 and a factor of 0.5 the first wait is 30. As the tick is no longer
      // 0, the block below does not count in this same frame.
      stf32(self + TPU::kTick, static_cast<float>(c.fprec_mul(second, ldf32(guest_data::Float_2F61A0))));
    }
    if (ld8(self + TPU::kRunDown) != 0) {
      if (ldf32(self + TPU::kTick) == 0.0f) {
        int32_t count = lds32(self + TPU::kCount);
        // Takes larger bites from larger counts, and at least 1. In the step tests a count of 30
        // loses 5, 5, 4, 3, 3 and so on. At a count of 0 the division truncates to 0, the step is
        // 1, and the clamp below brings -1 back to 0.
        int32_t step = (count - 1) / PS::kStepDivisor + 1;
        count -= step;
        if (count < 0) count = 0;
        st32(self + TPU::kCount, static_cast<uint32_t>(count));
        c.icall_cdecl(site(10), guest_addr::Crt_sprintf, self + TPU::kCountText, guest_data::TextCountFormat,
                      static_cast<uint32_t>(count));
        int32_t d = step < PS::kTickMin ? PS::kTickMin : step;
        // A bigger step gets a shorter wait: the tests see waits of 4, 5 and 6 for steps of 5, 4
        // and 3. The floor on d also keeps the divisor from falling below kTickMin.
        int32_t frames = PS::kTickFrames / d;
        if (frames < PS::kTickMin) frames = PS::kTickMin;
        if (frames > PS::kTickMax) frames = PS::kTickMax;
        stf32(self + TPU::kTick, static_cast<float>(frames));
      }
      if (ld8(self + TPU::kRunDownEnd) == 0) {
        // The difference is signed, so a balance already past the target counts as near the end
        // too. The loop is cleared once; later frames take the other branch and poll until the
        // elements are done, while the count keeps running down.
        if (lds32(obj + PPO::kTarget) - lds32(guest_data::CurrencyBalance) < PS::kNearEnd) {
          c.icall_this(site(11), guest_addr::ScreenItemB_ClearElementLoop, self);
          st8(self + TPU::kRunDownEnd, 1);
        }
      } else {
        c.icall_this(site(12), guest_addr::ScreenItemB_AllElementsFinished, self);
        if (c.al() == 1) {
          c.icall_this(site(13), guest_addr::ScreenItemB_SelectTrack, self, PS::kRunDownIntro);
          c.icall_this(site(14), guest_addr::ScreenItemB_PlayElements, self, 0u, 1u);
          st8(self + TPU::kRunDown, 0);
          st8(self + TPU::kRunDownEnd, 0);
        }
      }
    }
  }
  // 7. Buttons: close a finished pop-up, or confirm.
  bool finished = ld8(self + TPU::kFinished) != 0;
  bool close = false;
  if (finished) {
    c.icall_cdecl(site(15), guest_addr::Input_TakeNewlyPressed, PS::kCloseMask, 1u);
    // The pad word is consulted only when the input layer reported nothing, so either source can
    // close the pop-up.
    close = c.g_eax != 0 || (step_newly_pressed() & PS::kCloseButton) != 0;
  }
  if (close) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) c.icall_this(site(16), guest_addr::Character_SuppressAllActions, character);
    c.icall_cdecl(site(17), guest_addr::Sound_Start, PS::kConfirmSound);
    c.vcall(site(18), self, TPU::kSlotHalt, 0u);
  } else {
    // Mode 1 can confirm only once finished, mode 0 only while the display's mode is active, and
    // other modes depend on the button alone.
    bool stop = mode == 1 && !finished;
    if (!stop && mode == 0) {
      c.icall_this(site(19), guest_addr::ScreenObject_IsModeActive, display);
      stop = c.al() == 0;
    }
    if (!stop) stop = (step_newly_pressed() & PS::kConfirmButton) == 0;
    if (!stop) {
      c.icall_cdecl(site(20), guest_addr::Sound_Start, PS::kConfirmSound);
      // Keys off, the hold and the hidden bit are all in place before the screens switch. The
      // dismiss test shows TimerPopup_Dismiss releasing the hold and turning the keys on again.
      st32(guest_data::GameStateInGameKeysEnabled, 0);
      c.icall_this(site(21), guest_addr::TaskNode_AddHold64Recursive, self, 1u);
      st32(self + TPU::kNodeFlags, ld32(self + TPU::kNodeFlags) | TPU::kHidden);
      c.icall_cdecl(site(22), guest_addr::SwitchActiveScreens, PS::kSwitchConfirm, 0u);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Step);
}
