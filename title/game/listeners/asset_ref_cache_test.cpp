/*
 * Checks the counted asset-reference cache, the AssetRef records that hold its items, and the
 * height clamp of AssetRefB. The fixture resolves IDs from a map the tests edit, and its list
 * fakes really link and unlink items, because the cache walks those links itself. Cache tests pass
 * a list head of their own, while AssetRef tests go through the global cache the records use. The
 * stored count is holders - 1, so the release that takes it below 0 frees the item.
 */
#include "title/game/listeners/asset_ref_cache.h"

#include <map>

#include "runtime/core/testing/guest_test.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_listeners.h"

namespace asset_ref_cache_test {

constexpr uint32_t kCache = 0x510000;  // a cache head of the test's own
constexpr uint32_t kRef = 0x520000;
constexpr uint32_t kIdA = 0x0C000011;
constexpr uint32_t kIdB = 0x0C000012;
constexpr uint32_t kIdC = 0x0C000013;
constexpr uint32_t kNoAsset = 0x0B000000;

class AssetRefCacheTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    assets_ = {{kIdA, 0x600000}, {kIdB, 0x600100}, {kIdC, 0x600200}};
    find_ = &fake(guest_addr::AssetManager_Find, "AssetManager_Find")
                 .pops(4)
                 .does([this](GuestContext& g, const FakeCall& k) {
                   EXPECT_EQ(k.ecx, guest_data::AssetManager);
                   auto it = assets_.find(k.args[0]);
                   g.g_eax = it == assets_.end() ? 0 : it->second;
                 });
    fake(guest_addr::List_Append, "List_Append").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      uint32_t last = ld32(list + 4);
      // Acquire fills in an item's asset, ID and count but not its links, so appending must set
      // both; next = 0 is what ends a walk.
      st32(node + 4, 0);
      st32(node, last);
      if (last != 0) st32(last + 4, node);
      st32(list + 4, node);
      if (ld32(list) == 0) st32(list, node);
    });
    fake(guest_addr::List_Remove, "List_Remove").pops(4).does([](GuestContext&, const FakeCall& k) {
      uint32_t list = k.ecx, node = k.args[0];
      // Both neighbours are read first, because the node's own links are cleared below. For the
      // same reason, code that removes items while walking must read the next item before the
      // removal.
      uint32_t prev = ld32(node), next = ld32(node + 4);
      if (ld32(list) == node) st32(list, next);
      if (ld32(list + 4) == node) st32(list + 4, prev);
      if (prev) { st32(prev + 4, next); st32(node, 0); }
      if (next) { st32(next, prev); st32(node + 4, 0); }
    });
  }
  uint32_t acquire(uint32_t id, uint32_t cache = kCache) {
    EXPECT_EQ(call_this(AssetRefCache_Acquire, cache, id), 4);
    return c.g_eax;
  }
  void release(uint32_t id, uint32_t cache = kCache) {
    EXPECT_EQ(call_this(AssetRefCache_Release, cache, id), 4);
  }
  std::vector<uint32_t> listed() const {
    std::vector<uint32_t> ids;
    for (uint32_t i = ld32(kCache); i != 0; i = ld32(i + 4)) ids.push_back(ld32(i + 12));
    return ids;
  }
  std::map<uint32_t, uint32_t> assets_;
  FakeGuestFunction* find_ = nullptr;
};

TEST_F(AssetRefCacheTest, SameIdSharesOneItemAndTheLastReleaseFreesIt) {
  uint32_t a = acquire(kIdA);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(heap_.size(a), 20u);
  EXPECT_EQ(ld32(a + 8), 0x600000u);
  EXPECT_EQ(ld32(a + 12), kIdA);
  EXPECT_EQ(acquire(kIdA), a);
  EXPECT_EQ(acquire(kIdA), a);
  // Three holders are stored as 2. The releases take the count to 1, 0 and then -1, and the item
  // is freed at -1.
  EXPECT_EQ(lds32(a + 16), 2);
  EXPECT_EQ(find_->count(), 1u);
  release(kIdA);
  release(kIdA);
  EXPECT_TRUE(heap_.live(a));
  EXPECT_EQ(listed(), std::vector<uint32_t>{kIdA});
  release(kIdA);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_EQ(ld32(kCache), 0u);
  EXPECT_EQ(ld32(kCache + 4), 0u);
}

TEST_F(AssetRefCacheTest, UnresolvedIdsGetNoItem) {
  for (uint32_t id : {kNoAsset, 0x0C000099u}) {
    EXPECT_EQ(acquire(id), 0u);
    EXPECT_EQ(ld32(kCache), 0u);
  }
  // The item is allocated before its ID is resolved, so both failures allocate once and free
  // again.
  EXPECT_EQ(alloc_->count(), 2u);
  EXPECT_EQ(heap_.live_count(), 0);
  EXPECT_EQ(find_->count(), 1u);  // the ID of no asset is never looked up
  alloc_->returns(0);
  EXPECT_EQ(acquire(kIdA), 0u);
  EXPECT_EQ(find_->count(), 1u);
}

TEST_F(AssetRefCacheTest, ReleaseFromTheMiddleKeepsNeighboursLinked) {
  uint32_t a = acquire(kIdA);
  uint32_t b = acquire(kIdB);
  uint32_t cc = acquire(kIdC);
  release(kIdB);
  EXPECT_FALSE(heap_.live(b));
  EXPECT_EQ(listed(), (std::vector<uint32_t>{kIdA, kIdC}));
  // The later neighbour's previous link must skip the freed item; listed() follows next links and
  // would not show a stale one.
  EXPECT_EQ(ld32(cc), a);
  release(0x0C000055);  // no item: nothing
  EXPECT_EQ(listed(), (std::vector<uint32_t>{kIdA, kIdC}));
}

TEST_F(AssetRefCacheTest, ResolveAllKeepsVanishedItemsWhichAreStillShared) {
  uint32_t a = acquire(kIdA);
  uint32_t b = acquire(kIdB);
  assets_.erase(kIdA);
  assets_[kIdB] = 0x600800;
  EXPECT_EQ(call_this(AssetRefCache_ResolveAll, kCache), 0);
  EXPECT_EQ(ld32(a + 8), 0u);
  EXPECT_EQ(ld32(a + 12), kIdA);
  EXPECT_EQ(ld32(b + 8), 0x600800u);
  // Acquire matches by ID alone and does not look a listed ID up again, so the vanished item gains
  // a holder while its asset stays 0. A caller that gets an item must still check its asset.
  EXPECT_EQ(acquire(kIdA), a);
  EXPECT_EQ(lds32(a + 16), 1);
  EXPECT_EQ(ld32(a + 8), 0u);
}

TEST_F(AssetRefCacheTest, ClearFreesEveryItemWhateverItsCount) {
  uint32_t a = acquire(kIdA);
  acquire(kIdA);
  uint32_t b = acquire(kIdB);
  EXPECT_EQ(call_this(AssetRefCache_Clear, kCache), 0);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_FALSE(heap_.live(b));
  EXPECT_EQ(ld32(kCache), 0u);
  EXPECT_EQ(ld32(kCache + 4), 0u);
}

TEST_F(AssetRefCacheTest, ResolveOfAnItem) {
  uint32_t item = 0x530000;
  // The old asset 0x1234 and ID 0x5555 show what a failed lookup does to each: the asset is
  // cleared, the ID is left.
  put_words(item, {0, 0, 0x1234, 0x5555, 0});
  EXPECT_EQ(call_this(AssetRefCache_Resolve, item, kNoAsset), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(item + 8), 0u);
  EXPECT_EQ(ld32(item + 12), 0x5555u);
  EXPECT_EQ(call_this(AssetRefCache_Resolve, item, kIdC), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(item + 8), 0x600200u);
  EXPECT_EQ(ld32(item + 12), kIdC);
}

TEST_F(AssetRefCacheTest, LookupIdOrNone) {
  EXPECT_EQ(call_std(LookupIdOrNone, kIdB), 0);  // cdecl
  EXPECT_EQ(c.g_eax, 0x600100u);
  EXPECT_EQ(call_std(LookupIdOrNone, kNoAsset), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find_->count(), 1u);
  EXPECT_EQ(heap_.live_count(), 0);
}

TEST_F(AssetRefCacheTest, AssetRefHoldsAndReleasesThroughTheGlobalCache) {
  EXPECT_EQ(call_this(AssetRef_Construct, kRef), 0);
  EXPECT_EQ(c.g_eax, kRef);
  EXPECT_EQ(ld32(kRef), guest_data::AssetRef_vtable);
  EXPECT_EQ(ld32(kRef + 4), 0u);
  EXPECT_EQ(call_this(AssetRef_Acquire, kRef, kIdA), 4);
  EXPECT_EQ(c.al(), 1u);
  uint32_t item = ld32(kRef + 4);
  EXPECT_EQ(ld32(guest_data::AssetRefCache), item);
  // A failed acquire keeps the item held.
  EXPECT_EQ(call_this(AssetRef_Acquire, kRef, 0x0C000077u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRef + 4), item);
  // A different vtable word shows that Destroy writes the AssetRef one itself, as happens when a
  // derived record is destroyed.
  st32(kRef, 0x1111);
  EXPECT_EQ(call_this(AssetRef_Destroy, kRef), 0);
  EXPECT_EQ(ld32(kRef), guest_data::AssetRef_vtable);
  EXPECT_EQ(ld32(kRef + 4), 0u);
  EXPECT_FALSE(heap_.live(item));
  EXPECT_EQ(call_this(AssetRef_Destroy, kRef), 0);  // nothing held: nothing released
}

TEST_F(AssetRefCacheTest, DeletingDestructors) {
  for (GuestFn dtor : {AssetRef_DeletingDtor, AssetRef_DeletingDtorB}) {
    expect_deleting_dtor(
        dtor, guest_addr::MemFree,
        [&]() {
          uint32_t self = heap_.alloc(8);
          call_this(AssetRef_Construct, self);
          call_this(AssetRef_Acquire, self, kIdB);
          return self;
        },
        [&](uint32_t self, uint32_t) {
          // An empty global cache shows that the item was given back and not just the record's
          // memory.
          EXPECT_EQ(ld32(guest_data::AssetRefCache), 0u);
          (void)self;
        });
  }
}

TEST_F(AssetRefCacheTest, AssetRefBConstruct) {
  // Nonzero words over the whole 28 bytes show that construction itself writes the zeros.
  put_words(kRef, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(call_this(AssetRefB_Construct, kRef), 0);
  EXPECT_EQ(c.g_eax, kRef);
  EXPECT_EQ(ld32(kRef), guest_data::AssetRefB_vtable);
  for (uint32_t off = 4; off < 28; off += 4) EXPECT_EQ(ld32(kRef + off), 0u) << off;
}

// (flags, lower, upper, offset, y, h) -> (result, y out).
TEST_F(AssetRefCacheTest, ClampHeight) {
  struct Case {
    uint32_t flags;
    float lower, upper, offset, y, h;
    uint32_t result;
    float y_out;
  };
  // The upper check reads the y already raised by the lower one, so the upper bound wins when the
  // window is too narrow. In the row with flags 3 and upper 1, the raised y = 1 gives a top of 2 >
  // 1; the input y = 0 would give a top of 1, leaving y at 1 and the result at 1.
  const Case cases[] = {
      {0, 5, 6, 0, 1, 1, 0, 1},          // no bound in force: a copy
      {1, 5, 0, 0, 1, 1, 1, 6},          // 1 - 1 < 5: y = 1 + 5
      {1, 5, 0, 1, 7, 1, 0, 7},          // 7 - 1 = 6 not below 5 + 1
      {2, 0, 10, 0, 9.5f, 1, 2, 9},      // 10.5 > 10: y = 10 - 1
      {2, 0, 10, 2, 9.5f, 1, 0, 9.5f},   // upper 12
      {3, 0, 1, 0, 0, 1, 2, 0},          // window narrower than 2h: lower moves y to 1, upper to 0
      {3, 0, 10, 0, 5, 1, 0, 5},
  };
  uint32_t in = 0x530000, out = 0x530100;
  for (const Case& k : cases) {
    put_words(kRef, {0, 0, 0});
    put_floats(kRef + 12, {k.lower, k.upper, k.offset});
    st32(kRef + 24, k.flags);
    put_floats(in, {3.0f, k.y, -4.0f, 0.25f});
    // The nines show that the copy writes the four components even when no bound is in force.
    put_floats(out, {9, 9, 9, 9});
    EXPECT_EQ(call_this(AssetRefB_ClampHeight, kRef, in, out, k.h), 12);
    EXPECT_EQ(c.g_eax, k.result) << k.flags << " " << k.y;
    EXPECT_EQ(floats_at(out, 4), (std::vector<float>{3.0f, k.y_out, -4.0f, 0.25f})) << k.y;
  }
  // A NaN height compares false everywhere: a plain copy.
  put_floats(kRef + 12, {0, 1, 0});
  // Both bounds are in force, so both compares meet the NaN; y stays 2 although the window is 0 to
  // 1.
  st32(kRef + 24, 3);
  put_floats(in, {1, 2, 3, 4});
  EXPECT_EQ(call_this(AssetRefB_ClampHeight, kRef, in, out, std::nanf("")), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ldf32(out + 4), 2.0f);
}

// The bound (bound + offset) stays on the x87 stack for the compare and the new y: lower 7.69169,
// upper 2.20493, offset 0.04816 and h 2.09767 give h + lower and upper - h as below. Worked out
// with exact fractions, each sum rounded to 53 or 24 bits and the store to float.
TEST_F(AssetRefCacheTest, ClampHeightBitExact) {
  // Control word 0x007F selects 24-bit sums. The raised y then differs by one unit in the last
  // place but the lowered one by five, because upper - h cancels from about 2.25 to about 0.155
  // and magnifies the earlier rounding.
  struct Case {
    uint16_t cw;
    uint32_t raised, lowered;
  } cases[] = {{0x037F, 0x411D667Bu, 0x3E1F266Bu}, {0x007F, 0x411D667Cu, 0x3E1F2670u}};
  uint32_t in = 0x530000, out = 0x530100;
  put_floats(kRef + 12, {7.69169f, 2.20493f, 0.04816f});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // One bound at a time: the lower bound, about 7.74, lies above the upper, about 2.25, so with
    // both in force the upper check would overwrite the raised y.
    st32(kRef + 24, 1);
    put_floats(in, {3.0f, 0.0f, -4.0f, 0.25f});
    EXPECT_EQ(call_this(AssetRefB_ClampHeight, kRef, in, out, 2.09767f), 12);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(bits(ldf32(out + 4)), k.raised) << k.cw;
    st32(kRef + 24, 2);
    put_floats(in, {3.0f, 5.0f, -4.0f, 0.25f});
    EXPECT_EQ(call_this(AssetRefB_ClampHeight, kRef, in, out, 2.09767f), 12);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(bits(ldf32(out + 4)), k.lowered) << k.cw;
  }
}

}  // namespace asset_ref_cache_test
