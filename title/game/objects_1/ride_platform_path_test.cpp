/*
 * Checks the point parameters, turn step and path step of the ride platform against a small object
 * graph built by hand in guest memory. The base fixture links object, scene, node, follower and
 * path asset, and sets scale factors that keep most expected values exact. One derived fixture
 * fakes the pause timer for the turn tests; the other fakes the follower's calls, so each path
 * test decides which index Advance reports and whether the path has ended. Results are read back
 * at raw offsets, so a change of layout shows up here as well.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace ride_platform_path_test {

constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kNode = 0x533000;
constexpr uint32_t kF = 0x534000, kItem = 0x535000, kAsset = 0x536000;
// The asset stores 0x100 in its word at 76, and the offset counts from that word, hence the sum.
constexpr uint32_t kTable = kAsset + 76 + 0x100;
constexpr uint32_t kOut = 0x537000, kSlot129 = 0x560000;

class RidePlatformPathTest : public GuestTest {
 protected:
  // Sets four points, so the last index is 3. The scales 0.5 and 0.25 are powers of two, which
  // lets the tests compare floats for equality. The clock of 9 is what a freshly started timer
  // must carry in its second word.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kVtable + 4 * 129, kSlot129);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kObj + 1196, kF);
    st32(kF + 4, kItem);
    st32(kItem + 8, kAsset);
    st32(kAsset + 72, 4);
    st32(kAsset + 76, 0x100);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0A98, 0.5f);
    stf32(guest_data::FloatDegreesToRadians, 0.25f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::GameClock, 9.0f);
  }
  // Writes the three 16-bit fields of a 40-byte point record; the scaling to seconds or radians is
  // left to the code under test.
  void entry(uint32_t i, uint16_t pause, uint16_t target, uint16_t out) {
    st16(kTable + 40 * i + 20, pause);
    st16(kTable + 40 * i + 22, target);
    st16(kTable + 40 * i + 24, out);
  }
};

// Point 1 scales to 4 x 0.5, 8 x 0.25 and 6 x 0.5. Point 2 shows that a missing outward pause
// reads as -1 while the other two stay 0.
TEST_F(RidePlatformPathTest, PointParameters) {
  entry(1, 4, 8, 6);
  entry(2, 0, 0, 0);
  stf32(kObj + 1216, 3.0f);
  EXPECT_EQ(call_this(RidePlatform_GetPointParams, kObj, 1u, kOut), 8);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{2.0f, 2.0f, 3.0f}));
  EXPECT_EQ(ldf32(kObj + 1216), 0.0f);
  call_this(RidePlatform_GetPointParams, kObj, 2u, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{0.0f, 0.0f, -1.0f}));
  // With no table, and then with no follower, the output is zeros and the timer keeps its 3, since
  // the clearing store lies behind both early returns.
  st32(kAsset + 76, 0);
  stf32(kObj + 1216, 3.0f);
  call_this(RidePlatform_GetPointParams, kObj, 1u, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 1216), 3.0f);
  st32(kObj + 1196, 0);
  call_this(RidePlatform_GetPointParams, kObj, 1u, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

class TurnTest : public RidePlatformPathTest {
 protected:
  // The tick reports "not paused" until a test says otherwise. Axis mask 0x2 picks the second
  // rotation component, at scene offset 220.
  void SetUp() override {
    RidePlatformPathTest::SetUp();
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    stf32(kObj + 1204, 0.5f);
    st32(kObj + 1244, 0x2);
    put_floats(kScene + 216, {0, 0, 0, 0});
  }
  void turn() { ASSERT_EQ(call_this(RidePlatform_UpdateRotation, kObj), 0); }
  FakeGuestFunction* tick_;
};

// Runs one full swing with no follower. The faked tick ignores the stored pause times, so
// consecutive turns keep moving although a pause has just been started.
TEST_F(TurnTest, OutwardThenBackWithPauses) {
  stf32(kObj + 1208, 0.75f);
  stf32(kObj + 1212, 0.75f);
  stf32(kObj + 1240, 0.0f);
  stf32(kObj + 1236, 2.0f);
  stf32(kObj + 1232, 3.0f);
  st32(kObj + 1196, 0);
  turn();
  EXPECT_EQ(ldf32(kObj + 1240), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1200), 1.0f);
  turn();  // 1.0 passes 0.75: clamped, outward arrival
  EXPECT_EQ(ldf32(kObj + 1240), 0.75f);
  EXPECT_EQ(floats_at(kObj + 1216, 2), (std::vector<float>{2.0f, 9.0f}));
  EXPECT_EQ(ldf32(kObj + 1212), 0.0f);
  EXPECT_EQ(ldf32(kScene + 220), 1.0f);  // the whole step applied
  turn();
  turn();  // 0.25 - 0.5 < 0: return arrival, target out again (no follower)
  EXPECT_EQ(ldf32(kObj + 1240), 0.0f);
  EXPECT_EQ(floats_at(kObj + 1216, 2), (std::vector<float>{3.0f, 9.0f}));
  EXPECT_EQ(ldf32(kObj + 1212), 0.75f);
  // Paused: nothing.
  tick_->returns(1);
  // With the tick reporting a running pause, the angle must stay 0 even though the target is 0.75
  // again.
  turn();
  EXPECT_EQ(ldf32(kObj + 1240), 0.0f);
}

// The target word is the bit pattern of -1.0f, so the angle grows from 1 to 1.5 with sign 0. An
// empty axis mask must leave both the rotation and the valid byte untouched.
TEST_F(TurnTest, EndlessTurnAndNoAxes) {
  st32(kObj + 1212, 0xBF800000u);
  stf32(kObj + 1240, 1.0f);
  st32(kObj + 1244, 0);
  st8(kScene + 126, 1);
  turn();
  EXPECT_EQ(ldf32(kObj + 1240), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1200), 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 1u);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
}

TEST_F(TurnTest, TheStepStaysOnTheStackForTheAngleAndEachAxis) {
  // d = speed x sign x frame time is kept on the x87 stack and added to the turned angle and to each
  // rotation axis. Bits worked out with exact fractions, each x87 step rounded to 53 or 24 bits and
  // each store to a float.
  stf32(kObj + 1204, 0x1.55fedap+0f);
  stf32(guest_data::BaseOverFrameRate, 0x1.165d3ap-6f);
  st32(kObj + 1244, 0x7);
  struct Case {
    uint16_t cw;
    uint32_t angle, rot[3];
  };
  // The two control words give results that differ in the last bit of the angle and of the second
  // axis, while the first and third axes agree.
  const Case cases[] = {
      {0x037F, 0xBDDABB63, {0xBFFEC727, 0xBDF3F69D, 0x3F095DC9}},
      {0x007F, 0xBDDABB62, {0xBFFEC727, 0xBDF3F69C, 0x3F095DC9}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Angle and rotation are restored for each case because turn() changes them. The target of 2
    // is far enough away that no clamp hides the rounding.
    stf32(kObj + 1212, 2.0f);
    stf32(kObj + 1240, -0x1.09374cp-3f);
    put_floats(kScene + 216, {-0x1.01aee6p+1f, -0x1.227286p-3f, 0x1.071c98p-1f});
    turn();
    EXPECT_EQ(ldf32(kObj + 1200), 1.0f);
    EXPECT_EQ(ld32(kObj + 1240), k.angle) << std::hex << k.cw;
    EXPECT_EQ(words_at(kScene + 216, 3), std::vector<uint32_t>(k.rot, k.rot + 3)) << std::hex << k.cw;
  }
}

// The angle goes from -0.25 to 0.25, passes 0 and is clamped. The follower from the base fixture
// selects the branch that clears the outward pause and leaves the target at 0.
TEST_F(TurnTest, ReturnArrivalWithAFollowerClearsTheOutwardPause) {
  stf32(kObj + 1212, 0.0f);
  stf32(kObj + 1240, -0.25f);
  stf32(kObj + 1236, 5.0f);
  turn();
  EXPECT_EQ(ldf32(kObj + 1240), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1236), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1212), 0.0f);
}

class PathStepTest : public RidePlatformPathTest {
 protected:
  void SetUp() override {
    RidePlatformPathTest::SetUp();
    // The fake reads next_ when it is called, so a test may set the index after SetUp. It stands
    // for the movement that the path step compares with the old index.
    adv_ = &fake(guest_addr::PathFollower_Advance, "Adv").pops(8).does(
        [this](GuestContext&, const FakeCall&) { st32(kF + 52, next_); });
    end_ = &fake(guest_addr::PathFollower_AtEnd, "End").returns(0);
    set_ = &fake(guest_addr::PathFollower_SetPoint, "Set").pops(4);
    put_floats(kF + 8, {1, 2, 3, 4});
    st8(kF + 59, 1);
    st32(kNode + 36, 0);
  }
  uint32_t next_ = 0;
  FakeGuestFunction *adv_, *end_, *set_;
};

// The step from 1 to 2 is not at the path end, so point 2 supplies pause 3, target 1 and outward
// pause -1, and the follower is set on that point.
TEST_F(PathStepTest, PassingAPointTakesItsParameters) {
  entry(2, 6, 4, 0);
  st32(kF + 52, 1);
  next_ = 2;
  stf32(kObj + 1184, 0.75f);
  EXPECT_EQ(call_this(RidePlatform_UpdatePath, kObj), 0);
  EXPECT_EQ(adv_->calls()[0].args[0], bits(0.75f));
  EXPECT_EQ(set_->calls()[0].args[0], 2u);
  EXPECT_EQ(floats_at(kObj + 1188, 2), (std::vector<float>{3.0f, 9.0f}));
  EXPECT_EQ(ldf32(kObj + 1212), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1236), -1.0f);
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(PathStepTest, PathEndWithTheDockFlagsCallsTheDockOnly) {
  auto& dock = fake(kSlot129, "Dock");
  end_->returns(1);
  st32(kObj + 1248, 0x800);
  st32(kNode + 36, 0x4);
  // The sevens would be overwritten by the follower's point if the step went on after the dock
  // call.
  put_floats(kScene + 200, {7, 7, 7, 7});
  st16(kF + 56, 0);
  call_this(RidePlatform_UpdatePath, kObj);
  EXPECT_EQ(dock.calls().size(), 1u);
  EXPECT_EQ(ld8(kF + 59), 0xFFu);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7, 7, 7, 7}));
}

// Index 3 is the last of four points, so its record gives pause 4 and outward pause 1. The
// matching sound id makes the platform ready again.
TEST_F(PathStepTest, PathEndPausesAndPlaysTheEndSound) {
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  end_->returns(1);
  st32(kObj + 1248, 0);
  entry(3, 8, 0, 2);
  next_ = 3;
  st32(kObj + 1280, 0x1AF00544u);
  st32(kObj + 1252, 0);
  call_this(RidePlatform_UpdatePath, kObj);
  EXPECT_EQ(floats_at(kObj + 1188, 2), (std::vector<float>{4.0f, 9.0f}));
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00544u);
  EXPECT_EQ(ld32(kObj + 1252), 1u);
  EXPECT_EQ(ldf32(kObj + 1236), 1.0f);
}

}  // namespace ride_platform_path_test
