// Guest threads and APCs.
//
// The title creates its threads with PsCreateSystemThreadEx / PsCreateSystemThread. The first
// creation call of the process runs its start routine inline on the calling host thread (the boot
// thread running the title's entry point: the guest main thread); it returns only when the
// title's main routine ends. Every later call starts a host "guest-worker" thread with its own
// GuestContext, a 512 KB guest stack from the worker-stack pool, its own thread block and TLS area
// and a 512-byte guest thread object (at most 8 workers live; beyond that, or with
// RECOMP_WORKERS=inline, the routine runs inline on the caller).
//
// A start routine is a stdcall function of two arguments; the runtime finds it with
// guest_routine_resolve (a translated function, or an unplaced one by its synthetic address) and
// runs it on the calling thread's GuestContext.
//
// User APCs exist in one form: the completion routine of a file read or write runs on the
// completing thread through apc_run_guest. KeAlertThread ends an alertable host wait.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/core/guest_context.h"
#include "runtime/kernel/kernel_bridge.h"

// Per-thread kernel state beside the GuestContext; zero on every new host thread.
struct GuestThreadState {
  uint32_t worker;         // 1 on a worker started by guest_worker_thread
  uint32_t worker_stack;   // initial ESP of the worker stack this thread owns; 0 when none
  uint32_t thread_object;  // the thread's GuestThreadObject; 0 when none
  uint32_t marked;         // 1 once the thread runs guest code (guest_thread_mark)
  uint32_t inline_depth;   // guest routines this thread runs inline right now
};
GuestThreadState& guest_thread_state();

// GuestThreadObject: the guest's view of a thread, 512 bytes of guest memory.
inline constexpr uint32_t kThreadObjectSize = 512;
inline constexpr uint32_t kThreadObjType = 0x00;       // u8: 6
inline constexpr uint32_t kThreadObjSizeByte = 0x02;   // u8: 128
inline constexpr uint32_t kThreadObjSignal = 0x04;     // u32: 0 running, 1 ended
inline constexpr uint32_t kThreadObjWaitList = 0x08;   // two u32 pointing at offset 0x08
inline constexpr uint32_t kThreadObjTlsData = 0x28;    // u32: the thread's TLS data area
inline constexpr uint32_t kThreadObjExitStatus = 0x120;  // u32: 0x103 while running
inline constexpr uint32_t kThreadObjPoolMax = 256;
inline constexpr uint32_t kThreadStillActive = 0x103;

// Thread-block words written here (FS-relative).
inline constexpr uint32_t kTibTlsEnd = 0x04;        // fs:[4], end of the TLS data area
inline constexpr uint32_t kTibThreadObject = 0x28;  // fs:[0x28], the current thread object

// --- services ------------------------------------------------------------------------------------
// Runs a translated guest routine as a stdcall function of two arguments on this thread. Answers
// true when the routine ended the thread with PsTerminateSystemThread instead of returning (its
// status in *exit_status when not null); the guest stack and the callee-saved registers are then
// as after a return.
bool run_guest_routine_inline(GuestFn routine, uint32_t context1, uint32_t context2,
                              uint32_t* exit_status = nullptr);
// Starts a worker on the given worker stack; the host thread handle, or 0.
uint64_t spawn_guest_worker(GuestFn routine, uint32_t context1, uint32_t context2,
                            uint32_t stack_top, uint32_t handle_variable, uint32_t tls_size);
// Builds a TLS data area of tls_size bytes below area_top; the new fs:[4], or 0 when nothing was
// done (no object or area, a size of 0, not a multiple of 4 or above 0x10000).
uint32_t guest_thread_tls_setup(uint32_t thread_object, uint32_t area_top, uint32_t tls_size);
void guest_thread_mark();
bool guest_thread_marked();
// Applies RECOMP_GUEST_CPUS to the calling thread (name: "guest-main" / "guest-worker").
void guest_thread_affinity(const char* name);
// Back end of KeDelayExecutionThread; interval points at a signed 64-bit count of 100-ns units
// (negative: relative; positive: absolute system time).
uint32_t thread_delay(uint32_t alertable, const int64_t* interval);
// Runs a guest APC routine (routine(argument1, argument2, 0)) with the registers saved around it.
void apc_run_guest(uint32_t routine, uint32_t argument1, uint32_t argument2);

// --- thread objects ------------------------------------------------------------------------------
uint32_t guest_thread_object_alloc();
void guest_thread_object_ref(uint32_t object);
void guest_thread_object_release(uint32_t object);
void guest_thread_object_end(uint32_t object, uint32_t status);
uint32_t guest_thread_object_current();
void guest_thread_object_bind_handle(uint32_t handle, uint32_t object);
void guest_thread_object_unbind_handle(uint32_t handle);
uint32_t guest_thread_object_for_handle(uint32_t handle);
// The reference count of a pool object (0 for anything else).
uint32_t guest_thread_object_refs(uint32_t object);

// --- start-up ------------------------------------------------------------------------------------
// Fills the registration points of the kernel call path (the guest-thread mark and the guest CPU
// lock's hooks), of the handle table (thread objects) and the CPU lock's raised-thread question.
void cpu_lock_register_hooks();

// --- kernel exports ------------------------------------------------------------------------------
std::span<const KernelBridgeEntry> kernel_bridges_threads();

void bridge_KeAlertResumeThread();
void bridge_KeAlertThread();
void bridge_KeBoostPriorityThread();
void bridge_KeDelayExecutionThread();
void bridge_KeEnterCriticalRegion();
void bridge_KeGetCurrentThread();
void bridge_KeInitializeApc();
void bridge_KeInsertQueueApc();
void bridge_KeLeaveCriticalRegion();
void bridge_KeQueryBasePriorityThread();
void bridge_KeRestoreFloatingPointState();
void bridge_KeResumeThread();
void bridge_KeSaveFloatingPointState();
void bridge_KeSetBasePriorityThread();
void bridge_KeSetDisableBoostThread();
void bridge_KeSetPriorityProcess();
void bridge_KeSetPriorityThread();
void bridge_KeSuspendThread();
void bridge_KeTestAlertThread();
void bridge_NtQueueApcThread();
void bridge_NtResumeThread();
void bridge_NtSuspendThread();
void bridge_NtYieldExecution();
void bridge_PsCreateSystemThread();
void bridge_PsCreateSystemThreadEx();
void bridge_PsQueryStatistics();
void bridge_PsSetCreateThreadNotifyRoutine();
void bridge_PsTerminateSystemThread();

// What the process does when the title's main thread cannot start (its routine is 0 or has no
// translation): by default print a line and end the process with exit code 1 (or the code of a
// failure told before) through process_end_portable. Tests replace it; a replacement that returns
// lets the creation call answer its failure status.
void threads_set_main_missing_handler(void (*handler)(uint32_t routine));

// --- for tests -----------------------------------------------------------------------------------
// Forgets the creation counter, the thread-object pool (its pages are not given back) and the
// handle bindings, and the once-per-process messages. The calling thread's state is cleared.
void threads_reset_for_test();
int threads_creation_count();
