/*
 * Runs the patroller, the resource node variant and the path mover on guest memory laid out by
 * hand, with the functions they call replaced by fakes. The base fixture links an object to its
 * scene, record, attached item and follower, and a set of timer addresses decides which countdowns
 * still run. Tests poke fields at raw offsets, make a call and read the fields back, so they also
 * pin the memory layout. The mover fixture adds a follower and a fake for path following.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace late_updates_test {

// The blocks lie 0x1000 bytes apart, well beyond the largest offset used, so a write to one cannot
// reach the next.
constexpr uint32_t kObj = 0x530000, kVtable = 0x531000, kScene = 0x532000, kRec = 0x533000;
constexpr uint32_t kF = 0x534000, kItemRef = 0x535000, kAsset = 0x536000, kItem = 0x537000;
constexpr uint32_t kSlot37 = 0x560000;

class LateUpdatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Table entries are four bytes wide, so slot 37 sits at byte 148.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRec);
    // The list head points four bytes into the item, and the code under test has to subtract that
    // to reach kItem.
    st32(kScene + 316, kItem + 4);
    st32(kF + 4, kItemRef);
    st32(kItemRef + 8, kAsset);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    stf32(guest_data::GameClock, 4.0f);
    // Two stack arguments of four bytes each, removed by the callee.
    fake(kSlot37, "S37").pops(8);
    // A timer reports running only while its address is in running_. The fake never touches the
    // stored times, so each test chooses expiry directly, with no clock arithmetic.
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").does(
        [this](GuestContext& g, const FakeCall& k) { g.set_al(running_.count(k.ecx) ? 1 : 0); });
  }
  std::set<uint32_t> running_;
  FakeGuestFunction* tick_;
};

TEST_F(LateUpdatesTest, PatrollerSetupDefaultsAndPlacement) {
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // Stores the follower in the object as well as returning it, because the set-up reads the field
  // again.
  fake(guest_addr::PathPatroller_EnsurePathFollower, "Ensure").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { st32(k.ecx + 1028, kF); g.g_eax = kF; });
  guest_fill32(kRec, 0, 20);
  // From offset 56 on: step 0.5, delay 2, no turn speed, on time 3 and no off time. The zeros
  // exercise the not-given case.
  put_floats(kRec + 56, {0.5f, 2.0f, 0.0f, 3.0f, 0.0f});
  st32(kRec + 36, 0x300);
  put_floats(kF + 8, {1, 2, 3, 4});
  EXPECT_EQ(call_this(PathPatroller_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1024), 0.5f);
  // The delay timer holds the time left and then the clock value 4 at which it started.
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(ldf32(kObj + 1044), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1060), 3.0f);
  // These are the bits of -1.0f, the absent marker, left in place because the record's off time is
  // zero.
  EXPECT_EQ(ld32(kObj + 1064), 0xBF800000u);
  EXPECT_EQ(ld32(kObj + 1048), 0x300u);
  EXPECT_EQ(floats_at(kObj + 1052, 2), (std::vector<float>{3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(mask.calls()[0].args[1], 1u);
}

TEST_F(LateUpdatesTest, PatrollerBlinksAndTurnsAfterTheDelay) {
  auto& step = fake(guest_addr::PathPatroller_StepPath, "Step");
  stf32(kObj + 1060, 1.0f);
  st32(kObj + 1064, 0xBF800000u);  // off for good once off
  st32(kObj + 1068, 0);
  st8(kItem + 16, 1);
  stf32(kObj + 1044, 0.5f);
  st32(kObj + 1048, 0x300);
  // Only the delay is running, so the blink countdown counts as finished: the item goes dark while
  // the path step is still held back.
  running_ = {kObj + 1036};
  EXPECT_EQ(call_this(PathPatroller_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1068), 1u);
  EXPECT_EQ(ld8(kItem + 16), 0u);
  EXPECT_TRUE(step.calls().empty());
  call_this(PathPatroller_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1068), 1u);  // no off duration: stays off
  // Now the delay has ended. One path step is made, and 1.0 x 0.5 is added to the two axes chosen
  // by 0x300.
  running_ = {kObj + 1052};
  put_floats(kScene + 216, {0, 0, 0, 0});
  call_this(PathPatroller_Update, kObj);
  EXPECT_EQ(step.calls().size(), 1u);
  EXPECT_EQ(floats_at(kScene + 216, 3), (std::vector<float>{0.5f, 0.5f, 0.0f}));
}

TEST_F(LateUpdatesTest, VariantCreatorAndSwitches) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  auto& ctor = fake(guest_addr::ResourceNodeVariantC_Construct, "Ctor");
  EXPECT_EQ(call_std(ResourceNodeVariantC_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.calls()[0].args[0], 516u);
  // With a failed allocation the result must be 0 and the constructor's call count must stay at
  // one.
  alloc.returns(0);
  call_std(ResourceNodeVariantC_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.calls().size(), 1u);

  constexpr uint32_t kChildA = 0x540000, kChildB = 0x541000, kChildC = 0x542000;
  constexpr uint32_t kObjA = 0x543000, kObjB = 0x544000, kSceneA = 0x545000, kSceneB = 0x546000;
  fake(guest_addr::ResourceNode_GetChild, "Get").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // The first three slots cover a match, a wrong kind and a child with no object; all further
    // slots are empty.
    g.g_eax = k.args[0] == 0 ? kChildA : k.args[0] == 1 ? kChildB : k.args[0] == 2 ? kChildC : 0;
  });
  st32(kChildA + 192, 0x41000023u);
  st32(kChildA + 188, kObjA);
  st32(kObjA + 4, kSceneA);
  st32(kChildB + 192, 0x41000024u);  // other kind
  st32(kChildB + 188, kObjB);
  st32(kObjB + 4, kSceneB);
  st32(kChildC + 192, 0x41000023u);  // not loaded
  st32(kChildC + 188, 0);
  // Bit 1 is set as well, to prove that switching touches bit 0 alone: 0x3 becomes 0x2 and later
  // 0x3 again.
  st8(kSceneA + 16, 0x3);
  st8(kSceneB + 16, 0x3);
  st32(kObj + 512, 0x1F);
  EXPECT_EQ(call_this(ResourceNodeVariant_HideChildren, kObj), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(ld8(kSceneA + 16), 0x2u);
  EXPECT_EQ(ld8(kSceneB + 16), 0x3u);
  EXPECT_EQ(ld32(kObj + 512), 0x97u);
  // Set beforehand so that the show call can be seen clearing it.
  st8(kSceneA + 126, 1);
  EXPECT_EQ(call_this(ResourceNodeVariant_ShowChildren, kObj), 0);
  EXPECT_EQ(ld8(kSceneA + 16), 0x3u);
  EXPECT_EQ(ld8(kSceneA + 126), 0u);
  EXPECT_EQ(ld32(kObj + 512), 0x87u);
}

// Adds the follower link and replaces path following with a fake, so these tests can count the
// calls without moving along a real path.
class MoverUpdateTest : public LateUpdatesTest {
 protected:
  void SetUp() override {
    LateUpdatesTest::SetUp();
    st32(kObj + 1052, kF);
    follow_ = &fake(guest_addr::PathMover_FollowPath, "Follow");
  }
  FakeGuestFunction* follow_;
};

TEST_F(MoverUpdateTest, RunningFollowsAndTheCountdownStopsOrReturns) {
  st32(kObj + 1056, 0);
  st32(kObj + 1032, 0x40);
  st32(kObj + 1036, 0);
  st32(kRec + 36, 0);
  // Only the activation countdown runs. The wait timer counts as finished, so the mover follows
  // its path and stays in state 0.
  running_ = {kObj + 1060};
  EXPECT_EQ(call_this(PathMover_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(follow_->calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  running_ = {};
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 1u);
  st32(kObj + 1056, 0);
  // Adds the return bit to 0x40, so the same expiry now leads to state 2 instead of 1.
  st32(kObj + 1032, 0xC0);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 2u);
  // Far end reached: keeps running.
  st32(kObj + 1056, 0);
  st32(kObj + 1036, 0x100);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
}

TEST_F(MoverUpdateTest, ReturningRunsBackAtATenthAndStopsAtTheStart) {
  auto& adv = fake(guest_addr::PathFollower_Advance, "Adv").pops(8);
  auto& start = fake(guest_addr::PathFollower_AtStart, "Start").returns(0);
  st32(kObj + 1056, 2);
  // Starts forward with the mode clear, so the first call has to flip both: 1 to 0xFF and 0 to 4.
  st8(kF + 59, 1);
  st16(kF + 56, 0);
  put_floats(kF + 8, {5, 6, 7, 8});
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld8(kF + 59), 0xFFu);
  EXPECT_EQ(ld16(kF + 56), 4u);
  // The step travels as raw float bits; these are the bits of 0.1f.
  EXPECT_EQ(adv.calls()[0].args[0], 0x3DCCCCCDu);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_TRUE(follow_->calls().empty());
  // Any non-zero answer counts as being at the start. The direction was already reversed, so this
  // call flips it just once, back to 1.
  start.returns(2);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 1u);
  EXPECT_EQ(ld8(kF + 59), 1u);
  // Without a follower nothing moves and the state stays.
  st32(kObj + 1056, 2);
  st32(kObj + 1052, 0);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1056), 2u);
}

TEST_F(MoverUpdateTest, HeightAdjustmentAndNoAttachment) {
  // The resting state keeps the path code out, leaving the height step as the only thing that
  // moves the scene.
  st32(kObj + 1056, 1);
  stf32(guest_data::Float_2F8EBC, 2.0f);
  stf32(guest_data::RaisedPointHeight, -2.0f);
  // Half steps and quarter heights are exact in binary, so the comparisons below can demand
  // equality.
  stf32(guest_data::FloatTenth, 0.5f);
  st32(kRec + 36, 0x200);
  st32(kObj + 1028, 0);
  stf32(kScene + 204, 1.75f);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 2.25f);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 2.25f);
  st32(kObj + 1028, 1);
  call_this(PathMover_Update, kObj);
  EXPECT_EQ(ldf32(kScene + 204), 1.75f);
  // With no attachment the height must stay at 1.75, although direction 1 would otherwise take it
  // down to 1.25.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(PathMover_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kScene + 204), 1.75f);
}

}  // namespace late_updates_test
