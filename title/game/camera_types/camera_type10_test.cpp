/*
 * Checks three guest routines of camera type 10 by running them on hand-made guest memory: the
 * set-up, the follow-point computation and the view take-over. The fixture plants the constants
 * and the target position those routines read, and fakes stand in for the guest routines they
 * call. Results are then read back from the camera, the output vector, the two global points and
 * EAX, so a test fails when a field offset, a constant or the order of a call changes.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_5.h"

namespace camera_type10_test {

// The blocks lie 0x10000 bytes apart, so the offsets used here, up to 1012, cannot run from one
// object into the next.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kPrev = 0x540000;

class CameraType10Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFive, 5.0f);
    // The planted values differ so that each shows in a result: from position (10, 20, 30) the
    // target point is expected at y 20 + 1 = 21 and the eye at y 20 + 5 = 25 and z 30 - 3 = 27.
    stf32(guest_data::Float_31668C, -3.0f);
    put_words(guest_data::CameraType10_Defaults, {0xA1, 0xA2, 0xA3, 0xA4});
    put_floats(kTarget + CameraTarget::kPosition, {10.0f, 20.0f, 30.0f, 1.0f});
  }
};

TEST_F(CameraType10Test, SetUpWritesTheDefaults) {
  // The filler makes an untouched word read 0x5A5A5A5A, so a zero found below must have been
  // written by the set-up.
  guest_fill(kCam, 0x5A, CameraType10::kSize);
  st32(kCam + Camera::kSceneObject, kScene);
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  EXPECT_EQ(call_this(CameraType10_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 568), 0x3FA0D97Cu);
  EXPECT_EQ(ld32(kCam + 560), 0x3F860A92u);
  for (uint32_t off : {564u, 900u, 904u, 916u, 948u, 764u, 768u, 780u, 784u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 644; off < 676; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + 708, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  // Two four-word blocks start with the same pair of values; their last two words are the zeros
  // checked above at 764, 768, 780 and 784.
  for (uint32_t base : {756u, 772u}) {
    EXPECT_EQ(ld32(kCam + base), 0x3D23D70Au);
    EXPECT_EQ(ld32(kCam + base + 4), 0x3D00ADFDu);
  }
  // First and last of the four default words; the word after them must still hold the filler,
  // which catches a copy that runs too long.
  EXPECT_EQ(ld32(kCam + 996), 0xA1u);
  EXPECT_EQ(ld32(kCam + 1008), 0xA4u);
  EXPECT_EQ(ld32(kCam + 1012), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kScene + 384), 2u);
}

TEST_F(CameraType10Test, SetUpRefusedWritesNothing) {
  guest_fill(kCam, 0x5A, CameraType10::kSize);
  // A zero answer must leave the camera alone, yet EAX is still 2, so the return value does not
  // tell the two outcomes apart.
  fake(guest_addr::ReturnTrue, "ReturnTrue").returns(0);
  EXPECT_EQ(call_this(CameraType10_SetUp, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kCam + 568), 0x5A5A5A5Au);
}

TEST_F(CameraType10Test, FollowPointsWithoutObject) {
  EXPECT_EQ(call_this(CameraType10_ComputeFollowPoints, kCam, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(guest_data::CameraType10_TargetPoint, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(guest_data::CameraType10_EyePoint, 4), (std::vector<float>{0.0f, 5.0f, 7.5f, 0.0f}));
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 5.0f, 7.5f, 0.0f}));
}

// One round: which of the two queries succeed, and the points expected from that.
struct AttachCase {
  bool target_point;
  bool eye_point;
  std::vector<float> target;
  std::vector<float> eye;
};

TEST_F(CameraType10Test, FollowPointsFromThePositionAndTheAttachments) {
  st32(kCam + Camera::kTarget, kTarget);
  const AttachCase cases[] = {
      {false, false, {10.0f, 21.0f, 30.0f, 1.0f}, {10.0f, 25.0f, 27.0f, 1.0f}},
      {false, true, {10.0f, 21.0f, 30.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 2.0f}},
      {true, true, {1.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f, 2.0f}},
  };
  for (const AttachCase& k : cases) {
    auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [&](GuestContext& g, const FakeCall& call) {
          bool is_target = call.args[0] == CameraType10::kTargetPointId;
          float v = is_target ? 1.0f : 2.0f;
          // The record is filled even when the answer is 0. In the first case the expected points
          // still come from the position, which shows that a refused query's record is ignored.
          GuestVec4{call.args[1]}.store({v, v, v, v});
          g.g_eax = (is_target ? k.target_point : k.eye_point) ? 1u : 0u;
        });
    call_this(CameraType10_ComputeFollowPoints, kCam, kOut);
    // ASSERT rather than EXPECT, because the lines below index both calls.
    ASSERT_EQ(query.count(), 2u);
    EXPECT_EQ(query.call(0).ecx, kTarget);
    EXPECT_EQ(query.call(0).args[0], 0x10000008u);
    EXPECT_EQ(query.call(1).args[0], 0x1000002Au);
    EXPECT_EQ(query.call(0).args[2], 0u);
    EXPECT_EQ(query.call(0).args[3], 0u);
    EXPECT_EQ(floats_at(guest_data::CameraType10_TargetPoint, 4), k.target);
    EXPECT_EQ(floats_at(guest_data::CameraType10_EyePoint, 4), k.eye);
    EXPECT_EQ(floats_at(kOut, 4), k.eye);
  }
}

TEST_F(CameraType10Test, TakeOverClearsTheTargetOffsetAfterTheBase) {
  auto& base = fake(guest_addr::Camera_TakeOverFrom, "TakeOver").pops(4).does([](GuestContext& g, const FakeCall&) {
    // The faked base leaves 1, 2, 3, 4 in the offset, so the zeros expected afterwards can only
    // come from a clear that runs after the base call.
    GuestVec4{g.g_ecx + Camera::kTargetOffset}.store({1.0f, 2.0f, 3.0f, 4.0f});
  });
  EXPECT_EQ(call_this(CameraType10_TakeOverView, kCam, kPrev), 4);
  EXPECT_EQ(base.call(0).args[0], kPrev);
  EXPECT_EQ(base.call(0).ecx, kCam);
  for (uint32_t off = 724; off < 740; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
}

}  // namespace camera_type10_test
