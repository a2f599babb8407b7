/*
 * Tests the set-up and per-frame update of camera type 13 against a character, tuning record and
 * owner laid out in guest memory. The fixture starts with every eased parameter at its goal and no
 * shake, so each test changes just the part it examines. Fakes stand at the three calls that end
 * an update, which lets the tests check their arguments and order. Most geometry is checked with
 * round numbers, and one test compares a whole update bit for bit under two x87 precisions.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type13_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kCharScene = 0x520000;
constexpr uint32_t kTuning = 0x530000;
constexpr uint32_t kOwner = 0x540000;

class CameraType13Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The ease factor is set to a half, so that one update covers exactly half the gap and the
    // results are exact floats.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    // Equals pi / 180, so a tilt of 90 becomes about pi / 2.
    stf32(guest_data::FloatDegreesToRadians, 1.0f / 90.0f * std::numbers::pi_v<float> / 2.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kCam + Camera::kTuning, kTuning);
    st32(kCam + Camera::kSceneObject, kScene);
    put_floats(kCharScene + CameraTarget::kPosition, {0.0f, 1.0f, 10.0f, 1.0f});
    // Parameters at their goals: height 2, tilt 90 (straight out), distance 4.
    put_floats(kCam + CameraType13::kHeight, {2.0f, 90.0f, 4.0f, 2.0f, 90.0f, 4.0f});
    // Three stack arguments, the look-at, the eye and the type vector, make 12 bytes; the camera
    // itself travels in ecx.
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  void update() {
    EXPECT_EQ(call_this(CameraType13_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction* print_ = nullptr;
  FakeGuestFunction* set_fov_ = nullptr;
  FakeGuestFunction* maths_ = nullptr;
};

TEST_F(CameraType13Test, SetUpWritesTheDefaults) {
  // The fill makes the zeros checked below prove a write, and shows after the refused set-up that
  // nothing was stored.
  guest_fill(kCam, 0x5A, CameraType13::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType13_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kScene + 384), 1u);
  for (uint32_t off : {996u, 1000u, 1004u, 1008u, 1036u, 1040u, 1044u, 1048u, 1052u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // Values and goals come out equal, so a new camera rests at height 2, tilt 84 and distance 7.5.
  EXPECT_EQ(floats_at(kCam + 1012, 6), (std::vector<float>{2.0f, 84.0f, 7.5f, 2.0f, 84.0f, 7.5f}));
  EXPECT_EQ(ld32(kCam + 560), 0x5A5A5A5Au);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(0);
  guest_fill(kCam, 0x5A, CameraType13::kSize);
  EXPECT_EQ(call_this(CameraType13_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 1012), 0x5A5A5A5Au);
}

// The anchor and shake words are never written here and act as zero.
TEST_F(CameraType13Test, EyeLiesBeyondTheCharacterAwayFromTheAnchor) {
  update();
  // Look-at: the character raised by 2; anchor at the origin: heading 0, the eye 4 further along z.
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{0.0f, 3.0f, 10.0f, 1.0f}));
  std::vector<float> eye = floats_at(kCam + Camera::kEye, 4);
  // The eye needs a tolerance because the float nearest pi / 2 has a cosine that is tiny but not
  // zero, about -4e-8, which distance 4 multiplies. The heading below is exact, since the angle is
  // 0 before pi is added.
  EXPECT_NEAR(eye[0], 0.0f, 1e-6);
  EXPECT_NEAR(eye[1], 3.0f, 1e-5);
  EXPECT_NEAR(eye[2], 14.0f, 1e-5);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), std::numbers::pi_v<float>);
  EXPECT_EQ(floats_at(kTuning + 44, 4), floats_at(kCam + Camera::kLookAt, 4));
  // The eye is published twice, to the tuning record and to the position of the camera's own scene
  // object.
  EXPECT_EQ(floats_at(kTuning + 28, 4), eye);
  EXPECT_EQ(floats_at(kScene + 200, 4), eye);
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
  // The viewport call gets an address inside the owner, not a value read from it.
  EXPECT_EQ(set_fov_->call(0).args[0], kOwner + 56);
  EXPECT_EQ(set_fov_->call(0).args[1], 0x3F5F66F3u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Print", "SetFov", "ViewMaths"}));
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
}

// Halfway from 2 to 4 is 3, from 90 to 70 is 80 and from 4 to 8 is 6, so the ease works in both
// directions.
TEST_F(CameraType13Test, ParametersEaseHalfWayToTheirGoals) {
  put_floats(kCam + CameraType13::kHeightGoal, {4.0f, 70.0f, 8.0f});
  update();
  EXPECT_EQ(floats_at(kCam + CameraType13::kHeight, 3), (std::vector<float>{3.0f, 80.0f, 6.0f}));
}

TEST_F(CameraType13Test, ShakeRunsForItsFrameCount) {
  st32(kCam + CameraType13::kShakeFrames, 2);
  // Amplitude 1, phase pi / 2, phase step 0 and decay 0.5. With no phase step the sine stays at 1,
  // and the height shows the amplitude directly.
  put_floats(kCam + CameraType13::kShakeAmplitude, {1.0f, std::numbers::pi_v<float> / 2, 0.0f, 0.5f});
  update();
  EXPECT_EQ(ld32(kCam + CameraType13::kShakeFrames), 1u);
  EXPECT_NEAR(ldf32(kCam + Camera::kLookAt + 4), 4.0f, 1e-6);  // 3 + 1 x sin(pi/2)
  EXPECT_EQ(ldf32(kCam + CameraType13::kShakeAmplitude), 0.5f);
  update();
  // The look-at is copied afresh from the character on each update, so the earlier shake does not
  // add up: 3 + 0.5, not 4 + 0.5.
  EXPECT_NEAR(ldf32(kCam + Camera::kLookAt + 4), 3.5f, 1e-6);
  EXPECT_EQ(ldf32(kCam + CameraType13::kShakeAmplitude), 0.0f);
  update();
  // With the count at 0 nothing is added, so the plain height of 3 is matched exactly, and the
  // count stays at 0 and does not wrap.
  EXPECT_EQ(ldf32(kCam + Camera::kLookAt + 4), 3.0f);
  EXPECT_EQ(ld32(kCam + CameraType13::kShakeFrames), 0u);
}

// One update bit for bit, every angle below pi/4 (so that the float sine, cosine and arctangent
// are the C library's, rounded): the eases by 0.4226 (difference and product kept), the heading and
// the tilt, the eye's products d x sine x sine (each kept) and the shake amplitude 0.4538 x
// sin 0.3931 (kept) added to both heights. Height 2.3017 toward 1.8368, tilt 39.9348 toward
// 36.9358 units of 0.0137, distance 4.1525 toward 5.6875, character (0.1708, 0.2326, 8.5792),
// anchor (-0.7236, -0.6895) in x and z. Worked out with exact fractions, each step rounded to 53
// or 24 bits and the stores to float: height, tilt, distance, heading, polar, eye x, y, z, look-at
// y.
TEST_F(CameraType13Test, UpdateBitExact) {
  stf32(guest_data::FloatTenth, 0.4226f);
  stf32(guest_data::FloatDegreesToRadians, 0.0137f);
  put_floats(kCharScene + CameraTarget::kPosition, {0.1708f, 0.2326f, 8.5792f, 1.0f});
  put_floats(kCam + CameraType13::kAnchor, {-0.7236f, 0.0f, -0.6895f, 0.0f});
  // Height, distance, the eye and the look-at y differ by one unit in the last place between the
  // two control words, while tilt, heading and polar agree. For example, the height is 2.3017 +
  // 0.4226 x (1.8368 - 2.3017), about 2.1052, in both.
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  const Case cases[] = {
      {0x037F, {0x4006BC25u, 0x421AAB71u, 0x4099A35Bu, 0x404F37FBu, 0x3F079D48u, 0x3ECEC29Cu, 0x40D4F403u,
                0x412FE7C3u, 0x4020BF17u}},
      {0x007F, {0x4006BC24u, 0x421AAB71u, 0x4099A35Cu, 0x404F37FBu, 0x3F079D48u, 0x3ECEC29Du, 0x40D4F404u,
                0x412FE7C4u, 0x4020BF16u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Update eases these values and uses up the shake frame, so both must be put back before the
    // second precision is tried.
    put_floats(kCam + CameraType13::kHeight, {2.3017f, 39.9348f, 4.1525f, 1.8368f, 36.9358f, 5.6875f});
    st32(kCam + CameraType13::kShakeFrames, 1);
    put_floats(kCam + CameraType13::kShakeAmplitude, {0.4538f, 0.3931f, 0.0f, 0.0f});
    update();
    std::vector<uint32_t> got;
    for (float f : floats_at(kCam + CameraType13::kHeight, 3)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kCam + Camera::kHeading)));
    got.push_back(bits(ldf32(kCam + Camera::kPolar)));
    for (float f : floats_at(kCam + Camera::kEye, 3)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kCam + Camera::kLookAt + 4)));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

TEST_F(CameraType13Test, DebugFlagsPrintTheLookAtAndTheEye) {
  // Both print bits at once, one for the look-at and one for the eye.
  st8(kTuning + 100, 3);
  // The fake has to push its argument on the x87 stack, because the printing code pops one value
  // after each call.
  fake(guest_addr::Float_Identity, "Widen").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  auto& printf = fake(guest_addr::Debug_Printf, "Printf");
  update();
  // One line per vector, the look-at before the eye, both given the tuning record as their first
  // argument.
  ASSERT_EQ(printf.count(), 2u);
  EXPECT_EQ(printf.call(0).args[1], guest_data::TextDebugTargetFormat);
  EXPECT_EQ(printf.call(1).args[1], guest_data::TextDebugEyeFormat);
  EXPECT_EQ(printf.call(1).args[0], kTuning);
}

}  // namespace camera_type13_test
