/*
 * Runs the three-stage object's link, stage, save and end methods on guest memory laid out by
 * hand, with the engine calls replaced by fakes that record their arguments. Each test fills the
 * fields by byte offset, calls one or more entries, then checks the bytes popped, EAX or AL, the
 * memory written and often the order of calls. The offsets are plain numbers, so a layout constant
 * that moves makes the tests fail. Stale values are often put in first to show which fields a
 * method clears and which it leaves alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace three_stage_links_test {

// The tests put their other objects at higher addresses, far enough apart that the fields they use
// do not overlap.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;

class ThreeStageLinksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The object needs its table pointer before a test calls a method on it.
    put_object(kSelf, kVtable);
  }
};

// Both entries must behave alike, since the factory entry only passes on to the creator. The loop
// covers a good allocation and a failed one for each.
TEST_F(ThreeStageLinksTest, CreateBuildsTheBaseAndStoresTheTable) {
  for (uint32_t entry : {guest_addr::ThreeStageObject_Create, guest_addr::ThreeStageObject_New}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    auto& base = fake(guest_addr::EventObjectBase_Construct, "Base");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    // The block size is written out, so a change to the class's size has to be made here too.
    EXPECT_EQ(alloc.call(0).args[0], 1536u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(base.call(0).ecx, 0x580000u);
    EXPECT_EQ(ld32(0x580000), guest_data::ThreeStageObject_vtable);
    // The log is emptied so that the failure case can prove its point: after a null block MemAlloc
    // is the only call, with no base construction.
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
  }
  EXPECT_EQ(call_this(ThreeStageObject_GetClassDescriptor, kSelf), 0);
  EXPECT_EQ(c.g_eax, guest_data::ThreeStageObject_ClassDescriptor);
  EXPECT_EQ(call_this(EmptyFunctionB, kSelf), 0);
}

TEST_F(ThreeStageLinksTest, ResolveLinksTakesSlotsZeroToFive) {
  // The fake answers 0x100 plus the slot number, which ties each stored word to its slot; slot 3
  // answers 0 to stand for a missing resource.
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 3 ? 0 : 0x100 + k.args[0]; });
  EXPECT_EQ(call_this(ThreeStageObject_ResolveLinks, kSelf), 0);
  ASSERT_EQ(data.count(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(data.call(i).args[0], i);
    EXPECT_EQ(data.call(i).args[1], 1u);
    EXPECT_EQ(data.call(i).ecx, kSelf);
  }
  EXPECT_EQ(ld32(kSelf + 1316), 0x100u);
  // Slot 3 lands at 1316 + 4 * 3 = 1328, and its null is stored like any other answer.
  EXPECT_EQ(ld32(kSelf + 1328), 0u);  // a missing child
  EXPECT_EQ(ld32(kSelf + 1332), 0x104u);
  // Slot 5 does not follow the five links in memory; it has its own field.
  EXPECT_EQ(ld32(kSelf + 1508), 0x105u);
}

TEST_F(ThreeStageLinksTest, LoadStageRefsReadsTheRowOfTheStage) {
  // The three rows hold different keys, so the first key requested tells which row was read.
  put_words(guest_data::ThreeStageObject_StageRefRow0, {0x0B000010, 0x0B000011, 0x0B000012});
  put_words(guest_data::ThreeStageObject_StageRefRow1, {0x0B000020, 0x0B000021, 0x0B000022});
  put_words(guest_data::ThreeStageObject_StageRefRow2, {0x0B000030, 0x0B000031, 0x0B000032});
  // One key of row 1 gets no reference, to show that a failed creation stores 0 and the remaining
  // columns are still loaded.
  auto& create = fake(guest_addr::AssetRefB_Create, "Create").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x0B000021 ? 0 : k.args[0] + 0x1000; });
  struct Case { int32_t stage; uint32_t first; };
  // Stages 3 and -1 have no row of their own and fall back to row 0.
  for (const Case& k : {Case{0, 0x0B000010}, Case{1, 0x0B000020}, Case{2, 0x0B000030}, Case{3, 0x0B000010},
                        Case{-1, 0x0B000010}}) {
    create.clear();
    st32(kSelf + 1344, static_cast<uint32_t>(k.stage));
    // Old references, flags and column are planted so that each reset can be seen. The flag word
    // sets four bytes although only three belong to the columns.
    put_words(kSelf + 1372, {7, 7, 7});
    put_words(kSelf + 1384, {0x01010101});
    st32(kSelf + 1424, 2);
    EXPECT_EQ(call_this(ThreeStageObject_LoadStageRefs, kSelf), 0);
    ASSERT_EQ(create.count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(create.call(i).args[0], k.first + i) << k.stage;
      EXPECT_EQ(create.call(i).args[1], 0u);
      uint32_t want = k.first + i == 0x0B000021 ? 0 : k.first + i + 0x1000;
      EXPECT_EQ(ld32(kSelf + 1372 + 4 * i), want);
      EXPECT_EQ(ld8(kSelf + 1384 + i), 0u);
    }
    EXPECT_EQ(ld8(kSelf + 1387), 1u);  // the byte after the three flags stays
    // All ones means that no column is chosen, replacing the planted 2.
    EXPECT_EQ(ld32(kSelf + 1424), 0xFFFFFFFFu);
  }
}

TEST_F(ThreeStageLinksTest, CollectStageObjectsFillsTheTableByNodeIndex) {
  constexpr uint32_t kNode = 0x520000, kSmall = 0x521000, kNodes = 0x530000;
  // The path to the node table runs from the object's node at 16 to that node's owner at 168.
  st32(kSelf + 16, kNode);
  st32(kNode + 168, kSmall);
  fake(guest_addr::SmallObject_GetMember240, "Member").returns(kSmall + 240);
  // Five nodes: index words -1, 0, 4, 9, 4 (the last overwrites entry 4), entry 0 without object.
  const int32_t index_words[5] = {-1, 0, 4, 9, 4};
  // Each node takes 0x200 bytes, with its index word at 84 and its object pointer at 188.
  for (uint32_t i = 0; i < 5; ++i) {
    st32(kNodes + 0x200 * i + 84, static_cast<uint32_t>(index_words[i]));
    st32(kNodes + 0x200 * i + 188, i == 1 ? 0 : 0x540000 + 0x2000 * i);
  }
  auto& find = fake(guest_addr::NodeTable_FindNextByKeys, "Find").pops(12).does(
      [](GuestContext& g, const FakeCall& k) {
        // Read as signed, the starting value of all ones is -1, so the first search yields node 0.
        // After node 4 the search reports no more.
        int32_t after = static_cast<int32_t>(k.args[2]);
        g.g_eax = after < 4 ? static_cast<uint32_t>(after + 1) : 0xFFFFFFFFu;
      });
  fake(guest_addr::NodeTable_Get, "Get").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = kNodes + 0x200 * k.args[0]; });
  for (int32_t stage : {0, 1, 2}) {
    find.clear();
    st32(kSelf + 1344, static_cast<uint32_t>(stage));
    // Stale pointers fill the table first; entries that no node claims must come out as 0.
    for (uint32_t i = 0; i < 9; ++i) st32(kSelf + 1388 + 4 * i, 0x5F0000 + 0x2000 * i);
    for (uint32_t i = 0; i < 9; ++i) st32(0x5F0000 + 0x2000 * i + 956, 1);
    EXPECT_EQ(call_this(ThreeStageObject_CollectStageObjects, kSelf), 0);
    // Five nodes found and one last search that fails make six.
    ASSERT_EQ(find.count(), 6u);
    EXPECT_EQ(find.call(0).args[0], 0x4100018Cu);
    // The first search accepts any second key; later ones ask for 0x42000001 and continue after
    // the node just found.
    EXPECT_EQ(find.call(0).args[1], 0xFFFFFFFFu);
    EXPECT_EQ(find.call(0).args[2], 0xFFFFFFFFu);
    EXPECT_EQ(find.call(0).ecx, kSmall + 240);
    EXPECT_EQ(find.call(1).args[1], 0x42000001u);
    EXPECT_EQ(find.call(1).args[2], 0u);
    EXPECT_EQ(ld32(kSelf + 1388), 0u);                    // node 1: index 0, no object
    EXPECT_EQ(ld32(kSelf + 1388 + 16), 0x540000u + 0x8000);  // node 4 overwrote node 2
    // Node 2's object keeps its collected flag even though node 4 later took its table entry.
    EXPECT_EQ(ld8(0x540000 + 0x4000 + 1072), 1u);
    EXPECT_EQ(ld8(0x540000 + 0x8000 + 1072), 1u);
    // Index words -1 and 9 fall outside 0..8, so their nodes leave no trace in the table.
    for (uint32_t e : {1u, 2u, 3u, 5u, 6u, 7u, 8u}) EXPECT_EQ(ld32(kSelf + 1388 + 4 * e), 0u);
  }
  // Stage 2 marks rows 0 and 1: entries 0..5 (entry 0 is empty here, so only with all entries set).
  fake(guest_addr::NodeTable_FindNextByKeys, "Find").pops(12).returns(0xFFFFFFFFu);
  // With no node found, the table still has to be cleared, including the entries left by the loop
  // above.
  for (int32_t stage : {0, 1, 2, 3}) {
    st32(kSelf + 1344, static_cast<uint32_t>(stage));
    EXPECT_EQ(call_this(ThreeStageObject_CollectStageObjects, kSelf), 0);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(kSelf + 1388 + 4 * i), 0u);
  }
}

TEST_F(ThreeStageLinksTest, CollectStageObjectsMarksTheRowsOfFinishedStages) {
  constexpr uint32_t kNode = 0x520000, kSmall = 0x521000, kNodes = 0x530000;
  st32(kSelf + 16, kNode);
  st32(kNode + 168, kSmall);
  fake(guest_addr::SmallObject_GetMember240, "Member").returns(kSmall + 240);
  // Every entry gets an object here, so each mark can be checked on its own.
  for (uint32_t i = 0; i < 9; ++i) {
    st32(kNodes + 0x200 * i + 84, i);
    st32(kNodes + 0x200 * i + 188, 0x540000 + 0x2000 * i);
  }
  fake(guest_addr::NodeTable_FindNextByKeys, "Find").pops(12).does([](GuestContext& g, const FakeCall& k) {
    int32_t after = static_cast<int32_t>(k.args[2]);
    g.g_eax = after < 8 ? static_cast<uint32_t>(after + 1) : 0xFFFFFFFFu;
  });
  fake(guest_addr::NodeTable_Get, "Get").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = kNodes + 0x200 * k.args[0]; });
  struct Case { int32_t stage; uint32_t marked; };
  // A stage marks the rows before it: stage 1 marks entries 0..2 and stage 2 marks 0..5. Stage 5
  // is unknown and marks none.
  for (const Case& k : {Case{0, 0}, Case{1, 3}, Case{2, 6}, Case{5, 0}}) {
    for (uint32_t i = 0; i < 9; ++i) st32(0x540000 + 0x2000 * i + 956, 7);
    st32(kSelf + 1344, static_cast<uint32_t>(k.stage));
    EXPECT_EQ(call_this(ThreeStageObject_CollectStageObjects, kSelf), 0);
    for (uint32_t i = 0; i < 9; ++i) {
      // The planted 7 shows that an unmarked object's state is not written at all.
      EXPECT_EQ(ld32(0x540000 + 0x2000 * i + 956), i < k.marked ? 2u : 7u) << k.stage << " " << i;
    }
  }
}

TEST_F(ThreeStageLinksTest, DisableLinksCallsSlot120InOrder) {
  std::vector<uint32_t> seen;
  constexpr uint32_t kLinkVtable = 0x560000;
  auto& slot = fake(0x600000, "Slot120").pops(4);
  // Slot 120 is the word at byte 480 of the table. All five links share this table, so the
  // receiver in ECX tells them apart.
  st32(kLinkVtable + 4 * 120, 0x600000);
  for (uint32_t i = 0; i < 5; ++i) {
    // All five links are present, as the method requires: it calls each one with no null test.
    st32(kSelf + 1316 + 4 * i, 0x570000 + 0x100 * i);
    put_object(0x570000 + 0x100 * i, kLinkVtable);
  }
  EXPECT_EQ(call_this(ThreeStageObject_DisableLinks, kSelf), 0);
  ASSERT_EQ(slot.count(), 5u);
  // Link 4 comes first, and the check fails if the calls follow the order of the fields.
  const uint32_t order[5] = {4, 0, 1, 2, 3};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(slot.call(i).ecx, 0x570000 + 0x100 * order[i]);
    EXPECT_EQ(slot.call(i).args[0], 0u);
  }
}

TEST_F(ThreeStageLinksTest, DriveLinkedObjectsSetsTheStateOfTargetedLinks) {
  stf32(guest_data::FloatZero, 0.0f);
  auto& empty = fake(guest_addr::EmptyFunction, "Empty");
  constexpr uint32_t kL[3] = {0x570000, 0x571000, 0x572000};
  // The changed flags name the links whose state must move; a targeted link already in the wanted
  // state counts as unchanged.
  struct Case { uint32_t flags; float level; uint32_t old_state; uint32_t want_state; bool changed[3]; };
  const Case cases[] = {
      {0xE0000000, -10.0f, 0, 4, {true, true, true}},
      {0x80000000, 5.0f, 0, 3, {true, false, false}},
      {0x20000000, 0.0f, 9, 4, {false, false, true}},   // equal to the constant: lowered
      {0x40000000, -1.0f, 4, 4, {false, false, false}},  // already in the state
      {0x1FFFFFFF, -10.0f, 0, 4, {false, false, false}},
  };
  for (const Case& k : cases) {
    empty.clear();
    st32(kSelf + 1308, k.flags);
    for (uint32_t i = 0; i < 3; ++i) {
      st32(kSelf + 1320 + 4 * i, kL[i]);
      // The 77 stands in the previous-state word and must survive unless the state really changes.
      put_words(kL[i] + 1300, {k.old_state, 77, 0, 0});
      stf32(kL[i] + 1312, 123.0f);
    }
    EXPECT_EQ(call_this(ThreeStageObject_DriveLinkedObjects, kSelf, k.level), 4);
    size_t changes = 0;
    for (uint32_t i = 0; i < 3; ++i) {
      // The top three bits select the links in order: bit 31 the first, bit 30 the second and bit
      // 29 the third. Flags of 0x1FFFFFFF set every other bit and so target none.
      bool targeted = (k.flags >> (31 - i)) & 1;
      // The level is written to a targeted link even when its state stays the same, as in the case
      // with old state 4 and level -1.
      EXPECT_EQ(ldf32(kL[i] + 1312), targeted ? k.level : 123.0f);
      if (k.changed[i]) {
        ++changes;
        EXPECT_EQ(ld32(kL[i] + 1300), k.want_state);
        EXPECT_EQ(ld32(kL[i] + 1304), k.old_state);
      } else {
        EXPECT_EQ(ld32(kL[i] + 1304), 77u);
      }
    }
    // The empty call is made once per changed link, so the first case expects three and the fourth
    // none.
    EXPECT_EQ(empty.count(), changes);
  }
  // A missing link is skipped.
  st32(kSelf + 1308, 0xE0000000);
  // All three links are targeted but null; the call must return with its one argument popped and
  // touch no link.
  st32(kSelf + 1320, 0);
  st32(kSelf + 1324, 0);
  st32(kSelf + 1328, 0);
  EXPECT_EQ(call_this(ThreeStageObject_DriveLinkedObjects, kSelf, -10.0f), 4);
}

TEST_F(ThreeStageLinksTest, AnyLinkInState4AndIsInMode8) {
  constexpr uint32_t kL[3] = {0x570000, 0x571000, 0x572000};
  struct Case { uint32_t present; uint32_t states[3]; uint8_t want; };
  // The first number is a bit mask of the links present. With mask 3 the third link is absent, so
  // its state 4 must not count.
  for (const Case& k : {Case{7, {0, 3, 2}, 0}, Case{7, {0, 0, 4}, 1}, Case{3, {1, 1, 4}, 0}, Case{1, {4, 0, 0}, 1},
                        Case{0, {4, 4, 4}, 0}}) {
    for (uint32_t i = 0; i < 3; ++i) {
      st32(kSelf + 1320 + 4 * i, (k.present >> i) & 1 ? kL[i] : 0);
      // States are written for absent links too, which shows that the method goes by the object's
      // pointers.
      st32(kL[i] + 1300, k.states[i]);
    }
    // EAX starts with all bits of AL set, so an answer of 0 must have been written.
    c.g_eax = 0xAABBCCFF;
    EXPECT_EQ(call_this(ThreeStageObject_AnyLinkInState4, kSelf), 0);
    EXPECT_EQ(c.al(), k.want);  // AL alone is the answer
  }
  // The last value is -8 as a signed word; only exactly 8 may answer 1.
  for (uint32_t mode : {0u, 7u, 8u, 9u, 0xFFFFFFF8u}) {
    st32(kSelf + 1292, mode);
    c.g_eax = 0x12345678;
    // The argument 99 has no effect on the answer, but its four bytes must be popped.
    EXPECT_EQ(call_this(ThreeStageObject_IsInMode8, kSelf, 99u), 4);
    EXPECT_EQ(c.al(), mode == 8 ? 1 : 0);  // AL alone is the answer
  }
}

TEST_F(ThreeStageLinksTest, SerializeRaisesTheCounterToTwoAndSavesStageAndTwoBits) {
  const uint32_t kStream = guest_data::SaveBitStream;
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& whole = fake(guest_addr::BitStream_Serialize32, "Whole").pops(4);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  st32(kSelf + 1048, 0);
  // The counter is raised by the save itself, before it is written: 0 becomes 1, then 2, and then
  // stays at the cap.
  for (uint32_t want : {1u, 2u, 2u}) {
    clear_calls();
    EXPECT_EQ(call_this(ThreeStageObject_Serialize, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 1048), want);
    // The stage must go to the stream before the counter, since the order of the calls is the
    // layout of the saved data.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Stream", "Whole", "Bits"}));
  }
  EXPECT_EQ(whole.calls().back().ecx, kStream);
  // The stream calls get the addresses of the fields, not their values.
  EXPECT_EQ(whole.calls().back().args[0], kSelf + 1344);
  EXPECT_EQ(bits.calls().back().args[0], 3u);
  EXPECT_EQ(bits.calls().back().args[1], kSelf + 1048);
  // The increment comes before the cap, so all ones becomes 0, which is below 2 and is kept. A
  // counter of 7 becomes 8 and is cut to 2.
  st32(kSelf + 1048, 0xFFFFFFFF);  // wraps to 0
  EXPECT_EQ(call_this(ThreeStageObject_Serialize, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1048), 0u);
  st32(kSelf + 1048, 7);
  EXPECT_EQ(call_this(ThreeStageObject_Serialize, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1048), 2u);
}

TEST_F(ThreeStageLinksTest, EndSinksLinkFourDeletesTheBoundAndRemovesTheCameraKey) {
  constexpr uint32_t kLink = 0x570000, kScene = 0x571000, kRef = 0x572000, kRefVtable = 0x573000, kOwner = 0x574000;
  st32(kLink + 4, kScene);
  // Four different values show that only the height at 204 is replaced.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kScene + 126, 1);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kLink);
  auto& height = fake(guest_addr::HeightPlatform_SetHeight, "Height").pops(4);
  // Deletion goes through the first slot of the bound's table, with the argument 1.
  put_vtable(kRefVtable, {0x601000});
  auto& del = fake(0x601000, "DeleteRef").pops(4);
  st32(kSelf + 1368, kRef);
  put_object(kRef, kRefVtable);
  st32(guest_data::CameraOwnerPtr, kOwner);
  auto& ensure = fake(guest_addr::Object_EnsureSub212, "Ensure").returns(0x575000);
  auto& set = fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
  // The base's answer of 77 must not reach the caller; the method puts its own 2 in EAX
  // afterwards.
  auto& end = fake(guest_addr::EventObjectBase_EndAndRelease, "BaseEnd").returns(77);
  EXPECT_EQ(call_this(ThreeStageObject_End, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The base's end has to come last, after the steps that still use the object's own fields.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Height", "DeleteRef", "Ensure", "Set", "BaseEnd"}));
  EXPECT_EQ(data.call(0).args[0], 4u);
  EXPECT_EQ(data.call(0).args[1], 1u);
  // The link is looked up again at the end and stored, so the test does not need to fill the field
  // beforehand.
  EXPECT_EQ(ld32(kSelf + 1332), kLink);
  // Compared as raw bits because the method stores and passes the height as a word, with no float
  // conversion.
  EXPECT_EQ(ld32(kScene + 204), 0xC202676Du);
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
  EXPECT_EQ(ldf32(kScene + 212), 4.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(height.call(0).ecx, kLink);
  EXPECT_EQ(height.call(0).args[0], 0xC202676Du);
  EXPECT_EQ(del.call(0).ecx, kRef);
  EXPECT_EQ(del.call(0).args[0], 1u);
  // The cleared pointer keeps a second end from deleting the bound again; the second call below
  // relies on it.
  EXPECT_EQ(ld32(kSelf + 1368), 0u);
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  EXPECT_EQ(set.call(0).ecx, 0x575000u);
  EXPECT_EQ(set.call(0).args[0], 0x1700000Au);
  EXPECT_EQ(set.call(0).args[1], 0u);
  EXPECT_EQ(end.call(0).ecx, kSelf);

  // No link, no bound, no key table: only the lookups and the base's end.
  clear_calls();
  // With a null link neither the height nor a scene object is touched, and with a null key table
  // the camera key is not set.
  fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(0);
  fake(guest_addr::Object_EnsureSub212, "Ensure").returns(0);
  EXPECT_EQ(call_this(ThreeStageObject_End, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Ensure", "BaseEnd"}));
}

}  // namespace three_stage_links_test
