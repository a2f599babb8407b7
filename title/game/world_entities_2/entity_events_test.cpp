/*
 * Runs the event handlers against fake guest memory, with the functions and virtual slots they
 * call replaced by recording fakes. A test writes fields at raw offsets, calls a handler, then
 * compares the call log, the arguments and the changed fields. EventsTest supplies the clock, the
 * limits and the two preamble slots; HeldTest adds an attached item and the fakes for spawning and
 * placing the held object. Arguments that point to guest stack memory are checked inside the
 * fakes, while the call is running.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace entity_events_test {

using placed_fixture::kItem;
using placed_fixture::kObj;
using placed_fixture::kScene;

// Guest addresses chosen for the tests; HeldTest links kHeldScene to kHeld through the word at
// offset 4.
constexpr uint32_t kPoint = 0x600000;
constexpr uint32_t kChild = 0x610000;
constexpr uint32_t kChar = 0x620000;
constexpr uint32_t kRecord = 0x630000;
constexpr uint32_t kHeld = 0x640000;
constexpr uint32_t kHeldScene = 0x641000;

// Sets the state the handlers share: clock 12.5, hold duration 0.75 and a child limit of 2. A
// timer started in a test therefore reads as its seconds followed by 12.5.
class EventsTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::Float_30B7E0, {0.5f});
    put_floats(kPoint, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kObj + 1220, {0.75f});
    st32(kObj + 1476, 2);
    // The preamble pops a float after slot 34, so the fake has to leave one on the FPU stack.
    slot(34, 4).returns_st0(0.0);
    slot(176, 8);
  }
  // Keeps the log entries that begin with "slot", in call order, so a test can compare virtual
  // calls without naming the faked functions.
  std::vector<std::string> slots_called() const {
    std::vector<std::string> out;
    for (const auto& n : call_log())
      if (n.rfind("slot", 0) == 0) out.push_back(n);
    return out;
  }
};

// Covers the spawn event from the preamble to the list link, then a factory that returns nothing.
TEST_F(EventsTest, SpawnEventSetsTheTargetAndSpawnsAChild) {
  st32(kObj + 588, 0x1600001A);
  put_floats(kScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  // The position is a guest stack copy that exists during the call, so its y is checked inside the
  // fake.
  auto& factory = fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).returns(kChild).does(
      [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[2] + 4), 5.0f); });
  auto& place = fake(guest_addr::StretchSegment_AttachToOwner, "Place").pops(4).returns(2);
  auto& insert = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Insert").pops(4);
  // call_this gives the bytes of arguments the handler popped: 4 here for its single argument.
  EXPECT_EQ(call_this(Entity324E50_OnAnimationEvent, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "Target", "Factory", "Place", "Insert"}));
  // The float arguments as raw bits: 1.0, 2.5, 3.0 and 1.0. The y is the point's 2.0 plus the
  // offset 0.5.
  EXPECT_EQ(std::vector<uint32_t>(target.call(0).args, target.call(0).args + 4),
            (std::vector<uint32_t>{0x3F800000u, 0x40200000u, 0x40400000u, 0x3F800000u}));
  EXPECT_EQ(factory.call(0).args[0], 0x41000072u);
  EXPECT_EQ(factory.call(0).args[1], 0x42000075u);
  EXPECT_EQ(factory.call(0).args[3], 0u);
  EXPECT_EQ(place.call(0).ecx, kChild);
  EXPECT_EQ(place.call(0).args[0], kObj);
  // The list head lies in the entity and the node in the child, so both addresses are offsets from
  // their own object.
  EXPECT_EQ(insert.call(0).ecx, kObj + 1552);
  EXPECT_EQ(insert.call(0).args[0], kChild + 1044);
  EXPECT_EQ(ld32(kObj + 1224), 0u);  // the hold timer is left
  // No child from the factory: nothing linked.
  factory.returns(0);
  // With the log cleared, a lone Factory entry proves that neither the attach nor the link was
  // called.
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_SpawnChild, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory"}));
}

// Runs the reach event below the child limit and then at it.
TEST_F(EventsTest, ReachEventByChildCount) {
  st32(kObj + 588, 0x16000017);
  auto& reach = slot(177, 8).returns(1);
  slot(148);
  slot(128, 4);
  // One live child against the limit of 2 takes the branch that frees the target through slot 148.
  st32(kObj + 1484, 1);
  st32(kObj + 736, 5);
  // Both bits of the mode field are set, so the expected 0x10 shows one cleared and the other
  // kept.
  st16(kObj + 560, 0x30);
  EXPECT_EQ(call_this(Entity324E50_OnAnimationEvent, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot34", "slot176", "slot177", "slot148"}));
  // The bits of 2.0f, the second argument of slot 177.
  EXPECT_EQ(reach.call(0).args[1], 0x40000000u);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(ld16(kObj + 560), 0x10);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.75f, 12.5f}));
  // Two live children equal the limit, which is no longer below it, so slot 128 is called instead
  // of 148.
  st32(kObj + 1484, 2);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_OnAnimationEvent, kObj, kPoint), 4);
  EXPECT_EQ(slots_called(), (std::vector<std::string>{"slot34", "slot176", "slot177", "slot128"}));
}

// Takes the checks away one at a time: all pass, then no spawner, then a failed point test, then a
// character in one of the excluded states.
TEST_F(EventsTest, ChildAlertsItsSpawner) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& state = fake(guest_addr::Character_IsInState17Or18, "State").returns(0);
  auto& at = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "At").pops(8).returns(1);
  auto& prev = fake(guest_addr::ListNode_PrevPayload, "Prev").returns(kObj);
  EXPECT_EQ(call_this(Entity3262E0_AlertSpawner, kChild), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(state.call(0).ecx, kChar);
  EXPECT_EQ(at.call(0).args[0], 32u);
  EXPECT_EQ(at.call(0).args[1], 0u);
  EXPECT_EQ(prev.call(0).args[0], kChild + 1044);
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  // Without a spawner there is no byte to mark, yet AL is still 1.
  prev.returns(0);
  EXPECT_EQ(call_this(Entity3262E0_AlertSpawner, kChild), 0);
  EXPECT_EQ(c.al(), 1);
  at.returns(0);
  EXPECT_EQ(call_this(Entity3262E0_AlertSpawner, kChild), 0);
  EXPECT_EQ(c.al(), 0);
  state.returns(1);
  EXPECT_EQ(call_this(Entity3262E0_AlertSpawner, kChild), 0);
  EXPECT_EQ(c.al(), 0);
  // Four calls but three point tests: the last call ended at the state check.
  EXPECT_EQ(at.calls().size(), 3u);
}

// Sends three hits and then another event. The size, the clone points and the exit slot show which
// branch each hit took.
TEST_F(EventsTest, HitsSplitTwiceThenExit) {
  // Distinct sizes reveal the index used: the first hit must give 0.8 and the second 0.6.
  put_floats(guest_data::Entity324E50_SizeTable, {1.0f, 0.8f, 0.6f, 0.4f});
  put_floats(kScene + 200, {10.0f, 0.0f, 20.0f, 1.0f});
  st32(kObj + 588, 0x16000016);
  auto& effect = fake(guest_addr::SpawnTypedObjectAtObject, "Effect");
  // This fake leaves the matrix unfilled; the rotation is supplied by the transform fake below.
  auto& matrix = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
  // A rotation of a quarter turn: local x is world -z.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext& g, const FakeCall& k) {
    float x = ldf32(k.args[1]);
    stf32(k.args[0], 0.0f);
    stf32(k.args[0] + 4, 0.0f);
    stf32(k.args[0] + 8, -x);
    stf32(k.args[0] + 12, 0.0f);
    g.g_eax = k.args[0];
  });
  // The points are copied during each call, because the handler uses one buffer for both clones.
  std::vector<std::vector<float>> points;
  fake(guest_addr::Entity324E50_SpawnClone, "Clone").pops(4).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  auto& exit_slot = slot(86);
  EXPECT_EQ(call_this(Entity324E50_OnHitEvent, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(effect.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(effect.call(0).args[1], kScene);
  EXPECT_EQ(matrix.call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix.call(0).args[1], 4u);
  EXPECT_EQ(ld32(kObj + 1548), 1u);
  EXPECT_EQ(ldf32(kObj + 1532), 0.8f);
  // Local x of 1 turns into z of -1, so the first clone stands at 20 - 1 = 19 and the second at 20
  // + 1 = 21. The w stays 1 because the offset's w is 0.
  EXPECT_EQ(points, (std::vector<std::vector<float>>{{10.0f, 0.0f, 19.0f, 1.0f}, {10.0f, 0.0f, 21.0f, 1.0f}}));
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
  EXPECT_EQ(call_this(Entity324E50_OnHitEvent, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1532), 0.6f);
  EXPECT_EQ(points.size(), 4u);
  // The third hit calls the exit slot: the size stays 0.6 and no clones are added to the four.
  EXPECT_EQ(call_this(Entity324E50_OnHitEvent, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObj + 1548), 3u);
  EXPECT_EQ(ldf32(kObj + 1532), 0.6f);
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(exit_slot.calls().size(), 1u);
  // Another event must leave the life state at 2, where a hit would have written -1.
  st32(kObj + 588, 0x16000017);
  st32(kObj + 944, 2);
  EXPECT_EQ(call_this(Entity324E50_OnHitEvent, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

// Checks the timer gate, the order of the mask tests, and the path for masks that match none of
// them.
TEST_F(EventsTest, SignalForwardsByMaskOnceTheTimerRanOut) {
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  auto& s56 = slot(56, 4).returns(0x56);
  slot(52, 4).returns(0x52);
  slot(57, 4).returns(0x57);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& action = fake(guest_addr::GameObjectP_ActionStep, "Action").pops(12);
  EXPECT_EQ(call_this(Entity324E50_OnSignal, kObj, 1u, 2u, 0x88u), 12);
  EXPECT_EQ(timer.call(0).ecx, kObj + 1564);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer"}));
  timer.returns(1);
  // Each pair is a mask and the label of the slot expected to take it. 0x82 and 0x06 match two
  // tests each and must go to the earlier one.
  const std::pair<uint32_t, uint32_t> cases[] = {{0x82, 0x56}, {0x40, 0x52}, {0x06, 0x52}, {0x20, 0x57}, {0x02, 0x57}};
  for (auto [m, want] : cases) {
    // Bit 0x10 is the alarm and bit 0x01 a neighbour; the expected 0x01 shows that forwarding
    // clears the alarm alone.
    st8(kObj + 1348, 0x11);
    EXPECT_EQ(call_this(Entity324E50_OnSignal, kObj, 1u, 2u, m), 12);
    EXPECT_EQ(call_log().back(), want == 0x56 ? "slot56" : want == 0x52 ? "slot52" : "slot57") << m;
    EXPECT_EQ(ld8(kObj + 1348), 0x01);
  }
  EXPECT_EQ(s56.call(0).args[0], 0x82u);
  st8(kObj + 1348, 0x10);
  // 0x11 shares no bit with 0x88, 0x44 or 0x22, so the handler goes on to the group mask and the
  // action step.
  EXPECT_EQ(call_this(Entity324E50_OnSignal, kObj, 1u, 2u, 0x11u), 12);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[1], 0u);
  EXPECT_EQ(std::vector<uint32_t>(action.call(0).args, action.call(0).args + 3), (std::vector<uint32_t>{1u, 2u, 0x11u}));
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.0f, 12.5f}));
  // The alarm bit survives, since this path does not forward.
  EXPECT_EQ(ld8(kObj + 1348), 0x10);
  // With no scene object the group mask is skipped, so its count stays at 1 while the action step
  // reaches 2.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(Entity324E50_OnSignal, kObj, 1u, 2u, 0x11u), 12);
  EXPECT_EQ(mask.calls().size(), 1u);
  EXPECT_EQ(action.calls().size(), 2u);
}

// Follows each record word to its field, and checks the set-up result, the timer, the animation
// and the flag bytes.
TEST_F(EventsTest, PlacementTakesTheRecord) {
  // The words start at offset 12: categories, then one that the handler does not read, then the
  // IDs at 20, 24 and 28.
  put_words(kRecord + 12, {0xC00, 0, 0x0B000001, 0x0B000002, 0x0B000003});
  slot(41).returns(2);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // All bits start set, so the results 0x78 and 0xEF show exactly which ones the handler clears.
  st8(kObj + 1347, 0xFF);
  st8(kObj + 1348, 0xFF);
  // Starts at a nonzero value so that the reset to 0 can be seen.
  put_floats(kObj + 1452, {5.0f});
  EXPECT_EQ(call_this(Entity324E50_ApplyPlacement, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot41", "Restart", "Entry"}));
  EXPECT_EQ(ld32(kObj + 1500), 9u);
  EXPECT_EQ(ld32(kObj + 1196), 0x0B000001u);
  EXPECT_EQ(ld32(kObj + 1192), 0x0B000002u);
  EXPECT_EQ(ld32(kObj + 1200), 0x0B000003u);
  EXPECT_EQ(ld32(kObj + 980), 0xC00u);
  EXPECT_EQ(ld32(kObj + 1188), 0x20000040u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(floats_at(kObj + 1564, 2), (std::vector<float>{1.3f, 12.5f}));
  EXPECT_EQ(restart.call(0).args[0], 0x090000EBu);
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
  EXPECT_EQ(entry.call(0).args[0], kObj + 1452);
  EXPECT_EQ(ld8(kObj + 1347), 0x78);
  EXPECT_EQ(ld8(kObj + 1348), 0xEF);
}

// Both variants share the attachment and the common set-up; the Key call and the values at 1356
// and 1376 tell them apart.
TEST_F(EventsTest, WideAndNarrowSetUps) {
  auto& attach = fake(guest_addr::GameObject_EnsureAttachment, "Attach").pops(16);
  fake(guest_addr::Entity324E50_SetUpCommon, "Common");
  fake(guest_addr::CameraOwner_RegisterKey17000008, "Key");
  EXPECT_EQ(call_this(Entity324E50_SetUpWide, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Common", "Key"}));
  EXPECT_EQ(attach.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(floats_at(kObj + 1356, 1), (std::vector<float>{10.0f}));
  EXPECT_EQ(ldf32(kObj + 1376), 6.0f);
  clear_calls();
  EXPECT_EQ(call_this(Entity324E50_SetUpNarrow, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Common"}));
  EXPECT_EQ(ldf32(kObj + 1356), 4.0f);
  EXPECT_EQ(ldf32(kObj + 1368), 14.0f);
  EXPECT_EQ(ldf32(kObj + 1400), 20.0f);
  EXPECT_EQ(ldf32(kObj + 1376), 2.0f);
}

// Prepares a spawn that succeeds: an item is attached, the point answers, the timer fake returns 0
// and the spawn gives kHeld. Tests change single answers to reach the other paths.
class HeldTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    attach_item();
    // The model record word, which must arrive as the first argument of the spawn.
    st32(kItem + 28, 0x777);
    st32(kHeld + 4, kHeldScene);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.0f});
    // Fills the first 16 bytes of the query record with the point (7, 8, 9, 1), which the handler
    // uses as the position.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
        [](GuestContext&, const FakeCall& k) {
          stf32(k.args[1], 7.0f);
          stf32(k.args[1] + 4, 8.0f);
          stf32(k.args[1] + 8, 9.0f);
          stf32(k.args[1] + 12, 1.0f);
        });
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").returns(kHeld);
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "Position").pops(4).does(
        [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 8), 9.0f); });
    // The expected 0.2 is the y of this object's rotation at scene offset 216, which shows whose
    // rotation is passed.
    set_rot_ = &fake(guest_addr::SceneObject_SetVector216, "Rotation").pops(4).does(
        [](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 4), 0.2f); });
  }
  FakeGuestFunction* query_ = nullptr;
  FakeGuestFunction* tick_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
  FakeGuestFunction* set_pos_ = nullptr;
  FakeGuestFunction* set_rot_ = nullptr;
};

// Checks the order of the calls, the arguments and the choice of type by the timer's answer.
TEST_F(HeldTest, SpawnAtTheModelPoint) {
  EXPECT_EQ(call_this(Entity324B60_SpawnHeldObject, kObj), 0);
  EXPECT_EQ(c.g_eax, kHeld);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Tick", "Spawn", "Position", "Rotation"}));
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x10000006u);
  EXPECT_EQ(query_->call(0).args[2], 0u);
  EXPECT_EQ(tick_->call(0).ecx, kObj + 1576);
  EXPECT_EQ(spawn_->call(0).args[0], 0x777u);
  EXPECT_EQ(spawn_->call(0).args[1], 0x040000B7u);
  // The bits of 7.0f, the x of the queried point.
  EXPECT_EQ(spawn_->call(0).args[2], 0x40E00000u);
  EXPECT_EQ(set_pos_->call(0).ecx, kHeldScene);
  EXPECT_EQ(ld32(kObj + 1572), kHeld);
  // An answer of 1 changes the spawned type from loose to grip.
  tick_->returns(1);
  EXPECT_EQ(call_this(Entity324B60_SpawnHeldObject, kObj), 0);
  EXPECT_EQ(spawn_->call(1).args[1], 0x04000085u);
}

TEST_F(HeldTest, SpawnWithoutPointOrSceneObject) {
  // A marker value: it must still be there after the failed query, since the handler returns
  // before it stores anything.
  st32(kObj + 1572, 0x999);
  query_->returns(0);
  EXPECT_EQ(call_this(Entity324B60_SpawnHeldObject, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1572), 0x999u);
  query_->returns(1);
  // The spawned object has no scene object, so it is returned but neither positioned nor rotated.
  st32(kHeld + 4, 0);
  EXPECT_EQ(call_this(Entity324B60_SpawnHeldObject, kObj), 0);
  EXPECT_EQ(c.g_eax, kHeld);
  EXPECT_EQ(set_pos_->calls().size(), 0u);
  // Removes the item from the scene object, so the handler returns 0 before it queries the point.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(Entity324B60_SpawnHeldObject, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// Goes through the update in turn: nothing held, a point that answers, one that does not, and the
// event that ends the held object.
TEST_F(HeldTest, UpdateFollowsThePointOrDropsTheObject) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  EXPECT_EQ(call_this(Entity324B60_UpdateHeldObject, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1572, kHeld);
  EXPECT_EQ(call_this(Entity324B60_UpdateHeldObject, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Position", "Rotation"}));
  // Without an answer the object is neither moved nor dropped.
  query_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity324B60_UpdateHeldObject, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  // The event is written to the held object's own word at 556, not to the owner's at 588.
  st32(kHeld + 556, 0x1600001A);
  EXPECT_EQ(call_this(Entity324B60_UpdateHeldObject, kObj), 0);
  EXPECT_EQ(destroy.call(0).ecx, kHeld);
  EXPECT_EQ(ld32(kObj + 1572), 0u);
}

// Separates the drop, which happens on every signal, from the grip timer, which needs a run-out
// event timer and a 0x22 mask.
TEST_F(HeldTest, SignalDropsTheHeldObjectAndArmsTheGrip) {
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  st32(kObj + 1572, kHeld);
  // The event timer has not run out: the held object is destroyed all the same, but the grip timer
  // stays at 0.
  EXPECT_EQ(call_this(Entity324B60_OnSignal, kObj, 0u, 0u, 0x22u), 12);
  EXPECT_EQ(destroy.call(0).ecx, kHeld);
  EXPECT_EQ(ld32(kObj + 1572), 0u);
  EXPECT_EQ(ldf32(kObj + 1576), 0.0f);
  timer.returns(1);
  // The check inside the slot proves that the timer is started before the forward and not after
  // it.
  auto& s57 = slot(57, 4).does([](GuestContext&, const FakeCall&) { EXPECT_EQ(ldf32(kObj + 1576), 6.0f); });
  EXPECT_EQ(call_this(Entity324B60_OnSignal, kObj, 0u, 0u, 0x22u), 12);
  EXPECT_EQ(s57.calls().size(), 1u);
  EXPECT_EQ(floats_at(kObj + 1576, 2), (std::vector<float>{6.0f, 12.5f}));
  // Still one destroy, because the first signal cleared the field.
  EXPECT_EQ(destroy.calls().size(), 1u);
  slot(56, 4);
  // Reset to 0 so that a start by the 0x80 signal would show; that mask goes to slot 56 without
  // touching the timer.
  put_floats(kObj + 1576, {0.0f});
  EXPECT_EQ(call_this(Entity324B60_OnSignal, kObj, 0u, 0u, 0x80u), 12);
  EXPECT_EQ(ldf32(kObj + 1576), 0.0f);
}

// Runs both events through the full handler. The spawn event must reach the held object's
// placement, and the reach event must switch the mode and restart the hold timer.
TEST_F(HeldTest, AnimationEvents) {
  fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  st32(kObj + 588, 0x1600001A);
  EXPECT_EQ(call_this(Entity324B60_OnAnimationEvent, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "Target", "Query", "Tick", "Spawn", "Position",
                                                  "Rotation"}));
  auto& mode = slot(128, 4);
  st32(kObj + 588, 0x16000017);
  clear_calls();
  EXPECT_EQ(call_this(Entity324B60_OnAnimationEvent, kObj, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot34", "slot176", "slot128"}));
  // The bits of 10.0f, the mode value passed to slot 128.
  EXPECT_EQ(mode.call(0).args[0], 0x41200000u);
  EXPECT_EQ(floats_at(kObj + 1224, 2), (std::vector<float>{0.75f, 12.5f}));
}

}  // namespace entity_events_test
