#include "title/game/character_base/character_object.h"

#include <numbers>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_renderer_front.h"

namespace stick_steering_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x530000;
constexpr uint32_t kNewest = 1;  // ring index of the newest sample (the older ones wrap round)

class StickSteeringTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_318248, 1.0f);
    stf32(guest_data::Float_318244, 0.01f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 0.0f);
    st32(kChar + 3332, kNewest);
    wrap_ = &fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
      while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
      g.fpush(a);
    });
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").returns_st0(1.25);
    positive_ = &fake(guest_addr::TurnAngleTowardsPositive, "Positive").returns_st0(2.25);
    negative_ = &fake(guest_addr::TurnAngleTowardsNegative, "Negative").returns_st0(-2.25);
  }
  // Stick angles of the newest four samples, newest first.
  void sticks(float a0, float a1, float a2, float a3) {
    const float a[4] = {a0, a1, a2, a3};
    for (uint32_t k = 0; k < 4; ++k) stf32(kChar + 2436 + ((kNewest + 32 - k) % 32) * 28 + 16, a[k]);
  }
  // Runs the step from yaw 0 with the previous yaw given; answers the turner used.
  std::string steer(float previous_yaw, float target) {
    approach_->clear();
    positive_->clear();
    negative_->clear();
    stf32(kScene + 220, 0.0f);
    stf32(kChar + 2184, previous_yaw);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(Character_SteerTowardsStickHeading, kChar, target, 0.15f, 4.0f), 12);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    FakeGuestFunction* used = approach_->count() ? approach_ : positive_->count() ? positive_ : negative_;
    EXPECT_EQ(approach_->count() + positive_->count() + negative_->count(), 1u);
    EXPECT_EQ(used->call(0).arg_f32(0), 0.0f);
    EXPECT_EQ(used->call(0).arg_f32(1), target);
    EXPECT_EQ(used->call(0).arg_f32(2), 0.075f);
    EXPECT_EQ(used->call(0).arg_f32(3), 2.0f);
    EXPECT_EQ(ldf32(kScene + 220), static_cast<float>(used == approach_ ? 1.25 : used == positive_ ? 2.25 : -2.25));
    return used->name();
  }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* approach_ = nullptr;
  FakeGuestFunction* positive_ = nullptr;
  FakeGuestFunction* negative_ = nullptr;
};

TEST_F(StickSteeringTest, CommitsToTheCurrentDirection) {
  const float target = 2.97f;  // 170 degrees to the positive side
  const struct { float previous; float a0, a1, a2, a3; const char* want; } cases[] = {
      {0.1f, 3.0f, 2.9f, 2.8f, 2.7f, "Negative"},     // turning negative: on the 190-degree way
      {-0.1f, 3.0f, 2.9f, 2.8f, 2.7f, "Positive"},
      {0.1f, 3.0f, 2.7f, 3.0f, 2.7f, "Approach"},     // +0.3, -0.3, +0.3
      {0.1f, 3.0f, 3.0f, 2.9f, 2.8f, "Negative"},     // a pause counts with its neighbour
      {0.1f, 3.0f, 2.9f, 2.9f, 2.8f, "Negative"},
      {0.005f, 3.0f, 2.9f, 2.8f, 2.7f, "Approach"},   // hardly turning last frame
      {0.1f, -1.0f, -1.1f, -1.2f, -1.3f, "Approach"}, // the stick on the other side
  };
  for (const auto& k : cases) {
    sticks(k.a0, k.a1, k.a2, k.a3);
    EXPECT_EQ(steer(k.previous, target), k.want) << k.previous << " " << k.a0 << " " << k.a1 << " " << k.a2;
  }
}

TEST_F(StickSteeringTest, CameraHeadingTurnsTheStick) {
  sticks(3.0f, 2.9f, 2.8f, 2.7f);
  stf32(kCamera + 564, -3.0f);  // stick offset 2.9 - 3.0 < 0: opposite to the target
  EXPECT_EQ(steer(0.1f, 2.97f), "Approach");
}

TEST_F(StickSteeringTest, TheStickOffsetKeepsItsSumBeforeTheWrap) {
  // stickOffset's argument = (0.78 + 1.85) - 0.26, the sum kept and the difference stored as the
  // float argument of the fifth WrapAngle call. Expected bits from a python model (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at the store); a rounded sum
  // gives the 24-bit bits at 0x037F too.
  sticks(3.0f, 0.78f, 2.8f, 2.7f);
  stf32(kCamera + 564, 1.85f);
  for (auto [cw, want] : {std::pair{0x037Fu, 0x4017AE14u}, std::pair{0x007Fu, 0x4017AE15u}}) {
    c.g_fpu_cw = cw;
    wrap_->clear();
    stf32(kScene + 220, 0.26f);
    stf32(kChar + 2184, 0.1f);
    call_this(Character_SteerTowardsStickHeading, kChar, 2.97f, 0.15f, 4.0f);
    ASSERT_GE(wrap_->count(), 5u);
    EXPECT_EQ(wrap_->call(4).args[0], want) << cw;
  }
}

TEST_F(StickSteeringTest, PlainTurnOnceAndLongFrames) {
  sticks(3.0f, 2.9f, 2.8f, 2.7f);
  st32(kChar + 1356, 0x41);
  EXPECT_EQ(steer(0.1f, 2.97f), "Approach");
  EXPECT_EQ(ld32(kChar + 1356), 0x01u);
  EXPECT_EQ(steer(0.1f, 2.97f), "Negative");
  stf32(guest_data::BaseOverFrameRate, 1.5f);
  st32(kChar + 1356, 0x40);
  approach_->clear();
  stf32(kChar + 2184, 0.1f);
  call_this(Character_SteerTowardsStickHeading, kChar, 2.97f, 0.15f, 4.0f);
  EXPECT_EQ(approach_->count(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
}

}  // namespace stick_steering_test
