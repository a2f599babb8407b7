// The sprintf family of the runtime library: a formatter of its own that walks the title's
// format and reads each argument from guest memory, handing one conversion at a time to the
// host's snprintf.
#include "runtime/kernel/rtl_format.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kSprintfSize = 65536;  // the buffer size assumed for the unbounded exports
constexpr size_t kWorkSize = 512;         // one conversion yields at most 511 characters
constexpr int kMaxFlags = 7;
// Widths and precisions above this count as this. A conversion shows at most 511 characters, so
// larger ones only change how long the host pads or how many digits it works out before the cut:
// bounded, the host's work stays small (a precision of tens of millions would otherwise be one
// allocation that size, a width near 2^31 seconds of padding and then a failed conversion).
constexpr int kMaxField = 4096;

// Reads the guest's variadic arguments in order. Arguments lie as the guest pushed them: 4-byte
// words, a 64-bit value taking the next two words wherever the previous argument ended.
struct GuestArgs {
  uint32_t pos;
  uint32_t next32() {
    uint32_t v = ld32(pos);
    pos += 4;
    return v;
  }
  uint64_t next64() {
    uint64_t lo = ld32(pos);
    uint64_t hi = ld32(pos + 4);
    pos += 8;
    return lo | (hi << 32);
  }
  double next_double() {
    uint64_t bits = next64();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
};

bool is_flag(char ch) { return ch == '-' || ch == '+' || ch == ' ' || ch == '0' || ch == '#'; }

// Decimal digits at *p, saturating instead of overflowing.
int read_decimal(const char*& p) {
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > INT_MAX) v = INT_MAX;
    ++p;
  }
  return static_cast<int>(v);
}

enum class Length { kNone, kHH, kH, kL, kLL };

// Formats one conversion into work; the number of characters there (at most kWorkSize - 1).
template <class T>
size_t format_one(char (&work)[kWorkSize], const char* host_format, T value) {
  int n = std::snprintf(work, kWorkSize, host_format, value);
  if (n < 0) return 0;
  return static_cast<size_t>(n) < kWorkSize ? static_cast<size_t>(n) : kWorkSize - 1;
}

}  // namespace

uint64_t guest_printf_format(char* dst, uint64_t size, const char* format, uint32_t args) {
  if (dst == nullptr || size == 0) return 0;
  GuestArgs ga{args};
  uint64_t i = 0;
  const char* p = format;
  char work[kWorkSize];
  auto put = [&](const char* s, size_t n) {
    for (size_t k = 0; k < n && i + 1 < size; ++k) dst[i++] = s[k];
  };

  while (p != nullptr && i + 1 < size && *p != '\0') {
    if (*p != '%') {
      dst[i++] = *p++;
      continue;
    }
    ++p;  // past '%'
    if (*p == '%') {
      dst[i++] = '%';
      ++p;
      continue;
    }
    // Flags.
    char flags[kMaxFlags + 2];
    int nflags = 0;
    while (nflags < kMaxFlags && is_flag(*p)) flags[nflags++] = *p++;
    // Width.
    bool has_width = false;
    int width = 0;
    if (*p == '*') {
      ++p;
      int32_t w = static_cast<int32_t>(ga.next32());
      if (w < 0) {
        flags[nflags++] = '-';
        width = w == INT32_MIN ? INT_MAX : -w;
      } else {
        width = w;
      }
      has_width = true;
    } else if (*p >= '0' && *p <= '9') {
      width = read_decimal(p);
      has_width = true;
    }
    // Precision.
    bool has_precision = false;
    int precision = 0;
    if (*p == '.') {
      ++p;
      has_precision = true;
      if (*p == '*') {
        ++p;
        int32_t v = static_cast<int32_t>(ga.next32());
        precision = v < 0 ? 0 : v;
      } else {
        precision = read_decimal(p);
      }
    }
    if (width > kMaxField) width = kMaxField;
    if (precision > kMaxField) precision = kMaxField;
    // Length.
    Length length = Length::kNone;
    if (p[0] == 'h' && p[1] == 'h') {
      length = Length::kHH;
      p += 2;
    } else if (p[0] == 'h') {
      length = Length::kH;
      p += 1;
    } else if (p[0] == 'l' && p[1] == 'l') {
      length = Length::kLL;
      p += 2;
    } else if (p[0] == 'l') {
      length = Length::kL;
      p += 1;
    } else if (p[0] == 'q') {
      length = Length::kLL;
      p += 1;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      length = Length::kLL;
      p += 3;
    }
    char conv = *p;
    if (conv == '\0') break;  // the format ended inside a conversion
    ++p;

    // The host conversion: flags, width, precision, the length (integer conversions only:
    // the host value passed for the others has a fixed type), the conversion.
    char host[64];
    size_t h = 0;
    auto host_directive = [&](bool with_length, char letter) {
      h = 0;
      host[h++] = '%';
      for (int k = 0; k < nflags; ++k) host[h++] = flags[k];
      if (has_width)
        h += static_cast<size_t>(std::snprintf(host + h, sizeof host - h, "%d", width));
      if (has_precision) {
        h += static_cast<size_t>(std::snprintf(host + h, sizeof host - h, ".%d", precision));
      }
      if (with_length) {
        switch (length) {
          case Length::kHH:
            host[h++] = 'h';
            host[h++] = 'h';
            break;
          case Length::kH:
            host[h++] = 'h';
            break;
          case Length::kLL:
            host[h++] = 'l';
            host[h++] = 'l';
            break;
          case Length::kL:
          case Length::kNone:
            break;
        }
      }
      host[h++] = letter;
      host[h] = '\0';
    };
    const bool wide = length == Length::kLL;

    size_t n = 0;
    switch (conv) {
      case 'd':
      case 'i':
        host_directive(true, 'd');
        n = wide ? format_one(work, host, static_cast<long long>(ga.next64()))
                 : format_one(work, host, static_cast<int>(static_cast<int32_t>(ga.next32())));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        host_directive(true, conv);
        n = wide ? format_one(work, host, static_cast<unsigned long long>(ga.next64()))
                 : format_one(work, host, static_cast<unsigned>(ga.next32()));
        break;
      case 'c':
        host_directive(false, 'c');
        n = format_one(work, host, static_cast<int>(ga.next32()));
        break;
      case 's': {
        host_directive(false, 's');
        uint32_t a = ga.next32();
        const char* text = a != 0 ? reinterpret_cast<const char*>(guest_base + a) : "(null)";
        n = format_one(work, host, text);
        break;
      }
      case 'p': {
        bool alt = std::memchr(flags, '#', static_cast<size_t>(nflags)) != nullptr;
        n = format_one(work, alt ? "%#08x" : "%08x", static_cast<unsigned>(ga.next32()));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        host_directive(false, conv);
        n = format_one(work, host, ga.next_double());
        break;
      case 'n': {
        // The count is stored with the width the length asks for: %hn 16 bits, %hhn 8 bits.
        uint32_t a = ga.next32();
        if (a == 0) break;
        if (length == Length::kHH) {
          st8(a, static_cast<uint8_t>(i));
        } else if (length == Length::kH) {
          st16(a, static_cast<uint16_t>(i));
        } else {
          st32(a, static_cast<uint32_t>(i));
        }
        break;
      }
      default:
        work[0] = '%';
        work[1] = conv;
        n = 2;
        break;
    }
    put(work, n);
  }

  if (i + 1 < size) {
    dst[i] = '\0';
  } else {
    dst[size - 1] = '\0';
  }
  return i;
}

// --- bridges -----------------------------------------------------------------------------------

namespace {

char* host_text(uint32_t a) { return reinterpret_cast<char*>(kernel_host_ptr(a)); }

// The output stops at the end of the guest space: a host pointer plus the guest's size would
// otherwise run on into host memory.
uint32_t format_result(uint32_t buffer, uint64_t size, uint32_t format, uint32_t args) {
  if (buffer == 0 || format == 0) return 0;
  if (!kernel_range_fits(buffer, size)) size = 0x100000000ull - buffer;
  return static_cast<uint32_t>(guest_printf_format(host_text(buffer), size, host_text(format), args));
}

}  // namespace

// RtlSnprintf (buffer, size, format, ...): the variadic arguments follow at stack offset 12.
void bridge_RtlSnprintf() {
  GuestContext& c = guest_ctx();
  c.g_eax =
      format_result(kernel_arg(c, 0), kernel_arg(c, 1), kernel_arg(c, 2), c.g_esp + 12);
}

// RtlSprintf (buffer, format, ...): the variadic arguments follow at stack offset 8.
void bridge_RtlSprintf() {
  GuestContext& c = guest_ctx();
  c.g_eax = format_result(kernel_arg(c, 0), kSprintfSize, kernel_arg(c, 1), c.g_esp + 8);
}

// RtlVsnprintf (buffer, size, format, argument list address).
void bridge_RtlVsnprintf() {
  GuestContext& c = guest_ctx();
  uint32_t list = kernel_arg(c, 3);
  c.g_eax = list == 0 ? 0
                      : format_result(kernel_arg(c, 0), kernel_arg(c, 1),
                                      kernel_arg(c, 2), list);
}

// RtlVsprintf (buffer, format, argument list address).
void bridge_RtlVsprintf() {
  GuestContext& c = guest_ctx();
  uint32_t list = kernel_arg(c, 2);
  c.g_eax = list == 0
                ? 0
                : format_result(kernel_arg(c, 0), kSprintfSize, kernel_arg(c, 1), list);
}

std::span<const KernelBridgeEntry> kernel_bridges_rtl_format() {
  static constexpr KernelBridgeEntry kTable[] = {
      {12, &bridge_ExAcquireReadWriteLockExclusive},
      {13, &bridge_ExAcquireReadWriteLockShared},
      {18, &bridge_ExInitializeReadWriteLock},
      {19, &bridge_ExInterlockedAddLargeInteger},
      {20, &bridge_ExInterlockedAddLargeStatistic},
      {21, &bridge_ExInterlockedCompareExchange64},
      {26, &bridge_ExRaiseException},
      {27, &bridge_ExRaiseStatus},
      {28, &bridge_ExReleaseReadWriteLock},
      {32, &bridge_ExfInterlockedInsertHeadList},
      {33, &bridge_ExfInterlockedInsertTailList},
      {34, &bridge_ExfInterlockedRemoveHeadList},
      {51, &bridge_InterlockedCompareExchange},
      {52, &bridge_InterlockedDecrement},
      {53, &bridge_InterlockedIncrement},
      {54, &bridge_InterlockedExchange},
      {55, &bridge_InterlockedExchangeAdd},
      {56, &bridge_InterlockedFlushSList},
      {57, &bridge_InterlockedPopEntrySList},
      {58, &bridge_InterlockedPushEntrySList},
      {302, &bridge_RtlRaiseException},
      {303, &bridge_RtlRaiseStatus},
      {312, &bridge_RtlUnwind},
      {361, &bridge_RtlSnprintf},
      {362, &bridge_RtlSprintf},
      {363, &bridge_RtlVsnprintf},
      {364, &bridge_RtlVsprintf},
  };
  return kTable;
}
