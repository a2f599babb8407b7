#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace camera_type11_orbit_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kTuning = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kChar = 0x560000;
constexpr uint32_t kVtable = 0x570000;
constexpr uint32_t kTarget = 0x580000;

class CameraType11OrbitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf64(guest_data::Double_319088, 0.05);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::NormaliseMinLength, 1e-4f);
    stf32(guest_data::Float_2F1DB8, 0.25f);
    stf32(guest_data::Float_2F61A0, 0.25f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_31749C, 0.5f);
    stf32(guest_data::Float_2F1A44, 3.0f);
    stf32(guest_data::Float_31BA00, -0.5f);
    stf32(guest_data::Float_31FCA8, 0.5f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_315808, 0.05f);
    stf32(guest_data::Float_31FCB0, -0.05f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::ProximityStrengthScale, 0.001f);
    stf32(guest_data::Float_318B8C, -0.001f);
    stf32(guest_data::Float_31FCAC, 0.5f);
  }
};

// ---- the look-at step

TEST_F(CameraType11OrbitTest, LookStepFollowsWithTheDivisorAndRates) {
  put_floats(kCam + CameraType11::kFollowRates, {2.0f, 4.0f, 2.0f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 7.0f});
  put_floats(kCam + Camera::kCentre, {4.0f, 8.0f, 12.0f, 1.0f});
  put_floats(kCam + Camera::kEyeGoal, {8.0f, 12.0f, 16.0f, 1.0f});
  put_floats(kCam + CameraType11::kOrbitEye, {0.0f, 0.0f, 0.0f, 5.0f});
  EXPECT_EQ(call_this(CameraType11_LookStep, kCam), 0);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{2.0f, 2.0f, 6.0f, 7.0f}));
  EXPECT_EQ(floats_at(kCam + CameraType11::kOrbitEye, 4), (std::vector<float>{2.0f, 2.0f, 4.0f, 5.0f}));
}

TEST_F(CameraType11OrbitTest, LookStepBlendCountSetsTheDivisor) {
  put_floats(kCam + CameraType11::kFollowRates, {2.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kCam + Camera::kCentre, {7.0f, 0.0f, 0.0f, 0.0f});
  st32(kCam + CameraType11::kBlendSteps, 3);
  call_this(CameraType11_LookStep, kCam);
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 1.0f);  // D = 3 + 4
  EXPECT_EQ(ld32(kCam + CameraType11::kBlendSteps), 2u);
  EXPECT_EQ(ldf32(kCam + CameraType11::kFollowRates), 2.0f);
}

TEST_F(CameraType11OrbitTest, LookStepWithoutInputUsesItsOwnRates) {
  // D = 4; R1 = 4 -> 4.1 and R2 = 3.98 -> 4.0 (within the limit: the whole gap), locally only.
  put_floats(kCam + CameraType11::kFollowRates, {2.0f, 4.0f, 3.98f, 0.0f});
  st32(kCam + Camera::kFlags, 0x200);
  put_floats(kCam + Camera::kCentre, {4.0f, 8.0f, 0.0f, 0.0f});
  put_floats(kCam + Camera::kEyeGoal, {8.2f, 0.0f, 0.0f, 0.0f});
  call_this(CameraType11_LookStep, kCam);
  std::vector<float> look = floats_at(kCam + Camera::kLookAt, 2);
  EXPECT_EQ(look[0], 1.0f);
  EXPECT_NEAR(look[1], 1.0f, 1e-6);  // 8 / (4 + 4)
  EXPECT_NEAR(ldf32(kCam + CameraType11::kOrbitEye), 2.0f, 1e-6);  // 8.2 / 4.1
  EXPECT_EQ(floats_at(kCam + CameraType11::kFollowRates, 3), (std::vector<float>{2.0f, 4.0f, 3.98f}));
}

TEST_F(CameraType11OrbitTest, LookStepDeadZone) {
  put_floats(kCam + CameraType11::kFollowRates, {2.0f, 1.0f, 0.0f, 0.0f});
  stf32(kCam + CameraType11::kFollowDeadZone, 1.0f);
  put_floats(kCam + Camera::kCentre, {0.5f, 0.0f, 0.0f, 0.0f});
  call_this(CameraType11_LookStep, kCam);
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 0.0f);
  put_floats(kCam + Camera::kCentre, {3.0f, 0.0f, 0.0f, 0.0f});
  call_this(CameraType11_LookStep, kCam);
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt), 1.0f);  // towards 2.0, the gap less the dead zone
}

// ---- the eye resolver: look (0, 0, 0), eye (0, 0, 10): D = 10, side axis (1, 0, 0), second
// axis (0, -1, 0); tan(angle) = 0.5 so W0 = 5; the pull-in 2 limits W.

class ResolveEyeTest : public CameraType11OrbitTest {
 protected:
  void SetUp() override {
    CameraType11OrbitTest::SetUp();
    stf32(kCam + CameraType11::kPullIn, 2.0f);
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      size_t i = starts_.size();
      starts_.push_back({ldf32(k.esp + 4), ldf32(k.esp + 8), ldf32(k.esp + 12)});
      segs_.push_back({ldf32(k.esp + 20), ldf32(k.esp + 24), ldf32(k.esp + 28)});
      stf32(ld32(k.esp + 36), i < fracs_.size() ? fracs_[i] : 0.0f);
      g.fpush(i < frees_.size() ? frees_[i] : 0.0);
    });
  }
  std::vector<float> resolve() {
    float angle = static_cast<float>(std::atan(0.5));
    EXPECT_EQ(call_this(CameraType11_ResolveEye, kCam, kOut, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, angle), 40);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
  FakeGuestFunction* cast_ = nullptr;
  std::vector<double> frees_;
  std::vector<float> fracs_;
  std::vector<std::vector<float>> starts_, segs_;
};

TEST_F(ResolveEyeTest, FreeFirstSideMovesTheEyeByThePullIn) {
  frees_ = {11.0};
  std::vector<float> out = resolve();
  EXPECT_NEAR(out[0], 2.0f, 1e-5);
  EXPECT_EQ(out[2], 10.0f);
  ASSERT_EQ(cast_->count(), 1u);
  EXPECT_EQ(starts_[0], (std::vector<float>{0.25f, 0.0f, 0.0f}));
  EXPECT_NEAR(segs_[0][0], 4.75f, 1e-5);  // to the eye moved by W0
  EXPECT_EQ(segs_[0][2], 10.0f);
}

TEST_F(ResolveEyeTest, BlockedSidesKeepTheLongerFreeCandidate) {
  frees_ = {3.0, 4.0};
  fracs_ = {0.5f, 0.25f};
  std::vector<float> out = resolve();
  ASSERT_EQ(cast_->count(), 2u);  // flat view: neither the up nor the down probe
  EXPECT_EQ(starts_[1], (std::vector<float>{-0.25f, 0.0f, 0.0f}));
  // (-0.25, 0, 0) + 0.25 ((-2, 0, 10) - (-0.25, 0, 0)).
  EXPECT_NEAR(out[0], -0.6875f, 1e-5);
  EXPECT_NEAR(out[2], 2.5f, 1e-5);
}

TEST_F(ResolveEyeTest, StepsBelowTheLimitProbeDownAndTakeTheWholeEnd) {
  stf32(guest_data::Float_31BA00, 0.5f);  // the flat view counts as low
  frees_ = {1.0, 1.0, 10.5};
  std::vector<float> out = resolve();
  ASSERT_EQ(cast_->count(), 3u);
  EXPECT_EQ(starts_[2], (std::vector<float>{0.0f, 0.25f, 0.0f}));  // H - Q t, t = (0, -1, 0)
  EXPECT_NEAR(out[1], 5.0f, 1e-5);  // eye - W0 t
  EXPECT_EQ(out[2], 10.0f);
}

TEST_F(ResolveEyeTest, NoCandidateLeavesTheEye) {
  frees_ = {0.0, 0.0};
  std::vector<float> out = resolve();
  EXPECT_EQ(out, (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
}

// ---- the per-frame update

class Type11UpdateTest : public CameraType11OrbitTest {
 protected:
  void SetUp() override {
    CameraType11OrbitTest::SetUp();
    st32(kCam + Camera::kTarget, kTarget);
    st32(kCam + Camera::kTuning, kTuning);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::ActiveCharacter, kChar);
    stf32(kChar + CameraCharacter::kHeading, 0.5f);
    st32(kCam, kVtable);
    st32(kVtable + 4 * Camera::kSlotLookAtPoint, guest_addr::CameraType11_GetTargetPoint);
    stf32(kCam + Camera::kDistance, 10.0f);
    stf32(kCam + Camera::kPolar, 1.0f);
    put_floats(kCam + Camera::kTypeVector, {0.0f, 1.0f, 0.0f, 0.0f});
    put_floats(kCam + CameraType11::kFollowRates, {6.0f, 6.0f, 6.0f, 0.0f});
    fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
    fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    fake(guest_addr::Item_SetFloatPair104, "RecordViewport").pops(4);
    fake(guest_addr::CameraType11_GetTargetPoint, "TargetPoint").pops(4).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({0.0f, 0.0f, 0.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "Orbit").pops(16).does([](GuestContext&, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), 0.0f});
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12).does([this](GuestContext&, const FakeCall& k) {
      printed_look_ = floats_at(k.args[0], 4);
    });
    fake(guest_addr::CameraType11_PadInputStep, "Pad").pops(8).does([this](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], zoom_);
      stf32(k.args[1], turn_);
    });
    fake(guest_addr::DampedStepTowards, "Damped").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(1)); });
    fake(guest_addr::Camera_ApplyTimedEffect, "Effect").pops(12).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], ldf32(k.args[0]) + 100.0f);
    });
    fake(guest_addr::ReturnFalse, "ReturnFalse").returns(0);
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  void update() {
    EXPECT_EQ(call_this(CameraType11_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float zoom_ = 0.0f, turn_ = 0.0f;
  FakeGuestFunction* orbit_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
  std::vector<float> printed_look_;
};

TEST_F(Type11UpdateTest, WithoutTargetOrTuningNothingHappens) {
  st32(kCam + Camera::kTarget, 0);
  update();
  st32(kCam + Camera::kTarget, kTarget);
  st32(kCam + Camera::kTuning, 0);
  update();
  EXPECT_TRUE(call_log().empty());
}

TEST_F(Type11UpdateTest, UnsetViewSnapsBehindTheCharacter) {
  st32(kCam + Camera::kFlags, 0x10);
  put_floats(kCam + Camera::kTargetOffset, {1.0f, 1.0f, 1.0f, 1.0f});
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetFov", "SetFov", "RecordViewport", "TargetPoint", "Wrap",
                                                  "Orbit", "Print"}));
  float heading = static_cast<float>(0.5 + static_cast<double>(std::numbers::pi_v<float>));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), heading);
  EXPECT_EQ(orbit_->call(0).args[0], kCam + CameraType11::kOrbitEye);
  std::vector<float> orbit{heading, 1.0f, 10.0f, 0.0f};
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), orbit);
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), orbit);
  EXPECT_EQ(floats_at(kCam + CameraType11::kSnapEye, 4), orbit);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x10u);
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u);
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kCentre);
  EXPECT_EQ(print_->call(0).args[1], kCam + Camera::kEye);
}

TEST_F(Type11UpdateTest, PlayerTurnMovesTheCandidateAndTheEffectReachesOnlyTheRecord) {
  // Smoothed eye 5 behind the target point: heading 0, polar angle pi/2, distance 5.
  put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, -5.0f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 0.0f});
  st32(kCam + Camera::kFlags, CameraType11::kFlagNoObstacles);
  turn_ = -0.2f;
  update();
  // The candidate: yaw 0 - (-0.2), the eased polar angle and distance (the fake eases at once).
  ASSERT_EQ(orbit_->count(), 2u);
  EXPECT_EQ(orbit_->call(0).arg_f32(1), 0.2f);
  EXPECT_EQ(orbit_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(orbit_->call(0).arg_f32(3), 10.0f);
  EXPECT_EQ(orbit_->call(1).arg_f32(1), 0.0f);
  EXPECT_NEAR(orbit_->call(1).arg_f32(2), std::numbers::pi / 2, 1e-6);
  EXPECT_EQ(orbit_->call(1).arg_f32(3), 5.0f);
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{0.2f, 1.0f, 10.0f, 0.0f}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), CameraType11::kFlagNoObstacles | 0x30u);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.0f);
  EXPECT_EQ(ldf32(guest_data::CameraType11_FrameHeading), 0.0f);
  std::vector<std::string> log = call_log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"Effect", "Print", "ReturnFalse", "ViewMaths"}));
  EXPECT_EQ(printed_look_[0], ldf32(kCam + Camera::kLookAt) + 100.0f);
  // The eye lies on the line from the look-at (0, 0, 0) to the orbit eye, 0.25 short of it.
  std::vector<float> orbit = floats_at(kCam + CameraType11::kOrbitEye, 3);
  std::vector<float> eye = floats_at(kCam + Camera::kEye, 3);
  double lo = std::sqrt(orbit[0] * orbit[0] + orbit[1] * orbit[1] + orbit[2] * orbit[2]);
  double le = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  EXPECT_NEAR(le, lo - 0.25, 1e-5);
  EXPECT_NEAR(eye[2] / le, orbit[2] / lo, 1e-5);
}

// The current distance is limited as the x87 holds it. The smoothed eye (0.2, 1.1, -2.9) lies
// sqrt(11.26) from the target point: 3.10805415119738 at 53 bits, below the float 0x4046EA5C that
// is the near limit here, so it becomes the near distance; at 24 bits it is that float itself and
// stays. (Values worked out with exact fractions rounded per step.)
TEST_F(Type11UpdateTest, CurrentDistanceIsLimitedBeforeItIsStored) {
  put_floats(kCam + Camera::kEyeGoal, {0.2f, 1.1f, -2.9f, 0.0f});
  st32(kCam + Camera::kFlags, CameraType11::kFlagNoObstacles);
  st32(guest_data::Float_2F1A44, 0x4046EA5C);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kCam + Camera::kEyeGoal, {0.2f, 1.1f, -2.9f, 0.0f});
    put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
    clear_calls();
    update();
    ASSERT_EQ(orbit_->count(), 2u);
    EXPECT_EQ(orbit_->call(1).args[3], cw == 0x037F ? 0x41000000u : 0x4046EA5Cu);
  }
}

// The differences to the target point and between the look-at and the orbit eye stay on the x87
// stack: the heading from P - smoothed eye, the current distance from the larger of |smoothed eye
// - smoothed look-at| and |smoothed eye - P|, and the eye from the look-at along look-at - orbit
// eye. Inputs are floats whose differences are not; worked out with exact fractions, each x87
// step rounded to 53 or 24 bits, the C library's arc tangent and the stores to float. Differences
// rounded to floats give the heading 0xBF084F24, the distance 0x40AF5C76 and the eye 0x3F469D57,
// 0xBFC41F01, 0x3E2C3F4F at 0x037F.
TEST_F(Type11UpdateTest, DifferencesStayUnroundedIntoTheHeadingDistanceAndEye) {
  fake(guest_addr::CameraType11_GetTargetPoint, "TargetPoint").pops(4).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0x1.b295bcp+0f, 0x1.3ca384p+1f, 0x1.116ab2p+1f, 0.0f});
    g.g_eax = k.args[0];
  });
  struct Case {
    uint16_t cw;
    uint32_t heading, distance;
    std::vector<uint32_t> eye;
  } cases[] = {
      {0x037F, 0xBF084F23u, 0x40AF5C77u, {0x3F469D58u, 0xBFC41F02u, 0x3E2C3F4Du, 0}},
      {0x007F, 0xBF084F24u, 0x40AF5C77u, {0x3F469D58u, 0xBFC41F00u, 0x3E2C3F50u, 0}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    st32(kCam + Camera::kFlags, CameraType11::kFlagNoObstacles);
    put_floats(kCam + Camera::kEyeGoal, {0x1.1cb22ap+2f, 0x1.a7d73ep+0f, -0x1.44262p+1f, 0.0f});
    put_floats(kCam + Camera::kCentre, {0x1.7f455p+1f, 0x1.4efc7p+1f, 0x1.efbfdap-1f, 0.0f});
    put_floats(kCam + Camera::kLookAt, {0x1.8f39c4p+0f, 0x1.221658p-1f, -0x1.9098d6p+0f, 0.0f});
    put_floats(kCam + CameraType11::kOrbitEye, {0x1.e458f6p-1f, -0x1.fec70ap+0f, -0x1.abe904p+0f, 0.0f});
    update();
    EXPECT_EQ(ld32(guest_data::CameraType11_FrameHeading), k.heading) << std::hex << k.cw;
    ASSERT_EQ(orbit_->count(), 2u);
    EXPECT_EQ(orbit_->call(1).args[3], k.distance) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kEye, 4), k.eye) << std::hex << k.cw;
  }
}

TEST_F(Type11UpdateTest, ButtonSwingsTheHeadingBehindTheCharacter) {
  put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, -5.0f, 0.0f});
  st32(kCam + Camera::kFlags, CameraType11::kFlagNoObstacles | CameraType11::kFlagButton);
  stf32(kChar + CameraCharacter::kHeading, 1.0f - std::numbers::pi_v<float>);
  turn_ = 9.0f;  // replaced
  update();
  // goal = 1 - pi + pi; H' = 0 + wrap(goal - 0) x 0.5; turn = H - H' ~ -0.5.
  EXPECT_NEAR(orbit_->call(0).arg_f32(1), 0.5f, 1e-6);
  EXPECT_EQ(ld32(kCam + Camera::kFlags) & CameraType11::kFlagButton, CameraType11::kFlagButton);
}

TEST_F(Type11UpdateTest, ClearProbeEasesThePullInAndKeepsTheRebuiltPoint) {
  put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, -5.0f, 0.0f});
  fake(guest_addr::DampedStepTowards, "Damped").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.0f, 0.0f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::World_CastSegment, "Cast").does([](GuestContext& g, const FakeCall&) { g.fpush(5.0); });
  auto& move = fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  update();
  ASSERT_EQ(move.count(), 1u);
  EXPECT_EQ(move.call(0).args[0], kCam + CameraType11::kPullIn);
  EXPECT_EQ(move.call(0).arg_f32(1), 0.1f);
  EXPECT_EQ(move.call(0).arg_f32(2), 0.01f);
  ASSERT_EQ(orbit_->count(), 3u);  // candidate, current point and the rebuilt one
  std::vector<float> eye = floats_at(kCam + Camera::kEyeGoal, 4);
  EXPECT_EQ(eye[0], 0.0f);
  EXPECT_EQ(eye[2], 5.0f);
}

// The probed point's offset from the target point stays on the x87 stack into its length h. The
// target point (1000, 0, 0), the smoothed eye 5.25 behind it: the current distance is 5.25 and the
// first probe runs from (1000, 0, 0) towards the candidate (0, 1, 10) with the free distance 5 -
// 2^-20. At 0x037F h = 4.99999910, 0.2500009 short of the distance, and the probe is blocked: the
// candidate is rebuilt (a third orbit point). At 0x007F, and with the probed point stored as a
// float first (h = 5.0000083), the probe is clear. Worked out with exact fractions.
TEST_F(Type11UpdateTest, ProbedPointIsMeasuredFromTheTargetPointUnrounded) {
  fake(guest_addr::CameraType11_GetTargetPoint, "TargetPoint").pops(4).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({1000.0f, 0.0f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.0f, 0.0f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::World_CastSegment, "Cast").does([](GuestContext& g, const FakeCall&) { g.fpush(0x1.3ffffcp+2); });
  fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    put_floats(kCam + Camera::kEyeGoal, {1000.0f, 0.0f, -5.25f, 0.0f});
    put_floats(kCam + Camera::kCentre, {1000.0f, 0.0f, 0.0f, 0.0f});
    update();
    EXPECT_EQ(orbit_->count(), cw == 0x037F ? 3u : 2u) << std::hex << cw;
  }
}

// The candidate's distance from the current orbit point stays on the x87 stack into its test
// against 0.001. The heading 2^-40 (the smoothed eye at (-5 x 2^-40, 0, -5)), the turn input 0.001
// and the easing holding the polar angle and distance: the candidate's x is -0.001 and the current
// point's 2^-40, so |E1 - E0| = 0.001 + 2^-40 at 0x037F and E1 is probed (and found clear, two
// orbit points); rounded to a float (and at 0x007F) it is 0.001, E1 is not probed and the current
// point is rebuilt (three).
TEST_F(Type11UpdateTest, CandidateDistanceFromTheCurrentPointIsTestedUnrounded) {
  fake(guest_addr::DampedStepTowards, "Damped").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.0f, 0.0f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::World_CastSegment, "Cast").does([](GuestContext& g, const FakeCall&) { g.fpush(5.0); });
  fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall&) { g.fpush(0.0); });
  turn_ = 0.001f;
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    put_floats(kCam + Camera::kEyeGoal, {-0x1.4p-38f, 0.0f, -5.0f, 0.0f});
    put_floats(kCam + Camera::kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
    update();
    ASSERT_GE(orbit_->count(), 2u);
    EXPECT_EQ(orbit_->call(1).arg_f32(1), 0x1p-40f) << std::hex << cw;
    EXPECT_EQ(orbit_->count(), cw == 0x037F ? 2u : 3u) << std::hex << cw;
  }
}

}  // namespace camera_type11_orbit_test
