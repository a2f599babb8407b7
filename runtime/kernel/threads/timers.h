// Timers, DPCs and the timer thread.
//
// The title's kernel timers (KTIMER in guest memory) and deferred procedure calls (KDPC) run on
// one host thread of the runtime, the timer thread, started by the first timer the title sets. It
// keeps a table of 32 armed timers, expires them on its own clock, runs or queues their DPCs,
// drains a ring of queued DPCs and drives the paced vblank. DPC routines run as guest code at
// IRQL 2 on the timer thread or on any thread that drains the ring.
//
// The DPC ring has 64 entries of which 63 are usable (full when the tail is one behind the head);
// a DPC that finds it full is dropped with a line and KeInsertQueueDpc answers 0.
//
// Timer clock: in precise mode (the vblank is paced or the dispatch gate is on) the millisecond
// clock of the runtime; otherwise the host's tick count. The precise loop sleeps on a
// high-resolution timer until the next vblank, the next timer or queued DPCs; the simple loop
// checks every 10 ms.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

inline constexpr int kTimerSlots = 32;
inline constexpr uint32_t kDpcRingEntries = 64;  // 63 usable

// Guest KTIMER.
inline constexpr uint32_t kKTimerSize = 40;
inline constexpr uint32_t kKTimerSignalState = 0x04;
// Guest KDPC.
inline constexpr uint32_t kKDpcSize = 32;
inline constexpr uint16_t kKDpcType = 19;
inline constexpr uint32_t kKDpcQueued = 0x02;
inline constexpr uint32_t kKDpcRoutine = 0x0C;
inline constexpr uint32_t kKDpcContext = 0x10;
inline constexpr uint32_t kKDpcArgument1 = 0x14;
inline constexpr uint32_t kKDpcArgument2 = 0x18;

// What timer_set answers.
inline constexpr int kTimerArmed = 0;     // armed in a free slot
inline constexpr int kTimerReArmed = 1;   // it was armed already; replaced
inline constexpr int kTimerRefused = -1;  // the table is full: nothing is armed

// Arms a timer; due time in 100-ns units (negative: relative; positive: absolute system time;
// 0: at once); period in ms (below 1: one-shot). Starts the timer thread on the first call.
int timer_set(uint32_t timer, int64_t due_time, int32_t period, uint32_t dpc);
// Disarms; 1 when it was armed.
int timer_cancel(uint32_t timer);
// Expires the timers due at `now` (timer clock, ms); *next_due gets the earliest remaining due
// time or -1. Gives the number of timers that expired.
int timer_expire_due(int64_t now, int64_t* next_due);
// The timer clock (ms).
int64_t timer_clock_ms();
bool timer_precise_mode();

// The clocks the timer thread, the paced vblank and the interrupt hold-off schedule by (null
// members: the host's). Tests install a fake clock, move it themselves and wake the timer thread
// with timer_thread_kick; the thread's sleeps stay host sleeps.
struct SchedClocks {
  uint64_t (*now_ns)() = nullptr;   // in place of clock_ns (and of clock_ms, its milliseconds)
  uint64_t (*tick_ms)() = nullptr;  // in place of the host tick count of the simple timer loop
};
SchedClocks& sched_clocks();
uint64_t sched_now_ns();
uint64_t sched_now_ms();
uint64_t sched_tick_ms();

struct DpcEntry {
  uint32_t dpc;
  uint32_t argument1;
  uint32_t argument2;
};
// Queues a DPC; 1 when queued, 0 when it is 0, already queued or the ring is full.
int dpc_queue(uint32_t dpc, uint32_t argument1, uint32_t argument2);
// Takes the oldest entry; false when the ring is empty.
bool dpc_pop(DpcEntry* out);
// Runs queued DPCs while the dispatch gate allows; 1 when some stay queued. *count (when not
// null) gets the number run.
int dpc_drain(int* count);
// Runs every queued DPC without looking at the gate; the number run.
int dpc_drain_all();
bool dpc_ring_pending();
// Runs one DPC routine at IRQL 2 with the registers saved around it; 1 when it ran.
int dpc_run(uint32_t dpc, uint32_t argument1, uint32_t argument2);

// --- kernel exports ------------------------------------------------------------------------------
void bridge_KeCancelTimer();
void bridge_KeInitializeDpc();
void bridge_KeInitializeTimerEx();
void bridge_KeInsertQueueDpc();
void bridge_KeIsExecutingDpc();
void bridge_KeRemoveQueueDpc();
void bridge_KeSetTimer();
void bridge_KeSetTimerEx();
void bridge_NtCancelTimer();
void bridge_NtCreateTimer();
void bridge_NtQueryTimer();
void bridge_NtSetTimerEx();

std::span<const KernelBridgeEntry> kernel_bridges_timers();

// Starts the timer thread once, as the first timer the title sets does. The vertical-blank source
// runs on that thread, so connecting the vertical-blank interrupt starts it too: a title whose
// libraries set no kernel timer of their own still gets its blanks.
void timer_machinery_start();

// --- for tests -----------------------------------------------------------------------------------
// Whether the first timer_set starts the timer thread (on by default).
void timer_thread_autostart_set(bool on);
bool timer_thread_running();
// The timer thread was started and has ended (it had no stack or thread block, or was stopped).
bool timer_thread_ended();
// Stops a running timer thread (waiting for it), empties the table and the ring, forgets the
// precise-mode decision and the once-only lines.
void timers_reset_for_test();
