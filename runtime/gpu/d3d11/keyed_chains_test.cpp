// The caches by key with stand-in values: lookups within a chain, the newest entry first, and
// removal chain by chain with each value handed back.
#include "runtime/gpu/d3d11/keyed_chains.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(KeyedChains, FindsByKeyWithinTheChain) {
  KeyedChains<uint64_t, int, 4> c;
  EXPECT_EQ(c.find(1, 7), nullptr);
  c.add(1, 7, 70);
  c.add(2, 7, 71);  // the same key in another chain is another entry
  c.add(1, 9, 90);
  ASSERT_NE(c.find(1, 7), nullptr);
  EXPECT_EQ(c.find(1, 7)->value, 70);
  EXPECT_EQ(c.find(2, 7)->value, 71);
  EXPECT_EQ(c.find(1, 9)->value, 90);
  EXPECT_EQ(c.find(3, 9), nullptr);
  // A value is changed through its entry.
  c.find(1, 9)->value = 91;
  EXPECT_EQ(c.find(1, 9)->value, 91);
  // The newest of equal keys in a chain is found first.
  c.add(1, 7, 72);
  EXPECT_EQ(c.find(1, 7)->value, 72);
}

TEST(KeyedChains, RemovalHandsBackEachValue) {
  KeyedChains<uint32_t, int, 3> c;
  for (uint32_t k = 0; k < 9; ++k) c.add(k % 3, k, static_cast<int>(k) * 10);
  std::vector<int> released;
  c.remove_if([](const auto& e) { return e.key % 2 == 0; },
              [&](int& v) { released.push_back(v); });
  // Chain 0 holds 6, 3, 0 (newest first), chain 1 holds 7, 4, 1, chain 2 holds 8, 5, 2.
  EXPECT_EQ(released, (std::vector<int>{60, 0, 40, 80, 20}));
  EXPECT_EQ(c.find(0, 6), nullptr);
  EXPECT_EQ(c.find(0, 3)->value, 30);
  EXPECT_EQ(c.find(1, 7)->value, 70);
  EXPECT_EQ(c.find(2, 5)->value, 50);
  released.clear();
  c.clear([&](int& v) { released.push_back(v); });
  EXPECT_EQ(released, (std::vector<int>{30, 70, 10, 50}));
  EXPECT_EQ(c.find(0, 3), nullptr);
}

// Multi-word keys compare by their bytes.
TEST(KeyedChains, WideKeys) {
  struct Key {
    uint32_t w[3];
  };
  KeyedChains<Key, int, 2> c;
  c.add(0, Key{{1, 2, 3}}, 1);
  c.add(0, Key{{1, 2, 4}}, 2);
  EXPECT_EQ(c.find(0, Key{{1, 2, 3}})->value, 1);
  EXPECT_EQ(c.find(0, Key{{1, 2, 4}})->value, 2);
  EXPECT_EQ(c.find(0, Key{{1, 2, 5}}), nullptr);
}

}  // namespace
