/*
 * Calls the array and collect routines as guest code against a fake heap, then reads the outcome
 * back from guest memory. Every test begins with the empty array and the numbered source words
 * that SetUp writes, so a copied word tells which record and offset it came from. One test makes
 * the heap's realloc answer 0 to show what a failed growth leaves behind.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/query_hits.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

namespace query_hits_test {

constexpr uint32_t kArray = 0x500000;
constexpr uint32_t kSource = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x5F0000;

class QueryHitsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Capacity 0, step 8, count 0, null data.
    put_words(kArray, {0, 8, 0, 0});
    // 30 records of 12 words: word w of record r holds 0xA0000000 + 12 r + w.
    for (uint32_t k = 0; k < 12 * 30; ++k) st32(kSource + 4 * k, 0xA0000000u + k);
  }
  void append(uint32_t n, uint32_t from = kSource) {
    EXPECT_EQ(call_this(Array48_Append, kArray, from, n), 8);
  }
};

TEST_F(QueryHitsTest, AppendGrowsByStepsAndCopiesBehindTheLast) {
  append(20);
  // Steps 8, 16, 24: the first that reaches 20.
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 24u) << "0 + 8 k, at least 20";
  EXPECT_EQ(ld32(kArray + Array48::kCount), 20u);
  uint32_t data = ld32(kArray + Array48::kData);
  EXPECT_EQ(heap_.size(data), 24u * 48u);
  EXPECT_EQ(ld32(data + 48 * 19 + 44), 0xA0000000u + 12 * 19 + 11);
  append(2, kSource + 48 * 25);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 22u);
  EXPECT_EQ(ld32(data + 48 * 20), 0xA0000000u + 12 * 25) << "no growth: the same block";
  EXPECT_EQ(realloc_->count(), 1u);
  clear_calls();
  // Nothing to copy, and 22 still fits in 24, so the heap is not called.
  append(0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kArray + Array48::kCount), 22u);
}

TEST_F(QueryHitsTest, GrowAlwaysAddsAtLeastOneStep) {
  put_words(kArray, {24, 8, 0, 0});
  // 3 already fits in 24, yet one step is added; the later 50 goes 40, 48, 56.
  EXPECT_EQ(call_this(Array48_Grow, kArray, 3u), 4);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 32u);
  call_this(Array48_Grow, kArray, 50u);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 56u);
  EXPECT_EQ(heap_.size(ld32(kArray + Array48::kData)), 56u * 48u);
}

// The title stores the reallocated block untested; a failure keeps the records instead.
TEST_F(QueryHitsTest, FailedGrowthKeepsTheArray) {
  append(2);
  uint32_t data = ld32(kArray + Array48::kData);
  realloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // 2 + 10 exceeds 8, so growth is tried and fails before any copy or count change.
  append(10);
  EXPECT_EQ(ld32(kArray + Array48::kData), data);
  EXPECT_EQ(ld32(kArray + Array48::kCapacity), 8u);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 2u);
  call_this(Array48_Grow, kArray, 20u);
  EXPECT_EQ(ld32(kArray + Array48::kData), data);
}

TEST_F(QueryHitsTest, CollectQueryKeepsTheHitOfAnAnsweredQuery) {
  put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x120100});
  put_object(kNode, kVtable);
  uint32_t answer = 0;
  // The hit is filled even when the answer is 0, so only the answer decides whether it is
  // appended.
  auto& query = fake(0x120100, "slot 12").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    for (uint32_t w = 0; w < 12; ++w) st32(k.args[1] + 4 * w, 0xB0 + w);
    g.g_eax = answer;
  });
  EXPECT_EQ(call_this(SceneNode_CollectQuery, kNode, 7u, kArray, 9u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kArray + Array48::kCount), 0u);
  EXPECT_EQ(query.call(0).args[0], 7u);
  EXPECT_EQ(query.call(0).args[2], 9u);
  EXPECT_EQ(query.call(0).args[3], guest_data::CollectQueryContext);
  answer = 3;
  call_this(SceneNode_CollectQuery, kNode, 7u, kArray, 9u);
  EXPECT_EQ(c.g_eax, 3u);
  ASSERT_EQ(ld32(kArray + Array48::kCount), 1u);
  EXPECT_EQ(ld32(ld32(kArray + Array48::kData) + 44), 0xBBu);
}

}  // namespace query_hits_test
