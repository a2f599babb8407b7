/*
 * Runs the tracker's animation step and its constructors against hand-laid guest memory, with the
 * routines they call replaced by named fakes. The fixture writes the object, its scene object, a
 * vtable and the case tables that pick a body, and the fakes log their calls in order. Most tests
 * go through step(), which sets an animation and an event, checks the results common to the bodies
 * and hands back just the calls the chosen body made. A fake keeps its answer until it is changed,
 * so the statements inside a test depend on their order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace tracker_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kSlot33 = 0x5E1000;
// Addresses inside the step routine where its bodies begin. The jump table must hold exactly these
// words, because the step goes on at whatever address the table gives.
constexpr uint32_t kBodies[] = {0x66036, 0x660ED, 0x661AA, 0x66250, 0x662D0};

class TrackerObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    // Vtable entries are four bytes wide, so slot 33 lies at byte 132.
    st32(kVt + 4 * 33, kSlot33);
    // The scene object's position; WatchBody finds its 1.0 and 3.0 again in the arguments of
    // Ahead.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(guest_data::GameClock, {12.0f});
    // Animation 0x09000002 + k selects body k (k < 5); the rest the general body.
    for (uint32_t k = 0; k <= 0x28; ++k) st8(guest_data::TrackerObject_StepByAnimation_CaseIndex + k, k < 5 ? k : 4);
    for (uint32_t k = 0; k < 5; ++k) st32(guest_data::TrackerObject_StepByAnimation_JumpTable + 4 * k, kBodies[k]);
    // Stands in for the virtual call that fills a caller's buffer with a point. The values differ
    // from the scene position, so a test can tell which of the two was used.
    fake(kSlot33, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 5.0f);
      stf32(k.args[0] + 4, 6.0f);
      stf32(k.args[0] + 8, 7.0f);
      stf32(k.args[0] + 12, 1.0f);
    });
    // Both view tests fail by default; a test switches one on to reach the other branch.
    far_ = &fake(guest_addr::ChainLeader_IsPointInViewA, "Far").pops(4).returns(0);
    near_ = &fake(guest_addr::ChainLeader_IsPointInViewB, "Near").pops(4).returns(0);
    value_ = &fake(guest_addr::GameObject_SetControllerValue120, "Value").pops(4);
    target_ = &fake(guest_addr::GameObject_SetControllerTarget, "Target").pops(8);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    ahead_ = &fake(guest_addr::GameObject_IsPointAheadOfCharacter, "Ahead").pops(16).returns(1);
    fake(guest_addr::ChainLeader_StartAnimation27, "Action");
    fake(guest_addr::ChainLeader_StartAnimation11OnModeChange, "ResetPose");
    fake(guest_addr::ChainLeader_StartAnimation29Off, "Watch");
    fake(guest_addr::ChainLeader_StartAnimation29On, "WatchFull");
    choose_ = &fake(guest_addr::ChainLeader_StartAnimationByView, "Choose").pops(4);
    general_ = &fake(guest_addr::ChainLeader_BehaviourStep, "General").returns(7);
    spawn_ = &fake(guest_addr::TrackerObject_SpawnLinkedTimer, "Spawn");
  }
  // Runs the step on animation body k with the event; answers the calls after the prologue.
  std::vector<std::string> step(uint32_t body, uint32_t event, uint32_t want_eax = 2) {
    // Animation and event are written anew on each call because the step clears the event word,
    // which is checked below. The returned state must also be stored at +944.
    st32(kObj + 964, 0x09000002 + body);
    st32(kObj + 588, event);
    // The log grows over the whole test, so its length beforehand marks where this run's calls
    // begin.
    size_t before = call_log().size();
    EXPECT_EQ(call_this(TrackerObject_StepByAnimation, kObj), 0);
    EXPECT_EQ(c.g_eax, want_eax);
    EXPECT_EQ(ld32(kObj + 944), want_eax);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    // Drop the prologue: Point, Far, Value, Target.
    return call_log().from(before).from(4);
  }
  FakeGuestFunction* far_ = nullptr;
  FakeGuestFunction* near_ = nullptr;
  FakeGuestFunction* value_ = nullptr;
  FakeGuestFunction* target_ = nullptr;
  FakeGuestFunction* timer_ = nullptr;
  FakeGuestFunction* ahead_ = nullptr;
  FakeGuestFunction* choose_ = nullptr;
  FakeGuestFunction* general_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
};

TEST_F(TrackerObjectTest, TargetPointAndController) {
  // Nines mark the stored point, so a failed far test can be seen to leave it untouched.
  put_floats(kObj + 740, {9.0f, 9.0f, 9.0f, 9.0f});
  st32(kObj + 736, 0x1234);
  EXPECT_EQ(step(4, 0, 7), (std::vector<std::string>{"General"}));
  // The target pointer 0x1234 is dropped when the far test fails, and the controller gets the
  // smaller value 0.05 with a zero flag.
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(value_->call(0).args[0], bits(0.05f));
  EXPECT_EQ(target_->call(0).args[0], kObj + 740);
  EXPECT_EQ(target_->call(0).args[1], 0u);
  EXPECT_EQ(ld8(kObj + 1052), 0u);

  far_->returns(1);
  EXPECT_EQ(step(4, 0, 7), (std::vector<std::string>{"General"}));
  // On success the target pointer refers to the object's own copy of the point at +740, not to the
  // buffer the virtual call filled.
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(value_->call(1).args[0], bits(0.15f));
  EXPECT_EQ(target_->call(1).args[1], 1u);
  EXPECT_EQ(ld8(kObj + 1052), 1u);
}

TEST_F(TrackerObjectTest, AnimationsOutsideTheTableRunTheGeneralUpdate) {
  // One below the first table entry, one past the last (0x09000002 + 0x28 = 0x0900002A), zero and
  // a far larger number. The first and third wrap to huge values when the base is subtracted, so
  // an unsigned range check has to reject them too.
  for (uint32_t anim : {0x09000001u, 0x0900002Bu, 0u, 0x0900FFFFu}) {
    st32(kObj + 964, anim);
    st32(kObj + 588, 0x16000001);
    // A different answer for each animation (0x01, 0x2B, 0x00, 0xFF) shows that EAX comes from the
    // general update and not from a constant.
    general_->returns(anim & 0xFF);
    EXPECT_EQ(call_this(TrackerObject_StepByAnimation, kObj), 0);
    EXPECT_EQ(c.g_eax, anim & 0xFF);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  EXPECT_EQ(general_->count(), 4u);
  EXPECT_EQ(general_->call(0).ecx, kObj);
}

TEST_F(TrackerObjectTest, WatchBody) {
  EXPECT_TRUE(step(0, 0).empty());  // no event: nothing
  // Ready: near fails; the pose is reset; the far target starts watching.
  st16(kObj + 1030, 3);
  // This answer also serves the far test in the prologue, so the target counts as held in the
  // steps that follow.
  far_->returns(1);
  EXPECT_EQ(step(0, 0x16000001), (std::vector<std::string>{"Near", "ResetPose", "Far", "Watch"}));
  EXPECT_EQ(ld16(kObj + 1030), 0u);
  // Near, held, timer out and the character behind: the action only.
  near_->returns(1);
  timer_->returns(1);
  ahead_->returns(0);
  // Each condition is asked only when the one before it passed: near first, then the timer, then
  // whether the point is ahead.
  EXPECT_EQ(step(0, 0x16000001), (std::vector<std::string>{"Near", "Timer", "Ahead", "Action"}));
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1200);
  // The point handed over is the scene position (1, 2, 3, 1), passed by value as four words.
  EXPECT_EQ(ahead_->call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(ahead_->call(0).arg_f32(2), 3.0f);
  // In front: back to the watch path; no pose to reset.
  ahead_->returns(1);
  // ResetPose is absent because the first run already set the halfword at +1030 to zero.
  EXPECT_EQ(step(0, 0x16000001), (std::vector<std::string>{"Near", "Timer", "Ahead", "Far", "Watch"}));
}

TEST_F(TrackerObjectTest, WatchFullBody) {
  // Without an event it still runs; the far target fails: the full watch animation.
  put_floats(kObj + 1224, {1.0f});
  EXPECT_EQ(step(1, 0), (std::vector<std::string>{"Near", "Far", "WatchFull"}));
  // The float at +1224 keeps its 1.0 when the far test fails; the passing test below sets it to
  // 10.0 and starts no animation.
  EXPECT_EQ(floats_at(kObj + 1224, 1), (std::vector<float>{1.0f}));
  far_->returns(1);
  EXPECT_EQ(step(1, 0x16000001), (std::vector<std::string>{"Near", "Far"}));
  EXPECT_EQ(floats_at(kObj + 1224, 1), (std::vector<float>{10.0f}));
  // Near but no held target (the far test failed in the prologue): no timer asked.
  far_->returns(0);
  near_->returns(1);
  EXPECT_EQ(step(1, 0), (std::vector<std::string>{"Near", "Far", "WatchFull"}));
}

TEST_F(TrackerObjectTest, ChooseBody) {
  // The event 0x16000001, which drives the watch body, means nothing to this one.
  EXPECT_TRUE(step(2, 0x16000001).empty());
  EXPECT_EQ(step(2, 0x16000015), (std::vector<std::string>{"Near", "Choose"}));
  EXPECT_EQ(choose_->call(0).args[0], bits(10.0f));
}

TEST_F(TrackerObjectTest, SpawnBody) {
  EXPECT_TRUE(step(3, 0).empty());
  ahead_->returns(0);
  // The linked timer is spawned only when the point is not ahead; with the answer 1 below, the
  // same event ends after the question.
  EXPECT_EQ(step(3, 0x1600001A), (std::vector<std::string>{"Ahead", "Spawn"}));
  EXPECT_EQ(spawn_->call(0).ecx, kObj);
  ahead_->returns(1);
  EXPECT_EQ(step(3, 0x1600001A), (std::vector<std::string>{"Ahead"}));
  EXPECT_EQ(step(3, 0x16000001), (std::vector<std::string>{"Choose"}));
  EXPECT_EQ(choose_->call(0).args[0], 0u);
  // The choice also starts the timer at +1200: 3.0 remaining, stamped with the fixture's clock of
  // 12.0.
  EXPECT_EQ(floats_at(kObj + 1200, 2), (std::vector<float>{3.0f, 12.0f}));
}

TEST_F(TrackerObjectTest, ConstructAndCreate) {
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // The allocator hands out the fixture's object, so the fields can be read at the known address.
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  EXPECT_EQ(call_std(TrackerObjectB_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1232u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(params.call(0).ecx, kObj + 1056);
  EXPECT_EQ(ld32(kObj), guest_data::TrackerObjectB_vtable);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0xFFFFFFFFu);
  EXPECT_EQ(floats_at(kObj + 1036, 3), (std::vector<float>{20.0f, 8.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1048), 0xFFFFFFFFu);
  // The new timer has nothing remaining but already carries the current clock, 12.0.
  EXPECT_EQ(floats_at(kObj + 1200, 2), (std::vector<float>{0.0f, 12.0f}));
  EXPECT_EQ(ld32(kObj + 1208), 0u);
  EXPECT_EQ(ld32(kObj + 1212), 0u);
  EXPECT_EQ(ld32(kObj + 1216), kObj);
  EXPECT_EQ(ld32(kObj + 1220), 0xFFFFFFFFu);

  EXPECT_EQ(call_this(TrackerObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // Constructing again on the same memory must replace the vtable left by the B variant.
  EXPECT_EQ(ld32(kObj), guest_data::TrackerObject_vtable);

  alloc.returns(0);
  EXPECT_EQ(call_std(TrackerObjectB_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // One base call came from the first creation and one from the direct construction. A failed
  // allocation adds none, so null is returned without running a constructor.
  EXPECT_EQ(base.count(), 2u);
}

}  // namespace tracker_object_test
