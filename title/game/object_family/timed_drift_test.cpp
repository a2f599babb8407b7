#include <utility>

#include "title/game/object_family/family_flight_test_support.h"

namespace timed_drift_test {

using namespace family_flight_test;

class TimedDriftTest : public FlightTest {};

TEST_F(TimedDriftTest, BlastStrikesOnceWithTheLaunchValue) {
  st32(kObject + 1036, 3);
  st32(kObject + 1048, 0x40490FDB);
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), 0xFFFFFFFFu);
  EXPECT_EQ(strike_->call(0).args[0], 4u);
  EXPECT_EQ(strike_->call(0).args[1], 0x40490FDBu);
  EXPECT_EQ(ldf32(kObject + 1040), 1.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Strike"}));
}

TEST_F(TimedDriftTest, EndsOnLeashTimeImpactOrSpeed) {
  put_floats(kScene + 200, {11, 2, 3, 1});  // 100 from home: not beyond
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), 2u);
  EXPECT_EQ(ldf32(kObject + 1040), 0.0f);   // 1 - 0.5 x 2
  stf32(kObject + 1040, 1.0f);
  put_floats(kScene + 200, {11.5f, 2, 3, 1});
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), kFallbackAnswer);
  EXPECT_EQ(ldf32(kObject + 1040), 1.0f);
  EXPECT_EQ(fallback_->call(0).args[0], 0u);
  put_floats(kScene + 200, {1, 2, 3, 1});
  stf32(kObject + 1040, 0.0f);
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), kFallbackAnswer);
  EXPECT_EQ(ldf32(kObject + 1040), 0.0f);
  stf32(kObject + 1040, 1.0f);
  stf32(kRecord + 228, 0.5f);
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), kFallbackAnswer);
  stf32(kRecord + 228, 0.0f);
  put_floats(kRecord + 232, {0.05f, 0, 0, 0});  // 0.0025 below the limit
  size_t contacts = contact_->calls().size();
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), kFallbackAnswer);
  EXPECT_EQ(contact_->calls().size(), contacts);
}

TEST_F(TimedDriftTest, ContactDecides) {
  put_floats(kRecord + 232, {1, 0, 0, 0});  // exactly the limit: not below it
  stf32(guest_data::Float_2FABC4, 1.0f);
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), 2u);
  EXPECT_EQ(contact_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(contact_->call(0).args[1], 0u);
  EXPECT_TRUE(fallback_->calls().empty());
  contact_->returns(1);
  stf32(kObject + 1040, 1.0f);
  EXPECT_EQ(run(FamilyObject_StepTimedDrift), kFallbackAnswer);
  EXPECT_EQ(fallback_->calls().size(), 1u);
}

TEST_F(TimedDriftTest, SpeedSquaredIsComparedAsTheX87HoldsIt) {
  // v = (2 - 2^-22, 2^-10 - 2^-34, 0): (x² + y²) + z² = 4 - 2^-44 with 53-bit steps, below the
  // limit 4 (stopped: the fallback); 24-bit steps round it up to 4, not below (the contact test).
  // Exact fractions, each step rounded.
  put_floats(kRecord + 232, {0x1.fffffcp+0f, 0x1.fffffep-11f, 0, 0});
  stf32(guest_data::Float_2FABC4, 4.0f);
  for (auto [cw, contacts] : {std::pair<uint16_t, size_t>{0x037F, 0}, {0x007F, 1}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    stf32(kObject + 1040, 1.0f);
    run(FamilyObject_StepTimedDrift);
    EXPECT_EQ(contact_->count(), contacts) << std::hex << cw;
  }
}

// The leash keeps its offset and sum on the x87 stack: (10 - 2^-20)² + 0.004367...² is
// 100 + 1.5e-12 with 53-bit steps, beyond the leash of 100 (the fallback, the time left as it
// was); 24-bit steps round it to 100, not beyond (the time runs down and the flight goes on).
// Exact fractions, each step rounded.
TEST_F(TimedDriftTest, LeashDistanceIsComparedAsTheX87HoldsIt) {
  put_floats(kObject + 1068, {0, 0x1.3ffffep+3f, 0x1.1e377ap-8f, 1});
  put_floats(kScene + 200, {0, 0, 0, 1});
  const struct {
    uint16_t cw;
    uint32_t answer;
    float left;
  } cases[] = {{0x037F, kFallbackAnswer, 1.5f}, {0x007F, 2u, 0.5f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    stf32(kObject + 1040, 1.5f);
    EXPECT_EQ(run(FamilyObject_StepTimedDrift), k.answer);
    EXPECT_EQ(ldf32(kObject + 1040), k.left);
  }
}

}  // namespace timed_drift_test
