// Tests of guest worker threads on real host threads: suspension, alerts, and eight workers
// hammering events, mutants and critical sections through the kernel exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <thread>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/objects_test_fixture.h"
#include "runtime/kernel/threads/threads.h"

namespace {

constexpr uint32_t kHeapStart = GuestTest::kStackBase + GuestTest::kStackSize;
constexpr uint32_t kWindowBytes = 0x100000;
constexpr uint32_t kRoutine = 0x00013000;
constexpr uint32_t kMain = 0x00013F00;
constexpr uint32_t kHandles = 0x00160000;   // handle variables of the workers, 4 bytes apart
constexpr uint32_t kShared = 0x00161000;    // the stress test's guest words
constexpr uint32_t kTimeout = 0x00162000;   // a 2 s relative timeout
constexpr uint32_t kCritical = 0x00163000;  // a guest critical section

// Calls an export on the calling thread's own GuestContext with these stack arguments.
uint32_t bridge_call(KernelBridge bridge, std::initializer_list<uint32_t> args) {
  GuestContext& g = guest_ctx();
  const uint32_t esp0 = g.g_esp;
  uint32_t at = esp0 - 4 * static_cast<uint32_t>(args.size());
  g.g_esp = at;
  for (uint32_t a : args) {
    st32(at, a);
    at += 4;
  }
  bridge();
  g.g_esp = esp0;
  return g.g_eax;
}

class WorkerThreadsTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kContigWindow, kWindowBytes));
    guest_alloc_configure(GuestAllocLayout{kHeapStart, kRamSize, kThreadBlock, 0x00700000, 0,
                                           0x10000, 0x300000});
    guest_cs_reset_for_test();
    threads_reset_for_test();
    cpu_lock_register_hooks();
    fake(kMain, "main").pops(8);
    ASSERT_EQ(call(bridge_PsCreateSystemThread, {0, 0, 0, 0, 0, 0, kMain}), STATUS_SUCCESS);
    guest_store<int64_t>(kTimeout, -20000000);
  }
  void TearDown() override {
    threads_reset_for_test();
    guest_space_decommit(guest_base, kContigWindow, kWindowBytes);
    ObjectsTest::TearDown();
  }
  // Starts a worker at routine with context 1 = index; its handle variable is kHandles + 4 index.
  uint32_t spawn(uint32_t routine, uint32_t index) {
    EXPECT_EQ(call(bridge_PsCreateSystemThread, {kHandles + 4 * index, 0, 0, 0, index, 0, routine}),
              STATUS_SUCCESS);
    return ld32(kHandles + 4 * index);
  }
  // Waits (bounded) until the worker behind the handle has ended: its thread object signalled.
  ::testing::AssertionResult ended(uint32_t handle) {
    const uint32_t object = guest_thread_object_for_handle(handle);
    if (object == 0) return ::testing::AssertionFailure() << "no thread object for the handle";
    return wait_until([object](std::string& seen) {
      const uint32_t state = ld32(object + 4);
      seen = "the thread object's signal state " + std::to_string(state);
      return state == 1;
    });
  }
};

std::atomic<bool> s_spin_stop{false};
std::atomic<bool> s_delay_begun{false};
std::atomic<uint32_t> s_delay_status{0};

void spinning_worker() {
  while (!s_spin_stop.load()) std::this_thread::yield();
  guest_ctx().ret(8);
}

// Delays alertably for 10 s. An alert queued after s_delay_begun is set ends the delay, even one
// queued before the delay began: the host APC waits for the alertable wait.
void alertable_sleeper() {
  guest_store<int64_t>(kTimeout + 8, -1000000000);  // 100 s
  s_delay_begun = true;
  s_delay_status = bridge_call(bridge_KeDelayExecutionThread, {1, 1, kTimeout + 8});
  guest_ctx().ret(8);
}

TEST_F(WorkerThreadsTest, SuspendAndResumeAWorkerThroughItsHandle) {
  s_spin_stop = false;
  map(kRoutine, spinning_worker);
  const uint32_t handle = spawn(kRoutine, 0);
  ASSERT_TRUE(guest_handle_valid(handle));
  EXPECT_EQ(call(bridge_NtSuspendThread, {handle, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(call(bridge_KeSuspendThread, {handle}), 1u);
  EXPECT_EQ(call(bridge_KeResumeThread, {handle}), 2u);
  EXPECT_EQ(call(bridge_NtResumeThread, {handle, kOut}), STATUS_SUCCESS);
  EXPECT_EQ(ld32(kOut), 1u);
  s_spin_stop = true;
  EXPECT_TRUE(ended(handle));
}

TEST_F(WorkerThreadsTest, AlertEndsAnAlertableDelay) {
  s_delay_status = 0xFFFF;
  s_delay_begun = false;
  map(kRoutine, alertable_sleeper);
  const auto t0 = std::chrono::steady_clock::now();
  const uint32_t handle = spawn(kRoutine, 0);
  // The worker runs its routine (an alert before that could be taken by the thread's start).
  ASSERT_TRUE(wait_until([] { return s_delay_begun.load(); })) << "the worker's delay";
  EXPECT_EQ(call(bridge_KeAlertThread, {handle, 0}), STATUS_SUCCESS);
  EXPECT_TRUE(ended(handle));
  EXPECT_EQ(s_delay_status.load(), 0x101u);
  // Ended by the alert, long before the delay's 100 s (a limit that a loaded machine cannot reach).
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(50));
  EXPECT_EQ(call(bridge_KeAlertThread, {0x12345678, 0}), STATUS_UNSUCCESSFUL);
}

// --- the stress test ------------------------------------------------------------------------------
// Eight workers, released together by a notification event. First they contend for the guest
// critical section, then for the mutant: each round adds to a word under the lock, slowly, so that
// a lock that lets two threads in loses counts.
// Every worker goes on with its rounds until each one has done kLockRounds: the rounds of the last
// to start run while all the others still run theirs. Then they pass a token around a ring of
// synchronization events (worker i waits on event i and sets event i + 1), each holder checking
// that the ring count is the one its place in the ring gives: a wake-up of a second waiter, or a
// set that leaves the event signalled, puts two workers in the ring at once and the count out of
// order; a lost wake-up stalls the ring into a timeout.
//
// Each part runs on its own: one step of the next lock, or of the ring, in every round would let
// the workers through one behind the other, and the lock would hardly ever be contended. The yields
// are in the lock rounds only: a yield while holding the lock that every other worker waits for
// hands the core to whatever else the machine runs, for a whole time slice on a loaded one.
constexpr int kWorkers = 8;
constexpr uint32_t kLockRounds = 20;
constexpr uint32_t kRingRounds = 150;
constexpr uint32_t kCsCount = kShared + 0x00;
constexpr uint32_t kMutantCount = kShared + 0x04;
constexpr uint32_t kRingCount = kShared + 0x08;
constexpr uint32_t kFailures = kShared + 0x0C;
constexpr uint32_t kMutant = kShared + 0x10;
constexpr uint32_t kGate = kShared + 0x14;    // the notification event that releases the workers
constexpr uint32_t kEvents = kShared + 0x20;  // 8 event handles

// The rounds each worker has done of the critical section's part and of the mutant's.
std::atomic<uint32_t> s_cs_rounds[kWorkers];
std::atomic<uint32_t> s_mutant_rounds[kWorkers];

// The read-modify-write of a lock round: it yields in the middle, so that on a busy core another
// thread that the lock let in runs, and spins a while after, since on an idle machine the yield
// comes back at once: a second thread let in must have the time to wake and read the word.
void add_slowly(uint32_t address) {
  const uint32_t v = ld32(address);
  std::this_thread::yield();
  for (int i = 0; i < 1000; ++i) __builtin_ia32_pause();
  st32(address, v + 1);
}

void note_failure() {
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(guest_base + kFailures)).fetch_add(1);
}

uint32_t fewest(const std::atomic<uint32_t> (&rounds)[kWorkers]) {
  uint32_t least = rounds[0].load();
  for (const auto& r : rounds) least = std::min(least, r.load());
  return least;
}

uint32_t total(const std::atomic<uint32_t> (&rounds)[kWorkers]) {
  uint32_t sum = 0;
  for (const auto& r : rounds) sum += r.load();
  return sum;
}

// Rounds of one lock until every worker has done kLockRounds of them; rounds[me] counts this one's.
template <typename Round>
void contend(std::atomic<uint32_t> (&rounds)[kWorkers], uint32_t me, Round round) {
  while (fewest(rounds) < kLockRounds) {
    round();
    rounds[me].fetch_add(1);
  }
}

void stress_worker() {
  GuestContext& g = guest_ctx();
  const uint32_t me = g.arg(0);
  const uint32_t my_event = ld32(kEvents + 4 * me);
  const uint32_t next_event = ld32(kEvents + 4 * ((me + 1) % kWorkers));
  if (bridge_call(bridge_NtWaitForSingleObject, {ld32(kGate), 0, 0}) != 0) note_failure();
  contend(s_cs_rounds, me, [] {
    bridge_call(bridge_RtlEnterCriticalSection, {kCritical});
    add_slowly(kCsCount);
    bridge_call(bridge_RtlLeaveCriticalSection, {kCritical});
  });
  contend(s_mutant_rounds, me, [] {
    if (bridge_call(bridge_NtWaitForSingleObject, {ld32(kMutant), 0, kTimeout}) != 0) {
      note_failure();
      return;
    }
    add_slowly(kMutantCount);
    if (bridge_call(bridge_NtReleaseMutant, {ld32(kMutant), 0}) != 0) note_failure();
  });
  for (uint32_t round = 0; round < kRingRounds; ++round) {
    if (bridge_call(bridge_NtWaitForSingleObject, {my_event, 0, kTimeout}) != 0) {
      note_failure();
      break;  // the ring is broken; stop rather than wait out every round
    }
    const uint32_t count = ld32(kRingCount);
    if (count != round * kWorkers + me) note_failure();
    st32(kRingCount, count + 1);
    bridge_call(bridge_NtSetEvent, {next_event, 0});
  }
  g.ret(8);
}

TEST_F(WorkerThreadsTest, EightWorkersHammerEventsMutantsAndCriticalSections) {
  for (uint32_t a = kShared; a < kShared + 0x100; a += 4) st32(a, 0);
  for (auto& r : s_cs_rounds) r = 0;
  for (auto& r : s_mutant_rounds) r = 0;
  EXPECT_EQ(call(bridge_RtlInitializeCriticalSection, {kCritical}), 0u);
  ASSERT_EQ(call(bridge_NtCreateMutant, {kMutant, 0, 0}), STATUS_SUCCESS);
  ASSERT_EQ(call(bridge_NtCreateEvent, {kGate, 0, 0, 0}), STATUS_SUCCESS);
  for (uint32_t i = 0; i < kWorkers; ++i) {
    // Synchronization events; the first holds the token.
    ASSERT_EQ(call(bridge_NtCreateEvent, {kEvents + 4 * i, 0, 1, i == 0 ? 1u : 0u}),
              STATUS_SUCCESS);
  }
  map(kRoutine, stress_worker);
  uint32_t handles[kWorkers];
  for (uint32_t i = 0; i < kWorkers; ++i) handles[i] = spawn(kRoutine, i);
  EXPECT_EQ(call(bridge_NtSetEvent, {ld32(kGate), 0}), STATUS_SUCCESS);
  for (uint32_t i = 0; i < kWorkers; ++i) EXPECT_TRUE(ended(handles[i])) << i;

  EXPECT_EQ(ld32(kFailures), 0u);
  EXPECT_GE(fewest(s_cs_rounds), uint32_t{kLockRounds});
  EXPECT_EQ(ld32(kCsCount), total(s_cs_rounds));
  EXPECT_GE(fewest(s_mutant_rounds), uint32_t{kLockRounds});
  EXPECT_EQ(ld32(kMutantCount), total(s_mutant_rounds));
  EXPECT_EQ(ld32(kRingCount), uint32_t{kWorkers * kRingRounds});
  // The token is back with the first worker's event; nobody else is signalled.
  for (uint32_t i = 0; i < kWorkers; ++i) {
    EXPECT_EQ(poll_handle(ld32(kEvents + 4 * i)), i == 0 ? 0u : 0x102u) << i;
  }
}

}  // namespace
