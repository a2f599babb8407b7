#include <algorithm>

#include "title/engine/core/heap.h"
#include "title/engine/core/heap_test_support.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace heap_tracking_test {

using namespace heap_testing;

constexpr uint32_t kSlots = kScratch;  // owner slots of tracked blocks, one word each
constexpr uint32_t kContext = 0x00C0DE00;
constexpr uint32_t kRenderer = kScratch + 0x4000;
constexpr uint32_t kRendererVtable = kScratch + 0x4100;
constexpr uint32_t kPackageManager = kScratch + 0x4200;
constexpr uint32_t kSlot15 = 0x2C0010;
constexpr uint32_t kSlot13 = 0x2C0020;
constexpr uint32_t kBefore = 0x2C0030;
constexpr uint32_t kAfter = 0x2C0040;

class TrackedBlockTest : public HeapFixture {
 protected:
  void SetUp() override {
    HeapFixture::SetUp();
    init_title_heaps(0x40000, 0x40000);
  }
  uint32_t heap0() { return guest_data::HeapSlot0; }
  uint32_t heap1() { return guest_data::HeapSlot1; }
  uint32_t pool(uint32_t heap, uint32_t kind) { return heap_pool(heap, kind); }
  int32_t pool_count(uint32_t heap, uint32_t kind) {
    return lds32(pool(heap, kind) + TrackRecordPool::kCount);
  }
  // Records of a pool in chunk and record order.
  std::vector<uint32_t> records(uint32_t heap, uint32_t kind) {
    std::vector<uint32_t> out;
    uint32_t p = pool(heap, kind);
    for (int32_t i = 0; i < lds32(p + TrackRecordPool::kCount); ++i) {
      uint32_t entry = ld32(p + TrackRecordPool::kChunks) + 8 * static_cast<uint32_t>(i);
      for (int32_t j = 0; j < lds32(entry); ++j) {
        out.push_back(ld32(entry + 4) + 16 * static_cast<uint32_t>(j));
      }
    }
    return out;
  }
  // Heap_AllocTracked (or the auto-free variant) on heap 1 with an owner slot.
  uint32_t tracked(uint32_t size, int32_t lifetime, uint32_t slot, bool autofree = false,
                   uint32_t flags = 0, uint32_t heap = guest_data::HeapSlot1) {
    GuestFn fn = autofree ? Heap_AllocTrackedAutoFree : Heap_AllocTracked;
    EXPECT_EQ(call_this(fn, heap, size, static_cast<uint32_t>(lifetime), slot, flags), 16);
    return c.g_eax;
  }
  void maintain(uint32_t passes) { EXPECT_EQ(call_std(Heap_Maintain, kContext, passes), 0); }
  void expect_all_ok() {
    EXPECT_EQ(check_heap(heap0()), "");
    EXPECT_EQ(check_heap(heap1()), "");
    EXPECT_EQ(check_tracking(heap0()), "");
    EXPECT_EQ(check_tracking(heap1()), "");
  }
  // Takes every free byte of heap 0 (the default heap) with plain blocks.
  void fill_default_heap() {
    for (;;) {
      EXPECT_EQ(call_this(Heap_LargestFree, heap0()), 0);
      uint32_t b = c.g_eax;
      if (b == 0) break;
      ASSERT_NE(mem_alloc(block_payload(b), 0x40), 0u);
    }
  }
  void put_renderer() {
    put_vtable(RendererBase::kVtable, {});
    for (uint32_t s = 0; s < 16; ++s) st32(RendererBase::kVtable + 4 * s, 0x2C0100 + 16 * s);
    st32(RendererBase::kVtable + 4 * 15, kSlot15);
    st32(RendererBase::kVtable + 4 * 13, kSlot13);
    put_object(kRenderer, RendererBase::kVtable);
    st32(guest_data::RendererObject, kRenderer);
    st32(guest_data::PackageManager, kPackageManager);
  }
};

TEST_F(TrackedBlockTest, AllocationAttachesARecordOfTheLifetimesKind) {
  struct Case {
    uint32_t entry;
    uint32_t lifetime;
    uint32_t kind;
    uint16_t count;
    uint8_t options;
  };
  const Case cases[] = {
      {guest_addr::Heap_AllocTracked, 8, 2, 8, 0},
      {guest_addr::Heap_AllocTracked_Entry1D9480, 0, 2, 0, 0},
      {guest_addr::Heap_AllocTrackedAutoFree, 0xFFFFFFFFu, 1, 1, 1},
      {guest_addr::Heap_AllocTrackedAutoFree_Entry1D9500, 0xFFFFFFCEu, 1, 50, 1},
      {guest_addr::Heap_AllocTracked, 0xABCD0005u, 2, 5, 0},
      {guest_addr::Heap_AllocTracked_Entry1D9480, 0xFFFF8000u, 1, 0x8000, 0},
  };
  uint32_t slot = kSlots;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.entry << " " << k.lifetime);
    EXPECT_EQ(icall_this(k.entry, heap1(), 48u, k.lifetime, slot, 0u), 16);
    uint32_t p = c.g_eax;
    ASSERT_NE(p, 0u);
    uint32_t h = p - 16;
    EXPECT_GE(p, kRegion1);
    EXPECT_EQ(ld32(slot), p);
    EXPECT_EQ(ld32(h + HeapBlockHeader::kOwner), slot);
    EXPECT_EQ(ld32(h + HeapBlockHeader::kSizeWord), 48u | HeapBlockHeader::kTracked);
    uint32_t rec = ld32(h + HeapBlockHeader::kUser);
    EXPECT_EQ(records(heap1(), k.kind).back(), rec);
    EXPECT_EQ(ld16(rec + TrackRecord::kCount), k.count);
    EXPECT_EQ(ld8(rec + TrackRecord::kOptions), k.options);
    EXPECT_EQ(ld8(rec + TrackRecord::kKind), k.kind);
    EXPECT_EQ(ld32(rec + TrackRecord::kBlock), h);
    EXPECT_EQ(ld32(rec + TrackRecord::kSavedUser), 0u);
    slot += 4;
  }
  // The records live in blocks of 0x800 from the default heap (heap 0).
  uint32_t records_block = ld32(ld32(pool(heap1(), 2) + TrackRecordPool::kChunks) + 4);
  EXPECT_GE(records_block, kRegion0);
  EXPECT_LT(records_block, kRegion1);
  EXPECT_EQ(block_payload(records_block - 16), 0x800u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AFailedAllocationAttachesNothing) {
  EXPECT_EQ(tracked(0x100000, 5, kSlots), 0u);
  EXPECT_EQ(pool_count(heap1(), 2), 0);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
}

TEST_F(TrackedBlockTest, ALifetimeOfThreeRunsOutAtTheThirdPass) {
  uint32_t kept = tracked(64, 3, kSlots);
  uint32_t gone = tracked(64, 3, kSlots + 4, true);
  uint32_t rec_kept = ld32(kept - 12);
  maintain(1);
  maintain(1);
  EXPECT_EQ(ld32(kSlots), kept);
  EXPECT_EQ(ld32(kSlots + 4), gone);
  EXPECT_EQ(ld16(ld32(kept - 12)), 1u);
  expect_all_ok();

  maintain(1);
  // Auto-free: the block is freed, its owner slot cleared, its record gone.
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_TRUE(block_is_free(gone - 16));
  // Kept: the block stays, now with a kind-0 record (count 0, same options); its old record is
  // released (block 0) and still in the kind-2 pool.
  EXPECT_EQ(ld32(kSlots), kept);
  EXPECT_FALSE(block_is_free(kept - 16));
  uint32_t rec0 = ld32(kept - 12);
  EXPECT_EQ(records(heap1(), 0), std::vector<uint32_t>{rec0});
  EXPECT_EQ(ld8(rec0 + TrackRecord::kKind), 0u);
  EXPECT_EQ(ld16(rec0 + TrackRecord::kCount), 0u);
  EXPECT_EQ(ld8(rec0 + TrackRecord::kOptions), 0u);
  EXPECT_EQ(ld32(rec0 + TrackRecord::kSavedUser), 0u);
  EXPECT_EQ(records(heap1(), 2), std::vector<uint32_t>{rec_kept});
  EXPECT_EQ(ld32(rec_kept + TrackRecord::kBlock), 0u);
  EXPECT_EQ(records(heap1(), 1).size(), 0u);
  expect_all_ok();

  // The next pass removes the released record; kind 0 is not aged.
  maintain(1);
  EXPECT_EQ(pool_count(heap1(), 2), 0);
  EXPECT_EQ(ld32(pool(heap1(), 2) + TrackRecordPool::kChunks), 0u);
  EXPECT_EQ(records(heap1(), 0), std::vector<uint32_t>{rec0});
  expect_all_ok();
}

TEST_F(TrackedBlockTest, ExpiryPassByLifetime) {
  struct Case {
    int32_t lifetime;
    int passes_survived;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {-1, 0}, {-3, 2}, {-32768, 0}, {32767, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lifetime);
    uint32_t slot = kSlots + 0x100;
    st32(slot, 0);
    uint32_t p = tracked(32, k.lifetime, slot, true);
    ASSERT_NE(p, 0u);
    int pass = 0;
    while (ld32(slot) != 0 && pass < 6) {
      maintain(1);
      ++pass;
    }
    EXPECT_EQ(pass, std::min(k.passes_survived + 1, 6));
    if (ld32(slot) != 0) mem_free(p);
    maintain(1);  // drop any released record
    expect_all_ok();
  }
}

TEST_F(TrackedBlockTest, RefreshingTheCountKeepsTheBlockAlive) {
  uint32_t p = tracked(32, 2, kSlots, true);
  uint32_t q = tracked(32, -2, kSlots + 4, true);
  for (int i = 0; i < 5; ++i) {
    maintain(1);
    call_std(MemSetRecordCount, p, 2u);
    call_std(MemSetRecordCount, q, static_cast<uint32_t>(-2));
  }
  EXPECT_EQ(ld32(kSlots), p);
  EXPECT_EQ(ld32(kSlots + 4), q);
  EXPECT_EQ(ld8(ld32(q - 12) + TrackRecord::kKind), 1u);  // the kind stays
  maintain(1);
  EXPECT_EQ(ld32(kSlots), p);
  maintain(1);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, PassesRepeatAndZeroPassesOnlyCheckForRecovery) {
  uint32_t p = tracked(32, 5, kSlots);
  maintain(0);
  EXPECT_EQ(ld16(ld32(p - 12)), 5u);
  maintain(static_cast<uint32_t>(-3));
  EXPECT_EQ(ld16(ld32(p - 12)), 5u);
  maintain(3);
  EXPECT_EQ(ld16(ld32(p - 12)), 2u);
}

TEST_F(TrackedBlockTest, AKeptBlockIsNeverReclaimedEarly) {
  // Heap 1 of 0x2000 bytes: one free block of 0x1F80.
  init_heap(heap1(), kRegion1, 0x2000, 1, guest_data::TextHeapName1);
  uint32_t t = tracked(0x1000, 10, kSlots);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(call_this(Heap_Alloc, heap1(), 0x1000u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  EXPECT_EQ(ld32(kSlots), t);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AReclaimableBlockMakesRoomForAnAllocation) {
  init_heap(heap1(), kRegion1, 0x2000, 1, guest_data::TextHeapName1);
  uint32_t t = tracked(0x1000, -10, kSlots);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(call_this(Heap_Alloc, heap1(), 0x1000u, 0u), 8);
  EXPECT_EQ(c.g_eax, t);  // the freed block merged with the rest and was taken again
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  EXPECT_EQ(pool_count(heap1(), 1), 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, ReclaimTakesTheLastFittingRecordFirst) {
  uint32_t a = tracked(0x400, -10, kSlots);
  uint32_t b = tracked(0x800, -10, kSlots + 4);
  uint32_t d = tracked(0x100, -10, kSlots + 8);
  ASSERT_NE(d, 0u);
  // Fits a and b (d is the last record but too small): b, the later one, goes.
  EXPECT_EQ(call_this(Heap_Reclaim, heap1(), 0x400u), 4);
  EXPECT_EQ(ld32(kSlots), a);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_EQ(ld32(kSlots + 8), d);
  // The answer is the first fit in address order for the need.
  uint32_t first_fit = c.g_eax;
  EXPECT_EQ(call_this(Heap_FindFirstFit, heap1(), 0x400u), 4);
  EXPECT_EQ(first_fit, c.g_eax);
  EXPECT_EQ(first_fit, b - 16);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, ReclaimPurgesKindZeroWhenNoRecordFits) {
  uint32_t a = tracked(0x100, 1, kSlots);
  uint32_t b = tracked(0x100, 1, kSlots + 4);
  uint32_t k1 = tracked(0x80, -50, kSlots + 8);
  maintain(1);  // a and b are demoted to kind 0
  ASSERT_EQ(records(heap1(), 0).size(), 2u);
  EXPECT_EQ(call_this(Heap_Reclaim, heap1(), 0x100000u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  // a and b were neighbours: one free block now.
  EXPECT_TRUE(block_is_free(a - 16));
  EXPECT_EQ(block_payload(a - 16), b + 0x100 - a);
  EXPECT_EQ(ld32(kSlots + 8), k1);  // kind 1 too small: kept
  EXPECT_EQ(pool_count(heap1(), 0), 0);
  EXPECT_EQ(ld32(pool(heap1(), 0) + TrackRecordPool::kChunks), 0u);
  EXPECT_EQ(ld32(pool(heap1(), 0) + TrackRecordPool::kGrowth), kTestPoolGrowth);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, FreeingATrackedBlockLeavesAReleasedRecord) {
  uint32_t p = tracked(32, 5, kSlots);
  uint32_t q = tracked(32, 1, kSlots + 4);
  uint32_t rec = ld32(p - 12);
  mem_free(p);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), 0u);
  EXPECT_EQ(records(heap1(), 2).size(), 2u);
  expect_all_ok();
  maintain(1);  // p's released record goes; q is demoted, leaving its own released record
  EXPECT_EQ(records(heap1(), 2).size(), 1u);
  EXPECT_EQ(ld32(records(heap1(), 2)[0] + TrackRecord::kBlock), 0u);
  ASSERT_EQ(records(heap1(), 0).size(), 1u);
  // A kind-0 block freed by hand: its released record stays until the next reclaim purges.
  mem_free(q);
  maintain(3);
  EXPECT_EQ(records(heap1(), 0).size(), 1u);
  EXPECT_EQ(records(heap1(), 2).size(), 0u);
  call_this(Heap_Reclaim, heap1(), 0x100000u);
  EXPECT_EQ(records(heap1(), 0).size(), 0u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, ARemovedRecordIsReplacedByTheLastOne) {
  uint32_t a = tracked(32, 5, kSlots);
  uint32_t b = tracked(32, 6, kSlots + 4);
  uint32_t d = tracked(32, 7, kSlots + 8);
  std::vector<uint32_t> recs = records(heap1(), 2);
  ASSERT_EQ(recs.size(), 3u);
  st32(recs[2] + TrackRecord::kSpare, 0xFEEDu);
  // Release a's record the way Heap_Free does, then remove it.
  mem_free(a);
  EXPECT_EQ(call_this(TrackPool_FreeRecord, pool(heap1(), 2), recs[0]), 4);
  EXPECT_EQ(records(heap1(), 2), (std::vector<uint32_t>{recs[0], recs[1]}));
  EXPECT_EQ(ld32(recs[0] + TrackRecord::kBlock), d - 16);
  EXPECT_EQ(ld16(recs[0] + TrackRecord::kCount), 7u);
  EXPECT_EQ(ld32(recs[0] + TrackRecord::kSpare), 0xFEEDu);
  EXPECT_EQ(ld32(d - 12), recs[0]);  // the block followed its record
  EXPECT_EQ(ld32(b - 12), recs[1]);
  expect_all_ok();
  // Removing the last record moves nothing; removing the only one frees the chunk.
  call_this(TrackPool_FreeRecord, pool(heap1(), 2), recs[1]);
  EXPECT_EQ(records(heap1(), 2), std::vector<uint32_t>{recs[0]});
}

TEST_F(TrackedBlockTest, PoolsGrowByChunksOf128AndShrinkAgain) {
  std::vector<uint32_t> ps;
  for (uint32_t i = 0; i < 300; ++i) ps.push_back(tracked(16, 4, kSlots + 4 * i));
  uint32_t p2 = pool(heap1(), 2);
  EXPECT_EQ(lds32(p2 + TrackRecordPool::kCount), 3);
  EXPECT_EQ(lds32(p2 + TrackRecordPool::kCapacity), 4);  // 0 + growth step 4
  EXPECT_EQ(records(heap1(), 2).size(), 300u);
  expect_all_ok();
  for (uint32_t p : ps) mem_free(p);
  maintain(1);
  EXPECT_EQ(lds32(p2 + TrackRecordPool::kCount), 0);
  EXPECT_EQ(lds32(p2 + TrackRecordPool::kCapacity), 0);
  EXPECT_EQ(ld32(p2 + TrackRecordPool::kChunks), 0u);
  EXPECT_EQ(lds32(p2 + TrackRecordPool::kGrowth), 4);
  // Every records block and the chunk array went back to heap 0.
  HeapShape shape;
  EXPECT_EQ(check_heap(heap0(), &shape), "");
  EXPECT_EQ(shape.blocks.size(), 1u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, SetChunkCountCases) {
  constexpr uint32_t kPool = kScratch + 0x6000;
  uint32_t array = mem_alloc(64);
  struct Case {
    int32_t capacity, count;
    uint32_t n, growth;
    int32_t capacity_after, count_after, growth_after;
    bool array_kept;
  };
  const Case cases[] = {
      {8, 5, 3, 0xFFFFFFFFu, 8, 3, 2, true},   // below the capacity: count only
      {8, 5, 7, 6, 8, 7, 6, true},             // growth stored
      {4, 4, 6, 0xFFFFFFFFu, 6, 6, 2, false},  // above: reserve (4 + 2 = 6)
      {4, 4, 4, 0xFFFFFFFFu, 4, 4, 2, false},  // at the capacity: reallocate to 8 n
      {8, 5, 0, 0xFFFFFFFFu, 0, 0, 2, false},  // zero: everything freed
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    put_words(kPool, {static_cast<uint32_t>(k.capacity), 2, static_cast<uint32_t>(k.count), array});
    EXPECT_EQ(call_this(TrackPool_SetChunkCount, kPool, k.n, k.growth), 8);
    EXPECT_EQ(lds32(kPool + TrackRecordPool::kCapacity), k.capacity_after);
    EXPECT_EQ(lds32(kPool + TrackRecordPool::kCount), k.count_after);
    EXPECT_EQ(lds32(kPool + TrackRecordPool::kGrowth), k.growth_after);
    if (k.array_kept) {
      EXPECT_EQ(ld32(kPool + TrackRecordPool::kChunks), array);
    }
    if (k.n == 0) {
      EXPECT_EQ(ld32(kPool + TrackRecordPool::kChunks), 0u);
      EXPECT_TRUE(block_is_free(array - 16));
    } else if (!k.array_kept) {
      array = ld32(kPool + TrackRecordPool::kChunks);
      ASSERT_NE(array, 0u);
      EXPECT_GE(block_payload(array - 16), 8 * k.n);
    }
    EXPECT_EQ(check_heap(heap0()), "");
  }
}

TEST_F(TrackedBlockTest, DestroyFreesEveryTrackedBlockAndThePool) {
  uint32_t a = tracked(64, 5, kSlots);
  uint32_t b = tracked(64, 5, kSlots + 4);
  EXPECT_NE(tracked(64, 5, kSlots + 8), 0u);
  call_std(MemSetUserWord, b, 0x2C0500u);
  mem_free(a);  // a released record: skipped
  EXPECT_EQ(call_this(TrackPool_Destroy, pool(heap1(), 2), heap1()), 4);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_EQ(ld32(kSlots + 8), 0u);
  EXPECT_EQ(ld32(pool(heap1(), 2) + TrackRecordPool::kChunks), 0u);
  EXPECT_EQ(pool_count(heap1(), 2), 0);
  HeapShape shape;
  EXPECT_EQ(check_heap(heap1(), &shape), "");
  EXPECT_EQ(shape.blocks.size(), 1u);
  EXPECT_EQ(check_heap(heap0(), &shape), "");
  EXPECT_EQ(shape.blocks.size(), 1u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, HeapDestroyEmptiesAllThreePools) {
  tracked(64, 5, kSlots);
  tracked(64, -5, kSlots + 4);
  tracked(64, 1, kSlots + 8);
  maintain(1);  // the third becomes kind 0
  tracked(64, 1, kSlots + 12, false, 0, heap0());
  EXPECT_EQ(call_this(Heap_Destroy, heap1()), 0);
  for (uint32_t kind = 0; kind < 3; ++kind) EXPECT_EQ(pool_count(heap1(), kind), 0);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_EQ(ld32(kSlots + 8), 0u);
  EXPECT_NE(ld32(kSlots + 12), 0u);  // heap 0's own tracked block stays
  HeapShape shape;
  EXPECT_EQ(check_heap(heap1(), &shape), "");
  EXPECT_EQ(shape.blocks.size(), 1u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, RecoveryFreesTrackedBlocksAndCompactsHeapOne) {
  put_renderer();
  auto& s15 = fake(kSlot15, "slot15");
  auto& s13 = fake(kSlot13, "slot13");
  auto& before = fake(kBefore, "before");
  auto& after = fake(kAfter, "after");
  auto& reresolve = fake(guest_addr::PackageManager_Purge, "reresolve").pops(4);
  call_std(Heap_SetRecoveryEnabled, 0x101u);
  call_std(Heap_SetRecoveryCallbacks, kBefore, kAfter);
  EXPECT_EQ(ld8(guest_data::HeapRecoveryEnabled), 1);
  EXPECT_EQ(ld32(guest_data::HeapRecoveryBefore), kBefore);
  EXPECT_EQ(ld32(guest_data::HeapRecoveryAfter), kAfter);

  uint32_t t0 = tracked(64, 5, kSlots, false, 0, heap0());
  uint32_t t1 = tracked(64, -5, kSlots + 4);
  // A movable block above a hole in heap 1: the compaction slides it down.
  EXPECT_EQ(call_this(Heap_Alloc, heap1(), 0x100u, 0u), 8);
  uint32_t gap = c.g_eax;
  EXPECT_EQ(call_this(Heap_Alloc, heap1(), 0x40u, 0u), 8);
  uint32_t mover = c.g_eax;
  call_std(MemSetOwnerSlot, mover, kSlots + 8);
  call_std(MemSetBlockFlag, mover, 1u);
  mem_free(gap);

  // Nothing happens while the heap is not exhausted.
  maintain(0);
  EXPECT_TRUE(call_log().empty());

  EXPECT_EQ(call_std(Heap_MarkExhausted), 0);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  maintain(0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"slot15", "slot13", "before", "reresolve", "after"}));
  EXPECT_EQ(s15.call(0).ecx, kRenderer);
  EXPECT_EQ(s13.call(0).ecx, kRenderer);
  EXPECT_EQ(before.call(0).args[0], kContext);
  EXPECT_EQ(after.call(0).args[0], kContext);
  EXPECT_EQ(reresolve.call(0).ecx, kPackageManager);
  EXPECT_EQ(reresolve.call(0).args[0], 1u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  EXPECT_EQ(ld32(kSlots), 0u);  // every tracked block of every heap is gone
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_LT(ld32(kSlots + 8), mover);  // moved down
  EXPECT_NE(ld32(kSlots + 8), 0u);
  (void)t0;
  (void)t1;
  expect_all_ok();
}

TEST_F(TrackedBlockTest, RecoveryWithoutAMoveSkipsTheReresolveAndAfter) {
  put_renderer();
  fake(kSlot15, "slot15");
  fake(kSlot13, "slot13");
  fake(kBefore, "before");
  fake(kAfter, "after");
  fake(guest_addr::PackageManager_Purge, "reresolve").pops(4);
  call_std(Heap_SetRecoveryEnabled, 1u);
  call_std(Heap_SetRecoveryCallbacks, kBefore, kAfter);
  call_std(Heap_MarkExhausted);
  maintain(1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot15", "slot13", "before"}));
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  // Without callbacks only the renderer is told.
  call_std(Heap_SetRecoveryCallbacks, 0u, 0u);
  call_std(Heap_MarkExhausted);
  maintain(0);
  EXPECT_EQ(call_log().size(), 5u);
}

TEST_F(TrackedBlockTest, ADisabledRecoveryLeavesTheFlagSet) {
  put_renderer();
  auto& s15 = fake(kSlot15, "slot15");
  call_std(Heap_SetRecoveryEnabled, 0x100u);  // low byte 0
  EXPECT_EQ(ld8(guest_data::HeapRecoveryEnabled), 0);
  uint32_t t = tracked(32, 5, kSlots);
  call_std(Heap_MarkExhausted);
  maintain(1);
  EXPECT_EQ(s15.count(), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  EXPECT_EQ(ld32(kSlots), t);
}

TEST_F(TrackedBlockTest, NoRecordsBlockMeansNoTrackedAllocation) {
  // The default heap is full: the first record of a pool cannot get its records block. The title
  // stopped the thread there; the allocation fails instead, and nothing stays behind.
  fill_default_heap();
  HeapShape before;
  check_heap(heap1(), &before);
  EXPECT_EQ(tracked(64, 5, kSlots), 0u);
  EXPECT_EQ(ld32(kSlots), 0u);
  EXPECT_EQ(pool_count(heap1(), 2), 0);
  HeapShape after;
  EXPECT_EQ(check_heap(heap1(), &after), "");
  EXPECT_EQ(after.blocks.size(), before.blocks.size());
  EXPECT_EQ(after.free_bytes, before.free_bytes);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, ADemotionWithoutARecordLeavesThePlainBlock) {
  uint32_t p = tracked(64, 1, kSlots);
  call_std(MemSetUserWord, p, 0x2C0700u);
  fill_default_heap();
  maintain(1);
  // No kind-0 record could be had: the block stays the owner's, untracked, user word back.
  EXPECT_EQ(ld32(kSlots), p);
  EXPECT_EQ(ld32(p - 8), 64u);
  EXPECT_EQ(ld32(p - 12), 0x2C0700u);
  EXPECT_EQ(pool_count(heap1(), 0), 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AGrowthStepOfZeroStillGrowsThePool) {
  st32(pool(heap1(), 2) + TrackRecordPool::kGrowth, 0);
  uint32_t p = tracked(64, 5, kSlots);
  EXPECT_NE(p, 0u);
  EXPECT_EQ(g_reserve_stuck, 0);
  EXPECT_EQ(lds32(pool(heap1(), 2) + TrackRecordPool::kGrowth), 1);
  EXPECT_EQ(lds32(pool(heap1(), 2) + TrackRecordPool::kCapacity), 1);
  st32(pool(heap1(), 1) + TrackRecordPool::kGrowth, static_cast<uint32_t>(-3));
  EXPECT_NE(tracked(64, -5, kSlots + 4), 0u);
  EXPECT_EQ(g_reserve_stuck, 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AFailedChunkArrayGrowthKeepsTheOldArray) {
  st32(pool(heap1(), 2) + TrackRecordPool::kGrowth, 2);
  std::vector<uint32_t> ps;
  for (uint32_t i = 0; i < 256; ++i) ps.push_back(tracked(16, 5, kSlots + 4 * i));
  uint32_t array = ld32(pool(heap1(), 2) + TrackRecordPool::kChunks);
  ASSERT_EQ(lds32(pool(heap1(), 2) + TrackRecordPool::kCapacity), 2);
  fill_default_heap();
  // The third chunk needs a bigger chunk array, which cannot be had.
  EXPECT_EQ(tracked(16, 5, kSlots + 4 * 256), 0u);
  EXPECT_EQ(ld32(pool(heap1(), 2) + TrackRecordPool::kChunks), array);
  EXPECT_EQ(lds32(pool(heap1(), 2) + TrackRecordPool::kCapacity), 2);
  EXPECT_EQ(lds32(pool(heap1(), 2) + TrackRecordPool::kCount), 2);
  EXPECT_EQ(ld32(kSlots + 4 * 256), 0u);
  expect_all_ok();
  // The pool still works.
  mem_free(ps[10]);
  maintain(1);
  EXPECT_EQ(records(heap1(), 2).size(), 255u);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, GrowingAPoolWhileItsHeapIsFullLeavesTheNewChunkAlone) {
  // 128 reclaimable blocks in heap 0 fill the first chunk of its kind-1 pool.
  for (uint32_t i = 0; i < 128; ++i)
    ASSERT_NE(tracked(16, -5, kSlots + 4 * i, false, 0, heap0()), 0u);
  uint32_t p1 = pool(heap0(), 1);
  ASSERT_EQ(lds32(p1 + TrackRecordPool::kCount), 1);
  // The chunk array's next entry holds whatever the memory held; make that wild.
  uint32_t array = ld32(p1 + TrackRecordPool::kChunks);
  put_words(array + 8, {0x7FFFFFF0u, 0xF0000000u});
  uint32_t hole = mem_alloc(16);
  fill_default_heap();
  mem_free(hole);
  // The block fits the hole, its records block does not fit anywhere. The search for one must not
  // walk the chunk that is being added (nor reclaim the pool's blocks meanwhile).
  EXPECT_EQ(tracked(16, -5, kSlots + 4 * 128, false, 0, heap0()), 0u);
  EXPECT_EQ(lds32(p1 + TrackRecordPool::kCount), 1);
  EXPECT_EQ(records(heap0(), 1).size(), 128u);
  for (uint32_t i = 0; i < 128; ++i) EXPECT_NE(ld32(kSlots + 4 * i), 0u) << i;
  EXPECT_TRUE(block_is_free(hole - 16));
  expect_all_ok();
}

TEST_F(TrackedBlockTest, GrowingAPoolOfOneHeapStillReclaimsFromAnother) {
  // The kind-2 pool of heap 1 has a full chunk (and room in its chunk array for a second one).
  for (uint32_t i = 0; i < 128; ++i) ASSERT_NE(tracked(16, 5, kSlots + 4 * i), 0u);
  ASSERT_EQ(pool_count(heap1(), 2), 1);
  ASSERT_GT(lds32(pool(heap1(), 2) + TrackRecordPool::kCapacity), 1);
  // A reclaimable block of heap 0 as large as a records block; the rest of heap 0 is taken.
  uint32_t reclaimable =
      tracked(TrackRecordPool::kChunkBytes, -5, kSlots + 0x400, false, 0, heap0());
  ASSERT_NE(reclaimable, 0u);
  fill_default_heap();
  // The 129th record needs a records block from the full default heap: its reclaim frees the
  // kind-1 block of heap 0 (a pool of heap 1 is growing, none of heap 0), and the block is taken.
  uint32_t p = tracked(16, 5, kSlots + 4 * 128);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ld32(kSlots + 0x400), 0u);
  EXPECT_EQ(pool_count(heap0(), 1), 0);
  EXPECT_EQ(pool_count(heap1(), 2), 2);
  EXPECT_EQ(ld32(ld32(pool(heap1(), 2) + TrackRecordPool::kChunks) + 8 + 4), reclaimable);
  EXPECT_EQ(records(heap1(), 2).back(), ld32(p - 12));
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AgingAPoolOfOneHeapStillReclaimsFromAnother) {
  // A block of heap 1 runs out at the next pass and wants a kind-0 record, whose pool needs a
  // chunk array (4 entries) and a records block from the full default heap. Two reclaimable
  // blocks of heap 0 make room for them, the later (smaller) one first.
  uint32_t aged = tracked(64, 1, kSlots);
  uint32_t big = tracked(TrackRecordPool::kChunkBytes, -5, kSlots + 4, false, 0, heap0());
  uint32_t small = tracked(kTestPoolGrowth * 8, -5, kSlots + 8, false, 0, heap0());
  ASSERT_NE(small, 0u);
  fill_default_heap();
  maintain(1);
  EXPECT_EQ(ld32(kSlots + 4), 0u);
  EXPECT_EQ(ld32(kSlots + 8), 0u);
  EXPECT_EQ(ld32(pool(heap1(), 0) + TrackRecordPool::kChunks), small);
  EXPECT_EQ(ld32(small + 4), big);
  ASSERT_EQ(records(heap1(), 0).size(), 1u);
  EXPECT_EQ(ld32(aged - 12), records(heap1(), 0)[0]);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AnAgingPassInAFullHeapKeepsItsPoolsWhole) {
  // 130 reclaimable blocks of heap 0 (two chunks) that all run out at the next pass and want
  // kind-0 records, while heap 0 has no room for a records block. Their payloads hold wild words,
  // which a chunk array made from one of them would show as chunk entries.
  for (uint32_t i = 0; i < 130; ++i) {
    uint32_t p = tracked(48, -1, kSlots + 4 * i, false, 0, heap0());
    ASSERT_NE(p, 0u);
    for (uint32_t w = 0; w < 48; w += 4) st32(p + w, 0xF0F0F0F0u);
  }
  fill_default_heap();
  maintain(1);
  for (uint32_t i = 0; i < 130; ++i) {
    uint32_t p = ld32(kSlots + 4 * i);
    ASSERT_NE(p, 0u) << i;
    EXPECT_EQ(ld32(p - 8) & HeapBlockHeader::kTracked, 0u) << i;  // left untracked, not freed
  }
  EXPECT_EQ(pool_count(heap0(), 0), 0);
  expect_all_ok();
  maintain(1);  // the released records go
  EXPECT_EQ(pool_count(heap0(), 1), 0);
  expect_all_ok();
}

TEST_F(TrackedBlockTest, AttachReusesARecordOfTheSameKind) {
  uint32_t p = tracked(32, 5, kSlots);
  uint32_t h = p - 16;
  uint32_t rec = ld32(h + HeapBlockHeader::kUser);
  EXPECT_EQ(call_this(Heap_AttachRecord, heap1(), h, 2u, 0xAB0009u, 0x101u), 16);
  EXPECT_EQ(c.g_eax, rec);
  EXPECT_EQ(ld16(rec + TrackRecord::kCount), 9u);
  EXPECT_EQ(ld8(rec + TrackRecord::kOptions), 1u);
  EXPECT_EQ(records(heap1(), 2).size(), 1u);
  // Another kind: the old record is released, a new one saves the user word.
  call_std(MemSetUserWord, p, 0x2C0800u);
  EXPECT_EQ(call_this(Heap_AttachRecord, heap1(), h, 1u, 3u, 0u), 16);
  uint32_t rec1 = c.g_eax;
  EXPECT_NE(rec1, rec);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), 0u);
  EXPECT_EQ(ld16(rec + TrackRecord::kCount), 0u);
  EXPECT_EQ(ld32(rec1 + TrackRecord::kSavedUser), 0x2C0800u);
  EXPECT_EQ(ld8(rec1 + TrackRecord::kKind), 1u);
  EXPECT_EQ(ld32(h + HeapBlockHeader::kUser), rec1);
  expect_all_ok();
}

}  // namespace heap_tracking_test
