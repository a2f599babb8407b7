/*
 * Lets one guest thread at a time run guest code, through a process-wide lock whose waiters are
 * served in ticket order. A thread queues for it at its start, gives it up in
 * cpu_lock_after_kernel_call and takes it back in cpu_lock_at_kernel_call. A partial release keeps
 * the thread's turn open, so taking the lock back without waiting continues the same turn, while a
 * full release ends the turn and reserves the lock for the next waiter. Nobody is interrupted:
 * waiters only set a preempt request, which the holder reads at its next release point. The
 * statistics are atomics that cpu_lock_report prints and clears.
 */
#include "runtime/core/cpu_lock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/core/env_switches.h"

#if !defined(_WIN32)
#include <sys/syscall.h>
#include <unistd.h>
#endif

// The host's id of the calling thread (for the trace lines).
unsigned long cpu_lock_thread_id();

#if !defined(_WIN32)
unsigned long cpu_lock_thread_id() { return static_cast<unsigned long>(syscall(SYS_gettid)); }
#endif

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kDefaultQuantumMs = 4;
// Waiters look again after this time even if nobody wakes them, which they rely on because some
// partial releases do not notify.
constexpr auto kWaitSlice = std::chrono::milliseconds(2);
constexpr int kTraceLinesFree = 50;  // after these, at most one trace line per second

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Process-wide state. The fields below the mutex change under it only; the preempt request and
// the statistics are atomics.
struct LockState {
  std::once_flag init_once;
  bool enabled = false;
  int64_t quantum_ns = kDefaultQuantumMs * kNsPerMs;
  int64_t trace_ns = 0;

  std::mutex mutex;
  std::condition_variable cv;
  bool free = true;
  std::atomic<int> waiters{0};  // written under the mutex, read without it by the hooks
  // A waiter takes next_ticket and may run when serving reaches it. The two are equal when nobody
  // waits, and their difference is the number of waiters.
  uint64_t next_ticket = 0;
  uint64_t serving = 0;
  // Set by a full release that found waiters and cleared by the waiter that takes over. While it
  // is set, no newcomer can take the lock, not even an eager one.
  bool handoff = false;
  unsigned long holder = 0;
  // Set by waiters, and apart from a reset cleared only by a full release, so it outlasts partial
  // releases until the holder really hands over.
  std::atomic<int> preempt{0};

  std::atomic<int64_t> turns{0};
  std::atomic<int64_t> preempts{0};
  std::atomic<int64_t> kernel_calls{0};
  // Counts the returns that had to wait after a partial release.
  std::atomic<int64_t> switches{0};
  std::atomic<int64_t> waits{0};
  // Longest turn packed as (µs << 24) | (reason << 16) | value, so one compare-and-swap keeps
  // the length and its cause together.
  std::atomic<uint64_t> longest_turn{0};
  std::atomic<int64_t> longest_wait_us{0};
  std::atomic<int> trace_lines{0};
  std::atomic<int64_t> last_trace_ns{0};

  // Optional query; while it returns non-zero, neither a preempt request nor a used-up quantum
  // makes the holder hand over.
  std::atomic<int (*)()> raised{nullptr};
};

LockState& state() {
  static LockState* s = new LockState;  // never destroyed: threads may use it during exit
  return *s;
}

// Per-thread part.
struct ThreadLockState {
  bool holds = false;
  bool guest_thread = false;
  // Stays true across a partial release, when the thread does not hold the lock but may still
  // continue its turn.
  bool open_turn = false;
  int64_t turn_start_ns = 0;
  // Notes of the last partial release. If the thread then has to wait to get back in, its turn is
  // closed as of that moment and with that cause.
  int release_reason = 0;
  uint32_t release_value = 0;
  int64_t release_ns = 0;
};

thread_local ThreadLockState t_lock;

void read_settings(LockState& s) {
  s.enabled = env_flag(EnvSwitch::kGuestLock);
  // Both switches are bounded to the milliseconds whose nanoseconds fit (kEnvMsInNsMax), so the
  // products below stay in range.
  const int64_t quantum_ms = env_int(EnvSwitch::kGuestQuantum);
  s.quantum_ns = quantum_ms * kNsPerMs;
  s.trace_ns = static_cast<int64_t>(env_real(EnvSwitch::kGuestCpuTrace) * kNsPerMs);
  // Zero means no trace, so a negative setting turns it off.
  if (s.trace_ns < 0) s.trace_ns = 0;
  if (s.enabled) {
    std::fprintf(stderr,
                 "  [KERNEL] guest CPU lock on: one guest thread runs guest code at a time, %llu "
                 "ms quantum\n",
                 static_cast<unsigned long long>(quantum_ms));
    std::fflush(stderr);
  }
}

LockState& lock_state() {
  LockState& s = state();
  std::call_once(s.init_once, read_settings, s);
  return s;
}

void reason_text(int reason, uint32_t value, char* out, size_t size) {
  switch (reason) {
    case kCpuReleaseKernelCall:
      std::snprintf(out, size, "ordinal %u", value);
      break;
    case kCpuReleaseCallbackEnd:
      std::snprintf(out, size, "callback end");
      break;
    case kCpuReleaseThreadEnd:
      std::snprintf(out, size, "thread end");
      break;
    default:
      std::snprintf(out, size, "?");
      break;
  }
}

void note_max(std::atomic<int64_t>& slot, int64_t v) {
  int64_t cur = slot.load(std::memory_order_relaxed);
  // A failed exchange reloads cur, so the loop also ends when another thread has stored a larger
  // value.
  while (v > cur && !slot.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

void close_turn(LockState& s, int64_t end_ns, int reason, uint32_t value) {
  ThreadLockState& t = t_lock;
  t.open_turn = false;
  s.turns.fetch_add(1, std::memory_order_relaxed);
  int64_t len_ns = end_ns - t.turn_start_ns;
  if (len_ns < 0) len_ns = 0;
  const uint64_t us = static_cast<uint64_t>(len_ns / 1000);
  // A turn of 5 ms ended by ordinal 99 is packed as (5000 << 24) | (reason << 16) | 99. Reason and
  // value are masked so that they cannot spill into the length.
  const uint64_t packed =
      (us << 24) | (static_cast<uint64_t>(reason & 0xFF) << 16) | (value & 0xFFFFu);
  uint64_t cur = s.longest_turn.load(std::memory_order_relaxed);
  // Only the lengths are compared, so among equal turns the first keeps its cause.
  while ((packed >> 24) > (cur >> 24) &&
         !s.longest_turn.compare_exchange_weak(cur, packed, std::memory_order_relaxed)) {
  }
  if (s.trace_ns > 0 && len_ns >= s.trace_ns) {
    const int lines = s.trace_lines.fetch_add(1, std::memory_order_relaxed);
    bool print = lines < kTraceLinesFree;
    if (!print) {
      const int64_t now = now_ns();
      int64_t last = s.last_trace_ns.load(std::memory_order_relaxed);
      // The exchange lets only one of several threads print when the second is over; the others
      // find the time already changed.
      print = now - last >= 1000 * kNsPerMs &&
              s.last_trace_ns.compare_exchange_strong(last, now, std::memory_order_relaxed);
    } else {
      s.last_trace_ns.store(now_ns(), std::memory_order_relaxed);
    }
    if (print) {
      char text[32];
      reason_text(reason, value, text, sizeof text);
      std::fprintf(stderr, "  [GUEST] cpu held %.2f ms by tid %lu, released at %s\n",
                   static_cast<double>(len_ns) / kNsPerMs, cpu_lock_thread_id(), text);
      std::fflush(stderr);
    }
  }
}

void request_preempt(LockState& s) {
  // Only the change from 0 to 1 is counted, so repeated requests against one holder count as one.
  if (s.preempt.exchange(1) == 0) s.preempts.fetch_add(1, std::memory_order_relaxed);
}

void acquire(LockState& s, bool eager) {
  ThreadLockState& t = t_lock;
  bool waited = false;
  int64_t wait_start = 0;
  {
    std::unique_lock<std::mutex> guard(s.mutex);
    // An eager caller may pass the waiters when the lock is free and not reserved; any other
    // caller joins the queue behind them. This lets a thread back from a short kernel call go on
    // with its turn.
    if (s.free && !s.handoff && (eager || s.waiters.load(std::memory_order_relaxed) == 0)) {
      // Taken at once.
    } else {
      waited = true;
      const uint64_t ticket = s.next_ticket++;
      s.waiters.fetch_add(1, std::memory_order_relaxed);
      wait_start = now_ns();
      // An eager caller asks for the lock at once; the others first let the holder have its
      // quantum.
      if (eager && !s.free) request_preempt(s);
      for (;;) {
        // Every waiter may wake, but only the one whose ticket is being served goes on.
        if (s.free && s.serving == ticket) {
          s.serving++;
          s.waiters.fetch_sub(1, std::memory_order_relaxed);
          s.handoff = false;
          break;
        }
        s.cv.wait_for(guard, kWaitSlice);
        // Asked again after each slice, because a full release to an earlier ticket clears the
        // request. A waiter whose own turn has come does not ask, as it would only preempt itself.
        if (s.preempt.load() == 0 && (!s.free || s.serving != ticket) &&
            (eager || now_ns() - wait_start >= s.quantum_ns)) {
          request_preempt(s);
        }
      }
    }
    s.free = false;
    s.holder = cpu_lock_thread_id();
  }
  t.holds = true;
  const int64_t now = now_ns();
  if (waited) {
    s.waits.fetch_add(1, std::memory_order_relaxed);
    note_max(s.longest_wait_us, (now - wait_start) / 1000);
    // The open turn really ended at the partial release, so it is closed with the time and cause
    // noted there, and the wait is not counted as time held.
    if (t.open_turn) {
      s.switches.fetch_add(1, std::memory_order_relaxed);
      close_turn(s, t.release_ns, t.release_reason, t.release_value);
    }
    t.open_turn = true;
    t.turn_start_ns = now;
  } else if (!t.open_turn) {
    t.open_turn = true;
    t.turn_start_ns = now;
  }
}

void full_release(LockState& s, int reason, uint32_t value) {
  ThreadLockState& t = t_lock;
  t.holds = false;
  // The turn is closed before the lock is freed and outside the mutex, so a trace line is not
  // printed with the mutex held.
  if (t.open_turn) close_turn(s, now_ns(), reason, value);
  std::lock_guard<std::mutex> guard(s.mutex);
  s.preempt.store(0);
  s.free = true;
  s.holder = 0;
  // The lock is reserved only if someone waits; with no waiter nobody would clear the flag, and
  // later callers would queue. The count is exact here because it changes under the mutex.
  if (s.waiters.load(std::memory_order_relaxed) > 0) {
    s.handoff = true;
    s.cv.notify_all();
  }
}

void partial_release(LockState& s, int reason, uint32_t value, bool wake) {
  ThreadLockState& t = t_lock;
  t.holds = false;
  s.kernel_calls.fetch_add(1, std::memory_order_relaxed);
  // Noted before the lock is freed, for acquire to use if the turn turns out to have ended here.
  t.release_ns = now_ns();
  t.release_reason = reason;
  t.release_value = value;
  std::lock_guard<std::mutex> guard(s.mutex);
  s.free = true;
  s.holder = 0;
  // Without a wake the lock is still free, but waiters notice only when their slice ends, which
  // gives this thread time to come back first.
  if (wake && s.waiters.load(std::memory_order_relaxed) > 0) s.cv.notify_all();
}

// Kernel calls that may block: the waiters are woken so that one of them runs meanwhile.
bool ordinal_may_block(uint32_t ordinal) {
  // The list decides only whether waiters are woken at once. Any other call frees the lock as
  // well, and waiters find it free at their next look.
  switch (ordinal) {
    case 99:   // KeDelayExecutionThread
    case 158:  // KeWaitForMultipleObjects
    case 159:  // KeWaitForSingleObject
    case 190:  // NtCreateFile
    case 196:  // NtDeviceIoControlFile
    case 198:  // NtFlushBuffersFile
    case 200:  // NtFsControlFile
    case 202:  // NtOpenFile
    case 207:  // NtQueryDirectoryFile
    case 219:  // NtReadFile
    case 220:  // NtReadFileScatter
    case 223:  // NtRemoveIoCompletion
    case 230:  // NtSignalAndWaitForSingleObjectEx
    case 231:  // NtSuspendThread
    case 233:  // NtWaitForSingleObject
    case 234:  // NtWaitForSingleObjectEx
    case 235:  // NtWaitForMultipleObjectsEx
    case 236:  // NtWriteFile
    case 237:  // NtWriteFileGather
      return true;
    default:
      return false;
  }
}

constexpr uint32_t kOrdinalYield = 238;      // NtYieldExecution
constexpr uint32_t kOrdinalTerminate = 258;  // PsTerminateSystemThread

}  // namespace

void cpu_lock_thread_start() {
  LockState& s = lock_state();
  t_lock.guest_thread = true;
  // Not eager, so a new thread goes behind those already waiting.
  if (s.enabled && !t_lock.holds) acquire(s, false);
}

void cpu_lock_thread_end() {
  LockState& s = lock_state();
  if (t_lock.holds) full_release(s, kCpuReleaseThreadEnd, 0);
  t_lock.guest_thread = false;
}

int cpu_lock_after_kernel_call(int reason, uint32_t ordinal) {
  LockState& s = lock_state();
  if (!s.enabled || !t_lock.holds) return 0;
  // The thread will not come back for the lock, so its turn is closed here and not left open.
  if (ordinal == kOrdinalTerminate) {
    full_release(s, kCpuReleaseThreadEnd, 0);
    return 1;
  }
  // A yield hands over whatever the raised query says, and even if nobody waits.
  bool hand_over = ordinal == kOrdinalYield;
  if (!hand_over && s.waiters.load(std::memory_order_relaxed) > 0) {
    int (*raised)() = s.raised.load(std::memory_order_relaxed);
    const bool is_raised = raised != nullptr && raised() != 0;
    // With the default quantum, a turn open for 4 ms or more is handed over even if no request was
    // made. The time includes earlier kernel calls within the same turn.
    hand_over = !is_raised && (s.preempt.load() != 0 ||
                               (t_lock.open_turn && now_ns() - t_lock.turn_start_ns >= s.quantum_ns));
  }
  if (hand_over) {
    full_release(s, reason, ordinal);
  } else {
    partial_release(s, reason, ordinal, ordinal_may_block(ordinal));
  }
  return 1;
}

void cpu_lock_at_kernel_call() {
  LockState& s = lock_state();
  if (s.enabled && !t_lock.holds) acquire(s, true);
}

int cpu_lock_enter_guest_call() {
  LockState& s = lock_state();
  // Returns 0 when the thread already holds the lock, so that a nested call does not release it
  // for the outer one.
  if (!s.enabled || !t_lock.guest_thread || t_lock.holds) return 0;
  acquire(s, true);
  return 1;
}

void cpu_lock_leave_guest_call(int taken) {
  LockState& s = lock_state();
  // Takes the result of cpu_lock_enter_guest_call. The turn stays open and nobody is woken, so the
  // thread can soon continue it.
  if (taken != 0 && t_lock.holds) partial_release(s, kCpuReleaseCallbackEnd, 0, false);
}

void cpu_lock_release_for_wait() {
  LockState& s = lock_state();
  if (!s.enabled || t_lock.holds || !t_lock.guest_thread) return;
  // A quick way out without the mutex when there is nobody to wake.
  if (s.waiters.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> guard(s.mutex);
  // Makes up for a partial release that woke nobody: the lock is already free, and a waiter can
  // take it now without sitting out its slice.
  if (s.free) s.cv.notify_all();
}

CpuLockStats cpu_lock_stats() {
  LockState& s = lock_state();
  const uint64_t longest = s.longest_turn.load();
  CpuLockStats out{};
  out.turns = s.turns.load();
  out.preempts = s.preempts.load();
  out.kernel_calls = s.kernel_calls.load();
  out.switches = s.switches.load();
  out.waits = s.waits.load();
  // The length is kept in microseconds above bit 24; 5000 there reads as 5.0 ms.
  out.longest_turn_ms = static_cast<double>(longest >> 24) / 1000.0;
  out.longest_turn_reason = static_cast<int>((longest >> 16) & 0xFF);
  out.longest_turn_value = static_cast<uint32_t>(longest & 0xFFFF);
  out.longest_wait_ms = static_cast<double>(s.longest_wait_us.load()) / 1000.0;
  return out;
}

void cpu_lock_report() {
  LockState& s = lock_state();
  if (!s.enabled) return;
  // Each figure is read and cleared in one step, so a report covers the time since the last one
  // and no event between the two is lost.
  const int64_t turns = s.turns.exchange(0);
  const int64_t preempts = s.preempts.exchange(0);
  const int64_t calls = s.kernel_calls.exchange(0);
  const int64_t switches = s.switches.exchange(0);
  const int64_t waits = s.waits.exchange(0);
  const uint64_t longest = s.longest_turn.exchange(0);
  const int64_t longest_wait = s.longest_wait_us.exchange(0);
  if (turns == 0 && calls == 0) return;
  char text[32];
  reason_text(static_cast<int>((longest >> 16) & 0xFF), static_cast<uint32_t>(longest & 0xFFFF),
              text, sizeof text);
  std::fprintf(stderr,
               "  [GUEST] cpu: turns %ld (preempts %ld), kernel calls %ld of which switched %ld, "
               "waits %ld; longest turn %.2f ms (%s), longest wait %.2f ms\n",
               static_cast<long>(turns), static_cast<long>(preempts), static_cast<long>(calls),
               static_cast<long>(switches), static_cast<long>(waits),
               static_cast<double>(longest >> 24) / 1000.0, text,
               static_cast<double>(longest_wait) / 1000.0);
  std::fflush(stderr);
}

bool cpu_lock_enabled() { return lock_state().enabled; }
bool cpu_lock_held() { return t_lock.holds; }
bool cpu_lock_is_guest_thread() { return t_lock.guest_thread; }

// Uses state() and not lock_state(), so setting the query does not make the switches be read.
void cpu_lock_set_raised_query(int (*raised)()) { state().raised.store(raised); }

int cpu_lock_waiters() { return lock_state().waiters.load(std::memory_order_relaxed); }

void cpu_lock_reset() {
  LockState& s = state();
  // Uses up the once flag with an empty function, so that a later lock_state() does not read the
  // settings a second time; they are read below.
  std::call_once(s.init_once, [] {});
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.free = true;
    s.waiters.store(0);
    s.next_ticket = 0;
    s.serving = 0;
    s.handoff = false;
    s.holder = 0;
    s.preempt.store(0);
  }
  s.turns = 0;
  s.preempts = 0;
  s.kernel_calls = 0;
  s.switches = 0;
  s.waits = 0;
  s.longest_turn = 0;
  s.longest_wait_us = 0;
  s.trace_lines = 0;
  s.last_trace_ns = 0;
  // Only the calling thread's part can be reset here; other threads keep theirs, so none of them
  // should be holding or waiting for the lock.
  t_lock = ThreadLockState{};
  read_settings(s);
}
