#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"

namespace sort_entries_test {

constexpr uint32_t kEntries = 0x540000;

class SortEntriesTest : public GuestTest {
 protected:
  // Entries with the given keys; each entry's second word is its original index.
  void put(const std::vector<float>& keys) {
    for (uint32_t i = 0; i < keys.size(); ++i) {
      stf32(kEntries + 16 * i, keys[i]);
      put_words(kEntries + 16 * i + 4, {i, 0x100 + i, 1});
    }
  }
  std::vector<uint32_t> order(size_t n) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) {
      out.push_back(ld32(kEntries + 16 * i + 4));
      EXPECT_EQ(ld32(kEntries + 16 * i + 8), 0x100 + out.back());  // entries move whole
    }
    return out;
  }
  void sort(GuestFn fn, int32_t count) {
    EXPECT_EQ(call_std(fn, kEntries, static_cast<uint32_t>(count)), 0);  // cdecl
  }
};

TEST_F(SortEntriesTest, KeysSortBothWaysStably) {
  put({3, 1, 2});
  sort(RenderSortEntry_SortAscending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{1, 2, 0}));
  put({3, 1, 2});
  sort(RenderSortEntry_SortDescending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
  put({2, 1, 2, 1});
  sort(RenderSortEntry_SortAscending, 4);
  EXPECT_EQ(order(4), (std::vector<uint32_t>{1, 3, 0, 2}));
  put({2, 1, 2, 1});
  sort(RenderSortEntry_SortDescending, 4);
  EXPECT_EQ(order(4), (std::vector<uint32_t>{0, 2, 1, 3}));
}

TEST_F(SortEntriesTest, ShortOrNegativeCountsAndNotANumberKeys) {
  for (int32_t count : {0, 1, -5}) {
    put({2, 1});
    sort(RenderSortEntry_SortAscending, count);
    EXPECT_EQ(order(2), (std::vector<uint32_t>{0, 1})) << count;
  }
  // A NaN never compares, so it never moves past its neighbours.
  put({std::numeric_limits<float>::quiet_NaN(), 1, 0});
  sort(RenderSortEntry_SortAscending, 3);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{0, 2, 1}));
}

}  // namespace sort_entries_test
