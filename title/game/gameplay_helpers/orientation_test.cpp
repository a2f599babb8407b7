#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace orientation_test {

void put_vec(uint32_t addr, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
}

constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kForward = 0x500100;
constexpr uint32_t kUp = 0x500110;

class OrientationTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
  }
  std::vector<float> build(std::vector<float> forward, std::vector<float> up) {
    put_vec(kForward, forward);
    put_vec(kUp, up);
    EXPECT_EQ(call_std(VectorRoutineB, kOut, kForward, kUp), 0);
    EXPECT_EQ(floats_at(kForward, 4), forward);
    return floats_at(kOut, 16);
  }
};

TEST_F(OrientationTest, FrameFromForwardAndUp) {
  EXPECT_EQ(build({2, 0, 0, 7}, {0, 1, 0, 0}),
            (std::vector<float>{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(OrientationTest, UpWCountsInItsLengthAndIsCleared) {
  // |up| = sqrt(1 + 25): u = (0, 1/sqrt(26), 0); forward normalised to (0, 0, 1).
  std::vector<float> m = build({0, 0, 2, 0}, {0, 1, 0, 5});
  float k = static_cast<float>(1.0 / std::sqrt(26.0));
  EXPECT_FLOAT_EQ(m[0], k);
  EXPECT_FLOAT_EQ(m[5], k);
  EXPECT_EQ(m[10], 1.0f);
  EXPECT_EQ(ldf32(kUp + 12), 0.0f);
  EXPECT_EQ(ldf32(kUp + 4), 1.0f);  // the caller's x, y, z stay
}

TEST_F(OrientationTest, ParallelUpGivesZeroRows) {
  std::vector<float> m = build({0, 2, 0, 0}, {0, 3, 0, 0});
  for (int i = 0; i < 8; ++i) EXPECT_EQ(std::fabs(m[i]), 0.0f) << i;
  EXPECT_EQ(std::vector<float>(m.begin() + 8, m.end()), (std::vector<float>{0, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(OrientationTest, ShortVectorsAreUsedUnchanged) {
  // Neither vector is above the normalising length: the side is not unit length.
  std::vector<float> m = build({0.0005f, 0, 0, 3}, {0, 0.0008f, 0, 0});
  EXPECT_EQ(std::vector<float>(m.begin() + 8, m.end()),
            (std::vector<float>{0.0005f, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_FLOAT_EQ(m[2], -0.0005f * 0.0008f);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[7], 0.0f);
}

// u and the side vector stay at x87 precision (n is a local copy of floats): at 0x037F row 1 x
// is 0x3E43BDA0, where a side vector rounded to floats gives 0x3E43BDA1. The expected bits come
// from the steps evaluated apart, each x87 result a double at 0x037F and a float at 0x007F.
TEST_F(OrientationTest, RowsAtBothPrecisions) {
  struct Precision {
    uint32_t cw;
    uint32_t rows[12];
  };
  const Precision cases[] = {
      {0x037F,
       {0x3F65AC9D, 0xBE4FEA69, 0xBE15E487, 0, 0x3E43BDA0, 0x3F684D63, 0xBDB26758, 0, 0x3E31A88A, 0x3D6CE0B7,
        0x3F7BAEC3, 0}},
      {0x007F,
       {0x3F65AC9E, 0xBE4FEA68, 0xBE15E487, 0, 0x3E43BDA0, 0x3F684D65, 0xBDB26759, 0, 0x3E31A88A, 0x3D6CE0B8,
        0x3F7BAEC4, 0}},
  };
  for (const Precision& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_vec(kForward, {0.3f, 0.1f, 1.7f, 0.0f});
    put_vec(kUp, {0.2f, 1.1f, -0.3f, 0.4f});
    EXPECT_EQ(call_std(VectorRoutineB, kOut, kForward, kUp), 0);
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kOut + 4 * i), k.rows[i]) << i;
    EXPECT_EQ(floats_at(kOut + 48, 4), (std::vector<float>{0, 0, 0, 1}));
  }
}

}  // namespace orientation_test
