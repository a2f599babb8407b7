/*
 * Drives the platform's update through its four states against fake guest functions and checks the
 * angle, state, timer, sound flags and order of calls. The fixture fills guest memory with a jump
 * table, constants and one object linked to a scene node, and its update helper sets state and
 * angle before each call. Sound flags and timer fields are not reset by that helper, so
 * consecutive calls in one test build on each other. One test repeats the wobble and tip at two
 * x87 precisions, where rounding changes the outcome.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_entities_6.h"

namespace tipping_platform_test {

// The blocks lie 0x10000 apart, far more than the largest offset used here (1208), so their fields
// cannot overlap.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kChar = 0x530000;

class TippingPlatformTest : public GuestTest {
 protected:
  static constexpr uint32_t kBase = guest_addr::WorldEntity32F3A0_Update;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.25f);   // rise step (a test value)
    // The constants are picked for easy arithmetic: a limit of -1.0 is reached in few steps, and a
    // negative amplitude makes the wobble go below level.
    stf32(guest_data::Float_2FF598, 2.0f);      // wobble rate
    stf32(guest_data::Float_2FF594, -0.5f);     // wobble amplitude
    stf32(guest_data::FloatMinusHalfPi, -1.0f); // tip limit
    stf32(guest_data::GameClock, 4.0f);
    // Entries in state order: rest, tip, hold, return.
    put_words(guest_data::WorldEntity32F3A0_Update_JumpTable,
              {kBase + 0x4A, kBase + 0x1C4, kBase + 0x198, kBase + 0x240});
    // The scene object and its link at +328 must both be nonzero, or the update leaves early.
    st32(kObj + 4, kScene);
    st32(kScene + 328, kModel);
    // From +1180 on: settle time 0.65, hold time 2.0, load threshold 1.0, tip step 0.2, return
    // step 0.01.
    put_floats(kObj + 1180, {0.65f, 2.0f, 1.0f, 0.2f, 0.01f});
  }
  FakeGuestFunction& snap_ = fake(guest_addr::GameObject_SnapshotTransform, "Snap");
  FakeGuestFunction& slot_a_ = fake(guest_addr::Object_ClearModelSlotA, "SlotA");
  FakeGuestFunction& slot_b_ = fake(guest_addr::Object_ClearModelSlotB, "SlotB");
  FakeGuestFunction& carry_ = fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
  // A load of 0.0 lies below the threshold of 1.0, so the platform is unloaded unless a test says
  // otherwise.
  FakeGuestFunction& load_ = fake(guest_addr::Object_SumChainedFloat564, "Load").returns_st0(0.0);
  FakeGuestFunction& sound_ = fake(guest_addr::Sound_StartAtObject, "Sound");
  FakeGuestFunction& timer_ = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  FakeGuestFunction& left_ = fake(guest_addr::CountdownTimer_UpdateB, "Left").returns_st0(0.4);
  void update(uint32_t state, float angle) {
    st16(kObj + 1176, static_cast<uint16_t>(state));
    stf32(kScene + 216, angle);
    // Set to 1 beforehand so that a cleared byte proves the update stored an angle.
    st8(kScene + 126, 1);
    clear_calls();
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(WorldEntity32F3A0_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The load and the remaining time come back on the x87 stack; an unchanged top shows that each
    // was popped.
    EXPECT_EQ(c.g_fpu_top, top);
  }
};

TEST_F(TippingPlatformTest, UnloadedLevelPlatformStaysAndRearmsTheSettleTimer) {
  update(0, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "SlotA", "SlotB", "Load", "Carry"}));
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);
  // The byte is cleared even though the angle stayed at 0.
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Remaining time equals the settle time, and the clock stamp equals the game clock of 4.0.
  EXPECT_EQ(floats_at(kObj + 1200, 2), (std::vector<float>{0.65f, 4.0f}));
  EXPECT_EQ(ld16(kObj + 1176), 0u);
}

TEST_F(TippingPlatformTest, UnloadedPlatformRisesToLevelWithOneSound) {
  update(0, -0.6f);
  EXPECT_EQ(ldf32(kScene + 216), -0.6f + 0.25f);
  ASSERT_EQ(sound_.calls().size(), 1u);
  EXPECT_EQ(sound_.calls()[0].args[0], 0x1AF0054Cu);
  EXPECT_EQ(sound_.calls()[0].args[1], kScene);
  update(0, -0.35f);
  EXPECT_TRUE(sound_.calls().empty());  // played once until the flag is cleared
  update(0, -0.1f);
  // -0.1 + 0.25 is 0.15, above level, so it is cut to 0.
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);  // a step past 0 gives exactly 0
  EXPECT_EQ(ld8(kObj + 1208), 2u);
}

TEST_F(TippingPlatformTest, LoadedPlatformWobblesThenTips) {
  load_.returns_st0(1.0);
  // Starts with the unloaded bit set: loading clears it and sets the loaded bit, which takes the
  // byte from 2 to 1.
  st8(kObj + 1208, 2);
  update(0, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "SlotA", "SlotB", "Load", "Sound", "Left",
                                                  "Timer", "Carry"}));
  EXPECT_EQ(sound_.calls()[0].args[0], 0x1AF0054Au);
  EXPECT_EQ(ld8(kObj + 1208), 1u);
  // e = 0.65 - 0.4 = 0.25; w = -0.5 x |sin(2 x 0.25)|.
  float e = 0.65f - 0.4f;
  float want = -0.5f * std::fabs(std::sin(2.0f * e));
  EXPECT_NEAR(ldf32(kScene + 216), want, 1e-6);
  EXPECT_LE(ldf32(kScene + 216), 0.0f);
  // The settle timer now reports its end, so the tipping sound plays and the state moves to 1.
  timer_.returns(1);
  update(0, 0.0f);
  EXPECT_EQ(sound_.calls().size(), 1u);
  EXPECT_EQ(sound_.calls()[0].args[0], 0x1AF0054Bu);  // the loaded sound does not repeat
  EXPECT_EQ(ld16(kObj + 1176), 1u);
}

// The wobble w = C3 x |sin(C2 x (+1180 - r))| with C2 = 1.7, C3 = -0.37 and the timer's 0.4, each
// step rounded once by the control word (sin of the double argument from the C library), and
// the tip's a = S+216 - +1192 tested against C4 before it is stored: -1.4207964 - 0.15 lies below
// -1.5707964 by less than half a float step, so only the unrounded difference reaches the limit.
// Expected bits worked out apart with exact fractions.
TEST_F(TippingPlatformTest, WobbleAndTipLimitAtBothPrecisions) {
  // 0x037F selects the 64-bit significand and 0x007F the 24-bit one. The wobble differs by one in
  // its last bit. The tip passes the limit only at the wider precision; at the narrower one the
  // difference rounds to the limit itself, which is not below it, so the state stays 1.
  const struct {
    uint16_t cw;
    uint32_t wobble;
    uint16_t state_after_tip;
  } cases[] = {{0x037F, 0xBE1C3858, 2}, {0x007F, 0xBE1C3857, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::Float_2FF598, 1.7f);
    stf32(guest_data::Float_2FF594, -0.37f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    load_.returns_st0(1.0);
    update(0, 0.0f);
    EXPECT_EQ(ld32(kScene + 216), k.wobble);
    stf32(kObj + 1192, 0.15f);
    // Zeroed so that a remaining time of 2.0 can only come from the tip arming the hold timer.
    put_floats(kObj + 1200, {0.0f, 0.0f});
    update(1, -1.4207964f);
    // One case gets these bits by being held to the limit, the other by rounding onto it.
    EXPECT_EQ(ld32(kScene + 216), 0xBFC90FDBu);  // C4 either way
    EXPECT_EQ(ld16(kObj + 1176), k.state_after_tip);
    EXPECT_EQ(ldf32(kObj + 1200), k.state_after_tip == 2 ? 2.0f : 0.0f);
  }
}

TEST_F(TippingPlatformTest, TipThrowsOffTheCharacterAndStopsAtTheLimit) {
  // The callee removes its one argument from the stack, hence the 4 bytes popped.
  auto& detach = fake(guest_addr::Object_RemoveRider, "Detach").pops(4);
  st32(guest_data::ActiveCharacter, kChar);
  st8(kChar + 949, 0x13);
  st8(kObj + 1208, 3);
  update(1, -0.5f);
  EXPECT_EQ(detach.calls()[0].args[0], kChar);
  // 0x13 without the standing bit 0x10 is 0x03; the other bits are kept.
  EXPECT_EQ(ld8(kChar + 949), 0x03u);
  EXPECT_EQ(ld8(kObj + 1208), 0u);
  EXPECT_EQ(ldf32(kScene + 216), -0.7f);
  EXPECT_EQ(ld16(kObj + 1176), 1u);
  update(1, -0.9f);
  // -0.9 - 0.2 is -1.1, past the limit of -1.0, so the limit is stored and the hold timer armed.
  EXPECT_EQ(ldf32(kScene + 216), -1.0f);
  EXPECT_EQ(ld16(kObj + 1176), 2u);
  EXPECT_EQ(floats_at(kObj + 1200, 2), (std::vector<float>{2.0f, 4.0f}));
  // Without an active character the platform still tips.
  st32(guest_data::ActiveCharacter, 0);
  update(1, 0.0f);
  EXPECT_TRUE(detach.calls().empty());
  EXPECT_EQ(ldf32(kScene + 216), -0.2f);
}

TEST_F(TippingPlatformTest, HoldThenReturnToLevel) {
  update(2, -1.0f);
  EXPECT_EQ(ld16(kObj + 1176), 2u);
  EXPECT_EQ(ld8(kScene + 126), 1u);  // the hold writes no angle
  timer_.returns(1);
  update(2, -1.0f);
  EXPECT_EQ(ld16(kObj + 1176), 3u);
  update(3, -0.5f);
  EXPECT_EQ(ldf32(kScene + 216), -0.49f);
  EXPECT_EQ(ld16(kObj + 1176), 3u);
  update(3, -0.005f);
  // -0.005 + 0.01 is above 0, so the angle becomes exactly 0, the state returns to 0 and the
  // settle timer is armed.
  EXPECT_EQ(ldf32(kScene + 216), 0.0f);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  EXPECT_EQ(floats_at(kObj + 1200, 2), (std::vector<float>{0.65f, 4.0f}));
}

TEST_F(TippingPlatformTest, BadStateAndMissingModel) {
  update(7, 0.5f);
  EXPECT_EQ(ld16(kObj + 1176), 0u);
  // No load is summed in the update that repairs the state, but the platform is still moved.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "SlotA", "SlotB", "Carry"}));
  st32(kScene + 328, 0);
  update(0, 0.5f);
  // With the link gone the move is skipped as well.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "SlotA", "SlotB"}));
}

}  // namespace tipping_platform_test
