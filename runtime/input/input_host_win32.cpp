// Host side of the input library on Windows: the program's path for the default bindings file.
#include <windows.h>

#include <string>

#include "runtime/core/host_file.h"
#include "runtime/input/mkb_bindings.h"

const char* mkb_program_path() {
  // Read once, by whichever thread asks first (initialisation of a local static is thread-safe).
  static const std::string path = host_program_path();
  return path.c_str();
}
