/*
 * Walks the heap's block chain, free lists and tracking records in guest memory, reporting the
 * first broken rule as text and an empty string when none is found. check_heap first collects the
 * free blocks in address order, then requires the lists to hold exactly that set. check_tracking
 * matches records to blocks in both directions and looks up the pools' own storage in the default
 * heap, so HeapDefault must be set before it runs. The fixture prepares the guest tables, creates
 * heaps through the guest's Heap_Init and wraps the allocator calls, checking the stack bytes each
 * one releases.
 */
#include "title/engine/core/heap_test_support.h"

#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "title/symbols/engine_core.h"

namespace heap_testing {

namespace {

// The prefix is a literal so that std::uppercase affects the digits alone: 48879 gives 0xBEEF.
std::string hex(uint32_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << std::uppercase << v;
  return s.str();
}

// Allocated user pointers of the default heap, for the tracking check.
std::map<uint32_t, uint32_t> allocated_payloads(uint32_t heap) {
  std::map<uint32_t, uint32_t> out;
  uint32_t end = ld32(heap + Heap::kEnd);
  // Follows the stored sizes with no step limit, so the chain must already be sound; check_heap on
  // the same heap establishes that.
  for (uint32_t h = ld32(heap + Heap::kFirst); h < end; h = block_next(h)) {
    if (!block_is_free(h)) out[h + HeapBlockHeader::kSize] = block_payload(h);
  }
  return out;
}

}  // namespace

std::string check_heap(uint32_t heap, HeapShape* shape) {
  HeapShape local;
  HeapShape& s = shape != nullptr ? *shape : local;
  // Clearing first lets a caller reuse one shape. It fills during the walks, so after an error it
  // holds just what was seen up to that point.
  s = HeapShape{};
  uint32_t base = ld32(heap + Heap::kBase);
  uint32_t first = ld32(heap + Heap::kFirst);
  uint32_t end = ld32(heap + Heap::kEnd);
  // Adding 15 and masking rounds up: base 0x1000004 gives 0x1000010, while 0x1000000 stays as it
  // is.
  if (first != ((base + 15) & ~15u)) return "first block is not the base rounded up to 16";
  // Five header-sized places must fit from end onwards; finishing exactly at the region's end is
  // allowed.
  if (end + 5 * HeapBlockHeader::kSize > base + ld32(heap + Heap::kRegionSize)) {
    return "end area lies beyond the region";
  }

  std::set<uint32_t> free_blocks;
  // Starting at 0 makes the loop demand a previous-size of 0 from the first block, which has no
  // predecessor.
  uint32_t prev_payload = 0;
  bool prev_free = false;
  uint32_t h = first;
  uint32_t total = 0;
  for (size_t guard = 0; h < end; ++guard) {
    if (guard > 10000000) return "physical chain does not end";
    uint32_t sw = ld32(h + HeapBlockHeader::kSizeWord);
    uint32_t payload = sw & HeapBlockHeader::kSizeMask;
    // The low bits of this word hold allocation flags, so both sides compare sizes only.
    if ((ld32(h + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask) != prev_payload) {
      return "previous-size of " + hex(h) + " is " + hex(ld32(h + HeapBlockHeader::kPrevSize)) +
             ", expected " + hex(prev_payload);
    }
    if (sw & HeapBlockHeader::kNeverFreed)
      return "real block " + hex(h) + " carries the never-freed flag";
    bool is_free = (sw & HeapBlockHeader::kFree) != 0;
    if (is_free) {
      // Bits 1 to 3 must be clear in a free block. Low bits of 3 fail, since 3 & 0xE is 2; low
      // bits of 1 pass.
      if (sw & 0xEu) return "free block " + hex(h) + " has flags " + hex(sw & 0xF);
      // Neighbouring free blocks have to be merged into one, so two in a row break the heap's
      // rule.
      if (prev_free) return "free blocks touch at " + hex(h);
      free_blocks.insert(h);
      s.free_bytes += payload;
    }
    s.blocks.push_back({h, payload, sw & HeapBlockHeader::kFlagMask,
                        ld32(h + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kFlagMask});
    total += HeapBlockHeader::kSize + payload;
    prev_free = is_free;
    prev_payload = payload;
    h += HeapBlockHeader::kSize + payload;
  }
  // The loop leaves with h at or past end; past it means the last block's size reaches into the
  // sentinels.
  if (h != end) return "physical chain overruns the end area at " + hex(h);
  if (total != end - first) return "block sizes do not add up";
  for (uint32_t b = 0; b < Heap::kSizeClassCount; ++b) {
    // Sentinels sit back to back from end, one header apart, in size-class order.
    uint32_t sentinel = end + HeapBlockHeader::kSize * b;
    if (ld32(sentinel + HeapBlockHeader::kSizeWord) != HeapBlockHeader::kSentinelSizeWord) {
      return "sentinel " + std::to_string(b) + " has size word " +
             hex(ld32(sentinel + HeapBlockHeader::kSizeWord));
    }
    if (ld32(sentinel + HeapBlockHeader::kListNext) != 0)
      return "sentinel " + std::to_string(b) + " has a next";
  }
  // Sentinel 0 physically follows the last block, so it continues the previous-size chain. In a
  // heap without blocks the expected value is 0.
  if ((ld32(end + HeapBlockHeader::kPrevSize) & HeapBlockHeader::kSizeMask) != prev_payload) {
    return "sentinel 0 does not hold the last block's payload";
  }

  // Shared by all the lists, so it catches a block on two different lists as well as a loop within
  // one.
  std::set<uint32_t> listed;
  for (uint32_t b = 0; b < Heap::kSizeClassCount; ++b) {
    uint32_t head = heap_list_head(heap, b);
    if (ld32(head + HeapBlockHeader::kListPrev) != 0)
      return "list head " + std::to_string(b) + " has a prev";
    // The head is addressed like a block header, so the first node's back link must name the head
    // itself.
    uint32_t prev = head;
    uint32_t n = ld32(head + HeapBlockHeader::kListNext);
    // Sentinels lie at or above end, so an address below it has to be a real block.
    for (size_t guard = 0; n < end; ++guard) {
      if (guard > 10000000) return "list " + std::to_string(b) + " does not end";
      // Looked up before its links are read, so a stray link, 0 included, is reported rather than
      // followed.
      if (free_blocks.count(n) == 0) {
        return "list " + std::to_string(b) + " holds " + hex(n) + ", not a free block";
      }
      if (!listed.insert(n).second) return hex(n) + " is listed twice";
      if (ld32(n + HeapBlockHeader::kListPrev) != prev)
        return "back link of " + hex(n) + " is wrong";
      // Only a lower class number is refused: on list 2 a block of class 1 fails, while classes 2
      // and 3 pass.
      if (heap_size_class(block_payload(n)) < b) {
        return hex(n) + " of payload " + hex(block_payload(n)) + " is on list " + std::to_string(b);
      }
      s.lists[b].push_back(n);
      prev = n;
      n = ld32(n + HeapBlockHeader::kListNext);
    }
    uint32_t sentinel = end + HeapBlockHeader::kSize * b;
    if (n != sentinel) return "list " + std::to_string(b) + " ends at " + hex(n);
    // On an empty list prev is still the head, so the sentinel must point back there.
    if (ld32(sentinel + HeapBlockHeader::kListPrev) != prev) {
      return "sentinel " + std::to_string(b) + " does not point back at the list's last node";
    }
  }
  // Each listed block is known to be free and was counted once, so equal sizes prove that both
  // sets are the same.
  if (listed.size() != free_blocks.size()) return "a free block is on no list";
  return "";
}

std::string check_tracking(uint32_t heap) {
  uint32_t def = ld32(guest_data::HeapDefault);
  // Taken from the default heap even when another heap is checked, since the pools of every heap
  // keep their storage there.
  std::map<uint32_t, uint32_t> def_blocks = allocated_payloads(def);
  std::map<uint32_t, uint32_t> record_of;  // tracked block -> record
  for (uint32_t kind = 0; kind < 3; ++kind) {
    uint32_t pool = heap_pool(heap, kind);
    int32_t capacity = lds32(pool + TrackRecordPool::kCapacity);
    int32_t count = lds32(pool + TrackRecordPool::kCount);
    uint32_t array = ld32(pool + TrackRecordPool::kChunks);
    std::string name = "pool " + std::to_string(kind) + ": ";
    if (count < 0 || count > capacity) return name + "count outside the capacity";
    // An empty pool may have no chunk array at all, so its address is not examined.
    if (count == 0) continue;
    auto a = def_blocks.find(array);
    if (a == def_blocks.end()) return name + "chunk array is not a live default-heap block";
    // The array must cover the whole capacity, not just the chunks in use, because growth within
    // capacity does not reallocate.
    if (a->second < TrackRecordPool::kChunkEntrySize * static_cast<uint32_t>(capacity)) {
      return name + "chunk array smaller than its capacity";
    }
    for (int32_t i = 0; i < count; ++i) {
      uint32_t entry = array + TrackRecordPool::kChunkEntrySize * static_cast<uint32_t>(i);
      int32_t used = lds32(entry + TrackRecordPool::kChunkUsed);
      uint32_t records = ld32(entry + TrackRecordPool::kChunkRecords);
      // A new chunk starts with one record and an emptied one is freed, so 0 is as wrong as 129.
      if (used < 1 || used > 128)
        return name + "chunk " + std::to_string(i) + " has " + std::to_string(used) + " records";
      auto r = def_blocks.find(records);
      // 128 records of 16 bytes fill the 0x800 bytes exactly.
      if (r == def_blocks.end() || r->second < TrackRecordPool::kChunkBytes) {
        return name + "records block is not a live default-heap block of 0x800 bytes";
      }
      for (int32_t j = 0; j < used; ++j) {
        uint32_t rec = records + TrackRecord::kSize * static_cast<uint32_t>(j);
        if (lds8(rec + TrackRecord::kKind) != static_cast<int32_t>(kind)) {
          return name + "record " + hex(rec) + " has kind " +
                 std::to_string(lds8(rec + TrackRecord::kKind));
        }
        uint32_t h = ld32(rec + TrackRecord::kBlock);
        // Heap_AttachRecord clears the block when it moves to another kind; the released record
        // keeps its place until an aging pass removes it.
        if (h == 0) continue;
        if (!(ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked)) {
          return name + "record " + hex(rec) + " points at " + hex(h) + ", which is not tracked";
        }
        if (ld32(h + HeapBlockHeader::kUser) != rec)
          return name + "block " + hex(h) + " has another record";
        if (!record_of.emplace(h, rec).second) return name + "two records for " + hex(h);
      }
    }
  }
  // The reverse direction: the pools were walked above, and now each tracked block of the heap
  // must have turned up there.
  uint32_t end = ld32(heap + Heap::kEnd);
  for (uint32_t h = ld32(heap + Heap::kFirst); h < end; h = block_next(h)) {
    if ((ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) &&
        record_of.count(h) == 0) {
      return "tracked block " + hex(h) + " has no record";
    }
  }
  return "";
}

void HeapFixture::SetUp() {
  GuestTest::SetUp();
  // A global, so a value left by an earlier test would otherwise carry over.
  g_reserve_stuck = 0;
  for (const HeapStandIn& s : kHeapStandIns) map(s.guest, s.fn);
  for (uint32_t i = 0; i < 7; ++i) st32(guest_data::HeapAlignTable + 4 * i, kTestAlign[i]);
  for (uint32_t i = 0; i < 8; ++i)
    st32(guest_data::HeapClassValueTable + 4 * i, kTestClassValues[i]);
  guest_write_string(guest_data::TextHeapName0, "main");
  guest_write_string(guest_data::TextHeapName1, "data");
}

void HeapFixture::init_heap(uint32_t heap, uint32_t base, uint32_t size, uint32_t slot,
                            uint32_t name) {
  // Overwrites the pools without freeing anything, so records of a heap already in use would be
  // forgotten.
  for (uint32_t kind = 0; kind < 3; ++kind) {
    put_words(heap_pool(heap, kind), {0, kTestPoolGrowth, 0, 0});
  }
  // 16 is the four stack arguments at 4 bytes each, released by the callee; the heap itself
  // travels in ecx.
  EXPECT_EQ(call_this(Heap_Init, heap, base, size, slot, name), 16);
}

// The region constants leave 0x400000 bytes for heap 0 before heap 1 begins, and 0xC00000 for heap
// 1 before the scratch words.
void HeapFixture::init_title_heaps(uint32_t size0, uint32_t size1) {
  st32(guest_data::HeapRegionSize0, size0);
  st32(guest_data::HeapRegionSize1, size1);
  for (uint32_t s = 0; s < Heap::kSlotCount; ++s) st32(guest_data::HeapTable + 4 * s, 0);
  st32(guest_data::HeapRegionBase0, kRegion0);
  st32(guest_data::HeapRegionBase1, kRegion1);
  init_heap(guest_data::HeapSlot0, kRegion0, ld32(guest_data::HeapRegionSize0), 0,
            guest_data::TextHeapName0);
  init_heap(guest_data::HeapSlot1, kRegion1, ld32(guest_data::HeapRegionSize1), 1,
            guest_data::TextHeapName1);
  // Must follow the heap creation: the table was zeroed above, and its first entry is read back
  // here as the default heap.
  st32(guest_data::HeapDefault, ld32(guest_data::HeapTable));
}

uint32_t HeapFixture::mem_alloc(uint32_t size, uint32_t flags) {
  // cdecl leaves the arguments to the caller, hence 0 bytes released. A failed allocation's 0 is
  // passed on for the test to judge.
  EXPECT_EQ(call_std(MemAlloc, size, flags), 0);
  return c.g_eax;
}

uint32_t HeapFixture::mem_realloc(uint32_t p, uint32_t size) {
  EXPECT_EQ(call_std(MemRealloc, p, size), 0);
  return c.g_eax;
}

void HeapFixture::mem_free(uint32_t p) { EXPECT_EQ(call_std(MemFree, p), 0); }

// Answers the block header, not the user pointer, which lies one header further on.
uint32_t HeapFixture::heap_alloc_block(uint32_t heap, uint32_t size, uint32_t flags) {
  EXPECT_EQ(call_this(Heap_AllocBlock, heap, size, flags), 8);
  return c.g_eax;
}

void HeapFixture::expect_heap_ok(uint32_t heap, HeapShape* shape) {
  EXPECT_EQ(check_heap(heap, shape), "");
}

std::vector<uint32_t> HeapFixture::list_of(uint32_t heap, uint32_t b) {
  std::vector<uint32_t> out;
  uint32_t end = ld32(heap + Heap::kEnd);
  // Makes no checks of its own: it stops at a 0 link or at the sentinel, and the cap below ends a
  // circular list.
  for (uint32_t n = ld32(heap_list_head(heap, b) + HeapBlockHeader::kListNext); n != 0 && n < end;
       n = ld32(n + HeapBlockHeader::kListNext)) {
    out.push_back(n);
    if (out.size() > 100000) break;
  }
  return out;
}

}  // namespace heap_testing
