// Tests of the sampling profiler's report over made-up samples and symbols.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/sampler.h"

namespace {

// Each test fills samples_ through add(), runs the report over the made-up symbols and compares
// the text captured from standard error, mostly as a whole, so spacing and row order are checked
// too. The fixture is built anew for each test, which lets a test replace the symbols or read the
// resolver's call count without affecting the others.
struct Symbol {
  uint64_t start;
  uint64_t size;
  const char* name;
};

// A made-up symbol table: the resolver finds the symbol whose [start, start + size) holds the
// address and counts its calls.
struct SymbolTable {
  std::vector<Symbol> symbols;
  // Counts failed lookups too, since it is raised before the search.
  int calls = 0;
};

bool resolve(void* user, uint64_t address, char* name, size_t name_size, uint64_t* start,
             uint64_t* displacement) {
  auto* table = static_cast<SymbolTable*>(user);
  ++table->calls;
  for (const Symbol& s : table->symbols) {
    if (address >= s.start && address < s.start + s.size) {
      // snprintf cuts the name to name_size - 1 characters and terminates it, as the resolver
      // contract asks.
      std::snprintf(name, name_size, "%s", s.name);
      *start = s.start;
      *displacement = address - s.start;
      return true;
    }
  }
  return false;
}

class SamplerReportTest : public ::testing::Test {
 protected:
  void add(uint16_t thread, uint64_t address, int n = 1) {
    for (int i = 0; i < n; ++i) samples_.push_back(SamplerSample{thread, {0, 0, 0}, address});
  }
  // The report sorts samples_ in place, so the order in which a test added them is gone
  // afterwards.
  std::string report(bool caller_mode = false) {
    testing::internal::CaptureStderr();
    sampler_report_samples(samples_.data(), samples_.size(), ids_.data(), ids_.size(), caller_mode,
                           resolve, &table_);
    return testing::internal::GetCapturedStderr();
  }

  SymbolTable table_{{
      {0x140001000, 0x100, "busy_loop"},
      {0x140002000, 0x100, "NtWaitForSingleObject"},
      {0x140003000, 0x100, "ZwDelayExecution"},
      {0x140004000, 0x100, "guest_WaitOnEvent"},
      {0x140005000, 0x100, "Sleep"},
      {0x140006000, 0x100, "KeDelayExecutionThread"},
      {0x140007000, 0x100, "render_frame"},
  }};
  // Indexed by a sample's thread: index 0 shows as 1111, and an index of 3 or more has no id here.
  std::vector<uint32_t> ids_{1111, 2222, 3333};
  std::vector<SamplerSample> samples_;
};

// The prefixes count only at the start and in their exact case, so "Notify", "nt_helper" and
// "zwork" are busy, while "ZwClose" counts as waiting by its prefix alone.
TEST_F(SamplerReportTest, WaitFunctionNames) {
  struct Case {
    const char* name;
    bool wait;
  } cases[] = {
      {"NtWaitForSingleObject", true},
      {"ZwClose", true},
      {"Ntx", true},
      {"KeWaitForObjects", true},
      {"SleepEx", true},
      {"KeDelayExecutionThread", true},
      {"Notify", false},
      {"nt_helper", false},
      {"zwork", false},
      {"render_frame", false},
      {"?7FF612345678", false},
      {"", false},
  };
  for (const Case& k : cases) EXPECT_EQ(sampler_is_wait_function(k.name), k.wait) << k.name;
}

TEST_F(SamplerReportTest, ThreadThatOnlyWaitsIsNotListed) {
  add(0, 0x140002010, 30);  // thread 1111: waiting only
  add(0, 0x140005000, 10);
  add(1, 0x140001010, 8);  // thread 2222: 8 of 90 busy, under 10 %
  add(1, 0x140003000, 82);
  add(2, 0x140001020, 1);  // thread 3333: 1 of 10 busy, exactly 10 %
  add(2, 0x140006000, 9);
  // The threads left out print no header line either. In the listed one the waiting row comes
  // first because rows are ordered by count, not by busy or waiting.
  EXPECT_EQ(report(),
            "[SAMPLE] thread 3333: 10 samples, 10% busy\n"
            "[SAMPLE]    90.0%  KeDelayExecutionThread (140006000 +0)\n"
            "[SAMPLE]    10.0%  busy_loop (140001000 +20)\n");
}

TEST_F(SamplerReportTest, RowsByCountWithTheirShares) {
  add(1, 0x140007040, 2);
  add(1, 0x140001010, 5);
  add(1, 0x140002000, 1);
  add(1, 0x140007010, 1);
  add(0, 0x140001000, 1);
  // Thread 2222 is busy for 5 + 2 + 1 = 8 of 9 samples, 88.9% cut to 88, while the row shares are
  // rounded. The two render_frame addresses merge to 3 of 9, with the larger displacement, 40.
  // Thread 1111 comes first although its sample was added last.
  EXPECT_EQ(report(),
            "[SAMPLE] thread 1111: 1 samples, 100% busy\n"
            "[SAMPLE]   100.0%  busy_loop (140001000 +0)\n"
            "[SAMPLE] thread 2222: 9 samples, 88% busy\n"
            "[SAMPLE]    55.6%  busy_loop (140001000 +10)\n"
            "[SAMPLE]    33.3%  render_frame (140007000 +40)\n"
            "[SAMPLE]    11.1%  NtWaitForSingleObject (140002000 +0)\n");
}

// The addresses are added out of order, so the result cannot depend on which sample came first.
TEST_F(SamplerReportTest, MergeKeepsTheLargerDisplacement) {
  add(0, 0x140007080, 1);
  add(0, 0x140007010, 3);
  add(0, 0x140007040, 2);
  std::string out = report();
  EXPECT_EQ(out,
            "[SAMPLE] thread 1111: 6 samples, 100% busy\n"
            "[SAMPLE]   100.0%  render_frame (140007000 +80)\n");
  // One resolution per distinct address, not per sample.
  EXPECT_EQ(table_.calls, 3);
}

TEST_F(SamplerReportTest, UnknownAddressesAreNamedByAddressAndGroupedByPage) {
  add(0, 0x7FF612345678, 3);
  add(0, 0x7FF612345010, 1);
  add(0, 0x7FF612346000, 2);
  // The first two addresses share a page and merge to 4 of 6. The row takes its name from the
  // lower address, 345010, though that has fewer samples, and its displacement, 678, from the
  // higher one.
  EXPECT_EQ(report(),
            "[SAMPLE] thread 1111: 6 samples, 100% busy\n"
            "[SAMPLE]    66.7%  ?7FF612345010 (7FF612345000 +678)\n"
            "[SAMPLE]    33.3%  ?7FF612346000 (7FF612346000 +0)\n");
}

TEST_F(SamplerReportTest, AtMostFourteenRowsPerThread) {
  // Twenty addresses on twenty different pages, so none merge; the counts fall from 20 to 1 and
  // add up to 210.
  for (int k = 0; k < 20; ++k) add(0, 0x150000000 + k * 0x1000, 20 - k);
  // With no symbols each address falls back to its own "?" name.
  table_.symbols.clear();
  std::string out = report();
  int rows = 0;
  // Three spaces after the tag mark a row; the thread's header line has only one, so it is not
  // counted.
  for (size_t p = out.find("[SAMPLE]   "); p != std::string::npos;
       p = out.find("[SAMPLE]   ", p + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, 14);
  EXPECT_EQ(out.find("[SAMPLE] thread 1111: 210 samples, 100% busy\n"), 0u);
  EXPECT_NE(out.find("?15000D000 "), std::string::npos);  // the 14th largest
  EXPECT_EQ(out.find("?15000E000 "), std::string::npos);  // the 15th is cut
}

TEST_F(SamplerReportTest, CallerModeShowsDepthsAndListsWaitingCallers) {
  add(1, 0x140002000, 4);  // depth 1: only a wait function, still listed
  add(0, 0x140001010, 2);
  add(0, 0x140007000, 1);
  // The thread column shows the depths 0 and 1, not the ids 1111 and 2222 that the same indexes
  // have in ids_.
  EXPECT_EQ(report(true),
            "[SAMPLE] thread 0: 3 samples, 100% busy\n"
            "[SAMPLE]    66.7%  busy_loop (140001000 +10)\n"
            "[SAMPLE]    33.3%  render_frame (140007000 +0)\n"
            "[SAMPLE] thread 1: 4 samples, 0% busy\n"
            "[SAMPLE]   100.0%  NtWaitForSingleObject (140002000 +0)\n");
}

TEST_F(SamplerReportTest, LongNamesAreCutTo63Characters) {
  std::string long_name(100, 'x');
  // The table holds only a pointer to the characters, so long_name must live until the report has
  // run.
  table_.symbols = {{0x140001000, 0x100, long_name.c_str()}};
  add(0, 0x140001000);
  add(5, 0x140001000);  // an index without a thread id shows itself
  EXPECT_EQ(report(),
            "[SAMPLE] thread 1111: 1 samples, 100% busy\n"
            "[SAMPLE]   100.0%  " +
                std::string(63, 'x') +
                " (140001000 +0)\n"
                "[SAMPLE] thread 5: 1 samples, 100% busy\n"
                "[SAMPLE]   100.0%  " +
                std::string(63, 'x') + " (140001000 +0)\n");
}

// With no samples the loops have nothing to visit, so not even a header is printed.
TEST_F(SamplerReportTest, NoSamplesPrintNothing) { EXPECT_EQ(report(), ""); }

}  // namespace
