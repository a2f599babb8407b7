#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_orbit_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kDesired = 0x510010;
constexpr uint32_t kPoint = 0x510020;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kScene = 0x530000;

class OrbitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2FCE58, 0.5f);
    stf32(guest_data::Float_315090, 0.1f);
    stf32(guest_data::Float_31FCB4, -0.1f);
    stf32(guest_data::Float_2F0AA4, 1.0f);
    stf32(guest_data::Float_2FF594, -1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2FD964, 1.0f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatEighth, 0.25f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    cast_ = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      seg_w_ = ldf32(k.esp + 32);
      stf32(ld32(k.esp + 36), free_);
      g.fpush(0.0);
    });
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
    put_floats(kPoint, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  std::vector<float> orbit(uint32_t probe) {
    EXPECT_EQ(call_this(Camera_OrbitStep, kCam, kOut, kDesired, kPoint, probe), 16);
    EXPECT_EQ(c.g_eax, kOut);
    return floats_at(kOut, 4);
  }
  FakeGuestFunction* cast_ = nullptr;
  float free_ = 1.0f;
  float seg_w_ = -1.0f;
};

TEST_F(OrbitTest, DesiredEqualToTheEyeKeepsTheOrbit) {
  put_floats(kDesired, {0.0f, 0.0f, 10.0f, 0.0f});
  EXPECT_EQ(orbit(0), (std::vector<float>{0.0f, 0.0f, 10.0f, 0.0f}));
  EXPECT_EQ(cast_->count(), 0u);
}

TEST_F(OrbitTest, HeadingAndDistanceStepsAreLimited) {
  put_floats(kDesired, {20.0f, 0.0f, 0.0f, 0.0f});  // a quarter turn and 10 farther away
  std::vector<float> out = orbit(0);
  // Heading 0.1 (limit), distance 10 + 1 (limit).
  EXPECT_NEAR(out[0], 11.0 * std::sin(0.1), 1e-5);
  EXPECT_NEAR(out[2], 11.0 * std::cos(0.1), 1e-5);
  EXPECT_NEAR(out[1], 0.0f, 1e-6);
}

TEST_F(OrbitTest, PitchMovesTowardsTheDesiredElevation) {
  put_floats(kDesired, {0.0f, 10.0f, 0.0f, 0.0f});  // straight above: elevation pi/2
  std::vector<float> out = orbit(0);
  EXPECT_NEAR(out[1], 10.0 * std::sin(0.1), 1e-5);
  EXPECT_NEAR(out[2], 10.0 * std::cos(0.1), 1e-5);
}

// The arctangents, square roots, sines and cosines are the float routines: their results are
// floats; the sums and products around them stay on the x87 stack. Expected bits from a separate
// model of the step (exact fractions rounded to float64 or float32 per operation; the fakes' own
// values; all angles below pi/4).
TEST_F(OrbitTest, OffsetIsBitExactAtBothPrecisions) {
  struct Row {
    uint32_t cw;
    std::vector<uint32_t> want;
  };
  for (const Row& r : {Row{0x037F, {0x3DCEDB7E, 0x3E4EA2FC, 0x411E99E2, 0}},
                       Row{0x007F, {0x3DCEDB82, 0x3E4EA2FB, 0x411E99E2, 0}}}) {
    SCOPED_TRACE(r.cw);
    c.g_fpu_cw = r.cw;
    put_floats(kPoint, {-0.23f, 0.31f, 0.19f, 0.0f});
    put_floats(kDesired, {0.2f, 0.4f, 9.82f, 0.0f});
    orbit(0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), r.want[i]) << "lane " << i;
  }
}

struct ProbeCase {
  float free;
  float min_sq;
  float z;
};

TEST_F(OrbitTest, ProbeShortensTheOffsetUnlessTooShort) {
  put_floats(kDesired, {0.0f, 0.0f, 10.0f, 0.0f});
  const ProbeCase cases[] = {{0.25f, 1.0f, 2.5f}, {0.25f, 100.0f, 10.0f}, {0.75f, 1000.0f, 7.5f}, {0.05f, 1.0f, 10.0f}};
  for (const ProbeCase& k : cases) {
    free_ = k.free;
    stf32(guest_data::Float_2FD964, k.min_sq);
    std::vector<float> out = orbit(0x100u | 1u);
    EXPECT_EQ(out[2], k.z) << k.free << " " << k.min_sq;
    EXPECT_EQ(seg_w_, 0.0f);
  }
  // A probe byte of 0 in a dirty slot is off.
  cast_->clear();
  orbit(0x100u);
  EXPECT_EQ(cast_->count(), 0u);
}

TEST_F(OrbitTest, LookAtEasesTowardsThePoint) {
  put_floats(kDesired, {0.0f, 0.0f, 10.0f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {4.0f, 0.0f, 0.0f, 2.0f});
  orbit(0);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f}));
}

// ---- type 15

class Type15Test : public OrbitTest {
 protected:
  void SetUp() override {
    OrbitTest::SetUp();
    stf32(kCam + CameraType15::kLeash, 15.0f);
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse").returns(0);
    fake(guest_addr::CameraViewMaths, "ViewMaths");
    st32(kCam + Camera::kTarget, kObj);
    put_floats(kObj + CameraTarget::kPosition, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  virtual void run() { EXPECT_EQ(call_this(CameraType15_Update, kCam), 0); }
  void update() {
    run();
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction* print_ = nullptr;
};

TEST_F(Type15Test, SetUpWritesTheDefaults) {
  guest_fill(kCam, 0x5A, CameraType15::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType15_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 560), 0x3F9C61AAu);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  EXPECT_EQ(ldf32(kCam + 996), 15.0f);
  for (uint32_t off : {564u, 900u, 904u, 916u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kScene + 384), 1u);
  EXPECT_EQ(ld32(kCam + 676), 0x5A5A5A5Au);
}

TEST_F(Type15Test, InsideTheLeashTheEyeIsTheHeldEye) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 15.0f, 0.0f});  // on the sphere: inside
  put_floats(kCam + Camera::kEyeGoal, {3.0f, 0.0f, 4.0f, 0.0f});
  put_floats(kObj + CameraTarget::kPosition, {0.0f, 0.0f, 0.0f, 1.0f});
  update();
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(-3.0, -4.0)));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Print", "ReturnFalse", "ViewMaths"}));
  // Without an object the held look-at stands.
  st32(kCam + Camera::kTarget, 0);
  update();
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(Type15Test, OrbitRequestSwingsTheHeldEye) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 5.0f, 0.0f});
  st32(kCam + Camera::kFlags, CameraType15::kFlagOrbitRequest);
  std::vector<float> point;
  auto& step = fake(guest_addr::Camera_OrbitStep, "Orbit").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    point = floats_at(k.args[2], 4);
    GuestVec4{k.args[0]}.store({1.0f, 2.0f, 3.0f, 0.0f});
    GuestVec4{g.g_ecx + Camera::kLookAt}.store({5.0f, 5.0f, 5.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  update();
  EXPECT_EQ(step.call(0).args[1], kCam + 724);
  EXPECT_EQ(step.call(0).args[3], 1u);
  EXPECT_EQ(point, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{5.0f, 5.0f, 5.0f, 0.0f}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), CameraType15::kFlagOrbitRequest);  // still pending
}

TEST_F(Type15Test, OutsideTheLeashTheHeldEyeClosesInAndTheRequestDrops) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 20.0f, 0.0f});
  put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, 20.0f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {4.0f, 0.0f, 0.0f, 0.0f});
  st32(kCam + Camera::kFlags, CameraType15::kFlagOrbitRequest | 1u);
  update();
  // The leash point is (0, 0, 15): the held eye closes half the gap; the look-at a quarter.
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{0.0f, 0.0f, 17.5f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{0.0f, 0.0f, 17.5f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 1u);
}

// d = eye - T is not stored: the eye at z 15 and T at z -2^-24 are 15 + 2^-24 apart, beyond the
// leash 15 at 0x037F (the held eye closes in half way from 20 to the leash point, 17.5); rounded to
// 24 bits the distance is 15, inside the leash at 0x007F, and the eye is the held eye 20.
TEST_F(Type15Test, TheLeashTestTakesTheDifferenceUnstored) {
  struct Case {
    uint16_t cw;
    float eye_z;
  };
  for (const Case& k : {Case{0x037F, 17.5f}, Case{0x007F, 20.0f}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kObj + CameraTarget::kPosition, {0.0f, 0.0f, -0x1.0p-24f, 0.0f});
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 15.0f, 0.0f});
    put_floats(kCam + Camera::kEyeGoal, {0.0f, 0.0f, 20.0f, 0.0f});
    update();
    EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{0.0f, 0.0f, k.eye_z, 0.0f}))
        << std::hex << k.cw;
  }
}

// ---- type 12: framed object at (0, 0, 10) raised 1, framed point at the origin raised 1

class Type12Test : public Type15Test {
 protected:
  void SetUp() override {
    Type15Test::SetUp();
    st32(kCam + CameraType12::kObjectId, 0x44000007);
    put_floats(kCam + CameraType12::kObjectHeight, {1.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kObj + CameraTarget::kPosition, {0.0f, 0.0f, 10.0f, 1.0f});
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x580000);
    st32(0x580000 + 4, kObj);
  }
  void run() override { EXPECT_EQ(call_this(CameraType12_Update, kCam), 0); }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(Type12Test, SetUpLikeTypeFifteenWithoutTheLeash) {
  guest_fill(kCam, 0x5A, CameraType12::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType12_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 560), 0x3F9C61AAu);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  for (uint32_t off : {564u, 900u, 904u, 916u, 724u, 736u, 644u, 672u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kCam + 996), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kScene + 384), 1u);
}

TEST_F(Type12Test, ConfigureStoresTheFramingAndKeepsTheLinkedObjectsId) {
  st32(kScene + 8, 0x44000009);
  auto& link = fake(guest_addr::SceneObject_GetLink324, "Link").returns(kScene);
  EXPECT_EQ(call_this(CameraType12_Configure, kCam, 0x590000u, 0x5A0000u, 1.5f, 2.5f, 6.0f, 0.5f, 1.0f, 2.0f, 3.0f,
                      4.0f),
            40);
  EXPECT_EQ(c.g_eax, kScene);
  EXPECT_EQ(link.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(ld32(kCam + 900), 0x590000u);
  EXPECT_EQ(ld32(kCam + 1000), 0x5A0000u);
  EXPECT_EQ(ld32(kCam + 996), 0x44000009u);
  EXPECT_EQ(floats_at(kCam + 1004, 8), (std::vector<float>{2.5f, 1.5f, 6.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(Type12Test, AngleZeroPutsTheDesiredEyeOnThePointsSide) {
  // Aim point (0, 1, 5) halfway; the desired eye 4 back towards the point: (0, 1, 1). The eye
  // starts there, so the orbit keeps it.
  put_floats(kCam + Camera::kEye, {0.0f, 1.0f, 1.0f, 0.0f});
  free_ = 1.0f;
  update();
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x44000007u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kCam + CameraType12::kObjectScene), kObj);
  std::vector<float> eye = floats_at(kCam + Camera::kEye, 4);
  EXPECT_NEAR(eye[0], 0.0f, 1e-5);
  EXPECT_NEAR(eye[1], 1.0f, 1e-5);
  EXPECT_NEAR(eye[2], 1.0f, 1e-5);
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), eye);
  EXPECT_EQ(cast_->count(), 1u);  // the probe is always on
  // The look-at eases half way from the origin to the aim point.
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{0.0f, 0.5f, 2.5f, 0.5f}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.0f);
}

// The raised points, their difference, its direction and the desired eye stay on the x87 stack;
// the aim point is stored. Floats whose differences are not: the arc sines' arguments u.y / |u|
// and v.y / |v| of the orbit step (u = eye - M, v = B - M) and the look-at eased half way to M.
// Worked out with exact fractions, each x87 step rounded to 53 or 24 bits; kept values rounded to
// floats give 0x3E26A8AD, 0x3E508346, and the look-at's x and z 0xBEE53695 and 0x400E6CB3 at 0x037F.
TEST_F(Type12Test, FramingVectorsStayUnrounded) {
  struct Case {
    uint16_t cw;
    uint32_t arg_u, arg_v;
    std::vector<uint32_t> look;
  } cases[] = {
      {0x037F, 0x3E26A8AEu, 0x3E508348u, {0xBEE53694u, 0x3E52E9C0u, 0x400E6CB2u, 0x3F000000u}},
      {0x007F, 0x3E26A8ADu, 0x3E508346u, {0xBEE53695u, 0x3E52E9C0u, 0x400E6CB3u, 0x3F000000u}},
  };
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
  });
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    arcsin.clear();
    put_floats(kObj + CameraTarget::kPosition, {-0x1.956e1ep+0f, -0x1.30c4bcp+1f, 0x1.1ebd18p+3f, 1.0f});
    put_floats(kCam + CameraType12::kObjectHeight, {0x1.d817e4p+0f, 0x1.9ef0a6p+0f, 0x1.43e1b2p+2f, 0.0f,
                                                    -0x1.a7f856p-3f, -0x1.0a5548p-2f, -0x1.e3b32ap-5f, 1.0f});
    put_floats(kCam + Camera::kEye, {0.0f, 1.0f, 1.0f, 0.0f});
    put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 0.0f});
    update();
    ASSERT_EQ(arcsin.count(), 2u);
    EXPECT_EQ(arcsin.call(0).args[0], k.arg_u) << std::hex << k.cw;
    EXPECT_EQ(arcsin.call(1).args[0], k.arg_v) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kLookAt, 4), k.look) << std::hex << k.cw;
  }
}

TEST_F(Type12Test, NothingRegisteredKeepsTheView) {
  find_->returns(0);
  put_floats(kCam + Camera::kEye, {7.0f, 7.0f, 7.0f, 7.0f});
  update();
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{7.0f, 7.0f, 7.0f, 7.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Print", "ReturnFalse", "ViewMaths"}));
}

}  // namespace camera_orbit_test
