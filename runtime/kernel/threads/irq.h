// Interrupts, IRQL and the dispatch gate.
//
// The console has one processor: code at DISPATCH_LEVEL (IRQL 2) or in an interrupt routine is
// never interrupted by another thread at that level, and the title's system libraries rely on it.
// Guest threads run in parallel here, each with its own IRQL. With RECOMP_DISPATCH_GATE on, a
// thread that raises IRQL to 2 or more, runs a DPC or runs an interrupt routine holds one
// process-wide recursive lock, the dispatch gate, so that such code of different threads never
// runs at the same time.
//
// Interrupts come from sources of the runtime itself: the vblank (source 0, vector 3), the audio
// processor (source 1, vector 5) and the USB host controllers (source 2, vector 1). A source thread
// posts with irq_post and follows its answer:
//   2  run the title's interrupt routine now on this thread (beside a gate holder, if any);
//   1  run it now: this thread holds the gate and ends with gate_leave_after_guest_call;
//   0  nothing: the gate holder runs the source's registered runner at its next safe point (a
//      kernel call, an IRQL lowering, a gate release), on an interrupt stack at IRQL 16.
//
// Settings, read once on first use:
//   RECOMP_DISPATCH_GATE    non-empty, decimal value not 0: the gate is on
//   RECOMP_IRQ_SAFE_POINTS  with the gate: decimal 0 turns safe-point delivery off
//   RECOMP_IRQ_SAFE_FORCE   first character not "0": a re-post past the hold-off runs beside the
//                           holder
//   RECOMP_IRQ_SAFE_MS      hold-off in ms (automatic base), default 250
//   RECOMP_DPC_ON_RAISE     with the gate: decimal 0 turns DPC draining on raise off
//   RECOMP_IRQL_TRACE       set: the first 20 IRQL transitions are written
//
// Interrupt stacks: up to 16 guest stacks of 256 KB carved from the bottom of the main thread's
// guest stack. Only the lower half of the main stack is used for them, so that they never reach
// the main thread's live stack; a smaller main stack gets fewer (with a line saying so).
#pragma once

#include <cstdint>
#include <span>

#include "runtime/kernel/kernel_bridge.h"

enum IrqSource : int { kIrqVblank = 0, kIrqApu = 1, kIrqUsb = 2 };
inline constexpr int kIrqSourceCount = 3;
inline constexpr uint32_t kInterruptVectors = 32;
inline constexpr uint8_t kIrqlDispatch = 2;
inline constexpr uint8_t kIrqlIsr = 16;

// Guest KINTERRUPT as KeInitializeInterrupt leaves it.
inline constexpr uint32_t kKInterruptSize = 44;
inline constexpr uint32_t kKInterruptRoutine = 0x00;
inline constexpr uint32_t kKInterruptContext = 0x04;
inline constexpr uint32_t kKInterruptVector = 0x08;
inline constexpr uint32_t kKInterruptConnected = 0x18;  // byte read and cleared by a disconnect

// Interrupt stacks.
inline constexpr int kIrqStackSlotsMax = 16;
inline constexpr uint32_t kIrqStackSize = 0x40000;
inline constexpr uint32_t kIrqStackEspOffset = 0x3FFF0;
// The thread block byte that mirrors the thread's IRQL.
inline constexpr uint32_t kTibIrql = 0x24;

// --- posting -------------------------------------------------------------------------------------
int irq_post(int source);
// The routine that runs the source's interrupt on the gate holder; sources above 2 are ignored.
void irq_set_source_runner(int source, void (*runner)());
// Counts (and reports, the first 20 per source) an interrupt routine that runs beside the holder.
void irq_note_ungated(int source);
// Runs pending interrupts when the calling thread holds the gate (every kernel call).
void irq_safe_point();

// --- settings and the gate -----------------------------------------------------------------------
bool gate_enabled();
bool irq_safe_points_enabled();
bool dpcs_on_raise_enabled();
// Host thread id of the gate holder, 0 when none.
uint32_t gate_holder();
void gate_enter();
int gate_try_enter();  // 1 when taken
void gate_leave();
void gate_enter_if_enabled();
int gate_try_enter_if_enabled();  // 1 when the gate is off or was taken
void gate_leave_after_guest_call();
// How many times the calling thread holds the gate.
int gate_depth();

// --- IRQL ----------------------------------------------------------------------------------------
// The calling thread's IRQL.
uint8_t irql_current();
// Set the calling thread's IRQL with the bookkeeping of a transition (no checks); raise gives the
// previous level. Raising to 2 takes the gate, raising to 16 does not.
uint8_t irql_set_raise(uint8_t new_irql);
void irql_set_lower(uint8_t new_irql);
bool irql_any_thread_raised();
int irql_raised_thread_count();
// The calling thread is raised, runs deferred work, took the gate on raise or is above IRQL 1.
int irql_at_dispatch_or_above();
void irql_hold_report();

// --- interrupt stacks ----------------------------------------------------------------------------
// How many interrupt stacks a main stack of this size holds (its lower half, at most 16).
int irq_stack_slot_count_for(uint32_t main_stack_size);
// The slots that exist (from the memory layout's main stack, decided on first use).
int irq_stack_slot_count();
int irq_stack_slot_acquire();  // 0..15, or -1
void irq_stack_slot_release(int slot);
// Initial ESP of a slot.
uint32_t irq_stack_slot_esp(int slot);

// --- interrupt objects ---------------------------------------------------------------------------
uint32_t interrupt_object_for_vector(uint32_t vector);
// Calls the routine connected to the vector at IRQL 16: -1 not callable, 0 declined, 1 claimed.
int interrupt_call_isr(uint32_t vector);

// --- reports -------------------------------------------------------------------------------------
void irq_stats_report();

// Per-source counters since the last report (for checks).
struct IrqSourceStats {
  int64_t posted, run_on_holder, retry, forced, ungated;
};
IrqSourceStats irq_source_stats(int source);
// Pending-source mask.
uint32_t irq_pending_mask();

// --- start-up ------------------------------------------------------------------------------------
// Fills the kernel call path's safe point and the CPU lock's raised-thread question.
void irq_register_hooks();

// --- kernel exports ------------------------------------------------------------------------------
void bridge_HalClearSoftwareInterrupt();
void bridge_HalDisableSystemInterrupt();
void bridge_HalEnableSystemInterrupt();
void bridge_HalGetInterruptVector();
void bridge_HalRequestSoftwareInterrupt();
void bridge_KeConnectInterrupt();
void bridge_KeDisconnectInterrupt();
void bridge_KeGetCurrentIrql();
void bridge_KeInitializeInterrupt();
void bridge_KeRaiseIrqlToDpcLevel();
void bridge_KeRaiseIrqlToSynchLevel();
void bridge_KeSynchronizeExecution();
void bridge_KfRaiseIrql();
void bridge_KfLowerIrql();
void bridge_KiBugCheckData();
void bridge_KiUnlockDispatcherDatabase();

std::span<const KernelBridgeEntry> kernel_bridges_irq();

// --- for tests -----------------------------------------------------------------------------------
// Forgets the settings (read again at the next use), the vector table, the pending mask, runners,
// counters, the registry, the stack slots and the once-only lines, and clears the calling thread's
// IRQL state. Only while no other thread holds the gate.
void irq_reset_for_test();
