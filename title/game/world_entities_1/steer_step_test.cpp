#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace steer_step_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr float kThirty = 0.5235988f;

class SteerStepTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatFifty, {50.0f});
    put_floats(guest_data::FloatSixthPi, {kThirty});
    put_floats(guest_data::Float_306E64, {-kThirty});
    // EaseAngleTowards reaches the target at once; WrapAngle returns its argument.
    ease_ = &fake(guest_addr::EaseAngleTowards, "Ease").does([](GuestContext&, const FakeCall& k) {
      st32(k.args[0], k.args[1]);
    });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)));
    });
    // An identity rotation: the move is (0, 0, -stride, 0).
    build_ = &fake(guest_addr::BuildRotationMatrix, "Build").pops(8).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    });
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 7.0f});
    stf32(kEnt + 1188, 0.5f);
  }
  int steer(std::vector<float> point, std::vector<float> weights) {
    return call_this(WorldEntity_SteerStep, kEnt, point[0], point[1], point[2], point[3], weights[0], weights[1],
                     weights[2], weights[3]);
  }
  FakeGuestFunction* ease_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
};

TEST_F(SteerStepTest, TurnsPitchesAndMovesAlongTheFacing) {
  // D = P - point = (1 - 4, 2 - 2, 3 - 7, 0) = (-3, 0, -4): yaw target atan2(-3, -4), h = 5, pitch -atan2(0, 5).
  EXPECT_EQ(steer({4.0f, 2.0f, 7.0f, 1.0f}, {2.0f, 5.0f, 6.0f, 9.0f}), 32);
  float t = static_cast<float>(std::atan2(-3.0, -4.0));
  EXPECT_EQ(ldf32(kEnt + 1208), t);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ease", "Ease", "Wrap", "Ease", "Build"}));
  EXPECT_EQ(ease_->call(0).args[0], ease_->call(2).args[0] - 4);  // yaw of the copy, then pitch, roll
  EXPECT_EQ(ease_->call(1).args[0], ease_->call(2).args[0] - 8);
  EXPECT_EQ(ease_->call(0).arg_f32(1), t);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 5.0f);
  EXPECT_EQ(ease_->call(1).arg_f32(1), 0.0f);
  EXPECT_EQ(ease_->call(1).arg_f32(2), 2.0f);
  EXPECT_EQ(ease_->call(2).arg_f32(2), 6.0f);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), t);  // the yaw change of this step
  EXPECT_EQ(ease_->call(2).arg_f32(1), -kThirty);  // t x 50 is far below the bound
  EXPECT_EQ(build_->call(0).args[0], ease_->call(0).args[0] - 4);
  EXPECT_EQ(build_->call(0).args[1], 4u);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.0f, t, -kThirty, 7.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 2.5f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

// D is stored, h = the root of D.x^2 + D.z^2 stays on the x87 stack, and the pitch target is
// -FPATAN(D.y, h) handed on as a float. Expected bits from a model with exact fractions, each x87
// step rounded to 53 or 24 bits as the control word says, the angle from the C library's atan2
// and each store rounded to f32.
TEST_F(SteerStepTest, PitchTargetFromTheKeptHorizontalDistance) {
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, -0x1.0cca34p+0f}, {0x007F, -0x1.0cca32p+0f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    ease_->clear();
    put_floats(kScene + 200, {0x1.00c7c6p-3f, 0x1.0f4046p+3f, 0x1.cefe64p+0f, 1.0f});
    steer({0x1.5efcf6p+2f, -0x1.29d168p+1f, 0x1.3b007cp+2f, 1.0f}, {2.0f, 5.0f, 6.0f, 9.0f});
    ASSERT_EQ(ease_->calls().size(), 3u);
    EXPECT_EQ(bits(ease_->call(1).arg_f32(1)), bits(want));
  }
}

TEST_F(SteerStepTest, RollFollowsTheYawChangeWithinThirtyDegrees) {
  struct Case {
    float y0, fifty;
    float roll;
  };
  // Point straight ahead along -z (D = (0, 0, 10)): the yaw target is 0.
  for (const Case& k : {Case{0.0f, 50.0f, 0.0f}, Case{0.004f, 50.0f, -0.2f}, Case{-0.004f, 50.0f, 0.2f},
                        Case{-1.0f, 50.0f, kThirty}, Case{1.0f, 50.0f, -kThirty}, Case{-0.5f, 1.0f, 0.5f}}) {
    SCOPED_TRACE(k.y0);
    clear_calls();
    put_floats(guest_data::FloatFifty, {k.fifty});
    put_floats(kScene + 216, {0.0f, k.y0, 0.0f, 0.0f});
    steer({1.0f, 2.0f, -7.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f});
    float t = 0.0f;
    EXPECT_EQ(ldf32(kEnt + 1208), t);
    EXPECT_FLOAT_EQ(ease_->call(2).arg_f32(1), k.roll);
  }
}

TEST_F(SteerStepTest, PointStraightAboveGivesAQuarterTurnPitch) {
  put_floats(kScene + 216, {0.0f, 0.3f, 0.0f, 0.0f});
  steer({1.0f, 7.0f, 3.0f, 1.0f}, {2.0f, 5.0f, 5.0f, 0.0f});
  EXPECT_EQ(ldf32(kEnt + 1208), 0.0f);
  EXPECT_EQ(ease_->call(1).arg_f32(1), static_cast<float>(std::numbers::pi / 2));
}

TEST_F(SteerStepTest, ZeroStrideTurnsWithoutMoving) {
  stf32(kEnt + 1188, 0.0f);
  steer({4.0f, 2.0f, 7.0f, 1.0f}, {2.0f, 5.0f, 5.0f, 0.0f});
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

}  // namespace steer_step_test
