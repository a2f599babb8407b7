// The Windows side of the kernel's host seam: VirtualProtect around the thunk-table rewrite (the
// image's pages may be read-only views) and GetTickCount.
#include <windows.h>

#include "runtime/core/guest_memory.h"
#include "runtime/kernel/kernel_os.h"

KernelProtectSave kernel_os_make_writable(uint32_t guest, uint32_t size) {
  KernelProtectSave save;
  if (guest_base == nullptr || size == 0) return save;
  save.host = guest_base + guest;
  save.size = size;
  DWORD previous = 0;
  save.changed = VirtualProtect(save.host, size, PAGE_READWRITE, &previous) != 0;
  save.previous = previous;
  return save;
}

void kernel_os_restore(const KernelProtectSave& save) {
  if (!save.changed) return;
  DWORD ignored = 0;
  VirtualProtect(save.host, save.size, static_cast<DWORD>(save.previous), &ignored);
}

uint32_t kernel_os_tick_ms() { return GetTickCount(); }
