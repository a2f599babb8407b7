/*
 * Runs the camera type 16 routines against guest memory filled by hand, with the engine calls they
 * make replaced by fakes that log calls and supply results. The base fixture plants the constants
 * and one object, and the tests then check set-up, the follow points and a single easing step in
 * turn. A derived fixture adds the fakes needed for a whole update and lets the ease land on its
 * goal at once, so the snapping and easing paths are told apart by the call log. Fields are often
 * checked by raw offset, which pins the memory layout as well as the values.
 */
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type16_test {

// Made-up guest addresses for the blocks the routines reach through pointers. They lie 0x10000
// bytes apart, while the camera offsets checked here go up to 1008, so one block's fields do not
// run into the next.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kTuning = 0x540000;
constexpr uint32_t kOwner = 0x550000;

class CameraType16Test : public GuestTest {
 protected:
  // The constants are picked for easy sums: a rise of 5, a push of 4 and a quarter of the angle
  // gap per update. The two step limits differ in size, 0.05 up and 0.04 down, so a mix-up of the
  // two would show.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_30C754, 4.0f);
    stf32(guest_data::Float_2F7768, 0.25f);
    stf32(guest_data::Float_315090, 0.05f);
    stf32(guest_data::Float_31FCB4, -0.04f);
    stf32(guest_data::NormaliseMinLength, 1e-4f);
    put_words(guest_data::CameraType16_StartWords, {0x11, 0x22, 0x33, 0x44});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kTuning, kTuning);
    put_floats(kTarget + CameraTarget::kPosition, {10.0f, 2.0f, -3.0f, 1.0f});
    stf32(kTarget + CameraTarget::kYaw, 0.0f);
  }
};

TEST_F(CameraType16Test, SetUpWritesTheDefaults) {
  // The 0x5A pattern makes a word that set-up skips stand out from one it sets to zero.
  guest_fill(kCam, 0x5A, CameraType16::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType16_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 564), 0u);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  for (uint32_t off : {900u, 904u, 916u, 920u, 924u, 928u, 936u, 940u, 944u, 948u, 820u, 824u, 828u, 832u})
    EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // This word sits between two cleared runs, so a fill that is one word too long would fail here.
  EXPECT_EQ(ld32(kCam + 932), 0x5A5A5A5Au);
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  // Both blocks must hold the same four words, since the second is written first and then copied
  // to the first.
  for (uint32_t base : {756u, 772u}) {
    EXPECT_EQ(ld32(kCam + base), 0x3D23D70Au);
    EXPECT_EQ(ld32(kCam + base + 4), 0x3D00ADFDu);
    EXPECT_EQ(ld32(kCam + base + 8), 0u);
    EXPECT_EQ(ld32(kCam + base + 12), 0u);
  }
  EXPECT_EQ(ld32(kCam + 996), 0x11u);
  EXPECT_EQ(ld32(kCam + 1008), 0x44u);
  EXPECT_EQ(ld32(kScene + 384), 2u);
  EXPECT_EQ(ld32(kCam + 676), 0x5A5A5A5Au);  // the smoothed vectors stay
}

// A zero from the faked base call must leave the pattern in place, while eax still reports 2.
TEST_F(CameraType16Test, SetUpRefusedByTheBaseWritesNothing) {
  guest_fill(kCam, 0x5A, CameraType16::kSize);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(0);
  EXPECT_EQ(call_this(CameraType16_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 560), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kCam + 996), 0x5A5A5A5Au);
}

TEST_F(CameraType16Test, FollowPointsWithoutObject) {
  stf32(kCam + Camera::kHeading, 0.75f);
  // The nines show that the zeros checked below were written by the call and were not there
  // before.
  put_floats(guest_data::CameraType16_TargetPoint, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(CameraType16_ComputeFollowPoints, kCam, kOut), 4);
  EXPECT_EQ(floats_at(guest_data::CameraType16_TargetPoint, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(guest_data::CameraType16_EyePoint, 4), (std::vector<float>{0.0f, 5.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 5.0f, 0.0f, 0.0f}));
  // With no object there is no yaw to take over, so the old heading must survive.
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.75f);
}

TEST_F(CameraType16Test, FollowPointsRaiseAndPushAlongTheYaw) {
  st32(kCam + Camera::kTarget, kTarget);
  struct Case { float yaw; float x; float z; };
  const float half_pi = static_cast<float>(std::numbers::pi / 2);
  // With the object at (10, 2, -3) and a push of 4, yaw 0 moves z from -3 to 1, and a quarter turn
  // moves x from 10 to 14. The float nearest to half pi has a cosine that is not quite zero, hence
  // the tolerance on x and z.
  for (const Case& k : {Case{0.0f, 10.0f, 1.0f}, Case{half_pi, 14.0f, -3.0f}}) {
    stf32(kTarget + CameraTarget::kYaw, k.yaw);
    call_this(CameraType16_ComputeFollowPoints, kCam, kOut);
    EXPECT_EQ(floats_at(guest_data::CameraType16_TargetPoint, 4), (std::vector<float>{10.0f, 2.0f, -3.0f, 1.0f}));
    std::vector<float> eye = floats_at(guest_data::CameraType16_EyePoint, 4);
    EXPECT_NEAR(eye[0], k.x, 1e-5);
    // The height is exact because 2 + 5 involves no sine or cosine.
    EXPECT_EQ(eye[1], 7.0f);
    EXPECT_NEAR(eye[2], k.z, 1e-5);
    EXPECT_EQ(eye[3], 1.0f);
    EXPECT_EQ(floats_at(kOut, 4), eye);
    EXPECT_EQ(ldf32(kCam + Camera::kHeading), k.yaw);
  }
}

TEST_F(CameraType16Test, FollowPointsKeepTheSineAndCosineProducts) {
  // x + sin(a) 2.5 and z + cos(a) 2.5: FSIN and FCOS unrounded, each product kept until the sum is
  // stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, sine and
  // cosine of the C library (|a| below pi/4), the stores to floats.
  stf32(guest_data::Float_30C754, 2.5f);
  st32(kCam + Camera::kTarget, kTarget);
  stf32(kTarget + CameraTarget::kYaw, -0x1.a8a074p-2f);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // Control word 0x007F rounds each step to 24 bits. That shifts x by one unit in the last place
  // and z by two against 0x037F, so the test fails if the control word is ignored.
  for (const Case& k : {Case{0x037F, 0x410FE263, 0xBF363DDA}, Case{0x007F, 0x410FE262, 0xBF363DDC}}) {
    c.g_fpu_cw = k.cw;
    call_this(CameraType16_ComputeFollowPoints, kCam, kOut);
    EXPECT_EQ(words_at(kOut, 4), (std::vector<uint32_t>{k.x, bits(7.0f), k.z, bits(1.0f)})) << std::hex << k.cw;
  }
}

TEST_F(CameraType16Test, FollowStepEasesBothVectorsAndFacesFromEyeToLookAt) {
  st32(kCam + Camera::kTarget, kTarget);
  // A yaw of 1 goes into the heading first, so the final check proves that the step overwrites it.
  stf32(kTarget + CameraTarget::kYaw, 1.0f);
  std::vector<std::vector<uint32_t>> eases;
  // The ease answers a fixed point per call: the look-at (3, 0, 4), then the eye (0, 0, 0).
  int n = 0;
  auto& ease = fake(guest_addr::VectorGeometryQueryA, "Ease").does([&](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store(n++ == 0 ? std::array<float, 4>{3.0f, 0.0f, 4.0f, 0.0f}
                                        : std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  // The callee removes its three four-byte arguments from the stack, 12 bytes in all.
  auto& print = fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  put_floats(kCam + Camera::kTypeVector, {0.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(CameraType16_FollowStep, kCam), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ease", "Ease", "Print"}));
  // Offset 692 holds the smoothed look-at and 676 the smoothed eye. Each is passed as the point to
  // start from, with the matching shared point as its goal.
  EXPECT_EQ(ease.call(0).args[1], kCam + 692);
  EXPECT_EQ(ease.call(0).args[2], guest_data::CameraType16_TargetPoint);
  EXPECT_EQ(ease.call(0).arg_f32(3), 30.0f);
  EXPECT_EQ(ease.call(0).arg_f32(4), 0.1f);
  EXPECT_EQ(ease.call(1).args[1], kCam + 676);
  EXPECT_EQ(ease.call(1).args[2], guest_data::CameraType16_EyePoint);
  EXPECT_EQ(ease.call(1).arg_f32(3), 20.0f);
  EXPECT_EQ(floats_at(kCam + 692, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 660, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 644, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // atan2(3, 4) replaces the object's yaw.
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(3.0, 4.0)));
  const FakeCall& p = print.call(0);
  EXPECT_EQ(p.ecx, kCam);
  EXPECT_EQ(floats_at(p.args[0], 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(p.args[1], 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(p.args[2], 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_NE(p.args[0], kCam + 660);  // copies, not the fields
}

// The eased points' differences go into the heading's arc tangent unrounded: the inputs of the
// type 5 case (0x3E413290 at 0x037F, 0x3E41328F at 0x007F and from rounded differences), and
// beyond the float range a dz of 2 FLT_MAX, whose heading is atan 0.5 at both control words
// (0 from an infinite float). Worked out with exact fractions and the C library's arc tangent.
TEST_F(CameraType16Test, FollowStepHeadingTakesTheDifferencesUnrounded) {
  struct Case {
    uint16_t cw;
    std::array<float, 4> look, eye;
    uint32_t heading;
  } cases[] = {
      {0x037F, {-0x1.64ccfcp-10f, 0, 0x1.f30b82p-1f, 0}, {-0x1.99a216p+4f, 0, -0x1.0a345cp+7f, 0}, 0x3E413290u},
      {0x007F, {-0x1.64ccfcp-10f, 0, 0x1.f30b82p-1f, 0}, {-0x1.99a216p+4f, 0, -0x1.0a345cp+7f, 0}, 0x3E41328Fu},
      {0x037F, {FLT_MAX, 0, FLT_MAX, 0}, {0, 0, -FLT_MAX, 0}, 0x3EED6338u},
      {0x007F, {FLT_MAX, 0, FLT_MAX, 0}, {0, 0, -FLT_MAX, 0}, 0x3EED6338u},
  };
  fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The counter and the fake are set up afresh for each case, so the first ease gives this
    // case's look-at and the second its eye.
    int n = 0;
    fake(guest_addr::VectorGeometryQueryA, "Ease").does([&](GuestContext& g, const FakeCall& f) {
      GuestVec4{f.args[0]}.store(n++ == 0 ? k.look : k.eye);
      g.g_eax = f.args[0];
    });
    EXPECT_EQ(call_this(CameraType16_FollowStep, kCam), 0);
    EXPECT_EQ(ld32(kCam + Camera::kHeading), k.heading) << std::hex << k.cw << " " << k.look[0];
  }
}

// Fixture for whole updates. The fakes stand in for the angle getter and setter, the two prints,
// the ease and the view maths, and the pointers let a test inspect the calls after the update.
class CameraType16UpdateTest : public CameraType16Test {
 protected:
  void SetUp() override {
    CameraType16Test::SetUp();
    // The real getter's result is read from the x87 stack, so the fake pushes fov_ there. It reads
    // the member at call time, which lets a test change the angle between updates.
    fake(guest_addr::Item_GetFloat24, "GetFov").does([this](GuestContext& g, const FakeCall&) { g.fpush(fov_); });
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    printf_ = &fake(guest_addr::Debug_Printf, "Printf");
    step_print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    // Copies the goal straight to the result, so one easing step arrives and the outcome does not
    // depend on the real easing formula.
    ease_ = &fake(guest_addr::VectorGeometryQueryA, "Ease").does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.copy_from(GuestVec4{k.args[2]});
      g.g_eax = k.args[0];
    });
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths");
    put_floats(kOwner + 104, {1.5f, -2.5f});
    st32(kCam + Camera::kTarget, kTarget);
  }
  void update() {
    EXPECT_EQ(call_this(CameraType16_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  float fov_ = 1.0f;
  FakeGuestFunction* set_fov_ = nullptr;
  FakeGuestFunction* printf_ = nullptr;
  FakeGuestFunction* step_print_ = nullptr;
  FakeGuestFunction* ease_ = nullptr;
  FakeGuestFunction* maths_ = nullptr;
};

TEST_F(CameraType16UpdateTest, UnsetViewSnapsToTheFollowPoints) {
  // An unrelated bit is set beforehand to show that the snap clears its own flag and nothing else.
  st32(kCam + Camera::kFlags, 0x10);
  update();
  // No ease and no view maths in the log: this is the snapping path.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetFov", "SetFov", "Print"}));
  EXPECT_EQ(floats_at(kCam + 660, 4), (std::vector<float>{10.0f, 2.0f, -3.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + 692, 4), (std::vector<float>{10.0f, 2.0f, -3.0f, 1.0f}));
  // The eye is the object's position raised by 5 and pushed 4 along z at yaw 0: (10, 2 + 5, -3 +
  // 4, 1).
  EXPECT_EQ(floats_at(kCam + 644, 4), (std::vector<float>{10.0f, 7.0f, 1.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + 676, 4), (std::vector<float>{10.0f, 7.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x10u);
  EXPECT_EQ(ld32(kCam + 996), 0x11u);
}

TEST_F(CameraType16UpdateTest, SetViewEasesAndRunsTheViewMaths) {
  // Only the smoothed look-at is unset: no snap.
  put_floats(kCam + 676, {0.0f, 0.0f, 1.0f, 0.0f});
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetFov", "SetFov", "Ease", "Ease", "Print", "ViewMaths"}));
  EXPECT_EQ(maths_->call(0).ecx, kCam);
  clear_calls();
  st32(kCam + Camera::kFlags, Camera::kFlagCarryOver);  // a set flag snaps whatever the vectors
  // The eye is well away from zero, so the flag is the sole cause of the snap.
  put_floats(kCam + 676, {5.0f, 0.0f, 0.0f, 0.0f});
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetFov", "SetFov", "Print"}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
}

// The target goes into the camera's view angle, the current value comes from the faked getter, and
// want is the angle expected at the setter.
struct FovCase {
  float target;
  float current;
  float want;
};

TEST_F(CameraType16UpdateTest, FieldOfViewEasesWithAClampedChange) {
  put_floats(kCam + 676, {0.0f, 0.0f, 1.0f, 0.0f});
  // A gap of 0.1 gives a step of 0.025, which is within the limits. Gaps of 1 and -1 give steps of
  // 0.25 and -0.25, which are cut to 0.05 and -0.04, for angles of 1.05 and 0.96.
  const FovCase cases[] = {
      {1.1f, 1.0f, static_cast<float>(1.0 + static_cast<double>(static_cast<float>((1.1f - 1.0f) * 0.25f)))},
      {2.0f, 1.0f, static_cast<float>(1.0 + static_cast<double>(0.05f))},
      {0.0f, 1.0f, static_cast<float>(1.0 + static_cast<double>(-0.04f))},
  };
  for (const FovCase& k : cases) {
    // The count restarts for each case, because the check below expects exactly one call.
    set_fov_->clear();
    stf32(kCam + Camera::kViewAngle, k.target);
    fov_ = k.current;
    update();
    ASSERT_EQ(set_fov_->count(), 1u);
    EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
    EXPECT_EQ(set_fov_->call(0).args[0], kOwner + 56);
    EXPECT_NEAR(set_fov_->call(0).arg_f32(1), k.want, 1e-7) << k.target;
  }
}

TEST_F(CameraType16UpdateTest, ViewportPairIsEchoedAndPrintedUnderItsFlag) {
  put_floats(kCam + 676, {0.0f, 0.0f, 1.0f, 0.0f});
  // The flag byte has not been set yet, so the pair must be copied to the tuning block without
  // being printed.
  update();
  EXPECT_EQ(printf_->count(), 0u);
  EXPECT_EQ(floats_at(kTuning + 104, 2), (std::vector<float>{1.5f, -2.5f}));
  st8(kTuning + 100, 0x40);
  std::vector<double> printed;
  printf_->does([&](GuestContext&, const FakeCall& k) {
    // At entry the return address is at esp and the two four-byte arguments at +4 and +8, so the
    // floats, widened to eight-byte doubles, start at +12 and +20.
    printed = {ldf64(k.esp + 12), ldf64(k.esp + 20)};
  });
  update();
  ASSERT_EQ(printf_->count(), 1u);
  const FakeCall& p = printf_->call(0);
  EXPECT_EQ(p.args[0], kTuning);
  EXPECT_EQ(p.args[1], guest_data::TextDebugCentreFormat);
  EXPECT_EQ(printed, (std::vector<double>{1.5, -2.5}));
}

}  // namespace camera_type16_test
