// Formatting into a WideString: the format engine writes without a bound, so the format is first
// scanned for an upper bound of the output, the string grown to hold it, and the real length
// stored after formatting.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/wide_string.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// The units of a format text.
constexpr uint16_t kPercent = '%';
constexpr uint16_t kHash = '#';
constexpr uint16_t kStar = '*';
constexpr uint16_t kDot = '.';
constexpr uint16_t kZero = '0';
constexpr uint16_t kNine = '9';
// Flags other than '#' and '*': bits of the units up to '0' (' ', '+', '-', '0').
constexpr uint64_t kPlainFlags = (1ull << ' ') | (1ull << '+') | (1ull << '-') | (1ull << '0');
// The unit ranges the title's case tables classify.
constexpr uint16_t kModifierFirst = 'F', kModifierLast = 'l';
constexpr uint16_t kTextFirst = 'C', kTextLast = 's';
constexpr uint16_t kNumberFirst = 'G', kNumberLast = 'x';
// Room for a 4-byte and an 8-byte number, and for a single character.
constexpr int32_t kNumberRoom = 32;
constexpr int32_t kWideNumberRoom = 128;
constexpr int32_t kCharRoom = 2;
constexpr uint32_t kHashRoom = 2;

uint32_t case_target(uint32_t case_index, uint32_t jump_table, uint16_t first, uint16_t unit) {
  return ld32(jump_table + 4 * ld8(case_index + (unit - first)));
}

// Decimal digits at *p into a number; *p steps past them.
int32_t parse_digits(uint32_t* p) {
  int32_t n = 0;
  for (uint16_t u; (u = ld16(*p)) >= kZero && u <= kNine; *p += WideString::kUnit) {
    n = n * 10 + (u - kZero);
  }
  return n;
}

}  // namespace

// (string, format, values...): formats into the string; AX = the units written.
GUEST_FUNCTION(0x1CAAC0, WideString_Format) {
  uint32_t self = c.arg(0);
  uint32_t format = c.arg(1);
  uint32_t first_value = c.g_esp + 12;  // the slot of the first value
  uint32_t argp = first_value;
  uint32_t total = 0;
  uint32_t p = format;
    for (uint16_t u; (u = ld16(p)) != 0; p += WideString::kUnit) {
    if (u != kPercent) {
      ++total;
      continue;
    }
    p += WideString::kUnit;
    u = ld16(p);
    if (u == kPercent) {
      ++total;
      continue;
    }
    int32_t width = 0, precision = 0, item = 0;
    for (;; p += WideString::kUnit, u = ld16(p)) {
      if (u == kHash) {
        total += kHashRoom;
      } else if (u == kStar) {
        width = lds32(argp);
        argp += 4;
      } else if (!(u <= kZero && ((kPlainFlags >> u) & 1) != 0)) {
        break;
      }
    }
    if (width == 0) width = parse_digits(&p);
    if (ld16(p) == kDot) {
      p += WideString::kUnit;
      if (ld16(p) == kStar) {
        precision = lds32(argp);
        argp += 4;
        p += WideString::kUnit;
      } else {
        precision = parse_digits(&p);
      }
    }
    u = ld16(p);
    if (u >= kModifierFirst && u <= kModifierLast) {
      uint32_t target = case_target(guest_data::WideString_Format_CaseIndex,
                                    guest_data::WideString_Format_JumpTable, kModifierFirst, u);
      if (target == guest_addr::WideString_Format_Entry1CAC51) {
        p += WideString::kUnit;
      } else if (target != guest_addr::WideString_Format_Entry1CAC54) {
        c.ijump(target);
        return;
      }
      u = ld16(p);
    }
    // A format that ends inside a conversion: the scan stops at its terminator.
    if (u == 0) break;
    bool numeric = true;
    if (u >= kTextFirst && u <= kTextLast) {
      uint32_t target = case_target(guest_data::WideString_Format_CaseIndex1CAE54,
                                    guest_data::WideString_Format_JumpTable1CAE48, kTextFirst, u);
      if (target == guest_addr::WideString_Format_Entry1CAC71) {
        item = kCharRoom;
        argp += 4;
        numeric = false;
      } else if (target == guest_addr::WideString_Format_Entry1CAC7E) {
        c.icall_cdecl(site(1), guest_addr::WideStrLen, ld32(argp));
        item = static_cast<int32_t>(c.g_eax);
        if (item < 1) item = 1;
        argp += 4;
        numeric = false;
      } else if (target != guest_addr::WideString_Format_Entry1CACED) {
        c.ijump(target);
        return;
      }
      if (!numeric) {
        if (item < width) item = width;
        if (precision != 0 && item > precision) item = precision;
        total += static_cast<uint32_t>(item);
        continue;
      }
    }
    if (u >= kNumberFirst && u <= kNumberLast) {
      uint32_t target = case_target(guest_data::WideString_Format_CaseIndex1CAE9C,
                                    guest_data::WideString_Format_JumpTable1CAE88, kNumberFirst, u);
      if (target == guest_addr::WideString_Format_Entry1CAD0A ||
          target == guest_addr::WideString_Format_Entry1CAD6A) {
        item = width + precision;
        if (item < kNumberRoom) item = kNumberRoom;
        argp += 4;
      } else if (target == guest_addr::WideString_Format_Entry1CAD39) {
        item = width + precision;
        if (item < kWideNumberRoom) item = kWideNumberRoom;
        argp += 8;
      } else if (target == guest_addr::WideString_Format_Entry1CAD97) {
        item = 0;
        argp += 4;
      } else if (target == guest_addr::WideString_Format_Entry1CAD9A) {
        item = 0;
      } else {
        c.ijump(target);
        return;
      }
      total += static_cast<uint32_t>(item);
    }
  }

  uint16_t need = static_cast<uint16_t>(total + 1);
  uint32_t data = ld32(self + WideString::kData);
  if (data != 0) {
    uint16_t stored = ld16(data - WideString::kHeader + WideString::kLength);
    if (stored > need) need = stored;
  }
  c.icall_this(site(2), guest_addr::WideString_Grow, self, static_cast<uint32_t>(need));
  data = ld32(self + WideString::kData);
  // A string the heap could not make room in is not formatted into.
  if (data == 0 || ld16(data - WideString::kHeader + WideString::kCapacity) < need) {
    c.set_ax(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(3), guest_addr::WideFormat_VSprintf, data, format,
                first_value);  // WideVFormat
  uint32_t count = c.g_eax;
  c.icall_cdecl(site(4), guest_addr::WideStrLen, data);
  st16(data - WideString::kHeader + WideString::kLength, static_cast<uint16_t>(c.g_eax));
  c.set_ax(static_cast<uint16_t>(count));
  c.ret(0);
}
