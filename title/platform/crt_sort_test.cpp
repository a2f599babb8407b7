/*
 * Runs the guest qsort over 8-byte elements in guest memory, with a faked guest comparison that
 * the sort is given by address. SetUp installs a signed comparison, put() writes the array, and
 * the tests call the sort and read the elements back. Two tests install another comparison at the
 * same address before their call. The tag beside each key records where the element started, which
 * tells a whole move from a key moved alone.
 */
#include <algorithm>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_sort_test {

constexpr uint32_t kArray = 0x500000;
constexpr uint32_t kCompare = 0x510000;

class CrtSortTest : public GuestTest {
 protected:
  // Elements of 8 bytes {key, tag}; the comparison orders the keys as signed words.
  void SetUp() override {
    GuestTest::SetUp();
    compare_ = &fake(kCompare, "Compare").does([](GuestContext& g, const FakeCall& k) {
      int32_t a = static_cast<int32_t>(ld32(k.args[0]));
      int32_t b = static_cast<int32_t>(ld32(k.args[1]));
      // Compared rather than subtracted: the difference of two far-apart keys can overflow a
      // signed word and turn the order round.
      g.g_eax = static_cast<uint32_t>(a < b ? -1 : a > b ? 1 : 0);
    });
  }
  void put(const std::vector<int32_t>& keys) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      // Keys {4, 1} become the words 4, 100, 1, 101: the tag is 100 plus the source position.
      put_words(kArray + 8 * i, {static_cast<uint32_t>(keys[i]), 100 + i});
    }
  }
  FakeGuestFunction* compare_;
};

TEST_F(CrtSortTest, SortsWholeElementsAscendingInPlace) {
  std::vector<int32_t> keys = {5, -3, 9, 0, 5, 12, -7, 1, 3};
  put(keys);
  st32(kArray + 8 * keys.size(), 0xEEEEEEEE);  // past the end: untouched
  c.call_cdecl(kTestReturn, Crt_qsort, kArray, static_cast<uint32_t>(keys.size()), 8u, kCompare);
  std::vector<int32_t> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(static_cast<int32_t>(ld32(kArray + 8 * i)), sorted[i]) << i;
    // Each element moved whole: its tag still names a source position with that key.
    uint32_t from = ld32(kArray + 8 * i + 4) - 100;
    // The key -7 starts at position 6 with tag 106, so the first sorted element must lead back to
    // keys[6]. The two 5s may come in either order here.
    EXPECT_EQ(keys[from], sorted[i]);
  }
  EXPECT_EQ(ld32(kArray + 8 * keys.size()), 0xEEEEEEEEu);
  for (const FakeCall& k : compare_->calls()) {
    EXPECT_EQ((k.args[0] - kArray) % 8, 0u);
    EXPECT_LT(k.args[0], kArray + 8 * keys.size());
  }
}

TEST_F(CrtSortTest, NothingToSortCallsNothing) {
  put({4, 1});
  c.call_cdecl(kTestReturn, Crt_qsort, kArray, 1u, 8u, kCompare);
  c.call_cdecl(kTestReturn, Crt_qsort, kArray, 0u, 8u, kCompare);
  EXPECT_EQ(compare_->count(), 0u);
  // The array holds 4 before 1, so a sort that reached past its count would leave 1 here.
  EXPECT_EQ(ld32(kArray), 4u);
}

TEST_F(CrtSortTest, AnInconsistentComparisonStaysInsideTheArray) {
  put({1, 2, 3, 4, 5, 6, 7});
  uint32_t n = 0;
  fake(kCompare, "Compare").does([&](GuestContext& g, const FakeCall&) {
    // Calls 0, 3 and 6 answer -1 and the two between them 1, whatever the operands are.
    g.g_eax = (n++ % 3 == 0) ? 0xFFFFFFFFu : 1u;
  });
  st32(kArray + 56, 0xEEEEEEEE);
  c.call_cdecl(kTestReturn, Crt_qsort, kArray, 7u, 8u, kCompare);
  std::vector<uint32_t> tags;
  for (uint32_t i = 0; i < 7; ++i) tags.push_back(ld32(kArray + 8 * i + 4));
  std::sort(tags.begin(), tags.end());
  // No order is right under such answers, so the tags are sorted first: this asks only that each
  // element is still there once.
  EXPECT_EQ(tags, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106}));
  EXPECT_EQ(ld32(kArray + 56), 0xEEEEEEEEu);
}

TEST_F(CrtSortTest, AComparisonThatOnlyAnswersOneOrZeroStillSorts) {
  // 1 when a's key is above b's (unsigned), else 0: never negative.
  fake(kCompare, "Compare").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = ld32(k.args[1]) < ld32(k.args[0]) ? 1u : 0u;
  });
  std::vector<int32_t> keys = {40, 7, 300, 7, 1, 90};
  put(keys);
  c.call_cdecl(kTestReturn, Crt_qsort, kArray, 6u, 8u, kCompare);
  const uint32_t expected[] = {1, 7, 7, 40, 90, 300};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ld32(kArray + 8 * i), expected[i]) << i;
  // The two 7s start at positions 1 and 3 and end as elements 1 and 2, whose tags lie at 8 * 1 + 4
  // = 12 and 8 * 2 + 4 = 20.
  EXPECT_EQ(ld32(kArray + 12), 101u) << "equal keys keep their order";
  EXPECT_EQ(ld32(kArray + 20), 103u);
}

}  // namespace crt_sort_test
