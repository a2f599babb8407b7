// The kernel call path.
//
// The title reaches the kernel through the kernel thunk table of its image: one 32-bit word per
// kernel import, called through by its code. kernel_thunk_bridge_install rewrites the table once
// at start-up: a data import gets the guest address of the runtime's copy of the variable, a
// function import in slot s the synthetic address 0xFE000000 + 4s, whose bridge and argument size
// are noted per slot. A call through a synthetic address is an ordinary indirect call of translated
// code; its lookup chain ends in kernel_thunk_target (dispatch.h), which notes the slot in the
// thread's g_kernel_slot and hands back kernel_call_entry. The dispatcher pops the return
// address, runs the slot's bridge (kernel_bridge.h) and pops the ordinal's argument bytes, so the
// guest stack looks as after a stdcall return.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/core/dispatch.h"
#include "runtime/kernel/kernel_bridge.h"

// Kernel export ordinals run from 1 to 378; the thunk table has at most 378 slots.
inline constexpr uint32_t kKernelOrdinalMax = 378;
inline constexpr int kKernelSlotCount = static_cast<int>(kKernelThunkSlots);

// --- start-up and shut-down ---------------------------------------------------------------------
// Opens the kernel log, prints the banners and the start-up report on the recorded thunk table.
void kernel_init();
// Banner, then closes the kernel log.
void kernel_shutdown();
// Start-up calls this before the memory layout is built, so the layout hands the decoded thunk
// table to kernel_thunk_table_set.
void kernel_register_with_layout();

// --- the thunk table
// ------------------------------------------------------------------------------ Records the
// title's thunk table (address 0 records nothing; count 0 the address only; a count above 378 is
// clamped with a line on standard error).
void kernel_thunk_table_set(uint32_t address, uint32_t count);
void kernel_thunk_table_get(uint32_t* address, uint32_t* count);
// Rewrites the recorded table (runs kernel_data_init first) and registers kernel_call_entry with
// the indirect-call lookup. Answers the number of kernel imports resolved (the table's ordinal
// imports and the extra thunks below it).
int kernel_thunk_bridge_install();

// --- ordinals
// ------------------------------------------------------------------------------------- The bridge
// of an ordinal, or null (data exports, 367..373, 0 and above 378).
KernelBridge kernel_ordinal_bridge(uint32_t ordinal);
// Argument bytes a call of the ordinal pops after its return address; -1 when unknown.
int stdcall_args_for_ordinal(uint32_t ordinal);

// Every domain's bridge table (kernel_bridges.cpp).
std::span<const std::span<const KernelBridgeEntry>> kernel_bridge_tables();
// Fills map[0..378] (null first) from the tables. Returns the number of entries it refused: an
// ordinal outside 1..378 or one that an earlier entry already claimed (the first one stays).
int kernel_bridge_map_build(std::span<const std::span<const KernelBridgeEntry>> tables,
                            KernelBridge (&map)[kKernelOrdinalMax + 1]);

// --- calls
// ---------------------------------------------------------------------------------------- The host
// function behind every synthetic address; works on the calling thread's GuestContext.
void kernel_call_entry();
// Called only by kernel_call_entry.
void kernel_call_dispatch();

// Number of kernel calls whose traffic is logged: RECOMP_KERNEL_LOG_BUDGET (automatic base,
// negative gives 0), 200 when unset; read on the first call.
int32_t kernel_log_budget();
// Total kernel calls so far (the first call is 1).
int64_t kernel_call_total();
// Calls of one ordinal (ordinals below 378).
uint64_t kernel_call_count(uint32_t ordinal);
// Reads RECOMP_KERNEL_WATCH (the guest word to watch around every kernel call) once.
void kernel_watch();

// --- for tests
// ------------------------------------------------------------------------------------ The
// millisecond clock of the call summaries (the host tick counter by default; null restores it).
void kernel_call_clock_set(uint32_t (*clock)());
// Replaces the bridge the installation noted for a slot (a test's own bridge).
void kernel_slot_bridge_set(int slot, KernelBridge bridge);
// Forgets the thunk table record, the slots, the statistics, the budget and the watch.
void kernel_call_reset();
