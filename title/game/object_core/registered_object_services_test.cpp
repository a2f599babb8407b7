/*
 * Runs the registered-object routines against hand-built guest memory, with the functions they
 * call replaced by fakes that log calls and give chosen answers. The fixture links an object to a
 * vtable, a scene object, a resource node and the node's owner; tests then zero one of those
 * pointers to reach the fallback path. Results are read from the guest's eax, or from the x87
 * stack for distances. The number a call helper returns is the count of argument bytes the routine
 * removed, so comparing it checks the calling convention too. Calls within a test share memory and
 * fake counts, so their order matters.
 */
#include "title/game/object_core/registered_object_services.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace registered_object_services_test {

// Guest addresses at least 0x1000 apart, so the offsets used below, up to 520 on the object, never
// run into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kFn = 0x700000;  // object slot n at + 0x10 n
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kChild = 0x521000;
constexpr uint32_t kOwner = 0x522000;
constexpr uint32_t kRecord = 0x523000;

// Address stored in vtable word n, for example slot(22) = 0x700160. A fake placed there catches a
// virtual call made through byte offset 88 of the vtable.
uint32_t slot(uint32_t n) { return kFn + 0x10 * n; }

class RegisteredObjectServicesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Forty entries cover the highest slot these tests fake, 28, and each gets its own address, so
    // a call through the wrong slot misses the fake.
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, slot(n));
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    st32(kNode + 168, kOwner);
  }
  // For routines without stack arguments. It drops the removed-byte count, so a test that checks
  // the count uses call_this directly.
  uint32_t eax(GuestFn fn, uint32_t self) {
    call_this(fn, self);
    return c.g_eax;
  }
};

TEST_F(RegisteredObjectServicesTest, ResourceChildContinuesIntoTheNode) {
  auto& get = fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).returns(kChild);
  EXPECT_EQ(call_this(RegisteredObject_GetResourceChild, kObj, 3u), 4);
  EXPECT_EQ(c.g_eax, kChild);
  EXPECT_EQ(get.call(0).ecx, kNode);
  EXPECT_EQ(get.call(0).args[0], 3u);
  // The node function sees the test's own return address, so it was entered by a jump and not a
  // nested call. Its removal of 4 bytes therefore also serves as the routine's own.
  EXPECT_EQ(get.call(0).ret, kTestReturn);
  // Without a node the answer is 0 and the argument is still removed; the count staying at 1 shows
  // the node function was not entered.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(RegisteredObject_GetResourceChild, kObj, 3u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(get.count(), 1u);
  st32(kObj + 16, kNode);
  map(guest_addr::ResourceNode_GetChild, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(RegisteredObject_GetResourceChild, kObj, 3u), 4);
}

TEST_F(RegisteredObjectServicesTest, IndexAndOwnerGetters) {
  // Child indices are 16-bit words from node + 116, so entry 2 is at +120 and entry 5 at +126.
  // Answers are widened with their sign: 0xFFFF becomes 0xFFFFFFFF, and 0xFFFE at +158 becomes
  // 0xFFFFFFFE, while 17 stays 17.
  st16(kNode + 116 + 2 * 2, 0xFFFF);
  st16(kNode + 116 + 2 * 5, 17);
  st16(kNode + 158, 0xFFFE);
  st32(kOwner + 200, 42);
  call_this(RegisteredObject_GetResourceChildIndex, kObj, 2u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(RegisteredObject_GetResourceChildIndex, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, 17u);
  EXPECT_EQ(eax(RegisteredObject_GetResourceOwner, kObj), kOwner);
  EXPECT_EQ(eax(RegisteredObject_GetOwnerIndex, kObj), 42u);
  EXPECT_EQ(eax(RegisteredObject_GetRecordIndex, kObj), 0xFFFFFFFEu);
  st32(kNode + 168, 0);
  EXPECT_EQ(eax(RegisteredObject_GetResourceOwner, kObj), 0u);
  EXPECT_EQ(eax(RegisteredObject_GetOwnerIndex, kObj), 0xFFFFFFFFu);
  // A missing node is not reported alike by all getters: the child index and the owner answer 0,
  // the owner index and the record index answer 0xFFFFFFFF.
  st32(kObj + 16, 0);
  call_this(RegisteredObject_GetResourceChildIndex, kObj, 2u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(eax(RegisteredObject_GetOwnerIndex, kObj), 0xFFFFFFFFu);
  EXPECT_EQ(eax(RegisteredObject_GetRecordIndex, kObj), 0xFFFFFFFFu);
  EXPECT_EQ(eax(RegisteredObject_GetResourceOwner, kObj), 0u);
}

TEST_F(RegisteredObjectServicesTest, ResourceDataLoadsThroughTheStateSwitch) {
  const uint32_t table = guest_data::RegisteredObject_GetResourceData_JumpTable;
  const uint32_t entry = guest_addr::RegisteredObject_GetResourceData;
  // The routine takes its switch targets from guest memory, so the test must write the table.
  // States 1 to 4 select words 0 to 3; states 2 and 4 share the target that loads nothing.
  put_words(table, {entry + 0x40, entry + 0x49, entry + 0x53, entry + 0x49});
  fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).returns(kChild);
  // The loaders deliver their result by writing the child's word +188, not through eax. Each fake
  // stores a different value, so the final answer tells which of them ran.
  auto& load = fake(guest_addr::ResourceNode_Load, "Load").pops(4).does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + 188, 0x5A0001);
  });
  auto& cont = fake(guest_addr::ResourceNode_ContinueLoad, "Continue").pops(4).does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + 188, 0x5A0003);
  });
  struct Case {
    uint32_t state, load;
    uint32_t result;
    const char* call;
  } cases[] = {{1, 1, 0x5A0001, "Load"}, {2, 1, 0, nullptr}, {3, 1, 0x5A0003, "Continue"},
               {4, 1, 0, nullptr},       {1, 0, 0, nullptr}};
  for (const Case& k : cases) {
    clear_calls();
    // The previous case may have left an object here, and a non-zero word is answered at once
    // without looking at the state.
    st32(kChild + 188, 0);
    st32(kChild + 16, k.state);
    EXPECT_EQ(call_this(RegisteredObject_GetResourceData, kObj, 6u, k.load), 8);
    EXPECT_EQ(c.g_eax, k.result) << k.state;
    std::vector<std::string> want = {"GetChild"};
    if (k.call != nullptr) want.push_back(k.call);
    EXPECT_EQ(call_log(), want);
    for (auto* f : {&load, &cont}) {
      if (f->count() != 0) {
        EXPECT_EQ(f->call(0).ecx, kChild);
        EXPECT_EQ(f->call(0).args[0], 0u);
      }
    }
  }
  // An object already made is answered without loading.
  clear_calls();
  // The child is still in state 1 from the last case and loading is requested, so only the early
  // answer keeps Load out of the log.
  st32(kChild + 188, 0x5A0009);
  call_this(RegisteredObject_GetResourceData, kObj, 6u, 1u);
  EXPECT_EQ(c.g_eax, 0x5A0009u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetChild"}));
  // A table word outside the three cases is jumped to with the routine's frame.
  constexpr uint32_t kElsewhere = 0x7F0000;
  // State 1 selects this first word. The target takes over the routine's frame, so its fake has to
  // remove both arguments, 8 bytes.
  put_words(table, {kElsewhere});
  st32(kChild + 188, 0);
  st32(kChild + 16, 1);
  auto& other = fake(kElsewhere, "Elsewhere").pops(8).returns(0x66);
  EXPECT_EQ(call_this(RegisteredObject_GetResourceData, kObj, 6u, 1u), 8);
  EXPECT_EQ(other.count(), 1u);
  EXPECT_EQ(c.g_eax, 0x66u);
  // No node or no child: 0.
  fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).returns(0);
  call_this(RegisteredObject_GetResourceData, kObj, 6u, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 16, 0);
  call_this(RegisteredObject_GetResourceData, kObj, 6u, 1u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(RegisteredObjectServicesTest, CreateFromFactoryMarksANodePlacedCaller) {
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  auto& flags = fake(guest_addr::RegisteredObject_SetFlags, "SetFlags").pops(4);
  // The flag word 0x03 gains kCreatedFromNode (8), so SetFlags is expected to receive 0x0B. This
  // happens even though the factory answers 0 here.
  st32(kObj + 24, 0x03);
  EXPECT_EQ(call_this(RegisteredObject_CreateFromFactory, kObj, 0x41000005u, 0x42000006u, 7u, 8u, 9u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 5),
            (std::vector<uint32_t>{0x41000005u, 0x42000006u, 7, 8, 9}));
  ASSERT_EQ(flags.count(), 1u);
  EXPECT_EQ(flags.call(0).ecx, kObj);
  EXPECT_EQ(flags.call(0).args[0], 0x0Bu);
  create.returns(0x5B0000);
  // With the node's owner cleared, SetFlags is not called again: the count stays at 1, and the
  // created object is passed back.
  st32(kNode + 168, 0);
  call_this(RegisteredObject_CreateFromFactory, kObj, 1u, 2u, 3u, 4u, 5u);
  EXPECT_EQ(c.g_eax, 0x5B0000u);
  EXPECT_EQ(flags.count(), 1u);
}

TEST_F(RegisteredObjectServicesTest, RecordSoundPicksItsPath) {
  // The top byte of the id picks the path. A zero top byte or the id 0xFFFFFFFF plays nothing.
  // 0x9B000007 masked with 0x7F000000 gives 0x1B000000, so it goes to the asset manager like
  // 0x1B000007. 0x80000001 has a non-zero top byte but a masked class of 0, so it is an ordinary
  // sound, started at the scene object if there is one.
  struct Case {
    uint32_t id;
    bool scene;
    const char* path;
  } cases[] = {{0xFFFFFFFFu, true, nullptr},     {0x00FFFFFFu, true, nullptr}, {0x1B000007u, true, "AssetManager"},
               {0x9B000007u, false, "AssetManager"}, {0x05000002u, true, "AtObject"}, {0x05000002u, false, "Start"},
               {0x80000001u, true, "AtObject"}};
  put_words(kRecord + 16, {0x00F0});
  // The two bytes differ so that a swap shows: the asset manager expects id, flags, byte +23 and
  // then byte +22.
  st8(kRecord + 22, 0xB2);
  st8(kRecord + 23, 0xA3);
  for (const Case& k : cases) {
    clear_calls();
    st32(kRecord + 32, k.id);
    st32(kObj + 4, k.scene ? kScene : 0);
    auto& am = fake(guest_addr::AssetManager_CallSlot2, "AssetManager");
    auto& at = fake(guest_addr::Sound_StartAtObject, "AtObject");
    fake(guest_addr::Sound_Start, "Start");
    EXPECT_EQ(call_this(RegisteredObject_PlayRecordSound, kObj, kRecord, 0u), 8);
    std::vector<std::string> want;
    if (k.path != nullptr) want.push_back(k.path);
    EXPECT_EQ(call_log(), want) << std::hex << k.id;
    if (am.count() != 0) {
      EXPECT_EQ(std::vector<uint32_t>(am.call(0).args, am.call(0).args + 4),
                (std::vector<uint32_t>{k.id, 0xF0, 0xA3, 0xB2}));
    }
    if (at.count() != 0) { EXPECT_EQ(at.call(0).args[1], kScene); }
  }
}

TEST_F(RegisteredObjectServicesTest, PositionAndDistance) {
  constexpr uint32_t kOut = 0x530000;
  // The fourth word is a NaN pattern. Comparing as integers shows that all 16 bytes are copied bit
  // for bit; a float comparison would fail on NaN even when the copy is right.
  put_words(kScene + 200, {1, 2, 3, 0x7FC00001u});
  EXPECT_EQ(call_this(RegisteredObject_GetPosition, kObj, kOut), 4);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kOut + 4 * i), ld32(kScene + 200 + 4 * i));
  st32(kObj + 4, 0);
  call_this(RegisteredObject_GetPosition, kObj, kOut);
  EXPECT_EQ(c.g_eax, 0u);

  constexpr uint32_t kChar = 0x540000;
  st32(guest_data::ActiveCharacterSceneObject, kChar);
  put_floats(kChar + 200, {1.0f, 1.0f, 1.0f, 0.0f});
  stf32(guest_data::LargeDistanceSentinel, 1.0e6f);
  stf32(guest_data::FloatZero, 0.0f);
  // The fourth component counts: 1 + 4 + 4 + 16 = 25 gives 5. The last case writes the same
  // position as the first but answers 0, so the large sentinel must come back instead of 13.
  struct Case {
    std::vector<float> pos;
    uint32_t answer;
    double want;
  } cases[] = {{{4.0f, 5.0f, 13.0f, 0.0f}, 1, 13.0},  // 3, 4, 12
               {{2.0f, 3.0f, 3.0f, 4.0f}, 1, 5.0},    // 1, 2, 2 and w 4
               {{1.0f, 1.0f, 1.0f, 0.0f}, 1, 0.0},
               {{4.0f, 5.0f, 13.0f, 0.0f}, 0, 1.0e6}};
  for (const Case& k : cases) {
    fake(slot(22), "Position").pops(4).returns(k.answer).does([&](GuestContext&, const FakeCall& f) {
      for (uint32_t i = 0; i < 4; ++i) stf32(f.args[0] + 4 * i, k.pos[i]);
    });
    EXPECT_EQ(call_this(RegisteredObject_DistanceToActiveCharacter, kObj), 0);
    // The distance is left on the x87 stack, so every call is paired with one pop.
    EXPECT_EQ(c.fpop(), k.want);
  }
  // Each difference is stored as a float, the squares are summed at the control word's precision:
  // (1.7, 2.9, 3.3, 0.1) from (1, 1, 1, 0), worked out with exact fractions rounding to 53 or 24
  // bits at each step.
  fake(slot(22), "Position").pops(4).returns(1).does([&](GuestContext&, const FakeCall& f) {
    put_floats(f.args[0], {1.7f, 2.9f, 3.3f, 0.1f});
  });
  // The control words differ in precision bits 8 and 9. 0x007F has them clear, which selects
  // 24-bit results, so its expected value is the shorter one.
  const struct {
    uint16_t cw;
    double want;
  } exact[] = {{0x037F, 0x1.8870c966a5882p+1}, {0x007F, 0x1.8870cap+1}};
  for (const auto& k : exact) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(RegisteredObject_DistanceToActiveCharacter, kObj), 0);
    EXPECT_EQ(c.fpop(), k.want) << std::hex << k.cw;
  }
}

TEST_F(RegisteredObjectServicesTest, FirstAttachmentAndCreatingOne) {
  st32(kScene + 316, 0);
  EXPECT_EQ(eax(SceneObject_GetFirstAttachment, kScene), 0u);
  // The list word points at the link inside the attachment, 4 bytes in, so 0x550004 yields
  // 0x550000. Zero has to be tested before subtracting, or an empty list would give 0xFFFFFFFC.
  st32(kScene + 316, 0x550004);
  EXPECT_EQ(eax(SceneObject_GetFirstAttachment, kScene), 0x550000u);
  auto& make = fake(guest_addr::CreateItemForTypedRecord, "Make").returns(0x560000);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  EXPECT_EQ(call_this(RegisteredObject_CreateAttachment, kObj, 0x0200000Au, kRecord), 8);
  EXPECT_EQ(c.g_eax, 0x560000u);
  // The arguments change places: the routine takes id then record, the maker takes record then id.
  EXPECT_EQ(make.call(0).args[0], kRecord);
  EXPECT_EQ(make.call(0).args[1], 0x0200000Au);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], 0x560000u);
  st32(kObj + 4, 0);
  call_this(RegisteredObject_CreateAttachment, kObj, 0x0200000Au, kRecord);
  EXPECT_EQ(c.g_eax, 0x560000u);
  EXPECT_EQ(attach.count(), 1u);
  make.returns(0);
  // The scene object is put back so that the zero item alone accounts for the missing Attach.
  st32(kObj + 4, kScene);
  call_this(RegisteredObject_CreateAttachment, kObj, 0x0200000Au, kRecord);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(attach.count(), 1u);
}

TEST_F(RegisteredObjectServicesTest, SceneCallbacksReachTheRegisteredObject) {
  constexpr uint32_t kItem = 0x570000, kSceneVtable = 0x571000, kSceneDesc = 0x572000, kPlainDesc = 0x572100;
  // The first word of a descriptor links to its parent class, and 0 ends the chain.
  st32(kSceneDesc, guest_data::RegisteredObjectSceneEx_TypeDescriptor);  // a subclass of it
  st32(kPlainDesc, 0);
  st32(kScene, kSceneVtable);
  st32(kSceneVtable + 4, 0x7E0000);
  auto& desc = fake(0x7E0000, "Descriptor").returns(kSceneDesc);
  auto& link = fake(guest_addr::SceneObject_GetLink324, "Link").returns(kObj);
  st32(kItem + 12, kScene);
  // args counts what follows the item. Slot 25 takes the item and three more, so its target
  // removes 16 bytes, while the callback itself leaves its own arguments to the caller.
  struct Case {
    GuestFn fn;
    uint32_t slot, args;
  } cases[] = {{SceneCallback_ForwardToSlot25, 25, 3},
               {SceneCallback_ForwardToSlot26, 26, 1},
               {SceneCallback_ForwardToSlot27, 27, 3},
               {SceneCallback_ForwardToSlot28, 28, 2}};
  for (const Case& k : cases) {
    auto& target = fake(slot(k.slot), "Target").pops(4 * (k.args + 1)).returns(0x77 + k.slot);
    EXPECT_EQ(call_std(k.fn, kItem, 11u, 12u, 13u), 0);
    EXPECT_EQ(c.g_eax, 0x77u + k.slot);
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.call(0).ecx, kObj);
    EXPECT_EQ(target.call(0).args[0], kItem);
    for (uint32_t i = 0; i < k.args; ++i) EXPECT_EQ(target.call(0).args[1 + i], 11u + i);
  }
  // Not of the registered-object scene class: nothing is asked further.
  desc.returns(kPlainDesc);
  link.clear();
  call_std(SceneCallback_ForwardToSlot26, kItem, 11u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(link.count(), 0u);
  // No link, no owner: 0.
  desc.returns(guest_data::RegisteredObjectSceneEx_TypeDescriptor);
  link.returns(0);
  call_std(SceneCallback_ForwardToSlot28, kItem, 11u, 12u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kItem + 12, 0);
  desc.clear();
  call_std(SceneCallback_ForwardToSlot25, kItem, 11u, 12u, 13u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(desc.count(), 0u);
}

TEST_F(RegisteredObjectServicesTest, ListedItemsAreFoundByKeyOnTheChosenList) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(ListedItem_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 24u);
  const uint32_t holders[] = {0x580000, 0x580100, 0x580200, 0x580300};
  for (uint32_t h : holders) {
    // Filling the block with a pattern proves that the zero fields are written by the create
    // routine and not merely found there.
    for (uint32_t off = 0; off < 24; off += 4) st32(h + off, 0xA5A5A5A5u);
    alloc.returns(h);
    call_std(ListedItem_Create);
    EXPECT_EQ(c.g_eax, h);
    EXPECT_EQ(ld32(h), guest_data::ListedItem_vtable);
    EXPECT_EQ(std::vector<uint32_t>({ld32(h + 4), ld32(h + 8), ld32(h + 12), ld32(h + 16), ld32(h + 20)}),
              (std::vector<uint32_t>{0, 0, 0, h, 0}));
    // Separate vtables make the invoked holder identifiable: 0x580100 gets its table at 0x590100,
    // whose slot 1 leads to 0x7D0100.
    st32(h, 0x590000 + (h & 0xFFF));  // a vtable per holder
    st32(0x590000 + (h & 0xFFF) + 4, 0x7D0000 + (h & 0xFFF));
  }
  constexpr uint32_t kItemA = 0x5A0000, kItemB = 0x5A1000, kSub = 0x5A2000;
  st32(kItemA + 260, kSub);
  st32(kItemB + 260, 0);
  EXPECT_EQ(call_this(RegisteredObject_AddListedItemA, kObj, kItemA, holders[0]), 8);
  EXPECT_EQ(ld32(kSub + 8), guest_addr::AttachmentCallback_ForwardToLink);
  EXPECT_EQ(call_this(RegisteredObject_AddListedItem, kObj, kItemA, holders[1], 0u), 12);
  call_this(RegisteredObject_AddListedItem, kObj, kItemB, holders[2], 1u);
  call_this(RegisteredObject_AddListedItem, kObj, kItemA, holders[3], 1u);
  // New holders go to the tail: the list at +496 keeps holder 0 as first and holder 1 as last,
  // with a count of 2 at +504. The words point at the node, 4 bytes into the holder.
  EXPECT_EQ(ld32(kObj + 496), holders[0] + 4);
  EXPECT_EQ(ld32(kObj + 500), holders[1] + 4);
  EXPECT_EQ(ld32(kObj + 504), 2u);
  EXPECT_EQ(ld32(kObj + 520), 2u);
  EXPECT_EQ(ld32(holders[2] + 20), 0u);
  EXPECT_EQ(ld32(holders[1] + 12), kObj + 496);
  for (uint32_t h : holders) fake(0x7D0000 + (h & 0xFFF), "Invoke").returns(h);
  // The selector is reversed between the two routines: invoking with 1 searches the list that
  // adding with 0 filled. Holders 0 and 1 share a key there and the earlier one wins. Key 0 is
  // matched like any other, finding holder 2, whose item has no sub-object.
  struct Case {
    uint32_t first, key, want;
  } cases[] = {{1, kSub, holders[0]}, {0, kSub, holders[3]}, {0, 0, holders[2]}, {1, 0, 0}, {0, 0x1234, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(RegisteredObject_InvokeListedByKey, kObj, k.first, k.key), 8);
    EXPECT_EQ(c.g_eax, k.want) << k.first << "/" << k.key;
  }
}

}  // namespace registered_object_services_test
