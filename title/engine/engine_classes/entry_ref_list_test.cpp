/*
 * Runs the list functions against a hand-built list of three entries, with the package lookup and
 * the objects' virtual methods replaced by fakes that record their calls. The fixture lays out the
 * list, its owner, the package word and a shared vtable, and each test then adds a fake for the
 * slots it expects to be reached. Checks cover the bytes popped, the value in eax and the
 * arguments the fakes received. The state-advance test replaces the entry words with table indices
 * and builds both package tables itself.
 */
#include "title/engine/engine_classes/entry_ref_list.h"

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/engine_classes/model_nodes.h"
#include "title/engine/engine_classes/model_queries.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"

namespace entry_ref_list_test {

constexpr uint32_t kList = 0x500000;
constexpr uint32_t kOwner = 0x501000;
constexpr uint32_t kPackage = 0x502000;
constexpr uint32_t kLeafVt = 0x560000;
constexpr uint32_t kFns = 0x570000;
constexpr uint32_t kObjects[2] = {0x510000, 0x511000};
constexpr uint32_t kBase = 0x5A0000;
constexpr uint32_t kQuery = 0x520000;

// The lookup fake is installed for all tests and kept in find_, so a test can inspect the lookups
// as well as the object calls.
class EntryRefListTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kList + EntryRefList::kOwner, kOwner);
    st32(kOwner + PackageFile::kDataPackage, kPackage);
    st8(kList + EntryRefList::kCount, 3);
    // Entries are 20 bytes, so the IDs sit five words apart, at words 0, 5 and 10.
    put_words(kList + EntryRefList::kEntries,
              {0x21000001u, 0, 0, 0, 0, 0x21000002u, 0, 0, 0, 0, 0x21000003u});
    // IDs 1 and 3 are found; 2 is absent.
    find_ = &fake(guest_addr::Package_FindEntry92, "Package_FindEntry92")
                 .pops(4)
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.g_eax = k.args[0] == 0x21000001u
                                 ? kObjects[0]
                                 : (k.args[0] == 0x21000003u ? kObjects[1] : 0u);
                 });
    for (uint32_t o : kObjects) put_object(o, kLeafVt);
    // A nonzero leaf number makes the record address differ from the base, so a missing offset
    // would show.
    st16(kObjects[1] + ModelObject::kLeafNumber, 2);
    // Slot s points at kFns + 0x10 * s: slots 9, 10 and 11 are +0x90, +0xA0 and +0xB0, the
    // addresses the tests fake.
    for (uint32_t s = 0; s < 12; ++s) st32(kLeafVt + 4 * s, kFns + 0x10 * s);
  }
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(EntryRefListTest, QueriesSkipAbsentEntries) {
  auto& col = fake(kFns + 0xA0, "Leaf_Column").pops(4);
  EXPECT_EQ(call_this(EntryRefList_BroadcastSlot10, kList, 0x99u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(col.count(), 2u);
  // The second call reaches the object of the third entry, which shows that the absent middle
  // entry does not end the loop.
  EXPECT_EQ(col.call(1).ecx, kObjects[1]);
  EXPECT_EQ(find_->call(0).ecx, kPackage);
  auto& collect = fake(kFns + 0xB0, "Leaf_Collect").pops(16).returns(2);
  EXPECT_EQ(call_this(EntryRefList_CollectAtPoint, kList, 0x600u, kBase, 5u, 7u), 16);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(collect.count(), 2u);
  // Leaf number 2 puts the record at base + 208, or 104 bytes per leaf.
  EXPECT_EQ(collect.call(1).args[1], kBase + 208);
  EXPECT_EQ(collect.call(1).args[2], 5u);
}

TEST_F(EntryRefListTest, BoxQueryStopFlag) {
  auto& ask = fake(kFns + 0x90, "Leaf_QueryBox").pops(12).returns(1);
  // The 9 is the argument the query ignores; the check on args[2] below shows that the objects
  // receive 0.
  EXPECT_EQ(call_this(EntryRefList_QueryBox, kList, kQuery, 0u, 9u), 12);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(ask.count(), 2u);
  EXPECT_EQ(ask.call(0).args[1], 0u);
  EXPECT_EQ(ask.call(0).args[2], 0u);
  st8(kQuery + BoxQuery::kStopFirst, 1);
  ask.clear();
  call_this(EntryRefList_QueryBox, kList, kQuery, 0u, 9u);
  // The first object answers 1, so with the flag set the second is not asked.
  EXPECT_EQ(ask.count(), 1u);
}

TEST_F(EntryRefListTest, AdvanceOnlyClass23Entries) {
  constexpr uint32_t kT92 = 0x503000, kT84 = 0x504000;
  // The table field holds a distance from its own address, so the test stores target minus field
  // address.
  st32(kPackage + DataPackage::kTable92 + IdTable::kEntries,
       kT92 - (kPackage + DataPackage::kTable92 + IdTable::kEntries));
  st32(kPackage + DataPackage::kPartTable + IdTable::kEntries,
       kT84 - (kPackage + DataPackage::kPartTable + IdTable::kEntries));
  put_words(kList + EntryRefList::kEntries, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2});
  st16(kT92 + 4, 0x8003);  // entry 0 -> part entry 3 (the top bit is masked off)
  st16(kT92 + 16 + 4, 4);  // entry 1 -> part entry 4
  st16(kT92 + 32 + 4, 5);  // entry 2 -> part entry 5
  st32(kT84 + 3 * 16, 0x23000010u);
  st32(kT84 + 4 * 16, 0x22000011u);
  st32(kT84 + 5 * 16, 0xA3000012u);  // class bits 0x23 under the top bit
  auto& adv = fake(guest_addr::PackageEntry_AdvanceState, "PackageEntry_AdvanceState").pops(4);
  EXPECT_EQ(call_this(EntryRefList_AdvanceStates, kList, kPackage), 4);
  // Entries 0 and 2 advance, as part numbers 3 and 5. Entry 1 has class 0x22 and is passed over.
  ASSERT_EQ(adv.count(), 2u);
  EXPECT_EQ(adv.call(0).ecx, kPackage);
  EXPECT_EQ(adv.call(0).args[0], 3u);
  EXPECT_EQ(adv.call(1).args[0], 5u);
}

}  // namespace entry_ref_list_test
