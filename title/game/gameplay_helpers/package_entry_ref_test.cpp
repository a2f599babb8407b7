/*
 * Checks creation, bounded reads and both binds of a package entry reference against a small table
 * and package laid out in guest memory, with the heap and the lookup routines faked. SetUp leaves
 * the reference unbound, so the read tests store the table address in its second word themselves.
 * The bind tests first store an old table address there, which separates a bind that writes 0 from
 * one that changes nothing.
 */
#include "title/game/gameplay_helpers/package_entry_ref.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace package_entry_ref_test {

constexpr uint32_t kRef = 0x500000;
constexpr uint32_t kTable = 0x510000;
// Serves only as a recognisable pointer value; nothing is laid out at this address.
constexpr uint32_t kOldTable = 0x518000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x530000;
constexpr uint32_t kBlock = 0x540000;
constexpr uint32_t kId = 0x05000012;

class PackageEntryRefTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_words(kRef, {guest_data::PackageEntryRef_vtable, 0, 0xFFFFFFFFu});
    // A count of 3, then three slots. The reads under test look only at the count, since the
    // routines that would follow the slots are faked.
    put_words(kTable, {3, 0x20, 0, 0x40});
    // A non-zero root is what makes the package count as loaded for the binds.
    st32(kPackage + PackageFile::kDataPackage, kRoot);
  }
};

TEST_F(PackageEntryRefTest, NewMakesAnUnboundReference) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  EXPECT_EQ(call_std(PackageEntryRef_New), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  ASSERT_EQ(alloc.calls().size(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 12u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kBlock), guest_data::PackageEntryRef_vtable);
  EXPECT_EQ(ld32(kBlock + 4), 0u);
  EXPECT_EQ(ld32(kBlock + 8), 0xFFFFFFFFu);
}

TEST_F(PackageEntryRefTest, NewOnAFullHeapReturnsZeroAndWritesNothing) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // A missing null check would send the vtable store to address 0 and overwrite this marker.
  st32(0, 0xAAAAAAAAu);
  EXPECT_EQ(call_std(PackageEntryRef_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(0), 0xAAAAAAAAu);
  EXPECT_EQ(ld32(4), 0u);
}

TEST_F(PackageEntryRefTest, ReadsOnAnUnboundReferenceReturnZero) {
  // The non-zero answer would expose a read that got past the unbound check, and pops(4) mirrors
  // the table routine removing the index for the read that jumped to it.
  auto& body = fake(guest_addr::ItemOffsetTable_GetPayload, "body").pops(4).returns(0x1234);
  auto& word = fake(guest_addr::ItemOffsetTable_GetWord, "word").pops(4).returns(0x1234);
  for (uint32_t index : {0u, 1u, 0xFFFFFFFFu}) {
    // Seeding the result register shows that the 0 is written by the read and is not left over
    // from an earlier call.
    c.g_eax = 0x77777777u;
    EXPECT_EQ(call_this(PackageEntryRef_GetItem, kRef, index), 4);
    EXPECT_EQ(c.g_eax, 0u);
    c.g_eax = 0x77777777u;
    EXPECT_EQ(call_this(PackageEntryRef_GetItemWord, kRef, index), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(body.calls().empty());
  EXPECT_TRUE(word.calls().empty());
}

TEST_F(PackageEntryRefTest, ReadsInRangeContinueInTheTableRoutines) {
  st32(kRef + 4, kTable);
  auto& body = fake(guest_addr::ItemOffsetTable_GetPayload, "body").pops(4).returns(0x510028);
  auto& word = fake(guest_addr::ItemOffsetTable_GetWord, "word").pops(4).returns(7);
  // Index 2 is the last slot of a table with count 3; the word read below takes the other end,
  // index 0.
  EXPECT_EQ(call_this(PackageEntryRef_GetItem, kRef, 2u), 4);
  EXPECT_EQ(c.g_eax, 0x510028u);
  ASSERT_EQ(body.calls().size(), 1u);
  // The reads swap the reference for its table in ecx before they jump.
  EXPECT_EQ(body.call(0).ecx, kTable);
  EXPECT_EQ(body.call(0).args[0], 2u);
  EXPECT_EQ(call_this(PackageEntryRef_GetItemWord, kRef, 0u), 4);
  EXPECT_EQ(c.g_eax, 7u);
  ASSERT_EQ(word.calls().size(), 1u);
  EXPECT_EQ(word.call(0).ecx, kTable);
  EXPECT_EQ(word.call(0).args[0], 0u);
  // The tail jump keeps the caller's return address for the table routine.
  EXPECT_EQ(word.call(0).ret, body.call(0).ret);
}

TEST_F(PackageEntryRefTest, ReadsPastTheCountReturnZero) {
  st32(kRef + 4, kTable);
  auto& body = fake(guest_addr::ItemOffsetTable_GetPayload, "body").pops(4).returns(0x1234);
  auto& word = fake(guest_addr::ItemOffsetTable_GetWord, "word").pops(4).returns(0x1234);
  // 3 is the first index past the count. The last two are negative as signed numbers, so a signed
  // compare would let them through: -1 is below 3.
  for (uint32_t index : {3u, 4u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(call_this(PackageEntryRef_GetItem, kRef, index), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_this(PackageEntryRef_GetItemWord, kRef, index), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(body.calls().empty());
  EXPECT_TRUE(word.calls().empty());
}

TEST_F(PackageEntryRefTest, BindStoresTheLookupAnswer) {
  struct Case {
    uint32_t found;
  };
  for (Case k : {Case{kTable}, Case{0}}) {
    // Set again on each pass, so the second case really shows the old table being replaced by 0.
    st32(kRef + 4, kOldTable);
    auto& find = fake(guest_addr::DataTable172_FindObject, "find").pops(4).returns(k.found);
    EXPECT_EQ(call_this(PackageEntryRef_Bind, kRef, kPackage, kId), 8);
    EXPECT_EQ(c.g_eax, k.found);
    EXPECT_EQ(ld32(kRef + 4), k.found);  // a missing ID unbinds
    ASSERT_EQ(find.calls().size(), 1u);
    EXPECT_EQ(find.call(0).ecx, kRoot);
    EXPECT_EQ(find.call(0).args[0], kId);
    // The recorded return address is the routine's own address plus the call-site number, here
    // site 1.
    EXPECT_EQ(find.call(0).ret, guest_addr::PackageEntryRef_Bind + 1);
  }
}

TEST_F(PackageEntryRefTest, BindWithoutPackageOrLoadedDataKeepsTheOldTable) {
  auto& find = fake(guest_addr::DataTable172_FindObject, "find").pops(4).returns(kTable);
  st32(kRef + 4, kOldTable);
  EXPECT_EQ(call_this(PackageEntryRef_Bind, kRef, 0u, kId), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + 4), kOldTable);
  // The package now exists but has no data root, the second early exit; like the first, it answers
  // 0 before the lookup and stores nothing.
  st32(kPackage + PackageFile::kDataPackage, 0);
  EXPECT_EQ(call_this(PackageEntryRef_Bind, kRef, kPackage, kId), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + 4), kOldTable);
  EXPECT_TRUE(find.calls().empty());
}

TEST_F(PackageEntryRefTest, BindByKeyFindsThePackageFirst) {
  auto& key = fake(guest_addr::SortedKeyTable_Find, "key").returns(kPackage);
  auto& find = fake(guest_addr::DataTable172_FindObject, "find").pops(4).returns(kTable);
  // The key goes only to the first lookup and the ID only to the second, which runs on the root of
  // the package the first one found.
  EXPECT_EQ(call_this(PackageEntryRef_BindByKey, kRef, 0xBEEFu, kId), 8);
  EXPECT_EQ(c.g_eax, kTable);
  EXPECT_EQ(ld32(kRef + 4), kTable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"key", "find"}));
  EXPECT_EQ(key.call(0).args[0], 0xBEEFu);
  EXPECT_EQ(find.call(0).ecx, kRoot);
  EXPECT_EQ(find.call(0).args[0], kId);
}

TEST_F(PackageEntryRefTest, BindByKeyWithAnUnknownKeyKeepsTheOldTable) {
  // An answer of 0 becomes a null package, so this takes the same early exit as Bind without a
  // package.
  fake(guest_addr::SortedKeyTable_Find, "key").returns(0);
  auto& find = fake(guest_addr::DataTable172_FindObject, "find").pops(4).returns(kTable);
  st32(kRef + 4, kOldTable);
  EXPECT_EQ(call_this(PackageEntryRef_BindByKey, kRef, 0xBEEFu, kId), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kRef + 4), kOldTable);
  EXPECT_TRUE(find.calls().empty());
}

// The table routines not there: the reads still remove the index.
TEST_F(PackageEntryRefTest, UnresolvedTableRoutinesStillRemoveTheIndex) {
  st32(kRef + 4, kTable);
  // Both indexes used below are in range, so the reads reach the jump; the 4 bytes removed then
  // come from the count given to ijump, not from the out-of-range return.
  map(guest_addr::ItemOffsetTable_GetPayload, nullptr);
  map(guest_addr::ItemOffsetTable_GetWord, nullptr);
  EXPECT_EQ(call_this(PackageEntryRef_GetItem, kRef, 2u), 4);
  EXPECT_EQ(call_this(PackageEntryRef_GetItemWord, kRef, 0u), 4);
}

}  // namespace package_entry_ref_test
