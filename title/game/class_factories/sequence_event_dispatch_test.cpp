/*
 * Checks how SequenceObject_HandleEvent turns one event record into calls on other guest
 * functions. SetUp lays out a sequence object, its requester, held item and character in guest
 * memory, writes the handler's jump tables and puts fakes in place of the common callees. Most
 * tests then use event(), which stores the id at +12 and the parameters from +20 of the record and
 * runs the handler, and afterwards they read the arguments the fakes recorded or the words changed
 * in guest memory. The object's requester id at +1028 and held item at +1032 are shared state that
 * some tests clear to show which events depend on them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_6.h"

namespace sequence_event_dispatch_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kSub = 0x521000;
// The vtables are spaced so that the slot written stays below the fake code address after it: slot
// 19 ends at 0x522050, under 0x522800, and slot 120 of kReqVtable ends at 0x5411E4, under
// 0x541800.
constexpr uint32_t kSubVtable = 0x522000, kSub19 = 0x522800;
constexpr uint32_t kChar = 0x530000, kCharScene = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
constexpr uint32_t kReq = 0x540000, kReqVtable = 0x541000, kReq120 = 0x541800;
constexpr uint32_t kSmall = 0x550000, kMember = 0x551000, kNode = 0x552000;

// Body offsets into the handler, in the order of the test's table.
constexpr uint32_t kBodies[] = {0x42, 0x8B, 0xBF, 0xFD, 0x137, 0x171, 0x24E, 0x2D8, 0x33C, 0x62E, 0x652};
constexpr uint32_t kHighBodies[] = {0x46F, 0x486, 0x49F, 0x4B6};

// Writes one word four times, which fills an x, y, z, w vector, so that a test can recognise the
// vector by whichever component it looks at.
void put_words_at(uint32_t addr, uint32_t word) { guest_fill32(addr, word, 4); }

// The defaults describe a run in which the look-ups succeed and the base handler declines the
// event by answering 0. Tests replace or retune single fakes to reach the other branches.
class SequenceEventDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t entry = guest_addr::SequenceObject_HandleEvent;
    // The handler jumps through tables held in guest memory, so they must contain entry-relative
    // addresses before the first event is sent.
    for (uint32_t i = 0; i < 11; ++i) st32(guest_data::SequenceObject_HandleEvent_JumpTable + 4 * i, entry + kBodies[i]);
    // This byte table maps an event id to a body number. Counting from id 0x16000004, its 81
    // entries reach 0x16000054, and i % 11 makes id 0x16000004 + k select body k; index 9, for
    // instance, selects offset 0x62E.
    for (uint32_t i = 0; i < 81; ++i) st8(guest_data::SequenceObject_HandleEvent_CaseIndex + i, static_cast<uint8_t>(i % 11));
    for (uint32_t i = 0; i < 4; ++i) st32(guest_data::SequenceObject_HandleEvent_JumpTableHigh + 4 * i, entry + kHighBodies[i]);
    st32(kObj + 1032, kItem);
    st32(kObj + 1028, 0x77);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_object(kChar, kCharVtable);
    // The order fixes the indices of char_slots_: 0 to 3 stand for slots 126, 127, 128 and 143.
    // Slot 143 takes eight words and so pops 32 bytes, while the others take one word.
    for (uint32_t slot : {126u, 127u, 128u, 143u}) {
      st32(kCharVtable + 4 * slot, 0x533000 + slot);
      char_slots_.push_back(&fake(0x533000 + slot, "Char" + std::to_string(slot)).pops(slot == 143 ? 32 : 4));
    }
    put_object(kSub, kSubVtable);
    st32(kSubVtable + 4 * 19, kSub19);
    sub19_ = &fake(kSub19, "Sub19").pops(8);
    put_object(kReq, kReqVtable);
    st32(kReqVtable + 4 * 120, kReq120);
    req120_ = &fake(kReq120, "Req120").pops(4);
    fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kReq);
    fake(guest_addr::ModelItem_FindId, "FindId").pops(4).returns(kSub);
    handle_ = &fake(guest_addr::GameObject_HandleMessage, "Handle").pops(8).returns(0);
    store_ = &fake(guest_addr::GameObject_StoreMessageId, "Store").pops(8).returns(0);
  }
  // The expected 8 is the count of stack bytes the handler pops for its two arguments. A shorter
  // parameter list leaves the later words of the record as an earlier event wrote them.
  uint32_t event(uint32_t id, std::initializer_list<uint32_t> params, uint32_t param = 0) {
    st32(kRecord + 12, id);
    put_words(kRecord + 20, params);
    // A nonzero value beforehand proves that the handler itself sets the result to 0.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(SequenceObject_HandleEvent, kObj, kRecord, param), 8);
    EXPECT_EQ(c.g_eax, 0u);
    return 0;
  }
  static uint32_t body_id(uint32_t k) { return 0x16000004u + k; }
  std::vector<FakeGuestFunction*> char_slots_;
  FakeGuestFunction *sub19_, *req120_, *handle_, *store_;
};

// Two of the eight parameters are skipped, 0 and 0x02000000, whose low 24 bits are zero; the other
// six are passed on in order. The second argument is 1 for event 0x16000055 and 0 for 0x16000056.
TEST_F(SequenceEventDispatchTest, PackageObjectEventsSkipEmptyIds) {
  auto& state = fake(guest_addr::PackageObject_SetState128ById, "State");
  for (uint32_t id : {0x16000055u, 0x16000056u}) {
    state.clear();
    event(id, {0x01000001, 0, 0x02000000, 0x01000004, 0x01000005, 0x01000006, 0x01000007, 0x01000008});
    ASSERT_EQ(state.count(), 6u);
    std::vector<uint32_t> ids;
    for (const FakeCall& k : state.calls()) {
      ids.push_back(k.args[0]);
      EXPECT_EQ(k.args[1], id == 0x16000055u ? 1u : 0u);
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x01000001, 0x01000004, 0x01000005, 0x01000006, 0x01000007, 0x01000008}));
  }
}

// Covers the ways to miss a body: ids just below the table and past it, an unused id between
// handled ones, and body 9, which the table does reach but which leads to the same fallback.
TEST_F(SequenceEventDispatchTest, UnhandledEventsAreStoredAsTheLastEvent) {
  for (uint32_t id : {0x16000057u, 0x16000060u, 0x16000003u, body_id(9)}) {
    clear_calls();
    event(id, {}, 0x99);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Handle", "Store"})) << std::hex << id;
    EXPECT_EQ(handle_->call(0).args[0], kRecord);
    EXPECT_EQ(handle_->call(0).args[1], 0x99u);
    EXPECT_EQ(store_->call(0).ecx, kObj);
  }
  clear_calls();
  // A nonzero answer from the base handler means the event was dealt with, so the id is not
  // stored. event() still expects 0, so the base's 1 is not passed on to the caller.
  handle_->returns(1);
  event(0x16000060u, {});
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Handle"}));
}

// The flag test decides whether bodies 0 and 1 reach the character. While it answers 0 they call
// slots 126 and 127; once it answers 1 the call counts stay at one.
TEST_F(SequenceEventDispatchTest, SuppressedCharacterCalls) {
  auto& test = fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Test").returns(0);
  event(body_id(0), {});
  EXPECT_EQ(char_slots_[0]->count(), 1u);
  EXPECT_EQ(char_slots_[0]->call(0).args[0], 0u);
  event(body_id(1), {});
  EXPECT_EQ(char_slots_[1]->count(), 1u);
  test.returns(1);
  event(body_id(0), {});
  EXPECT_EQ(char_slots_[0]->count(), 1u);
  // In place of the suppressed call, body 0 leaves this bit in the object's flags.
  EXPECT_EQ(ld32(kObj + 1100), 0x40000000u);
  event(body_id(1), {});
  EXPECT_EQ(char_slots_[1]->count(), 1u);
}

// Both parameters are floats cut to integers. 2.7 becomes 2, which is nonzero and selects the
// single-slot call with 1, one less than 2; 0.5 becomes 0 and selects the call to the listeners at
// large.
TEST_F(SequenceEventDispatchTest, MessageToTheRequesterByTruncatedFloats) {
  auto& slot = fake(guest_addr::Object_NotifySlot, "Slot").pops(8);
  auto& all = fake(guest_addr::Object_NotifyListeners, "All").pops(8);
  st32(kRecord + 20, 0);
  stf32(kRecord + 20, 2.7f);
  stf32(kRecord + 24, 5.0f);
  st32(kRecord + 12, body_id(7));
  EXPECT_EQ(call_this(SequenceObject_HandleEvent, kObj, kRecord, 0u), 8);
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kReq);
  EXPECT_EQ(slot.call(0).args[0], 5u);
  EXPECT_EQ(slot.call(0).args[1], 1u);
  stf32(kRecord + 20, 0.5f);
  EXPECT_EQ(call_this(SequenceObject_HandleEvent, kObj, kRecord, 0u), 8);
  ASSERT_EQ(all.count(), 1u);
  EXPECT_EQ(all.call(0).args[0], 5u);
  EXPECT_EQ(all.call(0).args[1], 0u);
}

// Parameter 2 switches off and 3 switches on: slot 120 receives 0 or 1, and the first attachment
// of the requester's scene object gets the matching float at +248.
TEST_F(SequenceEventDispatchTest, RequesterSlot120AndItsAttachment) {
  constexpr uint32_t kReqScene = 0x542000, kFirst = 0x543000;
  st32(kReq + 4, kReqScene);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::FloatOne, 1.0f);
  fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kFirst);
  // Starting from 7.0 makes the write of 0.0 visible.
  stf32(kFirst + 248, 7.0f);
  event(body_id(6), {2});
  EXPECT_EQ(req120_->call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kFirst + 248), 0.0f);
  event(body_id(6), {3});
  EXPECT_EQ(req120_->call(1).args[0], 1u);
  EXPECT_EQ(ldf32(kFirst + 248), 1.0f);
  // With no requester id the event ends before slot 120 is called, so the count stays at two.
  st32(kObj + 1028, 0);
  event(body_id(6), {3});
  EXPECT_EQ(req120_->count(), 2u);
}

// The second and third parameters are the look-up keys, and the first picks the node. A third key
// of 0x05000000 has zero low bits and is looked up as 0, so one search is enough here.
TEST_F(SequenceEventDispatchTest, SmallObjectNodeForTheCharacter) {
  auto& find = fake(guest_addr::FindSmallObjectByKeys, "FindSmall").pops(8).returns(kSmall);
  fake(guest_addr::SmallObject_GetMember240, "Member").returns(kMember);
  auto& kind3 = fake(guest_addr::NodeTable_FindKind3, "Kind3").pops(4).returns(kNode);
  auto& words = fake(guest_addr::SmallObject_SetRecordWords, "Words").pops(8);
  put_words(kNode + 4, {1, 2, 3});
  put_words(kNode + 132, {4, 5, 6});
  st32(kSmall + 200, 9);
  st32(guest_data::LastSpawnedCharacterKind, 0x44);
  event(body_id(8), {0x31, 0x32, 0x05000000});
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find.call(0).args[0], 0x32u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  EXPECT_EQ(kind3.call(0).ecx, kMember);
  EXPECT_EQ(kind3.call(0).args[0], 0x31u);
  const FakeCall& s = char_slots_[3]->call(0);
  // Slot 143 gets two vectors by value, built from the node's triples at +4 and +132 with a zero
  // fourth word added to each.
  EXPECT_EQ((std::vector<uint32_t>(s.args, s.args + 8)), (std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0}));
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 9u);
  EXPECT_EQ(words.call(0).ecx, kSmall);
  EXPECT_EQ(words.call(0).args[0], 0x31u);
  EXPECT_EQ(words.call(0).args[1], 0x44u);

  // This fake finds the object only when the second key is 0, which forces the handler into its
  // retry. Its call count starts afresh, so the first event is not included.
  auto& find2 = fake(guest_addr::FindSmallObjectByKeys, "FindSmall").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 0 ? kSmall : 0;
  });
  event(body_id(8), {0x31, 0x32, 0x33});
  ASSERT_EQ(find2.count(), 2u);  // (p1, p2), then (p1, 0)
  EXPECT_EQ(find2.call(0).args[1], 0x33u);
  EXPECT_EQ(find2.call(1).args[1], 0u);
}

// Bodies 3 and 4 share slot 19 of the sub-item and differ in the last argument, 0 or 1. Body 5
// reads the sub-item's placement and moves the character's scene object there.
TEST_F(SequenceEventDispatchTest, SubItemsAndTheCharacterPlacement) {
  event(body_id(3), {0x0E000005, 0x42});
  event(body_id(4), {0x0E000005, 0x43});
  ASSERT_EQ(sub19_->count(), 2u);
  EXPECT_EQ(sub19_->call(0).args[0], 0x42u);
  EXPECT_EQ(sub19_->call(0).args[1], 0u);
  EXPECT_EQ(sub19_->call(1).args[1], 1u);

  // The two output vectors get different fill words, 1.0 and 2.0 as floats.
  auto& place = fake(guest_addr::ModelItem_GetPlacement, "Placement").pops(16).does([](GuestContext&, const FakeCall& k) {
    put_words_at(k.args[1], 0x3F800000u);
    put_words_at(k.args[2], 0x40000000u);
  });
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  auto& rot = fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4);
  clear_calls();
  event(body_id(5), {0x0E000005, 0x3});
  // The order matters: the character's slot 128 runs before the new position and rotation are
  // written.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindId", "Placement", "Char128", "Pos", "Rot"}));
  EXPECT_EQ(place.call(0).args[0], kSub);
  EXPECT_EQ(place.call(0).args[3], 1u);
  EXPECT_EQ(pos.call(0).ecx, kCharScene);
  EXPECT_EQ(rot.call(0).ecx, kCharScene);
  clear_calls();
  // Without a held item there is nothing to search, so not even FindId is called.
  st32(kObj + 1032, 0);
  event(body_id(5), {0x0E000005, 0x3});
  EXPECT_TRUE(call_log().empty());
}

// Point records come from a placement (0x1600005D) or from a node's triple at +4 with a zero
// fourth word (0x1600005E). The four words go by value, hence the 16 bytes popped.
TEST_F(SequenceEventDispatchTest, PointRecordsAndRelease) {
  auto& add = fake(guest_addr::SequenceObject_AddPointRecord, "Add").pops(16);
  auto& remove = fake(guest_addr::SequenceObject_RemovePointRecord, "Remove");
  auto& release = fake(guest_addr::SequenceObject_ReleaseItem, "Release");
  fake(guest_addr::ModelItem_GetPlacement, "Placement").pops(16).does([](GuestContext&, const FakeCall& k) {
    put_words_at(k.args[1], 0x41000000u);
  });
  event(0x1600005D, {0x0E000005});
  ASSERT_EQ(add.count(), 1u);
  EXPECT_EQ(add.call(0).args[0], 0x41000000u);
  EXPECT_EQ(add.call(0).args[3], 0x41000000u);
  fake(guest_addr::FindSmallObjectByKeys, "FindSmall").pops(8).returns(kSmall);
  fake(guest_addr::SmallObject_GetMember240, "Member").returns(kMember);
  fake(guest_addr::NodeTable_FindKind3, "Kind3").pops(4).returns(kNode);
  put_words(kNode + 4, {7, 8, 9});
  event(0x1600005E, {1, 2, 3});
  EXPECT_EQ((std::vector<uint32_t>(add.call(1).args, add.call(1).args + 4)), (std::vector<uint32_t>{7, 8, 9, 0}));
  event(0x1600005F, {});
  EXPECT_EQ(remove.count(), 1u);
  // The release is guarded by the parameter, which must equal the held item at +1032; 0x12345 does
  // not match, kItem does.
  event(0xFFFFFFFF, {}, 0x12345);
  EXPECT_EQ(release.count(), 0u);
  event(0xFFFFFFFF, {}, kItem);
  EXPECT_EQ(release.count(), 1u);
  event(body_id(10), {}, kItem);
  EXPECT_EQ(release.count(), 2u);
}

// Four of these events hand their first parameter to one script command each, and the respawn
// command gets an extra 1.
TEST_F(SequenceEventDispatchTest, HighTableBodies) {
  auto& acquire = fake(guest_addr::ScriptCmd_AcquireCharacterResources, "Acquire").pops(4);
  auto& respawn = fake(guest_addr::ScriptCmd_RespawnActiveCharacter, "Respawn").pops(8);
  auto& run = fake(guest_addr::ScriptCmd_ActivateSmallObject, "Run").pops(4);
  auto& poke = fake(guest_addr::ScriptCmd_PokeSmallObject, "Poke").pops(4);
  auto& links = fake(guest_addr::ThreeStageObject_DisableLinks, "Links");
  event(0x16000058, {5});
  event(0x16000059, {6});
  event(0x1600005A, {7});
  event(0x1600005C, {8});
  st32(kObj + 1028, 0);  // the look-up is made anyway
  event(0x1600005B, {});
  EXPECT_EQ(acquire.call(0).args[0], 5u);
  EXPECT_EQ(respawn.call(0).args[0], 6u);
  EXPECT_EQ(respawn.call(0).args[1], 1u);
  EXPECT_EQ(run.call(0).args[0], 7u);
  EXPECT_EQ(poke.call(0).args[0], 8u);
  ASSERT_EQ(links.count(), 1u);
  // The fake look-up finds a requester even for id 0, so the links are disabled, whereas the slot
  // 120 event stops at a zero id.
  EXPECT_EQ(links.call(0).ecx, kReq);
}

// The registry receives the requester found by the look-up, then 1 and 0; the event's own
// parameters play no part.
TEST_F(SequenceEventDispatchTest, NotifyRequesterOnAllSlots) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  event(body_id(2), {});
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kReq);
  EXPECT_EQ(notify.call(0).args[1], 1u);
  EXPECT_EQ(notify.call(0).args[2], 0u);
}

}  // namespace sequence_event_dispatch_test
