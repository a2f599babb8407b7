/*
 * Drives the type 4 camera's guest routines (init, look-at point, take-over and update) against
 * hand-built guest memory and checks the words they leave behind. The fixture lays out a camera,
 * its target, a tuning record and a reference object, and replaces the routines they call with
 * fakes that record arguments or do simple maths. An update turns target, offset and reference yaw
 * into an eye goal, shortens it by the segment cast, then moves the eye and look-at. Some state
 * carries from call to call, as the target offset shrinks at each look-at query and an update
 * clears the carry-over flag, so loops must set these again.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_type4_test {

// Guest addresses of the test objects, spaced far enough apart that the fields and fills used here
// do not overlap.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kRef = 0x530000;
constexpr uint32_t kRefScene = 0x531000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kOut = 0x570000;
constexpr uint32_t kPrev = 0x580000;

class CameraType4Test : public GuestTest {
 protected:
  // Restores the whole default scene, so a test may call it again between passes. It does not
  // touch fraction_, which keeps whatever the test last gave it.
  void SetUp() override {
    GuestTest::SetUp();
    // The routines read their constants from guest memory, so the expected numbers in the tests
    // hold only for these values. Changing 0.01, 0.2 or -0.2, for example, moves the results in
    // MarkerStepIsLimited.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_2F3018, {0.5f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::Float_315808, {0.2f});
    put_floats(guest_data::Float_31FCB0, {-0.2f});
    put_floats(guest_data::Float_2F1A40, {7.0f});
    put_floats(guest_data::Float_318244, {1.0f});
    put_floats(guest_data::Float_2FCE58, {1.0f});
    put_floats(guest_data::Float_2F61A0, {10.0f});
    put_floats(guest_data::Float_311510, {1.0f});
    put_floats(guest_data::FloatTenThousandth, {1e-4f});
    put_floats(guest_data::FollowEasingFactor, {0.25f});
    put_floats(guest_data::FloatQuarter, {0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-6f});
    put_floats(guest_data::BaseOverFrameRate, {0.1f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    // Gives each slot a distinct address, 16 bytes apart. The look-at slot is written after the
    // loop, which would otherwise overwrite it, so that a virtual call through it runs the real
    // routine.
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, 0x561000 + 16 * n);
    st32(kVtable + 4 * Camera::kSlotLookAtPoint, guest_addr::CameraType4_GetLookAtPoint);
    put_object(kCam, kVtable);
    st32(kCam + Camera::kTarget, kTarget);
    st32(kCam + Camera::kTuning, kOwner + 1008);
    put_floats(kTarget + CameraTarget::kPosition, {10, 0, 20, 0});
    put_floats(kTarget + CameraTarget::kYaw, {0.0f});
    // The reference's yaw is taken from its scene object, so a test turns the reference by writing
    // at kRefScene, not at kRef.
    st32(kRef + Camera::kSceneObject, kRefScene);
    put_floats(kRefScene + CameraTarget::kYaw, {0.0f});
    fake(guest_addr::Item_GetFloat24, "GetFloat24").returns_st0(1.0);
    marker_ = &fake(guest_addr::View_SetViewportFromIntRect, "Marker").pops(8);
    fake(guest_addr::Item_SetFloatPair104, "SetPair").pops(4);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kRef);
    // The vector is passed by value as four stack words after the out address, which puts the
    // angle at argument 5. A positive angle turns +z towards +x: (0, 0, 1) by pi/2 gives (1, 0,
    // 0).
    fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(5), x = k.arg_f32(1), y = k.arg_f32(2), z = k.arg_f32(3);
      put4(k.args[0], {static_cast<float>(x * std::cos(a) + z * std::sin(a)), static_cast<float>(y),
                       static_cast<float>(z * std::cos(a) - x * std::sin(a)), k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    // Same argument layout as the turn about y. A positive angle lowers a +z vector: (0, 0, d) by
    // p gives (0, -d sin p, d cos p), the form the easing test expects.
    fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(5), x = k.arg_f32(1), y = k.arg_f32(2), z = k.arg_f32(3);
      put4(k.args[0], {static_cast<float>(x), static_cast<float>(y * std::cos(a) - z * std::sin(a)),
                       static_cast<float>(z * std::cos(a) + y * std::sin(a)), k.arg_f32(4)});
      g.g_eax = k.args[0];
    });
    // Brings the angle into -pi to pi with both ends left as they are; 5pi/4 becomes -3pi/4.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      double a = k.arg_f32(0);
      while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
      while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
      g.fpush(a);
    });
    // Clamping first keeps a ratio that rounding pushed just past 1 from giving a NaN.
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(std::fmax(-1.0, std::fmin(1.0, k.arg_f32(0)))));
    });
    // Captures the fixture so that a test can choose the hit fraction just before its update.
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      // The fraction goes out through a pointer argument: 4 skips the return address and 32 the
      // eight words before it.
      stf32(ld32(k.esp + 4 + 32), fraction_);
      // The caller expects a floating-point result, so one value must be pushed to keep the x87
      // stack balanced.
      g.fpush(0.0);
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse");
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  // Static, so that the fakes' lambdas can use it without capturing the fixture.
  static void put4(uint32_t a, std::initializer_list<float> v) {
    uint32_t i = 0;
    for (float f : v) stf32(a + 4 * i++, f);
  }
  // Runs one update and checks its fixed outcome: no stack argument to pop, against 4 for the
  // routines that take one word, and EAX = 2 whether or not the camera could do its work.
  void update() {
    EXPECT_EQ(call_this(CameraType4_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  // How far along the segment the cast gets: 1 leaves the full eye offset, 0 means geometry at
  // once and pulls the goal onto the look-at point.
  float fraction_ = 1.0f;
  FakeGuestFunction *marker_, *find_, *cast_, *print_;
};

TEST_F(CameraType4Test, InitSetsTheDefaultsUnlessTheBaseStepRefuses) {
  auto& rt = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  // The pattern proves that the zeros checked below were written by the routine and not left over
  // from fresh memory.
  guest_fill(kCam + 556, 0x77, 200);
  EXPECT_EQ(call_this(CameraType4_Init, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.0f);
  EXPECT_EQ(ld32(kCam + Camera::kPolar), 0x3FC90FDBu);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 8.0f);
  EXPECT_EQ(ld32(kCam + Camera::kTarget), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kViewAngle), 0x3F860A92u);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(floats_at(kCam + Camera::kTypeVector, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(ldf32(kCam + Camera::kParam580), 0.5f);
  // Filled again for the refused run, where a surviving pattern shows that the defaults were not
  // set. EAX is 2 in both runs, so it does not tell them apart.
  guest_fill(kCam + 556, 0x77, 200);
  rt.returns(0);
  call_this(CameraType4_Init, kCam);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + Camera::kHeading), 0x77777777u);
}

TEST_F(CameraType4Test, LookAtPointAddsTheDecayingOffset) {
  put_floats(guest_data::GlobalViewOffset, {0, 1, 0, 0});
  put_floats(kCam + Camera::kTargetOffset, {4, 8, -2, 2});
  EXPECT_EQ(call_this(CameraType4_GetLookAtPoint, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  // Position + offset + view offset: 10 + 4 + 0, 0 + 8 + 1, 20 - 2 + 0, 0 + 2 + 0. The offset is
  // used whole and halved afterwards for the next call.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{14, 9, 18, 2}));
  EXPECT_EQ(floats_at(kCam + Camera::kTargetOffset, 4), (std::vector<float>{2, 4, -1, 1}));
  // Without a target the stored look-at comes back as it is: the view offset is not added and the
  // target offset does not decay.
  st32(kCam + Camera::kTarget, 0);
  put_floats(kCam + Camera::kLookAt, {1, 2, 3, 4});
  call_this(CameraType4_GetLookAtPoint, kCam, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kCam + Camera::kTargetOffset, 4), (std::vector<float>{2, 4, -1, 1}));
}

// The target's position + the offset stays on the x87 stack for the sum with the view offset:
// (-1.5742, -1.1935, 2.8668) + (0.0211, 0.0484, -0.4885) + (-0.017, 0.016, -0.096), worked out
// with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(CameraType4Test, LookAtPointBitExact) {
  put_floats(guest_data::GlobalViewOffset, {-0.017f, 0.016f, -0.096f, 0});
  put_floats(kTarget + CameraTarget::kPosition, {-1.5742f, -1.1935f, 2.8668f, 0});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> point;
  };
  // The control word selects the precision, 53 bits for the first row and 24 for the second. The
  // results differ by one unit in the last place, so they are compared as words.
  const Case cases[] = {{0x037F, {0xBFC8F90Au, 0xBF90865Au, 0x40121134u}},
                        {0x007F, {0xBFC8F909u, 0xBF908659u, 0x40121135u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Set on each pass because the call before has halved it.
    put_floats(kCam + Camera::kTargetOffset, {0.0211f, 0.0484f, -0.4885f, 0});
    EXPECT_EQ(call_this(CameraType4_GetLookAtPoint, kCam, kOut), 4);
    std::vector<uint32_t> got;
    for (float f : floats_at(kOut, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.point) << k.cw;
  }
}

TEST_F(CameraType4Test, TakeOverStartsWhereThePreviousCameraLooked) {
  auto& base = fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4);
  fake(guest_addr::Camera_TargetOffset, "TargetOffset").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put4(k.args[0], {3, 4, 5, 6});
    g.g_eax = k.args[0];
  });
  put_floats(guest_data::GlobalViewOffset, {1, 1, 1, 1});
  EXPECT_EQ(call_this(CameraType4_TakeOverFrom, kCam, kPrev), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"TakeOver", "TargetOffset"}));
  EXPECT_EQ(base.call(0).args[0], kPrev);
  // The previous camera's offset less the global one: (3, 4, 5, 6) - (1, 1, 1, 1). Without the
  // subtraction the look-at query would count the global offset twice and the view would jump.
  EXPECT_EQ(floats_at(kCam + Camera::kTargetOffset, 4), (std::vector<float>{2, 3, 4, 5}));
  // Then the look-at point is the previous camera's centre: target + offset + global offset.
  call_this(CameraType4_GetLookAtPoint, kCam, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{13, 4, 25, 6}));
}

TEST_F(CameraType4Test, UpdateWithoutTargetOrTuningDoesNothing) {
  for (uint32_t word : {Camera::kTarget, Camera::kTuning}) {
    // Rebuilds the scene so that just one of the two pointers is null in each pass.
    SetUp();
    st32(kCam + word, 0);
    guest_fill(kCam + Camera::kEye, 0x33, 64);
    update();
    EXPECT_TRUE(call_log().empty());
    EXPECT_EQ(ld32(kCam + Camera::kEye), 0x33333333u);
  }
}

TEST_F(CameraType4Test, CarryOverJumpsToTheDesiredView) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + CharacterObject::kPartnerSerial, 0x777);
  // Bit 0x4 requests the jump and is used up by the update; 0x100 is there to show that other bits
  // survive.
  st32(kCam + Camera::kFlags, 0x104);
  update();
  EXPECT_EQ(ld32(kCam + CameraType4::kReferenceId), 0x777u);
  EXPECT_EQ(find_->call(0).args[0], 0x777u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x100u);
  // Facing across the reference's x axis: behind and beside by -7.
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{3, 1, 13, 0}));
  // The jump puts the eye on the goal at once, with no easing.
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{3, 1, 13, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{10, 0, 20, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{10, 0, 20, 0}));
  // The view runs from (3, 1, 13) to (10, 0, 20), so x and z both differ by 7 and the heading is
  // pi/4.
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kHeading), std::numbers::pi_v<float> / 4);
  EXPECT_EQ(cast_->call(0).arg_f32(4), -7.0f);  // the cast runs along B
  EXPECT_EQ(marker_->call(0).ecx, kOwner + 1008);  // a this-call on the camera's tuning record
  EXPECT_EQ(marker_->call(0).args[0], kOwner + 56);
  EXPECT_EQ(call_log().back(), "ViewMaths");
}

TEST_F(CameraType4Test, ReferenceFacingTheTargetPutsTheEyeOnTheOtherSide) {
  put_floats(kRefScene + CameraTarget::kYaw, {-std::numbers::pi_v<float> / 2});  // G = (0,0,1)
  st32(kCam + Camera::kFlags, 0x4);
  update();
  // s = 7: (7, 1, -7) turned by the yaw -pi/2 is H = (7, 1, 7).
  auto v = floats_at(kCam + Camera::kEyeGoal, 4);
  // Compared with a tolerance since the cosine of a float -pi/2 is not exactly zero; at yaw 0 the
  // turn is exact and the test above can use equality.
  EXPECT_NEAR(v[0], 10 + 7, 1e-4);
  EXPECT_NEAR(v[1], 1, 1e-6);
  EXPECT_NEAR(v[2], 20 + 7, 1e-4);
}

TEST_F(CameraType4Test, GeometryAtOnceKeepsTheEyeGoalOnTheLookAt) {
  st32(kCam + Camera::kFlags, 0x4);
  fraction_ = 0.0f;
  update();
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{10, 0, 20, 0}));
  // The eye, put on E first, follows a quarter of the way to the goal.
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{4.75f, 0.75f, 14.75f, 0}));
}

TEST_F(CameraType4Test, LaterUpdatesEaseByTheirPerFrameLimits) {
  // Previous offset: 5 behind along -z; desired: (-7, 1, -7).
  put_floats(kCam + Camera::kEyeGoal, {10, 0, 15, 0});
  put_floats(kCam + Camera::kCentre, {10, 0, 20, 0});
  put_floats(kCam + Camera::kEye, {10, 0, 15, 0});
  put_floats(kCam + Camera::kLookAt, {10, 0, 20, 0});
  update();
  // May pass pi without wrapping, since only its sine and cosine are used.
  double h = std::numbers::pi + 0.1;  // from pi the short way to -3pi/4, 0.1 per frame
  // The wanted pitch is about -0.1007, so the limit only just takes effect.
  double p = -0.1;                     // towards -asin(1/sqrt(99)), 0.1 per frame
  double d = 6.0;                      // from 5 towards sqrt(99), 1 per frame
  auto v = floats_at(kCam + Camera::kEyeGoal, 4);
  // The vector (0, 0, d) pitched by p and then turned by h, added to the centre: about (9.40,
  // 0.60, 14.06).
  EXPECT_NEAR(v[0], 10 + d * std::cos(p) * std::sin(h), 2e-5);
  EXPECT_NEAR(v[1], 0 - d * std::sin(p), 2e-5);
  EXPECT_NEAR(v[2], 20 + d * std::cos(p) * std::cos(h), 2e-5);
}

// The view line v = look-at - eye and its unit vector stay on the x87 stack into the heading and
// the debug point q. Target (0.5, 0, 0.5), its offset (0x1.057a2p-1, 0, 0x1.a68ff4p-1), a carry-over
// and the cast meeting geometry at once: L = target + offset, E = target + (-7, 1, -7), the eye E
// + 0.25 (L - E) and the look-at L, whose differences are no floats. Worked out with exact
// fractions, each x87 step rounded to 53 or 24 bits, the C library's arc tangent and the stores to
// float. A v rounded to floats gives the heading 0x3F43CF92 and q.y 0xBE2C1914 at 0x037F.
TEST_F(CameraType4Test, ViewLineStaysUnroundedIntoTheHeadingAndTheDebugPoint) {
  struct Case {
    uint16_t cw;
    uint32_t heading;
    std::vector<uint32_t> q;
  } cases[] = {
      {0x037F, 0x3F43CF91u, {0x4011787Au, 0xBE2C1913u, 0x4028FD88u, 0}},
      {0x007F, 0x3F43CF92u, {0x4011787Bu, 0xBE2C1916u, 0x4028FD89u, 0}},
  };
  fraction_ = 0.0f;
  std::vector<uint32_t> q;
  // Copies the words behind the second argument while the call runs, as the memory may hold
  // something else once the update has returned.
  print_->does([&q](GuestContext&, const FakeCall& k) {
    q.clear();
    for (uint32_t i = 0; i < 4; ++i) q.push_back(ld32(k.args[1] + 4 * i));
  });
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The flag and the offset must be set on each pass: the update clears the first and halves the
    // second, and without the jump the eye would start from the last pass.
    st32(kCam + Camera::kFlags, 0x4);
    put_floats(kTarget + CameraTarget::kPosition, {0.5f, 0, 0.5f, 0});
    put_floats(kCam + Camera::kTargetOffset, {0x1.057a2p-1f, 0, 0x1.a68ff4p-1f, 0});
    update();
    EXPECT_EQ(ld32(kCam + Camera::kHeading), k.heading) << std::hex << k.cw;
    EXPECT_EQ(q, k.q) << std::hex << k.cw;
  }
}

TEST_F(CameraType4Test, MarkerStepIsLimited) {
  struct Row {
    float angle;
    float want;
  };
  // Tuning value 1.0; step 0.01 (angle - 1) limited to 0.2 / -0.2.
  for (Row r : {Row{11.0f, 1.1f}, Row{41.0f, 1.2f}, Row{-39.0f, 0.8f}}) {
    put_floats(kCam + Camera::kViewAngle, {r.angle});
    // Drops the earlier rows' calls so that call(0) is the one made for this row.
    marker_->clear();
    update();
    EXPECT_FLOAT_EQ(marker_->call(0).arg_f32(1), r.want);
  }
}

}  // namespace camera_type4_test
