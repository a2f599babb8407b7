#include <cmath>

#include "title/game/object_family/family_flight_test_support.h"

namespace steering_steps_test {

using namespace family_flight_test;

class SteeringTest : public FlightTest {
 protected:
  std::vector<float> motion_;
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::Float_319068, 2.0f);
    uint32_t table = guest_data::FamilyObject_StepHoming_JumpTable;
    uint32_t entry = guest_addr::FamilyObject_StepHoming;
    st32(table, entry + 0x53);
    st32(table + 4, entry + 0x59E);
    st32(table + 8, entry + 0x25);
    st32(table + 12, entry + 0x5AF);
    fake(guest_addr::Character_SetMotionFromVector, "SetMotion").pops(4).does([&](GuestContext&, const FakeCall& k) {
      motion_ = floats_at(k.args[0], 4);
    });
    stf32(kObject + 1040, 5.0f);
  }
  // One step of fn under T = 1.5 and a frame time and a flight time whose steps need more than
  // 24 bits; the flown time and the facing as bit patterns.
  void run_uneven(GuestFn fn, uint32_t flown, uint32_t yaw, uint32_t sine) {
    stf32(guest_data::Float_2F0A98, 1.5f);
    stf32(guest_data::BaseOverFrameRate, 0x1.97f62cp-5f);
    stf32(kObject + 1040, 0x1.178d50p+1f);
    arcsin_->clear();
    EXPECT_EQ(run(fn), 2u);
    EXPECT_EQ(ld32(kObject + 1040), flown);
    expect_facing(yaw, sine);
  }
};

TEST_F(SteeringTest, HomingStatesByTheTable) {
  st32(kObject + 1036, 5);
  EXPECT_EQ(run(FamilyObject_StepHoming), 2u);
  EXPECT_TRUE(call_log().empty());
  st32(kObject + 1036, 1);
  EXPECT_EQ(run(FamilyObject_StepHoming), kFallbackAnswer);
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});
  EXPECT_EQ(run(FamilyObject_StepHoming), 2u);
  EXPECT_EQ(strike_->call(0).args[0], 0x101u);
}

TEST_F(SteeringTest, HomingWithoutTargetTakesTheVerticalDecrease) {
  st32(kObject + 1036, 2);
  put_floats(kRecord + 232, {3, 0, 0, 0});
  put_floats(kRecord + 124, {3, 1});
  auto& ribbons = fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
  EXPECT_EQ(run(FamilyObject_StepHoming), 2u);
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ld32(kObject + 1036), 2u);  // never written here
  EXPECT_EQ(motion_, (std::vector<float>{3, 4, 0, 0}));  // 3 x 2 - 1 x 2
  EXPECT_EQ(ribbons.call(0).arg_f32(0), 0.05f);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 1.5f);
}

TEST_F(SteeringTest, HomingImpactTestUsesTheMagnitude) {
  stf32(kRecord + 228, -0.5f);
  EXPECT_EQ(run(FamilyObject_StepHoming), kFallbackAnswer);
  stf32(kRecord + 228, 0.0f);
  stf32(kObject + 1040, 0.0f);
  EXPECT_EQ(run(FamilyObject_StepHoming), kFallbackAnswer);
  EXPECT_EQ(ldf32(kObject + 1040), 0.0f);
}

// The direction to the target and the steered direction are not rounded on the way: from
// (1, 2, 3) towards (-7.82, 3.59 + 0.14 x 0.5, 4.1) with the motion (3.42, 0, -0.08) and the gain
// 0.7. Worked out with exact fractions at the precision of each control word; rounding both
// directions to floats gives y 0x3E244965 and z 0x3BD30181 at 0x037F.
TEST_F(SteeringTest, HomingKeepsTheSteeredDirectionOnTheStack) {
  const struct {
    uint16_t cw;
    uint32_t v[4];
  } cases[] = {{0x037F, {0x405AB2D6u, 0x3E244964u, 0x3BD3017Bu, 0u}}, {0x007F, {0x405AB2D6u, 0x3E244963u, 0x3BD3016Du, 0u}}};
  constexpr uint32_t kTarget = 0x6F9000, kTargetScene = 0x6FA000;
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], {0, 0.14f, 0, 0});
  });
  std::vector<uint32_t> v;
  fake(guest_addr::Character_SetMotionFromVector, "SetMotion").pops(4).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) v.push_back(ld32(k.args[0] + 4 * i));
  });
  stf32(guest_data::Float_319068, 0.7f);
  st32(kTarget + 4, kTargetScene);
  put_floats(kTargetScene + 200, {-7.82f, 3.59f, 4.1f, 1});
  st32(kObject + 1028, 0x42);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    v.clear();
    put_floats(kRecord + 232, {3.42f, 0, -0.08f, 0});
    put_floats(kRecord + 124, {1, 1});
    EXPECT_EQ(run(FamilyObject_StepHoming), 2u);
    EXPECT_EQ(v, (std::vector<uint32_t>(k.v, k.v + 4))) << std::hex << k.cw;
  }
}

TEST_F(SteeringTest, HomingSteersTowardATargetAboveAndKeepsTheSpeed) {
  constexpr uint32_t kTarget = 0x6F9000, kTargetScene = 0x6FA000;
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], {0, 0, 0, 0});
  });
  st32(kTarget + 4, kTargetScene);
  put_floats(kTargetScene + 200, {1, 10, 3, 1});
  st32(kObject + 1028, 0x42);
  put_floats(kRecord + 232, {3, 0, 4, 0});
  put_floats(kRecord + 124, {1, 1});  // no vertical motion left
  EXPECT_EQ(run(FamilyObject_StepHoming), 2u);
  EXPECT_EQ(find.call(0).args[0], 0x42u);
  // N = (3, 2, 4) rescaled to the speed 5.
  double k = 5 / std::sqrt(29.0);
  EXPECT_FLOAT_EQ(motion_[0], static_cast<float>(3 * k));
  EXPECT_FLOAT_EQ(motion_[1], static_cast<float>(2 * k));
  EXPECT_FLOAT_EQ(motion_[2], static_cast<float>(4 * k));
  EXPECT_EQ(motion_[3], 0.0f);
}

TEST_F(SteeringTest, SpinningFlight) {
  auto& bounce = fake(guest_addr::FamilyMotionRecord_BounceAlongMove, "Bounce");
  auto& ribbons = fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
  st32(kObject + 1036, 1);
  EXPECT_EQ(run(FamilyObject_StepSpinningFlight), 2u);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ldf32(kScene + 224), 0.25f);
  EXPECT_EQ(bounce.call(0).ecx, kRecord);
  EXPECT_EQ(ribbons.call(0).arg_f32(0), 0.1f);
  stf32(kObject + 1040, 0.0f);
  EXPECT_EQ(run(FamilyObject_StepSpinningFlight), kFallbackAnswer);
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);  // turned before the fallback
  EXPECT_EQ(bounce.calls().size(), 1u);
  stf32(kObject + 1040, 5.0f);
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_StepSpinningFlight), kFallbackAnswer);
  EXPECT_EQ(bounce.calls().size(), 2u);
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});
  EXPECT_EQ(run(FamilyObject_StepSpinningFlight), 2u);
  EXPECT_EQ(strike_->call(0).args[0], 0x801u);
}

// The vertical motion R+124 x T - R+128 x T keeps both products on the x87 stack until V is
// stored, the run-down keeps the frame time x T, and the facing keeps its direction and atan2 +
// π. Expected bits from a model of the steps with exact fractions, each x87 step rounded to 53 or
// 24 bits as the control word says, each store and argument to f32, and atan2 from the C library.
TEST_F(SteeringTest, HomingVerticalDecreaseAndFacingKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t vertical, flown, yaw, sine;
  };
  const Case cases[] = {
      {0x037F, 0xBDD0E564u, 0x4006FEC5u, 0x3F11CCD0u, 0xBD410033u},
      {0x007F, 0xBDD0E568u, 0x4006FEC6u, 0x3F11CCCFu, 0xBD410036u},
  };
  fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
  st32(kObject + 1036, 0);
  put_floats(kRecord + 124, {0x1.2b020cp-1f, 0x1.4dd2f2p-1f});
  put_floats(kRecord + 232, {-0x1.2a7efap+0f, 0, -0x1.d22d0ep+0f, 0x1.ef1aa0p-1f});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    run_uneven(FamilyObject_StepHoming, k.flown, k.yaw, k.sine);
    ASSERT_EQ(motion_.size(), 4u);
    EXPECT_EQ(bits(motion_[1]), k.vertical);
  }
}

// The spinning flight's facing keeps its direction and atan2 + π on the x87 stack; M.y = R+124 x
// T is stored first. Expected bits worked out as above.
TEST_F(SteeringTest, SpinningFacingKeepsItsStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t flown, yaw, sine;
  };
  const Case cases[] = {
      {0x037F, 0x4006FEC5u, 0x3ECD0E7Au, 0xBF3AA9B1u},
      {0x007F, 0x4006FEC6u, 0x3ECD0E79u, 0xBF3AA9B0u},
  };
  fake(guest_addr::FamilyMotionRecord_BounceAlongMove, "Bounce");
  fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
  stf32(kRecord + 124, -0x1.eed916p+0f);
  put_floats(kRecord + 232, {-0x1.0f9db2p+0f, 0, -0x1.40c49cp+1f, 0x1.676c8cp-2f});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    run_uneven(FamilyObject_StepSpinningFlight, k.flown, k.yaw, k.sine);
  }
}

}  // namespace steering_steps_test
