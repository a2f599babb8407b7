// Guest critical sections.
#include "runtime/kernel/threads/critical_section.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/shared_mutex.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/threads/critical_section_os.h"
#include "runtime/kernel/threads/sync_os.h"

// One guest lock: the host lock and who holds it. owner, depth and ret are written only by the
// thread that holds the host lock and read by a waiting thread for its contention report.
struct GuestCsLock {
  CsHostLock* host = nullptr;
  // 0 means no holder. These fields are atomic because a waiter reads them without the host lock;
  // its report may therefore mix values from different moments.
  std::atomic<uint32_t> owner{0};
  std::atomic<int32_t> depth{0};
  std::atomic<uint32_t> ret{0};
  bool table_entry = false;  // holder bookkeeping is reported for table entries only
};

namespace {

// Key 0 marks a free slot, which works because address 0 is turned away before the table is
// searched. Once set, a key stays until the test reset, so probe chains have no gaps.
struct Entry {
  std::atomic<uint64_t> key{0};
  GuestCsLock lock;
};

Entry s_table[kGuestCsTableSize];
// Shared for lookups, exclusive for insertions.
SharedMutex s_table_lock;
// Guest locks beyond a full table, each its own (read under the shared table lock, added under
// the exclusive one; entries never move or go).
std::unordered_map<uint32_t, std::unique_ptr<GuestCsLock>> s_beyond;
// The lock of single-lock mode.
GuestCsLock s_single;

std::atomic<long> s_enters{0};
std::atomic<long> s_leaves{0};
std::atomic<long> s_contentions{0};
std::atomic<long> s_unbalanced{0};
std::atomic<bool> s_full_reported{false};

// Settings, read once: -1 unknown.
std::atomic<int> s_single_mode{-1};
std::atomic<int> s_trace{-1};  // 0 off, 1 on, 2 "all"
std::atomic<uint32_t> s_watch{0};

// Several threads may read the setting at the same time. The compare-exchange lets one of them
// store it and print the notice, and the reload gives every caller the stored value.
bool single_mode() {
  int mode = s_single_mode.load(std::memory_order_acquire);
  if (mode < 0) {
    const char* v = env_text(EnvSwitch::kCsMode);
    mode = (v != nullptr && std::strcmp(v, "single") == 0) ? 1 : 0;
    int expected = -1;
    if (s_single_mode.compare_exchange_strong(expected, mode) && mode == 1) {
      std::fputs("  [CS] RECOMP_CS_MODE=single: every guest lock shares one recursive lock\n",
                 stderr);
    }
    mode = s_single_mode.load(std::memory_order_acquire);
  }
  return mode == 1;
}

int trace_mode() {
  int mode = s_trace.load(std::memory_order_acquire);
  if (mode < 0) {
    const char* v = env_text(EnvSwitch::kCsTraceCrt);
    mode = v == nullptr ? 0 : std::strcmp(v, "all") == 0 ? 2 : 1;
    // The watch address is stored before the release store of the mode, so a thread that sees a
    // known mode also sees the address.
    s_watch.store(static_cast<uint32_t>(env_int(EnvSwitch::kCsWatch)));
    s_trace.store(mode, std::memory_order_release);
  }
  return mode;
}

std::atomic<bool> s_single_ready{false};

// The lock of single-lock mode is made once, by whichever thread gets there first.
GuestCsLock* single_lock() {
  // The flag keeps the exclusive lock off the usual path. The host pointer is tested again under
  // the lock because two threads can both find the flag unset.
  if (!s_single_ready.load(std::memory_order_acquire)) {
    s_table_lock.lock();
    if (s_single.host == nullptr) s_single.host = cs_host_lock_create();
    s_single_ready.store(true, std::memory_order_release);
    s_table_lock.unlock();
  }
  return &s_single;
}

// Gives the slot for a probe step, wrapping at the table's end. 0x00120000 shifts to 0x12000,
// which is 0 modulo 4,096, so its probes run 0, 1, 2; addresses 0x10000 apart start at the same
// slot.
uint32_t index_of(uint32_t address, uint32_t probe) {
  return ((address >> 4) + probe) % kGuestCsTableSize;
}

// Scans up to 256 words (1 KB) upwards from the guest stack pointer and prints those that fall in
// the guest code range. It does not follow frames, so a stale code address left on the stack is
// printed like a live one.
void print_guest_stack(int wanted) {
  const GuestContext& c = guest_ctx();
  const IcallCodeRange range = icall_code_range;
  if (guest_base == nullptr || c.g_esp == 0 || range.hi == 0) return;
  int printed = 0;
  for (uint32_t i = 0; i < 256 && printed < wanted; ++i) {
    const uint32_t word = ld32(c.g_esp + 4 * i);
    if (word >= range.lo && word < range.hi) {
      std::fprintf(stderr, "  [CS]     guest 0x%08X\n", word);
      ++printed;
    }
  }
}

void trace(const char* operation, uint32_t address) {
  const int mode = trace_mode();
  if (mode == 0) return;
  const unsigned long tid = os_thread_id();
  // The watch is looked at only when tracing is on. An unset watch of 0 matches nothing, since
  // callers return early for address 0. With "all", a watched address gets both kinds of line.
  if (s_watch.load(std::memory_order_relaxed) == address) {
    std::fprintf(stderr, "  [CSWATCH] t%-6lu %s 0x%08X\n", tid, operation, address);
    print_guest_stack(8);
  }
  if (mode == 2) {
    std::fprintf(stderr, "  [CSTRACE] t%-6lu %-4s 0x%08X idx %d\n", tid, operation, address, -1);
  }
}

// Call only with the host lock held. A recursive enter adds to the depth and replaces ret, so a
// contention report names the holder's latest enter, not its outermost one.
void record_holder(GuestCsLock* lock, uint32_t self) {
  lock->owner.store(self, std::memory_order_relaxed);
  lock->depth.fetch_add(1, std::memory_order_relaxed);
  lock->ret.store(guest_ctx().g_kernel_ret, std::memory_order_relaxed);
}

}  // namespace

GuestCsHooks& guest_cs_hooks() {
  static GuestCsHooks hooks;
  return hooks;
}

// Searches under the shared lock first and takes the exclusive one only for an address not yet
// known. The returned pointer stays valid after the table lock is dropped, until the test reset
// frees the locks. In single mode each non-zero address yields the same lock and the table stays
// empty.
GuestCsLock* guest_cs_lookup(uint32_t address) {
  if (address == 0) return nullptr;
  if (single_mode()) return single_lock();
  s_table_lock.lock_shared();
  for (uint32_t probe = 0; probe < kGuestCsTableSize; ++probe) {
    Entry& e = s_table[index_of(address, probe)];
    const uint64_t key = e.key.load(std::memory_order_acquire);
    if (key == address) {
      s_table_lock.unlock_shared();
      return &e.lock;
    }
    // A free slot ends the search: the address would have been put here at the latest, and nothing
    // goes beyond the table while a slot is free.
    if (key == 0) break;
    // The last probe found neither the address nor a free slot, so the table is full and the
    // address can only be beyond it.
    if (probe + 1 == kGuestCsTableSize) {
      const auto it = s_beyond.find(address);
      if (it != s_beyond.end()) {
        s_table_lock.unlock_shared();
        return it->second.get();
      }
    }
  }
  s_table_lock.unlock_shared();

  // The search is repeated from the start because another thread may have added the address, or
  // filled the free slot, between the two locks.
  s_table_lock.lock();
  for (uint32_t probe = 0; probe < kGuestCsTableSize; ++probe) {
    Entry& e = s_table[index_of(address, probe)];
    const uint64_t key = e.key.load(std::memory_order_relaxed);
    if (key == address) {
      s_table_lock.unlock();
      return &e.lock;
    }
    if (key == 0) {
      // The host lock must exist before the key is released, as a reader that matches the key uses
      // the lock straight away.
      if (e.lock.host == nullptr) e.lock.host = cs_host_lock_create();
      e.lock.table_entry = true;
      e.key.store(address, std::memory_order_release);
      s_table_lock.unlock();
      return &e.lock;
    }
  }
  // A full table: the guest lock gets a lock of its own beyond it, so that unrelated guest locks
  // never exclude each other (lock orders safe on the console stay safe) and a leave of one never
  // releases another.
  std::unique_ptr<GuestCsLock>& beyond = s_beyond[address];
  // The map access adds an empty pointer for a new address. A filled one means another thread came
  // first, and its lock is shared.
  if (beyond == nullptr) {
    beyond = std::make_unique<GuestCsLock>();
    beyond->host = cs_host_lock_create();
    beyond->table_entry = true;
  }
  GuestCsLock* lock = beyond.get();
  s_table_lock.unlock();
  if (!s_full_reported.exchange(true)) {
    kernel_log(kKernelLogWarn, "RTL",
               "critical-section table full at %d entries; further locks are kept beyond it",
               static_cast<int>(kGuestCsTableSize));
  }
  return lock;
}

void guest_cs_enter(uint32_t address) {
  GuestCsLock* lock = guest_cs_lookup(address);
  if (lock == nullptr) return;
  s_enters.fetch_add(1, std::memory_order_relaxed);
  trace("take", address);
  const uint32_t self = os_thread_id();
  // Trying first shows whether the call would block. The holder's own recursive enters succeed
  // here, so they cause neither a report nor a hand-over.
  if (cs_host_try_enter(lock->host)) {
    record_holder(lock, self);
    return;
  }
  // The number is kept so that the first 16 contentions, and only those, print both a waiting line
  // and an acquired line.
  const long contention = s_contentions.fetch_add(1, std::memory_order_relaxed) + 1;
  if (contention <= 16) {
    const uint32_t holder = lock->owner.load(std::memory_order_relaxed);
    std::fprintf(stderr, "  [CS] thread %lu waiting on guest lock 0x%08X (held by thread %lu)\n",
                 static_cast<unsigned long>(self), address, static_cast<unsigned long>(holder));
    // The owner can read 0 when the holder has not yet recorded itself or is just leaving; there
    // is then nothing to say about it.
    if (lock->table_entry && holder != 0) {
      std::fprintf(stderr, "  [CS]   holder thread %lu took it at guest 0x%08X (depth %ld)\n",
                   static_cast<unsigned long>(holder), lock->ret.load(std::memory_order_relaxed),
                   static_cast<long>(lock->depth.load(std::memory_order_relaxed)));
    }
    // The waiter has already counted its own enter, so one holder and one waiter show enters=2 and
    // outstanding 2.
    const long enters = s_enters.load();
    const long leaves = s_leaves.load();
    std::fprintf(stderr, "  [CS] enters=%ld leaves=%ld (outstanding %ld)\n", enters, leaves,
                 enters - leaves);
    print_guest_stack(10);
  }
  // This must come before the blocking enter: the holder may need the guest CPU lock to reach its
  // leave, and neither thread would go on if the waiter kept it.
  if (auto release = guest_cs_hooks().cpu_lock_release_for_wait) release();
  cs_host_enter(lock->host);
  record_holder(lock, self);
  if (contention <= 16) {
    std::fprintf(stderr, "  [CS] thread %lu acquired 0x%08X\n", static_cast<unsigned long>(self),
                 address);
  }
}

// Does not block, so it calls no hook and counts no contention. An enter is counted only on
// success, while guest_cs_enter counts before it has the lock.
int guest_cs_try_enter(uint32_t address) {
  GuestCsLock* lock = guest_cs_lookup(address);
  if (lock == nullptr) return 0;
  if (!cs_host_try_enter(lock->host)) return 0;
  s_enters.fetch_add(1, std::memory_order_relaxed);
  trace("take", address);
  record_holder(lock, os_thread_id());
  return 1;
}

void guest_cs_leave(uint32_t address) {
  GuestCsLock* lock = guest_cs_lookup(address);
  if (lock == nullptr) return;
  // This check is sound without the host lock: only the thread itself stores its id as owner, and
  // it clears it before its last release.
  if (lock->owner.load(std::memory_order_relaxed) != os_thread_id() ||
      lock->depth.load(std::memory_order_relaxed) <= 0) {
    // Not held by this thread: releasing the host lock here would undo another thread's hold
    // (or corrupt the host lock), so the leave is dropped.
    if (s_unbalanced.fetch_add(1, std::memory_order_relaxed) < 8) {
      kernel_log(kKernelLogWarn, "RTL",
                 "leave of guest lock 0x%08X by a thread that does not hold it; ignored", address);
    }
    return;
  }
  s_leaves.fetch_add(1, std::memory_order_relaxed);
  trace("drop", address);
  // fetch_sub returns the old depth: from 2 the thread remains owner, from 1 the record is
  // cleared. Clearing must precede the host leave, or it could wipe out the next holder's record.
  if (lock->depth.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0) {
    lock->depth.store(0, std::memory_order_relaxed);
    lock->owner.store(0, std::memory_order_relaxed);
  }
  cs_host_leave(lock->host);
}

GuestCsCounters guest_cs_counters() {
  // The four values are loaded one by one, so they need not match each other while threads are
  // running.
  return GuestCsCounters{s_enters.load(), s_leaves.load(), s_contentions.load(),
                         s_unbalanced.load()};
}

void bridge_RtlEnterCriticalSection() {
  GuestContext& c = guest_ctx();
  guest_cs_enter(kernel_arg(c, 0));
  c.g_eax = 0;
}
// Does the same as the plain enter; nothing is tracked for the region.
void bridge_RtlEnterCriticalSectionAndRegion() { bridge_RtlEnterCriticalSection(); }
void bridge_RtlInitializeCriticalSection() {
  GuestContext& c = guest_ctx();
  // The lookup is done only to create the lock. An address already known keeps its lock and its
  // current holder.
  guest_cs_lookup(kernel_arg(c, 0));
  c.g_eax = 0;
}
void bridge_RtlLeaveCriticalSection() {
  GuestContext& c = guest_ctx();
  guest_cs_leave(kernel_arg(c, 0));
  c.g_eax = 0;
}
void bridge_RtlLeaveCriticalSectionAndRegion() { bridge_RtlLeaveCriticalSection(); }
void bridge_RtlTryEnterCriticalSection() {
  GuestContext& c = guest_ctx();
  c.g_eax = static_cast<uint32_t>(guest_cs_try_enter(kernel_arg(c, 0)));
}

std::span<const KernelBridgeEntry> kernel_bridges_critical_section() {
  // Static, because the returned span points into it.
  static const KernelBridgeEntry table[] = {
      {277, bridge_RtlEnterCriticalSection},
      {278, bridge_RtlEnterCriticalSectionAndRegion},
      {291, bridge_RtlInitializeCriticalSection},
      {294, bridge_RtlLeaveCriticalSection},
      {295, bridge_RtlLeaveCriticalSectionAndRegion},
      {306, bridge_RtlTryEnterCriticalSection},
  };
  return table;
}

// No other thread may be using guest locks, and pointers from earlier lookups are dead afterwards.
void guest_cs_reset_for_test() {
  s_table_lock.lock();
  for (Entry& e : s_table) {
    e.key.store(0);
    if (e.lock.host != nullptr) cs_host_lock_destroy(e.lock.host);
    e.lock.host = nullptr;
    e.lock.owner.store(0);
    e.lock.depth = 0;
    e.lock.ret = 0;
    e.lock.table_entry = false;
  }
  for (auto& [address, lock] : s_beyond) cs_host_lock_destroy(lock->host);
  s_beyond.clear();
  if (s_single.host != nullptr) cs_host_lock_destroy(s_single.host);
  s_single.host = nullptr;
  s_single.owner.store(0);
  s_single.depth = 0;
  s_single_ready.store(false);
  s_table_lock.unlock();
  s_enters.store(0);
  s_leaves.store(0);
  s_contentions.store(0);
  s_unbalanced.store(0);
  s_full_reported.store(false);
  // Back to unknown, so the next use reads the environment again.
  s_single_mode.store(-1);
  s_trace.store(-1);
  s_watch.store(0);
}

uint32_t guest_cs_table_used() {
  uint32_t n = 0;
  for (const Entry& e : s_table) n += e.key.load() != 0 ? 1 : 0;
  return n;
}

// Scans all slots instead of looking up, which would create a missing entry. The address must not
// be 0, as that matches a free slot.
int guest_cs_table_index(uint32_t address) {
  for (uint32_t i = 0; i < kGuestCsTableSize; ++i) {
    if (s_table[i].key.load() == address) return static_cast<int>(i);
  }
  return -1;
}
