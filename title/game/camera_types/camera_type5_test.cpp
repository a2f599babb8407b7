#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type5_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kPrev = 0x520000;

class CameraType5Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse").returns(0);
    fake(guest_addr::CameraViewMaths, "ViewMaths");
    put_floats(kCam + Camera::kEyeGoal, {0.0f, 1.0f, 0.0f, 1.0f});
    put_floats(kCam + Camera::kCentre, {3.0f, 0.0f, 4.0f, 0.0f});
  }
  FakeGuestFunction* print_ = nullptr;
};

TEST_F(CameraType5Test, TakeOverIsTheBaseOnly) {
  auto& base = fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4);
  for (uint32_t prev : {kPrev, 0u}) {
    EXPECT_EQ(call_this(CameraType5_TakeOverView, kCam, prev), 4);
    EXPECT_EQ(base.call(base.count() - 1).ecx, kCam);
    EXPECT_EQ(base.call(base.count() - 1).args[0], prev);
  }
}

TEST_F(CameraType5Test, HoldsTheEyeAndLooksAtTheHeldPoint) {
  EXPECT_EQ(call_this(CameraType5_HoldView, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Print", "ReturnFalse", "ViewMaths"}));
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
  EXPECT_EQ(print_->call(0).args[1], kCam + Camera::kEye);
  EXPECT_EQ(print_->call(0).args[2], kCam + Camera::kTypeVector);
}

TEST_F(CameraType5Test, FollowedObjectBecomesTheHeldLookAt) {
  st32(kCam + Camera::kTarget, kObj);
  put_floats(kObj + CameraTarget::kPosition, {-1.0f, 2.0f, 0.0f, 1.0f});
  call_this(CameraType5_HoldView, kCam);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{-1.0f, 2.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{-1.0f, 2.0f, 0.0f, 1.0f}));
  // Dropping the object keeps looking at its last position.
  st32(kCam + Camera::kTarget, 0);
  call_this(CameraType5_HoldView, kCam);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{-1.0f, 2.0f, 0.0f, 1.0f}));
}

TEST_F(CameraType5Test, SamePlaceGivesHeadingZero) {
  put_floats(kCam + Camera::kCentre, {0.0f, 5.0f, 0.0f, 0.0f});
  stf32(kCam + Camera::kHeading, 1.0f);
  call_this(CameraType5_HoldView, kCam);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.0f);
}

// The differences look-at - eye go into the arc tangent unrounded. Floats whose differences are
// not: at 0x037F the heading is 0x3E413290, at 0x007F (and from differences rounded to floats)
// 0x3E41328F. Beyond the float range: look-at (FLT_MAX, 0, FLT_MAX), eye (0, 0, -FLT_MAX), so dz =
// 2 FLT_MAX and the heading is atan 0.5 at both control words (a float dz is infinite and gives 0).
// Worked out with exact fractions and the C library's arc tangent.
TEST_F(CameraType5Test, HeadingTakesTheDifferencesUnrounded) {
  struct Case {
    uint16_t cw;
    float look_x, look_z, eye_x, eye_z;
    uint32_t heading;
  } cases[] = {
      {0x037F, -0x1.64ccfcp-10f, 0x1.f30b82p-1f, -0x1.99a216p+4f, -0x1.0a345cp+7f, 0x3E413290u},
      {0x007F, -0x1.64ccfcp-10f, 0x1.f30b82p-1f, -0x1.99a216p+4f, -0x1.0a345cp+7f, 0x3E41328Fu},
      {0x037F, FLT_MAX, FLT_MAX, 0.0f, -FLT_MAX, 0x3EED6338u},
      {0x007F, FLT_MAX, FLT_MAX, 0.0f, -FLT_MAX, 0x3EED6338u},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kCentre, {k.look_x, 0.0f, k.look_z, 0.0f});
    put_floats(kCam + Camera::kEyeGoal, {k.eye_x, 0.0f, k.eye_z, 0.0f});
    call_this(CameraType5_HoldView, kCam);
    EXPECT_EQ(ld32(kCam + Camera::kHeading), k.heading) << std::hex << k.cw << " " << k.look_x;
  }
}

}  // namespace camera_type5_test
