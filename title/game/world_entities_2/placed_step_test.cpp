/*
 * Drives the real PlacedEntity_Reset and PlacedEntity_Update with the fade, camera axes, dismiss
 * and progress flag calls replaced by fakes. Flags, state and heights are written straight into
 * guest memory, and the call log then shows which branch ran and in what order. Since Dismiss is a
 * fake, states it would normally change stay as they were.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace placed_step_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

class PlacedStepTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::FloatHundredth, {0.01f});
    fade_ = &fake(guest_addr::PlacedEntity_UpdateDistanceFade, "Fade");
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    dismiss_ = &fake(guest_addr::PlacedEntity_Dismiss, "Dismiss").pops(4);
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    // The value that means no progress flag; with it a completing entity makes no SetProgressFlag
    // call.
    st32(kObj + 1164, 0x44000000);
  }
  FakeGuestFunction* fade_ = nullptr;
  FakeGuestFunction* axes_ = nullptr;
  FakeGuestFunction* dismiss_ = nullptr;
  FakeGuestFunction* flag_ = nullptr;
};

// The flags word has no keep bit here, so Reset touches nothing but the state.
TEST_F(PlacedStepTest, ResetOfAStandingEntity) {
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(PlacedEntity_Reset, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PlacedStepTest, ResetOfAFallingEntity) {
  auto& mode = fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
  put_floats(kScene + 200, {1.0f, 7.5f, 3.0f, 1.0f});
  // The target point starts at object +740, which puts the rest height at +744 and the fall speed
  // at +752. The speed of 0.3 is there to be cleared.
  put_floats(kObj + 740, {0.0f, 0.0f, 0.0f, 0.3f});
  st32(kObj + 952, 0x40);
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(PlacedEntity_Reset, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 744), 7.5f);
  EXPECT_EQ(ldf32(kObj + 752), 0.0f);
  EXPECT_EQ(mode.call(0).args[0], 16u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // A completed one is dismissed in full instead.
  st32(kObj + 952, 0x1040);
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(PlacedEntity_Reset, kObj), 0);
  EXPECT_EQ(dismiss_->call(0).args[0], 1u);
  // Reset leaves the state alone on this path: it is still 2 because the faked Dismiss does not
  // move it.
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

// The entity hangs at 9 above a rest height of 1 with speed 0.5 and the keep flag, all that a fall
// needs, yet state 3 returns before the fall.
TEST_F(PlacedStepTest, DismissedStateOnlyFades) {
  st32(kObj + 956, 3);
  st32(kObj + 952, 0x40);
  put_floats(kScene + 200, {0.0f, 9.0f});
  put_floats(kObj + 740, {0.0f, 1.0f, 0.0f, 0.5f});
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kScene + 204), 9.0f);
  // 0x440 adds the variant bit 0x400 to the keep bit, which is enough to let the fade run.
  st32(kObj + 952, 0x440);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Fade"}));
}

// Raises the speed by 0.01 and then moves, one step per case. The second case would go from 1.2 to
// 0.69 and so stops at the rest height of 1.
TEST_F(PlacedStepTest, FallStep) {
  struct Case {
    float y, rest, speed;
    float want_y, want_speed;
  };
  const Case cases[] = {
      {5.0f, 1.0f, 0.5f, 5.0f - 0.51f, 0.51f},  // falls by the raised speed
      {1.2f, 1.0f, 0.5f, 1.0f, 0.0f},           // would pass the rest height: lands
      {5.0f, 1.0f, 0.0f, 5.0f, 0.0f},           // no speed: stays
      {1.0f, 1.0f, 0.5f, 1.0f, 0.5f},           // at the rest height: keeps its speed
      {0.5f, 1.0f, 0.5f, 0.5f, 0.5f},           // below it: the same
  };
  slot(123);
  for (const Case& k : cases) {
    st32(kObj + 952, 0x40);
    st32(kObj + 956, 0);
    put_floats(kScene + 200, {0.0f, k.y});
    // The valid mark starts set, so the check below can tell a step that moved the entity, which
    // clears it, from one that left it in place.
    st8(kScene + 126, 1);
    put_floats(kObj + 740, {0.0f, k.rest, 0.0f, k.speed});
    EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
    EXPECT_EQ(ldf32(kScene + 204), k.want_y) << k.y << " " << k.speed;
    EXPECT_EQ(ldf32(kObj + 752), k.want_speed) << k.y << " " << k.speed;
    EXPECT_EQ(ld8(kScene + 126), k.want_y != k.y || k.want_speed != k.speed ? 0 : 1);
  }
  // Without bit 0x40 there is no fall.
  st32(kObj + 952, 0);
  put_floats(kScene + 200, {0.0f, 5.0f});
  put_floats(kObj + 740, {0.0f, 1.0f, 0.0f, 0.5f});
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(ldf32(kScene + 204), 5.0f);
}

TEST_F(PlacedStepTest, WaitingRunsItsHookThenFadesAndTakesTheAxes) {
  auto& wait = slot(123);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot123", "Fade", "Axes"}));
  EXPECT_EQ(wait.call(0).ecx, kObj);
  EXPECT_EQ(axes_->call(0).args[0], kObj + 1020);
  // Bit 18 turns off the camera axes only, so their count stays at the one call made before.
  st32(kObj + 952, 1u << 18);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(axes_->calls().size(), 1u);
}

// Pins the order: the hook in slot 86 comes before the progress flag, and the fade and axes still
// run in the same call. Flag 0x1000 is the completed mark.
TEST_F(PlacedStepTest, CompletingMovesToStateTwoAndSetsTheFlag) {
  st32(kObj + 956, 1);
  st32(kObj + 1164, 0x44000033);
  slot(86);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot86", "Flag", "Fade", "Axes"}));
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000033u);
  EXPECT_EQ(ld32(kObj + 952), 0x1000u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

// The keep flag sends completion through Dismiss with argument 0 instead of setting state 2.
TEST_F(PlacedStepTest, CompletingFallingEntityIsDismissedWithoutFlag) {
  st32(kObj + 956, 1);
  st32(kObj + 952, 0x40);
  slot(86);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot86", "Dismiss", "Fade", "Axes"}));
  EXPECT_EQ(dismiss_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 956), 1u);  // the dismiss (a fake here) moves it on
}

// The -1 from slot 125 must come back unchanged, with neither fade nor axes called after it.
TEST_F(PlacedStepTest, CompletedAnswersItsHook) {
  st32(kObj + 956, 2);
  slot(125).returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot125"}));
  // A state outside 0 to 3 runs no hook and takes the common ending, which answers 2.
  st32(kObj + 956, 7);
  EXPECT_EQ(call_this(PlacedEntity_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace placed_step_test
