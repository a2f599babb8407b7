// Stand-ins for the C runtime's memory and string routines linked into the title image. Both are
// cdecl (the caller pops) and answer the destination in EAX.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// memmove(destination, source, count): copies count bytes; overlapping ranges are copied as if
// through a temporary buffer.
GUEST_FUNCTION(0x274370, Crt_memmove) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  uint32_t n = c.arg(2);
  guest_copy(dst, src, n);
  c.g_eax = dst;
  c.ret(0);
}

// strncpy(destination, source, count): copies up to count characters, stopping after the
// source's terminator, and fills the rest of the count with 0 bytes. No terminator is added when
// the source is count characters or longer.
GUEST_FUNCTION(0x274240, Crt_strncpy) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  uint32_t n = c.arg(2);
  uint32_t i = 0;
  for (; i < n; ++i) {
    uint8_t ch = ld8(src + i);
    if (ch == 0) break;
    st8(dst + i, ch);
  }
  for (; i < n; ++i) st8(dst + i, 0);
  c.g_eax = dst;
  c.ret(0);
}
