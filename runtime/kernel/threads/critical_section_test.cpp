/*
 * Checks guest critical sections through both the bridge functions and the direct calls:
 * recursion, exclusion, dropped leaves, probing, a full table, single-lock mode and the reports on
 * stderr. As the locks are recursive, exclusion can only be seen from a second thread, so the
 * tests use a short-lived helper thread or a partner steered by a stage counter. Locks, counters
 * and settings are process-wide; the fixture therefore resets them around each test, and a test
 * that needs a setting puts it in the environment before its first lock call.
 */
#include "runtime/kernel/threads/critical_section.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/testing/test_wait.h"
#include "runtime/kernel/threads/objects_test_fixture.h"

namespace {

class CriticalSectionTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    kernel_test_setenv("RECOMP_CS_MODE", nullptr);
    kernel_test_setenv("RECOMP_CS_TRACE_CRT", nullptr);
    kernel_test_setenv("RECOMP_CS_WATCH", nullptr);
    // Settings are read at the first lock call, so the variables are cleared and the cached values
    // forgotten before the test body runs.
    guest_cs_reset_for_test();
  }
  void TearDown() override {
    kernel_test_setenv("RECOMP_CS_MODE", nullptr);
    kernel_test_setenv("RECOMP_CS_TRACE_CRT", nullptr);
    kernel_test_setenv("RECOMP_CS_WATCH", nullptr);
    guest_cs_reset_for_test();
    ObjectsTest::TearDown();
  }
  // try-enter on another thread (and leave again when taken).
  static int try_elsewhere(uint32_t address) {
    // A plain int will do, because the join orders the helper's write before the read. The helper
    // leaves the lock itself, as a leave from this thread would be dropped. A successful try adds
    // one enter and one leave to the counters.
    int got = -1;
    std::thread([&] {
      got = guest_cs_try_enter(address);
      if (got) guest_cs_leave(address);
    }).join();
    return got;
  }
};

TEST_F(CriticalSectionTest, RecursiveEnterNeedsAsManyLeaves) {
  EXPECT_EQ(call(bridge_RtlInitializeCriticalSection, {kObj}), 0u);
  EXPECT_EQ(call(bridge_RtlEnterCriticalSection, {kObj}), 0u);
  EXPECT_EQ(call(bridge_RtlEnterCriticalSectionAndRegion, {kObj}), 0u);
  EXPECT_EQ(call(bridge_RtlTryEnterCriticalSection, {kObj}), 1u);
  EXPECT_EQ(try_elsewhere(kObj), 0);
  call(bridge_RtlLeaveCriticalSection, {kObj});
  call(bridge_RtlLeaveCriticalSectionAndRegion, {kObj});
  // Three enters less two leaves give a depth of 1, so the lock is still held; the third leave
  // frees it.
  EXPECT_EQ(try_elsewhere(kObj), 0);
  call(bridge_RtlLeaveCriticalSection, {kObj});
  EXPECT_EQ(try_elsewhere(kObj), 1);
  const GuestCsCounters n = guest_cs_counters();
  EXPECT_EQ(n.enters, 4);  // three here, one by the other thread
  // The two refused tries are in neither count, as a try counts only once it has the lock.
  EXPECT_EQ(n.leaves, 4);
}

TEST_F(CriticalSectionTest, TryEnterOnAHeldLockGivesZero) {
  // Stage 1 says that the partner holds the lock, stage 2 lets it go. Without the first wait the
  // try below could run before the lock is taken.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    guest_cs_enter(kObj);
    stage = 1;
    EXPECT_TRUE(wait_until([&] { return stage.load() == 2; })) << "the test's go-ahead";
    guest_cs_leave(kObj);
  });
  EXPECT_TRUE(wait_until([&] { return stage.load() == 1; })) << "the other thread's start";
  EXPECT_EQ(call(bridge_RtlTryEnterCriticalSection, {kObj}), 0u);
  stage = 2;
  // The join makes sure that the partner's leave is done before the next try.
  holder.join();
  EXPECT_EQ(call(bridge_RtlTryEnterCriticalSection, {kObj}), 1u);
  call(bridge_RtlLeaveCriticalSection, {kObj});
  EXPECT_EQ(try_elsewhere(kObj), 1);
}

TEST_F(CriticalSectionTest, UnbalancedLeaveNeverReachesTheHostLock) {
  // A leave without an enter, and one by a thread that does not hold the lock.
  call(bridge_RtlLeaveCriticalSection, {kObj});
  guest_cs_enter(kObj);
  std::thread([] { guest_cs_leave(kObj); }).join();
  EXPECT_EQ(try_elsewhere(kObj), 0) << "still held by this thread";
  guest_cs_leave(kObj);
  // The leave before this one cleared the owner, so this one is dropped. It is the third, after
  // the one without an enter and the one from the other thread.
  guest_cs_leave(kObj);
  EXPECT_EQ(try_elsewhere(kObj), 1);
  EXPECT_EQ(guest_cs_counters().unbalanced_leaves, 3);
}

TEST_F(CriticalSectionTest, AddressesThatCollideProbeToNeighbouringEntries) {
  // Shifted by 4 these give 0x12000, 0x13000 and 0x14000, all 0 modulo 4,096. In the empty table
  // they land in slots 0, 1 and 2 in order of arrival.
  guest_cs_lookup(0x00120000);
  guest_cs_lookup(0x00130000);
  guest_cs_lookup(0x00140000);
  const int first = guest_cs_table_index(0x00120000);
  EXPECT_EQ(first, static_cast<int>((0x00120000u >> 4) % kGuestCsTableSize));
  EXPECT_EQ(guest_cs_table_index(0x00130000), first + 1);
  EXPECT_EQ(guest_cs_table_index(0x00140000), first + 2);
  EXPECT_EQ(guest_cs_lookup(0x00130000), guest_cs_lookup(0x00130000));
  EXPECT_NE(guest_cs_lookup(0x00120000), guest_cs_lookup(0x00130000));
  EXPECT_EQ(guest_cs_lookup(0), nullptr);
}

TEST_F(CriticalSectionTest, AFullTableStillExcludes) {
  // Steps of 0x10 move the start slot by one, from 0 for 0x00200000 to 4,095 for 0x0020FFF0, so
  // the table fills exactly and without collisions.
  for (uint32_t i = 0; i < kGuestCsTableSize; ++i) guest_cs_lookup(0x00200000 + 0x10 * i);
  EXPECT_EQ(guest_cs_table_used(), kGuestCsTableSize);
  // Two more guest locks, kept beyond the table: each excludes other threads, and they stay
  // independent of each other.
  guest_cs_enter(0x00500000);
  EXPECT_EQ(try_elsewhere(0x00500000), 0);
  EXPECT_EQ(try_elsewhere(0x00500010), 1);
  guest_cs_leave(0x00500000);
  EXPECT_EQ(try_elsewhere(0x00500000), 1);
  // The index covers the table only, so a lock beyond it has none.
  EXPECT_EQ(guest_cs_table_index(0x00500000), -1);
}

// Beyond a full table, a leave of a guest lock this thread never entered releases nothing, and
// two threads can each hold one guest lock and then take the other's in turn without deadlock.
TEST_F(CriticalSectionTest, LocksBeyondAFullTableStayIndependent) {
  for (uint32_t i = 0; i < kGuestCsTableSize; ++i) guest_cs_lookup(0x00200000 + 0x10 * i);
  const uint32_t x = 0x00500000, y = 0x00500010, never = 0x00500020;
  guest_cs_enter(x);
  // This leave creates a lock of its own for the address, finds no owner and is dropped. Were the
  // lock shared with x, the leave would release x.
  guest_cs_leave(never);
  EXPECT_EQ(try_elsewhere(x), 0) << "x is still held";
  std::atomic<int> stage{0};
  std::thread other([&] {
    guest_cs_enter(y);
    stage = 1;
    EXPECT_TRUE(wait_until([&] { return stage.load() == 2; })) << "the test's go-ahead";
    guest_cs_leave(y);
  });
  EXPECT_TRUE(wait_until([&] { return stage.load() == 1; })) << "the other thread's start";
  // Here each thread holds one lock. A try is used because an enter would block: the partner waits
  // for stage 2, which this thread sets later.
  EXPECT_EQ(guest_cs_try_enter(y), 0) << "y is held by the other thread";
  guest_cs_leave(x);
  stage = 2;
  other.join();
  EXPECT_EQ(guest_cs_counters().unbalanced_leaves, 1);
}

TEST_F(CriticalSectionTest, SingleModeSerialisesDifferentLocks) {
  kernel_test_setenv("RECOMP_CS_MODE", "single");
  // Capture has to start before the first enter, as that call reads the mode and prints the notice
  // once.
  testing::internal::CaptureStderr();
  guest_cs_enter(kObj);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [CS] RECOMP_CS_MODE=single: every guest lock shares one recursive lock\n");
  EXPECT_EQ(try_elsewhere(kObj + 0x40), 0);
  guest_cs_enter(kObj + 0x40);  // recursive
  guest_cs_leave(kObj + 0x40);
  guest_cs_leave(kObj);
  EXPECT_EQ(try_elsewhere(kObj + 0x40), 1);
  // Single mode returns before it reaches the table, so no slot is used.
  EXPECT_EQ(guest_cs_table_used(), 0u);
}

TEST_F(CriticalSectionTest, ContentionIsExplainedAndTheWaiterGetsTheLock) {
  // The hook is a plain function pointer, so its lambda cannot capture; the counter is static to
  // be reachable and is set to 0 for repeated runs.
  static std::atomic<int> handed_over;
  handed_over = 0;
  guest_cs_hooks().cpu_lock_release_for_wait = [] { ++handed_over; };
  std::atomic<int> stage{0};
  testing::internal::CaptureStderr();
  guest_cs_enter(kObj);
  std::thread waiter([&] {
    stage = 1;
    guest_cs_enter(kObj);
    stage = 2;
    guest_cs_leave(kObj);
  });
  // Stage 1 proves only that the thread has started. The contention counter shows that its try
  // failed, and since this thread still holds the lock, the stage must still be 1.
  EXPECT_TRUE(wait_until([&] { return stage.load() == 1; })) << "the other thread's start";
  EXPECT_TRUE(wait_until([](std::string& seen) {
    seen = "contentions " + std::to_string(guest_cs_counters().contentions);
    return guest_cs_counters().contentions != 0;
  })) << "the waiter's contention";
  EXPECT_EQ(stage.load(), 1);
  guest_cs_leave(kObj);
  waiter.join();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("waiting on guest lock 0x00100000 (held by thread"), std::string::npos) << out;
  // Both enters are counted before the waiter reports. The number of leaves is left open, as this
  // thread may leave while the report is being written.
  EXPECT_NE(out.find("  [CS] enters=2 leaves="), std::string::npos) << out;
  EXPECT_NE(out.find("acquired 0x00100000"), std::string::npos) << out;
  EXPECT_EQ(handed_over.load(), 1);
  // The fixture's reset does not touch the hooks, so they are cleared here.
  guest_cs_hooks() = GuestCsHooks{};
}

TEST_F(CriticalSectionTest, EightThreadsCountExactly) {
  static uint32_t counter;
  counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        guest_cs_enter(kObj);
        guest_cs_enter(kObj);
        // Reading and writing in separate steps would lose increments if two threads were ever
        // inside together. Eight threads with 2,000 rounds must give 16,000, and the double enter
        // exercises recursion under contention.
        const uint32_t v = counter;
        counter = v + 1;
        guest_cs_leave(kObj);
        guest_cs_leave(kObj);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 16000u);
  EXPECT_EQ(guest_cs_counters().unbalanced_leaves, 0);
}

TEST_F(CriticalSectionTest, WatchWithoutTraceWritesNothing) {
  kernel_test_setenv("RECOMP_CS_WATCH", "0x100000");
  testing::internal::CaptureStderr();
  guest_cs_enter(kObj);
  guest_cs_leave(kObj);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The trace mode is cached as off by now; without this reset the new variable would not be read.
  // The watch variable stays set, so both kinds of line are expected below.
  guest_cs_reset_for_test();
  kernel_test_setenv("RECOMP_CS_TRACE_CRT", "all");
  testing::internal::CaptureStderr();
  guest_cs_enter(kObj);
  guest_cs_leave(kObj);
  const std::string out = testing::internal::GetCapturedStderr();
  // The line break straight after the address picks out the watch line, because the trace line
  // goes on with the index.
  EXPECT_NE(out.find(" take 0x00100000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[CSTRACE] t"), std::string::npos) << out;
  EXPECT_NE(out.find("drop 0x00100000 idx -1\n"), std::string::npos) << out;
}

}  // namespace
