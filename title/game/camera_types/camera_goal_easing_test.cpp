#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_properties.h"

namespace camera_goal_easing_test {

constexpr uint32_t kCam = 0x500000;

class GoalEasingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    stf32(guest_data::Float_2F7758, 2.0f);
    stf32(guest_data::FloatTenth, 4.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_2F1A44, 7.5f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(ldf32(k.args[0]));
    });
    put_floats(kCam + 756, {2.0f, 2.0f, 0.0f, 0.0f, 2.0f, 2.0f, 0.0f, 0.0f});
  }
  void step() { EXPECT_EQ(call_this(Camera_EaseTowardsGoals, kCam), 0); }
  FakeGuestFunction* move_ = nullptr;
};

TEST_F(GoalEasingTest, RestingModeMovesTheLagsTowardsTheirRest) {
  put_floats(kCam + 772, {3.0f, 6.0f, 1.0f});
  step();
  ASSERT_EQ(move_->count(), 3u);
  EXPECT_EQ(move_->call(0).args[0], kCam + 760);
  EXPECT_EQ(move_->call(0).arg_f32(1), 6.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 0.5f);
  EXPECT_EQ(move_->call(1).args[0], kCam + 764);
  EXPECT_EQ(move_->call(2).args[0], kCam + 756);
  EXPECT_EQ(move_->call(2).arg_f32(1), 3.0f);
}

TEST_F(GoalEasingTest, QuickModeMovesTheEyeAndYLags) {
  st32(kCam + Camera::kFlags, 0x40);
  step();
  ASSERT_EQ(move_->count(), 2u);
  EXPECT_EQ(move_->call(0).args[0], kCam + 760);
  EXPECT_EQ(move_->call(0).arg_f32(1), 4.0f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(move_->call(1).args[0], kCam + 764);
  EXPECT_EQ(move_->call(1).arg_f32(1), 1.0f);
  EXPECT_EQ(move_->call(1).arg_f32(2), 2.0f);
}

TEST_F(GoalEasingTest, FixedModeMovesInlineByAtMostTheStep) {
  // Step 2 x 0.5 = 1: 2 -> 3 (towards 4), 4.5 -> 5 (the whole gap), 3 -> 2 (towards 1).
  put_floats(kCam + 756, {2.0f, 4.5f, 3.0f});
  st32(kCam + Camera::kFlags, 0x1000);
  step();
  EXPECT_EQ(move_->count(), 0u);
  EXPECT_EQ(floats_at(kCam + 756, 3), (std::vector<float>{3.0f, 5.0f, 2.0f}));
}

struct CapCase {
  uint32_t caps;
  float eye_lag;
  std::vector<float> lags;  // +756, +760, +764 afterwards
};

TEST_F(GoalEasingTest, CapsLimitTheLags) {
  const CapCase cases[] = {{1, 9.0f, {8.0f, 8.0f, 0.0f}},
                           {3, 9.0f, {4.0f, 4.0f, 0.0f}},
                           {1, 7.0f, {7.0f, 7.0f, 0.0f}},
                           {2, 9.0f, {10.0f, 9.0f, 0.5f}}};
  for (const CapCase& k : cases) {
    put_floats(kCam + 756, {10.0f, k.eye_lag, 0.5f});
    put_floats(kCam + 772, {10.0f, k.eye_lag, 0.5f});
    st32(kCam + CameraLags::kCapFlags, k.caps);
    step();
    EXPECT_EQ(floats_at(kCam + 756, 3), k.lags) << k.caps << " " << k.eye_lag;
  }
}

TEST_F(GoalEasingTest, LookAtAndEyeEaseByTheirLags) {
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 7.0f});
  put_floats(kCam + Camera::kCentre, {4.0f, 4.0f, 4.0f, 9.0f});
  put_floats(kCam + 764, {2.0f});  // y lag 2 + 2
  put_floats(kCam + 780, {2.0f});
  put_floats(kCam + Camera::kAuxVector, {0.0f, 0.0f, 0.0f, 5.0f});
  put_floats(kCam + Camera::kEyeGoal, {8.0f, 8.0f, 8.0f, 3.0f});
  step();
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{2.0f, 1.0f, 2.0f, 7.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kAuxVector, 4), (std::vector<float>{4.0f, 4.0f, 4.0f, 5.0f}));
}

// The easings bit for bit: the lags 3.7154 (look), 3.5323 (eye) and 1.9889 (y); each reciprocal,
// each difference and each product stays on the x87 stack for its sum, which is stored. Look-at
// (0.3639, 0.1214, -2.0094) toward (-0.0895, 2.441, -0.9599), the eye (2.1252, -1.1771, 1.81)
// toward (-1.8544, 2.7812, -2.2961). Worked out with exact fractions, each step rounded to 53 or
// 24 bits and the stores to float.
TEST_F(GoalEasingTest, EasingBitExact) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // look-at x, y, z, then the eye's
  };
  const Case cases[] = {{0x037F, {0x3E77AC15u, 0x3F072DABu, 0xBFDD0BF1u, 0x3F7FA232u, 0xBD676B26u, 0x3F25C63Fu}},
                        {0x007F, {0x3E77AC16u, 0x3F072DACu, 0xBFDD0BF2u, 0x3F7FA234u, 0xBD676B40u, 0x3F25C63Eu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + 756, {3.7154f, 3.5323f, 1.9889f});
    put_floats(kCam + Camera::kLookAt, {0.3639f, 0.1214f, -2.0094f, 7.0f});
    put_floats(kCam + Camera::kCentre, {-0.0895f, 2.441f, -0.9599f, 9.0f});
    put_floats(kCam + Camera::kAuxVector, {2.1252f, -1.1771f, 1.81f, 5.0f});
    put_floats(kCam + Camera::kEyeGoal, {-1.8544f, 2.7812f, -2.2961f, 3.0f});
    step();
    std::vector<uint32_t> got;
    for (float f : floats_at(kCam + Camera::kLookAt, 3)) got.push_back(bits(f));
    for (float f : floats_at(kCam + Camera::kAuxVector, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(GoalEasingTest, RampCounterSetsTheLookLag) {
  st32(kCam + Camera::kBlendSteps, 3);
  put_floats(kCam + Camera::kCentre, {7.0f, 0.0f, 0.0f, 0.0f});
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 1.0f);  // 7 / 7
  EXPECT_EQ(ld32(kCam + Camera::kBlendSteps), 2u);
}

TEST_F(GoalEasingTest, SlackRadiusTrailsTheGoal) {
  stf32(kCam + 580, 1.0f);
  put_floats(kCam + Camera::kCentre, {0.5f, 0.0f, 0.0f, 0.0f});
  put_floats(kCam + Camera::kEyeGoal, {2.0f, 0.0f, 0.0f, 0.0f});
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 0.0f);       // within the slack: still
  EXPECT_EQ(ldf32(kCam + Camera::kAuxVector), 1.0f);    // the eye moves anyway
  put_floats(kCam + Camera::kCentre, {5.0f, 0.0f, 0.0f, 0.0f});
  step();
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 2.0f);       // half way to 4 (5 less the slack)
}

// With the slack 0x3E012198 the direction D = A - P, its normalisation and the aim Q stay on the
// x87 stack: look-at P (0x3F3CC6EA, 0x3FB9B142, 0x3FE2B56B) towards A (0x4029E6A2, 0x3FB83DFB,
// 0x40222C3D) with the lags 2 and 0 moves x to 0x3FD198A5 at 0x037F; D and Q rounded to floats
// would give 0x3FD198A4, as 0x007F does. Worked out with exact fractions.
TEST_F(GoalEasingTest, TheSlackDirectionAndAimAreKept) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> look;
  };
  for (const Case& k : {Case{0x037F, {0x3FD198A5u, 0x3FB902F7u, 0x40084599u}},
                        Case{0x007F, {0x3FD198A4u, 0x3FB902F7u, 0x40084599u}}}) {
    c.g_fpu_cw = k.cw;
    put_words(kCam + 580, {0x3E012198u});
    put_words(kCam + Camera::kLookAt, {0x3F3CC6EAu, 0x3FB9B142u, 0x3FE2B56Bu, 0});
    put_words(kCam + Camera::kCentre, {0x4029E6A2u, 0x3FB83DFBu, 0x40222C3Du, 0});
    step();
    EXPECT_EQ(words_at(kCam + Camera::kLookAt, 3), k.look) << std::hex << k.cw;
  }
}

}  // namespace camera_goal_easing_test
