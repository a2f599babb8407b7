/*
 * Checks the set-up and the per-frame update of the placed behaviour object on a small
 * guest-memory layout. The fixture points virtual slots 34, 37 and 40 at fakes and fills the jump
 * table, and run() plants a state and an event before calling the update. The tests then look at
 * the object's fields, eax and the recorded calls, whose counts keep growing across the runs of
 * one test. Fakes for the state entries record the call without changing the object's state.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace placed_behaviour_test {

constexpr uint32_t kObj = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kVt = 0x620000;
constexpr uint32_t kNode = 0x630000;

class PlacedTest : public GuestTest {
 protected:
  FakeGuestFunction* tick_ = nullptr;
  FakeGuestFunction* end_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVt);
    st32(kObj + 4, kScene);
    const uint32_t base = guest_addr::PlacedBehaviourObject_Update;
    uint32_t offs[] = {0x15, 0x1E, 0x27, 0x43, 0x7D, 0xAD, 0xEE, 0x129, 0x154, 0x1B3, 0x1C2, 0x1DE};
    // The twelve offsets repeat over the 18 states, so a state below 12 selects the body of the
    // same number, and states 12 to 17 reuse the first six.
    for (uint32_t s = 0; s < 18; ++s) st32(guest_data::PlacedBehaviourObject_Update_JumpTable + 4 * s, base + offs[s % 12]);
    st32(kVt + 4 * 34, 0x621000);
    st32(kVt + 4 * 40, 0x622000);
    st32(kVt + 4 * 37, 0x623000);
    // The update pops one x87 value after this slot, so the fake has to push one.
    tick_ = &fake(0x621000, "Slot34").pops(4).returns_st0(0.0);
    end_ = &fake(0x622000, "Slot40");
    fake(0x623000, "Slot37").pops(8);
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    stf32(guest_data::FloatZero, 0.0f);
  }
  // The event defaults to 0, meaning none pending, and is written on every run, so nothing is
  // carried over from an earlier event.
  uint32_t run(uint32_t state, uint32_t ev = 0) {
    st32(kObj + 956, state);
    st32(kObj + 588, ev);
    EXPECT_EQ(call_this(PlacedBehaviourObject_Update, kObj), 0);
    return c.g_eax;
  }
};

TEST_F(PlacedTest, SetUpFromThePlacementRecord) {
  auto& model = fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(0x640000);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  auto& idle = fake(guest_addr::BehaviourObject_EnterState11, "Idle").pops(8);
  auto& wait = fake(guest_addr::BehaviourObject_EnterState9, "Wait").pops(8);
  st32(kObj + 16, kNode);
  // Flag 0x1 is only in the node. The object gets it through the merge, which then selects the
  // idle state with 25.
  st32(kNode + 36, 0x1);
  stf32(kNode + 52, 0.0f);
  EXPECT_EQ(call_this(PlacedBehaviourObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.call(0).args[1], 0x010000A7u);
  EXPECT_EQ(model.call(0).args[3], 1u);
  EXPECT_EQ(ldf32(kObj + 1204), 40.0f);
  EXPECT_EQ(ldf32(kObj + 1208), 10.0f);
  EXPECT_EQ(ld32(kObj + 1220) & 4, 4u);
  EXPECT_EQ(idle.call(0).arg_f32(0), 25.0f);
  // The first set-up merged flag 0x1 into this word. If it stayed, the second run would take the
  // idle path again whatever the node says.
  st32(kObj + 952, 0);
  st32(kNode + 36, 0);
  stf32(kNode + 52, 12.0f);
  call_this(PlacedBehaviourObject_SetUp, kObj);
  EXPECT_EQ(ldf32(kObj + 1204), 12.0f);
  EXPECT_EQ(wait.call(0).arg_f32(0), 50.0f);
  // Bit 0x10 makes the set-up fail before it attaches a model, so the model count below stays at
  // 2.
  st32(kObj + 952, 0x10);
  call_this(PlacedBehaviourObject_SetUp, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(model.calls().size(), 2u);
}

// The set-up closes, after entering its first state on either path, with a call through virtual
// slot 37 of the object with (0, 0); its answer does not change the result 2.
TEST_F(PlacedTest, SetUpClosesThroughSlot37) {
  fake(guest_addr::GameObject_AttachAnimatedModel, "Model").pops(16).returns(0x640000);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  fake(guest_addr::BehaviourObject_EnterState11, "Idle").pops(8);
  fake(guest_addr::BehaviourObject_EnterState9, "Wait").pops(8);
  // Answers 0x77 so that a result of 2 can only come from the set-up itself.
  auto& close = fake(0x623000, "Slot37").pops(8).returns(0x77);
  st32(kObj + 16, kNode);
  for (uint32_t flags : {0x1u, 0x0u}) {
    SCOPED_TRACE(flags);
    st32(kObj + 952, 0);
    st32(kNode + 36, flags);
    // Drops the calls of the previous round, so the count of 1 holds for each flag value by
    // itself.
    close.clear();
    EXPECT_EQ(call_this(PlacedBehaviourObject_SetUp, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    // The last two log entries prove the order: first the state entry, then slot 37.
    EXPECT_EQ(std::vector<std::string>(call_log().last(2)),
              (std::vector<std::string>{flags != 0 ? "Idle" : "Wait", "Slot37"}));
    ASSERT_EQ(close.count(), 1u);
    EXPECT_EQ(close.call(0).ecx, kObj);
    EXPECT_EQ(close.call(0).args[0], 0u);
    EXPECT_EQ(close.call(0).args[1], 0u);
  }
}

TEST_F(PlacedTest, TailsAndReturnStates) {
  EXPECT_EQ(run(18), 2u);  // beyond the table: tail 2
  EXPECT_EQ(tick_->calls().size(), 1u);
  EXPECT_EQ(tick_->call(0).arg_f32(0), 0.1f);
  fake(guest_addr::BehaviourObject_UpdateTimedState, "Timed");
  run(0);  // tail 1 only
  // Slot 34 was not called again, while slot 40 now counts both runs.
  EXPECT_EQ(tick_->calls().size(), 1u);
  EXPECT_EQ(end_->calls().size(), 2u);
  auto& wait = fake(guest_addr::BehaviourObject_EnterState9, "Wait").pops(8);
  auto& idle = fake(guest_addr::BehaviourObject_EnterState11, "Idle").pops(8);
  // 10 is neither 9 nor 11, so the done event must leave both state entries uncalled.
  st32(kObj + 1216, 10);
  run(3, 0x16000004);
  EXPECT_TRUE(wait.calls().empty());
  EXPECT_TRUE(idle.calls().empty());
  st32(kObj + 1216, 9);
  run(3, 0x16000004);
  EXPECT_EQ(wait.calls().size(), 1u);
}

TEST_F(PlacedTest, EventsNotifyAndSpawn) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  // The take-off event is consumed and passed on once, with the object, mask 1 and 0 as arguments.
  run(7, 0x1600001A);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kObj);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 0u);
  fake(guest_addr::BehaviourObject_SpawnAtPoint, "Spawn").pops(4).returns(0x77);
  // With the done event the spawn's own answer comes back; without it the same state ends in the
  // usual 2.
  EXPECT_EQ(run(11, 0x16000004), 0x77u);
  EXPECT_EQ(run(11, 0), 2u);
}

}  // namespace placed_behaviour_test
