/*
 * Runs the title's threads on host threads and keeps the guest-side objects that stand for them.
 * Both creation exports meet in create_system_thread: the first routine runs on the calling thread
 * as the main thread, later ones on a host thread with their own guest stack, or inline when asked
 * for or when no stack is left. Each of these enters guest code through run_guest_routine_inline,
 * which also catches the exception by which PsTerminateSystemThread ends a routine. Thread objects
 * come from a pool in guest memory and are counted: the running worker, its creator and a bound
 * handle each hold a reference.
 */
#include "runtime/kernel/threads/threads.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/cpu_lock.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/process_end.h"
#include "runtime/kernel/files/guest_buffers.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_hooks.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/rtl_format.h"
#include "runtime/kernel/threads/critical_section.h"
#include "runtime/kernel/threads/handles.h"
#include "runtime/kernel/threads/sync.h"
#include "runtime/kernel/threads/sync_os.h"
#include "runtime/kernel/threads/threads_os.h"

namespace {

// One per host thread. A worker fills it before its routine starts; on other threads the thread
// object is made on first use by guest_thread_object_current.
thread_local GuestThreadState t_state{};

// Thrown by PsTerminateSystemThread and caught where this thread's routine was entered, so the
// routine ends there as if it had returned (host frames unwind normally).
struct GuestThreadExit {
  uint32_t status;
};

// Counts calls of both creation exports, including those whose routine cannot be resolved. The
// call that finds 0 here is taken for the main thread.
std::atomic<int> s_creations{0};

// A 32-bit spin lock: compare-and-swap from 0 to 1, yielding between attempts.
struct SpinLock {
  // 0 is free, 1 is held. There is no owner, so a thread that locks it twice spins for good; code
  // under the lock must not call a function that takes it again.
  std::atomic<uint32_t> word{0};
  void lock() {
    uint32_t expected = 0;
    while (!word.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      // A failed exchange has written the value it saw into expected. Without the reset the next
      // attempt would compare 1 with 1, succeed, and let two threads hold the lock.
      expected = 0;
      thread_os_yield();
    }
  }
  void unlock() { word.store(0, std::memory_order_release); }
};

struct PoolEntry {
  uint32_t address;
  // 0 marks the entry as free for reuse. The address stays in the pool, so a freed object is
  // handed out again rather than given back to the allocator.
  uint32_t refs;
};

// Guards s_pool and s_pool_count together; only the first s_pool_count entries are in use.
SpinLock s_pool_lock;
PoolEntry s_pool[kThreadObjPoolMax];
uint32_t s_pool_count = 0;

// Thread object per handle-table index, 0 for none. Each nonzero entry owns one reference to its
// object, so entries are replaced by exchange and whoever takes the old value out releases it.
std::atomic<uint32_t> s_bindings[kHandleTableSize];

std::atomic<bool> s_affinity_note_printed{false};
std::atomic<bool> s_affinity_refused_printed{false};

void default_main_missing(uint32_t routine) {
  std::fprintf(stderr,
               "  [KERNEL] the title's main thread routine 0x%08X cannot run; stopping (exit code "
               "1)\n",
               routine);
  std::fflush(stderr);
  missing_files_report("exit");  // as the exit handlers would: the end on Windows runs none
  process_end_portable(1, HostEnd::kHandlers);
}
// Called with the routine's address when the main thread cannot start. A handler may return,
// unlike the default one that ends the process; the creation then fails with STATUS_UNSUCCESSFUL.
std::atomic<void (*)(uint32_t)> s_main_missing{default_main_missing};

void fill_thread_object(uint32_t object) {
  std::memset(guest_base + object, 0, kThreadObjectSize);
  st8(object + kThreadObjType, 6);
  st8(object + kThreadObjSizeByte, 128);
  // Both links point at the list head itself, the form of an empty doubly linked list; zeros would
  // send a walker to guest address 0.
  st32(object + kThreadObjWaitList, object + kThreadObjWaitList);
  st32(object + kThreadObjWaitList + 4, object + kThreadObjWaitList);
  // Stands until guest_thread_object_end stores the real status. The memset has also cleared the
  // signal that a former use of this object left set.
  st32(object + kThreadObjExitStatus, kThreadStillActive);
}

// Index of a pool object, or -1 (under the pool lock).
int pool_index(uint32_t object) {
  if (object == 0) return -1;
  for (uint32_t i = 0; i < s_pool_count; ++i) {
    if (s_pool[i].address == object) return static_cast<int>(i);
  }
  return -1;
}

uint32_t binding_index(uint32_t handle) {
  // Index 0 doubles as the answer for an invalid handle, so slot 0 is never bound. Callers index
  // s_bindings with the result as it is: guest_handle_valid must accept only handles whose low 24
  // bits lie below kHandleTableSize.
  return guest_handle_valid(handle) ? (handle & 0xFFFFFFu) : 0;
}

// Carries the arguments across the thread start on the heap. Once the host thread runs, it owns
// and deletes the block; if the start fails, spawn_guest_worker does.
struct WorkerStart {
  GuestFn routine;
  uint32_t context1;
  uint32_t context2;
  uint32_t stack_top;
  uint32_t object;
  uint32_t tls_size;
};

// The callee-saved guest registers and the stack pointer around a routine the runtime runs.
struct SavedFrame {
  uint32_t esp, ebp, ebp_frame, ebx, esi, edi;
  explicit SavedFrame(const GuestContext& c)
      : esp(c.g_esp),
        ebp(c.g_ebp),
        ebp_frame(c.g_ebp_frame),
        ebx(c.g_ebx),
        esi(c.g_esi),
        edi(c.g_edi) {}
  void restore(GuestContext& c) const {
    c.g_esp = esp;
    c.g_ebp = ebp;
    c.g_ebp_frame = ebp_frame;
    c.g_ebx = ebx;
    c.g_esi = esi;
    c.g_edi = edi;
  }
};

// Host entry of a spawned worker. It takes over the start block, the guest stack and one reference
// to the thread object, and gives up all three before it returns.
uint32_t guest_worker_thread(void* arg) {
  WorkerStart start = *static_cast<WorkerStart*>(arg);
  delete static_cast<WorkerStart*>(arg);
  GuestContext& c = guest_ctx();
  GuestThreadState& t = t_state;
  t.worker = 1;
  t.worker_stack = start.stack_top;
  t.thread_object = start.object;
  c.g_esp = start.stack_top;

  // A block of its own whether or not the image has TLS: a worker on the main thread's block
  // would share its exception chain (fs:[0]), and the two threads' registrations would unlink
  // each other's.
  const uint32_t block = runtime_thread_block_alloc();
  if (block == 0) {
    std::fprintf(stderr,
                 "  [KERNEL] worker thread has no TIB of its own; it shares the main thread's\n");
    std::fflush(stderr);
  } else {
    // Set before guest_thread_tls_setup, which writes the end of the TLS area through g_fs_base
    // and would otherwise write into another thread's block.
    c.g_fs_base = block;
    if (start.object != 0 && start.tls_size != 0) {
      st32(block + kTibThreadObject, start.object);
      // The TLS area is cut from the top of the worker's own stack and is freed with it. A
      // stack_top of 0x1000F0 gives 0x100100, so the 16 bytes above stack_top must belong to the
      // stack too.
      const uint32_t area_top = (start.stack_top + 16) & ~15u;
      if (guest_thread_tls_setup(start.object, area_top, start.tls_size) != 0) {
        // Moves ESP below the TLS area so that pushes cannot overwrite it. With area_top 0x100100
        // and a size of 0x64 the area starts at 0x100090 and ESP at 0x100080. If the setup refuses
        // the size, ESP stays at stack_top.
        c.g_esp = ((area_top - start.tls_size) & ~15u) - 16;
      }
    }
  }

  guest_thread_mark();
  guest_thread_affinity("guest-worker");
  cpu_lock_thread_start();
  // A routine that returns ends with status 0, its eax being only logged; the value given to
  // PsTerminateSystemThread replaces it otherwise.
  uint32_t status = 0;
  const bool terminated = run_guest_routine_inline(start.routine, start.context1, start.context2,
                                                   &status);
  cpu_lock_thread_end();
  if (!terminated) {
    std::fprintf(stderr, "  [KERNEL] worker thread returned (eax=0x%08X)\n", c.g_eax);
    std::fflush(stderr);
  }
  // The block is the thread's alone and nothing reads it once the routine has ended: it goes
  // back to the heap with the stack, before the object's signal, so that a title that waits for
  // its workers to end finds their memory free. The thread names no block after it (nothing
  // mirrors its IRQL into freed memory).
  if (block != 0) {
    c.g_fs_base = 0;
    guest_heap_free(block);
  }
  worker_stack_free(t.worker_stack);
  t.worker_stack = 0;
  // Stores the status, signals the object and drops the worker's reference. The object may be
  // reused from here on, so the thread forgets its address.
  guest_thread_object_end(t.thread_object, status);
  t.thread_object = 0;
  return status;
}

// A worker run on the calling thread starts with the x87 control word of a new thread, as it would
// on a thread of its own, and the caller goes on with its own word afterwards (the title's main
// thread runs at single precision, a new thread at the start-up word).
void run_worker_inline(GuestFn fn, uint32_t context1, uint32_t context2) {
  GuestContext& c = guest_ctx();
  const uint32_t caller_cw = c.g_fpu_cw;
  c.g_fpu_cw = kInitialFpuCw;
  run_guest_routine_inline(fn, context1, context2);
  c.g_fpu_cw = caller_cw;
}

// Creation, shared by both exports. ex: PsCreateSystemThreadEx (lines, TLS, placeholder 1).
void create_system_thread(bool ex, uint32_t handle_variable, uint32_t tls_size,
                          uint32_t context1, uint32_t context2, uint32_t routine) {
  GuestContext& c = guest_ctx();
  const char* name = ex ? "PsCreateSystemThreadEx" : "PsCreateSystemThread";
  // fetch_add returns the count before this call, so of two threads creating at once exactly one
  // sees 0 and becomes the main thread.
  const int before = s_creations.fetch_add(1);
  const bool main_thread = before == 0;
  if (ex) {
    std::fprintf(stderr,
                 "  [KERNEL] PsCreateSystemThreadEx #%d: routine=0x%08X ctx1=0x%08X ctx2=0x%08X\n",
                 before + 1, routine, context1, context2);
    std::fflush(stderr);
  }
  if (handle_variable != 0) {
    // A placeholder that stays for routines run on the calling thread, which have no host thread
    // of their own. For a spawned worker handle_out_store writes the real handle over it.
    st32(handle_variable, ex ? kInlineThreadHandleEx : kInlineThreadHandle);
  }

  GuestFn fn = guest_routine_resolve(routine);
  if (fn == nullptr) {
    if (routine != 0) {
      std::fprintf(stderr, "  [KERNEL] %s: start routine 0x%08X not found in dispatch!\n", name,
                   routine);
      std::fflush(stderr);
    }
    // No thread runs: the title must not take this for a started thread, and without its main
    // thread the title cannot run at all.
    if (main_thread) s_main_missing.load()(routine);
    c.g_eax = STATUS_UNSUCCESSFUL;
    return;
  }

  if (main_thread) {
    if (ex && tls_size != 0) {
      // Rounding up to 16 makes the area begin at the block's start: 100 bytes round to 112, and
      // block + 112 - 100 aligned down is block again. fs:[4] is then block + 100.
      const uint32_t rounded = (tls_size + 15) & ~15u;
      const uint32_t block = guest_heap_alloc(rounded, 16);
      if (block != 0) {
        const uint32_t object = ld32(c.g_fs_base + kTibThreadObject);
        const uint32_t fs4 = guest_thread_tls_setup(object, block + rounded, tls_size);
        const uint32_t area = fs4 != 0 ? fs4 - tls_size : 0;
        std::fprintf(stderr,
                     "  [KERNEL] PsCreateSystemThreadEx: %u-byte TLS at 0x%08X, fs:[4] = 0x%08X\n",
                     tls_size, area, fs4);
        std::fflush(stderr);
      }
    }
    guest_thread_mark();
    guest_thread_affinity("guest-main");
    // The creating call does not return until the main routine has ended, and then reports success
    // whatever the routine left in eax.
    run_guest_routine_inline(fn, context1, context2);
    if (ex) {
      std::fprintf(stderr, "  [KERNEL] PsCreateSystemThreadEx: main thread returned (g_eax=0x%08X)\n",
                   c.g_eax);
      std::fflush(stderr);
    }
    c.g_eax = STATUS_SUCCESS;
    return;
  }

  // With this setting a worker runs to its end before its creator goes on, so a worker that waits
  // for something its creator does later would never finish.
  const char* workers = env_text(EnvSwitch::kWorkers);
  if (workers != nullptr && std::strcmp(workers, "inline") == 0) {
    if (ex) {
      std::fprintf(stderr, "  [KERNEL] RECOMP_WORKERS=inline: running worker 0x%08X on this thread\n",
                   routine);
      std::fflush(stderr);
    }
    run_worker_inline(fn, context1, context2);
    c.g_eax = STATUS_SUCCESS;
    return;
  }

  const uint32_t stack_top = worker_stack_alloc();
  if (stack_top == 0) {
    if (ex) {
      std::fprintf(stderr,
                   "  [KERNEL] PsCreateSystemThreadEx: out of thread stacks, running worker 0x%08X "
                   "inline\n",
                   routine);
    }
    // The kernel cannot tell a routine that returns from one the title runs for good (the sound
    // system's output thread): such a routine keeps its creator from ever going on.
    std::fprintf(stderr,
                 "  [KERNEL] WARNING: %s: no worker stack left; start routine 0x%08X runs inline "
                 "and the creating thread goes on only when it returns (never, for a routine "
                 "that runs for good)\n",
                 name, routine);
    std::fflush(stderr);
    run_worker_inline(fn, context1, context2);
    c.g_eax = STATUS_SUCCESS;
    return;
  }
  // Only the Ex export has a TLS size; 0 makes the worker skip the TLS setup. From a nonzero
  // result on, the stack belongs to the worker and must not be freed here.
  const uint64_t thread =
      spawn_guest_worker(fn, context1, context2, stack_top, handle_variable, ex ? tls_size : 0);
  if (thread == 0) {
    // The stack goes back to the pool; the caller learns that no thread runs.
    worker_stack_free(stack_top);
    c.g_eax = STATUS_UNSUCCESSFUL;
    return;
  }
  if (ex) {
    std::fprintf(stderr,
                 "  [KERNEL] PsCreateSystemThreadEx: spawned worker 0x%08X (ctx=0x%08X, stack top "
                 "0x%08X)\n",
                 routine, context1, stack_top);
    std::fflush(stderr);
  }
  c.g_eax = STATUS_SUCCESS;
}

// Suspend and resume act on thread handles the table handed out, nothing else.
uint64_t thread_handle_of(uint32_t value) {
  if (!guest_handle_valid(value)) return 0;
  return handle_to_host(value);
}

// The result is the suspend count before the call: 0 when a running thread is suspended, 1 when it
// is suspended again. A zero handle also gives 0, while an invalid handle or a host failure gives
// 0xFFFFFFFF.
uint32_t ke_suspend_resume(bool suspend) {
  GuestContext& c = guest_ctx();
  const uint32_t value = kernel_arg(c, 0);
  if (value == 0) return 0;
  const uint64_t thread = thread_handle_of(value);
  if (thread == 0) return 0xFFFFFFFFu;
  uint32_t previous = 0;
  uint32_t error = 0;
  const bool ok = suspend ? thread_os_suspend(thread, &previous, &error)
                          : thread_os_resume(thread, &previous, &error);
  return ok ? previous : 0xFFFFFFFFu;
}

// Unlike the Ke form, returns a status and hands the previous count out through the second
// argument, which may be 0 and is written only on success.
uint32_t nt_suspend_resume(bool suspend) {
  GuestContext& c = guest_ctx();
  const uint32_t value = kernel_arg(c, 0);
  const uint32_t previous_ptr = kernel_arg(c, 1);
  const char* name = suspend ? "NtSuspendThread" : "NtResumeThread";
  const uint64_t thread = thread_handle_of(value);
  if (thread == 0) return STATUS_INVALID_HANDLE;
  uint32_t previous = 0;
  uint32_t error = 0;
  const bool ok = suspend ? thread_os_suspend(thread, &previous, &error)
                          : thread_os_resume(thread, &previous, &error);
  if (!ok) {
    kernel_log(kKernelLogError, "THREAD", "%s: %s failed (error %u)", name,
               suspend ? "SuspendThread" : "ResumeThread", error);
    return STATUS_UNSUCCESSFUL;
  }
  if (previous_ptr != 0) st32(previous_ptr, previous);
  kernel_log(kKernelLogDebug, "THREAD", "%s: thread=%p previous_count=%u", name,
             reinterpret_cast<void*>(static_cast<uintptr_t>(thread)), previous);
  return STATUS_SUCCESS;
}

// Squeezes an increment into the levels a Windows thread can have: -15 stays -15, -14 to -2 become
// -2, -1 to 1 pass through, 2 stays 2, and 3 or more becomes 15. The result is used only in a log
// line.
int priority_to_host(int32_t increment) {
  if (increment < -14) return -15;
  if (increment <= -2) return -2;
  if (increment <= 1) return increment;
  if (increment == 2) return 2;
  return 15;
}

void set_eax(uint32_t v) { guest_ctx().g_eax = v; }

}  // namespace

GuestThreadState& guest_thread_state() { return t_state; }

// --- services ------------------------------------------------------------------------------------

bool run_guest_routine_inline(GuestFn routine, uint32_t context1, uint32_t context2,
                              uint32_t* exit_status) {
  GuestContext& c = guest_ctx();
  // The returned value must go back to cpu_lock_leave_guest_call, on the path after a caught exit
  // as well, so that the lock state is as the caller had it.
  const int taken = cpu_lock_enter_guest_call();
  const SavedFrame saved(c);
  // Pushed from last to first, so the routine finds a return address of 0 on top, then context1,
  // then context2, as after a guest call.
  c.push(context2);
  c.push(context1);
  c.push(0);
  c.g_ebp = c.g_esp;
  bool terminated = false;
  // A depth and not a flag, since routines nest: the main routine may run a worker inline, which
  // gives 2. PsTerminateSystemThread throws only while it is above 0, when a catch is certain to
  // be on the stack.
  t_state.inline_depth++;
  try {
    routine();
  } catch (const GuestThreadExit& exit) {
    // Catches at the innermost entry, so ending an inline worker leaves the routine that created
    // it running.
    terminated = true;
    if (exit_status != nullptr) *exit_status = exit.status;
  }
  t_state.inline_depth--;
  // The routine pops its own return address and arguments; ESP goes back to where it was before
  // the pushes whatever the routine popped, as the caller's stack expects.
  if (terminated) {
    // The throw skipped the epilogues of the guest functions in between, so the registers they had
    // saved on the guest stack must come from the frame taken at entry.
    saved.restore(c);
  } else {
    c.g_esp = saved.esp;
  }
  cpu_lock_leave_guest_call(taken);
  return terminated;
}

uint64_t spawn_guest_worker(GuestFn routine, uint32_t context1, uint32_t context2,
                            uint32_t stack_top, uint32_t handle_variable, uint32_t tls_size) {
  const uint32_t object = guest_thread_object_alloc();
  // The allocation's reference is the creator's; this second one is the worker's. Without it a
  // worker that ends quickly would free the object while it is still being bound below.
  guest_thread_object_ref(object);
  auto* start = new (std::nothrow) WorkerStart{routine, context1, context2, stack_top, object,
                                               tls_size};
  uint64_t thread = 0;
  if (start != nullptr) {
    thread = thread_os_start(guest_worker_thread, start);
    // No thread took the block over, so it is still owned here.
    if (thread == 0) delete start;
  }
  if (thread != 0) {
    if (object != 0) {
      uint64_t duplicate = 0;
      // The object gets a host handle of its own, because the one from the start goes to the title
      // or is closed below. The shadow is unbound when the object's last reference goes.
      if (os_handle_duplicate(thread, false, true, &duplicate) && duplicate != 0) {
        ke_shadow_bind(object, duplicate);
      }
    }
    if (handle_variable != 0) {
      handle_out_store(handle_variable, thread);
      // handle_out_store has just written the guest handle to the variable; it is read back
      // because bindings go by guest handle, not by host handle.
      guest_thread_object_bind_handle(ld32(handle_variable), object);
    } else {
      // Nobody will ever close it: the title asked for no handle.
      os_handle_close(thread);
    }
  } else {
    // The worker never ran and cannot drop its reference, so it is dropped here; the line after
    // the branch drops the creator's, and the object returns to the pool.
    guest_thread_object_release(object);
  }
  guest_thread_object_release(object);
  // Tells the caller only whether a thread runs: without a handle variable the value has been
  // closed already.
  return thread;
}

uint32_t guest_thread_tls_setup(uint32_t thread_object, uint32_t area_top, uint32_t tls_size) {
  // A size must be a multiple of 4 and at most 0x10000 bytes; 0 is returned for anything else,
  // with nothing written.
  if (thread_object == 0 || area_top == 0 || tls_size == 0 || (tls_size & 3) != 0 ||
      tls_size > 0x10000) {
    return 0;
  }
  // Aligning the start down can leave a gap above the data: area_top 0x2000 and size 0x64 give
  // start 0x1F90 and end 0x1FF4. The gap is zeroed too, and the end, not area_top, goes into the
  // thread block.
  const uint32_t start = (area_top - tls_size) & ~15u;
  std::memset(guest_base + start, 0, area_top - start);
  st32(thread_object + kThreadObjTlsData, start);
  st32(guest_ctx().g_fs_base + kTibTlsEnd, tls_size + start);
  return tls_size + start;
}

void guest_thread_mark() { t_state.marked = 1; }
bool guest_thread_marked() { return t_state.marked != 0; }

void guest_thread_affinity(const char* name) {
  const char* value = env_text(EnvSwitch::kGuestCpus);
  if (value == nullptr || std::strcmp(value, "all") == 0) return;
  uint64_t process = 0;
  if (!thread_os_process_mask(&process) || process == 0) return;
  // Isolates the lowest set bit: 1100 in binary gives 0100. A value that does not begin with a
  // digit keeps this choice.
  const uint64_t lowest = process & (~process + 1);
  uint64_t mask = lowest;
  if (value[0] >= '0' && value[0] <= '9') {
    const unsigned long n = std::strtoul(value, nullptr, 10);
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined.
    if (n < 64 && ((process >> n) & 1) != 0) {
      mask = uint64_t{1} << n;
    } else {
      std::fprintf(stderr,
                   "  [KERNEL] RECOMP_GUEST_CPUS=%s: not a core the process may use (mask %#lx); "
                   "taking the lowest\n",
                   value, static_cast<unsigned long>(process & 0xFFFFFFFFu));
      std::fflush(stderr);
    }
  }
  const int cpu = __builtin_ctzll(mask);
  if (thread_os_set_affinity(mask)) {
    // exchange lets one thread alone print the note, however many start at the same time.
    if (!s_affinity_note_printed.exchange(true)) {
      std::fprintf(stderr,
                   "  [KERNEL] guest threads on one host core (cpu %d), as on the console "
                   "(RECOMP_GUEST_CPUS=%s)\n",
                   cpu, value);
      std::fflush(stderr);
    }
    kernel_log(kKernelLogDebug, "THREAD", "guest thread %s on cpu %d", name ? name : "?", cpu);
  } else if (!s_affinity_refused_printed.exchange(true)) {
    std::fprintf(stderr,
                 "  [KERNEL] guest threads: this host sets no thread affinity; the title's threads "
                 "stay on every core\n");
    std::fflush(stderr);
  }
}

uint32_t thread_delay(uint32_t alertable, const int64_t* interval) {
  if (interval == nullptr) return STATUS_INVALID_PARAMETER;
  int64_t value;
  // Copied bytewise, as a guest pointer need not have the alignment an int64_t load requires.
  std::memcpy(&value, interval, sizeof value);
  if (value == 0) {
    thread_os_yield();
    return STATUS_SUCCESS;
  }
  // Saturates at the host's longest wait rather than wrapping to a short one.
  const uint32_t ms =
      guest_interval_ms(value, value > 0 ? static_cast<uint64_t>(thread_os_system_time()) : 0);
  if (ms == 0) return STATUS_SUCCESS;
  // Only the low byte counts: the argument is a one-byte boolean, and the rest of its stack slot
  // may hold anything.
  if ((alertable & 0xFF) != 0) {
    return thread_os_sleep_alertable(ms) ? 0x101u : STATUS_SUCCESS;
  }
  thread_os_sleep(ms);
  return STATUS_SUCCESS;
}

void apc_run_guest(uint32_t routine, uint32_t argument1, uint32_t argument2) {
  GuestFn fn = guest_routine_resolve(routine);
  if (fn == nullptr) {
    // The slot's ordinal is not known here; the line names the slot's export as 0.
    std::fprintf(stderr, "  [KERNEL] file I/O APC 0x%08X unresolved (kernel ordinal %u)\n",
                 routine, 0u);
    std::fflush(stderr);
    return;
  }
  GuestContext& c = guest_ctx();
  // The APC runs in the middle of a wait, so the waiting guest code must find its registers as it
  // left them.
  const GuestRegisters saved = GuestRegisters::save(c);
  // The guest sees a return address of 0, argument1, argument2 and a third argument of 0.
  c.push(0);
  c.push(argument2);
  c.push(argument1);
  c.push(0);
  const int taken = cpu_lock_enter_guest_call();
  fn();
  cpu_lock_leave_guest_call(taken);
  saved.restore(c);
}

// --- thread objects ------------------------------------------------------------------------------

uint32_t guest_thread_object_alloc() {
  uint32_t object = 0;
  s_pool_lock.lock();
  // Entries freed earlier are used up before the pool grows. The caller receives the object with
  // one reference that it must release.
  for (uint32_t i = 0; i < s_pool_count; ++i) {
    if (s_pool[i].refs == 0) {
      s_pool[i].refs = 1;
      object = s_pool[i].address;
      break;
    }
  }
  if (object == 0 && s_pool_count < kThreadObjPoolMax) {
    const uint32_t page = contig_alloc_default(4096, 4096);
    if (page != 0) {
      const uint32_t first = s_pool_count;
      // One page yields eight objects, so kThreadObjectSize may not exceed 512. The first goes to
      // this caller and the others wait with count 0; near kThreadObjPoolMax fewer are entered.
      for (uint32_t k = 0; k < 8 && s_pool_count < kThreadObjPoolMax; ++k) {
        s_pool[s_pool_count++] = PoolEntry{page + k * kThreadObjectSize, 0};
      }
      s_pool[first].refs = 1;
      object = s_pool[first].address;
    }
  }
  s_pool_lock.unlock();
  if (object == 0) {
    std::fprintf(stderr, "  [KERNEL] no guest thread object (pool of %d full)\n",
                 static_cast<int>(kThreadObjPoolMax));
    std::fflush(stderr);
    return 0;
  }
  // Done outside the lock: the count is already 1, so no other allocation can pick this object.
  fill_thread_object(object);
  return object;
}

void guest_thread_object_ref(uint32_t object) {
  s_pool_lock.lock();
  const int i = pool_index(object);
  // An object whose count has reached 0 is not revived, and 0 or an address outside the pool is
  // ignored, so callers may pass a failed allocation on.
  if (i >= 0 && s_pool[i].refs > 0) s_pool[i].refs++;
  s_pool_lock.unlock();
}

void guest_thread_object_release(uint32_t object) {
  bool freed = false;
  s_pool_lock.lock();
  const int i = pool_index(object);
  if (i >= 0 && s_pool[i].refs > 0) {
    // True for the one release that takes the count from 1 to 0, so the shadow is unbound once per
    // use of the object. Its bytes stay as they are until the next allocation fills them.
    freed = s_pool[i].refs == 1;
    s_pool[i].refs--;
  }
  s_pool_lock.unlock();
  if (freed) ke_shadow_unbind(object);
}

uint32_t guest_thread_object_refs(uint32_t object) {
  s_pool_lock.lock();
  const int i = pool_index(object);
  const uint32_t refs = i >= 0 ? s_pool[i].refs : 0;
  s_pool_lock.unlock();
  return refs;
}

void guest_thread_object_end(uint32_t object, uint32_t status) {
  if (object == 0) return;
  // Stored before the signal, so a thread that sees the signal set also reads the final status.
  st32(object + kThreadObjExitStatus, status);
  std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(guest_base + object + kThreadObjSignal))
      .store(1);
  guest_thread_object_release(object);
}

uint32_t guest_thread_object_current() {
  // The thread keeps this first reference in its state. A failed allocation leaves 0 there, and
  // the next call tries again.
  if (t_state.thread_object == 0) t_state.thread_object = guest_thread_object_alloc();
  return t_state.thread_object;
}

void guest_thread_object_bind_handle(uint32_t handle, uint32_t object) {
  const uint32_t index = binding_index(handle);
  if (index == 0 || object == 0) return;
  // Taken before the old binding is released: when a handle is bound again to the same object, a
  // count of 1 goes to 2 and back, not to 0, which would free it.
  guest_thread_object_ref(object);
  const uint32_t old = s_bindings[index].exchange(object);
  guest_thread_object_release(old);
}

void guest_thread_object_unbind_handle(uint32_t handle) {
  const uint32_t index = binding_index(handle);
  if (index == 0) return;
  // The exchange gives the reference to one caller alone; a second unbind gets 0, which the
  // release ignores.
  guest_thread_object_release(s_bindings[index].exchange(0));
}

uint32_t guest_thread_object_for_handle(uint32_t handle) {
  const uint32_t index = binding_index(handle);
  // Adds no reference: the object is held by the binding, so a caller that keeps it beyond the
  // handle's close must take one itself.
  return index != 0 ? s_bindings[index].load() : 0;
}

// --- start-up ------------------------------------------------------------------------------------

void cpu_lock_register_hooks() {
  kernel_hooks.guest_thread_mark = guest_thread_mark;
  kernel_hooks.cpu_lock_thread_start = cpu_lock_thread_start;
  kernel_hooks.cpu_lock_after_kernel_call = cpu_lock_after_kernel_call;
  kernel_hooks.cpu_lock_at_kernel_call = cpu_lock_at_kernel_call;
  kernel_hooks.cpu_lock_enter_guest_call = cpu_lock_enter_guest_call;
  kernel_hooks.cpu_lock_leave_guest_call = cpu_lock_leave_guest_call;
  HandleHooks& h = handle_hooks();
  h.thread_object_unbind_handle = guest_thread_object_unbind_handle;
  h.thread_object_for_handle = guest_thread_object_for_handle;
  h.thread_object_bind_handle = guest_thread_object_bind_handle;
  h.thread_object_current = guest_thread_object_current;
  h.thread_object_ref = guest_thread_object_ref;
  h.thread_object_release = guest_thread_object_release;
  // The other kernel areas that wait, deliver APCs or walk a thread's own stack.
  guest_cs_hooks().cpu_lock_release_for_wait = cpu_lock_release_for_wait;
  guest_buffer_hooks().apc_run_guest = apc_run_guest;
  // Reads the state of whichever thread calls it, and gives 0 on a thread that has no worker
  // stack.
  rtl_thread_hooks.worker_stack_top = [] { return guest_thread_state().worker_stack; };
}

void threads_set_main_missing_handler(void (*handler)(uint32_t routine)) {
  s_main_missing.store(handler != nullptr ? handler : default_main_missing);
}

void threads_reset_for_test() {
  s_creations = 0;
  s_pool_lock.lock();
  s_pool_count = 0;
  s_pool_lock.unlock();
  // Cleared without releases, since the pool entries that held the counts are already forgotten.
  // Only the calling thread's state is reset, so no worker may be running.
  for (auto& b : s_bindings) b.store(0);
  s_affinity_note_printed = false;
  s_affinity_refused_printed = false;
  t_state = GuestThreadState{};
}

int threads_creation_count() { return s_creations.load(); }

// --- kernel exports ------------------------------------------------------------------------------

void bridge_KeAlertResumeThread() { set_eax(0); }

void bridge_KeAlertThread() {
  GuestContext& c = guest_ctx();
  const uint64_t thread = handle_to_host(kernel_arg(c, 0));
  uint32_t error = 6;  // the host's invalid-handle error when the value names nothing
  // A zero host handle skips the alert and leaves error at 6; a failed alert puts the host's own
  // code there.
  if (thread == 0 || !thread_os_alert(thread, &error)) {
    kernel_log(kKernelLogWarn, "THREAD", "KeAlertThread: QueueUserAPC failed (error %u)", error);
    c.g_eax = STATUS_UNSUCCESSFUL;
    return;
  }
  c.g_eax = 0;
}

void bridge_KeBoostPriorityThread() { set_eax(0); }

void bridge_KeDelayExecutionThread() {
  GuestContext& c = guest_ctx();
  const uint32_t alertable = kernel_arg(c, 1);
  const uint8_t* interval = kernel_host_ptr(kernel_arg(c, 2));
  c.g_eax = thread_delay(alertable, reinterpret_cast<const int64_t*>(interval));
}

void bridge_KeEnterCriticalRegion() { set_eax(0); }
void bridge_KeGetCurrentThread() { set_eax(0); }

void bridge_KeInitializeApc() {
  GuestContext& c = guest_ctx();
  if (uint8_t* apc = kernel_host_ptr(kernel_arg(c, 0))) std::memset(apc, 0, 24);
  c.g_eax = 0;
}

void bridge_KeInsertQueueApc() { set_eax(1); }
void bridge_KeLeaveCriticalRegion() { set_eax(0); }
void bridge_KeQueryBasePriorityThread() { set_eax(0); }
void bridge_KeRestoreFloatingPointState() { set_eax(0); }
void bridge_KeResumeThread() { set_eax(ke_suspend_resume(false)); }
void bridge_KeSaveFloatingPointState() { set_eax(0); }

void bridge_KeSetBasePriorityThread() {
  GuestContext& c = guest_ctx();
  const uint32_t thread = kernel_arg(c, 0);
  const int32_t increment = static_cast<int32_t>(kernel_arg(c, 1));
  kernel_log(kKernelLogDebug, "THREAD",
             "KeSetBasePriorityThread: thread=%p, increment=%d (win32=%d), prev=%d",
             reinterpret_cast<void*>(static_cast<uintptr_t>(thread)), increment,
             priority_to_host(increment), 0);
  c.g_eax = 0;
}

void bridge_KeSetDisableBoostThread() { set_eax(0); }
void bridge_KeSetPriorityProcess() { set_eax(0); }
void bridge_KeSetPriorityThread() { set_eax(0); }
void bridge_KeSuspendThread() { set_eax(ke_suspend_resume(true)); }
void bridge_KeTestAlertThread() { set_eax(0); }
void bridge_NtQueueApcThread() { set_eax(0); }
void bridge_NtResumeThread() { set_eax(nt_suspend_resume(false)); }
void bridge_NtSuspendThread() { set_eax(nt_suspend_resume(true)); }

void bridge_NtYieldExecution() {
  thread_os_yield();
  set_eax(0);
}

void bridge_PsCreateSystemThread() {
  GuestContext& c = guest_ctx();
  // The two exports differ in argument slots: here the contexts are 4 and 5 and the routine 6,
  // while the Ex form has the TLS size in 3, the contexts in 5 and 6 and the routine in 9.
  create_system_thread(false, kernel_arg(c, 0), 0, kernel_arg(c, 4), kernel_arg(c, 5),
                       kernel_arg(c, 6));
}

void bridge_PsCreateSystemThreadEx() {
  GuestContext& c = guest_ctx();
  create_system_thread(true, kernel_arg(c, 0), kernel_arg(c, 3), kernel_arg(c, 5),
                       kernel_arg(c, 6), kernel_arg(c, 9));
}

void bridge_PsQueryStatistics() {
  GuestContext& c = guest_ctx();
  if (uint8_t* record = kernel_host_ptr(kernel_arg(c, 0))) std::memset(record, 0, 128);
  c.g_eax = 0;
}

void bridge_PsSetCreateThreadNotifyRoutine() { set_eax(0); }

void bridge_PsTerminateSystemThread() {
  GuestContext& c = guest_ctx();
  const uint32_t status = kernel_arg(c, 0);
  GuestThreadState& t = t_state;
  std::fprintf(stderr, "  [KERNEL] PsTerminateSystemThread: status=0x%08X%s\n", status,
               t.worker != 0 ? " (worker)" : " (main)");
  std::fflush(stderr);
  // At depth 0 no catch frame exists and a throw would end the process, so the export then simply
  // returns with the status in eax.
  if (t.inline_depth > 0) {
    // The routine this thread runs (the main routine, an inline worker or a worker's own) ends
    // here; the thread goes on where that routine was entered. A worker then ends as after a
    // return, with this status. The kernel call path has already given the CPU lock up for it.
    throw GuestThreadExit{status};
  }
  // No guest routine of ours runs on this thread: nothing to end.
  c.g_eax = status;
}

std::span<const KernelBridgeEntry> kernel_bridges_threads() {
  // Static, because the returned span only points at the entries and must stay valid after the
  // return.
  static const KernelBridgeEntry table[] = {
      {92, bridge_KeAlertResumeThread},
      {93, bridge_KeAlertThread},
      {94, bridge_KeBoostPriorityThread},
      {99, bridge_KeDelayExecutionThread},
      {101, bridge_KeEnterCriticalRegion},
      {104, bridge_KeGetCurrentThread},
      {105, bridge_KeInitializeApc},
      {118, bridge_KeInsertQueueApc},
      {122, bridge_KeLeaveCriticalRegion},
      {124, bridge_KeQueryBasePriorityThread},
      {139, bridge_KeRestoreFloatingPointState},
      {140, bridge_KeResumeThread},
      {142, bridge_KeSaveFloatingPointState},
      {143, bridge_KeSetBasePriorityThread},
      {144, bridge_KeSetDisableBoostThread},
      {147, bridge_KeSetPriorityProcess},
      {148, bridge_KeSetPriorityThread},
      {152, bridge_KeSuspendThread},
      {155, bridge_KeTestAlertThread},
      {206, bridge_NtQueueApcThread},
      {224, bridge_NtResumeThread},
      {231, bridge_NtSuspendThread},
      {238, bridge_NtYieldExecution},
      {254, bridge_PsCreateSystemThread},
      {255, bridge_PsCreateSystemThreadEx},
      {256, bridge_PsQueryStatistics},
      {257, bridge_PsSetCreateThreadNotifyRoutine},
      {258, bridge_PsTerminateSystemThread},
  };
  return table;
}
