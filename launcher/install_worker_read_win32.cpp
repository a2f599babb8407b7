// `read_at` on Windows: one synchronous ReadFile at a 64-bit offset.
#include <windows.h>

#include "launcher/install_worker.h"

bool read_at(void* file, uint64_t offset, void* buffer, uint32_t bytes) {
  OVERLAPPED ov = {};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(file), buffer, bytes, &got, &ov)) return false;
  if (got == bytes) return true;
  // The file ends inside the range: said as the end of the file, which a failed read past it
  // gives too.
  SetLastError(ERROR_HANDLE_EOF);
  return false;
}
