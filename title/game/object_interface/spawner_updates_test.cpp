/*
 * Runs the spawner routines on guest memory laid out by hand, with the guest functions they call
 * replaced by fakes that record registers and arguments and return chosen values. SpawnerTest
 * prepares the object, its virtual table and the constants of the frame step, and ModelSpawnerTest
 * adds a fake common step and shape call. Fields are written at plain numeric offsets, so the
 * tests also pin the layout behind the named constants. Calls within a test share one object, so
 * later expectations build on what earlier calls left in memory.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace spawner_updates_test {

using namespace object_interface_support;

constexpr uint32_t kNode = 0x530000, kOwner = 0x531000, kMade = 0x532000;
constexpr uint32_t kVt = 0x5F0000, kShape = 0x5F1000;

class SpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Slot 75 is the one the model spawner calls for a shape; the table is long enough to hold it
    // and the other slots stay zero.
    std::vector<uint32_t> slots(80, 0);
    slots[75] = kShape;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    stf32(guest_data::FloatZero, 0.0f);
    // Together with the rate of 4 this makes the frame step 0.25 in tests that do not set their
    // own.
    stf32(guest_data::BaseOverFrameRate, 1.0f);
    st32(guest_data::BaseRate, 4);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  }
};

TEST_F(SpawnerTest, GroupSpawnerSpawnsOncePerInterval) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  // The low half is 2, below the live maximum of 3, and the high half must be ignored.
  auto& count = fake(guest_addr::GroupSpawner_CountLiveMembers, "Count").returns(0xFFFF0002u);
  std::vector<float> pos;
  // The position is read inside the fake because it lies in a stack local that is gone once the
  // routine returns. Five arguments make the 20 bytes popped.
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does(
      [&](GuestContext&, const FakeCall& k) { pos = floats_at(k.args[2], 4); });
  create.returns(kMade);
  auto& join = fake(guest_addr::GameObject_AdoptFollower, "Join").pops(4);
  // In order: the two keys, the value for the new object, a live maximum of 3 and a budget of 2.
  put_words(kObj + 1020, {0x41000011, 0x42000022, 0x77, 3, 2});
  stf32(kObj + 1056, 1.5f);
  stf32(guest_data::GameClock, 6.0f);
  // This test sets no resource node, so the active byte stays as written here through all its
  // calls.
  st8(kObj + 1064, 1);
  put_floats(kScene + 200, {1, 2, 3, 4});
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(timer.call(0).ecx, kObj + 1048);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x41000011u);
  EXPECT_EQ(create.call(0).args[1], 0x42000022u);
  EXPECT_EQ(pos, (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kMade + 556), 0x77u);
  EXPECT_EQ(join.call(0).ecx, kObj);
  EXPECT_EQ(join.call(0).args[0], kMade);
  EXPECT_EQ(ld32(kObj + 1036), 1u);
  EXPECT_EQ(ldf32(kObj + 1048), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1052), 6.0f);
  // A full group (count 3 of 3): no spawn, the timer stays run out.
  count.returns(3);
  // Set to zero so that a wrongly re-armed timer would show up as 1.5.
  stf32(kObj + 1048, 0.0f);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(create.calls().size(), 1u);
  EXPECT_EQ(ldf32(kObj + 1048), 0.0f);
  // A failed creation uses the interval, not the budget.
  count.returns(0);
  create.returns(0);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1036), 1u);
  EXPECT_EQ(ldf32(kObj + 1048), 1.5f);
  // Budget 0: never.
  st32(kObj + 1036, 0);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  // Still the two earlier creations, the successful one and the failed one.
  EXPECT_EQ(create.calls().size(), 2u);
}

TEST_F(SpawnerTest, GroupSpawnerActivationAndDelay) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  st32(kObj + 16, kNode);
  st32(kNode + 168, kOwner);
  // Any state but 10 must switch off a spawner that was active, before the timer is touched.
  st32(kOwner + 296, 9);
  st8(kObj + 1064, 1);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(ld8(kObj + 1064), 0u);
  EXPECT_TRUE(timer.calls().empty());
  // State 10 sets the byte and the pending delay clears it again within the same call, so it reads
  // 0 although the owner is active.
  st32(kOwner + 296, 10);
  stf32(kObj + 1060, 1.0f);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(ld8(kObj + 1064), 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 0.75f);  // 1.0 / 4
  EXPECT_TRUE(timer.calls().empty());
  stf32(kObj + 1060, 0.0f);
  // The delay is now zero and the owner active, so the stop bit alone keeps the timer from
  // running.
  st8(kObj + 956, 0x08);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_TRUE(timer.calls().empty());
  st8(kObj + 956, 0);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(timer.calls().size(), 1u);
  // The unsigned divisor: a negative word counts 2^32 more.
  st32(guest_data::BaseRate, 0xFFFFFFFFu);
  // The step is about 2^-32, too small to change 1.0 in a float, so the delay stays 1.0. A signed
  // divisor of -1 would have given 2.0.
  stf32(kObj + 1060, 1.0f);
  EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1060), static_cast<float>(1.0 - 1.0 / 4294967295.0));
}

// The frame step dt / rate stays on the x87 stack for the delay's difference: 0.01306 - 0.02736 / 7,
// worked out with exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(SpawnerTest, GroupSpawnerDelayBitExact) {
  st32(kObj + 16, kNode);
  st32(kNode + 168, kOwner);
  st32(kOwner + 296, 10);
  stf32(guest_data::BaseOverFrameRate, 0.02736f);
  st32(guest_data::BaseRate, 7);
  struct Case {
    uint16_t cw;
    uint32_t delay;
  } cases[] = {{0x037F, 0x3C15EFDFu}, {0x007F, 0x3C15EFE0u}};
  // The two control words differ in their precision bits, and the expected results differ by one
  // in the last place, hence the comparison of bits.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The call clears the byte and lowers the delay, so both are set anew for each control word.
    st8(kObj + 1064, 1);
    stf32(kObj + 1060, 0.01306f);
    EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + 1060)), k.delay) << k.cw;
  }
}

// The divisor word 0x80000081 is the unsigned 2^31 + 129, loaded as 2^31 + 256 at 24 bits: the
// delay 2^-31 less 1 / divisor leaves 2^-54 there and about half of it at 53 bits. Worked out with
// exact fractions, each step rounded to 53 or 24 bits and the store to float.
TEST_F(SpawnerTest, GroupSpawnerDelayOverATopBitDivisor) {
  st32(kObj + 16, kNode);
  st32(kNode + 168, kOwner);
  st32(kOwner + 296, 10);
  // The base stays 1.0 from SetUp, so the step is exactly one over this divisor.
  st32(guest_data::BaseRate, 0x80000081u);
  struct Case {
    uint16_t cw;
    uint32_t delay;
  } cases[] = {{0x037F, 0x2400FFFFu}, {0x007F, 0x24800000u}};
  // 0x24800000 is 2^-54, and 0x2400FFFF is slightly more than 2^-55.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st8(kObj + 1064, 1);
    st32(kObj + 1060, 0x30000000u);  // 2^-31
    EXPECT_EQ(call_this(GroupSpawner_Update, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + 1060)), k.delay) << k.cw;
  }
}

TEST_F(SpawnerTest, GroupSpawnerDeletingDestructor) {
  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::GroupSpawner_Destruct, "Dtor");
  // The callback checks that the destructor received the object in ECX.
  expect_deleting_dtor(GroupSpawner_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

class ModelSpawnerTest : public SpawnerTest {
 protected:
  void SetUp() override {
    SpawnerTest::SetUp();
    // The spawner itself answers only -1 or 2, so a 7 proves that the common step was reached and
    // its answer passed through.
    step_ = &fake(guest_addr::GroupSpawner_Step, "Step").returns(7);
    // A zero answer skips the room check, so tests that are not about room need no group list.
    fake(kShape, "Shape").pops(4).returns(0);
  }
  uint32_t update() {
    EXPECT_EQ(call_this(ModelSpawner_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction* step_;
};

TEST_F(ModelSpawnerTest, EarlyAnswersAndInactive) {
  st32(kObj + 956, 0x08);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  st32(kObj + 956, 0x02);
  EXPECT_EQ(update(), 2u);
  st32(kObj + 956, 0);
  EXPECT_EQ(update(), 2u);  // not active
  EXPECT_TRUE(step_->calls().empty());
}

TEST_F(ModelSpawnerTest, ActiveRunsTheStepAndRearmsASlot) {
  st8(kObj + 1256, 1);
  put_floats(kObj + 1028, {0.5f});
  // Limit 1.0 and step 0.75: the ramp goes from 0.5 to 1.25 and must be cut back to 1.0.
  put_floats(kObj + 1240, {1.0f, 0.75f});
  st32(kObj + 1152, 3);
  st32(kObj + 1020, 5);
  stf32(kObj + 1032 + 12 * 2 + 4, 9.0f);
  // Three slots are in use out of a limit of five, and 5 % 3 = 2, so the float of the third slot
  // is the one cleared.
  fake(guest_addr::Random_Int, "Rand").returns(5);
  EXPECT_EQ(update(), 7u);
  EXPECT_EQ(step_->call(0).ecx, kObj);
  EXPECT_EQ(ldf32(kObj + 1028), 1.0f);  // held at the limit
  EXPECT_EQ(ldf32(kObj + 1032 + 12 * 2 + 4), 0.0f);
}

TEST_F(ModelSpawnerTest, BudgetAndFarAway) {
  st8(kObj + 1256, 1);
  // Count and budget are both 4, so the budget is used up. The flag set below makes the list count
  // decide between ending (0) and resting (1).
  put_words(kObj + 1264, {4, 0, 4});
  st32(kObj + 1260, 0x80);
  auto& remainder = fake(guest_addr::ListCounterObject_Count, "Remainder").returns(0);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  remainder.returns(1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ld8(kObj + 1256), 0u);
  // Far away without the keep bit: ended.
  st32(kObj + 1272, 0);
  st32(kObj + 1260, 0);
  // Squared radius 4 and margin 5: a squared distance of 3 switches on, and one above 9 is far
  // away.
  stf32(kObj + 1248, 4.0f);
  stf32(guest_data::FloatFive, 5.0f);
  auto& dist = fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Dist").returns_st0(3.0);
  EXPECT_EQ(update(), 7u);  // near: switched on by the approach
  dist.returns_st0(10.0);
  // At 10 the approach check would not set the byte, so it is set by hand to get as far as the
  // second distance test.
  st8(kObj + 1256, 1);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  st32(kObj + 1260, 0x04);
  // The keep bit turns the ending into one last step, after which the byte is off.
  EXPECT_EQ(update(), 7u);
  EXPECT_EQ(ld8(kObj + 1256), 0u);
}

TEST_F(ModelSpawnerTest, RoomCheckWaitsForAMemberOnTheSpot) {
  st8(kObj + 1256, 1);
  // Both objects use this shape through the shared table, so both extents are 1.0 and the bound is
  // 5.
  fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 32, 1.0f);
    g.g_eax = 1;
  });
  constexpr uint32_t kMember = 0x540000, kMemberScene = 0x541000;
  put_object(kMember, kVt);
  st32(kMember + 4, kMemberScene);
  put_floats(kScene + 200, {0, 0, 0, 1});
  // The height of 9 would put the member well outside the bound if it were counted.
  put_floats(kMemberScene + 200, {2.0f, 9.0f, 0.0f, 1});  // 4 < 4 + 1
  // A list of one: the spawner's own link leads to the member, and the member's link ends it.
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == kObj + 884 ? kMember : 0;
  });
  EXPECT_EQ(update(), 2u);
  EXPECT_TRUE(step_->calls().empty());
  // The squared distance is now 9, beyond 5. The active byte was not set again, which shows that
  // the blocked call left it on.
  put_floats(kMemberScene + 200, {3.0f, 0.0f, 0.0f, 1});
  EXPECT_EQ(update(), 7u);
}

TEST_F(ModelSpawnerTest, EventMode) {
  st32(kObj + 1260, 0x08);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  st32(kObj + 588, 0x16000004);
  // The animation is already current, so the request, the clearing of the event and the activation
  // all happen in one call.
  st32(kObj + 964, 0x0900019D);
  EXPECT_EQ(update(), 7u);
  EXPECT_EQ(req.call(0).args[0], 0x0900019Du);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // No new event is pending and another animation is playing, so the byte left on by the first
  // call must be cleared.
  st32(kObj + 964, 0x09000001);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ld8(kObj + 1256), 0u);
}

}  // namespace spawner_updates_test
