/*
 * Drives the handle calls (Assign, Bind, Release) and the two table lookups on simulated guest
 * memory, with the reference manager and the table searches replaced by fakes that record their
 * calls. SetUp builds one package file, its loaded data with one entry per table, and an empty
 * handle. Assign stores the pair and acquires the package, Bind resolves the item once the file
 * points to its data, and Release gives back what is held. The tests compare the handle's three
 * words, the answer in eax and the order of the logged calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_scene_setters.h"

namespace resource_handle_test {

constexpr uint32_t kMgr = guest_data::AssetRefManager;
constexpr uint32_t kHandle = 0x500000;
constexpr uint32_t kFile = 0x510000;    // PackageFile
constexpr uint32_t kData = 0x520000;    // its loaded data
constexpr uint32_t kEntry = 0x530000;   // the package's reference entry
constexpr uint32_t kKey = 0x01000007, kKey2 = 0x01000008;
constexpr uint32_t kRes5 = 0x05000003, kRes6 = 0x06000004;

class ResourceHandleTest : public GuestTest {
 protected:
  // Kept so that a test can read the recorded calls and change an answer midway, as when an item
  // becomes ready.
  FakeGuestFunction *acquire_ = nullptr, *release_pkg_ = nullptr, *acquire_item_ = nullptr,
                    *release_item_ = nullptr, *get_item_ = nullptr, *find_ = nullptr,
                    *by_record_ = nullptr, *id_find_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    // The pops count is the bytes of stack arguments the callee removes: 4 for a package key
    // alone, 8 for a key with an item.
    acquire_ = &fake(guest_addr::AssetRefManager_AcquirePackage, "AcquirePackage").pops(4);
    release_pkg_ = &fake(guest_addr::AssetRefManager_ReleasePackage, "ReleasePackage").pops(4);
    acquire_item_ = &fake(guest_addr::AssetRefManager_AcquireItem, "AcquireItem").pops(8);
    release_item_ = &fake(guest_addr::AssetRefManager_ReleaseItem, "ReleaseItem").pops(8);
    get_item_ = &fake(guest_addr::AssetRefManager_GetItem, "GetItem").pops(8).returns(0);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    by_record_ = &fake(guest_addr::AssetRefManager_FindPackageEntryByRecord, "ByRecord")
                      .pops(4)
                      .returns(kEntry);
    // IdTable_Find(id, table, size): index 2 for the IDs of the test, -1 otherwise.
    id_find_ = &fake(guest_addr::IdTable_Find, "IdTable_Find").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = (k.args[0] == kRes5 || k.args[0] == kRes6) ? 2u : 0xFFFFFFFFu;
    });
    // The handle must start empty: a key other than -1 here would make the first Assign release a
    // package nobody acquired.
    put_words(kHandle, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    // Tables: +132 entries at +132 + 4 + 0x100, +196 entries at +196 + 4 + 0x200.
    st32(kData + 132 + 4, 0x100);
    st32(kData + 196 + 4, 0x200);
    // The word at table + 4 is an offset from its own address, so the entries start at 136 +
    // 0x100. Index 2 adds 2 x 16, and the item key lies 4 bytes into the entry.
    st16(kData + 136 + 0x100 + 2 * 16 + 4, 0x8009);  // item key 9 (bit 15 masked off)
    st16(kData + 200 + 0x200 + 2 * 28 + 4, 0x0000);  // no item
  }
  // Runs Bind, which takes no stack arguments and so pops 0 bytes, and returns its answer: 0 to
  // try again later, 1 when nothing is left to wait for.
  uint32_t bind() {
    EXPECT_EQ(call_this(ResourceHandle_Bind, kHandle), 0);
    return c.g_eax;
  }
};

TEST_F(ResourceHandleTest, TableLookupsAddTheEntryBase) {
  EXPECT_EQ(call_this(PackageData_FindEntry132, kData, kRes5), 4);
  EXPECT_EQ(c.g_eax, kData + 136 + 0x100 + 32);
  EXPECT_EQ(id_find_->call(0).args[1], kData + 132);
  EXPECT_EQ(id_find_->call(0).args[2], 16u);
  EXPECT_EQ(call_this(PackageData_FindEntry196, kData, kRes6), 4);
  EXPECT_EQ(c.g_eax, kData + 200 + 0x200 + 56);
  EXPECT_EQ(id_find_->call(1).args[2], 28u);
  // An ID the table lacks gives index -1, which must become a null entry and not the address one
  // entry before the base.
  EXPECT_EQ(call_this(PackageData_FindEntry132, kData, 0x05000099u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // A zero offset counts as a null base, not as the address of the offset word. The index is still
  // added, so a found ID gives 2 x 16 = 32 and not null.
  st32(kData + 136, 0);  // a table without entries: i x size
  EXPECT_EQ(call_this(PackageData_FindEntry132, kData, kRes5), 4);
  EXPECT_EQ(c.g_eax, 32u);
}

TEST_F(ResourceHandleTest, AssignAcquiresThePackageOnce) {
  EXPECT_EQ(call_this(ResourceHandle_Assign, kHandle, kKey, kRes5), 8);
  EXPECT_EQ(ld32(kHandle), kKey);
  EXPECT_EQ(ld32(kHandle + 4), kRes5);
  EXPECT_EQ(ld32(kHandle + 8), 0xFFFFFFFFu);
  ASSERT_EQ(acquire_->count(), 1u);
  EXPECT_EQ(acquire_->call(0).ecx, kMgr);
  EXPECT_EQ(acquire_->call(0).args[0], kKey);
  // Assigning the pair already held makes no manager call, so repeated assignment does not pile up
  // references.
  EXPECT_EQ(call_this(ResourceHandle_Assign, kHandle, kKey, kRes5), 8);
  EXPECT_EQ(acquire_->count(), 1u);
  EXPECT_EQ(release_pkg_->count(), 0u);
}

// Only the pair held, key and ID both, is left alone: a new key with the same ID, or the same key
// with a new ID, gives back the package (and the item) and acquires the package of the new key.
TEST_F(ResourceHandleTest, AssignChangingOnlyTheKeyOrOnlyTheIdTakesTheNewPair) {
  struct Case {
    uint32_t key, id;
  } cases[] = {{kKey2, kRes5}, {kKey, kRes6}};
  for (const Case& k : cases) {
    // Written by hand as a resolved handle holding item 9, so that Assign has both an item and a
    // package to give back.
    put_words(kHandle, {kKey, kRes5, 9});
    clear_calls();
    EXPECT_EQ(call_this(ResourceHandle_Assign, kHandle, k.key, k.id), 8);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseItem", "ReleasePackage", "AcquirePackage"}))
        << std::hex << k.key << " " << k.id;
    EXPECT_EQ(release_pkg_->call(0).args[0], kKey);
    EXPECT_EQ(acquire_->call(0).args[0], k.key);
    // The item word returns to -1; a stale 9 would make the next Bind ask about the old resource's
    // item.
    EXPECT_EQ(words_at(kHandle, 3), (std::vector<uint32_t>{k.key, k.id, 0xFFFFFFFFu}));
  }
}

TEST_F(ResourceHandleTest, BindWaitsForThePackageThenResolvesTheItem) {
  call_this(ResourceHandle_Assign, kHandle, kKey, kRes5);
  // Cleared first, so that the 1 read after the bind is known to be Bind's own write.
  st32(kEntry + 100, 0);
  EXPECT_EQ(bind(), 0u);  // not loaded yet
  EXPECT_EQ(ld32(kEntry + 100), 1u);
  EXPECT_EQ(ld32(kHandle + 8), 0xFFFFFFFFu);
  // Storing the data pointer at file + 36 is what makes the package count as loaded.
  st32(kFile + 36, kData);
  get_item_->returns(1);
  EXPECT_EQ(bind(), 1u);
  // The stored 0x8009 masked with 0x7FFF leaves 9, the key the item is acquired under.
  EXPECT_EQ(ld32(kHandle + 8), 9u);
  ASSERT_EQ(acquire_item_->count(), 1u);
  EXPECT_EQ(acquire_item_->call(0).args[0], kKey);
  EXPECT_EQ(acquire_item_->call(0).args[1], 9u);
  get_item_->returns(0);
  EXPECT_EQ(bind(), 0u);  // the item's readiness from now on
  EXPECT_EQ(acquire_item_->count(), 1u);
  // One query came from the bind that resolved the item and one from the bind after it; the bind
  // that found no data asked nothing.
  EXPECT_EQ(get_item_->count(), 2u);
}

// The class 0x06 entry carries item key 0. That is a finished result: Bind answers 1 and acquires
// no item, and Release later skips the item because its word is not above 0.
TEST_F(ResourceHandleTest, ResourceWithoutItemAnswersOneAndHoldsOnlyThePackage) {
  call_this(ResourceHandle_Assign, kHandle, kKey, kRes6);
  st32(kFile + 36, kData);
  EXPECT_EQ(bind(), 1u);
  EXPECT_EQ(ld32(kHandle + 8), 0u);
  EXPECT_EQ(acquire_item_->count(), 0u);
  EXPECT_EQ(call_this(ResourceHandle_Release, kHandle), 0);
  EXPECT_EQ(release_item_->count(), 0u);
  ASSERT_EQ(release_pkg_->count(), 1u);
  EXPECT_EQ(release_pkg_->call(0).args[0], kKey);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kHandle + 4 * i), 0xFFFFFFFFu);
}

// Answer 1 does not prove that an item is held. An ID missing from the table and a key without a
// package file both give 1 with the item word still -1, so a caller that needs the item must look
// at that word.
TEST_F(ResourceHandleTest, UnknownResourcesAndKeysAnswerOneUnresolved) {
  call_this(ResourceHandle_Assign, kHandle, kKey, 0x05000099u);
  st32(kFile + 36, kData);
  EXPECT_EQ(bind(), 1u);
  EXPECT_EQ(ld32(kHandle + 8), 0xFFFFFFFFu);
  find_->returns(0);
  EXPECT_EQ(bind(), 1u);
  EXPECT_EQ(by_record_->count(), 1u);  // only the first bind found a PackageFile
  // An empty handle answers 0 and asks nothing.
  put_words(kHandle, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  EXPECT_EQ(bind(), 0u);
  EXPECT_EQ(find_->count(), 4u);  // two per bind of a handle that is not empty
}

TEST_F(ResourceHandleTest, ReassigningAResolvedHandleGivesEverythingBackFirst) {
  call_this(ResourceHandle_Assign, kHandle, kKey, kRes5);
  st32(kFile + 36, kData);
  bind();
  clear_calls();
  EXPECT_EQ(call_this(ResourceHandle_Assign, kHandle, kKey2, kRes6), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseItem", "ReleasePackage", "AcquirePackage"}));
  EXPECT_EQ(release_item_->call(0).args[0], kKey);
  // The release needs the old key and item 9, so both must be used before the new pair overwrites
  // them.
  EXPECT_EQ(release_item_->call(0).args[1], 9u);
  EXPECT_EQ(acquire_->call(0).args[0], kKey2);
  EXPECT_EQ(ld32(kHandle + 8), 0xFFFFFFFFu);
}

TEST_F(ResourceHandleTest, ReleaseOfAnEmptyHandleOnlyWritesMinusOne) {
  // The key alone decides that a handle is empty. Item word 7 would otherwise look like a held
  // item and be released.
  put_words(kHandle, {0xFFFFFFFFu, 5, 7});
  EXPECT_EQ(call_this(ResourceHandle_Release, kHandle), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kHandle + 4), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kHandle + 8), 0xFFFFFFFFu);
}

// Assign stores an ID of class 0x07, but Bind knows a table only for classes 0x05 and 0x06 and
// stops. The death check runs the bind in a child process, so the test itself goes on.
TEST_F(ResourceHandleTest, ResourceOfAnotherClassStops) {
  call_this(ResourceHandle_Assign, kHandle, kKey, 0x07000001u);
  st32(kFile + 36, kData);
  EXPECT_DEATH(bind(), "another class");
}

}  // namespace resource_handle_test
