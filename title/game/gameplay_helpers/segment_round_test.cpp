#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_2.h"

namespace segment_round_test {

void put_vec(uint32_t addr, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
}

constexpr uint32_t kCentre = 0x500000;
constexpr uint32_t kStart = 0x500010;
constexpr uint32_t kDelta = 0x500020;
constexpr uint32_t kOut = 0x500030;

class SegmentRoundTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
  }
  void mark_out() { put_words(kOut, {0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu, 0xEEEEEEEEu}); }
  bool out_untouched() {
    for (uint32_t i = 0; i < 4; ++i)
      if (ld32(kOut + 4 * i) != 0xEEEEEEEEu) return false;
    return true;
  }
  // DistanceXZ as the vector code computes it, recording the second point's x.
  FakeGuestFunction& fake_distance() {
    return fake(guest_addr::DistanceXZ, "DistanceXZ").does([this](GuestContext& g, const FakeCall& k) {
      float dx = ldf32(k.args[0]) - ldf32(k.args[1]);
      float dz = ldf32(k.args[0] + 8) - ldf32(k.args[1] + 8);
      distance_points.push_back(ldf32(k.args[1]));
      g.fpush(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
    });
  }
  std::vector<float> distance_points;
};

TEST_F(SegmentRoundTest, SphereCases) {
  struct Case {
    const char* name;
    std::vector<float> centre;
    float radius;
    std::vector<float> start, delta;
    uint8_t al;
    float t1, t2;
  };
  const Case cases[] = {
      // a = 4, b = -12, c = 8, disc 16: t1 = 2, t2 = 1 (on the upper end, not above it).
      {"reaches", {0, 0, 0, 0}, 1, {-3, 0, 0, 0}, {2, 0, 0, 0}, 1, 2, 1},
      // Starting inside: t2 = -0.75 below the range, t1 = 0.25 within it.
      {"inside", {0, 0, 0, 0}, 1, {0.5f, 0, 0, 0}, {2, 0, 0, 0}, 1, 0.25f, -0.75f},
      // Tangent: disc 0, both parameters 0.5.
      {"tangent", {0, 1, 0, 0}, 1, {-1, 0, 0, 0}, {2, 0, 0, 0}, 1, 0.5f, 0.5f},
      // The w component counts like the others.
      {"w", {0, 0, 0, 0}, 1, {0, 0, 0, -3}, {0, 0, 0, 2}, 1, 2, 1},
      {"short", {0, 0, 0, 0}, 1, {-3, 0, 0, 0}, {1.9f, 0, 0, 0}, 0, 0, 0},
      {"behind", {0, 0, 0, 0}, 1, {3, 0, 0, 0}, {2, 0, 0, 0}, 0, 0, 0},
      {"miss", {0, 5, 0, 0}, 1, {-3, 0, 0, 0}, {6, 0, 0, 0}, 0, 0, 0},
      {"nan radius", {0, 0, 0, 0}, std::nanf(""), {-3, 0, 0, 0}, {6, 0, 0, 0}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec(kCentre, k.centre);
    put_vec(kStart, k.start);
    put_vec(kDelta, k.delta);
    mark_out();
    EXPECT_EQ(call_std(SegmentSphere_Intersect, kCentre, k.radius, kStart, kDelta, kOut), 0);
    EXPECT_EQ(c.al(), k.al);
    if (k.al) {
      EXPECT_FLOAT_EQ(ldf32(kOut), k.t1);
      EXPECT_FLOAT_EQ(ldf32(kOut + 4), k.t2);
      EXPECT_EQ(ld32(kOut + 8), 0xEEEEEEEEu);
    } else {
      EXPECT_TRUE(out_untouched());
    }
  }
}

struct CircleCase {
  const char* name;
  std::vector<float> start, end;
  uint8_t al;
  float x, z;
  size_t distance_calls;
};

TEST_F(SegmentRoundTest, CircleCases) {
  const CircleCase cases[] = {
      // Through from outside to outside: the entry point at x = -1, nearer the start.
      {"through", {-3, 5, 0, 9}, {3, -2, 0, 9}, 1, -1, 0, 2},
      {"from inside", {0, 0, 0, 0}, {3, 0, 0, 0}, 1, 1, 0, 0},
      {"ending on it", {-3, 0, 0, 0}, {-1, 0, 0, 0}, 1, -1, 0, 0},
      {"reverse order", {0, 0, 3, 0}, {0, 0, 0, 0}, 1, 0, 1, 0},
      // Tangent at (0, 1), beyond the segment's end: still returned.
      {"tangent", {-3, 0, 1, 0}, {-2, 0, 1, 0}, 1, 0, 1, 0},
      {"short of it", {-3, 0, 0, 0}, {-2, 0, 0, 0}, 0, 0, 0, 0},
      {"miss", {-3, 0, 2, 0}, {3, 0, 2, 0}, 0, 0, 0, 0},
      {"degenerate", {0.5f, 0, 0, 0}, {0.5f, 7, 0, 0}, 0, 0, 0, 0},
  };
  put_floats(kCentre, {0, 100, 0, 100});
  for (const CircleCase& k : cases) {
    SCOPED_TRACE(k.name);
    fake_distance();
    distance_points.clear();
    put_vec(kStart, k.start);
    put_vec(kDelta, k.end);
    mark_out();
    EXPECT_EQ(call_std(LargeVectorRoutineA, kStart, kDelta, kCentre, 1.0f, kOut), 0);
    EXPECT_EQ(c.al(), k.al);
    if (k.al) {
      EXPECT_NEAR(ldf32(kOut), k.x, 1e-6);
      EXPECT_EQ(ldf32(kOut + 4), 0.0f);
      EXPECT_NEAR(ldf32(kOut + 8), k.z, 1e-6);
      EXPECT_EQ(ldf32(kOut + 12), 0.0f);
    } else {
      EXPECT_TRUE(out_untouched());
    }
    EXPECT_EQ(distance_points.size(), k.distance_calls);
  }
}

TEST_F(SegmentRoundTest, CircleMeasuresTheSecondRootFirstAndTakesItOnATie) {
  put_floats(kCentre, {0, 0, 0, 0});
  put_floats(kStart, {-3, 0, 0, 0});
  put_floats(kDelta, {3, 0, 0, 0});
  auto& dist = fake(guest_addr::DistanceXZ, "DistanceXZ").returns_st0(1.0);
  EXPECT_EQ(call_std(LargeVectorRoutineA, kStart, kDelta, kCentre, 1.0f, kOut), 0);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(dist.calls().size(), 2u);
  EXPECT_EQ(dist.call(0).args[0], kStart);
  EXPECT_NEAR(ldf32(dist.call(0).args[1]), -1.0f, 1e-6);  // P2, then P1
  EXPECT_NEAR(ldf32(dist.call(1).args[1]), 1.0f, 1e-6);
  EXPECT_EQ(ldf32(dist.call(1).args[1] + 4), 0.0f);
  EXPECT_NEAR(ldf32(kOut), -1.0f, 1e-6);
  EXPECT_EQ(dist.call(0).ret, guest_addr::LargeVectorRoutineA + 1);
}

// Both routines at the two control words, with inputs whose steps are not representable as
// floats; the expected bits come from the steps evaluated apart (each x87 result rounded once,
// to a double at 0x037F and to a float at 0x007F; t1 and the crossing points as the floats they
// are stored as).
TEST_F(SegmentRoundTest, ParametersAndCrossingAtBothPrecisions) {
  constexpr uint32_t kEnd = 0x500040;
  const struct {
    uint32_t cw;
    uint32_t t1, t2, x, z;
  } cases[] = {{0x037F, 0x3F6690DC, 0x3E8ED13A, 0xBF572DAB, 0x3EE9DC06},
               {0x007F, 0x3F6690DB, 0x3E8ED13A, 0xBF572DA6, 0x3EE9DC04}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_vec(kCentre, {0.3f, 0.1f, -0.2f, 0.0f});
    put_vec(kStart, {-1.7f, 0.4f, 0.2f, 0.0f});
    put_vec(kDelta, {3.1f, -0.3f, 0.7f, 0.0f});
    EXPECT_EQ(call_std(SegmentSphere_Intersect, kCentre, 1.3f, kStart, kDelta, kOut), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(ld32(kOut), k.t1);
    EXPECT_EQ(ld32(kOut + 4), k.t2);
    // Only the second crossing of the circle lies on the segment.
    put_vec(kStart, {-2.3f, 0.0f, 0.7f, 0.0f});
    put_vec(kEnd, {0.1f, 0.0f, 0.3f, 0.0f});
    put_vec(kCentre, {0.2f, 0.0f, 0.1f, 0.0f});
    mark_out();
    EXPECT_EQ(call_std(LargeVectorRoutineA, kStart, kEnd, kCentre, 1.1f, kOut), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(ld32(kOut), k.x);
    EXPECT_EQ(ld32(kOut + 8), k.z);
    EXPECT_EQ(ld32(kOut + 4), 0u);
    EXPECT_EQ(ld32(kOut + 12), 0u);
  }
}

}  // namespace segment_round_test
