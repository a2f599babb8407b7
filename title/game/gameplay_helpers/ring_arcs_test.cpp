#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace ring_arcs_test {

constexpr uint32_t kTarget = 0x500000;
constexpr uint32_t kVtable = 0x500100;
constexpr uint32_t kDrawFn = 0x7F0000;  // a scratch address for the drawing fake

struct Quad {
  uint32_t colour[4];
  int16_t x[4], y[4];
  float u[4], v[4];
};

class RingArcsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    stf64(guest_data::DoubleTwoPi, 6.283185307179586);
    st32(kTarget, kVtable);
    st32(kVtable + 4 * 41, kDrawFn);
    draw_ = &fake(kDrawFn, "draw").pops(4).does([this](GuestContext&, const FakeCall& k) {
      Quad q;
      for (uint32_t i = 0; i < 4; ++i) {
        uint32_t corner = k.args[0] + 16 * i;
        q.colour[i] = ld32(corner);
        q.x[i] = static_cast<int16_t>(ld16(corner + 4));
        q.y[i] = static_cast<int16_t>(ld16(corner + 6));
        q.u[i] = ldf32(corner + 8);
        q.v[i] = ldf32(corner + 12);
      }
      quads.push_back(q);
    });
  }
  void arc(float start, float end, float segments) {
    quads.clear();
    EXPECT_EQ(call_std(DrawRingArc, 100u, 50u, 10.0f, 20.0f, start, end, 0xBBBBBBBBu, 0xAAAAAAAAu, segments, kTarget),
              0);
  }
  void gradient(float start, float end, uint32_t b0, uint32_t a0, uint32_t b1, uint32_t a1, float segments) {
    quads.clear();
    EXPECT_EQ(call_std(DrawRingArcGradient, 100u, 50u, 10.0f, 20.0f, start, end, b0, a0, b1, a1, segments, kTarget), 0);
  }
  FakeGuestFunction* draw_ = nullptr;
  std::vector<Quad> quads;
};

TEST_F(RingArcsTest, ArcDrawsOneQuadPerStep) {
  arc(0.0f, 1.0f, 4.0f);
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(draw_->call(0).ecx, kTarget);
  for (const Quad& q : quads) {
    EXPECT_EQ(q.colour[0], 0xAAAAAAAAu);
    EXPECT_EQ(q.colour[1], 0xAAAAAAAAu);
    EXPECT_EQ(q.colour[2], 0xBBBBBBBBu);
    EXPECT_EQ(q.colour[3], 0xBBBBBBBBu);
    EXPECT_EQ((std::vector<float>{q.u[0], q.v[0], q.u[1], q.v[1], q.u[2], q.v[2], q.u[3], q.v[3]}),
              (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
  }
  // The first quad: corner 0 at rA on angle 0, corner 3 at rB on angle 0.
  EXPECT_EQ(quads[0].x[0], 120);
  EXPECT_EQ(quads[0].y[0], 50);
  EXPECT_EQ(quads[0].x[3], 110);
  // The last quad ends on angle 1: corner 1 at (100 + 20 cos 1, 50 + 20 sin 1).
  EXPECT_EQ(quads[3].x[1], static_cast<int16_t>(100 + 20 * std::cos(1.0)));
  EXPECT_EQ(quads[3].y[1], static_cast<int16_t>(50 + 20 * std::sin(1.0)));
}

TEST_F(RingArcsTest, NothingWhenTheEndIsNotAfterTheStart) {
  arc(1.0f, 1.0f, 4.0f);
  EXPECT_TRUE(quads.empty());
  arc(1.0f, 0.5f, 4.0f);
  EXPECT_TRUE(quads.empty());
}

TEST_F(RingArcsTest, SpanIsFoldedButTheQuadsRunToTheEnd) {
  // 1.5 turns over 4 segments: each quad covers an eighth of a turn, twelve of them.
  float end = static_cast<float>(1.5 * 6.283185307179586);
  arc(0.0f, end, 4.0f);
  EXPECT_GE(quads.size(), 12u);
  EXPECT_LE(quads.size(), 13u);
  EXPECT_EQ(quads[1].x[0], static_cast<int16_t>(100 + 20 * std::cos(6.283185307179586 / 8)));
}

TEST_F(RingArcsTest, StepsThatCannotAdvanceDrawNothing) {
  arc(0.0f, 1.0f, -4.0f);
  EXPECT_TRUE(quads.empty());
  arc(0.0f, 1.0f, std::nanf(""));
  EXPECT_TRUE(quads.empty());
}

TEST_F(RingArcsTest, GradientBlendsEachByte) {
  gradient(0.0f, 1.0f, 0x00000000u, 0x000000FFu, 0x04080C10u, 0x0000FF00u, 4.0f);
  ASSERT_EQ(quads.size(), 4u);
  // First quad: t = 0, t2 = 0.25.
  EXPECT_EQ(quads[0].colour[0], 0x000000FFu);
  EXPECT_EQ(quads[0].colour[1], 0x00003FBFu);  // 255 - 63.75 -> 191, 63.75 -> 63
  EXPECT_EQ(quads[0].colour[2], 0x01020304u);
  EXPECT_EQ(quads[0].colour[3], 0x00000000u);
  // Last quad: t = 0.75, t2 = 1.0: the end colours.
  EXPECT_EQ(quads[3].colour[1], 0x0000FF00u);
  EXPECT_EQ(quads[3].colour[2], 0x04080C10u);
  EXPECT_EQ(quads[3].colour[3], 0x0306090Cu);
  EXPECT_EQ(quads[0].u[2], 1.0f);
}

TEST_F(RingArcsTest, GradientRunsPastTheEndColoursAndClamps) {
  // One turn plus 1: the span folds to 1, so the quads run on for about 29 steps of 0.25 while
  // the fraction grows far beyond 1.
  gradient(0.0f, 7.2831855f, 0x00000000u, 0x000000FFu, 0x000000FFu, 0x00000000u, 4.0f);
  ASSERT_GE(quads.size(), 29u);
  const Quad& last = quads.back();
  EXPECT_EQ(last.colour[2], 0x000000FFu);  // 255 x t2, clamped
  EXPECT_EQ(last.colour[0], 0x00000000u);  // 255 - 255 x t, clamped at 0
}

TEST_F(RingArcsTest, GradientWithEqualColoursIsFlat) {
  gradient(0.0f, 1.0f, 0x11223344u, 0x55667788u, 0x11223344u, 0x55667788u, 3.0f);
  ASSERT_EQ(quads.size(), 3u);
  for (const Quad& q : quads) {
    EXPECT_EQ(q.colour[0], 0x55667788u);
    EXPECT_EQ(q.colour[1], 0x55667788u);
    EXPECT_EQ(q.colour[2], 0x11223344u);
    EXPECT_EQ(q.colour[3], 0x11223344u);
  }
}

// The step (and the gradient's dt and step) are stored as floats and each next angle is a float:
// the angles handed to the segment at both control words, from the steps evaluated apart (the
// span as the runtime's remainder of end - start, each x87 result rounded once, to a double at
// 0x037F and to a float at 0x007F).
TEST_F(RingArcsTest, StepAnglesAtBothPrecisions) {
  std::vector<std::pair<uint32_t, uint32_t>> angles;
  fake(guest_addr::ScreenQuad_SetRingSegment, "segment").pops(24).does([&](GuestContext&, const FakeCall& k) {
    angles.push_back({k.args[4], k.args[5]});
  });
  using Angles = std::vector<std::pair<uint32_t, uint32_t>>;
  const Angles plain = {{0x3DCCCCCD, 0x3EFFFFFF}, {0x3EFFFFFF, 0x3F666666}, {0x3F666666, 0x3FA66666}};
  const struct {
    uint32_t cw;
    Angles gradient;
  } cases[] = {{0x037F, {{0x3DCCCCCD, 0x3F000000}, {0x3F000000, 0x3F666666}, {0x3F666666, 0x3FA66666}}},
               {0x007F, plain}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    angles.clear();
    arc(0.1f, 1.3f, 3.0f);
    EXPECT_EQ(angles, plain);
    angles.clear();
    gradient(0.1f, 1.3f, 0, 0, 0, 0, 3.0f);
    EXPECT_EQ(angles, k.gradient);
  }
}

}  // namespace ring_arcs_test
