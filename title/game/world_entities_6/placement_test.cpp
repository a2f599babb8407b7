#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace placement_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOffset = 0x520000;

class PlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kObj + 704, {10.0f, 20.0f, 30.0f, 1.0f});
  }
  void angles(float x, float y, float z) { put_floats(kScene + 216, {x, y, z, 0.0f}); }
};

TEST_F(PlacementTest, ZeroAnglesAddTheOffsetExactly) {
  angles(0.0f, 0.0f, 0.0f);
  put_floats(kOffset, {1.5f, -2.0f, 0.25f, 3.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_PlaceAtRotatedOffset, kObj, kOffset), 4);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{11.5f, 18.0f, 30.25f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(PlacementTest, RotatedOffsetFollowsTheMatrixRows) {
  c.g_fpu_cw = 0x007F;
  const float half_pi = 1.5707964f;
  struct Case { float x, y, z; float off[3]; float want[3]; };
  // Row vector times R: the offset's x picks row 0, y row 1, z row 2.
  const Case cases[] = {
      {0.0f, 0.0f, half_pi, {1, 0, 0}, {0, 1, 0}},    // row 0 = (cy cz, sz cx, ...)
      {0.0f, half_pi, 0.0f, {0, 0, 1}, {1, 0, 0}},    // row 2 = (sy, -(sx cy), cy cx)
      {half_pi, 0.0f, 0.0f, {0, 1, 0}, {0, 0, 1}},    // row 1 = (.., cz cx, sx cz)
      {half_pi, 0.0f, 0.0f, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& k : cases) {
    angles(k.x, k.y, k.z);
    put_floats(kOffset, {k.off[0], k.off[1], k.off[2], 0.0f});
    call_this(GameObject_PlaceAtRotatedOffset, kObj, kOffset);
    std::vector<float> got = floats_at(kScene + 200, 3);
    EXPECT_NEAR(got[0], 10.0f + k.want[0], 1e-6);
    EXPECT_NEAR(got[1], 20.0f + k.want[1], 1e-6);
    EXPECT_NEAR(got[2], 30.0f + k.want[2], 1e-6);
    EXPECT_EQ(ldf32(kScene + 212), 1.0f);
  }
}

TEST_F(PlacementTest, SwingOffsetMovesAlongTheFirstAxis) {
  angles(0.0f, 0.0f, 0.0f);
  // Amplitude 0: the bias alone.
  EXPECT_EQ(call_this(GameObject_PlaceAtSwingOffset, kObj, bits(1.0f), bits(0.0f), bits(2.0f)), 12);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{12.0f, 20.0f, 30.0f, 1.0f}));
  // bias + amplitude x sin(pi/6 as a float).
  c.g_fpu_cw = 0x007F;
  float angle = 0.5235988f;
  call_this(GameObject_PlaceAtSwingOffset, kObj, bits(angle), bits(4.0f), bits(2.0f));
  float x = 2.0f + 4.0f * static_cast<float>(std::sin(static_cast<double>(angle)));
  EXPECT_EQ(ldf32(kScene + 200), 10.0f + x);
  EXPECT_EQ(floats_at(kScene + 204, 3), (std::vector<float>{20.0f, 30.0f, 1.0f}));
}

// bias 0.1 + amplitude 2.7 x sin(0.3): the product stays on the x87 stack for the add, the sum
// is stored into the offset; zero angles and a zero snapshot place the object at it. Expected
// bits with each step rounded once by the control word (the sine of the C library), worked out
// apart with exact fractions; the product rounded to a float gives 0x3F65DD14 at 0x037F.
TEST_F(PlacementTest, SwingOffsetAtBothPrecisions) {
  const struct {
    uint16_t cw;
    uint32_t x;
  } cases[] = {{0x037F, 0x3F65DD13}, {0x007F, 0x3F65DD14}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    angles(0.0f, 0.0f, 0.0f);
    put_floats(kObj + 704, {0.0f, 0.0f, 0.0f, 0.0f});
    call_this(GameObject_PlaceAtSwingOffset, kObj, bits(0.3f), bits(2.7f), bits(0.1f));
    EXPECT_EQ(ld32(kScene + 200), k.x);
  }
}

}  // namespace placement_test
