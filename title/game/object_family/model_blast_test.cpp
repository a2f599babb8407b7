/*
 * Runs two flight steps on a model blast object and checks the answers, the guest memory they
 * leave and the calls they make. SetUp seeds the guest constants and links the model to the scene
 * object; a test then writes fields, runs a step and reads back the result through the recorded
 * fakes. Runs within one test share that memory, so their order matters.
 */
#include "title/game/object_family/family_flight_test_support.h"

namespace model_blast_test {

using namespace family_flight_test;

constexpr uint32_t kModel = 0x6E0000;

class ModelBlastTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    stf32(guest_data::Float_319090, 30.0f);
    stf32(guest_data::Float_30C754, -10.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::Float_317F4C, 100.0f);
    stf32(guest_data::FloatThree, 3.0f);
    // The link holds the address four bytes into the model block, while the offsets in these tests
    // count from kModel itself.
    st32(kScene + 316, kModel + 4);
  }
};

TEST_F(ModelBlastTest, SwellStrikesWithItsValue) {
  st32(kObject + 1036, 3);
  // The fourth value starts at 9 so that the expected 0 proves the step writes it.
  put_floats(kModel + 232, {2, 2, 2, 9});
  // e = 0.5 x (30 - 20) = 5; v = 20 + 5 = 25
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), 2u);
  EXPECT_EQ(floats_at(kModel + 232, 4), (std::vector<float>{2.5f, 2.5f, 2.5f, 0}));
  EXPECT_EQ(strike_->call(0).args[0], 0x88u);
  EXPECT_EQ(strike_->call(0).arg_f32(1), 25.0f);
  // w = 0.25; f2 = 0 (0.25 - 0.5 below the floor): fourth colour 1
  EXPECT_EQ(floats_at(kModel + 76, 4), (std::vector<float>{0.5f, 0.5f, 0.7f, 1}));
  EXPECT_EQ(ld8(kModel + 100), 2);
  put_floats(kModel + 232, {11, 11, 11, 0});  // e = -40: clamped to -10; v = 100, not above
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), 2u);
  EXPECT_EQ(strike_->call(1).arg_f32(1), 100.0f);
  EXPECT_NEAR(ldf32(kModel + 88), 0.0f, 1e-6);  // w about 1 (0.01 is not exact), f2 about 0.5
  // 12 counts as 120, and the clamped change of -10 gives 110, above 100: the scale is still
  // stored as 11, but the step ends without another strike.
  put_floats(kModel + 232, {12, 12, 12, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), 0xFFFFFFFFu);
  EXPECT_EQ(strike_->calls().size(), 2u);
  EXPECT_EQ(ldf32(kModel + 232), 11.0f);
  // An unlinked model gives the same ending answer.
  st32(kScene + 316, 0);
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), 0xFFFFFFFFu);
}

TEST_F(ModelBlastTest, FlightEndsOnContact) {
  st32(kObject + 1036, 2);
  put_floats(kRecord + 232, {0, 0, 2, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), 2u);
  EXPECT_EQ(ldf32(kObject + 1060), 2.0f);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 1.5f);
  contact_->returns(1);
  stf32(kObject + 1040, 1.0f);
  EXPECT_EQ(run(FamilyObject_FlightStepModelBlast), kFallbackAnswer);
}

TEST_F(ModelBlastTest, OffsetRayLimitsTheTime) {
  auto& ray = fake(guest_addr::RayCast_HitDistance, "Ray").pops(16).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(floats_at_static(k.args[0]), (std::vector<float>{1, 2, 6, 1}));
    g.fpush(5.5);
  });
  auto& notice = fake(guest_addr::FamilyObject_NotifyActiveCharacterInRange, "Notice").pops(8).returns(0);
  st32(kObject + 1036, 2);
  stf32(kObject + 1040, 10.0f);
  put_floats(kRecord + 232, {0, 0, 2, 0});
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimedOffset), 2u);
  EXPECT_EQ(ray.calls().size(), 1u);
  // (3 + 5.5) - 1.5 = 7; t = 2 x 7 / 2 = 7; run down by 1.
  EXPECT_EQ(ldf32(kObject + 1040), 6.0f);
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);
  notice.returns(1);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimedOffset), kFallbackAnswer);
  // The notice fake still answers 1, so this shows that the contact answer wins.
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_FlightStepRayTimedOffset), 0xFFFFFFFFu);
}

}  // namespace model_blast_test
