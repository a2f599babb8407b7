/*
 * Checks the input helpers against a pad manager laid out by hand in guest memory. Each test sets
 * held words, presence or vibration bytes and the mode words, asks for newly pressed buttons, and
 * then looks at the answer and at the shared state left behind: the press latch, the active pad
 * index and the re-acquire flag. That state carries over from call to call within a test, so the
 * order of the calls matters. Offsets are written as numbers, so a changed layout constant makes
 * these tests fail.
 */
#include "title/game/gameplay_helpers/input_helpers.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/pad_manager.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace input_helpers_test {

constexpr uint32_t kPads = 0x600000;
constexpr uint32_t kStart = 1u << 18;

class InputHelpersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PadManagerObject, kPads);
    for (uint32_t p = 0; p < 4; ++p) st8(kPads + 2932 + p, 1);  // all present
    stop_ = &fake(guest_addr::PadManager_StopRumble, "stop").pops(4);
  }
  void hold(uint32_t port, uint32_t buttons) { st32(kPads + 4 + 4 * port, buttons); }
  // Off changes only the mode word to 3. The argument word at +92 stays 1 either way, so the mode
  // word alone decides here.
  void any_port(bool on) {
    st32(guest_data::GameState + 88, on ? 4 : 3);
    st32(guest_data::GameState + 92, 1);
  }
  // Asks with the pad requirement on by default, so outside any-port mode the presence check runs
  // first and may itself change the latch.
  uint32_t take(uint32_t mask, uint32_t require_pad = 1) {
    EXPECT_EQ(call_std(Input_TakeNewlyPressed, mask, require_pad), 0);
    return c.g_eax;
  }
  uint32_t latch() { return ld32(guest_data::InputPressLatch); }
  FakeGuestFunction* stop_ = nullptr;
};

// A button counts as new while it is held and not latched, and each call rewrites the latch only
// for the bits in its mask. Releasing 0x10 therefore goes unnoticed until a call asks about it.
TEST_F(InputHelpersTest, APressIsReportedOnceToTheCallsThatAsk) {
  hold(0, 0x10);
  EXPECT_EQ(take(0x10), 0x10u);
  EXPECT_EQ(take(0x10), 0u);
  EXPECT_EQ(take(0x30), 0u);  // the latch is shared between masks
  hold(0, 0x20);
  EXPECT_EQ(take(0x30), 0x20u);
  EXPECT_EQ(latch(), 0x20u);   // 0x10 seen up: unlatched
  hold(0, 0x10);
  EXPECT_EQ(take(0x10), 0x10u);
  EXPECT_EQ(latch(), 0x30u);   // 0x20 kept: outside the mask
}

// An empty mask leaves the latch alone. The full mask reports 0x1234 without the latched 0x0204,
// which is 0x1030, and latches the whole held word.
TEST_F(InputHelpersTest, MasksOfNoneAndAll) {
  hold(0, 0x1234);
  st32(guest_data::InputPressLatch, 0x0204);
  EXPECT_EQ(take(0), 0u);
  EXPECT_EQ(latch(), 0x0204u);
  EXPECT_EQ(take(0xFFFFFFFFu), 0x1030u);
  EXPECT_EQ(latch(), 0x1234u);
}

TEST_F(InputHelpersTest, OnlyTheActivePortCountsOutsideAnyPortMode) {
  any_port(false);
  st32(guest_data::ActivePadIndex, 2);
  hold(0, 0x10);
  hold(2, 0x40);
  EXPECT_EQ(take(0x50), 0x40u);
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 2u);
  EXPECT_TRUE(stop_->calls().empty());
}

// An absent active pad clears the latch and sets the re-acquire flag. That flag outlives the pad's
// return, and only a new press of Start lifts it.
TEST_F(InputHelpersTest, UnpluggedActivePadBlocksAndWaitsForStart) {
  hold(0, kStart | 0x10);
  st32(guest_data::InputPressLatch, 0xFF00);
  st8(kPads + 2932, 0);
  EXPECT_EQ(take(0x10), 0u);
  EXPECT_EQ(latch(), 0u);
  EXPECT_EQ(ld32(guest_data::PadReacquirePending), 1u);
  // Without the pad requirement the held word is read as it is.
  EXPECT_EQ(take(0x10, 0), 0x10u);
  // Plugged in again: nothing until Start is newly pressed.
  st8(kPads + 2932, 1);
  hold(0, 0x10);
  // The call without the pad requirement left 0x10 latched. Unless that is cleared, a 0 below
  // could mean an old press instead of the wait for Start.
  st32(guest_data::InputPressLatch, 0);
  EXPECT_EQ(take(0x10), 0u);
  EXPECT_EQ(latch(), 0u);
  EXPECT_EQ(ld32(guest_data::PadReacquirePending), 1u);
  // Start ends the wait and is consumed by the check.
  hold(0, kStart);
  // The presence check takes Start first and latches it, so the outer call finds the pad usable
  // but has no new press to report.
  EXPECT_EQ(take(kStart), 0u);
  EXPECT_EQ(ld32(guest_data::PadReacquirePending), 0u);
  EXPECT_EQ(take(kStart), 0u);
  hold(0, kStart | 0x10);
  EXPECT_EQ(take(0x10), 0x10u);
}

TEST_F(InputHelpersTest, IsActivePadPresentAnswers) {
  struct Case {
    uint8_t present;
    bool any;
    uint32_t pending, start_held;
    uint32_t want, pending_after;
  };
  // In the fourth case any-port mode accepts an absent pad but leaves a pending wait as it was.
  const Case cases[] = {
      {1, false, 0, 0, 1, 0}, {0, false, 0, 0, 0, 1}, {0, true, 0, 0, 1, 0}, {0, true, 1, 0, 1, 1},
      {1, false, 1, 0, 0, 1}, {1, false, 1, kStart, 1, 0}, {1, true, 1, kStart, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want + 2 * k.pending + 4 * k.present);
    st8(kPads + 2932 + 1, k.present);
    st32(guest_data::ActivePadIndex, 1);
    any_port(k.any);
    st32(guest_data::PadReacquirePending, k.pending);
    // Without this reset, the Start press latched by the sixth case would not be new in the
    // seventh, which would then answer 0.
    st32(guest_data::InputPressLatch, 0);
    hold(1, k.start_held);
    EXPECT_EQ(call_std(Input_IsActivePadPresent), 0);
    EXPECT_EQ(c.g_eax, k.want);
    EXPECT_EQ(ld32(guest_data::PadReacquirePending), k.pending_after);
  }
}

// Ports are visited upwards and each match copies the setting of the port active just before it.
// Port 1 takes the 0 of port 0, then port 3 takes it from port 1, so both are stopped and switched
// off.
TEST_F(InputHelpersTest, AnyPortModeHandsTheActivePadToTheHighestPressingPort) {
  any_port(true);
  st32(guest_data::ActivePadIndex, 0);
  st8(kPads + 2924, 0);  // the active port's vibration off
  st8(kPads + 2925, 1);
  st8(kPads + 2927, 1);
  st8(kPads + 2932, 0);  // the active pad is absent: no obstacle in this mode
  hold(0, 0x01);
  hold(1, 0x10);
  hold(2, 0x02);
  hold(3, 0x30);
  EXPECT_EQ(take(0x10), 0x10u);
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 3u);
  ASSERT_EQ(stop_->calls().size(), 2u);
  EXPECT_EQ(stop_->call(0).ecx, kPads);
  EXPECT_EQ(stop_->call(0).args[0], 1u);
  EXPECT_EQ(stop_->call(1).args[0], 3u);
  EXPECT_EQ(ld8(kPads + 2925), 0u);
  EXPECT_EQ(ld8(kPads + 2927), 0u);
  EXPECT_EQ(latch(), 0x10u);  // H is every port's held word
  EXPECT_EQ(take(0x03), 0x03u);  // ports 0 and 2 hold these: port 2 ends as the active pad
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 2u);
}

TEST_F(InputHelpersTest, AnyPortModeWithVibrationOnCopiesIt) {
  any_port(true);
  st32(guest_data::ActivePadIndex, 2);
  st8(kPads + 2926, 1);
  hold(1, 0x10);
  EXPECT_EQ(take(0x10), 0x10u);
  EXPECT_TRUE(stop_->calls().empty());
  EXPECT_EQ(ld8(kPads + 2925), 1u);
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 1u);
  // No port can match an empty mask, so the active pad stays where it is.
  EXPECT_EQ(take(0), 0u);
  EXPECT_EQ(ld32(guest_data::ActivePadIndex), 1u);
}

// The mask 0x3C turns 0xFF into 0xC3 and 0xF0 into 0xC0 on port 2. The held word and the
// neighbouring ports' events must stay as they were.
TEST_F(InputHelpersTest, ClearPortEdgesDropsOnePortsEvents) {
  for (uint32_t p = 0; p < 4; ++p) {
    st32(kPads + 68 + 4 * p, 0xFF);
    st32(kPads + 100 + 4 * p, 0xF0);
    hold(p, 0x0F);
  }
  EXPECT_EQ(call_std(Input_ClearPortEdges, 0x3Cu, 0xFFFFFF02u), 0);  // only the low byte is the port
  EXPECT_EQ(ld32(kPads + 68 + 8), 0xC3u);
  EXPECT_EQ(ld32(kPads + 100 + 8), 0xC0u);
  EXPECT_EQ(ld32(kPads + 4 + 8), 0x0Fu);
  EXPECT_EQ(ld32(kPads + 68 + 4), 0xFFu);
  EXPECT_EQ(ld32(kPads + 100 + 12), 0xF0u);
}

}  // namespace input_helpers_test
