/*
 * Emulates interrupt delivery and IRQL for guest threads that really run in parallel on the host.
 * A recursive lock, the gate, stands for the one CPU at DISPATCH level: a raise to level 2 takes
 * it and the lower gives it back. A source calls irq_post; if another thread holds the gate, the
 * interrupt becomes a bit in s_pending, and the holder runs it at its next safe point on a
 * borrowed stack with its registers kept. Each path that leaves the gate after guest work looks at
 * s_pending once more, so a late post is not stranded. Thread-local t_irq holds a thread's own
 * level and gate depth; what threads share is atomic or behind a lock.
 */
#include "runtime/kernel/threads/irq.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/core/cpu_lock.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/memory_layout.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/kernel_data.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/threads/clock.h"
#include "runtime/kernel/threads/critical_section_os.h"
#include "runtime/kernel/threads/sync_os.h"
#include "runtime/kernel/threads/threads.h"
#include "runtime/kernel/threads/timers.h"
#include "runtime/kernel/threads/vblank.h"

namespace {

// Indexed by source number, which is also the bit number in s_pending. irq_stats_report prints its
// columns in this same order.
constexpr const char* kSourceNames[kIrqSourceCount] = {"vblank", "apu", "ohci"};

// --- settings ------------------------------------------------------------------------------------

struct IrqSettings {
  // With the gate off, safe_points and dpc_on_raise are forced off too, whatever their own
  // switches say.
  bool gate = false;
  bool safe_points = false;
  bool force = false;
  bool dpc_on_raise = false;
  bool trace = false;
  // How long an interrupt may stay pending before irq_wait_report speaks up and, with `force`,
  // before irq_post stops waiting for the holder.
  uint64_t holdoff_ns = 250ull * 1000000ull;
};

std::mutex s_settings_lock;
std::atomic<bool> s_settings_read{false};
IrqSettings s_settings;

// Reads the environment once, on first use. The acquire load pairs with the release store at the
// end, so a thread that sees the flag set also sees the filled s_settings; the second check under
// the lock keeps two first callers from both reading and printing. Later changes to the
// environment have no effect until irq_reset_for_test clears the flag.
const IrqSettings& settings() {
  if (s_settings_read.load(std::memory_order_acquire)) return s_settings;
  std::lock_guard<std::mutex> lock(s_settings_lock);
  if (s_settings_read.load(std::memory_order_relaxed)) return s_settings;
  IrqSettings s;
  s.gate = env_flag(EnvSwitch::kDispatchGate);
  s.safe_points = s.gate && env_flag(EnvSwitch::kIrqSafePoints);
  s.force = env_flag(EnvSwitch::kIrqSafeForce);
  s.holdoff_ns = static_cast<uint64_t>(env_int(EnvSwitch::kIrqSafeMs)) * 1000000ull;
  s.dpc_on_raise = s.gate && env_flag(EnvSwitch::kDpcOnRaise);
  s.trace = env_flag(EnvSwitch::kIrqlTrace);
  if (s.gate) {
    std::fprintf(stderr,
                 "  [IRQ] one-CPU DISPATCH gate on (RECOMP_DISPATCH_GATE), DPCs on raise %s\n",
                 s.dpc_on_raise ? "on" : "off");
    if (!s.safe_points || s.force) {
      std::fprintf(stderr, "  [IRQ] safe points %s%s\n",
                   s.safe_points ? "on"
                                 : "off (RECOMP_IRQ_SAFE_POINTS=0: interrupts run beside the gate "
                                   "holder after a hold-off)",
                   s.force ? ", RECOMP_IRQ_SAFE_FORCE=1: delivered beside the holder past "
                             "RECOMP_IRQ_SAFE_MS"
                           : "");
    }
    std::fflush(stderr);
  }
  s_settings = s;
  s_settings_read.store(true, std::memory_order_release);
  return s_settings;
}

// --- per-thread state ----------------------------------------------------------------------------

struct IrqThreadState {
  // The thread's level as the guest sees it; mirror_irql copies it to guest memory, but decisions
  // here read this field.
  uint8_t irql;
  // Set while irq_run_on_holder runs an interrupt on this thread; it blocks nested delivery and
  // DPC drains.
  uint32_t in_isr;
  // Times this thread holds the gate. It must move together with the recursive lock, so change it
  // only in gate_enter, gate_try_enter and gate_leave.
  int32_t gate_depth;
  // The current raise took the gate, so the matching lower owes exactly one gate_leave.
  uint32_t took_gate;
  uint32_t running_dpcs;
  // This thread is counted in s_raised_count. With the gate on, this flag and not the level
  // decides whether a change is a transition.
  uint32_t raised;
  // Asks irql_changed for a post_release_check once the new level is stored.
  uint32_t recheck;
};
thread_local IrqThreadState t_irq{};

// --- process state -------------------------------------------------------------------------------

std::atomic<uint32_t> s_vectors[kInterruptVectors];

// Bit i means source i was posted and nobody has claimed it yet. Whoever clears the bit with an
// atomic operation owns that interrupt and has to run it, drop it or put the bit back; that is
// what keeps one post from running twice.
std::atomic<uint32_t> s_pending{0};
// Time of the first post since the bit was last clear; it has meaning for a source once its bit
// has been set.
std::atomic<uint64_t> s_posted_at[kIrqSourceCount];
std::atomic<void (*)()> s_runner[kIrqSourceCount];

// An interrupt whose poster gets the gate at the first try shows up in none of the counts:
// `posted` counts posts that newly set a pending bit, `retry` those the poster took back itself,
// `forced` those handed out past the hold-off.
struct SourceCounters {
  std::atomic<int64_t> posted, run_on_holder, retry, forced, ungated;
  std::atomic<uint32_t> longest_wait_us;
  std::atomic<int> ungated_lines;
};
// Apart from ungated_lines, which caps log output, these are emptied by each irq_stats_report.
SourceCounters s_counters[kIrqSourceCount];
std::atomic<int64_t> s_wait_reports{0};
std::atomic<int64_t> s_refused{0};
std::atomic<uint64_t> s_last_wait_report{0};
std::atomic<bool> s_no_stack_reported{false};

// The gate: a recursive host lock, its holder's thread id.
CsHostLock* gate_lock() {
  static CsHostLock* lock = cs_host_lock_create();
  return lock;
}
// Thread id of the gate's owner, 0 when free. It serves the reports and irq_note_ungated;
// ownership itself is decided by the lock and gate_depth.
std::atomic<uint32_t> s_gate_holder{0};

// Raised-thread registry.
struct RegistrySlot {
  // 0 marks a free slot; the other fields are leftovers until the next claim overwrites them.
  std::atomic<uint32_t> tid;
  std::atomic<uintptr_t> host_ret;
  std::atomic<uint32_t> guest_ret;
  std::atomic<uint32_t> guest_esp;
};
// With eight threads already registered, a ninth raise still works but finds no slot, so the
// reports cannot say where it came from.
constexpr int kRegistrySlots = 8;
RegistrySlot s_registry[kRegistrySlots];
std::atomic<int> s_raised_count{0};
std::atomic<int> s_transitions{0};
std::atomic<int> s_trace_lines{0};
std::atomic<int> s_lower_bug_lines{0};

// Interrupt stacks.
std::atomic<int> s_slot_count{-1};
// Set before s_slot_count leaves -1, so a reader that sees a count also sees the right base.
std::atomic<uint32_t> s_slot_base{0};
// 0 is free, 1 is taken.
std::atomic<uint32_t> s_slot_flags[kIrqStackSlotsMax];

// Keeps the longest wait in microseconds. A post at 5,000,000 ns run at 7,500,000 ns gives 2500; a
// clock reading before the post gives 0 rather than a huge unsigned difference. A failed exchange
// reloads `prev`, so the loop ends once another thread has stored a longer wait.
void record_wait(int source, uint64_t now) {
  const uint64_t posted = s_posted_at[source].load(std::memory_order_relaxed);
  const uint64_t waited_us = now > posted ? (now - posted) / 1000 : 0;
  const uint32_t us = static_cast<uint32_t>(std::min<uint64_t>(waited_us, 0xFFFFFFFFu));
  uint32_t prev = s_counters[source].longest_wait_us.load(std::memory_order_relaxed);
  while (us > prev && !s_counters[source].longest_wait_us.compare_exchange_weak(prev, us)) {
  }
}

// Mirrors the IRQL into the thread block's byte when the thread has a block of its own (a guest
// thread, or a runtime thread that was given one).
void mirror_irql() {
  if (guest_base == nullptr) return;
  GuestContext& c = guest_ctx();
  if (c.g_fs_base == 0) return;
  // A thread still on the initial block without being a guest thread does not own that block, so
  // writing its level there would overwrite the owner's.
  if (c.g_fs_base == kInitialFsBase && !guest_thread_marked()) return;
  st8(c.g_fs_base + kTibIrql, t_irq.irql);
}

void post_release_check();

// Call this after t_irq.irql holds the new level: post_release_check tests the level, and an
// interrupt it runs returns to it.
void irql_changed() {
  mirror_irql();
  if (t_irq.recheck != 0) {
    // Cleared first, because the check can run interrupts that change the level and come back into
    // this function.
    t_irq.recheck = 0;
    post_release_check();
  }
}

// Takes the first free slot by swapping 0 for the thread id. The word at the guest ESP is kept as
// the guest return address, or 0 when there is no guest memory or stack to read.
void registry_claim(const void* host_ret) {
  const uint32_t tid = os_thread_id();
  const GuestContext& c = guest_ctx();
  const uint32_t esp = c.g_esp;
  const uint32_t ret = (guest_base != nullptr && esp != 0) ? ld32(esp) : 0;
  for (auto& slot : s_registry) {
    uint32_t expected = 0;
    if (slot.tid.compare_exchange_strong(expected, tid)) {
      slot.host_ret.store(reinterpret_cast<uintptr_t>(host_ret));
      slot.guest_ret.store(ret);
      slot.guest_esp.store(esp);
      return;
    }
  }
}

void registry_free() {
  const uint32_t tid = os_thread_id();
  for (auto& slot : s_registry) {
    uint32_t expected = tid;
    if (slot.tid.load() == tid && slot.tid.compare_exchange_strong(expected, 0)) return;
  }
}

// Handles crossings of the line between levels 0-1 and 2 and up; a move such as 2->5 or 5->2
// returns early. Example with the gate on: 0->2 takes the gate, sets `raised` and counts the
// thread; 2->5 does nothing; 5->0 uncounts it and leaves the gate. The caller stores the new level
// afterwards, so t_irq.irql is still the old one throughout.
void irql_transition(uint8_t old_irql, uint8_t new_irql, const void* host_ret, bool may_take_gate) {
  const IrqSettings& s = settings();
  const bool was_raised = s.gate ? t_irq.raised != 0 : old_irql > 1;
  const bool now_raised = new_irql > 1;
  if (was_raised == now_raised) return;
  int count;
  if (!now_raised) {
    // Pending interrupts run while the gate is still held and `raised` is still set, so a nested
    // raise above 1 is not counted as a second transition. Coming straight from a level above 2
    // they are refused here, and the recheck below picks them up.
    if (t_irq.took_gate != 0) irq_safe_point();
    t_irq.raised = 0;
    count = s_raised_count.fetch_sub(1) - 1;
    s_transitions.fetch_add(1);
    registry_free();
    if (t_irq.took_gate != 0) {
      t_irq.took_gate = 0;
      gate_leave();
      // The check cannot happen yet, as the old level is still in t_irq.irql and could block it;
      // irql_changed does it after the store. An outer hold of the gate makes it unnecessary,
      // since that holder has its own safe points.
      if (t_irq.gate_depth == 0) t_irq.recheck = 1;
    }
  } else {
    if (may_take_gate && s.gate) {
      // May block until another thread lowers. The thread is counted and registered after this, so
      // one that waits here is not reported as raised. A raise straight to 3 or more skips the
      // gate.
      gate_enter();
      t_irq.took_gate = 1;
    }
    t_irq.raised = 1;
    count = s_raised_count.fetch_add(1) + 1;
    s_transitions.fetch_add(1);
    registry_claim(host_ret);
  }
  if (s.trace && s_trace_lines.fetch_add(1) < 20) {
    std::fprintf(stderr, "  [IRQL] tid %lu %s %d->%d depth=%ld\n",
                 static_cast<unsigned long>(os_thread_id()), now_raised ? "raise" : "lower",
                 old_irql, new_irql, static_cast<long>(count));
    std::fflush(stderr);
  }
}

// The whole register state of the interrupted code, kept across a routine run on its thread.
struct SavedRegisters {
  // A register added to GuestContext that guest code can change needs a field here, a copy in the
  // constructor and a line in restore; otherwise an interrupt leaks its value into the code it
  // interrupted.
  uint32_t fs_base, esp, ebp, edi, esi, ebx, ebp_frame, edx, ecx, eax;
  uint32_t fpu_sw, fpu_cw, eflags, df, mxcsr, fpu_top;
  int32_t fpu_cmp;
  uint64_t mm[8];
  Xmm xmm[8];
  double st[8];
  int32_t kernel_slot;
  uint32_t kernel_ret;

  explicit SavedRegisters(const GuestContext& c)
      : fs_base(c.g_fs_base),
        esp(c.g_esp),
        ebp(c.g_ebp),
        edi(c.g_edi),
        esi(c.g_esi),
        ebx(c.g_ebx),
        ebp_frame(c.g_ebp_frame),
        edx(c.g_edx),
        ecx(c.g_ecx),
        eax(c.g_eax),
        fpu_sw(c.g_fpu_sw),
        fpu_cw(c.g_fpu_cw),
        eflags(c.g_eflags),
        df(c.g_df),
        mxcsr(c.g_mxcsr),
        fpu_top(c.g_fpu_top),
        fpu_cmp(c.g_fpu_cmp),
        kernel_slot(c.g_kernel_slot),
        kernel_ret(c.g_kernel_ret) {
    std::memcpy(mm, c.g_mm, sizeof mm);
    std::memcpy(xmm, c.g_xmm, sizeof xmm);
    std::memcpy(st, c.g_st, sizeof st);
  }
  void restore(GuestContext& c) const {
    c.g_fs_base = fs_base;
    c.g_esp = esp;
    c.g_ebp = ebp;
    c.g_edi = edi;
    c.g_esi = esi;
    c.g_ebx = ebx;
    c.g_ebp_frame = ebp_frame;
    c.g_edx = edx;
    c.g_ecx = ecx;
    c.g_eax = eax;
    c.g_fpu_sw = fpu_sw;
    c.g_fpu_cw = fpu_cw;
    c.g_eflags = eflags;
    c.g_df = df;
    c.g_mxcsr = mxcsr;
    c.g_fpu_top = fpu_top;
    c.g_fpu_cmp = fpu_cmp;
    c.g_kernel_slot = kernel_slot;
    c.g_kernel_ret = kernel_ret;
    std::memcpy(c.g_mm, mm, sizeof mm);
    std::memcpy(c.g_xmm, xmm, sizeof xmm);
    std::memcpy(c.g_st, st, sizeof st);
  }
};

// Drains the DPC ring on a thread that raised IRQL, with its registers kept.
void dpc_on_raise_run() {
  if (!dpc_ring_pending()) return;
  // A DPC that raises IRQL itself comes back here; running_dpcs stops it from starting a second
  // drain inside the first.
  if (!guest_thread_marked() || t_irq.running_dpcs != 0 || t_irq.in_isr != 0) return;
  if (!dpcs_on_raise_enabled()) return;
  GuestContext& c = guest_ctx();
  const SavedRegisters saved(c);
  t_irq.running_dpcs = 1;
  dpc_drain_all();
  t_irq.running_dpcs = 0;
  saved.restore(c);
}

// Runs the source's interrupt on this (holding) thread; false when it has to stay pending.
bool irq_run_on_holder(int source) {
  void (*runner)() = s_runner[source].load();
  // Returning true lets the caller clear the bit, so a source without a runner cannot keep the
  // gate holder busy for good.
  if (runner == nullptr) return true;  // nothing can run it: dropped
  const int slot = irq_stack_slot_acquire();
  if (slot < 0) {
    if (!s_no_stack_reported.exchange(true)) {
      std::fprintf(stderr,
                   "  [IRQ] no worker stack for the %s interrupt on the holder; it stays "
                   "pending\n",
                   kSourceNames[source]);
      std::fflush(stderr);
    }
    return false;
  }
  record_wait(source, sched_now_ns());
  GuestContext& c = guest_ctx();
  const SavedRegisters saved(c);
  // Set before the raise and cleared after the lower, because both level changes can reach
  // post_release_check, which must not start another interrupt on top of this one. Posts that
  // arrive meanwhile are found by the loop in irq_run_pending.
  t_irq.in_isr = 1;
  // The routine gets a stack of its own, so it does not write below the interrupted code's ESP.
  c.g_esp = irq_stack_slot_esp(slot);
  c.g_edi = c.g_esi = c.g_ebx = c.g_edx = c.g_ecx = c.g_eax = 0;
  const uint8_t old = irql_set_raise(kIrqlIsr);
  runner();
  irql_set_lower(old);
  t_irq.in_isr = 0;
  saved.restore(c);
  irq_stack_slot_release(slot);
  s_counters[source].run_on_holder.fetch_add(1);
  return true;
}

// Takes all bits at once and repeats until none are left, so interrupts posted during a run are
// served too. The gate has to be held. Lower source numbers go first.
void irq_run_pending() {
  for (;;) {
    uint32_t mask = s_pending.exchange(0);
    if (mask == 0) return;
    for (int source = 0; source < kIrqSourceCount; ++source) {
      const uint32_t bit = 1u << source;
      if ((mask & bit) == 0) continue;
      if (!irq_run_on_holder(source)) {
        // Bits are cleared from `mask` after a successful run, so it still holds the failed one.
        // With mask 7, source 0 done and source 1 refused, 6 goes back; fetch_or keeps bits posted
        // in the meantime.
        s_pending.fetch_or(mask);  // this one and the ones not yet run
        s_refused.fetch_add(1);
        return;
      }
      mask &= ~bit;
    }
  }
}

// Catches work posted between the holder's last safe point and its release of the gate, when the
// poster found the gate taken and the holder had already looked.
void post_release_check() {
  const bool work = s_pending.load() != 0 || (guest_thread_marked() && dpc_ring_pending());
  if (!work || t_irq.in_isr != 0 || t_irq.irql > 2) return;
  // If another thread has the gate by now, the work is left to that thread's safe point or
  // release.
  if (!gate_try_enter()) return;
  irq_run_pending();
  dpc_on_raise_run();
  // Plain gate_leave on purpose: gate_leave_after_guest_call would call this function again.
  gate_leave();
}

// Called by a poster that had to leave its interrupt pending. It stays silent until the oldest
// pending one has waited the hold-off, then prints at most about once a second.
void irq_wait_report(uint64_t now) {
  const IrqSettings& s = settings();
  const uint32_t pending = s_pending.load();
  if (pending == 0) return;
  uint64_t oldest = UINT64_MAX;
  for (int i = 0; i < kIrqSourceCount; ++i) {
    if (pending & (1u << i)) oldest = std::min(oldest, s_posted_at[i].load());
  }
  if (oldest == UINT64_MAX || now < oldest || now - oldest < s.holdoff_ns) return;
  const uint64_t last = s_last_wait_report.load();
  // The one-second limit applies to the same wait. Posted at 1000 ms with a 250 ms hold-off: a
  // line at 1260, the next no sooner than 2260. If that one runs and a new one is posted at 1400,
  // the last report is older than the post, so a line may come from 1650 on.
  if (last != 0 && last >= oldest && now - last < 1000000000ull) return;
  s_last_wait_report.store(now);
  s_wait_reports.fetch_add(1);
  std::string names;
  for (int i = 0; i < kIrqSourceCount; ++i) {
    if (pending & (1u << i)) {
      if (!names.empty()) names += ",";
      names += kSourceNames[i];
    }
  }
  const uint32_t holder = s_gate_holder.load();
  std::string line;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "  [IRQ] wait: %s pending %.0f ms; gate holder tid %lu has reached no safe point "
                "(%ld refused)",
                names.c_str(), static_cast<double>(now - oldest) / 1e6,
                static_cast<unsigned long>(holder), static_cast<long>(s_refused.load()));
  line = buf;
  for (auto& slot : s_registry) {
    if (holder != 0 && slot.tid.load() == holder) {
      std::snprintf(buf, sizeof buf, ", raised from host %p, guest ret %08X",
                    reinterpret_cast<void*>(slot.host_ret.load()), slot.guest_ret.load());
      line += buf;
    }
  }
  line +=
      s.force ? "; RECOMP_IRQ_SAFE_FORCE delivers it" : "; a guest loop here makes no kernel call";
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Works out the stack slots once, on first use. Threads that race here compute the same values,
// and the one that wins the exchange prints the line.
void ensure_slots() {
  if (s_slot_count.load(std::memory_order_acquire) >= 0) return;
  const MemoryLayoutInfo& info = layout_info();
  const int count = irq_stack_slot_count_for(info.main_stack_size);
  const uint32_t whole = std::min<uint32_t>(info.main_stack_size / kIrqStackSize,
                                            static_cast<uint32_t>(kIrqStackSlotsMax));
  s_slot_base.store(info.main_stack_base);
  int expected = -1;
  if (s_slot_count.compare_exchange_strong(expected, count) &&
      static_cast<uint32_t>(count) < whole) {
    std::fprintf(stderr,
                 "  [IRQ] main stack of %u KB holds %d interrupt stacks instead of %u: the upper "
                 "half stays for the main thread\n",
                 info.main_stack_size / 1024, count, whole);
    std::fflush(stderr);
  }
}

uint32_t arg(int k) { return kernel_arg(guest_ctx(), k); }
void set_eax(uint32_t v) { guest_ctx().g_eax = v; }

}  // namespace

// --- settings and the gate -----------------------------------------------------------------------

bool gate_enabled() { return settings().gate; }
bool irq_safe_points_enabled() { return settings().safe_points; }
bool dpcs_on_raise_enabled() { return settings().dpc_on_raise; }
uint32_t gate_holder() { return s_gate_holder.load(); }
int gate_depth() { return t_irq.gate_depth; }

// Blocks until the gate is free; on the thread that already holds it, it only adds a level. Each
// successful enter needs its own gate_leave.
void gate_enter() {
  cs_host_enter(gate_lock());
  if (++t_irq.gate_depth == 1) s_gate_holder.store(os_thread_id());
}

int gate_try_enter() {
  if (!cs_host_try_enter(gate_lock())) return 0;
  if (++t_irq.gate_depth == 1) s_gate_holder.store(os_thread_id());
  return 1;
}

void gate_leave() {
  if (t_irq.gate_depth <= 0) return;  // not held by this thread: nothing to leave
  // The holder id is cleared before the lock is released; afterwards the store could wipe the id
  // of the next owner.
  if (--t_irq.gate_depth == 0) s_gate_holder.store(0);
  cs_host_leave(gate_lock());
}

void gate_enter_if_enabled() {
  if (gate_enabled()) gate_enter();
}

// Answers 1 with the gate off, so callers go on as if they had it; the later leave is harmless
// because gate_leave ignores a thread at depth 0.
int gate_try_enter_if_enabled() { return gate_enabled() ? gate_try_enter() : 1; }

// The order matters: pending interrupts run while the gate is held, then it is released, and the
// last check covers a post that slipped in between the two.
void gate_leave_after_guest_call() {
  if (!gate_enabled()) return;
  irq_safe_point();
  gate_leave();
  if (t_irq.gate_depth == 0) post_release_check();
}

// Place calls where guest registers are consistent, since interrupts may run right here. The
// relaxed load keeps the usual case cheap; a bit it misses is found by the check after the gate is
// released. Above level 2 or inside an interrupt nothing runs and the refusal is counted.
void irq_safe_point() {
  if (s_pending.load(std::memory_order_relaxed) == 0) return;
  if (t_irq.gate_depth <= 0) return;
  if (t_irq.in_isr == 0 && t_irq.irql < 3) {
    irq_run_pending();
  } else {
    s_refused.fetch_add(1);
  }
}

// --- posting -------------------------------------------------------------------------------------

int irq_post(int source) {
  if (source < 0 || source >= kIrqSourceCount) return 2;
  const IrqSettings& s = settings();
  if (!s.gate) return 2;
  const uint32_t mask = 1u << source;
  if (gate_try_enter()) {
    if (!s.safe_points) return 1;
    // An older post of this source is merged into the run the caller is about to make, so the
    // holder's path will not repeat it.
    if (s_pending.fetch_and(~mask) & mask) record_wait(source, sched_now_ns());
    return 1;
  }
  if (!s.safe_points) return 2;
  const uint64_t now = sched_now_ns();
  const uint32_t before = s_pending.fetch_or(mask);
  // A second post while the bit is set merges with the first and keeps its time, so waits are
  // measured from the oldest one.
  if ((before & mask) == 0) {
    s_posted_at[source].store(now);
    s_counters[source].posted.fetch_add(1);
  }
  // The holder may have left between the first try and the setting of the bit, with its own last
  // check finding nothing. Without this second try the interrupt could sit until the next post or
  // gate release.
  if (gate_try_enter()) {
    if (s_pending.fetch_and(~mask) & mask) {
      s_counters[source].retry.fetch_add(1);
      record_wait(source, sched_now_ns());
      return 1;
    }
    // Somebody else claimed the bit first. The gate is left through the full path because other
    // sources may have been posted while it was held here.
    gate_leave_after_guest_call();
    return 0;
  }
  irq_wait_report(now);
  // Forcing needs a bit set by an earlier post. With a 250 ms hold-off and a first post at 1000
  // ms, a post at 1200 returns 0 and one at 1250 returns 2, provided the holder has not claimed
  // the bit by then.
  if (s.force && (before & mask) != 0) {
    const uint64_t posted = s_posted_at[source].load();
    if (now >= posted && now - posted >= s.holdoff_ns && (s_pending.fetch_and(~mask) & mask)) {
      s_counters[source].forced.fetch_add(1);
      return 2;
    }
  }
  return 0;
}

// The runner is called on the gate holder's thread, at kIrqlIsr, on an interrupt stack; its
// register changes are undone. With nullptr, pending interrupts of the source are dropped when
// their turn comes.
void irq_set_source_runner(int source, void (*runner)()) {
  if (source < 0 || source >= kIrqSourceCount) return;
  s_runner[source].store(runner);
}

// For a caller about to run an interrupt without the gate. Nothing is counted when the gate is
// free, as there is then no holder to run beside.
void irq_note_ungated(int source) {
  if (source < 0 || source >= kIrqSourceCount) return;
  const uint32_t holder = s_gate_holder.load();
  if (holder == 0) return;
  s_counters[source].ungated.fetch_add(1);
  if (s_counters[source].ungated_lines.fetch_add(1) < 20) {
    std::fprintf(stderr, "  [IRQ] %s ISR runs ungated beside gate holder tid %lu (from tid %lu)\n",
                 kSourceNames[source], static_cast<unsigned long>(holder),
                 static_cast<unsigned long>(os_thread_id()));
    std::fflush(stderr);
  }
}

uint32_t irq_pending_mask() { return s_pending.load(); }

IrqSourceStats irq_source_stats(int source) {
  const SourceCounters& k = s_counters[source];
  return {k.posted.load(), k.run_on_holder.load(), k.retry.load(), k.forced.load(),
          k.ungated.load()};
}

// --- IRQL ----------------------------------------------------------------------------------------

uint8_t irql_current() { return t_irq.irql; }

// Returns the old level for irql_set_lower. The return address is taken here, so the registry
// names the code that asked for the raise and not this helper. The order is fixed: transition,
// store, then irql_changed.
uint8_t irql_set_raise(uint8_t new_irql) {
  const uint8_t old = t_irq.irql;
  if (new_irql != old) {
    irql_transition(old, new_irql, __builtin_return_address(0), new_irql < 3);
    t_irq.irql = new_irql;
    irql_changed();
  }
  return old;
}

void irql_set_lower(uint8_t new_irql) {
  const uint8_t old = t_irq.irql;
  if (new_irql != old) {
    irql_transition(old, new_irql, __builtin_return_address(0), new_irql < 3);
    t_irq.irql = new_irql;
    irql_changed();
  }
}

bool irql_any_thread_raised() { return s_raised_count.load() > 0; }
int irql_raised_thread_count() { return s_raised_count.load(); }

// Wider than the level alone: a thread counts as raised during the parts of a raise or lower where
// the flags and the level disagree, and while it drains DPCs.
int irql_at_dispatch_or_above() {
  return (t_irq.raised != 0 || t_irq.took_gate != 0 || t_irq.running_dpcs != 0 || t_irq.irql > 1)
             ? 1
             : 0;
}

void irql_hold_report() {
  std::fprintf(stderr, "  [IRQLHOLD] depth=%d transitions=%d, raised threads:\n",
               s_raised_count.load(), s_transitions.load());
  // Slots are read field by field while other threads may claim or free them, so a line can mix
  // two raises.
  for (auto& slot : s_registry) {
    const uint32_t tid = slot.tid.load();
    if (tid == 0) continue;
    std::fprintf(stderr, "  [IRQLHOLD]   tid %lu raised from host %p, guest ret %08X (esp %08X)\n",
                 static_cast<unsigned long>(tid), reinterpret_cast<void*>(slot.host_ret.load()),
                 slot.guest_ret.load(), slot.guest_esp.load());
  }
  std::fflush(stderr);
}

// --- interrupt stacks ----------------------------------------------------------------------------

int irq_stack_slot_count_for(uint32_t main_stack_size) {
  return static_cast<int>(
      std::min<uint32_t>((main_stack_size / 2) / kIrqStackSize, kIrqStackSlotsMax));
}

int irq_stack_slot_count() {
  ensure_slots();
  return s_slot_count.load();
}

// Returns a free slot or -1, without waiting. The owner gives it back with irq_stack_slot_release.
int irq_stack_slot_acquire() {
  ensure_slots();
  const int count = s_slot_count.load();
  for (int i = 0; i < count; ++i) {
    uint32_t expected = 0;
    if (s_slot_flags[i].compare_exchange_strong(expected, 1)) return i;
  }
  return -1;
}

void irq_stack_slot_release(int slot) {
  if (slot < 0 || slot >= kIrqStackSlotsMax) return;
  s_slot_flags[slot].store(0);
}

uint32_t irq_stack_slot_esp(int slot) {
  ensure_slots();
  return s_slot_base.load() + static_cast<uint32_t>(slot) * kIrqStackSize + kIrqStackEspOffset;
}

// --- interrupt objects ---------------------------------------------------------------------------

uint32_t interrupt_object_for_vector(uint32_t vector) {
  return vector < kInterruptVectors ? s_vectors[vector].load() : 0;
}

// Calls the guest routine connected to the vector and returns the low bit of its EAX, or -1 when
// there is no object or the routine does not resolve. Routine and context are read from guest
// memory at each call. Registers other than ESP are not kept, so the caller must save what it
// needs.
int interrupt_call_isr(uint32_t vector) {
  const uint32_t object = interrupt_object_for_vector(vector);
  if (object == 0) return -1;
  GuestFn fn = guest_routine_resolve(ld32(object + kKInterruptRoutine));
  if (fn == nullptr) return -1;
  GuestContext& c = guest_ctx();
  const uint32_t esp = c.g_esp;
  // Arguments go on right to left, and the final 0 fills the place of the return address: the
  // routine finds the object at ESP+4 and the context at ESP+8.
  c.push(ld32(object + kKInterruptContext));
  c.push(object);
  c.push(0);
  const uint8_t old = irql_set_raise(kIrqlIsr);
  fn();
  irql_set_lower(old);
  c.g_esp = esp;  // the routine pops its own arguments; this only guards a routine that does not
  return static_cast<int>(c.g_eax & 1);
}

// --- reports -------------------------------------------------------------------------------------

void irq_stats_report() {
  const IrqSettings& s = settings();
  // The arrays and the format strings are written for three sources; another one needs both
  // extended, since the loop runs to kIrqSourceCount.
  int64_t posted[3], run[3], retry[3], forced[3], ungated[3];
  double longest[3];
  bool any = false;
  for (int i = 0; i < kIrqSourceCount; ++i) {
    SourceCounters& k = s_counters[i];
    // Reading and zeroing in one step means each report covers the time since the last, and an
    // event counted meanwhile lands in the next one.
    posted[i] = k.posted.exchange(0);
    run[i] = k.run_on_holder.exchange(0);
    retry[i] = k.retry.exchange(0);
    forced[i] = k.forced.exchange(0);
    ungated[i] = k.ungated.exchange(0);
    longest[i] = k.longest_wait_us.exchange(0) / 1000.0;
    any = any || posted[i] || run[i] || retry[i] || forced[i] || ungated[i] || longest[i] != 0;
  }
  const int64_t waits = s_wait_reports.exchange(0);
  const int64_t refused = s_refused.exchange(0);
  any = any || waits != 0 || refused != 0;
  if (s.safe_points) {
    if (!any) return;
    std::fprintf(stderr,
                 "  [IRQ] posted vbl/apu/ohci %ld/%ld/%ld, run on holder %ld/%ld/%ld, poster's "
                 "retry %ld/%ld/%ld, forced %ld/%ld/%ld, ungated %ld/%ld/%ld, longest wait "
                 "%.2f/%.2f/%.2f ms, wait logs %ld, refused %ld\n",
                 long(posted[0]), long(posted[1]), long(posted[2]), long(run[0]), long(run[1]),
                 long(run[2]), long(retry[0]), long(retry[1]), long(retry[2]), long(forced[0]),
                 long(forced[1]), long(forced[2]), long(ungated[0]), long(ungated[1]),
                 long(ungated[2]), longest[0], longest[1], longest[2], long(waits), long(refused));
  } else if (ungated[0] || ungated[1] || ungated[2]) {
    std::fprintf(stderr, "  [IRQ] ungated ISRs beside the gate holder vbl/apu/ohci %ld/%ld/%ld\n",
                 long(ungated[0]), long(ungated[1]), long(ungated[2]));
  }
  std::fflush(stderr);
}

// --- start-up ------------------------------------------------------------------------------------

void irq_register_hooks() {
  kernel_hooks.irq_safe_point = irq_safe_point;
  cpu_lock_set_raised_query(irql_at_dispatch_or_above);
}

// --- kernel exports ------------------------------------------------------------------------------

void bridge_HalClearSoftwareInterrupt() { set_eax(0); }
void bridge_HalDisableSystemInterrupt() { set_eax(0); }
void bridge_HalEnableSystemInterrupt() { set_eax(0); }
void bridge_HalRequestSoftwareInterrupt() { set_eax(0); }
void bridge_KeRaiseIrqlToSynchLevel() { set_eax(0); }
void bridge_KiUnlockDispatcherDatabase() { set_eax(0); }

// Level and vector are the same number here: level 3 writes 3 to the IRQL byte and returns 3.
void bridge_HalGetInterruptVector() {
  const uint32_t level = arg(0);
  const uint32_t irql_ptr = arg(1);
  if (irql_ptr != 0) st8(irql_ptr, static_cast<uint8_t>(level));
  set_eax(level);
}

void bridge_KeConnectInterrupt() {
  const uint32_t object = arg(0);
  if (object != 0) {
    const uint32_t vector = ld32(object + kKInterruptVector);
    if (vector < kInterruptVectors) {
      // The table keeps the guest address, not a copy, so the record must stay in place while
      // connected. A later connect on the same vector replaces this entry.
      s_vectors[vector].store(object);
      std::fprintf(stderr,
                   "  [KERNEL] KeConnectInterrupt: vector %u -> routine 0x%08X context 0x%08X\n",
                   vector, ld32(object + kKInterruptRoutine), ld32(object + kKInterruptContext));
      std::fflush(stderr);
      if (vector == kVblankVector) timer_machinery_start();  // the blanks' source
    }
  }
  set_eax(1);
}

void bridge_KeDisconnectInterrupt() {
  const uint32_t object = arg(0);
  uint8_t was = 0;
  if (object != 0) {
    was = ld8(object + kKInterruptConnected);
    st8(object + kKInterruptConnected, 0);
    // A disconnected interrupt must not fire again: take the object out of the vector table.
    for (auto& entry : s_vectors) {
      // Compare and swap removes this object alone; a vector that another object has taken over
      // stays connected.
      uint32_t expected = object;
      entry.compare_exchange_strong(expected, 0);
    }
  }
  kernel_log(kKernelLogDebug, "HAL", "KeDisconnectInterrupt: interrupt=%p was_connected=%d",
             static_cast<void*>(kernel_host_ptr(object)), was);
  set_eax(was);
}

void bridge_KeGetCurrentIrql() { set_eax(t_irq.irql); }

void bridge_KeInitializeInterrupt() {
  const uint32_t object = arg(0);
  // The whole record is zeroed first, which also clears the connected byte. Connecting is a
  // separate call that reads the vector stored here.
  if (guest_buffer_check(object, kKInterruptSize, "KeInitializeInterrupt") != 0 && object != 0) {
    std::memset(guest_ptr(object), 0, kKInterruptSize);
    st32(object + kKInterruptRoutine, arg(1));
    st32(object + kKInterruptContext, arg(2));
    st32(object + kKInterruptVector, arg(3));
  }
  set_eax(0);
}

namespace {
// Shared by the raising exports. host_ret comes from the bridge, because a return address taken
// here would point into the bridge itself.
uint8_t raise_to(uint8_t new_irql, bool warn, const void* host_ret) {
  const uint8_t old = t_irq.irql;
  if (warn && new_irql < old) {
    kernel_log(kKernelLogWarn, "HAL",
               "KfRaiseIrql: attempt to lower IRQL from %d to %d (use KfLowerIrql)", old, new_irql);
  }
  irql_transition(old, new_irql, host_ret, new_irql < 3);
  t_irq.irql = new_irql;
  irql_changed();
  // A move from below 2 to 2 or more is the moment to run queued DPCs, now that the level is
  // stored. The drain restores all registers, EAX included, so the bridges set their result after
  // this returns.
  if (old < 2 && new_irql > 1) dpc_on_raise_run();
  return old;
}
}  // namespace

void bridge_KfRaiseIrql() {
  // The new level arrives in ECX, of which the low byte counts, not on the stack.
  const uint8_t new_irql = static_cast<uint8_t>(guest_ctx().g_ecx);
  set_eax(raise_to(new_irql, true, __builtin_return_address(0)));
}

void bridge_KeRaiseIrqlToDpcLevel() {
  set_eax(raise_to(kIrqlDispatch, false, __builtin_return_address(0)));
}

void bridge_KfLowerIrql() {
  const uint8_t new_irql = static_cast<uint8_t>(guest_ctx().g_ecx);
  const uint8_t old = t_irq.irql;
  const bool gate = gate_enabled();
  if (new_irql > old) {
    if (s_lower_bug_lines.fetch_add(1) < 20) {
      std::fprintf(
          stderr, "  [IRQLBUG] tid %lu KfLowerIrql(%d) while at %d -- %s\n",
          static_cast<unsigned long>(os_thread_id()), new_irql, old,
          gate ? "level set, not counted as a raise" : "counted as a raise, depth is now stuck");
      std::fflush(stderr);
    }
    kernel_log(kKernelLogWarn, "HAL",
               "KfLowerIrql: attempt to raise IRQL from %d to %d (use KfRaiseIrql)", old, new_irql);
    // With the gate on, the level is set without a transition: no gate is taken and the thread is
    // not counted, so there is nothing for a later lower to undo.
    if (gate) {
      t_irq.irql = new_irql;
      irql_changed();
      set_eax(0);
      return;
    }
  }
  irql_transition(old, new_irql, __builtin_return_address(0), new_irql < 3);
  t_irq.irql = new_irql;
  irql_changed();
  // A drop such as 5->2 is no transition, so irql_transition offered no safe point. Interrupts
  // refused above level 2 can run from here on, if this thread holds the gate.
  if (old > 2 && new_irql == 2) irq_safe_point();
  set_eax(0);
}

void bridge_KiBugCheckData() { set_eax(kernel_data_base() + kKdIdexChannelObject); }

// Runs a guest routine so that it excludes other gate holders, taking the gate first and the CPU
// lock second and releasing them in reverse. The routine's EAX is left as the result; it survives
// interrupts run while leaving the gate, as those restore all registers.
void bridge_KeSynchronizeExecution() {
  const uint32_t routine = arg(1);
  const uint32_t context = arg(2);
  GuestFn fn = guest_routine_resolve(routine);
  if (fn == nullptr) {
    std::fprintf(stderr, "  [KERNEL] KeSynchronizeExecution: routine 0x%08X not in dispatch\n",
                 routine);
    std::fflush(stderr);
    set_eax(0);
    return;
  }
  GuestContext& c = guest_ctx();
  const uint32_t ecx = c.g_ecx, edx = c.g_edx, ebx = c.g_ebx, esi = c.g_esi, edi = c.g_edi,
                 esp = c.g_esp;
  c.push(context);
  c.push(0);
  gate_enter_if_enabled();
  const int taken = cpu_lock_enter_guest_call();
  fn();
  cpu_lock_leave_guest_call(taken);
  gate_leave_after_guest_call();
  c.g_ecx = ecx;
  c.g_edx = edx;
  c.g_ebx = ebx;
  c.g_esi = esi;
  c.g_edi = edi;
  c.g_esp = esp;
}

std::span<const KernelBridgeEntry> kernel_bridges_irq() {
  // Static, so the returned span stays valid after the call.
  static const KernelBridgeEntry table[] = {
      {38, bridge_HalClearSoftwareInterrupt},
      {39, bridge_HalDisableSystemInterrupt},
      {43, bridge_HalEnableSystemInterrupt},
      {44, bridge_HalGetInterruptVector},
      {48, bridge_HalRequestSoftwareInterrupt},
      {98, bridge_KeConnectInterrupt},
      {100, bridge_KeDisconnectInterrupt},
      {103, bridge_KeGetCurrentIrql},
      {109, bridge_KeInitializeInterrupt},
      {129, bridge_KeRaiseIrqlToDpcLevel},
      {130, bridge_KeRaiseIrqlToSynchLevel},
      {153, bridge_KeSynchronizeExecution},
      {160, bridge_KfRaiseIrql},
      {161, bridge_KfLowerIrql},
      {162, bridge_KiBugCheckData},
      {163, bridge_KiUnlockDispatcherDatabase},
  };
  return table;
}

// --- for tests -----------------------------------------------------------------------------------

void irq_reset_for_test() {
  {
    std::lock_guard<std::mutex> lock(s_settings_lock);
    s_settings_read.store(false);
  }
  for (auto& v : s_vectors) v.store(0);
  s_pending.store(0);
  for (int i = 0; i < kIrqSourceCount; ++i) {
    s_posted_at[i].store(0);
    s_runner[i].store(nullptr);
    SourceCounters& k = s_counters[i];
    k.posted.store(0);
    k.run_on_holder.store(0);
    k.retry.store(0);
    k.forced.store(0);
    k.ungated.store(0);
    k.longest_wait_us.store(0);
    k.ungated_lines.store(0);
  }
  s_wait_reports.store(0);
  s_refused.store(0);
  s_last_wait_report.store(0);
  s_no_stack_reported.store(false);
  for (auto& slot : s_registry) slot.tid.store(0);
  s_raised_count.store(0);
  s_transitions.store(0);
  s_trace_lines.store(0);
  s_lower_bug_lines.store(0);
  // Back to -1 so that the next use reads the memory layout again.
  s_slot_count.store(-1);
  for (auto& f : s_slot_flags) f.store(0);
  while (t_irq.gate_depth > 0) gate_leave();
  // Comes after the loop above, which needs gate_depth to release the lock as often as it was
  // taken; zeroing the depth first would leave the gate locked.
  t_irq = IrqThreadState{};
}
