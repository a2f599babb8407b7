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

}  // namespace orientation_test
