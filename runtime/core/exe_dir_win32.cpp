// The program's folder and the symbol services of the process.
#include <windows.h>

#include <dbghelp.h>

#include <atomic>
#include <cstring>
#include <string>

#include "runtime/core/exe_dir.h"
#include "runtime/core/host_file.h"

char exe_dir[kExeDirCapacity] = ".";

void exe_dir_init() {
  const std::string path = host_program_path();
  const size_t slash = path.rfind('\\');
  if (slash != std::string::npos && slash < sizeof exe_dir) {
    std::memcpy(exe_dir, path.data(), slash);
    exe_dir[slash] = '\0';
    return;
  }
  std::memcpy(exe_dir, ".", 2);
}

namespace {
std::atomic<DWORD> g_symbols_owner{0};
}  // namespace

bool symbols_init() {
  SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
  if (!SymInitialize(GetCurrentProcess(), nullptr, TRUE)) return false;
  // The program's own symbols are taken in now, before any fault handler of the program is
  // installed. Its debug record names no symbol file (the linker writes a build id only); Wine's
  // symbol services then try every file of the program's folder as that file, and on the way free
  // a pointer they never set: the system heap faults reading the block's header (a small address)
  // and catches the fault itself. Left to the first lookup, that lookup (the sampling profiler's
  // report on its own thread, or a crash report) would meet the fault after the access-violation
  // report is installed, which reports it as a crash. Later lookups find the module done.
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 64] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = 64;
  DWORD64 displacement = 0;
  SymFromAddr(GetCurrentProcess(), reinterpret_cast<DWORD64>(&symbols_init), &displacement, symbol);
  return true;
}

bool symbols_lock() {
  const DWORD me = GetCurrentThreadId();
  for (int i = 0; i < 2000; ++i) {
    DWORD expected = 0;
    if (g_symbols_owner.compare_exchange_strong(expected, me)) return true;
    if (expected == me) return false;
    Sleep(1);
  }
  return false;
}

void symbols_unlock() { g_symbols_owner.store(0); }
