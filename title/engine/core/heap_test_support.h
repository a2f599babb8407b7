// Test support of the memory manager's tests: a fixture that lays out the title-image tables and
// maps the stand-ins of heap_standins.h, heap creation the way the title's start-up does it, and an
// invariant checker that reads the heap's own structures in guest memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/heap.h"
#include "title/engine/core/heap_standins.h"
#include "title/symbols/engine_core.h"

namespace heap_testing {

// Regions of the two heaps in the fixture's RAM (above the guest stack).
inline constexpr uint32_t kRegion0 = 0x1000000;
inline constexpr uint32_t kRegion1 = 0x1400000;
// Owner slots, callback bookkeeping and other scratch words the tests use.
inline constexpr uint32_t kScratch = 0x2000000;

// The alignment table placed for the tests (classes 0 to 6; class 7 reads the first word of the
// per-class value table behind it, which the tests set to 16).
inline constexpr uint32_t kTestAlign[7] = {0, 32, 64, 128, 256, 16, 512};
inline constexpr uint32_t kTestClassValues[8] = {16,    0x111, 0x222, 0x333,
                                                 0x444, 0x555, 0x666, 0x777};
// Growth step of the tracking pools' chunk arrays in the title's heap records.
inline constexpr uint32_t kTestPoolGrowth = 4;

struct BlockInfo {
  uint32_t header;
  uint32_t payload;
  uint32_t flags;       // size-word flags
  uint32_t prev_flags;  // previous-size low bits (allocation flags)
};

// What the invariant checker saw.
struct HeapShape {
  std::vector<BlockInfo> blocks;  // physical order
  std::vector<uint32_t> lists[Heap::kSizeClassCount];
  uint32_t free_bytes = 0;  // sum of free payloads
};

// Checks one heap's structures; returns "" when they hold, else what is wrong. Checked: the
// physical chain from the first block to the end area (every previous-size matches, the walk
// lands exactly on the end area, the sentinels are intact, the first block has no predecessor),
// free blocks carry only the free flag and never touch another free block, every free list runs
// from its head to its own sentinel with consistent back links, holds only free blocks of its
// class or a smaller payload, and the lists together hold every free block exactly once.
std::string check_heap(uint32_t heap, HeapShape* shape = nullptr);

// Checks the three tracking pools of a heap against its blocks: chunk counts and capacities,
// records in use per chunk, each record's kind, records and tracked blocks pointing at each
// other, and every tracked block of the heap owned by exactly one record. Also checks that the
// chunk arrays and records blocks are live blocks of the default heap.
std::string check_tracking(uint32_t heap);

class HeapFixture : public GuestTest {
 protected:
  void SetUp() override;

  // Heap_Init on a heap record, the way the title's start-up set-up does (with the record's pools
  // as the title image holds them: empty, growth step kTestPoolGrowth).
  void init_heap(uint32_t heap, uint32_t base, uint32_t size, uint32_t slot,
                 uint32_t name = guest_data::TextHeapName0);
  // The title's two heaps (slots 0 and 1, the default heap = slot 0).
  void init_title_heaps(uint32_t size0, uint32_t size1);

  // cdecl calls.
  uint32_t mem_alloc(uint32_t size, uint32_t flags = 0);
  uint32_t mem_realloc(uint32_t p, uint32_t size);
  void mem_free(uint32_t p);
  uint32_t heap_alloc_block(uint32_t heap, uint32_t size, uint32_t flags);

  void expect_heap_ok(uint32_t heap, HeapShape* shape = nullptr);

  // Free blocks of list b in list order.
  std::vector<uint32_t> list_of(uint32_t heap, uint32_t b);
};

}  // namespace heap_testing
