/*
 * Exercises the asset manager's object registry on hand-made objects in guest memory. place() lays
 * out an object and register_all() appends it through the real AddObject, after which the tests
 * read the links directly or call the finders, removal and destruction. The lists are intrusive:
 * their heads, tails and neighbours are addresses of links inside objects (+28 for category 0),
 * and a link's owner word leads back to the object. Calls into the rest of the engine are replaced
 * by fakes. The last two tests leave the lists aside and cover the package lookup at a point and
 * the node section of a package.
 */
#include "title/game/object_core/object_registry.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace object_registry_test {

constexpr uint32_t kMgr = 0x580000;     // an AssetManager of the test
constexpr uint32_t kObjBase = 0x500000;  // objects at 0x500000 + 0x400 i
constexpr uint32_t kPairs = 0x590000;    // key pairs, 8 bytes each
constexpr uint32_t kFn = 0x700000;
constexpr uint32_t kAny41 = 0x41000001u;
constexpr uint32_t kAny42 = 0x42000001u;

// Objects stand 0x400 (1024) bytes apart, more than the 552 bytes place() clears, so laying one
// out does not disturb its neighbour.
uint32_t obj(uint32_t i) { return kObjBase + 0x400 * i; }
// The header of category 0: head at +0, tail at +4, count at +8.
uint32_t list0() { return kMgr + 180; }

class ObjectRegistryTest : public GuestTest {
 protected:
  // Must run before registration, because it zeroes the links. It also zeroes the scene word at
  // +4, so AddObject makes no scene call unless a test sets that word afterwards.
  void place(uint32_t o, uint32_t serial, uint32_t pair = 0) {
    for (uint32_t off = 0; off < 552; off += 4) st32(o + off, 0);
    // Four 16-byte links start at +28, each with its owner in the last word. Appending and
    // unlinking never write that word, yet the finders return it, so it has to be set here.
    for (uint32_t n = 0; n < 4; ++n) st32(o + 28 + 16 * n + 12, o);
    st32(o + 8, serial);
    st32(o + 12, pair);
  }
  // Puts objects on category 0 of the test manager in order, as registration would.
  void register_all(std::initializer_list<uint32_t> objects) {
    // With the flag call faked, registration touches category 0 alone and the other lists stay
    // empty.
    fake(guest_addr::RegisteredObject_SetFlagBit, "SetFlagBit").pops(4);
    for (uint32_t o : objects) call_this(AssetManager_AddObject, kMgr, o);
  }
};

TEST_F(ObjectRegistryTest, ConstructClearsTheGameSide) {
  // A non-zero fill, so the zeros expected below must have been written by the constructor.
  for (uint32_t off = 0; off < 228; off += 4) st32(kMgr + off, 0xA5A5A5A5u);
  auto& base = fake(guest_addr::AssetManager_BaseCtor, "BaseCtor").pops(8);
  EXPECT_EQ(call_this(AssetManager_Construct, kMgr, 3u, 0u), 8);
  EXPECT_EQ(c.g_eax, kMgr);
  EXPECT_EQ(base.calls()[0].args[0], 3u);
  EXPECT_EQ(base.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kMgr), guest_data::GameAssetManager_vtable);
  // The game side runs from +152 to the end of the three category lists, 180 + 3 * 16 = 228. Its
  // words are cleared except the stamp at +176, which starts as -1 for none.
  for (uint32_t off = 152; off < 228; off += 4) {
    EXPECT_EQ(ld32(kMgr + off), off == 176 ? 0xFFFFFFFFu : 0u) << off;
  }
  auto& dtor = fake(guest_addr::AssetManager_BaseDtor, "BaseDtor");
  EXPECT_EQ(call_this(AssetManager_Destruct, kMgr), 0);
  // The destructor jumps on into the base destructor, which must still receive the manager in ECX.
  EXPECT_EQ(dtor.calls()[0].ecx, kMgr);
  EXPECT_EQ(ld32(kMgr), guest_data::GameAssetManagerDtor_vtable);
  fake(guest_addr::MemFree, "MemFree");
  // The callback finds the destructor's vtable in the object, which shows that the destructor ran
  // on it.
  expect_deleting_dtor(AssetManager_DeletingDestructor, guest_addr::MemFree, kMgr,
                       [](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::GameAssetManagerDtor_vtable);
                       });
}

TEST_F(ObjectRegistryTest, AddAppendsSetsBitThreeAndRegistersTheSceneObject) {
  place(obj(0), 1);
  place(obj(1), 2);
  constexpr uint32_t kScene = 0x5A0000;
  // Only the second object has a scene object, so two registrations give two flag calls but one
  // scene call. The scene's word +384 is its order and arrives as the last argument.
  st32(obj(1) + 4, kScene);
  st32(kScene + 384, 3);
  auto& bit = fake(guest_addr::RegisteredObject_SetFlagBit, "SetFlagBit").pops(4);
  auto& scene = fake(guest_addr::AssetManager_AddSceneObject, "AddScene").pops(12);
  EXPECT_EQ(call_this(AssetManager_AddObject, kMgr, obj(0)), 4);
  EXPECT_EQ(call_this(AssetManager_AddObject, kMgr, obj(1)), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetFlagBit", "SetFlagBit", "AddScene"}));
  EXPECT_EQ(bit.calls()[0].ecx, obj(0));
  EXPECT_EQ(bit.calls()[0].args[0], 3u);
  EXPECT_EQ(scene.calls()[0].ecx, kMgr);
  EXPECT_EQ(scene.calls()[0].args[0], kScene);
  EXPECT_EQ(scene.calls()[0].args[1], 0u);
  EXPECT_EQ(scene.calls()[0].args[2], 3u);
  // The head is the first object's link, not the object itself. New links go to the tail, so list
  // order is registration order.
  EXPECT_EQ(ld32(list0()), obj(0) + 28);
  EXPECT_EQ(ld32(list0() + 4), obj(1) + 28);
  EXPECT_EQ(ld32(list0() + 8), 2u);
  EXPECT_EQ(ld32(obj(0) + 28), obj(1) + 28);
  // +32 is the previous link and +36 the list the link stands on; the latter is what removal looks
  // at.
  EXPECT_EQ(ld32(obj(1) + 32), obj(0) + 28);
  EXPECT_EQ(ld32(obj(1) + 36), list0());
}

TEST_F(ObjectRegistryTest, RemoveUnlinksFromAnywhere) {
  for (uint32_t i = 0; i < 3; ++i) place(obj(i), i + 1);
  register_all({obj(0), obj(1), obj(2)});
  auto& flags = fake(guest_addr::RegisteredObject_SetFlags, "SetFlags").pops(4);
  // The middle object goes first, so both neighbours have to close over it.
  EXPECT_EQ(call_this(AssetManager_RemoveObject, kMgr, obj(1)), 4);
  EXPECT_EQ(flags.calls()[0].ecx, obj(1));
  EXPECT_EQ(flags.calls()[0].args[0], 0u);
  EXPECT_EQ(ld32(obj(0) + 28), obj(2) + 28);
  EXPECT_EQ(ld32(obj(2) + 32), obj(0) + 28);
  EXPECT_EQ(ld32(list0() + 8), 2u);
  // The three link words are cleared but the owner word is kept. The cleared list word is what
  // makes a second removal skip the unlink, so the count cannot drop twice.
  for (uint32_t w = 0; w < 12; w += 4) EXPECT_EQ(ld32(obj(1) + 28 + w), 0u);
  // A second removal changes no list.
  call_this(AssetManager_RemoveObject, kMgr, obj(1));
  EXPECT_EQ(ld32(list0() + 8), 2u);
  // Removing the first object makes the list header stand in for the missing previous link, so its
  // head moves to the last object. Removing that one uses the header on both sides and leaves head
  // and tail at 0.
  call_this(AssetManager_RemoveObject, kMgr, obj(0));
  call_this(AssetManager_RemoveObject, kMgr, obj(2));
  EXPECT_EQ(ld32(list0()), 0u);
  EXPECT_EQ(ld32(list0() + 4), 0u);
  EXPECT_EQ(ld32(list0() + 8), 0u);
}

TEST_F(ObjectRegistryTest, DestroyAllDestroysFromTheHeadUntilEmpty) {
  for (uint32_t i = 0; i < 3; ++i) place(obj(i), i + 1);
  register_all({obj(0), obj(1), obj(2)});
  // The fake has to unlink the object as the loop expects of a destroy: the loop reads the head
  // again after each call and would not end if the same object stayed there.
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy").does(
      [](GuestContext& g, const FakeCall&) {
        registry_link_unlink(g.g_ecx + 28);
      });
  EXPECT_EQ(call_this(AssetManager_DestroyAllObjects, kMgr), 0);
  ASSERT_EQ(destroy.calls().size(), 3u);
  // The order of destruction is the order of registration, since the head is taken each time.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(destroy.calls()[i].ecx, obj(i));
}

TEST_F(ObjectRegistryTest, FindByIdTakesTheFirstRegistered) {
  place(obj(0), 7);
  place(obj(1), 9);
  place(obj(2), 9);
  register_all({obj(0), obj(1), obj(2)});
  // Two objects share serial 9 and the earlier one wins. Category 1 is empty, so the same serial
  // finds nothing there.
  struct Case {
    uint32_t id, category, result;
  } cases[] = {{9, 0, obj(1)}, {7, 0, obj(0)}, {5, 0, 0}, {9, 1, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(AssetManager_FindObjectById, kMgr, k.id, k.category), 8);
    EXPECT_EQ(c.g_eax, k.result) << k.id;
  }
}

TEST_F(ObjectRegistryTest, FindOfClassWalksTheDescriptorChains) {
  // Descriptors: root <- mid <- leaf; other stands alone.
  constexpr uint32_t kRoot = 0x5B0000, kMid = 0x5B0010, kLeaf = 0x5B0020, kOther = 0x5B0030;
  // The first word of a descriptor points to its parent, which gives leaf, mid, root.
  put_words(kMid, {kRoot});
  put_words(kLeaf, {kMid});
  for (uint32_t i = 0; i < 3; ++i) {
    place(obj(i), i + 1);
    // Each object gets a vtable of its own, whose slot 0 leads to a fake returning that object's
    // descriptor in EAX.
    st32(obj(i), 0x5C0000 + 0x100 * i);
    st32(0x5C0000 + 0x100 * i, kFn + 0x10 * i);
  }
  fake(kFn, "Other").returns(kOther);
  fake(kFn + 0x10, "Leaf").returns(kLeaf);
  fake(kFn + 0x20, "Mid").returns(kMid);
  // Empty list: no virtual call.
  EXPECT_EQ(call_this(AssetManager_FindObjectOfClass, kMgr, kRoot, 0u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // Checked before anything is registered, because registration itself logs flag calls.
  EXPECT_TRUE(call_log().empty());
  register_all({obj(0), obj(1), obj(2)});
  // `after` itself is excluded: a search for mid behind object 1, itself a leaf below mid, gives
  // object 2. A search for leaf from there gives 0, since mid is an ancestor of leaf and not a
  // descendant.
  struct Case {
    uint32_t want, after, result;
  } cases[] = {
      {kRoot, 0, obj(1)}, {kMid, obj(1), obj(2)}, {kLeaf, 0, obj(1)},
      {kLeaf, obj(1), 0}, {kOther, 0, obj(0)},    {kRoot, obj(2), 0},
  };
  for (const Case& k : cases) {
    call_this(AssetManager_FindObjectOfClass, kMgr, k.want, k.after, 0u);
    EXPECT_EQ(c.g_eax, k.result) << k.want << " after " << k.after;
  }
}

TEST_F(ObjectRegistryTest, FindByKeysWithWildcards) {
  constexpr uint32_t kA = 0x41000005u, kB = 0x42000007u, kC = 0x42000009u;
  // A pair is eight bytes, the 0x41 key and then the 0x42 key. Object 0 has no pair and must be
  // passed over without its keys being read.
  put_words(kPairs, {kA, kB});           // object 1
  put_words(kPairs + 8, {kA, kC});       // object 2
  put_words(kPairs + 16, {kAny41, kC});  // object 3
  place(obj(0), 1);                      // no key pair
  place(obj(1), 2, kPairs);
  place(obj(2), 3, kPairs + 8);
  place(obj(3), 4, kPairs + 16);
  register_all({obj(0), obj(1), obj(2), obj(3)});
  // For {any, kC}, object 1 fails because it stores kB, and object 2 matches by its second key.
  // For {any, any}, the wildcard in the second place asks for an equal first key, which only
  // object 3 stores. In the last case kB matches object 1, but 0x41000077 is neither the stored
  // key nor the wildcard, so nothing is found.
  struct Case {
    uint32_t key41, key42, after, result;
  } cases[] = {
      {kA, kB, 0, obj(1)},
      {kA, kC, 0, obj(2)},
      {kA, kAny42, 0, obj(1)},
      {kA, kAny42, obj(1), obj(2)},
      {kAny41, kC, 0, obj(2)},
      {kAny41, kB, 0, obj(1)},
      {kAny41, kAny42, 0, obj(3)},  // only a stored wildcard matches both wildcards
      {kA, kB, obj(3), 0},          // behind the last object
      {0x41000077u, kB, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(AssetManager_FindObjectByKeys, kMgr, k.key41, k.key42, k.after, 0u), 16);
    EXPECT_EQ(c.g_eax, k.result) << std::hex << k.key41 << " " << k.key42;
  }
}

TEST_F(ObjectRegistryTest, SmallObjectAtPoint) {
  constexpr uint32_t kPoint = 0x5D0000, kPackage = 0x5E0000;
  // The registry is a table of words, so index 2 reads the entry at +8, 0x600300.
  put_words(guest_data::SmallObjectRegistry, {0x600100, 0x600200, 0x600300});
  struct Case {
    // The first case pairs no package with index 0, which would give 0x600100 if it were used; a
    // result of 0 shows the lookup was skipped. Index 0xFFFFFFFF is read as -1, for not found.
    uint32_t package, index, result;
  } cases[] = {{0, 0, 0}, {kPackage, 2, 0x600300}, {kPackage, 0xFFFFFFFFu, 0}};
  for (const Case& k : cases) {
    auto& at = fake(guest_addr::AssetManager_PackageAtPoint, "AtPoint").pops(4).returns(k.package);
    auto& find = fake(guest_addr::FindSmallObjectIndexByPackage, "Find").pops(4).returns(k.index);
    EXPECT_EQ(call_this(AssetManager_SmallObjectAtPoint, kMgr, kPoint), 4);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(at.calls()[0].ecx, kMgr);
    EXPECT_EQ(at.calls()[0].args[0], kPoint);
    if (k.package == 0) {
      EXPECT_TRUE(find.calls().empty());
    } else {
      EXPECT_EQ(find.calls()[0].ecx, guest_data::SmallObjectRegistry);
      EXPECT_EQ(find.calls()[0].args[0], kPackage);
    }
  }
}

TEST_F(ObjectRegistryTest, NodeSectionCountAndWalk) {
  constexpr uint32_t kRes = 0x5F0000, kData = 0x5F1000, kSection = 0x5F2000, kTable = 0x5F3000;
  fake(guest_addr::ResourceObj_GetObject132, "Data").returns(kData);
  // No node section.
  EXPECT_EQ(call_this(PackageResource_NodeEntryCount, kRes), 0);
  // The data's word at +88 is still 0 here, which stands for no node section rather than an offset
  // to itself.
  EXPECT_EQ(c.g_eax, 0u);
  auto& cb = fake(kFn, "Callback");
  EXPECT_EQ(call_this(PackageResource_ForEachNodeEntry, kRes, kFn), 4);
  EXPECT_TRUE(cb.calls().empty());
  // Three entries; the second has no target.
  st32(kData + 88, kSection - (kData + 88));
  // A self-relative offset counts from the address of the word that holds it, so the table's
  // offset is taken from kSection + 4 and not from kSection.
  put_words(kSection, {3, kTable - (kSection + 4)});
  // Entries are eight bytes, so the third starts at +16 and its offset 0x40 leads to kTable +
  // 0x50. The zero in the second entry means it has no node record.
  put_words(kTable, {0x100, 0, 0, 0, 0x40, 0});
  EXPECT_EQ(call_this(PackageResource_NodeEntryCount, kRes), 0);
  EXPECT_EQ(c.g_eax, 3u);
  // A non-zero EAX beforehand, so the 0 expected after the walk must come from the function.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(PackageResource_ForEachNodeEntry, kRes, kFn), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(cb.calls().size(), 3u);
  EXPECT_EQ(cb.calls()[0].args[0], kTable + 0x100);
  // An entry without a record still gets its call, with 0 as the argument, so a callback has to
  // accept 0.
  EXPECT_EQ(cb.calls()[1].args[0], 0u);
  EXPECT_EQ(cb.calls()[2].args[0], kTable + 16 + 0x40);
  // A count of 0 or less calls nothing.
  st32(kSection, 0xFFFFFFFFu);
  // The count is compared as a signed number: 0xFFFFFFFF is -1, and the loop ends before its first
  // entry. The three calls counted below are those of the earlier walk.
  call_this(PackageResource_ForEachNodeEntry, kRes, kFn);
  EXPECT_EQ(cb.calls().size(), 3u);
}

}  // namespace object_registry_test
