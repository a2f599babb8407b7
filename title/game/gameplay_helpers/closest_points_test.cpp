#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace closest_points_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kA = 0x500010;
constexpr uint32_t kB = 0x500020;
constexpr uint32_t kP = 0x500030;
constexpr uint32_t kT = 0x500040;

void put_vec(uint32_t addr, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
}

class ClosestPointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.01f);
    stf32(guest_data::ClothStickMotionSq, 0.01f);
  }
  void place(std::vector<float> a, std::vector<float> b, std::vector<float> p) {
    put_vec(kA, a);
    put_vec(kB, b);
    put_vec(kP, p);
  }
};

struct Case {
  const char* name;
  std::vector<float> a, b, p;
  std::vector<float> out;
  float t;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> k = {
      {"interior", {0, 0, 0, 5}, {10, 0, 0, 9}, {4, 3, 0, 0}, {4, 0, 0, 5}, 0.4f},
      {"before a", {0, 0, 0, 5}, {10, 0, 0, 9}, {-1, 5, 0, 0}, {0, 0, 0, 5}, 0.0f},
      {"beyond b", {0, 0, 0, 5}, {10, 0, 0, 9}, {11, 0, 0, 0}, {10, 0, 0, 9}, 1.0f},
      // Exactly at b's distance: interpolated, so w comes from a.
      {"at b", {0, 0, 0, 5}, {10, 0, 0, 9}, {10, 2, 0, 0}, {10, 0, 0, 5}, 1.0f},
      // Not normalised: s = ap.ab = 2e-5, and out = a + ab x s; no parameter.
      {"short", {0, 0, 0, 0}, {0.005f, 0, 0, 0}, {0.004f, 0, 0, 0}, {0.005f * 2e-5f, 0, 0, 0}, 0.0f},
  };
  return k;
}

TEST_F(ClosestPointsTest, NearestPointCases) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.name);
    place(k.a, k.b, k.p);
    guest_fill32(kOut, 0xEEEEEEEEu, 4);
    EXPECT_EQ(call_std(VectorRoutineC, kOut, kA, kB, kP), 0);
    EXPECT_EQ(c.g_eax, kOut);
    std::vector<float> got = floats_at(kOut, 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.out[i]) << i;
  }
}

TEST_F(ClosestPointsTest, NearestPointWithParameterCases) {
  for (const Case& k : cases()) {
    SCOPED_TRACE(k.name);
    place(k.a, k.b, k.p);
    stf32(kT, 77.0f);
    EXPECT_EQ(call_std(LargeVectorRoutineB, kOut, kA, kB, kP, kT), 0);
    EXPECT_EQ(c.g_eax, kOut);
    std::vector<float> got = floats_at(kOut, 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.out[i]) << i;
    EXPECT_FLOAT_EQ(ldf32(kT), k.t);
  }
}

TEST_F(ClosestPointsTest, NoParameterPointerWritesNothing) {
  place({0, 0, 0, 5}, {10, 0, 0, 9}, {4, 3, 0, 0});
  st32(0, 0x12345678u);
  EXPECT_EQ(call_std(LargeVectorRoutineB, kOut, kA, kB, kP, 0u), 0);
  EXPECT_EQ(ld32(0), 0x12345678u);
  EXPECT_EQ(ldf32(kOut), 4.0f);
}

TEST_F(ClosestPointsTest, DirectionWComesFromTheLowerBound) {
  stf32(guest_data::FloatZero, 0.5f);
  place({0, 0, 0, 0}, {10, 0, 0, 0}, {4, 0, 0, 0});
  EXPECT_EQ(call_std(VectorRoutineC, kOut, kA, kB, kP), 0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4, 0, 0, 0.2f}));  // u.w = 0.5 / 10, times s = 4
}

TEST_F(ClosestPointsTest, PointParameter) {
  place({0, 0, 0, 0}, {10, 0, 0, 0}, {4, 7, 0, 3});
  EXPECT_EQ(call_std(Segment_PointParameter, kA, kB, kP), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(c.fpop()), 0.4f);
  // With a non-zero lower bound u.w = 0.05 counts p's w: (4 + 0.05 x 3) / 10.
  stf32(guest_data::FloatZero, 0.5f);
  EXPECT_EQ(call_std(Segment_PointParameter, kA, kB, kP), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(c.fpop()), 0.415f);
  // Beyond the segment the parameter is not clamped.
  stf32(guest_data::FloatZero, 0.0f);
  place({0, 0, 0, 0}, {2, 0, 0, 0}, {-3, 0, 0, 0});
  EXPECT_EQ(call_std(Segment_PointParameter, kA, kB, kP), 0);
  EXPECT_FLOAT_EQ(static_cast<float>(c.fpop()), -1.5f);
}

// The differences b - a and p - a and the unit direction stay at x87 precision: at 0x037F the
// point differs from the one built from rounded differences (y 0x3FC8A0C5, z 0x3FB9329C). The
// expected bits come from the steps above evaluated apart, each x87 result kept as a double at
// 0x037F and rounded to a float at 0x007F, the stores rounded to floats.
TEST_F(ClosestPointsTest, NearestPointAtBothPrecisions) {
  struct Precision {
    uint32_t cw;
    uint32_t out[4];
    uint32_t t;
    uint64_t param;  // the double left on the x87 stack
  };
  const Precision cases[] = {
      {0x037F, {0x3F4E4629, 0x3FC8A0C4, 0x3FB9329B, 0x3F333333}, 0x3EE1D7B3, 0x3FDC3AF6608A04D1},
      {0x007F, {0x3F4E4629, 0x3FC8A0C3, 0x3FB9329C, 0x3F333333}, 0x3EE1D7B3, 0x3FDC3AF680000000},
  };
  for (const Precision& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    place({0.1f, 0.2f, 0.3f, 0.7f}, {1.7f, 3.3f, 2.9f, 0.9f}, {1.1f, 0.7f, 2.3f, 0.0f});
    EXPECT_EQ(call_std(LargeVectorRoutineB, kOut, kA, kB, kP, kT), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), k.out[i]) << i;
    EXPECT_EQ(ld32(kT), k.t);
    EXPECT_EQ(call_std(Segment_PointParameter, kA, kB, kP), 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(c.fpop()), k.param);
  }
}

}  // namespace closest_points_test
