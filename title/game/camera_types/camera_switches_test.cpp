/*
 * Checks which camera the two switch functions create and with what arguments, using fakes for the
 * character's two virtual slots and the two creation routines. For the object camera the outcome
 * hangs on the squared distance from the scene object's position to the current eye: below 100, or
 * with the instant flag or no current camera, CreateAt is expected, otherwise Create followed by a
 * swing request. The Create fake puts kNew into the owner, so the tests also show that the current
 * camera is read again after the creation.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace camera_switches_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCurrent = 0x550000;
constexpr uint32_t kNew = 0x560000;
constexpr uint32_t kSlotFn = 0x5F0000;  // where the fakes of the character's slots sit

class CameraSwitchesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, 0x570000);
    st32(kChar, kCharVtable);
    st32(kChar + 1352, 3);
    // Slots 126 and 127 sit at bytes 504 and 508 of the table: 126 is called before the object
    // camera, 127 before the follow camera.
    st32(kCharVtable + 4 * 126, kSlotFn);
    st32(kCharVtable + 4 * 127, kSlotFn + 16);
    // Each slot method takes one stack argument and pops its 4 bytes itself.
    slot126_ = &fake(kSlotFn, "Slot126").pops(4);
    slot127_ = &fake(kSlotFn + 16, "Slot127").pops(4);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::PanLeftSectorStart, 100.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCurrent);
    st32(kObject + 4, kScene);
    stf32(kScene + CameraTarget::kYaw, 0.0f);
    put_floats(kScene + CameraTarget::kPosition, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 9.0f});
    create_ = &fake(guest_addr::CameraCreateByType, "Create").does([](GuestContext& g, const FakeCall&) {
      st32(kOwner + CameraOwner::kCurrent, kNew);
      g.g_eax = 1;
    });
    create_at_ = &fake(guest_addr::CameraCreateByTypeAt, "CreateAt").does([this](GuestContext& g, const FakeCall& k) {
      // Copied during the call: both pointers lead to a temporary guest block that is given up
      // once the call is over.
      at_eye_ = floats_at(k.args[2], 3);
      at_look_ = floats_at(k.args[3], 3);
      g.g_eax = 1;
    });
  }
  FakeGuestFunction* slot126_ = nullptr;
  FakeGuestFunction* slot127_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* create_at_ = nullptr;
  std::vector<float> at_eye_, at_look_;
};

TEST_F(CameraSwitchesTest, FollowCameraTellsTheCharacterThenCreatesTypeOne) {
  create_->returns(0);
  // AL starts at 0 and the creation reports 0, so the expected 1 has to be set by the function
  // itself.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_std(Camera_SwitchToFollowCamera), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot127", "Create"}));
  EXPECT_EQ(slot127_->call(0).ecx, kChar);
  EXPECT_EQ(slot127_->call(0).args[0], 1u);
  const FakeCall& k = create_->call(0);
  EXPECT_EQ(k.args[0], 1u);
  EXPECT_EQ(k.args[1], 1u);
  EXPECT_EQ(k.args[2], 0x570000u);
  EXPECT_EQ(k.args[3], 3u);
  EXPECT_EQ(k.args[4], 0u);
}

TEST_F(CameraSwitchesTest, FarEyeAsksTheNewCameraToSwingToThePoint) {
  put_floats(kCurrent + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});  // 100 away: not below
  // A bit already set on the new camera must survive: 0x1 with the request bit 0x100000 gives
  // 0x100001.
  st32(kNew + Camera::kFlags, 1);
  EXPECT_EQ(call_std(Camera_SwitchToObjectCamera, kObject, kPoint, 0x12345678u, 0u), 0);
  // Yaw 0: the point 4 ahead along z and 1.5 up; w kept.
  EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{1.0f, 3.5f, 7.0f, 9.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot126", "Create"}));
  EXPECT_EQ(create_->call(0).args[0], 16u);
  EXPECT_EQ(create_->call(0).args[1], 2u);
  EXPECT_EQ(create_->call(0).args[2], kScene);
  EXPECT_EQ(floats_at(kNew + 724, 4), (std::vector<float>{1.0f, 3.5f, 7.0f, 9.0f}));
  EXPECT_EQ(ld32(kNew + Camera::kFlags), 0x100001u);
}

TEST_F(CameraSwitchesTest, NearEyeOrInstantStartsAtThePoint) {
  for (uint32_t instant : {0u, 1u}) {
    // The function moves the point in place, so it is put back for the second pass, which would
    // otherwise start from (1, 3.5, 7).
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 9.0f});
    put_floats(kCurrent + Camera::kEye, {0.0f, 0.0f, 9.0f, 0.0f});  // 81 away: near
    if (instant != 0) stf32(kCurrent + Camera::kEye + 8, 50.0f);       // far, not looked at
    create_at_->clear();
    call_std(Camera_SwitchToObjectCamera, kObject, kPoint, 0u, instant);
    ASSERT_EQ(create_at_->count(), 1u) << instant;
    EXPECT_EQ(create_at_->call(0).args[0], 16u);
    EXPECT_EQ(create_at_->call(0).args[1], 2u);
    EXPECT_EQ(create_at_->call(0).args[4], kScene);
    EXPECT_EQ(at_eye_, (std::vector<float>{1.0f, 3.5f, 7.0f}));
    EXPECT_EQ(at_look_, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(floats_at(kPoint, 4), (std::vector<float>{1.0f, 3.5f, 7.0f, 9.0f}));
  }
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(CameraSwitchesTest, WithoutCurrentCameraTheObjectCameraStartsAtThePoint) {
  // The owner stays but holds no camera, so there is no eye to measure from even though instant is
  // 0.
  st32(kOwner + CameraOwner::kCurrent, 0);
  call_std(Camera_SwitchToObjectCamera, kObject, kPoint, 0u, 0u);
  EXPECT_EQ(create_at_->count(), 1u);
  EXPECT_EQ(create_->count(), 0u);
}

// The squares and their sums are kept for the compare with 100, and so is the difference d = Q -
// eye. The eye at (-0x1.8996c8p+0, -0x1.18f16ap+2, -0x1.1b478ap+3): 99.9999968 at 53 bits (near:
// the camera starts at the point), exactly 100 at 24 bits (not below: the swing). Q at z 2^-24
// and the eye at z 10 are 10 - 2^-24 apart: below the limit at 53 bits, 10 once the difference
// rounds to 24 bits. Worked out with exact fractions, each x87 step rounded to 53 or 24 bits.
TEST_F(CameraSwitchesTest, SquaredDistanceIsComparedAsKept) {
  struct Case {
    float q_z;
    std::vector<float> eye;
    uint16_t cw;
    // True expects the swing through Create, false the start through CreateAt.
    bool swings;
  };
  const std::vector<float> squares = {-0x1.8996c8p+0f, -0x1.18f16ap+2f, -0x1.1b478ap+3f, 0.0f};
  // Near 10 neighbouring 24-bit values are 2^-20 apart, so 10 - 2^-24 becomes 10 and its square
  // 100; at 53 bits the square is about 1.2e-6 below 100.
  const std::vector<float> far_z = {0.0f, 0.0f, 10.0f, 0.0f};
  for (const Case& k :
       {Case{0.0f, squares, 0x037F, false}, Case{0.0f, squares, 0x007F, true},
        Case{0x1.0p-24f, far_z, 0x037F, false}, Case{0x1.0p-24f, far_z, 0x007F, true}}) {
    c.g_fpu_cw = k.cw;
    create_->clear();
    create_at_->clear();
    // A swing leaves kNew as the current camera through the Create fake; without this reset a
    // later case would measure from kNew's eye instead of the one written below.
    st32(kOwner + CameraOwner::kCurrent, kCurrent);
    put_floats(kScene + CameraTarget::kPosition, {0.0f, 0.0f, k.q_z, 1.0f});
    put_floats(kCurrent + Camera::kEye, {k.eye[0], k.eye[1], k.eye[2], k.eye[3]});
    // The point is not reset and drifts by 1.5 in y and 4 in z each pass, which does not matter
    // here: the distance is taken from the scene object's position.
    call_std(Camera_SwitchToObjectCamera, kObject, kPoint, 0u, 0u);
    EXPECT_EQ(create_->count(), k.swings ? 1u : 0u) << std::hex << k.cw << " " << k.q_z;
    EXPECT_EQ(create_at_->count(), k.swings ? 0u : 1u) << std::hex << k.cw << " " << k.q_z;
  }
}

}  // namespace camera_switches_test
