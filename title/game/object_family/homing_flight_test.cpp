/*
 * Runs FamilyObject_FlightStepHoming on hand-filled object, record and scene memory while its
 * callees are replaced with fakes. The fixture sets up a plain flight and captures the vectors
 * that the fakes receive; a test then changes a few words, runs the step and checks its answer,
 * the memory it left and the recorded calls. Several tests run the step more than once on the same
 * memory, so the order of their statements matters: a later run starts from the stage, target and
 * call counts that the earlier one left.
 */
#include "title/game/object_family/family_flight_test_support.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

namespace homing_flight_test {

using namespace family_flight_test;

constexpr uint32_t kTarget = 0x6F9000, kTargetScene = 0x6FA000;

// The captured vectors hold the last call's values and stay empty until their fake is called, so
// comparing one also proves that the call took place.
class HomingTest : public FlightTest {
 protected:
  FakeGuestFunction* cone_ = nullptr;
  FakeGuestFunction* queued_ = nullptr;
  FakeGuestFunction* clamp_ = nullptr;
  std::vector<float> set_from_, set_motion_, clamp_a_, clamp_b_;
  void SetUp() override {
    FlightTest::SetUp();
    stf32(kObject + 1040, 5.0f);
    // The motion has length 2 and the faked easing below answers 2 as well, which is why the
    // expected motions in these tests keep that length.
    put_floats(kRecord + 232, {0, 0, 2, 0});
    stf32(kObject + 1056, 3.0f);
    fake(guest_addr::MoveFloatTowards, "Ease").returns_st0(2.0);
    fake(guest_addr::MotionRecord_SetFromVector, "SetFrom").pops(4).does([&](GuestContext&, const FakeCall& k) {
      set_from_ = floats_at(k.args[0], 4);
    });
    fake(guest_addr::Character_SetMotionFromVector, "SetMotion").pops(4).does([&](GuestContext&, const FakeCall& k) {
      set_motion_ = floats_at(k.args[0], 4);
    });
    cone_ = &fake(guest_addr::FamilyObject_SelectTargetsInCone, "Cone").pops(48);
    queued_ = &fake(guest_addr::FamilyObject_SelectQueuedTarget, "Queued").pops(20).returns(0);
    // Records both directions and leaves them as they are, so the step goes on with the direction
    // it asked for, as if the turn limit had not cut it.
    clamp_ = &fake(guest_addr::ClampVectorToCone, "Clamp").does([&](GuestContext&, const FakeCall& k) {
      clamp_a_ = floats_at(k.args[0], 4);
      clamp_b_ = floats_at(k.args[1], 4);
    });
    // Copies the four vector words to the output and ignores the angle; a test that needs a turned
    // vector installs its own fake.
    fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext&, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);
    });
    st32(kTarget + 4, kTargetScene);
  }
};

TEST_F(HomingTest, BlastRampAnswers) {
  st32(kObject + 1036, 3);
  put_floats(kObject + 1040, {2, 2, 4});
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  EXPECT_EQ(strike_->call(0).args[0], 0x88u);
  // With 0.25 left the blast ends: the answer changes to 0xFFFFFFFF and the strike count stays at
  // one, so the closing call does not strike again.
  stf32(kObject + 1040, 0.25f);
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 0xFFFFFFFFu);
  EXPECT_EQ(strike_->calls().size(), 1u);
  EXPECT_TRUE(contact_->calls().empty());
}

TEST_F(HomingTest, PresetNoneLevelsOutAlongTheHeading) {
  st32(kObject + 1036, 2);
  // Zero is a preset meaning no target, unlike 0xFFFFFFFF, which asks for a search. The step
  // adopts it as the chosen target, goes straight to stage 2 and leaves the cone search uncalled.
  st32(kObject + 1028, 0);
  stf32(kScene + 220, 0.75f);
  // Answers straight back along z, the opposite of the motion, so the wanted and current
  // directions can't be confused in the clamp's arguments.
  auto& rotate = fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {0, 0, -1, 0});
  });
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  EXPECT_EQ(ld32(kObject + 1036), 0u);
  EXPECT_EQ(floats_at(kRecord + 76, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(ld32(kObject + 1308), 0u);
  EXPECT_EQ(ld32(kObject + 1312), 2u);
  EXPECT_EQ(set_from_, (std::vector<float>{0, 0, 2, 0}));
  // Words 1 to 5 are the vector to rotate and the yaw; 0.75 shows that the yaw is read before the
  // step's facing changes it.
  EXPECT_EQ(std::vector<uint32_t>(rotate.call(0).args + 1, rotate.call(0).args + 6),
            (std::vector<uint32_t>{bits(0.0f), bits(0.0f), bits(-1.0f), bits(0.0f), bits(0.75f)}));
  EXPECT_EQ(clamp_->call(0).arg_f32(2), 0.3f);  // 3 x 0.1
  EXPECT_EQ(clamp_a_, (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ(clamp_b_, (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(set_motion_, (std::vector<float>{0, 0, -2, 0}));
  EXPECT_TRUE(cone_->calls().empty());
  // The new motion points along -z, so the yaw is atan2(0, -1) + pi = 2 pi.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 2 * std::numbers::pi_v<float>);
}

TEST_F(HomingTest, SearchThenLockOntoATargetInSight) {
  st32(kObject + 1028, 0xFFFFFFFFu);
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  ASSERT_EQ(cone_->calls().size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(cone_->call(0).args, cone_->call(0).args + 8),
            (std::vector<uint32_t>{0x88u, bits(1), bits(2), bits(3), bits(1), bits(0), bits(0), bits(2)}));
  EXPECT_EQ(queued_->call(0).args[1], bits(3.5f));  // 2 + 1.5
  EXPECT_EQ(queued_->call(0).arg_f32(4), 1.5f);
  // The cone search has run but the queue gave no target, so the stage rests at 1 and nothing is
  // steered.
  EXPECT_EQ(ld32(kObject + 1312), 1u);
  EXPECT_TRUE(clamp_->calls().empty());

  // The fake has to write the id itself, because the step reads the chosen target from object +
  // 1308 after the queue answers 1.
  auto& queued = fake(guest_addr::FamilyObject_SelectQueuedTarget, "Queued").pops(20).returns(1).does(
      [](GuestContext&, const FakeCall&) { st32(kObject + 1308, 0x42); });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], {0, 2, 0, 0});
  });
  put_floats(kTargetScene + 200, {1, 1, 7, 1});
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  // Still one call: at stage 1 the step asks the queue again without repeating the cone search.
  EXPECT_EQ(cone_->calls().size(), 1u);
  EXPECT_EQ(queued.calls().size(), 1u);
  EXPECT_EQ(ld32(kObject + 1312), 2u);
  EXPECT_EQ(find.call(0).args[0], 0x42u);
  // aim (1, 1 + 2 x 0.5, 7) - (1, 2, 3): (0, 0, 4) normalised.
  EXPECT_EQ(clamp_a_, (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(set_motion_, (std::vector<float>{0, 0, 2, 0}));

  find.returns(0);  // the target is gone: no steering this frame
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  EXPECT_EQ(clamp_->calls().size(), 1u);
  // Losing the object doesn't clear the chosen id, so a later call can look it up again.
  EXPECT_EQ(ld32(kObject + 1308), 0x42u);
}

// The aim point raised by half the target's height is not rounded before the direction to it:
// from (-7.37, 6.6, 1.05) to (-8.5, 3.15, 3.35) raised by 1.98 x 0.5. Worked out with exact
// fractions at the precision of each control word; the raised point rounded to a float gives
// 0xBEA2DF0F, 0xBF3148E0, 0x3F25C105 at 0x037F.
TEST_F(HomingTest, SteeringAimsAtTheUnroundedRaisedPoint) {
  const struct {
    uint16_t cw;
    uint32_t a[4];
  } cases[] = {{0x037F, {0xBEA2DF0Eu, 0xBF3148E0u, 0x3F25C104u, 0u}}, {0x007F, {0xBEA2DF0Fu, 0xBF3148DFu, 0x3F25C105u, 0u}}};
  std::vector<uint32_t> a;
  // Keeps raw words rather than floats, so that a difference in the last bit shows.
  fake(guest_addr::ClampVectorToCone, "Clamp").does([&](GuestContext&, const FakeCall& k) {
    a.clear();
    for (uint32_t i = 0; i < 4; ++i) a.push_back(ld32(k.args[0] + 4 * i));
  });
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::ObjectValueToVectorY, "Height").returns(1).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[1], {0, 1.98f, 0, 0});
  });
  put_floats(kTargetScene + 200, {-8.5f, 3.15f, 3.35f, 1});
  put_floats(kScene + 200, {-7.37f, 6.6f, 1.05f, 1});
  put_floats(kObject + 1068, {-7.37f, 6.6f, 1.05f, 1});
  st32(kObject + 1028, 0x42);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Emptied before each run, so a run that skips the clamp fails instead of passing on the
    // previous case's words.
    a.clear();
    EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
    EXPECT_EQ(a, (std::vector<uint32_t>(k.a, k.a + 4))) << std::hex << k.cw;
  }
}

TEST_F(HomingTest, EndsLikeAFlight) {
  contact_->returns(1);
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), kFallbackAnswer);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 1.5f);
  contact_->returns(0);
  stf32(kRecord + 228, 0.0f);  // not greater than the floor: flies on
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), 2u);
  // Just above the floor is enough to end the flight, with no contact reported.
  stf32(kRecord + 228, 0.01f);
  EXPECT_EQ(run(FamilyObject_FlightStepHoming), kFallbackAnswer);
}

}  // namespace homing_flight_test
