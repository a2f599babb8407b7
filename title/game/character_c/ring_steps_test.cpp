/*
 * These tests drive the wait, lead and withdraw steps on one ring object in guest memory, with
 * fakes for the route query, the geometry query, the angle functions and the spawn slots. A test
 * scripts the route answers in answers_, sets the positions, runs a step and compares the value
 * left in ST0 with what was written to guest memory. The fakes record their inputs, so the tests
 * can also check which point was asked about and where a move began and ended. The list position
 * asked_ carries on between runs and has to be reset before a new script.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace ring_steps_test {

constexpr uint32_t kRing = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x520000;
constexpr uint32_t kCharScene = 0x521000;
constexpr uint32_t kQueryVtable = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x550000;
constexpr uint32_t kFn = 0x600000;

// One scripted reply of the nearest-point query; distance and point are written only when found is
// true.
struct Answer {
  bool found;
  float distance;
  std::vector<float> point;
};

class RingStepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // The constants hold easy test numbers, not what their names say: the turning rate is 0.5 here
    // and the reach 1. The failure value 99 cannot be mistaken for a gap or a cosine in these
    // tests.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_2F0D9C, 99.0f);
    stf32(guest_data::Float_2FD964, 4.0f);
    stf32(guest_data::FloatFive, 1.0f);
    stf32(guest_data::Float_318244, 2.0f);
    stf32(guest_data::Float_31CAF0, 3.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(kRing + 4, kScene);
    // The route query is embedded in the ring, so its address is ring + 1092 and its first word is
    // the table whose entry 0 moves a point along the route.
    st32(kRing + 1092, kQueryVtable);
    st32(kQueryVtable, kFn);
    stf32(kRing + 1052, 5.0f);
    // A link 4 bytes into an item at scene + 0x800, so the lead step finds something attached and
    // advances its time sums.
    st32(kScene + 316, kScene + 0x800 + 4);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    // Both angle fakes hand back their argument. Expected pitches are therefore worked out with
    // the sine itself: 0.6 stays 0.6.
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    nearest_ = &fake(guest_addr::PointListQuery_FindNearest, "Nearest").pops(28).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Replies are used in order, and the last one repeats when the list runs out. A test
          // that reaches the query must fill answers_ first.
          const Answer& a = answers_[std::min<size_t>(asked_++, answers_.size() - 1)];
          queried_.push_back(floats_at(k.args[0], 4));
          if (a.found) {
            stf32(k.args[5], a.distance);
            for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, a.point[i]);
          }
          g.g_eax = a.found ? 1 : 0;
        });
    along_ = &fake(kFn, "Along").pops(12).does([this](GuestContext&, const FakeCall& k) {
      // The input is read before the output is written, because the steps pass one buffer for
      // both.
      along_in_ = floats_at(k.args[1], 4);
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, steer_point_[i]);
    });
    query_ = &fake(guest_addr::VectorGeometryQueryA, "Move").does([this](GuestContext& g, const FakeCall& k) {
      move_start_ = floats_at(k.args[1], 4);
      move_goal_ = floats_at(k.args[2], 4);
      // The goal is accepted in full as the new position, so the tests see the goal arithmetic
      // without any limit on the move.
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[2] + 4 * i));
      g.g_eax = k.args[0];
    });
    spawn_ = &fake(guest_addr::SatelliteRing_RunSpawnSlots, "Spawn").pops(4);
  }
  // Runs a step that takes no stack arguments and must leave one x87 value: a single push moves
  // the top from 0 to 7. The result is narrowed to a float, so a test of its full precision has to
  // pop it directly.
  float run(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kRing), 0);
    EXPECT_EQ(c.g_fpu_top, 7u);  // one value pushed
    return static_cast<float>(c.fpop());
  }
  std::vector<Answer> answers_;
  size_t asked_ = 0;
  std::vector<std::vector<float>> queried_;
  std::vector<float> steer_point_{0, 0, 5, 1}, along_in_, move_start_, move_goal_;
  FakeGuestFunction* nearest_;
  FakeGuestFunction* along_;
  FakeGuestFunction* query_;
  FakeGuestFunction* spawn_;
};

TEST_F(RingStepsTest, WaitGivesTheRouteGapAndTurnsTowardsTheDirectionFromTheCharacter) {
  put_floats(kScene + 200, {0, 3, 4, 1});
  put_floats(kCharScene + 200, {0, 0, 0, 1});
  put_floats(kScene + 216, {0.2f, 1.0f, 7, 7});
  answers_ = {{true, 10, {0, 0, 0, 0}}, {true, 7, {0, 0, 0, 0}}};
  EXPECT_EQ(run(SatelliteRing_WaitStep), 2.0f);  // (7 + 5) - 10
  // The update argument is 1 for the object and 0 for the character.
  EXPECT_EQ(nearest_->calls()[0].args[6], 1u);
  EXPECT_EQ(nearest_->calls()[1].args[6], 0u);
  EXPECT_EQ(nearest_->calls()[0].ecx, kRing + 1092);
  EXPECT_EQ(queried_[0], (std::vector<float>{0, 3, 4, 1}));
  EXPECT_EQ(queried_[1], (std::vector<float>{0, 0, 0, 1}));
  // s = 3 / 5; pitch 0.2 + 0.5 (-0.6 - 0.2); yaw 1 + 0.5 (atan2(0, 4) - 1).
  EXPECT_FLOAT_EQ(ldf32(kScene + 216), -0.2f);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.5f);

  asked_ = 0;
  answers_ = {{true, 10, {0, 0, 0, 0}}, {true, 10, {0, 0, 0, 0}}};
  EXPECT_EQ(run(SatelliteRing_WaitStep), 5.0f);  // the same route distance: the offset
}

// The loop fails the first query, then only the second; the missing character comes last. In all
// three cases the angles must keep their starting values.
TEST_F(RingStepsTest, WaitFailsWithoutTheRouteOrACharacter) {
  put_floats(kScene + 216, {0.2f, 1.0f, 7, 7});
  for (size_t failing : {0u, 1u}) {
    asked_ = 0;
    answers_ = {{failing != 0, 1, {0, 0, 0, 0}}, {false, 1, {0, 0, 0, 0}}};
    EXPECT_EQ(run(SatelliteRing_WaitStep), 99.0f);
  }
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(run(SatelliteRing_WaitStep), 99.0f);
  EXPECT_EQ(floats_at(kScene + 216, 2), (std::vector<float>{0.2f, 1.0f}));
}

// The direction has length zero here, so the ratio would be 0 / 0 without the check in the turning
// code. One reply serves both queries.
TEST_F(RingStepsTest, WaitAtTheCharactersPointKeepsAFinitePitch) {
  put_floats(kScene + 200, {1, 1, 1, 1});
  put_floats(kCharScene + 200, {1, 1, 1, 1});
  answers_ = {{true, 1, {0, 0, 0, 0}}};
  run(SatelliteRing_WaitStep);
  EXPECT_TRUE(std::isfinite(ldf32(kScene + 216)));
}

TEST_F(RingStepsTest, LeadMovesAheadWithTheSidewaysOffsetAndTheBob) {
  put_floats(kScene + 200, {0, 0, 0, 1});
  put_floats(kCharScene + 200, {0, 0, -10, 1});
  // The character stands at x = 0 and its nearest route point at x = 3, which gives the sideways
  // offset of -3.
  answers_ = {{true, 0, {0, 0, 0, 0}}, {true, 0, {3, 0, -10, 1}}};
  EXPECT_EQ(run(SatelliteRing_LeadStep), 0.0f);
  EXPECT_EQ(nearest_->calls()[0].args[6], 0u);
  EXPECT_EQ(nearest_->calls()[1].args[6], 1u);
  EXPECT_EQ(along_->calls()[0].arg_f32(0), 5.0f);
  EXPECT_EQ(along_->calls()[0].args[1], along_->calls()[0].args[2]);
  EXPECT_EQ(along_in_, (std::vector<float>{0, 0, 0, 1}));
  // d = B - N = (-3, 0, 0, 0), longer than the reach: cut to length 1.
  EXPECT_EQ(move_goal_, (std::vector<float>{-1, 0, 5, 1}));
  EXPECT_EQ(move_start_, (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(query_->calls()[0].arg_f32(3), 7.0f);
  EXPECT_EQ(query_->calls()[0].arg_f32(4), 0.5f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{-1, 0, 5, 1}));
  // Rate times step time: 2 * 0.5 = 1 and 3 * 0.5 = 1.5.
  EXPECT_EQ(ldf32(guest_data::RingTimeAccumA), 1.0f);
  EXPECT_EQ(ldf32(guest_data::RingTimeAccumB), 1.5f);
  EXPECT_EQ(spawn_->calls()[0].arg_f32(0), 0.0f);
  EXPECT_EQ(spawn_->calls()[0].ecx, kRing);
}

// An offset of -2 squares to exactly 4, which is not above the limit, so it stays -2 instead of
// being cut to -1. A ring angle of a quarter turn has sine 1 and lifts the goal by 2.
TEST_F(RingStepsTest, LeadKeepsAnOffsetAtTheReachAndBobsWithTheRingAngle) {
  put_floats(kScene + 200, {0, 0, 0, 1});
  put_floats(kCharScene + 200, {0, 0, -10, 1});
  stf32(kRing + 1068, static_cast<float>(std::numbers::pi / 2));
  st32(kScene + 316, 0);
  answers_ = {{true, 0, {0, 0, 0, 0}}, {true, 0, {2, 0, -10, 1}}};  // squared offset exactly 4
  run(SatelliteRing_LeadStep);
  EXPECT_EQ(move_goal_[0], -2.0f);
  EXPECT_NEAR(move_goal_[1], 2.0, 1e-6);
  EXPECT_EQ(ldf32(guest_data::RingTimeAccumA), 0.0f);  // no model item
}

// The object's query succeeds and the character's fails, so the step must end before the move and
// the spawn slots.
TEST_F(RingStepsTest, LeadFailsWithoutTheRoute) {
  answers_ = {{true, 0, {0, 0, 0, 0}}, {false, 0, {0, 0, 0, 0}}};
  EXPECT_EQ(run(SatelliteRing_LeadStep), 99.0f);
  EXPECT_TRUE(spawn_->calls().empty());
  EXPECT_TRUE(query_->calls().empty());
}

TEST_F(RingStepsTest, WithdrawMovesBackAndReportsTheViewCosine) {
  put_floats(kScene + 200, {0, 0, 0, 1});
  steer_point_ = {0, 0, -5, 1};
  struct Case {
    std::vector<float> eye, target;
    float result;
  };
  // The object always ends at z = -5. From z = 10 looking towards -z it is ahead; from z = -10
  // looking the same way it is behind; in the last case it coincides with the camera, and the zero
  // vector gives 0.
  const Case cases[] = {{{0, 0, 10, 1}, {0, 0, 0, 1}, 1.0f},     // ahead
                        {{0, 0, -10, 1}, {0, 0, -20, 1}, -1.0f},  // behind
                        {{0, 0, -5, 1}, {0, 0, 0, 1}, 0.0f}};     // at the camera's point
  for (const Case& k : cases) {
    answers_ = {{true, 0, {0, 0, 0, 0}}};
    // Each case starts again with the first reply and with the object back at the origin, as the
    // previous run has moved it.
    asked_ = 0;
    put_floats(kScene + 200, {0, 0, 0, 1});
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(kCam + 644 + 4 * i, k.eye[i]);
      stf32(kCam + 660 + 4 * i, k.target[i]);
    }
    EXPECT_FLOAT_EQ(run(SatelliteRing_WithdrawStep), k.result);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0, 0, -5, 1}));
  }
  EXPECT_EQ(along_->calls()[0].arg_f32(0), -5.0f);
  EXPECT_EQ(nearest_->calls()[0].args[6], 0u);
  EXPECT_EQ(query_->calls()[0].arg_f32(3), 10.0f);
}

TEST_F(RingStepsTest, WithdrawAnswersTheCosineAsSummed) {
  // The view cosine f . g is answered in ST0 as the x87 sums it, not rounded to a float.
  // Expected values from a python model of the steps (fractions, float32 at each stored component).
  put_floats(kCam + 644, {0.3f, 1.7f, 3.3f, 1});
  put_floats(kCam + 660, {5.1f, -2.2f, 0.7f, 1});
  steer_point_ = {-3.3f, 0.9f, 7.7f, 1};
  struct Case {
    uint32_t cw;
    double cosine;
  };
  // The control words differ in their precision bits: 0x037F selects 64-bit significands and
  // 0x007F 24-bit ones. The first cosine has more digits than a float can hold, so rounding the
  // answer to a float would fail that case.
  for (Case k : {Case{0x037F, -0x1.544cc6985a620p-1}, Case{0x007F, -0x1.544cc8p-1}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    answers_ = {{true, 0, {0, 0, 0, 0}}};
    asked_ = 0;
    EXPECT_EQ(call_this(SatelliteRing_WithdrawStep, kRing), 0);
    EXPECT_EQ(c.fpop(), k.cosine);
  }
}

// A failed route query returns before anything moves. A missing camera is noticed only after the
// move, so the answer is -1 while the position has already become the steering point.
TEST_F(RingStepsTest, WithdrawWithoutRouteOrCamera) {
  put_floats(kScene + 200, {0, 0, 0, 1});
  answers_ = {{false, 0, {0, 0, 0, 0}}};
  EXPECT_EQ(run(SatelliteRing_WithdrawStep), 99.0f);
  EXPECT_TRUE(along_->calls().empty());
  answers_ = {{true, 0, {0, 0, 0, 0}}};
  asked_ = 0;
  st32(kOwner + 1208, 0);
  EXPECT_EQ(run(SatelliteRing_WithdrawStep), -1.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0, 0, 5, 1}));
}

}  // namespace ring_steps_test
