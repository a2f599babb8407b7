/*
 * Runs the pausing screen's activation and per-frame step on objects laid out in guest memory,
 * with the routines they call replaced by fakes. The fixture links the camera owner, its draw
 * target and the screen through the offsets those routines read, so a test only seeds the words it
 * checks. The call log shows the order of calls, while the recorded arguments and the memory words
 * show what was passed on and what was left behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace pausing_screen_test {

constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kCloseSlot = 0x531000;

class PausingScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1360, kTarget);
    guest_fill32(kVtable, 0u, 8);
    // Slots are four bytes wide, so slot 4 lies at byte 16, where the step's virtual close call
    // looks.
    st32(kVtable + 4 * 4, kCloseSlot);
    st32(kScreen, kVtable);
  }
};

TEST_F(PausingScreenTest, ActivationPausesHoldsAndRegisters) {
  auto& pause = fake(guest_addr::GameState_Pause, "Pause").pops(4);
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  fake(guest_addr::ClearField112, "Start").returns(1);
  // Bit 0 starts set, so 0x8001 afterwards shows that the paused bit was added without losing it.
  st32(kTarget + 112, 0x1);
  // 0x15 includes the draw bit 0x04; clearing just that bit leaves 0x11.
  st32(kScreen + 60, 0x15);
  EXPECT_EQ(call_this(Screen_ActivatePausingGame, kScreen), 0);
  // Activation sets no result of its own, so the 1 from its last call is still in g_eax.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pause", "Hold", "Attach", "Start"}));
  EXPECT_EQ(pause.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(pause.calls()[0].args[0], 1u);
  EXPECT_EQ(hold.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(hold.calls()[0].args[0], 0u);
  EXPECT_EQ(ld32(kTarget + 112), 0x8001u);
  EXPECT_EQ(ld32(kScreen + 60), 0x11u);
  EXPECT_EQ(attach.calls()[0].ecx, kScreen);
  EXPECT_EQ(attach.calls()[0].args[0], kOwner);
}

TEST_F(PausingScreenTest, LeaveButtonClosesOnlyWhenTheTransitionBegins) {
  auto& pressed = fake(guest_addr::Input_TakeNewlyPressed, "Pressed").returns(0);
  auto& enter = fake(guest_addr::GameState_EnterSmallObject, "Enter").pops(12).returns(0);
  auto& close = fake(kCloseSlot, "Close").pops(4);
  auto& ramp = fake(guest_addr::ScreenObject_AdvanceRamp, "Ramp").returns(7);
  // The first case would let the transition succeed but has no press, so it shows that Enter is
  // not even asked.
  struct Case {
    uint32_t pressed, entered;
    std::vector<std::string> log;
  } cases[] = {{0, 1, {"Pressed", "Ramp"}},
               {0x1000, 0, {"Pressed", "Enter", "Ramp"}},
               {0x1000, 1, {"Pressed", "Enter", "Close", "Ramp"}}};
  for (const Case& k : cases) {
    pressed.returns(k.pressed);
    enter.returns(k.entered);
    clear_calls();
    EXPECT_EQ(call_this(Screen_StepWithLeaveButton, kScreen), 0);
    // The step ends in a tail jump to the ramp whatever happened before, so the ramp's 7 is its
    // result.
    EXPECT_EQ(c.g_eax, 7u);
    EXPECT_EQ(call_log(), k.log);
  }
  EXPECT_EQ(pressed.calls()[0].args[0], 0x1000u);
  EXPECT_EQ(pressed.calls()[0].args[1], 1u);
  EXPECT_EQ(enter.calls()[0].ecx, guest_data::GameState);
  EXPECT_EQ(std::vector<uint32_t>(enter.calls()[0].args, enter.calls()[0].args + 3),
            (std::vector<uint32_t>{0x1000037u, 0xFFFFFFFFu, 0u}));
  EXPECT_EQ(close.calls()[0].args[0], 0u);
  EXPECT_EQ(ramp.calls().back().ecx, kScreen);
}

}  // namespace pausing_screen_test
