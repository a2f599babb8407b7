#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_step_3/follow_update.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_3.h"

namespace follow_update_test {

namespace C = FollowUpdateCamera;

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kFocus = 0x540000;
constexpr uint32_t kSlot34 = 0x560000;  // a test routine behind the camera's slot 34

using V4 = std::vector<float>;

float f32(double v) { return static_cast<float>(v); }

class FollowUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {1e-6f});
    put_floats(guest_data::Float_2F61A0, {0.25f});
    stf32(guest_data::BaseOverFrameRate, 0.02f);
    st32(kCam, kVtable);
    st32(kVtable + 4 * Camera::kSlotLookAtPoint, kSlot34);
    st32(kCam + Camera::kTarget, kObject);
    st32(kCam + Camera::kTuning, kRecord);
    st32(kCam + C::kProbeFlags, 0xFF);
    put_floats(kFocus, {7.0f, 8.0f, 9.0f, 1.0f});
    slot34_ = &fake(kSlot34, "Slot34").pops(4).returns(kFocus).does(
        [this](GuestContext&, const FakeCall&) { flags_at_query_.push_back(ld32(kCam + C::kProbeFlags)); });
    orbit_ = &fake(guest_addr::Camera_OrbitPoint, "OrbitPoint").pops(16).does(
        [this](GuestContext&, const FakeCall& k) {
          for (size_t i = 0; i < orbit_point_.size(); ++i) stf32(k.args[0] + 4 * static_cast<uint32_t>(i), orbit_point_[i]);
        });
  }
  int run() { return call_this(FollowCamera_Update, kCam); }
  FakeGuestFunction* slot34_ = nullptr;
  FakeGuestFunction* orbit_ = nullptr;
  std::vector<uint32_t> flags_at_query_;
  V4 orbit_point_ = {0.0f, 0.0f, 0.0f, 0.0f};
};

void expect_vec(const V4& got, const V4& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << what << " lane " << i;
}

// --- entry ----------------------------------------------------------------------------------

TEST_F(FollowUpdateTest, NoTargetOrNoViewRecordReturnsAtOnce) {
  for (uint32_t field : {Camera::kTarget, Camera::kTuning}) {
    st32(kCam + Camera::kTarget, kObject);
    st32(kCam + Camera::kTuning, kRecord);
    st32(kCam + field, 0);
    c.g_ebx = 0x11;
    c.g_ebp = 0x22;
    c.g_esi = 0x33;
    c.g_edi = 0x44;
    uint32_t esp = c.g_esp;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(c.g_ebx, 0x11u);
    EXPECT_EQ(c.g_ebp, 0x22u);
    EXPECT_EQ(c.g_esi, 0x33u);
    EXPECT_EQ(c.g_edi, 0x44u);
    EXPECT_EQ(ld32(kCam + C::kProbeFlags), 0xFFu);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(FollowUpdateTest, FocusQueryClearsTheProbeFlagsFirst) {
  c.g_ebp = 0x22;
  uint32_t esp0 = c.g_esp - 4;  // the entry ESP, at the return address
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(c.g_ebp, 0x22u);
  ASSERT_EQ(slot34_->calls().size(), 1u);
  const FakeCall& k = slot34_->calls()[0];
  EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x8D);
  EXPECT_EQ(k.ecx, kCam);
  // The buffer is the frame's: 68 bytes above the frame base, which lies 188 below the entry ESP.
  EXPECT_EQ(k.args[0], esp0 - 188 + 68);
  EXPECT_EQ(k.esp + 8, esp0 - 188);
  EXPECT_EQ(flags_at_query_, std::vector<uint32_t>{0u});
  EXPECT_EQ(ld32(kCam + C::kProbeFlags), 0u);
}

TEST_F(FollowUpdateTest, UnresolvedFocusQueryStopsTheUpdate) {
  slot34_->returns(0);
  st32(kCam + Camera::kFlags, C::kFlagApproach | C::kFlagShiftY);
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kCam + C::kShiftY, 5.0f);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(orbit_->calls().empty());
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kEye + 4), 2.0f);
}

TEST_F(FollowUpdateTest, HeightShiftRaisesTheFiveVectors) {
  st32(kCam + Camera::kFlags, C::kFlagShiftY);
  stf32(kCam + C::kShiftY, 0.5f);
  uint32_t fields[] = {Camera::kLookAt, Camera::kCentre, Camera::kEye, Camera::kEyeGoal,
                       Camera::kAuxVector};
  float y = 1.0f;
  for (uint32_t n : fields) stf32(kCam + n + 4, y++);
  stf32(kCam + Camera::kTypeVector + 4, 10.0f);  // the up vector is not shifted
  run();
  y = 1.5f;
  for (uint32_t n : fields) EXPECT_FLOAT_EQ(ldf32(kCam + n + 4), y++) << n;
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kTypeVector + 4), 10.0f);
  // Without the bit nothing moves.
  st32(kCam + Camera::kFlags, 0);
  run();
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kLookAt + 4), 1.5f);
}

// --- approach test --------------------------------------------------------------------------

class ApproachTest : public FollowUpdateTest {
 protected:
  void SetUp() override {
    FollowUpdateTest::SetUp();
    st32(kCam + Camera::kFlags, C::kFlagApproach | 0x1);
    put_floats(kObject + C::kObjectPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    stf32(kCam + C::kTargetHeight, 1.5f);
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCam + Camera::kLookAt, {3.0f, 0.0f, 4.0f, 1.0f});
    stf32(kCam + Camera::kPolar, 1.25f);
    stf32(kCam + Camera::kDistance, 6.0f);
    stf32(kCam + C::kApproachTimer, 1.0f);
    st32(kCam + C::kApproachCount, 7);
  }
};

TEST_F(ApproachTest, OrbitPointTakesTheViewYaw) {
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};  // 5 from the eye: the approach goes on
  run();
  ASSERT_EQ(orbit_->calls().size(), 1u);
  const FakeCall& k = orbit_->calls()[0];
  EXPECT_EQ(k.ret, guest_addr::FollowCamera_Update + 0x292);
  EXPECT_EQ(k.ecx, kCam);
  EXPECT_EQ(k.ebx, kCam + Camera::kEyeGoal);
  EXPECT_EQ(k.args[0], kCam + Camera::kEyeGoal);
  // Direction (3, 0, 4) normalised by k = f32(1/5): yaw = atan2(3k, 4k).
  float kk = f32(1.0 / 5.0);
  EXPECT_EQ(k.args[1], std::bit_cast<uint32_t>(f32(std::atan2(3.0 * kk, 4.0 * kk))));
  EXPECT_NEAR(k.arg_f32(1), 0.6435011f, 1e-6);
  EXPECT_EQ(k.arg_f32(2), 1.25f);
  EXPECT_EQ(k.arg_f32(3), 5.5f);  // distance less one half
  EXPECT_EQ(ld32(kCam + Camera::kFlags), C::kFlagApproach | 0x1);
  EXPECT_FLOAT_EQ(ldf32(kCam + C::kApproachTimer), 0.98f);
  EXPECT_EQ(ld32(kCam + C::kApproachCount), 7u);
  EXPECT_EQ(slot34_->calls().size(), 1u);
}

TEST_F(ApproachTest, EyeOnTheTargetGivesAZeroYaw) {
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 1.0f});
  orbit_point_ = {3.0f, 0.0f, 4.0f, 1.0f};
  run();
  EXPECT_EQ(orbit_->calls()[0].args[1], 0u);
}

TEST_F(ApproachTest, DistanceOrTimerEndsTheApproach) {
  struct Row {
    float orbit_x;  // orbit point (x, 0, 0): its distance from the eye
    float timer;
    bool ends;
    float timer_after;
  };
  for (Row r : {Row{0.2f, 1.0f, true, 0.98f}, Row{0.25f, 1.0f, false, 0.98f},
                Row{0.3f, 0.0f, true, 0.0f}, Row{0.3f, 0.01f, true, -0.01f},
                Row{0.3f, 0.02f, true, 0.0f}, Row{0.3f, -1.0f, true, -1.0f}}) {
    SCOPED_TRACE(r.orbit_x);
    SCOPED_TRACE(r.timer);
    st32(kCam + Camera::kFlags, C::kFlagApproach | 0x1);
    st32(kCam + C::kApproachCount, 7);
    stf32(kCam + C::kApproachTimer, r.timer);
    orbit_point_ = {r.orbit_x, 0.0f, 0.0f, 1.0f};
    slot34_->calls();
    size_t before = slot34_->calls().size();
    run();
    EXPECT_FLOAT_EQ(ldf32(kCam + C::kApproachTimer), r.timer_after);
    EXPECT_EQ(ld32(kCam + Camera::kFlags), r.ends ? 0x1u : (C::kFlagApproach | 0x1));
    EXPECT_EQ(ld32(kCam + C::kApproachCount), r.ends ? 8u : 7u);
    EXPECT_EQ(slot34_->calls().size() - before, r.ends ? 2u : 1u);
  }
}

TEST_F(ApproachTest, NotANumberTimerLetsTheApproachGoOn) {
  stf32(kCam + C::kApproachTimer, std::nanf(""));
  orbit_point_ = {0.3f, 0.0f, 0.0f, 1.0f};
  run();
  EXPECT_EQ(ld32(kCam + Camera::kFlags), C::kFlagApproach | 0x1);
  // A NaN distance (an eye lane not a number) counts as 0: below the threshold, the end.
  put_floats(kCam + Camera::kEye, {std::nanf(""), 0.0f, 0.0f, 1.0f});
  run();
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x1u);
}

TEST_F(ApproachTest, EndPutsThePivotHalfAUnitBeyondTheEye) {
  orbit_point_ = {0.1f, 0.0f, 0.0f, 1.0f};
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 5.0f});
  put_floats(kCam + Camera::kLookAt, {4.0f, 2.0f, 7.0f, 1.0f});  // eye - target = (-3, 0, -4)
  orbit_point_ = {1.1f, 2.0f, 3.0f, 1.0f};
  run();
  float k = f32(1.0 / 5.0);
  expect_vec(floats_at(kCam + Camera::kAuxVector, 4),
             {f32(f32(f32(-3.0f * k) * 0.5f) + 1.0f), 2.0f, f32(f32(f32(-4.0f * k) * 0.5f) + 3.0f),
              5.0f},
             "pivot");
  EXPECT_NEAR(ldf32(kCam + Camera::kAuxVector), 0.7f, 1e-6);
  EXPECT_NEAR(ldf32(kCam + Camera::kAuxVector + 8), 2.6f, 1e-6);
  ASSERT_EQ(slot34_->calls().size(), 2u);
  const FakeCall& k2 = slot34_->calls()[1];
  EXPECT_EQ(k2.ret, guest_addr::FollowCamera_Update + 0x544);
  EXPECT_EQ(k2.args[0], slot34_->calls()[0].args[0]);
}

TEST_F(ApproachTest, EndWithTheEyeOnTheTargetKeepsThePivotOnTheEye) {
  put_floats(kCam + Camera::kEye, {1.0f, 2.0f, 3.0f, 5.0f});
  put_floats(kCam + Camera::kLookAt, {1.0f, 2.0f, 3.0f, 9.0f});
  orbit_point_ = {1.0f, 2.0f, 3.0f, 1.0f};
  run();
  expect_vec(floats_at(kCam + Camera::kAuxVector, 4), {1.0f, 2.0f, 3.0f, 5.0f}, "pivot");
}

}  // namespace follow_update_test
