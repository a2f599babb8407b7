#include <algorithm>

#include "title/engine/core/heap.h"
#include "title/engine/core/heap_test_support.h"
#include "title/symbols/engine_core.h"

namespace heap_relocation_test {

using namespace heap_testing;

constexpr uint32_t kHeap = guest_data::HeapSlot1;
constexpr uint32_t kOwner = kScratch;     // owner slot of the block under test
constexpr uint32_t kCallback = 0x2C1000;  // relocation callback (recording stand-in)
constexpr uint32_t kSecondCallback = 0x2C1010;

// What the relocation callback saw at each event.
struct Event {
  uint32_t p;
  uint32_t event;
  uint32_t owner;       // the owner slot's value at the time
  uint32_t first_word;  // the payload's first word at p
  uint32_t last_word;   // the payload's word at p + 60
  uint32_t old_owner;   // the old header's owner word (event 2, from the pointer of event 1)
  uint32_t old_user;
};
std::vector<Event> g_events;

void RecordingCallback() {
  GuestContext& g = guest_ctx();
  Event e{g.arg(0), g.arg(1), ld32(kOwner), ld32(g.arg(0)), ld32(g.arg(0) + 60), 0, 0};
  if (e.event == 2 && !g_events.empty()) {
    uint32_t old = g_events.front().p - 16;
    e.old_owner = ld32(old + HeapBlockHeader::kOwner);
    e.old_user = ld32(old + HeapBlockHeader::kUser);
  }
  g_events.push_back(e);
  g.ret(0);
}

class RelocationTest : public HeapFixture {
 protected:
  void SetUp() override {
    HeapFixture::SetUp();
    g_events.clear();
    map(kCallback, RecordingCallback);
    init_heap(guest_data::HeapSlot0, kRegion0, 0x40000, 0);
    st32(guest_data::HeapDefault, guest_data::HeapSlot0);
    init_heap(kHeap, kRegion1, 0x10000, 1, guest_data::TextHeapName1);
  }
  uint32_t alloc(uint32_t size, uint32_t flags = 0) {
    EXPECT_EQ(call_this(Heap_Alloc, kHeap, size, flags), 8);
    return c.g_eax;
  }
  void release(uint32_t p) { EXPECT_EQ(call_this(Heap_FreeUser, kHeap, p), 4); }
  uint32_t resize(uint32_t p, uint32_t size) {
    EXPECT_EQ(call_this(Heap_Resize, kHeap, p, size), 8);
    return c.g_eax;
  }
  uint8_t compact() {
    EXPECT_EQ(call_this(Heap_Compact, kHeap), 0);
    return c.al();
  }
  // Fills a payload with words derived from a seed, and checks them.
  void fill(uint32_t p, uint32_t bytes, uint32_t seed) {
    for (uint32_t i = 0; i < bytes; i += 4) st32(p + i, seed * 0x9E3779B1u + i);
  }
  bool holds(uint32_t p, uint32_t bytes, uint32_t seed) {
    for (uint32_t i = 0; i < bytes; i += 4) {
      if (ld32(p + i) != seed * 0x9E3779B1u + i) return false;
    }
    return true;
  }
  // A block with an owner slot and the recording callback.
  void watch(uint32_t p) {
    call_std(MemSetOwnerSlot, p, kOwner);
    call_std(MemSetUserWord, p, kCallback);
  }
  void movable(uint32_t p) { call_std(MemSetBlockFlag, p, 1u); }
  void expect_ok() { EXPECT_EQ(check_heap(kHeap), ""); }
};

TEST_F(RelocationTest, CopyHeaderMovesFlagsUserWordAndOwner) {
  uint32_t d = kScratch + 0x100;
  uint32_t s = kScratch + 0x200;
  put_words(d, {0, 0, 0x40 | 0x1, 0x120 | 0x5});
  put_words(s, {kOwner, 0x1234, 0x80 | 0x6, 0x30 | 0xB});
  EXPECT_EQ(call_this(Block_CopyHeader, d, s), 4);
  EXPECT_EQ(ld32(d + HeapBlockHeader::kOwner), kOwner);
  EXPECT_EQ(ld32(d + HeapBlockHeader::kUser), 0x1234u);
  EXPECT_EQ(ld32(d + HeapBlockHeader::kSizeWord), 0x40u | 0x6);
  EXPECT_EQ(ld32(d + HeapBlockHeader::kPrevSize), 0x120u | 0xB);
  EXPECT_EQ(ld32(kOwner), d + 16);
  // Without an owner slot nothing else is written.
  st32(s + HeapBlockHeader::kOwner, 0);
  st32(kOwner, 0x5555);
  call_this(Block_CopyHeader, d, s);
  EXPECT_EQ(ld32(d + HeapBlockHeader::kOwner), 0u);
  EXPECT_EQ(ld32(kOwner), 0x5555u);
}

TEST_F(RelocationTest, ResizeOfNullAllocatesWithoutFlags) {
  uint32_t p = resize(0, 40);
  ASSERT_NE(p, 0u);
  EXPECT_GE(p, kRegion1);
  EXPECT_EQ(ld32(p - 8), 48u);
  EXPECT_EQ(ld32(p - 4) & 0xF, 0u);
  EXPECT_EQ(ld32(p - 16), 0u);
  EXPECT_EQ(ld32(p - 12), 0u);
  expect_ok();
}

TEST_F(RelocationTest, ResizeInPlaceCases) {
  struct Case {
    uint32_t size;
    bool hole_after;  // the block is followed by a free block of 64
    uint32_t payload;
    uint32_t free_after;  // payload of the free block behind it afterwards (0: none)
  };
  const Case cases[] = {
      {50, false, 64, 0},            // the same rounded size
      {48, false, 64, 0},            // 16 less: kept whole
      {32, false, 32, 16},           // 32 less: the tail is freed
      {32, true, 32, 16 + 16 + 64},  // ... and merged with the free successor
      {96, true, 96, 32},            // grown into the successor, the rest split off
      {128, true, 144, 0},           // grown; 16 left over stays inside
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    init_heap(kHeap, kRegion1, 0x10000, 1, guest_data::TextHeapName1);
    uint32_t p = alloc(64);
    uint32_t hole = alloc(64);
    alloc(16);
    if (k.hole_after) release(hole);
    st32(p - 8, ld32(p - 8) | HeapBlockHeader::kMovable);
    fill(p, 64, 7);
    EXPECT_EQ(resize(p, k.size), p);
    EXPECT_EQ(block_payload(p - 16), k.payload);
    EXPECT_EQ(block_flags(p - 16), HeapBlockHeader::kMovable);
    EXPECT_TRUE(holds(p, std::min<uint32_t>(64, k.payload), 7));
    uint32_t next = p + k.payload;
    if (k.free_after != 0) {
      EXPECT_TRUE(block_is_free(next));
      EXPECT_EQ(block_payload(next), k.free_after);
    } else {
      EXPECT_FALSE(block_is_free(next));
    }
    expect_ok();
  }
}

TEST_F(RelocationTest, GrowingToExactlyTheCombinedSizeMoves) {
  uint32_t p = alloc(64);
  uint32_t hole = alloc(64);
  alloc(16);
  release(hole);
  fill(p, 64, 3);
  uint32_t q = resize(p, 64 + 16 + 64);
  ASSERT_NE(q, 0u);
  EXPECT_NE(q, p);
  EXPECT_TRUE(holds(q, 64, 3));
  EXPECT_EQ(block_payload(q - 16), 144u);
  EXPECT_TRUE(block_is_free(p - 16));
  expect_ok();
}

TEST_F(RelocationTest, AMoveTellsTheCallbackAndRewritesTheOwner) {
  uint32_t p = alloc(64, 2 | 8);  // class 2 (64-aligned), high placement
  alloc(16, 8);
  watch(p);
  movable(p);
  fill(p, 64, 11);
  uint32_t q = resize(p, 200);
  ASSERT_NE(q, 0u);
  EXPECT_NE(q, p);
  EXPECT_EQ(q % 64, 0u);
  EXPECT_EQ(ld32(q - 4) & 0xF, 0xAu);  // class and placement travel
  EXPECT_EQ(block_flags(q - 16), HeapBlockHeader::kMovable);
  EXPECT_EQ(ld32(q - 12), kCallback);  // so does the user word
  EXPECT_EQ(ld32(q - 16), kOwner);
  EXPECT_EQ(ld32(kOwner), q);
  EXPECT_TRUE(holds(q, 64, 11));
  ASSERT_EQ(g_events.size(), 2u);
  // Event 1: the old pointer, contents in place, owner not yet rewritten.
  EXPECT_EQ(g_events[0].p, p);
  EXPECT_EQ(g_events[0].event, 1u);
  EXPECT_EQ(g_events[0].owner, p);
  EXPECT_EQ(g_events[0].first_word, 11 * 0x9E3779B1u);
  // Event 2: the new pointer, contents copied, owner rewritten, old header's words cleared,
  // the old block not yet freed.
  EXPECT_EQ(g_events[1].p, q);
  EXPECT_EQ(g_events[1].event, 2u);
  EXPECT_EQ(g_events[1].owner, q);
  EXPECT_EQ(g_events[1].last_word, 11 * 0x9E3779B1u + 60);
  EXPECT_EQ(g_events[1].old_owner, 0u);
  EXPECT_EQ(g_events[1].old_user, 0u);
  EXPECT_TRUE(block_is_free(p - 16));
  expect_ok();
}

TEST_F(RelocationTest, AFailedMoveLeavesTheBlockAsItWas) {
  uint32_t p = alloc(64);
  watch(p);
  fill(p, 64, 5);
  EXPECT_EQ(resize(p, 0x20000), 0u);
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(ld32(kOwner), p);
  EXPECT_EQ(block_payload(p - 16), 64u);
  EXPECT_TRUE(holds(p, 64, 5));
  expect_ok();
}

TEST_F(RelocationTest, ATrackedBlockIsNotMovedByAResize) {
  EXPECT_EQ(call_this(Heap_AllocTracked, kHeap, 64u, 5u, kOwner, 0u), 16);
  uint32_t p = c.g_eax;
  alloc(16);
  call_std(MemSetUserWord, p, kCallback);
  fill(p, 64, 9);
  HeapShape before;
  check_heap(kHeap, &before);
  EXPECT_EQ(resize(p, 0x400), 0u);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(ld32(kOwner), p);
  EXPECT_TRUE(holds(p, 64, 9));
  HeapShape after;
  EXPECT_EQ(check_heap(kHeap, &after), "");
  EXPECT_EQ(after.blocks.size(), before.blocks.size());
  EXPECT_EQ(check_tracking(kHeap), "");
  EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
  // Resizing in place still works.
  EXPECT_EQ(resize(p, 32), p);
  EXPECT_EQ(check_tracking(kHeap), "");
}

TEST_F(RelocationTest, CompactionWithoutMovableBlocksChangesNothing) {
  auto& sort = fake(guest_addr::Heap_SortFreeLists, "Heap_SortFreeLists");
  uint32_t a = alloc(64);
  alloc(32);
  uint32_t b = alloc(64);
  alloc(32);
  release(a);
  release(b);
  std::vector<uint32_t> lists[5];
  for (uint32_t i = 0; i < 5; ++i) lists[i] = list_of(kHeap, i);
  EXPECT_EQ(compact(), 0);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(list_of(kHeap, i), lists[i]) << i;
  EXPECT_EQ(sort.count(), 0u);
  expect_ok();
}

TEST_F(RelocationTest, ALowBlockSlidesIntoAHoleBelow) {
  auto& sort = fake(guest_addr::Heap_SortFreeLists, "Heap_SortFreeLists");
  uint32_t first = alloc(16);
  uint32_t hole = alloc(64);
  uint32_t fixed = alloc(32);
  uint32_t m = alloc(48);
  alloc(16);
  release(hole);
  watch(m);
  movable(m);
  fill(m, 48, 21);
  EXPECT_EQ(compact(), 1);
  EXPECT_EQ(ld32(kOwner), hole);  // the lowest fitting free block
  EXPECT_TRUE(holds(hole, 48, 21));
  EXPECT_EQ(block_payload(hole - 16), 64u);  // the 16 left over stayed in the block
  EXPECT_EQ(block_flags(hole - 16), HeapBlockHeader::kMovable);
  EXPECT_TRUE(block_is_free(m - 16));
  EXPECT_EQ(sort.count(), 1u);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].p, m);
  EXPECT_EQ(g_events[1].p, hole);
  (void)first;
  (void)fixed;
  expect_ok();
}

TEST_F(RelocationTest, ALowBlockMergesIntoAFreePredecessor) {
  alloc(16);
  uint32_t hole = alloc(32);
  uint32_t m = alloc(64);
  uint32_t after = alloc(16);
  release(hole);
  watch(m);
  movable(m);
  fill(m, 64, 33);
  EXPECT_EQ(compact(), 1);
  // The 32-byte hole cannot take the block: it merges with it and moves down by 48 (overlapping).
  EXPECT_EQ(ld32(kOwner), hole);
  EXPECT_TRUE(holds(hole, 64, 33));
  EXPECT_EQ(block_payload(hole - 16), 64u);
  EXPECT_EQ(block_flags(hole - 16), HeapBlockHeader::kMovable);
  uint32_t rest = hole + 64;
  EXPECT_TRUE(block_is_free(rest));
  EXPECT_EQ(block_payload(rest), 32u);
  EXPECT_EQ(rest + 16 + 32, after - 16);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].p, m);
  EXPECT_EQ(g_events[0].first_word, 33 * 0x9E3779B1u);
  EXPECT_EQ(g_events[1].p, hole);
  EXPECT_EQ(g_events[1].owner, hole);
  expect_ok();
}

TEST_F(RelocationTest, AMergeDownKeepsTheClassAlignment) {
  init_heap(kHeap, kRegion1, 0x10000, 1, guest_data::TextHeapName1);  // first header at kRegion1
  alloc(0x70);                                                        // up to kRegion1 + 0x80
  uint32_t hole = alloc(0x70);                                        // header kRegion1 + 0x80
  uint32_t m = alloc(0x40, 2);                                        // 64-aligned
  alloc(16);
  release(hole);
  ASSERT_GT(m, hole);
  watch(m);
  movable(m);
  fill(m, 0x40, 44);
  EXPECT_EQ(compact(), 1);
  uint32_t q = ld32(kOwner);
  EXPECT_LT(q, m);
  EXPECT_EQ(q % 64, 0u);
  EXPECT_TRUE(holds(q, 0x40, 44));
  EXPECT_EQ(ld32(q - 4) & 0xF, 2u);
  expect_ok();
}

TEST_F(RelocationTest, AHighBlockSlidesIntoAHoleAbove) {
  alloc(16, 8);                  // top
  uint32_t hole = alloc(64, 8);  // below it
  uint32_t y = alloc(16, 8);
  uint32_t m = alloc(48, 8);
  release(hole);
  watch(m);
  movable(m);
  fill(m, 48, 55);
  EXPECT_EQ(compact(), 1);
  EXPECT_EQ(ld32(kOwner), hole);
  EXPECT_TRUE(holds(hole, 48, 55));
  EXPECT_EQ(ld32(hole - 4) & 0xF, 8u);
  // The old place merged into the free space below it.
  EXPECT_TRUE(block_is_free(block_prev(y - 16)));
  EXPECT_LT(block_prev(y - 16), m - 16);
  expect_ok();
}

TEST_F(RelocationTest, AHighBlockMergesWithAFreeSuccessorAndNothingLandsAtAddressZero) {
  // Class 0: the title's table entry 0 is 0 here, which once put the payload at guest 0.
  alloc(16, 8);
  uint32_t hole = alloc(32, 8);
  uint32_t m = alloc(64, 8);
  alloc(16, 8);
  release(hole);
  watch(m);
  movable(m);
  fill(m, 64, 66);
  EXPECT_EQ(compact(), 1);
  uint32_t q = ld32(kOwner);
  EXPECT_EQ(q, m + 48);  // up by the hole and its header
  EXPECT_TRUE(holds(q, 64, 66));
  EXPECT_EQ(ld32(q - 4) & 0xF, 8u);
  EXPECT_TRUE(block_is_free(m - 16));
  EXPECT_EQ(block_payload(m - 16), 32u);
  for (uint32_t a = 0; a < 0x100; a += 4) EXPECT_EQ(ld32(a), 0u) << a;
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].p, m);
  EXPECT_EQ(g_events[1].p, q);
  expect_ok();
}

TEST_F(RelocationTest, AnEmptyAlignedHighBlockThatCannotRiseStaysAllocated) {
  // A 32-aligned high block shrunk to payload 0, with a free 16-byte successor and nothing above
  // that fits it: the merge with the successor cannot carve anything below the block, which is
  // then the block itself and stays allocated (the title released it and so lost it).
  init_heap(kHeap, kRegion1, 0x10000, 1, guest_data::TextHeapName1);
  alloc(16, 8);
  alloc(32, 8);
  uint32_t m = alloc(32, 1 | 8);
  ASSERT_EQ(m % 32, 0u);
  ASSERT_EQ(block_payload(m - 16), 32u);
  EXPECT_EQ(resize(m, 0), m);
  ASSERT_EQ(block_payload(m - 16), 0u);
  ASSERT_TRUE(block_is_free(m));
  ASSERT_EQ(block_payload(m), 16u);
  watch(m);
  movable(m);
  compact();
  EXPECT_EQ(ld32(kOwner), m);
  EXPECT_FALSE(block_is_free(m - 16));
  EXPECT_EQ(block_payload(m - 16), 0u);
  EXPECT_EQ(ld32(m - 4) & 0xF, 9u);
  EXPECT_TRUE(block_is_free(m));
  EXPECT_EQ(block_payload(m), 16u);
  expect_ok();
}

TEST_F(RelocationTest, AHighAlignedBlockMergesUpOnItsAlignment) {
  init_heap(kHeap, kRegion1, 0x10000, 1, guest_data::TextHeapName1);
  alloc(0x70, 8);
  uint32_t hole = alloc(0x70, 8);
  uint32_t m = alloc(0x40, 1 | 8);  // 32-aligned
  alloc(16, 8);
  release(hole);
  watch(m);
  movable(m);
  fill(m, 0x40, 77);
  EXPECT_EQ(compact(), 1);
  uint32_t q = ld32(kOwner);
  EXPECT_GT(q, m);
  EXPECT_EQ(q % 32, 0u);
  EXPECT_TRUE(holds(q, 0x40, 77));
  EXPECT_EQ(ld32(q - 4) & 0xF, 9u);
  expect_ok();
}

TEST_F(RelocationTest, BlocksMoveOnlyTowardsTheirOwnEnd) {
  // A low-placed movable block with free space only above it, and a high-placed one with free
  // space only below it: neither moves.
  alloc(16);
  uint32_t low = alloc(64);
  alloc(16);
  movable(low);
  uint32_t top = alloc(16, 8);
  uint32_t high = alloc(64, 8);
  movable(high);
  (void)top;
  EXPECT_EQ(compact(), 0);
  EXPECT_EQ(block_payload(low - 16), 64u);
  EXPECT_FALSE(block_is_free(low - 16));
  EXPECT_FALSE(block_is_free(high - 16));
  expect_ok();
}

TEST_F(RelocationTest, TopAlignedPositionCases) {
  struct Case {
    uint32_t payload, next_payload, align, size;
    uint32_t expected;  // relative to h
  };
  const Case cases[] = {
      {64, 32, 16, 64, 48},
      {64, 32, 32, 64, 48},
      {64, 32, 64, 64, 0x30},
      {64, 0, 16, 64, 16},
      {64, 0, 16, 80, 0},
      {64, 0, 8, 72, 16},
      {0x100, 0x40, 0x80, 0x40, 0xF0},
  };
  constexpr uint32_t h = kScratch + 0x1000;  // 4096-aligned: user pointer h + 16
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.payload << " " << k.next_payload << " " << k.align);
    st32(h + HeapBlockHeader::kSizeWord, k.payload | 0x6);
    st32(h + 16 + k.payload + HeapBlockHeader::kSizeWord, k.next_payload | 0x1);
    EXPECT_EQ(call_this(Heap_TopAlignedPos, 0u, h, k.align, k.size), 12);
    EXPECT_EQ(c.g_eax, h + k.expected);
  }
  // An alignment of 0 has no position; the routine's arithmetic answers the header 16 below 0.
  st32(h + HeapBlockHeader::kSizeWord, 64);
  st32(h + 16 + 64 + HeapBlockHeader::kSizeWord, 32 | 1);
  call_this(Heap_TopAlignedPos, 0u, h, 0u, 64u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFF0u);
}

TEST_F(RelocationTest, ATrackedBlockSlidesWithItsRecord) {
  alloc(16);
  uint32_t hole = alloc(64);
  alloc(16);
  EXPECT_EQ(call_this(Heap_AllocTracked, kHeap, 48u, 5u, kOwner, 0u), 16);
  uint32_t m = c.g_eax;
  alloc(16);
  release(hole);
  call_std(MemSetUserWord, m, kCallback);  // kept in the record
  movable(m);
  fill(m, 48, 88);
  uint32_t rec = ld32(m - 12);
  EXPECT_EQ(call_this(Heap_SlideDown, kHeap, m - 16), 4);
  EXPECT_EQ(c.g_eax, hole - 16);
  EXPECT_EQ(ld32(kOwner), hole);
  EXPECT_EQ(ld32(hole - 12), rec);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), hole - 16);
  EXPECT_EQ(block_flags(hole - 16), HeapBlockHeader::kMovable | HeapBlockHeader::kTracked);
  EXPECT_TRUE(holds(hole, 48, 88));
  ASSERT_EQ(g_events.size(), 2u);  // the callback came from the record
  EXPECT_EQ(check_tracking(kHeap), "");
  expect_ok();
  // Aging and freeing it afterwards go through the new header.
  mem_free(hole);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), 0u);
  EXPECT_EQ(ld32(kOwner), 0u);
  EXPECT_EQ(check_tracking(kHeap), "");
  expect_ok();
}

TEST_F(RelocationTest, ATrackedBlockMergingUpTakesItsRecordAlong) {
  alloc(16, 8);
  uint32_t hole = alloc(32, 8);
  EXPECT_EQ(call_this(Heap_AllocTracked, kHeap, 64u, 5u, kOwner, 8u), 16);
  uint32_t m = c.g_eax;
  alloc(16, 8);
  release(hole);
  movable(m);
  uint32_t rec = ld32(m - 12);
  EXPECT_EQ(call_this(Heap_SlideUp, kHeap, m - 16), 4);
  uint32_t h2 = c.g_eax;
  EXPECT_EQ(h2, m - 16 + 48);
  EXPECT_EQ(ld32(rec + TrackRecord::kBlock), h2);
  EXPECT_EQ(ld32(h2 + HeapBlockHeader::kUser), rec);
  EXPECT_EQ(check_tracking(kHeap), "");
  expect_ok();
}

}  // namespace heap_relocation_test
