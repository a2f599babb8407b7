// Guest critical sections.
//
// The title's RTL_CRITICAL_SECTION records are not used: each guest address of a critical section
// maps to a host lock kept in a table of 4,096 entries (open addressing from (address >> 4) mod
// 4,096, never freed), and the exports enter and leave that lock. The lock is recursive. A
// thread's leave of a lock it does not hold is dropped (it never reaches the host lock). Once the
// table is full, further guest locks get host locks of their own kept beyond it (by address,
// without a limit), so guest locks stay independent whatever their number.
//
// Settings, read once: RECOMP_CS_MODE ("single": every guest lock shares one recursive lock),
// RECOMP_CS_TRACE_CRT (set: the trace hook runs; "all": a line per take and drop) and
// RECOMP_CS_WATCH (a guest address whose takes and drops are reported with the guest call stack).
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

inline constexpr uint32_t kGuestCsTableSize = 4096;

struct GuestCsLock;

// The lock of a guest critical section, created on first use; null for address 0.
GuestCsLock* guest_cs_lookup(uint32_t address);
void guest_cs_enter(uint32_t address);
// 1 when taken, else 0.
int guest_cs_try_enter(uint32_t address);
void guest_cs_leave(uint32_t address);

// Counters since start (or the last reset).
struct GuestCsCounters {
  long enters;
  long leaves;
  long contentions;
  long unbalanced_leaves;  // leaves by a thread that did not hold the lock (dropped)
};
GuestCsCounters guest_cs_counters();

// Registration point: hands the guest CPU lock over before a thread blocks on a guest lock
// (the guest CPU lock's release-for-wait); empty: nothing.
struct GuestCsHooks {
  void (*cpu_lock_release_for_wait)() = nullptr;
};
GuestCsHooks& guest_cs_hooks();

void bridge_RtlEnterCriticalSection();
void bridge_RtlEnterCriticalSectionAndRegion();
void bridge_RtlInitializeCriticalSection();
void bridge_RtlLeaveCriticalSection();
void bridge_RtlLeaveCriticalSectionAndRegion();
void bridge_RtlTryEnterCriticalSection();

std::span<const KernelBridgeEntry> kernel_bridges_critical_section();

// --- for tests -----------------------------------------------------------------------------------
// Frees every lock (none may be held), forgets the settings and the counters.
void guest_cs_reset_for_test();
// Table entries in use; the table index of an address's entry (-1 when it has none).
uint32_t guest_cs_table_used();
int guest_cs_table_index(uint32_t address);
