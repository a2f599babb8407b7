#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace path_curve_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kPoints = 0x510000;
constexpr uint32_t kP = 0x520000;  // four single points for the cubic

class PathCurveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::Float_2F7760, {-0.5f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_2FD954, {2.5f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    // x = 0, 1, 4, 9 (squares); y = 2 x; z = 7; w = the segment lengths 1, 3, 5, 8.
    const float xs[4] = {0.0f, 1.0f, 4.0f, 9.0f};
    const float ws[4] = {1.0f, 3.0f, 5.0f, 8.0f};
    for (uint32_t i = 0; i < 4; ++i) put_floats(kPoints + 16 * i, {xs[i], 2 * xs[i], 7.0f, ws[i]});
  }
  std::vector<float> at(uint32_t count, float d) {
    put_floats(kOut, {-99.0f, -99.0f, -99.0f, -99.0f});
    EXPECT_EQ(call_std(PathPoints_PointAtDistance, kOut, kPoints, count, d), 0);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
};

TEST_F(PathCurveTest, CubicFollowsTheUniformCatmullRomForm) {
  struct Row { float p[4]; float t; float want; };
  const Row rows[] = {
      {{0, 1, 4, 9}, 0.5f, 2.25f},  // samples of x^2 at -1..2: the curve passes (0.5)^2 + ... = 1.5^2
      {{0, 1, 2, 3}, 0.5f, 1.5f},   // straight line
      {{0, 1, 4, 9}, 0.0f, 1.0f},   // t = 0: p1
      {{0, 1, 4, 9}, 1.0f, 4.0f},   // t = 1: p2
      {{5, 5, 5, 5}, 0.3f, 5.0f},
  };
  for (const auto& r : rows) {
    for (uint32_t i = 0; i < 4; ++i) put_floats(kP + 16 * i, {r.p[i], -r.p[i], 0.0f, 0.0f});
    EXPECT_EQ(call_std(CubicPath_Evaluate, kOut, r.t, kP, kP + 16, kP + 32, kP + 48), 0);
    EXPECT_EQ(floats_at(kOut, 2), (std::vector<float>{r.want, -r.want}));
  }
}

// The coefficients a, b and c stay unrounded, each product and sum of the evaluation is rounded:
// points 0.1, 0.7, 1.9, 2.3 at t = 0.71 with the weights -0.5, 1.5 and 2.5. Worked out with exact
// fractions, the coefficient steps rounded to 53 or 24 bits and the evaluation's to float;
// rounding the coefficients' steps too gives 0x3FCBD916 at 0x037F.
TEST_F(PathCurveTest, CoefficientsStayUnrounded) {
  const float xs[4] = {0.1f, 0.7f, 1.9f, 2.3f};
  for (uint32_t i = 0; i < 4; ++i) put_floats(kP + 16 * i, {xs[i], 0, 0, 0});
  struct Case {
    uint16_t cw;
    uint32_t x;
  } cases[] = {{0x037F, 0x3FCBD914u}, {0x007F, 0x3FCBD916u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_std(CubicPath_Evaluate, kOut, 0.71f, kP, kP + 16, kP + 32, kP + 48);
    EXPECT_EQ(bits(ldf32(kOut)), k.x) << k.cw;
  }
}

TEST_F(PathCurveTest, DistanceZeroIsTheFirstPoint) {
  EXPECT_EQ(at(4, 0.0f), (std::vector<float>{0.0f, 0.0f, 7.0f, 1.0f}));
}

TEST_F(PathCurveTest, InnerSegmentUsesTheFourPointsAround) {
  // 2.5 lies half way along segment 1 (from 1 to 4): points 0..3, t = 0.5.
  std::vector<float> p = at(4, 2.5f);
  EXPECT_EQ(p[0], 2.25f);
  EXPECT_EQ(p[1], 4.5f);
  EXPECT_EQ(p[2], 7.0f);
}

TEST_F(PathCurveTest, TotalLengthEndsOnTheLastPointThroughTheCubic) {
  // 1 + 3 + 5 = 9: the last segment (points 1, 2, 3, 3) at t = 1.
  std::vector<float> p = at(4, 9.0f);
  EXPECT_EQ(p[0], 9.0f);
  EXPECT_EQ(p[1], 18.0f);
  // Just inside the first segment uses points 0, 0, 1, 2.
  p = at(4, 0.5f);
  float a = -0.5f * 0 + 1.5f * 0 - 1.5f * 1 + 0.5f * 4, b = 0 - 2.5f * 0 + 2 * 1.0f - 0.5f * 4, cc = -0.5f * 0 + 0.5f * 1;
  EXPECT_EQ(p[0], ((a * 0.5f + b) * 0.5f + cc) * 0.5f + 0.0f);
}

TEST_F(PathCurveTest, OutsideThePathIsTheLastPointCopied) {
  for (float d : {-1.0f, 9.5f, 100.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(at(4, d), (std::vector<float>{9.0f, 18.0f, 7.0f, 8.0f})) << d;
  }
  EXPECT_EQ(at(1, 0.0f), (std::vector<float>{0.0f, 0.0f, 7.0f, 1.0f}));
}

TEST_F(PathCurveTest, ShortLengthsCountAsAThousandth) {
  put_floats(kPoints + 12, {0.0f});
  std::vector<float> p = at(4, 0.0005f);  // half of the 0.001 segment: t = 0.5 on (0, 0, 1, 4)
  float a = 1.5f * 0 - 1.5f * 1 + 0.5f * 4, b = 0 - 2.5f * 0 + 2 * 1.0f - 0.5f * 4, cc = -0.5f * 0 + 0.5f * 1;
  EXPECT_EQ(p[0], ((a * 0.5f + b) * 0.5f + cc) * 0.5f);
  put_floats(kPoints + 12, {-3.0f});
  EXPECT_EQ(at(4, 0.0005f)[0], p[0]);
}

TEST_F(PathCurveTest, TwoPointsStayInsideTheList) {
  put_floats(kPoints + 32, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f});
  std::vector<float> p = at(2, 0.5f);  // points 0, 0, 1, 1
  EXPECT_FALSE(std::isnan(p[0]));
  float a = -1.5f * 1 + 0.5f * 1, b = -2.5f * 0 + 2 * 1.0f - 0.5f * 1, cc = 0.5f * 1;
  EXPECT_EQ(p[0], ((a * 0.5f + b) * 0.5f + cc) * 0.5f);
}

}  // namespace path_curve_test
