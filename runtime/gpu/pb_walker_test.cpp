// Both walkers over test-built pushbuffers in guest memory with a recording executor.
#include "runtime/gpu/pb_walker.h"

#include <gtest/gtest.h>

#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_device.h"

namespace {

using Methods = std::vector<ExecutedMethod>;

class WalkerTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    record_methods();
  }
  // Scan-walks [from, to) of physical offsets.
  static void scan(uint32_t from, uint32_t to) {
    pb_walk_segment(0x80000000u | from, 0x80000000u | to);
  }
  // Places the DMA walker at from, as the device thread does when the title moves DMA_GET, and
  // walks to put.
  static void dma(uint32_t from, uint32_t put) {
    *nv2a_register_ptr(kNv2aRegDmaGet) = from;
    pb_walk_reset(from);
    pb_walk(put);
  }
};

// The word grammar, walked by both walkers from 0x1000 to the end of the words.
struct GrammarCase {
  const char* name;
  std::vector<uint32_t> words;  // at 0x1000
  std::vector<uint32_t> at_2000;
  Methods expected;
};

TEST_F(WalkerTest, BothWalkersDecodeTheSameGrammar) {
  const GrammarCase cases[] = {
      {"increasing header", {pb_header(2, 3, 0x200), 10, 11}, {}, {{3, 0x200, 10}, {3, 0x204, 11}}},
      {"non-increasing header", {0x40040100, 5}, {}, {{0, 0x100, 5}}},
      {"count 0 has no parameters",
       {pb_header(0, 0, 0x300), pb_header(1, 0, 0x304), 1},
       {},
       {{0, 0x304, 1}}},
      {"unrecognised word skipped", {0x00010000, pb_header(1, 0, 0x304), 2}, {}, {{0, 0x304, 2}}},
      {"return outside a call ignored",
       {0x00020000, pb_header(1, 0, 0x304), 3},
       {},
       {{0, 0x304, 3}}},
  };
  for (const GrammarCase& c : cases) {
    for (int walker = 0; walker < 2; ++walker) {
      executed().clear();
      pb(0x1000, std::initializer_list<uint32_t>{});
      for (size_t i = 0; i < c.words.size(); ++i) pb(0x1000 + 4 * i, {c.words[i]});
      const uint32_t end = 0x1000 + 4 * static_cast<uint32_t>(c.words.size());
      if (walker == 0)
        scan(0x1000, end);
      else
        dma(0x1000, end);
      EXPECT_EQ(executed(), c.expected) << c.name << (walker ? " (dma)" : " (scan)");
    }
  }
}

TEST_F(WalkerTest, JumpsCallsAndReturns) {
  // Both jump forms continue at 0x3000 for the DMA walker; the call returns after itself.
  for (uint32_t jump : {0x20003000u, 0x00003001u}) {
    executed().clear();
    pb(0x1000, {jump});
    pb(0x3000, {0x00004002, pb_header(1, 0, 0x304), 2});  // call 0x4000
    pb(0x4000, {pb_header(1, 0, 0x300), 1, 0x00020000});
    dma(0x1000, 0x300C);
    EXPECT_EQ(executed(), (Methods{{0, 0x300, 1}, {0, 0x304, 2}})) << std::hex << jump;
    EXPECT_EQ(pb_dma_position(), 0x300Cu);
  }
  // The scan walker follows the call, and stops at a jump outside a call.
  executed().clear();
  pb(0x5000, {0x00004002, 0x20003000, pb_header(1, 0, 0x30C), 9});
  EXPECT_EQ(pb_walk_wrap(0x80005000, 0x100000), 0x3000u);
  EXPECT_EQ(executed(), (Methods{{0, 0x300, 1}}));
}

TEST_F(WalkerTest, ACallInsideACall) {
  pb(0x1000, {0x00004002, pb_header(1, 0, 0x304), 2});
  pb(0x4000, {0x00006002, pb_header(1, 0, 0x300), 1, 0x00020000});
  pb(0x6000, {pb_header(1, 0, 0x30C), 3, 0x00020000});
  // The scan walker ignores the inner call and goes on.
  scan(0x1000, 0x100C);
  EXPECT_EQ(executed(), (Methods{{0, 0x300, 1}, {0, 0x304, 2}}));
  // The DMA walker resyncs to put.
  executed().clear();
  dma(0x1000, 0x100C);
  EXPECT_TRUE(executed().empty());
  EXPECT_EQ(pb_dma_position(), 0x100Cu);
  EXPECT_EQ(pb_in_call(), 0);
}

// A title that moves DMA_GET while the DMA walker is inside a call starts it afresh: outside any
// call, so that the next call is followed and a return without one is ignored.
TEST_F(WalkerTest, ARestartInsideACallLeavesTheCall) {
  pb(0x1000, {0x00004002});                            // call 0x4000
  pb(0x4000, {pb_header(1, 0, 0x300), 1, 0x00020000});
  dma(0x1000, 0x4008);                                 // put inside the subroutine
  EXPECT_EQ(executed(), (Methods{{0, 0x300, 1}}));
  ASSERT_EQ(pb_in_call(), 1);

  executed().clear();
  pb(0x2000, {0x00006002, pb_header(1, 0, 0x304), 2, 0x00020000, pb_header(1, 0, 0x308), 3});
  pb(0x6000, {pb_header(1, 0, 0x30C), 4, 0x00020000});
  dma(0x2000, 0x2018);
  EXPECT_EQ(pb_in_call(), 0);
  EXPECT_EQ(executed(), (Methods{{0, 0x30C, 4}, {0, 0x304, 2}, {0, 0x308, 3}}));
  EXPECT_EQ(pb_dma_position(), 0x2018u);
}

TEST_F(WalkerTest, AMethodCutAtPut) {
  pb(0x1000, {pb_header(3, 0, 0x200), 1, 2, 3, pb_header(1, 0, 0x304), 4});
  // The DMA walker carries the third parameter over to the next walk.
  dma(0x1000, 0x100C);
  EXPECT_EQ(executed(), (Methods{{0, 0x200, 1}, {0, 0x204, 2}}));
  executed().clear();
  pb_walk(0x1018);
  EXPECT_EQ(executed(), (Methods{{0, 0x208, 3}, {0, 0x304, 4}}));

  // The scan walker counts the cut; the next segment finishes the method instead of reading
  // its parameter as a header.
  executed().clear();
  scan(0x1000, 0x100C);
  EXPECT_EQ(pb_stats().cuts, 1u);
  scan(0x100C, 0x1018);
  EXPECT_EQ(executed(), (Methods{{0, 0x200, 1}, {0, 0x204, 2}, {0, 0x208, 3}, {0, 0x304, 4}}));
}

TEST_F(WalkerTest, BadTargetsAreReportedAndNeverFollowed) {
  // A jump to 64 MB and beyond: the DMA walker logs and resyncs.
  pb(0x1000, {pb_header(1, 0, 0x300), 1, 0x24000000});
  ::testing::internal::CaptureStderr();
  dma(0x1000, 0x2000);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("  [PB] bad target #1 0x04000000 from word 0x24000000 at 0x00001008 (PUT "
                     "0x00002000); resync\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  [PB]   earlier header 0x24000000 at 0x00001008\n"), std::string::npos);
  EXPECT_EQ(pb_dma_position(), 0x2000u);
  // The scan walker stops at the bad call target instead of reading beyond the window.
  executed().clear();
  pb(0x1000, {0x0FFFFFFE, pb_header(1, 0, 0x304), 2});
  ::testing::internal::CaptureStderr();
  scan(0x1000, 0x100C);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(executed().empty());
  // A segment that ends beyond the contiguous window stops at its end.
  pb(0x3FFFFF8, {pb_header(5, 0, 0x200), 1});
  pb_walk_segment(0x83FFFFF8, 0x84000010);
  EXPECT_EQ(executed(), (Methods{{0, 0x200, 1}}));
}

TEST_F(WalkerTest, StreamsOfUnrecognisedWordsResync) {
  std::vector<uint32_t> words(65, 0x00010000);
  words.push_back(pb_header(1, 0, 0x304));
  words.push_back(5);
  for (size_t i = 0; i < words.size(); ++i) pb(0x1000 + 4 * i, {words[i]});
  dma(0x1000, 0x1000 + 4 * static_cast<uint32_t>(words.size()));
  EXPECT_TRUE(executed().empty());
  // A method header between them clears the count.
  executed().clear();
  pb(0x1000 + 4 * 40, {pb_header(0, 0, 0x100)});
  dma(0x1000, 0x1000 + 4 * static_cast<uint32_t>(words.size()));
  EXPECT_EQ(executed(), (Methods{{0, 0x304, 5}}));
  // 64 of them in a row are still walked over.
  executed().clear();
  std::vector<uint32_t> sixty_four(64, 0x00010000);
  sixty_four.push_back(pb_header(1, 0, 0x308));
  sixty_four.push_back(6);
  for (size_t i = 0; i < sixty_four.size(); ++i) pb(0x3000 + 4 * i, {sixty_four[i]});
  dma(0x3000, 0x3000 + 4 * static_cast<uint32_t>(sixty_four.size()));
  EXPECT_EQ(executed(), (Methods{{0, 0x308, 6}}));
}

// A jump to itself would hold the DMA walker forever: past 0x400000 words read in one walk it
// resyncs to put.
TEST_F(WalkerTest, ARunawayWalkResyncs) {
  pb(0x1000, {0x20001000});
  dma(0x1000, 0x2000);
  EXPECT_EQ(pb_dma_position(), 0x2000u);
  EXPECT_EQ(pb_stats().words, 0x400001u);  // the word past the budget ends the walk
  EXPECT_EQ(pb_stats().jumps, 0x400000u);
}

TEST_F(WalkerTest, TheDmaWalkerRestartsWhereTheTitleMovedGet) {
  pb(0x1000, {pb_header(1, 0, 0x300), 1});
  pb(0x2000, {pb_header(1, 0, 0x304), 2});
  pb_walk(0x1000);  // the first walk only places the walker
  EXPECT_TRUE(executed().empty());
  *nv2a_register_ptr(kNv2aRegDmaGet) = 0x2000;
  pb_walk(0x2008);
  EXPECT_EQ(executed(), (Methods{{0, 0x304, 2}}));
  EXPECT_EQ(*nv2a_register_ptr(kNv2aRegDmaGet), 0x2008u);
}

TEST_F(WalkerTest, ScanAloneOnlyInventories) {
  GpuConfig scan_only;
  scan_only.pb_scan = true;
  use_device(scan_only);
  record_methods();
  pb(0x1000, {pb_header(2, 1, 0x200), 1, 2, 0x40080100, 3, 4});
  scan(0x1000, 0x1018);
  EXPECT_TRUE(executed().empty());
  EXPECT_EQ(pb_inventory_count(1, 0x200), 1u);
  EXPECT_EQ(pb_inventory_count(1, 0x204), 1u);
  EXPECT_EQ(pb_inventory_count(0, 0x100), 2u);
  EXPECT_EQ(pb_stats().inventory_entries, 3u);
  EXPECT_STREQ(nv2a_method_name(0x100), "NO_OPERATION");
  EXPECT_STREQ(nv2a_method_name(0x104), "SET_WARNING_ENABLE");
  EXPECT_STREQ(nv2a_method_name(0x108), "");
}

// The inventory keeps the first 4,096 distinct pairs; the table's end is told once.
TEST_F(WalkerTest, TheInventoryHoldsAtMost4096Pairs) {
  GpuConfig scan_only;
  scan_only.pb_scan = true;
  use_device(scan_only);
  record_methods();
  constexpr uint32_t kPairs = 4098;
  for (uint32_t i = 0; i < kPairs; ++i) pb(0x10000 + 8 * i, {pb_header(1, i / 2048, 4 * (i % 2048)), i});
  ::testing::internal::CaptureStderr();
  scan(0x10000, 0x10000 + 8 * kPairs);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pb_stats().inventory_entries, 4096u);
  EXPECT_EQ(pb_inventory_count(1, 4 * 2047), 1u);  // the 4,096th pair
  EXPECT_EQ(pb_inventory_count(2, 0), 0u);         // the 4,097th
  const std::string full = "[PB] method table full at 4096 -- inventory is truncated\n";
  const size_t at = log.find(full);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(full, at + 1), std::string::npos) << "told once";
}

}  // namespace
