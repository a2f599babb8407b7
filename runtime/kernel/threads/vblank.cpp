/*
 * Raises the title's vertical blank in the PCRTC and PMC status words and calls its ISR, on a
 * coarse tick schedule or an exact 60 Hz one. In paced mode a due blank is counted, delivered and,
 * once the ISR has returned, handed by vblank_signal to an acknowledgement thread that watches the
 * status words for the title's answer. Tick mode calls the ISR directly and leaves that thread
 * out. s_in_flight spans the time from raising the bits to the hand-over, and the thread judges
 * nothing while it is set.
 */
#include "runtime/kernel/threads/vblank.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/cpu_lock.h"
#include "runtime/core/env_switches.h"
#include "runtime/kernel/processor.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/irq.h"
#include "runtime/kernel/threads/sync_os.h"
#include "runtime/kernel/threads/threads_os.h"
#include "runtime/kernel/threads/timers.h"

namespace {

constexpr uint64_t kPeriodNumerator = 1000000000ull;  // ns per second
constexpr uint64_t kRate = 60;
constexpr uint64_t kRebaseNs = 100000000ull;  // 100 ms behind: restart the schedule

// -1 undecided, 0 off, 1 tick, 2 paced.
std::atomic<int> s_mode{-1};

std::atomic<uint32_t> s_in_flight{0};
std::atomic<uint32_t> s_count{0};

// Acknowledgement machinery.
std::mutex s_ack_start_lock;
// Set on the first attempt, so a failed start is not repeated at every blank.
bool s_ack_tried = false;
std::atomic<bool> s_ack_started{false};
std::atomic<bool> s_ack_failed{false};
// Cleared by the thread as its last act. Its handle is closed right after the start, so this flag
// is what the reset waits on.
std::atomic<bool> s_ack_running{false};
std::atomic<bool> s_ack_stop{false};
std::atomic<uint64_t> s_ack_event{0};
std::atomic<uint64_t> s_last_ack_ms{0};

// Paced schedule (timer thread).
uint64_t s_base = 0;
uint64_t s_n = 0;
bool s_paced_started = false;

// Statistics.
std::atomic<int64_t> s_declined{0};
std::atomic<int64_t> s_late_acks{0};
std::atomic<int64_t> s_late_max_ms{0};
std::atomic<int64_t> s_give_ups{0};
uint64_t s_stat_calls = 0;
uint64_t s_report_base_ms = 0;
uint64_t s_last_call_ns = 0;
double s_min_gap_ms = 1e9;
double s_max_gap_ms = 0;
// Tick mode.
uint64_t s_next_tick = 0;
uint64_t s_tick_base = 0;
std::atomic<int> s_isr_lines{0};
std::atomic<int> s_tick_isr_lines{0};
std::atomic<bool> s_held_reported{false};

// The registers are plain words in guest memory that guest code can change at the same time, hence
// the atomic access.
uint32_t* reg(uint32_t address) { return reinterpret_cast<uint32_t*>(guest_ptr(address)); }
uint32_t reg_load(uint32_t address) { return __atomic_load_n(reg(address), __ATOMIC_SEQ_CST); }
void reg_or(uint32_t address, uint32_t bits) {
  __atomic_fetch_or(reg(address), bits, __ATOMIC_SEQ_CST);
}
// Takes the mask of bits to keep, so callers pass the complement of the bit to clear.
void reg_and(uint32_t address, uint32_t bits) {
  __atomic_fetch_and(reg(address), bits, __ATOMIC_SEQ_CST);
}

bool flip_pacing_on() { return env_flag(EnvSwitch::kFlipPacing); }

const char* outcome_text(int rc) {
  return rc < 0 ? "not callable" : rc == 1 ? "claimed it" : "declined it";
}

// One vblank's statistics at `ns`, the time of the pass that delivers it: the clock is not read
// again here, since the count is published first and whoever waits on it may move on (a test's
// fake clock among them).
void vblank_stats(uint64_t ns) {
  s_count.fetch_add(1);
  const uint64_t now_ms = ns / 1000000u;
  if (s_last_call_ns != 0) {
    const double gap = static_cast<double>(ns - s_last_call_ns) / 1e6;
    if (gap < s_min_gap_ms) s_min_gap_ms = gap;
    if (gap > s_max_gap_ms) s_max_gap_ms = gap;
  }
  s_last_call_ns = ns;
  ++s_stat_calls;
  if (s_stat_calls == 1) s_report_base_ms = now_ms;
  // The exchanges empty the counters, so each report covers its own 600 blanks and
  // vblank_stats_peek shows what has gathered since the last one.
  if (s_stat_calls % 600 == 0) {
    std::fprintf(
        stderr,
        "  [NV2A] vblank %llu: last 600 in %lld ms, gap %.1f-%.1f ms, ack give-ups %ld, "
        "late acks %ld (max %ld ms), declined %ld\n",
        static_cast<unsigned long long>(s_stat_calls),
        static_cast<long long>(now_ms - s_report_base_ms), s_min_gap_ms, s_max_gap_ms,
        static_cast<long>(s_give_ups.exchange(0)), static_cast<long>(s_late_acks.exchange(0)),
        static_cast<long>(s_late_max_ms.exchange(0)), static_cast<long>(s_declined.exchange(0)));
    std::fflush(stderr);
    s_report_base_ms = now_ms;
    irq_stats_report();
    cpu_lock_report();
    s_min_gap_ms = 1e9;
    s_max_gap_ms = 0;
  }
}

// Judges one blank per round: 0 acknowledged within 2 ms, 1 later than that, 2 overtaken by the
// next blank, 3 the PMC bit was found clear, -1 stopped.
uint32_t ack_thread(void*) {
  const uint64_t event = s_ack_event.load();
  int previous = 0;
  while (!s_ack_stop.load()) {
    // The event is auto-reset and result 2 has already consumed the new blank's signal; waiting
    // again here would miss that blank.
    if (previous != 2) os_wait(&event, 1, false, kOsInfinite, false);
    if (s_ack_stop.load()) break;
    const uint64_t t0 = clock_ms();
    uint64_t now = t0;
    int result = -1;
    for (;;) {
      const bool in_flight = s_in_flight.load() != 0;
      // vblank_signal cleared this bit after the ISR, so finding it set again counts as the
      // title's acknowledgement. Both status bits are then dropped on the title's behalf.
      if (!in_flight && (reg_load(kPcrtcIntrStatus) & 1) != 0) {
        reg_and(kPcrtcIntrStatus, ~1u);
        reg_and(kPmcIntrStatus, ~kPmcPcrtcBit);
        result = now - t0 <= 2 ? 0 : 1;
        break;
      }
      if (!in_flight && (reg_load(kPmcIntrStatus) & kPmcPcrtcBit) == 0) {
        result = 3;  // the title cleared it
        break;
      }
      const uint64_t elapsed = now - t0;
      // Yields for the first 2 ms to catch a prompt answer, then polls every 1 ms, and every 16 ms
      // after a second. The wait is on the event, so a new blank ends it early.
      if (elapsed <= 2) {
        os_yield();
      } else if (os_wait(&event, 1, false, elapsed <= 1000 ? 1 : 16, false) == 0) {
        result = 2;  // a new vblank came first
        break;
      }
      if (s_ack_stop.load()) break;
      now = clock_ms();
    }
    if (result < 0) break;
    // An overtaken blank does not renew the time that vblank_is_live measures from.
    if (result != 2) s_last_ack_ms.store(clock_ms());
    if (result == 1) {
      s_late_acks.fetch_add(1);
      const int64_t delay = static_cast<int64_t>(now - t0);
      int64_t prev = s_late_max_ms.load();
      // A failed exchange reloads prev, so the loop ends once the delay is stored or a larger one
      // is there. The report may zero the value meanwhile.
      while (delay > prev && !s_late_max_ms.compare_exchange_weak(prev, delay)) {
      }
    }
    if (result == 2 || result == 3) s_give_ups.fetch_add(1);
    previous = result;
  }
  s_ack_running.store(false);
  return 0;
}

}  // namespace

int vblank_mode() {
  int mode = s_mode.load();
  if (mode >= 0) return mode;
  const char* v = env_text(EnvSwitch::kVblank);
  if (v == nullptr) {
    mode = 0;
  } else if (gate_enabled() || flip_pacing_on() || std::strcmp(v, "paced") == 0) {
    mode = 2;
  } else {
    mode = 1;
  }
  // If two threads decide at once the first one's mode stands: on failure expected holds it.
  int expected = -1;
  return s_mode.compare_exchange_strong(expected, mode) ? mode : expected;
}

// Delivers at most one blank per call; the first call is due at once. *next_due is 0 when the mode
// is not paced.
int vblank_paced_step(uint64_t now, uint64_t* next_due) {
  if (next_due != nullptr) *next_due = 0;
  if (vblank_mode() != 2) return 0;
  if (!s_paced_started) {
    s_paced_started = true;
    s_base = now;
    s_n = 0;
  }
  // Computed from the base, not by adding a rounded period, so no error builds up: blanks 1, 2 and
  // 3 fall 16666666, 33333333 and 50000000 ns after it.
  const uint64_t due = s_base + s_n * kPeriodNumerator / kRate;
  if (now < due) {
    if (next_due != nullptr) *next_due = due;
    return 0;
  }
  // Up to 100 ms of lateness is caught up by successive calls, as the next due time is then still
  // in the past. Beyond that the missed blanks are skipped and the next is due one period from
  // now.
  if (now - due > kRebaseNs) {
    s_base = now;
    s_n = 0;
  }
  ++s_n;
  if (next_due != nullptr) *next_due = s_base + s_n * kPeriodNumerator / kRate;
  vblank_stats(now);
  vblank_deliver();
  return 1;
}

void vblank_tick() {
  if (vblank_mode() != 1) return;
  const uint64_t now = sched_tick_ms();
  if (now < s_next_tick) return;
  // Counts from this pass, so lateness adds up: with a pass every 10 ms, blanks come at 0, 20 and
  // 40 ms.
  s_next_tick = now + 16;
  const uint32_t count = s_count.fetch_add(1) + 1;
  if (count == 1) s_tick_base = now;
  if (count % 600 == 0) {
    std::fprintf(stderr, "  [NV2A] vblank %ld (tick): last 600 in %lld ms\n",
                 static_cast<long>(count), static_cast<long long>(now - s_tick_base));
    std::fflush(stderr);
    s_tick_base = now;
  }
  if (interrupt_object_for_vector(kVblankVector) != 0) {
    *reg(kPcrtcIntrStatus) |= 1;
    *reg(kPmcIntrStatus) |= kPmcPcrtcBit;
    const int rc = interrupt_call_isr(kVblankVector);
    if (s_tick_isr_lines.fetch_add(1) < 3) {
      std::fprintf(stderr, "  [NV2A] vblank -> ISR %s\n", outcome_text(rc));
      std::fflush(stderr);
    }
  }
}

void vblank_deliver() {
  if (interrupt_object_for_vector(kVblankVector) == 0) return;
  irq_set_source_runner(kIrqVblank, vblank_isr_outcome);
  if ((reg_load(kPcrtcIntrEnable) & 1) == 0) {
    if (!s_held_reported.exchange(true)) {
      std::fprintf(stderr, "  [NV2A] vblank held: PCRTC_INTR_EN_0 off\n");
      std::fflush(stderr);
    }
    return;
  }
  // With the PMC enable word at 0 the ISR is not called, but the pending bit is still raised for a
  // title that polls, and the acknowledgement thread still watches it.
  if (reg_load(kPmcIntrEnable) == 0) {
    reg_or(kPmcIntrStatus, kPmcPcrtcBit);
    vblank_signal(false);
    s_declined.fetch_add(1);
    return;
  }
  // Must come before the status bits, or the acknowledgement thread could take the bit raised here
  // for the title's answer.
  s_in_flight.store(1);
  reg_or(kPcrtcIntrStatus, 1);
  reg_or(kPmcIntrStatus, kPmcPcrtcBit);
  if (irq_safe_points_enabled()) {
    // On 1 the ISR runs here and the gate is left afterwards. On 0 this call is done and
    // s_in_flight stays set until vblank_isr_outcome runs. Other answers fall through to the
    // direct path.
    const int r = irq_post(kIrqVblank);
    if (r == 1) {
      vblank_isr_outcome();
      gate_leave_after_guest_call();
      return;
    }
    if (r == 0) return;
  }
  if (gate_try_enter_if_enabled()) {
    vblank_isr_outcome();
    gate_leave_after_guest_call();
  } else {
    irq_note_ungated(kIrqVblank);
    vblank_isr_outcome();
  }
}

// A declined interrupt is still handed to the acknowledgement thread; an ISR that could not be
// called only ends the flight.
void vblank_isr_outcome() {
  const int rc = interrupt_call_isr(kVblankVector);
  if (rc < 0) {
    s_in_flight.store(0);
  } else {
    vblank_signal(true);
    if (rc == 0) s_declined.fetch_add(1);
  }
  if (s_isr_lines.fetch_add(1) < 3) {
    std::fprintf(stderr, "  [NV2A] vblank -> ISR %s\n", outcome_text(rc));
    std::fflush(stderr);
  }
}

void vblank_signal(bool clear_pcrtc) {
  if (!s_ack_started.load()) {
    std::lock_guard<std::mutex> lock(s_ack_start_lock);
    if (!s_ack_tried) {
      s_ack_tried = true;
      const OsCreated made = os_event_create(false, false, nullptr);
      uint64_t thread = 0;
      if (made.handle != 0) {
        s_ack_event.store(made.handle);
        s_last_ack_ms.store(clock_ms());
        s_ack_stop.store(false);
        // Event, stop flag and running flag are set before the start, because the thread reads
        // them at once and may clear the running flag itself.
        s_ack_running.store(true);
        thread = thread_os_start(ack_thread, nullptr);
        if (thread == 0) s_ack_running.store(false);
      }
      if (thread == 0) {
        s_ack_failed.store(true);
      } else {
        os_handle_close(thread);
        s_ack_started.store(true);
      }
    }
  }
  if (s_ack_failed.load() || !s_ack_started.load()) {
    s_in_flight.store(0);
    return;
  }
  // The order matters: the runtime's own bit goes first, then the flight ends, then the thread
  // wakes. Ending the flight earlier would let that bit pass for an acknowledgement.
  if (clear_pcrtc) reg_and(kPcrtcIntrStatus, ~1u);
  s_in_flight.store(0);
  os_event_set(s_ack_event.load());
}

uint32_t vblank_count() { return s_count.load(); }

// Live means a blank is in flight or the last acknowledgement is at most 1000 ms old. The thread's
// start counts as one, which gives a new title a second's grace.
int vblank_is_live() {
  if (!s_ack_started.load() || !s_ack_running.load()) return 0;
  if (s_in_flight.load() != 0) return 1;
  return clock_ms() - s_last_ack_ms.load() <= 1000 ? 1 : 0;
}

void vblank_register_hooks() { processor_hooks().vblank_count = vblank_count; }

VblankStats vblank_stats_peek() {
  return {s_declined.load(), s_late_acks.load(), s_give_ups.load(), s_min_gap_ms, s_max_gap_ms};
}

void vblank_reset_for_test() {
  if (s_ack_running.load()) {
    s_ack_stop.store(true);
    // Waits about 2 s at most. The event is set in each round because the thread may be in its
    // endless wait and sees the stop flag only after waking.
    for (int i = 0; i < 2000 && s_ack_running.load(); ++i) {
      os_event_set(s_ack_event.load());
      thread_os_sleep(1);
    }
  }
  {
    std::lock_guard<std::mutex> lock(s_ack_start_lock);
    s_ack_tried = false;
  }
  if (const uint64_t event = s_ack_event.exchange(0)) os_handle_close(event);
  s_ack_started.store(false);
  s_ack_failed.store(false);
  s_ack_stop.store(false);
  s_mode.store(-1);
  s_in_flight.store(0);
  s_count.store(0);
  s_paced_started = false;
  s_base = s_n = 0;
  s_declined.store(0);
  s_late_acks.store(0);
  s_late_max_ms.store(0);
  s_give_ups.store(0);
  s_stat_calls = 0;
  s_report_base_ms = 0;
  s_last_call_ns = 0;
  s_min_gap_ms = 1e9;
  s_max_gap_ms = 0;
  s_next_tick = 0;
  s_tick_base = 0;
  s_isr_lines.store(0);
  s_tick_isr_lines.store(0);
  s_held_reported.store(false);
}
