/*
 * Drives guest package references against a package laid out by hand in guest memory. A reference
 * is four words: package file, id, generation and cached entry address. SetUp links the file to
 * its data package and gives it generation 7; each test writes a reference with put_ref, calls a
 * function on it, then reads back EAX and the words. While the reference's generation equals the
 * file's, the cached entry is the answer; otherwise the id is searched again. The getters write a
 * found entry back into the reference, whereas the lookups leave it unchanged.
 */
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"

namespace package_ref_test {

constexpr uint32_t kRef = 0x3200000;
constexpr uint32_t kRef2 = 0x3200040;
constexpr uint32_t kFile = 0x3210000;  // the PackageFile
constexpr uint32_t kDp = 0x3300000;    // its DataPackage
constexpr uint32_t kEntries = 0x3302000;
constexpr uint32_t kKeyA = 0x0A000010;
constexpr uint32_t kKeyB = 0x0A000020;
constexpr uint32_t kKeyC = 0x0A000030;
// Lies between kKeyB and kKeyC, so putting it in place of kKeyB in {kKeyA, kKeyB} keeps the keys
// ascending.
constexpr uint32_t kMissing = 0x0A000025;

class PackageRefTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(kFile + PackageFile::kDataPackage, kDp);
    // A successful resolve copies this 7 into the reference; the other generations used below
    // count as stale against it.
    st32(kFile + PackageFile::kGeneration, 7);
  }
  void put_ref(uint32_t ref, uint32_t package, uint32_t id, uint32_t generation, uint32_t entry) {
    put_words(ref, {package, id, generation, entry});
  }
};

TEST_F(PackageRefTest, MaintenanceSetsFieldsAndMarksUnresolved) {
  put_ref(kRef2, kFile, kKeyB, 5, 0x1234);
  put_ref(kRef, 1, 2, 3, 4);
  // call_this yields the argument bytes the callee pops, here 4 for one word. The guest's own
  // result is read from c.g_eax.
  EXPECT_EQ(call_this(PackageRef_Init, kRef, kRef2), 4);
  EXPECT_EQ(ld32(kRef + PackageRef::kPackage), kFile);
  EXPECT_EQ(ld32(kRef + PackageRef::kId), kKeyB);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 4u);  // untouched

  // Unlike Init, Assign takes over the cache as well: generation 5 and entry 0x1234 come across
  // from kRef2.
  EXPECT_EQ(call_this(PackageRef_Assign, kRef, kRef2), 4);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 5u);
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0x1234u);

  EXPECT_EQ(call_this(PackageRef_SetPackage, kRef, 0x777u), 4);
  EXPECT_EQ(ld32(kRef + PackageRef::kPackage), 0x777u);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 0xFFFFFFFFu);
  // Puts an ordinary number back first, so the 0xFFFFFFFF checked below must come from SetId and
  // not from the SetPackage call before it.
  st32(kRef + PackageRef::kGeneration, 9);
  EXPECT_EQ(call_this(PackageRef_SetId, kRef, kKeyC), 4);
  EXPECT_EQ(ld32(kRef + PackageRef::kId), kKeyC);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 0xFFFFFFFFu);
  // Neither setter clears the entry word. Only the generation tells whether it may be used.
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0x1234u);
}

// Each caching getter resolves into its own table with its own entry size.
struct GetterCase {
  GuestFn get;
  uint32_t table;
  uint32_t size;
};

TEST_F(PackageRefTest, CachingGettersResolveIntoTheirTable) {
  const GetterCase cases[] = {
      {PackageRef_Get100, DataPackage::kTable100, 20}, {PackageRef_Get108, DataPackage::kTable108, 32},
      {PackageRef_Get116, DataPackage::kTable116, 28}, {PackageRef_Get124, DataPackage::kTable124, 16},
      {PackageRef_Get156, DataPackage::kTable156, 16}, {PackageRef_Get164, DataPackage::kTable164, 16},
  };
  for (const GetterCase& k : cases) {
    // kKeyC is the third row, so the answer is kEntries + 2 * size: for 20-byte entries 0x3302000
    // + 40 = 0x3302028.
    put_table(kDp, k.table, kEntries, k.size, {kKeyA, kKeyB, kKeyC});
    put_ref(kRef, kFile, kKeyC, 0xFFFFFFFFu, 0);
    EXPECT_EQ(call_this(k.get, kRef), 0);
    EXPECT_EQ(c.g_eax, kEntries + 2 * k.size) << k.table;
    EXPECT_EQ(ld32(kRef + PackageRef::kEntry), kEntries + 2 * k.size);
    EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 7u);
    // The table changes under a cached reference: the cache answers until the generation moves.
    put_table(kDp, k.table, kEntries, k.size, {kKeyC});
    // kKeyC is now the first row, so a new search would give kEntries. Still getting the third
    // row's address shows that the table was not searched.
    call_this(k.get, kRef);
    EXPECT_EQ(c.g_eax, kEntries + 2 * k.size);
    st32(kFile + PackageFile::kGeneration, 8);
    call_this(k.get, kRef);
    EXPECT_EQ(c.g_eax, kEntries);
    EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 8u);
    // Puts back generation 7 and clears both descriptor words, so the next getter finds only its
    // own table filled and cannot pass by reading this one.
    st32(kFile + PackageFile::kGeneration, 7);
    st32(kDp + k.table, 0);
    st32(kDp + k.table + 4, 0);
  }
}

TEST_F(PackageRefTest, GetterWithoutPackageClearsTheCache) {
  // The reference carries generation 7, the same as the fixture's file, but without a file there
  // is nothing to compare it with: the entry is cleared and the generation stays.
  put_ref(kRef, 0, kKeyA, 7, 0x5555);
  call_this(PackageRef_Get108, kRef);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0u);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 7u);
}

TEST_F(PackageRefTest, MissIsNotCachedAndIsRetried) {
  put_table(kDp, DataPackage::kTable108, kEntries, 32, {kKeyA, kKeyB});
  put_ref(kRef, kFile, kMissing, 3, 0x5555);
  call_this(PackageRef_Get108, kRef);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0u);
  // Keeping the stale 3 is what makes the retry work. Had the miss stored 7, the next get would
  // answer the cached 0 although the row now exists.
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 3u);
  // The entry appears without a new generation: the next get finds it.
  put_table(kDp, DataPackage::kTable108, kEntries, 32, {kKeyA, kMissing});
  call_this(PackageRef_Get108, kRef);
  EXPECT_EQ(c.g_eax, kEntries + 32);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 7u);
}

TEST_F(PackageRefTest, UnloadedPackageResolvesToZeroAndKeepsTrying) {
  st32(kFile + PackageFile::kDataPackage, 0);
  put_ref(kRef, kFile, kKeyA, 2, 0x5555);
  // The file and a generation are passed as two argument words, hence 8 bytes popped. Without a
  // data package the 7 is not stored, so the reference keeps 2 and stays stale.
  EXPECT_EQ(call_this(PackageRef_Resolve100, kRef, kFile, 7u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0u);
  EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 2u);
  EXPECT_EQ(call_this(PackageRef_Resolve100, kRef, 0u, 7u), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

// A package never fixed up has generation -1, the value of an unresolved reference: the cached
// word answers unchanged.
TEST_F(PackageRefTest, FreshPackageGenerationMatchesAnUnresolvedReference) {
  st32(kFile + PackageFile::kGeneration, 0xFFFFFFFFu);
  put_table(kDp, DataPackage::kTable124, kEntries, 16, {kKeyA});
  put_ref(kRef2, kFile, kKeyA, 0, 0);
  // Init copies only the package and the id and sets the generation to 0xFFFFFFFF, so this 0x4444
  // survives in the entry word. A real search would have answered kEntries, where kKeyA lies.
  put_ref(kRef, 0, 0, 0, 0x4444);
  call_this(PackageRef_Init, kRef, kRef2);
  call_this(PackageRef_Get124, kRef);
  EXPECT_EQ(c.g_eax, 0x4444u);
}

// The lookups ask their finder on the DataPackage each time and write nothing.
struct LookupCase {
  GuestFn lookup;
  uint32_t finder;
};

TEST_F(PackageRefTest, LookupsAskTheirFinderAndStoreNothing) {
  const LookupCase cases[] = {
      {PackageRef_Lookup100, guest_addr::DataTable20_FindEntry},
      {PackageRef_Lookup108, guest_addr::DataPackage_FindEntry32},
      {PackageRef_Lookup116, guest_addr::DataPackage_FindEntry28},
      {PackageRef_Lookup124, guest_addr::PackageRoot_FindEntry},
      {PackageRef_GetByClass, guest_addr::DataPackage_FindEntryById},
  };
  for (const LookupCase& k : cases) {
    // The finder takes the data package in ECX and the id as its one stack word. The value 0x9990
    // differs from the cached 0x1111, so the answer shows which path was taken.
    auto& finder = fake(k.finder, "Finder").pops(4).returns(0x9990);
    put_ref(kRef, kFile, kKeyB, 6, 0x1111);
    EXPECT_EQ(call_this(k.lookup, kRef), 0);
    EXPECT_EQ(c.g_eax, 0x9990u);
    ASSERT_EQ(finder.count(), 1u);
    EXPECT_EQ(finder.call(0).ecx, kDp);
    EXPECT_EQ(finder.call(0).args[0], kKeyB);
    EXPECT_EQ(ld32(kRef + PackageRef::kEntry), 0x1111u);
    // With generation 6 kept, a further lookup would ask the finder again; the result 0x9990 is
    // not remembered.
    EXPECT_EQ(ld32(kRef + PackageRef::kGeneration), 6u);
    // Generation current: the cached word, no finder.
    st32(kRef + PackageRef::kGeneration, 7);
    call_this(k.lookup, kRef);
    EXPECT_EQ(c.g_eax, 0x1111u);
    EXPECT_EQ(finder.count(), 1u);
    // No package, or not loaded: 0 without the finder.
    put_ref(kRef, 0, kKeyB, 6, 0x1111);
    call_this(k.lookup, kRef);
    EXPECT_EQ(c.g_eax, 0u);
    st32(kFile + PackageFile::kDataPackage, 0);
    put_ref(kRef, kFile, kKeyB, 6, 0x1111);
    call_this(k.lookup, kRef);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(finder.count(), 1u);
    // Loads the package again for the next case, whose first lookup must reach its finder.
    st32(kFile + PackageFile::kDataPackage, kDp);
  }
}

}  // namespace package_ref_test
