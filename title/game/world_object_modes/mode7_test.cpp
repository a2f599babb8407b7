#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/view_offset_test_support.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace mode7_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kTarget = 0x570000;
constexpr uint32_t kAcc = 0x580000;

class Mode7Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-4f);
    stf64(guest_data::ViewConeHalfAngle, 0.5);
    st32(kObj + 4, kScene);
    st32(kObj + 1188, 7);
    st32(kScene + 316, kModel + 4);
    st16(kModel + 16, 0x0103);
    put_floats(kScene + 200, {0.0f, 0.0f, -5.0f, 0.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCamera + 660, {0.0f, 0.0f, -1.0f, 1.0f});
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {3.0f, 4.0f, 5.0f, 6.0f});
    flags_ = &fake(guest_addr::Character_TestFlags, "flags").pops(4).returns(0);
    fake(guest_addr::CameraOwner_GetCurrentCamera, "camera").returns(kCamera);
    fake(guest_addr::Camera_GetVector644, "a").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kCamera + 644 + 4 * i));
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Camera_GetVector660, "b").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(kCamera + 660 + 4 * i));
      g.g_eax = k.args[0];
    });
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { placed_ = floats_at(k.args[0], 4); });
    destroy_ = &fake(guest_addr::SceneObject_DestroyAttachment, "destroy").pops(4);
    settle_ = &fake(guest_addr::ThirteenModeObject_SettleIdleAnimation, "settle").pops(4);
    turn_b_ = &fake(guest_addr::ThirteenModeObject_TurnAndMoveTowardsB, "turnB").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          placed_ = floats_at(k.args[0], 4);
          g.fpush(1.0);
        });
    nearest_ = &fake(guest_addr::FindNearestTargetInCameraView, "nearest").returns(0);
    enter_ = &fake(guest_addr::ThirteenModeObject_SetMode, "enter").pops(4);
  }
  int step(uint32_t arg = 0) { return call_this(ThirteenModeObject_Mode7, kObj, arg); }
  std::vector<float> placed_;
  FakeGuestFunction *flags_, *setpos_, *destroy_, *settle_, *turn_b_, *nearest_, *enter_;
};

TEST_F(Mode7Test, EnterGoesToMode12WhenTheHomingBitIsSet) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ProgressDerivedBits, 0x40004);
  st32(kObj + 1208, 9);
  EXPECT_EQ(step(1), 4);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x4u);
  EXPECT_EQ(ld32(kObj + 1188), 12u);
  EXPECT_EQ(ld32(kObj + 1208), 9u);
  EXPECT_EQ(setpos_->count(), 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0x400u);
}

TEST_F(Mode7Test, EnterWithoutTheConditionResetsTheStep) {
  st32(guest_data::ProgressDerivedBits, 0x40000);  // no active character
  st32(kObj + 1208, 9);
  step(1);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  st32(guest_data::ActiveCharacter, kChar);
  flags_->returns(0x400);
  st32(kObj + 1208, 9);
  step(1);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
}

TEST_F(Mode7Test, StepWithTheHomingBitPlacesAndLeaves) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ProgressDerivedBits, 0x40000);
  step();
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f}));  // A + 2 (0, 0, 1, 0)
  EXPECT_EQ(setpos_->call(0).ecx, kScene);
  EXPECT_EQ(ld32(kObj + 1188), 12u);
  EXPECT_EQ(settle_->count(), 0u);
}

TEST_F(Mode7Test, ProgressAbove32ReturnsToMode4AndTheStepGoesOn) {
  st32(guest_data::ProgressDerivedBits, 0x4);
  st32(guest_data::ProgressClampedValue, 32);
  st32(kObj + 1208, 3);
  step();
  EXPECT_EQ(setpos_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  st32(guest_data::ProgressClampedValue, 33);
  st32(kObj + 3056, 5);
  step();
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 3056), 0u);
  EXPECT_EQ(ld32(kObj + 1188), 4u);
  EXPECT_EQ(settle_->count(), 2u);
}

TEST_F(Mode7Test, ViewTestParksOutsideAndFliesInside) {
  step();  // e = (0, 0, 1) along the axis: inside, fly to the offset point
  ASSERT_EQ(turn_b_->count(), 1u);
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f}));
  EXPECT_EQ(turn_b_->call(0).args[0], turn_b_->call(0).args[1]);
  EXPECT_EQ(turn_b_->call(0).arg_f32(2), 0.25f);
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  put_floats(kScene + 200, {0.0f, 0.0f, 5.0f, 0.0f});
  st8(kScene + 126, 1);
  step();
  EXPECT_EQ(ldf32(kScene + 204), 1000.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1208), 10u);
  EXPECT_EQ(turn_b_->count(), 1u);
}

// The view offset point A + 2 d: d = A - B, its squared length, length and reciprocal stay on the
// x87 stack; the point is stored.
TEST_F(Mode7Test, TheOffsetPointKeepsTheNormalisation) {
  view_offset_testing::put_camera(kCamera);
  put_floats(kScene + 200, {-0.82f, 1.61f, 0.14f, 0.0f});  // at B: inside the cone
  for (const auto& [cw, want] : view_offset_testing::offset_points()) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    step();  // the view test: inside, towards the offset point
    EXPECT_EQ(placed_, want);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ProgressDerivedBits, 0x40000);
    placed_.clear();
    step();  // the homing condition: put at the offset point through the camera's calls
    EXPECT_EQ(placed_, want);
    st32(guest_data::ActiveCharacter, 0);
    st32(kObj + 1188, 7);
  }
  EXPECT_EQ(turn_b_->count(), 2u);
  EXPECT_EQ(setpos_->count(), 2u);
}

// The view test keeps both vectors, their normalisations' lengths and reciprocals and the dot
// product on the x87 stack: with this object a model of the steps (exact fractions, each x87 step
// rounded to 53 or 24 bits as the control word says) gives the dot 0.95360935854... at 53 bits and
// 0.95360934734... at 24 bits; the half angle is chosen with its cosine (the correctly rounded
// double, the angle being below pi/4) halfway between them.
TEST_F(Mode7Test, TheViewTestKeepsTheDot) {
  view_offset_testing::put_camera(kCamera);
  stf64(guest_data::ViewConeHalfAngle, 0.3057902338267929);
  const std::pair<uint16_t, uint32_t> cases[] = {{0x037F, 0}, {0x007F, 10}};  // flying on, parked
  for (const auto& [cw, step_word] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    st32(kObj + 1208, 0);
    put_floats(kScene + 200, {-2.83f, 2.01f, -0.4f, 0.0f});
    step();
    EXPECT_EQ(ld32(kObj + 1208), step_word);
  }
  EXPECT_EQ(turn_b_->count(), 1u);
}

// The vectors themselves are not stored: stored as floats they would give the dot 0.95360932105...
// at 53 bits, below a cosine halfway between that and the kept dot 0.95360935854..., and the
// object would park.
TEST_F(Mode7Test, TheViewTestKeepsItsVectors) {
  view_offset_testing::put_camera(kCamera);
  stf64(guest_data::ViewConeHalfAngle, 0.30579027749589865);
  for (uint16_t cw : {0x037F, 0x007F}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    st32(kObj + 1208, 0);
    put_floats(kScene + 200, {-2.83f, 2.01f, -0.4f, 0.0f});
    step();
    EXPECT_EQ(ld32(kObj + 1208), 0u);
  }
}

TEST_F(Mode7Test, ParkedSearchHidesAndWaitsForATarget) {
  st32(kObj + 1208, 10);
  st32(kObj + 1216, kAcc);
  step();
  EXPECT_EQ(ld16(kModel + 16), 0x0102u);
  EXPECT_EQ(destroy_->call(0).args[0], kAcc);
  EXPECT_EQ(ld32(kObj + 1216), 0u);
  EXPECT_EQ(nearest_->call(0).arg_f32(0), 3.0f);
  EXPECT_EQ(nearest_->call(0).arg_f32(1), 5.0f);  // lifted by one
  EXPECT_EQ(nearest_->call(0).arg_f32(4), 15.0f);
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  // A target: chosen, marked, the object put in front of the camera, mode 6.
  nearest_->returns(kTarget);
  st32(kTarget + 8, 0x99);
  st32(kObj + 1408, 5);
  st16(kModel + 16, 0x0103);
  step();
  EXPECT_EQ(ld32(kObj + 1408), 1u);
  EXPECT_EQ(ld32(kObj + 1452), 0x99u);
  EXPECT_EQ(ld32(kTarget + 952) & 4u, 4u);
  EXPECT_EQ(placed_, (std::vector<float>{0.0f, 0.0f, 2.0f, 1.0f}));
  EXPECT_EQ(ld16(kModel + 16), 0x0102u);
  EXPECT_EQ(ld32(kObj + 1188), 6u);
}

TEST_F(Mode7Test, Step3DoesNothingMore) {
  st32(kObj + 1208, 3);
  step();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"settle"}));
}

}  // namespace mode7_test
