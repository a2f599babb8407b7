/*
 * Runs the hold step of camera type 3 against a guest memory image in which the constants, pad,
 * object and character are filled in by hand, with the called guest functions replaced by fakes.
 * The fixture picks round constants, so most expected values can be worked out in the head, and
 * each test then changes the few inputs it is about. State written by one step is the input of the
 * next, so tests that step repeatedly put back what they depend on. The last two tests compare
 * exact bits under two x87 control words, to pin down which values are rounded to float and which
 * are not.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_type3_hold_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kPad = 0x520000;
constexpr uint32_t kTuning = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kChar = 0x550000;
// Not zero, so a step that left out the port stride would read the wrong pad.
constexpr uint32_t kPort = 1;

// Holds the shared starting state. The fakes push or return fixed results, and their pops values
// match the argument bytes each callee removes from the stack.
class HoldStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    // Equal to the 1.0 that the GetFov fake pushes, so f is 0 and the turn rates are exactly 3 for
    // yaw and 2 for pitch.
    stf32(guest_data::Float_31FFE4, 1.0f);
    stf32(guest_data::Float_31FFE0, 1.0f);
    stf64(guest_data::Double_31FFD8, 0.05);
    stf32(guest_data::Float_2F7768, 0.25f);
    stf32(guest_data::Float_2FCE58, 2.0f);
    stf32(guest_data::Float_2F0AA4, 3.0f);
    // Slightly below the 59 degrees (about 1.0297) that the clamp writes, so the threshold and the
    // written value can be told apart.
    stf32(guest_data::Float_31FFD0, 1.02f);
    stf32(guest_data::Float_31FFCC, -1.02f);
    // The test value is a half, not an eighth, so each ease covers exactly half of the remaining
    // distance.
    stf32(guest_data::FloatEighth, 0.5f);
    stf32(guest_data::Float_315090, 0.5f);
    stf32(guest_data::Float_30C744, 1.0472f);
    stf32(guest_data::FloatTwelfthPi, 0.2618f);
    stf32(guest_data::Float_310404, 0.05f);
    stf32(guest_data::Float_31FFC8, -0.05f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::TurretAxisFlag, 1);
    st8(guest_data::ActivePadIndex, kPort);
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kTarget, kObj);
    st32(kCam + Camera::kTuning, kTuning);
    put_floats(kObj + CameraTarget::kPosition, {4.0f, 5.0f, 6.0f, 1.0f});
    // With the eye at the origin the view line is level, so the measured pitch starts at 0.
    put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 1.0f, 0.0f});
    stf32(kCam + CameraType3::kStick, 0.5f);
    // Reads goal_ at call time, which lets a test change the goal after the fixture is set up.
    fake(guest_addr::CameraType3_ComputeGoal, "Goal").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store(goal_);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
    // Spoils x of its second argument, the eye copy. If the step passed the stored eye instead, 99
    // would show up there.
    effect_ = &fake(guest_addr::CameraType10_ApplyTimedEffectMode2, "Effect").pops(12).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[1], 99.0f);
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
  }
  // Writes the axes at plain byte offsets, which also checks the named pad constants the step
  // uses.
  void sticks(float yaw, float pitch, float zoom = 0.0f) {
    stf32(kPad + 64 * kPort + 132, yaw);
    stf32(kPad + 64 * kPort + 136, pitch);
    stf32(kPad + 64 * kPort + 144, zoom);
  }
  // The result compared is the count of argument bytes popped, 0 for a method without stack
  // arguments.
  void step() { EXPECT_EQ(call_this(CameraType3_HoldStep, kCam), 0); }
  std::array<float, 4> goal_{1.0f, 2.0f, 3.0f, 1.0f};
  FakeGuestFunction* effect_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
  FakeGuestFunction* set_fov_ = nullptr;
};

TEST_F(HoldStepTest, YawStickTurnsTheViewAroundTheGoal) {
  sticks(1.0f, 0.0f);
  step();
  EXPECT_EQ(floats_at(kCam + CameraType3::kLastPosition, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(ldf32(kCam + CameraType3::kStick), 0.75f);       // +0.25 towards 1
  EXPECT_EQ(ldf32(kCam + CameraType3::kTargetYaw), 1.125f);  // 3 x 0.5 x 1 x 0.75
  // Half of the way from 0 to 1.125.
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.5625f);
  EXPECT_EQ(ldf32(kCam + CameraType3::kPitch), 0.0f);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  std::vector<float> look = floats_at(kCam + Camera::kLookAt, 4);
  EXPECT_NEAR(look[0], 1.0 - std::sin(0.5625), 1e-6);
  // Exact, because a pitch of 0 has a sine of 0 and adds nothing to the goal's height.
  EXPECT_EQ(look[1], 2.0f);
  EXPECT_NEAR(look[2], 3.0 - std::cos(0.5625), 1e-6);
  EXPECT_EQ(look[3], 1.0f);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), look);
  // The push reaches only the copies.
  EXPECT_EQ(effect_->call(0).args[0], print_->call(0).args[0]);
  // Still the goal's x, although the effect fake wrote 99 to the copy.
  EXPECT_EQ(ldf32(kCam + Camera::kEye), 1.0f);
  EXPECT_EQ(set_fov_->count(), 0u);
}

TEST_F(HoldStepTest, IgnoredStickStillEasesTheMagnitudeToItsRest) {
  sticks(1.0f, 1.0f);
  st32(kCam + Camera::kFlags, CameraType3::kFlagIgnoreStick);
  stf32(kCam + CameraType3::kStick, 0.12f);
  step();
  EXPECT_EQ(ldf32(kCam + CameraType3::kStick), static_cast<float>(0.12f + static_cast<double>(static_cast<float>(0.1f - 0.12f))));
  EXPECT_EQ(ldf32(kCam + CameraType3::kTargetYaw), 0.0f);
}

struct PitchCase {
  uint32_t axis_flag;
  float start;
  uint32_t want_bits;
};

TEST_F(HoldStepTest, PitchTargetIsClampedToFiftyNineDegrees) {
  // Step +-0.75 (2 x 0.5 x 1 x 0.75); the axis is negated while the flag word is 0.
  const PitchCase cases[] = {{1, 1.0f, 0x3F83CEA9u}, {0, -1.0f, 0xBF83CEA9u}, {0, 0.0f, 0xBF400000u}, {1, 0.0f, 0x3F400000u}};
  for (const PitchCase& k : cases) {
    st32(guest_data::TurretAxisFlag, k.axis_flag);
    sticks(0.0f, 1.0f);
    // The magnitude and the pitch target carry over between steps. Without this reset the second
    // case would start from 0.75 and turn by 1 instead of 0.75.
    stf32(kCam + CameraType3::kStick, 0.5f);
    stf32(kCam + CameraType3::kPitch, k.start);
    step();
    EXPECT_EQ(ld32(kCam + CameraType3::kPitch), k.want_bits) << k.axis_flag << " " << k.start;
  }
}

TEST_F(HoldStepTest, ZoomForTheTwoKindsClampsAndAppliesTheFieldOfView) {
  st32(guest_data::ActiveCharacter, kChar);
  stf32(kCam + Camera::kViewAngle, 1.0f);
  sticks(0.0f, 0.0f, 0.5f);
  // Neither kind may zoom, so the view angle must still be 1 when kind 2 is tried.
  for (uint32_t kind : {1u, 3u}) {
    st32(kChar + 1352, kind);
    step();
  }
  EXPECT_EQ(set_fov_->count(), 0u);
  st32(kChar + 1352, 2);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kViewAngle), 0x3F860A92u);  // 1.25 past the limit: 60 degrees
  ASSERT_EQ(set_fov_->count(), 1u);
  EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
  EXPECT_EQ(set_fov_->call(0).args[0], kOwner + 56);
  // A tenth of the way from the 1.0 the fake reports to 60 degrees, well inside the limit.
  EXPECT_NEAR(set_fov_->call(0).arg_f32(1), 1.0 + (1.0471976 - 1.0) * 0.1, 1e-6);
  st32(kChar + 1352, 4);
  // Takes the view angle from 1.0472 down by 1, to about 0.047, which is under the lower limit.
  sticks(0.0f, 0.0f, -2.0f);
  step();
  EXPECT_EQ(ld32(kCam + Camera::kViewAngle), 0x3E860A92u);  // 15 degrees
  EXPECT_NEAR(set_fov_->call(1).arg_f32(1), 1.0 - 0.05, 1e-6);  // change clamped to -0.05
  // Equals the dead zone constant exactly, and the comparison is strict, so nothing is applied.
  sticks(0.0f, 0.0f, 0.1f);  // not above the dead zone
  step();
  EXPECT_EQ(set_fov_->count(), 2u);
}

TEST_F(HoldStepTest, EasedPitchIsKeptIntoTheSineAndCosineOfTheViewDirection) {
  // The eased pitch P = now + 1/8 (target - now) is no stored value: its sine and cosine, and the
  // products with the sine and cosine of the stored yaw, stay on the stack until the look-at sums
  // are stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, sine and
  // cosine of the C library (angles below pi/4), the stores to floats.
  stf32(guest_data::FloatEighth, 0.125f);
  fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall&) {
    g.fpush(0x1.b12173e2fda22p-2);  // not a float: the current pitch is its negation
  });
  goal_ = {0x1.333334p-2f, -0x1.666666p-1f, 0x1.ccccccp-2f, 1.0f};
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> look;
  };
  for (const Case& k : {Case{0x037F, {0xBD110B7D, 0xBF88BAFB, 0xBED592BE, 0x3F800000}},
                        Case{0x007F, {0xBD110B78, 0xBF88BAFC, 0xBED592BE, 0x3F800000}}}) {
    c.g_fpu_cw = k.cw;
    // The easing moves the heading in each step, so it has to be put back before the second
    // control word. The sticks are at rest, so the two targets would stay as they are.
    stf32(kCam + CameraType3::kPitch, -0x1.c8ee70p-5f);
    stf32(kCam + Camera::kHeading, 0x1.5bc0d2p-2f);
    stf32(kCam + CameraType3::kTargetYaw, 0x1.269c8cp-1f);
    step();
    EXPECT_EQ(words_at(kCam + Camera::kCentre, 4), k.look) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kLookAt, 4), k.look) << std::hex << k.cw;
  }
}

// E = eye - look-at is not stored: (3, 1 + 3 x 2^-23, 0) less (0, -2^-26, 0) keeps E.y =
// 1 + 3 x 2^-23 + 2^-26 and the sine handed on is 0x3EA1E89F at both words; E rounded to floats
// would give 0x3EA1E89E at 0x037F. Worked out with exact fractions.
TEST_F(HoldStepTest, TheCurrentPitchTakesTheViewLineUnstored) {
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").returns_st0(0.0);
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    // Set again in each pass, since the step overwrites both the eye and the look-at point.
    put_words(kCam + Camera::kEye, {0x40400000u, 0x3F800003u, 0, 0});
    put_floats(kCam + Camera::kLookAt, {0.0f, -0x1.0p-26f, 0.0f, 0.0f});
    // Forgets the calls of the previous pass, so that call 0 below belongs to this control word.
    arcsin.clear();
    step();
    ASSERT_GE(arcsin.count(), 1u);
    EXPECT_EQ(arcsin.call(0).args[0], 0x3EA1E89Fu) << std::hex << cw;
  }
}

}  // namespace camera_type3_hold_test
