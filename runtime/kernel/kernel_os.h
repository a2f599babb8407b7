// The host-system seam of the kernel call path: page protection around the rewrite of the kernel
// thunk table, and the host's millisecond tick counter.
#pragma once

#include <cstddef>
#include <cstdint>

// What kernel_os_make_writable changed, for kernel_os_restore.
struct KernelProtectSave {
  uint8_t* host = nullptr;
  size_t size = 0;
  unsigned long previous = 0;  // the host protection before the change
  bool changed = false;        // false: nothing to restore
};

// Makes guest [guest, guest + size) writable, remembering the previous protection.
KernelProtectSave kernel_os_make_writable(uint32_t guest, uint32_t size);
void kernel_os_restore(const KernelProtectSave& save);

// Milliseconds of the host's monotonic tick counter (wraps after 49.7 days).
uint32_t kernel_os_tick_ms();
