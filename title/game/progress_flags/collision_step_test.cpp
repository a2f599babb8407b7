/*
 * Drives the motion body's collision step with the engine's query, matrix and virtual calls
 * replaced by fakes, so that only the walk itself is under test. The fakes log their order, the
 * bounds fake records where each step places the shape, and the push-out fake returns the offset a
 * test put in pushed_. Tests set the recorded and scene positions first, run the step, then
 * compare placements, final positions or the call log.
 */
#include "title/game/progress_flags/collision_step.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace collision_step_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kWorld = 0x530000;
constexpr uint32_t kBodyVtable = 0x540000;
constexpr uint32_t kOwnerVtable = 0x541000;
// These need no code behind them: the vtables built in SetUp point here and the fakes answer at
// these addresses.
constexpr uint32_t kClassify = 0x700000;
constexpr uint32_t kPushOut = 0x700100;
constexpr uint32_t kNotify = 0x700200;

class CollisionStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatQuarter, 0.25f);
    st32(guest_data::ActiveAssetManager, kWorld);
    st32(kBody, kBodyVtable);
    st32(kBody + 4, kScene);
    // Sphere radius 1 and segment radius 2 differ, so the step count tells which one was used.
    stf32(kBody + 368, 1.0f);
    stf32(kBody + 384, 2.0f);
    st32(kScene + 324, kOwner);
    st32(kOwner, kOwnerVtable);
    st8(kScene + 128, 6);
    put_floats(kScene + 216, {0.5f, 0.25f, 0.125f, 0});
    // Slot n sits at 4 x n bytes: slot 12 at 48 for classify, 11 at 44 for push-out and 4 at 16
    // for the owner.
    st32(kBodyVtable + 48, kClassify);
    st32(kBodyVtable + 44, kPushOut);
    st32(kOwnerVtable + 16, kNotify);
    // Clears the shape pointer and count, so the bounds fake fails if the step sets them before
    // the init call.
    init_ = &fake(guest_addr::ContactQuery_Init, "Init").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx + 244, 0);
      st8(g.g_ecx + 324, 0);
      g.g_eax = 0;
    });
    // The last row is filled with nines, so a position written before this call, or a w left
    // alone, shows up in the placements.
    build_ = &fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix").pops(8).does([this](GuestContext& g, const FakeCall&) {
      put_floats(g.g_ecx, {1, 0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 9, 9, 9, 9});
    });
    // Row 3 of the matrix starts 48 bytes in; a copy is kept for each step because the matrix is
    // reused.
    bounds_ = &fake(guest_addr::ContactQuery_ComputeBounds, "ComputeBounds").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      placements_.push_back(floats_at(k.args[0] + 48, 4));
      EXPECT_EQ(ld32(g.g_ecx + 244), kBody + 352);
      EXPECT_EQ(ld8(g.g_ecx + 324), 1u);
    });
    package_ = &fake(guest_addr::AssetManager_VolumeQueryPackage, "VolumeQueryPackage").pops(4);
    objects_ = &fake(guest_addr::AssetManager_VolumeQueryObjects, "VolumeQueryObjects").pops(8);
    fake(guest_addr::ContactQuery_ProcessInstances, "ProcessInstances");
    classify_ = &fake(kClassify, "classify").pops(4).does([](GuestContext& g, const FakeCall&) {
      st16(g.g_ecx + 10, static_cast<uint16_t>(ld16(g.g_ecx + 10) | 0x2));
    });
    // The correction has to be zero on entry in every step; the 7 in w must never reach the
    // position or the sum.
    push_ = &fake(kPushOut, "push out").pops(8).does([this](GuestContext& g, const FakeCall&) {
      EXPECT_EQ(floats_at(g.g_ecx + 416, 4), (std::vector<float>{0, 0, 0, 0}));
      put_floats(g.g_ecx + 416, {pushed_[0], pushed_[1], pushed_[2], 7.0f});
    });
    notify_ = &fake(kNotify, "notify");
  }
  void run() { EXPECT_EQ(call_this(MotionBody_CollisionStep, kBody), 0); }

  float pushed_[3] = {0, 0, 0};
  std::vector<std::vector<float>> placements_;
  FakeGuestFunction *init_, *build_, *bounds_, *package_, *objects_, *classify_, *push_, *notify_;
};

TEST_F(CollisionStepTest, WalksInStepsOfTheRadiusAndSumsTheCorrections) {
  put_floats(kBody + 320, {0, 0, 0, 0});
  put_floats(kScene + 200, {0, 0, 2.5f, 0});
  // Pushes sideways, so the z distance and hence the number of steps stay as they would be without
  // pushes.
  pushed_[0] = 0.5f;
  st16(kBody + 10, 0x400);
  st32(kBody + 344, 5);
  st32(kBody + 348, 6);
  run();
  // Steps of 0.75 and a last one of 0.25; each push moves x by 0.5 and the next step starts there.
  ASSERT_EQ(placements_.size(), 4u);
  EXPECT_EQ(placements_[0], (std::vector<float>{0, 0, 0.75f, 1}));
  EXPECT_EQ(placements_[1], (std::vector<float>{0.5f, 0, 1.5f, 1}));
  EXPECT_EQ(placements_[2], (std::vector<float>{1.0f, 0, 2.25f, 1}));
  EXPECT_EQ(placements_[3], (std::vector<float>{1.5f, 0, 2.5f, 1}));
  // Four pushes of 0.5 add up to x = 2, while z reaches the wished 2.5.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2, 0, 2.5f, 0}));
  EXPECT_EQ(floats_at(kBody + 320, 4), (std::vector<float>{2, 0, 2.5f, 0}));
  EXPECT_EQ(floats_at(kBody + 416, 4), (std::vector<float>{2, 0, 0, 0}));
  EXPECT_EQ(ld16(kBody + 10), 0x2u);  // cleared once, then collected
  EXPECT_EQ(ld32(kBody + 344), 0u);
  EXPECT_EQ(ld32(kBody + 348), 0u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // One step's calls in order, then the owner.
  std::vector<std::string> step = {"Init", "BuildRotationMatrix", "ComputeBounds", "VolumeQueryPackage",
                                   "VolumeQueryObjects", "ProcessInstances", "classify", "push out"};
  // The extra first Init is the set-up before the walk; each step then runs its own.
  std::vector<std::string> want = {"Init"};
  for (int i = 0; i < 4; ++i) want.insert(want.end(), step.begin(), step.end());
  want.push_back("notify");
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(build_->call(0).args[0], kScene + 216);
  EXPECT_EQ(build_->call(0).args[1], 6u);
  EXPECT_EQ(bounds_->call(0).args[1], 4u);
  EXPECT_EQ(package_->call(0).ecx, kWorld);
  EXPECT_EQ(objects_->call(0).args[1], kScene);
  EXPECT_EQ(push_->call(0).args[1], 4u);
  EXPECT_EQ(notify_->call(0).ecx, kOwner);
}

// The step length t = 1.9 x 0.75 is no float and stays unrounded: at 0x037F the third step ends at
// 0x4088CCCD (0x4088CCCC at 0x007F, and at 0x037F with t rounded first). Worked out with exact
// fractions: t at 53 or 24 bits, each point and the remaining length rounded to float.
TEST_F(CollisionStepTest, StepLengthStaysOnTheX87Stack) {
  // The two control words differ in bits 8 and 9, the x87 precision control; 0x007F selects 24-bit
  // results.
  const struct {
    uint16_t cw;
    uint32_t third;
  } cases[] = {{0x037F, 0x4088CCCDu}, {0x007F, 0x4088CCCCu}};
  // Steps of about 1.425 over 5.0 make three full ones and a rest of about 0.725, hence four
  // placements.
  stf32(kBody + 368, 1.9f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    placements_.clear();
    // Both positions are reset for each control word because a run moves the recorded one.
    put_floats(kBody + 320, {0, 0, 0, 0});
    put_floats(kScene + 200, {0, 0, 5.0f, 0});
    run();
    ASSERT_EQ(placements_.size(), 4u) << std::hex << k.cw;
    EXPECT_EQ(bits(placements_[0][2]), 0x3FB66666u) << std::hex << k.cw;
    EXPECT_EQ(bits(placements_[1][2]), 0x40366666u) << std::hex << k.cw;
    EXPECT_EQ(bits(placements_[2][2]), k.third) << std::hex << k.cw;
    EXPECT_EQ(placements_[3][2], 5.0f) << std::hex << k.cw;
  }
}

TEST_F(CollisionStepTest, SegmentShapeAndShortStepFactor) {
  st32(kBody + 412, 1);   // segment radius 2.0
  st16(kBody + 8, 0x800);  // factor 0.25: steps of 0.5
  put_floats(kBody + 320, {1, 1, 1, 0});
  // The distance is 1.25, walked as 0.5, 0.5 and 0.25.
  put_floats(kScene + 200, {1, 2.25f, 1, 0});
  run();
  ASSERT_EQ(placements_.size(), 3u);
  EXPECT_EQ(placements_[2], (std::vector<float>{1, 2.25f, 1, 1}));
}

TEST_F(CollisionStepTest, ShortMovesWalkTheUnnormalisedDifference) {
  // Raises the minimum length above the 0.5 move, so the direction stays unnormalised.
  stf32(guest_data::NormaliseMinLength_2F03A0, 1.0f);
  put_floats(kBody + 320, {0, 0, 0, 0});
  put_floats(kScene + 200, {0.5f, 0, 0, 0});
  run();
  // L = 0.5 walked in one step of 0.5 along d = (0.5, 0, 0): the point is d x 0.5.
  ASSERT_EQ(placements_.size(), 1u);
  EXPECT_EQ(placements_[0], (std::vector<float>{0.25f, 0, 0, 1}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.25f, 0, 0, 0}));
}

TEST_F(CollisionStepTest, UnmovedBodyRunsNoQueryButNotifies) {
  // Equal positions give a length of zero, so the loop body never runs while the clearing before
  // it still does.
  put_floats(kBody + 320, {3, 4, 5, 0});
  put_floats(kScene + 200, {3, 4, 5, 0});
  st16(kBody + 10, 0xFFFF);
  st32(kBody + 348, 1);
  put_floats(kBody + 416, {1, 2, 3, 4});
  run();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Init", "notify"}));
  EXPECT_EQ(ld16(kBody + 10), 0u);
  EXPECT_EQ(ld32(kBody + 348), 0u);
  EXPECT_EQ(floats_at(kBody + 416, 4), (std::vector<float>{0, 0, 0, 0}));
  // Without an owner nobody is told.
  st32(kScene + 324, 0);
  // Drops the first run's log, which would otherwise precede the second.
  clear_calls();
  run();
  EXPECT_EQ(call_log(), std::vector<std::string>{"Init"});
}

}  // namespace collision_step_test
