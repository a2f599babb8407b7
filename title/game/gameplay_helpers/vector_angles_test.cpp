#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace vector_angles_test {

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kUp = 0x500010;
constexpr uint32_t kForward = 0x500020;
constexpr uint32_t kV = 0x500030;
constexpr uint32_t kN = 0x500040;

void put_vec(uint32_t addr, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
}

void expect_floats(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-6f) << i;
}

class VectorAnglesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatTenThousandth, 1e-4f);
    asin_ = &fake(guest_addr::ClampedArcSin, "asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
  }
  std::vector<float> angles(std::vector<float> up, float heading) {
    put_vec(kUp, up);
    EXPECT_EQ(call_std(UpAndHeadingToAngles, kOut, kUp, heading), 0);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
  FakeGuestFunction* asin_ = nullptr;
};

TEST_F(VectorAnglesTest, LevelGroundGivesOnlyTheHeading) {
  expect_floats(angles({0, 1, 0}, 0.5f), {0, 0.5f, 0, 0});
  EXPECT_EQ(asin_->call(0).arg_f32(0), 0.0f);
  expect_floats(angles({0, 1, 0}, -2.5f), {0, -2.5f, 0, 0});
}

TEST_F(VectorAnglesTest, TiltedUpTiltsTheForwardAxisOnly) {
  // Up (0, 0.8, 0.6), heading 0: s = (1, 0, 0), g = (0, -0.6, 0.8); x angle atan2(0.6, 0.8).
  expect_floats(angles({0, 0.8f, 0.6f}, 0), {0.6435011f, 0, 0, 0});
  // Up (0.6, 0.8, 0): the side axis tilts; s.y = -0.6 ... normalised, z angle asin(s.y).
  std::vector<float> r = angles({0.6f, 0.8f, 0}, 0);
  EXPECT_NEAR(r[2], std::asin(-0.6), 2e-6);
  EXPECT_NEAR(r[0], 0.0f, 2e-6f);
  EXPECT_EQ(r[1], 0.0f);
}

TEST_F(VectorAnglesTest, ForwardIsRebuiltAndTheHeadingTakenBefore) {
  put_vec(kUp, {0, 0.8f, 0.6f});
  put_vec(kForward, {3, 0, 4, 9});
  EXPECT_EQ(call_std(UpAndForwardToAngles, kOut, kUp, kForward), 0);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_NEAR(ldf32(kOut + 4), std::atan2(3.0, 4.0), 1e-6);
  // s = u x f = (3.2, 1.8, -2.4), normalised; g = s x u.
  double sx = 3.2, sy = 1.8, sz = -2.4, sl = std::sqrt(sx * sx + sy * sy + sz * sz);
  sx /= sl, sy /= sl, sz /= sl;
  double gx = 0.6 * sy - 0.8 * sz, gy = 0 * sz - 0.6 * sx, gz = 0.8 * sx - 0 * sy;
  double gl = std::sqrt(gx * gx + gy * gy + gz * gz);
  expect_floats(floats_at(kForward, 4),
                {static_cast<float>(gx / gl), static_cast<float>(gy / gl), static_cast<float>(gz / gl), 0});
  EXPECT_NEAR(ldf32(kOut + 8), std::asin(sy), 1e-6);
  EXPECT_NEAR(ldf32(kOut), std::atan2(-gy / gl, 0.8), 1e-6);
}

TEST_F(VectorAnglesTest, UpAlongForwardLeavesZeroAxes) {
  stf32(guest_data::FloatZero, 0.0f);
  put_vec(kUp, {0, 0, 1});
  put_vec(kForward, {0, 0, 1, 5});
  EXPECT_EQ(call_std(UpAndForwardToAngles, kOut, kUp, kForward), 0);
  EXPECT_EQ(floats_at(kForward, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(kOut + 8), 0.0f);
  EXPECT_EQ(std::fabs(ldf32(kOut)), 0.0f);  // atan2(-0, 0)
}

TEST_F(VectorAnglesTest, ConeCases) {
  struct Case {
    const char* name;
    std::vector<float> v;
    float half;
    std::vector<float> want;
  };
  const float s2 = std::sqrt(2.0f);
  const Case cases[] = {
      {"inside", {0.1f, 1, 0, 7}, 0.6435011f, {0.1f, 1, 0, 7}},
      {"away, then inside", {0.1f, -1, 0, 7}, 0.6435011f, {-0.1f, 1, 0, -7}},
      // 45 degrees off a cone of atan(3/4): rebuilt at the half-angle, same length.
      {"outside", {1, 1, 0, 5}, 0.6435011f, {0.6f * s2, 0.8f * s2, 0, 0}},
      {"on the surface", {0, 2, 0, 3}, 0.0f, {0, 2, 0, 0}},
      {"short", {0, -0.00001f, 0, 1}, 0.5f, {0, 0.00001f, 0, -1}},
  };
  put_vec(kN, {0, 1, 0});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put_vec(kV, k.v);
    EXPECT_EQ(call_std(ClampVectorToCone, kV, kN, k.half), 0);
    expect_floats(floats_at(kV, 4), k.want);
  }
}

TEST_F(VectorAnglesTest, ConeClampKeepsTheLengthAtTheHalfAngle) {
  put_vec(kN, {0, 0, 1});
  put_vec(kV, {3, -4, 1, 0});
  EXPECT_EQ(call_std(ClampVectorToCone, kV, kN, 0.32175f), 0);
  std::vector<float> v = floats_at(kV, 4);
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  EXPECT_NEAR(len, std::sqrt(26.0), 1e-5);
  EXPECT_NEAR(std::acos(v[2] / len), 0.32175, 1e-5);
  EXPECT_NEAR(v[0] / v[1], -0.75, 1e-5);  // in the plane of n and v
}

// The cosine and the tangent are stored as floats (FCOS and FPTAN are not rounded by the
// precision control); the length, the cross products, the secant and the axes stay on the x87
// stack. Axis (0, 0, 1); the first case without normalising (the least length to normalise out of
// reach) gives (r x s x t x v.x, 0, r x s, 0) with s = 1 / cos half. Expected words worked out with
// exact fractions, each x87 step rounded to 53 or 24 bits, the C library's cosine and tangent
// rounded to floats. With the cosine and tangent kept the first case gives z 0x4007920F at both
// words (and x 0x3FBD4735 at 0x007F), the second (0x3F33D33A, 0x3F5B8B9D, 0x4054D7F1, 0) at
// 0x037F and (0x3F33D338, 0x3F5B8B9D, 0x4054D7F0, 0) at 0x007F.
TEST_F(VectorAnglesTest, ConeClampStoresTheCosineAndTheTangent) {
  put_vec(kN, {0, 0, 1});
  struct Case {
    const char* name;
    float least_length;
    std::vector<uint32_t> v;
    uint32_t half;
    uint16_t cw;
    std::vector<uint32_t> want;
  };
  const std::vector<uint32_t> in_plane = {0x3FB620F9u, 0, 0x3FA1816Au, 0};
  const std::vector<uint32_t> skew = {0x3FB9B142u, 0x3FE2B56Bu, 0x4029E6A2u, 0x3EF5A7F9u};
  const Case cases[] = {
      {"in the plane, no normalising", 1e30f, in_plane, 0x3EE986EDu, 0x037F, {0x3FBD4736u, 0, 0x40079210u, 0}},
      {"in the plane, no normalising", 1e30f, in_plane, 0x3EE986EDu, 0x007F, {0x3FBD4736u, 0, 0x40079210u, 0}},
      {"skew, normalised", 0.001f, skew, 0x3EA4BC6Au, 0x037F, {0x3F33D339u, 0x3F5B8B9Cu, 0x4054D7F1u, 0}},
      {"skew, normalised", 0.001f, skew, 0x3EA4BC6Au, 0x007F, {0x3F33D33Au, 0x3F5B8B9Du, 0x4054D7F2u, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << ", cw 0x" << std::hex << k.cw);
    c.g_fpu_cw = k.cw;
    stf32(guest_data::NormaliseMinLength_2F03A0, k.least_length);
    for (uint32_t i = 0; i < 4; ++i) st32(kV + 4 * i, k.v[i]);
    EXPECT_EQ(call_std(ClampVectorToCone, kV, kN, std::bit_cast<float>(k.half)), 0);
    EXPECT_EQ(words_at(kV, 4), k.want);
    EXPECT_EQ(c.g_fpu_top, 0u);
  }
}

// The side axis s = u x f stays on the x87 stack through its normalisation into g = s x u and the
// arc sine's argument s.y; g is stored over the forward vector. Floats whose products are not:
// worked out with exact fractions, each x87 step rounded to 53 or 24 bits; a stored s gives g.x
// 0xBDC7F08D and s.y 0xBE8E3B5B at 0x037F.
TEST_F(VectorAnglesTest, SideAxisStaysUnroundedIntoTheRebuiltForward) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> forward;
    uint32_t side_y;
  };
  const Case cases[] = {{0x037F, {0xBDC7F08Cu, 0x3DAE1EFAu, 0xBF7DD882u, 0}, 0xBE8E3B5Au},
                        {0x007F, {0xBDC7F08Eu, 0x3DAE1EFBu, 0xBF7DD883u, 0}, 0xBE8E3B5Bu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    asin_->clear();
    put_vec(kUp, {-0x1.57177cp-2f, 0x1.30949p+0f, 0x1.147adap-3f, 0});
    put_vec(kForward, {-0x1.566afap-5f, 0, -0x1.22cd22p-1f, 0});
    EXPECT_EQ(call_std(UpAndForwardToAngles, kOut, kUp, kForward), 0);
    EXPECT_EQ(words_at(kForward, 4), k.forward) << std::hex << k.cw;
    ASSERT_EQ(asin_->count(), 1u);
    EXPECT_EQ(asin_->call(0).args[0], k.side_y) << std::hex << k.cw;
  }
}

}  // namespace vector_angles_test
