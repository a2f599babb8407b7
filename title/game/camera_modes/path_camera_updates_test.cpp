/*
 * Runs the fixed-path and type-7 camera updates on hand-made guest memory, with the engine calls
 * they make replaced by recording fakes. The fixture gives the path queries and the eye movement
 * fixed answers, so the expected centre, look-at, eye and heading can be worked out by hand.
 * Vectors passed by address are copied while the fake runs, because they are locals of the update
 * and are gone once it returns. The tests cover the eased frame, the snap after a carry-over, the
 * optional debug print and the precision in which the heading is formed.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_screen_classes.h"

namespace path_camera_updates_test {

// Guest addresses 0x10000 apart, which keeps the fields written for one record clear of the
// others.
constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kTarget = 0x520000;

class PathCameraUpdatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The look-at factor is 0.5 and the eye factor 0.25, so a test can tell which one was used.
    // Both are powers of two, which keeps the eased results exact enough for EXPECT_EQ.
    put_floats(guest_data::FollowEasingFactor, {0.5f});
    put_floats(guest_data::FloatTenth, {0.25f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The tuning record sits 1008 bytes into the owner's block here, but the update reaches it
    // through this pointer and not from the owner.
    st32(kCam + Camera::kTuning, kOwner + 1008);
    put_floats(kOwner + CameraTuning::kOwnerPair, {3.0f, 4.0f});
    put_floats(kCam + Camera::kCentre, {8, 8, 8, 0});
    put_floats(kCam + Camera::kLookAt, {0, 0, 0, 0});
    put_floats(kCam + Camera::kEye, {0, 0, 0, 0});
    put_floats(kCam + Camera::kHeading, {0.7f});
    // The number given to pops is the bytes of arguments the callee takes off the stack: 8 for two
    // words. The cdecl fakes have none, since there the caller cleans up.
    marker_ = &fake(guest_addr::View_SetViewportFromIntRect, "Marker").pops(8);
    // The result goes back on the FPU stack, where the opening takes it with fpop.
    fake(guest_addr::Float_Identity, "Widen").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    print_ = &fake(guest_addr::Debug_Printf, "Printf");
    step_ = &fake(guest_addr::PointListQuery_Step, "Step").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      // The centre is both input and output of the step, so it has to be read before the store
      // below replaces it.
      centre_in_ = floats_at(k.args[2], 4);
      GuestVec4{k.args[1]}.store({4, 0, 8, 0});
      GuestVec4{k.args[2]}.store({2, 2, 2, 0});
      g.g_eax = 0;
    });
    range_ = &fake(guest_addr::PointListQuery_FindPointAtRange, "AtRange").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The first vector brings the range in and takes the path point out, so it too is copied
          // before it is overwritten.
          range_in_ = floats_at(k.args[0], 4);
          pos_in_ = floats_at(k.args[1], 4);
          GuestVec4{k.args[0]}.store({6, 0, -2, 0});
          g.set_al(1);
        });
    towards_ = &fake(guest_addr::VectorGeometryQueryA, "Towards").does([](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store({1, 0, 0, 0});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Camera_DebugPrintVectors, "PrintVectors").pops(12);
    fake(guest_addr::ReturnFalse, "ReturnFalse");
    fake(guest_addr::CameraViewMaths, "ViewMaths");
  }
  // The 0 is the count of argument bytes the function pops on return; the 2 in EAX is its result.
  void update(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  std::vector<float> centre_in_, range_in_, pos_in_;
  FakeGuestFunction *marker_, *print_, *step_, *range_, *towards_;
};

TEST_F(PathCameraUpdatesTest, FixedPathRidesAndEases) {
  update(CameraFixedPath_Update);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Marker", "Step", "PrintVectors", "ReturnFalse", "ViewMaths"}));
  EXPECT_EQ(marker_->call(0).ecx, kOwner + 1008);  // a this-call on the camera's tuning record
  EXPECT_EQ(marker_->call(0).args[0], kOwner + 56);
  EXPECT_EQ(marker_->call(0).args[1], 0x3F860A92u);
  // The owner's pair is copied into the tuning record even though the debug print is off.
  EXPECT_EQ(floats_at(kOwner + 1008 + CameraTuning::kPair, 2), (std::vector<float>{3, 4}));
  const FakeCall& k = step_->call(0);
  EXPECT_EQ(k.ecx, guest_data::FixedPathQuery);
  EXPECT_EQ(k.arg_f32(0), 0.25f);
  EXPECT_EQ(k.args[1], kCam + Camera::kEyeGoal);
  EXPECT_EQ(centre_in_, (std::vector<float>{8, 8, 8, 0}));  // no target: the previous centre
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{2, 2, 2, 0}));
  // Half of the way from 0 to the stepped centre (2, 2, 2) is 1. The eye goes a quarter of the way
  // from 0 to (4, 0, 8), which is (1, 0, 2).
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{1, 1, 1, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1, 0, 2, 0}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), 0.7f);  // never written here
}

TEST_F(PathCameraUpdatesTest, FixedPathTakesTheTargetAndSnapsAfterCarryOver) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {5, 6, 7, 1});
  // 0x4 is the carry-over bit. 0x100 is an unrelated bit, there to show that only the carry-over
  // is cleared. With both factors replaced by 1, look-at and eye land on their goals in one frame.
  st32(kCam + Camera::kFlags, 0x104);
  update(CameraFixedPath_Update);
  EXPECT_EQ(centre_in_, (std::vector<float>{5, 6, 7, 1}));
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0x100u);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{2, 2, 2, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{4, 0, 8, 0}));
}

// Both updates share the opening, so one runs with the bit clear and the other with it set, and a
// single print is expected.
TEST_F(PathCameraUpdatesTest, DebugPrintOnlyWithBit6) {
  update(CameraType7_Update);
  EXPECT_EQ(print_->count(), 0u);
  st8(kOwner + 1008 + CameraTuning::kDebugFlags, 0x40);
  update(CameraFixedPath_Update);
  ASSERT_EQ(print_->count(), 1u);
  EXPECT_EQ(print_->call(0).args[0], kOwner + 1008);
  EXPECT_EQ(print_->call(0).args[1], guest_data::TextDebugCentreFormat);
}

TEST_F(PathCameraUpdatesTest, Type7FollowsItsTargetFromThePath) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {2, 4, 6, 0});
  put_floats(kCam + CameraType7::kRange, {9.0f});
  update(CameraType7_Update);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Marker", "AtRange", "Towards", "PrintVectors", "ReturnFalse",
                                                   "ViewMaths"}));
  EXPECT_EQ(range_->call(0).ecx, kCam + CameraType7::kQuery);
  EXPECT_EQ(range_->call(0).args[2], 0u);
  // The range travels as the x of a vector whose other components are zero.
  EXPECT_EQ(range_in_, (std::vector<float>{9, 0, 0, 0}));
  EXPECT_EQ(pos_in_, (std::vector<float>{2, 4, 6, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{2, 4, 6, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{6, 0, -2, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{1, 2, 3, 0}));
  const FakeCall& k = towards_->call(0);
  EXPECT_EQ(k.args[1], kCam + Camera::kEye);
  EXPECT_EQ(k.args[2], kCam + Camera::kEyeGoal);
  EXPECT_EQ(k.arg_f32(3), 10.0f);
  EXPECT_EQ(k.arg_f32(4), 0.5f);
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{1, 0, 0, 0}));
  // The look-at is (1, 2, 3) and the faked eye (1, 0, 0), so the differences are x 0 and z 3 and
  // the heading becomes 0, replacing the fixture's 0.7.
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(0.0, 3.0)));
}

// The heading's differences are not stored: the look-at (0xB97A5090, 2, 0x3FB4053F) less the eye
// (0x401C21C8, 0, 0x3945EE60) keeps bits no float holds, and atan2 of the kept
// differences stores as 0xBF8622BD at 0x037F; the differences rounded to 24 bits give 0xBF8622BC
// at 0x007F (as stored differences would at 0x037F). The arctangent is the C library's.
TEST_F(PathCameraUpdatesTest, Type7HeadingTakesTheDifferencesUnstored) {
  st32(kCam + Camera::kTarget, kTarget);
  // Takes the place of the fixture's fake so that the eye has the exact bits the case needs.
  fake(guest_addr::VectorGeometryQueryA, "Towards")
      .does([this](GuestContext& g, const FakeCall& k) {
        put_words(k.args[0], {0x401C21C8u, 0, 0x3945EE60u, 0});
        g.g_eax = k.args[0];
      });
  struct Case {
    uint16_t cw;
    uint32_t heading;
  };
  // The control word's precision field selects 64-bit significands in 0x037F and 24-bit ones in
  // 0x007F.
  for (const Case& k : {Case{0x037F, 0xBF8622BDu}, Case{0x007F, 0xBF8622BCu}}) {
    c.g_fpu_cw = k.cw;
    // Easing from zero by 0.5 only lowers the exponent, so 0xB9FA5090 becomes 0xB97A5090 with no
    // rounding.
    put_words(kTarget + CameraTarget::kPosition,
              {0xB9FA5090u, 0x40800000u, 0x4034053Fu, 0});  // twice the look-at
    // The first case leaves an eased look-at behind; without this reset the second would ease from
    // there and not from zero.
    put_floats(kCam + Camera::kLookAt, {0, 0, 0, 0});
    update(CameraType7_Update);
    // Shows that the look-at has the same bits in both modes, so that a different heading comes
    // from the later arithmetic.
    EXPECT_EQ(words_at(kCam + Camera::kLookAt, 1)[0], 0xB97A5090u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kCam + Camera::kHeading), k.heading) << std::hex << k.cw;
  }
}

TEST_F(PathCameraUpdatesTest, Type7SnapsAfterCarryOver) {
  st32(kCam + Camera::kTarget, kTarget);
  put_floats(kTarget + CameraTarget::kPosition, {2, 4, 6, 0});
  st32(kCam + Camera::kFlags, 0x4);
  update(CameraType7_Update);
  // A snap copies the goal straight into the eye, so the capped movement is not called at all.
  EXPECT_EQ(towards_->count(), 0u);
  EXPECT_EQ(ld32(kCam + Camera::kFlags), 0u);
  EXPECT_EQ(floats_at(kCam + Camera::kLookAt, 4), (std::vector<float>{2, 4, 6, 0}));
  EXPECT_EQ(floats_at(kCam + Camera::kEye, 4), (std::vector<float>{6, 0, -2, 0}));
  // Heading from the goal eye to the target: atan2(-4, 8).
  EXPECT_FLOAT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(-4.0, 8.0)));
}

}  // namespace path_camera_updates_test
