/*
 * Exercises the memory entry points and the two console operations against working heaps laid out
 * in guest memory. The fixture builds two heaps before each test. A test then allocates through
 * the wrappers, reads or forges words in the 16-byte header just below the user pointer, calls one
 * entry and inspects the header, the globals or the whole heap. Tracked blocks are made by hand:
 * the header's user word is pointed at a record in scratch memory and the tracked bit is set.
 */
#include "title/engine/core/memory.h"

#include "title/engine/core/heap.h"
#include "title/engine/core/heap_test_support.h"
#include "title/symbols/engine_core.h"

namespace memory_test {

using namespace heap_testing;

// Placed clear of the scratch words used as owner slots and of the tracking record at 0x200.
constexpr uint32_t kConsole = kScratch + 0x1000;

class MemoryEntryTest : public HeapFixture {
 protected:
  void SetUp() override {
    HeapFixture::SetUp();
    // FreeOfZeroChangesNothing copies 0x40000 bytes from region 0, so its buffer has to follow the
    // first size given here.
    init_title_heaps(0x40000, 0x40000);
  }
  uint32_t heap0() { return ld32(guest_data::HeapTable); }
  uint32_t heap1() { return ld32(guest_data::HeapTable + 4); }
  // Calls the heap's own allocator because MemAlloc reaches only the heap that HeapDefault names.
  // The expected 8 is the two stack arguments that the callee pops.
  uint32_t heap1_alloc(uint32_t size) {
    EXPECT_EQ(call_this(Heap_Alloc, heap1(), size, 0u), 8);
    return c.g_eax;
  }
};

TEST_F(MemoryEntryTest, AllocTakesTheDefaultHeap) {
  uint32_t p = mem_alloc(100);
  EXPECT_GE(p, ld32(guest_data::HeapSlot0 + Heap::kFirst));
  EXPECT_LT(p, ld32(guest_data::HeapSlot0 + Heap::kEnd));
  EXPECT_EQ(p % 16, 0u);
  // The default heap is whatever the global says.
  st32(guest_data::HeapDefault, heap1());
  uint32_t q = mem_alloc(100);
  // The lower bound alone tells the two heaps apart as long as region 1 lies above region 0.
  EXPECT_GE(q, kRegion1);
  EXPECT_EQ(check_heap(heap0()), "");
  EXPECT_EQ(check_heap(heap1()), "");
}

TEST_F(MemoryEntryTest, SmallRequestsTakeSixteenBytesAndZeroBytesGiveDistinctPointers) {
  uint32_t a = mem_alloc(1);
  uint32_t b = mem_alloc(16);
  // A request is rounded up to a multiple of 16: 1 becomes 16, while 16 stays as it is.
  EXPECT_EQ(block_payload(a - 16), 16u);
  EXPECT_EQ(block_payload(b - 16), 16u);
  std::vector<uint32_t> zeros;
  for (int i = 0; i < 8; ++i) zeros.push_back(mem_alloc(0));
  for (size_t i = 0; i < zeros.size(); ++i) {
    ASSERT_NE(zeros[i], 0u);
    // A block with no payload still has its own header, which is what keeps the eight addresses
    // different.
    EXPECT_EQ(block_payload(zeros[i] - 16), 0u);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(zeros[i], zeros[j]);
  }
  // The memory is not cleared: a fresh heap hands out its 0x51 fill.
  uint32_t d = mem_alloc(64);
  EXPECT_EQ(ld32(d + 32), Heap::kFillWord);
  expect_heap_ok(heap0());
}

TEST_F(MemoryEntryTest, FreeFindsTheOwningHeap) {
  uint32_t a = mem_alloc(64);
  uint32_t b = heap1_alloc(64);
  HeapShape before1;
  // Taken after b is allocated, so equal free bytes later show that freeing a left heap 1 alone.
  check_heap(heap1(), &before1);
  mem_free(a);
  HeapShape after0, after1;
  expect_heap_ok(heap0(), &after0);
  expect_heap_ok(heap1(), &after1);
  EXPECT_EQ(after0.blocks.size(), 1u);               // heap 0 is one free block again
  EXPECT_EQ(after1.free_bytes, before1.free_bytes);  // heap 1 untouched
  mem_free(b);
  expect_heap_ok(heap1(), &after1);
  // A single remaining block means the freed memory was merged with its free neighbour, not just
  // marked free.
  EXPECT_EQ(after1.blocks.size(), 1u);
}

TEST_F(MemoryEntryTest, EverySlotIsSearched) {
  // A heap in slot 2 is found too.
  constexpr uint32_t kThird = kScratch + 0x8000;
  // The search returns the first slot whose range encloses the pointer, so this region must not
  // overlap the others. It starts 0x100000 above region 1, whose heap was set up with 0x40000.
  init_heap(kThird, kRegion1 + 0x100000, 0x10000, 2);
  uint32_t p = 0;
  EXPECT_EQ(call_this(Heap_Alloc, kThird, 32u, 0u), 8);
  p = c.g_eax;
  st32(kScratch, p);
  // Links block and slot by hand, in both directions, so that the free leaves a visible trace in
  // scratch memory.
  st32(p - 16 + HeapBlockHeader::kOwner, kScratch);
  mem_free(p);
  EXPECT_EQ(ld32(kScratch), 0u);  // freed in the third heap (its owner slot was cleared)
  expect_heap_ok(kThird);
}

TEST_F(MemoryEntryTest, FreeOfZeroChangesNothing) {
  uint32_t a = mem_alloc(64);
  std::vector<uint8_t> snap(0x40000);
  // A byte copy of the region catches changes in payload and free space that a walk over the
  // headers could miss.
  guest_read_bytes(kRegion0, snap.data(), static_cast<uint32_t>(snap.size()));
  mem_free(0);
  std::vector<uint8_t> now(snap.size());
  guest_read_bytes(kRegion0, now.data(), static_cast<uint32_t>(now.size()));
  EXPECT_EQ(now, snap);
  EXPECT_EQ(block_payload(a - 16), 64u);
}

using MemoryEntryDeathTest = MemoryEntryTest;

TEST_F(MemoryEntryDeathTest, FreeOfAPointerNoHeapOwnsStopsWithAReport) {
  // Just below the first header of heap 0, just above its end area, and far away.
  uint32_t first = ld32(heap0() + Heap::kFirst);
  uint32_t end = ld32(heap0() + Heap::kEnd);
  // Both range ends count as owned, so the nearest probes sit 16 bytes outside them. Each death
  // runs in a child process, which lets the loop go on to the next pointer.
  for (uint32_t p : {first - 16, end + 16, kScratch + 0x40}) {
    EXPECT_DEATH(mem_free(p), "MemFree of a pointer that no heap owns \\(guest 0x001B7D90\\)") << p;
  }
}

TEST_F(MemoryEntryTest, FreeClearsTheOwnerSlot) {
  uint32_t a = mem_alloc(64);
  EXPECT_EQ(call_std(MemSetOwnerSlot, a, kScratch), 0);
  EXPECT_EQ(ld32(kScratch), a);
  EXPECT_EQ(ld32(a - 16 + HeapBlockHeader::kOwner), kScratch);
  mem_free(a);
  EXPECT_EQ(ld32(kScratch), 0u);
  // A slot of 0 takes the block's owner away without writing anywhere.
  uint32_t b = mem_alloc(64);
  call_std(MemSetOwnerSlot, b, kScratch + 4);
  // Only the header word is cleared. The old slot keeps its pointer to b, and the later free has
  // no slot to reset, so the stale value survives.
  call_std(MemSetOwnerSlot, b, 0u);
  EXPECT_EQ(ld32(b - 16 + HeapBlockHeader::kOwner), 0u);
  EXPECT_EQ(ld32(kScratch + 4), b);
  mem_free(b);
  EXPECT_EQ(ld32(kScratch + 4), b);
}

TEST_F(MemoryEntryTest, ReallocOfZeroAllocatesFromTheDefaultHeap) {
  st32(guest_data::HeapDefault, heap1());
  uint32_t p = mem_realloc(0, 40);
  ASSERT_NE(p, 0u);
  EXPECT_GE(p, kRegion1);
  // 40 is rounded up to the next multiple of 16, which is 48.
  EXPECT_EQ(block_payload(p - 16), 48u);
  EXPECT_EQ(block_flags(p - 16), 0u);
  EXPECT_EQ(ld32(p - 16 + HeapBlockHeader::kOwner), 0u);
  EXPECT_EQ(ld32(p - 16 + HeapBlockHeader::kUser), 0u);
}

TEST_F(MemoryEntryTest, ReallocGoesToTheOwningHeap) {
  uint32_t b = heap1_alloc(64);
  // The default is still heap 0 here, so the pointer's address range is what leads to heap 1.
  uint32_t q = mem_realloc(b, 32);  // shrink in place in heap 1
  EXPECT_EQ(q, b);
  EXPECT_EQ(block_payload(b - 16), 32u);
  expect_heap_ok(heap1());
  expect_heap_ok(heap0());
}

TEST_F(MemoryEntryTest, ReallocOfAForeignPointerFailsWithoutTouchingMemory) {
  // With the user pointer at +0x50, the words 1 to 4 lie where a header would be and 5 to 8 where
  // the payload would start. A resize that trusted the pointer would take 3 as the size word.
  put_words(kScratch + 0x40, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(mem_realloc(kScratch + 0x50, 100), 0u);
  EXPECT_EQ(ld32(kScratch + 0x40), 1u);
  EXPECT_EQ(ld32(kScratch + 0x48), 3u);
  EXPECT_EQ(ld32(kScratch + 0x5C), 8u);
  expect_heap_ok(heap0());
}

TEST_F(MemoryEntryTest, BlockFlagFollowsTheLowByteOnly) {
  uint32_t p = mem_alloc(32);
  struct Case {
    uint32_t on;
    bool movable;
  };
  // The first four cases flip the flag each time, so a call that did nothing would show. 0x100 and
  // 0xFFFFFF00 have a zero low byte and clear it; 0x80 sets it although bit 0 is off.
  const Case cases[] = {{1, true}, {0x100, false}, {0x80, true}, {0, false}, {0xFFFFFF00u, false}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(MemSetBlockFlag, p, k.on), 0);
    EXPECT_EQ((ld32(p - 8) & HeapBlockHeader::kMovable) != 0, k.movable) << k.on;
    EXPECT_EQ(ld32(p - 8) & ~HeapBlockHeader::kMovable, 32u)
        << k.on;  // the rest of the size word stays
  }
}

TEST_F(MemoryEntryTest, UserWordGoesToTheRecordWhileTracked) {
  uint32_t p = mem_alloc(32);
  EXPECT_EQ(call_std(MemSetUserWord, p, 0x1234u), 0);
  EXPECT_EQ(ld32(p - 12), 0x1234u);
  uint32_t rec = kScratch + 0x200;
  // The pointer and the tracked bit belong together: once the bit is set, the entry uses the
  // header's user word as the record's address.
  st32(p - 12, rec);
  st32(p - 8, ld32(p - 8) | HeapBlockHeader::kTracked);
  call_std(MemSetUserWord, p, 0x5678u);
  EXPECT_EQ(ld32(rec + TrackRecord::kSavedUser), 0x5678u);
  // The header must go on pointing at the record, or the link to it would be lost.
  EXPECT_EQ(ld32(p - 12), rec);
}

TEST_F(MemoryEntryTest, RecordCountTakesTheAbsoluteValueOfTheLowHalf) {
  uint32_t p = mem_alloc(32);
  uint32_t rec = kScratch + 0x200;
  // The first word holds two halves: count 9 in the low one, 0x0200 in the high one.
  put_words(rec, {0x02000009, p - 16, 0, 0});
  // Untracked: nothing happens.
  EXPECT_EQ(call_std(MemSetRecordCount, p, 5u), 0);
  EXPECT_EQ(ld16(rec), 9u);
  EXPECT_EQ(ld32(p - 12), 0u);
  st32(p - 12, rec);
  st32(p - 8, ld32(p - 8) | HeapBlockHeader::kTracked);
  struct Case {
    uint32_t arg;
    uint16_t stored;
  };
  // Only the low half counts, read as signed: 0x0001FFFB gives 0xFFFB, which is -5, and 5 is
  // stored. 0x8000 is -32768; negated in 32 bits it is 0x8000 again, which still fits the 16-bit
  // field.
  const Case cases[] = {{5, 5},       {0xFFFFFFFBu, 5},      {0x0001FFFB, 5},
                        {0x20, 0x20}, {0xFFFF8000u, 0x8000}, {0x7FFF, 0x7FFF},
                        {0, 0}};
  for (const Case& k : cases) {
    call_std(MemSetRecordCount, p, k.arg);
    EXPECT_EQ(ld16(rec), k.stored) << k.arg;
    EXPECT_EQ(ld16(rec + 2), 0x0200u) << k.arg;  // options and kind stay
  }
}

TEST_F(MemoryEntryTest, ConsoleCursorIsStoredRaw) {
  // The upper halves are dropped, so 0xABCD0123 becomes 0x0123, and 0x9999 stays positive because
  // it is not sign-extended.
  EXPECT_EQ(call_this(Console_SetCursorRaw, kConsole, 0xABCD0123u, 0xFFFF9999u), 8);
  EXPECT_EQ(ld32(kConsole + TextConsole::kCursorX), 0x0123u);
  EXPECT_EQ(ld32(kConsole + TextConsole::kCursorY), 0x9999u);
}

TEST_F(MemoryEntryTest, ConsoleFreeGridFreesAndResets) {
  uint32_t grid = mem_alloc(0x400);
  st32(kConsole + TextConsole::kGrid, grid);
  st16(kConsole + TextConsole::kAttribute, 0x1234);
  st16(kConsole + TextConsole::kColumns, 80);
  st16(kConsole + TextConsole::kRows, 25);
  st32(kConsole + TextConsole::kCursorX, 7);
  EXPECT_EQ(call_this(Console_FreeGrid, kConsole), 0);
  EXPECT_EQ(ld32(kConsole + TextConsole::kGrid), 0u);
  EXPECT_EQ(ld16(kConsole + TextConsole::kAttribute), 0xFF00u);
  EXPECT_EQ(ld16(kConsole + TextConsole::kColumns), 0u);
  EXPECT_EQ(ld16(kConsole + TextConsole::kRows), 0u);
  // The reset covers grid, attribute and size but leaves the cursor where it was.
  EXPECT_EQ(ld32(kConsole + TextConsole::kCursorX), 7u);
  EXPECT_TRUE(block_is_free(grid - 16));
  expect_heap_ok(heap0());
  // Without a grid nothing is freed, the rest is reset all the same.
  auto& free_fake = fake(guest_addr::MemFree, "MemFree");
  st16(kConsole + TextConsole::kAttribute, 0x1234);
  // The first call left the grid pointer at 0, so this one takes the path without a free.
  call_this(Console_FreeGrid, kConsole);
  EXPECT_EQ(free_fake.count(), 0u);
  EXPECT_EQ(ld16(kConsole + TextConsole::kAttribute), 0xFF00u);
}

}  // namespace memory_test
