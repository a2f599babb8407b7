/*
 * Runs the timer pop-up's per-frame step on hand-written guest memory, with the functions it calls
 * replaced by recording fakes. The fixture starts from a running companion, a present pad and no
 * registered object, so a plain step passes the visibility check and skips the run-down. Tests
 * then change one condition at a time and step again, since hiding, the count and the closing
 * animation span several frames. They check flags and ticks in the pop-up as well as the calls
 * made and their arguments.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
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

namespace timer_popup_step_test {

constexpr uint32_t kPopup = 0x560000;
constexpr uint32_t kVt = 0x561000;
constexpr uint32_t kHalt = 0x562000;
constexpr uint32_t kDisplay = 0x563000;
constexpr uint32_t kCompanion = 0x564000;
constexpr uint32_t kObj = 0x565000;
constexpr uint32_t kPad = 0x566000;

// Supplies the default world for one step and keeps pointers to the fakes whose answers or call
// counts the tests use.
class TimerPopupStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kPopup, kVt);
    // Offset 16 is slot 4 of the table, the one the step reaches through its virtual halt call.
    st32(kVt + 16, kHalt);
    halt_ = &fake(kHalt, "Halt").pops(4);
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(guest_data::PauseScreenObject, kCompanion);
    // The step counts the companion as running only with state 4 at +88 and a non-zero word at
    // +92; changing either hides the pop-up.
    st32(kCompanion + 88, 4);
    st32(kCompanion + 92, 1);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 0);
    st32(guest_data::BaseRate, 60);
    // One unit is taken off the tick per step, so tick values in these tests equal numbers of
    // steps.
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
    put_floats(guest_data::Float_2F61A0, {0.5f});
    pad_ = &fake(guest_addr::Input_IsActivePadPresent, "Pad").returns(1);
    fake(guest_addr::SmallObject_GetRegistered, "Registered").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = obj_;
    });
    sprintf_ = &fake(guest_addr::Crt_sprintf, "Format");
    fake(guest_addr::ScreenItemB_SelectTrack, "PlayAll").pops(4).returns(1);
    fake(guest_addr::ScreenItemB_PlayElements, "StartAll").pops(8);
    fake(guest_addr::ScreenItemB_ClearElementLoop, "ClearFlags");
    done_ = &fake(guest_addr::ScreenItemB_AllElementsFinished, "AllDone").returns(0);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    fake(guest_addr::Input_TakeNewlyPressed, "Take").returns(0);
    mode_active_ = &fake(guest_addr::ScreenObject_IsModeActive, "ModeActive").returns(1);
    base_ = &fake(guest_addr::ScreenItemB_Step, "BaseStep").returns(0x5E);
  }
  void step() {
    EXPECT_EQ(call_this(TimerPopup_Step, kPopup), 0);  // no result
  }
  uint32_t obj_ = 0;
  FakeGuestFunction* halt_ = nullptr;
  FakeGuestFunction* pad_ = nullptr;
  FakeGuestFunction* sprintf_ = nullptr;
  FakeGuestFunction* done_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* mode_active_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(TimerPopupStepTest, HiddenWhileTheCompanionIsNotRunningAndShownAgain) {
  auto& show = fake(guest_addr::PauseScreen_Show, "OpenCompanion");
  st32(kPopup + 432, 1);
  // State 3 is not the running state, and the paused bit set next makes the step raise the pending
  // mark at +417.
  st32(kCompanion + 88, 3);
  st8(guest_data::GameStateFlags, 1);
  step();
  EXPECT_EQ(ld8(kPopup + 416), 1u);
  EXPECT_EQ(ld8(kPopup + 417), 1u);
  EXPECT_EQ(ld32(kPopup + 60) & 0x40, 0x40u);
  EXPECT_EQ(ld8(kDisplay + 583), 1u);
  EXPECT_EQ(show.count(), 1u);
  EXPECT_EQ(ld32(kCompanion + 348), 3u);
  step();  // already hidden: the companion is not opened again
  EXPECT_EQ(show.count(), 1u);
  // The base step runs on hidden frames too, once for each of the two steps.
  EXPECT_EQ(base_->count(), 2u);
  // Running again: shown on the first frame.
  st32(kCompanion + 88, 4);
  st32(kPad + 68, 0);
  step();
  EXPECT_EQ(ld8(kPopup + 416), 0u);
  EXPECT_EQ(ld8(kPopup + 417), 0u);
  EXPECT_EQ(ld32(kPopup + 60) & 0x40, 0u);
  EXPECT_EQ(ld8(kDisplay + 583), 0u);
}

TEST_F(TimerPopupStepTest, PadLostWhileFinishedHalts) {
  st32(kPopup + 432, 1);
  st8(kPopup + 436, 1);
  pad_->returns(0);
  step();
  EXPECT_EQ(halt_->count(), 1u);
  // A single Pad entry shows that the step returned after the halt: going on to the visibility
  // check would have asked for the pad a second time in mode 1.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pad", "Halt", "BaseStep"}));
}

TEST_F(TimerPopupStepTest, CountRunsDownInGrowingTicks) {
  obj_ = kObj;
  st8(kObj + 310, 1);
  // Target 1000 against a balance of 0 keeps the difference far from the end, so only the count is
  // exercised and the closing animation never begins.
  st32(kObj + 316, 1000);
  st32(guest_data::CurrencyBalance, 0);
  st32(kPopup + 424, 30);
  st32(kPopup + 432, 1);
  // A run-down starts only at a tick of exactly 0; the step first takes 1 off and clamps the -1
  // back to 0.
  stf32(kPopup + 428, 0.0f);
  step();  // starts: ticks of half a second
  EXPECT_EQ(ld8(kPopup + 418), 1u);
  EXPECT_EQ(ld8(kPopup + 420), 1u);
  EXPECT_EQ(ldf32(kPopup + 428), 30.0f);
  std::vector<int32_t> steps;
  std::vector<float> waits;
  int32_t last = 30;
  // The first bite comes after 30 steps and the twelve waits that follow add up to 95, so the
  // count reaches 0 at step 125, well inside the 200.
  for (int frame = 0; frame < 200; ++frame) {
    step();
    int32_t now = lds32(kPopup + 424);
    // Only changes are recorded. Once at 0 the step still formats the text at intervals, but the
    // value stays the same and adds no entry.
    if (now != last) {
      steps.push_back(last - now);
      waits.push_back(ldf32(kPopup + 428));
      last = now;
    }
  }
  // From 30 the count goes 25, 20, 16, 13, 10, 8, 6 and then down by ones, and the thirteen bites
  // add up to 30.
  EXPECT_EQ(steps, (std::vector<int32_t>{5, 5, 4, 3, 3, 2, 2, 1, 1, 1, 1, 1, 1}));
  ASSERT_GE(waits.size(), 5u);
  EXPECT_EQ(std::vector<float>(waits.begin(), waits.begin() + 5), (std::vector<float>{4, 4, 5, 6, 6}));
  EXPECT_EQ(waits.back(), 10.0f);
  EXPECT_EQ(ld32(kPopup + 424), 0u);
  EXPECT_EQ(sprintf_->calls().back().args[2], 0u);
}

TEST_F(TimerPopupStepTest, NearTheEndTheAnimationsWindDown) {
  obj_ = kObj;
  st8(kPopup + 418, 1);
  // Three steps take this tick from 5 to 2, so no count falls due and only the animation flags
  // change.
  stf32(kPopup + 428, 5.0f);
  // 104 - 100 = 4 is close enough to the target for the first step to raise the end flag at +419.
  st32(kObj + 316, 104);
  st32(guest_data::CurrencyBalance, 100);
  step();
  EXPECT_EQ(ld8(kPopup + 419), 1u);
  step();
  // The end flag is up but the elements report they are not finished, so the run-down flag at +418
  // has to hold until they are.
  EXPECT_EQ(ld8(kPopup + 418), 1u);
  done_->returns(1);
  step();
  EXPECT_EQ(ld8(kPopup + 418), 0u);
  EXPECT_EQ(ld8(kPopup + 419), 0u);
}

TEST_F(TimerPopupStepTest, ConfirmationNeedsTheConfirmButton) {
  auto& hold = fake(guest_addr::TaskNode_AddHold64Recursive, "Hold").pops(4);
  auto& sw = fake(guest_addr::SwitchActiveScreens, "Switch");
  st32(kPopup + 432, 0);
  st32(kPad + 68, 0x8000);  // only the close button
  step();
  EXPECT_EQ(sw.count(), 0u);
  st32(kPad + 68, 0x4000);
  // The confirm button is down this time, so the inactive mode is the only thing that blocks the
  // switch.
  mode_active_->returns(0);  // mode 0 needs an open dialogue box
  step();
  EXPECT_EQ(sw.count(), 0u);
  mode_active_->returns(1);
  // Set to 1 first so that the 0 checked below must have been written by the step.
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  step();
  ASSERT_EQ(sw.count(), 1u);
  EXPECT_EQ(sw.call(0).args[0], 2u);
  EXPECT_EQ(sw.call(0).args[1], 0u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 0u);
  EXPECT_EQ(hold.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kPopup + 60) & 0x40, 0x40u);
  // Mode 1 before it is finished takes no confirmation.
  st32(kPopup + 432, 1);
  // The confirm button is still down and the pop-up unfinished, so the unchanged switch count
  // comes from the mode 1 rule.
  step();
  EXPECT_EQ(sw.count(), 1u);
}

TEST_F(TimerPopupStepTest, CloseButtonEndsAFinishedPopup) {
  auto& suppress = fake(guest_addr::Character_SuppressAllActions, "Suppress");
  st32(kPopup + 432, 1);
  st8(kPopup + 436, 1);
  st32(guest_data::ActiveCharacter, 0x570000);
  st32(kPad + 68, 0x8000);
  step();
  EXPECT_EQ(suppress.call(0).ecx, 0x570000u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
  EXPECT_EQ(halt_->count(), 1u);
  // Through the input layer's mask, without a character.
  st32(guest_data::ActiveCharacter, 0);
  st32(kPad + 68, 0);
  // The pad word is 0 here, so only the answer from the input layer can close the pop-up. The
  // expectations also fix the mask, bit 19, and the second argument.
  auto& take = fake(guest_addr::Input_TakeNewlyPressed, "Take").returns(1u << 19);
  step();
  EXPECT_EQ(take.call(0).args[0], 1u << 19);
  EXPECT_EQ(take.call(0).args[1], 1u);
  EXPECT_EQ(halt_->count(), 2u);
  // With no active character the suppress call is skipped, while the halt still happens.
  EXPECT_EQ(suppress.count(), 1u);
}

}  // namespace timer_popup_step_test
