/*
 * Tests of the path walker's update, its reactions, its availability and the rates of its model's
 * channel items, run on guest memory with faked callees. The fixture writes both jump tables and
 * the float constants that the code reads, and fakes the animation state call so that its
 * arguments can be checked. That fake only records: the state field stays as the test wrote it, so
 * each frame names its state through update(). Other fields persist, and several tests rely on
 * what an earlier frame left behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"

namespace path_walker_test {

using namespace object_interface_support;

// Offsets for states 0 to 8, in table order; the position in the list is the state number.
constexpr uint32_t kTargets[9] = {0x4B, 0xAC, 0xD3, 0xF3, 0xFE, 0x1B9, 0x21C, 0x23E, 0x2E8};
// The position here is what the case index bytes refer to: byte 2 means 0xCF and byte 4 the target
// without a reaction.
constexpr uint32_t kReact[5] = {0xB7, 0xBE, 0xCF, 0xE0, 0xF6};

class PathWalkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    for (uint32_t i = 0; i < 9; ++i) {
      // Table entries are full addresses; the code subtracts its entry again and switches on the
      // offset.
      st32(guest_data::PathWalker30CC40_Update_JumpTable + 4 * i,
           guest_addr::PathWalker30CC40_Update + kTargets[i]);
    }
    for (uint32_t i = 0; i < 5; ++i) {
      st32(guest_data::PathWalker_PlayReaction_JumpTable + 4 * i, guest_addr::PathWalker_PlayReaction + kReact[i]);
    }
    // The low limit keeps the height clamp out of the way in tests that leave the walker near
    // height 0.
    stf32(guest_data::Float_30C754, -100.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    set_state_ = &fake(guest_addr::PathWalker_SetAnimationState, "SetState").pops(12);
  }
  // Writes state and event, runs one frame and returns EAX. The expected 0 is the number of
  // argument bytes popped, not a result of the update.
  uint32_t update(uint32_t state, uint32_t event = 0) {
    st32(kObj + 1080, state);
    st32(kObj + 588, event);
    EXPECT_EQ(call_this(PathWalker30CC40_Update, kObj), 0);
    return c.g_eax;
  }
  // The three arguments of the latest animation state call: animation, value and next state. At
  // least one call must have been recorded.
  std::vector<uint32_t> last_state() {
    const FakeCall& k = set_state_->calls().back();
    return {k.args[0], k.args[1], k.args[2]};
  }
  FakeGuestFunction* set_state_;
};

TEST_F(PathWalkerTest, FloorAndStates) {
  // -200 is below the limit of -100, so the height is reset to -10, not to the limit itself.
  stf32(kScene + 204, -200.0f);
  // 10 is the first state out of range: no handler runs, but the height is still corrected.
  EXPECT_EQ(update(10), 2u);
  EXPECT_EQ(ldf32(kScene + 204), -10.0f);
  EXPECT_EQ(update(3), 2u);  // nothing
  EXPECT_EQ(update(8), 0xFFFFFFFFu);
  EXPECT_EQ(update(1), 2u);
  // Waiting without the step event requests nothing, however many frames pass.
  EXPECT_TRUE(set_state_->calls().empty());
  EXPECT_EQ(update(1, 0x16000004), 2u);
  EXPECT_EQ(last_state(), (std::vector<uint32_t>{0x09000002, 0, 2}));
  EXPECT_EQ(update(2, 0x16000004), 2u);
  EXPECT_EQ(last_state(), (std::vector<uint32_t>{0x09000062, bits(0.6f), 3}));
}

TEST_F(PathWalkerTest, StartTakesTheLastPoint) {
  constexpr uint32_t kCache = 0x530000, kAsset = 0x531000;
  st32(kObj + 556, 0x0B000044);
  // A follower that isn't ready yet: the state must still be 0 after the frame.
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(init.call(0).ecx, kObj + 1020);
  EXPECT_EQ(init.call(0).args[0], 0x0B000044u);
  EXPECT_EQ(ld32(kObj + 1080), 0u);
  init.returns(1);
  // The member follower has the base follower's table: slot 1 copies a point into an output.
  put_vtable(guest_data::PathFollower_vtable, {0, guest_addr::PathFollower_GetPoint});
  st32(kObj + 1020, guest_data::PathFollower_vtable);
  // The follower starts at +1020, so +1024 is its second word; the chain from there leads through
  // the cache to the asset and its point count.
  st32(kObj + 1024, kCache);
  st32(kCache + 8, kAsset);
  st32(kAsset + 72, 4);
  auto& entry =
      fake(guest_addr::PathFollower_GetPoint, "Point").does([](GuestContext& g, const FakeCall& k) {
        // The fake writes the index it was asked for as x, so a target x of 3.0 proves that point
        // 3 of 4 was used.
        stf32(k.args[0], static_cast<float>(k.args[1]));
        g.g_eax = k.args[0];
      });
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  // A nonzero distance beforehand makes the reset to 0 visible.
  stf32(kObj + 1092, 5.0f);
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(entry.call(0).args[1], 3u);
  EXPECT_EQ(target.call(0).args[0], bits(3.0f));
  EXPECT_EQ(ld32(kObj + 1080), 1u);
  EXPECT_EQ(ldf32(kObj + 1092), 0.0f);
}

TEST_F(PathWalkerTest, WalkArrivesOrCreditsOnce) {
  fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0);
  fake(guest_addr::PathWalker_MoveByModelMotion, "Move");
  // 5.0 lies between the arrival distance 1.0 and the credit distance 10.0, so this frame credits
  // without arriving.
  auto& dist = fake(guest_addr::GameObject_DistanceToTarget, "Dist").returns_st0(5.0);
  stf32(guest_data::Float_2F0AF0, 1.0f);
  stf32(guest_data::Float_2F7754, 10.0f);
  constexpr uint32_t kHead = 0x530000;
  auto& first = fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(kHead);
  auto& owner = fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
  // One frame does both: the event requests its animation and the walk goes on to credit the head.
  EXPECT_EQ(update(4, 0x16000018), 2u);
  EXPECT_EQ(last_state(), (std::vector<uint32_t>{0x0900000D, bits(1.0f), 3}));
  EXPECT_EQ(ld32(kHead + 1044), 1u);
  EXPECT_EQ(ld8(kObj + 956) & 1u, 1u);
  EXPECT_EQ(owner.call(0).args[0], 0u);
  EXPECT_EQ(update(4), 2u);
  EXPECT_EQ(ld32(kHead + 1044), 1u);  // once
  // The credited bit is checked before the group is looked up, so the second frame makes no
  // further lookup.
  EXPECT_EQ(first.calls().size(), 1u);
  // 0.5 is below 1.0: arrival, which asks for state 9 and clears the distance field.
  dist.returns_st0(0.5);
  stf32(kObj + 1092, 3.0f);
  EXPECT_EQ(update(4), 2u);
  EXPECT_EQ(last_state(), (std::vector<uint32_t>{0x09000062, bits(1.0f), 9}));
  EXPECT_EQ(ldf32(kObj + 1092), 0.0f);
}

TEST_F(PathWalkerTest, HeightAndStep) {
  constexpr uint32_t kLink = 0x530000;
  st32(kScene + 328, kLink);
  st8(kLink + 10, 1);
  stf32(guest_data::FloatTenth, 0.1f);
  // With the scene height at 0, each case's height is itself the difference being tested.
  stf32(kScene + 204, 0.0f);
  auto& start = fake(guest_addr::PathWalker_StartTowardsTarget, "Start");
  struct Case {
    float height;
    std::vector<uint32_t> want;
  } cases[] = {{2.0f, {0x0900010C, bits(1.0f), 7}},
               {0.5f, {0x0900010C, bits(2.0f), 7}},
               {0.05f, {0x09000029, 0, 7}}};
  for (const Case& k : cases) {
    stf32(kObj + 1096, k.height);
    // The event is posted along with each height, to show that choosing an animation doesn't keep
    // the walker from starting towards its target.
    EXPECT_EQ(update(5, 0x16000004), 2u);
    EXPECT_EQ(last_state(), k.want) << k.height;
  }
  EXPECT_EQ(start.calls().size(), 3u);
  // With the bit off the heights are ignored, so the animation count stays at 3 while the start
  // count rises to 4.
  st8(kLink + 10, 0);
  EXPECT_EQ(update(5, 0x16000004), 2u);
  EXPECT_EQ(set_state_->calls().size(), 3u);
  // State 6 takes the same step event but needs it to start; without it nothing is added.
  EXPECT_EQ(update(6), 2u);
  EXPECT_EQ(start.calls().size(), 4u);
}

TEST_F(PathWalkerTest, TurningOnTheSpot) {
  stf32(guest_data::BaseOverFrameRate, 0.5f);
  stf32(kScene + 220, 1.0f);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(2.0);
  auto& diff = fake(guest_addr::AngleDifference, "Diff").returns_st0(-1.5);
  // Three steps, doubled to 6 by the code: -1.5 / 6 = -0.25 for the rate.
  st16(kObj + 1086, 3);
  // The rate is still 0 when this frame begins, so the yaw stays at 1.0 and only the rate changes.
  EXPECT_EQ(update(7, 0x16000030), 2u);
  EXPECT_EQ(ldf32(kObj + 1100), -0.25f);
  EXPECT_EQ(diff.call(0).args[0], bits(1.0f));
  EXPECT_EQ(diff.call(0).args[1], bits(2.0f));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(update(7), 2u);
  // 1.0 + (-0.25 * 0.5) = 0.875.
  EXPECT_EQ(ldf32(kScene + 220), 0.875f);
  EXPECT_EQ(update(7, 0x16000031), 2u);
  EXPECT_EQ(ldf32(kObj + 1100), 0.0f);
  // Unlike the turn event, the stop event is left in place by the update.
  EXPECT_EQ(ld32(kObj + 588), 0x16000031u);
  EXPECT_EQ(update(7, 0x16000004), 2u);
  EXPECT_EQ(last_state(), (std::vector<uint32_t>{0x09000062, bits(0.6f), 3}));
}

// The turn step rate x dt stays on the x87 stack for the sum with the yaw: 0.00645 + 0.1068 / 60,
// worked out with exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(PathWalkerTest, TurnStepBitExact) {
  stf32(guest_data::BaseOverFrameRate, 1.0f / 60.0f);
  struct Case {
    // The x87 control word: 0x007F asks for 24-bit precision, so its extra roundings shift the
    // result by one unit in the last place.
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0x3C06D71Fu}, {0x007F, 0x3C06D720u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The frame overwrites the yaw, so each row has to start from the same value again.
    stf32(kScene + 220, 0.00645f);
    stf32(kObj + 1100, 0.1068f);
    EXPECT_EQ(update(7), 2u);
    EXPECT_EQ(bits(ldf32(kScene + 220)), k.yaw) << k.cw;
  }
}

TEST_F(PathWalkerTest, Reactions) {
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  // Id 0x0900000D is index 0 and leads to reaction 0x0900011A; the next id is index 1 and leads to
  // none.
  st8(guest_data::PathWalker_PlayReaction_CaseIndex + 0, 2);
  st8(guest_data::PathWalker_PlayReaction_CaseIndex + 1, 4);
  st32(kObj + 1080, 3);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x0900000Du, bits(0.5f), 0u), 12);
  EXPECT_EQ(c.al(), 0u);
  st32(kObj + 1080, 4);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x0900000Du, bits(0.5f), 0u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(req.call(0).args[0], 0x0900011Au);
  EXPECT_EQ(ldf32(kObj + 1088), 0.5f);
  // Two ways to get no reaction: 0x0900000E maps to the empty case, and 0x09000070 gives index 99,
  // past the 86 cases. Neither may request an animation or replace the stored 0.5.
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x0900000Eu, bits(0.7f), 0u), 12);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x09000070u, bits(0.7f), 0u), 12);
  EXPECT_EQ(req.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 1088), 0.5f);
  st32(kObj + 1080, 5);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x09000012u, bits(0.7f), 0u), 12);
  EXPECT_EQ(req.call(1).args[0], 0x09000127u);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x09000126u, bits(0.7f), 0u), 12);
  EXPECT_EQ(req.call(2).args[0], 0x09000025u);
  // This id has a reaction in state 4 but not in state 5, so the request count stays at 3.
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x0900000Du, bits(0.7f), 0u), 12);
  EXPECT_EQ(req.calls().size(), 3u);
}

TEST_F(PathWalkerTest, RatesOfTheChannelItems) {
  // Entry 0: items A (rate class) -> B (other class); entry 2: item C (rate class).
  constexpr uint32_t kA = 0x530000, kB = 0x531000, kC = 0x532000;
  constexpr uint32_t kVtRate = 0x5E0000, kVtOther = 0x5E1000, kGetRate = 0x5E2000, kGetOther = 0x5E3000;
  put_vtable(kVtRate, {kGetRate});
  put_vtable(kVtOther, {kGetOther});
  fake(kGetRate, "Rate").returns(guest_data::ClipNodePoseLayer_TypeDescriptor);
  fake(kGetOther, "Other").returns(0x5E4000);
  put_object(kA, kVtRate);
  put_object(kB, kVtOther);
  put_object(kC, kVtRate);
  // The slots are 32 bytes apart: +284 is entry 0 and +348 is entry 2. Links hold the item's
  // address plus 4.
  st32(kItem + 284, kA + 4);
  st32(kA + 8, kB + 4);
  st32(kB + 8, 0);
  st32(kItem + 348, kC + 4);
  // The other way a list can end: a link of 4 stands for item address 0.
  st32(kC + 8, 4);
  // A marker that must survive, because B is of the other class; A's link to B also shows that the
  // walk goes on past a matching item.
  stf32(kB + 128, 9.0f);
  struct Case {
    float in, out;
  } cases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-0.5f, -0.5f}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(ModelItem_SetEntryItemRates, kItem, bits(k.in)), 0);
    EXPECT_EQ(ldf32(kA + 128), k.out);
    EXPECT_EQ(ldf32(kC + 128), k.out);
    EXPECT_EQ(ldf32(kB + 128), 9.0f);
  }
  // Through the reaction with a rate; a zero rate leaves them.
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  st32(kObj + 1080, 5);
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x09000012u, 0u, bits(0.25f)), 12);
  EXPECT_EQ(ldf32(kA + 128), 0.25f);
  // A zero rate keeps the 0.25 from the call before, yet the animation is requested again, hence
  // two requests.
  EXPECT_EQ(call_this(PathWalker_PlayReaction, kObj, 0x09000012u, 0u, 0u), 12);
  EXPECT_EQ(ldf32(kA + 128), 0.25f);
  EXPECT_EQ(req.calls().size(), 2u);
}

TEST_F(PathWalkerTest, Availability) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  // The first row is the available walker. Each later row changes one input: timer, credited bit,
  // states 1 and 2, and last state 4, which is still available.
  struct Case {
    uint8_t expired, bits;
    uint32_t state;
    uint8_t want;
  } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 4, 1}};
  for (const Case& k : cases) {
    timer.returns(k.expired);
    st8(kObj + 956, k.bits);
    st32(kObj + 1080, k.state);
    EXPECT_EQ(call_this(PathWalker_IsAvailable, kObj), 0);
    EXPECT_EQ(c.al(), k.want) << k.state;
  }
  EXPECT_EQ(timer.call(0).ecx, kObj + 1104);
}

}  // namespace path_walker_test
