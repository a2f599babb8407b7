#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_objects_2.h"

namespace homing_trail_test {

using namespace family_flight_test;

constexpr uint32_t kChar = 0x6F9000, kCharScene = 0x6FA000;

class HomingTrailTest : public FlightTest {
 protected:
  FakeGuestFunction* stub_ = nullptr;
  FakeGuestFunction* ribbons_ = nullptr;
  std::vector<float> stub_v_;
  std::vector<uint32_t> set_from_;  // the words of the last vector handed to the record
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F3888, 1.0f);
    uint32_t table = guest_data::FamilyObject_StepHomingWithTrail_JumpTable;
    uint32_t entry = guest_addr::FamilyObject_StepHomingWithTrail;
    st32(table, entry + 0x50);
    st32(table + 4, entry + 0xC8);
    st32(table + 8, entry + 0xC65);
    st32(table + 12, entry + 0xC7C);
    fake(guest_addr::FamilyMotionRecord_BounceAlongMove, "Bounce");
    fake(guest_addr::MotionRecord_SetFromVector, "SetFrom").pops(4).does([&](GuestContext&, const FakeCall& k) {
      set_from_ = words_at(k.args[0], 4);
      guest_copy(kRecord + 232, k.args[0], 16);
      st32(kRecord + 236, 0);
    });
    stub_ = &fake(guest_addr::Object_SetMotionFromVector, "Stub").pops(4).does([&](GuestContext&, const FakeCall& k) {
      stub_v_ = floats_at(k.args[0], 4);
    });
    ribbons_ = &fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
    fake(guest_addr::FamilyObject_SelectTargetsInCone, "Cone").pops(48);
    fake(guest_addr::FamilyObject_SelectQueuedTarget, "Queued").pops(20).returns(0);
    stf32(kObject + 1040, 5.0f);
    st32(kObject + 1036, 1);
  }
  // The chosen target (+1028 = id): the object kChar, its scene object at the point, its height
  // value h and no shape of its own.
  FakeGuestFunction& put_target(uint32_t id, std::initializer_list<float> at, float h) {
    st32(kObject + 1028, id);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, at);
    fake(guest_addr::ObjectValueToVectorY, "Height").returns(1).does([h](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[1], {0, h, 0, 0});
    });
    fake(guest_addr::InvokeLinked324Slot75, "Shape").returns(0);
    return fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kChar);
  }
};

TEST_F(HomingTrailTest, StateOutsideTheTableOnlyCountsTheGateDown) {
  st32(kObject + 1036, 7);
  stf32(kObject + 1064, 1.5f);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(ldf32(kObject + 1064), 0.5f);
  EXPECT_TRUE(call_log().empty());
  st32(kObject + 1036, 0xFFFFFFFFu);
  stf32(kObject + 1064, 0.0f);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(ldf32(kObject + 1064), 0.0f);
}

TEST_F(HomingTrailTest, FallbackAndBlastBodies) {
  st32(kObject + 1036, 2);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), kFallbackAnswer);
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(strike_->call(0).args[0], 0x101u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 1.0f);
}

TEST_F(HomingTrailTest, CaptureThenFlyLevel) {
  st32(kObject + 1036, 0);
  st32(kObject + 1028, 0);
  stf32(kRecord + 124, 2.0f);  // vertical 4
  put_floats(kRecord + 232, {3, 0, 0, 0});
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(ldf32(kObject + 1060), 5.0f);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);
  EXPECT_EQ(ld32(kObject + 1312), 2u);
  ASSERT_EQ(stub_->calls().size(), 1u);  // levelled out through the stub
  EXPECT_EQ(ribbons_->call(0).arg_f32(0), static_cast<float>(0.1 * 0.5));
  EXPECT_EQ(ribbons_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kObject + 1044), 0.5f);
}

TEST_F(HomingTrailTest, SpeedRamp) {
  struct Case {
    float target, expect;
  };
  stf32(kObject + 1324, 2.0f);
  for (const Case& k : {Case{10, 5}, Case{4, 4}, Case{2, 2}}) {
    SCOPED_TRACE(k.target);
    put_floats(kRecord + 232, {3, 0, 0, 0});
    stf32(kRecord + 124, 0.0f);
    stf32(kObject + 1320, k.target);
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
    EXPECT_EQ(ldf32(kObject + 1316), k.expect);
    EXPECT_EQ(ldf32(kObject + 1060), k.expect);
    EXPECT_EQ(ldf32(kRecord + 232), k.expect);
  }
  stf32(kObject + 1324, 0.001f);  // at the gate: no ramp
  put_floats(kRecord + 232, {3, 0, 0, 0});
  stf32(kObject + 1316, 9.0f);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(ldf32(kObject + 1316), 9.0f);
}

TEST_F(HomingTrailTest, HardImpactStopsAndSpawns) {
  auto& effect = fake(guest_addr::CreateTypedObject, "Effect").returns(0);
  stf32(kRecord + 228, 0.05f);  // above the first limit only: flies on
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_TRUE(effect.calls().empty());
  EXPECT_EQ(contact_->calls().size(), 1u);
  stf32(kRecord + 228, 0.5f);
  st8(kObject + 1024, 1);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), kFallbackAnswer);
  st8(kObject + 1024, 0);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
  EXPECT_EQ(ld32(kObject + 1036), 1u);
  EXPECT_EQ(ldf32(kObject + 1040), 120.0f);
  EXPECT_EQ(stub_v_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld16(kRecord + 8) & 1, 1);
  EXPECT_EQ(effect.call(0).args[0], 0x01000033u);
  EXPECT_EQ(effect.call(0).args[1], 0x0400008au);
  EXPECT_EQ(effect.call(0).args[2], bits(1.0f));
}

TEST_F(HomingTrailTest, ContactProbeAlongTheComingMove) {
  put_floats(kRecord + 232, {2, 0, 4, 6});
  std::vector<float> probe;
  fake(guest_addr::FamilyObject_FindContact, "Contact").pops(8).returns(1).does([&](GuestContext&, const FakeCall& k) {
    probe = floats_at(k.args[1], 4);
    EXPECT_EQ(k.arg_f32(0), 0.5f);
  });
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), kFallbackAnswer);
  EXPECT_EQ(probe, (std::vector<float>{1, 0, 2, 3}));
}

TEST_F(HomingTrailTest, ChasingTheActiveCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& find = put_target(5, {1, 2, 7, 1}, 0);
  auto& excluded = fake(guest_addr::Character_TestStateTable34To77, "Excluded").pops(4).returns(1);
  auto& clamp = fake(guest_addr::ClampVectorToCone, "Clamp");
  auto& notice = fake(guest_addr::FamilyObject_NotifyActiveCharacterInRange, "Notice").pops(8).returns(1);
  stf32(kObject + 1060, 2.0f);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);  // excluded: no steering
  EXPECT_EQ(find.call(0).args[0], 5u);
  EXPECT_EQ(ld32(kObject + 1308), 5u);
  EXPECT_EQ(ld32(kObject + 1312), 2u);
  EXPECT_TRUE(clamp.calls().empty());
  excluded.returns(0);
  stf32(kObject + 1040, 5.0f);
  EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 0xFFFFFFFFu);
  EXPECT_EQ(stub_v_, (std::vector<float>{0, 0, 2, 0}));  // (0, 0, 4) toward the target x 2
  EXPECT_EQ(notice.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(fallback_->calls().size(), 1u);
}

// The capture's speed √(R+232² + R+240² + (T × R+124)²), the flown time's frame time × T, the
// facing's direction and yaw atan2(n.x, n.z) + π and the ribbon width 0.1 × (+1044 × the widening
// factor) keep their steps on the x87 stack until their stores (the direction's y and the width
// as f32 arguments). Expected bits from a model of the steps with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says, each store and argument to f32, and atan2
// from the C library.
TEST_F(HomingTrailTest, CaptureFacingAndWidthKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t speed, flown, yaw, sine, width;
  };
  const Case cases[] = {
      {0x037F, 0x40802833u, 0x4006FEC5u, 0x3D4F6D1Fu, 0xBF3CB24Eu, 0x3D05E248u},
      {0x007F, 0x40802834u, 0x4006FEC6u, 0x3D4F6D20u, 0xBF3CB24Du, 0x3D05E247u},
  };
  stf32(guest_data::Float_2F0A98, 1.5f);
  stf32(guest_data::BaseOverFrameRate, 0x1.97f62cp-5f);
  stf32(guest_data::Float_2F3888, 0x1.666666p-3f);
  st32(kObject + 1028, 0xFFFFFFFFu);
  stf32(kRecord + 124, -0x1.f7cedap+0f);
  put_floats(kRecord + 232, {-0x1.189374p-3f, 0, -0x1.59fbe8p+1f, -0x1.83126ep-1f});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    arcsin_->clear();
    ribbons_->clear();
    st32(kObject + 1036, 0);
    st32(kObject + 1312, 4);  // targeting done
    stf32(kObject + 1040, 0x1.178d50p+1f);
    stf32(kObject + 1044, 0x1.d16872p+0f);
    EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
    EXPECT_EQ(ld32(kObject + 1060), k.speed);
    EXPECT_EQ(ld32(kObject + 1040), k.flown);
    expect_facing(k.yaw, k.sine);
    ASSERT_EQ(ribbons_->calls().size(), 1u);
    EXPECT_EQ(ribbons_->call(0).args[0], k.width);
  }
}

// The ramp's speed stays on the x87 stack into the compare and the sum +1324 + speed, and the
// direction's scale and components into the product with the new speed. Expected bits from a model
// of the steps with exact fractions, each x87 step rounded to 53 or 24 bits as the control word
// says and each store to f32 (V = (R+232, T × R+124, R+240, R+244) in f32 locals).
TEST_F(HomingTrailTest, SpeedRampKeepsItsStepsOnTheX87Stack) {
  const std::pair<uint16_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x407E78B3u, 0xBF267373u, 0x402A151Du, 0xC038A6B5u, 0x00000000u}},
      {0x007F, {0x407E78B2u, 0xBF267372u, 0x402A151Cu, 0xC038A6B4u, 0x00000000u}},
  };
  stf32(guest_data::Float_2F0A98, 1.5f);
  stf32(kObject + 1320, 0x1.f59168p+2f);
  stf32(kObject + 1324, 0x1.fef9dcp-1f);
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    stf32(kRecord + 124, 0x1.53b646p+0f);
    put_floats(kRecord + 232, {-0x1.f2b020p-2f, 0, -0x1.149ba6p+1f, -0x1.c28f5cp-2f});
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
    std::vector<uint32_t> got = set_from_;
    got.insert(got.begin(), ld32(kObject + 1316));
    EXPECT_EQ(got, want);
  }
}

// The aim point's height y + 0.5 h is stored with the point (a four-word local); the offset to
// it, its sum of squares and its scale stay on the x87 stack until the direction is stored, and
// so do the motion's. Expected bits from a model of the steps with exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says and each store to f32.
TEST_F(HomingTrailTest, SteeringDirectionsKeepTheirStepsOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> to_target, along;
  };
  const Case cases[] = {
      {0x037F, {0xBED6E400u, 0x3EBB4FBBu, 0xBF54A674u, 0u}, {0x3EB4DAF7u, 0x3F6F79FDu, 0xBC48B1C2u, 0u}},
      {0x007F, {0xBED6E3FFu, 0x3EBB4FBAu, 0xBF54A674u, 0u}, {0x3EB4DAF7u, 0x3F6F79FEu, 0xBC48B1C3u, 0u}},
  };
  put_target(7, {-0x1.33d70ap+1f, 0x1.00418ap+2f, -0x1.de978ep+1f, 1}, 0x1.ed9168p+0f);
  std::vector<uint32_t> to_target, along;
  fake(guest_addr::ClampVectorToCone, "Clamp").does([&](GuestContext&, const FakeCall& k) {
    to_target = words_at(k.args[0], 4);
    along = words_at(k.args[1], 4);
  });
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(kRecord + 124, 0x1.def9dcp+0f);  // V.y = 2 x this
    put_floats(kRecord + 232, {0x1.69ba5ep+0f, 0, -0x1.916872p-5f, -0x1.570a3ep-1f});
    stf32(kObject + 1040, 5.0f);
    EXPECT_EQ(run(FamilyObject_StepHomingWithTrail), 2u);
    EXPECT_EQ(to_target, k.to_target);
    EXPECT_EQ(along, k.along);
  }
}

}  // namespace homing_trail_test
