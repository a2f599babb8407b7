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
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_type10_chase_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kLook = 0x510000;
constexpr uint32_t kEye = 0x510010;
constexpr uint32_t kUp = 0x510020;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kTuning = 0x540000;
constexpr uint32_t kOwner = 0x550000;

// The expected words of two vectors at one control word.
struct WordsCase {
  uint16_t cw;
  std::vector<uint32_t> first, second;
};

class ChaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPi, 2.0f * std::numbers::pi_v<float>);
    stf32(guest_data::Float_2F0790, 2.0f);
    stf32(guest_data::FloatTenThousandth, 1e-4f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::Float_31FE38, 0.5f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::Float_2FF594, -2.0f);
    stf32(guest_data::Float_2F1A44, 3.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_2F7768, 0.25f);
    stf32(guest_data::Float_315090, 0.05f);
    stf32(guest_data::Float_31FCB4, -0.04f);
  }
};

// ---- the view push

TEST_F(ChaseTest, PushIsIdleOutsideModeTwo) {
  put_floats(kLook, {0.0f, 0.0f, 10.0f, 1.0f});
  put_floats(kEye, {0.0f, 0.0f, 0.0f, 1.0f});
  for (uint32_t mode : {0u, 1u, 3u}) {
    st32(kCam + Camera::kEffectState, mode);
    EXPECT_EQ(call_this(CameraType10_ApplyTimedEffectMode2, kCam, kLook, kEye, kUp), 12);
    EXPECT_EQ(ld32(kCam + Camera::kEffectElapsed), 0u);
    EXPECT_EQ(floats_at(kEye, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  }
}

TEST_F(ChaseTest, FirstPushUsesTheOldCountForThePhaseAndTheNewForTheFade) {
  // Rate 2 pi / (2 x 1) = pi, phase pi/2: sin 1; A = 2; fade 1 - 1/4: the push is 1.5.
  put_floats(kCam + Camera::kEffectP1, {1.0f, 0.0f, 2.0f, 4.0f, std::numbers::pi_v<float> / 2});
  st32(kCam + Camera::kEffectState, 2);
  put_floats(kLook, {0.0f, 0.0f, 10.0f, 1.0f});
  put_floats(kEye, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(call_this(CameraType10_ApplyTimedEffectMode2, kCam, kLook, kEye, kUp), 12);
  EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 1.0f);
  EXPECT_EQ(floats_at(kEye, 4), (std::vector<float>{0.0f, 0.0f, 1.5f, 1.0f}));
  EXPECT_EQ(floats_at(kLook, 4), (std::vector<float>{0.0f, 0.0f, 11.5f, 1.0f}));
  EXPECT_EQ(ld32(kCam + Camera::kEffectState), 2u);
}

TEST_F(ChaseTest, FadedPushEndsTheEffectAndLeavesTheVectors) {
  put_floats(kCam + Camera::kEffectP1, {1.0f, 3.0f, 2.0f, 4.0f, 0.0f});
  st32(kCam + Camera::kEffectState, 2);
  put_floats(kLook, {0.0f, 0.0f, 10.0f, 1.0f});
  put_floats(kEye, {0.0f, 0.0f, 0.0f, 1.0f});
  call_this(CameraType10_ApplyTimedEffectMode2, kCam, kLook, kEye, kUp);
  EXPECT_EQ(ld32(kCam + Camera::kEffectState), 0u);
  EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 4.0f);
  EXPECT_EQ(floats_at(kEye, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kLook, 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 1.0f}));
}

TEST_F(ChaseTest, ShortViewLineIsPushedUnscaled) {
  // |d| = 0.5 is not above E = 1: the push is a (1.5) times the short difference.
  put_floats(kCam + Camera::kEffectP1, {1.0f, 0.0f, 2.0f, 4.0f, std::numbers::pi_v<float> / 2});
  st32(kCam + Camera::kEffectState, 2);
  stf32(guest_data::NormaliseMinLength_2F03A0, 1.0f);
  put_floats(kLook, {0.0f, 0.0f, 0.5f, 0.0f});
  put_floats(kEye, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(CameraType10_ApplyTimedEffectMode2, kCam, kLook, kEye, kUp);
  EXPECT_EQ(floats_at(kEye, 4), (std::vector<float>{0.0f, 0.0f, 0.75f, 0.0f}));
  EXPECT_EQ(floats_at(kLook, 4), (std::vector<float>{0.0f, 0.0f, 1.25f, 0.0f}));
}

TEST_F(ChaseTest, PushKeepsThePhaseTheSineAndTheFadedAmplitude) {
  // phase = phi + t0 (2 pi / (2 P)), a = A sin(phase) (1 - t1 / D), the inverse length, the
  // direction d = lookAt - eye with its copy and its unit vector are kept; the eye and the look-at
  // are stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, the
  // sine of the C library (phase about 0.63), the stores to floats. A direction stored as floats
  // gives the eye's x 0xBE96E543 and the look-at's x and z 0x3F6932EE and 0x402C0CD0 at 0x037F.
  for (const WordsCase& k : {WordsCase{0x037F, {0xBE96E544, 0xC06FB799, 0xBF68166A, 0x3F800000}, {0x3F6932ED, 0xC088FFAE, 0x402C0CCF, 0x3F800000}},
                             WordsCase{0x007F, {0xBE96E544, 0xC06FB799, 0xBF68166A, 0x3F800000}, {0x3F6932EE, 0xC088FFAE, 0x402C0CD0, 0x3F800000}}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kEffectP1, {0x1.c9a652p+2f, 2.0f, 0x1.0ed614p+1f, 0x1.34fd02p+4f, -0x1.fddd70p-3f});
    st32(kCam + Camera::kEffectState, 2);
    put_floats(kLook, {0x1.28baf6p-1f, -0x1.089348p+2f, 0x1.b340a0p+0f, 1.0f});
    put_floats(kEye, {-0x1.409028p-1f, -0x1.cc9708p+1f, -0x1.e50906p+0f, 1.0f});
    EXPECT_EQ(call_this(CameraType10_ApplyTimedEffectMode2, kCam, kLook, kEye, kUp), 12);
    EXPECT_EQ(ldf32(kCam + Camera::kEffectElapsed), 3.0f);
    EXPECT_EQ(words_at(kEye, 4), k.first) << std::hex << k.cw;
    EXPECT_EQ(words_at(kLook, 4), k.second) << std::hex << k.cw;
  }
}

// ---- the chase step: target point A at the origin

class ChaseStepTest : public ChaseTest {
 protected:
  void SetUp() override {
    ChaseTest::SetUp();
    fake(guest_addr::CameraType10_ComputeFollowPoints, "Follow").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      GuestVec4{guest_data::CameraType10_TargetPoint}.store(target_point_);
      GuestVec4{guest_data::CameraType10_EyePoint}.store(eye_point_);
      GuestVec4{k.args[0]}.store(eye_point_);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(k.arg_f32(0))))));
    });
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      seg_ = {ldf32(k.esp + 20), ldf32(k.esp + 24), ldf32(k.esp + 28), ldf32(k.esp + 32)};
      stf32(ld32(k.esp + 36), 0.5f);
      g.fpush(123.0);
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    put_floats(kCam + CameraType11::kFollowRates, {0.04f, 0.0314159f, 0.0f, 0.0f});
    put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, 10.0f, 0.0f});
  }
  void step() { EXPECT_EQ(call_this(CameraType10_ChaseStep, kCam), 0); }
  std::array<float, 4> eye_point_{0.0f, 0.0f, 10.0f, 0.0f};
  std::array<float, 4> target_point_{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> seg_;
  FakeGuestFunction* cast_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
};

TEST_F(ChaseStepTest, EyeIsPulledInToTheFreeFractionAndLooksAlongTheDesiredLine) {
  step();
  EXPECT_EQ(seg_, (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{0.0f, 0.0f, 5.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{0.0f, 0.0f, 5.0f, 0.0f}));
  // Look along -z (from the eye point to the target point), 3 long: look-at (0, 0, 2).
  std::vector<float> look = floats_at(kCam + Camera::kLookAt, 4);
  EXPECT_NEAR(look[0], 0.0f, 1e-6);
  EXPECT_EQ(look[1], 0.0f);
  EXPECT_NEAR(look[2], 2.0f, 1e-6);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), look);
  EXPECT_EQ(print_->count(), 1u);
  EXPECT_NE(print_->call(0).args[0], kCam + Camera::kLookAt);
}

TEST_F(ChaseStepTest, YawMovesByAtMostTheLargestStep) {
  eye_point_ = {10.0f, 0.0f, 0.0f, 0.0f};  // a quarter turn away: 0.04 x pi/2 > 0.0314159
  step();
  double yaw = static_cast<double>(0.0314159f);
  EXPECT_NEAR(seg_[0], 10.0 * std::sin(yaw), 1e-5);
  EXPECT_NEAR(seg_[2], 10.0 * std::cos(yaw), 1e-5);
}

struct RadiusCase {
  float desired_z;
  float radius;
};

TEST_F(ChaseStepTest, RadiusChangeIsClampedBySign) {
  // rc = 10; 0.5 (rd - rc), at most 1.0 up and -2.0 down.
  for (const RadiusCase& k : {RadiusCase{11.0f, 10.5f}, RadiusCase{2.0f, 8.0f}, RadiusCase{20.0f, 11.0f}}) {
    put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, 10.0f, 0.0f});
    eye_point_ = {0.0f, 0.0f, k.desired_z, 0.0f};
    step();
    EXPECT_EQ(seg_[2], k.radius) << k.desired_z;
  }
}

TEST_F(ChaseStepTest, AnglesAndRadiusAreKeptIntoTheOffsetAndTheLookVector) {
  // The eased yaw, elevation and radius and the two look angles are no stored values: their sines,
  // cosines and products stay on the stack until the offset is pushed and the look-at stored.
  // Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, the arc tangents,
  // arc sines, sines and cosines of the C library (every angle below pi/4), the stores to floats.
  stf32(guest_data::Float_31FE38, 0.3f);
  put_floats(kCam + CameraType11::kFollowRates, {0.1f, 1.0f, 0.0f, 0.0f});
  for (const WordsCase& k : {WordsCase{0x037F, {0x405C9AB4, 0xBF55237E, 0x40EFE0C1, 0}, {0x40470E8D, 0xBEC219B5, 0x40CD0ED4, 0}},
                             WordsCase{0x007F, {0x405C9AB3, 0xBF55237E, 0x40EFE0C1, 0}, {0x40470E8C, 0xBEC219B6, 0x40CD0ED4, 0}}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kEyeGoal, {0x1.3bf3fap+0f, -0x1.c3a174p-1f, 0x1.09c018p+3f, 0.0f});
    put_floats(kCam + Camera::kCentre, {0x1.275022p+2f, -0x1.ad7c18p-1f, 0x1.b97efap+3f, 0.0f});
    eye_point_ = {0x1.4238e2p+0f, -0x1.027142p-1f, -0x1.f4f00ap+2f, 0.0f};
    step();
    std::vector<uint32_t> offset;
    for (float v : seg_) offset.push_back(bits(v));
    EXPECT_EQ(offset, k.first) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kCentre, 4), k.second) << std::hex << k.cw;
  }
}

// The offsets c = S - A and g = Y - A stay on the x87 stack into the radii. S = (0, 0, 1), A = (0,
// 0, -2^-24), Y = (0, 0, 2 + 2^-22), KR = 0.5, every angle 0: at 0x037F rc = 1 + 2^-24, rd = 2 +
// 2^-22 + 2^-24 and r = rc + (rd - rc) / 2 = 1.5 + 2^-23 + 2^-24, whose float (the offset's z, passed
// by value) rounds to even, 0x3FC00002; offsets rounded to floats give rc = 1 and r = 1.5 + 2^-23,
// 0x3FC00001, as every step at 24 bits does. Worked out with exact fractions.
TEST_F(ChaseStepTest, OffsetsFromTheTargetPointStayUnrounded) {
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    target_point_ = {0.0f, 0.0f, -0x1p-24f, 0.0f};
    eye_point_ = {0.0f, 0.0f, 0x1.000002p+1f, 0.0f};
    put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, 1.0f, 0.0f});
    step();
    ASSERT_EQ(seg_.size(), 4u);
    EXPECT_EQ(bits(seg_[2]), cw == 0x037F ? 0x3FC00002u : 0x3FC00001u) << std::hex << cw;
  }
}

// The offsets c and g and the look vectors l = (+692) - S and v = A - Y stay on the x87 stack
// into their lengths and the quotients handed to ClampedArcSin: c.y / |c|, g.y / |g|, l.y / |l| and
// v.y / |v|, in that order. The values are floats whose differences are not; the quotients were
// worked out with exact fractions, each x87 step rounded to 53 or 24 bits. Rounding the four
// vectors to floats changes each quotient at 0x037F (0x3E429919, 0x38D829A0, 0xAF031C51,
// 0xB8D829A0).
TEST_F(ChaseStepTest, OffsetsAndLookVectorsStayUnroundedIntoTheArcSines) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> quotients;
  } cases[] = {
      {0x037F, {0x3E429918u, 0x38D8299Fu, 0xAF031C52u, 0xB8D8299Fu}},
      {0x007F, {0x3E429919u, 0x38D829A0u, 0xAF031C52u, 0xB8D829A0u}},
  };
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::asin(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(k.arg_f32(0))))));
  });
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    arcsin.clear();
    put_floats(kCam + Camera::kEyeGoal, {3.0f, 0x1.000002p+0f, -0.3f, 0.0f});
    put_floats(kCam + Camera::kCentre, {-0.3f, 1.0f, -1000.0f, 0.0f});
    target_point_ = {-0x1.000002p+1f, 0x1.8p-23f, 1.0f, 0.0f};
    eye_point_ = {7.7f, 0.001f, 0x1.000002p+0f, 0.0f};
    step();
    ASSERT_EQ(arcsin.count(), 4u);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < 4; ++i) got.push_back(std::bit_cast<uint32_t>(arcsin.call(i).arg_f32(0)));
    EXPECT_EQ(got, k.quotients) << std::hex << k.cw;
  }
}

// ---- the update

class Type10UpdateTest : public ChaseStepTest {
 protected:
  void SetUp() override {
    ChaseStepTest::SetUp();
    st32(kCam + Camera::kTarget, kTarget);
    st32(kCam + Camera::kTuning, kTuning);
    st32(guest_data::CameraOwnerPtr, kOwner);
    put_words(guest_data::CameraType10_Defaults, {1, 2, 3, 4});
    fake(guest_addr::Item_GetFloat24, "GetFov").does([this](GuestContext& g, const FakeCall&) { g.fpush(fov_); });
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths");
    put_floats(kOwner + 104, {0.5f, 0.25f});
  }
  void update() {
    EXPECT_EQ(call_this(CameraType10_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float fov_ = 1.0f;
  FakeGuestFunction* set_fov_ = nullptr;
  FakeGuestFunction* maths_ = nullptr;
};

TEST_F(Type10UpdateTest, NormalFrameMarksTheFirstNodeChasesAndRunsTheViewMaths) {
  st32(kTarget + CameraType10::kTargetAttachments, kNode + 4);
  st8(kNode + 16, 0x80);
  st8(kNode + 126, 1);
  update();
  EXPECT_EQ(ld8(kNode + 16), 0x81u);
  EXPECT_EQ(ld8(kNode + 126), 0u);
  EXPECT_EQ(ld32(kCam + 996), 1u);
  EXPECT_EQ(ld32(kCam + 1008), 4u);
  EXPECT_EQ(floats_at(kTuning + 104, 2), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(call_log().front(), "GetFov");
  EXPECT_EQ(call_log().back(), "ViewMaths");
  EXPECT_EQ(cast_->count(), 1u);
}

TEST_F(Type10UpdateTest, EmptyOrMissingListMarksNothing) {
  st32(kTarget + CameraType10::kTargetAttachments, 0);
  update();
  st32(kTarget + CameraType10::kTargetAttachments, 4);  // a head whose node would be address 0
  update();
  st32(kCam + Camera::kTarget, 0);
  update();
  EXPECT_EQ(ld8(0), 0u);
  EXPECT_EQ(maths_->count(), 3u);
}

struct FovCase {
  float target;
  float want;
};

TEST_F(Type10UpdateTest, FieldOfViewChangeIsClamped) {
  const FovCase cases[] = {{1.1f, static_cast<float>(1.0 + static_cast<double>(static_cast<float>(0.25f * (1.1f - 1.0f))))},
                           {3.0f, static_cast<float>(1.0 + static_cast<double>(0.05f))},
                           {0.0f, static_cast<float>(1.0 + static_cast<double>(-0.04f))}};
  for (const FovCase& k : cases) {
    set_fov_->clear();
    stf32(kCam + Camera::kViewAngle, k.target);
    update();
    EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
    EXPECT_EQ(set_fov_->call(0).args[0], kOwner + 56);
    EXPECT_NEAR(set_fov_->call(0).arg_f32(1), k.want, 1e-7) << k.target;
  }
}

TEST_F(Type10UpdateTest, PlacementPutsTheEyeOnTheFollowPointAndLooksAlongTheYaw) {
  eye_point_ = {1.0f, 2.0f, 3.0f, 1.0f};
  st32(kCam + Camera::kFlags, Camera::kFlagCarryOver | 0x100);
  put_floats(kCam + Camera::kEyeGoal, {9.0f, 9.0f, 9.0f, 9.0f});  // ignored
  stf32(kCam + CameraType10::kPlacePitch, 0.0f);
  stf32(kCam + Camera::kHeading, std::numbers::pi_v<float> / 2);
  update();
  EXPECT_EQ(maths_->count(), 0u);
  EXPECT_EQ(cast_->count(), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x100u);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // Pitch 0, yaw pi/2: the look direction (-1, 0, 0).
  std::vector<float> look = floats_at(kCam + Camera::kLookAt, 4);
  EXPECT_NEAR(look[0], 0.0f, 1e-6);
  EXPECT_EQ(look[1], 2.0f);
  EXPECT_NEAR(look[2], 3.0f, 1e-6);
  EXPECT_EQ(look[3], 1.0f);
  EXPECT_EQ(print_->count(), 1u);
}

TEST_F(Type10UpdateTest, FieldOfViewChangeKeepsTheDifferenceAndTheScaledStep) {
  // v + 1/4 (target - v) with nothing stored before the argument. Expected bits from exact
  // fractions, each x87 step rounded to 53 or 24 bits, the argument stored as a float.
  stf32(guest_data::Float_315090, 0.5f);  // the step (about 0.13) within the limit
  fov_ = 0x1.d890bap-2f;
  stf32(kCam + Camera::kViewAngle, 0x1.ff269ep-1f);
  struct Case {
    uint16_t cw;
    uint32_t want;
  };
  for (const Case& k : {Case{0x037F, 0x3F187FF7}, Case{0x007F, 0x3F187FF6}}) {
    set_fov_->clear();
    c.g_fpu_cw = k.cw;
    update();
    EXPECT_EQ(set_fov_->call(0).args[1], k.want) << std::hex << k.cw;
  }
}

TEST_F(Type10UpdateTest, PlacementKeepsTheSinesAndCosinesIntoTheLookAt) {
  // The look direction from the stored pitch and yaw, each product and sum kept until the look-at
  // goal is stored; the look-at then moves by the kept difference, which at 0x037F puts it on the
  // goal exactly (a stored difference leaves it at 0xC114BC72, 0x3F523800, 0x3D7D6D80). Expected
  // bits from exact fractions, each x87 step rounded to 53 or 24 bits, sine and cosine of the C
  // library (angles below pi/4), the stores to floats.
  eye_point_ = {-0x1.31c5d2p+3f, 0x1.405564p-2f, 0x1.c41cf0p-1f, 1.0f};
  for (const WordsCase& k : {WordsCase{0x037F, {0xC114BC73, 0x3F523801, 0x3D7D6D76, 0x3F800000}, {0xC114BC73, 0x3F523801, 0x3D7D6D76, 0x3F800000}},
                             WordsCase{0x007F, {0xC114BC73, 0x3F523801, 0x3D7D6D80, 0x3F800000}, {0xC114BC72, 0x3F523800, 0x3D7D6D80, 0x3F800000}}}) {
    c.g_fpu_cw = k.cw;
    st32(kCam + Camera::kFlags, Camera::kFlagCarryOver);
    stf32(kCam + CameraType10::kPlacePitch, 0x1.110722p-1f);
    stf32(kCam + Camera::kHeading, -0x1.394e62p-2f);
    put_floats(kCam + Camera::kLookAt, {0x1.596878p+0f, 0x1.2a819cp+3f, 0x1.831522p+1f, 1.0f});
    update();
    EXPECT_EQ(words_at(kCam + Camera::kCentre, 4), k.first) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kLookAt, 4), k.second) << std::hex << k.cw;
  }
}

}  // namespace camera_type10_chase_test
