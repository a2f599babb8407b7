#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_a.h"

namespace stick_move_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x530000;

// Simple turn rates for hand-worked values: fast 0.25, slow 0.5.
class StickMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(kScene + 220, -0.75f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 1.0f);
    stf32(guest_data::FloatEighth, 0.125f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_31B69C, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatQuarter, 0.25f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::Float_2F0AA0, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(kChar + 1816, 2.0f);
  }
  FakeGuestFunction& steer() {
    return fake(guest_addr::Character_SteerTowardsStickHeading, "Steer").pops(12);
  }
  uint32_t step(uint32_t no_turn = 0) {
    return call_this(CharacterB_StickMoveStep, kChar, 0.1f, 0.25f, 0.5f, no_turn);
  }
};

TEST_F(StickMoveTest, HeldStickTurnsTowardsCameraPlusStickAndEasesTheSpeed) {
  auto& s = steer();
  stf32(kChar + 1704, 0.25f);
  stf32(kChar + 1708, 0.5f);
  put_floats(kChar + 2132, {3.0f, 4.0f, 0.0f});  // L = 5, S = 5 x 0.5 x 2 = 5 -> 1
  EXPECT_EQ(step(), 16);
  ASSERT_EQ(s.calls().size(), 1u);
  EXPECT_EQ(s.calls()[0].ecx, kChar);
  EXPECT_EQ(s.calls()[0].arg_f32(0), 1.25f);
  EXPECT_EQ(s.calls()[0].arg_f32(1), 0.15f);
  // V = fast = 0.25; turn = 0.25 x 0.25 + (0.25 x 0.25) x 0.75.
  EXPECT_EQ(s.calls()[0].arg_f32(2), 0.109375f);
  EXPECT_EQ(ldf32(kChar + 1708), 0.25f);
  // rate = 1 / (0.5 x (1 / 0.2)) = 0.4; d = 0.25 x 0.4.
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.1f);
}

TEST_F(StickMoveTest, TheSquaredDeflectionStaysWholeForTheTurn) {
  // M2 = m x m is stored to +1708 as a float but enters the turn rate V x kq + (M2 x V) x k34 as
  // the x87 holds it; the stored float there gives 0x3E0E5089 at 53 bits. Fast 0.1, slow 0.2,
  // ease 0.1, frame time 0.3. Expected bits from a python model of the steps (fractions).
  stf32(guest_data::FloatQuarter, 0x1.90a17cp-2f);
  stf32(guest_data::FloatThreeQuarters, 0x1.5a2376p-1f);
  stf32(guest_data::BaseOverFrameRate, 0.3f);
  stf32(kChar + 1816, 1.3f);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    auto& s = steer();
    stf32(kChar + 1704, 0.25f);
    stf32(kChar + 1708, 0x1.91021ep-1f);
    stf32(kChar + 1712, 0x1.c97e2ap-2f);
    put_floats(kChar + 2132, {0x1.3d8d04p-3f, 0.0f, 0x1.941786p-2f});
    EXPECT_EQ(call_this(CharacterB_StickMoveStep, kChar, 0.1f, 0.1f, 0.2f, 0u), 16);
    ASSERT_EQ(s.calls().size(), 1u);
    EXPECT_EQ(s.calls()[0].args[2], 0x3E0E5088u);
    EXPECT_EQ(ld32(kChar + 1708), 0x3F1D09E9u);
    EXPECT_EQ(ld32(kChar + 1712), 0x3F0ED11Fu);
  }
}

TEST_F(StickMoveTest, DeadZoneKeepsTheYawAndEasesTowardsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case { float magnitude; uint32_t flags; };
  const Case cases[] = {{0.125f, 0}, {0.0f, 0}, {nan, 0}, {0.9f, 0x80}, {0.9f, 0x10}};
  for (const Case& k : cases) {
    auto& s = steer();
    stf32(kChar + 1708, k.magnitude);
    st32(kChar + 1356, k.flags);
    stf32(kChar + 1712, 0.5f);
    put_floats(kChar + 2132, {0.0f, 0.0f, 0.0f});  // L = the title zero, S = 0, V = slow
    EXPECT_EQ(step(), 16);
    ASSERT_EQ(s.calls().size(), 1u);
    EXPECT_EQ(s.calls()[0].args[0], ld32(kScene + 220));
    EXPECT_EQ(s.calls()[0].arg_f32(2), 0.125f);  // 0.5 x 0.25 + 0
    EXPECT_EQ(ld32(kChar + 1708), 0u);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.3f);  // 0.5 + (0 - 0.5) x 0.4
  }
}

TEST_F(StickMoveTest, SpeedChangeIsLimitedPerCall) {
  steer();
  stf32(guest_data::Float_2F0AA0, 0.1f);  // limit = 0.5 x 0.1 = 0.05
  struct Case { float speed, magnitude, want; };
  const Case cases[] = {{0.5f, 0.0f, 0.45f}, {0.0f, 1.0f, 0.05f}};
  for (const Case& k : cases) {
    stf32(kChar + 1712, k.speed);
    stf32(kChar + 1708, k.magnitude);
    stf32(kChar + 1704, 0.0f);
    step();
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.want);
  }
}

TEST_F(StickMoveTest, NoTurnSkipsTheSteeringOnly) {
  auto& s = steer();
  stf32(kChar + 1708, 0.5f);
  stf32(kChar + 1704, 0.25f);
  EXPECT_EQ(step(1), 16);
  EXPECT_TRUE(s.calls().empty());
  EXPECT_EQ(ldf32(kChar + 1708), 0.25f);
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.1f);
  // A second call in the frame squares the deflection again.
  step(0x100);  // only the low byte's bit 0 counts
  EXPECT_EQ(ldf32(kChar + 1708), 0.0625f);
  EXPECT_EQ(s.calls().size(), 1u);
}

TEST_F(StickMoveTest, SpeedFactorBetweenTheBoundsBlendsTheTurnRates) {
  auto& s = steer();
  stf32(kChar + 1708, 0.5f);
  put_floats(kChar + 2132, {0.0f, 0.0f, 0.5f});  // L = 0.5, S = 0.5 x 0.5 x 2 = 0.5
  step();
  // V = 0.5 - 0.25 x 0.5 = 0.375; turn = 0.375 x 0.25 + (0.25 x 0.375) x 0.75 = 0.1640625.
  EXPECT_EQ(s.calls()[0].arg_f32(2), 0.1640625f);
}

}  // namespace stick_move_test
