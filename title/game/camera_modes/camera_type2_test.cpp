/*
 * Checks camera type 2 by seeding guest memory, running its routines and reading back the camera.
 * The fixture supplies the float constants, a pad, a settings block and a target, and fakes the
 * orbit, print and view routines that the update calls. Most update tests go through polar_after,
 * which runs one whole update and returns the new polar angle. That angle stays in the camera, so
 * a second call continues from the first unless the test writes it again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type2_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kPad = 0x530000;
constexpr uint32_t kSettings = 0x540000;

// Fixture with a camera that already has a target, so an update runs in full unless a test clears
// it.
class CameraType2Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatOneAndHalf, {1.5f});
    put_floats(guest_data::Float_2F7768, {0.1f});
    // The two limits differ a little from the values the update stores in their place, so a test
    // can tell a threshold from its replacement.
    put_floats(guest_data::Float_320978, {2.8f});
    put_floats(guest_data::Float_315CBC, {0.32f});
    // A round 3.0 keeps the heading exact: yaw 0.5 + 3.0 = 3.5.
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    st32(guest_data::PadManagerObject, kPad);
    // A port other than 0, so that a missing stride in the pad lookups would read the wrong word.
    st8(guest_data::ActivePadIndex, 2);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(kCam + Camera::kTarget, kTarget);
    put_floats(kTarget + CameraTarget::kPosition, {1, 2, 3, 9});
    put_floats(kTarget + CameraTarget::kYaw, {0.5f});
    put_floats(kCam + Camera::kPolar, {1.0f});
    put_floats(kCam + Camera::kDistance, {5.5f});
    // Writes a fixed point to the output address, its first argument, so the test can follow the
    // eye into the eye goal without any trigonometry.
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "Orbit").pops(16).does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({7, 8, 9, 0});
      g.g_eax = k.args[0];
    });
    // The up vector is a guest local of the update, so it is copied during the call; afterwards
    // its memory is no longer valid.
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12).does(
        [this](GuestContext&, const FakeCall& k) { up_ = floats_at(k.args[2], 4); });
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  // Port 2's stick lies at 144 + 64 * 2 = 272 bytes into the pad. The offsets are written out
  // here, so a wrong layout constant in the camera code would show.
  void set_stick(float a) { put_floats(kPad + 144 + 64 * 2, {a}); }
  float polar_after() {
    EXPECT_EQ(call_this(CameraType2_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
    return ldf32(kCam + Camera::kPolar);
  }
  FakeGuestFunction *orbit_, *print_;
  std::vector<float> up_;
};

TEST_F(CameraType2Test, SetTargetPicksTheDistanceByKind) {
  // Kinds on both sides of 6 show that the far distance depends on equality, not on a range.
  for (auto [kind, want] : {std::pair{6u, 11.0f}, std::pair{1u, 5.5f}, std::pair{7u, 5.5f}}) {
    st32(kCam + Camera::kFlags, 0xFF);
    EXPECT_EQ(call_this(CameraType2_SetTarget, kCam, kTarget, kind), 8);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kCam + Camera::kTarget), kTarget);
    EXPECT_EQ(ldf32(kCam + Camera::kDistance), want);
    EXPECT_EQ(ld32(kCam + Camera::kFlags), 0xFFu);
  }
}

TEST_F(CameraType2Test, InitSetsTheDefaultsAndTheSceneMode) {
  // The gate is a fake so that the test can turn it off: the first call resets the camera, the
  // second must leave it alone.
  auto& rt = fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  st32(kCam + Camera::kSceneObject, kScene);
  guest_fill(kCam + Camera::kEye, 0x44, 32);
  EXPECT_EQ(call_this(CameraType2_Init, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + Camera::kPolar), 0x3FA0D97Cu);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 5.5f);
  EXPECT_EQ(ld32(kCam + Camera::kTarget), 0u);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ld32(kScene + CameraTarget::kMode384), 3u);
  st32(kScene + CameraTarget::kMode384, 0);
  rt.returns(0);
  // A distance other than the default, and the mode zeroed above, reveal any write made while the
  // gate answers 0.
  put_floats(kCam + Camera::kDistance, {2.0f});
  call_this(CameraType2_Init, kCam);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 2.0f);
  EXPECT_EQ(ld32(kScene + CameraTarget::kMode384), 0u);
}

TEST_F(CameraType2Test, DeleteRunsTheTypeDestructor) {
  auto& dtor = fake(guest_addr::CameraTypeDestruct, "CameraTypeDestruct");
  // The lambda checks the latest destructor call, which must have been made on this camera.
  expect_deleting_dtor(CameraType2_Delete, guest_addr::MemFree, kCam,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, kCam); });
}

TEST_F(CameraType2Test, UpdateWithoutTargetChangesNothing) {
  st32(kCam + Camera::kTarget, 0);
  // polar_after also checks that the result is still 2 on this early return.
  EXPECT_EQ(polar_after(), 1.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CameraType2Test, TiltFromTheStickKeepsItsSign) {
  set_stick(0.5f);
  // 1.0 + 0.1 * 0.5 * 0.5 = 1.025. The second update starts from there and subtracts the same
  // 0.025, ending at 1.0.
  EXPECT_FLOAT_EQ(polar_after(), 1.025f);
  set_stick(-0.5f);
  EXPECT_FLOAT_EQ(polar_after(), 1.0f);
}

// The stick's square and its product with the tilt rate stay on the x87 stack for the sum:
// 1.3716 + 0.1785 x 0.982^2, worked out with exact fractions, each step rounded to 53 or 24 bits and
// the store to float.
TEST_F(CameraType2Test, TiltBitExact) {
  put_floats(guest_data::Float_2F7768, {0.1785f});
  set_stick(0.982f);
  struct Case {
    uint16_t cw;
    uint32_t polar;
  } cases[] = {{0x037F, 0x3FC59901u}, {0x007F, 0x3FC59902u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Each update stores its result in the camera, so the starting angle is written again for the
    // second precision.
    put_floats(kCam + Camera::kPolar, {1.3716f});
    // Compared as bits, because the two expected angles are only one unit in the last place apart.
    EXPECT_EQ(bits(polar_after()), k.polar) << k.cw;
  }
}

TEST_F(CameraType2Test, TiltFromTheButtonsWhenTheSettingAsks) {
  st8(kSettings + 84, 1);
  // Were it used, the stick would add 0.1 * 0.81 = 0.081, which no row expects.
  set_stick(0.9f);  // ignored
  struct Row {
    uint32_t buttons;
    float step;
  };
  // With both buttons down, 0x3000, the step is +0.1: bit 0x2000 overrides 0x1000 and they do not
  // cancel out.
  for (Row r : {Row{0, 0.0f}, Row{0x1000, -0.1f}, Row{0x2000, 0.1f}, Row{0x3000, 0.1f}}) {
    put_floats(kCam + Camera::kPolar, {1.0f});
    st32(kPad + 4 + 4 * 2, r.buttons);
    EXPECT_FLOAT_EQ(polar_after(), 1.0f + r.step) << r.buttons;
  }
}

TEST_F(CameraType2Test, PolarAngleLimits) {
  struct Row {
    float before;
    uint32_t after_bits;
  };
  // 2.9 exceeds the seeded 2.8 and becomes 2.8274336; 0.1 is below 0.32 and becomes the low limit;
  // 1.0 lies between and keeps its bits.
  for (Row r : {Row{2.9f, std::bit_cast<uint32_t>(2.8274336f)}, Row{0.1f, 0x3EA0D97Cu},
                Row{1.0f, std::bit_cast<uint32_t>(1.0f)}}) {
    put_floats(kCam + Camera::kPolar, {r.before});
    EXPECT_EQ(bits(polar_after()), r.after_bits);
  }
}

TEST_F(CameraType2Test, UpdatePlacesTheOrbitAroundTheRaisedTarget) {
  // Above the upper limit of 10, to show which distance the orbit receives and which one is
  // stored.
  put_floats(kCam + Camera::kDistance, {12.0f});
  polar_after();
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 3.5f);
  ASSERT_EQ(orbit_->count(), 1u);
  EXPECT_EQ(orbit_->call(0).args[0], kCam + Camera::kEye);
  EXPECT_EQ(orbit_->call(0).arg_f32(1), 3.5f);
  EXPECT_EQ(orbit_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(orbit_->call(0).arg_f32(3), 12.0f);  // limited only after the orbit
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 10.0f);
  // The height is 2 + 1.5 = 3.5, and the fourth component is 0 rather than the target's 9.
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{1, 3.5f, 3, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{1, 3.5f, 3, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{7, 8, 9, 0}));
  // The eye has to be placed before it is printed, and the view maths come last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Orbit", "Print", "ViewMaths"}));
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
  EXPECT_EQ(print_->call(0).args[1], kCam + Camera::kEye);
  EXPECT_EQ(up_, (std::vector<float>{0, 1, 0, 0}));
  // Below the lower limit, so the stored distance rises to 1.
  put_floats(kCam + Camera::kDistance, {0.5f});
  polar_after();
  EXPECT_EQ(ldf32(kCam + Camera::kDistance), 1.0f);
}

TEST_F(CameraType2Test, DescriptorGetter) {
  // A null camera is enough, as the getter returns a fixed address.
  call_this(CameraType2_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::CameraType2_Descriptor);
}

}  // namespace camera_type2_test
