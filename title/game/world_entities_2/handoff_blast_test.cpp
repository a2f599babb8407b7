/*
 * Runs the guest functions of two object classes over hand-laid guest memory: one class spawns an
 * item and then watches it, the other is set up, linked, launched, and either comes to rest or
 * blasts the active character. A test writes fields at raw offsets, replaces callees with fakes
 * that record their arguments, calls the function under test, and checks EAX or the x87 result,
 * the memory and the call log. The number that call_this returns is compared with four bytes per
 * stack argument. State carries over from call to call inside a test, so the order of the steps
 * matters.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace handoff_blast_test {

using placed_fixture::kItem;
using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

// The blocks declared here lie at least 0x1000 bytes apart, more than the largest offset touched
// in them (1256 plus 16 bytes), so writing one object's fields cannot spill into another.
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kHanded = 0x600000;
constexpr uint32_t kLinked = 0x610000;
constexpr uint32_t kOwner = 0x620000;
constexpr uint32_t kOther = 0x630000;
constexpr uint32_t kOtherScene = 0x631000;
constexpr uint32_t kChar = 0x640000;
constexpr uint32_t kCharVt = 0x641000;
constexpr uint32_t kCharBlast = 0x642000;
constexpr uint32_t kCharScene = 0x643000;
constexpr uint32_t kMessage = 0x650000;
constexpr uint32_t kStream = 0x660000;
constexpr uint32_t kNodeVt = 0x670000;
constexpr uint32_t kNodeState = 0x671000;

class HandoffTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The constructor test expects exactly these four floats at offset 1256 of a new object, so
    // the guest default has to be in place before the constructor runs.
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 1.0f, 0.0f});
  }
};

TEST_F(HandoffTest, ConstructDestroyAndGetters) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  auto& base = fake(guest_addr::PathWalker_Construct, "Base");
  // A stale 9 in the fresh block shows that the constructor itself clears the handed-off pointer
  // instead of relying on zeroed memory.
  st32(kBlock + 1252, 9);
  EXPECT_EQ(call_std(HandoffObject_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::HandoffObject_vtable);
  EXPECT_EQ(ld32(kBlock + 1252), 0u);
  EXPECT_EQ(floats_at(kBlock + 1256, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  auto& destruct = fake(guest_addr::PathWalker_Destruct, "Destruct");
  // Destroying an object that still holds a handed-off one must set the byte at 1080 in that other
  // object and drop the pointer, and the base destructor must still run on the same object.
  st32(kObj + 1252, kHanded);
  EXPECT_EQ(call_this(HandoffObject_Destruct, kObj), 0);
  EXPECT_EQ(ld8(kHanded + 1080), 1);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(destruct.call(0).ecx, kObj);
  expect_deleting_dtor(HandoffObject_DeletingDestructor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(destruct.count(), 1u);
    EXPECT_EQ(destruct.call(0).ecx, self);
  });
  EXPECT_EQ(call_this(HandoffObject_GetDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::HandoffObject_TypeDescriptor);
  // Entry k holds 0.5 * k, so each getter has its own expected value: index 7 gives 3.5 and index
  // 17 gives 8.5. A getter reading a neighbouring entry would be off by 0.5. Halves are exact in
  // float, so plain equality works.
  for (uint32_t k = 0; k < 18; ++k) stf32(guest_data::HandoffObject_Tuning00 + 4 * k, 0.5f * static_cast<float>(k));
  EXPECT_EQ(call_this(HandoffObject_GetTuning00, kObj), 0);
  // The float result comes back on the x87 stack and has to be popped, or it would still be there
  // when the next getter is called.
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(call_this(HandoffObject_GetTuning07, kObj), 0);
  EXPECT_EQ(c.fpop(), 3.5);
  EXPECT_EQ(call_this(HandoffObject_GetTuning17, kObj), 0);
  EXPECT_EQ(c.fpop(), 8.5);
}

TEST_F(HandoffTest, StateAndWatch) {
  // 10 and 11 sit on both sides of the limit. HandOff writes 11 to this same word, so the answer
  // turns to 0 once the object has handed off.
  st32(kObj + 956, 10);
  EXPECT_EQ(call_this(HandoffObject_StateAtMost10, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kObj + 956, 11);
  EXPECT_EQ(call_this(HandoffObject_StateAtMost10, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  auto& step = slot(139);
  // Offset 952 does not hold 4 yet, so the virtual step in slot 139 must stay uncalled. 4 is the
  // value HandOff stores there.
  EXPECT_EQ(call_this(HandoffObject_StepHandedOff, kObj), 0);
  EXPECT_EQ(step.calls().size(), 0u);
  st32(kObj + 952, 4);
  EXPECT_EQ(call_this(HandoffObject_StepHandedOff, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(step.calls().size(), 1u);
  // The watcher reads the word at 956 of the handed-off object. With 5 it answers 2 and keeps
  // watching; with 6 it answers 0xFFFFFFFF, moves its own word at 952 to 0xC and forgets the
  // pointer.
  st32(kObj + 1252, kHanded);
  st32(kHanded + 956, 5);
  EXPECT_EQ(call_this(HandoffObject_WatchHandedOff, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kHanded + 956, 6);
  EXPECT_EQ(call_this(HandoffObject_WatchHandedOff, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 952), 0xCu);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
}

TEST_F(HandoffTest, HandOffAtTheModelPoint) {
  attach_item();
  // Stands in for the attachment lookup by filling the caller's 16-byte buffer, whose address is
  // the second argument, and reporting one result. The four values differ, so a swapped component
  // would show.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(1).does(
      [](GuestContext&, const FakeCall& k) {
        stf32(k.args[1], 4.0f);
        stf32(k.args[1] + 4, 5.0f);
        stf32(k.args[1] + 8, 6.0f);
        stf32(k.args[1] + 12, 1.0f);
      });
  auto& spawn = fake(guest_addr::CollectibleItem_SpawnKeyed, "Spawn").returns(kHanded);
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  auto& bits = fake(guest_addr::GameObject_SetLinkedWordBits, "Bits").pops(4);
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  EXPECT_EQ(call_this(HandoffObject_HandOff, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order is part of the contract: the point is queried before the spawn that uses it, and the
  // held item is destroyed only after its replacement exists.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Spawn", "Destroy", "Bits", "Clear", "Remove"}));
  EXPECT_EQ(query.call(0).args[0], 0x10000024u);
  EXPECT_EQ(query.call(0).args[2], 16u);
  EXPECT_EQ(floats_at(kObj + 1256, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  // The first spawn argument is the address of the point saved inside the object, not of a
  // temporary, so the query result must already have been copied to 1256.
  EXPECT_EQ(std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 6),
            (std::vector<uint32_t>{kObj + 1256, 1u, 4u, 0x4200004Du, 0u, 0u}));
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(bits.call(0).args[0], 0x20u);
  EXPECT_EQ(clear.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1252), kHanded);
  EXPECT_EQ(ld8(kObj + 848), 0x40);
  EXPECT_EQ(ld32(kObj + 952), 4u);
  EXPECT_EQ(ld32(kObj + 956), 11u);
  // Handed off before (a restored object): no query, the saved point.
  clear_calls();
  // The pointer at 1252 and the words at 952 and 956 are still as the first call left them. The
  // log was emptied just before, so the zero count below belongs to this run alone.
  EXPECT_EQ(call_this(HandoffObject_HandOff, kObj), 0);
  EXPECT_EQ(query.calls().size(), 0u);
}

TEST_F(HandoffTest, SerializeWithARecordOnly) {
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  auto& block = fake(guest_addr::BitStream_Serialize128, "Block").pops(4);
  // With no record at offset 16 the function must return before it even asks for the stream, hence
  // the completely empty log.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(HandoffObject_Serialize, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 16, kNode);
  EXPECT_EQ(call_this(HandoffObject_Serialize, kObj), 0);
  // The word at 952 travels in 14 bits, so it can carry values up to 16383; the states seen in
  // these tests, 4 and 0xC, fit easily. The saved point follows as one 128-bit block, its four
  // floats.
  EXPECT_EQ(bits.call(0).args[0], 14u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 952);
  EXPECT_EQ(block.call(0).args[0], kObj + 1256);
}

class BlastTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The arrival distance of 1.0 decides the arrival test below, and a tick of 0.5 makes one
    // update move an object by half its velocity. Both are exact in binary, so the simple flight
    // results can be compared for equality.
    put_floats(guest_data::BlastObject_ArrivalDistance, {1.0f});
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::TickOverFrameRate, {0.5f});
  }
};

TEST_F(BlastTest, CreateAndSetup) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_std(BlastObject_CreateStub), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::BlastObject_vtable);
  EXPECT_EQ(call_this(BlastObject_GetDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::BlastObject_TypeDescriptor);
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  st32(kObj + 16, kNode);
  // With a zero word at 40 in the record, the id comes from offset 220 of the owner that the
  // record points to at 168. Later in the test a nonzero word at 40 takes precedence over the
  // owner.
  st32(kNode + 40, 0);
  st32(kNode + 168, kOwner);
  st32(kOwner + 220, 0x01000077);
  put_floats(kNode + 52, {0.25f});
  st32(kNode + 56, 0x84000012);
  put_floats(kNode + 60, {0.5f});
  // Nines in the id, flag and state words prove that Setup overwrites them with the id, 0 and 0.
  put_words(kObj + 1020, {9, 9, 9});
  EXPECT_EQ(call_this(BlastObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1032), 5.0f);
  EXPECT_EQ(ld32(kObj + 1036), 0x84000012u);  // class bits 24..30 are 0x04
  EXPECT_EQ(ldf32(kObj + 1040), 0.5f);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000077u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(model.call(0).ecx, kScene);  // a this-call on the scene object the model joins
  EXPECT_EQ(model.call(0).args[0], kNode);
  EXPECT_EQ(mask.call(0).args[1], 1u);
  // Bits 24 to 30 are now 0x02 rather than 0x04, so Setup must store 0 at 1036 instead of the id.
  st32(kNode + 56, 0x02000012);
  st32(kNode + 40, 0x01000055);
  EXPECT_EQ(call_this(BlastObject_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000055u);
  // Without a scene object Setup puts 5.0 at 1040, though the record still says 0.5, and creates
  // no model: the count stays at 2 after three calls.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(BlastObject_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1040), 5.0f);
  EXPECT_EQ(model.calls().size(), 2u);
}

TEST_F(BlastTest, LinksAndState) {
  // The first id stays at 1044 while 1048 follows the latest, so adding 7, 8, 9 leaves 7 and 9
  // there and 8 in neither. Adding links also puts the object in state 3.
  for (uint32_t id : {7u, 8u, 9u}) EXPECT_EQ(call_this(BlastObject_AddLink, kObj, id), 4);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(ld32(kObj + 1044), 7u);
  EXPECT_EQ(ld32(kObj + 1048), 9u);
  EXPECT_EQ(ld32(kObj + 1028), 3u);
  st32(kObj + 16, kNode);
  st32(kNode, kNodeVt);
  st32(kNodeVt + 60, kNodeState);
  auto& node_state = fake(kNodeState, "NodeState").returns(3);
  // The answer depends on the argument, so the fake sets EAX itself: id 9 resolves to kLinked and
  // any other id to 0.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 9 ? kLinked : 0; });
  // Id 7 does not resolve and id 9 does, which takes two lookups and yields 4. Once 1048 is
  // cleared no link resolves, and the record's own answer comes through unchanged: 3, then 1.
  EXPECT_EQ(call_this(BlastObject_QueryState, kObj), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(find.calls().size(), 2u);
  st32(kObj + 1048, 0);
  EXPECT_EQ(call_this(BlastObject_QueryState, kObj), 0);
  EXPECT_EQ(c.g_eax, 3u);
  node_state.returns(1);
  EXPECT_EQ(call_this(BlastObject_QueryState, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kObj + 1048, 9);
  auto& reset = fake(guest_addr::AnchoredObject_Notify, "Reset").pops(4);
  // Only the link that resolves is notified, with argument 2; the unresolved id 7 is skipped. The
  // id at 1048 survives the release.
  EXPECT_EQ(call_this(BlastObject_ReleaseLinks, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(reset.calls().size(), 1u);
  EXPECT_EQ(reset.call(0).ecx, kLinked);
  EXPECT_EQ(reset.call(0).args[0], 2u);
  EXPECT_EQ(ld32(kObj + 1048), 9u);
  EXPECT_EQ(call_this(ReturnTrueForArg, kObj, 2u), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(BlastTest, TriggersAndMessages) {
  EXPECT_EQ(call_this(BlastObject_Trigger, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1028), 2u);
  st32(kObj + 1028, 0);
  // Starting from 1 and expecting 3 shows that bit 1 is added to the message word and bit 0 is
  // kept.
  st32(kMessage + 60, 1);
  EXPECT_EQ(call_this(BlastObject_MarkAndTrigger, kObj, kMessage, 0u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kMessage + 60), 3u);
  EXPECT_EQ(ld32(kObj + 1028), 2u);
  struct Case {
    uint32_t id, flags, want, state;
  };
  // The first two ids trigger the blast, giving state 2 and answer 0. Id 0x16000024 only asks: the
  // answer is 2 while the flag word at 1024 is 0, and 0 once it is 1, the value Update stores when
  // the character is near. The last id changes nothing.
  for (const Case& k : {Case{0x16000004, 0, 0, 2}, Case{0xFFFFFFFF, 0, 0, 2}, Case{0x16000024, 0, 2, 0},
                        Case{0x16000024, 1, 0, 0}, Case{0x16000005, 0, 0, 0}}) {
    st32(kObj + 1028, 0);
    st32(kObj + 1024, k.flags);
    st32(kMessage + 12, k.id);
    EXPECT_EQ(call_this(BlastObject_HandleMessage, kObj, kMessage, 0u), 8);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.id;
    EXPECT_EQ(ld32(kObj + 1028), k.state);
  }
}

TEST_F(BlastTest, LaunchFlyAndArrive) {
  // The arguments are angle, distance and speed: 10 / 2 gives a flight time of 5, and angle 0
  // points along -z, so the velocity is (0, 0, -2). Since -0.0 equals 0.0 in a float comparison,
  // the sign of the x component is not tested.
  EXPECT_EQ(call_this(BlastObject_Launch, kObj, 0.0f, 10.0f, 2.0f), 12);
  EXPECT_EQ(ldf32(kObj + 1052), 5.0f);
  EXPECT_EQ(floats_at(kObj + 1056, 4), (std::vector<float>{-0.0f, 0.0f, -2.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1028), 4u);
  // Arrival: within 1.0 (0.5 here) of the other object on the ground plane.
  st32(kOther + 4, kOtherScene);
  // The height differs by 5, yet only x and z count: sqrt(0.3² + 0.4²) = 0.5, inside the limit of
  // 1.0. Arrival answers 0, enters state 3 and clears the remaining time.
  put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
  put_floats(kOtherScene + 200, {0.3f, 0.0f, 0.4f, 1.0f});
  EXPECT_EQ(call_this(BlastObject_CheckArrival, kObj, kOther), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1028), 3u);
  EXPECT_EQ(ldf32(kObj + 1052), 0.0f);
  EXPECT_EQ(call_this(BlastObject_CheckArrival, kObj, kOther), 4);  // resting now: 0, untouched
  EXPECT_EQ(c.al(), 0);
  st32(kObj + 1028, 4);
  // Now the ground distance is 5, beyond the limit, so the flight goes on and the answer is 1. An
  // object without a scene object gives the same answer.
  put_floats(kOtherScene + 200, {3.0f, 0.0f, 4.0f, 1.0f});
  EXPECT_EQ(call_this(BlastObject_CheckArrival, kObj, kOther), 4);
  EXPECT_EQ(c.al(), 1);
  st32(kOther + 4, 0);
  EXPECT_EQ(call_this(BlastObject_CheckArrival, kObj, kOther), 4);
  EXPECT_EQ(c.al(), 1);
}

class BlastUpdateTest : public BlastTest {
 protected:
  void SetUp() override {
    BlastTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar, kCharVt);
    // Slot 122 of the active character's table leads to a fake address, so the blast reaches the
    // recorder registered there.
    st32(kCharVt + 122 * 4, kCharBlast);
    // Sets the near radius to 4 and the blast radius to 6, with a zero word between them. The
    // default distance of 3 lies inside both.
    put_floats(kObj + 1032, {4.0f, 0.0f, 6.0f});
    dist_ = &fake(guest_addr::Distance3D, "Distance").returns_st0(3.0);
  }
  // Filled in by SetUp before a test body runs; tests use it to change the reported distance
  // between updates.
  FakeGuestFunction* dist_ = nullptr;
};

TEST_F(BlastUpdateTest, RestingAndFlying) {
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(dist_->call(0).args[0], kScene + 200);
  EXPECT_EQ(dist_->call(0).args[1], kCharScene + 200);
  EXPECT_EQ(ld32(kObj + 1024), 1u);
  st32(kObj + 1024, 0);
  st32(kObj + 1028, 4);
  // Remaining time 1, then velocity (1, 0, 2, 1). One tick of 0.5 moves (0, 0, 0, 1) to (0.5, 0,
  // 1, 1.5), so w is stepped like the other components.
  put_floats(kObj + 1052, {1.0f, 1.0f, 0.0f, 2.0f, 1.0f});
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  st8(kScene + 126, 1);
  dist_->returns_st0(4.0);
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 0.0f, 1.0f, 1.5f}));
  EXPECT_EQ(ld8(kScene + 126), 0);
  // The step itself leaves the time at 1052 untouched.
  EXPECT_EQ(ldf32(kObj + 1052), 1.0f);
  EXPECT_EQ(ld32(kObj + 1024), 0u);  // exactly at the near radius
  // With no time left the update goes to state 3 and does not move the object, so x stays at 0.5.
  put_floats(kObj + 1052, {0.0f});
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1028), 3u);
  EXPECT_EQ(ldf32(kScene + 200), 0.5f);
  st32(kObj + 1028, 3);
  clear_calls();
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // State 3 returns early: not even the distance to the character is measured.
  EXPECT_TRUE(call_log().empty());
}

// A flight step bit for bit: each component of the velocity (7.27, 3.42, -8.32) times 1/60 stays
// on the x87 stack until its sum with the position (-1.04, 7.54, 0.5) is stored. Worked out with
// exact fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(BlastUpdateTest, FlightStepBitExact) {
  put_floats(guest_data::TickOverFrameRate, {1.0f / 60.0f});
  dist_->returns_st0(4.0);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> pos;
  };
  // The control words differ in bits 8 and 9, the x87 precision field; both clear, as in 0x007F,
  // selects 24 bits. That changes the last bit of x and z, while y rounds the same way under both.
  const Case cases[] = {{0x037F, {0xBF6B38A9u, 0x40F31AA0u, 0x3EB900AFu}},
                        {0x007F, {0xBF6B38A8u, 0x40F31AA0u, 0x3EB900AEu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Flag, state, velocity and position are rewritten for each control word, because the previous
    // update has already moved the object.
    st32(kObj + 1024, 0);
    st32(kObj + 1028, 4);
    put_floats(kObj + 1052, {1.0f, 7.27f, 3.42f, -8.32f, 0.0f});
    put_floats(kScene + 200, {-1.04f, 7.54f, 0.5f, 1.0f});
    call_this(BlastObject_Update, kObj);
    // Comparing raw words makes a difference of a single bit visible.
    EXPECT_EQ((std::vector<uint32_t>{ld32(kScene + 200), ld32(kScene + 204), ld32(kScene + 208)}), k.pos) << k.cw;
  }
}

TEST_F(BlastUpdateTest, BlastHitsTheCharacterWithinTheRadius) {
  st32(kObj + 1028, 2);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCharScene + 200, {0.0f, 0.0f, 3.0f, 1.0f});
  auto& effect = fake(guest_addr::CreateTypedObject, "Effect");
  slot(32).returns(0x55);
  std::vector<uint32_t> words;
  // The callee takes 13 words, 52 bytes. They are copied while the call is live, starting 4 above
  // esp to skip the return address.
  auto& hit = fake(kCharBlast, "Blast").pops(52).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 13; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(effect.call(0).args[0], 0x01000040u);
  EXPECT_EQ(effect.call(0).args[1], 0x04000068u);
  ASSERT_EQ(hit.calls().size(), 1u);
  const auto& a = hit.call(0).args;
  EXPECT_EQ(a[0], 32u);
  EXPECT_EQ(a[2], 1u);
  EXPECT_EQ(a[6], 0x3F800000u);
  // The character straight ahead along +z: a = 0 + pi, px = 1 - 3 sin(pi), about 1.
  float px;
  uint32_t bx = a[7];
  // The arguments are raw words, so the bits are copied into a float rather than converted.
  std::memcpy(&px, &bx, 4);
  // sin of a rounded pi is not quite zero, so x gets a tolerance. For z, cos gives -1 and 1 + 3 is
  // exactly 4.
  EXPECT_NEAR(px, 1.0f, 1e-5);
  ASSERT_EQ(words.size(), 13u);
  float pz;
  std::memcpy(&pz, &words[9], 4);
  EXPECT_EQ(pz, 4.0f);
  EXPECT_EQ(words[8], 0u);
  EXPECT_EQ(words[10], 0u);
  EXPECT_EQ(words[11], 0x41200000u);  // 10.0
  EXPECT_EQ(words[12], 0x55u);        // the object's slot 32 value
  // The radius is exclusive: at exactly 6.0 the character is not hit, yet the effect still appears
  // and the answer is the same.
  dist_->returns_st0(6.0);  // exactly at the blast radius
  EXPECT_EQ(call_this(BlastObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(hit.calls().size(), 1u);
  EXPECT_EQ(effect.calls().size(), 2u);
}

}  // namespace handoff_blast_test
