// The helpers shared by the title's libraries: the case rank of a jump table into a routine's own
// bodies and the walk of a class descriptor's base chain.
#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"

namespace title_common_test {

using TitleCommonTest = GuestTest;

constexpr uint32_t kTable = 0x500000;
// A routine's bodies at kBegin + offset (addresses in no listed routine).
constexpr uint32_t kBegin = 0x700000, kEnd = kBegin + 0x100;
constexpr uint32_t at(uint32_t offset) { return kBegin + offset; }

// A table of seven entries: bodies in no order, one of them named twice, two entries outside the
// routine (the default case and a body of another routine past its end).
TEST_F(TitleCommonTest, CaseRankCountsDistinctBodiesBelowTheTarget) {
  const uint32_t entries[] = {at(0x80), at(0x10), kBegin - 0x10000, at(0x80),
                              at(0x40), kEnd,     at(0)};
  for (uint32_t i = 0; i < 7; ++i) st32(kTable + 4 * i, entries[i]);
  const struct {
    uint32_t target;
    int32_t rank;
  } cases[] = {
      {at(0), 0},  // the lowest body
      {at(0x10), 1},
      {at(0x40), 2},
      {at(0x80), 3},  // named twice, counted once below the next
      {at(0x20), 2},  // not in the table: the bodies below it
      {kBegin - 0x10000, -1},  // outside the routine
      {kEnd, -1},  // the routine's end is outside
  };
  for (const auto& k : cases)
    EXPECT_EQ(routine_case_rank(kTable, 7, kBegin, kEnd, k.target), k.rank) << std::hex << k.target;
}

// An entry's case among the listed ones; a target outside the bodies or a rank past the listed
// cases is none (-1), reported once.
TEST_F(TitleCommonTest, CaseOrNoneTakesNoneOutsideTheListedCases) {
  const uint32_t entries[] = {at(0x30), at(0x10), kEnd + 4, at(0x20)};
  for (uint32_t i = 0; i < 4; ++i) st32(kTable + 4 * i, entries[i]);
  std::atomic<bool> reported{false};
  const int32_t want_three[] = {2, 0, -1, 1};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, i, 3, "Test", reported),
              want_three[i]) << i;
  EXPECT_TRUE(reported.load());
  // Only two cases listed: the third body is past them.
  EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, 0, 2, "Test", reported), -1);
  EXPECT_EQ(routine_case_or_none(kTable, 4, kBegin, kEnd, 3, 2, "Test", reported), 1);
}

TEST_F(TitleCommonTest, ClassChainContainsFollowsBasesToTheRoot) {
  constexpr uint32_t kRoot = 0x510000, kBase = 0x510010, kLeaf = 0x510020, kOther = 0x510030;
  st32(kRoot, 0);
  st32(kBase, kRoot);
  st32(kLeaf, kBase);
  st32(kOther, kRoot);
  EXPECT_TRUE(class_chain_contains(kLeaf, kLeaf));  // the descriptor itself
  EXPECT_TRUE(class_chain_contains(kLeaf, kBase));
  EXPECT_TRUE(class_chain_contains(kLeaf, kRoot));
  EXPECT_FALSE(class_chain_contains(kLeaf, kOther));  // a sibling
  EXPECT_FALSE(class_chain_contains(kBase, kLeaf));   // a derived class is not a base
  EXPECT_FALSE(class_chain_contains(0, kRoot));       // no descriptor
}

}  // namespace title_common_test
