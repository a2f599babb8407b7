// Stand-ins for the C runtime's sprintf and vsprintf linked into the title image: cdecl, the
// formatted text and its terminator written to a guest buffer, EAX = the number of characters
// written (terminator excluded). The formatter works on guest memory and reads the arguments
// from the guest stack, following the console C library's printf rules:
//
//   %[flags][width][.precision][size]conversion
//   flags      '-' left-justify, '+' sign always, ' ' space for the sign, '#' alternate form,
//              '0' pad with zeros (after the sign and prefix; ignored with '-', and for integers
//              when a precision is given)
//   width      digits, or '*' from a 32-bit argument (negative: '-' and its magnitude)
//   precision  '.' then digits (none means 0), or '*' from a 32-bit argument (negative: none)
//   size       'h' (integers as 16 bits), 'l' (32 bits, as without it)
//   d i        signed decimal; u unsigned decimal; x X unsigned hexadecimal ('#': 0x, 0X before
//              a non-zero value); the precision is the least number of digits (0 with the value
//              0 prints no digits)
//   p          the 32-bit value as eight upper-case hexadecimal digits
//   c          one character (low byte of a 32-bit argument)
//   s          a text, at most precision characters; a null pointer prints "(null)"
//   e f g      a double (8 bytes on the stack); precision 6 by default. The digits are the
//              value's first 17 significant decimal digits, rounded half up to the precision
//              and padded with zeros beyond 17; exponents have at least three digits (1.5e+003);
//              %g takes the precision as significant digits (0 as 1), uses the e style when the
//              exponent is below -4 or not below the precision, and drops trailing zeros unless
//              '#'. Infinities and NaNs print as the digits "1#INF", "1#QNAN", "1#SNAN" or
//              (the negative default NaN) "1#IND" would, so %f gives 1.#INF00 and -1.#IND00.
//   n          takes its pointer argument and stores nothing (no count is written through it)
//   %          a '%'
//   any other conversion character is written as it is; a format that ends inside a conversion
//   ends the text there.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

struct PrintfDirective {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  uint32_t width = 0;
  bool has_precision = false;
  uint32_t precision = 0;
  bool half = false;  // 'h'
};

// Output into a guest buffer.
class PrintfOut {
 public:
  // At most `limit` characters reach the buffer; all are counted. A limit of 0 only counts them
  // (a print to a console nobody reads).
  explicit PrintfOut(uint32_t buffer, uint32_t limit = 0xFFFFFFFFu) : buffer_(buffer), limit_(limit) {}
  void put(uint8_t ch) {
    if (count_ < limit_) st8(buffer_ + count_, ch);
    ++count_;
  }
  void put(const std::string& s) {
    for (char ch : s) put(static_cast<uint8_t>(ch));
  }
  void fill(uint8_t ch, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) put(ch);
  }
  // One field: prefix (sign, 0x) and body, padded to the width.
  void field(const PrintfDirective& directive, const std::string& prefix, const std::string& body,
             bool zero_pad) {
    uint64_t len = prefix.size() + body.size();
    uint32_t pad = directive.width > len ? static_cast<uint32_t>(directive.width - len) : 0;
    if (directive.left) {
      put(prefix);
      put(body);
      fill(' ', pad);
    } else if (zero_pad) {
      put(prefix);
      fill('0', pad);
      put(body);
    } else {
      fill(' ', pad);
      put(prefix);
      put(body);
    }
  }
  void terminate() {
    if (count_ < limit_) st8(buffer_ + count_, 0);
  }
  uint32_t count() const { return count_; }

 private:
  uint32_t buffer_;
  uint32_t limit_;
  uint32_t count_ = 0;
};

// Digits of a width or precision; they stop growing at 0x7FFFFFFF.
uint32_t printf_read_number(uint32_t& q) {
  uint32_t v = 0;
  while (ld8(q) >= '0' && ld8(q) <= '9') {
    uint64_t next = static_cast<uint64_t>(v) * 10 + (ld8(q) - '0');
    v = next > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(next);
    ++q;
  }
  return v;
}

// --- integers ----------------------------------------------------------------------------------

void printf_integer(PrintfOut& out, const PrintfDirective& directive, char conv, uint32_t value) {
  bool is_signed = conv == 'd' || conv == 'i';
  bool negative = false;
  uint32_t magnitude = value;
  if (directive.half)
    magnitude = is_signed ? static_cast<uint32_t>(static_cast<int16_t>(value)) : value & 0xFFFF;
  if (is_signed && static_cast<int32_t>(magnitude) < 0) {
    negative = true;
    magnitude = 0u - magnitude;
  }
  std::string digits;
  const char* hex = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  uint32_t base = (conv == 'x' || conv == 'X') ? 16 : 10;
  for (uint32_t v = magnitude; v != 0; v /= base) digits.insert(digits.begin(), hex[v % base]);
  uint32_t min_digits = directive.has_precision ? directive.precision : 1;
  if (digits.size() < min_digits) digits.insert(0, min_digits - digits.size(), '0');
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (is_signed && directive.plus) {
    prefix = "+";
  } else if (is_signed && directive.space) {
    prefix = " ";
  }
  if (directive.alt && base == 16 && magnitude != 0) prefix += conv == 'X' ? "0X" : "0x";
  out.field(directive, prefix, digits,
            directive.zero && !directive.left && !directive.has_precision);
}

// --- floating point ----------------------------------------------------------------------------

constexpr int kPrintfSignificantDigits = 17;

// A value's decimal digits: value = d[0].d[1]d[2]... x 10^exp. Beyond the string the digits are
// zeros.
struct PrintfDecimal {
  std::string digits;
  int exp = 0;
};

// The first 17 significant digits of a finite, non-negative value, correctly rounded.
PrintfDecimal printf_decimal_digits(double x) {
  PrintfDecimal d;
  if (x == 0) {
    d.digits.assign(kPrintfSignificantDigits, '0');
    return d;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific,
                         kPrintfSignificantDigits - 1);
  *r.ptr = 0;
  // d.dddddddddddddddde+XX
  d.digits.push_back(buf[0]);
  d.digits.append(buf + 2, kPrintfSignificantDigits - 1);
  d.exp = std::atoi(buf + 2 + kPrintfSignificantDigits);
  return d;
}

// The first k digits of d, rounded half up on the next digit; a carry out of the first digit
// gives "1" followed by zeros and raises the exponent. k = 0 keeps only a carry ("1" one place
// higher, or nothing); k < 0 gives nothing.
std::string printf_round_digits(const PrintfDecimal& d, int k, int& exp) {
  exp = d.exp;
  auto digit = [&](int i) { return i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0'; };
  if (k < 0) return "";
  if (k == 0) {
    if (digit(0) >= '5') {
      ++exp;
      return "1";
    }
    return "";
  }
  std::string r;
  for (int i = 0; i < k; ++i) r.push_back(digit(i));
  if (digit(k) >= '5') {
    int i = k - 1;
    for (; i >= 0; --i) {
      if (r[i] != '9') {
        ++r[i];
        break;
      }
      r[i] = '0';
    }
    if (i < 0) {
      r.insert(r.begin(), '1');
      r.pop_back();
      ++exp;
    }
  }
  return r;
}

// The digits r (first one at 10^exp) in fixed notation with `decimals` digits after the point.
std::string printf_fixed_text(const std::string& r, int exp, uint32_t decimals, bool point) {
  auto digit_at = [&](int64_t place) {
    int64_t j = exp - place;
    return (j >= 0 && j < static_cast<int64_t>(r.size())) ? r[static_cast<size_t>(j)] : '0';
  };
  std::string s;
  for (int64_t place = exp > 0 ? exp : 0; place >= 0; --place) s.push_back(digit_at(place));
  if (decimals > 0 || point) s.push_back('.');
  for (int64_t place = -1; place >= -static_cast<int64_t>(decimals); --place) {
    s.push_back(digit_at(place));
  }
  return s;
}

std::string printf_exponent_text(const std::string& r, int exp, bool point) {
  std::string s(1, r[0]);
  if (r.size() > 1 || point) s.push_back('.');
  s.append(r, 1, std::string::npos);
  s.push_back('e');
  s.push_back(exp < 0 ? '-' : '+');
  std::string e = std::to_string(exp < 0 ? -exp : exp);
  if (e.size() < 3) e.insert(0, 3 - e.size(), '0');
  return s + e;
}

void printf_float(PrintfOut& out, const PrintfDirective& directive, char conv, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bool negative = (bits >> 63) != 0;
  uint64_t exponent_bits = (bits >> 52) & 0x7FF;
  uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
  PrintfDecimal d;
  if (exponent_bits == 0x7FF) {
    // Infinities and NaNs go through the same digit rules with a text for digits.
    if (mantissa == 0) {
      d.digits = "1#INF";
    } else if ((mantissa >> 51) == 0) {
      d.digits = "1#SNAN";
    } else if (negative && mantissa == (1ull << 51)) {
      d.digits = "1#IND";
    } else {
      d.digits = "1#QNAN";
    }
  } else {
    d = printf_decimal_digits(negative ? -x : x);
  }
  uint32_t precision = directive.has_precision ? directive.precision : 6;
  std::string body;
  int exp = 0;
  if (conv == 'f') {
    int64_t k = static_cast<int64_t>(d.exp) + 1 + precision;
    std::string r = printf_round_digits(d, static_cast<int>(k > 0x7FFFFFFF ? 0x7FFFFFFF : k), exp);
    body = printf_fixed_text(r, exp, precision, directive.alt);
  } else if (conv == 'e') {
    std::string r = printf_round_digits(d, static_cast<int>(precision) + 1, exp);
    if (d.digits[0] == '0') exp = 0;  // zero
    body = printf_exponent_text(r, exp, directive.alt);
  } else {
    int significant = precision == 0 ? 1 : static_cast<int>(precision);
    std::string r = printf_round_digits(d, significant, exp);
    if (d.digits[0] == '0') exp = 0;
    if (exp < -4 || exp >= significant) {
      body = printf_exponent_text(r, exp, directive.alt);
    } else {
      body = printf_fixed_text(r, exp, static_cast<uint32_t>(significant - 1 - exp), directive.alt);
    }
    if (!directive.alt) {
      // Drop trailing zeros of the fraction, and the point when nothing is left behind it.
      size_t e = body.find('e');
      std::string tail = e == std::string::npos ? "" : body.substr(e);
      std::string mant = body.substr(0, e);
      if (mant.find('.') != std::string::npos) {
        while (mant.back() == '0') mant.pop_back();
        if (mant.back() == '.') mant.pop_back();
      }
      body = mant + tail;
    }
  }
  std::string prefix = negative ? "-" : directive.plus ? "+" : directive.space ? " " : "";
  out.field(directive, prefix, body, directive.zero && !directive.left);
}

// --- the formatter -----------------------------------------------------------------------------

uint32_t printf_format(uint32_t buffer, uint32_t format, uint32_t args,
                       uint32_t limit = 0xFFFFFFFFu) {
  PrintfOut out(buffer, limit);
  uint32_t q = format;
  uint32_t cur = args;
  for (;;) {
    uint8_t ch = ld8(q++);
    if (ch == 0) break;
    if (ch != '%') {
      out.put(ch);
      continue;
    }
    PrintfDirective directive;
    for (;; ++q) {
      uint8_t f = ld8(q);
      if (f == '-') {
        directive.left = true;
      } else if (f == '+') {
        directive.plus = true;
      } else if (f == ' ') {
        directive.space = true;
      } else if (f == '#') {
        directive.alt = true;
      } else if (f == '0') {
        directive.zero = true;
      } else {
        break;
      }
    }
    if (ld8(q) == '*') {
      auto w = static_cast<int32_t>(ld32(cur));
      cur += 4;
      ++q;
      if (w < 0) {
        directive.left = true;
        directive.width = 0u - static_cast<uint32_t>(w);
      } else {
        directive.width = static_cast<uint32_t>(w);
      }
    } else {
      directive.width = printf_read_number(q);
    }
    if (ld8(q) == '.') {
      ++q;
      directive.has_precision = true;
      if (ld8(q) == '*') {
        auto p = static_cast<int32_t>(ld32(cur));
        cur += 4;
        ++q;
        directive.has_precision = p >= 0;
        directive.precision = p < 0 ? 0 : static_cast<uint32_t>(p);
      } else {
        directive.precision = printf_read_number(q);
      }
    }
    for (;; ++q) {
      if (ld8(q) == 'h') {
        directive.half = true;
      } else if (ld8(q) != 'l') {
        break;
      }
    }
    uint8_t conv = ld8(q++);
    if (conv == 0) break;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
        printf_integer(out, directive, static_cast<char>(conv), ld32(cur));
        cur += 4;
        break;
      case 'p': {
        PrintfDirective hex = directive;
        hex.has_precision = true;
        hex.precision = 8;
        hex.half = false;
        printf_integer(out, hex, 'X', ld32(cur));
        cur += 4;
        break;
      }
      case 'c':
        out.field(directive, "", std::string(1, static_cast<char>(ld32(cur))),
                  directive.zero && !directive.left);
        cur += 4;
        break;
      case 's': {
        uint32_t text = ld32(cur);
        cur += 4;
        uint32_t limit = directive.has_precision ? directive.precision : 0xFFFFFFFFu;
        std::string s =
            text == 0 ? std::string("(null)").substr(0, limit) : guest_string(text, limit);
        out.field(directive, "", s, directive.zero && !directive.left);
        break;
      }
      case 'e':
      case 'f':
      case 'g':
        printf_float(out, directive, static_cast<char>(conv), ldf64(cur));
        cur += 8;
        break;
      case 'n':
        // The count conversion would store the count through its pointer argument; it takes the
        // argument and stores nothing.
        cur += 4;
        break;
      default:  // '%' and characters that are no conversion
        out.put(conv);
        break;
    }
  }
  out.terminate();
  return out.count();
}

}  // namespace

// vsprintf(buffer, format, argument pointer); EAX = characters written.
GUEST_FUNCTION(0x273F5E, Crt_vsprintf) {
  c.g_eax = printf_format(c.arg(0), c.arg(1), c.arg(2));
  c.ret(0);
}

// _vsnprintf(buffer, count, format, argument pointer): at most count characters reach the buffer,
// the terminator only when there is room for it. EAX = the length, or -1 when the text does not
// fit in count characters.
GUEST_UNPLACED(Crt_vsnprintf) {
  const uint32_t count = c.arg(1);
  const uint32_t n = printf_format(c.arg(0), c.arg(2), c.arg(3), count);
  c.g_eax = n > count ? 0xFFFFFFFFu : n;
  c.ret(0);
}

// sprintf(buffer, format, ...); EAX = characters written.
GUEST_FUNCTION(0x27411D, Crt_sprintf) {
  c.g_eax = printf_format(c.arg(0), c.arg(1), c.g_esp + 12);
  c.ret(0);
}

// printf(format, ...): the title's console output has no reader here, so the text is formatted
// and dropped; EAX = characters that would have been written.
GUEST_FUNCTION(0x27537D, Crt_printf) {
  c.g_eax = printf_format(0, c.arg(0), c.g_esp + 8, 0);
  c.ret(0);
}
