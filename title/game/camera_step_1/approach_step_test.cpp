#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_step_1/approach_step.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_1.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_entities_2.h"

namespace approach_step_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kChar = 0x530000;

class ApproachStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::ClothStickMotionSq, 0.5f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::Float_2F7758, 10.0f);
    stf32(guest_data::Float_2F7768, 100.0f);  // the ramps reach their defaults at once
    stf32(guest_data::Float_315804, 100.0f);
    stf32(guest_data::Float_31CB20, 1000.0f);
    stf32(guest_data::Float_310404, 100.0f);
    stf32(guest_data::Float_31FFC4, 1000.0f);
    stf32(guest_data::Float_2F0AA0, 1.0f);
    stf32(guest_data::Float_31FFC0, 1.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F61A0, 1.0f);
    stf32(guest_data::FloatQuarter, 0.5f);
    stf32(guest_data::FloatHalfPi, std::numbers::pi_v<float> / 2);
    stf32(guest_data::FloatHalf, 0.25f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::FollowEasingFactor, 0.5f);
    st32(kCam, kVtable);
    st32(kVtable + 4 * 34, guest_addr::CameraType3_GetAimPoint);
    st32(kCam + Camera::kTarget, kObj);
    put_floats(kObj + CameraTarget::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kCam + CameraType3::kLastPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    fake(guest_addr::CameraType3_ComputeGoal, "Goal").pops(4).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({0.0f, 0.0f, 0.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::CameraType3_GetAimPoint, "Aim").pops(4).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({0.0f, 2.0f, 0.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // The polar angle from the vertical ratio (the eye's y over its distance).
    fake(guest_addr::PiecewiseFloatCurve, "Curve").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::acos(static_cast<double>(k.arg_f32(0))));
    });
    // The orbit point about the goal at the origin: (-r sin a sin b, r cos b, -r cos a sin b, 0).
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "Orbit").pops(16).does([](GuestContext&, const FakeCall& k) {
      double a = k.arg_f32(1), b = k.arg_f32(2), r = k.arg_f32(3);
      GuestVec4{k.args[0]}.store({static_cast<float>(-r * std::sin(a) * std::sin(b)), static_cast<float>(r * std::cos(b)),
                                  static_cast<float>(-r * std::cos(a) * std::sin(b)), 0.0f});
    });
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      double len = std::sqrt(std::pow(ldf32(k.esp + 20), 2) + std::pow(ldf32(k.esp + 24), 2) + std::pow(ldf32(k.esp + 28), 2));
      size_t i = cast_->count() - 1;
      g.fpush(i < free_.size() ? free_[i] * len : len);
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    // The eye 10 out along +z, level with the goal.
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
  }
  void step() { EXPECT_EQ(call_this(CameraType3_ApproachStep, kCam), 0); }
  FakeGuestFunction* orbit_ = nullptr;
  FakeGuestFunction* cast_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
  std::vector<double> free_;  // fraction of each query's segment that is free
};

TEST_F(ApproachStepTest, ObjectMotionCarriesTheViewAlong) {
  put_floats(kObj + CameraTarget::kPosition, {1.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.25f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {5.0f, 5.0f, 5.0f, 0.0f});
  put_floats(kCam + Camera::kEyeGoal, {2.0f, 0.0f, 0.0f, 0.0f});
  stf32(kObj + CameraTarget::kYaw, 0.3f);
  stf32(guest_data::ClothStickMotionSq, 2.0f);  // the carried eye (1, 0, 0.25) has arrived
  step();
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{6.0f, 5.0f, 5.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + CameraType3::kLastPosition, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.3f);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1.0f, 0.0f, 0.25f, 0.0f}));
  EXPECT_EQ(print_->count(), 0u);
}

// (v - old) + now keeps the difference on the x87 stack: at 53 bits the sum rounds once, at 24
// bits the difference rounds first. Expected bits worked out with exact fractions, rounded to
// float64 or float32 after each step and to float32 at the store.
TEST_F(ApproachStepTest, CarryAlongRoundsOnlyTheSumAtEachPrecision) {
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> want;
  };
  for (const Row& r : {Row{0x037F, {0x447AD8D0, 0x41460903, 0x411A8312, 0x42CA4290}},
                       Row{0x007F, {0x447AD8CF, 0x41460904, 0x411A8312, 0x42CA4290}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    put_floats(kCam + CameraType3::kLastPosition, {0.0123f, 0.0678f, 0.013f, 0.07f});
    put_floats(kObj + CameraTarget::kPosition, {3.3f, 0.1f, 1.9f, 0.9f});
    put_floats(kCam + Camera::kLookAt, {1000.1f, 12.345f, 7.77f, 100.3f});
    put_floats(kCam + Camera::kEyeGoal, {1000.1f, 12.345f, 7.77f, 100.3f});
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(guest_data::ClothStickMotionSq, 100.0f);
    step();  // the carried eye is within reach of the goal: the step ends after the snapshot
    for (uint32_t v : {kCam + Camera::kLookAt, kCam + Camera::kEyeGoal}) {
      std::vector<float> got = floats_at(v, 4);
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bits(got[i]), r.want[i]) << v << " lane " << i;
    }
  }
}

// The distance, the polar angle and the clearance are floats of the frame; the yaw, distance and
// polar steps and the placement keep their other intermediates. Expected bits from a separate
// model of the step (exact fractions rounded to float64 or float32 per step, the fakes' own double
// arithmetic as they compute it).
TEST_F(ApproachStepTest, PlacementIsBitExactAtBothPrecisions) {
  struct Row {
    uint32_t cw;
    uint32_t yaw, polar, dist;
    std::vector<uint32_t> eye;
  };
  for (const Row& r : {Row{0x037F, 0x3FA21D72, 0x3FC1F94C, 0x40CF79AB, {0xC0C5A439, 0x3EB7BB6B, 0xBFF841B9, 0}},
                       Row{0x007F, 0x3FA21D72, 0x3FC1F94C, 0x40CF79AD, {0xC0C5A43A, 0x3EB7BB6C, 0xBFF841C0, 0}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    clear_calls();
    put_floats(kCam + CameraType3::kDistanceRate, {0.0f, 0.0f, 0.0f});
    stf32(guest_data::FloatQuarter, 0.3f);
    stf32(guest_data::Float_2F61A0, 0.7f);
    put_floats(kCam + Camera::kEye, {0.3f, 1.7f, 9.1f, 0.0f});
    step();
    ASSERT_EQ(orbit_->count(), 1u);
    EXPECT_EQ(orbit_->call(0).args[1], r.yaw);
    EXPECT_EQ(orbit_->call(0).args[2], r.polar);
    EXPECT_EQ(orbit_->call(0).args[3], r.dist);
    std::vector<float> eye = floats_at(kCam + Camera::kEye, 4);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bits(eye[i]), r.eye[i]) << "lane " << i;
  }
}

// U = V - G stays on the x87 stack through its normalisation into P = U c + G. The goal G =
// (-1000, 0.1, 2.9, 0), every orbit point V = (0x1.3fd424p+0, -0x1.75eda6p+1, -0x1.b31a6p+0, 0) and
// every clearance c = 250.7: the differences and the unit vector are no floats. Worked out with
// exact fractions, each x87 step rounded to 53 or 24 bits; a U stored as floats gives P.y
// 0xBF280F89 and P.z 0x3FDFC951 at 0x037F.
TEST_F(ApproachStepTest, PlacementKeepsTheOffsetFromTheGoal) {
  fake(guest_addr::CameraType3_ComputeGoal, "Goal").pops(4).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({-1000.0f, 0.1f, 2.9f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::Camera_OrbitPoint, "Orbit").pops(16).does([](GuestContext&, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0x1.3fd424p+0f, -0x1.75eda6p+1f, -0x1.b31a6p+0f, 0.0f});
  });
  fake(guest_addr::World_CastSegment, "Cast").does([](GuestContext& g, const FakeCall&) { g.fpush(250.7f); });
  struct Row {
    uint16_t cw;
    std::vector<uint32_t> goal;
  };
  for (const Row& r : {Row{0x037F, {0xC43B5371u, 0xBF280F8Au, 0x3FDFC952u, 0}},
                       Row{0x007F, {0xC43B5371u, 0xBF280F8Au, 0x3FDFC951u, 0}}}) {
    c.g_fpu_cw = r.cw;
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
    step();
    EXPECT_EQ(words_at(kCam + Camera::kEyeGoal, 4), r.goal) << std::hex << r.cw;
  }
}

TEST_F(ApproachStepTest, NearTheGoalTheStepEndsAfterTheSnapshot) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.25f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {5.0f, 5.0f, 5.0f, 0.0f});
  step();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Aim"}));
  EXPECT_EQ(ldf32(kCam + CameraType3::kDistanceRate), 0.0f);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 5.0f);
}

TEST_F(ApproachStepTest, FreeFirstCandidateCutsTheDistanceAndEasesThePolarAngle) {
  step();
  // Rates ramp to 10 (distance), 100 (yaw), 100 (polar). Distance 10 - 0.5 x 10 = 5; the
  // polar angle is already pi/2; the yaw (pi, eye to goal) is already behind the object.
  EXPECT_EQ(floats_at(kCam + CameraType3::kDistanceRate, 3), (std::vector<float>{10.0f, 100.0f, 100.0f}));
  ASSERT_EQ(orbit_->count(), 1u);
  EXPECT_EQ(orbit_->call(0).arg_f32(3), 5.0f);
  std::vector<float> eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_NEAR(eye[0], 0.0f, 1e-6);
  EXPECT_NEAR(eye[1], 0.0f, 1e-5);
  EXPECT_NEAR(eye[2], 5.0f, 1e-5);
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), eye);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt + 4), 1.0f);  // half way to the aim point
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
}

TEST_F(ApproachStepTest, BlockedCandidatesFallBackAndPlaceAtTheFreeDistance) {
  stf32(kObj + CameraTarget::kYaw, 1.0f);  // the wanted yaw turns the first candidate
  free_ = {0.5, 0.5, 0.5};                  // every candidate blocked half way
  step();
  ASSERT_EQ(orbit_->count(), 3u);
  EXPECT_NEAR(orbit_->call(0).arg_f32(1), std::numbers::pi + 1.0, 1e-6);
  EXPECT_NEAR(orbit_->call(1).arg_f32(1), std::numbers::pi, 1e-6);  // the old yaw
  EXPECT_NEAR(orbit_->call(2).arg_f32(1), std::numbers::pi, 1e-6);
  std::vector<float> eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_NEAR(eye[2], 2.5f, 1e-5);  // half of the distance 5 along the old direction
}

TEST_F(ApproachStepTest, KindTwoPullsTheRatesTowardsItsOwn) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 1352, 2);
  auto& move = fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(ldf32(k.args[0]));
  });
  step();
  ASSERT_EQ(move.count(), 3u);
  EXPECT_EQ(move.call(0).args[0], kCam + 996);
  EXPECT_EQ(move.call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(move.call(1).args[0], kCam + 1004);
  EXPECT_EQ(move.call(1).args[1], 0x3E20D97Cu);
  EXPECT_EQ(move.call(2).args[0], kCam + 1000);
  EXPECT_EQ(move.call(2).args[1], 0x3E567750u);
  EXPECT_EQ(move.call(2).arg_f32(2), 1000.0f);
}

}  // namespace approach_step_test
