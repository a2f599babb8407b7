/*
 * Checks the animation look-ahead with a fake model item whose step function raises the event
 * after a chosen number of steps. Each step is followed by a fake offset that grows with the call
 * count, so the expected sums can be worked out by hand. The tests look at two results: the vector
 * written to the output address and the first stride, returned on the x87 stack. They also cover a
 * scene without a model item, an attachment point that replaces the sum, and the step limit.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace motion_prediction_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kItem = 0x580000;
// Table of function addresses for the fake item; its entry at byte 16 leads to `kItemStep`.
constexpr uint32_t kItemVt = 0x581000;
constexpr uint32_t kItemStep = 0x582000;
constexpr uint32_t kOut = 0x590000;

class MotionPredictionTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // The list head points 4 bytes into the item, and the code under test subtracts this again to
    // find the item's start.
    st32(kScene + 316, kItem + 4);
    st32(kItem, kItemVt);
    st32(kItemVt + 16, kItemStep);
    // Step n raises the event in step `event_at_`, with the offset (n, 2n, -3n, 1).
    step_ = &fake(kItemStep, "Step").does([this](GuestContext&, const FakeCall&) {
      // The count already includes the running call, so a value of 1 raises the event during the
      // first step.
      if (step_->count() == event_at_) st32(kEnt + 588, 0x16000004);
    });
    offset_ = &fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // Starts at 1 as well, so the first offset has z = -3 and the first stride is 3.
      float n = static_cast<float>(offset_->count());
      put_floats(k.args[0], {n, 2 * n, -3 * n, 1.0f});
    });
    // Filler that shows whether the output was cleared before summing or left alone.
    put_floats(kOut, {9, 9, 9, 9});
  }
  FakeGuestFunction* step_ = nullptr;
  FakeGuestFunction* offset_ = nullptr;
  size_t event_at_ = 1;
};

// With an empty list the function returns early: zero goes on the x87 stack, and the output keeps
// its filler.
TEST_F(MotionPredictionTest, WithoutModelItemAnswersZeroAndLeavesOut) {
  st32(kScene + 316, 0);
  put_floats(guest_data::FloatZero, {0.0f});
  EXPECT_EQ(call_this(WorldEntity_PredictAnimationMotion, kEnt, kOut, 0x16000004u, 0u, 0u), 16);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MotionPredictionTest, SumsNegatedOffsetsUntilTheEvent) {
  struct Case {
    size_t steps;
    std::vector<float> out;
  };
  // For three steps x is -(1 + 2 + 3) = -6, y is -12, z is 3 + 6 + 9 = 18 and w is -3.
  for (const Case& k : {Case{1, {-1, -2, 3, -1}}, Case{3, {-6, -12, 18, -3}}}) {
    clear_calls();
    event_at_ = k.steps;
    // The prediction does not clear the event itself, so one left from the previous case would end
    // the loop after a single step.
    st32(kEnt + 588, 0);
    put_floats(kOut, {9, 9, 9, 9});
    EXPECT_EQ(call_this(WorldEntity_PredictAnimationMotion, kEnt, kOut, 0x16000004u, 0u, 0u), 16);
    EXPECT_EQ(c.fpop(), 3.0);  // |V.z| of the first step
    EXPECT_EQ(step_->count(), k.steps);
    EXPECT_EQ(step_->call(0).ecx, kItem);
    EXPECT_EQ(offset_->call(0).args[1], 0u);
    EXPECT_EQ(floats_at(kOut, 4), k.out);
  }
}

TEST_F(MotionPredictionTest, AttachmentPointReplacesTheSum) {
  event_at_ = 2;
  // Fills the record through its second argument and reports success, so the point replaces the
  // sum while the stride still comes from the first step.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1], {5, 6, 7, 8});
    g.g_eax = 1;
  });
  EXPECT_EQ(call_this(WorldEntity_PredictAnimationMotion, kEnt, kOut, 0x16000004u, 0x10000044u, 0u), 16);
  EXPECT_EQ(c.fpop(), 3.0);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000044u);
  EXPECT_EQ(query.call(0).args[2], 0x54u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 6, 7, 8}));
  clear_calls();
  st32(kEnt + 588, 0);
  // A query that answers 0 must leave the sum in place: after two steps x is -(1 + 2) = -3 and z
  // is 3 + 6 = 9.
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(WorldEntity_PredictAnimationMotion, kEnt, kOut, 0x16000004u, 0x10000044u, 0u);
  c.fpop();
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{-3, -6, 9, -2}));
}

// The loop has to end by its own bound, after exactly 10000 steps.
TEST_F(MotionPredictionTest, EventThatNeverArrivesStopsAtTheBound) {
  event_at_ = 0;  // never
  // Both fakes are replaced by minimal ones. The offset writes z alone, since that is the
  // component the stride is read from; the sum is not checked here.
  step_->does([](GuestContext&, const FakeCall&) {});
  offset_->does([](GuestContext&, const FakeCall& k) { st32(k.args[0] + 8, 0); });
  EXPECT_EQ(call_this(WorldEntity_PredictAnimationMotion, kEnt, kOut, 0x16000004u, 0u, 0u), 16);
  c.fpop();
  EXPECT_EQ(step_->count(), 10000u);
}

}  // namespace motion_prediction_test
