// Tests of the contact piece dropper, the spawn-group classes and their small methods.
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace spawn_group_classes_test {

// Made-up guest addresses 0x10000 apart, far more than the largest object tested here (1236
// bytes), so the blocks can't overlap.
constexpr uint32_t kObj = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kContact = 0x620000;
constexpr uint32_t kVt = 0x630000;

// Gives the object at kObj a scene object through its word at offset 4. The other fields are set
// by the tests that need them.
class GroupClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
  }
};

// The trigger needs both 0x1000 and 0x1 to survive the mask at 980: word 0x1001 reacts, while
// 0x1000 or 0x1 alone doesn't. The answer ignores the mask: it is 1 when the word has 0x80000 and
// 2 otherwise, so mask 0 with word 0x81001 gives no reaction but still answers 1.
TEST_F(GroupClassesTest, DropperReactsOnlyToMixedMatches) {
  auto& react = fake(guest_addr::GroupSpawner_Trigger, "React");
  struct Case {
    uint32_t mask, word;
    bool reacts;
    uint32_t answer;
  } cases[] = {
      {0xFFFFFFFF, 0x00001001, true, 2}, {0xFFFFFFFF, 0x00001000, false, 2}, {0xFFFFFFFF, 0x00000001, false, 2},
      {0x00001001, 0x00081001, true, 1}, {0x00000000, 0x00081001, false, 1},
  };
  // A running total, because the fake keeps the calls of earlier cases; a case that must not react
  // leaves the expected count unchanged.
  size_t n = 0;
  for (const Case& k : cases) {
    st32(kObj + 980, k.mask);
    st32(kContact + 64, k.word);
    // call_this returns the bytes of arguments the method popped, so 4 stands for one stack
    // argument; the method's answer is read from g_eax.
    EXPECT_EQ(call_this(ContactPieceDropper_OnContact, kObj, kContact), 4);
    EXPECT_EQ(c.g_eax, k.answer);
    if (k.reacts) ++n;
    EXPECT_EQ(react.calls().size(), n) << std::hex << k.mask << " " << k.word;
  }
}

TEST_F(GroupClassesTest, DropperDropsTwentyFive) {
  // Stands in for the attachment query: it fills two floats of the caller's result block and
  // reports success through g_eax.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1] + 4, 5.0f);
    stf32(k.args[1] + 32, 2.0f);
    g.g_eax = 1;
  });
  // The constants are planted in guest memory. 0.25 and 0.5 are exact in binary, which suits the
  // exact float comparison below.
  stf32(guest_data::FloatThreeTenths, 0.25f);
  stf32(guest_data::FloatHalf, 0.5f);
  put_floats(kScene + 200, {1, 2, 3, 1});
  stf32(kScene + 220, 0.5f);
  std::vector<float> f;
  uint32_t value = 0;
  // The record is read while the call is running, so the checks don't depend on its memory staying
  // intact afterwards. Four floats come from its start, six from offset 32, and the halfword at 64
  // is the amount.
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    f = floats_at(k.args[0], 4);
    std::vector<float> rest = floats_at(k.args[0] + 32, 6);
    f.insert(f.end(), rest.begin(), rest.end());
    value = ld16(k.args[0] + 64);
    g.g_eax = 1;
  });
  call_this(ContactPieceDropper_DropPieces, kObj);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(query.call(0).args[0], 0x10000005u);
  // The first four values are the scene's vector at 200, unchanged; the last is 2 * pi rounded to
  // a float.
  EXPECT_EQ(f, (std::vector<float>{1, 2, 3, 1, 3.0f, 0.5f, 2.0f, 1.0f, 0.5f, 6.2831855f}));
  EXPECT_EQ(value, 25u);
  // With the query failing, the method must answer 0 and add no record, so the count of Add calls
  // stays at one.
  query.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ContactPieceDropper_DropPieces, kObj);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(add.calls().size(), 1u);
}

TEST_F(GroupClassesTest, DropperCreateAndDestroy) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& base = fake(guest_addr::SpawnerBase_Construct, "ContactObject");
  // Goes through the guest address instead of the host function, so the registration of the entry
  // is tested as well.
  icall_std(guest_addr::ContactPieceDropper_Create_Entry17D6A0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1236u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ContactPieceDropper_vtable);
  auto& dtor = fake(guest_addr::SlotRingObject_Destruct, "ContactObjectDestruct");
  // The check expects the base destructor to have run exactly once, on the same object that is
  // being deleted.
  expect_deleting_dtor(ContactPieceDropper_DeletingDestructor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, self);
  });
  call_this(ContactPieceDropper_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32B6A4);
}

TEST_F(GroupClassesTest, CreatorsOfTheGroupClasses) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& game = fake(guest_addr::GameObject_Construct, "GameObject");
  auto& behaviour = fake(guest_addr::BehaviourObject_Construct, "Behaviour");
  // Dirties the seven words from 1020 to 1044 first, so the zeros and the -1 checked below can
  // only come from the creator.
  for (uint32_t i = 1020; i < 1048; i += 4) st32(kObj + i, 0xEEEEEEEE);
  call_std(SpawnGroupObject_CreateEntry);
  EXPECT_EQ(alloc.calls().back().args[0], 1048u);
  EXPECT_EQ(ld32(kObj), guest_data::SpawnGroupObject_vtable);
  // The last of the five slots: a fill that stopped one word early would leave 0xEEEEEEEE here.
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(ld32(kObj + 1040), 0xFFFFFFFFu);
  // Read as a halfword because the creator writes only 16 bits; the upper half of this word still
  // holds the 0xEEEE filler.
  EXPECT_EQ(ld16(kObj + 1044), 0u);
  EXPECT_EQ(game.calls().size(), 1u);
  call_std(SpawnGroupMember_CreateEntry);
  EXPECT_EQ(alloc.calls().back().args[0], 1228u);
  EXPECT_EQ(ld32(kObj), guest_data::SpawnGroupMember_vtable);
  EXPECT_EQ(ld32(kObj + 1224), 0u);
  call_std(PlacedBehaviourObject_CreateEntry);
  EXPECT_EQ(alloc.calls().back().args[0], 1224u);
  EXPECT_EQ(ld32(kObj), guest_data::PlacedBehaviourObject_vtable);
  // Two calls, one for the member and one for the placed object; the group uses the GameObject
  // constructor instead.
  EXPECT_EQ(behaviour.calls().size(), 2u);
  // With no memory the creator must answer 0 and skip its field writes.
  alloc.returns(0);
  call_std(SpawnGroupObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GroupClassesTest, GroupDestructorAbandonsItsMembers) {
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  constexpr uint32_t kM1 = 0x640000, kM3 = 0x650000;
  expect_deleting_dtor(SpawnGroupObject_DeletingDestructor, guest_addr::MemFree, [&] {
    // Used slots sit between empty ones, so the destructor has to step over a 0 and carry on, not
    // stop at the first.
    put_words(kObj + 1020, {0, kM1, 0, kM3, 0});
    st32(kM1 + 1220, 0x1);
    st32(kM3 + 1220, 0);
    return kObj;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::SpawnGroupObject_vtable);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(self + 1020 + 4 * i), 0u);
    // The earlier flag 0x1 survives next to the new bit 0x200; the other member starts at 0 and
    // ends with 0x200 alone.
    EXPECT_EQ(ld32(kM1 + 1220), 0x201u);
    EXPECT_EQ(ld32(kM3 + 1220), 0x200u);
  });
}

TEST_F(GroupClassesTest, SaveTransfersAndForward) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(0x660000);
  auto& s16 = fake(guest_addr::BitStream_Serialize16, "S16").pops(4);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  call_this(SpawnGroupObject_Serialize, kObj);
  call_this(PlacedBehaviourObject_Serialize, kObj);
  // The word at 16 is still 0 here, so neither method may even ask for the bit stream.
  EXPECT_TRUE(call_log().empty());
  // Any nonzero value will do, as the methods only test this word and never follow it.
  st32(kObj + 16, 0x670000);
  call_this(SpawnGroupObject_Serialize, kObj);
  EXPECT_EQ(s16.call(0).args[0], kObj + 1044);
  call_this(PlacedBehaviourObject_Serialize, kObj);
  EXPECT_EQ(bits.call(0).args[0], 16u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 952);
  put_object(kObj, kVt);
  st32(kVt + 4 * 131, 0x680000);
  fake(0x680000, "Slot131").returns(77);
  // The two arguments 1 and 2 are popped by the forwarder itself, giving 8, while 77 shows the
  // slot's answer coming back unchanged.
  EXPECT_EQ(call_this(Object_ForwardToSlot131, kObj, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 77u);
  call_this(SpawnGroupObject_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32B8CC);
}

TEST_F(GroupClassesTest, MemberStateEntriesAndDestructor) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // A leftover event; entering the move state must clear it, or the next update would take it for
  // an event of the new state.
  st32(kObj + 588, 5);
  EXPECT_EQ(call_this(SpawnGroupMember_EnterMoveState, kObj, 0.5f, 7u), 8);
  EXPECT_EQ(ld32(kObj + 956), 7u);
  EXPECT_EQ(ldf32(kObj + 1212), 0.5f);
  EXPECT_EQ(anim.call(0).args[0], 0x09000003u);
  // The model entry gets the address of the weight field and not its value, so the entry stays
  // tied to this member's own storage.
  EXPECT_EQ(entry.call(0).args[0], kObj + 1212);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(call_this(SpawnGroupMember_EnterState17, kObj, 0.25f, 12u), 8);
  // The second argument of state 17 is kept at 1216 as the state to return to; it is not the state
  // entered now.
  EXPECT_EQ(ld32(kObj + 1216), 12u);
  EXPECT_EQ(anim.call(1).args[0], 0x090000AFu);
  EXPECT_EQ(call_this(SpawnGroupMember_EnterState19, kObj, 1.0f), 4);
  EXPECT_EQ(ld32(kObj + 956), 19u);
  EXPECT_EQ(anim.call(2).args[0], 0x09000028u);
  EXPECT_EQ(call_this(SpawnGroupMember_EnterState14, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 14u);
  EXPECT_EQ(ldf32(kObj + 1212), 0.0f);
  EXPECT_EQ(anim.call(3).args[0], 0x09000091u);
  constexpr uint32_t kRef = 0x690000, kRefVt = 0x691000;
  // Slot 0 of the owned object's vtable is its deleting destructor. The argument 1 checked below
  // asks it to free the memory too.
  put_vtable(kRefVt, {0x692000});
  auto& refdtor = fake(0x692000, "RefDelete").pops(4);
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  expect_deleting_dtor(SpawnGroupMember_DeletingDestructor, guest_addr::MemFree, [&] {
    put_object(kRef, kRefVt);
    st32(kObj + 1224, kRef);
    return kObj;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::SpawnGroupMember_vtable);
    EXPECT_EQ(ld32(self + 1224), 0u);
  });
  EXPECT_EQ(refdtor.call(0).args[0], 1u);
  call_this(SpawnGroupMember_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32B8BC);
  call_this(PlacedBehaviourObject_GetTypeDescriptor, kObj);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor32B8DC);
}

// State 16 marks a member that is leaving. Slots 0 and 4 leave, which sets bits 0x01 and 0x10;
// joined to the 0x800 already there this gives 0x811. The selection pointed at slot 4, so it falls
// back to -1. AL is 0 while slot 2 is still occupied and 1 once no member remains.
TEST_F(GroupClassesTest, UpdateMembersDropsLeavers) {
  constexpr uint32_t kM[5] = {0x640000, 0x641000, 0x642000, 0x643000, 0x644000};
  call_this(SpawnGroupObject_UpdateMembers, kObj);  // all empty
  EXPECT_EQ(c.al(), 1);
  put_words(kObj + 1020, {kM[0], 0, kM[2], 0, kM[4]});
  st32(kM[0] + 956, 16);
  st32(kM[2] + 956, 5);
  st32(kM[4] + 956, 16);
  st32(kObj + 1040, 4);
  st16(kObj + 1044, 0x800);
  call_this(SpawnGroupObject_UpdateMembers, kObj);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1040), 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kObj + 1044), 0x811u);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1028), kM[2]);
  st32(kM[2] + 956, 16);
  call_this(SpawnGroupObject_UpdateMembers, kObj);
  EXPECT_EQ(c.al(), 1);
}

// Slot 123 is asked first and a 1 leads to state 12 without asking slot 122. If it answers 0, a
// clear flag bit 0 leads to state 10; with the bit set slot 122 is asked, and its 0 leads to state
// 11 with range 25.
TEST_F(GroupClassesTest, PlacedObjectNextStateAndHit) {
  put_object(kObj, kVt);
  st32(kVt + 4 * 122, 0x6A0000);
  st32(kVt + 4 * 123, 0x6A1000);
  auto& s122 = fake(0x6A0000, "Slot122").pops(4).returns(0);
  auto& s123 = fake(0x6A1000, "Slot123").pops(4).returns(1);
  auto& e12 = fake(guest_addr::BehaviourObject_EnterState12, "E12").pops(4);
  auto& e10 = fake(guest_addr::BehaviourObject_EnterState10, "E10").pops(8);
  auto& e11 = fake(guest_addr::BehaviourObject_EnterState11, "E11").pops(8);
  call_this(PlacedBehaviourObject_PickNextState, kObj);
  EXPECT_EQ(e12.calls().size(), 1u);
  EXPECT_TRUE(s122.calls().empty());
  s123.returns(0);
  call_this(PlacedBehaviourObject_PickNextState, kObj);
  EXPECT_EQ(e10.call(0).arg_f32(0), 1.0f);
  EXPECT_EQ(e10.call(0).args[1], 9u);
  st32(kObj + 952, 1);
  call_this(PlacedBehaviourObject_PickNextState, kObj);
  EXPECT_EQ(s122.calls().size(), 1u);
  EXPECT_EQ(e11.call(0).arg_f32(0), 25.0f);
  auto& h1 = fake(guest_addr::BehaviourObject_EnterState3OnHit, "H1").pops(4).returns(0);
  auto& h2 = fake(guest_addr::BehaviourObject_CheckTimerOnHit, "H2").pops(4).returns(0);
  fake(guest_addr::BehaviourObject_StartHitTimers, "H3").pops(4).returns(0);
  auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
  st32(kObj + 952, 0);
  // Bit 0x80000 is set in 0x00080005, so the hit starts the exit sequence with the whole word and
  // leaves flag 0x10 behind. The next word, 5, lacks the bit and is answered with 2.
  st32(kContact + 64, 0x00080005);
  EXPECT_EQ(call_this(PlacedBehaviourObject_OnHit, kObj, kContact), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(exit.call(0).args[0], 0x00080005u);
  EXPECT_EQ(ld32(kObj + 952), 0x10u);
  st32(kContact + 64, 5);
  call_this(PlacedBehaviourObject_OnHit, kObj, kContact);
  EXPECT_EQ(c.g_eax, 2u);
  h2.returns(1);
  st32(kObj + 952, 0);
  call_this(PlacedBehaviourObject_OnHit, kObj, kContact);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 952), 0u);
  h1.returns(1);
  call_this(PlacedBehaviourObject_OnHit, kObj, kContact);
  // Still three, one for each earlier hit: once the first handler accepts a hit, the second isn't
  // asked.
  EXPECT_EQ(h2.calls().size(), 3u);
}

}  // namespace spawn_group_classes_test
