// Stand-ins for the C runtime's memory and string routines linked into the title image. All are
// cdecl (the caller pops); the copies answer the destination in EAX.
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

// _stricmp(a, b): compares two zero-terminated strings with the letters A to Z folded to lower
// case; EAX = negative, 0 or positive as a sorts before, equal to or after b.
GUEST_FUNCTION(0x27586D, Crt_stricmp) {
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  auto fold = [](uint32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; };
  int32_t diff = 0;
  for (uint32_t i = 0;; ++i) {
    uint32_t ca = fold(ld8(a + i));
    uint32_t cb = fold(ld8(b + i));
    diff = static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
    if (diff != 0 || ca == 0) break;
  }
  c.g_eax = static_cast<uint32_t>(diff);
  c.ret(0);
}
