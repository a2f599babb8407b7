/*
 * Drives the hold control one call at a time with a frame of 0.5 and a limit of 2.0, following the
 * state, flag and time words between calls. The press and held queries are fakes, while the growth
 * of the hold time reads the pad's held word directly, so a test must set both to describe one
 * button consistently. State carries over between steps within a test, which makes their order
 * matter.
 */
#include "title/game/character_base/character_object.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace hold_action_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kPad = 0x510000;

class HoldActionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    // +1948 is the mask of action 8, and +1952 below it is the armed mask, starting with every
    // button armed.
    st32(kChar + 1948, 0x400000);
    st32(kChar + 1952, 0xFFFFFFFFu);
    stf32(kChar + 1972, 2.0f);
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
  }
  // The held word of port 1, the active port set above.
  void buttons(bool down) { st32(kPad + 8, down ? 0x400000u : 0u); }
  void step() { EXPECT_EQ(call_this(Character_FrameStepC8230, kChar), 0); }
  FakeGuestFunction* pressed_ = nullptr;
  FakeGuestFunction* held_ = nullptr;
};

TEST_F(HoldActionTest, PressHoldAndLimit) {
  pressed_->returns(1);
  held_->returns(1);
  buttons(true);
  // A stale time that the press has to reset; without the reset the check below would see 9.5.
  stf32(kChar + 1968, 9.0f);
  step();
  EXPECT_EQ(pressed_->call(0).args[0], 8u);
  EXPECT_EQ(ld32(kChar + 1952), ~0x400000u);
  EXPECT_EQ(ldf32(kChar + 1968), 0.5f);  // reset, then grown this call
  EXPECT_EQ(ld32(kChar + 1980), 1u);
  EXPECT_EQ(ld32(kChar + 1984), 1u);
  pressed_->returns(0);
  step();
  step();
  EXPECT_EQ(ldf32(kChar + 1968), 1.5f);
  EXPECT_EQ(ld32(kChar + 1984), 1u);  // held: the flag every call
  EXPECT_EQ(ld32(kChar + 1980), 1u);
  step();  // 2.0 reaches the limit
  EXPECT_EQ(ldf32(kChar + 1968), 2.0f);
  EXPECT_EQ(ld32(kChar + 1980), 0xFFFFFFFFu);
  // The ended state lasts one call and then falls back to 0.
  step();
  EXPECT_EQ(ld32(kChar + 1980), 0u);
  EXPECT_EQ(ldf32(kChar + 1968), 2.5f);  // still grows while held
}

TEST_F(HoldActionTest, ReleaseAndCooldown) {
  st32(kChar + 1980, 1);
  stf32(kChar + 1968, 0.5f);
  buttons(false);
  step();
  EXPECT_EQ(ld32(kChar + 1980), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kChar + 1968), 0.5f);
  EXPECT_EQ(ld32(kChar + 1984), 0u);
  // Cool-down: counted down (not clamped), no press taken, the time still grows.
  pressed_->clear();
  // The fake would report a press, so the zero count below shows that the cool-down skips the
  // query.
  pressed_->returns(1);
  held_->returns(1);
  buttons(true);
  stf32(kChar + 1976, 0.25f);
  st32(kChar + 1980, 0);
  step();
  EXPECT_EQ(ldf32(kChar + 1976), -0.25f);
  EXPECT_EQ(pressed_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 1984), 0u);
  EXPECT_EQ(ldf32(kChar + 1968), 1.0f);
  // Exactly zero: the press check runs.
  stf32(kChar + 1976, 0.0f);
  step();
  EXPECT_EQ(pressed_->count(), 1u);
  // Blocked or suppressed: no growth.
  pressed_->returns(0);
  // Each of the two blocking bits has to stop the growth alone.
  for (uint32_t blocked : {0x10u, 0x80u}) {
    st32(kChar + 1356, blocked);
    stf32(kChar + 1968, 1.0f);
    step();
    EXPECT_EQ(ldf32(kChar + 1968), 1.0f);
  }
  st32(kChar + 1356, 0);
  st32(kChar + 1956, 0x400000);
  step();
  EXPECT_EQ(ldf32(kChar + 1968), 1.0f);
}

}  // namespace hold_action_test
