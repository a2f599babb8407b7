// Tests of the contiguous arena over the window at guest 0x80000000.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc_test_util.h"
#include "runtime/core/guest_space.h"

namespace {

// Drives the contiguous arena through its public calls and checks the addresses, page map, block
// sizes and stderr text that come back. The fixture commits the window and configures the arena
// before each test, so a test starts with page 0 reserved and the other pages free. Many tests
// claim page ranges first, to leave just the gap they want, and then allocate into it. The
// expected addresses depend on the exact order of earlier allocations, claims and frees. The last
// test runs the same calls from several threads and compares the page map with the blocks still
// held.
constexpr uint32_t kWin = 0x80000000u;
// 64 MB, which is 16384 pages of 4096 bytes, so valid map indexes run from 0 to 16383.
constexpr uint32_t kWinSize = 0x4000000u;

class ContigTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The commit must come before any allocation or st32, since both write to the window's memory.
    // A failed assertion here makes gtest skip the test body.
    ASSERT_TRUE(guest_space_commit(guest_base, kWin, kWinSize));
    configure();
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later.
    test_setenv("RECOMP_CONTIG_AVOID_IMAGE", nullptr);
    // Undone in reverse order of SetUp: the window goes before the base fixture is torn down.
    guest_space_decommit(guest_base, kWin, kWinSize);
    GuestTest::TearDown();
  }
  // Also called in the middle of tests to get an empty arena again; the loops over cases rely on
  // that, as each case expects an address counted from a fresh map.
  void configure() {
    testing::internal::CaptureStderr();
    guest_alloc_configure(test_layout());
    testing::internal::GetCapturedStderr();
  }
  // The bounds are offsets from the start of the window, not guest addresses. gtest allows one
  // stderr capture at a time, so a test that is capturing must call contig_alloc directly instead
  // of this helper.
  uint32_t alloc(uint32_t size, uint32_t align, uint32_t low = 0, uint32_t high = 0xFFFFFFFFu) {
    testing::internal::CaptureStderr();
    uint32_t a = contig_alloc(size, align, low, high);
    testing::internal::GetCapturedStderr();
    return a;
  }
  int free_block(uint32_t a) {
    testing::internal::CaptureStderr();
    int r = contig_free(a);
    testing::internal::GetCapturedStderr();
    return r;
  }
  void claim(uint32_t a, uint32_t size) {
    testing::internal::CaptureStderr();
    contig_claim(a, size);
    testing::internal::GetCapturedStderr();
  }
  // Page 4096 is the 16 MB mark: 0x80000000 + 4096 * 4096 = 0x81000000.
  static uint32_t page_addr(uint32_t page) { return kWin + page * 4096; }
};

TEST_F(ContigTest, FreshArenaMap) {
  // Map values: 0 is a free page, 1 a page in a block, 2 a reserved page.
  const uint8_t* map = contig_page_map();
  EXPECT_EQ(map[0], 2);
  EXPECT_EQ(map[16], 0);  // the kernel header stub's page is not reserved
  EXPECT_EQ(map[1], 0);
  EXPECT_EQ(map[16383], 0);
  // The mark is the end of the highest page in use, and the reserved page 0 already counts.
  EXPECT_EQ(contig_high_water(), 4096u);
  EXPECT_EQ(contig_alloc_default(0x1000, 0), 0x80001000u);
}

TEST_F(ContigTest, Placement) {
  // The 15 MB rule in numbers: 0xDAC000 + 0x200000 = 0xFAC000 lies above 0xF00000, so the run
  // moves up to 16 MB. With the upper bound 0xFFFFFF that move is ruled out, and the run, which
  // still ends below the bound, stays low.
  struct Case {
    const char* what;
    uint32_t size, align, low, high, expected;
  } cases[] = {
      {"first page after the reserved page 0", 0x1000, 0, 0, 0xFFFFFFFFu, page_addr(1)},
      {"zero size takes one page", 0, 0, 0, 0xFFFFFFFFu, page_addr(1)},
      {"a run over the stub's page 16 stays there", 0x10000, 0, 0, 0xFFFFFFFFu, page_addr(1)},
      {"low bound rounds up to a page", 0x1000, 0, 0x5001, 0xFFFFFFFFu, page_addr(6)},
      {"run ending above 15 MB moves to 16 MB", 0x200000, 0, 0xDAC000, 0xFFFFFFFFu, 0x81000000u},
      {"limit at 16 MB keeps the low run", 0x200000, 0, 0xDAC000, 0xFFFFFF, 0x80DAC000u},
      {"96 KB alignment is used as 128 KB", 0x1000, 0x18000, 0x1000, 0xFFFFFFFFu, page_addr(32)},
      {"64 KB alignment: the stub's page 16", 0x1000, 0x10000, 0x1000, 0xFFFFFFFFu,
       page_addr(16)},
      {"upper bound too low", 0x3000, 0, 0, 0x2FFF, 0},
      {"too large for the window", 0x4000000, 0, 0, 0xFFFFFFFFu, 0},
      {"the top 128 KB are never used", 0x1000, 0, 0x3FE0000, 0xFFFFFFFFu, 0},
      {"huge alignment", 0x1000, 0x80000001u, 0, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    configure();
    EXPECT_EQ(alloc(c.size, c.align, c.low, c.high), c.expected) << c.what;
  }
  // An alignment of 96 KB gives 128 KB-aligned blocks one after another.
  configure();
  uint32_t a = alloc(0x1000, 0x18000);
  uint32_t b = alloc(0x1000, 0x18000);
  EXPECT_EQ(a, page_addr(32));
  EXPECT_EQ(b, page_addr(64));
}

// Only page 0 is reserved: page 16, where the kernel header stub lies, is handed out, claimed and
// freed like its neighbours, and comes zeroed.
TEST_F(ContigTest, TheStubPageIsHandedOutClaimedAndFreedLikeAnyOther) {
  // Dirties the page before it is handed out, so that the zero read below shows the allocation
  // cleared it.
  st32(page_addr(16), 0xFEEDFACEu);
  for (uint32_t p = 1; p <= 17; ++p) EXPECT_EQ(alloc(0x1000, 0), page_addr(p)) << p;
  EXPECT_EQ(contig_page_map()[16], 1);
  EXPECT_EQ(ld32(page_addr(16)), 0u);
  EXPECT_EQ(contig_block_size(page_addr(16)), 4096u);
  EXPECT_EQ(free_block(page_addr(16)), 1);
  EXPECT_EQ(contig_page_map()[16], 0);
  // A claim over page 0 to page 31 makes one block of the free pages 16 and 18 to 31 each side of
  // the taken 17, and leaves page 0 reserved.
  claim(kWin, 0x20000);
  EXPECT_EQ(contig_page_map()[0], 2);
  EXPECT_EQ(contig_block_size(page_addr(16)), 4096u);
  EXPECT_EQ(contig_block_size(page_addr(18)), 14u * 4096);
  // A reserved page is not the start of a block, even after a claim that covered it.
  EXPECT_EQ(free_block(kWin), 0);
}

TEST_F(ContigTest, TopDownPassWhenFirstFitFindsNothing) {
  // Free are pages 1..16 and 3600..4095; a run of 400 pages fits only below 16 MB across 15 MB.
  claim(page_addr(17), (3600 - 17) * 4096);
  // Stops at page 16352 because allocation never uses the 32 pages above it, so those need no
  // claim.
  claim(page_addr(4096), (16352 - 4096) * 4096);
  // The first pass would start at page 3600 and end at 4000, beyond 15 MB (page 3840), and
  // refuses. The second pass places the run against the upper end of the gap: 4096 - 400 = 3696.
  EXPECT_EQ(alloc(400 * 4096, 0), page_addr(3696));
}

TEST_F(ContigTest, ExhaustionMessage) {
  claim(page_addr(1), (16352 - 1) * 4096);
  EXPECT_EQ(free_block(page_addr(20)), 0);  // inside the claimed run 1..16351
  testing::internal::CaptureStderr();
  EXPECT_EQ(contig_alloc(0x2001, 0x18000, 0x1000, 0x7FFFFFF), 0u);
  std::string out = testing::internal::GetCapturedStderr();
  // The size is printed as requested, 0x2001 = 8193, but the alignment as used, 96 KB raised to
  // 128 KB. The total is 16352 * 4 = 65408 KB; the claim holds 16351 pages, or 65404 KB, and page
  // 0 makes up the difference.
  EXPECT_EQ(
      out,
      "  [CONTIG] arena exhausted (8193 requested, align 131072, phys 0x00001000..0x07FFFFFF; "
      "65404 of 65408 KB in use, largest free run 0 KB)\n");
  EXPECT_EQ(free_block(page_addr(1)), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(contig_alloc(0, 0, 0, 0xFFFFFFFFu), page_addr(1));
  testing::internal::GetCapturedStderr();
}

TEST_F(ContigTest, FreeOfANonStartPageIsIgnoredWithAMessage) {
  uint32_t a = alloc(0x3000, 0);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(contig_free(a + 0x1000), 0);
  // The tenth bad free adds no line, because the limit of eight messages is already used up. It
  // also shows that an address inside a block's first page is not rounded down to the start.
  EXPECT_EQ(contig_free(a + 4), 0);
  std::string out = testing::internal::GetCapturedStderr();
  std::string line = "  [CONTIG] free of 0x80002000: not the start of a block, ignored\n";
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += line;
  EXPECT_EQ(out, expected);
  EXPECT_EQ(contig_block_size(a), 0x3000u);
  // Outside the window: no message, nothing freed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(contig_free(0x7FFFF000u), 0);
  EXPECT_EQ(contig_free(0x84000000u), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(free_block(a), 1);
  EXPECT_EQ(free_block(a), 0);
  EXPECT_EQ(contig_block_size(a), 0u);
}

// The size is measured from the given address to the end of its own block: a + 0x10 gives 0x3000 -
// 0x10 = 0x2FF0. The last byte of a gives 1, although b follows directly. Free, reserved and
// outside addresses give 0.
TEST_F(ContigTest, BlockSize) {
  uint32_t a = alloc(0x3000, 0);  // pages 1..3
  uint32_t b = alloc(0x1000, 0);  // page 4
  struct Case {
    uint32_t address, expected;
  } cases[] = {{a, 0x3000},      {a + 0x10, 0x2FF0}, {a + 0x2FFF, 1},
               {b, 0x1000},      {b + 0x1000, 0},    {kWin, 0},
               {0x7FFFFFFFu, 0}, {0x84000000u, 0},   {page_addr(16), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(contig_block_size(c.address), c.expected) << std::hex << c.address;
  }
}

TEST_F(ContigTest, ClaimsAndHighWater) {
  uint32_t a = alloc(0x2000, 0, 0x10000 + 0x4000);  // pages 20, 21
  EXPECT_EQ(a, page_addr(20));
  EXPECT_EQ(contig_high_water(), 22u * 4096);
  // Claim pages 18..25: runs 18..19 and 22..25 become blocks, the allocated block stays.
  claim(page_addr(18) + 0x10, 8 * 4096 - 0x10);
  EXPECT_EQ(contig_block_size(page_addr(18)), 2u * 4096);
  EXPECT_EQ(contig_block_size(a), 2u * 4096);
  EXPECT_EQ(contig_block_size(page_addr(22)), 4u * 4096);
  EXPECT_EQ(contig_high_water(), 26u * 4096);
  // Ignored claims.
  claim(0x7FFFF000u, 0x2000);
  claim(page_addr(100), 0);
  claim(page_addr(16383), 0x1001);
  const uint8_t* map = contig_page_map();
  EXPECT_EQ(map[100], 0);
  EXPECT_EQ(map[16383], 0);
  // The top pages can be claimed though never allocated.
  claim(page_addr(16383), 0x1000);
  // The pointer fetched earlier shows the claim made since, so the map is a live view and not a
  // copy.
  EXPECT_EQ(map[16383], 1);
  EXPECT_EQ(contig_high_water(), 16384u * 4096);
  // The mark never drops.
  EXPECT_EQ(free_block(page_addr(16383)), 1);
  EXPECT_EQ(contig_high_water(), 16384u * 4096);
  // Claimed blocks are freed like allocated ones and their pages found again.
  EXPECT_EQ(free_block(page_addr(22)), 1);
  EXPECT_EQ(alloc(0x4000, 0, page_addr(22) - kWin), page_addr(22));
}

TEST_F(ContigTest, MemoryIsZeroedAndFreedPagesAreFoundAgain) {
  uint32_t a = alloc(0x2000, 0);
  for (uint32_t i = 0; i < 0x2000; i += 4) st32(a + i, 0xDEADBEEF);
  // Holds page 3, so the hole left by a is exactly two pages.
  uint32_t b = alloc(0x1000, 0);
  EXPECT_EQ(free_block(a), 1);
  uint32_t c = alloc(0x1800, 0);
  EXPECT_EQ(c, a);  // first free hint moved back down
  // Checks both whole pages, beyond the 0x1800 bytes requested, since the block is rounded up to
  // 0x2000.
  for (uint32_t i = 0; i < 0x2000; i += 4) ASSERT_EQ(ld32(c + i), 0u) << i;
  EXPECT_NE(b, 0u);
}

TEST_F(ContigTest, AvoidImageSwitch) {
  struct Case {
    const char* value;
    uint32_t size, expected;
  } cases[] = {
      {nullptr, 0x10000, page_addr(1)},
      {"0", 0x10000, page_addr(1)},
      {"1", 0x10000, kTestImageEnd + kWin},  // pages 16..767 hold the image
      {"1", 0x1000, page_addr(1)},           // pages below the image are still used
      {"0x10", 0x10000, kTestImageEnd + kWin},
  };
  for (const Case& c : cases) {
    // Set before configure(), so that the new arena is set up with this case's value.
    test_setenv("RECOMP_CONTIG_AVOID_IMAGE", c.value);
    configure();
    EXPECT_EQ(alloc(c.size, 0), c.expected) << (c.value ? c.value : "unset") << " " << c.size;
  }
  // When only the image's pages are left, the second pass uses them.
  test_setenv("RECOMP_CONTIG_AVOID_IMAGE", "1");
  configure();
  claim(page_addr(768), (16352 - 768) * 4096);
  // The run covers pages 1 to 16, so it takes just the first page of the image.
  EXPECT_EQ(alloc(0x10000, 0), page_addr(1));
}

TEST_F(ContigTest, EventLog) {
  testing::internal::CaptureStderr();
  uint32_t a = contig_alloc(0x3000, 0, 0, 0xFFFFFFFFu);
  contig_free(a);
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "  [CONTIG] t=0.0s alloc 0x80001000 12 KB: in use 12 KB, peak 12 KB, high-water 16 KB "
            "(allocs=1 frees=0)\n"
            "  [CONTIG] t=0.0s free 0x80001000 12 KB: in use 0 KB, peak 12 KB, high-water 16 KB "
            "(allocs=1 frees=1)\n");
  // After 16 events, only big changes in use (2 MB) are logged.
  testing::internal::CaptureStderr();
  // The first seven rounds allocate and free, which with the two events above makes 16. From i = 7
  // the product is 0, an address outside the window, so nothing is freed and seven blocks stay in
  // use.
  for (int i = 0; i < 14; ++i) contig_free(contig_alloc(0x1000, 0, 0, 0xFFFFFFFFu) * (i < 7));
  out = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  uint32_t small = contig_alloc(0x1000, 0, 0, 0xFFFFFFFFu);
  std::string quiet = testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet, "") << out;
  testing::internal::CaptureStderr();
  uint32_t big = contig_alloc(0x200000, 0, 0, 0xFFFFFFFFu);
  std::string loud = testing::internal::GetCapturedStderr();
  EXPECT_NE(loud.find(" alloc 0x"), std::string::npos);
  EXPECT_NE(loud.find(" 2048 KB: in use"), std::string::npos);
  EXPECT_NE(small + big, 0u);
}

// Threads allocate and free blocks; no two live blocks ever share a page.
TEST_F(ContigTest, ConcurrentAllocationKeepsBlocksApart) {
  testing::internal::CaptureStderr();
  constexpr int kThreads = 8;
  // Sized before the threads start, so the references they take stay valid; each thread touches
  // only its own element, and the main thread reads them after the joins.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> kept(kThreads);
  std::vector<int> errors(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept, &errors] {
      uint32_t seed = 12345u + static_cast<uint32_t>(t) * 7919u;
      auto& mine = kept[t];
      for (int i = 0; i < 200; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Three of the eight values of the top bits choose a free, so the number of live blocks
        // tends to grow.
        if (!mine.empty() && (seed >> 29) < 3) {
          size_t k = (seed >> 8) % mine.size();
          if (ld32(mine[k].first) != static_cast<uint32_t>(t + 1)) ++errors[t];
          if (contig_free(mine[k].first) != 1) ++errors[t];
          mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(k));
          continue;
        }
        uint32_t size = 0x1000 * (1 + (seed >> 10) % 8);
        uint32_t a = contig_alloc(size, 0x1000u << ((seed >> 4) % 4), 0, 0xFFFFFFFFu);
        if (a == 0 || contig_block_size(a) != (size + 0xFFF) / 0x1000 * 0x1000) {
          ++errors[t];
          continue;
        }
        // The tag t + 1 is never 0, so it differs from a cleared page, and another owner's tag
        // found before the free counts as an error.
        st32(a, static_cast<uint32_t>(t + 1));
        mine.push_back({a, size});
      }
    });
  }
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStderr();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(errors[t], 0) << t;
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (auto& v : kept) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    // Blocks may touch but not overlap, hence less or equal.
    EXPECT_LE(all[i].first + all[i].second, all[i + 1].first) << i;
  }
  uint32_t pages = 0;
  const uint8_t* map = contig_page_map();
  // Counts only the value 1, which leaves out the reserved page 0. A total above the kept blocks
  // would mean leaked pages, one below it lost ones.
  for (uint32_t p = 0; p < 16384; ++p) pages += map[p] == 1;
  uint32_t expected = 0;
  for (auto& b : all) expected += b.second / 0x1000;
  EXPECT_EQ(pages, expected);
}

}  // namespace
