#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_progress_flags.h"

namespace camera_goal_follow_test {

constexpr uint32_t kCam = 0x500000;
constexpr uint32_t kVtable = 0x510000;

class GoalFollowTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    stf32(guest_data::Float_311510, 0.5f);
    stf32(guest_data::FloatTenth, 1.0f);
    stf32(guest_data::Float_318B88, -0.75f);
    st32(kCam, kVtable);
    st32(kVtable + 4 * 34, guest_addr::CameraType9_ComputeGoal);
    st32(kCam + Camera::kTarget, 0x520000);
    st32(kCam + Camera::kTuning, 0x530000);
    goal_fn_ = &fake(guest_addr::CameraType9_ComputeGoal, "Goal").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      GuestVec4{k.args[0]}.store(goal_);
      g.g_eax = k.args[0];
    });
    ease_ = &fake(guest_addr::Camera_EaseTowardDesiredView, "Ease").does([](GuestContext& g, const FakeCall&) {
      GuestVec4{g.g_ecx + Camera::kLookAt}.store({3.0f, 0.0f, 4.0f, 0.0f});
    });
    print_ = &fake(guest_addr::Camera_DebugPrintVectors, "Print").pops(12);
    fake(guest_addr::CameraViewMaths, "ViewMaths");
    put_floats(kCam + Camera::kTypeVector, {0.0f, 2.0f, 0.0f, 0.0f});
  }
  void update() {
    EXPECT_EQ(call_this(Camera_GoalFollowUpdate, kCam), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  std::array<float, 4> goal_{0.0f, 0.0f, 10.0f, 1.0f};
  FakeGuestFunction* goal_fn_ = nullptr;
  FakeGuestFunction* ease_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
};

TEST_F(GoalFollowTest, WithoutTargetOrTuningNothingHappens) {
  st32(kCam + Camera::kTarget, 0);
  update();
  st32(kCam + Camera::kTarget, 0x520000);
  st32(kCam + Camera::kTuning, 0);
  update();
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kCam + Camera::kTypeVector, 4), (std::vector<float>{0.0f, 2.0f, 0.0f, 0.0f}));
}

TEST_F(GoalFollowTest, FollowsTheGoalAndRebuildsTheUpVector) {
  put_floats(kCam + Camera::kEyeGoal, {0.0f, 7.0f, 9.0f, 5.0f});
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Goal", "Ease", "Print", "ViewMaths"}));
  EXPECT_EQ(floats_at(kCam + Camera::kTypeVector, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kCam + Camera::kCentre, 4), (std::vector<float>{0.0f, 0.0f, 10.0f, 1.0f}));
  // z: 9 + 0.5 x (10 - 9); the height and w of the desired eye stay.
  EXPECT_EQ(floats_at(kCam + Camera::kEyeGoal, 4), (std::vector<float>{0.0f, 7.0f, 9.5f, 5.0f}));
  EXPECT_EQ(ldf32(kCam + Camera::kHeading), static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(print_->call(0).args[0], kCam + Camera::kLookAt);
}

struct StepCase {
  float start_x;
  float want_x;
};

TEST_F(GoalFollowTest, DesiredEyeStepIsBounded) {
  goal_ = {0.0f, 0.0f, 10.0f, 1.0f};
  // Half the gap, at most 1 up and -0.75 down; exactly 1 stays.
  for (const StepCase& k : {StepCase{-2.0f, -1.0f}, StepCase{-10.0f, -9.0f}, StepCase{10.0f, 9.25f}}) {
    put_floats(kCam + Camera::kEyeGoal, {k.start_x, 0.0f, 10.0f, 0.0f});
    update();
    EXPECT_EQ(ldf32(kCam + Camera::kEyeGoal), k.want_x) << k.start_x;
  }
}

TEST_F(GoalFollowTest, GoalOnTheEyeClearsTheUpVector) {
  goal_ = {0.0f, 0.0f, 0.0f, 0.0f};
  update();
  EXPECT_EQ(floats_at(kCam + Camera::kTypeVector, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(GoalFollowTest, UpVectorScaleAndEyeStepAreKeptUntilTheirStores) {
  // The squared length, its root, the inverse length, the two cross products and the scaled up
  // vector are kept; the desired eye's gap and its 0.3 part are kept until the sum is stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, the
  // stores to floats.
  stf32(guest_data::Float_311510, 0.3f);
  goal_ = {-0x1.b843c4p-2f, 0x1.33c1ccp+1f, -0x1.ce8b3cp-3f, 1.0f};
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> up;
    uint32_t eye_x, eye_z;
  };
  for (const Case& k : {Case{0x037F, {0xBDB0CAEA, 0x3F264928, 0x3F4161D8, 0}, 0xBFA92529, 0x3C2A0B25},
                        Case{0x007F, {0xBDB0CAEA, 0x3F264928, 0x3F4161D9, 0}, 0xBFA92528, 0x3C2A0B28}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kEye, {-0x1.a3feb0p-1f, 0x1.6d4b90p-1f, 0x1.2ef9dcp+0f, 1.0f});
    put_floats(kCam + Camera::kTypeVector, {0x1.88afeap-7f, 0x1.a917c8p-1f, 0x1.2d3f88p-2f, 0.0f});
    put_floats(kCam + Camera::kEyeGoal, {-0x1.b419c4p+0f, 7.0f, 0x1.c93230p-4f, 5.0f});
    update();
    EXPECT_EQ(words_at(kCam + Camera::kTypeVector, 4), k.up) << std::hex << k.cw;
    EXPECT_EQ(words_at(kCam + Camera::kEyeGoal, 4), (std::vector<uint32_t>{k.eye_x, bits(7.0f), k.eye_z, bits(5.0f)}))
        << std::hex << k.cw;
  }
}

// d = g - eye, the two cross products and the scaled up vector stay on the x87 stack until the
// up vector is stored, and the view line look-at - eye until the heading's arc tangent. Floats
// whose differences are not, worked out with exact fractions, each x87 step rounded to 53 or 24
// bits, the C library's arc tangent and the stores to float; rounded to floats the vectors give
// the up vector's y and z 0x3F025E5E and 0x3E90C93D and the heading 0x4032D0F6 at 0x037F.
TEST_F(GoalFollowTest, ViewVectorsAndAxesStayUnrounded) {
  goal_ = {0x1.b99878p-1f, -0x1.782986p-1f, -0x1.62a1a4p-2f, 1.0f};
  ease_->does([](GuestContext& g, const FakeCall&) {
    GuestVec4{g.g_ecx + Camera::kLookAt}.store({0x1.d1f914p-3f, 0.0f, -0x1.5cd7d6p-3f, 0.0f});
  });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> up;
    uint32_t heading;
  };
  for (const Case& k : {Case{0x037F, {0xBF5015B3u, 0x3F025E5Fu, 0x3E90C93Eu, 0}, 0x4032D0F5u},
                        Case{0x007F, {0xBF5015B3u, 0x3F025E5Eu, 0x3E90C93Eu, 0}, 0x4032D0F6u}}) {
    c.g_fpu_cw = k.cw;
    put_floats(kCam + Camera::kEye, {-0x1.61f6a8p+2f, -0x1.3dcc18p+4f, 0x1.f72488p+3f, 1.0f});
    put_floats(kCam + Camera::kTypeVector, {-0x1.c1b158p-1f, 0x1.8cc024p-1f, 0x1.5e74f2p-3f, 0.0f});
    update();
    EXPECT_EQ(words_at(kCam + Camera::kTypeVector, 4), k.up) << std::hex << k.cw;
    EXPECT_EQ(ld32(kCam + Camera::kHeading), k.heading) << std::hex << k.cw;
  }
}

}  // namespace camera_goal_follow_test
