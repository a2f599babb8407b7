// The program's folder and the symbol services of the process.
#include <windows.h>

#include <dbghelp.h>

#include <cstring>

#include "runtime/core/exe_dir.h"

char exe_dir[kExeDirCapacity] = ".";

void exe_dir_init() {
  char path[kExeDirCapacity];
  const DWORD n = GetModuleFileNameA(nullptr, path, kExeDirCapacity);
  // n == 260 means the path was cut short; 0 means no path at all.
  if (n >= 1 && n <= kExeDirCapacity - 1) {
    path[n] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash != nullptr) {
      *slash = '\0';
      std::memcpy(exe_dir, path, static_cast<size_t>(slash - path) + 1);
      return;
    }
  }
  std::memcpy(exe_dir, ".", 2);
}

bool symbols_init() {
  SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
}
