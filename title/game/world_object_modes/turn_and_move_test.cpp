#include <cmath>
#include <numbers>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_object_modes.h"

namespace turn_and_move_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kAim = 0x520100;
constexpr double kPi = std::numbers::pi;

class TurnAndMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHundredth, 0.01f);  // K1
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_315084, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 2.0f);
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 7.0f, 8.0f});
    fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > kPi) a -= 2 * kPi;
      while (a < -kPi) a += 2 * kPi;
      g.fpush(a);
    });
    asin_ = &fake(guest_addr::ClampedArcSin, "asin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    // The move: out = from + (to - from) / divisor, capped by nothing here.
    move_ = &fake(guest_addr::VectorGeometryQueryA, "move").does([this](GuestContext& g, const FakeCall& k) {
      auto from = floats_at(k.args[1], 4);
      auto to = floats_at(k.args[2], 4);
      float div = k.arg_f32(3);
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, from[i] + (to[i] - from[i]) / div);
      g.g_eax = k.args[0];
    });
  }
  FakeGuestFunction *asin_, *move_;
};

TEST_F(TurnAndMoveTest, VariantATurnsAndMovesAnEighth) {
  put_floats(kTarget, {1.0f, 2.0f, 11.0f, 4.0f});  // 8 ahead along +z
  EXPECT_EQ(call_this(ThirteenModeObject_TurnAndMoveTowardsA, kObj, kTarget, 3.0f), 8);
  EXPECT_DOUBLE_EQ(c.fpop(), 7.0);  // one unit moved, seven left
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 4.0f, 4.0f}));
  EXPECT_EQ(floats_at(kObj + 3112, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // Heading atan2(0, 8) + pi = pi: half-way from 0; the pitch stays 0; +224, +228 kept.
  auto rot = floats_at(kScene + 216, 4);
  EXPECT_EQ(rot[0], 0.0f);
  EXPECT_NEAR(std::fabs(rot[1]), 0.5 * kPi, 1e-6);  // pi as a float wraps to about -pi
  EXPECT_EQ(rot[2], 7.0f);
  EXPECT_EQ(rot[3], 8.0f);
  EXPECT_EQ(move_->call(0).arg_f32(3), 8.0f);
  EXPECT_EQ(move_->call(0).arg_f32(4), 6.0f);  // frame time x speed
  EXPECT_EQ(move_->call(0).args[2], kTarget);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// Only the arguments of WrapAngle and ClampedArcSin pass through memory: the differences to the
// aim and to the target, their squared lengths and the distance stay on the x87 stack. Expected
// bits from a separate model (exact fractions rounded to float64 or float32 per step; the fakes'
// own arithmetic as they do it).
TEST_F(TurnAndMoveTest, TurnAndDistanceAreBitExactAtBothPrecisions) {
  struct Row {
    std::vector<float> from, to;
    uint32_t cw;
    uint32_t pitch, yaw;
    double left;
  };
  const std::vector<Row> rows = {
      {{1.1f, 2.3f, 3.7f, 4.0f}, {2.9f, 0.7f, 9.3f, 4.0f}, 0x037F, 0xBE07FA71, 0xBFB52875, 0x1.555ed3d44e052p+2},
      {{1.1f, 2.3f, 3.7f, 4.0f}, {2.9f, 0.7f, 9.3f, 4.0f}, 0x007F, 0xBE07FA71, 0xBFB52875, 0x1.555ed4p+2},
      {{2.14f, -2.89f, 3.32f, 4.0f}, {0.74f, -2.15f, -4.37f, 4.0f}, 0x037F, 0x3D415049, 0x3DB86789,
       0x1.b7acf3f7ba06ap+2},
      {{2.14f, -2.89f, 3.32f, 4.0f}, {0.74f, -2.15f, -4.37f, 4.0f}, 0x007F, 0x3D41504A, 0x3DB8678A,
       0x1.b7acf4p+2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, r.from[i]);
    put_floats(kScene + 216, {0.0f, 0.0f, 7.0f, 8.0f});
    for (uint32_t i = 0; i < 4; ++i) stf32(kTarget + 4 * i, r.to[i]);
    call_this(ThirteenModeObject_TurnAndMoveTowardsA, kObj, kTarget, 3.0f);
    EXPECT_EQ(c.fpop(), r.left);
    EXPECT_EQ(ld32(kScene + 216), r.pitch);
    EXPECT_EQ(ld32(kScene + 220), r.yaw);
  }
}

TEST_F(TurnAndMoveTest, StraightAboveTurnsThePitchToTheArcsineOfOne) {
  put_floats(kTarget, {1.0f, 6.0f, 3.0f, 4.0f});
  call_this(ThirteenModeObject_TurnAndMoveTowardsC, kObj, kTarget, 1.0f);
  EXPECT_EQ(asin_->call(0).arg_f32(0), 1.0f);
  EXPECT_NEAR(ldf32(kScene + 216), 0.25 * kPi, 1e-6);  // half of pi/2
  EXPECT_EQ(ldf32(kScene + 204), 6.0f);                // C moves the whole way
  EXPECT_EQ(c.fpop(), 0.0);                            // reached: K0 itself
}

TEST_F(TurnAndMoveTest, WithinTheToleranceOnlyMoves) {
  put_floats(kTarget, {1.0f, 2.0f, 3.005f, 4.0f});
  st8(kScene + 126, 1);
  call_this(ThirteenModeObject_TurnAndMoveTowardsC, kObj, kTarget, 1.0f);
  EXPECT_EQ(asin_->count(), 0u);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
  EXPECT_EQ(ldf32(kScene + 208), 3.005f);
  c.fpop();
}

TEST_F(TurnAndMoveTest, VariantBTurnsToTheAimAndMeasuresToTheTarget) {
  put_floats(kTarget, {1.0f, 2.0f, 13.0f, 4.0f});
  put_floats(kAim, {5.0f, 2.0f, 3.0f, 4.0f});  // along +x: heading pi/2 + pi, wrapped to -pi/2
  EXPECT_EQ(call_this(ThirteenModeObject_TurnAndMoveTowardsB, kObj, kTarget, kAim, 1.0f), 12);
  EXPECT_DOUBLE_EQ(c.fpop(), 9.0);
  EXPECT_NEAR(ldf32(kScene + 220), 0.25 * -0.5 * kPi, 1e-6);
  EXPECT_EQ(move_->call(0).arg_f32(3), 10.0f);
}

}  // namespace turn_and_move_test
