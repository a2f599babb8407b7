/*
 * Runs the guest routines of breakable props on simulated guest memory: a test writes object, node
 * and item words at fixed offsets, replaces the callees with recording fakes, then checks the
 * returned register, the changed memory and the order of calls. BreakableTest prepares an object
 * with three stage IDs and a final ID, and HitTest adds the timer and spawn fakes that hits go
 * through. The word at object offset 956 links the tests: 0 is intact, 1 broken, 2 broken and
 * recorded. Calls within a test share one object and its fakes, so call indexes depend on the
 * earlier calls.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace breakable_test {

using placed_fixture::kItem;
using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

// These guest addresses lie at least 0x1000 bytes apart, so a field written at an offset such as
// 1076 from one block cannot reach the next.
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kItemVt = 0x541000;
constexpr uint32_t kItemApply = 0x542000;
constexpr uint32_t kItemFrames = 0x543000;
constexpr uint32_t kFrameRecord = 0x544000;
constexpr uint32_t kData = 0x600000;
constexpr uint32_t kRec68 = 0x610000;
constexpr uint32_t kEntry = 0x620000;
constexpr uint32_t kSpawned = 0x630000;
constexpr uint32_t kChild = 0x640000;
constexpr uint32_t kMessage = 0x650000;
constexpr uint32_t kStream = 0x660000;

class BreakableTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // The clock value is easy to recognise: a hit copies 12.5 into the second word of the object's
    // timer at 1064.
    put_floats(guest_data::GameClock, {12.5f});
    put_floats(guest_data::FloatTwoPow32, {4294967296.0f});
    attach_item();
    st32(kItem, kItemVt);
    // With 4-byte table entries, offset 24 is entry 6 and offset 96 is entry 24. The first
    // receives the resource IDs put on the model, the second hands out the frame record.
    st32(kItemVt + 24, kItemApply);
    st32(kItemVt + 96, kItemFrames);
    // A marker that must come back as the first argument of Apply.
    st32(kItem + 28, 0x777);
    apply_ = &fake(kItemApply, "Apply").pops(8);
    // From 1020 on: the ID spawned by a stage hit, three stage IDs at 1024 to 1032, the ID spawned
    // by the break at 1036 and the final model ID at 1040. The progress flag ID is at 1048, and
    // 0xFFFFFFFF there means none.
    put_words(kObj + 1020, {0x04000011, 0x02000001, 0x02000002, 0x02000003, 0x04000012, 0x02000009, 0xFFFFFFFF,
                            0xFFFFFFFF});
    // Number of stages already shown; it also selects the next stage ID, so 0 selects the word at
    // 1024.
    st32(kObj + 1056, 0);
    st32(kObj + 8, 0x1234);
  }
  FakeGuestFunction* apply_ = nullptr;
};

TEST_F(BreakableTest, Creators) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  auto& ctor = fake(guest_addr::ModelRecordObject_Construct, "Ctor");
  // A stale value in the memory to be allocated, so that the zero expected at 1076 below must have
  // been written by the latching creator. That word is also why its block is 1080 bytes instead of
  // 1076.
  st32(kBlock + 1076, 9);
  EXPECT_EQ(call_std(StagedBreakable_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 1076u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(call_std(LatchingBreakable_CreateStub), 0);
  EXPECT_EQ(alloc.call(1).args[0], 1080u);
  EXPECT_EQ(ld32(kBlock), guest_data::LatchingBreakable_vtable);
  EXPECT_EQ(ld32(kBlock + 1076), 0u);
  EXPECT_EQ(call_std(OneShotAnimProp_CreateStub), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::OneShotAnimProp_vtable);
  alloc.returns(0);
  EXPECT_EQ(call_std(OneShotAnimProp_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Still the three constructions of the successful creators: a failed allocation returns 0
  // without running the constructor on address 0.
  EXPECT_EQ(ctor.calls().size(), 3u);
  EXPECT_EQ(call_this(LatchingBreakable_GetDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::LatchingBreakable_TypeDescriptor);
  EXPECT_EQ(call_this(OneShotAnimProp_GetDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::OneShotAnimProp_TypeDescriptor);
}

TEST_F(BreakableTest, SetupReadsTheRecordAndBindsThe68ByteRecord) {
  st32(kObj + 16, kNode);
  // The words run from node offset 36 to 84. The first model ID is at 56, the final ID at 72, the
  // categories at 76, the child bits at 80 and the flag ID at 84; the checks below follow these
  // into the object.
  put_words(kNode + 36, {0x110, 0, 0, 0, 0x04000021, 0x02000021, 0x02000022, 0x02000023, 0x04000022, 0x02000029,
                         0xC00, 0x0005, 0x44000007});
  auto& data = fake(guest_addr::ResourceNode_GetData, "Data").returns(kData);
  // The index 6 travels on: it must reach the table lookup as its argument and be kept in the
  // object at 1068.
  auto& closest = fake(guest_addr::Section_FindClosestRecord68, "Closest").pops(4).returns(6);
  auto& find = fake(guest_addr::AssetManager_FindIn68Table, "Find").pops(4).returns(kRec68);
  auto& hook = slot(37, 8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(StagedBreakable_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Closest", "Find", "slot37", "Flags", "Attach", "Mask"}));
  EXPECT_EQ(data.call(0).ecx, kNode);
  EXPECT_EQ(closest.call(0).ecx, kData);
  EXPECT_EQ(closest.call(0).args[0], kScene + 200);
  EXPECT_EQ(find.call(0).args[0], 6u);
  EXPECT_EQ(ld32(kObj + 1068), 6u);
  // The byte at offset 4 of the bound record mirrors the state: 1 while the object is intact, 0
  // once it is broken.
  EXPECT_EQ(ld8(kRec68 + 4), 1);
  EXPECT_EQ(hook.calls().size(), 1u);
  EXPECT_EQ(attach.call(0).args[0], 0x02000021u);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(ld32(kObj + 1040), 0x02000029u);
  EXPECT_EQ(ld32(kObj + 980), 0xC00u);
  EXPECT_EQ(ld16(kObj + 1052), 5u);
  EXPECT_EQ(ld32(kObj + 1048), 0x44000007u);
  // An intact object gets its model through the attach call alone, so the first Apply recorded
  // later belongs to the restored one.
  EXPECT_EQ(apply_->calls().size(), 0u);
  // Restored broken with its final ID: the final ID goes to the model.
  st32(kObj + 956, 1);
  EXPECT_EQ(call_this(StagedBreakable_Setup, kObj), 0);
  EXPECT_EQ(ld8(kRec68 + 4), 0);
  EXPECT_EQ(apply_->call(0).args[0], 0x777u);
  EXPECT_EQ(apply_->call(0).args[1], 0x02000029u);
  // Broken and recorded, or without scene object: refused.
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(StagedBreakable_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kObj + 956, 0);
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(StagedBreakable_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(BreakableTest, QueriesAndSmallRoutines) {
  struct Case {
    uint32_t cats, flags, state, mask;
    uint8_t want;
  };
  // The categories must hold both 0x1000 and 0x100, and state 2 excludes the object. With flag
  // 0x800 set the mask also needs bit 0x10000: 0xFFFF fails, while 0x11100 matches.
  const Case cases[] = {{0x1100, 0, 0, 0xFFFFFFFF, 1}, {0x1000, 0, 0, 0xFFFFFFFF, 0}, {0x1100, 0, 2, 0xFFFFFFFF, 0},
                        {0x1100, 0x800, 0, 0xFFFF, 0}, {0x1100, 0x800, 0, 0x11100, 1}, {0x0100, 0, 0, 0xFFFFFFFF, 0}};
  for (const Case& k : cases) {
    st32(kObj + 980, k.cats);
    st32(kObj + 952, k.flags);
    st32(kObj + 956, k.state);
    EXPECT_EQ(call_this(StagedBreakable_MatchesQuery, kObj, k.mask), 4);
    EXPECT_EQ(c.al(), k.want) << std::hex << k.cats << " " << k.mask;
    // The record form takes the same mask from offset 64 of the record, so both forms must agree
    // on each case.
    st32(kMessage + 64, k.mask);
    EXPECT_EQ(call_this(StagedBreakable_MatchesRecordQuery, kObj, kMessage), 4);
    EXPECT_EQ(c.al(), k.want);
  }
  auto& hit = slot(121);
  // A broken object answers 0 and its hit entry is left alone; the intact one below answers 1 and
  // is hit once.
  st32(kObj + 956, 1);
  EXPECT_EQ(call_this(StagedBreakable_HitIfIntact, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 956, 0);
  EXPECT_EQ(call_this(StagedBreakable_HitIfIntact, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t e : {0x16000022u, 0x16000023u, 0x16000024u}) EXPECT_EQ(call_this(StagedBreakable_OnEvent, kObj, e, 0u), 8);
  // One hit comes from the call above and two from the three events, so one of the three IDs does
  // not cause a hit.
  EXPECT_EQ(hit.calls().size(), 3u);
  // A leftover timer value: this message has to clear it as well as cause the hit, which makes the
  // fourth.
  put_floats(kObj + 1060, {0.7f});
  st32(kMessage + 12, 0x16000040);
  EXPECT_EQ(call_this(StagedBreakable_OnMessage, kObj, kMessage, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(kObj + 1060), 0.0f);
  EXPECT_EQ(hit.calls().size(), 4u);
  // Broken flag.
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  st32(kObj + 956, 2);
  st32(kObj + 1048, 0x44000009);
  EXPECT_EQ(call_this(StagedBreakable_ApplyBrokenFlag, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(flag.call(0).args[0], 0x44000009u);
  // Without a flag ID the routine returns 2 instead of 0xFFFFFFFF, although the state is still 2.
  st32(kObj + 1048, 0xFFFFFFFF);
  EXPECT_EQ(call_this(StagedBreakable_ApplyBrokenFlag, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The latch.
  EXPECT_EQ(call_this(LatchingBreakable_Latch, kObj, 0u, 0u), 8);
  // The last case left the categories at 0x0100, so the latch supplies 0x1000, the bit the query
  // needs besides it.
  EXPECT_EQ(ld32(kObj + 980), 0x1100u);
  EXPECT_EQ(ld32(kObj + 1076), 1u);
}

TEST_F(BreakableTest, Serialisation) {
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  // A nonzero byte here makes the plain object skip its state; at 0 the state goes out as 3 bits.
  st8(kObj + 1072, 1);
  EXPECT_EQ(call_this(StagedBreakable_Serialize, kObj), 0);
  EXPECT_EQ(bits.calls().size(), 0u);
  st8(kObj + 1072, 0);
  EXPECT_EQ(call_this(StagedBreakable_Serialize, kObj), 0);
  EXPECT_EQ(bits.call(0).args[0], 3u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 956);
  // The latching object writes its state even with this byte set, followed by one bit for the
  // latch.
  st8(kObj + 1072, 1);
  EXPECT_EQ(call_this(LatchingBreakable_Serialize, kObj), 0);
  EXPECT_EQ(bits.call(1).args[0], 3u);
  EXPECT_EQ(bits.call(2).args[0], 1u);
  EXPECT_EQ(bits.call(2).args[1], kObj + 1076);
}

TEST_F(BreakableTest, LatchingSetupKeepsTheLatch) {
  st32(kObj + 16, kNode);
  // Setup takes the categories from this node word, but an object already latched must end with
  // 0x1100, without the 0x400 given here.
  put_words(kNode + 76, {0x400});
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  st32(kObj + 1076, 1);
  EXPECT_EQ(call_this(LatchingBreakable_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 980), 0x1100u);
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(LatchingBreakable_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(BreakableTest, RecordProgressEntry) {
  // The returned index 3 must end up in the entry at offset 16, next to the node's ID at 20.
  auto& store = fake(guest_addr::GameProgress_StoreEntryFor, "Store").pops(4).returns(3);
  fake(guest_addr::ArrayElement32, "Element").pops(4).returns(kEntry);
  st32(kNode + 88, 0x20000045);
  EXPECT_EQ(call_std(StagedBreakable_RecordProgressEntry, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(store.call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(ld32(kEntry + 16), 3u);
  EXPECT_EQ(ld32(kEntry + 20), 0x20000045u);
  // IDs on both sides of the accepted one, and one that differs from it only in the top bit, must
  // be refused before anything is stored.
  for (uint32_t id : {0x20000043u, 0x2000004Cu, 0xA0000045u}) {
    st32(kNode + 88, id);
    EXPECT_EQ(call_std(StagedBreakable_RecordProgressEntry, kNode), 0);
  }
  EXPECT_EQ(store.calls().size(), 1u);
}

// Adds the fakes that hits need. A tick result of 0 means the timer is not running, so hits count
// until a test changes it.
class HitTest : public BreakableTest {
 protected:
  void SetUp() override {
    BreakableTest::SetUp();
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
    spawn_ = &fake(guest_addr::SpawnAtPosition, "Spawn").returns(kSpawned);
  }
  FakeGuestFunction* tick_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
};

TEST_F(HitTest, StagesThenBreak) {
  // Hit k applies the ID at 1024 + 4k and raises the count to k + 1, while the spawned ID stays
  // the same.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1056), k + 1);
    EXPECT_EQ(apply_->call(k).args[1], 0x02000001u + k);
    EXPECT_EQ(spawn_->call(k).args[1], 0x04000011u);
  }
  // The spawned object receives the word that the fixture put at object offset 8.
  EXPECT_EQ(ld32(kSpawned + 568), 0x1234u);
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{1.0f, 12.5f}));
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).returns(kChild);
  // 0x0A has bits 1 and 3 set, so the break must ask for children 1 and 3. Both requests return
  // the same child here.
  st16(kObj + 1052, 0x0A);
  st8(kChild + 201, 0xFF);
  EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
  EXPECT_EQ(spawn_->call(3).args[1], 0x04000012u);
  EXPECT_EQ(apply_->call(3).args[1], 0x02000009u);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // The breaking hit leaves the count at 3, as there is no fourth stage to show.
  EXPECT_EQ(ld32(kObj + 1056), 3u);
  EXPECT_EQ(child.call(0).args[0], 1u);
  EXPECT_EQ(child.call(1).args[0], 3u);
  // Only bit 7 of the child's byte is cleared; the other bits must survive.
  EXPECT_EQ(ld8(kChild + 201), 0x7F);
}

TEST_F(HitTest, DebounceAndItsBypass) {
  tick_->returns(1);
  EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  // The ignored hit still leaves a duration of 1.0 and the clock value in the timer words.
  EXPECT_EQ(floats_at(kObj + 1060, 2), (std::vector<float>{1.0f, 12.5f}));
  // With this flag a hit counts although the timer is still running.
  st32(kObj + 952, 0x1000);
  EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1056), 1u);
}

TEST_F(HitTest, InvalidStageBreaksIntoTheProgressRecord) {
  // The second stage ID has no number below its type byte and counts as invalid, though it is
  // neither zero nor 0xFFFFFFFF.
  st32(kObj + 1028, 0x02000000);
  st32(kObj + 1040, 0xFFFFFFFF);
  st32(kObj + 952, 0x101);  // no IDs applied, listeners told
  fake(guest_addr::RegisteredObject_GetOwnerIndex, "Owner").returns(4);
  fake(guest_addr::RegisteredObject_GetRecordIndex, "Index").returns(9);
  auto& entry = fake(guest_addr::GameProgress_FindEntry, "Entry").pops(8).returns(kEntry);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
  EXPECT_EQ(call_this(StagedBreakable_OnHit, kObj), 0);
  // The first hit shows the valid stage; the second raises the count to 2, finds the invalid ID
  // and breaks at once, without waiting for a third.
  EXPECT_EQ(ld32(kObj + 1056), 2u);
  EXPECT_EQ(apply_->calls().size(), 0u);
  EXPECT_EQ(entry.call(0).args[0], 4u);
  EXPECT_EQ(entry.call(0).args[1], 9u);
  EXPECT_EQ(ld32(kEntry + 24), 1u);
  // With no final ID to show, the break goes straight to state 2 and marks the progress entry at
  // offset 24.
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(notify.call(0).args[1], 2u);
}

TEST_F(HitTest, OneShotPropPlaysOnceAndRewinds) {
  fake(kItemFrames, "Frames").returns(kFrameRecord);
  // The end frame is the frame count less one in unsigned arithmetic: 0 wraps to 0xFFFFFFFF, which
  // rounds to 4294967296 as a float, while 31 gives 30.
  st32(kFrameRecord + 4, 0);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  EXPECT_EQ(call_this(OneShotAnimProp_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1076), 4294967296.0f);
  st32(kFrameRecord + 4, 31);
  EXPECT_EQ(call_this(OneShotAnimProp_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1076), 30.0f);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  st32(kObj + 1048, 0x44000010);
  EXPECT_EQ(call_this(OneShotAnimProp_OnHit, kObj), 0);
  // The item's word at 248 goes from 0 to 1.0 when the hit starts the animation and returns to 0
  // when it ends.
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  EXPECT_EQ(flag.call(0).args[0], 0x44000010u);
  // The fake returns the current frame on the x87 stack. 29 is short of the end frame 30, so the
  // prop stays in state 1.
  auto& frame = fake(guest_addr::ModelItem_GetFloat252, "Frame").returns_st0(29.0);
  auto& rewind = fake(guest_addr::ModelItem_ApplyIfResolved, "Rewind").pops(4);
  EXPECT_EQ(call_this(OneShotAnimProp_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 956), 1u);
  frame.returns_st0(30.0);
  EXPECT_EQ(call_this(OneShotAnimProp_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ldf32(kItem + 248), 0.0f);
  // 0x3F800000 is the bit pattern of 1.0f, passed as a plain word.
  EXPECT_EQ(rewind.call(0).args[0], 0x3F800000u);
  // Back in state 0 the prop could be hit again, but a running timer holds the hit off.
  tick_->returns(1);
  EXPECT_EQ(call_this(OneShotAnimProp_OnHit, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

}  // namespace breakable_test
