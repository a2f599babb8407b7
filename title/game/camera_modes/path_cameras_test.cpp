/*
 * Checks the set-up of the two path cameras: the fields they write in the camera, and the path
 * record they prepare before asking for its segment. The segment search is a fake returning index
 * 3, or -1 for a missing list. Memory is filled with a pattern first, so a field left unwritten
 * shows up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_objects_5.h"

namespace path_cameras_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kScene = 0x510000;

class PathCamerasTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Three argument words make the 12 bytes popped; the returned 3 should end up as the record's
    // index.
    segment_ = &fake(guest_addr::PointListQuery_SegmentAtDistance, "SegmentAtDistance").pops(12).returns(3);
    fake(guest_addr::ReturnTrue, "ReturnTrue").returns(1);
  }
  FakeGuestFunction* segment_ = nullptr;
};

TEST_F(PathCamerasTest, FixedPathInitSetsTheViewAndTheSharedRecord) {
  // The non-zero pattern proves that the zeroes checked below were written by the set-up. It also
  // shows what is left alone: the eye goal still reads 0x77777777 afterwards.
  guest_fill(kCam + 556, 0x77, 440);
  st32(kCam + Camera::kSceneObject, kScene);
  EXPECT_EQ(call_this(CameraFixedPath_Init, kCam), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReturnTrue", "SegmentAtDistance"}));
  EXPECT_EQ(ld32(kCam + Camera::kPolar), 0x3FA0D97Cu);
  EXPECT_EQ(ld32(kCam + Camera::kViewAngle), 0x3F9C61AAu);
  for (uint32_t off : {564u, 900u, 904u, 916u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(floats_at(kCam + Camera::kTypeVector, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kTargetOffset, 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(floats_at(kCam + Camera::kViewVectorA, 8), std::vector<float>(8, 0.0f));
  EXPECT_EQ(ld32(kCam + Camera::kEyeGoal), 0x77777777u);
  EXPECT_EQ(ld32(kScene + CameraTarget::kMode384), 1u);
  uint32_t q = guest_data::FixedPathQuery;
  EXPECT_EQ(ld32(q + InterfaceMemberA::kFlags), 1u);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kId), 0x0B000041u);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kId2), 0x0B000042u);
  EXPECT_EQ(ldf32(q + InterfaceMemberA::kDistance), 210.0f);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kIndex), 3u);
  const FakeCall& k = segment_->call(0);
  EXPECT_EQ(k.ecx, q);
  EXPECT_EQ(k.args[0], 0x0B000041u);
  EXPECT_EQ(k.arg_f32(1), 210.0f);
  EXPECT_EQ(k.args[2], q + InterfaceMemberA::kStartLength);
  // A missing list: still 2, the index -1; no scene object: nothing set there.
  segment_->returns(0xFFFFFFFFu);
  st32(kCam + Camera::kSceneObject, 0);
  call_this(CameraFixedPath_Init, kCam);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(q + InterfaceMemberA::kIndex), 0xFFFFFFFFu);
}

TEST_F(PathCamerasTest, Type7SetPath) {
  uint32_t q = kCam + CameraType7::kQuery;
  struct Row {
    uint32_t flags, record_flags;
  };
  // Only bit 15 of the argument matters. 0x8000 and 0xC000 both give record flags 0x10, while
  // 0x0001 gives 0.
  for (Row r : {Row{0x8000, 0x10}, Row{0x0001, 0}, Row{0xC000, 0x10}}) {
    // The fill starts 4 bytes in, past the record's first word, which the set-up does not write.
    guest_fill(q + 4, 0x66, 24);
    // Four argument words are popped, hence 16. The second one, 1.0 here, is not read by the
    // function.
    EXPECT_EQ(call_this(CameraType7_SetPath, kCam, 0x0B000077u, 1.0f, 6.5f, r.flags), 16);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kCam + CameraType7::kRange), 6.5f);
    EXPECT_EQ(ld32(q + InterfaceMemberA::kId), 0x0B000077u);
    EXPECT_EQ(ld32(q + InterfaceMemberA::kId2), 0u);
    EXPECT_EQ(ld32(q + InterfaceMemberA::kDistance), 0u);
    EXPECT_EQ(ld32(q + InterfaceMemberA::kFlags), r.record_flags);
    EXPECT_EQ(ld32(q + InterfaceMemberA::kIndex), 3u);
    EXPECT_EQ(segment_->calls().back().ecx, q);
    EXPECT_EQ(segment_->calls().back().arg_f32(1), 0.0f);
  }
}

}  // namespace path_cameras_test
