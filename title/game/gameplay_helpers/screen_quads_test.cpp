#include "title/game/gameplay_helpers/screen_quads.h"

#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

namespace screen_quads_test {

constexpr uint32_t kFrame = 0x500000;
constexpr uint32_t kOut = 0x500100;
constexpr uint32_t kQuad = 0x500200;

struct Rect {
  int16_t x, y, w, h;
  float u0, v0, u1, v1;
};

class ScreenQuadsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_words(kFrame, {10, 20, 100, 50});  // L 10, R 110, T 20, B 70
  }
  uint32_t clip(float left, float right, float top, float bottom) {
    st32(kOut, 0x5A5A5A5Au);
    EXPECT_EQ(call_std(ScreenSpriteRect_Clip, kFrame, kOut, left, right, top, bottom), 0);
    EXPECT_EQ(ld32(kOut), 0x5A5A5A5Au);
    return c.g_eax;
  }
  void expect_rect(const Rect& r) {
    EXPECT_EQ(lds16(kOut + 4), r.x);
    EXPECT_EQ(lds16(kOut + 6), r.y);
    EXPECT_EQ(lds16(kOut + 8), r.w);
    EXPECT_EQ(lds16(kOut + 10), r.h);
    EXPECT_FLOAT_EQ(ldf32(kOut + 12), r.u0);
    EXPECT_FLOAT_EQ(ldf32(kOut + 16), r.v0);
    EXPECT_FLOAT_EQ(ldf32(kOut + 20), r.u1);
    EXPECT_FLOAT_EQ(ldf32(kOut + 24), r.v1);
  }
};

TEST_F(ScreenQuadsTest, RectangleInsideTheFrameIsConvertedUnclipped) {
  EXPECT_EQ(clip(12.5f, 40.7f, 25.9f, 60.2f), 0u);
  expect_rect({12, 25, 28, 35, 0, 0, 1, 1});
}

TEST_F(ScreenQuadsTest, RejectedRectanglesKeepTheUnclippedValues) {
  struct Case {
    float left, right, top, bottom;
    Rect out;
  };
  const Case cases[] = {
      {111, 120, 30, 40, {111, 30, 9, 10, 0, 0, 1, 1}},      // right of the frame
      {0, 9.5f, 30, 40, {0, 30, 9, 10, 0, 0, 1, 1}},         // left of it
      {20, 30, 71, 80, {20, 71, 10, 9, 0, 0, 1, 1}},         // below it
      {20, 30, 0, 19.9f, {20, 0, 10, 19, 0, 0, 1, 1}},       // above it
      // Negative edges convert toward zero, and the width is conv(right - x16):
      // conv(-0.5 - -1) = 0 where conv(right) - x16 would give 1.
      {-1.5f, -0.5f, -1.5f, -0.5f, {-1, -1, 0, 0, 0, 0, 1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.left);
    EXPECT_EQ(clip(k.left, k.right, k.top, k.bottom), 1u);
    expect_rect(k.out);
  }
}

TEST_F(ScreenQuadsTest, EdgesOnTheFrameAreNeitherRejectedNorClipped) {
  EXPECT_EQ(clip(10, 110, 20, 70), 0u);
  expect_rect({10, 20, 100, 50, 0, 0, 1, 1});
  // The right edge on the frame's left: kept, clipped on the left only, 0 pixels wide.
  EXPECT_EQ(clip(5, 10, 30, 40), 0u);
  expect_rect({10, 30, 0, 10, 1, 0, 1, 1});
}

TEST_F(ScreenQuadsTest, OverhangingRectangleComesOutAsTheFrame) {
  EXPECT_EQ(clip(0, 200, 10, 90), 0u);
  // uLeft 10/200, uRight 1 + (110 - 200)/200, vTop 10/80, vBottom 1 + (70 - 90)/80.
  expect_rect({10, 20, 100, 50, 0.05f, 0.125f, 0.55f, 0.75f});
}

TEST_F(ScreenQuadsTest, ClippedEdgeAddsTheImageConstant) {
  stf32(guest_data::FloatOne, 2.0f);
  EXPECT_EQ(clip(20, 210, 30, 40), 0u);
  expect_rect({20, 30, 90, 10, 0, 0, 2.0f + (110.0f - 210.0f) / 190.0f, 1});
}

// The frame's right edge is held as a float: 16777217 comes out as 16777216, which sets the
// width (conv(R) - x, low 16 bits) and uRight = 1 + (R - right) / (right - left). Worked out
// apart: (16777216 - 16777218) / 16777209.5 rounds 1 + that to 0x3F7FFFFE at both control words,
// where the exact right edge would give 0x3F7FFFFF and a width of 0xFFF9.
TEST_F(ScreenQuadsTest, FrameEdgesAreHeldAsFloats) {
  put_words(kFrame, {0, 20, 16777217, 50});
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(clip(8.5f, 16777218.0f, 30, 40), 0u);
    EXPECT_EQ(ld16(kOut + 8), 0xFFF8u);
    EXPECT_EQ(ld32(kOut + 20), 0x3F7FFFFEu);
  }
}

TEST_F(ScreenQuadsTest, NanEdgesNeverReject) {
  float nan = std::nanf("");
  EXPECT_EQ(clip(nan, 50, 30, 40), 0u);
  EXPECT_EQ(clip(20, 50, nan, 40), 0u);
}

TEST_F(ScreenQuadsTest, RingSegmentPlacesFourCornersAndPops24) {
  struct Case {
    uint16_t cw;
    float ang_b;
    std::vector<int16_t> xy;
  };
  const Case cases[] = {
      // A quarter turn (the float just above pi/2): the x sums 100 - 87e-8 round to 100 in their
      // float store, while the y sums 50 + 20 x (1 - 2e-15) convert to 69 at 64 bits.
      {0x037F, 1.5707964f, {120, 50, 100, 69, 100, 59, 110, 50}},
      {0x007F, 1.5707964f, {120, 50, 100, 70, 100, 60, 110, 50}},
      // Half a turn: the y sums 50 - 20 x 8.7e-8 are converted unrounded (49) at 64 bits and
      // come out 50 at 24 bits.
      {0x037F, 3.1415927f, {120, 50, 80, 49, 90, 49, 110, 50}},
      {0x007F, 3.1415927f, {120, 50, 80, 50, 90, 50, 110, 50}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ang_b);
    c.g_fpu_cw = k.cw;
    guest_fill32(kQuad, 0xEEEEEEEEu, 16);
    EXPECT_EQ(call_this(ScreenQuad_SetRingSegment, kQuad, 100u, 50u, 10.0f, 20.0f, 0.0f, k.ang_b), 24);
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lds16(kQuad + 16 * i + 4), k.xy[2 * i]) << i;
      EXPECT_EQ(lds16(kQuad + 16 * i + 6), k.xy[2 * i + 1]) << i;
      EXPECT_EQ(ld32(kQuad + 16 * i), 0xEEEEEEEEu);
      EXPECT_EQ(ld32(kQuad + 16 * i + 8), 0xEEEEEEEEu);
      EXPECT_EQ(ld32(kQuad + 16 * i + 12), 0xEEEEEEEEu);
    }
  }
}

TEST_F(ScreenQuadsTest, RingSegmentWithOneAngleIsDegenerate) {
  EXPECT_EQ(call_this(ScreenQuad_SetRingSegment, kQuad, static_cast<uint32_t>(-40), 0u, 5.0f, 30.0f, 0.5f, 0.5f), 24);
  EXPECT_EQ(ld32(kQuad + 4), ld32(kQuad + 20));
  EXPECT_EQ(ld32(kQuad + 36), ld32(kQuad + 52));
  EXPECT_EQ(lds16(kQuad + 4), static_cast<int16_t>(-40 + 30 * std::cos(0.5)));  // -13.67 -> -13
}

}  // namespace screen_quads_test
