#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

#include "runtime/core/dispatch.h"
#include "runtime/core/fnv1a.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"

namespace {

using ::testing::HasSubstr;

uint32_t s_hits = 0;
void first_fn() {
  s_hits = 1;
  guest_ctx().ret();
}
void last_fn() {
  s_hits = 2;
  guest_ctx().ret();
}
void middle_fn() {
  s_hits = 3;
  guest_ctx().ret();
}
void kernel_entry() {
  s_hits = 4;
  guest_ctx().ret();
}

class DispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    s_hits = 0;
    map(kDispatchFirst, first_fn);
    map(0x1CDDE0, middle_fn);
    map(kDispatchLast, last_fn);
  }
};

TEST_F(DispatchTest, FirstAndLastEntriesResolveThroughBothLookups) {
  EXPECT_EQ(dispatch_lookup(kDispatchFirst), &first_fn);  // binary search
  EXPECT_EQ(dispatch_lookup(kDispatchLast), &last_fn);
  ASSERT_TRUE(dispatch_build_flat_table());
  ASSERT_TRUE(dispatch_build_flat_table());               // built once
  EXPECT_EQ(dispatch_lookup(kDispatchFirst), &first_fn);  // flat table
  EXPECT_EQ(dispatch_lookup(kDispatchLast), &last_fn);
  EXPECT_EQ(dispatch_lookup(0x1CDDE0), &middle_fn);
}

TEST_F(DispatchTest, OnlyEntryPointsResolve) {
  for (bool flat : {false, true}) {
    if (flat) {
      ASSERT_TRUE(dispatch_build_flat_table());
    }
    EXPECT_EQ(dispatch_lookup(0x1CDDE1), nullptr) << flat;
    EXPECT_EQ(dispatch_lookup(0x1CDDDF), nullptr) << flat;
    EXPECT_EQ(dispatch_lookup(kDispatchFirst - 1), nullptr) << flat;
    EXPECT_EQ(dispatch_lookup(kDispatchLast + 1), nullptr) << flat;
    EXPECT_EQ(dispatch_lookup(0), nullptr) << flat;
    EXPECT_EQ(dispatch_lookup(0xFFFFFFFF), nullptr) << flat;
  }
}

TEST_F(DispatchTest, FlatTableCoversEveryAddressOfTheTable) {
  // A dense table: every 16th address in a stretch, checked against the binary search.
  std::vector<DispatchEntry> dense;
  for (uint32_t a = 0x100000; a < 0x100000 + 0x4000; a += 16) dense.push_back({a, 0, middle_fn});
  dispatch_set_table(dense.data(), dense.size());
  ASSERT_TRUE(dispatch_build_flat_table());
  for (uint32_t a = 0x100000 - 4; a < 0x100000 + 0x4004; ++a) {
    ASSERT_EQ(dispatch_lookup(a), dispatch_search(a)) << std::hex << a;
  }
}

// The index in front of the flat table answers as the search does for every entry and the
// addresses around it, over a table of the title's size spread over its whole range.
TEST_F(DispatchTest, IndexAnswersAsTheSearchForATitleSizedTable) {
  std::vector<DispatchEntry> table;
  uint32_t seed = 7;
  for (uint32_t a = kDispatchFirst; a <= kDispatchLast && table.size() < 14016;) {
    table.push_back({a, 0, (a & 16) ? middle_fn : first_fn});
    seed = seed * 1103515245u + 12345u;
    a += 16 + (seed >> 16) % 400;
  }
  table.push_back({0x00900000, 0, last_fn});  // outside the flat table's range
  dispatch_set_table(table.data(), table.size());
  ASSERT_TRUE(dispatch_build_flat_table());
  for (const DispatchEntry& e : table) {
    for (uint32_t a : {e.guest - 1, e.guest, e.guest + 1}) {
      ASSERT_EQ(dispatch_lookup(a), dispatch_search(a)) << std::hex << a;
    }
  }
  EXPECT_EQ(dispatch_lookup(0x00900000), &last_fn);
}

// An entry the index cannot hold (here one without a function) leaves the answer to the flat
// table for every address the index does not hold.
TEST_F(DispatchTest, AnIncompleteIndexFallsBackToTheFlatTable) {
  std::vector<DispatchEntry> table = {
      {0x100000, 0, first_fn}, {0x100010, 0, nullptr}, {0x100020, 0, last_fn}};
  dispatch_set_table(table.data(), table.size());
  ASSERT_TRUE(dispatch_build_flat_table());
  EXPECT_FALSE(dispatch_index.complete);
  EXPECT_EQ(dispatch_lookup(0x100000), &first_fn);
  EXPECT_EQ(dispatch_lookup(0x100010), nullptr);
  EXPECT_EQ(dispatch_lookup(0x100020), &last_fn);
  EXPECT_EQ(dispatch_lookup(0x100030), nullptr);
}

// With the index built, one call site whose target changes on every call reaches each target in
// turn, with its arguments, and the recent-target ring and the stack stay exact.
TEST_F(DispatchTest, IndexedCallsFromOneSiteFollowTheChangingTarget) {
  FakeGuestFunction& f = fake(0x150000).pops(4).returns(6);
  icall_code_range = {0x11000, 0x2EE0C6};
  ASSERT_TRUE(dispatch_build_flat_table());
  ASSERT_TRUE(dispatch_index.complete);
  struct Step {
    uint32_t target;
    uint32_t hits;  // s_hits after the call (0: the fake ran)
    int popped;
  };
  const Step steps[] = {{0x1CDDE0, 3, 0},      {kDispatchFirst, 1, 0}, {0x150000, 0, 4},
                        {0x1CDDE0, 3, 0},      {kDispatchLast, 2, 0},  {0x150000, 0, 4},
                        {kDispatchFirst, 1, 0}};
  const uint32_t esp0 = c.g_esp;
  for (const Step& step : steps) {
    s_hits = 0;
    EXPECT_EQ(icall_std(step.target, 0x77u), step.popped) << std::hex << step.target;
    EXPECT_EQ(s_hits, step.hits) << std::hex << step.target;
    EXPECT_EQ(c.g_esp, esp0);
  }
  ASSERT_EQ(f.count(), 2u);
  EXPECT_EQ(f.call(1).args[0], 0x77u);
  testing::internal::CaptureStderr();
  icall_report_unresolved(0xABCDEF);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[ICALL] Failed to resolve VA 0x00ABCDEF (total calls: 7; calls of it: 1)\n"
            "  Recent ICALL targets:\n"
            "    [ 9] 0x001CDDE0\n"
            "    [10] 0x00011000\n"
            "    [11] 0x00150000\n"
            "    [12] 0x001CDDE0\n"
            "    [13] 0x002EE0C5\n"
            "    [14] 0x00150000\n"
            "    [15] 0x00011000\n");
}

// With the index built, every target the index does not settle still takes the whole sequence:
// a table entry outside the code range is not code, an address inside it that no function
// begins at is unresolved, and without a code range, kernel thunks and unplaced functions the
// entries are still reached.
TEST_F(DispatchTest, IndexedCallsKeepEveryCheckOfTheSequence) {
  kernel_call_entry_register(kernel_entry);
  FakeGuestFunction& unplaced = fake_unplaced("Dispatch_TestIndexedCallback");
  std::vector<DispatchEntry> table = {{kDispatchFirst, 0, first_fn},
                                      {0x1CDDE0, 0, middle_fn},
                                      {0x00900000, 0, last_fn}};  // beyond the code range
  dispatch_set_table(table.data(), table.size());
  ASSERT_TRUE(dispatch_build_flat_table());
  struct Case {
    IcallCodeRange range;
    uint32_t target;
    uint32_t hits;         // s_hits after the call
    const char* reported;  // what stderr holds, "" for nothing
  };
  const Case cases[] = {
      {{0x11000, 0x2EE0C6}, 0x1CDDE0, 3, ""},
      {{0x11000, 0x2EE0C6}, 0x00900000, 0, "target 0x00900000 is not code"},
      {{0x11000, 0x2EE0C6}, 0x1CDDE4, 0, "Failed to resolve VA 0x001CDDE4"},
      {{0x11000, 0x2EE0C6}, 0, 0, "target 0x00000000 is not code"},
      {{0x11000, 0x2EE0C6}, 0xFE000004, 4, ""},
      {{0, 0}, 0x00900000, 2, ""},
      {{0, 0}, 0x1CDDE0, 3, ""},
      {{0, 0}, 0x1CDDE8, 0, "Failed to resolve VA 0x001CDDE8"},  // a new target: printed at once
      {{0, 0x1000000}, 0x00900000, 2, ""},
      {{0, 0x1000000}, 0, 0, "Failed to resolve VA 0x00000000 (total calls: 10; calls of it: 1; "
                             "return address 0x00C0FFEE)"},
  };
  for (const Case& k : cases) {
    icall_code_range = k.range;
    s_hits = 0;
    c.g_eax = 5;
    const uint32_t esp0 = c.g_esp;
    testing::internal::CaptureStderr();
    icall_std(k.target);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_hits, k.hits) << std::hex << k.target << " " << k.range.hi;
    EXPECT_EQ(c.g_esp, esp0);
    if (*k.reported != 0) {
      EXPECT_THAT(err, HasSubstr(k.reported)) << std::hex << k.target << " " << k.range.hi;
      EXPECT_EQ(c.g_eax, 0u);
    } else {
      EXPECT_EQ(err, "") << std::hex << k.target << " " << k.range.hi;
    }
  }
  icall_code_range = {0x11000, 0x2EE0C6};
  EXPECT_EQ(icall_std(unplaced_guest_address("Dispatch_TestIndexedCallback")), 0);
  EXPECT_EQ(unplaced.count(), 1u);
}

// Address 0 is an entry like any other; 0xFFFFFFFF marks the index's free slots, so an entry
// there is left out of the index and found by the search.
TEST_F(DispatchTest, IndexHoldsAddressZeroAndLeavesOutTheFreeSlotMark) {
  std::vector<DispatchEntry> table = {
      {0, 0, first_fn}, {0x100000, 0, middle_fn}, {0xFFFFFFFF, 0, last_fn}};
  dispatch_set_table(table.data(), table.size());
  EXPECT_EQ(dispatch_lookup(0), &first_fn);
  EXPECT_EQ(dispatch_lookup(0xFFFFFFFF), &last_fn);
  ASSERT_TRUE(dispatch_build_flat_table());
  EXPECT_FALSE(dispatch_index.complete);
  EXPECT_EQ(dispatch_lookup(0), &first_fn);
  EXPECT_EQ(dispatch_lookup(0x100000), &middle_fn);
  EXPECT_EQ(dispatch_lookup(0xFFFFFFFF), &last_fn);
  EXPECT_EQ(dispatch_lookup(0xFFFFFFFE), nullptr);
  EXPECT_EQ(dispatch_lookup(1), nullptr);
}

TEST_F(DispatchTest, KernelThunkAddressesRecordTheSlot) {
  kernel_call_entry_register(kernel_entry);
  EXPECT_EQ(kernel_thunk_target(0xFE000004), &kernel_entry);
  EXPECT_EQ(c.g_kernel_slot, 1);
  EXPECT_EQ(kernel_thunk_target(0xFE000000), &kernel_entry);
  EXPECT_EQ(c.g_kernel_slot, 0);
  EXPECT_EQ(kernel_thunk_target(0xFE0005E7), &kernel_entry);  // low bits ignored
  EXPECT_EQ(c.g_kernel_slot, 377);
  c.g_kernel_slot = -1;
  for (uint32_t a : {0xFE0005E8u, 0xFE000600u, 0xFFFFFFFFu, 0xFDFFFFFCu, 0x1CDDE0u}) {
    EXPECT_EQ(kernel_thunk_target(a), nullptr) << std::hex << a;
  }
  EXPECT_EQ(c.g_kernel_slot, -1);
}

TEST_F(DispatchTest, KernelCallThroughTheThunkTableReachesTheEntry) {
  kernel_call_entry_register(kernel_entry);
  st32(0x20000, 0xFE000004);  // a kernel thunk table slot
  icall_code_range = {0x11000, 0x2EE0C6};
  EXPECT_EQ(icall_std(ld32(0x20000)), 0);
  EXPECT_EQ(s_hits, 4u);
  EXPECT_EQ(c.g_kernel_slot, 1);
}

TEST_F(DispatchTest, UnresolvedTargetIsReportedWithTheRecentRingAndSkipped) {
  icall_code_range = {0x11000, 0x2EE0C6};
  c.g_eax = 5;
  icall_std(kDispatchFirst);
  icall_std(kDispatchLast);
  testing::internal::CaptureStderr();
  EXPECT_EQ(icall_std(0x1CDDE1, 1u, 2u), 0);  // inside a function: not an entry
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(err,
            "[ICALL] Failed to resolve VA 0x001CDDE1 (total calls: 3; calls of it: 1)\n"
            "  Recent ICALL targets:\n"
            "    [13] 0x00011000\n"
            "    [14] 0x002EE0C5\n"
            "    [15] 0x001CDDE1\n");
}

// Each unresolved target is reported at its 1st, 10th, 100th ... call with its count; only the
// first report shows the recent targets.
TEST_F(DispatchTest, ThunkAddressesPastTheLastSlotAreReportedAtPowersOfTen) {
  kernel_call_entry_register(kernel_entry);
  icall_code_range = {0x11000, 0x2EE0C6};
  for (uint32_t t : {0xFE0005E8u, 0xFFFFFFFFu}) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) icall_std(t);
    std::string err = testing::internal::GetCapturedStderr();
    char va[32];
    std::snprintf(va, sizeof va, "VA 0x%08X", t);
    size_t lines = 0;
    for (size_t at = err.find("Failed to resolve"); at != std::string::npos;
         at = err.find("Failed to resolve", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 3u) << err;
    EXPECT_THAT(err, HasSubstr(std::string(va) + " (total calls: "));
    for (const char* count : {"; calls of it: 1)\n  Recent ICALL targets:\n",
                              "; calls of it: 10)\n[ICALL]", "; calls of it: 100)\n"}) {
      EXPECT_THAT(err, HasSubstr(count)) << err;
    }
    EXPECT_EQ(s_hits, 0u);
  }
}

TEST_F(DispatchTest, RecentRingKeepsTheLastSixteenOldestFirst) {
  for (uint32_t i = 1; i <= 20; ++i) icall_std(0x300000 + i);  // unresolved (no range known)
  testing::internal::CaptureStderr();
  icall_report_unresolved(0xABCDEF);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("(total calls: 20; "));
  EXPECT_THAT(err, HasSubstr("    [ 0] 0x00300005\n"));
  EXPECT_THAT(err, HasSubstr("    [15] 0x00300014\n"));
  EXPECT_EQ(err.find("0x00300004"), std::string::npos);
}

TEST_F(DispatchTest, WildTargetsAreSkippedAndReportedAtPowersOfTen) {
  icall_code_range = {0x11000, 0x2EE0C6};
  c.g_eax = 9;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 100; ++i) {
    // A null function pointer: nothing popped, the return address given back.
    EXPECT_EQ(icall_this(0, 0x1234, 7u), 0);
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(err,
            "[ICALL] target 0x00000000 is not code -- skipped 1 time(s) (null or wild function "
            "pointer, at call #1; return address 0x00C0FFEE)\n"
            "[ICALL] target 0x00000000 is not code -- skipped 10 time(s) (null or wild function "
            "pointer, at call #10; return address 0x00C0FFEE)\n"
            "[ICALL] target 0x00000000 is not code -- skipped 100 time(s) (null or wild function "
            "pointer, at call #100; return address 0x00C0FFEE)\n");
}

// The table of skipped-call targets is shared by the reports and bounded: once it is full a line
// says so, and each further target's calls are still counted and reported, together per report;
// the targets in the table keep their own counts.
TEST_F(DispatchTest, TargetsBeyondAFullTableAreCountedAndReportedTogether) {
  icall_code_range = {0x11000, 0x2EE0C6};
  testing::internal::CaptureStderr();
  for (uint32_t t = 1; t <= kSkippedCallTargets - 1; ++t) {
    for (int i = 0; i < (t == 1 ? 9 : 1); ++i) icall_std(0x400000 + t);
  }
  icall_report_unresolved(0x1CDDE4);  // another report's target takes the last place
  std::string filling = testing::internal::GetCapturedStderr();
  EXPECT_EQ(filling.find("table full"), std::string::npos);

  testing::internal::CaptureStderr();
  icall_std(0x500000);  // no place left
  for (uint32_t t = 1; t <= 9; ++t) icall_std(0x600000 + t);
  icall_std(0x400001);  // the 10th skip of a target in the table still prints its own count
  icall_report_unresolved(0x1CDDE8);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_THAT(err, HasSubstr("[ICALL] skipped-call table full (1024 targets): the calls of further "
                             "targets are counted together per report\n"
                             "[ICALL] target 0x00500000 is not code -- skipped (null or wild "
                             "function pointer, at call #1032; calls of targets not in the table: "
                             "1)\n"));
  EXPECT_EQ(err.find("table full", err.find("table full") + 1), std::string::npos) << "said once";
  EXPECT_EQ(err.find("target 0x00600001"), std::string::npos);
  EXPECT_THAT(err, HasSubstr("[ICALL] target 0x00600009 is not code -- skipped (null or wild "
                             "function pointer, at call #1041; calls of targets not in the table: "
                             "10)\n"));
  EXPECT_THAT(err, HasSubstr("target 0x00400001 is not code -- skipped 10 time(s)"));
  EXPECT_THAT(err, HasSubstr("Failed to resolve VA 0x001CDDE8 (total calls: 1042; calls of targets "
                             "not in the table: 1)"));

  testing::internal::CaptureStderr();
  dispatch_report_summary();
  std::string summary = testing::internal::GetCapturedStderr();
  EXPECT_THAT(summary, HasSubstr("[ICALL] summary of skipped calls: 1044 call(s)\n"
                                 "[ICALL]   0x00400001 not code: 10 call(s)\n"));
  EXPECT_THAT(summary, HasSubstr("[ICALL]   targets not in the table, unresolved: 1 call(s)\n"
                                 "[ICALL]   targets not in the table, not code: 10 call(s)\n"));
}

// Every skipped call of one target from many threads at once is counted, and each power of ten
// is printed by exactly one of them.
TEST_F(DispatchTest, SkippedCallsFromManyThreadsAreEachCounted) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 2500;
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([] {
      for (int i = 0; i < kCalls; ++i) {
        icall_skip_wild_target(0x00900000, 0x00123456);
        icall_report_unplaced("Dispatch_TestThreadsMissing");
      }
    });
  }
  for (std::thread& t : threads) t.join();
  std::string err = testing::internal::GetCapturedStderr();
  for (const char* count : {"skipped 1 time(s)", "skipped 10 time(s)", "skipped 100 time(s)",
                            "skipped 1000 time(s)", "skipped 10000 time(s)", "calls: 1)",
                            "calls: 10)", "calls: 100)", "calls: 1000)", "calls: 10000)"}) {
    const size_t at = err.find(count);
    EXPECT_NE(at, std::string::npos) << count;
    EXPECT_EQ(err.find(count, at + 1), std::string::npos) << count << " printed twice";
  }
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ICALL] summary of skipped calls: 20000 call(s)\n"
            "[ICALL]   0x00900000 not code: 10000 call(s)\n"
            "[ICALL]   Dispatch_TestThreadsMissing not translated: 10000 call(s)\n");
}

// The cores this process may run on (those of its affinity, where the system tells them).
uint32_t cores_at_hand() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<uint32_t>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// Threads that meet at one free place of the table claim it once: the thread that claims it counts
// its target there, and each of the others goes on (here, the table then full, to the calls of
// targets not in the table). Each round fills all places but one and lets threads with targets of
// their own meet at the last one. Two threads must reach the place within a few instructions of
// each other for a fault to show, so the case catches one by chance, round after round: with a
// plain store in place of the compare-exchange it failed within a few hundred rounds in nearly
// every run (on 15 cores, 8 threads; on 2 cores, 2 threads, in most runs under the thread checker
// and some of the host build's). Under Wine a round, with the 2,000 lines it prints, took some
// 0.1 s: a few rounds there.
TEST_F(DispatchTest, ThreadsThatMeetAtOneFreePlaceClaimItOnce) {
  icall_code_range = {0x11000, 0x2EE0C6};
  // As many threads as the machine runs at once (2 to 8), which spin at the start so that they
  // leave it together; this one waits for them with yields, so that on a machine of 2 cores it
  // gets to give the start without the spinning threads holding both for whole time slices (a
  // round took 100 ms then, and the case two minutes under the thread checker).
  const uint32_t kThreads = std::clamp(cores_at_hand(), 2u, 8u);
#ifdef _WIN32
  constexpr int kRounds = 20;
#else
  constexpr int kRounds = 600;
#endif
  const std::string rest = "[ICALL]   targets not in the table, not code: " +
                           std::to_string(kThreads - 1) + " call(s)\n";
  for (int round = 0; round < kRounds; ++round) {
    dispatch_reset_diagnostics();
    testing::internal::CaptureStderr();
    for (uint32_t t = 1; t < kSkippedCallTargets; ++t) icall_skip_wild_target(0x00400000 + t, 0);
    std::atomic<uint32_t> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (uint32_t k = 0; k < kThreads; ++k) {
      threads.emplace_back([&, k] {
        ready.fetch_add(1);
        while (!go.load()) {
        }
        icall_skip_wild_target(0x00500000 + k, 0);
      });
    }
    while (ready.load() != kThreads) std::this_thread::yield();
    go.store(true);
    for (std::thread& t : threads) t.join();
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    dispatch_report_summary();
    const std::string summary = testing::internal::GetCapturedStderr();
    int claimed = 0;
    for (uint32_t k = 0; k < kThreads; ++k) {
      char line[64];
      std::snprintf(line, sizeof line, "[ICALL]   0x%08X not code: 1 call(s)\n", 0x00500000 + k);
      claimed += summary.find(line) != std::string::npos ? 1 : 0;
    }
    ASSERT_EQ(claimed, 1) << "round " << round << "\n" << summary.substr(0, 400);
    ASSERT_NE(summary.find(rest), std::string::npos) << "round " << round;
  }
}

// The summary lists each target once, most calls first, and a null target once for each caller
// with its return address; it is printed once, and not at all when no call was skipped.
TEST_F(DispatchTest, SummaryListsEachTargetOnceMostCallsFirst) {
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing skipped, nothing printed";
  dispatch_reset_diagnostics();

  icall_code_range = {0x11000, 0x2EE0C6};
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) icall_std(0x1CDDE4);  // unresolved
  for (int i = 0; i < 5; ++i) c.ucall_std(0x1234, "Dispatch_TestSummaryMissing");
  c.icall(0x0002A0C0, 0);  // null, from one caller
  c.icall(0x0002A0B0, 0);  // null, from another caller
  c.icall(0x0002A0C0, 0);
  icall_std(0x00900000);
  icall_std(0x00900000);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ICALL] summary of skipped calls: 13 call(s)\n"
            "[ICALL]   Dispatch_TestSummaryMissing not translated: 5 call(s)\n"
            "[ICALL]   0x001CDDE4 unresolved: 3 call(s)\n"
            "[ICALL]   0x00000000 not code: 2 call(s), return address 0x0002A0C0\n"
            "[ICALL]   0x00900000 not code: 2 call(s)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), return address 0x0002A0B0\n");
}

// A tail jump through a word that nothing answers for is reported as a call would be: a zero or
// other word outside the code as not code, an address in the code as unresolved; either way the
// function returns to its caller.
TEST_F(DispatchTest, ATailJumpThroughAWordThatIsNoCodeIsReportedAsSuch) {
  icall_code_range = {0x11000, 0x2EE0C6};
  struct Case {
    uint32_t target;
    uint32_t pops;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, "[ICALL] target 0x00000000 is not code -- skipped 1 time(s) (null or wild function "
             "pointer, at call #0)\n"},
      {0x00300000, 8, "[ICALL] target 0x00300000 is not code -- skipped 1 time(s) (null or wild "
                      "function pointer, at call #0)\n"},
      {0x1CDDE4, 4, "[ICALL] Failed to resolve VA 0x001CDDE4 (total calls: 0; calls of it: 1)\n"},
  };
  for (const Case& k : cases) {
    dispatch_reset_diagnostics();
    const uint32_t esp = c.g_esp;
    c.push(0x00012340);  // the return address of the function that jumps
    testing::internal::CaptureStderr();
    ijump_sequence(c, k.target, k.pops);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), k.line) << std::hex << k.target;
    EXPECT_EQ(c.g_esp, esp + k.pops) << "returned to its caller, its arguments dropped";
    EXPECT_EQ(c.g_eax, 0u);
    c.g_esp = esp;
  }
}

TEST_F(DispatchTest, WithoutACodeRangeEveryTargetIsLookedUp) {
  icall_code_range = {0, 0};
  testing::internal::CaptureStderr();
  icall_std(0x10);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[ICALL] Failed to resolve VA 0x00000010"));
  EXPECT_EQ(err.find("is not code"), std::string::npos);
}

TEST_F(DispatchTest, TargetsAtTheCodeRangeEdges) {
  icall_code_range = {0x11000, 0x2EE0C6};
  EXPECT_EQ(icall_std(kDispatchFirst), 0);
  EXPECT_EQ(s_hits, 1u);
  EXPECT_EQ(icall_std(kDispatchLast), 0);
  EXPECT_EQ(s_hits, 2u);
  testing::internal::CaptureStderr();
  icall_std(0x2EE0C6);  // hi is outside
  icall_std(0x10FFF);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("target 0x002EE0C6 is not code"));
  EXPECT_THAT(err, HasSubstr("target 0x00010FFF is not code"));
}

// --- functions without a guest address, called by name ------------------------------------------

TEST_F(DispatchTest, UnplacedCallByNameReachesTheFakeWithItsArguments) {
  FakeGuestFunction& f = fake_unplaced("Dispatch_TestUnplacedA").pops(8).returns(7);
  fake_unplaced("Dispatch_TestUnplacedB");
  uint32_t esp0 = c.g_esp;
  c.ucall_this(0x1234, "Dispatch_TestUnplacedA", 0x500000, 11u, 22u);
  EXPECT_EQ(c.g_esp, esp0);  // the callee popped its 8 bytes and the return address
  EXPECT_EQ(c.g_eax, 7u);
  ASSERT_EQ(f.count(), 1u);
  EXPECT_EQ(f.call(0).ecx, 0x500000u);
  EXPECT_EQ(f.call(0).ret, 0x1234u);
  EXPECT_EQ(f.call(0).args[0], 11u);
  EXPECT_EQ(f.call(0).args[1], 22u);
  c.ucall_cdecl(0x1235, "Dispatch_TestUnplacedB", 1u, 2u, 3u);
  EXPECT_EQ(c.g_esp, esp0);  // the caller popped the 12 bytes
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Dispatch_TestUnplacedA", "Dispatch_TestUnplacedB"}));
  EXPECT_EQ(dispatch_lookup_unplaced("Dispatch_TestUnplacedC"), nullptr);
  EXPECT_EQ(dispatch_lookup_unplaced("Dispatch_TestUnplaced"), nullptr);
}

TEST_F(DispatchTest, UnplacedFunctionsHaveSyntheticAddressesThatIndirectCallsReach) {
  icall_code_range = {0x11000, 0x2EE0C6};
  FakeGuestFunction& a = fake_unplaced("Dispatch_TestCallbackA").pops(4);
  FakeGuestFunction& b = fake_unplaced("Dispatch_TestCallbackB");
  const uint32_t addr_a = unplaced_guest_address("Dispatch_TestCallbackA");
  const uint32_t addr_b = unplaced_guest_address("Dispatch_TestCallbackB");
  EXPECT_GE(addr_a, kUnplacedBase);
  EXPECT_LT(addr_b, kUnplacedEnd);
  // Below the NV2A register aperture and the kernel thunks: no device or kernel address is taken.
  EXPECT_LT(addr_b, kLayoutNv2aBase);
  EXPECT_LT(addr_b, kKernelThunkBase);
  EXPECT_EQ(addr_b, addr_a + 4);  // sorted by name
  EXPECT_EQ(unplaced_guest_address("Dispatch_TestCallbackC"), 0u);
  EXPECT_EQ(icall_std(addr_a, 9u), 4);
  EXPECT_EQ(a.call(0).args[0], 9u);
  EXPECT_EQ(icall_std(addr_b), 0);
  EXPECT_EQ(b.count(), 1u);
  EXPECT_EQ(unplaced_target(addr_a + 2), nullptr);
  size_t count = 0;
  dispatch_unplaced(&count);
  EXPECT_EQ(unplaced_target(kUnplacedBase + 4 * static_cast<uint32_t>(count)), nullptr);
  EXPECT_EQ(unplaced_target(kLayoutNv2aBase), nullptr);
}

TEST_F(DispatchTest, UnplacedNameNothingAnswersIsReportedAtPowersOfTenAndSkipped) {
  uint32_t esp0 = c.g_esp;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) {
    c.g_eax = 5;
    c.ucall_std(0x1234, "Dispatch_TestMissing", 1u, 2u);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(c.g_esp, esp0);  // the form drops the arguments, as the stdcall callee would
    c.g_esp = esp0;
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[ICALL] Failed to resolve Dispatch_TestMissing (not translated, no guest address; "
            "calls: 1)\n"
            "[ICALL] Failed to resolve Dispatch_TestMissing (not translated, no guest address; "
            "calls: 10)\n");
}

// Two names of one hash (FNV-1a 0xC1A02C82) are two targets: each has its own count and line.
TEST_F(DispatchTest, TwoUnplacedNamesOfOneHashAreCountedApart) {
  const char* const a = "Dispatch_TestHash1079599";
  const char* const b = "Dispatch_TestHash1262382";
  ASSERT_EQ(fnv1a32(a, std::strlen(a)), fnv1a32(b, std::strlen(b)));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) c.ucall(0x1234, a);
  c.ucall(0x1234, b);
  c.ucall(0x1234, b);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("Failed to resolve Dispatch_TestHash1079599 (not translated, no guest "
                             "address; calls: 10)"));
  EXPECT_THAT(err, HasSubstr("Failed to resolve Dispatch_TestHash1262382 (not translated, no guest "
                             "address; calls: 1)"));
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ICALL] summary of skipped calls: 12 call(s)\n"
            "[ICALL]   Dispatch_TestHash1079599 not translated: 10 call(s)\n"
            "[ICALL]   Dispatch_TestHash1262382 not translated: 2 call(s)\n");
}

// A null call from a function without a guest address has only its site's number for a return
// address: the report names the function (the thread's context names the unplaced function that
// runs) and its site, and sites of one number in two functions, also two of one name hash, are
// counted apart. A return address of the title's, or a site number with no unplaced function
// running, is named as the address it is.
TEST_F(DispatchTest, ANullCallFromAnUnplacedFunctionNamesTheFunctionAndItsSite) {
  icall_code_range = {0x11000, 0x2EE0C6};
  struct Call {
    const char* running;  // c.g_unplaced_fn
    uint32_t ret;
    int times;
  };
  const Call calls[] = {
      {"TextConsole_Draw", 2, 3},
      {"TextConsole_DrawLine", 2, 1},
      {"TextConsole_Draw", 4, 1},
      {"Dispatch_TestHash1079599", 2, 2},  // one name hash: the caller's hash no longer tells
      {"Dispatch_TestHash1262382", 2, 1},
      {nullptr, 2, 1},                     // no unplaced function running
      {"TextConsole_Draw", 0x0002A0C0, 1},  // a return address of the title's
  };
  testing::internal::CaptureStderr();
  for (const Call& k : calls) {
    c.g_unplaced_fn = k.running;
    for (int i = 0; i < k.times; ++i) c.icall(k.ret, 0);
  }
  c.g_unplaced_fn = nullptr;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[ICALL] target 0x00000000 is not code -- skipped 1 time(s) (null or "
                             "wild function pointer, at call #1; from site 2 of TextConsole_Draw "
                             "(unplaced))\n"));
  EXPECT_THAT(err, HasSubstr("(null or wild function pointer, at call #4; from site 2 of "
                             "TextConsole_DrawLine (unplaced))\n"));
  EXPECT_THAT(err, HasSubstr("(null or wild function pointer, at call #9; return address "
                             "0x00000002)\n"));
  testing::internal::CaptureStderr();
  dispatch_report_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[ICALL] summary of skipped calls: 10 call(s)\n"
            "[ICALL]   0x00000000 not code: 3 call(s), from site 2 of TextConsole_Draw (unplaced)\n"
            "[ICALL]   0x00000000 not code: 2 call(s), from site 2 of Dispatch_TestHash1079599 "
            "(unplaced)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), return address 0x00000002\n"
            "[ICALL]   0x00000000 not code: 1 call(s), from site 2 of Dispatch_TestHash1262382 "
            "(unplaced)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), from site 2 of TextConsole_DrawLine "
            "(unplaced)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), from site 4 of TextConsole_Draw (unplaced)\n"
            "[ICALL]   0x00000000 not code: 1 call(s), return address 0x0002A0C0\n");
}

// The summary is printed when the process ends through its exit handlers (a return from main,
// std::exit), though nothing else prints it.
TEST_F(DispatchTest, TheSummaryIsPrintedAtTheProcessEnd) {
  icall_code_range = {0x11000, 0x2EE0C6};
  EXPECT_EXIT(
      {
        icall_std(0x00900000);
        std::fflush(stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[ICALL\\] summary of skipped calls: 1 call\\(s\\)\n"
      "\\[ICALL\\]   0x00900000 not code: 1 call\\(s\\)\n");
}

TEST(TitlePreconditionStopTest, ReportsTheRoutineAndEndsTheProgram) {
  EXPECT_DEATH(title_precondition_stop("ClassRegistry_Create", 0x1CF0A0),
               "\\[title\\] ClassRegistry_Create \\(guest 0x001CF0A0\\): precondition violated");
}

// With an end registered (the game program's), the stop hands it the routine, its address and the
// file the stop names, after its line and the summary of the skipped calls; the line names the
// file too.
TEST_F(DispatchTest, AStopEndsThroughTheRegisteredEnd) {
  icall_code_range = {0x11000, 0x2EE0C6};
  EXPECT_EXIT(
      {
        title_stop_end_set([](const char* routine, uint32_t guest, const char* file) {
          std::fprintf(stderr, "end: %s, 0x%08X, %s\n", routine, guest,
                       file != nullptr ? file : "no file");
          std::fflush(stderr);
          std::_Exit(7);
        });
        icall_std(0x00900000);
        title_precondition_stop("PackageDirectory_ctor: an index", 0x1CF500, "d:\\STARTUP.IDX");
      },
      testing::ExitedWithCode(7),
      "\\[title\\] PackageDirectory_ctor: an index \\(guest 0x001CF500, file d:\\\\STARTUP\\.IDX\\): "
      "precondition violated, stopping\n"
      "\\[ICALL\\] summary of skipped calls: 1 call\\(s\\)\n"
      "\\[ICALL\\]   0x00900000 not code: 1 call\\(s\\)\n"
      "end: PackageDirectory_ctor: an index, 0x001CF500, d:\\\\STARTUP\\.IDX\n");
  EXPECT_EXIT(
      {
        title_stop_end_set([](const char*, uint32_t, const char* file) {
          std::fprintf(stderr, "end: %s\n", file != nullptr ? file : "no file");
          std::fflush(stderr);
          std::_Exit(7);
        });
        title_precondition_stop("ClassRegistry_Create", 0x1CF0A0);
      },
      testing::ExitedWithCode(7),
      "\\[title\\] ClassRegistry_Create \\(guest 0x001CF0A0\\): precondition violated, stopping\n"
      "end: no file\n");
}

// A stop is a failure told from its line on: the program's end, and every other end that comes
// while the stop's box waits (the game window closed), ends with the stop's exit code.
TEST_F(DispatchTest, AStopIsToldWithItsExitCode) {
  EXPECT_EXIT(
      {
        title_stop_end_set([](const char*, uint32_t, const char*) {
          std::_Exit(static_cast<int>(process_exit_code(0)));
        });
        title_precondition_stop("ClassRegistry_Create", 0x1CF0A0);
      },
      testing::ExitedWithCode(static_cast<int>(kTitleStopExitCode)), "precondition violated");
}

// The ends that abort run no exit handlers: they print the summary of the skipped calls themselves.
TEST_F(DispatchTest, TheEndsThatAbortPrintTheSummaryOfSkippedCalls) {
  icall_code_range = {0x11000, 0x2EE0C6};
  const char* const summary =
      "\\[ICALL\\] summary of skipped calls: 1 call\\(s\\)\n"
      "\\[ICALL\\]   0x00900000 not code: 1 call\\(s\\)\n";
  EXPECT_DEATH(
      {
        icall_std(0x00900000);
        title_precondition_stop("ClassRegistry_Create", 0x1CF0A0);
      },
      std::string("precondition violated, stopping\n") + summary);
  EXPECT_DEATH(
      {
        icall_std(0x00900000);
        test_setenv("RECOMP_UNIMPL_TRAP", "1");
        unimpl_trap("cli", 0x2000);
      },
      std::string("`cli` at 0x00002000 .*\n") + summary);
}

class UnimplTrapTest : public GuestTest {
 protected:
  void TearDown() override {
    unsetenv_trap();
    GuestTest::TearDown();
  }
  static void unsetenv_trap() {
#ifdef _WIN32
    _putenv("RECOMP_UNIMPL_TRAP=");
#else
    unsetenv("RECOMP_UNIMPL_TRAP");
#endif
  }
  static void set_trap(const char* v) {
#ifdef _WIN32
    _putenv((std::string("RECOMP_UNIMPL_TRAP=") + v).c_str());
#else
    setenv("RECOMP_UNIMPL_TRAP", v, 1);
#endif
  }
};

TEST_F(UnimplTrapTest, PrintsTheFirstFiftyAndGoesOn) {
  testing::internal::CaptureStderr();
  for (int i = 0; i < 60; ++i) unimpl_trap("wbinvd", 0x1D9C89);
  std::string err = testing::internal::GetCapturedStderr();
  const std::string line =
      "[UNIMPL] untranslated instruction REACHED: `wbinvd` at 0x001D9C89 (a no-op; set "
      "RECOMP_UNIMPL_TRAP=1 to stop here)\n";
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += line;
  EXPECT_EQ(err, fifty);
}

TEST_F(UnimplTrapTest, ZeroBehavesAsUnset) {
  set_trap("0");
  testing::internal::CaptureStderr();
  unimpl_trap("daa", 0x100);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("`daa` at 0x00000100"));
}

TEST_F(UnimplTrapTest, SetStopsTheProcess) {
  set_trap("1");
  EXPECT_DEATH(unimpl_trap("cli", 0x2000), "untranslated instruction REACHED: `cli` at 0x00002000");
}

}  // namespace

namespace {

// --- globals without a guest address
// --------------------------------------------------------------

class UnplacedDataTest : public GuestTest {};

TEST_F(UnplacedDataTest, EachNameGetsItsOwnZeroedMemoryOnceAndKeepsIt) {
  constexpr GuestUnplacedDatum kA{"UnplacedDataTest_A", 12};
  constexpr GuestUnplacedDatum kB{"UnplacedDataTest_B", 4};
  uint32_t a = unplaced_datum(kA);
  uint32_t b = unplaced_datum(kB);
  EXPECT_EQ(a, kUnplacedDataBase);
  EXPECT_EQ(b, kUnplacedDataBase + 16);  // 12 bytes rounded up to 16
  EXPECT_EQ(ld32(a + 8), 0u);
  st32(a + 8, 0x12345678);
  EXPECT_EQ(unplaced_datum(kA), a);
  EXPECT_EQ(ld32(unplaced_datum(kA) + 8), 0x12345678u);
}

TEST_F(UnplacedDataTest, AStartingValueFillsTheFirstWordOnEachFirstUse) {
  constexpr GuestUnplacedDatum kTuning{"UnplacedDataTest_Tuning", 8, 0x3E800000u};  // 0.25f
  uint32_t a = unplaced_datum(kTuning);
  EXPECT_EQ(ld32(a), 0x3E800000u);
  EXPECT_EQ(ld32(a + 4), 0u);
  st32(a, 7);  // code may change it; a later use keeps what it wrote
  EXPECT_EQ(ld32(unplaced_datum(kTuning)), 7u);
  // A new allocator (the next test, or the program's heap) starts it again.
  unplaced_data_set_allocator(
      +[](uint32_t) -> uint32_t { return GuestTest::kUnplacedDataBase + 0x100; });
  uint32_t b = unplaced_datum(kTuning);
  EXPECT_EQ(b, GuestTest::kUnplacedDataBase + 0x100);
  EXPECT_EQ(ld32(b), 0x3E800000u);
}

// A 64-bit float starts in the first two words, low word first; a 32-bit start leaves the second
// word of an 8-byte datum at zero.
TEST_F(UnplacedDataTest, A64BitStartingValueFillsTheFirstTwoWords) {
  constexpr GuestUnplacedDatum kDouble{"UnplacedDataTest_Double", 12, 0x3FF8000000000001ull};
  uint32_t a = unplaced_datum(kDouble);
  EXPECT_EQ(ld32(a), 0x00000001u);
  EXPECT_EQ(ld32(a + 4), 0x3FF80000u);
  EXPECT_EQ(ld32(a + 8), 0u);
  constexpr GuestUnplacedDatum kWord{"UnplacedDataTest_Word", 8, 0xFFFFFFFEu};
  uint32_t b = unplaced_datum(kWord);
  EXPECT_EQ(ld32(b), 0xFFFFFFFEu);
  EXPECT_EQ(ld32(b + 4), 0u);
}

TEST_F(UnplacedDataTest, WithoutAnAllocatorTheDatumIsReportedAndZero) {
  unplaced_data_set_allocator(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(unplaced_datum({"UnplacedDataTest_C", 8}), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[DATA] no guest memory for UnplacedDataTest_C (8 bytes)\n");
}

// --- image bindings --------------------------------------------------------------------------

void bound_a() {
  s_hits = 5;
  guest_ctx().ret();
}
void bound_b() {
  s_hits = 6;
  guest_ctx().ret();
}

// Tables of a made-up image: the words each test writes into them are what the binding reads.
constexpr uint32_t kTableA = 0x300000;
constexpr uint32_t kTableB = 0x300100;
constexpr uint32_t kTableC = 0x300200;
// The made-up image's extent; the test's guest memory goes on beyond it.
constexpr uint32_t kImageLo = 0x11000;
constexpr uint32_t kImageHi = 0x400000;

class ImageBindingTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    icall_code_range = {0x11000, 0x2EE0C6};
  }
  // Binds and answers the report.
  std::string bind(const std::vector<ImageBinding>& b, size_t want_bound) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(dispatch_bind_image(b.data(), b.size(), kImageLo, kImageHi), want_bound);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(ImageBindingTest, TheSlotsWordBecomesTheFunctionsAddress) {
  st32(kTableA + 4 * 26, 0x1B8400);
  st32(kTableB + 4 * 14, 0x1BB000);
  const std::string report = bind({{"Bound_A", bound_a, kTableA, 1, {26}, nullptr},
                                   {"Bound_B", bound_b, kTableB, 1, {14}, nullptr}},
                                  2);
  EXPECT_EQ(report, "[BIND] image bindings: 2 of 2 functions bound\n");
  EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a);
  EXPECT_EQ(dispatch_lookup(0x1BB000), &bound_b);
  EXPECT_EQ(dispatch_lookup(0x1CDDE0), &middle_fn);  // the table's own entries stay
  // Through the flat table and the index, and through an indirect call, as every entry.
  ASSERT_TRUE(dispatch_build_flat_table());
  EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a);
  EXPECT_EQ(dispatch_lookup(kDispatchLast), &last_fn);
  const uint32_t esp = c.g_esp;
  icall_sequence(c, 0x1234, 0x1BB000);
  EXPECT_EQ(s_hits, 6u);
  EXPECT_EQ(c.g_esp, esp);
}

// The checks of every slot's word, for a known table and for one a rule finds: the word is the
// title's code, no placed function's, and the table lies inside the loaded image.
TEST_F(ImageBindingTest, WordsThatCannotBeTheFunctionAreReportedAndNotBound) {
  const uint32_t rule_tables[] = {kTableB, kTableA};
  const ImageTableRule rule = {"Found_vtable", rule_tables, 2, 0, 0x1CDDE0, nullptr};
  struct Case {
    const char* what;
    uint32_t table;
    uint32_t word;
    const char* why;
  };
  const Case cases[] = {
      {"zero", kTableA, 0, "the word 0x00000000 lies outside the title's code"},
      {"data", kTableA, 0x300000, "the word 0x00300000 lies outside the title's code"},
      {"placed", kTableA, 0x1CDDE0, "the word 0x001CDDE0 is already a placed function's address"},
      {"outside the image", kImageHi, 0x1B8400, "the table lies outside the loaded image"},
  };
  for (const Case& k : cases) {
    for (bool found : {false, true}) {
      const std::string what = std::string(k.what) + (found ? ", found table" : "");
      if (found && k.table != kTableA) continue;  // a rule's tables are looked at below
      st32(kTableA, found ? 0x1CDDE0 : 0);  // the rule's anchor
      st32(k.table + 4 * 3, k.word);
      const ImageBinding b = {"Bound_A", bound_a, found ? 0 : k.table, 1, {3},
                              found ? &rule : nullptr};
      char head[96];
      std::snprintf(head, sizeof head, "[BIND] Bound_A (slot 3 of the table at 0x%08X): ", k.table);
      EXPECT_EQ(bind({b}, 0), std::string(head) + k.why +
                                  "; not bound\n[BIND] image bindings: 0 of 1 functions bound\n")
          << what;
      EXPECT_EQ(dispatch_lookup(k.word), k.word == 0x1CDDE0 ? &middle_fn : nullptr) << what;
    }
  }
}

// A table the documents place by a rule: the one of the rule's tables whose anchor slot holds the
// anchor word. With none or several the rule is reported once and none of its bindings is made.
TEST_F(ImageBindingTest, ARulesTableIsTheOneWhoseAnchorSlotHoldsTheAnchor) {
  const uint32_t tables[] = {kTableA, kTableB, kTableC};
  const ImageTableRule rule = {"Found_vtable", tables, 3, 0, 0x1CDDE0, nullptr};
  const std::vector<ImageBinding> both = {{"Bound_A", bound_a, 0, 1, {3}, &rule},
                                          {"Bound_B", bound_b, 0, 1, {5}, &rule}};
  struct Case {
    const char* what;
    uint32_t anchors[3];  // slot 0 of each table
    uint32_t want;        // the table found, 0 for none
    const char* why;
  };
  const Case cases[] = {
      {"the second", {0x1B0000, 0x1CDDE0, 0}, kTableB, nullptr},
      {"the last", {0, 0, 0x1CDDE0}, kTableC, nullptr},
      {"none", {0x1B0000, 0, 0x1CDDE1}, 0, "none of its 3 tables holds 0x001CDDE0 in slot 0"},
      {"two", {0x1CDDE0, 0, 0x1CDDE0}, 0,
       "2 of its 3 tables hold 0x001CDDE0 in slot 0 (0x00300000, 0x00300200)"},
  };
  for (const Case& k : cases) {
    map(0x1CDDE0, middle_fn);  // the test's table again, without the last case's bindings
    for (int t = 0; t < 3; ++t) {
      st32(tables[t], k.anchors[t]);
      st32(tables[t] + 4 * 3, 0x1B8400 + 0x100 * t);  // each table its own words
      st32(tables[t] + 4 * 5, 0x1B9400 + 0x100 * t);
    }
    const std::string report = bind(both, k.want != 0 ? 2 : 0);
    if (k.want != 0) {
      EXPECT_EQ(report, "[BIND] image bindings: 2 of 2 functions bound\n") << k.what;
      EXPECT_EQ(dispatch_lookup(ld32(k.want + 4 * 3)), &bound_a) << k.what;
      EXPECT_EQ(dispatch_lookup(ld32(k.want + 4 * 5)), &bound_b) << k.what;
    } else {
      EXPECT_EQ(report, std::string("[BIND] Found_vtable: ") + k.why +
                            "; 2 bindings not made\n[BIND] image bindings: 0 of 2 functions bound\n")
          << k.what;
    }
  }
  // A rule's table outside the loaded image is reported and not read; another may still be it.
  map(0x1CDDE0, middle_fn);
  const uint32_t far_tables[] = {kImageHi, kTableA};
  const ImageTableRule far_rule = {"Found_vtable", far_tables, 2, 0, 0x1CDDE0, nullptr};
  st32(kImageHi, 0x1CDDE0);
  st32(kTableA, 0x1CDDE0);
  st32(kTableA + 4 * 3, 0x1B8400);
  EXPECT_EQ(bind({{"Bound_A", bound_a, 0, 1, {3}, &far_rule}}, 1),
            "[BIND] Found_vtable: the table at 0x00400000 lies outside the loaded image\n"
            "[BIND] image bindings: 1 of 1 functions bound\n");
  EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a);
}

// A found table has no known length: its slots reach to where the next table the symbol lists
// know of starts (another of the rule's tables or a listed virtual table); a slot beyond reads that
// table's word, and its binding is reported and not made. A found table that no listed table
// follows, and a known table with an anchor, are not limited.
TEST_F(ImageBindingTest, AFoundTablesSlotsEndWhereTheNextKnownTableStarts) {
  const uint32_t tables[] = {kTableA, kTableC};
  const uint32_t ends[] = {kTableB, 0};  // a listed table at B follows A; none follows C
  const ImageTableRule rule = {"Found_vtable", tables, 2, 0, 0x1CDDE0, ends};
  struct Case {
    const char* what;
    uint32_t table;
    uint16_t slot;
    bool bound;
  };
  const Case cases[] = {
      {"the last word before the next table", kTableA, 63, true},
      {"the next table's first word", kTableA, 64, false},
      {"further into the next table", kTableA, 70, false},
      {"no listed table after it", kTableC, 70, true},
  };
  for (const Case& k : cases) {
    map(0x1CDDE0, middle_fn);  // the test's table again, without the last case's binding
    st32(kTableA, k.table == kTableA ? 0x1CDDE0 : 0);
    st32(kTableC, k.table == kTableC ? 0x1CDDE0 : 0);
    st32(k.table + 4 * k.slot, 0x1B8400);
    const std::string report = bind({{"Bound_A", bound_a, 0, 1, {k.slot}, &rule}}, k.bound ? 1 : 0);
    if (k.bound) {
      EXPECT_EQ(report, "[BIND] image bindings: 1 of 1 functions bound\n") << k.what;
      EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a) << k.what;
    } else {
      EXPECT_EQ(report, "[BIND] Bound_A (slot " + std::to_string(k.slot) +
                            " of the table at 0x00300000): slot " + std::to_string(k.slot) +
                            " lies past the table's end, where the table at 0x00300100 starts; "
                            "not bound\n[BIND] image bindings: 0 of 1 functions bound\n")
          << k.what;
      EXPECT_EQ(dispatch_lookup(0x1B8400), nullptr) << k.what;
    }
  }
  // A known table's row with an anchor: its slot is the document's, past any table after it.
  map(0x1CDDE0, middle_fn);
  const uint32_t known[] = {kTableA};
  const ImageTableRule anchored = {"ArrayHost_vtable", known, 1, 0, 0x1CDDE0, nullptr};
  st32(kTableA, 0x1CDDE0);
  st32(kTableA + 4 * 70, 0x1B8800);
  EXPECT_EQ(bind({{"Bound_A", bound_a, 0, 1, {70}, &anchored}}, 1),
            "[BIND] image bindings: 1 of 1 functions bound\n");
  EXPECT_EQ(dispatch_lookup(0x1B8800), &bound_a);
}

// A known table whose row rests on a reading of the slot order binds only when the anchor slot
// holds the placed function the reading puts there.
TEST_F(ImageBindingTest, AnAnchoredRowBindsOnlyWhenItsAnchorSlotHoldsTheAnchor) {
  const uint32_t tables[] = {kTableA};
  const ImageTableRule rule = {"ArrayHost_vtable", tables, 1, 17, 0x1CDDE0, nullptr};
  st32(kTableA + 4 * 15, 0x1B8400);
  for (uint32_t anchor : {0x1CDDE0u, 0x1B9000u}) {
    map(0x1CDDE0, middle_fn);
    st32(kTableA + 4 * 17, anchor);
    const std::string report = bind({{"Bound_A", bound_a, 0, 1, {15}, &rule}}, anchor == 0x1CDDE0);
    if (anchor == 0x1CDDE0) {
      EXPECT_EQ(report, "[BIND] image bindings: 1 of 1 functions bound\n");
      EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a);
    } else {
      EXPECT_EQ(report,
                "[BIND] ArrayHost_vtable: slot 17 of the table at 0x00300000 holds 0x001B9000, not "
                "0x001CDDE0; 1 binding not made\n[BIND] image bindings: 0 of 1 functions bound\n");
      EXPECT_EQ(dispatch_lookup(0x1B8400), nullptr);
    }
  }
}

TEST_F(ImageBindingTest, OneWordForTwoFunctionsBindsNeither) {
  st32(kTableA, 0x1B8400);
  st32(kTableB, 0x1B8400);
  const std::string report = bind({{"Bound_A", bound_a, kTableA, 1, {0}, nullptr},
                                   {"Bound_B", bound_b, kTableB, 1, {0}, nullptr}},
                                  0);
  EXPECT_THAT(report, HasSubstr("[BIND] Bound_A (slot 0 of the table at 0x00300000): the word "
                                "0x001B8400 binds another function too; not bound\n"));
  EXPECT_THAT(report, HasSubstr("[BIND] Bound_B (slot 0 of the table at 0x00300100): the word "
                                "0x001B8400 binds another function too; not bound\n"));
  EXPECT_EQ(dispatch_lookup(0x1B8400), nullptr);
}

TEST_F(ImageBindingTest, TwoTablesOfOneFunctionMustAgree) {
  st32(kTableA + 4, 0x1B8400);
  st32(kTableB + 4, 0x1B8400);  // a derived table that keeps the slot
  EXPECT_EQ(bind({{"Bound_A", bound_a, kTableA, 1, {1}, nullptr},
                  {"Bound_A", bound_a, kTableB, 1, {1}, nullptr}},
                 1),
            "[BIND] image bindings: 1 of 1 functions bound\n");
  EXPECT_EQ(dispatch_lookup(0x1B8400), &bound_a);

  map(0x1CDDE0, middle_fn);  // the test's table again, without the binding
  st32(kTableB + 4, 0x1B8500);
  EXPECT_EQ(bind({{"Bound_A", bound_a, kTableA, 1, {1}, nullptr},
                  {"Bound_A", bound_a, kTableB, 1, {1}, nullptr}},
                 0),
            "[BIND] Bound_A (slot 1 of the table at 0x00300100): its word 0x001B8500 differs from "
            "the function's other binding; not bound\n"
            "[BIND] image bindings: 0 of 1 functions bound\n");
  EXPECT_EQ(dispatch_lookup(0x1B8400), nullptr);
  EXPECT_EQ(dispatch_lookup(0x1B8500), nullptr);
}

// Of the slots the image decides between, the binding takes the one word that no placed function
// and no other binding answers; with none or several left it binds nothing.
TEST_F(ImageBindingTest, OfSeveralSlotsTheOneWordNothingElseAnswersIsTaken) {
  const std::vector<ImageBinding> stage = {{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr},
                                           {"Bound_B", bound_b, kTableB, 1, {0}, nullptr}};
  st32(kTableB, 0x1B9000);  // Bound_B's own word
  struct Case {
    const char* what;
    uint32_t words[3];
    uint32_t want;  // the word bound to Bound_A, 0 for none
    const char* why;
  };
  const Case cases[] = {
      {"one left", {0x1CDDE0, 0x1B8400, kDispatchLast}, 0x1B8400, nullptr},
      {"another binding's word", {0x1B9000, 0x1CDDE0, 0x1B8800}, 0x1B8800, nullptr},
      {"two left", {0x1B8400, 0x1B8800, 0x1CDDE0}, 0,
       "several slots hold words that nothing else answers"},
      {"none left", {0x1CDDE0, 0, 0x1B9000}, 0,
       "no slot holds a word of the title's code that nothing else answers"},
  };
  for (const Case& k : cases) {
    map(0x1CDDE0, middle_fn);  // the test's table again, without the last case's binding
    for (int i = 0; i < 3; ++i) st32(kTableA + 4 * (2 + i), k.words[i]);
    const std::string report = bind(stage, k.want != 0 ? 2 : 1);
    if (k.want != 0) {
      EXPECT_EQ(report, "[BIND] image bindings: 2 of 2 functions bound\n") << k.what;
      EXPECT_EQ(dispatch_lookup(k.want), &bound_a) << k.what;
    } else {
      EXPECT_EQ(report, std::string("[BIND] Bound_A (slot 2|3|4 of the table at 0x00300000): ") +
                            k.why + "; not bound\n[BIND] image bindings: 1 of 2 functions bound\n")
          << k.what;
    }
    EXPECT_EQ(dispatch_lookup(0x1B9000), &bound_b) << k.what;
  }
}

void bound_c() {
  s_hits = 7;
  guest_ctx().ret();
}

// Rows of several slots that other rows narrow down: a word that a single slot takes is given up
// first, then a row left with one word takes it from a row with more, never from another row left
// with that same word (then neither binds, and both are reported for it), nor from a row that
// would be left with none (its words then bind none of the rows that hold them). The outcome is
// the same in every order of the rows.
TEST_F(ImageBindingTest, RowsOfSeveralSlotsBindAlikeInEveryOrder) {
  const uint32_t kTableD = 0x300400;
  const uint32_t kW1 = 0x1B8400;
  const uint32_t kW2 = 0x1B8800;
  const uint32_t kPlaced = 0x1CDDE0;  // a placed function's address
  struct Row {
    ImageBinding b;
    std::vector<uint32_t> words;  // the words of its slots, in order
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::pair<uint32_t, GuestFn>> want;  // word -> function bound (null: none)
    std::vector<const char*> reports;
  };
  const Case cases[] = {
      {"two rows left with the same word",
       {{{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr}, {kPlaced, kW1, 0}},
        {{"Bound_B", bound_b, kTableD, 3, {5, 6, 7}, nullptr}, {kPlaced, 0, kW1}}},
       {{kW1, nullptr}},
       {"[BIND] Bound_A (slot 2|3|4 of the table at 0x00300000): the word 0x001B8400 binds "
        "another function too; not bound\n",
        "[BIND] Bound_B (slot 5|6|7 of the table at 0x00300400): the word 0x001B8400 binds "
        "another function too; not bound\n"}},
      {"two rows narrowed by a third to the same word",
       {{{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr}, {kW1, kW2, 0}},
        {{"Bound_B", bound_b, kTableD, 3, {5, 6, 7}, nullptr}, {kW2, kW1, 0}},
        {{"Bound_C", bound_c, kTableB, 3, {0, 1, 2}, nullptr}, {kW1, 0, kPlaced}}},
       {{kW1, bound_c}, {kW2, nullptr}},
       {"[BIND] Bound_A (slot 2|3|4 of the table at 0x00300000): the word 0x001B8800 binds "
        "another function too; not bound\n",
        "[BIND] Bound_B (slot 5|6|7 of the table at 0x00300400): the word 0x001B8800 binds "
        "another function too; not bound\n"}},
      {"a row left with one word takes it from a row with more",
       {{{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr}, {kW1, kW2, 0}},
        {{"Bound_B", bound_b, kTableD, 3, {5, 6, 7}, nullptr}, {0, kW1, kPlaced}}},
       {{kW1, bound_b}, {kW2, bound_a}},
       {}},
      // A single slot's word is given up before anything else: A is left with W1 as B is, so W1
      // binds neither; it does not give up W1 to B first and then W2 to C, leaving B to take W1.
      {"a single slot's word is given up first",
       {{{"Bound_A", bound_a, kTableA, 2, {2, 3}, nullptr}, {kW1, kW2}},
        {{"Bound_B", bound_b, kTableD, 2, {5, 6}, nullptr}, {kW1, kPlaced}},
        {{"Bound_C", bound_c, kTableB, 1, {0}, nullptr}, {kW2}}},
       {{kW1, nullptr}, {kW2, bound_c}},
       {"[BIND] Bound_A (slot 2|3 of the table at 0x00300000): the word 0x001B8400 binds another "
        "function too; not bound\n",
        "[BIND] Bound_B (slot 5|6 of the table at 0x00300400): the word 0x001B8400 binds another "
        "function too; not bound\n"}},
      // A, left with W1 and W2 that B and C are each left with alone, would give up one of them
      // one by one (which one by the order); it gives up neither, and neither word binds.
      {"a row that would be left with none gives up none",
       {{{"Bound_A", bound_a, kTableA, 2, {2, 3}, nullptr}, {kW1, kW2}},
        {{"Bound_B", bound_b, kTableD, 2, {5, 6}, nullptr}, {kW1, kPlaced}},
        {{"Bound_C", bound_c, kTableB, 2, {0, 1}, nullptr}, {kPlaced, kW2}}},
       {{kW1, nullptr}, {kW2, nullptr}},
       {"[BIND] Bound_A (slot 2|3 of the table at 0x00300000): several slots hold words that "
        "nothing else answers; not bound\n",
        "[BIND] Bound_B (slot 5|6 of the table at 0x00300400): another function's slots are left "
        "with the word 0x001B8400 too; not bound\n",
        "[BIND] Bound_C (slot 0|1 of the table at 0x00300100): another function's slots are left "
        "with the word 0x001B8800 too; not bound\n"}},
  };
  for (const Case& k : cases) {
    for (const Row& r : k.rows) {
      for (uint32_t i = 0; i < r.b.slot_count; ++i) st32(r.b.table + 4 * r.b.slots[i], r.words[i]);
    }
    std::vector<size_t> order(k.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    do {
      std::string named;
      for (size_t i : order) named += std::string(" ") + k.rows[i].b.name;
      map(kPlaced, middle_fn);  // the test's table again, without the last order's bindings
      std::vector<ImageBinding> rows;
      for (size_t i : order) rows.push_back(k.rows[i].b);
      size_t want_bound = 0;
      for (const auto& w : k.want) want_bound += w.second != nullptr ? 1 : 0;
      const std::string report = bind(rows, want_bound);
      for (const char* line : k.reports) EXPECT_THAT(report, HasSubstr(line)) << k.what << named;
      for (const auto& w : k.want) EXPECT_EQ(dispatch_lookup(w.first), w.second) << k.what << named;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Every row of a function is looked at and reported, also after an earlier one has failed; a row
// of several slots does not count the same function's other rows among the words it gives up.
TEST_F(ImageBindingTest, EveryFailingRowOfAFunctionIsReported) {
  // The function's rows in a base and a derived table: several words left, then none.
  st32(kTableA + 4 * 2, 0x1B8400);
  st32(kTableA + 4 * 3, 0x1B8800);
  st32(kTableA + 4 * 4, 0x1CDDE0);
  st32(kTableB + 4 * 2, 0x1CDDE0);
  st32(kTableB + 4 * 3, 0);
  st32(kTableB + 4 * 4, 0x300000);
  EXPECT_EQ(bind({{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr},
                  {"Bound_A", bound_a, kTableB, 3, {2, 3, 4}, nullptr}},
                 0),
            "[BIND] Bound_A (slot 2|3|4 of the table at 0x00300000): several slots hold words that "
            "nothing else answers; not bound\n"
            "[BIND] Bound_A (slot 2|3|4 of the table at 0x00300100): no slot holds a word of the "
            "title's code that nothing else answers; not bound\n"
            "[BIND] image bindings: 0 of 1 functions bound\n");
  // The derived table's one slot does not take its word from the base's row of the same function:
  // the base keeps both words, and the function is not bound for that.
  map(0x1CDDE0, middle_fn);
  st32(kTableB + 4 * 5, 0x1B8400);
  EXPECT_EQ(bind({{"Bound_A", bound_a, kTableA, 3, {2, 3, 4}, nullptr},
                  {"Bound_A", bound_a, kTableB, 1, {5}, nullptr}},
                 0),
            "[BIND] Bound_A (slot 2|3|4 of the table at 0x00300000): several slots hold words that "
            "nothing else answers; not bound\n"
            "[BIND] image bindings: 0 of 1 functions bound\n");
}

// The bound table stays where the installed table points until the process ends: a lookup made
// after every static destructor has run (as a guest thread's may be while the exit handlers run)
// still finds the bound function. The check is registered before any static object is built, so
// it runs last.
uint32_t s_exit_word = 0;
GuestFn s_exit_fn = nullptr;
void check_binding_at_exit() {
  if (s_exit_word != 0) std::_Exit(dispatch_search(s_exit_word) == s_exit_fn ? 0 : 3);
}
[[gnu::constructor(101)]] void register_check_binding_at_exit() {
  std::atexit(check_binding_at_exit);
}

// Binds one function and ends the process, for the check above.
[[noreturn]] void bind_and_exit() {
  st32(kTableA + 4 * 26, 0x1B8400);
  const ImageBinding b = {"Bound_A", bound_a, kTableA, 1, {26}, nullptr};
  dispatch_bind_image(&b, 1, kImageLo, kImageHi);
  s_exit_word = 0x1B8400;
  s_exit_fn = bound_a;
  std::exit(0);
}

TEST_F(ImageBindingTest, TheBoundTableOutlivesTheExitHandlers) {
  EXPECT_EXIT(bind_and_exit(), testing::ExitedWithCode(0), "");
}

}  // namespace
