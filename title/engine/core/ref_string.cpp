// The title's reference-counted string. A RefString is one guest pointer to zero-terminated
// characters; in front of them lies the shared representation {count, length, capacity}. Copies
// share it (one count increment); operations that change the text replace it or make a private
// copy first. Counts are plain reads and writes: a representation is used by one thread at a time.
#include "title/engine/core/ref_string.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/platform.h"

namespace {

// The 16-bit length of the string whose character pointer is p; 0 for the null pointer.
uint16_t rep_length(uint32_t p) { return p == 0 ? 0 : ld16(ref_rep_length(p)); }

void add_ref(uint32_t p) {
  if (p != 0) st32(ref_rep_count(p), ld32(ref_rep_count(p)) + 1);
}

// The capacity of a representation for n characters: the first class above n + 1 (taken as 16
// bits), else exactly n + 1.
template <size_t N>
uint16_t capacity_class(const uint16_t (&classes)[N], uint32_t n) {
  auto need = static_cast<uint16_t>(n + 1);
  for (uint16_t k : classes) {
    if (need < k) return k;
  }
  return need;
}

// Allocates a representation of the given capacity (the result is not tested, as in the title)
// and returns its character pointer.
uint32_t alloc_rep(GuestContext& c, uint32_t ret, uint16_t capacity) {
  uint32_t size = static_cast<uint32_t>(capacity) + RefString::kRepHeaderSize;
  c.icall_cdecl(ret, guest_addr::MemAlloc, size, 0u);  // MemAlloc
  return c.g_eax + RefString::kRepChars;
}

void set_rep(uint32_t p, uint32_t count, uint32_t length, uint16_t capacity) {
  st32(ref_rep_count(p), count);
  st16(ref_rep_length(p), static_cast<uint16_t>(length));
  st16(ref_rep_capacity(p), capacity);
}

std::vector<uint8_t> read_bytes(uint32_t src, uint32_t n) {
  std::vector<uint8_t> bytes(n);
  guest_read_bytes(src, bytes.data(), n);
  return bytes;
}

uint8_t fold_lower(uint8_t ch) { return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch; }

// --- RefString_Format's length estimate --------------------------------------------------------

// A decimal number at q, wrapping as the title's multiply-add does; q is left after the digits.
int32_t read_decimal(uint32_t& q) {
  uint32_t v = 0;
  while (ld8(q) >= '0' && ld8(q) <= '9') {
    v = v * 10 + (ld8(q) - '0');
    ++q;
  }
  return static_cast<int32_t>(v);
}

// The guest address of a case block inside RefString_Format, as its jump tables hold it.
uint32_t format_case(uint32_t offset) { return guest_addr::RefString_Format + offset; }

// Jump-table target for character ch of the range [first, last] (signed bytes), 0 outside it.
uint32_t table_target(int8_t ch, char first, char last, uint32_t index_table, uint32_t jump_table) {
  if (ch < first || ch > last) return 0;
  uint8_t index = ld8(index_table + static_cast<uint32_t>(ch - first));
  return ld32(jump_table + 4u * index);
}

// The title's estimate of the formatted length. Two departures from the title's scan: it stops at
// a terminator inside a conversion (the title reads on past it), and a null text pointer of a
// string conversion counts as the "(null)" the formatter prints (the title reads through it).
int32_t format_estimate(uint32_t format, uint32_t args) {
  uint32_t total = 0;  // the title's signed 32-bit sum, wrapping
  uint32_t q = format;
  uint32_t cur = args;
  for (;;) {
    int8_t ch = lds8(q);
    if (ch == 0) break;
    if (ch != '%') {
      ++total;
      ++q;
      continue;
    }
    ++q;
    if (lds8(q) == '%') {
      ++total;
      ++q;
      continue;
    }
    int32_t width = 0;
    int32_t precision = 0;
    int32_t item = 0;
    for (;; ++q) {
      ch = lds8(q);
      if (ch == '#') {
        total += 2;
      } else if (ch == '*') {
        width = lds32(cur);
        cur += 4;
      } else if (ch != '-' && ch != '+' && ch != '0' && ch != ' ') {
        break;
      }
    }
    if (width == 0) width = read_decimal(q);
    if (lds8(q) == '.') {
      ++q;
      if (lds8(q) == '*') {
        precision = lds32(cur);
        cur += 4;
        ++q;
      } else {
        precision = read_decimal(q);
      }
    }
    if (table_target(lds8(q), RefStringFormat::kSizeFirst, RefStringFormat::kSizeLast,
                     guest_data::RefString_Format_SizeIndexTable,
                     guest_data::RefString_Format_SizeJumpTable) ==
        format_case(RefStringFormat::kSizeSkip)) {
      ++q;
    }
    ch = lds8(q);
    if (ch == 0) break;  // the format ends inside the conversion
    uint32_t text = table_target(ch, RefStringFormat::kTextFirst, RefStringFormat::kTextLast,
                                 guest_data::RefString_Format_TextIndexTable,
                                 guest_data::RefString_Format_TextJumpTable);
    if (text == format_case(RefStringFormat::kCharConversion)) {
      item = 2;
      cur += 4;
    } else if (text == format_case(RefStringFormat::kStringConversion)) {
      uint32_t s = ld32(cur);
      cur += 4;
      uint32_t len = s == 0 ? 6 : guest_strlen(s);
      item = static_cast<int32_t>(len < 1 ? 1 : len);
    }
    if (item != 0) {
      if (item < width) item = width;
      if (precision != 0 && precision < item) item = precision;
    }
    if (item == 0) {
      uint32_t number =
          table_target(ch, RefStringFormat::kNumberFirst, RefStringFormat::kNumberLast,
                       guest_data::RefString_Format_NumberIndexTable,
                       guest_data::RefString_Format_NumberJumpTable);
      auto wide =
          static_cast<int32_t>(static_cast<uint32_t>(width) + static_cast<uint32_t>(precision));
      if (number == format_case(RefStringFormat::kIntConversion) ||
          number == format_case(RefStringFormat::kPointerConversion)) {
        cur += 4;
        item = wide > 32 ? wide : 32;
      } else if (number == format_case(RefStringFormat::kFloatConversion)) {
        cur += 8;
        item = wide > 128 ? wide : 128;
      } else if (number == format_case(RefStringFormat::kCountConversion)) {
        cur += 4;
      }
    }
    total += static_cast<uint32_t>(item);
    ++q;
  }
  return static_cast<int32_t>(total);
}

// --- an upper bound of the formatted length ----------------------------------------------------

// At most this many characters per conversion and in all (a RefString holds far fewer).
constexpr uint64_t kBoundCap = 0x7FFFFFFF;

uint64_t read_count(uint32_t& q) {
  uint64_t v = 0;
  while (ld8(q) >= '0' && ld8(q) <= '9') {
    v = v * 10 + (ld8(q) - '0');
    if (v > kBoundCap) v = kBoundCap;
    ++q;
  }
  return v;
}

// Characters of a %f field's integer part for x, one more than its digits for a carry of the
// rounding (infinities and NaNs print a single digit before the point).
uint64_t fixed_integer_digits(double x) {
  if (!std::isfinite(x)) return 1;
  int e2 = 0;
  std::frexp(std::fabs(x), &e2);  // |x| < 2^e2
  return e2 <= 0 ? 1 : static_cast<uint64_t>(e2) * 30103 / 100000 + 2;
}

// At least as many characters as the runtime library's vsprintf writes for this format and these
// arguments (without the terminator): a bound below a block's capacity means the text fits it.
// Parses a conversion as that vsprintf does: flags "-+ #0", a width (digits or '*'), a precision
// ('.' then digits or '*'), 'h' and 'l' size prefixes and the conversion character; %n writes
// nothing, a character it does not convert is written as it is.
uint64_t format_bound(uint32_t format, uint32_t args) {
  uint64_t bound = 0;
  uint32_t q = format;
  uint32_t cur = args;
  for (;;) {
    uint8_t ch = ld8(q++);
    if (ch == 0) break;
    if (ch != '%') {
      ++bound;
      continue;
    }
    while (ld8(q) == '-' || ld8(q) == '+' || ld8(q) == ' ' || ld8(q) == '#' || ld8(q) == '0') ++q;
    uint64_t width = 0;
    if (ld8(q) == '*') {
      int64_t w = lds32(cur);
      cur += 4;
      ++q;
      width = static_cast<uint64_t>(w < 0 ? -w : w);
    } else {
      width = read_count(q);
    }
    bool has_precision = false;
    uint64_t precision = 0;
    if (ld8(q) == '.') {
      ++q;
      has_precision = true;
      if (ld8(q) == '*') {
        int32_t p = lds32(cur);
        cur += 4;
        ++q;
        has_precision = p >= 0;
        precision = p < 0 ? 0 : static_cast<uint64_t>(p);
      } else {
        precision = read_count(q);
      }
    }
    while (ld8(q) == 'h' || ld8(q) == 'l') ++q;
    ch = ld8(q++);
    if (ch == 0) break;
    uint64_t item = 1;
    uint64_t p6 = has_precision ? precision : 6;
    switch (ch) {
      case 'c':
        cur += 4;
        break;
      case 'n':
        cur += 4;
        item = 0;
        break;
      case 's': {
        uint32_t s = ld32(cur);
        cur += 4;
        uint64_t limit = has_precision ? precision : 0xFFFFFFFFu;
        uint64_t len = s == 0 ? 6 : guest_strlen(s, static_cast<uint32_t>(limit));
        item = len < limit ? len : limit;
        break;
      }
      case 'd':
      case 'i':
        cur += 4;
        item = (precision > 10 ? precision : 10) + 1;  // digits and a sign
        break;
      case 'u':
        cur += 4;
        item = precision > 10 ? precision : 10;
        break;
      case 'x':
      case 'X':
      case 'p':
        cur += 4;
        item = (precision > 8 ? precision : 8) + 2;  // digits and a "0x" prefix
        break;
      case 'e':
        cur += 8;
        item = p6 + 8;  // sign, digit, point, digits, "e+ddd"
        break;
      case 'f':
        item = 2 + fixed_integer_digits(ldf64(cur)) + p6;  // sign, integer part, point, digits
        cur += 8;
        break;
      case 'g':
        cur += 8;
        item = (p6 == 0 ? 1 : p6) + 8;  // sign, "0.0000" or "e+ddd", point, digits
        break;
      default:
        break;
    }
    if (item < width) item = width;
    bound += item > kBoundCap ? kBoundCap : item;
    if (bound > kBoundCap) bound = kBoundCap;
  }
  return bound;
}

[[noreturn]] void format_fatal(const char* what, uint64_t n) {
  std::fprintf(stderr, "RefString_Format: %s (%llu characters)\n", what,
               static_cast<unsigned long long>(n));
  std::fflush(stderr);
  std::abort();
}

}  // namespace

// Destructor and clear: drops the reference (freeing the block when it was the last one) and
// leaves the string empty.
GUEST_FUNCTION(0x1BF590, RefString_Release) {
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RefString::kChars);
  if (p != 0) ref_rep_release(c, site(1), p);
  st32(self + RefString::kChars, 0);
  c.ret(0);
}

// EAX = the new count, 0 for the null pointer.
GUEST_FUNCTION(0x1BF5C0, RefString_AddRef) {
  uint32_t p = ld32(c.g_ecx + RefString::kChars);
  if (p != 0) {
    uint32_t count = ld32(ref_rep_count(p)) + 1;
    st32(ref_rep_count(p), count);
    c.g_eax = count;
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// AX = the length (0 for the null pointer).
GUEST_FUNCTION(0x1BF5E0, RefString_Length) {
  c.set_ax(rep_length(ld32(c.g_ecx + RefString::kChars)));
  c.ret(0);
}

// AL = 1 when the pointer is 0 or the length is 0.
GUEST_FUNCTION(0x1BF5F0, RefString_IsEmpty) {
  c.set_al(rep_length(ld32(c.g_ecx + RefString::kChars)) == 0 ? 1 : 0);
  c.ret(0);
}

// this = other, sharing other's representation; EAX = this.
GUEST_FUNCTION(0x1BF610, RefString_Assign) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  if (other != self) {
    uint32_t p = ld32(self + RefString::kChars);
    if (p != 0) ref_rep_release(c, site(1), p);
    st32(self + RefString::kChars, 0);
    uint32_t q = ld32(other + RefString::kChars);
    st32(self + RefString::kChars, q);
    add_ref(q);
  }
  c.g_eax = self;
  c.ret(4);
}

// cdecl (a, b): AL = 1 when both hold the same text (case-sensitive); the null pointer and a
// zero-length representation are equal.
GUEST_FUNCTION(0x1BF650, RefString_Equals) {
  uint32_t a = ld32(c.arg(0) + RefString::kChars);
  uint32_t b = ld32(c.arg(1) + RefString::kChars);
  uint8_t equal = 1;
  if (a != b) {
    uint16_t la = rep_length(a);
    if (la != rep_length(b)) {
      equal = 0;
    } else {
      for (uint32_t i = 0; i < la; ++i) {
        if (ld8(a + i) != ld8(b + i)) {
          equal = 0;
          break;
        }
      }
    }
  }
  c.set_al(equal);
  c.ret(0);
}

// Room for n characters without keeping the text: an unshared representation that is large
// enough only takes n as its length; otherwise the old one is released and a fresh one of the
// Reserve capacity class is allocated (characters not initialised, no terminator written).
GUEST_FUNCTION(0x1BF6B0, RefString_Reserve) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t p = ld32(self + RefString::kChars);
  if (p != 0 && ld32(ref_rep_count(p)) < 2 &&
      ld16(ref_rep_capacity(p)) >= static_cast<uint16_t>(n + 1)) {
    st16(ref_rep_length(p), static_cast<uint16_t>(n));
    c.ret(4);
    return;
  }
  if (p != 0) {
    ref_rep_release(c, site(1), p);
    st32(self + RefString::kChars, 0);
  }
  uint16_t capacity = capacity_class(RefString::kReserveClasses, n);
  uint32_t chars = alloc_rep(c, site(2), capacity);
  st32(self + RefString::kChars, chars);
  set_rep(chars, 1, n, capacity);
  c.ret(4);
}

// Room for n characters keeping the text (callers pass n >= the length). A null string reserves;
// an unshared one with n below its capacity takes n as its length; otherwise the text and its
// terminator move into a new representation of the Grow capacity class.
GUEST_FUNCTION(0x1BF760, RefString_Grow) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t p = ld32(self + RefString::kChars);
  if (p == 0) {
    RefString_Reserve();  // tail jump with the same argument
    return;
  }
  if (ld32(ref_rep_count(p)) < 2 && static_cast<uint16_t>(n) < ld16(ref_rep_capacity(p))) {
    st16(ref_rep_length(p), static_cast<uint16_t>(n));
    c.ret(4);
    return;
  }
  uint16_t capacity = capacity_class(RefString::kGrowClasses, n);
  uint32_t chars = alloc_rep(c, site(1), capacity);
  guest_copy(chars, p, static_cast<uint32_t>(ld16(ref_rep_length(p))) + 1);
  set_rep(chars, 1, n, capacity);
  ref_rep_release(c, site(2), p);
  st32(self + RefString::kChars, chars);
  c.ret(4);
}

// Copy on write: a shared representation (count above 1, unsigned) is copied whole, capacity
// included, and this string takes the copy.
GUEST_FUNCTION(0x1BF850, RefString_MakeUnique) {
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RefString::kChars);
  if (p != 0 && ld32(ref_rep_count(p)) > 1) {
    uint16_t capacity = ld16(ref_rep_capacity(p));
    uint32_t chars = alloc_rep(c, site(1), capacity);
    guest_copy(chars, p, capacity);
    set_rep(chars, 1, ld16(ref_rep_length(p)), capacity);
    st32(ref_rep_count(p), ld32(ref_rep_count(p)) - 1);
    st32(self + RefString::kChars, chars);
  }
  c.ret(0);
}

// Constructor from a zero-terminated text; null and "" give the empty string. EAX = this.
GUEST_FUNCTION(0x1BF8C0, RefString_InitFromCStr) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  st32(self + RefString::kChars, 0);
  if (text != 0 && ld8(text) != 0) {
    uint32_t m = guest_strlen(text);
    c.call_this(site(1), RefString_Reserve, self, m);
    guest_copy(ld32(self + RefString::kChars), text, m + 1);
  }
  c.g_eax = self;
  c.ret(4);
}

// Constructor from at most maxLength (16 bits) characters of a text. EAX = this.
GUEST_FUNCTION(0x1BF910, RefString_InitFromCStrN) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  auto max_length = static_cast<uint16_t>(c.arg(1));
  st32(self + RefString::kChars, 0);
  if (text != 0 && ld8(text) != 0) {
    uint32_t m = guest_strlen(text);
    uint32_t k = static_cast<uint16_t>(m) < max_length ? m : max_length;
    c.call_this(site(1), RefString_Reserve, self, k);
    uint32_t chars = ld32(self + RefString::kChars);
    c.icall_cdecl(site(2), guest_addr::Crt_strncpy, chars, text, k);  // strncpy
    st8(chars + k, 0);
  }
  c.g_eax = self;
  c.ret(8);
}

// AL = -1, 0 or 1: this before, equal to or after other, ASCII case folded to lower case and
// bytes compared signed; on a common prefix the shorter string comes first.
GUEST_FUNCTION(0x1BF980, RefString_CompareNoCase) {
  uint32_t a = ld32(c.g_ecx + RefString::kChars);
  uint32_t b = ld32(c.arg(0) + RefString::kChars);
  int8_t result = 0;
  if (a != b) {
    uint16_t la = rep_length(a);
    uint16_t lb = rep_length(b);
    uint16_t m = la < lb ? la : lb;
    bool decided = false;
    for (uint32_t i = 0; i < m && !decided; ++i) {
      auto x = static_cast<int8_t>(fold_lower(ld8(a + i)));
      auto y = static_cast<int8_t>(fold_lower(ld8(b + i)));
      if (x != y) {
        result = x < y ? -1 : 1;
        decided = true;
      }
    }
    if (!decided) result = la > lb ? 1 : (la < lb ? -1 : 0);
  }
  c.set_al(static_cast<uint8_t>(result));
  c.ret(4);
}

// this = a copy of a zero-terminated text (not null). EAX = this.
GUEST_FUNCTION(0x1BFA40, RefString_AssignCStr) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  uint32_t m = guest_strlen(text);
  c.call_this(site(1), RefString_Reserve, self, m);
  guest_copy(ld32(self + RefString::kChars), text, m + 1);
  c.g_eax = self;
  c.ret(4);
}

// Appends other's text. EAX = this.
GUEST_FUNCTION(0x1BFA80, RefString_Append) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint32_t a = rep_length(ld32(self + RefString::kChars));
  uint32_t b = rep_length(ld32(other + RefString::kChars));
  c.call_this(site(1), RefString_Grow, self, a + b);
  uint32_t chars = ld32(self + RefString::kChars);
  uint32_t src = ld32(other + RefString::kChars);
  if (src == 0) src = guest_data::TextEmpty;
  if (src == chars) {
    // Appending the string to itself: the copy up to the terminator would overwrite the
    // terminator before reaching it and run on past the block, so copy the b characters.
    guest_copy(chars + a, src, b);
    st8(chars + a + b, 0);
  } else {
    uint32_t dst = chars + a;
    uint8_t ch;
    do {
      ch = ld8(src++);
      st8(dst++, ch);
    } while (ch != 0);
  }
  c.g_eax = self;
  c.ret(4);
}

// Appends a zero-terminated text; null changes nothing. EAX = this.
GUEST_FUNCTION(0x1BFAE0, RefString_AppendCStr) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  if (text != 0) {
    uint32_t p = ld32(self + RefString::kChars);
    uint32_t len = rep_length(p);
    uint32_t m = guest_strlen(text);
    // A text inside this string's own characters would be overwritten by its own copy (or freed
    // by the growth), so such a text is taken first; any other is copied after the growth.
    bool own = p != 0 && text - p < len;
    std::vector<uint8_t> saved = own ? read_bytes(text, m) : std::vector<uint8_t>();
    c.call_this(site(1), RefString_Grow, self, len + m);
    uint32_t dst = ld32(self + RefString::kChars) + len;
    if (own) {
      guest_write_bytes(dst, saved.data(), m);
      st8(dst + m, 0);
    } else {
      guest_copy(dst, text, m + 1);
    }
  }
  c.g_eax = self;
  c.ret(4);
}

// Appends one character (the low byte of the argument). EAX = this.
GUEST_FUNCTION(0x1BFB40, RefString_AppendChar) {
  uint32_t self = c.g_ecx;
  auto ch = static_cast<uint8_t>(c.arg(0));
  uint32_t len = rep_length(ld32(self + RefString::kChars));
  c.call_this(site(1), RefString_Grow, self, len + 1);
  uint32_t chars = ld32(self + RefString::kChars);
  st8(chars + len, ch);
  st8(chars + (len + 1), 0);  // the terminator after the new character
  c.g_eax = self;
  c.ret(4);
}

// cdecl (result, text, s): result = text followed by s, built in a temporary whose reference
// result takes over. EAX = result.
GUEST_FUNCTION(0x1BFB80, RefString_ConcatCStrString) {
  uint32_t result = c.arg(0);
  uint32_t text = c.arg(1);
  uint32_t s = c.arg(2);
  {
    GuestLocal tmp(c, RefString::kSize);
    c.call_this(site(1), RefString_InitFromCStr, tmp.addr(), text);
    c.call_this(site(2), RefString_Append, tmp.addr(), s);
    st32(result + RefString::kChars, ld32(tmp + RefString::kChars));
  }
  c.g_eax = result;
  c.ret(0);
}

// cdecl (result, s, text): result = s followed by text; s keeps its text (the appending copy
// shares s's representation, so the growth copies it first). EAX = result.
GUEST_FUNCTION(0x1BFBD0, RefString_ConcatStringCStr) {
  uint32_t result = c.arg(0);
  uint32_t s = c.arg(1);
  uint32_t text = c.arg(2);
  {
    GuestLocal tmp(c, RefString::kSize);
    uint32_t p = ld32(s + RefString::kChars);
    st32(tmp + RefString::kChars, p);
    add_ref(p);
    c.call_this(site(1), RefString_AppendCStr, tmp.addr(), text);
    st32(result + RefString::kChars, ld32(tmp + RefString::kChars));
  }
  c.g_eax = result;
  c.ret(0);
}

// Upper-cases 'a' to 'z' in a private copy of the text.
GUEST_FUNCTION(0x1BFC20, RefString_MakeUpper) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), RefString_MakeUnique, self);
  uint32_t p = ld32(self + RefString::kChars);
  uint32_t len = rep_length(p);
  for (uint32_t i = 0; i < len; ++i) {
    uint8_t ch = ld8(p + i);
    if (ch >= 'a' && ch <= 'z') st8(p + i, ch - ('a' - 'A'));
  }
  c.ret(0);
}

// result = token number index of this string at the delimiter (low byte). The first delimiter of
// a run is skipped, so a single leading or trailing delimiter makes no empty token; with keepEmpty
// (low byte) each further delimiter of a run makes one empty token, without it a run is one
// separator. An empty token is a zero-length representation; no such token leaves result null.
// EAX = result.
GUEST_FUNCTION(0x1BFC70, RefString_GetToken) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  auto index = static_cast<int32_t>(c.arg(1));
  auto delimiter = static_cast<uint8_t>(c.arg(2));
  bool keep_empty = static_cast<uint8_t>(c.arg(3)) != 0;
  st32(result + RefString::kChars, 0);
  uint32_t p = ld32(self + RefString::kChars);
  uint32_t len = rep_length(p);
  if (len != 0 && index >= 0) {
    uint32_t end = p + len;
    int32_t counter = -1;
    while (p < end) {
      if (ld8(p) == delimiter) {
        if (keep_empty) {
          ++p;
        } else {
          while (p < end && ld8(p) == delimiter) ++p;
          if (p == end) break;
        }
      }
      if (p < end) {
        ++counter;
        uint32_t start = p;
        if (ld8(p) != delimiter) {
          while (p < end && ld8(p) != delimiter) ++p;
        }
        if (counter == index) {
          GuestLocal tmp(c, RefString::kSize);
          c.call_this(site(1), RefString_InitFromCStrN, tmp.addr(), start, p - start);
          c.call_this(site(2), RefString_Assign, result, tmp.addr());
          c.call_this(site(3), RefString_Release, tmp.addr());
          break;
        }
        if (counter > index) break;
      }
    }
  }
  c.g_eax = result;
  c.ret(16);
}

// cdecl (s, format, ...): printf-style formatting into s. The title estimates the length from
// the format, grows s once to the estimate + 1 (taken as 16 bits on the capacity ladder) and
// formats into it, and stops the thread in its endless loop when the text came out longer than
// the estimate, its count taken as a signed 16-bit value. A text longer than the block would by
// then have been written past it: where the formatter could write more than the block holds, it
// writes no more than the block, and a text that does not fit stops the program instead, with
// nothing written past the block.
GUEST_FUNCTION(0x1BFDA0, RefString_Format) {
  uint32_t s = c.arg(0);
  uint32_t format = c.arg(1);
  uint32_t args = c.g_esp + 12;  // the first variadic argument
  int32_t total = format_estimate(format, args);
  uint32_t n = static_cast<uint32_t>(total) + 1;
  uint32_t p = ld32(s + RefString::kChars);
  if (p != 0 && ld16(ref_rep_length(p)) > static_cast<uint16_t>(n)) n = ld16(ref_rep_length(p));
  c.call_this(site(1), RefString_Grow, s, n);
  uint32_t chars = ld32(s + RefString::kChars);
  uint32_t capacity = ld16(ref_rep_capacity(chars));
  uint32_t written;
  if (format_bound(format, args) < capacity) {
    c.icall_cdecl(site(2), guest_addr::Crt_vsprintf, chars, format, args);  // vsprintf
    written = c.g_eax;
    if (written >= capacity) format_fatal("the formatter wrote past the string's block", written);
  } else {
    c.ucall_cdecl(site(3), guest_unplaced::Crt_vsnprintf, chars, capacity, format, args);
    written = c.g_eax;
    if (written >= capacity) {  // -1 for a text longer than the block
      title_precondition_stop("RefString_Format: the text does not fit its string's block",
                              site.entry);
    }
  }
  if (static_cast<int16_t>(static_cast<uint16_t>(written)) > total) {
    title_precondition_stop("RefString_Format: the text came out longer than its estimate", site.entry);
  }
  st16(ref_rep_length(chars), static_cast<uint16_t>(guest_strlen(chars)));
  c.ret(0);
}
