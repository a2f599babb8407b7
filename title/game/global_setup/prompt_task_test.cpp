/*
 * Runs the prompt task's constructor, configure, begin, show, step and end routines one at a time
 * against guest memory, with fakes standing in for the routines they call. The fixture lays out a
 * camera owner, overlay, front-end screen and pads at fixed guest addresses and points the title's
 * globals at them. The tests write the prompt's fields directly instead of running the earlier
 * methods, then check the fields, the shared fade and the order and arguments of the faked calls.
 * The result of call_this is the number of argument bytes the routine pops.
 */
#include "title/game/global_setup/prompt_task.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace prompt_task_test {

constexpr uint32_t kPrompt = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kOwnerVtable = 0x511000;
// Each slot gets its own address so that a fake placed there identifies which slot was called.
// Slot 49, for example, is at 0x610310.
constexpr uint32_t kOwnerSlots = 0x610000;  // slot n at kOwnerSlots + 16 n
constexpr uint32_t kOverlay = 0x520000;
constexpr uint32_t kScreen = 0x530000;
constexpr uint32_t kPads = 0x540000;
constexpr uint32_t kHolder = 0x550000;

class PromptTaskTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Fills slots 0 to 49; 49 is the text slot, the highest the prompt calls. A test of a higher
    // slot needs a longer table.
    for (uint32_t n = 0; n < 50; ++n) st32(kOwnerVtable + 4 * n, kOwnerSlots + 16 * n);
    put_object(kOwner, kOwnerVtable);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::OverlayObjectPtr, kOverlay);
    st32(guest_data::FrontEndRoot + FrontEndRoot::kScreen, kScreen);
    st32(guest_data::TitlePadManagerPointer, kPads);
  }
  // pops is the number of argument bytes the faked slot removes from the guest stack: 20 for the
  // five words of the text slot, 0 for slots without arguments.
  FakeGuestFunction& owner_slot(uint32_t n, const std::string& name, uint32_t pops = 0) {
    return fake(kOwnerSlots + 16 * n, name).pops(pops);
  }
  // Value and rate are the ramp's first two words; the count follows at +8.
  std::vector<float> fade() { return floats_at(kOverlay + SharedFade::kRamp, 2); }
  uint32_t fade_count() { return ld32(kOverlay + SharedFade::kRamp + 8); }
};

TEST_F(PromptTaskTest, ConstructorClearsItsFieldsAfterTheTaskBase) {
  // The pattern makes every word non-zero beforehand, so a zero found later was written by the
  // constructor.
  for (uint32_t off = 0; off < PromptTask::kSize; off += 4) st32(kPrompt + off, 0xA5A5A5A5u);
  auto& init = fake(guest_addr::TaskNode_InitFields, "InitFields");
  EXPECT_EQ(call_this(PromptTask_ctor, kPrompt), 0);
  EXPECT_EQ(c.g_eax, kPrompt);
  ASSERT_EQ(init.calls().size(), 1u);
  EXPECT_EQ(ld32(kPrompt), guest_data::PromptTask_vtable);
  // The word at +8 holds the prompt's own address and the word at +56 the address of that word. A
  // byte copy of the prompt to another place would still point into the old one.
  EXPECT_EQ(ld32(kPrompt + 8), kPrompt);
  EXPECT_EQ(ld32(kPrompt + 56), kPrompt + 8);
  for (uint32_t off = 120; off < 148; off += 4) EXPECT_EQ(ld32(kPrompt + off), 0u) << off;
}

// Configure zeroes the camera owner along with the other fields, so it has to run before Begin, or
// the pointer Begin stores would be lost.
TEST_F(PromptTaskTest, ConfigureTakesTheHoldersData) {
  for (uint32_t off = 120; off < 148; off += 4) st32(kPrompt + off, 7);
  st32(kHolder + PromptHolder::kData, 0x2EEF04);
  EXPECT_EQ(call_this(PromptTask_Configure, kPrompt, kHolder), 4);
  for (uint32_t off = 120; off < 148; off += 4) {
    EXPECT_EQ(ld32(kPrompt + off), off == PromptTask::kData ? 0x2EEF04u : 0u) << off;
  }
}

TEST_F(PromptTaskTest, BeginHoldsTheScreenCountsThePromptAndAnswersOne) {
  st32(guest_data::RunningPromptCount, 2);
  st32(kPrompt + TaskNode::kFlags, 0x6);
  // Both once-only marks start set, to show that Begin resets them and a prompt can run again.
  st32(kPrompt + PromptTask::kEnded, 1);
  st32(kPrompt + PromptTask::kCleared, 1);
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  EXPECT_EQ(call_this(PromptTask_Begin, kPrompt), 0);
  // The 1 comes from the ClearField112 fake: the tail call returns straight to the test, so its
  // EAX is Begin's answer.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AddHold", "ClearField112"}));
  EXPECT_EQ(hold.calls()[0].ecx, kScreen);
  EXPECT_EQ(hold.calls()[0].args[0], 1u);
  EXPECT_EQ(clear.calls()[0].ecx, kPrompt);
  EXPECT_EQ(clear.calls()[0].ret, kTestReturn);  // a tail call
  EXPECT_EQ(ld32(kPrompt + PromptTask::kCameraOwner), kOwner);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kEnded), 0u);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kCleared), 0u);
  // Begin adds bit 0x80 and keeps the others: 0x6 | 0x80 = 0x86.
  EXPECT_EQ(ld32(kPrompt + TaskNode::kFlags), 0x86u);
  EXPECT_EQ(ld32(guest_data::RunningPromptCount), 3u);
}

TEST_F(PromptTaskTest, ShowFormatsTheTextHandsItToTheOwnerAndFadesDown) {
  st32(kPrompt + PromptTask::kCameraOwner, kOwner);
  st32(kPrompt + PromptTask::kData, 0x2EEF10);
  // The fade starts out rising with a count of 4, so the zeros expected below can't be left over
  // from the setup.
  put_floats(kOverlay + SharedFade::kRamp, {0.7f, 0.3f});
  st32(kOverlay + SharedFade::kRamp + 8, 4);
  auto& step_ramp = fake(guest_addr::TaskNode_BeginOpen, "StepRamp");
  auto& sprintf_ = fake(guest_addr::Crt_sprintf, "sprintf");
  auto& show = owner_slot(PromptTask::kOwnerShowTextSlot, "ShowText", 20);
  EXPECT_EQ(call_this(PromptTask_Show, kPrompt, 0x1234u), 4);
  // The text must be formatted before it is shown, because the owner is handed the address of the
  // buffer that sprintf fills.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StepRamp", "sprintf", "ShowText"}));
  EXPECT_EQ(step_ramp.calls()[0].ecx, kPrompt);
  EXPECT_EQ(sprintf_.calls()[0].args[0], guest_data::PromptTextBuffer);
  EXPECT_EQ(sprintf_.calls()[0].args[1], guest_data::TextStringFormat);
  EXPECT_EQ(sprintf_.calls()[0].args[2], 0x2EEF10u);
  const FakeCall& k = show.calls()[0];
  EXPECT_EQ(k.ecx, kOwner);
  EXPECT_EQ(std::vector<uint32_t>(k.args, k.args + 5),
            (std::vector<uint32_t>{guest_data::PromptTextBuffer, 0, 0, 640, 480}));
  EXPECT_EQ(ld32(kPrompt + PromptTask::kCountdown), 1u);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kState), 1u);
  // The value is put at the bottom at once, not stepped down from 0.7, and the rate keeps it
  // falling.
  EXPECT_EQ(fade(), (std::vector<float>{0.0f, -0.1f}));
  EXPECT_EQ(fade_count(), 0u);
}

// One pad state: a word of held buttons for each port, and what one step in state 2 makes of it.
struct PadCase {
  uint32_t held[4];
  size_t presses;  // calls of the owner's press slot
  uint32_t state;  // afterwards
};

// Each port's word is tested against 0xFFFFF00F. In the last case 0x1000 and 0x8 both survive the
// mask, so a press on port 1 doesn't stop the scan before port 3.
TEST_F(PromptTaskTest, WaitingCountsOnlyPressesOutsideTheDirectionBits) {
  const PadCase cases[] = {
      {{0, 0, 0, 0}, 0, 2},
      {{0x00000FF0, 0xFF0, 0x10, 0x800}, 0, 2},  // only bits within 0xFF0: not a press
      {{0x1, 0, 0, 0}, 1, 3},
      {{0, 0x1000, 0, 0x8}, 2, 3},  // two ports: the slot is called twice
  };
  for (const PadCase& k : cases) {
    clear_calls();
    auto& step = owner_slot(PromptTask::kOwnerStepSlot, "OwnerStep");
    auto& press = owner_slot(PromptTask::kOwnerPressSlot, "OwnerPress");
    fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
    put_words(kPads + 4, {k.held[0], k.held[1], k.held[2], k.held[3]});
    st32(kPrompt + PromptTask::kCameraOwner, kOwner);
    st32(kPrompt + PromptTask::kState, 2);
    st32(kPrompt + PromptTask::kPadCheck, 1);
    st32(kPrompt + PromptTask::kCountdown, 9);
    // With the completion byte at 0, only a press can move the state to 3.
    st8(kOwner + PromptTask::kOwnerDoneByte, 0);
    EXPECT_EQ(call_this(PromptTask_Step, kPrompt), 0);
    EXPECT_EQ(step.calls().size(), 1u);
    EXPECT_EQ(press.calls().size(), k.presses);
    EXPECT_EQ(ld32(kPrompt + PromptTask::kState), k.state);
    // Leaving by a press keeps the countdown at 9; leaving by completion, tested below, takes it
    // from 0 to 1.
    EXPECT_EQ(ld32(kPrompt + PromptTask::kCountdown), 9u);
  }
}

TEST_F(PromptTaskTest, WaitingEndsWhenTheOwnerReportsCompletion) {
  owner_slot(PromptTask::kOwnerStepSlot, "OwnerStep");
  auto& press = owner_slot(PromptTask::kOwnerPressSlot, "OwnerPress");
  fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  // Every button on port 0 is held, yet with the check off no press is reported, so the move to
  // state 3 comes from the completion byte alone.
  put_words(kPads + 4, {0xFFFFFFFF, 0, 0, 0});
  st32(kPrompt + PromptTask::kCameraOwner, kOwner);
  st32(kPrompt + PromptTask::kState, 2);
  st32(kPrompt + PromptTask::kPadCheck, 0);  // the pad check is off
  st32(kPrompt + PromptTask::kCountdown, 0);
  st8(kOwner + PromptTask::kOwnerDoneByte, 1);
  call_this(PromptTask_Step, kPrompt);
  EXPECT_TRUE(press.calls().empty());
  EXPECT_EQ(ld32(kPrompt + PromptTask::kState), 3u);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kCountdown), 1u);
}

TEST_F(PromptTaskTest, StepsRunFromShowingToClearedOnceAndEndWithTheDefaultAnswer) {
  auto& tail = fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  st32(guest_data::RunningPromptCount, 1);
  st32(kPrompt + TaskNode::kFlags, 0x86);
  st32(kPrompt + PromptTask::kState, 1);
  // The first step uses up the countdown of 1 and stays in state 1; the second finds it spent and
  // moves to state 2.
  st32(kPrompt + PromptTask::kCountdown, 1);
  // state 1: count down, then to state 2
  call_this(PromptTask_Step, kPrompt);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kState), 1u);
  call_this(PromptTask_Step, kPrompt);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kState), 2u);
  // state 3 with a countdown of 1: one step of countdown, then the running bit cleared once
  st32(kPrompt + PromptTask::kState, 3);
  st32(kPrompt + PromptTask::kCountdown, 1);
  for (int i = 0; i < 5; ++i) {
    // A junk value in EAX shows that the 0 read afterwards is the answer of the tail-called
    // default.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_this(PromptTask_Step, kPrompt), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(ld32(kPrompt + TaskNode::kFlags), 0x06u);
  // Steps go on after the bit is cleared, and the count must not drop again: from 0 the unsigned
  // word would wrap to 0xFFFFFFFF.
  EXPECT_EQ(ld32(guest_data::RunningPromptCount), 0u);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kCleared), 1u);
  // Two steps from state 1 and five in state 3, each ending in the tail call.
  EXPECT_EQ(tail.calls().size(), 7u);
  EXPECT_EQ(tail.calls()[0].ret, kTestReturn);
  EXPECT_EQ(tail.calls()[0].ecx, kPrompt);
  // Any other state does nothing.
  st32(kPrompt + PromptTask::kState, 0);
  call_this(PromptTask_Step, kPrompt);
  EXPECT_EQ(ld32(guest_data::RunningPromptCount), 0u);
}

TEST_F(PromptTaskTest, EndReleasesAndFadesUpOnceButClearsThePadCheckEveryTime) {
  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  for (int i = 0; i < 2; ++i) {
    st32(kPrompt + PromptTask::kPadCheck, 1);
    // A falling fade is put back before each pass. The first End must turn it to 1.0 rising at 0.1
    // with the count at 0; the second must leave 0.3, -0.1 and 5 alone.
    put_floats(kOverlay + SharedFade::kRamp, {0.3f, -0.1f});
    st32(kOverlay + SharedFade::kRamp + 8, 5);
    EXPECT_EQ(call_this(PromptTask_End, kPrompt), 0);
    EXPECT_EQ(ld32(kPrompt + PromptTask::kPadCheck), 0u);
    if (i == 0) {
      EXPECT_EQ(fade(), (std::vector<float>{1.0f, 0.1f}));
      EXPECT_EQ(fade_count(), 0u);
    } else {
      EXPECT_EQ(fade(), (std::vector<float>{0.3f, -0.1f}));
      EXPECT_EQ(fade_count(), 5u);
    }
  }
  // The single release matches the hold Begin takes on the same screen with the same argument. The
  // ended mark stops a second End from releasing again.
  ASSERT_EQ(release.calls().size(), 1u);
  EXPECT_EQ(release.calls()[0].ecx, kScreen);
  EXPECT_EQ(release.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kPrompt + PromptTask::kEnded), 1u);
}

}  // namespace prompt_task_test
