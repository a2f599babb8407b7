/*
 * Checks a registered object through its life in hand-built guest memory: construction, category
 * lists, binding of a scene object, deactivation and suspension, and destruction. The tests write
 * raw words at fixed offsets, call one routine with the object in ECX, and compare memory, EAX,
 * bytes popped and the order of the faked calls. The object's flags at +24 mirror its list
 * membership, the pointer at +4 leads to the scene object, and the node at +16 decides where
 * placement data comes from and who ends the object's life.
 */
#include "title/game/object_core/registered_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace registered_object_test {

constexpr uint32_t kObj = 0x500000;
// The two objects lie 1024 bytes apart, more than the 552 bytes that one occupies.
constexpr uint32_t kObj2 = 0x500400;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kOwner = 0x521000;
constexpr uint32_t kTemplate = 0x522000;
constexpr uint32_t kRecord = 0x523000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kNodeVtable = 0x530400;
constexpr uint32_t kFn = 0x700000;  // fake virtual routines of the test objects

// List heads are 16 bytes apart, holding head, tail and count. Category 3 doesn't use this row:
// its list is in the owner of the object's node, at +124.
uint32_t list_of(uint32_t category) { return guest_data::AssetManagerCategory0List + 16 * category; }
// The links start at +28 and are 16 bytes each: next, previous, list, and the object itself. Link
// 3 begins at +76 and ends at +92, where the frame counter starts.
uint32_t link_of(uint32_t obj, uint32_t category) { return obj + 28 + 16 * category; }

class RegisteredObjectTest : public GuestTest {
 protected:
  // A constructed-looking object: links clear with their owner words, the given vtable.
  void place(uint32_t obj, uint32_t vtable = kVtable) {
    for (uint32_t off = 0; off < 552; off += 4) st32(obj + off, 0);
    st32(obj, vtable);
    // A list leads to the link, not to the object, so the fourth word is the way back. Placing an
    // object again overwrites its links without taking it off a list, so a test that repeats this
    // must clear the list head itself.
    for (uint32_t n = 0; n < 4; ++n) st32(link_of(obj, n) + 12, obj);
  }
};

TEST_F(RegisteredObjectTest, ConstructGivesConsecutiveSerialsAndItsDefaults) {
  // The filler makes each default checked below something that construction has to write.
  for (uint32_t off = 0; off < 552; off += 4) {
    st32(kObj + off, 0xA5A5A5A5u);
    st32(kObj2 + off, 0xA5A5A5A5u);
  }
  // The counter is raised before it is used: from 41, the objects get 42 and 43 and the counter
  // ends at 43.
  st32(guest_data::RegisteredObjectSerialCounter, 41);
  // The fake stores the base vtable as a base constructor would, so finding the derived vtable
  // afterwards shows it was written later. The zero at +4 comes from this fake.
  fake(guest_addr::EngineObject_Construct, "EngineCtor").does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx, guest_data::EngineObject_vtable);
    st32(g.g_ecx + 4, 0);
  });
  auto& scene = fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
  EXPECT_EQ(call_this(RegisteredObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_this(RegisteredObject_Construct, kObj2), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EngineCtor", "SceneCtor", "EngineCtor", "SceneCtor"}));
  // The embedded scene object starts at +96. At 388 bytes it reaches to +484.
  EXPECT_EQ(scene.calls()[0].ecx, kObj + 96);
  EXPECT_EQ(ld32(kObj + 8), 42u);
  EXPECT_EQ(ld32(kObj2 + 8), 43u);
  EXPECT_EQ(ld32(guest_data::RegisteredObjectSerialCounter), 43u);
  EXPECT_EQ(ld32(kObj), guest_data::RegisteredObject_vtable);
  EXPECT_EQ(ld32(kObj + 4), 0u);
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(ld32(link_of(kObj, n)), 0u);
    EXPECT_EQ(ld32(link_of(kObj, n) + 4), 0u);
    EXPECT_EQ(ld32(link_of(kObj, n) + 8), 0u);
    EXPECT_EQ(ld32(link_of(kObj, n) + 12), kObj);
  }
  EXPECT_EQ(ld32(kObj + 96), guest_data::RegisteredObjectSceneEx_vtable);
  EXPECT_EQ(ld32(kObj + 476), 0u);
  // This is word 384 of the embedded scene object (96 + 384), the same word that is 3 in one
  // allocated separately.
  EXPECT_EQ(ld32(kObj + 480), 3u);
  EXPECT_EQ(lds32(kObj + 484), -1);
  // The bit pattern of the largest finite float, compared as a word and then as a value.
  EXPECT_EQ(ld32(kObj + 488), 0x7F7FFFFFu);
  EXPECT_EQ(ldf32(kObj + 488), 3.4028235e38f);
  for (uint32_t off : {12u, 16u, 20u, 24u, 92u, 492u, 528u, 548u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  for (uint32_t off = 496; off < 548; off += 4) {
    // Word 528 is already in the list of offsets above.
    if (off == 528) continue;
    EXPECT_EQ(ld32(kObj + off), 0u) << off;
  }
}

TEST_F(RegisteredObjectTest, CategoryFlagsLinkAtTheTailInJoiningOrder) {
  place(kObj);
  place(kObj2);
  // SetFlags takes the whole flag word and SetFlagBit a bit number, so 2 and 1 both mean category
  // 1 here.
  EXPECT_EQ(call_this(RegisteredObject_SetFlags, kObj, 2u), 4);
  EXPECT_EQ(call_this(RegisteredObject_SetFlagBit, kObj2, 1u), 4);
  uint32_t l1 = list_of(1);
  EXPECT_EQ(ld32(l1), link_of(kObj, 1));
  EXPECT_EQ(ld32(l1 + 4), link_of(kObj2, 1));
  EXPECT_EQ(ld32(l1 + 8), 2u);
  // The links point at each other, not at the objects' first words.
  EXPECT_EQ(ld32(link_of(kObj, 1)), link_of(kObj2, 1));
  EXPECT_EQ(ld32(link_of(kObj2, 1) + 4), link_of(kObj, 1));
  EXPECT_EQ(ld32(link_of(kObj, 1) + 8), l1);
  // SetFlag4 adds category 2 and leaves category 1 where it is.
  EXPECT_EQ(call_this(RegisteredObject_SetFlag4, kObj), 0);
  // Flag word 2 with 4 added gives 6.
  EXPECT_EQ(ld32(kObj + 24), 6u);
  EXPECT_EQ(ld32(list_of(2)), link_of(kObj, 2));
  EXPECT_EQ(ld32(list_of(2) + 8), 1u);
  EXPECT_EQ(ld32(l1 + 8), 2u);
  // The same word again changes nothing.
  call_this(RegisteredObject_SetFlags, kObj, 6u);
  // Going from 6 to 6 changes no bit. Linking again would put the object on a list twice and raise
  // its count.
  EXPECT_EQ(ld32(l1 + 8), 2u);
  EXPECT_EQ(ld32(list_of(2) + 8), 1u);
  // Leaving category 1: the second object is head and tail, the link's words cleared.
  call_this(RegisteredObject_SetFlags, kObj, 4u);
  // From 6 to 4 the changed bit is 2, so category 1 is left and category 2 stays linked.
  EXPECT_EQ(ld32(l1), link_of(kObj2, 1));
  EXPECT_EQ(ld32(l1 + 4), link_of(kObj2, 1));
  EXPECT_EQ(ld32(l1 + 8), 1u);
  EXPECT_EQ(ld32(link_of(kObj2, 1) + 4), 0u);
  // The three list words are cleared, while the fourth keeps naming the object so that the link
  // can be used again.
  for (uint32_t w = 0; w < 12; w += 4) EXPECT_EQ(ld32(link_of(kObj, 1) + w), 0u);
  EXPECT_EQ(ld32(link_of(kObj, 1) + 12), kObj);
}

TEST_F(RegisteredObjectTest, CategoryThreeNeedsANodeWithAnOwner) {
  struct Case {
    uint32_t node, owner;
    bool linked;
  } cases[] = {{0, 0, false}, {kNode, 0, false}, {kNode, kOwner, true}};
  for (const Case& k : cases) {
    place(kObj);
    // The owner's list head is reset for each case because placing the object doesn't unlink it.
    for (uint32_t off = 0; off < 16; off += 4) st32(kOwner + 124 + off, 0);
    st32(kObj + 16, k.node);
    // Written in the case without a node too, where the object has no pointer that leads to it.
    st32(kNode + 168, k.owner);
    call_this(RegisteredObject_SetFlagBit, kObj, 35u);  // n mod 32 = 3
    // The flag is set even when no list could be joined, so a set bit 3 alone doesn't prove that
    // link 3 is on a list.
    EXPECT_EQ(ld32(kObj + 24), 8u);
    EXPECT_EQ(ld32(kOwner + 124), k.linked ? link_of(kObj, 3) : 0u);
    EXPECT_EQ(ld32(link_of(kObj, 3) + 8), k.linked ? kOwner + 124 : 0u);
    // Clearing the flag must also work for a link that never joined: its list word is 0 and
    // nothing is unlinked.
    call_this(RegisteredObject_SetFlags, kObj, 0u);
    EXPECT_EQ(ld32(kOwner + 124), 0u);
    EXPECT_EQ(ld32(kOwner + 124 + 8), 0u);
    EXPECT_EQ(ld32(link_of(kObj, 3) + 8), 0u);
  }
}

TEST_F(RegisteredObjectTest, RelinkReturnsWhatItDidNotHandle) {
  place(kObj);
  struct Case {
    // The result is the changed word without the bits in first to last. For 0x13 over 0 to 2, bit
    // 0 is set in flags and gets linked, bit 1 is clear and gets unlinked, bit 2 did not change,
    // and 0x10 comes back. For 0xC over 2 to 2, bit 2 is linked and 0x8 comes back.
    uint32_t changed, flags, first, last, result;
  } cases[] = {
      {0x5, 0x5, 2, 1, 0x5},    // first > last: nothing
      {0, 0xF, 0, 3, 0},         // nothing changed
      {0x13, 0x1, 0, 2, 0x10},   // bits 0 and 1 handled, bit 4 left
      {0xC, 0x4, 2, 2, 0x8},
  };
  for (const Case& k : cases) {
    // The list argument belongs to the category given as first: the third case uses it for link 0
    // and the fourth for link 2. Five stack words make the 20 bytes popped.
    EXPECT_EQ(call_this(RegisteredObject_RelinkCategories, kObj, 0x540000u, k.changed, k.flags,
                        k.first, k.last),
              20);
    EXPECT_EQ(c.g_eax, k.result) << k.changed;
  }
  // The third case put link 0 on the list given (link 1 was unlinked from no list); the fourth
  // gave the same list as category 2's, so link 2 follows link 0 on it.
  EXPECT_EQ(ld32(0x540000), link_of(kObj, 0));
  EXPECT_EQ(ld32(0x540000 + 4), link_of(kObj, 2));
  EXPECT_EQ(ld32(0x540000 + 8), 2u);
  EXPECT_EQ(ld32(link_of(kObj, 0)), link_of(kObj, 2));
  // Count of the list head 16 bytes further on. Unlinking link 1, which was on no list, must not
  // lower it below zero.
  EXPECT_EQ(ld32(0x540000 + 16 + 8), 0u);
}

TEST_F(RegisteredObjectTest, DestroyMarksTheSceneObjectAndReleasesTheReferences) {
  place(kObj);
  put_vtable(kVtable, {kFn, kFn + 0x10, kFn + 0x20});
  // Slots 3 to 18 share one fake, so this test shows that the hook runs first but not which slot
  // it is; the next test has it at slot 18.
  for (uint32_t s = 3; s <= 18; ++s) st32(kVtable + 4 * s, kFn + 0x100);
  st32(kObj + 4, kScene);
  st32(kObj + 16, kNode);
  st16(kScene + 16, 0x0003);
  // Two reference entries on the list +532.
  constexpr uint32_t kE1 = 0x550000, kE2 = 0x550100;
  // An entry holds next, previous, its list, and the reference that is handed to ReleasePackage.
  put_words(kE1, {kE2, 0, kObj + 532, 0x77});
  put_words(kE2, {0, kE1, kObj + 532, 0x88});
  put_words(kObj + 532, {kE1, kE2, 2, 0});
  fake(kFn + 0x100, "PreDestroy");
  auto& rel = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
  auto& mf = fake(guest_addr::MemFree, "MemFree");
  auto& save = fake(guest_addr::ResourceNode_SaveState, "SaveState");
  auto& remove = fake(guest_addr::AssetManager_RemoveObject, "Remove").pops(4);
  // Faked but absent from the expected log: with a scene object attached, Destroy doesn't delete
  // the object itself.
  fake(kFn + 0x10, "Delete").pops(4);
  // AL starts at 0xFF, so the 0 below must be written by the routine.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(RegisteredObject_Destroy, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  // Both references are released before either entry is freed. The node's state is saved after
  // that, and the object leaves the manager last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PreDestroy", "Release", "Release", "MemFree",
                                                  "MemFree", "SaveState", "Remove"}));
  EXPECT_EQ(rel.calls()[0].ecx, guest_data::AssetRefManager);
  EXPECT_EQ(rel.calls()[0].args[0], 0x77u);
  EXPECT_EQ(rel.calls()[1].args[0], 0x88u);
  EXPECT_EQ(mf.calls()[0].args[0], kE1);
  EXPECT_EQ(mf.calls()[1].args[0], kE2);
  EXPECT_EQ(save.calls()[0].ecx, kNode);
  EXPECT_EQ(remove.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(remove.calls()[0].args[0], kObj);
  // State 3 is one of those for which the frame step has no action, so the object must not be
  // stepped from here on.
  EXPECT_EQ(ld32(kObj + 528), 3u);
  EXPECT_EQ(ld32(kObj + 532), 0u);
  EXPECT_EQ(ld32(kObj + 540), 0u);
  // Bit 4 is added to the scene object's flags and the two bits already there are kept: 0x0003
  // becomes 0x0013.
  EXPECT_EQ(ld16(kScene + 16), 0x0013u);
}

TEST_F(RegisteredObjectTest, DestroyWithoutSceneObjectDeletesAtOnce) {
  place(kObj);
  put_vtable(kVtable, {kFn, kFn + 0x10});
  st32(kVtable + 4 * 18, kFn + 0x100);
  fake(kFn + 0x100, "PreDestroy");
  fake(guest_addr::AssetManager_RemoveObject, "Remove").pops(4);
  auto& del = fake(kFn + 0x10, "Delete").pops(4).returns(kObj);
  EXPECT_EQ(call_this(RegisteredObject_Destroy, kObj), 0);
  EXPECT_EQ(c.al(), 0u);
  // With no node, no references and no scene object, saving and releasing drop out, and the delete
  // through slot 1 comes after the removal from the manager.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PreDestroy", "Remove", "Delete"}));
  EXPECT_EQ(del.calls()[0].args[0], 1u);
}

// With a node at +16, both routines hand the work to it and leave the object alone: one starts a
// release, the other unloads with argument 0.
TEST_F(RegisteredObjectTest, RequestDestroyGoesThroughTheNode) {
  place(kObj);
  st32(kObj + 16, kNode);
  auto& begin = fake(guest_addr::ResourceNode_BeginRelease, "BeginRelease");
  EXPECT_EQ(call_this(RegisteredObject_RequestDestroy, kObj), 0);
  ASSERT_EQ(begin.calls().size(), 1u);
  EXPECT_EQ(begin.calls()[0].ecx, kNode);
  auto& unload = fake(guest_addr::ResourceNode_Unload, "Unload").pops(4);
  EXPECT_EQ(call_this(RegisteredObject_UnloadOrDestroy, kObj), 0);
  EXPECT_EQ(unload.calls()[0].ecx, kNode);
  EXPECT_EQ(unload.calls()[0].args[0], 0u);
}

TEST_F(RegisteredObjectTest, BindNullSceneObjectRegistersNothing) {
  place(kObj);
  auto& add = fake(guest_addr::AssetManager_AddObject, "Add").pops(4);
  // A null scene object is accepted: both arguments are still popped, EAX is 0 and the manager
  // doesn't hear of the object.
  EXPECT_EQ(call_this(RegisteredObject_BindSceneObject, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(add.calls().empty());
}

TEST_F(RegisteredObjectTest, BindPlacesTheSceneObjectFromTheRecord) {
  place(kObj);
  st32(kObj + 16, kNode);
  // Six floats from +12 on: the first three become the position at +200, the last three the vector
  // given to SetVector216.
  put_floats(kRecord + 12, {1.5f, -2.0f, 3.25f, 4.0f, 5.0f, 6.0f});
  // Word 212 is the fourth component of the position. The record supplies three, so the old value
  // must be replaced by 0.
  st32(kScene + 212, 0xDEADBEEFu);
  st8(kScene + 126, 1);
  fake(guest_addr::SceneObject_SetLink324, "Link").pops(4);
  fake(guest_addr::ResourceNode_GetIndexedRecord, "Record").returns(kRecord);
  std::vector<float> vec;
  // The vector is copied out while the call runs, so the check doesn't depend on what its memory
  // holds afterwards.
  fake(guest_addr::SceneObject_SetVector216, "Vector").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { vec = floats_at(k.args[0], 4); });
  auto& add = fake(guest_addr::AssetManager_AddObject, "Add").pops(4);
  EXPECT_EQ(call_this(RegisteredObject_BindSceneObject, kObj, kScene, 0u), 8);
  EXPECT_EQ(c.g_eax, kScene);
  // The record is fetched twice, once for the position and once for the vector, and the object is
  // added to the manager after it has been placed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Link", "Record", "Record", "Vector", "Add"}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, -2.0f, 3.25f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(vec, (std::vector<float>{4.0f, 5.0f, 6.0f, 0.0f}));
  EXPECT_EQ(add.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(add.calls()[0].args[0], kObj);
}

TEST_F(RegisteredObjectTest, SetupWithANodeWithoutTemplateCreatesNothing) {
  place(kObj);
  st32(kObj + 16, kNode);
  c.g_eax = 0;
  EXPECT_EQ(call_this(RegisteredObject_SetupSceneObject, kObj), 0);
  // The result is 2 although nothing was created, so callers can't take it as a sign that +4 is
  // filled.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RegisteredObjectTest, SetupWithoutNodeBuildsARegisteredObjectSceneEx) {
  place(kObj);
  constexpr uint32_t kBlock = 0x560000;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  // This fake writes nothing, so the vtable and the 3 at +384 checked below come from the set-up
  // path itself.
  fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
  auto& link = fake(guest_addr::SceneObject_SetLink324, "Link").pops(4);
  fake(guest_addr::AssetManager_AddObject, "Add").pops(4);
  EXPECT_EQ(call_this(RegisteredObject_SetupSceneObject, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // Without a node there is no record to read, so no placement calls appear between linking and
  // adding.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "SceneCtor", "Link", "Add"}));
  EXPECT_EQ(alloc.calls()[0].args[0], 388u);
  EXPECT_EQ(link.calls()[0].ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::RegisteredObjectSceneEx_vtable);
  EXPECT_EQ(ld32(kBlock + 384), 3u);
}

TEST_F(RegisteredObjectTest, CreateSceneObjectUsesTheTemplateCreatorWithTheNode) {
  place(kObj);
  st32(kObj + 16, kNode);
  st32(kNode + 160, kTemplate);
  // Word 20 of the template is the address of the routine that makes the scene object; it gets the
  // node in ECX.
  st32(kTemplate + 20, kFn + 0x200);
  auto& creator = fake(kFn + 0x200, "Creator").returns(kScene);
  fake(guest_addr::SceneObject_SetLink324, "Link").pops(4);
  fake(guest_addr::ResourceNode_GetIndexedRecord, "Record").returns(kRecord);
  fake(guest_addr::SceneObject_SetVector216, "Vector").pops(4);
  fake(guest_addr::AssetManager_AddObject, "Add").pops(4);
  EXPECT_EQ(call_this(RegisteredObject_SetupSceneObject, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(creator.calls()[0].ecx, kNode);
  EXPECT_EQ(call_log().back(), "Add");
  // A creator that makes nothing binds nothing.
  place(kObj);
  fake(kFn + 0x300, "Nothing").returns(0);
  // Called directly with a creator address. When the creator returns 0, neither linking nor adding
  // follows.
  EXPECT_EQ(call_this(RegisteredObject_CreateSceneObject, kObj, kFn + 0x300, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log().back(), "Nothing");
}

TEST_F(RegisteredObjectTest, DeactivateSavesTheGroupMaskOnce) {
  place(kObj);
  st32(kObj + 4, kScene);
  // Bit 0 goes off and on again with deactivation, while bits 1 and 8 must survive: 0x0103,
  // 0x0102, then 0x0103.
  st16(kScene + 16, 0x0103);
  st32(kScene + 248, 0x55);
  // The fake really stores the new mask. A second save in the repeated Deactivate would therefore
  // read 0 and overwrite the 0x55 kept at +20.
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 248, k.args[1]); });
  call_this(RegisteredObject_Deactivate, kObj);
  // Bit 0 of +548 makes the repeat do nothing, so the mask routine is called once.
  call_this(RegisteredObject_Deactivate, kObj);
  ASSERT_EQ(mask.calls().size(), 1u);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kObj + 20), 0x55u);
  EXPECT_EQ(ld16(kScene + 16), 0x0102u);
  EXPECT_EQ(ld32(kObj + 548), 1u);
  // Set beforehand to show that Reactivate clears this byte, as placement does.
  st8(kScene + 126, 1);
  call_this(RegisteredObject_Reactivate, kObj);
  call_this(RegisteredObject_Reactivate, kObj);
  ASSERT_EQ(mask.calls().size(), 2u);
  // The saved mask is put back; the repeated call finds bit 0 of +548 clear and leaves it alone.
  EXPECT_EQ(mask.calls()[1].args[1], 0x55u);
  EXPECT_EQ(ld16(kScene + 16), 0x0103u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 548), 0u);
}

TEST_F(RegisteredObjectTest, SuspendAndResume) {
  place(kObj);
  call_this(RegisteredObject_Suspend, kObj);  // no scene object: only the flag
  EXPECT_EQ(ld32(kObj + 548), 2u);
  st32(kObj + 4, kScene);
  st16(kScene + 16, 0x0009);
  call_this(RegisteredObject_Suspend, kObj);
  EXPECT_EQ(ld16(kScene + 16), 0x0008u);
  // Deactivated, suspended and acknowledged together. Resume takes away bits 1 and 2, the latter
  // set by the frame step, and leaves bit 0, so 7 becomes 1.
  st32(kObj + 548, 0x7);
  st8(kScene + 126, 1);
  call_this(RegisteredObject_Resume, kObj);
  // The scene object's bit 0 comes back even though the deactivated bit is still set in +548.
  EXPECT_EQ(ld16(kScene + 16), 0x0009u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 548), 1u);
}

TEST_F(RegisteredObjectTest, AttachedRecordNeedsTheSceneObject) {
  place(kObj);
  auto& set = fake(guest_addr::RegisteredObjectScene_SetAttachedRecord, "Set").pops(4);
  // Without a scene object the value isn't stored, but the argument is popped all the same.
  EXPECT_EQ(call_this(RegisteredObject_SetValue492, kObj, 0x1234u), 4);
  EXPECT_EQ(ld32(kObj + 492), 0u);
  c.g_eax = 0x99;
  call_this(RegisteredObject_GetAttachedRecord, kObj);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + 4, kScene);
  call_this(RegisteredObject_SetValue492, kObj, 0x1234u);
  EXPECT_EQ(ld32(kObj + 492), 0x1234u);
  EXPECT_EQ(set.calls()[0].ecx, kScene);
  EXPECT_EQ(set.calls()[0].args[0], 0x1234u);
  // The scene object's answer differs from the 0x1234 stored at +492, which shows that the getter
  // asks the scene object.
  fake(guest_addr::RegisteredObjectSceneEx_GetAttachedRecord, "Get").returns(0x4321);
  call_this(RegisteredObject_GetAttachedRecord, kObj);
  EXPECT_EQ(c.g_eax, 0x4321u);
}

TEST_F(RegisteredObjectTest, VirtualDefaultsAndForwarders) {
  place(kObj);
  // Every slot gets its own address, 0x10 apart, so a call through a wrong slot can't reach the
  // fake meant for another.
  for (uint32_t s = 0; s < 32; ++s) st32(kVtable + 4 * s, kFn + 0x400 + 0x10 * s);
  fake(kFn + 0x400 + 0x10 * 14, "Slot14").returns(14);
  fake(kFn + 0x400 + 0x10 * 29, "Slot29").returns(29);
  fake(kFn + 0x400 + 0x10 * 30, "Slot30").returns(30);
  // The argument is 0 in this call; slot 14 is reached, the one the start routines use for set-up
  // without an argument.
  EXPECT_EQ(call_this(RegisteredObject_CallSlot14, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 14u);
  // A nonzero argument picks slot 29 and zero picks slot 30.
  EXPECT_EQ(call_this(RegisteredObject_CallSlot29Or30, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, 29u);
  EXPECT_EQ(call_this(RegisteredObject_CallSlot29Or30, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 30u);
  // The four-argument default leaves EAX as it was and just pops its 16 bytes.
  c.g_eax = 0x42;
  EXPECT_EQ(call_this(RegisteredObject_DefaultNoOp4, kObj, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(call_this(RegisteredObject_DefaultFalse, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Slot 15 of the node, its pops its own.
  st32(kObj + 16, kNode);
  st32(kNode, kNodeVtable);
  st32(kNodeVtable + 4 * 15, kFn + 0x800);
  auto& fwd = fake(kFn + 0x800, "NodeSlot15").pops(8).returns(0x15);
  // The 8 bytes are popped by the node's routine, so the forwarder must not pop them a second
  // time.
  EXPECT_EQ(call_this(RegisteredObject_ForwardToNodeSlot15, kObj, 7u, 8u), 8);
  EXPECT_EQ(c.g_eax, 0x15u);
  EXPECT_EQ(fwd.calls()[0].ecx, kNode);
  EXPECT_EQ(fwd.calls()[0].args[0], 7u);
  struct Case {
    GuestFn fn;
    uint32_t desc;
  } cases[] = {
      {RootObject_GetTypeDescriptor, guest_data::RootObject_TypeDescriptor},
      {RegisteredObject_GetTypeDescriptor, guest_data::RegisteredObject_TypeDescriptor},
      {RegisteredObject_GetTypeDescriptorB, guest_data::RegisteredObject_TypeDescriptorB},
      {PlainRegisteredObject_GetTypeDescriptor, guest_data::PlainRegisteredObject_TypeDescriptor},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
}

TEST_F(RegisteredObjectTest, CreatorsAllocateAndConstruct) {
  constexpr uint32_t kBlock = 0x560000;
  fake(guest_addr::EngineObject_Construct, "EngineCtor");
  fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  } cases[] = {
      {RegisteredObject_Create, 552, guest_data::RegisteredObject_vtable},
      {PlainRegisteredObject_Create, 552, guest_data::PlainRegisteredObject_vtable},
      {RootObject_Create, 8, guest_data::RootObject_vtable},
      {RegisteredObjectSceneEx_Create2, 388, guest_data::RegisteredObjectSceneEx_vtable},
  };
  for (const Case& k : cases) {
    // The first half of a pass lets allocation fail: the creator must return 0 rather than
    // construct at address 0.
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(alloc.calls()[0].args[1], 0u);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // Clears the vtable word left by the previous case, which used the same block.
    st32(kBlock, 0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
  }
}

TEST_F(RegisteredObjectTest, DestructorsAndDeletingDestructors) {
  // The fake stores the base vtable, so finding it at the end shows that the base destructor ran
  // after the derived part last set its own.
  fake(guest_addr::EngineObject_Destruct, "EngineDtor").does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx, guest_data::EngineObject_vtable); });
  auto& scene = fake(guest_addr::RegisteredObjectScene_Destruct, "SceneDtor");
  fake(guest_addr::MemFree, "MemFree");
  constexpr uint32_t kE1 = 0x550000;
  expect_deleting_dtor(RegisteredObject_DeletingDestructor, guest_addr::MemFree,
                       [&] {
                         place(kObj);
                         put_words(kE1, {0, 0, kObj + 532, 0x77});
                         // A single entry is head and tail at once. Rebuilding object and list
                         // together gives a destruction a full list to empty.
                         put_words(kObj + 532, {kE1, kE1, 1, 0});
                         return kObj;
                       },
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::EngineObject_vtable);
                         EXPECT_EQ(ld32(self + 532), 0u);
                         EXPECT_EQ(ld32(self + 540), 0u);
                         // The entry's list word is cleared too, not just the list head in the
                         // object.
                         EXPECT_EQ(ld32(kE1 + 8), 0u);
                         EXPECT_EQ(scene.calls().back().ecx, self + 96);
                       });
  expect_deleting_dtor(RootObject_DeletingDestructor, guest_addr::MemFree, kObj2,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::EngineObject_vtable);
                       });
  auto& spawned = fake(guest_addr::SpawnedObject_Destruct, "SpawnedDtor");
  expect_deleting_dtor(SpawnedObject_DeletingDestructor, guest_addr::MemFree, kObj2,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(spawned.calls().back().ecx, self); });
}

TEST_F(RegisteredObjectTest, FreeAllEmptiesAListOfHeapNodes) {
  constexpr uint32_t kList = 0x540000, kA = 0x550000, kB = 0x550100, kC = 0x550200;
  put_words(kA, {kB, 0, kList});
  put_words(kB, {kC, kA, kList});
  put_words(kC, {0, kB, kList});
  // Head, tail, count 3, and a fourth word that FreeAll must not touch.
  put_words(kList, {kA, kC, 3, 0x99});
  auto& mf = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(RegistryList_FreeAll, kList), 0);
  ASSERT_EQ(mf.calls().size(), 3u);
  // Nodes are freed from head to tail, so each next pointer has to be read before its node is
  // cleared.
  EXPECT_EQ(mf.calls()[0].args[0], kA);
  EXPECT_EQ(mf.calls()[2].args[0], kC);
  EXPECT_EQ(ld32(kList), 0u);
  EXPECT_EQ(ld32(kList + 4), 0u);
  EXPECT_EQ(ld32(kList + 8), 0u);
  EXPECT_EQ(ld32(kList + 12), 0x99u);
  // The OR is 0 just when all three words are. The fake MemFree changes nothing, so FreeAll itself
  // clears the nodes.
  for (uint32_t n : {kA, kB, kC}) EXPECT_EQ(ld32(n) | ld32(n + 4) | ld32(n + 8), 0u);
}

}  // namespace registered_object_test
