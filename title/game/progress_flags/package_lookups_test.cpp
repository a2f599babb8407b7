/*
 * Checks the four table lookups against a faked ID search, whose index the test picks. Each lookup
 * must pass the right table and entry size, turn the index into an address or object word, and
 * answer 0 when nothing is found.
 */
#include "title/game/progress_flags/package_lookups.h"

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_progress_flags.h"

namespace package_lookups_test {

constexpr uint32_t kRoot = 0x500000;

class PackageLookupsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    find_ = &fake(guest_addr::IdTable_Find, "IdTable_Find").does([this](GuestContext& g, const FakeCall&) { g.g_eax = index_; });
    // Entries of the 32-byte table at 0x501000, of the 28-byte table at 0x502000.
    st32(kRoot + 112, 0x501000 - (kRoot + 112));
    // Offsets count from the word that holds them: 0x502000 - 0x500078 = 0x1F88.
    st32(kRoot + 120, 0x502000 - (kRoot + 120));
  }
  FakeGuestFunction* find_;
  uint32_t index_ = 0;
};

TEST_F(PackageLookupsTest, EntriesAndObjectsOfBothTables) {
  struct Form {
    void (*fn)();
    uint32_t table, size, entries;
    bool object;
  };
  const Form forms[] = {{DataPackage_FindEntry32, 108, 32, 0x501000, false},
                        {DataPackage_FindObject32, 108, 32, 0x501000, true},
                        {DataPackage_FindEntry28, 116, 28, 0x502000, false},
                        {DataPackage_FindObject28, 116, 28, 0x502000, true}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.table);
    SCOPED_TRACE(f.object);
    find_->clear();
    index_ = 3;
    // Entry 3 of the 32-byte table is at 0x501000 + 96 = 0x501060, and its object word at 0x50106C
    // holds 0xABE0.
    st32(f.entries + 3 * f.size + 12, 0xABC0u + f.size);
    EXPECT_EQ(call_this(f.fn, kRoot, 0x2A000007u), 4);
    EXPECT_EQ(c.g_eax, f.object ? 0xABC0u + f.size : f.entries + 3 * f.size);
    ASSERT_EQ(find_->count(), 1u);
    EXPECT_EQ(find_->call(0).args[0], 0x2A000007u);
    EXPECT_EQ(find_->call(0).args[1], kRoot + f.table);
    EXPECT_EQ(find_->call(0).args[2], f.size);
    // Absent: 0.
    index_ = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(f.fn, kRoot, 5u), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(PackageLookupsTest, TableWithoutEntriesAnswersZero) {
  // A zero offset means no entry array, so the answer is 0 although the search reports index 2.
  st32(kRoot + 112, 0);
  index_ = 2;
  EXPECT_EQ(call_this(DataPackage_FindEntry32, kRoot, 2u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(DataPackage_FindObject32, kRoot, 2u), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace package_lookups_test
