/*
 * Runs the guest's timers and deferred procedure calls (DPCs) on one host thread, started by the
 * first timer_set or by an explicit start. Timers live in a fixed slot table; when one falls due
 * its DPC is run at once or, if the gate is not granted, put in a ring that the thread drains on a
 * later pass. Each pass does the vblank work, then the DPC ring, then the due timers. The table,
 * the ring and the start flag each have their own mutex, and no guest routine is called while one
 * of them is held.
 */
#include "runtime/kernel/threads/timers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/sync_os.h"
#include "runtime/kernel/threads/threads_os.h"
#include "runtime/kernel/threads/timers_os.h"
#include "runtime/kernel/threads/vblank.h"

namespace {

struct TimerSlot {
  uint32_t timer;  // 0: free
  uint32_t dpc;
  // Only comparable with timer_clock_ms(), whose source depends on the mode, so the mode must not
  // change while timers are armed.
  int64_t due;     // ms of the timer clock
  int32_t period;  // ms; below 1: one-shot
};

std::mutex s_table_lock;
TimerSlot s_slots[kTimerSlots];

// Start of the machinery: the first timer_set starts the thread.
std::mutex s_start_lock;
bool s_started = false;
// When off, timer_set still fills the table but no thread is started, so a test can call
// timer_expire_due with times of its own.
std::atomic<bool> s_autostart{true};
std::atomic<bool> s_thread_running{false};
std::atomic<bool> s_thread_launched{false};  // the machinery started the thread
std::atomic<bool> s_stop{false};

// Precise mode, decided on first use.
std::atomic<int> s_precise{-1};

// Guards the ring and also the queued byte inside each guest DPC, so that the byte and the ring
// change together.
std::mutex s_ring_lock;
DpcEntry s_ring[kDpcRingEntries];
uint32_t s_head = 0;  // next to run
uint32_t s_tail = 0;  // next free

std::atomic<int> s_refused_lines{0};

uint32_t arg(int k) { return kernel_arg(guest_ctx(), k); }
void set_eax(uint32_t v) { guest_ctx().g_eax = v; }

// The absolute due time of a timer set at `now` (timer clock, ms): a negative due time counts
// from now in 100-ns units; a positive one is a system time; 0 is now.
int64_t due_from(int64_t now, int64_t due_time) {
  if (due_time < 0) {
    // Negating as unsigned keeps the most negative value from overflowing. Division drops part
    // milliseconds: -20000000 is 2000 ms from now, while -9999 gives 0 and is due at once.
    const uint64_t units = 0 - static_cast<uint64_t>(due_time);
    return now + static_cast<int64_t>(units / 10000);
  }
  if (due_time == 0) return now;
  uint64_t system_now = 0;
  kernel_query_system_time(&system_now);
  const uint64_t target = static_cast<uint64_t>(due_time);
  // The distance to the target is measured on the system clock and then added to the timer clock,
  // since the two need not share an origin. A target already past is due now.
  return target > system_now ? now + static_cast<int64_t>((target - system_now) / 10000) : now;
}

uint32_t timer_thread(void*);

void start_machinery() {
  std::lock_guard<std::mutex> lock(s_start_lock);
  if (s_started) return;
  // Set before the outcome is known, so there is one attempt only: with autostart off or after a
  // failed start, later calls do nothing until the reset for tests.
  s_started = true;
  if (!s_autostart.load()) return;
  s_stop.store(false);
  // Set here and not by the new thread, and before the launched flag: otherwise
  // timer_thread_ended() could report an end before the thread had begun.
  s_thread_running.store(true);
  s_thread_launched.store(true);
  const uint64_t thread = thread_os_start(timer_thread, nullptr);
  if (thread == 0) {
    s_thread_running.store(false);
    std::fprintf(stderr, "  [KERNEL] timer thread could not be started; timer DPCs will not run\n");
    std::fflush(stderr);
    return;
  }
  // Closing the handle does not end the thread. Its end is followed through s_thread_running,
  // which each exit path of timer_thread clears.
  os_handle_close(thread);
}

bool machinery_started() {
  std::lock_guard<std::mutex> lock(s_start_lock);
  return s_started;
}

uint32_t timer_thread(void*) {
  const int slot = irq_stack_slot_acquire();
  if (slot < 0) {
    std::fprintf(stderr, "  [KERNEL] timer thread has no worker stack; timer DPCs will not run\n");
    std::fflush(stderr);
    s_thread_running.store(false);
    return 0;
  }
  GuestContext& c = guest_ctx();
  c.g_esp = irq_stack_slot_esp(slot);
  // A block of its own whether the image has TLS or not: the console runs its timers whatever the
  // title holds.
  const uint32_t tib = runtime_thread_block_alloc();
  if (tib == 0) {
    std::fprintf(stderr, "  [KERNEL] timer thread has no TIB; timer DPCs will not run\n");
    std::fflush(stderr);
    irq_stack_slot_release(slot);
    s_thread_running.store(false);
    return 0;
  }
  c.g_fs_base = tib;

  if (!timer_precise_mode()) {
    // Coarse mode polls every 10 ms, so a timer can fire that much late or more. The stop flag is
    // read again after the sleep so that a stop request is not followed by another pass of guest
    // work.
    while (!s_stop.load()) {
      thread_os_sleep(10);
      if (s_stop.load()) break;
      vblank_tick();
      dpc_drain(nullptr);
      int64_t next = 0;
      timer_expire_due(timer_clock_ms(), &next);
    }
  } else {
    timers_os_time_begin_period(1);
    uint64_t sleep = 10000000;
    while (!s_stop.load()) {
      precise_sleep_or_kick(sleep);
      if (s_stop.load()) break;
      uint64_t next_vblank = 0;
      vblank_paced_step(sched_now_ns(), &next_vblank);
      int pending = dpc_drain(nullptr);
      int64_t next_timer = -1;
      timer_expire_due(timer_clock_ms(), &next_timer);
      // Asked again because timer_expire_due may itself have queued DPCs, after the drain above,
      // when the gate was not granted.
      if (dpc_ring_pending()) pending = 1;
      const uint64_t now = sched_now_ns();
      // Sleep at most 10 ms, less if something is due sooner. With a timer 3 ms ahead and a vblank
      // 7 ms ahead the sleep is 3 ms; DPCs left in the ring cut it to 1 ms. A vblank time already
      // past also gives 1 ms, an overdue timer gives no sleep at all.
      uint64_t wake = now + 10000000;
      if (next_vblank != 0) wake = std::min(wake, next_vblank > now ? next_vblank : now + 1000000);
      if (next_timer != -1) {
        const int64_t clock = timer_clock_ms();
        wake = std::min(wake, next_timer > clock
                                  ? now + static_cast<uint64_t>(next_timer - clock) * 1000000
                                  : now);
      }
      if (pending) wake = std::min(wake, now + 1000000);
      sleep = wake > now ? wake - now : 0;
    }
  }
  irq_stack_slot_release(slot);
  s_thread_running.store(false);
  return 0;
}

}  // namespace

// --- timers --------------------------------------------------------------------------------------

bool timer_precise_mode() {
  int p = s_precise.load();
  if (p < 0) {
    p = (vblank_mode() == 2 || gate_enabled()) ? 1 : 0;
    int expected = -1;
    // If two threads decide at the same time, the first store wins and the other takes over its
    // value, so all callers agree on one mode.
    if (!s_precise.compare_exchange_strong(expected, p)) p = expected;
  }
  return p != 0;
}

int64_t timer_clock_ms() {
  return timer_precise_mode() ? static_cast<int64_t>(sched_now_ms())
                              : static_cast<int64_t>(sched_tick_ms());
}

// Replaceable clock sources for the three functions below; a null entry falls back to the real
// clock. Being a function-local static, it is constructed on first use, whatever the order of
// static initialisation.
SchedClocks& sched_clocks() {
  static SchedClocks clocks;
  return clocks;
}

uint64_t sched_now_ns() {
  const auto now = sched_clocks().now_ns;
  return now != nullptr ? now() : clock_ns();
}

uint64_t sched_now_ms() {
  const auto now = sched_clocks().now_ns;
  return now != nullptr ? now() / 1000000u : clock_ms();
}

uint64_t sched_tick_ms() {
  const auto tick = sched_clocks().tick_ms;
  return tick != nullptr ? tick() : timers_os_tick_ms();
}

void timer_machinery_start() { start_machinery(); }

// Arms a timer, or re-arms it in the slot it already holds, so an address has at most one slot.
// Returns kTimerRefused and changes nothing when the timer is new and no slot is free.
int timer_set(uint32_t timer, int64_t due_time, int32_t period, uint32_t dpc) {
  start_machinery();
  const int64_t now = timer_clock_ms();
  const int64_t due = due_from(now, due_time);
  int result = kTimerRefused;
  {
    std::lock_guard<std::mutex> lock(s_table_lock);
    int found = -1, free_slot = -1;
    for (int i = 0; i < kTimerSlots; ++i) {
      if (s_slots[i].timer == timer) {
        found = i;
        break;
      }
      // The first free slot is only remembered; the search goes on, as the timer may be armed in a
      // later slot.
      if (s_slots[i].timer == 0 && free_slot < 0) free_slot = i;
    }
    const int use = found >= 0 ? found : free_slot;
    if (use >= 0) {
      s_slots[use] = TimerSlot{timer, dpc, due, period};
      result = found >= 0 ? kTimerReArmed : kTimerArmed;
    }
  }
  if (result == kTimerRefused) return result;
  // Clears the signal of an earlier expiry, so that a wait after this call lasts until the new due
  // time.
  if (const uint64_t event = ke_shadow_lookup(timer)) os_event_reset(event);
  return result;
}

int timer_cancel(uint32_t timer) {
  // Nothing can be armed before the first start, so the answer is 0 without touching the table.
  if (!machinery_started()) return 0;
  int was = 0;
  std::lock_guard<std::mutex> lock(s_table_lock);
  for (auto& slot : s_slots) {
    if (timer != 0 && slot.timer == timer) {
      slot.timer = 0;
      was = 1;
    }
  }
  return was;
}

// Works in two steps: under the lock it collects the due timers and frees or re-arms their slots,
// then without the lock it runs DPCs and signals events. A DPC routine may set or cancel timers,
// which would deadlock on the table lock. next_due receives the earliest due time seen in the
// scan, or -1 if no timer stays armed.
int timer_expire_due(int64_t now, int64_t* next_due) {
  int64_t next = -1;
  struct Expired {
    uint32_t timer, dpc;
  } expired[kTimerSlots];
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(s_table_lock);
    for (auto& slot : s_slots) {
      if (slot.timer == 0) continue;
      if (slot.due > now) {
        next = next < 0 ? slot.due : std::min(next, slot.due);
        continue;
      }
      expired[count++] = {slot.timer, slot.dpc};
      if (slot.period < 1) {
        slot.timer = 0;
      } else {
        // Counted from now, not from the old due time: a 20 ms timer due at 100 but handled at 107
        // is next due at 127. Periods missed meanwhile are dropped, not fired in a burst.
        slot.due = now + slot.period;
        next = next < 0 ? slot.due : std::min(next, slot.due);
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    if (expired[i].dpc != 0) {
      if (gate_try_enter_if_enabled()) {
        dpc_run(expired[i].dpc, 0, 0);
        gate_leave_after_guest_call();
      } else {
        // Without the gate guest code must not run here, so the DPC waits in the ring for a later
        // drain.
        dpc_queue(expired[i].dpc, 0, 0);
      }
    }
    if (const uint64_t event = ke_shadow_lookup(expired[i].timer)) {
      os_event_set(event);
      st32(expired[i].timer + kKTimerSignalState, 1);
    }
  }
  if (next_due != nullptr) *next_due = next;
  return count;
}

// --- DPCs ----------------------------------------------------------------------------------------

int dpc_queue(uint32_t dpc, uint32_t argument1, uint32_t argument2) {
  if (dpc == 0) return 0;
  {
    std::unique_lock<std::mutex> lock(s_ring_lock);
    // A DPC can be in the ring only once; queueing it again returns 0 and leaves the first
    // arguments in force.
    if (ld8(dpc + kKDpcQueued) != 0) return 0;
    // Head equal to tail means empty, so one entry is kept unused and the ring holds
    // kDpcRingEntries - 1 DPCs.
    if ((s_tail + 1) % kDpcRingEntries == s_head) {
      lock.unlock();
      std::fprintf(stderr, "  [KERNEL] DPC queue full, dropping 0x%08X\n", dpc);
      std::fflush(stderr);
      return 0;
    }
    s_ring[s_tail] = DpcEntry{dpc, argument1, argument2};
    st8(dpc + kKDpcQueued, 1);
    s_tail = (s_tail + 1) % kDpcRingEntries;
  }
  if (dpcs_on_raise_enabled()) timer_thread_kick();
  return 1;
}

bool dpc_pop(DpcEntry* out) {
  std::lock_guard<std::mutex> lock(s_ring_lock);
  if (s_head == s_tail) return false;
  *out = s_ring[s_head];
  s_head = (s_head + 1) % kDpcRingEntries;
  // Cleared before the routine runs, so the routine can queue its own DPC again. An entry with dpc
  // 0 was removed while waiting, and callers skip it.
  if (out->dpc != 0) st8(out->dpc + kKDpcQueued, 0);
  return true;
}

bool dpc_ring_pending() {
  std::lock_guard<std::mutex> lock(s_ring_lock);
  return s_head != s_tail;
}

// Runs queued DPCs until the ring is empty (returns 0) or the gate is refused with entries left
// (returns 1, try again soon). The gate is taken before the pop, so no entry leaves the ring
// without the right to run it, and is given back after each DPC.
int dpc_drain(int* count) {
  int ran = 0;
  int result;
  for (;;) {
    if (!gate_try_enter_if_enabled()) {
      result = dpc_ring_pending() ? 1 : 0;
      break;
    }
    DpcEntry e;
    if (!dpc_pop(&e)) {
      gate_leave_after_guest_call();
      result = 0;
      break;
    }
    if (e.dpc != 0 && dpc_run(e.dpc, e.argument1, e.argument2)) ++ran;
    gate_leave_after_guest_call();
  }
  if (count != nullptr) *count = ran;
  return result;
}

// Takes no gate itself, unlike dpc_drain, and goes on until the ring is empty, including DPCs
// queued by the routines it runs.
int dpc_drain_all() {
  int ran = 0;
  DpcEntry e;
  while (dpc_pop(&e)) {
    if (e.dpc != 0 && dpc_run(e.dpc, e.argument1, e.argument2)) ++ran;
  }
  return ran;
}

int dpc_run(uint32_t dpc, uint32_t argument1, uint32_t argument2) {
  if (dpc == 0) return 0;
  const uint32_t routine = ld32(dpc + kKDpcRoutine);
  if (routine == 0) return 0;
  GuestFn fn = guest_routine_resolve(routine);
  if (fn == nullptr) {
    std::fprintf(stderr, "  [KERNEL] DPC routine 0x%08X not in dispatch\n", routine);
    std::fflush(stderr);
    return 0;
  }
  st32(dpc + kKDpcArgument1, argument1);
  st32(dpc + kKDpcArgument2, argument2);
  GuestContext& c = guest_ctx();
  // The routine runs on the current thread's guest context, so its registers are saved here and
  // put back afterwards.
  const GuestRegisters saved = GuestRegisters::save(c);
  // Arguments go on right to left, so the routine sees dpc, context, argument1, argument2. The
  // final 0 fills the return address slot.
  c.push(argument2);
  c.push(argument1);
  c.push(ld32(dpc + kKDpcContext));
  c.push(dpc);
  c.push(0);
  const uint8_t old = irql_set_raise(kIrqlDispatch);
  fn();
  irql_set_lower(old);
  saved.restore(c);
  return 1;
}

// --- kernel exports ------------------------------------------------------------------------------

void bridge_KeCancelTimer() { set_eax(static_cast<uint32_t>(timer_cancel(arg(0)))); }

void bridge_KeInitializeDpc() {
  const uint32_t dpc = arg(0);
  if (guest_buffer_check(dpc, kKDpcSize, "KeInitializeDpc") != 0 && dpc != 0) {
    // Zeroing the block also clears the queued byte, without which dpc_queue could take a fresh
    // DPC for one already in the ring.
    std::memset(guest_ptr(dpc), 0, kKDpcSize);
    st16(dpc, kKDpcType);
    st32(dpc + kKDpcRoutine, arg(1));
    st32(dpc + kKDpcContext, arg(2));
  }
  set_eax(0);
}

void bridge_KeInitializeTimerEx() {
  const uint32_t timer = arg(0);
  const uint32_t type = arg(1);
  if (timer != 0) {
    std::memset(guest_ptr(timer), 0, kKTimerSize);
    st8(timer, static_cast<uint8_t>(8 + (type & 1)));
    st8(timer + 2, kKTimerSize);
    const OsCreated made = os_event_create(type == 0, false, nullptr);
    if (made.handle == 0) {
      std::fprintf(stderr, "  [KERNEL] KeInitializeTimerEx: CreateEventW failed (error %u)\n",
                   made.error);
      std::fflush(stderr);
    } else {
      ke_shadow_bind(timer, made.handle);
    }
  }
  set_eax(0);
}

void bridge_KeInsertQueueDpc() {
  set_eax(static_cast<uint32_t>(dpc_queue(arg(0), arg(1), arg(2))));
}

void bridge_KeIsExecutingDpc() { set_eax(0); }

void bridge_KeRemoveQueueDpc() {
  const uint32_t dpc = arg(0);
  uint32_t was = 0;
  if (dpc != 0) {
    std::lock_guard<std::mutex> lock(s_ring_lock);
    if (ld8(dpc + kKDpcQueued) != 0) {
      for (uint32_t i = s_head; i != s_tail; i = (i + 1) % kDpcRingEntries) {
        // Blanked in place, not closed up: the order of the others stays, and the entry keeps its
        // room until it is popped.
        if (s_ring[i].dpc == dpc) s_ring[i].dpc = 0;
      }
      st8(dpc + kKDpcQueued, 0);
      was = 1;
    }
  }
  set_eax(was);
}

namespace {
// KeSetTimer / KeSetTimerEx: 1 when the timer was armed already, 0 when it was not; a timer that
// finds the table full is refused with STATUS_INSUFFICIENT_RESOURCES and a line.
void set_timer(const char* name, uint32_t timer, int64_t due, int32_t period, uint32_t dpc) {
  const int r = timer_set(timer, due, period, dpc);
  if (r == kTimerRefused) {
    const int n = s_refused_lines.fetch_add(1) + 1;
    // Prints the first ten refusals and then only at powers of ten, so a title that keeps retrying
    // does not flood the log.
    if (n <= 10 || n == 100 || n == 1000 || n == 10000 || n == 100000) {
      std::fprintf(stderr,
                   "  [KERNEL] %s: timer table full (%d armed), timer 0x%08X not armed (%d "
                   "refused)\n",
                   name, kTimerSlots, timer, n);
      std::fflush(stderr);
    }
    set_eax(STATUS_INSUFFICIENT_RESOURCES);
    return;
  }
  set_eax(r == kTimerReArmed ? 1 : 0);
}
}  // namespace

void bridge_KeSetTimer() {
  GuestContext& c = guest_ctx();
  // The 64-bit due time fills argument words 1 and 2, so the DPC is word 3. Period 0 makes the
  // timer one-shot.
  set_timer("KeSetTimer", kernel_arg(c, 0), static_cast<int64_t>(kernel_arg64(c, 1)), 0,
            kernel_arg(c, 3));
}

void bridge_KeSetTimerEx() {
  GuestContext& c = guest_ctx();
  set_timer("KeSetTimerEx", kernel_arg(c, 0), static_cast<int64_t>(kernel_arg64(c, 1)),
            static_cast<int32_t>(kernel_arg(c, 3)), kernel_arg(c, 4));
}

void bridge_NtCancelTimer() {
  // Acts on a host waitable timer behind a handle, as made by NtCreateTimer; the slot table is not
  // involved.
  timers_os_waitable_cancel(handle_to_host(arg(0)));
  set_eax(0);
}

void bridge_NtCreateTimer() {
  const uint32_t handle_ptr = arg(0);
  uint32_t error = 0;
  const uint64_t timer = timers_os_waitable_create(&error);
  if (timer == 0) {
    std::fprintf(stderr, "  [KERNEL] NtCreateTimer: CreateWaitableTimerW failed (error %u)\n",
                 error);
    std::fflush(stderr);
    set_eax(STATUS_INSUFFICIENT_RESOURCES);
    return;
  }
  if (handle_ptr != 0) handle_out_store(handle_ptr, timer);
  set_eax(0);
}

void bridge_NtQueryTimer() { set_eax(0); }
void bridge_NtSetTimerEx() { set_eax(0); }

std::span<const KernelBridgeEntry> kernel_bridges_timers() {
  // Static because the returned span refers to it after the function has ended.
  static const KernelBridgeEntry table[] = {
      {97, bridge_KeCancelTimer},        {107, bridge_KeInitializeDpc},
      {113, bridge_KeInitializeTimerEx}, {119, bridge_KeInsertQueueDpc},
      {121, bridge_KeIsExecutingDpc},    {137, bridge_KeRemoveQueueDpc},
      {149, bridge_KeSetTimer},          {150, bridge_KeSetTimerEx},
      {185, bridge_NtCancelTimer},       {194, bridge_NtCreateTimer},
      {216, bridge_NtQueryTimer},        {229, bridge_NtSetTimerEx},
  };
  return table;
}

// --- for tests -----------------------------------------------------------------------------------

void timer_thread_autostart_set(bool on) { s_autostart.store(on); }
bool timer_thread_running() { return s_thread_running.load(); }
bool timer_thread_ended() { return s_thread_launched.load() && !s_thread_running.load(); }

void timers_reset_for_test() {
  s_stop.store(true);
  // The thread must be gone before the state is cleared under it. Each try kicks it out of a
  // precise sleep and waits 1 ms, and the loop gives up after 2000 tries.
  for (int i = 0; i < 2000 && s_thread_running.load(); ++i) {
    timer_thread_kick();
    thread_os_sleep(1);
  }
  {
    std::lock_guard<std::mutex> lock(s_start_lock);
    s_started = false;
    s_thread_launched.store(false);
  }
  {
    std::lock_guard<std::mutex> lock(s_table_lock);
    for (auto& slot : s_slots) slot = TimerSlot{};
  }
  {
    std::lock_guard<std::mutex> lock(s_ring_lock);
    s_head = s_tail = 0;
  }
  // Back to undecided, so the next use picks the mode afresh from the current vblank and gate
  // settings.
  s_precise.store(-1);
  s_refused_lines.store(0);
  s_stop.store(false);
}
