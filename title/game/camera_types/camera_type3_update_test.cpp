/*
 * Runs the type 3 update on hand-built guest records, with the routines it calls replaced by fakes
 * that log their calls. The fixture supplies the constants, a current field of view of 1 and a
 * goal that a test can move; a test then sets the eye, flags or sub-mode, calls update() and reads
 * the camera fields back. The cases cover the approach, arrival and hold, the near view, placement
 * at once, and the field-of-view step. Two of them repeat the same input at two x87 control words,
 * to pin where intermediate values are rounded.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_step_1.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_world_object_modes.h"

namespace camera_type3_update_test {

// Guest addresses of the records, spaced at least 0x10000 apart so that field offsets of one
// cannot reach into the next.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kObj = 0x510000;
constexpr uint32_t kTuning = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kChar = 0x550000;

// The fakes for the two steps do not move the eye, so the distance to the goal is exactly what a
// test stores.
class Type3UpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // Round values that are easy to trace: half the difference per step, at most 0.1 up. The
    // downward replacement is -0.2, different in size so that a mix-up of the two would show.
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_318244, 0.1f);
    stf32(guest_data::Float_31BA0C, -0.2f);
    // Squared limits: 4 means a distance of 2 for the near view, 1 means a distance of 1 for
    // arrival.
    stf32(guest_data::Float_2FABC4, 4.0f);
    stf32(guest_data::Float_31EDC4, 1.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kCam + Camera::kTuning, kTuning);
    st32(kCam + Camera::kTarget, kObj);
    // Equal to what the GetFov fake returns, so the smoothing step is 0 unless a test changes one
    // of them.
    stf32(kCam + Camera::kViewAngle, 1.0f);
    put_floats(kObj + CameraTarget::kPosition, {4.0f, 5.0f, 6.0f, 1.0f});
    // Offset 104 of the owner holds the pair that the update copies to the same offset of the
    // tuning record.
    put_floats(kOwner + 104, {0.5f, 0.25f});
    fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) { g.fpush(1.0); });
    // The callee removes its own two 4-byte arguments, hence 8.
    set_fov_ = &fake(guest_addr::View_SetViewportFromIntRect, "SetFov").pops(8);
    // Reads goal_ when called, so a test may change it between updates without installing the fake
    // again.
    fake(guest_addr::CameraType3_ComputeGoal, "Goal").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store(goal_);
      g.g_eax = k.args[0];
    });
    hold_ = &fake(guest_addr::CameraType3_HoldStep, "Hold");
    approach_ = &fake(guest_addr::CameraType3_ApproachStep, "Approach");
    // Gives a real arcsine, so the stored pitch can be checked as a number.
    fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    maths_ = &fake(guest_addr::CameraViewMaths, "ViewMaths");
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
  }
  void update() {
    // The 0 is the count of argument bytes removed: the update takes its camera in ecx and nothing
    // on the stack.
    EXPECT_EQ(call_this(CameraType3_Update, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  std::array<float, 4> goal_{0.0f, 0.0f, 0.0f, 1.0f};
  FakeGuestFunction* set_fov_ = nullptr;
  FakeGuestFunction* hold_ = nullptr;
  FakeGuestFunction* approach_ = nullptr;
  FakeGuestFunction* maths_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
};

// The eye is 10 from the goal, so q is 100 and neither limit is met; the sub-mode stays 0.
TEST_F(Type3UpdateTest, FirstFrameRecordsThePositionAndRunsTheApproach) {
  st32(kCam + Camera::kFlags, CameraType3::kFlagFirstFrame);
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});  // far from the goal
  update();
  EXPECT_EQ(floats_at(kCam + CameraType3::kLastPosition, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetFov", "SetFov", "Goal", "Approach", "ViewMaths"}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
  EXPECT_EQ(ld32(kCam + CameraType3::kSubMode), 0u);
  EXPECT_EQ(floats_at(kTuning + 104, 2), (std::vector<float>{0.5f, 0.25f}));
  // Later frames leave the recorded position alone.
  put_floats(kObj + CameraTarget::kPosition, {9.0f, 9.0f, 9.0f, 9.0f});
  // The first update cleared the first-frame flag, so the moved target must not be recorded.
  update();
  EXPECT_EQ(ldf32(kCam + CameraType3::kLastPosition), 4.0f);
}

// Value 2 stands for a sub-mode other than hold: the update compares with 1 alone and approaches
// otherwise.
TEST_F(Type3UpdateTest, SubModeOneHoldsAnyOtherApproaches) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
  st32(kCam + CameraType3::kSubMode, 1);
  update();
  EXPECT_EQ(hold_->count(), 1u);
  EXPECT_EQ(approach_->count(), 0u);
  st32(kCam + CameraType3::kSubMode, 2);
  update();
  EXPECT_EQ(approach_->count(), 1u);
}

TEST_F(Type3UpdateTest, ArrivalSwitchesToTheHoldStepWithTheViewAngles) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 1352, 2);
  put_floats(kCam + Camera::kEye, {0.0f, 0.5f, 0.0f, 0.0f});  // q = 0.25 below both limits
  // Eye minus look-at is (3, 0, 4), of length 5: no height gives pitch 0, and the yaw is the arc
  // tangent of 3 over 4.
  put_floats(kCam + Camera::kLookAt, {-3.0f, 0.5f, -4.0f, 0.0f});
  update();
  EXPECT_EQ(ld32(kCam + CameraType3::kSubMode), 1u);
  EXPECT_EQ(ld32(kCam + Camera::kViewAngle), 0x3F278D36u);
  // The negated arcsine of 0 is -0, which compares equal to 0 here.
  EXPECT_EQ(ldf32(kCam + CameraType3::kPitch), 0.0f);
  float yaw = static_cast<float>(std::atan2(3.0, 4.0));
  EXPECT_EQ(ldf32(kCam + CameraType3::kTargetYaw), yaw);
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), yaw);
  EXPECT_EQ(hold_->count(), 0u);  // the hold step starts next frame
}

// One eye position on the z axis and the character's kind, with the outcome expected from them.
struct NearCase {
  float eye_z;
  uint32_t kind;
  bool near_view;
  uint32_t sub_mode;
};

TEST_F(Type3UpdateTest, NearViewOnlyForKindTwoWithinItsDistance) {
  st32(guest_data::ActiveCharacter, kChar);
  // With the goal at the origin q is 2.25, 2.25, 6.25 and 0.25. The last case is within both
  // limits but of kind 1, so it arrives without the near view.
  const NearCase cases[] = {{1.5f, 2, true, 0}, {1.5f, 3, false, 0}, {2.5f, 2, false, 0}, {0.5f, 1, false, 1}};
  for (const NearCase& k : cases) {
    // Sub-mode and view angle are put back for each case, as an earlier one may have changed them;
    // in hold the distance test would not run.
    st32(kCam + CameraType3::kSubMode, 0);
    stf32(kCam + Camera::kViewAngle, 1.0f);
    st32(kChar + 1352, k.kind);
    put_floats(kCam + Camera::kEye, {0.0f, 0.0f, k.eye_z, 0.0f});
    put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 5.0f, 0.0f});
    update();
    EXPECT_EQ(ld32(kCam + Camera::kViewAngle) == 0x3F278D36u, k.near_view) << k.eye_z << " " << k.kind;
    EXPECT_EQ(ld32(kCam + CameraType3::kSubMode), k.sub_mode) << k.eye_z;
  }
}

// q = D.y^2 + D.z^2 + D.x^2 and D = G - eye are kept for the compare with 1. The goal at the
// origin and the eye at (-0x1.b13de4p-1, -0x1.ed73dep-2, -0x1.d1fd9ep-3): 0.9999999973 at 53 bits
// (arrived: the hold step is next), exactly 1 at 24 bits (not below). The goal at x 1 and the eye
// at 2^-25: D.x = 1 - 2^-25, q below 1 at 53 bits; D.x rounded to 24 bits is 1 (a tie, to even).
// Worked out with exact fractions, each x87 step rounded to 53 or 24 bits.
TEST_F(Type3UpdateTest, ArrivalComparesTheKeptSquaredDistance) {
  struct Case {
    float goal_x;
    std::vector<float> eye;
    uint16_t cw;
    uint32_t sub_mode;
  };
  const std::vector<float> near_one = {-0x1.b13de4p-1f, -0x1.ed73dep-2f, -0x1.d1fd9ep-3f, 0.0f};
  const std::vector<float> tiny = {0x1.0p-25f, 0.0f, 0.0f, 0.0f};
  for (const Case& k : {Case{0.0f, near_one, 0x037F, 1}, Case{0.0f, near_one, 0x007F, 0},
                        Case{1.0f, tiny, 0x037F, 1}, Case{1.0f, tiny, 0x007F, 0}}) {
    c.g_fpu_cw = k.cw;
    goal_ = {k.goal_x, 0.0f, 0.0f, 1.0f};
    // An arrival in the case before would leave the hold step selected and skip the compare under
    // test.
    st32(kCam + CameraType3::kSubMode, 0);
    put_floats(kCam + Camera::kEye, {k.eye[0], k.eye[1], k.eye[2], k.eye[3]});
    update();
    EXPECT_EQ(ld32(kCam + CameraType3::kSubMode), k.sub_mode)
        << std::hex << k.cw << " " << k.goal_x;
  }
}

TEST_F(Type3UpdateTest, FieldOfViewStepIsKeptUntilTheArgument) {
  // r + 0.3 (target - r), nothing stored before the argument. Expected bits from exact fractions,
  // each x87 step rounded to 53 or 24 bits, the argument stored as a float.
  stf32(guest_data::Float_2F0AA4, 0.3f);
  // Replaces the fixture's value. The step comes to about 0.073, under the limit of 0.1, so the
  // clamp does not hide the rounding.
  fake(guest_addr::Item_GetFloat24, "GetFov").does([](GuestContext& g, const FakeCall&) {
    g.fpush(static_cast<double>(0x1.f14dfcp-1f));
  });
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t fov;
  };
  // The two expected words differ by one unit in the last place.
  for (const Case& k : {Case{0x037F, 0x3F85B3FF}, Case{0x007F, 0x3F85B3FE}}) {
    c.g_fpu_cw = k.cw;
    set_fov_->clear();
    stf32(kCam + Camera::kViewAngle, 0x1.372a50p+0f);
    update();
    EXPECT_EQ(set_fov_->call(0).args[1], k.fov) << std::hex << k.cw;
  }
}

TEST_F(Type3UpdateTest, ModeOneCreationPlacesTheCameraAtOnce) {
  goal_ = {1.0f, 2.0f, 3.0f, 1.0f};
  // Both flags are set, to show that placement clears the carry-over flag and leaves the
  // first-frame flag.
  st32(kCam + Camera::kFlags, Camera::kFlagCarryOver | CameraType3::kFlagFirstFrame);
  put_floats(kCam + CameraType3::kLookOffset, {0.0f, 2.0f, -0.7f, 0.0f});
  put_floats(kObj + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  auto& rotate = fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[0]}.store({0.5f, 0.25f, -1.0f, 0.0f});
    g.g_eax = k.args[0];
  });
  update();
  // Argument 0 is the destination, 1 to 4 the offset and 5 to 8 the angles, so index 2 is the
  // offset's y and index 5 the first angle.
  EXPECT_EQ(rotate.call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(rotate.call(0).arg_f32(5), 0.1f);
  EXPECT_EQ(rotate.call(0).arg_f32(6), 0.2f);
  EXPECT_EQ(approach_->count() + hold_->count() + maths_->count(), 0u);
  std::vector<float> g{1.0f, 2.0f, 3.0f, 1.0f}, look{1.5f, 2.25f, 2.0f, 1.0f};
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), g);
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), g);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), look);
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), look);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), CameraType3::kFlagFirstFrame);
  // The heading is the second of the four angles stored at offset 216.
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.2f);
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
  EXPECT_EQ(print_->call(0).args[1], kCam + Camera::kEye);
}

TEST_F(Type3UpdateTest, FieldOfViewChangeIsClampedAndThePairPrinted) {
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 10.0f, 0.0f});
  // The wanted change is (3 - 1) x 0.5 = 1, which the limit cuts to 0.1, giving 1.1.
  stf32(kCam + Camera::kViewAngle, 3.0f);
  // Sets the bit in the tuning record's debug flags that turns the printing on.
  st8(kTuning + 100, 0x40);
  fake(guest_addr::Float_Identity, "Widen").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  std::vector<double> printed;
  fake(guest_addr::Debug_Printf, "Printf").does([&](GuestContext&, const FakeCall& k) {
    // Above the stack pointer lie the return address, the tuning record and the format, 4 bytes
    // each, so the doubles start at 12 and 20.
    printed = {ldf64(k.esp + 12), ldf64(k.esp + 20)};
  });
  update();
  EXPECT_NEAR(set_fov_->call(0).arg_f32(1), 1.1f, 1e-7);
  EXPECT_EQ(set_fov_->call(0).ecx, kTuning);
  EXPECT_EQ(printed, (std::vector<double>{0.5, 0.25}));
}

}  // namespace camera_type3_update_test
