/*
 * Checks a single node through its life: construction, set-up from a package record, lookups,
 * state saving and the load state machine. The fixture gives the node, its owner and its object a
 * vtable each, with every slot at its own address, so a test fakes just the slots it expects to be
 * called. The state word at node + 16 drives the loading tests, where 1 is idle, 2 loading, 3
 * loaded and 4 released. A derived fixture adds the record, keys and fakes that ResourceNode_Setup
 * needs, and its call log pins the order of the steps.
 */
#include "title/game/object_core/resource_node.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace resource_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kObj = 0x511000;
constexpr uint32_t kTemplate = 0x512000;
constexpr uint32_t kData = 0x520000;    // package data block
constexpr uint32_t kSection = 0x520400;
constexpr uint32_t kTable = 0x520800;   // record table, 8-byte entries
constexpr uint32_t kKeys = 0x520C00;    // key table, 16-byte entries
constexpr uint32_t kRecord = 0x521000;
constexpr uint32_t kNodeVtable = 0x530000;
constexpr uint32_t kOwnerVtable = 0x530400;
constexpr uint32_t kObjVtable = 0x530800;
constexpr uint32_t kFn = 0x700000;      // node slot n at kFn + 0x10 n
constexpr uint32_t kOwnerFn = 0x710000;
constexpr uint32_t kObjFn = 0x720000;

uint32_t node_fn(uint32_t slot) { return kFn + 0x10 * slot; }
uint32_t owner_fn(uint32_t slot) { return kOwnerFn + 0x10 * slot; }
uint32_t obj_fn(uint32_t slot) { return kObjFn + 0x10 * slot; }

// A self-relative offset field at `field` that points to `target`.
void put_rel(uint32_t field, uint32_t target) { st32(field, target - field); }

class ResourceNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The count must reach past slot 45, the highest one faked here; 48 entries take 192 bytes,
    // well inside the 0x400 between the tables.
    for (uint32_t n = 0; n < 48; ++n) {
      st32(kNodeVtable + 4 * n, node_fn(n));
      st32(kOwnerVtable + 4 * n, owner_fn(n));
      st32(kObjVtable + 4 * n, obj_fn(n));
    }
    st32(kNode, kNodeVtable);
    st32(kOwner, kOwnerVtable);
    st32(kObj, kObjVtable);
    st32(kNode + 168, kOwner);
    st32(kNode + 160, kTemplate);
  }
  // Package data: section at D+88, record table at S+4 (entry 2 -> kRecord), keys at S+12.
  void put_package() {
    // Each field holds the distance from itself to its target: the one at 0x520058 gets 0x520400 -
    // 0x520058 = 0x3A8. A stored 0 therefore serves as a missing link.
    put_rel(kData + 88, kSection);
    put_rel(kSection + 4, kTable);
    put_rel(kSection + 12, kKeys);
    put_rel(kTable + 8 * 2, kRecord);
  }
  void state(int32_t s) { st32(kNode + 16, static_cast<uint32_t>(s)); }
  int32_t state() { return lds32(kNode + 16); }
};

// The fill pattern tells a word that was cleared from one never written: the words at + 48 and +
// 164 must still hold it after construction.
TEST_F(ResourceNodeTest, ConstructClearsTheQueryButWord26AndInitialises) {
  for (uint32_t off = 0; off < 200; off += 4) st32(kNode + off, 0xA5A5A5A5u);
  // The walk, ready and active stamps lie next to each other in guest memory, in that order, so
  // one write sets all three.
  put_words(guest_data::NodeWalkStamp, {7, 8, 9});
  EXPECT_EQ(call_this(ResourceNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::ResourceNode_vtable);
  EXPECT_EQ(ld32(kNode + 28), guest_data::ModelQuery_vtable);
  EXPECT_EQ(ld32(kNode + 48), 0xA5A5A5A5u);  // word 26 of the query is left alone
  for (uint32_t off = 32; off <= 44; off += 4) EXPECT_EQ(ld32(kNode + off), 0u) << off;
  for (uint32_t off = 52; off < 132; off += 4) EXPECT_EQ(ld32(kNode + off), 0u) << off;
  for (uint32_t off : {4u, 8u, 12u, 132u, 136u, 140u, 144u, 152u, 160u, 168u, 172u, 188u}) {
    EXPECT_EQ(ld32(kNode + off), 0u) << off;
  }
  EXPECT_EQ(ld16(kNode + 156), 0u);
  EXPECT_EQ(lds16(kNode + 158), -1);
  EXPECT_EQ(ld32(kNode + 16), 0u);
  EXPECT_EQ(ldf32(kNode + 20), 10.0f);
  EXPECT_EQ(ld16(kNode + 24), 0x8Eu);
  EXPECT_EQ(ld16(kNode + 26), 0u);
  // A new node copies the current stamps, so it counts as already seen in the passes under way and
  // is first visited after a stamp advances.
  EXPECT_EQ(ld32(kNode + 176), 7u);
  EXPECT_EQ(ld32(kNode + 180), 8u);
  EXPECT_EQ(ld32(kNode + 184), 9u);
  EXPECT_EQ(ld32(kNode + 164), 0xA5A5A5A5u);  // the save offset is the set-up's
}

TEST_F(ResourceNodeTest, InitAnswersZero) {
  // A nonzero EAX beforehand shows that the 0 is written by the call and not left over.
  c.g_eax = 5;
  EXPECT_EQ(call_this(ResourceNode_Init, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// Two vtable words are checked because the node embeds a query object at + 28 with a table of its
// own.
TEST_F(ResourceNodeTest, DestructorsRestoreTheBaseTables) {
  expect_deleting_dtor(ResourceNode_DeletingDestructor, guest_addr::MemFree, kNode, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::ResourceNode_vtable);
    EXPECT_EQ(ld32(self + 28), guest_data::ModelQuery_vtable);
  });
}

TEST_F(ResourceNodeTest, NewAllocatesTwoHundredBytesOrAnswersZero) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kNode);
  EXPECT_EQ(call_std(ResourceNode_New), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(alloc.call(0).args[0], 200u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kNode), guest_data::ResourceNode_vtable);
  // A failed allocation must give 0 without constructing anything at that address.
  alloc.returns(0);
  EXPECT_EQ(call_std(ResourceNode_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(ResourceNode_GetTypeDescriptor, kNode);  // a virtual slot: a this-call
  EXPECT_EQ(c.g_eax, guest_data::ResourceNode_TypeDescriptor);
}

// The path runs from the owner's data block through its section at + 88 and the table at + 4 to
// the 8-byte entry picked by the index at node + 158. Index 2 means the entry at kTable + 16.
TEST_F(ResourceNodeTest, IndexedRecordFollowsTheSelfRelativeChain) {
  put_package();
  st16(kNode + 158, 2);
  auto& data = fake(guest_addr::SmallObject_GetSectionData, "Data").returns(kData);
  EXPECT_EQ(call_this(ResourceNode_GetIndexedRecord, kNode), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(data.call(0).ecx, kOwner);
  // Each missing link answers 0.
  st32(kTable + 16, 0);
  call_this(ResourceNode_GetIndexedRecord, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  // Restores the link cut before, so the next 0 comes from the section's table link alone.
  put_package();
  st32(kSection + 4, 0);
  call_this(ResourceNode_GetIndexedRecord, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  put_package();
  st32(kData + 88, 0);
  call_this(ResourceNode_GetIndexedRecord, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  data.returns(0);
  call_this(ResourceNode_GetIndexedRecord, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  // Without an owner nothing is asked.
  data.clear();
  st32(kNode + 168, 0);
  call_this(ResourceNode_GetData, kNode);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(data.count(), 0u);
}

// The owner's table at + 240 supplies the package key, and that key finds the record. The log pins
// the order, as each call feeds the next.
TEST_F(ResourceNodeTest, TypeRecordIsTheOwnersPackageFile) {
  fake(guest_addr::SmallObject_GetMember240, "Member240").returns(kOwner + 240);
  auto& key = fake(guest_addr::NodeTable_GetPackageKey, "Key").returns(0x01000077u);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
  EXPECT_EQ(call_this(ResourceNode_FindTypeRecord, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x5A0000u);
  EXPECT_EQ(key.call(0).ecx, kOwner + 240);
  EXPECT_EQ(find.call(0).args[0], 0x01000077u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Member240", "Key", "Find"}));
}

// Indices are signed 16-bit values: 0xFFFF and 0x8000 are negative and answer 0 without a table
// lookup, while 0 is a valid index. Slot 7 is the last of the eight.
TEST_F(ResourceNodeTest, ChildSlotsIndexTheOwnersTable) {
  struct Case {
    uint32_t slot;
    uint16_t index;
    uint32_t child;
  } cases[] = {{0, 0xFFFF, 0}, {3, 0x8000, 0}, {5, 4, 0x5B0000}, {7, 0, 0x5B0000}};
  fake(guest_addr::SmallObject_GetMember240, "Member240").returns(kOwner + 240);
  auto& get = fake(guest_addr::NodeTable_Get, "Get").pops(4).returns(0x5B0000);
  for (const Case& k : cases) {
    // Forgets the calls of the previous row, so the count below belongs to this one.
    get.clear();
    st16(kNode + 116 + 2 * k.slot, k.index);
    EXPECT_EQ(call_this(ResourceNode_GetChild, kNode, k.slot), 4);
    EXPECT_EQ(c.g_eax, k.child) << k.slot;
    if (k.child != 0) {
      ASSERT_EQ(get.count(), 1u);
      EXPECT_EQ(get.call(0).ecx, kOwner + 240);
      EXPECT_EQ(get.call(0).args[0], k.index);
    } else {
      EXPECT_EQ(get.count(), 0u);
    }
  }
}

// The first word of a descriptor points to its parent, so the chain runs kLeaf, kParent, kBase and
// ends at 0. The same question about kParent gets 0 from the template and 1 once there is an
// object.
TEST_F(ResourceNodeTest, ClassTestWalksTheObjectsChainButComparesTheTemplateExactly) {
  constexpr uint32_t kBase = 0x540000, kParent = 0x540010, kLeaf = 0x540020;
  st32(kBase, 0);
  st32(kParent, kBase);
  st32(kLeaf, kParent);
  st32(kTemplate + 16, kLeaf);
  // No object: only the template's own descriptor matches.
  EXPECT_EQ(call_this(ResourceNode_IsOfClass, kNode, kLeaf), 4);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(ResourceNode_IsOfClass, kNode, kParent);
  EXPECT_EQ(c.g_eax, 0u);
  // With an object: its chain decides.
  st32(kNode + 188, kObj);
  fake(obj_fn(0), "ObjDesc").returns(kLeaf);
  call_this(ResourceNode_IsOfClass, kNode, kParent);
  EXPECT_EQ(c.g_eax, 1u);
  call_this(ResourceNode_IsOfClass, kNode, kBase);
  EXPECT_EQ(c.g_eax, 1u);
  // This descriptor is not on the chain, so the walk has to end at the 0 in kBase and answer 0.
  call_this(ResourceNode_IsOfClass, kNode, 0x540030u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ResourceNodeTest, FloatParamIsTheNodesOwnOrTheOwners) {
  stf32(kNode + 96, 2.5f);
  st32(kNode + 92, 0x02);
  auto& slot45 = fake(owner_fn(45), "Owner45").returns_st0(7.25);
  EXPECT_EQ(call_this(ResourceNode_GetFloatParam, kNode), 0);
  EXPECT_EQ(c.fpop(), 2.5);
  EXPECT_EQ(slot45.count(), 0u);
  // Every option bit except 0x02 is set, so this bit alone sends the query to slot 45 of the
  // owner. The float comes back on the x87 stack, and fpop takes it off again so that the stack
  // stays balanced between calls.
  st32(kNode + 92, 0xFFFFFFFDu);
  EXPECT_EQ(call_this(ResourceNode_GetFloatParam, kNode), 0);
  EXPECT_EQ(c.fpop(), 7.25);
  ASSERT_EQ(slot45.count(), 1u);
  EXPECT_EQ(slot45.call(0).ecx, kOwner);
  EXPECT_EQ(slot45.call(0).ret, kTestReturn);  // continued into on the caller's frame
}

// The word at + 152 is the base and the one at + 100 the index: 3 entries of 20 bytes give the
// offset 60. With only option 0x04 clear the answer is 0, even though base and index are still
// set.
TEST_F(ResourceNodeTest, SubRecordNeedsItsOptionBit) {
  st32(kNode + 152, 0x560000);
  st32(kNode + 100, 3);
  st32(kNode + 92, 0x04);
  call_this(ResourceNode_GetSubRecord, kNode);
  EXPECT_EQ(c.g_eax, 0x560000u + 60);
  st32(kNode + 92, 0xFFFFFFFBu);
  call_this(ResourceNode_GetSubRecord, kNode);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ResourceNodeTest, ForwardToObjectContinuesIntoSlot20) {
  c.g_eax = 9;
  EXPECT_EQ(call_this(ResourceNode_ForwardToObject, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kNode + 188, kObj);
  auto& s20 = fake(obj_fn(20), "Obj20").returns(0x44);
  call_this(ResourceNode_ForwardToObject, kNode);
  EXPECT_EQ(c.g_eax, 0x44u);
  // The object, not the node, is passed in ECX, and the return address is the test's own, so the
  // forward adds no frame and the object's EAX reaches the caller directly.
  EXPECT_EQ(s20.call(0).ecx, kObj);
  EXPECT_EQ(s20.call(0).ret, kTestReturn);
}

// Each hook owns one presence bit, 1 << 27 for the skip and 1 << 28 for the read, and moves the
// cursor by 4 only when its bit is set. In the second row the word at + 144 stays 0, which shows
// that skipping stores nothing.
TEST_F(ResourceNodeTest, ReaderHooksConsumeTheirPresenceBits) {
  constexpr uint32_t kQuery = 0x550000, kCursor = 0x551000;
  st32(kCursor, 0xBEEF);
  struct Case {
    uint32_t presence;
    uint32_t skip, read;
  } cases[] = {{0, kCursor, kCursor}, {0x08000000, kCursor + 4, kCursor}, {0x10000000, kCursor, kCursor + 4},
               {0x18000000, kCursor + 4, kCursor + 4}};
  for (const Case& k : cases) {
    st32(kQuery + 4, k.presence);
    st32(kNode + 144, 0);
    EXPECT_EQ(call_this(ResourceNode_SkipWord27, kNode, kCursor, kQuery, kData), 12);
    EXPECT_EQ(c.g_eax, k.skip);
    // Both hooks start from kCursor instead of chaining, so with both bits set each one answers
    // kCursor + 4.
    EXPECT_EQ(call_this(ResourceNode_ReadWord28, kNode, kCursor, kQuery, kData), 12);
    EXPECT_EQ(c.g_eax, k.read);
    EXPECT_EQ(ld32(kNode + 144), k.read != kCursor ? 0xBEEFu : 0u);
  }
}

// The owner's slot 43 decides whether anything happens. The window is the template's save size
// plus one, 12 giving 13, but a size of 0 stays 0. With offset 0x7FFFFFFF the hook still runs,
// without a window pushed or popped around it.
TEST_F(ResourceNodeTest, SaveAndRestoreOpenTheSlotWindowAroundTheHook) {
  struct Case {
    GuestFn fn;
    uint32_t push;
    uint32_t keeps, offset, save_size;
    std::vector<std::string> log;
    uint32_t window;
  } cases[] = {
      {ResourceNode_RestoreState, guest_addr::BitStream_PushRead, 1, 0x300, 12, {"Keeps", "Push", "Hook", "Pop"}, 13},
      {ResourceNode_SaveState, guest_addr::BitStream_PushWrite, 1, 0x300, 12, {"Keeps", "Push", "Hook", "Pop"}, 13},
      {ResourceNode_SaveState, guest_addr::BitStream_PushWrite, 1, 0x300, 0, {"Keeps", "Push", "Hook", "Pop"}, 0},
      {ResourceNode_RestoreState, guest_addr::BitStream_PushRead, 1, 0x7FFFFFFF, 12, {"Keeps", "Hook"}, 0},
      {ResourceNode_SaveState, guest_addr::BitStream_PushWrite, 0, 0x300, 12, {"Keeps"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake(owner_fn(43), "Keeps").returns(k.keeps);
    auto& push = fake(k.push, "Push").pops(8);
    auto& pop = fake(guest_addr::BitStream_PopCursor, "Pop");
    auto& hook = fake(node_fn(17), "Hook");
    st32(kNode + 164, k.offset);
    st32(kTemplate + 24, k.save_size);
    EXPECT_EQ(call_this(k.fn, kNode), 0);
    EXPECT_EQ(call_log(), k.log);
    if (push.count() != 0) {
      EXPECT_EQ(push.call(0).ecx, guest_data::SaveBitStream);
      EXPECT_EQ(push.call(0).args[0], k.offset);
      EXPECT_EQ(push.call(0).args[1], k.window);
      EXPECT_EQ(pop.call(0).ecx, guest_data::SaveBitStream);
    }
    if (hook.count() != 0) { EXPECT_EQ(hook.call(0).ecx, kNode); }
  }
}

TEST_F(ResourceNodeTest, UnloadGoesIdleAndPassesTheCallersWord) {
  state(3);
  // The state is checked inside the hook because it must already be idle when the hook runs, not
  // just after the call returns.
  auto& s16 = fake(node_fn(16), "Unload16").pops(4).does([&](GuestContext&, const FakeCall&) {
    EXPECT_EQ(state(), 1);
  });
  EXPECT_EQ(call_this(ResourceNode_Unload, kNode, 0u), 4);
  EXPECT_EQ(s16.call(0).args[0], 0u);
  EXPECT_EQ(s16.call(0).ret, kTestReturn);
  EXPECT_EQ(state(), 1);
  state(3);
  map(node_fn(16), nullptr);  // no unload hook: the caller's word is still removed
  EXPECT_EQ(call_this(ResourceNode_Unload, kNode, 0u), 4);
}

// The release passes through idle: the hook sees state 1 and gets the word 1, and state 4 is
// written only after it returns. Were it written first, the hook would see 4.
TEST_F(ResourceNodeTest, BeginReleaseEndsReleased) {
  for (int32_t from : {2, 3}) {
    state(from);
    clear_calls();
    auto& s16 = fake(node_fn(16), "Unload16").pops(4).does([&](GuestContext&, const FakeCall&) {
      EXPECT_EQ(state(), 1);
    });
    EXPECT_EQ(call_this(ResourceNode_BeginRelease, kNode), 0);
    EXPECT_EQ(s16.call(0).args[0], 1u);
    EXPECT_EQ(state(), 4);
  }
}

// A negative answer from either hook unloads the node and leaves it idle, a step answer of 0 keeps
// it loading, and a positive one makes it loaded. These rules apply only while the state is still
// 2; a state that a hook set itself stands.
TEST_F(ResourceNodeTest, LoadRunsPrepareAndStepThenSettles) {
  // Marks a row whose step must not run. As a positive answer it would also end in state 3, not
  // the expected 1, if the step were called.
  constexpr int32_t kNoStep = 99;
  struct Case {
    int32_t prepare, step;       // slot 11 and slot 13 answers
    int32_t set_by_prepare;      // state slot 11 leaves (-1: untouched)
    int32_t set_by_step;
    int32_t final_state;
    bool step_called, unloaded;
  } cases[] = {
      {0, 0, -1, -1, 2, true, false},   // still loading
      {0, 5, -1, -1, 3, true, false},   // loaded
      {7, 1, -1, -1, 3, true, false},
      {0, -1, -1, -1, 1, true, true},   // the step failed
      {-1, kNoStep, -1, -1, 1, false, true},  // the preparation failed: no step
      {0, 0, 4, -1, 4, false, false},   // the preparation released it
      {0, -1, -1, 4, 4, true, false},   // a failing step that released it stays released
      {0, 0, -1, 3, 3, true, false},    // the step finished it itself
  };
  for (const Case& k : cases) {
    clear_calls();
    state(1);
    st32(guest_data::ObjectFactory + 76, 40);
    fake(node_fn(11), "Prepare").returns(static_cast<uint32_t>(k.prepare)).does([&](GuestContext&, const FakeCall&) {
      // Loading is entered before the preparation runs, which is what lets a changed state
      // afterwards be recognised as the hook's own doing.
      EXPECT_EQ(state(), 2);
      if (k.set_by_prepare >= 0) state(k.set_by_prepare);
    });
    auto& step = fake(node_fn(13), "Step").pops(4).returns(static_cast<uint32_t>(k.step)).does(
        [&](GuestContext&, const FakeCall&) {
          if (k.set_by_step >= 0) state(k.set_by_step);
        });
    auto& unload = fake(node_fn(16), "Unload16").pops(4);
    EXPECT_EQ(call_this(ResourceNode_Load, kNode, 0x1234u), 4);
    EXPECT_EQ(state(), k.final_state) << k.prepare << "/" << k.step;
    // The counter at + 76 goes from 40 to 41 in every row, so failed and released loads are
    // counted too.
    EXPECT_EQ(ld32(guest_data::ObjectFactory + 76), 41u);
    EXPECT_EQ(step.count(), k.step_called ? 1u : 0u);
    if (k.step_called) { EXPECT_EQ(step.call(0).args[0], 0x1234u); }
    ASSERT_EQ(unload.count(), k.unloaded ? 1u : 0u);
    if (k.unloaded) { EXPECT_EQ(unload.call(0).args[0], 0u); }
  }
}

// One call goes the whole way: slot 14 asks for the load, the step's 2 ends it in state 3, and the
// loaded node is then queried through slot 15 at once. The step runs only once, and an answer of 0
// from slot 15 keeps the node loaded.
TEST_F(ResourceNodeTest, ContinueLoadWalksFromIdleToLoaded) {
  state(1);
  st32(guest_data::NodeWalkStamp, 5);
  fake(node_fn(14), "Wants").returns(1);
  fake(node_fn(11), "Prepare").returns(0);
  fake(node_fn(13), "Step").pops(4).returns(2);
  fake(node_fn(15), "Query15").returns(0);
  EXPECT_EQ(call_this(ResourceNode_ContinueLoad, kNode, 7u), 4);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(ld32(guest_data::NodeWalkStamp), 6u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Wants", "Prepare", "Step", "Query15"}));
}

// Here 1 and 3 leave the node loading, whereas ResourceNode_Load accepts any positive step answer
// in its rows. Slot 15 is faked because a finished node is queried in the same call.
TEST_F(ResourceNodeTest, ContinueLoadFinishesALoadUnderWayOnlyWithAnswerTwo) {
  for (uint32_t answer : {0u, 1u, 3u, 2u}) {
    clear_calls();
    state(2);
    fake(node_fn(13), "Step").pops(4).returns(answer);
    fake(node_fn(15), "Query15").returns(0);
    call_this(ResourceNode_ContinueLoad, kNode, 7u);
    EXPECT_EQ(state(), answer == 2 ? 3 : 2) << answer;
  }
}

// With flag 0x40 a load under way still completes, but slot 15 is not asked, so its 3 cannot
// unload the node. From idle, slot 14 is not asked either, so its 1 cannot start a load.
TEST_F(ResourceNodeTest, HeldNodeFinishesButNeverStartsOrEndsALoad) {
  st16(kNode + 24, 0x40);
  fake(node_fn(13), "Step").pops(4).returns(2);
  auto& wants = fake(node_fn(14), "Wants").returns(1);
  auto& q15 = fake(node_fn(15), "Query15").returns(3);
  state(2);
  call_this(ResourceNode_ContinueLoad, kNode, 0u);
  EXPECT_EQ(state(), 3);
  EXPECT_EQ(q15.count(), 0u);
  state(1);
  call_this(ResourceNode_ContinueLoad, kNode, 0u);
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(wants.count(), 0u);
  // Flag 0x20 leaves every state alone.
  st16(kNode + 24, 0x20);
  state(2);
  clear_calls();
  call_this(ResourceNode_ContinueLoad, kNode, 0u);
  EXPECT_EQ(state(), 2);
  EXPECT_TRUE(call_log().empty());
}

// Exactly one of the two is asked: the object's slot 12 if there is an object, otherwise the
// node's slot 15. Only the answer 3 unloads, with the word 0 passed to the hook.
TEST_F(ResourceNodeTest, LoadedNodeUnloadsWhenItsObjectOrItselfAnswersThree) {
  struct Case {
    uint32_t obj;
    uint32_t answer;
    int32_t final_state;
  } cases[] = {{0, 3, 1}, {0, 2, 3}, {kObj, 3, 1}, {kObj, 0, 3}};
  for (const Case& k : cases) {
    clear_calls();
    state(3);
    st32(kNode + 188, k.obj);
    auto& q15 = fake(node_fn(15), "Query15").returns(k.answer);
    auto& q12 = fake(obj_fn(12), "Obj12").returns(k.answer);
    auto& unload = fake(node_fn(16), "Unload16").pops(4);
    call_this(ResourceNode_ContinueLoad, kNode, 0u);
    EXPECT_EQ(state(), k.final_state);
    EXPECT_EQ(q15.count(), k.obj == 0 ? 1u : 0u);
    EXPECT_EQ(q12.count(), k.obj != 0 ? 1u : 0u);
    if (k.obj != 0) { EXPECT_EQ(q12.call(0).ecx, kObj); }
    ASSERT_EQ(unload.count(), k.answer == 3 ? 1u : 0u);
    if (k.answer == 3) { EXPECT_EQ(unload.call(0).args[0], 0u); }
  }
}

class ResourceNodeSetupTest : public ResourceNodeTest {
 protected:
  void SetUp() override {
    ResourceNodeTest::SetUp();
    put_package();
    // The 1 matches key entry 1 at kKeys + 16, which is filled below. The position follows at + 12
    // and the second float triple at + 24.
    put_words(kRecord, {1, 0, 0});
    put_floats(kRecord + 12, {1.0f, 2.0f, 3.0f, 0.25f, 0.5f, 0.75f});
    put_words(kKeys + 16, {0x41000055u, 0x42000066u});
    constexpr uint32_t kDesc = 0x540000;
    st32(kDesc + 4, 0xC1A55u);
    st32(kTemplate + 16, kDesc);
    fake(guest_addr::SmallObject_GetSectionData, "Data").returns(kData);
    // Set-up reads the type key and options from the query it has just filled, so the fake writes
    // them into the node where the real fill would leave them, and tests choose them through the
    // two members.
    fill_ = &fake(guest_addr::ModelQuery_Fill, "Fill").pops(12).does([this](GuestContext&, const FakeCall&) {
      st32(kNode + 40, type_key_);
      st32(kNode + 92, options_);
    });
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5C0000);
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // The point is read during the call, while the caller's buffer still holds it; the fourth
      // float must be 0.
      EXPECT_EQ(floats_of(k.args[1]), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
      st16(k.args[0], 0x0304);
      g.g_eax = k.args[0];
    });
    fake(node_fn(4), "Range").returns_st0(42.5);
    fake(owner_fn(43), "Keeps").returns(0);
    fake(node_fn(8), "After");
  }
  static std::vector<float> floats_of(uint32_t a) {
    return {ldf32(a), ldf32(a + 4), ldf32(a + 8), ldf32(a + 12)};
  }
  void run(uint32_t owner_flags = 0) {
    st8(kOwner + 148, static_cast<uint8_t>(owner_flags));
    // The high half 0xABCD must be dropped, since the index is kept as 16 bits. The four stack
    // words account for the 16 bytes popped.
    EXPECT_EQ(call_this(ResourceNode_Setup, kNode, kTemplate, 0xABCD0002u, kOwner, 0x600u), 16);
  }
  uint32_t type_key_ = 0x01000099u;
  uint32_t options_ = 0;
  FakeGuestFunction* fill_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* locate_ = nullptr;
};

TEST_F(ResourceNodeSetupTest, PlacesTheNodeFromItsRecord) {
  st32(kNode + 188, 0x123);  // Init clears it first
  run();
  EXPECT_EQ(ld32(kNode + 160), kTemplate);
  EXPECT_EQ(ld32(guest_data::StepClassWord), 0xC1A55u);
  EXPECT_EQ(ld16(kNode + 158), 2u);  // only the low half of the index
  EXPECT_EQ(ld32(kNode + 168), kOwner);
  EXPECT_EQ(ld32(kNode + 164), 0x600u);
  EXPECT_EQ(floats_at(kNode + 4, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(floats_at(kNode + 132, 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(ld32(kNode + 192), 0x41000055u);
  EXPECT_EQ(ld32(kNode + 196), 0x42000066u);
  EXPECT_EQ(fill_->call(0).ecx, kNode + 28);
  EXPECT_EQ(fill_->call(0).args[0], kRecord);
  EXPECT_EQ(fill_->call(0).args[1], kData);
  EXPECT_EQ(fill_->call(0).args[2], kNode);
  EXPECT_EQ(find_->call(0).args[0], 0x01000099u);
  EXPECT_EQ(ld32(kNode + 172), 0x5C0000u);
  EXPECT_EQ(locate_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(ld16(kNode + 148), 0x0304u);
  EXPECT_EQ(ldf32(kNode + 20), 42.5f);
  EXPECT_EQ(ld16(kNode + 24), 0x8Eu);
  EXPECT_EQ(ld32(kNode + 188), 0u);
  // The order carries the data: the fill supplies the key for the find, and the state check comes
  // after the placement, just before the closing hook.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Data", "Fill", "Find", "Locate", "Range", "Keeps", "After"}));
}

TEST_F(ResourceNodeSetupTest, NoTypeKeyFindsNoPackage) {
  type_key_ = 0;
  run();
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(ld32(kNode + 172), 0u);
}

// Flags start from 0x8E. Options 0x40, 0x80 and 0x08 clear 0x02, 0x04 and 0x08; options 0x100,
// 0x01 and 0x400 set 0x10, 0x40 and 0x200; owner bit 0x02 sets 0x100. In the last row the clears
// leave 0x80, and adding 0x350 gives 0x3D0.
TEST_F(ResourceNodeSetupTest, OptionBitsShapeTheNodeFlags) {
  struct Case {
    uint32_t options, owner_flags;
    uint16_t flags;
  } cases[] = {
      {0, 0, 0x8E},     {0, 0x02, 0x18E},  {0, 0xFD, 0x8E},   {0x40, 0, 0x8C},
      {0x80, 0, 0x8A},  {0x08, 0, 0x86},   {0x100, 0, 0x9E},  {0x01, 0, 0xCE},
      {0x400, 0, 0x28E}, {0x02 | 0x04 | 0x10 | 0x20, 0, 0x8E}, {0x5C9, 0x02, 0x3D0},
  };
  for (const Case& k : cases) {
    options_ = k.options;
    // Rows share one node, so this holds only because each set-up starts the flags afresh instead
    // of adding to the previous row's.
    run(k.owner_flags);
    EXPECT_EQ(ld16(kNode + 24), k.flags) << std::hex << k.options << "/" << k.owner_flags;
  }
}

// Once the owner's slot 43 answers 1, the saved state is read back inside its window before slot 8
// runs, so that hook sees the restored node.
TEST_F(ResourceNodeSetupTest, RestoresItsStateBeforeTheAfterHook) {
  fake(owner_fn(43), "Keeps").returns(1);
  fake(guest_addr::BitStream_PushRead, "PushRead").pops(8);
  fake(node_fn(17), "Hook");
  fake(guest_addr::BitStream_PopCursor, "Pop");
  run();
  std::vector<std::string> tail = call_log().last(5);
  EXPECT_EQ(tail, (std::vector<std::string>{"Keeps", "PushRead", "Hook", "Pop", "After"}));
}

}  // namespace resource_node_test
