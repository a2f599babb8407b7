// The guest CPU lock: one guest thread runs guest code at a time, as on the console's single
// processor.
//
// Every guest thread runs on a host thread of its own, so guest threads normally run in parallel.
// With RECOMP_GUEST_LOCK=1 only the thread that holds this lock runs guest code. A thread gives it
// up around kernel calls (for every call that can block, and to hand over when its quantum is used
// up or a waiter asked for it), when a guest routine that the runtime called ends, and when the
// thread ends; it takes it back before it runs guest code again. Waiters are served in ticket
// order. Off by default: every hook then returns at once.
//
// Settings (read once, on the first use of any hook):
//   RECOMP_GUEST_LOCK       "1..." turns the lock on
//   RECOMP_GUEST_QUANTUM    turn length in ms before a kernel call hands over (default 4; negative
//                           gives 4)
//   RECOMP_GUEST_CPU_TRACE  prints every turn at least this many ms long (set but empty: 1 ms)
#pragma once

#include <cstdint>

// Why a thread gave the lock up (the reports print the text).
inline constexpr int kCpuReleaseKernelCall = 0;  // "ordinal %u"
inline constexpr int kCpuReleaseCallbackEnd = 1;  // "callback end"
inline constexpr int kCpuReleaseThreadEnd = 3;  // "thread end"

// A new guest thread (a worker at its start, the boot thread at the thunk installation): marks the
// thread a guest thread and, when the lock is on, waits for it.
void cpu_lock_thread_start();
// A guest thread at its end: gives the lock up for good and clears the guest-thread mark.
void cpu_lock_thread_end();
// Before a kernel call's bridge (reason 0 and the call's ordinal): hands the lock on for the call
// (fully for yields, thread ends, a used-up quantum or a waiter's request; partly otherwise,
// waking the waiters for calls that may block). Answers 1 when the thread held the lock, else 0.
int cpu_lock_after_kernel_call(int reason, uint32_t ordinal);
// After the bridge, when the hook above answered 1: takes the lock back when not held.
void cpu_lock_at_kernel_call();
// Around a guest routine that runtime code calls: enter takes the lock on a guest thread that
// does not hold it and answers whether it did; leave gets that answer and gives the lock up again.
int cpu_lock_enter_guest_call();
void cpu_lock_leave_guest_call(int taken);
// A guest thread about to block in a host wait without the lock: wakes the waiters when the lock
// is free, so nobody sleeps out a full slice behind it.
void cpu_lock_release_for_wait();
// Prints and resets the statistics (only with the lock on, and only when anything happened).
void cpu_lock_report();

// The lock is on.
bool cpu_lock_enabled();
// The calling thread holds the lock.
bool cpu_lock_held();
// The calling thread carries the guest-thread mark of the lock.
bool cpu_lock_is_guest_thread();

// The IRQL code registers the question "is the calling thread raised (raised, running deferred
// work or above IRQL 1)?"; a raised thread does not hand the lock over at its kernel calls. Null
// (the default) means never raised.
void cpu_lock_set_raised_query(int (*raised)());

// Statistics since the last report or reset.
struct CpuLockStats {
  int64_t turns;
  int64_t preempts;
  int64_t kernel_calls;
  int64_t switches;
  int64_t waits;
  double longest_turn_ms;
  int longest_turn_reason;
  uint32_t longest_turn_value;
  double longest_wait_ms;
};
CpuLockStats cpu_lock_stats();

// For tests: the number of threads waiting for the lock.
int cpu_lock_waiters();

// For tests: forgets everything and reads the settings again at the next use. Only while no
// thread holds or waits for the lock.
void cpu_lock_reset();
