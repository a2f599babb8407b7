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

}  // namespace camera_type5_test
