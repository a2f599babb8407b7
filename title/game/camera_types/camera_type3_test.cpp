/*
 * Checks the set-up, goal, aim point, offset and view elevation methods of camera type 3 one by
 * one, on a camera and object laid out in guest memory. Called guest functions are fakes that
 * record their arguments and hand back chosen results, so each test sees both what a method passes
 * on and what it does with the answer. The goal tests take its branches in turn: no object, no
 * attachments, an item that answers, and an item that does not. The last tests compare exact bits
 * under two x87 control words.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace camera_type3_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kOut = 0x540000;
constexpr uint32_t kIn = 0x550000;

// Gives the camera a followed object with a position and angles. Whether the object has
// attachments is left to each test, since that decides which branch the goal takes.
class CameraType3Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F7758, 0.25f);
    st32(kCam + Camera::kTarget, kObj);
    put_floats(kObj + CameraTarget::kPosition, {10.0f, 20.0f, 30.0f, 1.0f});
    // Four different angles, so a swapped component shows. The 0.2 must not turn up in results,
    // because the camera's heading of 1.5 takes its place.
    put_floats(kObj + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    stf32(kCam + Camera::kHeading, 1.5f);
    put_floats(kCam + CameraType3::kGoalOffset, {1.0f, 2.0f, -0.5f, 0.0f});
    put_floats(kCam + Camera::kEyeGoal, {7.0f, 8.0f, 9.0f, 1.0f});
  }
};

TEST_F(CameraType3Test, SetUpWritesTheDefaults) {
  // Fills the whole camera with a pattern, so a zero found afterwards was written by the set-up
  // and not simply left there. It also wipes the fixture's values, hence the scene pointer is set
  // after it.
  guest_fill(kCam, 0x5A, CameraType3::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  // A nonzero answer is needed for the set-up to write anything; on zero it only returns 2.
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType3_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  for (uint32_t off : {564u, 900u, 916u, 948u, 996u, 1000u, 1004u, 1008u, 1012u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // The flag word is cleared first and gets the first-frame flag at the end, so no bit of the fill
  // may survive.
  EXPECT_EQ(ld32(kCam + 904), 0x40000u);
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 1016, 4), (std::vector<float>{0.0f, 2.0f, -0.5f, 0.0f}));
  // The bits of -0.7f, compared as a word because the set-up stores them as one.
  EXPECT_EQ(ld32(kCam + 1040), 0xBF333333u);
  EXPECT_EQ(floats_at(kCam + 1032, 2), (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(ld32(kCam + 1044), 0u);
  EXPECT_EQ(ld32(kScene + 384), 1u);
  // Keeps the fill, which shows that the set-up leaves this word alone.
  EXPECT_EQ(ld32(kCam + 612), 0x5A5A5A5Au);
}

TEST_F(CameraType3Test, GoalAndAimWithoutObjectAreTheEyeCopy) {
  st32(kCam + Camera::kTarget, 0);
  EXPECT_EQ(call_this(CameraType3_ComputeGoal, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  // Cleared so the aim point cannot pass on what the goal call left behind.
  guest_fill(kOut, 0, 16);
  EXPECT_EQ(call_this(CameraType3_GetAimPoint, kCam, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_TRUE(call_log().empty());
}

// The offset is added as it stands: (10 + 1, 20 + 2, 30 - 0.5). The heading of 1.5 has no effect,
// as no rotation is made without attachments.
TEST_F(CameraType3Test, GoalWithoutAttachmentsIsTheUnrotatedOffset) {
  st32(kObj + CameraType10::kTargetAttachments, 0);
  call_this(CameraType3_ComputeGoal, kCam, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 22.0f, 29.5f, 1.0f}));
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CameraType3Test, GoalOnTheAnsweringAttachmentPoint) {
  // The list head points at the link, 4 bytes into the item, and the method subtracts that to
  // reach the item itself.
  st32(kObj + CameraType10::kTargetAttachments, kItem + 4);
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    GuestVec4{k.args[1]}.store({5.0f, 6.0f, 7.0f, 8.0f});
    g.g_eax = 1;
  });
  call_this(CameraType3_ComputeGoal, kCam, kOut);
  EXPECT_EQ(query.call(0).ecx, kObj);
  EXPECT_EQ(query.call(0).args[0], 0x1000002Cu);
  EXPECT_EQ(query.call(0).args[2], 0x11u);
  EXPECT_EQ(query.call(0).args[3], 0u);
  // The record's vector is taken over whole, w included, and neither position nor goal offset is
  // added.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
}

TEST_F(CameraType3Test, GoalRotatesTheOffsetByTheAnglesWithTheCameraYaw) {
  st32(kObj + CameraType10::kTargetAttachments, kItem + 4);
  put_floats(kItem + 216, {1.0f, 1.0f, 1.0f, 1.0f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  std::vector<float> angles;
  // The angles lie in the method's stack frame, so they are copied while the call is running;
  // afterwards that memory no longer belongs to it.
  auto& build = fake(guest_addr::BuildRotationMatrix, "Build").pops(8).does([&](GuestContext&, const FakeCall& k) {
    angles = floats_at(k.args[0], 4);
  });
  std::vector<float> offset;
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    offset = floats_at(k.args[1], 4);
    // The transform must get the same matrix that the build call filled.
    EXPECT_EQ(k.args[2], build.call(0).ecx);
    GuestVec4{k.args[0]}.store({0.5f, 0.25f, -1.0f, 9.0f});
  });
  call_this(CameraType3_ComputeGoal, kCam, kOut);
  EXPECT_EQ(build.call(0).args[1], 4u);
  // Object angles (0.1, 1.5, 0.3, 0.4), with the heading as yaw, plus 1 in each component from the
  // item.
  EXPECT_EQ(angles, (std::vector<float>{1.1f, 2.5f, 1.3f, 1.4f}));
  EXPECT_EQ(offset, (std::vector<float>{1.0f, 2.0f, -0.5f, 0.0f}));
  EXPECT_EQ(transform.count(), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10.5f, 20.25f, 29.0f, 1.0f}));  // w of the turn dropped
}

TEST_F(CameraType3Test, AimPointIsTheGoalPlusTheTurnedStepAhead) {
  st32(kObj + CameraType10::kTargetAttachments, 0);
  float last_angle = 0.0f;
  uint32_t mode = 0;
  auto& rotate = fake(guest_addr::RotateVector, "Rotate").does([&](GuestContext& g, const FakeCall& k) {
    // The return address is at esp and argument n at esp + 4 + 4n, so the ninth argument is at 36
    // and the tenth at 40.
    last_angle = ldf32(k.esp + 36);
    mode = ld32(k.esp + 40);
    GuestVec4{k.args[0]}.store({0.0f, 0.0f, -0.5f, 0.0f});
    g.g_eax = k.args[0];
  });
  EXPECT_EQ(call_this(CameraType3_GetAimPoint, kCam, kOut), 4);
  const FakeCall& r = rotate.call(0);
  // The bits of -0.4f: ahead is along negative z before the turn.
  EXPECT_EQ(r.args[3], 0xBECCCCCDu);
  EXPECT_EQ(r.arg_f32(5), 0.1f);
  EXPECT_EQ(r.arg_f32(6), 1.5f);
  EXPECT_EQ(last_angle, 0.4f);
  EXPECT_EQ(mode, 4u);
  // The unrotated goal (11, 22, 29.5) plus the -0.5 in z that the fake returned.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11.0f, 22.0f, 29.0f, 1.0f}));
}

TEST_F(CameraType3Test, SetOffsetsZeroesBothWAndLowersTheLookZ) {
  // The w of 4 must not reach either offset, and 3 - 0.25 gives the look offset's z of 2.75.
  put_floats(kIn, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CameraType3_SetOffsets, kCam, kIn), 4);
  EXPECT_EQ(floats_at(kCam + 1016, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + 1032, 4), (std::vector<float>{1.0f, 2.0f, 2.75f, 0.0f}));
}

TEST_F(CameraType3Test, ViewArcSinAngleOfTheViewLine) {
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
  });
  put_floats(kCam + Camera::kEye, {0.0f, 0.0f, 0.0f, 0.0f});
  // A 3-4-5 triangle: a rise of 3 over a length of 5 gives the sine 0.6.
  put_floats(kCam + Camera::kLookAt, {0.0f, 3.0f, 4.0f, 0.0f});
  EXPECT_EQ(call_this(Camera_ViewArcSinAngle, kCam), 0);
  EXPECT_EQ(arcsin.call(0).arg_f32(0), 0.6f);
  EXPECT_NEAR(c.fpop(), std::asin(0.6), 1e-6);
  // A zero view line divides by K0 (here 1).
  stf32(guest_data::FloatZero, 1.0f);
  put_floats(kCam + Camera::kLookAt, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(Camera_ViewArcSinAngle, kCam);
  EXPECT_EQ(arcsin.call(1).arg_f32(0), 0.0f);
  // Discards the angle left in ST0, so the x87 stack is level again when the test ends.
  c.fpop();
}

// The view line's squared length and root stay on the x87 stack for the quotient handed on as a
// float: eye (1.2848, 2.5266, -0.6302), look-at point (1.8055, -0.3323, 2.6135). Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the argument to float.
TEST_F(CameraType3Test, ViewArcSinArgumentBitExact) {
  // The returned angle does not matter here; only the argument handed to the fake is compared.
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").returns_st0(0.0);
  put_floats(kCam + Camera::kEye, {1.2848f, 2.5266f, -0.6302f, 0.0f});
  put_floats(kCam + Camera::kLookAt, {1.8055f, -0.3323f, 2.6135f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t sine;
  } cases[] = {{0x037F, 0xBF280E02u}, {0x007F, 0xBF280E03u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(Camera_ViewArcSinAngle, kCam), 0);
    c.fpop();
    // Calls pile up over both passes, so the latest one is the one for this control word.
    EXPECT_EQ(arcsin.calls().back().args[0], k.sine) << k.cw;
  }
}

// D = look-at - eye is not stored: (3, 1 + 3 x 2^-23, 0) less (0, -2^-26, 0) keeps D.y =
// 1 + 3 x 2^-23 + 2^-26, and the argument is 0x3EA1E89F at both words (at 0x007F D.y rounds, the
// later steps round to the same float); D rounded to floats would give 0x3EA1E89E at 0x037F.
TEST_F(CameraType3Test, ViewArcSinTakesTheViewLineUnstored) {
  auto& arcsin = fake(guest_addr::ClampedArcSin, "ArcSin").returns_st0(0.0);
  // The tiny value sits in the eye because this method subtracts the eye from the look-at point.
  // The method changes neither, so one set-up serves both control words.
  put_floats(kCam + Camera::kEye, {0.0f, -0x1.0p-26f, 0.0f, 0.0f});
  put_words(kCam + Camera::kLookAt, {0x40400000u, 0x3F800003u, 0, 0});
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(Camera_ViewArcSinAngle, kCam), 0);
    c.fpop();
    EXPECT_EQ(arcsin.calls().back().args[0], 0x3EA1E89Fu) << std::hex << cw;
  }
}

}  // namespace camera_type3_test
