// The typed accessors of the environment switches; see env_switches.h. The only place where the
// programs' own code reads the C runtime's environment.
#include "runtime/core/env_switches.h"

#include <cctype>
#include <cstdlib>

namespace {

int64_t parse_int(EnvRead read, const char* text) {
  switch (read) {
    case EnvRead::kDecimal:
      return std::strtoll(text, nullptr, 10);
    case EnvRead::kAuto:
      return std::strtoll(text, nullptr, 0);
    case EnvRead::kAutoU32: {
      const char* end = nullptr;
      return env_parse_u32(text, &end);
    }
    default:
      return 0;
  }
}

}  // namespace

bool env_set(EnvSwitch s) { return std::getenv(env_name(s)) != nullptr; }

const char* env_text(EnvSwitch s) {
  const EnvSwitchInfo& info = env_info(s);
  const char* v = std::getenv(info.name);
  if (v == nullptr) return info.unset;
  if (v[0] == '\0') return info.empty != nullptr ? info.empty : info.unset;
  return v;
}

bool env_flag(EnvSwitch s) {
  const EnvSwitchInfo& info = env_info(s);
  if (info.read == EnvRead::kPresent) return env_set(s);
  const char* v = env_text(s);
  if (v == nullptr) return false;
  switch (info.read) {
    case EnvRead::kNotZeroStart:
      return v[0] != '\0' && v[0] != '0';
    case EnvRead::kNotZero:
      return v[0] != '\0' && !(v[0] == '0' && v[1] == '\0');
    case EnvRead::kOneStart:
      return v[0] == '1';
    case EnvRead::kDecimal:
    case EnvRead::kAuto:
    case EnvRead::kAutoU32:
      return v[0] != '\0' && parse_int(info.read, v) != 0;
    case EnvRead::kReal:
      return v[0] != '\0' && std::strtod(v, nullptr) != 0;
    default:  // kNonEmpty, kText
      return v[0] != '\0';
  }
}

int64_t env_int(EnvSwitch s) {
  const EnvSwitchInfo& info = env_info(s);
  const char* v = env_text(s);
  if (v == nullptr) return 0;
  int64_t n = parse_int(info.read, v);
  if (n < info.range.low || n > info.range.high) {
    if (info.range.outside == EnvOutside::kClamp) {
      n = n < info.range.low ? info.range.low : info.range.high;
    } else {
      n = info.unset != nullptr ? parse_int(info.read, info.unset) : 0;
    }
  }
  return n;
}

double env_real(EnvSwitch s) {
  const EnvSwitchInfo& info = env_info(s);
  const char* v = env_text(s);
  if (v == nullptr) return 0;
  double n = info.read == EnvRead::kReal ? std::strtod(v, nullptr)
                                         : static_cast<double>(parse_int(info.read, v));
  // "nan" lies in no range and has no side to be clamped to: it reads as the default.
  const bool not_a_number = n != n;
  if (not_a_number || n < static_cast<double>(info.range.low) ||
      n > static_cast<double>(info.range.high)) {
    if (!not_a_number && info.range.outside == EnvOutside::kClamp) {
      n = n < static_cast<double>(info.range.low) ? static_cast<double>(info.range.low)
                                                  : static_cast<double>(info.range.high);
    } else {
      n = info.unset != nullptr ? std::strtod(info.unset, nullptr) : 0;
    }
  }
  return n;
}

uint32_t env_parse_u32(const char* text, const char** end) {
  // Written out rather than left to strtoul: unsigned long is 64 bits on some hosts, and C
  // libraries disagree on where "0x" without hex digits ends.
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) {
    *end = text;
    return 0;
  }
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(p[2]))) {
    base = 16;
    p += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  uint64_t v = 0;
  bool overflow = false;
  for (;; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      digit = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      break;
    }
    if (digit >= base) break;
    v = v * base + digit;
    if (v > 0xFFFFFFFFull) {
      overflow = true;
      v = 0xFFFFFFFFull;  // keeps the product small; the digits are still consumed
    }
  }
  *end = p;
  if (overflow) return 0xFFFFFFFFu;  // out of range: the largest value, whatever the sign
  const uint32_t r = static_cast<uint32_t>(v);
  return negative ? 0u - r : r;
}
