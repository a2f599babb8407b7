/*
 * Runs Camera_StickInputStep on a camera laid out in guest memory and checks the distance, flags,
 * timer and two output floats it leaves there. The fixture supplies the constants, the pad and two
 * fakes; a test then sets flags, ramp or sticks, steps and reads memory back. State carries over
 * between the steps of a test, so later expectations build on earlier ones.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace camera_stick_input_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kPad = 0x510000;
constexpr uint32_t kDist = 0x520000;
// Directly behind kDist, so reading two floats at kDist yields the distance output and then the
// turn output.
constexpr uint32_t kTurn = 0x520004;
// A nonzero port makes the strides of 64 and 4 bytes count: with port 0 a wrong stride would still
// reach the right words.
constexpr uint32_t kPort = 1;

class StickInputTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Some values differ from what the names say, such as 0.25 for FloatHundredth and 3 for
    // FloatTwo, and the expected numbers rest on the values. Halves and quarters are exact in
    // binary, which allows exact comparison.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundredth, 0.25f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_318B88, -0.25f);
    stf32(guest_data::Float_2EE920, 2.0f);
    stf32(guest_data::FloatTenThousandth, 0.01f);
    stf32(guest_data::Float_311510, 0.5f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    stf32(guest_data::FloatTwo, 3.0f);
    stf32(guest_data::FloatFour, 5.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, kPort);
    idle_ = &fake(guest_addr::ActivePadIsIdle, "Idle").returns(0);
    // Hands back the float its first argument points to, unmoved, so a ramp stored by a test still
    // holds when the turn is scaled.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(ldf32(k.args[0]));
    });
    // Current distance 6, then the rest distance 8 in the float behind it.
    put_floats(kCam + Camera::kDistance, {6.0f, 8.0f});
    stf32(kCam + CameraType1::kNear, 2.0f);
    put_floats(kDist, {-99.0f, -98.0f});
  }
  void sticks(float turn, float dist) {
    stf32(kPad + 64 * kPort + 140, turn);
    stf32(kPad + 64 * kPort + 144, dist);
  }
  void step() { EXPECT_EQ(call_this(Camera_StickInputStep, kCam, kDist, kTurn), 8); }
  FakeGuestFunction* idle_ = nullptr;
  FakeGuestFunction* move_ = nullptr;
};

TEST_F(StickInputTest, FixedModesGlideTheDistanceOnly) {
  stf32(kCam + CameraStick::kTimer, 1.0f);
  st32(kCam + Camera::kFlags, 0x1100);  // both: mode 1 wins, goal 3
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.75f);  // (3 - 6) x 0.5 beyond -0.5: -0.25
  EXPECT_EQ(ldf32(kCam + CameraStick::kTimer), 0.5f);
  EXPECT_EQ(floats_at(kDist, 2), (std::vector<float>{-99.0f, -98.0f}));
  // Neither the idle query nor the ramp easing is reached in these modes.
  EXPECT_TRUE(call_log().empty());
  st32(kCam + Camera::kFlags, 0x1000);  // goal 5: (5 - 5.75) x 0.5 = -0.375, within 0.5
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.375f);
  stf32(kCam + Camera::kDistance, 5.2f);
  step();
  EXPECT_NEAR(ldf32(kCam + Camera::kDistance), 5.1f, 1e-6);
}

// The glide (goal 2.1598 - distance 2.6786) x 0.1433 stays on the x87 stack for the sum; the
// free turn 0.877 x (2.9048 x dt 0.0216) is stored, then scaled by 1 + ramp 0.739 (the sum kept);
// without a distance input the distance 2.1813 eases by 0.2801 of its way to 7.3719, the steps
// kept. Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to
// float.
TEST_F(StickInputTest, GlideTurnAndEaseBitExact) {
  struct Case {
    uint16_t cw;
    // Bit patterns of the results; each differs by one unit in the last place between the two
    // control words.
    uint32_t glide, turn, eased;
  } cases[] = {{0x037F, 0x4026AC21u, 0x3DC3F96Cu, 0x4068A6E7u}, {0x007F, 0x4026AC22u, 0x3DC3F96Bu, 0x4068A6E8u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FloatFour, 2.1598f);
    stf32(guest_data::Float_2F61A0, 0.1433f);
    st32(kCam + Camera::kFlags, 0x1000);
    stf32(kCam + Camera::kDistance, 2.6786f);
    step();
    EXPECT_EQ(bits(ldf32(kCam + Camera::kDistance)), k.glide) << k.cw;
    stf32(guest_data::Float_2EE920, 2.9048f);
    stf32(guest_data::BaseOverFrameRate, 0.0216f);
    stf32(guest_data::Float_311510, 0.2801f);
    st32(kCam + Camera::kFlags, 0);
    sticks(0.877f, 0.0f);
    stf32(kCam + CameraStick::kRamp, 0.739f);
    put_floats(kCam + Camera::kDistance, {2.1813f});
    stf32(kCam + Camera::kParam576, 7.3719f);
    step();
    EXPECT_EQ(bits(ldf32(kTurn)), k.turn) << k.cw;
    EXPECT_EQ(bits(ldf32(kCam + Camera::kDistance)), k.eased) << k.cw;
  }
}

TEST_F(StickInputTest, IdleCountLatchesUnlessTheOptionFlagIsSet) {
  idle_->returns(1);
  // One idle step from 120 latches: the count returns to 0 and bits 0x1 and 0x2 are set.
  st32(kCam + 908, 120);
  step();
  EXPECT_EQ(ld32(kCam + 908), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 3u);
  // With the option flag the count runs on to 121 and 0x2 is set without the latch bit 0x1.
  st32(guest_data::CameraOptionFlag, 1);
  st32(kCam + Camera::kFlags, 0);
  st32(kCam + 908, 120);
  step();
  EXPECT_EQ(ld32(kCam + 908), 121u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 2u);
  idle_->returns(0);
  st32(kCam + Camera::kFlags, 0x43);
  step();
  EXPECT_EQ(ld32(kCam + 908), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
}

TEST_F(StickInputTest, SticksScaleWithTheRampAndTheDeadZone) {
  stf32(kCam + CameraStick::kRamp, 0.5f);
  sticks(0.5f, 0.25f);  // the distance value equals the dead zone: it passes
  step();
  EXPECT_EQ(ldf32(kDist), 0.125f);
  EXPECT_EQ(ldf32(kTurn), 0.75f);  // 0.5 x (2 x 0.5) x (1 + 0.5)
  // Both lie inside the dead zone of 0.25. The outputs held 0.125 and 0.75, so the zeros show that
  // they are written, not skipped.
  sticks(0.2f, -0.2f);
  step();
  EXPECT_EQ(floats_at(kDist, 2), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(StickInputTest, PushedStickPullsInButOutOnlyBelowRest) {
  sticks(0.0f, -2.0f);  // s = -1
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.0f);
  // The ramp heads for 1 in steps of 0.01 while the stick is pushed; once released it heads for 0
  // in steps of 0.05.
  EXPECT_EQ(move_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.01f);
  sticks(0.0f, 8.0f);  // s = 4: out while below the rest of 8, even past it
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 9.0f);
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 9.0f);
  // -20 x 0.5 = -10 would take 9 to -1; kNear, set to 2 in SetUp, is the floor.
  sticks(0.0f, -20.0f);  // down to the shortest distance
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 2.0f);
}

TEST_F(StickInputTest, ReleasedStickEasesBackToRest) {
  st32(kCam + Camera::kFlags, 0x2000);  // the distance axis ignored
  sticks(0.0f, 5.0f);
  step();
  // The push of 5 has no effect; half of the way to rest is covered: 6 + (8 - 6) x 0.5.
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 7.0f);
  EXPECT_EQ(move_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.05f);
}

TEST_F(StickInputTest, TimerButtonSetsBitSixAndTheTimer) {
  st32(kPad + 4 + 4 * kPort, 1u << 17);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kFlags) & 0x40u, 0x40u);
  // The step that sees the button leaves the full 60; the next one takes 0.5 off.
  EXPECT_EQ(ldf32(kCam + CameraStick::kTimer), 60.0f);
  st32(kPad + 4 + 4 * kPort, 0);
  step();
  EXPECT_EQ(ldf32(kCam + CameraStick::kTimer), 59.5f);
}

}  // namespace camera_stick_input_test
