// The Windows side of the memory exports: VirtualQuery, VirtualProtect, GlobalMemoryStatusEx.
#include <windows.h>

#include "runtime/kernel/memory_os.h"

bool memory_os_query_protect(const void* p, uint32_t* protect) {
  MEMORY_BASIC_INFORMATION mbi;
  // VirtualQuery returns the number of bytes it wrote, so 0 means failure, and *protect is then
  // left untouched.
  if (VirtualQuery(p, &mbi, sizeof mbi) == 0) return false;
  *protect = mbi.Protect;
  return true;
}

bool memory_os_protect(void* p, size_t size, uint32_t protect, uint32_t* old) {
  // VirtualProtect fails when its last argument is null, so a real variable receives the old
  // protection.
  DWORD previous = 0;
  if (!VirtualProtect(p, size, protect, &previous)) return false;
  *old = previous;
  return true;
}

bool memory_os_available_physical(uint64_t* bytes) {
  MEMORYSTATUSEX status;
  // GlobalMemoryStatusEx fails unless dwLength is set before the call.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return false;
  *bytes = status.ullAvailPhys;
  return true;
}
