// Stand-in for the C runtime's sscanf linked into the title image; cdecl (the caller pops). It
// reads its input from a guest text and stores through the guest pointers that
// follow the format on the guest stack:
//
//   white space in the format skips any white space of the input (none is also a match)
//   any other character must match the input's next character, else the scan ends
//   %[*][width][size]conversion
//     '*'      read the field without storing it (and without counting it)
//     width    at most that many characters of the field (0 or none: no limit)
//     size     'h' stores integers as 16 bits; 'l' as without it (32 bits)
//     d        signed decimal; i signed with the base from the prefix (0x hexadecimal, 0 octal);
//     u        decimal; o octal; x X hexadecimal with an optional 0x prefix. Leading white
//              space is skipped; an optional sign; digits beyond 32 bits wrap. No digit ends the
//              scan.
//     s        a run of non-white characters, stored with a terminator
//     c        width characters (1 without a width), white space included, no terminator
//     n        stores the number of input characters read so far (not counted)
//     %        a '%' (after any white space)
//   any other conversion ends the scan.
// EAX = the number of fields stored, or -1 when the input ended before the first conversion.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kScanEof = 0xFFFFFFFFu;

bool scan_space(uint8_t ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

int scan_digit(uint8_t ch, uint32_t base) {
  int v = -1;
  if (ch >= '0' && ch <= '9') v = ch - '0';
  else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
  else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
  return v >= 0 && static_cast<uint32_t>(v) < base ? v : -1;
}

// The scan state: the input position and the next argument.
struct ScanState {
  uint32_t in;
  uint32_t start;
  int next_arg;
  uint32_t stored = 0;
  bool converted = false;  // a conversion has been reached with input left
};

// An integer field of at most `limit` characters (0: no limit) in `base` (0: from the prefix).
// False when it has no digit.
bool scan_integer(ScanState& s, uint32_t limit, uint32_t base, uint32_t* value) {
  uint32_t used = 0;
  auto more = [&] { return limit == 0 || used < limit; };
  bool negative = false;
  uint8_t ch = ld8(s.in);
  if (more() && (ch == '+' || ch == '-')) {
    negative = ch == '-';
    ++s.in;
    ++used;
  }
  bool digits = false;
  if ((base == 0 || base == 16) && more() && ld8(s.in) == '0') {
    ++s.in;
    ++used;
    digits = true;
    uint8_t x = ld8(s.in);
    if (more() && (x == 'x' || x == 'X')) {
      ++s.in;
      ++used;
      digits = false;
      base = 16;
    } else if (base == 0) {
      base = 8;
    }
  }
  if (base == 0) base = 10;
  uint32_t v = 0;
  while (more()) {
    int d = scan_digit(ld8(s.in), base);
    if (d < 0) break;
    v = v * base + static_cast<uint32_t>(d);
    ++s.in;
    ++used;
    digits = true;
  }
  *value = negative ? 0u - v : v;
  return digits;
}

uint32_t scan_run(GuestContext& c, uint32_t text, uint32_t format) {
  ScanState s{text, text, 2};
  uint32_t f = format;
  for (;;) {
    uint8_t fc = ld8(f);
    if (fc == 0) break;
    if (scan_space(fc)) {
      while (scan_space(ld8(f))) ++f;
      while (scan_space(ld8(s.in))) ++s.in;
      continue;
    }
    if (fc != '%') {
      if (ld8(s.in) != fc) break;
      ++s.in;
      ++f;
      continue;
    }
    ++f;
    bool suppress = false;
    if (ld8(f) == '*') {
      suppress = true;
      ++f;
    }
    uint32_t width = 0;
    while (ld8(f) >= '0' && ld8(f) <= '9') width = width * 10 + (ld8(f++) - '0');
    bool half = false;
    while (ld8(f) == 'h' || ld8(f) == 'l') half = ld8(f++) == 'h';
    uint8_t conv = ld8(f);
    if (conv == 0) break;
    ++f;
    if (conv == 'n') {
      if (!suppress) st32(c.arg(s.next_arg++), s.in - s.start);
      continue;
    }
    if (conv != 'c') {
      while (scan_space(ld8(s.in))) ++s.in;
    }
    if (ld8(s.in) == 0) {
      if (!s.converted) return kScanEof;
      break;
    }
    s.converted = true;
    if (conv == '%') {
      if (ld8(s.in) != '%') break;
      ++s.in;
      continue;
    }
    uint32_t base = 0;
    switch (conv) {
      case 'd':
      case 'u':
        base = 10;
        break;
      case 'i':
        base = 0;
        break;
      case 'o':
        base = 8;
        break;
      case 'x':
      case 'X':
        base = 16;
        break;
      case 's': {
        uint32_t dst = suppress ? 0 : c.arg(s.next_arg++);
        uint32_t n = 0;
        while (ld8(s.in) != 0 && !scan_space(ld8(s.in)) && (width == 0 || n < width)) {
          if (dst != 0) st8(dst + n, ld8(s.in));
          ++n;
          ++s.in;
        }
        if (dst != 0) {
          st8(dst + n, 0);
          ++s.stored;
        }
        continue;
      }
      case 'c': {
        uint32_t dst = suppress ? 0 : c.arg(s.next_arg++);
        uint32_t want = width == 0 ? 1 : width;
        uint32_t n = 0;
        while (n < want && ld8(s.in) != 0) {
          if (dst != 0) st8(dst + n, ld8(s.in));
          ++n;
          ++s.in;
        }
        if (dst != 0) ++s.stored;
        if (n < want) return s.stored;
        continue;
      }
      default:
        return s.stored;
    }
    uint32_t value = 0;
    if (!scan_integer(s, width, base, &value)) break;
    if (!suppress) {
      uint32_t dst = c.arg(s.next_arg++);
      if (half) {
        st16(dst, static_cast<uint16_t>(value));
      } else {
        st32(dst, value);
      }
      ++s.stored;
    }
  }
  return s.stored;
}

}  // namespace

// sscanf(text, format, pointers...): see above.
GUEST_FUNCTION(0x2753E3, Crt_sscanf) {
  c.g_eax = scan_run(c, c.arg(0), c.arg(1));
  c.ret(0);
}
