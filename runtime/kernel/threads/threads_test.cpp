// Tests of the guest threads: creation (the inline main thread, unknown routines, inline and
// spawned workers), termination, TLS areas, delays, APCs, the thread-object pool and handle
// bindings, and the suspend / resume checks.
#include "runtime/kernel/threads/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/process_end.h"
#include "runtime/core/testing/exit_handler_probe.h"
#include "runtime/core/testing/test_wait.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/objects_test_fixture.h"

namespace {

constexpr uint32_t kRoutine = 0x00012000;
constexpr uint32_t kUnknown = 0x00012345;
constexpr uint32_t kHandleVar = 0x00150000;
constexpr uint32_t kHeapStart = GuestTest::kStackBase + GuestTest::kStackSize;
constexpr uint32_t kWindowBytes = 0x100000;  // the first MB of the contiguous window

// A thread object's signal state, read as the ending worker writes it: atomically, so that what
// the worker wrote before it (the exit status) is seen once the signal is.
uint32_t signalled(uint32_t object) {
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(guest_ptr(object + 4))).load();
}

// Waits until the thread of this object has ended: its object signalled.
::testing::AssertionResult ended(uint32_t object) {
  return wait_until([object](std::string& seen) {
    seen = "the thread object's signal state " + std::to_string(signalled(object));
    return signalled(object) != 0;
  });
}

std::atomic<int> s_main_missing_calls{0};
std::atomic<uint32_t> s_main_missing_routine{0};
void record_main_missing(uint32_t routine) {
  s_main_missing_calls++;
  s_main_missing_routine = routine;
}

class ThreadsTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    ASSERT_TRUE(guest_space_commit(guest_base, kContigWindow, kWindowBytes));
    guest_alloc_configure(GuestAllocLayout{kHeapStart, kRamSize, kThreadBlock, 0x00700000, 0,
                                           0x10000, 0x300000});
    threads_reset_for_test();
    cpu_lock_register_hooks();
    kernel_test_setenv("RECOMP_WORKERS", nullptr);
    kernel_test_setenv("RECOMP_GUEST_CPUS", nullptr);
    s_main_missing_calls = 0;
    threads_set_main_missing_handler(record_main_missing);
  }
  void TearDown() override {
    threads_set_main_missing_handler(nullptr);
    kernel_test_setenv("RECOMP_WORKERS", nullptr);
    threads_reset_for_test();
    guest_space_decommit(guest_base, kContigWindow, kWindowBytes);
    ObjectsTest::TearDown();
  }

  // PsCreateSystemThreadEx (handle variable, TLS size, contexts, routine) or PsCreateSystemThread.
  uint32_t create(bool ex, uint32_t routine, uint32_t ctx1 = 0x1111, uint32_t ctx2 = 0x2222,
                  uint32_t tls = 0) {
    if (ex) {
      return call(bridge_PsCreateSystemThreadEx,
                  {kHandleVar, 0, 0, tls, 0, ctx1, ctx2, 0, 0, routine});
    }
    return call(bridge_PsCreateSystemThread, {kHandleVar, 0, 0, 0, ctx1, ctx2, routine});
  }
  // Makes the first creation call (the main thread) with a routine that returns at once.
  void run_main_thread() {
    fake(0x00012F00, "main").pops(8);
    ASSERT_EQ(create(true, 0x00012F00), STATUS_SUCCESS);
  }
};

TEST_F(ThreadsTest, FirstCallRunsTheMainRoutineInlineWithItsContexts) {
  for (bool ex : {true, false}) {
    threads_reset_for_test();
    clear_calls();
    auto& main = fake(kRoutine + (ex ? 0 : 0x10), "main").pops(8);
    const uint32_t ebx = c.g_ebx;
    EXPECT_EQ(create(ex, main.address(), 0xAAAA, 0xBBBB), STATUS_SUCCESS);
    ASSERT_EQ(main.count(), 1u);
    EXPECT_EQ(main.call(0).ret, 0u);
    EXPECT_EQ(main.call(0).args[0], 0xAAAAu);
    EXPECT_EQ(main.call(0).args[1], 0xBBBBu);
    EXPECT_EQ(c.g_ebx, ebx);
    EXPECT_EQ(ld32(kHandleVar), ex ? 0xBEEF0001u : 0xBEEF0002u);
    EXPECT_TRUE(guest_thread_marked());
    EXPECT_EQ(threads_creation_count(), 1);
  }
}

// Without a translation for the start routine no thread runs: the caller learns it, and a main
// thread that cannot run stops the program instead of letting it end quietly.
TEST_F(ThreadsTest, UnknownStartRoutineFailsAndStopsTheTitleWithoutAMainThread) {
  struct Case {
    bool ex;
    uint32_t routine;
  } cases[] = {{true, kUnknown}, {false, kUnknown}, {true, 0}};
  for (const Case& k : cases) {
    threads_reset_for_test();
    s_main_missing_calls = 0;
    EXPECT_EQ(create(k.ex, k.routine), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(s_main_missing_calls.load(), 1);
    EXPECT_EQ(s_main_missing_routine.load(), k.routine);
    EXPECT_EQ(threads_creation_count(), 1);  // the next call is a worker
    // A later unknown routine fails the same way, without stopping anything.
    EXPECT_EQ(create(k.ex, kUnknown), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(s_main_missing_calls.load(), 1);
  }
}

// Without a main thread the program ends: by default with a line and exit code 1, through the
// process's one end (no exit handler runs on Windows; the host keeps std::exit), so that after a
// failure the program told (a stop whose box waits) the code is that failure's.
using ThreadsDeathTest = ThreadsTest;
TEST_F(ThreadsDeathTest, AMainThreadThatCannotRunEndsTheProgramWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const uint32_t told : {0u, 3u}) {
    EXPECT_EXIT(
        {
          threads_set_main_missing_handler(nullptr);
          exit_handler_probe_register();
          failure_told(told);
          create(true, kUnknown);
        },
        ::testing::ExitedWithCode(told != 0 ? 3 : 1),
        exit_handlers_as_the_end_runs(HostEnd::kHandlers,
                                      "  [KERNEL] the title's main thread routine 0x00012345 "
                                      "cannot run; stopping (exit code 1)\n"))
        << "told " << told;
  }
}

TEST_F(ThreadsTest, TerminationOnTheMainThreadEndsItsRoutineInsteadOfReturningIntoIt) {
  bool after_terminate = false;
  auto& main = fake(kRoutine, "main").pops(8).does([&](GuestContext& g, const FakeCall&) {
    g.g_ebx = 0x0BADF00D;
    g.g_esi = 0x0BADF00D;
    g.push(0x1234);  // PsTerminateSystemThread (status)
    bridge_PsTerminateSystemThread();
    after_terminate = true;
  });
  const uint32_t esi = c.g_esi = 0x5151;
  const uint32_t ebx = c.g_ebx = 0x6161;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create(true, main.address()), STATUS_SUCCESS);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(after_terminate);
  EXPECT_EQ(c.g_esi, esi);
  EXPECT_EQ(c.g_ebx, ebx);
  EXPECT_NE(err.find("  [KERNEL] PsTerminateSystemThread: status=0x00001234 (main)\n"),
            std::string::npos);
  EXPECT_NE(err.find("main thread returned"), std::string::npos);
}

TEST_F(ThreadsTest, TerminationOutsideAnyRoutineOfOursAnswersTheStatus) {
  EXPECT_EQ(call(bridge_PsTerminateSystemThread, {0x77}), 0x77u);
}

TEST_F(ThreadsTest, InlineWorkersRunOnTheCallerAndMayTerminate) {
  run_main_thread();
  kernel_test_setenv("RECOMP_WORKERS", "inline");
  bool after = false;
  auto& worker = fake(kRoutine, "worker").pops(8).does([&](GuestContext& g, const FakeCall&) {
    g.push(5);
    bridge_PsTerminateSystemThread();
    after = true;
  });
  EXPECT_EQ(create(false, worker.address()), STATUS_SUCCESS);
  EXPECT_EQ(worker.count(), 1u);
  EXPECT_FALSE(after);
  EXPECT_EQ(ld32(kHandleVar), 0xBEEF0002u);  // inline: the placeholder stays
}

// With every worker stack taken the routine runs inline on the creator, and a warning names it:
// a routine that never returns would hold the creator there for good.
TEST_F(ThreadsTest, WithoutAWorkerStackTheRoutineRunsInlineWithAWarning) {
  run_main_thread();
  uint32_t taken[8];
  for (uint32_t& stack : taken) {
    stack = worker_stack_alloc();
    ASSERT_NE(stack, 0u);
  }
  auto& worker = fake(kRoutine, "worker").pops(8);
  for (bool ex : {true, false}) {
    worker.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(create(ex, kRoutine), STATUS_SUCCESS);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(worker.count(), 1u) << "ran inline, on this thread";
    const std::string warning = std::string("  [KERNEL] WARNING: ") +
                                (ex ? "PsCreateSystemThreadEx" : "PsCreateSystemThread") +
                                ": no worker stack left; start routine 0x00012000 runs inline and "
                                "the creating thread goes on only when it returns (never, for a "
                                "routine that runs for good)\n";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
  }
  for (uint32_t stack : taken) worker_stack_free(stack);
}

// A worker run on the caller's thread starts at the control word of a new thread, whatever the
// caller runs at, and leaves the caller's word as it was, also when it terminates.
TEST_F(ThreadsTest, InlineWorkersStartAtTheNewThreadControlWord) {
  run_main_thread();
  kernel_test_setenv("RECOMP_WORKERS", "inline");
  uint32_t seen = 0;
  auto& worker = fake(kRoutine, "worker").pops(8).does([&](GuestContext& g, const FakeCall&) {
    seen = g.g_fpu_cw;
    g.g_fpu_cw = 0x0C7F;
  });
  auto& ending = fake(kRoutine + 0x10, "ending").pops(8).does([&](GuestContext& g, const FakeCall&) {
    g.g_fpu_cw = 0x0C7F;
    g.push(5);
    bridge_PsTerminateSystemThread();
  });
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(create(false, worker.address()), STATUS_SUCCESS);
  EXPECT_EQ(seen, 0x037Fu);
  EXPECT_EQ(c.g_fpu_cw, 0x007Fu);
  EXPECT_EQ(create(false, ending.address()), STATUS_SUCCESS);
  EXPECT_EQ(ending.count(), 1u);
  EXPECT_EQ(c.g_fpu_cw, 0x007Fu);
}

TEST_F(ThreadsTest, TlsAreaSetup) {
  constexpr uint32_t kObject = 0x00160000;
  constexpr uint32_t kTop = 0x00170000;
  struct Case {
    uint32_t object, top, size, result;
  } cases[] = {
      {kObject, kTop, 6, 0},       {kObject, kTop, 0x10004, 0}, {kObject, kTop, 0, 0},
      {0, kTop, 0x100, 0},         {kObject, 0, 0x100, 0},      {kObject, kTop, 0x100, kTop},
      {kObject, kTop, 0x104, kTop - 0x110 + 0x104},  // the start is rounded down
  };
  for (const Case& k : cases) {
    std::memset(guest_ptr(kTop - 0x200), 0xCC, 0x200);
    st32(kThreadBlock + 4, 0);
    st32(kObject + 0x28, 0);
    EXPECT_EQ(guest_thread_tls_setup(k.object, k.top, k.size), k.result) << k.size;
    if (k.result == 0) {
      EXPECT_EQ(ld32(kThreadBlock + 4), 0u);
      continue;
    }
    const uint32_t start = (k.top - k.size) & ~15u;
    EXPECT_EQ(ld32(kObject + 0x28), start);
    EXPECT_EQ(ld32(kThreadBlock + 4), start + k.size);
    EXPECT_EQ(ld8(start - 1), 0xCCu);
    for (uint32_t a = start; a < k.top; ++a) ASSERT_EQ(ld8(a), 0u);
  }
  // The largest area there is, 64 KB (above the object, which it would otherwise cover).
  constexpr uint32_t kHighTop = 0x00190000;
  st32(kThreadBlock + 4, 0);
  EXPECT_EQ(guest_thread_tls_setup(kObject, kHighTop, 0x10000), kHighTop);
  EXPECT_EQ(ld32(kObject + 0x28), kHighTop - 0x10000);
  EXPECT_EQ(ld32(kThreadBlock + 4), kHighTop);
}

TEST_F(ThreadsTest, DelayIntervals) {
  struct Case {
    bool null;
    int64_t interval;
    uint32_t status;
    int min_ms;
  } cases[] = {
      {true, 0, STATUS_INVALID_PARAMETER, 0},
      {false, 0, STATUS_SUCCESS, 0},
      {false, -5000, STATUS_SUCCESS, 1},  // half a millisecond sleeps one
      {false, -30000, STATUS_SUCCESS, 3},
      {false, 1, STATUS_SUCCESS, 0},  // absolute, long past
      {false, INT64_MIN, STATUS_SUCCESS, 0},
  };
  for (const Case& k : cases) {
    if (k.interval == INT64_MIN) continue;  // would sleep for weeks; only the arithmetic matters
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(thread_delay(0, k.null ? nullptr : &k.interval), k.status) << k.interval;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - t0)
                        .count();
    EXPECT_GE(ms, k.min_ms) << k.interval;
    // Far below what a mistaken unit would give (100 ns units read as ms: 30 s for -30000),
    // and far above any stall of a loaded machine.
    EXPECT_LT(ms, 10000) << k.interval;
  }
  // Through the export: the interval pointer is its third argument.
  guest_store<int64_t>(kTime, -20000);
  EXPECT_EQ(call(bridge_KeDelayExecutionThread, {1, 0, kTime}), STATUS_SUCCESS);
  EXPECT_EQ(call(bridge_KeDelayExecutionThread, {1, 0, 0}), STATUS_INVALID_PARAMETER);
}

TEST_F(ThreadsTest, ApcRunsWithItsArgumentsAndRegistersSaved) {
  auto& apc = fake(kRoutine, "apc").pops(12).returns(0x99);
  c.g_eax = 0xA1;
  c.g_ecx = 0xC1;
  c.g_ebx = 0xB1;
  const uint32_t esp = c.g_esp;
  apc_run_guest(apc.address(), 0x1000, 0x2000);
  ASSERT_EQ(apc.count(), 1u);
  EXPECT_EQ(apc.call(0).ret, 0u);
  EXPECT_EQ(apc.call(0).args[0], 0x1000u);
  EXPECT_EQ(apc.call(0).args[1], 0x2000u);
  EXPECT_EQ(apc.call(0).args[2], 0u);
  EXPECT_EQ(c.g_eax, 0xA1u);
  EXPECT_EQ(c.g_ecx, 0xC1u);
  EXPECT_EQ(c.g_esp, esp);
  testing::internal::CaptureStderr();
  apc_run_guest(kUnknown, 1, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] file I/O APC 0x00012345 unresolved (kernel ordinal 0)\n");
}

TEST_F(ThreadsTest, ThreadObjectsComeFromThePoolFilledIn) {
  const uint32_t a = guest_thread_object_alloc();
  const uint32_t b = guest_thread_object_alloc();
  EXPECT_EQ(a, 0x80001000u);  // the first page of the window after the reserved page 0
  EXPECT_EQ(b, a + 512);
  EXPECT_EQ(ld8(a), 6u);
  EXPECT_EQ(ld8(a + 2), 128u);
  EXPECT_EQ(ld32(a + 4), 0u);
  EXPECT_EQ(ld32(a + 8), a + 8);
  EXPECT_EQ(ld32(a + 12), a + 8);
  EXPECT_EQ(ld32(a + 0x120), 0x103u);
  EXPECT_EQ(guest_thread_object_refs(a), 1u);
  // A freed object is reused, cleared.
  st32(a + 0x40, 0xFFFFFFFF);
  guest_thread_object_end(a, 7);
  EXPECT_EQ(ld32(a + 4), 1u);
  EXPECT_EQ(ld32(a + 0x120), 7u);
  EXPECT_EQ(guest_thread_object_refs(a), 0u);
  EXPECT_EQ(guest_thread_object_alloc(), a);
  EXPECT_EQ(ld32(a + 0x40), 0u);
  EXPECT_EQ(ld32(a + 0x120), 0x103u);
}

TEST_F(ThreadsTest, PoolHoldsAtMost256Objects) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 256; ++i) seen.insert(guest_thread_object_alloc());
  EXPECT_EQ(seen.size(), 256u);
  EXPECT_EQ(seen.count(0), 0u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(guest_thread_object_alloc(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  [KERNEL] no guest thread object (pool of 256 full)\n");
}

TEST_F(ThreadsTest, ObjectReturnsToThePoolOnlyAfterThreadEndAndHandleClose) {
  const uint32_t object = guest_thread_object_alloc();  // the running thread's reference
  const uint32_t handle = new_event_handle(false, false);
  guest_thread_object_bind_handle(handle, object);
  EXPECT_EQ(guest_thread_object_for_handle(handle), object);
  EXPECT_EQ(guest_thread_object_refs(object), 2u);
  guest_thread_object_end(object, 0);
  EXPECT_EQ(guest_thread_object_refs(object), 1u);
  EXPECT_NE(guest_thread_object_alloc(), object);
  // NtClose drops the binding through the handle table's hook.
  EXPECT_EQ(call(bridge_NtClose, {handle}), STATUS_SUCCESS);
  EXPECT_EQ(guest_thread_object_for_handle(handle), 0u);
  EXPECT_EQ(guest_thread_object_refs(object), 0u);
  // Invalid handles bind nothing.
  for (uint32_t bad : {0u, 0x48000000u, 0x48004000u, 0xBEEF0001u}) {
    guest_thread_object_bind_handle(bad, object);
    EXPECT_EQ(guest_thread_object_for_handle(bad), 0u) << std::hex << bad;
  }
}

// Only handles the table handed out reach a host thread; everything else is refused first.
TEST_F(ThreadsTest, SuspendAndResumeRefuseValuesThatAreNotOurHandles) {
  const uint32_t values[] = {0x12345678u, 0xBEEF0001u, 0xBEEF0002u, 0xFFFFFFFEu, 0xFFFFFFFFu,
                             0x48000005u /* free entry */, 0x48004000u};
  for (uint32_t v : values) {
    EXPECT_EQ(call(bridge_NtSuspendThread, {v, kOut}), STATUS_INVALID_HANDLE) << std::hex << v;
    EXPECT_EQ(call(bridge_NtResumeThread, {v, kOut}), STATUS_INVALID_HANDLE) << std::hex << v;
    EXPECT_EQ(call(bridge_KeSuspendThread, {v}), 0xFFFFFFFFu) << std::hex << v;
    EXPECT_EQ(call(bridge_KeResumeThread, {v}), 0xFFFFFFFFu) << std::hex << v;
  }
  EXPECT_EQ(call(bridge_KeSuspendThread, {0}), 0u);
  EXPECT_EQ(call(bridge_KeResumeThread, {0}), 0u);
}

TEST_F(ThreadsTest, RecordExportsClearTheirRecords) {
  std::memset(guest_ptr(kOut), 0xAB, 0x100);
  EXPECT_EQ(call(bridge_KeInitializeApc, {kOut, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(ld32(kOut + 20), 0u);
  EXPECT_EQ(ld8(kOut + 24), 0xABu);
  EXPECT_EQ(call(bridge_PsQueryStatistics, {kOut}), 0u);
  EXPECT_EQ(ld32(kOut + 124), 0u);
  EXPECT_EQ(ld8(kOut + 128), 0xABu);
  EXPECT_EQ(call(bridge_KeInitializeApc, {0, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(call(bridge_PsQueryStatistics, {0}), 0u);
  EXPECT_EQ(call(bridge_KeInsertQueueApc, {kOut, 0, 0, 0}), 1u);
  EXPECT_EQ(call(bridge_NtQueueApcThread, {1, 2, 3, 4, 5}), 0u);
  EXPECT_EQ(call(bridge_NtYieldExecution, {}), 0u);
}

TEST_F(ThreadsTest, BridgeTableHoldsTheTwentyEightOrdinalsOnce) {
  std::set<uint32_t> ordinals;
  for (const KernelBridgeEntry& e : kernel_bridges_threads()) {
    EXPECT_NE(e.bridge, nullptr);
    ordinals.insert(e.ordinal);
  }
  EXPECT_EQ(ordinals.size(), 28u);
  EXPECT_EQ(kernel_bridges_threads().size(), 28u);
}

// --- workers on host threads -------------------------------------------------------------------

std::atomic<int> s_worker_runs{0};
std::atomic<uint32_t> s_worker_esp{0};
std::atomic<uint32_t> s_worker_fs{0};
std::atomic<uint32_t> s_worker_args{0};

void worker_body() {
  GuestContext& g = guest_ctx();
  s_worker_esp = g.g_esp;
  s_worker_fs = g.g_fs_base;
  s_worker_args = g.arg(0) + g.arg(1);
  g.g_eax = 0x55;
  s_worker_runs++;
  g.ret(8);
}

void terminating_worker_body() {
  GuestContext& g = guest_ctx();
  s_worker_runs++;
  g.push(0xE0E0);
  bridge_PsTerminateSystemThread();
  s_worker_runs += 100;  // never reached
}

TEST_F(ThreadsTest, WorkerRunsOnItsOwnStackAndSignalsItsObjectAtTheEnd) {
  run_main_thread();
  map(kRoutine, worker_body);
  map(kRoutine + 0x10, terminating_worker_body);
  s_worker_runs = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create(true, kRoutine, 3, 4), STATUS_SUCCESS);
  const uint32_t handle = ld32(kHandleVar);
  EXPECT_TRUE(guest_handle_valid(handle)) << std::hex << handle;
  const uint32_t object = guest_thread_object_for_handle(handle);
  ASSERT_NE(object, 0u);
  EXPECT_TRUE(ended(object));
  EXPECT_EQ(signalled(object), 1u);
  EXPECT_EQ(ld32(object + 0x120), 0u);
  EXPECT_EQ(s_worker_runs.load(), 1);
  EXPECT_EQ(s_worker_args.load(), 7u);
  // The worker stack: 512 KB from the heap, ESP 16 bytes below its top; the stack went back.
  EXPECT_EQ((s_worker_esp.load() + 12 + 0x10) % 0x1000, 0u);  // below the three pushed words
  EXPECT_GE(s_worker_esp.load(), kHeapStart);
  EXPECT_EQ(guest_thread_object_refs(object), 1u);  // the handle's binding only
  // The image has no TLS, and the worker still runs on a thread block of its own, its exception
  // chain ended, not on the main thread's.
  EXPECT_NE(s_worker_fs.load(), kThreadBlock);
  EXPECT_GE(s_worker_fs.load(), kHeapStart);
  EXPECT_EQ(ld32(s_worker_fs.load()), 0xFFFFFFFFu);

  EXPECT_EQ(create(false, kRoutine + 0x10), STATUS_SUCCESS);
  const uint32_t object2 = guest_thread_object_for_handle(ld32(kHandleVar));
  ASSERT_NE(object2, 0u);
  EXPECT_TRUE(ended(object2));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ld32(object2 + 0x120), 0xE0E0u);
  EXPECT_EQ(s_worker_runs.load(), 2);
  EXPECT_NE(err.find("PsTerminateSystemThread: status=0x0000E0E0 (worker)"), std::string::npos);
  EXPECT_NE(err.find("spawned worker 0x00012000 (ctx=0x00000003"), std::string::npos);
  EXPECT_EQ(err.find("has no TIB of its own"), std::string::npos) << err;
  // All eight stacks are free again (the worker gives its stack back just before it ends).
  EXPECT_TRUE(wait_until([](std::string& seen) {
    uint32_t got[8];
    int n = 0;
    for (; n < 8; ++n) {
      got[n] = worker_stack_alloc();
      if (got[n] == 0) break;
    }
    for (int k = 0; k < n; ++k) worker_stack_free(got[k]);
    seen = std::to_string(n) + " of the 8 worker stacks free";
    return n == 8;
  }));
}

// Bytes of the guest heap's live blocks.
uint64_t live_heap_bytes() {
  std::vector<HeapBlock> records(kHeapMaxRecords);
  const uint32_t n = guest_heap_records(records.data(), kHeapMaxRecords);
  uint64_t live = 0;
  for (uint32_t i = 0; i < n && i < kHeapMaxRecords; ++i) {
    if (records[i].free == 0) live += records[i].size;
  }
  return live;
}

// A worker that ends leaves nothing of itself in the guest heap: its stack and its own thread
// block (with and without the image's TLS) go back before its object is signalled.
TEST_F(ThreadsTest, WorkersThatEndLeaveTheGuestHeapAsTheyFoundIt) {
  map(kRoutine, worker_body);
  for (const uint32_t tls : {0u, 0x20u}) {
    SCOPED_TRACE(tls);
    guest_alloc_configure(GuestAllocLayout{kHeapStart, kRamSize, kThreadBlock, 0x00700000, tls,
                                           0x10000, 0x300000});
    threads_reset_for_test();
    run_main_thread();
    const uint64_t before = live_heap_bytes();
    s_worker_runs = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 32; ++i) {
      ASSERT_EQ(create(true, kRoutine, 3, 4, tls), STATUS_SUCCESS);
      const uint32_t object = guest_thread_object_for_handle(ld32(kHandleVar));
      ASSERT_NE(object, 0u);
      ASSERT_TRUE(ended(object));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s_worker_runs.load(), 32);
    EXPECT_EQ(err.find("runs inline"), std::string::npos) << err;
    EXPECT_EQ(err.find("has no TIB of its own"), std::string::npos) << err;
    EXPECT_EQ(live_heap_bytes(), before);
  }
}

// A start routine that is an unplaced function, by its synthetic address, runs as the main
// thread, as an inline worker and as a worker of its own.
TEST_F(ThreadsTest, UnplacedStartRoutinesRunOnEveryKindOfThread) {
  auto& main = fake_unplaced("Threads_TestUnplacedMain").pops(8);
  auto& inline_worker = fake_unplaced("Threads_TestUnplacedInline").pops(8);
  EXPECT_EQ(create(true, unplaced_guest_address("Threads_TestUnplacedMain"), 0xAAAA, 0xBBBB),
            STATUS_SUCCESS);
  ASSERT_EQ(main.count(), 1u);
  EXPECT_EQ(main.call(0).args[0], 0xAAAAu);
  EXPECT_EQ(main.call(0).args[1], 0xBBBBu);

  kernel_test_setenv("RECOMP_WORKERS", "inline");
  EXPECT_EQ(create(false, unplaced_guest_address("Threads_TestUnplacedInline")), STATUS_SUCCESS);
  EXPECT_EQ(inline_worker.count(), 1u);
  kernel_test_setenv("RECOMP_WORKERS", nullptr);

  // A worker of its own runs a host function of the test's own table (the fakes record on the
  // test's thread only).
  const UnplacedEntry table[] = {{"Threads_TestUnplacedWorker", worker_body}};
  dispatch_set_unplaced(table, 1);
  s_worker_runs = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(create(true, unplaced_guest_address("Threads_TestUnplacedWorker"), 3, 4),
            STATUS_SUCCESS);
  const uint32_t object = guest_thread_object_for_handle(ld32(kHandleVar));
  ASSERT_NE(object, 0u);
  EXPECT_TRUE(ended(object));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s_worker_runs.load(), 1);
  EXPECT_EQ(s_worker_args.load(), 7u);
}

TEST_F(ThreadsTest, ApcRoutineMayBeAnUnplacedFunction) {
  auto& apc = fake_unplaced("Threads_TestUnplacedApc").pops(12);
  apc_run_guest(unplaced_guest_address("Threads_TestUnplacedApc"), 0x1000, 0x2000);
  ASSERT_EQ(apc.count(), 1u);
  EXPECT_EQ(apc.call(0).args[0], 0x1000u);
  EXPECT_EQ(apc.call(0).args[1], 0x2000u);
}

}  // namespace
