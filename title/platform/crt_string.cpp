// Stand-ins for the C runtime's memory and string routines linked into the title image. Both are
// cdecl (the caller pops) and answer the destination in EAX.
#include <cstring>

#include "runtime/core/guest.h"

namespace {

// True when [a, a + n) does not wrap past the top of the 32-bit guest space.
bool no_wrap(uint32_t a, uint32_t n) { return static_cast<uint64_t>(a) + n <= 0x100000000ull; }

}  // namespace

// memmove(destination, source, count): copies count bytes; overlapping ranges are copied as if
// through a temporary buffer.
GUEST_FUNCTION(0x274370, Crt_memmove) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  uint32_t n = c.arg(2);
  if (n != 0 && dst != src) {
    if (no_wrap(dst, n) && no_wrap(src, n)) {
      std::memmove(guest_ptr(dst), guest_ptr(src), n);
    } else if (dst - src < n) {
      // The destination starts inside the source: copy downwards.
      for (uint32_t i = n; i-- > 0;) st8(dst + i, ld8(src + i));
    } else {
      for (uint32_t i = 0; i < n; ++i) st8(dst + i, ld8(src + i));
    }
  }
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
