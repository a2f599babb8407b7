// Tests of the guest heap, worker stacks, TLS blocks, the physical page map, the virtual-memory
// bump allocator and the framebuffer record.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc_test_util.h"

namespace {

class GuestHeapTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_alloc_configure(test_layout());
  }

  std::vector<HeapBlock> records() {
    std::vector<HeapBlock> out(kHeapMaxRecords);
    uint32_t n = guest_heap_records(out.data(), kHeapMaxRecords);
    out.resize(n);
    return out;
  }

  // Heap allocation with the log lines kept out of the test output.
  uint32_t quiet_alloc(uint32_t size, uint32_t alignment) {
    testing::internal::CaptureStderr();
    uint32_t a = guest_heap_alloc(size, alignment);
    testing::internal::GetCapturedStderr();
    return a;
  }
  void quiet_free(uint32_t a) {
    testing::internal::CaptureStderr();
    guest_heap_free(a);
    testing::internal::GetCapturedStderr();
  }
};

bool is_empty(const HeapBlock& b) { return b.address == 0 && b.size == 0; }

TEST_F(GuestHeapTest, SmallRequestIsSixteenAlignedZeroedBytes) {
  uint32_t a = quiet_alloc(1, 1);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(a % 4, 0u);
  EXPECT_EQ(guest_heap_block_size(a), 16u);
  for (uint32_t i = 0; i < 16; ++i) st8(a + i, 0xAA);
  quiet_free(a);
  uint32_t b = quiet_alloc(5, 1);
  EXPECT_EQ(b, a);  // the freed block is reused, and zeroed again
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld8(b + i), 0) << i;
}

TEST_F(GuestHeapTest, SizesAndAlignmentsAreRounded) {
  struct Case {
    uint32_t size, align, block, modulus;
  } cases[] = {
      {0, 0, 16, 4}, {17, 2, 32, 4}, {100, 8, 112, 8}, {4096, 4096, 4096, 4096}, {33, 64, 48, 64}};
  for (const Case& c : cases) {
    uint32_t a = quiet_alloc(c.size, c.align);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a % c.modulus, 0u) << c.size;
    EXPECT_EQ(guest_heap_block_size(a), c.block) << c.size;
  }
}

TEST_F(GuestHeapTest, FirstFitReusesAndSplitsFreeBlocks) {
  uint32_t a = quiet_alloc(64, 4);
  uint32_t b = quiet_alloc(256, 4);
  uint32_t c = quiet_alloc(64, 4);
  uint32_t top = guest_heap_top();
  quiet_free(b);
  uint32_t d = quiet_alloc(64, 4);  // first fit: the front of b's block
  EXPECT_EQ(d, b);
  auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1].address, b);
  EXPECT_EQ(r[1].size, 64u);
  EXPECT_EQ(r[1].free, 0);
  EXPECT_EQ(r[2].address, b + 64);
  EXPECT_EQ(r[2].size, 192u);
  EXPECT_EQ(r[2].free, 1);
  EXPECT_EQ(r[3].address, c);
  // An aligned request inside the free tail leaves a free record in front of it.
  uint32_t e = quiet_alloc(32, 256);
  EXPECT_EQ(e, (b + 64 + 255) / 256 * 256);
  ASSERT_GT(e, b + 64);
  r = records();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[2].address, b + 64);
  EXPECT_EQ(r[2].size, e - (b + 64));
  EXPECT_EQ(r[2].free, 1);
  EXPECT_EQ(r[3].address, e);
  EXPECT_EQ(r[3].free, 0);
  EXPECT_EQ(r[4].address, e + 32);
  EXPECT_EQ(r[4].size, b + 256 - (e + 32));
  EXPECT_EQ(r[4].free, 1);
  EXPECT_EQ(guest_heap_top(), top);  // nothing was bumped
  EXPECT_NE(a, 0u);
}

TEST_F(GuestHeapTest, ThreeAdjacentBlocksFreedMiddleFirstMergeIntoOne) {
  uint32_t a = quiet_alloc(32, 4);
  uint32_t b = quiet_alloc(48, 4);
  uint32_t c = quiet_alloc(64, 4);
  uint32_t d = quiet_alloc(16, 4);  // keeps the three from merging with anything else
  quiet_free(b);
  quiet_free(a);
  quiet_free(c);
  auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].address, a);
  EXPECT_EQ(r[0].size, 32u + 48u + 64u);
  EXPECT_EQ(r[0].free, 1);
  EXPECT_TRUE(is_empty(r[1]));
  EXPECT_TRUE(is_empty(r[2]));
  EXPECT_EQ(r[3].address, d);
  EXPECT_EQ(r[3].free, 0);
  // The merged block serves a request of the whole size; an empty slot takes the split tail.
  EXPECT_EQ(quiet_alloc(100, 4), a);
  r = records();
  EXPECT_EQ(r[1].address, a + 112);
  EXPECT_EQ(r[1].size, 32u);
  EXPECT_EQ(r[1].free, 1);
  EXPECT_TRUE(is_empty(r[2]));
}

TEST_F(GuestHeapTest, AlignedRequestThatFitsNoFreeBlockBumpsTheTop) {
  uint32_t pad = quiet_alloc(0x100, 4);  // leaves the next block off a 64 KB boundary
  uint32_t small = quiet_alloc(0x1000, 4);
  uint32_t guard = quiet_alloc(16, 4);
  ASSERT_NE(small % 0x10000, 0u);
  quiet_free(small);
  uint32_t top = guest_heap_top();
  uint32_t big = quiet_alloc(0x1000, 0x10000);
  EXPECT_EQ(big, (top + 0xFFFF) / 0x10000 * 0x10000);
  EXPECT_EQ(guest_heap_top(), big + 0x1000);
  auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1].address, small);
  EXPECT_EQ(r[1].size, 0x1000u);
  EXPECT_EQ(r[1].free, 1);
  EXPECT_NE(pad + guard, 0u);
}

TEST_F(GuestHeapTest, BlockSizeMeasuresToTheEndOfTheLiveBlock) {
  uint32_t a = quiet_alloc(0x100, 16);
  uint32_t b = quiet_alloc(0x40, 16);
  quiet_free(b);
  struct Case {
    uint32_t address, expected;
  } cases[] = {{a, 0x100}, {a + 1, 0xFF}, {a + 0xFF, 1}, {a + 0x100, 0},
               {b, 0},     {a - 1, 0},    {0, 0},        {0xFFFFFFF0u, 0}};
  for (const Case& c : cases) EXPECT_EQ(guest_heap_block_size(c.address), c.expected) << c.address;
}

TEST_F(GuestHeapTest, FreeOfUnknownAddressesChangesNothing) {
  uint32_t a = quiet_alloc(64, 4);
  auto before = records();
  for (uint32_t bad : {0u, a + 4, a - 16, 0x12345678u}) quiet_free(bad);
  quiet_free(a);
  quiet_free(a);  // a second free of the same block finds no live record
  auto after = records();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].free, 1);
  EXPECT_EQ(after[0].size, 64u);
}

TEST_F(GuestHeapTest, LogLinesForBumpsAndFrees) {
  testing::internal::CaptureStderr();
  uint32_t a = guest_heap_alloc(20, 8);
  std::string out = testing::internal::GetCapturedStderr();
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "  [HEAP] #1: size=32 align=8 \xE2\x86\x92 0x%08X..0x%08X (used 32/%u)\n", a,
                a + 32, kTestRamEnd - kTestHeapStart);
  EXPECT_EQ(out, expected);

  testing::internal::CaptureStderr();
  for (int i = 0; i < 9; ++i) guest_heap_free(a);
  guest_heap_free(0);
  out = testing::internal::GetCapturedStderr();
  std::snprintf(expected, sizeof expected, "  [HEAP] free #1 va=0x%08X blocks=1\n", a);
  EXPECT_EQ(out.find(expected), 0u);
  EXPECT_NE(out.find("free #8 "), std::string::npos);
  EXPECT_EQ(out.find("free #9 "), std::string::npos);
}

TEST_F(GuestHeapTest, OutOfMemoryReportsAndDumpsLargeSizesOnce) {
  uint32_t heap = kTestRamEnd - kTestHeapStart;
  ASSERT_NE(quiet_alloc(0x80000, 4), 0u);
  ASSERT_NE(quiet_alloc(0x80000, 4), 0u);
  ASSERT_NE(quiet_alloc(0x1000, 4), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_heap_alloc(heap, 4), 0u);
  std::string out = testing::internal::GetCapturedStderr();
  char expected[200];
  std::snprintf(expected, sizeof expected,
                "xbox_HeapAlloc: out of memory (requested %u, used %u/%u)\n"
                "  [HEAP] 2 live blocks of 524288 bytes (1024 KB)\n",
                heap, 0x101000u, heap);
  EXPECT_EQ(out, expected);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_heap_alloc(0xFFFFFFF0u, 4), 0u);
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("[HEAP] 2 live"), std::string::npos);
  EXPECT_NE(out.find("out of memory"), std::string::npos);
  // A request that exactly fills the rest still succeeds.
  uint32_t rest = kTestRamEnd - guest_heap_top();
  EXPECT_NE(quiet_alloc(rest, 4), 0u);
  EXPECT_EQ(guest_heap_top(), kTestRamEnd);
}

TEST_F(GuestHeapTest, FullRecordTableKeepsTailsAndSkipsFrontSplits) {
  testing::internal::CaptureStderr();
  uint32_t pad = guest_heap_alloc(16, 4);
  uint32_t x = guest_heap_alloc(64, 4);
  for (uint32_t i = 2; i < kHeapMaxRecords; ++i) ASSERT_NE(guest_heap_alloc(16, 4), 0u);
  // Beyond the table: handed out but never recorded.
  uint32_t unrecorded = guest_heap_alloc(16, 4);
  guest_heap_free(x);
  uint32_t top = guest_heap_top();
  // The front split would need a record: the free block is passed over.
  uint32_t aligned = guest_heap_alloc(16, 32);
  // The tail split would need a record: the block keeps its tail.
  uint32_t reused = guest_heap_alloc(16, 4);
  guest_heap_free(unrecorded);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(pad, kTestHeapStart);
  ASSERT_NE(unrecorded, 0u);
  EXPECT_EQ(guest_heap_block_size(unrecorded), 0u);
  EXPECT_GE(aligned, top);
  EXPECT_EQ(aligned % 32, 0u);
  EXPECT_EQ(reused, x);
  EXPECT_EQ(guest_heap_block_size(x), 64u);
  EXPECT_EQ(records().size(), kHeapMaxRecords);
}

TEST_F(GuestHeapTest, FullTableDropsEmptySlotsSoLaterBlocksStayRecorded) {
  testing::internal::CaptureStderr();
  uint32_t first = guest_heap_alloc(16, 4);
  uint32_t second = guest_heap_alloc(16, 4);
  for (uint32_t i = 2; i < kHeapMaxRecords; ++i) ASSERT_NE(guest_heap_alloc(16, 4), 0u);
  // A merge leaves an empty slot in the full table.
  guest_heap_free(first);
  guest_heap_free(second);
  uint32_t later = guest_heap_alloc(4096, 4);  // fits no free block: from the top
  testing::internal::GetCapturedStderr();
  ASSERT_NE(later, 0u);
  EXPECT_EQ(guest_heap_block_size(later), 4096u);
  std::vector<HeapBlock> recs = records();
  EXPECT_EQ(recs.size(), kHeapMaxRecords);
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(), is_empty), 0);
  EXPECT_EQ(recs.front().address, first);
  EXPECT_EQ(recs.front().size, 32u);
  EXPECT_EQ(recs.front().free, 1);
  EXPECT_EQ(recs.back().address, later);
  quiet_free(later);
  EXPECT_EQ(guest_heap_block_size(later), 0u);
}

TEST_F(GuestHeapTest, WorkerStacksAreLimitedToEight) {
  std::vector<uint32_t> esps;
  for (int i = 0; i < 8; ++i) {
    testing::internal::CaptureStderr();
    uint32_t esp = worker_stack_alloc();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(esp, 0u) << i;
    uint32_t block = esp - 0x7FFF0;
    EXPECT_EQ(block % 4096, 0u);
    EXPECT_EQ(guest_heap_block_size(block), 0x80000u);
    esps.push_back(esp);
  }
  EXPECT_EQ(worker_stack_alloc(), 0u);  // the ninth
  worker_stack_free(0);                 // ignored: still eight live
  EXPECT_EQ(worker_stack_alloc(), 0u);
  testing::internal::CaptureStderr();
  worker_stack_free(esps[3]);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(guest_heap_block_size(esps[3] - 0x7FFF0), 0u);
  testing::internal::CaptureStderr();
  uint32_t again = worker_stack_alloc();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(again, esps[3]);  // the freed stack's block is reused
}

TEST_F(GuestHeapTest, WorkerStackFailsWhenTheHeapIsFull) {
  uint32_t rest = kTestRamEnd - kTestHeapStart - 0x40000;
  uint32_t big = quiet_alloc(rest, 4);
  ASSERT_NE(big, 0u);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(worker_stack_alloc(), 0u) << i;
  testing::internal::GetCapturedStderr();
  // The failed attempts do not count as live stacks: eight can be had once there is room.
  quiet_free(big);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 8; ++i) EXPECT_NE(worker_stack_alloc(), 0u) << i;
  testing::internal::GetCapturedStderr();
}

TEST_F(GuestHeapTest, TlsBlockIsFilledFromTheMainThread) {
  const uint32_t t = 0x28;
  for (uint32_t i = 0; i < 64; ++i) st8(kThreadBlock + i, static_cast<uint8_t>(0x40 + i));
  for (uint32_t i = 0; i < t; ++i) st8(kTestTlsData + i, static_cast<uint8_t>(0x90 + i));
  // Dirty memory the block will reuse, to see the trailing zeros written.
  uint32_t dirty = quiet_alloc(64 + t + 64, 16);
  for (uint32_t i = 0; i < 64 + t + 64; ++i) st8(dirty + i, 0xEE);
  quiet_free(dirty);

  testing::internal::CaptureStderr();
  uint32_t block = guest_tls_block_alloc();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(block, dirty);
  EXPECT_EQ(block % 16, 0u);
  EXPECT_EQ(ld32(block), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(block + 4), block + 64 + t);
  for (uint32_t i = 8; i < 64; ++i) EXPECT_EQ(ld8(block + i), 0x40 + i) << i;
  EXPECT_EQ(ld32(block + 64), block + 64 + t);
  for (uint32_t i = 4; i < t; ++i) EXPECT_EQ(ld8(block + 64 + i), 0x90 + i) << i;
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ld8(block + 64 + t + i), 0) << i;
  // The main thread's own copies are untouched.
  EXPECT_EQ(ld8(kThreadBlock), 0x40);
  EXPECT_EQ(ld8(kTestTlsData), 0x90);
}

TEST_F(GuestHeapTest, NoTlsBlockWithoutTlsOrRoom) {
  guest_alloc_configure(test_layout(0));
  EXPECT_EQ(guest_tls_block_alloc(), 0u);
  EXPECT_EQ(guest_heap_top(), kTestHeapStart);
  guest_alloc_configure(test_layout(0x28));
  ASSERT_NE(quiet_alloc(kTestRamEnd - kTestHeapStart - 0x40, 4), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_tls_block_alloc(), 0u);
  testing::internal::GetCapturedStderr();
}

// The runtime's own threads get a block whether the image has TLS or not: with TLS the title's
// block, without it the thread block over an empty TLS area.
TEST_F(GuestHeapTest, RuntimeThreadBlockWithAndWithoutTls) {
  for (uint32_t i = 0; i < 64; ++i) st8(kThreadBlock + i, static_cast<uint8_t>(0x40 + i));
  for (uint32_t i = 0; i < 0x28; ++i) st8(kTestTlsData + i, static_cast<uint8_t>(0x90 + i));
  for (const uint32_t t : {0u, 0x28u}) {
    SCOPED_TRACE(t);
    guest_alloc_configure(test_layout(t));
    uint32_t dirty = quiet_alloc(64 + t + 64, 16);
    for (uint32_t i = 0; i < 64 + t + 64; ++i) st8(dirty + i, 0xEE);
    quiet_free(dirty);
    testing::internal::CaptureStderr();
    const uint32_t block = runtime_thread_block_alloc();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(block, dirty);
    EXPECT_EQ(ld32(block), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(block + 4), block + 64 + t);
    for (uint32_t i = 8; i < 64; ++i) EXPECT_EQ(ld8(block + i), 0x40 + i) << i;
    if (t != 0) {
      EXPECT_EQ(ld32(block + 64), block + 64 + t);
      for (uint32_t i = 4; i < t; ++i) EXPECT_EQ(ld8(block + 64 + i), 0x90 + i) << i;
    }
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(ld8(block + 64 + t + i), 0) << i;
  }
  // No room: none.
  ASSERT_NE(quiet_alloc(kTestRamEnd - guest_heap_top() - 0x40, 4), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(runtime_thread_block_alloc(), 0u);
  testing::internal::GetCapturedStderr();
}

TEST_F(GuestHeapTest, PhysPageNoteCoversHeapAndImageOnly) {
  const uint8_t* map = phys_page_map();
  struct Case {
    uint32_t address;
    bool noted;
  } cases[] = {{kTestHeapStart, true},      {kTestRamEnd - 1, true}, {kTestRamEnd, false},
               {kTestHeapStart - 1, false}, {kTestImageStart, true}, {kTestImageEnd - 1, true},
               {kTestImageEnd, false},      {0x0000F000, false},     {0x80001000u, false}};
  for (const Case& c : cases) {
    phys_page_note(c.address);
    bool set = c.address < kTestRamEnd && map[c.address / 4096] == 1;
    EXPECT_EQ(set, c.noted) << std::hex << c.address;
  }
  uint32_t sum = 0;
  for (uint32_t p = 0; p < 16384; ++p) sum += map[p];
  EXPECT_EQ(sum, 4u);
}

TEST_F(GuestHeapTest, FreeClearsPhysPagesNotSharedWithLiveNeighbours) {
  // a: [p, p + 0x1800), b: [p + 0x1800, p + 0x3800), c: [p + 0x3800, ...): b shares its first
  // page with a and its last page with c, so only its middle page is cleared.
  uint32_t a = quiet_alloc(0x1800, 4096);
  uint32_t b = quiet_alloc(0x2000, 4);
  uint32_t c = quiet_alloc(0x1000, 4);
  ASSERT_EQ(b, a + 0x1800);
  ASSERT_EQ(c, a + 0x3800);
  for (uint32_t x = a; x < c + 0x1000; x += 0x1000) phys_page_note(x);
  const uint8_t* map = phys_page_map();
  uint32_t p = a / 4096;
  quiet_free(b);
  EXPECT_EQ(map[p + 0], 1);
  EXPECT_EQ(map[p + 1], 1);
  EXPECT_EQ(map[p + 2], 0);
  EXPECT_EQ(map[p + 3], 1);
  EXPECT_EQ(map[p + 4], 1);
  // Freeing a merges it with b: now only the page c reaches into stays.
  quiet_free(a);
  EXPECT_EQ(map[p + 0], 0);
  EXPECT_EQ(map[p + 1], 0);
  EXPECT_EQ(map[p + 3], 1);
  quiet_free(c);
  EXPECT_EQ(map[p + 3], 0);
  EXPECT_EQ(map[p + 4], 0);
}

TEST_F(GuestHeapTest, VmBumpAllocHasNoMemoryAbove64MB) {
  struct Case {
    uint32_t size, align;
  } cases[] = {{0, 0}, {1, 0}, {0x1000, 0x1000}, {0x100000, 0x10000}, {0xFFFFFFFFu, 0}};
  for (const Case& c : cases) EXPECT_EQ(vm_bump_alloc(c.size, c.align), 0u) << c.size;
}

TEST_F(GuestHeapTest, FramebufferRecord) {
  uint32_t pitch = 123;
  EXPECT_EQ(fb_display_mode_get(&pitch), 0u);
  EXPECT_EQ(pitch, 0u);
  fb_display_mode_set(0x83C00000u, 2560);
  EXPECT_EQ(fb_display_mode_get(nullptr), 0x83C00000u);
  EXPECT_EQ(fb_display_mode_get(&pitch), 0x83C00000u);
  EXPECT_EQ(pitch, 2560u);
}

// Eight threads allocate, write, check and free with a fixed mix; afterwards no two live blocks
// overlap, every block kept its owner's pattern, and the records agree with what is live.
TEST_F(GuestHeapTest, ConcurrentAllocationKeepsBlocksApartAndRecordsConsistent) {
  testing::internal::CaptureStderr();
  constexpr int kThreads = 8;
  constexpr int kRounds = 400;
  struct Live {
    uint32_t address, size;
    uint8_t tag;
  };
  std::vector<std::vector<Live>> kept(kThreads);
  std::vector<int> errors(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept, &errors] {
      std::vector<Live>& mine = kept[t];
      uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(t + 1);
      for (int i = 0; i < kRounds; ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t size = 16 + (seed >> 8) % 2000;
        uint32_t align = 4u << ((seed >> 4) % 8);
        if (!mine.empty() && (seed >> 28) < 6) {
          size_t k = (seed >> 12) % mine.size();
          Live l = mine[k];
          for (uint32_t j = 0; j < l.size; ++j) {
            if (ld8(l.address + j) != l.tag) {
              ++errors[t];
              break;
            }
          }
          guest_heap_free(l.address);
          mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(k));
          continue;
        }
        uint32_t a = guest_heap_alloc(size, align);
        if (a == 0 || a % align != 0 || guest_heap_block_size(a) < size) {
          ++errors[t];
          continue;
        }
        uint8_t tag = static_cast<uint8_t>(t * 31 + i + 1);
        std::memset(guest_ptr(a), tag, size);
        mine.push_back({a, size, tag});
      }
    });
  }
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStderr();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], 0) << t;

  std::vector<Live> all;
  for (auto& v : kept) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end(),
            [](const Live& x, const Live& y) { return x.address < y.address; });
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    EXPECT_LE(all[i].address + all[i].size, all[i + 1].address) << i;
  }
  for (const Live& l : all) {
    for (uint32_t j = 0; j < l.size; ++j) {
      if (ld8(l.address + j) != l.tag) {
        ADD_FAILURE() << "block at " << l.address << " overwritten";
        break;
      }
    }
  }

  // Records: in address order, non-overlapping, inside the used heap; the live ones are exactly
  // the blocks the threads kept.
  auto r = records();
  uint64_t prev_end = kTestHeapStart;
  std::vector<uint32_t> live_records;
  for (const HeapBlock& b : r) {
    if (is_empty(b)) continue;
    EXPECT_GE(b.address, prev_end);
    prev_end = uint64_t{b.address} + b.size;
    if (!b.free) live_records.push_back(b.address);
  }
  EXPECT_LE(prev_end, guest_heap_top());
  ASSERT_EQ(live_records.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(live_records[i], all[i].address) << i;
}

}  // namespace
