/*
 * Runs the three heading steps on guest memory filled by hand, with the functions they call
 * replaced by fakes that record their arguments. The fixture sets up a character, its scene node,
 * a camera and the tuning constants; each test then sets the stick and movement fields, calls a
 * step and checks what reached the fakes and what was written back. Most expected values are
 * worked out by hand, while one test takes bit patterns from a shared table to pin down the
 * rounding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/stick_rate_cases.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace stick_heading_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x561000;

class StickHeadingTest : public GuestTest {
 protected:
  // Fields are addressed by literal offsets: on the character, 1704 is the stick angle, 1708 its
  // magnitude, 1712 the smoothed copy, 1356 the control flags and 2132 the movement; on the scene
  // node, 220 is the yaw.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    stf32(kCamera + 564, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // These values need not match the constants' names: FloatQuarter holds 2. Most are exact in
    // binary, so results can be compared with EXPECT_EQ. A test that needs others overwrites them
    // after SetUp.
    stf32(guest_data::Float_2EE920, 0.5f);        // stick threshold / lateral smoothing
    stf32(guest_data::Float_31B69C, 0.25f);       // speed to fraction
    stf32(guest_data::FloatQuarter, 2.0f);        // constant part of the limit
    stf32(guest_data::FloatThreeQuarters, 4.0f);  // magnitude part of the limit
    stf32(guest_data::Float_2F0AA0, 1.0f);        // largest change factor
    stf32(guest_data::FloatHalf, 0.5f);           // the same, second pass of the twice step
    stf32(guest_data::FloatHundredth, 0.3f);      // first-pass threshold
    stf32(guest_data::Float_315CB4, 2.0f);        // sideways factor
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(kChar + 1816, 1.0f);
    stf32(kScene + 220, 0.75f);
    // The steering function takes three stack arguments and removes them itself, hence 12 bytes.
    steer_ = &fake(guest_addr::Character_SteerTowardsStickHeading, "Steer").pops(12);
  }
  FakeGuestFunction* steer_ = nullptr;
};

TEST_F(StickHeadingTest, PushedStickAtFullSpeed) {
  stf32(kChar + 1708, 1.0f);
  stf32(kChar + 1704, 0.25f);
  put_floats(kChar + 2132, {3.0f, 0.0f, 4.0f});
  // call_this returns the number of bytes the function pops, here its three arguments.
  EXPECT_EQ(call_this(CharacterA_StickHeadingStep, kChar, 0.25f, 0.125f, 0.5f), 12);
  ASSERT_EQ(steer_->count(), 1u);
  // h = 1.0 + 0.25; v = 5, f = 1.25 held at 1; r = 0.5 - 0.375 = 0.125;
  // limit = 0.125 * 2 + 0.125 * 1 * 4 = 0.75.
  EXPECT_EQ(steer_->call(0).arg_f32(0), 1.25f);
  EXPECT_EQ(steer_->call(0).arg_f32(1), 0.15f);
  EXPECT_EQ(steer_->call(0).arg_f32(2), 0.75f);
  // g = 1 / (0.5 * (1 / 0.5)) = 1; d = 1 limited to 0.5 * 1.
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
}

TEST_F(StickHeadingTest, TheLimitAndTheSmoothedMagnitudeKeepTheirX87Steps) {
  // The cases of the stick steering step that characters A and F share (stick_rate_cases.h): the
  // limit is the steer's third argument.
  stf32(guest_data::Float_2EE920, 0.3f);
  // Values such as 0.37 and 1.3 have no exact binary form, so the place and precision of each
  // rounding show in the result.
  stf32(guest_data::Float_31B69C, 0.37f);
  stf32(guest_data::FloatQuarter, 0.25f);
  stf32(guest_data::FloatThreeQuarters, 0.75f);
  stf32(guest_data::Float_2F0AA0, 1.3f);
  stf32(guest_data::BaseOverFrameRate, 0.1f);
  for (const stick_rate_cases::Case& k : stick_rate_cases::kCases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const stick_rate_cases::Input& in = stick_rate_cases::kInputs[k.input];
    // The x87 control word changes per case, so the same input can be checked under different
    // precision settings.
    c.g_fpu_cw = k.cw;
    // Without the clear, call(0) would still be the steering call of the first case.
    steer_->clear();
    stick_rate_cases::put_character(kChar, in);
    EXPECT_EQ(call_this(CharacterA_StickHeadingStep, kChar, in.smooth, in.moving, in.standing), 12);
    EXPECT_EQ(bits(steer_->call(0).arg_f32(0)), k.heading);
    EXPECT_EQ(bits(steer_->call(0).arg_f32(2)), k.rate);
    EXPECT_EQ(ld32(kChar + 1712), k.smoothed);
  }
}

TEST_F(StickHeadingTest, BlockedInputClearsTheMagnitudeAndStillSteers) {
  // 0x10 is one of the two blocking bits; the lateral test uses the other, 0x80.
  st8(kChar + 1356, 0x10);
  stf32(kChar + 1708, 1.0f);
  stf32(kChar + 1712, 0.25f);
  EXPECT_EQ(call_this(CharacterA_StickHeadingStep, kChar, 0.25f, 0.125f, 0.5f), 12);
  EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
  ASSERT_EQ(steer_->count(), 1u);
  EXPECT_EQ(steer_->call(0).arg_f32(0), 0.75f);  // the current yaw
  EXPECT_EQ(steer_->call(0).arg_f32(2), 1.0f);   // r = q at rest: 0.5 * 2
  // The gap is 0 - 0.25 and g is 1, so d = -0.25 stays within the cap of 0.5 and lands exactly on
  // 0.
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
}

TEST_F(StickHeadingTest, MagnitudeEqualToTheThresholdKeepsTheYaw) {
  stf32(kChar + 1708, 0.5f);
  // If equality passed the threshold, the heading would be 1.0 + 2.0 = 3.0 instead of the yaw.
  stf32(kChar + 1704, 2.0f);
  EXPECT_EQ(call_this(CharacterA_StickHeadingStep, kChar, 0.25f, 0.125f, 0.5f), 12);
  EXPECT_EQ(steer_->call(0).arg_f32(0), 0.75f);
}

TEST_F(StickHeadingTest, TwiceRunsAFixedFirstPass) {
  stf32(kChar + 1708, 1.0f);
  stf32(kChar + 1704, 0.25f);
  EXPECT_EQ(call_this(CharacterA_StickHeadingStepTwice, kChar, 0.25f, 0.125f, 0.5f), 12);
  ASSERT_EQ(steer_->count(), 2u);
  // First pass with (0.1, pi/100, pi/15): g = 0.4, d = 0.4; second: largest 0.25, d = 0.25.
  EXPECT_FLOAT_EQ(ldf32(kChar + 1712), 0.65f);
  EXPECT_EQ(ld32(kChar + 1712), 0x3F266666u);  // 0.4f + 0.25 ties to the even float, 0.65f
  // 0.25 lies below the first-pass threshold of 0.3, so one steering call remains.
  stf32(kChar + 1708, 0.25f);
  steer_->clear();
  EXPECT_EQ(call_this(CharacterA_StickHeadingStepTwice, kChar, 0.25f, 0.125f, 0.5f), 12);
  EXPECT_EQ(steer_->count(), 1u);
}

TEST_F(StickHeadingTest, LateralTurn) {
  // Fills the first output with a sideways part of 0.25. The fake pops nothing because a cdecl
  // caller clears its own arguments.
  FakeGuestFunction& frame = fake(guest_addr::CharacterA_StickInHeadingFrame, "Frame")
                                 .does([](GuestContext&, const FakeCall& k) { stf32(k.args[0], 0.25f); });
  // Five stack arguments make 20 bytes, and the new angle is returned in st0, where the step pops
  // it.
  FakeGuestFunction& turn =
      fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).returns_st0(1.125);
  stf32(kScene + 220, 1.0f);
  // Starts at 1 so that the step's clearing of the byte can be seen.
  st8(kScene + 126, 1);
  stf32(kChar + 1708, 1.0f);
  EXPECT_EQ(call_this(CharacterA_StickLateralTurnStep, kChar), 0);
  EXPECT_EQ(frame.call(0).arg_f32(2), 1.0f);
  ASSERT_EQ(turn.count(), 1u);
  EXPECT_EQ(turn.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(turn.call(0).arg_f32(1), 1.5f);  // 0.25 * 2 + 1
  EXPECT_EQ(turn.call(0).arg_f32(2), 0.15f);
  // The bit pattern of 0.031415928f, the turn step.
  EXPECT_EQ(turn.call(0).args[3], 0x3D00ADFDu);
  EXPECT_EQ(turn.call(0).args[4], 0u);
  EXPECT_EQ(ldf32(kScene + 220), 1.125f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // Half of the gap from 0 to 1, as the smoothing constant is 0.5.
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
  // Blocked: nothing at all.
  st8(kChar + 1356, 0x80);
  clear_calls();
  EXPECT_EQ(call_this(CharacterA_StickLateralTurnStep, kChar), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
}

}  // namespace stick_heading_test
