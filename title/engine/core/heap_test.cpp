#include "title/engine/core/heap.h"

#include "title/engine/core/heap_test_support.h"
#include "title/symbols/engine_core.h"

namespace heap_test {

using namespace heap_testing;

constexpr uint32_t kHeap = guest_data::HeapSlot0;
constexpr uint32_t kSmall = 0x10000;  // region size of most tests

class HeapBlocksTest : public HeapFixture {
 protected:
  // A fresh heap in slot 0 (also the default heap) at kRegion0.
  void fresh(uint32_t size = kSmall, uint32_t base = kRegion0) {
    init_heap(kHeap, base, size, 0);
    st32(guest_data::HeapDefault, kHeap);
  }
  // Consecutive allocations from the bottom of a fresh heap; returns their user pointers.
  std::vector<uint32_t> carve(std::initializer_list<uint32_t> sizes) {
    std::vector<uint32_t> out;
    for (uint32_t s : sizes) out.push_back(mem_alloc(s));
    return out;
  }
  uint32_t header(uint32_t p) { return p - HeapBlockHeader::kSize; }
  uint32_t payload_of(uint32_t p) { return block_payload(header(p)); }
};

TEST_F(HeapBlocksTest, InitMakesOneFreeBlockBehindTheRoundedBase) {
  struct Case {
    uint32_t base;
    uint32_t size;
    uint32_t first;
    uint32_t payload;
  };
  const Case cases[] = {
      {kRegion0, 0x10000, kRegion0, 0xFF80},
      {kRegion0 + 4, 0x10000, kRegion0 + 0x10, 0xFF80},
      {kRegion0 + 0x0F, 0x1234, kRegion0 + 0x10, 0x11C0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.base);
    init_heap(kHeap, k.base, k.size, 1, guest_data::TextHeapName1);
    uint32_t end = k.first + 16 + k.payload;
    EXPECT_EQ(ld32(kHeap + Heap::kBase), k.base);
    EXPECT_EQ(ld32(kHeap + Heap::kFirst), k.first);
    EXPECT_EQ(ld32(kHeap + Heap::kEnd), end);
    EXPECT_EQ(ld32(kHeap + Heap::kRegionSize), k.size);
    EXPECT_EQ(ld32(kHeap + Heap::kSlotIndex), 1u);
    EXPECT_EQ(ld32(kHeap + Heap::kName), guest_data::TextHeapName1);
    EXPECT_EQ(ld32(guest_data::HeapTable + 4), kHeap);
    EXPECT_EQ(ld32(k.first + HeapBlockHeader::kSizeWord), k.payload | HeapBlockHeader::kFree);
    EXPECT_EQ(ld32(k.first + HeapBlockHeader::kPrevSize), 0u);
    EXPECT_EQ(list_of(kHeap, 0), std::vector<uint32_t>{k.first});
    for (uint32_t b = 1; b < 5; ++b) EXPECT_TRUE(list_of(kHeap, b).empty()) << b;
    for (uint32_t b = 0; b < 5; ++b) {
      uint32_t s = end + 16 * b;
      EXPECT_EQ(ld32(s + HeapBlockHeader::kSizeWord), 8u);
      EXPECT_EQ(ld32(s + HeapBlockHeader::kPrevSize), b == 0 ? k.payload : 0u);
      EXPECT_EQ(ld32(s + HeapBlockHeader::kListPrev), b == 0 ? k.first : heap_list_head(kHeap, b));
    }
    // The region is filled with 0x51 bytes wherever no header was written.
    EXPECT_EQ(ld32(k.first + 16), Heap::kFillWord);
    EXPECT_EQ(ld32(k.base + (k.size & ~3u) - 4), Heap::kFillWord);
    expect_heap_ok(kHeap);
    EXPECT_EQ(call_this(Heap_LargestFree, kHeap), 0);
    EXPECT_EQ(c.g_eax, k.first);
  }
}

TEST_F(HeapBlocksTest, TheFillFollowsTheDirectionFlag) {
  // With the direction flag set the string store runs downwards from the base.
  c.g_df = 1;
  init_heap(kHeap, kRegion0 + 0x1000, 0x100, 0);
  EXPECT_EQ(ld32(kRegion0 + 0x1000 - 4), Heap::kFillWord);
  EXPECT_EQ(ld32(kRegion0 + 0x1000 - 0xFC), Heap::kFillWord);
  EXPECT_EQ(ld32(kRegion0 + 0x1000 - 0x100), 0u);
  EXPECT_EQ(ld32(kRegion0 + 0x1000 + 0x20), 0u);  // the payload was not filled
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, PayloadsAreRoundedAndClassesAligned) {
  struct Case {
    uint32_t size;
    uint32_t flags;
    uint32_t payload;
    uint32_t align;
  };
  const Case cases[] = {
      {1, 0, 16, 16},      {16, 0, 16, 16},    {17, 0, 32, 16},     {0, 0, 0, 16},
      {100, 0, 112, 16},   {0, 1, 16, 32},     {5, 2, 16, 64},      {40, 3, 48, 128},
      {300, 4, 304, 256},  {1, 6, 16, 512},    {17, 0x10, 32, 16},  {17, 0x08, 32, 16},
      {64, 0x0B, 80, 128}, {20, 0x09, 48, 32}, {64, 0x13, 64, 128},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.size << " flags " << k.flags);
    fresh(kSmall, kRegion0 + 0x40);
    uint32_t p = mem_alloc(k.size, k.flags);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(p % k.align, 0u);
    uint32_t h = header(p);
    EXPECT_EQ(block_payload(h), k.payload);
    EXPECT_EQ(block_flags(h), 0u);
    EXPECT_EQ(ld32(h + HeapBlockHeader::kPrevSize) & 0xF, k.flags & 0xF);
    EXPECT_EQ(ld32(h + HeapBlockHeader::kOwner), 0u);
    EXPECT_EQ(ld32(h + HeapBlockHeader::kUser), 0u);
    expect_heap_ok(kHeap);
  }
}

TEST_F(HeapBlocksTest, ARemainderBelow32BytesStaysInTheBlock) {
  // The only free block has a payload of 48: a request of 32 leaves 16, which stays inside.
  fresh(48 + 0x80);
  uint32_t p = mem_alloc(32);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(payload_of(p), 48u);
  HeapShape shape;
  expect_heap_ok(kHeap, &shape);
  EXPECT_EQ(shape.blocks.size(), 1u);
  // With 64 the rest (16) forms a block of its own.
  fresh(64 + 0x80);
  p = mem_alloc(32);
  EXPECT_EQ(payload_of(p), 32u);
  expect_heap_ok(kHeap, &shape);
  ASSERT_EQ(shape.blocks.size(), 2u);
  EXPECT_EQ(shape.blocks[1].payload, 16u);
  EXPECT_EQ(list_of(kHeap, 4), std::vector<uint32_t>{shape.blocks[1].header});
}

TEST_F(HeapBlocksTest, AClassSearchAsksForTwiceTheAlignmentMore) {
  // Class 1 (32) with 0 bytes: 16 bytes plus 2 x 32 must fit in one block.
  fresh(64 + 0x80);
  EXPECT_EQ(mem_alloc(0, 1), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  st8(guest_data::HeapExhausted, 0);
  fresh(80 + 0x80);
  uint32_t p = mem_alloc(0, 1);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(p % 32, 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, AlignedCarvingLeavesTheLeadOnItsListAndFreesTheTail) {
  fresh(kSmall, kRegion0);  // first header at kRegion0: user pointer kRegion0 + 16
  uint32_t first = kRegion0;
  uint32_t p = mem_alloc(0x40, 4);  // 256-aligned
  EXPECT_EQ(p, kRegion0 + 0x100);
  uint32_t h = header(p);
  EXPECT_EQ(block_payload(h), 0x40u);
  // Lead: header kRegion0, payload 0x100 - 16 - 16 = 0xE0, still on list 0 (its place there).
  EXPECT_EQ(block_payload(first), 0xE0u);
  EXPECT_TRUE(block_is_free(first));
  // The tail behind the block is free and at the front of list 0 (the lead is behind it).
  uint32_t tail = p + 0x40;
  EXPECT_TRUE(block_is_free(tail));
  EXPECT_EQ(list_of(kHeap, 0), (std::vector<uint32_t>{tail, first}));
  expect_heap_ok(kHeap);

  // High placement: the aligned block is as high as it can be; the tail goes to the end.
  fresh(kSmall, kRegion0);
  uint32_t end = ld32(kHeap + Heap::kEnd);
  p = mem_alloc(0x40, 4 | 8);
  EXPECT_EQ(p % 256, 0u);
  EXPECT_EQ(p, (end - 0x40) & ~0xFFu);
  EXPECT_EQ(ld32(header(p) + HeapBlockHeader::kPrevSize) & 0xF, 0xCu);
  tail = p + 0x40;
  ASSERT_LT(tail, end);
  EXPECT_EQ(list_of(kHeap, heap_size_class(block_payload(tail))).back(), tail);
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, SizeClassSearchTakesTheFirstFitOfTheSmallestClassList) {
  fresh();
  // A(64) x B(256) x C(208) x D(32) x, freed in the order B, C: list 2 = [C, B].
  auto p = carve({64, 16, 256, 16, 208, 16, 32, 16});
  mem_free(p[0]);
  mem_free(p[2]);
  mem_free(p[4]);
  mem_free(p[6]);
  EXPECT_EQ(list_of(kHeap, 2), (std::vector<uint32_t>{header(p[4]), header(p[2])}));
  EXPECT_EQ(mem_alloc(200), p[4]);  // first fit in list order
  EXPECT_EQ(mem_alloc(32), p[6]);   // class 4 list
  EXPECT_EQ(mem_alloc(250), p[2]);  // only B fits on list 2
  EXPECT_EQ(mem_alloc(40), p[0]);   // class 3
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, LowestAddressTakesTheFirstBlockInAddressOrder) {
  fresh();
  auto p = carve({64, 16, 32, 16});
  mem_free(p[0]);
  mem_free(p[2]);
  // A 32-byte request: the exact 32-byte hole is on the class list, but 0x10 takes the lower 64.
  uint32_t q = mem_alloc(32, 0x10);
  EXPECT_EQ(q, p[0]);
  EXPECT_EQ(payload_of(q), 32u);
  // The rest of the 64 (16 bytes) became a block at the front of list 4, before the 32 hole.
  EXPECT_EQ(list_of(kHeap, 4), (std::vector<uint32_t>{header(p[0]) + 48, header(p[2])}));
  EXPECT_EQ(ld32(header(q) + HeapBlockHeader::kPrevSize) & 0xF, 0u);
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, HighPlacementTakesTheTopAndPutsTheRestAtTheEnd) {
  fresh();
  auto p = carve({0x800, 16});
  mem_free(p[0]);  // list 0 = [the 0x800 hole, ...] (front)
  uint32_t top = list_of(kHeap, 0)[1];
  EXPECT_EQ(list_of(kHeap, 0), (std::vector<uint32_t>{header(p[0]), top}));
  uint32_t end = ld32(kHeap + Heap::kEnd);
  uint32_t q = mem_alloc(0x100, 8);
  EXPECT_EQ(q + 0x100, end);  // the top of the highest block
  EXPECT_EQ(ld32(header(q) + HeapBlockHeader::kPrevSize) & 0xF, 8u);
  // The top block's rest was relinked at the end of list 0.
  EXPECT_EQ(list_of(kHeap, 0), (std::vector<uint32_t>{header(p[0]), top}));
  // A freed high-placed block goes to the end of its list, a low-placed one to the front.
  uint32_t r1 = mem_alloc(0x300, 8);
  uint32_t r2 = mem_alloc(0x300, 8);
  ASSERT_EQ(r2 + 0x300 + 16, r1);
  mem_free(r1);
  EXPECT_EQ(list_of(kHeap, 0), (std::vector<uint32_t>{header(p[0]), top, header(r1)}));
  uint32_t low = mem_alloc(0x300, 0);
  mem_alloc(16);
  mem_free(low);
  EXPECT_EQ(list_of(kHeap, 0).front(), header(low));
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, FreeingNeighboursInEitherOrderMergesThem) {
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    fresh();
    auto p = carve({48, 80, 16});
    if (order == 0) {
      mem_free(p[0]);
      mem_free(p[1]);
    } else {
      mem_free(p[1]);
      mem_free(p[0]);
    }
    HeapShape shape;
    expect_heap_ok(kHeap, &shape);
    ASSERT_GE(shape.blocks.size(), 3u);
    EXPECT_EQ(shape.blocks[0].header, header(p[0]));
    EXPECT_EQ(shape.blocks[0].payload, 48u + 16 + 80);
    EXPECT_EQ(shape.blocks[0].flags, HeapBlockHeader::kFree);
    EXPECT_EQ(shape.blocks[1].header, header(p[2]));
    // The last block merges with the free rest of the heap behind it.
    mem_free(p[2]);
    expect_heap_ok(kHeap, &shape);
    EXPECT_EQ(shape.blocks.size(), 1u);
  }
}

TEST_F(HeapBlocksTest, FreeingTheFirstBlockNeverLooksBelowIt) {
  fresh();
  uint32_t first = ld32(kHeap + Heap::kFirst);
  auto p = carve({32, 16});
  ASSERT_EQ(header(p[0]), first);
  // Make the words in front of the first block look like a free block of payload 0.
  st32(first - 16 + HeapBlockHeader::kSizeWord, HeapBlockHeader::kFree);
  st32(first + HeapBlockHeader::kPrevSize, 0);
  mem_free(p[0]);
  expect_heap_ok(kHeap);
  EXPECT_EQ(list_of(kHeap, 4).front(), first);
}

TEST_F(HeapBlocksTest, FreeClearsTheOwnerSlotAndDetachesATrackingRecord) {
  fresh();
  auto p = carve({32, 16});
  uint32_t h = header(p[0]);
  uint32_t slot = kScratch;
  uint32_t rec = kScratch + 0x100;
  st32(slot, p[0]);
  st32(h + HeapBlockHeader::kOwner, slot);
  put_words(rec, {0x02010005, h, 0x1234, 0x9999});
  st32(h + HeapBlockHeader::kUser, rec);
  st32(h + HeapBlockHeader::kSizeWord,
       ld32(h + HeapBlockHeader::kSizeWord) | HeapBlockHeader::kTracked);
  EXPECT_EQ(call_this(Heap_FreeUser, kHeap, p[0]), 4);
  EXPECT_EQ(ld32(slot), 0u);
  EXPECT_EQ(ld16(rec + TrackRecord::kCount), 0u);
  EXPECT_EQ(ld8(rec + TrackRecord::kOptions), 1u);
  EXPECT_EQ(ld8(rec + TrackRecord::kKind), 2u);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), 0u);
  EXPECT_EQ(ld32(rec + TrackRecord::kSavedUser), 0x1234u);
  EXPECT_EQ(ld32(rec + TrackRecord::kSpare), 0x9999u);
  EXPECT_TRUE(block_is_free(h));
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, NeverFreedBlocksStay) {
  fresh();
  uint32_t end = ld32(kHeap + Heap::kEnd);
  std::vector<uint32_t> before;
  for (uint32_t a = end - 16; a < end + 0x50; a += 4) before.push_back(ld32(a));
  EXPECT_EQ(call_this(Heap_Free, kHeap, end), 4);
  EXPECT_EQ(call_this(Heap_Free, kHeap, end + 16 * 3), 4);
  std::vector<uint32_t> after;
  for (uint32_t a = end - 16; a < end + 0x50; a += 4) after.push_back(ld32(a));
  EXPECT_EQ(before, after);
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, ExhaustionReclaimsThenSetsTheFlagUnlessNoFallback) {
  fresh(0x1000);
  auto& reclaim = fake(guest_addr::Heap_Reclaim, "Heap_Reclaim").pops(4).returns(0);
  EXPECT_EQ(mem_alloc(0x2000, 0x40), 0u);
  EXPECT_EQ(reclaim.count(), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  EXPECT_EQ(mem_alloc(0x2000, 0x08 | 0x40), 0u);
  EXPECT_EQ(mem_alloc(0x2000, 0x10 | 0x40), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  EXPECT_EQ(reclaim.count(), 0u);

  EXPECT_EQ(mem_alloc(0x2000, 2), 0u);
  ASSERT_EQ(reclaim.count(), 1u);
  EXPECT_EQ(reclaim.call(0).ecx, kHeap);
  EXPECT_EQ(reclaim.call(0).args[0], 0x2000u + 2 * 64);
  EXPECT_EQ(reclaim.call(0).ret, guest_addr::Heap_AllocBlock + 5);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, FromTopNeverExaminesTheFirstBlock) {
  fresh();
  uint32_t first = ld32(kHeap + Heap::kFirst);
  EXPECT_EQ(call_this(Heap_FindFromTop, kHeap, 16u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(Heap_FindFirstFit, kHeap, 16u), 4);
  EXPECT_EQ(c.g_eax, first);
  // Through the fallback a high request still gets the block (and takes its top).
  uint32_t p = mem_alloc(16, 8);
  EXPECT_EQ(p + 16, ld32(kHeap + Heap::kEnd));
}

TEST_F(HeapBlocksTest, SplitKeepsTheRequestedSizeLowOrHigh) {
  struct Case {
    uint32_t size;
    uint8_t high;
    bool splits;
    uint32_t lower;
    uint32_t upper;
  };
  const Case cases[] = {
      {32, 0, true, 32, 16}, {32, 1, true, 16, 32},    {48, 0, false, 64, 0},
      {0, 0, true, 0, 48},   {16, 0x80, true, 32, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    fresh();
    auto p = carve({64, 16});
    uint32_t b = header(p[0]);
    uint32_t after = header(p[1]);
    st32(b + HeapBlockHeader::kSizeWord, 64 | 0x6);  // flags stay with the block
    st32(after + HeapBlockHeader::kPrevSize, 64 | 0x3);
    EXPECT_EQ(call_this(Block_Split, b, k.size, static_cast<uint32_t>(k.high) | 0xAB00u), 8);
    if (!k.splits) {
      EXPECT_EQ(c.g_eax, b);
      EXPECT_EQ(ld32(b + HeapBlockHeader::kSizeWord), 64u | 0x6);
      continue;
    }
    uint32_t u = b + 16 + k.lower;
    EXPECT_EQ(c.g_eax, u);
    EXPECT_EQ(ld32(b + HeapBlockHeader::kSizeWord), k.lower | 0x6);
    EXPECT_EQ(ld32(u + HeapBlockHeader::kSizeWord), k.upper | HeapBlockHeader::kFree);
    EXPECT_EQ(ld32(u + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask, k.lower);
    EXPECT_EQ(ld32(after + HeapBlockHeader::kPrevSize), k.upper | 0x3);
  }
}

TEST_F(HeapBlocksTest, AlignedCarveLowAndHighDirectly) {
  struct Case {
    bool high;
    uint32_t align;
    uint32_t size;
    uint32_t user;  // expected user pointer, relative to the region
  };
  // The free block: header at kRegion0 + 0x40 (user +0x50), payload 0x400, listed on list 0.
  const Case cases[] = {
      {false, 32, 0, 0x60},    {false, 64, 0, 0x80},    {false, 128, 0, 0x80},
      {false, 16, 0, 0x50},    {true, 64, 0x40, 0x400}, {true, 256, 0x40, 0x400},
      {true, 32, 0x20, 0x420}, {true, 16, 0x400, 0x50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.high << " " << k.align << " " << k.size);
    fresh(kSmall, kRegion0);
    auto p = carve({0x30, 0x400, 16});
    mem_free(p[1]);
    uint32_t b = header(p[1]);
    ASSERT_EQ(b, kRegion0 + 0x40);
    uint32_t after = header(p[2]);
    if (k.high) {
      EXPECT_EQ(call_this(Heap_CarveAlignedHigh, 0xDEADu, b, k.align, k.size), 12);
    } else {
      EXPECT_EQ(call_this(Heap_CarveAlignedLow, 0xDEADu, b, k.align), 8);
    }
    uint32_t n = c.g_eax;
    EXPECT_EQ(n + 16, kRegion0 + k.user);
    if (n == b) {
      // Already aligned: the block came off its list whole.
      EXPECT_TRUE(list_of(kHeap, 0).size() == 1);
      EXPECT_EQ(block_payload(b), 0x400u);
      continue;
    }
    uint32_t lead = n - b - 16;
    EXPECT_EQ(block_payload(b), lead);
    EXPECT_EQ(ld32(n + HeapBlockHeader::kSizeWord), (0x400 - lead - 16) | HeapBlockHeader::kFree);
    EXPECT_EQ(ld32(n + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask, lead);
    EXPECT_EQ(ld32(after + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask,
              0x400 - lead - 16);
    EXPECT_EQ(list_of(kHeap, 0).front(), b);  // the lead keeps its place
  }
}

TEST_F(HeapBlocksTest, OneSortPassIsOneBubblePass) {
  fresh();
  // Three holes of list 2, freed in ascending order: front insertion lists them descending.
  auto p = carve({200, 16, 208, 16, 224, 16});
  mem_free(p[0]);
  mem_free(p[2]);
  mem_free(p[4]);
  uint32_t a = header(p[0]), b = header(p[2]), d = header(p[4]);
  ASSERT_EQ(list_of(kHeap, 2), (std::vector<uint32_t>{d, b, a}));
  EXPECT_EQ(call_this(Heap_SortFreeLists, kHeap), 0);
  EXPECT_EQ(list_of(kHeap, 2), (std::vector<uint32_t>{b, a, d}));
  expect_heap_ok(kHeap);
  call_this(Heap_SortFreeLists, kHeap);
  EXPECT_EQ(list_of(kHeap, 2), (std::vector<uint32_t>{a, b, d}));
  call_this(Heap_SortFreeLists, kHeap);
  EXPECT_EQ(list_of(kHeap, 2), (std::vector<uint32_t>{a, b, d}));
  expect_heap_ok(kHeap);
}

TEST_F(HeapBlocksTest, LargestFreeLooksAtTheFirstListThatHasBlocks) {
  fresh();
  auto p = carve({0x300, 16, 0x400, 16, 0x40, 16, 0x80, 16});
  uint32_t rest = header(p[7]) + 16 + 16;
  // Only list 0 blocks count while there are any: the rest of the heap is the largest.
  mem_free(p[0]);
  mem_free(p[2]);
  mem_free(p[4]);
  EXPECT_EQ(call_this(Heap_LargestFree, kHeap), 0);
  EXPECT_EQ(c.g_eax, rest);
  // Take the rest of the heap and the list-0 blocks: list 1 and 3 remain; list 1 wins.
  uint32_t big = mem_alloc(block_payload(rest));
  ASSERT_EQ(big, rest + 16);
  EXPECT_EQ(icall_this(guest_addr::Heap_LargestFree_Entry1D8550, kHeap), 0);  // the second entry
  EXPECT_EQ(c.g_eax, header(p[2]));
  mem_alloc(0x3F0);
  mem_alloc(0x300);
  EXPECT_EQ(call_this(Heap_LargestFree, kHeap), 0);
  EXPECT_EQ(c.g_eax, header(p[4]));
  mem_alloc(0x40);
  EXPECT_EQ(call_this(Heap_LargestFree, kHeap), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(HeapBlocksTest, ClassValueReadsThePerClassTable) {
  for (uint32_t low = 0; low < 16; ++low) {
    st32(kScratch + HeapBlockHeader::kPrevSize, 0x120 | low);
    EXPECT_EQ(call_this(Block_ClassValue, kScratch), 0);
    EXPECT_EQ(c.g_eax, kTestClassValues[low & 7]) << low;
  }
}

}  // namespace heap_test
