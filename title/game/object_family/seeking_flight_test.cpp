#include <cmath>

#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"

namespace seeking_flight_test {

using namespace family_flight_test;

constexpr uint32_t kTarget = 0x6F9000, kTargetScene = 0x6FA000;

class SeekingTest : public FlightTest {
 protected:
  FakeGuestFunction* ribbons_ = nullptr;
  FakeGuestFunction* set_motion_ = nullptr;
  std::vector<float> motion_;
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::Float_317F4C, 100.0f);
    stf32(guest_data::Float_319064, 0.5f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    uint32_t table = guest_data::FamilyObject_StepSeekingFlight_JumpTable;
    uint32_t entry = guest_addr::FamilyObject_StepSeekingFlight;
    st32(table, entry + 0x166);
    st32(table + 4, entry + 0xAB0);
    st32(table + 8, entry + 0x2C);
    st32(table + 12, entry + 0xAC6);
    fake(guest_addr::FamilyMotionRecord_BounceAlongMove, "Bounce");
    ribbons_ = &fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
    set_motion_ = &fake(guest_addr::Character_SetMotionFromVector, "SetMotion").pops(4).does([&](GuestContext&, const FakeCall& k) {
      motion_ = floats_at(k.args[0], 4);
    });
    stf32(kObject + 1040, 5.0f);
  }
};

TEST_F(SeekingTest, StatesOutsideTheTableAndTheFallbackAndBlastBodies) {
  st32(kObject + 1036, 4);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_TRUE(call_log().empty());
  st32(kObject + 1036, 1);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), kFallbackAnswer);
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(strike_->call(0).args[0], 1u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 1.0f);
}

TEST_F(SeekingTest, StartWithTrailsThenFly) {
  auto& pair = fake(guest_addr::Object_SpawnEmitterPair, "Pair");
  st32(kObject + 1036, 2);
  st32(kObject + 1024, 2);
  stf32(kObject + 1056, 0.5f);
  st8(kRecord + 8, 0x05);
  put_floats(kRecord + 232, {3, 0, 4, 0});
  st32(kObject + 1312, 4);  // targeting done
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(pair.call(0).ecx, kObject);
  EXPECT_EQ(ldf32(kRecord + 128), 1.375f);  // 1 + 0.75 x (1 - 0.5)
  EXPECT_EQ(ldf32(kObject + 1060), 5.0f);
  EXPECT_EQ(ld8(kRecord + 8), 0x04);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  ASSERT_EQ(ribbons_->calls().size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ribbons_->call(i).args[2], 1u);
  EXPECT_EQ(ribbons_->call(3).args[2], 0u);
  EXPECT_EQ(ribbons_->call(3).arg_f32(0), 0.05f);
  EXPECT_EQ(ldf32(kObject + 1040), 4.0f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::atan2(0.6, 0.8) + std::numbers::pi));
}

TEST_F(SeekingTest, StartWithAnAttachmentDrawsNoRibbons) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x6FB000);
  auto& attach = fake(guest_addr::RegisteredObject_CreateAttachment, "Attach").pops(8);
  st32(kObject + 1036, 2);
  st32(kObject + 1024, 1);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(find.call(0).args[0], 0x01000040u);
  EXPECT_EQ(attach.call(0).args[0], 0x04000067u);
  EXPECT_EQ(attach.call(0).args[1], 0x6FB000u);
  EXPECT_TRUE(ribbons_->calls().empty());
  EXPECT_EQ(ld8(kRecord + 8) & 4, 0);  // no targets: the frozen bit cleared
}

TEST_F(SeekingTest, PulledBackBeyondTheLeash) {
  put_floats(kScene + 200, {12, 2, 3, 1});  // 121 from home
  put_floats(kRecord + 232, {2, 0, 4, 6});
  st8(kRecord + 8, 1);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(motion_, (std::vector<float>{1, 0, 2, 6}));
  EXPECT_EQ(ldf32(kRecord + 128), 0.3f);
  EXPECT_EQ(ld8(kRecord + 8), 0);
}

TEST_F(SeekingTest, HeadOnStopOrHandOver) {
  stf32(kRecord + 228, 0.5f);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(ld32(kObject + 1036), 1u);
  EXPECT_EQ(ldf32(kObject + 1040), 120.0f);
  EXPECT_EQ(motion_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld8(kRecord + 8) & 1, 1);
  st32(kObject + 1036, 0);
  st32(kObject + 1024, 1);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), kFallbackAnswer);
  stf32(kObject + 1040, 0.0f);
  st32(kObject + 1024, 0);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), kFallbackAnswer);
}

TEST_F(SeekingTest, SearchLockAndTurnInOneCall) {
  float limit = 0;
  auto& cone = fake(guest_addr::FamilyObject_SelectTargetsInCone, "Cone").pops(48).does([&](GuestContext&, const FakeCall& k) {
    limit = ldf32(k.esp + 48);
  });
  fake(guest_addr::FamilyObject_SelectQueuedTarget, "Queued").pops(20).returns(1).does([](GuestContext&, const FakeCall&) {
    st32(kObject + 1308, 0x42);
  });
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1);
  fake(guest_addr::InvokeLinked324Slot75, "Shape").returns(0);
  std::vector<float> a;
  fake(guest_addr::ClampVectorToCone, "Clamp").does([&](GuestContext&, const FakeCall& k) {
    a = floats_at(k.args[0], 4);
    EXPECT_FLOAT_EQ(k.arg_f32(2), 0.6f);
  });
  st32(kTarget + 4, kTargetScene);
  put_floats(kTargetScene + 200, {1, 0, 7, 1});  // aimed 1.0 above: (1, 1, 7)
  st32(kObject + 1024, 2);
  stf32(kObject + 1056, 2.0f);
  stf32(kObject + 1060, 10.0f);
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
  EXPECT_EQ(cone.call(0).args[0], 0x10001u);
  EXPECT_EQ(limit, 0.95f);
  EXPECT_EQ(ld32(kObject + 1312), 4u);
  // (0, -1, 4) normalised
  EXPECT_FLOAT_EQ(a[1], static_cast<float>(-1 / std::sqrt(17.0)));
  EXPECT_FLOAT_EQ(motion_[2], static_cast<float>(40 / std::sqrt(17.0)));
  EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);  // the turn happens once
  EXPECT_EQ(cone.calls().size(), 1u);
  EXPECT_EQ(set_motion_->calls().size(), 1u);
}

// The aim point one unit above the target is not rounded before the direction to it: from
// (7.08, 7.07, -8.73) towards (3.04, 3.09 + 1, -2.01). Worked out with exact fractions at the
// precision of each control word; the aim point rounded to floats gives 0xBEB5E543 and
// 0x3F4D171D at 0x037F.
TEST_F(SeekingTest, TurnAimsAtTheUnroundedAimPoint) {
  const struct {
    uint16_t cw;
    uint32_t a[4];
  } cases[] = {{0x037F, {0xBEF698BFu, 0xBEB5E544u, 0x3F4D171Cu, 0u}}, {0x007F, {0xBEF698BFu, 0xBEB5E544u, 0x3F4D171Du, 0u}}};
  fake(guest_addr::FamilyObject_SelectTargetsInCone, "Cone").pops(48);
  fake(guest_addr::FamilyObject_SelectQueuedTarget, "Queued").pops(20).returns(1);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1);
  fake(guest_addr::InvokeLinked324Slot75, "Shape").returns(0);
  std::vector<uint32_t> a;
  fake(guest_addr::ClampVectorToCone, "Clamp").does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) a.push_back(ld32(k.args[0] + 4 * i));
  });
  st32(kTarget + 4, kTargetScene);
  put_floats(kTargetScene + 200, {3.04f, 3.09f, -2.01f, 1});
  put_floats(kScene + 200, {7.08f, 7.07f, -8.73f, 1});
  put_floats(kObject + 1068, {7.08f, 7.07f, -8.73f, 1});
  st32(kObject + 1024, 2);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    a.clear();
    st32(kObject + 1028, 0x42);
    st32(kObject + 1312, 0);
    EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
    EXPECT_EQ(a, (std::vector<uint32_t>(k.a, k.a + 4))) << std::hex << k.cw;
  }
}

// The start's gravity 1 + 0.75 x (1 - +1056) and speed √(m0² + m2² + m1²), with m1 = R+124 x T,
// the flown time's frame time x T, and the facing's direction and yaw atan2(n.x, n.z) + π stay on
// the x87 stack until their stores (the direction's y as the arcsine's f32 argument). Expected
// bits from a model of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as
// the control word says, each store and argument to f32, and atan2 from the C library.
TEST_F(SeekingTest, StartAndFacingKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t gravity, speed, flown, yaw, sine;
  };
  const Case cases[] = {
      {0x037F, 0x3FC8F5C3u, 0x407F27F9u, 0x3FFA88CFu, 0x400A71E2u, 0xBEFD1F54u},
      {0x007F, 0x3FC8F5C2u, 0x407F27F8u, 0x3FFA88CEu, 0x400A71E1u, 0xBEFD1F53u},
  };
  fake(guest_addr::Object_SpawnEmitterPair, "Pair");
  stf32(guest_data::Float_2F0A98, 1.5f);
  stf32(guest_data::BaseOverFrameRate, 0x1.652bd4p-6f);
  st32(kObject + 1024, 2);
  stf32(kObject + 1056, 0x1.eb851ep-3f);
  stf32(kRecord + 124, -0x1.50624ep+0f);
  put_floats(kRecord + 232, {-0x1.700000p+1f, 0, 0x1.ef5c28p+0f, -0x1.79db22p-2f});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    arcsin_->clear();
    st32(kObject + 1036, 2);
    st32(kObject + 1312, 4);  // targeting done
    stf32(kObject + 1040, 0x1.fd70a4p+0f);
    EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
    EXPECT_EQ(ld32(kRecord + 128), k.gravity);
    EXPECT_EQ(ld32(kObject + 1060), k.speed);
    EXPECT_EQ(ld32(kObject + 1040), k.flown);
    expect_facing(k.yaw, k.sine);
  }
}

// The leash keeps its offset and sum on the x87 stack: (10 - 2^-20)² + 0.004367...² is
// 100 + 1.5e-12 with 53-bit steps, beyond 100 (pulled back: the motion halved, gravity 0.3);
// 24-bit steps round it to 100, not beyond. Exact fractions, each step rounded.
TEST_F(SeekingTest, LeashDistanceIsComparedAsTheX87HoldsIt) {
  put_floats(kObject + 1068, {0x1.3ffffep+3f, 0x1.1e377ap-8f, 0, 1});
  put_floats(kScene + 200, {0, 0, 0, 1});
  put_floats(kRecord + 232, {2, 0, 4, 6});
  for (auto [cw, pulled] : {std::pair<uint16_t, size_t>{0x037F, 1}, {0x007F, 0}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    set_motion_->clear();
    st8(kRecord + 8, 1);
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_StepSeekingFlight), 2u);
    EXPECT_EQ(set_motion_->calls().size(), pulled);
    EXPECT_EQ(ld8(kRecord + 8), pulled != 0 ? 0 : 1);
  }
}

}  // namespace seeking_flight_test
