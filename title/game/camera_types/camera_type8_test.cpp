/*
 * Exercises the type 8 camera's set-up, update, release and suspend on guest records at fixed
 * addresses, with the engine calls faked. The base fixture provides the constants and a current
 * field of view of 1; a derived one adds a placed camera and fakes that install a new current
 * camera, which the release tests need. Many checks use plain byte offsets instead of the named
 * fields, so they also pin the record layout. The precision tests run one update at each of two
 * x87 control words and compare exact float bits.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace camera_type8_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPlaced = 0x520000;
constexpr uint32_t kTuning = 0x530000;
constexpr uint32_t kOwner = 0x540000;
// The camera that the release fakes make current, followed by the function table it points to.
constexpr uint32_t kNew = 0x560000;
constexpr uint32_t kVtable = 0x570000;

// Leaves the placed camera unset, so an update takes the smoothed field of view unless a test
// stores one.
class CameraType8Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Half the difference per step, at most 0.1 up; the downward replacement is -0.2, of another
    // size so that the two cannot be confused.
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_318244, 0.1f);
    stf32(guest_data::Float_31BA0C, -0.2f);
    stf32(guest_data::Float_2F0790, 4.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kTuning, kTuning);
    fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  // A placed camera whose transform, timed effect and print are fakes that do nothing.
  void place_with_idle_view_fakes() {
    st32(kCam + CameraType8::kPlacedCamera, kPlaced);
    // Each of these callees removes three 4-byte arguments itself, hence 12.
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12);
    fake(guest_addr::Camera_ApplyTimedEffect, "Effect").pops(12);
    fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  }
  // One update at each control word; the field of view handed on, as its float bits.
  void expect_fov_bits(uint32_t at_037f, uint32_t at_007f) {
    for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, at_037f}, {0x007F, at_007f}}) {
      // Drops the earlier call, so that call 0 below belongs to this control word.
      set_fov_->clear();
      c.g_fpu_cw = cw;
      call_this(CameraType8_Update, kCam);
      EXPECT_EQ(set_fov_->call(0).args[1], want) << std::hex << cw;
    }
  }
  FakeGuestFunction* set_fov_ = nullptr;
  FakeGuestFunction* maths_ = nullptr;
};

TEST_F(CameraType8Test, ReleaseOptionsAreStored) {
  // The second argument is handed over as a raw word and must come back bit for bit; the 8 is the
  // size of the two arguments removed.
  EXPECT_EQ(call_this(CameraType8_SetReleaseOptions, kCam, 5u, 0x40000000u), 8);
  EXPECT_EQ(ld32(kCam + 1032), 5u);
  EXPECT_EQ(ld32(kCam + 1036), 0x40000000u);
}

TEST_F(CameraType8Test, SetUpWritesTheDefaults) {
  // A fill that is not zero shows both that the zeros checked below were written and which fields
  // were left alone.
  guest_fill(kCam, 0x5A, CameraType8::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType8_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kCam + 740, 3), (std::vector<float>{3.0f, 6.0f, 2.0f}));
  EXPECT_EQ(ld32(kCam + 568), 0x3FB4F4ABu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  EXPECT_EQ(floats_at(kCam + 572, 2), (std::vector<float>{6.0f, 6.0f}));
  for (uint32_t off : {564u, 580u, 900u, 904u, 912u, 948u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // The three loops check whole vectors word by word; the middle one spans two, eye and look-at.
  for (uint32_t off = 596; off < 612; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 772, 4), (std::vector<float>{4.0f, 10.0f, 6.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 756, 4), (std::vector<float>{4.0f, 10.0f, 6.0f, 0.0f}));
  EXPECT_EQ(ld32(kScene + 384), 1u);
  // The placed-camera word still holds the fill: set-up does not reset it.
  EXPECT_EQ(ld32(kCam + 996), 0x5A5A5A5Au);
}

// The wanted angle and the value expected after one step from 1.0.
struct FovCase {
  float target;
  float want;
};

TEST_F(CameraType8Test, WithoutPlacedCameraOnlyTheFieldOfViewMoves) {
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 4.0f});
  // The steps before the limit are 0.05, 0.5 and -0.5. The first passes unchanged and gives 1.05,
  // the second becomes 0.1 and gives 1.1, the third becomes -0.2 and gives 0.8.
  const FovCase cases[] = {{1.1f, static_cast<float>(1.0 + static_cast<double>(static_cast<float>((1.1f - 1.0f) * 0.5f)))},
                           {2.0f, static_cast<float>(1.0 + static_cast<double>(0.1f))},
                           {0.0f, static_cast<float>(1.0 + static_cast<double>(-0.2f))}};
  for (const FovCase& k : cases) {
    set_fov_->clear();
    stf32(kCam + Camera::kViewAngle, k.target);
    EXPECT_EQ(call_this(CameraType8_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
    EXPECT_EQ(set_fov_->call(0).args[0], kOwner + 56);
    EXPECT_NEAR(set_fov_->call(0).arg_f32(1), k.want, 1e-7) << k.target;
  }
  // No placed camera means no new eye, yet the view maths ran in each of the three updates.
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(maths_->count(), 3u);
}

TEST_F(CameraType8Test, PlacedCameraGivesTheViewAndTheLens) {
  st32(kCam + CameraType8::kPlacedCamera, kPlaced);
  // The fourth component is 7 so that the check for 0 in the eye proves it was replaced, not
  // copied.
  put_floats(kPlaced + 184, {1.0f, 2.0f, 3.0f, 7.0f});
  // Offset 260 is the divisor of the lens ratio and 268 the dividend.
  stf32(kPlaced + 260, 1.0f);
  stf32(kPlaced + 268, 2.0f);
  std::vector<float> axis;
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    // The axis lives in a stack block of the update, so it is copied while the call is running.
    axis = floats_at(k.args[1], 4);
    // Answers with a reversed axis: the eye's z of 3 plus -1 puts the look-at at z 2.
    GuestVec4{k.args[0]}.store({0.0f, 0.0f, -1.0f, 0.0f});
  });
  auto& effect = fake(guest_addr::Camera_ApplyTimedEffect, "Effect").pops(12);
  auto& print = fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  EXPECT_EQ(call_this(CameraType8_Update, kCam), 0);
  // 2 atan(0.5 x 2 / 1) = pi / 2, at once.
  EXPECT_NEAR(set_fov_->call(0).arg_f32(1), std::numbers::pi / 2, 1e-6);
  EXPECT_EQ(axis, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(transform.call(0).args[2], kPlaced + 136);
  std::vector<float> eye{1.0f, 2.0f, 3.0f, 0.0f}, look{1.0f, 2.0f, 2.0f, 0.0f};
  EXPECT_EQ(effect.call(0).args[0], kCam + 1016);
  EXPECT_EQ(effect.call(0).args[1], kCam + 1000);
  EXPECT_EQ(effect.call(0).args[2], kCam + 708);
  EXPECT_EQ(print.call(0).args[0], kCam + 1016);
  // The first offset in each loop is the working vector, the others are its copies.
  for (uint32_t off : {1016u, 612u, 660u, 692u}) EXPECT_EQ(floats_at(kCam + off, 4), look) << off;
  for (uint32_t off : {1000u, 596u, 628u, 644u, 676u}) EXPECT_EQ(floats_at(kCam + off, 4), eye) << off;
  EXPECT_EQ(call_log().back(), "ViewMaths");
}

TEST_F(CameraType8Test, LensRatioIsKeptIntoTheArcTangent) {
  // 2 atan(0.5 lensB / lensA): the quotient stays on the stack into FPATAN, which the precision
  // control leaves unrounded; the field of view is stored as the float argument. Expected bits
  // from exact fractions, each x87 step rounded to 53 or 24 bits, the arc tangent of the C
  // library.
  place_with_idle_view_fakes();
  // The ratio is about 0.78 and the angle about 1.325; the two expected words differ in the last
  // bit.
  stf32(kPlaced + 260, 0x1.a19b1cp+0f);
  stf32(kPlaced + 268, 0x1.45c0c2p+1f);
  expect_fov_bits(0x3FA996C2, 0x3FA996C1);
}

TEST_F(CameraType8Test, FieldOfViewStepIsKeptUntilTheArgument) {
  // r + 0.3 (target - r), nothing stored before the argument. Expected bits from exact fractions,
  // each x87 step rounded to 53 or 24 bits, the argument stored as a float.
  stf32(guest_data::Float_2F0AA4, 0.3f);
  fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) {
    // The step comes to about 0.073, below the limit of 0.1, so the clamp does not hide the
    // rounding.
    g.fpush(static_cast<double>(0x1.f14dfcp-1f));
  });
  stf32(kCam + Camera::kViewAngle, 0x1.372a50p+0f);
  expect_fov_bits(0x3F85B3FF, 0x3F85B3FE);
}

TEST_F(CameraType8Test, WithoutTuningRecordTheViewStillFollows) {
  // A null tuning record skips the viewport call, while the placed camera is still followed and
  // the view maths still runs.
  st32(kCam + Camera::kTuning, 0);
  place_with_idle_view_fakes();
  call_this(CameraType8_Update, kCam);
  EXPECT_EQ(set_fov_->count(), 0u);
  EXPECT_EQ(maths_->count(), 1u);
}

// Both hand-over fakes make kNew current, as the release looks the current camera up again after
// either call.
class ReleaseTest : public CameraType8Test {
 protected:
  void SetUp() override {
    CameraType8Test::SetUp();
    st32(kCam + CameraType8::kPlacedCamera, kPlaced);
    st32(kNew, kVtable);
    // Entries are 4 bytes wide, so slot 16 lies at offset 64. The address stored there is that of
    // a fake, which lets the notice be counted.
    st32(kVtable + 4 * 16, guest_addr::CameraType8_Suspend);  // slot 16 of the new current camera
    slot16_ = &fake(guest_addr::CameraType8_Suspend, "Slot16");
    switch_ = &fake(guest_addr::Camera_SwitchToLinked, "Switch").pops(4).does([](GuestContext&, const FakeCall&) {
      st32(kOwner + CameraOwner::kCurrent, kNew);
    });
    create_ = &fake(guest_addr::CameraCreateByType, "Create").does([this](GuestContext& g, const FakeCall&) {
      // Captures the field at the moment of creation; a check after the release could not tell
      // whether it was cleared before or after.
      placed_at_create_ = ld32(kCam + CameraType8::kPlacedCamera);
      st32(kOwner + CameraOwner::kCurrent, kNew);
      g.g_eax = 1;
    });
    st32(guest_data::ActiveCharacterSceneObject, 0x580000);
  }
  FakeGuestFunction* slot16_ = nullptr;
  FakeGuestFunction* switch_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  // Starts at 1, so reading 0 later shows that the fake really ran.
  uint32_t placed_at_create_ = 1;
};

TEST_F(ReleaseTest, SwitchesToTheLinkedCameraAndTellsTheCurrentOne) {
  for (uint32_t options : {0u, 1u}) {
    switch_->clear();
    slot16_->clear();
    // Each release drops the placed camera, so it is put back before the next round.
    st32(kCam + CameraType8::kPlacedCamera, kPlaced);
    st32(kCam + 1032, options);
    EXPECT_EQ(call_this(CameraType8_Release, kCam), 0);
    EXPECT_EQ(switch_->call(0).ecx, kCam);
    // Bit 0 of the options picks switch mode 4; without it the mode is 8.
    EXPECT_EQ(switch_->call(0).args[0], options == 1 ? 4u : 8u);
    EXPECT_EQ(slot16_->count(), 1u);
    EXPECT_EQ(slot16_->call(0).ecx, kNew);
    EXPECT_EQ(ld32(kCam + 996), 0u);
  }
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(ReleaseTest, NoCurrentCameraSkipsTheNotice) {
  // Replaces the fixture's action, which would have made kNew current.
  switch_->does([](GuestContext&, const FakeCall&) {});
  st32(kOwner + CameraOwner::kCurrent, 0);
  call_this(CameraType8_Release, kCam);
  EXPECT_EQ(slot16_->count(), 0u);
}

TEST_F(ReleaseTest, CreatesAFollowCameraWithTheTimedValue) {
  // The three bits ask for a new camera, the timed value, and mode 2 in place of 1.
  st32(kCam + 1032, 2u | 4u | 1u);
  stf32(kCam + 1036, 1.5f);
  // Values other than zero in the new camera, so that the clearing of its target offset and of
  // word 924 can be seen.
  put_floats(kNew + 724, {1.0f, 1.0f, 1.0f, 1.0f});
  st32(kNew + 904, 0x10);
  st32(kNew + 924, 9);
  call_this(CameraType8_Release, kCam);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[0], 1u);
  EXPECT_EQ(k.args[1], 2u);
  EXPECT_EQ(k.args[2], 0x580000u);
  EXPECT_EQ(k.args[3], 0u);
  EXPECT_EQ(k.args[4], 0u);
  EXPECT_EQ(placed_at_create_, 0u);  // dropped before the push can free this camera
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kNew + off), 0u);
  // The new flag is joined to the 0x10 that was there before.
  EXPECT_EQ(ld32(kNew + 904), 0x800010u);
  EXPECT_EQ(ld32(kNew + 924), 0u);
  // The release value 1.5 times the fixture's constant 4.
  EXPECT_EQ(ldf32(kNew + 920), 6.0f);
  EXPECT_EQ(switch_->count(), 0u);
  // Without bit 2 the new camera keeps its flags; mode 1 without bit 0.
  st32(kCam + 1032, 2u);
  st32(kNew + 904, 0x10);
  call_this(CameraType8_Release, kCam);
  // The fake was not cleared, so the second creation is call 1.
  EXPECT_EQ(create_->call(1).args[1], 1u);
  EXPECT_EQ(ld32(kNew + 904), 0x10u);
}

TEST_F(CameraType8Test, SuspendMarksUnlessTheCameraStays) {
  st32(kCam + Camera::kSceneObject, kScene);
  // Two bits are set in the scene byte, to show that the suspend takes away just the lowest one.
  st8(kScene + 16, 0x81);
  st32(kCam + 548, 0x10);
  EXPECT_EQ(call_this(CameraType8_Suspend, kCam), 0);
  // The suspended mark 0x2 is added to the 0x10 already present.
  EXPECT_EQ(ld32(kCam + 548), 0x12u);
  EXPECT_EQ(ld8(kScene + 16), 0x80u);
  st8(kScene + 16, 0x81);
  st32(kCam + 548, 0);
  // With the flag that marks a camera to stay, neither the activity word nor the scene byte may
  // change.
  st32(kCam + Camera::kFlags, 0x80000);
  call_this(CameraType8_Suspend, kCam);
  EXPECT_EQ(ld32(kCam + 548), 0u);
  EXPECT_EQ(ld8(kScene + 16), 0x81u);
}

}  // namespace camera_type8_test
