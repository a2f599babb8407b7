// The engine's formatter of 16-bit text: printf-style conversions written into a caller buffer
// of 16-bit units, without a terminator (WideFormat_Output) or with one (the two entry points
// game code calls). Characters and padding go out through WideText_Fill and WideText_Copy.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/core/guest.h"
#include "title/engine/data_packages/wide_string.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// Conversion flags.
namespace WideFormatFlag {
constexpr uint32_t kSign = 0x01;
constexpr uint32_t kSpace = 0x02;
constexpr uint32_t kLeft = 0x04;
constexpr uint32_t kZeroPad = 0x08;
constexpr uint32_t kLong = 0x10;
constexpr uint32_t kShort = 0x20;
constexpr uint32_t kSigned = 0x40;
constexpr uint32_t kAlternate = 0x80;
constexpr uint32_t kNegative = 0x100;
constexpr uint32_t kWide64 = 0x8000;
}  // namespace WideFormatFlag

// The grammar's states and the classes of format characters, as the runtime library's
// formatted output has them.
enum class WideFormatState { kNormal, kPercent, kFlag, kWidth, kDot, kPrecision, kSize, kType };
enum class WideFormatClass { kOther, kPercent, kDot, kStar, kZero, kDigit, kFlag, kSize, kType };

constexpr int kWideFormatClassCount = 9;
constexpr int kWideFormatStateCount = 8;

// next state = table[state][class]
constexpr WideFormatState kWideFormatNext[kWideFormatStateCount][kWideFormatClassCount] = {
    // other, %, ., *, 0, 1-9, flag, size, type
    {WideFormatState::kNormal, WideFormatState::kPercent, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal},  // normal
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kDot,
     WideFormatState::kWidth, WideFormatState::kFlag, WideFormatState::kWidth,
     WideFormatState::kFlag, WideFormatState::kSize, WideFormatState::kType},  // percent
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kDot,
     WideFormatState::kWidth, WideFormatState::kFlag, WideFormatState::kWidth,
     WideFormatState::kFlag, WideFormatState::kSize, WideFormatState::kType},  // flag
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kDot,
     WideFormatState::kNormal, WideFormatState::kWidth, WideFormatState::kWidth,
     WideFormatState::kNormal, WideFormatState::kSize, WideFormatState::kType},  // width
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kPrecision, WideFormatState::kPrecision, WideFormatState::kPrecision,
     WideFormatState::kNormal, WideFormatState::kSize, WideFormatState::kType},  // dot
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kPrecision, WideFormatState::kPrecision,
     WideFormatState::kNormal, WideFormatState::kSize, WideFormatState::kType},  // precision
    {WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kSize, WideFormatState::kType},  // size
    {WideFormatState::kNormal, WideFormatState::kPercent, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal,
     WideFormatState::kNormal, WideFormatState::kNormal, WideFormatState::kNormal},  // type
};

// The conversion letter that takes the next format character and acts as 'c' or 's' on it:
// 'w', the wide-text prefix ("%wc", "%ws"); the text here is wide already.
constexpr uint16_t kWideFormatWidePrefix = 'w';
// A conversion letter skipped in favour of the next format character.
constexpr uint16_t kWideFormatSkipped = 't';

WideFormatClass wide_format_class(uint16_t ch) {
  switch (ch) {
    case '%':
      return WideFormatClass::kPercent;
    case '.':
      return WideFormatClass::kDot;
    case '*':
      return WideFormatClass::kStar;
    case '0':
      return WideFormatClass::kZero;
    case ' ':
    case '+':
    case '-':
    case '#':
      return WideFormatClass::kFlag;
    case 'h':
    case 'l':
    case 'I':
      return WideFormatClass::kSize;
    case 'c':
    case 's':
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'p':
    case 'n':
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 't':
    case 'w':
      return WideFormatClass::kType;
    default:
      return ch >= '1' && ch <= '9' ? WideFormatClass::kDigit : WideFormatClass::kOther;
  }
}

// Precision of the number conversions is held to this many digits (the longest text a
// conversion builds), so that a huge precision cannot run away.
constexpr int32_t kWideFormatMaxPrecision = 512;
// The default precision of the floating-point conversions.
constexpr int32_t kWideFormatFloatPrecision = 6;

// One call's output: the buffer and the characters written so far.
struct WideFormatOut {
  GuestContext& c;
  GuestSite site;
  uint32_t buffer;
  uint32_t pos = 0;

  void fill(uint16_t ch, int32_t count) {
    if (count <= 0) return;
    c.icall_cdecl(site(1), guest_addr::WideText_Fill, buffer, static_cast<uint32_t>(ch),
                  static_cast<uint32_t>(count), pos);  // WideFormat_PutRepeated
    pos = c.g_eax;
  }
  void copy(uint32_t text, uint32_t count) {
    if (count == 0) return;
    c.icall_cdecl(site(2), guest_addr::WideText_Copy, buffer, text, count,
                  pos);  // WideFormat_PutText
    pos = c.g_eax;
  }
  // Host-built text, through a copy on the guest stack.
  void copy_host(const std::u16string& text) {
    if (text.empty()) return;
    GuestLocal local(c, static_cast<uint32_t>(text.size()) * WideString::kUnit, 4);
    for (uint32_t i = 0; i < text.size(); ++i) st16(local + WideString::kUnit * i, text[i]);
    copy(local.addr(), static_cast<uint32_t>(text.size()));
  }
};

// A conversion's padding rule: spaces before, or zeros after the prefix, to the width; spaces
// after the text when left-justified.
void wide_format_emit(WideFormatOut& out, uint32_t flags, int32_t width,
                      const std::u16string& prefix, uint32_t text, uint32_t text_len,
                      const std::u16string* host_text) {
  int64_t pad = static_cast<int64_t>(width) - static_cast<int64_t>(prefix.size()) - text_len;
  auto padding = static_cast<int32_t>(std::max<int64_t>(pad, 0));
  bool left = (flags & WideFormatFlag::kLeft) != 0;
  bool zeros = (flags & WideFormatFlag::kZeroPad) != 0;
  if (!left && !zeros) out.fill(' ', padding);
  out.copy_host(prefix);
  if (zeros && !left) out.fill('0', padding);
  if (host_text != nullptr) {
    out.copy_host(*host_text);
  } else {
    out.copy(text, text_len);
  }
  if (left) out.fill(' ', padding);
}

std::u16string wide_format_widen(const char* begin, const char* end, bool upper) {
  std::u16string out;
  for (const char* p = begin; p != end; ++p) {
    char ch = *p;
    if (upper && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    out.push_back(static_cast<uint16_t>(static_cast<uint8_t>(ch)));
  }
  return out;
}

// The digits of an integer conversion, with its prefix.
void wide_format_integer(uint64_t value, uint32_t radix, bool upper, uint32_t& flags,
                         int32_t precision, std::u16string& prefix, std::u16string& text) {
  bool is_signed = (flags & WideFormatFlag::kSigned) != 0;
  uint64_t magnitude = value;
  if (is_signed && static_cast<int64_t>(value) < 0) {
    flags |= WideFormatFlag::kNegative;
    magnitude = 0 - value;
  }
  if (precision < 0) {
    precision = 1;
  } else {
    flags &= ~WideFormatFlag::kZeroPad;
    precision = std::min(precision, kWideFormatMaxPrecision);
  }
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string reversed;
  for (uint64_t m = magnitude; precision-- > 0 || m != 0; m /= radix) {
    reversed.push_back(static_cast<uint16_t>(digits[m % radix]));
  }
  text.assign(reversed.rbegin(), reversed.rend());
  if ((flags & WideFormatFlag::kAlternate) != 0) {
    if (radix == 8 && (text.empty() || text[0] != '0')) text.insert(text.begin(), u'0');
    if (radix == 16 && value != 0) prefix = upper ? u"0X" : u"0x";
  }
  if (is_signed) {
    if ((flags & WideFormatFlag::kNegative) != 0) {
      prefix = u"-";
    } else if ((flags & WideFormatFlag::kSign) != 0) {
      prefix = u"+";
    } else if ((flags & WideFormatFlag::kSpace) != 0) {
      prefix = u" ";
    }
  }
}

// The text of a floating-point conversion: the standard digits of the value.
void wide_format_float(double value, uint16_t conversion, uint32_t flags, int32_t precision,
                       std::u16string& prefix, std::u16string& text) {
  if (precision < 0) precision = kWideFormatFloatPrecision;
  if (precision == 0 && (conversion == 'g' || conversion == 'G')) precision = 1;
  precision = std::min(precision, kWideFormatMaxPrecision);
  std::chars_format format = conversion == 'f' ? std::chars_format::fixed
                             : conversion == 'e' || conversion == 'E'
                                 ? std::chars_format::scientific
                                 : std::chars_format::general;
  bool negative = std::signbit(value);
  char buffer[1024];
  auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), negative ? -value : value, format, precision);
  bool upper = conversion == 'E' || conversion == 'G';
  text = wide_format_widen(buffer, result.ec == std::errc() ? result.ptr : buffer, upper);
  if (negative) {
    prefix = u"-";
  } else if ((flags & WideFormatFlag::kSign) != 0) {
    prefix = u"+";
  } else if ((flags & WideFormatFlag::kSpace) != 0) {
    prefix = u" ";
  }
}

}  // namespace

// (buffer, format, argument pointer): EAX = the 16-bit characters written; no terminator.
GUEST_FUNCTION(0x1CB250, WideFormat_Output) {
  WideFormatOut out{c, site, c.arg(0)};
  uint32_t p = c.arg(1);
  uint32_t args = c.arg(2);
  auto next_word = [&args]() {
    uint32_t v = ld32(args);
    args += 4;
    return v;
  };

  WideFormatState state = WideFormatState::kNormal;
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t precision = -1;
  for (uint16_t ch; (ch = ld16(p)) != 0; p += WideString::kUnit) {
    state = kWideFormatNext[static_cast<int>(state)][static_cast<int>(wide_format_class(ch))];
    switch (state) {
      case WideFormatState::kNormal:
        out.fill(ch, 1);
        break;
      case WideFormatState::kPercent:
        flags = 0;
        width = 0;
        precision = -1;
        break;
      case WideFormatState::kFlag:
        flags |= ch == '-'   ? WideFormatFlag::kLeft
                 : ch == '+' ? WideFormatFlag::kSign
                 : ch == ' ' ? WideFormatFlag::kSpace
                 : ch == '#' ? WideFormatFlag::kAlternate
                             : WideFormatFlag::kZeroPad;
        break;
      case WideFormatState::kWidth:
        if (ch == '*') {
          width = static_cast<int32_t>(next_word());
          if (width < 0) {
            flags |= WideFormatFlag::kLeft;
            width = static_cast<int32_t>(0u - static_cast<uint32_t>(width));
          }
        } else {
          width = static_cast<int32_t>(static_cast<uint32_t>(width) * 10u + (ch - '0'));
        }
        break;
      case WideFormatState::kDot:
        precision = 0;
        break;
      case WideFormatState::kPrecision:
        if (ch == '*') {
          precision = static_cast<int32_t>(next_word());
          if (precision < 0) precision = -1;
        } else {
          precision = static_cast<int32_t>(static_cast<uint32_t>(precision) * 10u + (ch - '0'));
        }
        break;
      case WideFormatState::kSize:
        if (ch == 'h') {
          flags |= WideFormatFlag::kShort;
        } else if (ch == 'l') {
          flags |= WideFormatFlag::kLong;
        } else if (ld16(p + WideString::kUnit) == '6' && ld16(p + 2 * WideString::kUnit) == '4') {
          flags |= WideFormatFlag::kWide64;
          p += 2 * WideString::kUnit;
        } else {
          // 'I' without "64": the conversion ends and the 'I' is plain text.
          state = WideFormatState::kNormal;
          out.fill(ch, 1);
        }
        break;
      case WideFormatState::kType: {
        // 't' hands over to the next format character; the end of the format ends it all.
        while (ch == kWideFormatSkipped) {
          p += WideString::kUnit;
          ch = ld16(p);
        }
        if (ch == 0) break;
        if (ch == kWideFormatWidePrefix) {
          p += WideString::kUnit;
          ch = ld16(p);
          if (ch == 0) break;
          if (ch != 'c' && ch != 's') break;  // no output for this conversion
        }
        std::u16string prefix, text;
        switch (ch) {
          case 'c': {
            text.push_back(static_cast<uint16_t>(next_word()));
            wide_format_emit(out, flags, width, prefix, 0, 1, &text);
            break;
          }
          case 's': {
            uint32_t s = next_word();
            if (s == 0) s = ld32(guest_data::WideFormat_NullText);
            uint32_t n = 0;
            if (s != 0) {
              while ((precision < 0 || n < static_cast<uint32_t>(precision)) &&
                     ld16(s + WideString::kUnit * n) != 0) {
                ++n;
              }
            }
            wide_format_emit(out, flags, width, prefix, s, n, nullptr);
            break;
          }
          case 'n': {
            uint32_t target = next_word();
            // A null target is not written through.
            if (target != 0) {
              if ((flags & WideFormatFlag::kShort) != 0) {
                st16(target, static_cast<uint16_t>(out.pos));
              } else {
                st32(target, out.pos);
              }
            }
            break;
          }
          case 'e':
          case 'E':
          case 'f':
          case 'g':
          case 'G': {
            double value = ldf64(args);
            args += 8;
            flags |= WideFormatFlag::kSigned;
            wide_format_float(value, ch, flags, precision, prefix, text);
            wide_format_emit(out, flags, width, prefix, 0, static_cast<uint32_t>(text.size()),
                             &text);
            break;
          }
          case 'd':
          case 'i':
          case 'u':
          case 'o':
          case 'x':
          case 'X':
          case 'p': {
            uint32_t radix = ch == 'o' ? 8 : (ch == 'd' || ch == 'i' || ch == 'u') ? 10 : 16;
            bool upper = ch == 'X' || ch == 'p';
            if (ch == 'd' || ch == 'i') flags |= WideFormatFlag::kSigned;
            if (ch == 'p') precision = 8;
            uint64_t value;
            bool is_signed = (flags & WideFormatFlag::kSigned) != 0;
            if ((flags & WideFormatFlag::kWide64) != 0) {
              uint64_t lo = next_word();
              value = lo | (static_cast<uint64_t>(next_word()) << 32);
            } else if ((flags & WideFormatFlag::kShort) != 0) {
              auto v = static_cast<uint16_t>(next_word());
              value = is_signed
                          ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(v)))
                          : v;
            } else {
              uint32_t v = next_word();
              value = is_signed
                          ? static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v)))
                          : v;
            }
            wide_format_integer(value, radix, upper, flags, precision, prefix, text);
            wide_format_emit(out, flags, width, prefix, 0, static_cast<uint32_t>(text.size()),
                             &text);
            break;
          }
          default:
            break;  // no conversion: nothing is written
        }
        break;
      }
    }
    if (ch == 0) break;  // the format ended inside a conversion
  }
  c.g_eax = out.pos;
  c.ret(0);
}

// (buffer, format, values...): the formatted text and its terminator; EAX = its length.
GUEST_FUNCTION(0x1CB9F0, WideFormat_Sprintf) {
  uint32_t buffer = c.arg(0);
  c.call_cdecl(site(1), WideFormat_Output, buffer, c.arg(1), c.arg_addr(2));
  st16(buffer + WideString::kUnit * c.g_eax, 0);
  c.ret(0);
}

// (buffer, format, argument pointer): as WideFormat_Sprintf over an argument list.
GUEST_FUNCTION(0x1CBA10, WideFormat_VSprintf) {
  uint32_t buffer = c.arg(0);
  c.call_cdecl(site(1), WideFormat_Output, buffer, c.arg(1), c.arg(2));
  st16(buffer + WideString::kUnit * c.g_eax, 0);
  c.ret(0);
}
