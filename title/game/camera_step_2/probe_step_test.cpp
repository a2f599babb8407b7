#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_step_2/probe_step.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace probe_step_test {

namespace P = ProbeStepCamera;

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kResult = 0x520000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Answer {
  float fraction;
  double distance;
};

struct Segment {
  std::vector<float> start, delta;
  uint32_t record;
  uint32_t unused;
};

using V4 = std::vector<float>;

float f32(double v) { return static_cast<float>(v); }

class ProbeStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kCam + Camera::kTarget, kObject);
    put_floats(kObject + P::kObjectPosition, {1.0f, 5.0f, 3.0f, 1.0f});
    stf32(kCam + P::kTargetHeight, 2.0f);  // target point (1, 6, 3, 1)
    stf32(kCam + P::kProbeRadius, 0.75f);
    stf32(kCam + P::kMaxMoveSpeed, 0.75f);
    stf32(kCam + P::kBaseDistance, 7.0f);
    stf32(kCam + P::kNearDistance, 3.0f);
    st32(kCam + P::kProbeFlags, 0x10);
    stf32(guest_data::BaseOverFrameRate, 0.0f);
    if (tuned()) {
      set_constant(guest_unplaced_data::ProbeStep_NormaliseEpsilon, 1e-4f);
      set_constant(guest_unplaced_data::ProbeStep_ShortfallTolerance, 0.5f);
      set_constant(guest_unplaced_data::ProbeStep_ElevationScale, 2.0f);
      set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, 1.0f);
      set_constant(guest_unplaced_data::ProbeStep_MinLowerElevation, -1.0f);
    }
    segment_ = &fake(guest_addr::Camera_QueryForward, "Segment")
                    .does([this](GuestContext& g, const FakeCall& k) {
                      Segment s;
                      for (int i = 0; i < 4; ++i) s.start.push_back(k.arg_f32(i));
                      for (int i = 4; i < 8; ++i) s.delta.push_back(k.arg_f32(i));
                      s.record = ld32(k.esp + 36);
                      s.unused = ld32(k.esp + 40);
                      segments_.push_back(s);
                      Answer a = answers_.empty() ? Answer{1.0f, 1000.0} : answers_.front();
                      if (!answers_.empty()) answers_.pop_front();
                      stf32(s.record, a.fraction);
                      g.fpush(a.distance);
                    });
    arcsin_ = &fake(guest_addr::ClampedArcSin, "ArcSin").does([this](GuestContext& g, const FakeCall& k) {
      arcsin_args_.push_back(k.arg_f32(0));
      g.fpush(arcsin_result_);
    });
  }
  // The tests choose the step's tuning values themselves, except where they check the starting ones.
  virtual bool tuned() const { return true; }
  void set_constant(const GuestUnplacedDatum& datum, float v) { stf32(unplaced_datum(datum), v); }
  // Runs the step towards the desired position; returns the bytes popped.
  int run(V4 d = {4.0f, 10.0f, 7.0f, kNaN}, float rate = 0.03141593f) {
    int popped = call_this(Camera_ProbeStep, kCam, kResult, kNaN, kNaN, kNaN, kNaN, d[0], d[1],
                           d[2], d[3], rate);
    result_ = floats_at(kResult, 4);
    return popped;
  }
  uint32_t flags() { return ld32(kCam + P::kProbeFlags); }
  // Both side tests obstructed, with the vertical tests skipped: the step ends in the early return.
  void skip_vertical() {
    set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, -10.0f);
    set_constant(guest_unplaced_data::ProbeStep_MinLowerElevation, 10.0f);
  }
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* arcsin_ = nullptr;
  std::deque<Answer> answers_;
  std::vector<Segment> segments_;
  std::vector<float> arcsin_args_;
  double arcsin_result_ = 0.0;
  V4 result_;
};

void expect_vec(const V4& got, const V4& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " lane " << i;
}

void expect_bits(const V4& got, const V4& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(bits(got[i]), bits(want[i])) << what << " lane " << i;
}

// --- frame and target point ---------------------------------------------------------------

TEST_F(ProbeStepTest, FirstSideClearEndsAfterOneTestWithTheFlagOfTheRun) {
  EXPECT_EQ(run(), 40);
  EXPECT_EQ(c.g_eax, kResult);
  EXPECT_EQ(flags(), 0x11u);  // bit 0 set, the others kept, bit 1 not set
  ASSERT_EQ(segments_.size(), 1u);
  EXPECT_TRUE(arcsin_->calls().empty());
  EXPECT_EQ(segment_->calls()[0].ret, guest_addr::Camera_ProbeStep + 1);
  EXPECT_EQ(segments_[0].unused, 0u);
  // The record lies in the step's own frame, below the caller's stack.
  EXPECT_LT(segments_[0].record, kStackTop);
  EXPECT_GT(segments_[0].record, segment_->calls()[0].esp);
  // Frame time 0: no turn, no side step; target (1, 6, 3, 1), axis (0.8, 0, -0.6), radius 0.75.
  expect_vec(segments_[0].start, {1.6f, 6.0f, 2.55f, 1.0f}, "start");
  expect_vec(segments_[0].delta, {2.4f, 4.0f, 4.45f, -1.0f}, "delta");
  expect_vec(result_, {4.0f, 10.0f, 7.0f, 0.0f}, "result");
  EXPECT_EQ(bits(result_[3]), 0u);  // +0, whatever the desired w
}

TEST_F(ProbeStepTest, StackAndRegistersAreLeftAsTheCallerExpects) {
  c.g_esi = 0x1234;
  uint32_t esp = c.g_esp;
  run();
  EXPECT_EQ(c.g_esi, 0x1234u);
  EXPECT_EQ(c.g_esp, esp);
}

TEST_F(ProbeStepTest, TurnDistanceAndStepLimitFollowSpeedAndFrameTime) {
  // Rate pi/4 over a frame of 1: the turn reaches sqrt(41) x tan(pi/4) to the side.
  const float rate = 0.785398185f;
  const float turn = f32(f32(std::sqrt(41.0)) * std::tan(static_cast<double>(rate)));
  struct Row {
    float speed;
    float step;
  };
  for (Row r : {Row{0.75f, 0.75f}, Row{100.0f, turn}, Row{0.0f, 0.0f}, Row{-1.0f, 0.0f}}) {
    SCOPED_TRACE(r.speed);
    segments_.clear();
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(kCam + P::kMaxMoveSpeed, r.speed);
    run({4.0f, 10.0f, 7.0f, 0.0f}, rate);
    ASSERT_EQ(segments_.size(), 1u);
    // The test always reaches the full turn, whatever the limit.
    EXPECT_NEAR(segments_[0].delta[0], 2.4f + turn * 0.8f, 1e-5);
    EXPECT_NEAR(segments_[0].delta[2], 4.45f - turn * 0.6f, 1e-5);
    EXPECT_NEAR(result_[0], 4.0f + r.step * 0.8f, 1e-5);
    EXPECT_FLOAT_EQ(result_[1], 10.0f);
    EXPECT_NEAR(result_[2], 7.0f - r.step * 0.6f, 1e-5);
  }
}

TEST_F(ProbeStepTest, AxisAtTheEpsilonStaysUnnormalised) {
  // Raw axis (4, 0, -3) of length 5: not normalised at an epsilon of 5, normalised just below.
  stf32(kCam + P::kProbeRadius, 0.25f);
  set_constant(guest_unplaced_data::ProbeStep_NormaliseEpsilon, 5.0f);
  run();
  expect_vec(segments_[0].start, {2.0f, 6.0f, 2.25f, 1.0f}, "raw axis x 0.25");
  segments_.clear();
  set_constant(guest_unplaced_data::ProbeStep_NormaliseEpsilon, 4.99f);
  run();
  expect_vec(segments_[0].start, {1.2f, 6.0f, 2.85f, 1.0f}, "unit axis x 0.25");
}

TEST_F(ProbeStepTest, PositionStraightAboveTheTargetGivesZeroAxes) {
  skip_vertical();
  answers_ = {{1.0f, 4.0}, {1.0f, 4.0}};
  run({1.0f, 10.0f, 3.0f, 9.0f});
  ASSERT_EQ(segments_.size(), 2u);
  for (const Segment& s : segments_) {
    expect_vec(s.start, {1.0f, 6.0f, 3.0f, 1.0f}, "start");
    expect_vec(s.delta, {0.0f, 4.0f, 0.0f, -1.0f}, "delta");
  }
  // Distance 4 equals the target distance: an accepted hit at t = 1, the desired position, and
  // with no shortfall left the step settles for it without the flag.
  expect_vec(result_, {1.0f, 10.0f, 3.0f, 0.0f}, "chosen");
  EXPECT_EQ(flags(), 0x11u);
}

TEST_F(ProbeStepTest, NotANumberPositionGivesAZeroTargetDistance) {
  // The length is 0, so the first hit is clear only above 0 and accepted never.
  answers_ = {{0.5f, 0.0}};
  run({kNaN, 10.0f, 7.0f, 0.0f});
  EXPECT_EQ(segments_.size(), 2u);  // the second, unobstructed, is clear
}

// --- segment tests at the sides -----------------------------------------------------------

TEST_F(ProbeStepTest, SideHitsKeepTheFartherReach) {
  skip_vertical();
  // side1 = desired + 0 (frame time 0): the hit point lies on the line from the probe point.
  const V4 p1 = {1.6f, 6.0f, 2.55f, 1.0f}, p2 = {0.4f, 6.0f, 3.45f, 1.0f};
  auto at = [](const V4& p, float t) {
    V4 r;
    V4 d = {4.0f, 10.0f, 7.0f, 0.0f};
    for (int i = 0; i < 4; ++i) r.push_back(p[i] + t * (d[i] - p[i]));
    return r;
  };
  struct Row {
    Answer first, second;
    V4 want;
    uint32_t flags = 3;  // 1 where the hit leaves no shortfall
  };
  const float td = f32(std::sqrt(41.0));
  std::vector<Row> rows = {
      {{0.5f, 2.0}, {0.25f, 1.0}, at(p1, 0.5f)},    // the second reaches less
      {{0.5f, 2.0}, {0.25f, 2.0}, at(p1, 0.5f)},    // equal reach keeps the first
      {{0.5f, 2.0}, {0.75f, 3.0}, at(p2, 0.75f)},   // the second reaches farther
      {{0.5f, 0.0}, {0.25f, 1.0}, at(p2, 0.25f)},   // the first records nothing at 0
      {{0.5f, td}, {0.25f, 1.0}, at(p1, 0.5f), 1},  // the target distance is no clear way
      {{0.5f, std::nan("")}, {0.25f, td}, at(p2, 0.25f), 1},
  };
  for (const Row& r : rows) {
    segments_.clear();
    st32(kCam + P::kProbeFlags, 0);
    answers_ = {r.first, r.second};
    run();
    ASSERT_EQ(segments_.size(), 2u);
    expect_vec(result_, r.want, "chosen");
    EXPECT_EQ(flags(), r.flags);
  }
}

TEST_F(ProbeStepTest, SecondSideSegmentMirrorsTheFirst) {
  answers_ = {{0.5f, 2.0}};
  run();
  ASSERT_EQ(segments_.size(), 2u);
  EXPECT_EQ(segment_->calls()[1].ret, guest_addr::Camera_ProbeStep + 2);
  expect_vec(segments_[1].start, {0.4f, 6.0f, 3.45f, 1.0f}, "start");
  expect_vec(segments_[1].delta, {3.6f, 4.0f, 3.55f, -1.0f}, "delta");
  EXPECT_EQ(segments_[1].record, segments_[0].record);
  // Clear: the second side step (no step at frame time 0), w +0.
  expect_vec(result_, {4.0f, 10.0f, 7.0f, 0.0f}, "result");
  EXPECT_EQ(bits(result_[3]), 0u);
  EXPECT_EQ(flags(), 0x11u);
  EXPECT_TRUE(arcsin_->calls().empty());
}

TEST_F(ProbeStepTest, NoAcceptedHitReturnsTheFirstSegmentsDelta) {
  skip_vertical();
  answers_ = {{0.0f, 0.0}, {0.0f, 0.0}};
  run();
  expect_vec(result_, {2.4f, 4.0f, 4.45f, -1.0f}, "delta of the first segment");
  EXPECT_EQ(flags(), 0x13u);
}

// --- angle limit --------------------------------------------------------------------------

TEST_F(ProbeStepTest, NearEnoughReturnsTheBestSideHitWithoutTheFlag) {
  const float td = f32(std::sqrt(41.0));
  answers_ = {{0.5f, td - 0.25}, {0.0f, 0.0}};
  run();
  EXPECT_EQ(segments_.size(), 2u);
  EXPECT_TRUE(arcsin_->calls().empty());
  EXPECT_EQ(flags(), 0x11u);
  expect_vec(result_, {2.8f, 8.0f, 4.775f, 0.5f}, "hit point");
}

TEST_F(ProbeStepTest, ShortfallAtTheToleranceGoesOn) {
  skip_vertical();
  set_constant(guest_unplaced_data::ProbeStep_ShortfallTolerance, 2.0f);
  const float td = f32(std::sqrt(41.0));
  answers_ = {{0.5f, f32(td - 2.0f)}, {0.0f, 0.0}};
  run();
  ASSERT_EQ(arcsin_->calls().size(), 1u);
  EXPECT_EQ(arcsin_->calls()[0].ret, guest_addr::Camera_ProbeStep + 3);
  EXPECT_FLOAT_EQ(arcsin_args_[0], 0.62469505f);  // 4 / sqrt(41)
  EXPECT_EQ(flags(), 0x13u);
}

TEST_F(ProbeStepTest, DistanceLimitFollowsTheElevation) {
  // Base 7, near 3, scale 2; the target distance is sqrt(41) = 6.4031243.
  const float td = f32(std::sqrt(41.0));
  struct Row {
    double angle;
    float limit;
  };
  for (Row r : {Row{0.0, td}, Row{0.25, 5.5f}, Row{1.0, 4.0f}, Row{-0.5, td}, Row{0.5, 4.0f}}) {
    for (bool beyond : {false, true}) {
      SCOPED_TRACE(r.angle);
      segments_.clear();
      st32(kCam + P::kProbeFlags, 0);
      arcsin_result_ = r.angle;
      set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, 2.0f);
      set_constant(guest_unplaced_data::ProbeStep_MinLowerElevation, 10.0f);
      double hit = beyond ? r.limit + 1e-3 : r.limit;
      answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {1.0f, hit}};
      run();
      ASSERT_EQ(segments_.size(), 3u);
      const Segment& s = segments_[2];
      // At the limit the hit is taken (t = 1: the far end); beyond it the far end is clear.
      expect_vec(result_, {s.start[0] + s.delta[0], s.start[1] + s.delta[1],
                           s.start[2] + s.delta[2], s.start[3] + s.delta[3]}, "far end");
      EXPECT_EQ(flags() & 2u, beyond ? 0u : 2u);
    }
  }
}

// --- vertical tests -----------------------------------------------------------------------

TEST_F(ProbeStepTest, VerticalSegmentsStartAboveAndBelowTheTarget) {
  answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}};
  run();
  ASSERT_EQ(segments_.size(), 4u);
  EXPECT_EQ(segment_->calls()[2].ret, guest_addr::Camera_ProbeStep + 4);
  EXPECT_EQ(segment_->calls()[3].ret, guest_addr::Camera_ProbeStep + 5);
  // Down axis (0.37481704, -0.78086883, 0.49975607) x 0.75.
  const V4 dro = {0.28111279f, -0.58565164f, 0.37481704f, 0.0f};
  const V4 p3 = {1.0f - dro[0], 6.0f - dro[1], 3.0f - dro[2], 1.0f};
  const V4 p4 = {1.0f + dro[0], 6.0f + dro[1], 3.0f + dro[2], 1.0f};
  expect_vec(segments_[2].start, p3, "third start");
  expect_vec(segments_[2].delta, {4.0f - p3[0], 10.0f - p3[1], 7.0f - p3[2], -1.0f}, "third delta");
  expect_vec(segments_[3].start, p4, "fourth start");
  expect_vec(segments_[3].delta, {4.0f - p4[0], 10.0f - p4[1], 7.0f - p4[2], -1.0f}, "fourth delta");
  EXPECT_EQ(flags(), 0x13u);
}

TEST_F(ProbeStepTest, VerticalSegmentsReachTheTurnAlongTheDownAxis) {
  const float rate = 0.785398185f;
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  const float turn = f32(f32(std::sqrt(41.0)) * std::tan(static_cast<double>(rate)));
  const V4 down = {0.37481704f, -0.78086883f, 0.49975607f};
  answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}};
  run({4.0f, 10.0f, 7.0f, 0.0f}, rate);
  ASSERT_EQ(segments_.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(segments_[2].start[i] + segments_[2].delta[i], 4.0f * (i == 0) + 10.0f * (i == 1) +
                7.0f * (i == 2) - turn * down[i], 1e-5);
    EXPECT_NEAR(segments_[3].start[i] + segments_[3].delta[i], 4.0f * (i == 0) + 10.0f * (i == 1) +
                7.0f * (i == 2) + turn * down[i], 1e-5);
  }
}

TEST_F(ProbeStepTest, ElevationGatesAreStrict) {
  arcsin_result_ = 0.5;  // stored angle 0.5
  struct Row {
    float max_raise, min_lower;
    size_t tests;
  };
  for (Row r : {Row{0.5f, -1.0f, 3u}, Row{0.6f, 0.5f, 3u}, Row{0.6f, 0.4f, 4u}, Row{0.5f, 0.5f, 2u}}) {
    segments_.clear();
    set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, r.max_raise);
    set_constant(guest_unplaced_data::ProbeStep_MinLowerElevation, r.min_lower);
    answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}};
    run();
    EXPECT_EQ(segments_.size(), r.tests) << r.max_raise << " " << r.min_lower;
  }
}

TEST_F(ProbeStepTest, ThirdHitIsKeptWhenItReachesFarther) {
  set_constant(guest_unplaced_data::ProbeStep_MinLowerElevation, 10.0f);
  // Side hits at 2, the third at 2.5 with t = 0.5: chosen on the third segment.
  answers_ = {{0.5f, 2.0}, {0.0f, 0.0}, {0.5f, 2.5}};
  run();
  const Segment& s = segments_[2];
  expect_vec(result_, {s.start[0] + 0.5f * s.delta[0], s.start[1] + 0.5f * s.delta[1],
                       s.start[2] + 0.5f * s.delta[2], s.start[3] + 0.5f * s.delta[3]}, "third hit");
  // Equal to the side hit: nothing taken.
  segments_.clear();
  answers_ = {{0.5f, 2.0}, {0.0f, 0.0}, {0.5f, 2.0}};
  run();
  expect_vec(result_, {2.8f, 8.0f, 4.775f, 0.5f}, "side hit");
}

TEST_F(ProbeStepTest, FourthTestOutcomes) {
  set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, -10.0f);
  // Near distance 3, limit = sqrt(41) at a level angle; best side hit 3.5.
  const float td = f32(std::sqrt(41.0));
  struct Row {
    double hit;
    int outcome;  // 0 the side hit, 1 the fourth hit point, 2 the far end (clear)
  };
  for (Row r : {Row{3.0, 0}, Row{std::nan(""), 0}, Row{3.5, 0}, Row{3.6, 1}, Row{td, 1},
                Row{td + 1e-3, 2}}) {
    SCOPED_TRACE(r.hit);
    segments_.clear();
    st32(kCam + P::kProbeFlags, 0);
    answers_ = {{0.5f, 3.5}, {0.0f, 0.0}, {0.25f, r.hit}};
    run();
    ASSERT_EQ(segments_.size(), 3u);
    const Segment& s = segments_[2];
    V4 want = {2.8f, 8.0f, 4.775f, 0.5f};
    if (r.outcome == 1) {
      want = {s.start[0] + 0.25f * s.delta[0], s.start[1] + 0.25f * s.delta[1],
              s.start[2] + 0.25f * s.delta[2], s.start[3] + 0.25f * s.delta[3]};
    } else if (r.outcome == 2) {
      want = {s.start[0] + s.delta[0], s.start[1] + s.delta[1], s.start[2] + s.delta[2],
              s.start[3] + s.delta[3]};
    }
    expect_vec(result_, want, "result");
    EXPECT_EQ(flags(), r.outcome == 2 ? 1u : 3u);
  }
}

TEST_F(ProbeStepTest, FourthHitLeavesTheBestDistanceAlone) {
  // Fourth hit accepted, it does not raise the best distance (the step ends there anyway):
  // check only that the near distance gate reads +740 and not the best distance.
  set_constant(guest_unplaced_data::ProbeStep_MaxRaiseElevation, -10.0f);
  stf32(kCam + P::kNearDistance, 0.0f);
  answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {1.0f, 0.5}};
  run();
  const Segment& s = segments_[2];
  expect_vec(result_, {s.start[0] + s.delta[0], s.start[1] + s.delta[1], s.start[2] + s.delta[2],
                       s.start[3] + s.delta[3]}, "hit at t = 1");
  EXPECT_EQ(flags(), 0x13u);
}

// --- result composition -------------------------------------------------------------------

TEST_F(ProbeStepTest, ClearSidesGoByWayOfTheProbePoint) {
  // Radius 0 puts the probe point on the target; frame time 0 makes the side step the desired
  // position itself. The rounded detour shows in x.
  stf32(kCam + P::kProbeRadius, 0.0f);
  struct Row {
    float target_x, desired_x, want_x;
  };
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    for (Row r : {Row{16777216.0f, 0.5f, 0.0f}, Row{1000.0f, 1.1f, 1.0999755859375f}}) {
      for (bool second : {false, true}) {
        SCOPED_TRACE(r.target_x);
        c.g_fpu_cw = cw;
        put_floats(kObject + P::kObjectPosition, {r.target_x, 5.0f, 3.0f, 1.0f});
        answers_.clear();
        if (second) answers_ = {{0.5f, 1.0}};
        run({r.desired_x, 10.0f, 7.0f, 0.0f});
        EXPECT_EQ(bits(result_[0]), bits(r.want_x));
        EXPECT_EQ(bits(result_[3]), 0u);
      }
    }
  }
}

// --- precision ---------------------------------------------------------------------------

// Each stored value rounds once at its store; the lanes of the axes, the turn distance and the
// elevation quotient are worked out in between at the control word's precision. Expected bits
// from a separate model of the phases (exact fractions rounded to float64 or float32 per
// operation, float32 at each store, the host tangent below pi/4 as the x87's).
TEST_F(ProbeStepTest, SegmentsAreBitExactAtBothPrecisions) {
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> first, third;
    uint32_t quotient;
  };
  const std::vector<Row> rows = {
      {0x037F,
       {0xC05DB607, 0x3F67AE15, 0xBFB6CC20, 0x3F800000, 0x40B5159E, 0x409C51EB, 0x40803728, 0xBF800000},
       {0xC0881CEE, 0x3FC46247, 0xBF82830A, 0x3F800000, 0x40BF7AB7, 0x4094086A, 0x4075ABF0, 0xBF800000},
       0x3F138B52},
      {0x007F,
       {0xC05DB607, 0x3F67AE15, 0xBFB6CC20, 0x3F800000, 0x40B5159E, 0x409C51EB, 0x40803727, 0xBF800000},
       {0xC0881CEE, 0x3FC46247, 0xBF828309, 0x3F800000, 0x40BF7AB7, 0x4094086A, 0x4075ABF0, 0xBF800000},
       0x3F138B51},
  };
  put_floats(kObject + P::kObjectPosition, {-3.88f, 0.05f, -0.78f, 1.0f});
  stf32(kCam + P::kTargetHeight, 1.71f);
  stf32(kCam + P::kProbeRadius, 0.77f);
  stf32(guest_data::BaseOverFrameRate, 1.7f);
  arcsin_result_ = 0.1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    segments_.clear();
    arcsin_args_.clear();
    answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}};
    run({1.95f, 5.79f, 2.96f, 0.0f});
    ASSERT_EQ(segments_.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(bits(segments_[0].start[i]), r.first[i]) << "first start lane " << i;
      EXPECT_EQ(bits(segments_[0].delta[i]), r.first[4 + i]) << "first delta lane " << i;
      EXPECT_EQ(bits(segments_[2].start[i]), r.third[i]) << "third start lane " << i;
      EXPECT_EQ(bits(segments_[2].delta[i]), r.third[4 + i]) << "third delta lane " << i;
    }
    ASSERT_EQ(arcsin_args_.size(), 1u);
    EXPECT_EQ(bits(arcsin_args_[0]), r.quotient);
  }
}

// --- starting tuning values ---------------------------------------------------------------
// The step settles for a side hit short by less than a tenth, lets the elevation factor reach 1
// straight above the target (2/pi per radian), turns the camera up below 60 degrees of elevation
// and down above -60 degrees.
class ProbeStepStartingValuesTest : public ProbeStepTest {
 protected:
  bool tuned() const override { return false; }
};

TEST_F(ProbeStepStartingValuesTest, ShortfallToleranceIsATenth) {
  const float td = f32(std::sqrt(41.0));
  answers_ = {{0.5f, td - 0.05}, {0.0f, 0.0}};
  run();
  EXPECT_TRUE(arcsin_->calls().empty());  // near enough
  EXPECT_EQ(flags(), 0x11u);
  st32(kCam + P::kProbeFlags, 0x10);
  answers_ = {{0.5f, td - 0.2}, {0.0f, 0.0}};
  run();
  EXPECT_EQ(arcsin_->calls().size(), 1u);  // goes on to the elevation
}

TEST_F(ProbeStepStartingValuesTest, ElevationGatesTheVerticalTests) {
  struct Row {
    double angle;
    size_t segments;  // both side tests, then the third and fourth where their gates let them run
  };
  for (Row r : {Row{0.0, 4}, Row{1.0, 4}, Row{1.1, 3}, Row{-1.0, 4}, Row{-1.1, 3}}) {
    SCOPED_TRACE(r.angle);
    segments_.clear();
    st32(kCam + P::kProbeFlags, 0x10);
    arcsin_result_ = r.angle;
    answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}, {0.0f, 0.0}};
    run();
    EXPECT_EQ(segments_.size(), r.segments);
  }
}

TEST_F(ProbeStepStartingValuesTest, ElevationScaleMakesHalfTheNearDistanceAtFortyFiveDegrees) {
  // Base 7, near 3: a factor of 0.5 limits the third test's hits to 5.5.
  for (bool beyond : {false, true}) {
    SCOPED_TRACE(beyond);
    segments_.clear();
    st32(kCam + P::kProbeFlags, 0);
    arcsin_result_ = std::numbers::pi / 4;
    // At the limit the third test's hit counts and the obstructed fourth ends the step with the
    // flag; beyond it the third test's far end is clear.
    answers_ = {{0.0f, 0.0}, {0.0f, 0.0}, {1.0f, beyond ? 5.501 : 5.5}, {0.0f, 0.0}};
    run();
    ASSERT_GE(segments_.size(), 3u);
    EXPECT_EQ(flags() & 2u, beyond ? 0u : 2u);
  }
}

}  // namespace probe_step_test
