#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/table/guest_function_table.h"

namespace {

class GuestFunctionTableTest : public ::testing::Test {
 protected:
  void SetUp() override { dispatch_set_table(guest_function_table, guest_function_count); }
  void TearDown() override { dispatch_set_table(nullptr, 0); }
};

TEST_F(GuestFunctionTableTest, IsSortedWithoutDuplicates) {
  ASSERT_GT(guest_function_count, 0u);
  for (size_t i = 1; i < guest_function_count; ++i) {
    EXPECT_LT(guest_function_table[i - 1].guest, guest_function_table[i].guest) << i;
  }
}

TEST_F(GuestFunctionTableTest, EveryEntryResolvesThroughBothLookups) {
  for (size_t i = 0; i < guest_function_count; ++i) {
    const DispatchEntry& e = guest_function_table[i];
    EXPECT_EQ(e.zero, 0u);
    EXPECT_NE(e.fn, nullptr);
    EXPECT_EQ(dispatch_search(e.guest), e.fn) << std::hex << e.guest;
  }
  ASSERT_TRUE(dispatch_build_flat_table());
  for (size_t i = 0; i < guest_function_count; ++i) {
    const DispatchEntry& e = guest_function_table[i];
    EXPECT_EQ(dispatch_lookup(e.guest), e.fn) << std::hex << e.guest;
  }
}

TEST_F(GuestFunctionTableTest, EntriesLieInTheFlatRange) {
  for (size_t i = 0; i < guest_function_count; ++i) {
    EXPECT_GE(guest_function_table[i].guest, kDispatchFirst);
    EXPECT_LE(guest_function_table[i].guest, kDispatchLast);
  }
}

// The test programs reach a translated function by its guest address (icall, vcall, fakes beside
// it) through the libraries' own tables, which the fixture merges: linked together they give every
// entry of the program's table the same function, so a function of any library is reachable by
// its guest address in every test program that links its library.
using LibraryTablesTest = GuestTest;

TEST_F(LibraryTablesTest, ReachEveryFunctionOfTheProgramTableByItsGuestAddress) {
  for (size_t i = 0; i < guest_function_count; ++i) {
    const DispatchEntry& e = guest_function_table[i];
    EXPECT_EQ(dispatch_search(e.guest), e.fn) << std::hex << e.guest;
  }
}

}  // namespace
