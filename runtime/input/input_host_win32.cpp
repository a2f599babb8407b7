// Host side of the input library on Windows: the program's path for the default bindings file.
#include <windows.h>

#include "runtime/input/mkb_bindings.h"

const char* mkb_program_path() {
  static char s_path[MAX_PATH];
  static bool s_done = false;
  if (!s_done) {
    const DWORD n = GetModuleFileNameA(nullptr, s_path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) s_path[0] = '\0';
    s_done = true;
  }
  return s_path;
}
