#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace banked_move_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kActive = 0x538000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x561000;

class BankedMoveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    st32(guest_data::ActiveCharacterSceneObject, kActive);
    stf32(kActive + 220, 2.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2EE920, 0.5f);         // stick threshold
    stf32(guest_data::Float_315804, 2.0f);         // turn limit at rest
    stf32(guest_data::Float_31B6D4, 1.0f);         // its reduction per speed fraction
    stf32(guest_data::Float_2F0AA4, 0.5f);         // smoothing of the magnitude
    stf32(guest_data::FloatMinusOne, -1.0f);       // lower bound of the turn fraction
    stf32(guest_data::FloatSixthPi, 2.0f);         // turn fraction to roll
    stf32(guest_data::FloatTenth, 0.5f);           // roll easing, top of the height term
    stf32(guest_data::Float_318B88, -0.5f);        // bottom of the height term
    stf32(guest_data::Float_31B6D0, 2.0f);         // vertical target factor
    stf32(guest_data::Float_31B6CC, 0.5f);         // vertical target offset and cap
    stf32(guest_data::FloatHundredth, 0.25f);      // vertical rate, model +420 threshold
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F61A0, 4.0f);         // magnitude to push target
    stf32(guest_data::FloatTenThousandth, 0.01f);  // smallest horizontal model vector
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatHalf, 0.5f);            // weight of the dot product
    stf32(kChar + 1816, 1.0f);
    stf32(kScene + 220, 0.25f);
    stf32(kScene + 224, 0.25f);
    st8(kScene + 126, 1);
    steer_ = &fake(guest_addr::Character_SteerTowardsStickHeading, "Steer").pops(12).does(
        [this](GuestContext&, const FakeCall&) { stf32(kScene + 220, steered_yaw_); });
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& c, const FakeCall& k) { c.fpush(k.arg_f32(0)); });
    angles_ = &fake(guest_addr::UpAndHeadingToAngles, "Angles").does(
        [](GuestContext&, const FakeCall& k) { put_rotation(k.args[0]); });
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 4, offset_y_); });
    accb_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB").pops(12);
    motion_ = &fake(guest_addr::Character_MotionSpeedTowards, "Motion").pops(8).returns_st0(0.75);
    acca_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    heading_ = &fake(guest_addr::Character_GetHeadingNegZAxis, "Heading").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, heading_axis_[i]);
        });
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 2.0f);
      stf32(k.args[0] + 4, 7.0f);
      stf32(k.args[0] + 8, -4.0f);
      stf32(k.args[0] + 12, 0.0f);
    });
  }
  static void put_rotation(uint32_t out) {
    for (int i = 0; i < 4; ++i) stf32(out + 4 * i, 9.0f - i);
  }
  float steered_yaw_ = 1.0f;
  float offset_y_ = 0.25f;
  float heading_axis_[4] = {0.0f, 0.0f, -1.0f, 0.0f};
  FakeGuestFunction* steer_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* angles_ = nullptr;
  FakeGuestFunction* offset_ = nullptr;
  FakeGuestFunction* accb_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* acca_ = nullptr;
  FakeGuestFunction* heading_ = nullptr;
  FakeGuestFunction* rotate_ = nullptr;
};

TEST_F(BankedMoveTest, OneFrameWithTheStickPushed) {
  stf32(kChar + 1708, 1.0f);
  stf32(kChar + 1704, 0.25f);
  put_floats(kChar + 2132, {0.3f, 0.0f, 0.4f});
  stf32(kChar + 1744, 1.0f);
  EXPECT_EQ(call_this(CharacterA_BankedMoveStep, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Steer", "Wrap", "Wrap", "Angles", "Offset",
                                                  "AccumB", "Motion", "AccumA"}));
  // h = 1 + 0.25; speed 0.5, fraction 1; limit 2 - 1 * 1.
  EXPECT_EQ(steer_->call(0).arg_f32(0), 1.25f);
  EXPECT_EQ(steer_->call(0).arg_f32(1), 0.1f);
  EXPECT_EQ(steer_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
  // Turned 0.75 of a limit of 1; roll target 0.75 * 0.5 * 2 = 0.75 less the roll 0.25.
  EXPECT_EQ(wrap_->call(0).arg_f32(0), 0.75f);
  EXPECT_EQ(wrap_->call(1).arg_f32(0), 0.5f);
  // Roll 0.25 + 0.5 * 0.5; up (-sin r, cos r, 0) turned by the yaw 1.0.
  const double r = 0.5, y = 1.0;
  EXPECT_NEAR(ldf32(kChar + 2260), -std::sin(r) * std::cos(y), 1e-6);
  EXPECT_NEAR(ldf32(kChar + 2264), std::cos(r), 1e-6);
  EXPECT_NEAR(ldf32(kChar + 2268), std::sin(r) * std::sin(y), 1e-6);
  EXPECT_EQ(ldf32(kChar + 2272), 0.0f);
  // The rotation comes from the tilted up vector and the active character's yaw.
  EXPECT_EQ(angles_->call(0).args[1], kChar + 2260);
  EXPECT_EQ(angles_->call(0).arg_f32(2), 2.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kScene + 216 + 4 * i), 9.0f - i);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Height 0.25 towards the target 1 * 2 - 0.5, at most 0.5 * 0.25 per frame.
  EXPECT_EQ(accb_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(accb_->call(0).arg_f32(1), 0.375f);
  EXPECT_EQ(accb_->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(motion_->call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(motion_->call(0).arg_f32(1), 0.05f);
  EXPECT_EQ(acca_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(acca_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(acca_->call(0).arg_f32(2), -0.75f);
}

TEST_F(BankedMoveTest, TurnLimitHeadingAndTurnFraction) {
  struct Case {
    float mag, mx, turned_to, limit, heading, fraction;
  } cases[] = {
      {0.5f, 0.0f, 1.25f, 2.0f, 0.25f, 0.5f},    // no stick, at rest: the yaw, the full limit
      {1.0f, 0.25f, 1.25f, 1.5f, 1.25f, 2.0f / 3.0f},  // half speed
      {1.0f, 5.0f, 4.25f, 1.0f, 1.25f, 1.0f},    // fast; turned 4 held at 1
      {1.0f, 5.0f, -3.75f, 1.0f, 1.25f, -1.0f},  // turned -4 held at -1
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mx);
    stf32(kScene + 220, 0.25f);
    stf32(kScene + 224, 0.0f);
    stf32(kChar + 1708, k.mag);
    stf32(kChar + 1704, 0.25f);
    stf32(kChar + 1712, 0.5f);
    put_floats(kChar + 2132, {k.mx, 0.0f, 0.0f});
    steered_yaw_ = k.turned_to;
    clear_calls();
    call_this(CharacterA_BankedMoveStep, kChar, 0u);
    EXPECT_EQ(steer_->call(0).arg_f32(0), k.heading);
    EXPECT_EQ(steer_->call(0).arg_f32(2), k.limit);
    // s = 0.5 + (mag - 0.5) * 0.5; the roll's wrap gets t * s * 2 - 0.
    float s = 0.5f + (k.mag - 0.5f) * 0.5f;
    EXPECT_FLOAT_EQ(wrap_->call(1).arg_f32(0), k.fraction * s * 2.0f);
  }
}

TEST_F(BankedMoveTest, VerticalSpeed) {
  struct Case {
    uint32_t flag;
    float offset_y, input;
    uint8_t model9;
    float expected;
  } cases[] = {
      {0, 0.25f, 1.0f, 0, 0.375f},       // rises by the largest step
      {0, 0.5f, 0.0f, 0, 0.375f},        // target -0.5: falls by the largest step
      {0, 0.5f, 0.46875f, 0, 0.4375f},   // small difference: reaches the target 0.4375
      {0, -2.0f, 1.0f, 0, -0.375f},      // height term held at -0.5
      {0, 4.0f, 1.0f, 0, 0.056f},        // held at 0.5, reaches 0.625 >= 0.5: capped
      {1, 4.0f, 1.0f, 0, 0.625f},        // the flag lifts the cap
      {0, 0.375f, 1.0f, 0, 0.056f},      // exactly the cap
      {0, 0.25f, 1.0f, 0x80, 1.5f},      // the model fixes it at the target
      {1, 0.25f, 0.0f, 0x80, -0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.offset_y);
    offset_y_ = k.offset_y;
    stf32(kChar + 1744, k.input);
    st8(kModel + 9, k.model9);
    clear_calls();
    call_this(CharacterA_BankedMoveStep, kChar, k.flag);
    EXPECT_EQ(accb_->call(0).arg_f32(1), k.expected);
  }
}

// The heading, the turn limit, the smoothed magnitude (stored at +1712 and read back as that
// float for the roll), the roll target and the vertical speed at the two control words, with
// values whose steps are not floats. Expected bits from the steps evaluated apart, each x87
// result rounded once (a double at 0x037F, a float at 0x007F), the arguments rounded to floats.
TEST_F(BankedMoveTest, ScalarsAtBothPrecisions) {
  const struct {
    uint32_t cw, smoothed, roll;
  } cases[] = {{0x037F, 0x3EAB851F, 0x3D2FF0D2}, {0x007F, 0x3EAB851F, 0x3D2FF0D0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
    stf32(kScene + 220, 0.25f);
    stf32(kScene + 224, 0.25f);
    stf32(kChar + 1708, 0.62f);
    stf32(kChar + 1704, 0.37f);
    stf32(kChar + 1712, 0.05f);
    put_floats(kChar + 2132, {0.13f, 0.07f, 0.21f});
    stf32(kChar + 1744, 0.47f);
    steered_yaw_ = 0.9f;
    offset_y_ = 0.21f;
    EXPECT_EQ(call_this(CharacterA_BankedMoveStep, kChar, 0u), 4);
    EXPECT_EQ(steer_->call(0).args[0], 0x3FAF5C29u);
    EXPECT_EQ(steer_->call(0).args[2], 0x3FBE4842u);
    EXPECT_EQ(ld32(kChar + 1712), k.smoothed);
    EXPECT_EQ(wrap_->call(1).args[0], k.roll);
    EXPECT_EQ(accb_->call(0).args[1], 0x3E5B4E81u);
  }
}

TEST_F(BankedMoveTest, RedirectTurnsTheForwardMotionIntoAccumulatorB) {
  st16(kModel + 10, 0x2);
  put_floats(kModel + 288, {3.0f, 9.0f, 4.0f, 0.0f});
  stf32(kModel + 420, 0.5f);
  put_floats(kChar + 2100, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kChar + 2116, {5.0f, 1.0f, 6.0f, 8.0f});
  EXPECT_EQ(call_this(CharacterA_BankedMoveStep, kChar, 0u), 4);
  EXPECT_EQ(call_log().back(), "Rotate");
  ASSERT_EQ(rotate_->count(), 1u);
  const FakeCall& k = rotate_->call(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k.args[1 + i], bits(1.0f + i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(k.args[5 + i], bits(9.0f - i));
  EXPECT_EQ(ld32(k.esp + 4 + 32), bits(6.0f));
  EXPECT_EQ(ld32(k.esp + 4 + 36), 4u);
  // n = (0.6, 0, 0.8); dot with (0, 0, -1) = -0.8; factor 1 - 0.8 * 0.5.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kChar + 2100 + 4 * i), 0.0f);
  EXPECT_FLOAT_EQ(ldf32(kChar + 2116), 2.0f * 0.6f);
  EXPECT_EQ(ldf32(kChar + 2120), 0.5f);
  EXPECT_FLOAT_EQ(ldf32(kChar + 2124), -4.0f * 0.6f);
  EXPECT_EQ(ldf32(kChar + 2128), 8.0f);
}

TEST_F(BankedMoveTest, ShortModelVectorIsUsedUnnormalised) {
  st16(kModel + 10, 0x2);
  put_floats(kModel + 288, {0.0f, 0.0f, 0.5f, 0.0f});  // length 0.5, not above 0.5
  stf32(kModel + 420, 0.5f);
  call_this(CharacterA_BankedMoveStep, kChar, 0u);
  ASSERT_EQ(rotate_->count(), 1u);
  // dot = -0.5 (normalised it would be -1): factor 1 - 0.5 * 0.5.
  EXPECT_EQ(ldf32(kChar + 2116), 1.5f);
}

TEST_F(BankedMoveTest, NoRedirect) {
  struct Case {
    uint16_t word10;
    float a, c, m420, heading_z;
  } cases[] = {
      {0x1, 3.0f, 4.0f, 0.5f, -1.0f},   // bit 1 clear
      {0x2, 0.1f, 0.0f, 0.5f, -1.0f},   // squared length not above the threshold
      {0x2, 3.0f, 4.0f, 0.5f, 0.0f},    // dot 0 is not below zero
      {0x2, 3.0f, 4.0f, 0.5f, 1.0f},    // facing along the heading
      {0x2, 3.0f, 4.0f, 0.25f, -1.0f},  // +420 not above the threshold
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.a + k.m420 + k.heading_z);
    st16(kModel + 10, k.word10);
    put_floats(kModel + 288, {k.a, 0.0f, k.c, 0.0f});
    stf32(kModel + 420, k.m420);
    heading_axis_[2] = k.heading_z;
    put_floats(kChar + 2100, {1.0f, 2.0f, 3.0f, 4.0f});
    put_floats(kChar + 2116, {5.0f, 1.0f, 6.0f, 8.0f});
    clear_calls();
    EXPECT_EQ(call_this(CharacterA_BankedMoveStep, kChar, 0u), 4);
    EXPECT_EQ(rotate_->count(), 0u);
    EXPECT_EQ(ldf32(kChar + 2100), 1.0f);
    EXPECT_EQ(ldf32(kChar + 2116), 5.0f);
    EXPECT_EQ(ldf32(kChar + 2120), 1.0f);
  }
}

}  // namespace banked_move_test
