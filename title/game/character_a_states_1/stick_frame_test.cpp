#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace stick_frame_test {

constexpr uint32_t kActive = 0x500000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x568000;
constexpr uint32_t kOut1 = 0x580000;
constexpr uint32_t kOut2 = 0x580100;
constexpr uint32_t kPads = 0x590000;

class StickFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, 3.14159265f);
    st32(guest_data::ActiveCharacter, kActive);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    put_words(kOut1, {7, 7, 7, 7});
    put_words(kOut2, {7, 7, 7, 7});
  }
  // The delayed stick (angle, magnitude) and the wrapped angle the fake WrapAngle answers.
  void frame(float angle, float magnitude, float heading, double wrapped) {
    stick_ = &fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8).does(
        [angle, magnitude](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], angle);
          stf32(k.args[1], magnitude);
        });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").returns_st0(wrapped);
    EXPECT_EQ(call_std(CharacterA_StickInHeadingFrame, kOut1, kOut2, heading), 0);
  }
  FakeGuestFunction *stick_, *wrap_;
};

TEST_F(StickFrameTest, ZeroStickGivesZeroOutputs) {
  frame(1.0f, 0.0f, 0.7f, 1.5);
  EXPECT_EQ(stick_->call(0).ecx, kActive);
  for (uint32_t out : {kOut1, kOut2}) {
    EXPECT_EQ(ldf32(out + Vec4::kX), 0.0f);
    EXPECT_EQ(ld32(out + Vec4::kY), 0u);
    EXPECT_EQ(ldf32(out + Vec4::kZ), 0.0f);
    EXPECT_EQ(ld32(out + Vec4::kW), 0u);
  }
}

TEST_F(StickFrameTest, StickTurnedByCameraThenIntoTheHeadingFrame) {
  stf32(kCamera + CameraModeState::kAngle, 0.25f);
  frame(0.25f, 2.0f, 0.5f, -2.0);
  // WrapAngle gets the half turn plus the heading.
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 3.14159265f + 0.5f);
  // t = 0.5: (x1, z1) = (-2 sin 0.5, -2 cos 0.5); u = 2.
  double x1 = -2.0 * std::sin(0.5), z1 = -2.0 * std::cos(0.5);
  double x = x1 * std::cos(2.0) + z1 * std::sin(2.0);
  double z = z1 * std::cos(2.0) - x1 * std::sin(2.0);
  EXPECT_NEAR(ldf32(kOut1 + Vec4::kX), x, 1e-6);
  EXPECT_NEAR(ldf32(kOut1 + Vec4::kZ), z, 1e-6);
  EXPECT_NEAR(ldf32(kOut2 + Vec4::kX), x * std::cos(0.5), 1e-6);
  EXPECT_NEAR(ldf32(kOut2 + Vec4::kZ), -x * std::sin(0.5), 1e-6);
  EXPECT_EQ(ld32(kOut1 + Vec4::kY), 0u);
  EXPECT_EQ(ld32(kOut2 + Vec4::kW), 0u);
  // Anchor: straight ahead of a heading of 0 with the half turn wrapped to itself.
  stf32(kCamera + CameraModeState::kAngle, 0.0f);
  frame(0.0f, 1.0f, 0.0f, 3.14159265358979);
  EXPECT_NEAR(ldf32(kOut1 + Vec4::kX), 0.0f, 1e-6);
  EXPECT_NEAR(ldf32(kOut1 + Vec4::kZ), 1.0f, 1e-6);
}

TEST_F(StickFrameTest, DeadZone) {
  st32(guest_data::PadManagerObject, kPads);
  st8(guest_data::ActivePadIndex, 2);
  const uint32_t rec = kPads + PadManagerBase::kAnalog + 2 * PadManagerBase::kAnalogStride;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y, radius;
    uint8_t rest;
  };
  const Case cases[] = {
      {0.75f, 1.0f, 1.5f, 1},    // d = 1.25
      {0.75f, 1.0f, 1.25f, 0},   // exactly at the radius: deflected
      {-0.75f, 1.0f, 1.0f, 0},
      {nan, 0.0f, 0.5f, 1},    // unordered: resting
      {0.0f, 0.0f, 0.0f, 0},   // d = 0 is not below a zero radius
  };
  for (const Case& k : cases) {
    stf32(rec + PadAnalogRecord::kLeftX, k.x);
    stf32(rec + PadAnalogRecord::kLeftY, k.y);
    stf32(guest_data::Float_2F7758, k.radius);
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_std(ActivePadStickInDeadZone), 0);
    EXPECT_EQ(c.al(), k.rest) << k.x << " " << k.radius;
  }
}

}  // namespace stick_frame_test
