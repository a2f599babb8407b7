// Stand-in for the C runtime's _strupr linked into the title image.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// _strupr(text), cdecl: turns the letters a to z of the zero-terminated text into A to Z in
// place; every other byte stays. EAX = text.
GUEST_FUNCTION(0x27CA10, Crt_strupr) {
  uint32_t text = c.arg(0);
  for (uint32_t p = text;; ++p) {
    uint8_t ch = ld8(p);
    if (ch == 0) break;
    if (ch >= 'a' && ch <= 'z') st8(p, static_cast<uint8_t>(ch - ('a' - 'A')));
  }
  c.g_eax = text;
  c.ret(0);
}
