// Registration points of the kernel call path for subsystems that come later: interrupts and
// IRQL, guest threads, the guest CPU lock. Each is null until its subsystem fills it during
// start-up (before the title runs) and is skipped while null.
#pragma once

#include <cstdint>

struct KernelHooks {
  // Runs pending interrupts when the calling thread holds the dispatch gate; every kernel call.
  void (*irq_safe_point)() = nullptr;
  // Marks the calling thread as a guest thread (the boot thread at the bridge installation).
  void (*guest_thread_mark)() = nullptr;
  // Starts the guest CPU lock on the calling thread.
  void (*cpu_lock_thread_start)() = nullptr;
  // Before a kernel call's bridge: decides what happens to the lock during the call (reason 0,
  // the call's ordinal); non-zero when the thread takes part in the lock.
  int (*cpu_lock_after_kernel_call)(int reason, uint32_t ordinal) = nullptr;
  // After the bridge, when the hook above answered non-zero: takes the lock back if needed.
  void (*cpu_lock_at_kernel_call)() = nullptr;
  // Around a guest routine that runtime code calls: enter answers whether it took the lock, and
  // leave gets that answer back.
  int (*cpu_lock_enter_guest_call)() = nullptr;
  void (*cpu_lock_leave_guest_call)(int taken) = nullptr;
};

extern KernelHooks kernel_hooks;

// The bracket for bridges that call guest code; nothing while the lock's hooks are empty.
inline int kernel_enter_guest_call() {
  auto enter = kernel_hooks.cpu_lock_enter_guest_call;
  return enter != nullptr ? enter() : 0;
}
inline void kernel_leave_guest_call(int taken) {
  auto leave = kernel_hooks.cpu_lock_leave_guest_call;
  if (leave != nullptr) leave(taken);
}
