// The state-object cache with stand-in objects: lookups by key, the overflow ring of a full
// table and what it hands back for release.
#include "runtime/gpu/d3d11/state_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Key {
  uint32_t w[2];
};
struct Object {
  int id;
};

TEST(StateCache, FindsWhatWasPutByKey) {
  StateCache<Key, Object, 4> cache;
  Object a{1}, b{2};
  EXPECT_EQ(cache.find(Key{{1, 2}}), nullptr);
  EXPECT_EQ(cache.put(Key{{1, 2}}, &a), nullptr);
  EXPECT_EQ(cache.put(Key{{2, 1}}, &b), nullptr);
  EXPECT_EQ(cache.find(Key{{1, 2}}), &a);
  EXPECT_EQ(cache.find(Key{{2, 1}}), &b);
  EXPECT_EQ(cache.find(Key{{1, 1}}), nullptr);
}

TEST(StateCache, AFullTableKeepsTheLatestEightAndHandsBackTheRest) {
  StateCache<Key, Object, 2> cache;
  std::vector<Object> objects(12);
  for (int i = 0; i < 12; ++i) objects[i].id = i;
  EXPECT_EQ(cache.put(Key{{0, 0}}, &objects[0]), nullptr);
  EXPECT_EQ(cache.put(Key{{1, 0}}, &objects[1]), nullptr);
  // Full: objects 2..9 fill the ring, nothing is handed back yet; object 10 pushes out 2.
  for (int i = 2; i < 10; ++i) EXPECT_EQ(cache.put(Key{{uint32_t(i), 0}}, &objects[i]), nullptr);
  EXPECT_EQ(cache.put(Key{{10, 0}}, &objects[10]), &objects[2]);
  EXPECT_EQ(cache.put(Key{{11, 0}}, &objects[11]), &objects[3]);
  // Objects in the ring are not found by key: each draw with such a state makes its own.
  EXPECT_EQ(cache.find(Key{{10, 0}}), nullptr);
  EXPECT_EQ(cache.find(Key{{1, 0}}), &objects[1]);

  std::vector<int> released;
  cache.clear([&](Object* o) { released.push_back(o->id); });
  EXPECT_EQ(released, (std::vector<int>{0, 1, 10, 11, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(cache.find(Key{{0, 0}}), nullptr);
  released.clear();
  cache.clear([&](Object* o) { released.push_back(o->id); });
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(cache.put(Key{{0, 0}}, &objects[0]), nullptr);  // usable again
}

}  // namespace
