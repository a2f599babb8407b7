// A long, fixed-seed run of allocations, frees, resizes, tracked blocks, maintenance passes and
// recoveries over the title's two heaps, with the heaps' own invariants and every live block's
// contents checked after every step.
#include <algorithm>
#include <random>
#include <set>

#include "title/engine/core/heap.h"
#include "title/engine/core/heap_test_support.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace heap_random_test {

using namespace heap_testing;

// Drives both heaps with weighted random operations while live_ models on the host side what each
// heap should hold. The model stores no block pointers: each entry names an owner slot in guest
// memory, which the heap rewrites on a move and clears on a free, so every operation reads the
// current pointer from there. After each operation check() first drops the entries whose slot has
// gone to 0 and only then compares model and heap, so the next operation starts with non-null
// pointers. A second, simpler test cycles plain blocks through the default heap and expects a
// single block at the end.
constexpr uint32_t kSlots = kScratch;  // owner slots, one word per live block
constexpr uint32_t kSlotCount = 4096;
constexpr uint32_t kCallback = 0x2C2000;  // relocation callback
constexpr uint32_t kNoOp = 0x2C2010;      // renderer slots and recovery callback
constexpr uint32_t kRenderer = kScratch + 0x8000;
constexpr uint32_t kRendererVtable = kScratch + 0x8100;

struct Live {
  uint32_t slot;
  uint32_t size;   // requested bytes, all of which hold the pattern
  uint32_t flags;  // allocation flags bits 0-3
  uint32_t seed;
  uint32_t heap;
  bool tracked;
  uint32_t user;  // the user word (relocation callback) given to the block
};

// Relocation callback: checks the protocol (event 1 then 2, the owner slot holding the pointer
// of each event) and counts.
int g_moves = 0;
uint32_t g_pending = 0;  // pointer of an event 1 still waiting for its event 2
std::vector<std::string> g_callback_errors;

// During a move the owner slot is rewritten by the header copy, between the two events. So at
// event 1 the slot must still hold the old pointer and at event 2 already the new one, and the
// same comparison serves both. Errors are collected here and asserted later by check().
void CheckingCallback() {
  GuestContext& g = guest_ctx();
  uint32_t p = g.arg(0);
  uint32_t event = g.arg(1);
  uint32_t slot = ld32(p - 16 + HeapBlockHeader::kOwner);
  if (slot == 0 || ld32(slot) != p) {
    g_callback_errors.push_back("owner slot does not hold the pointer at event " +
                                std::to_string(event));
  }
  if (event == 1) {
    if (g_pending != 0) g_callback_errors.push_back("event 1 twice");
    g_pending = p;
  } else if (event == 2) {
    if (g_pending == 0) g_callback_errors.push_back("event 2 without event 1");
    g_pending = 0;
    ++g_moves;
  } else {
    g_callback_errors.push_back("unknown event");
  }
  g.ret(0);
}

void NoOp() { guest_ctx().ret(0); }
// Pops one 4-byte argument on return, unlike NoOp, which leaves the stack to its caller.
void NoOpPop4() { guest_ctx().ret(4); }

class HeapRandomRun : public HeapFixture {
 protected:
  void SetUp() override {
    HeapFixture::SetUp();
    g_moves = 0;
    g_pending = 0;
    g_callback_errors.clear();
    map(kCallback, CheckingCallback);
    map(kNoOp, NoOp);
    map(guest_addr::PackageManager_Purge, NoOpPop4);
    // Every renderer slot must lead to a mapped function before the heaps run, since their
    // recovery may call into the renderer.
    for (uint32_t s = 0; s < 16; ++s) st32(RendererBase::kVtable + 4 * s, kNoOp);
    put_object(kRenderer, RendererBase::kVtable);
    st32(guest_data::RendererObject, kRenderer);
    init_title_heaps(0x20000, 0x18000);
    call_std(Heap_SetRecoveryEnabled, 1u);
    call_std(Heap_SetRecoveryCallbacks, kNoOp, kNoOp);
    // Slots are pushed from the highest address down, so back() hands out kSlots first, then
    // kSlots + 4. A freed slot is the next one reused.
    for (uint32_t i = 0; i < kSlotCount; ++i)
      free_slots_.push_back(kSlots + 4 * (kSlotCount - 1 - i));
  }

  // n must not be 0. The plain modulo keeps the sequence the same with every standard library,
  // which a std distribution would not; adding or removing a draw anywhere changes the rest of the
  // run.
  uint32_t rnd(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool chance(uint32_t percent) { return rnd(100) < percent; }

  // Half of the sizes are 0 to 64, four in ten 0 to 599 and one in ten 0 to 3999, so empty blocks
  // occur too.
  uint32_t pick_size() {
    uint32_t r = rnd(10);
    if (r < 5) return rnd(65);
    if (r < 9) return rnd(600);
    return rnd(4000);
  }
  // Classes 1 to 6 are drawn in 40 percent of the cases, otherwise class 0; class 7 is never
  // drawn.
  uint32_t pick_flags() {
    uint32_t flags = chance(60) ? 0 : 1 + rnd(6);
    if (chance(30)) flags |= Heap::kAllocHigh;
    if (chance(10)) flags |= Heap::kAllocLowest;
    return flags;
  }
  // The block's bytes: word i of the pattern, little-endian; the last word may be partial.
  uint32_t pattern(uint32_t seed, uint32_t i) { return (seed * 0x9E3779B1u) ^ (i * 0x85EBCA6Bu); }
  // For size 6, word 0 is stored whole and bytes 4 and 5 are the two low bytes of word 1. Every
  // requested byte is written, so damage at the very end of a block shows.
  void fill(const Live& l, uint32_t p) {
    uint32_t i = 0;
    for (; i + 4 <= l.size; i += 4) st32(p + i, pattern(l.seed, i >> 2));
    for (; i < l.size; ++i)
      st8(p + i, static_cast<uint8_t>(pattern(l.seed, i >> 2) >> (8 * (i & 3))));
  }
  // bytes may be less than l.size, as after a shrink. A tail that fill() wrote as a whole word
  // still compares equal byte by byte, because guest words are little-endian.
  bool intact(const Live& l, uint32_t p, uint32_t bytes) {
    uint32_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
      if (ld32(p + i) != pattern(l.seed, i >> 2)) return false;
    }
    for (; i < bytes; ++i) {
      if (ld8(p + i) != static_cast<uint8_t>(pattern(l.seed, i >> 2) >> (8 * (i & 3))))
        return false;
    }
    return true;
  }
  // Class 0 is answered apart from the table: its blocks are only bound to the 16-byte grid of
  // headers and payloads.
  uint32_t alignment(uint32_t flags) {
    uint32_t cls = flags & 7;
    return cls == 0 ? 16 : (cls == 7 ? kTestClassValues[0] : kTestAlign[cls]);
  }
  // The range is half open, with the heap's end excluded; 0 means that p lies in neither heap.
  uint32_t heap_of(uint32_t p) {
    for (uint32_t h : {guest_data::HeapSlot0, guest_data::HeapSlot1}) {
      if (ld32(h + Heap::kFirst) <= p && p < ld32(h + Heap::kEnd)) return h;
    }
    return 0;
  }

  void adopt(uint32_t p, uint32_t size, uint32_t flags, uint32_t heap, bool tracked,
             uint32_t slot) {
    // Only bits 0-3 of the flags are kept, as these are what the block header remembers and
    // check() compares. The fresh seed makes this block's words differ from those of every other
    // block at the same offset.
    Live l{slot, size, flags & 0xF, next_seed_++, heap, tracked, 0};
    // A tracked block already got its owner slot from its allocation. A plain one needs it before
    // any later step, because both the callback and the model find the block through it.
    if (!tracked) call_std(MemSetOwnerSlot, p, slot);
    if (chance(40)) {
      call_std(MemSetUserWord, p, kCallback);
      l.user = kCallback;
    }
    // Flag 1 makes the block movable, so that compaction may slide it.
    if (chance(40)) call_std(MemSetBlockFlag, p, 1u);
    fill(l, p);
    live_.push_back(l);
  }

  void op_alloc() {
    if (free_slots_.empty()) return;
    uint32_t size = pick_size();
    uint32_t flags = pick_flags();
    uint32_t heap = chance(50) ? guest_data::HeapSlot0 : guest_data::HeapSlot1;
    uint32_t p;
    if (heap == guest_data::HeapSlot0) {
      p = mem_alloc(size, flags);
    } else {
      EXPECT_EQ(call_this(Heap_Alloc, heap, size, flags), 8);
      p = c.g_eax;
    }
    if (p == 0) {
      EXPECT_EQ(ld8(guest_data::HeapExhausted), 1);
      return;
    }
    // The slot is taken only once the allocation has succeeded, so a failure leaves the model
    // unchanged.
    uint32_t slot = free_slots_.back();
    free_slots_.pop_back();
    adopt(p, size, flags, heap, false, slot);
  }

  void op_tracked() {
    if (free_slots_.empty()) return;
    uint32_t size = pick_size();
    uint32_t flags = pick_flags();
    uint32_t heap = chance(70) ? guest_data::HeapSlot1 : guest_data::HeapSlot0;
    // Gives -6 to 6, so zero and negative lifetimes are covered as well.
    int32_t lifetime = static_cast<int32_t>(rnd(13)) - 6;
    uint32_t slot = free_slots_.back();
    GuestFn fn = chance(50) ? Heap_AllocTracked : Heap_AllocTrackedAutoFree;
    EXPECT_EQ(call_this(fn, heap, size, static_cast<uint32_t>(lifetime), slot, flags), 16);
    uint32_t p = c.g_eax;
    if (p == 0) return;
    EXPECT_EQ(ld32(slot), p);
    free_slots_.pop_back();
    adopt(p, size, flags, heap, true, slot);
  }

  size_t pick_live() { return static_cast<size_t>(rnd(static_cast<uint32_t>(live_.size()))); }

  void op_free() {
    if (live_.empty()) return;
    size_t i = pick_live();
    Live l = live_[i];
    mem_free(ld32(l.slot));
    EXPECT_EQ(ld32(l.slot), 0u);
    forget(i);
  }

  // Half of the resizes draw a new size and half add 0 to 199 bytes. A failed resize must leave
  // pointer and contents alone, which is the expected outcome for a tracked block that cannot grow
  // in place.
  void op_realloc() {
    if (live_.empty()) return;
    size_t i = pick_live();
    Live& l = live_[i];
    uint32_t p = ld32(l.slot);
    uint32_t size = chance(50) ? pick_size() : l.size + rnd(200);
    uint32_t q = mem_realloc(p, size);
    if (q == 0) {
      EXPECT_EQ(ld32(l.slot), p);
      EXPECT_TRUE(intact(l, p, l.size));
      return;
    }
    EXPECT_EQ(ld32(l.slot), q);
    // The old contents must be checked before size and pattern are renewed below. Going from 100
    // to 250 bytes checks 100, going from 100 to 30 checks 30.
    EXPECT_TRUE(intact(l, q, std::min(l.size, size)));
    if (q != p) {
      EXPECT_EQ(ld32(q - 4) & 0xF, l.flags);  // class and placement travel
    }
    l.size = size;
    fill(l, q);
  }

  // Does nothing when the block drawn is a plain one, which has no record to update.
  void op_refresh() {
    if (live_.empty()) return;
    Live& l = live_[pick_live()];
    if (!l.tracked) return;
    call_std(MemSetRecordCount, ld32(l.slot),
             static_cast<uint32_t>(static_cast<int32_t>(rnd(13)) - 6));
  }

  void op_movable() {
    if (live_.empty()) return;
    Live& l = live_[pick_live()];
    call_std(MemSetBlockFlag, ld32(l.slot), rnd(2));
  }

  // The last entry takes the place of entry i, so indexes and references into live_ no longer mean
  // the same block afterwards. The slot is handed back first, before its entry is overwritten.
  void forget(size_t i) {
    free_slots_.push_back(live_[i].slot);
    live_[i] = live_.back();
    live_.pop_back();
  }

  // Everything the run relies on, after every step.
  void check(int step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(g_callback_errors.empty()) << g_callback_errors.front();
    ASSERT_EQ(g_pending, 0u);
    HeapShape s0, s1;
    ASSERT_EQ(check_heap(guest_data::HeapSlot0, &s0), "");
    ASSERT_EQ(check_heap(guest_data::HeapSlot1, &s1), "");
    ASSERT_EQ(check_tracking(guest_data::HeapSlot0), "");
    ASSERT_EQ(check_tracking(guest_data::HeapSlot1), "");

    // Tracked blocks may be gone (their owner slot says so); nothing else may be.
    for (size_t i = 0; i < live_.size();) {
      // This has to precede the loop below, which would otherwise compute a header from pointer 0.
      // After forget(i) another entry sits at i, so the index stays put.
      if (ld32(live_[i].slot) == 0) {
        ASSERT_TRUE(live_[i].tracked) << "a plain block vanished";
        forget(i);
      } else {
        ++i;
      }
    }
    std::set<uint32_t> expected[2];
    for (Live& l : live_) {
      uint32_t p = ld32(l.slot);
      uint32_t h = p - 16;
      ASSERT_EQ(heap_of(p), l.heap);
      ASSERT_FALSE(block_is_free(h));
      ASSERT_EQ(ld32(h + HeapBlockHeader::kOwner), l.slot);
      ASSERT_EQ(ld32(h + HeapBlockHeader::kPrevSize) & 0xF, l.flags);
      ASSERT_EQ(p % alignment(l.flags), 0u);
      // The payload is at least the size rounded up to 16, for example 80 for 65 bytes. It may be
      // larger, since a 16-byte remainder stays inside the block.
      ASSERT_GE(block_payload(h), (l.size + 15) & ~15u);
      bool tracked = (ld32(h + HeapBlockHeader::kSizeWord) & HeapBlockHeader::kTracked) != 0;
      if (l.tracked && !tracked) {
        // A tracked block whose lifetime ran out while no kind-0 record could be had (the
        // default heap was full) stays as a plain block.
        l.tracked = false;
        ++untracked_;
      }
      ASSERT_EQ(tracked, l.tracked);
      // While a record is attached the header's user word points to it, and the block's own user
      // word is kept in the record.
      ASSERT_EQ(tracked ? ld32(ld32(h + HeapBlockHeader::kUser) + TrackRecord::kSavedUser)
                        : ld32(h + HeapBlockHeader::kUser),
                l.user);
      ASSERT_TRUE(intact(l, p, l.size));
      expected[l.heap == guest_data::HeapSlot1].insert(h);
    }
    // Every allocated block is a live block or, in the default heap, a tracking pool's block.
    for (uint32_t heap : {guest_data::HeapSlot0, guest_data::HeapSlot1}) {
      for (uint32_t kind = 0; kind < 3; ++kind) {
        // The pools of both heaps take their memory from the default heap, hence expected[0]
        // throughout. The array is one block, and each of its 8-byte entries holds at +4 the
        // pointer to a further block; a pool without an array has nothing to add.
        uint32_t pool = heap_pool(heap, kind);
        uint32_t array = ld32(pool + TrackRecordPool::kChunks);
        if (array == 0) continue;
        expected[0].insert(array - 16);
        for (int32_t i = 0; i < lds32(pool + TrackRecordPool::kCount); ++i) {
          expected[0].insert(ld32(array + 8 * static_cast<uint32_t>(i) + 4) - 16);
        }
      }
    }
    for (int k = 0; k < 2; ++k) {
      std::set<uint32_t> allocated;
      for (const BlockInfo& b : (k == 0 ? s0 : s1).blocks) {
        if (!(b.flags & HeapBlockHeader::kFree)) allocated.insert(b.header);
      }
      // Comparing whole sets catches both a leaked block the model doesn't know and a live block
      // the heap has lost.
      ASSERT_EQ(allocated, expected[k]) << "heap " << k;
    }
  }

  // Sorting passes until nothing changes leave every list in ascending address order.
  void check_sorted_after_sorting() {
    for (uint32_t heap : {guest_data::HeapSlot0, guest_data::HeapSlot1}) {
      // One pass need not finish the sorting, so passes repeat until the lists stay equal. The
      // limit keeps a sort that never settles from hanging the test.
      for (int pass = 0; pass < 2000; ++pass) {
        std::vector<uint32_t> before[5];
        for (uint32_t b = 0; b < 5; ++b) before[b] = list_of(heap, b);
        call_this(Heap_SortFreeLists, heap);
        bool same = true;
        for (uint32_t b = 0; b < 5; ++b) same = same && list_of(heap, b) == before[b];
        if (same) break;
      }
      for (uint32_t b = 0; b < 5; ++b) {
        std::vector<uint32_t> l = list_of(heap, b);
        EXPECT_TRUE(std::is_sorted(l.begin(), l.end())) << "list " << b;
      }
    }
  }

  std::mt19937 rng_{20240611u};
  std::vector<Live> live_;
  std::vector<uint32_t> free_slots_;
  // Starts at 1 because seed 0 would make the first word 0, which zeroed memory would match.
  uint32_t next_seed_ = 1;
  int untracked_ = 0;
};

TEST_F(HeapRandomRun, InvariantsHoldThroughAMixedRun) {
  int recoveries = 0;
  int compaction_moves = 0;
  int failures = 0;
  for (int step = 0; step < 6000; ++step) {
    // The weights are 30 allocate, 22 free, 15 resize, 10 tracked, 5 refresh, 3 movable, 12
    // maintain and 3 recover. Allocations outweigh frees, so the heaps fill up and failures occur.
    uint32_t r = rnd(100);
    if (r < 30) {
      size_t before = live_.size();
      op_alloc();
      // Blocks reclaimed during the allocation stay in live_ until check(), so an unchanged size
      // means that nothing was allocated.
      if (live_.size() == before) ++failures;
    } else if (r < 52) {
      op_free();
    } else if (r < 67) {
      op_realloc();
    } else if (r < 77) {
      op_tracked();
    } else if (r < 82) {
      op_refresh();
    } else if (r < 85) {
      op_movable();
    } else if (r < 97) {
      EXPECT_EQ(call_std(Heap_Maintain, 0u, 1u), 0);
    } else {
      ++recoveries;
      // g_moves also counts moves made by resizes; the difference isolates those of this recovery.
      int moves = g_moves;
      call_std(Heap_MarkExhausted);
      EXPECT_EQ(call_std(Heap_Maintain, 0u, 0u), 0);
      compaction_moves += g_moves - moves;
      EXPECT_EQ(ld8(guest_data::HeapExhausted), 0);
    }
    check(step);
    // A failed ASSERT leaves only check() itself, so the loop has to stop here.
    if (HasFatalFailure()) return;
    if (step % 500 == 499) check_sorted_after_sorting();
  }
  // The run exercised what it is for.
  EXPECT_GT(failures, 10);
  EXPECT_GT(recoveries, 10);
  EXPECT_GT(g_moves, 50);
  EXPECT_GT(compaction_moves, 20);
}

}  // namespace heap_random_test

namespace heap_random_test {

class HeapSteadyMix : public HeapFixture {};

// A long steady allocate/free mix of small and large blocks, all freed at the end, leaves the
// heap as one free block again, however often it is repeated.
TEST_F(HeapSteadyMix, FreeingEverythingMergesBackIntoOneBlock) {
  init_title_heaps(0x400000, 0x40000);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low 8 bits, which repeat with short periods in a generator of this kind. The seed
    // carries over, so each round sees different sizes.
    return seed >> 8;
  };
  for (int round = 0; round < 4; ++round) {
    uint32_t live[256] = {};
    for (int i = 0; i < 20000; ++i) {
      // Each block lives for 256 steps. As 256 is a multiple of 8, a given slot always holds the
      // same kind: 32 slots hold large blocks of 4096 to 65535 bytes, the others 16 to 512. That
      // is about 2 MiB at most.
      int slot = i % 256;
      mem_free(live[slot]);
      live[slot] = mem_alloc(i % 8 == 7 ? 4096 + next() % (60 * 1024) : 16 + next() % 497);
      ASSERT_NE(live[slot], 0u) << "round " << round << " step " << i;
    }
    for (uint32_t p : live) mem_free(p);
    HeapShape shape;
    expect_heap_ok(guest_data::HeapSlot0, &shape);
    size_t free_blocks = 0;
    // The count of free blocks only serves the message, where it tells unmerged free neighbours
    // from blocks still allocated.
    for (const BlockInfo& b : shape.blocks) free_blocks += (b.flags & 1) ? 1 : 0;
    EXPECT_EQ(shape.blocks.size(), 1u)
        << "round " << round << ": " << free_blocks << " free of " << shape.blocks.size();
  }
}

}  // namespace heap_random_test
