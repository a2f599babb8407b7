// The title's debug output on standard error.
#include "runtime/core/guest_debug.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/guest_memory.h"

void guest_debug_service(uint32_t type, uint32_t argument) {
  if (type != 1) {
    std::fprintf(stderr, "[GUEST] DebugService %u (arg 0x%08X), ignored\n", type, argument);
    std::fflush(stderr);
    return;
  }
  if (argument == 0) return;
  const uint32_t length = ld16(argument);
  const uint32_t chars = ld32(argument + 4);
  if (chars == 0 || length == 0) return;
  // What "%.*s" prints stops at a NUL inside the counted text; the closing line feed follows the
  // printed text, so the line is ended even then.
  const char* text = reinterpret_cast<const char*>(guest_ptr(chars));
  const int shown = static_cast<int>(strnlen(text, length));
  std::fprintf(stderr, "[GUEST] %.*s", shown, text);
  if (shown == 0 || text[shown - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}
