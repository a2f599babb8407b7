// Memory-block, number, calendar-time and status bridges of the runtime library, and the table
// of every runtime-library bridge.
#include <cstring>

#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/rtl_host.h"
#include "runtime/kernel/rtl_internal.h"
#include "runtime/kernel/rtl_string.h"

using namespace rtl;

namespace {

// Each bridge reads its 32-bit arguments by index from the current guest context, works on guest
// memory and leaves its result in EAX, or in EDX:EAX for 64-bit values. The narrow and wide number
// exports share one parser and one digit formatter and differ in how they fetch characters and
// store results. Time conversions are handed to the host functions, with the fields checked here
// first on the way in. Nothing mutable is kept between calls. The table at the end also lists
// string bridges that are defined elsewhere.
constexpr uint32_t kContextBytes = 716;
// Output uses upper-case letters only, while digit_value accepts both cases.
constexpr char kDigits[] = "0123456789ABCDEF";

// The value of a digit character in bases up to 16, or 16 for any other character.
uint32_t digit_value(uint32_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  // 16 is not below any base the callers let through, so every other character, the terminating 0
  // included, ends the digit loop.
  return 16;
}

// Reads text through `at` (0 past the end) as the runtime library's integer syntax.
template <class At>
uint32_t parse_integer(At at, uint32_t base, bool (*blank)(uint32_t), uint32_t* value) {
  // at() gives 0 at the end of the text, and each step forward follows a non-zero character, so
  // the scan stays inside the text.
  uint32_t i = 0;
  while (at(i) != 0 && blank(at(i))) ++i;
  // One sign at most is taken. It is applied after the digits in wrapping arithmetic, so -5 is
  // stored as 0xFFFFFFFB.
  bool negative = false;
  if (at(i) == '-') {
    negative = true;
    ++i;
  } else if (at(i) == '+') {
    ++i;
  }
  // A prefix is recognised only when the base is 0. With base 16 given explicitly, 0x1F yields 0,
  // because the x is not a digit and stops the loop.
  if (base == 0) {
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
      base = 16;
      i += 2;
    } else if (at(i) == '0') {
      // The leading zero is not skipped, as it is a valid octal digit: 017 gives 15, and a lone 0
      // gives 0.
      base = 8;
    } else {
      base = 10;
    }
  }
  uint32_t number = 0;
  uint32_t status = STATUS_SUCCESS;
  for (;; ++i) {
    uint32_t d = digit_value(at(i));
    // The first character that is no digit of this base ends the number without an error, so text
    // with no digits at all gives 0 and success.
    if (d >= base) break;
    // Tests for overflow before multiplying, since the product itself would wrap. In base 10 with
    // number 429496729, the digit 5 passes because 4294967290 / 10 is 429496729, while the digit 6
    // gives 429496728, which is smaller, and is refused.
    if ((0xFFFFFFFFu - d) / base < number) {
      number = 0xFFFFFFFFu;
      status = STATUS_INTEGER_OVERFLOW;
      break;
    }
    number = number * base + d;
  }
  *value = negative ? 0u - number : number;
  return status;
}

bool char_blank(uint32_t ch) { return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20; }
// Narrower than char_blank: vertical tab (0x0B) and form feed (0x0C) are not skipped, so wide text
// that begins with one of them parses as 0.
bool unicode_blank(uint32_t ch) { return ch == 0x20 || ch == 0x09 || ch == 0x0A || ch == 0x0D; }

// The digits of value in base (2..16), most significant first; returns their count.
uint32_t format_digits(uint32_t value, uint32_t base, char* out) {
  // A 32-bit value has at most 32 digits, reached in base 2; out needs the same room, and no
  // terminator is added.
  char reversed[32];
  uint32_t n = 0;
  // The body runs once even for 0, so zero comes out as a single digit. Remainders appear lowest
  // digit first: 10 in base 2 gives 0, 1, 0, 1, which the copy below turns into 1010.
  do {
    reversed[n++] = kDigits[value % base];
    value /= base;
  } while (value != 0);
  for (uint32_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// A real calendar date and time of day. Checked here as well as by the host, so that every host
// refuses the same dates (some accept February 29 of any year).
bool valid_time_fields(const RtlTimeFields& f) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked first because it indexes kDays below.
  if (f.month < 1 || f.month > 12 || f.day < 1) return false;
  // Century years are leap years only when divisible by 400: 2000 has a February 29, 1900 does
  // not.
  bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
  uint32_t days = kDays[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
  return f.day <= days && f.hour < 24 && f.minute < 60 && f.second < 60 && f.milliseconds < 1000;
}

void set_result64(uint64_t v) {
  GuestContext& c = guest_ctx();
  c.g_eax = static_cast<uint32_t>(v);
  c.g_edx = static_cast<uint32_t>(v >> 32);
}

// The 64-bit dividend fills argument slots 0 and 1, so the divisor is slot 2 and the remainder
// pointer slot 3. The division is unsigned.
void large_integer_divide() {
  uint64_t dividend = kernel_arg64(guest_ctx(), 0);
  uint32_t divisor = arg(2);
  uint32_t remainder_at = arg(3);
  uint64_t quotient = 0;
  uint32_t remainder = 0;
  // A zero divisor would trap on the host, so it gives quotient 0 and remainder 0 instead.
  if (divisor != 0) {
    quotient = dividend / divisor;
    // The remainder is smaller than the 32-bit divisor, so the narrowing loses nothing.
    remainder = static_cast<uint32_t>(dividend % divisor);
  }
  // The remainder pointer is optional; the quotient is returned either way.
  if (remainder_at != 0) st32(remainder_at, remainder);
  set_result64(quotient);
}

}  // namespace

void bridge_RtlCaptureContext() {
  uint32_t context = arg(0);
  if (context != 0) std::memset(guest_ptr(context), 0, kContextBytes);
  set_result(0);
}

void bridge_RtlCaptureStackBackTrace() { set_result(0); }
void bridge_RtlWalkFrameChain() { set_result(0); }
void bridge_RtlMapGenericMask() { set_result(0); }

void bridge_RtlGetCallersAddress() {
  uint32_t first = arg(0);
  uint32_t second = arg(1);
  if (first != 0) st32(first, 0);
  if (second != 0) st32(second, 0);
  set_result(0);
}

void bridge_RtlCharToInteger() {
  uint32_t text = arg(0);
  uint32_t base = arg(1);
  uint32_t value_at = arg(2);
  // Base 0 is let through and means that the prefix decides. Refusal comes before any store, so
  // the caller's value stays untouched.
  if (value_at == 0 || base == 1 || base > 16) return set_result(STATUS_INVALID_PARAMETER);
  // Null text is no error: it stores 0 and reports success.
  if (text == 0) {
    st32(value_at, 0);
    return set_result(STATUS_SUCCESS);
  }
  // The parser reads a character only after every one before it was non-zero, so it never
  // passes the terminator.
  auto at = [text](uint32_t i) -> uint32_t { return ld8(text + i); };
  uint32_t value = 0;
  uint32_t status = parse_integer(at, base, char_blank, &value);
  // Stored on overflow too, so the caller gets the clamped value along with the error status.
  st32(value_at, value);
  set_result(status);
}

void bridge_RtlUnicodeStringToInteger() {
  uint32_t record = arg(0);
  uint32_t base = arg(1);
  uint32_t value_at = arg(2);
  if (value_at == 0 || base == 1 || base >= 17) return set_result(STATUS_INVALID_PARAMETER);
  // The record is read only if its address is not null; a null record and a null buffer both end
  // as value 0 with success.
  CountedString s = record != 0 ? load_string(record) : CountedString{0, 0, 0};
  if (record == 0 || s.buffer == 0) {
    st32(value_at, 0);
    return set_result(STATUS_SUCCESS);
  }
  // The length is in bytes, so an odd last byte is dropped: 5 bytes make 2 characters.
  uint32_t units = s.length / 2u;
  // A counted string need not be terminated, so the parser is given a 0 once the count is used up.
  auto at = [&s, units](uint32_t i) -> uint32_t { return i < units ? ld16(s.buffer + 2 * i) : 0; };
  uint32_t value = 0;
  uint32_t status = parse_integer(at, base, unicode_blank, &value);
  st32(value_at, value);
  set_result(status);
}

void bridge_RtlIntegerToChar() {
  uint32_t value = arg(0);
  uint32_t base = arg(1);
  uint32_t length = arg(2);
  uint32_t text = arg(3);
  // Base 0 is refused here, unlike in the parsing bridges: there is no prefix to choose a base
  // from.
  if (text == 0 || base < 2 || base > 16) return set_result(STATUS_INVALID_PARAMETER);
  char digits[32];
  uint32_t n = format_digits(value, base, digits);
  // Must come before the padding, because length - n would wrap to a huge size if the digits did
  // not fit.
  if (n > length) return set_result(STATUS_BUFFER_TOO_SMALL);
  // Exactly `length` characters: zeros on the left, then the digits; no terminator (the
  // caller's buffer is `length` bytes).
  std::memset(guest_ptr(text), '0', length - n);
  // With value 255, base 16 and length 4, two zeros are written and FF follows at offset 2, giving
  // 00FF.
  std::memcpy(guest_ptr(text + (length - n)), digits, n);
  set_result(STATUS_SUCCESS);
}

void bridge_RtlIntegerToUnicodeString() {
  uint32_t value = arg(0);
  uint32_t base = arg(1);
  uint32_t dest = arg(2);
  if (dest == 0 || base < 2 || base > 16) return set_result(STATUS_INVALID_PARAMETER);
  CountedString d = load_string(dest);
  if (d.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  // Room for a minus sign and 32 binary digits.
  char text[33];
  uint32_t sign = 0;
  uint32_t magnitude = value;
  // Only base 10 treats the value as signed: 0xFFFFFFFF becomes -1 in base 10 but FFFFFFFF in base
  // 16.
  if (base == 10 && static_cast<int32_t>(value) < 0) {
    text[0] = '-';
    sign = 1;
    // Negated as unsigned, so that 0x80000000 gives 2147483648 without signed overflow.
    magnitude = 0u - value;
  }
  uint32_t n = sign + format_digits(magnitude, base, text + sign);
  uint32_t needed = 2 * n;
  // Both sizes are in bytes. The check precedes every store, so a buffer that is too small is left
  // unchanged along with its record.
  if (needed > d.maximum) return set_result(STATUS_BUFFER_TOO_SMALL);
  for (uint32_t i = 0; i < n; ++i) st16(d.buffer + 2 * i, static_cast<uint8_t>(text[i]));
  // The terminator is written only if it fits: -1 needs 4 bytes, so a maximum of 4 gets no
  // terminator and a maximum of 6 does.
  if (uint32_t{d.maximum} >= needed + 2) st16(d.buffer + needed, 0);
  // Only the length at the start of the record changes, and it does not count the terminator.
  st16(dest, static_cast<uint16_t>(needed));
  set_result(STATUS_SUCCESS);
}

void bridge_RtlCompareMemory() {
  uint32_t a = arg(0);
  uint32_t b = arg(1);
  uint32_t length = arg(2);
  if (a == 0 || b == 0 || length == 0) return set_result(0);
  uint32_t i = 0;
  // When both ranges lie inside the guest space, they can be compared through plain host pointers.
  if (kernel_range_fits(a, length) && kernel_range_fits(b, length)) {
    const uint8_t* p = guest_ptr(a);
    const uint8_t* q = guest_ptr(b);
    while (i < length && p[i] == q[i]) ++i;
  } else {
    // A range that runs past the end of the guest space wraps to its start, as on the guest.
    while (i < length && ld8(a + i) == ld8(b + i)) ++i;
  }
  // The result is the number of equal leading bytes, so it equals length when the blocks match
  // completely.
  set_result(i);
}

void bridge_RtlCompareMemoryUlong() {
  uint32_t address = arg(0);
  // Rounded down to whole words, so the result is a multiple of 4: for a length of 11, two words
  // are compared, and a mismatch in the second returns 4.
  uint32_t length = arg(1) & ~3u;
  uint32_t pattern = arg(2);
  if (address == 0) return set_result(0);
  uint32_t i = 0;
  while (i < length && ld32(address + i) == pattern) i += 4;
  set_result(i);
}

void bridge_RtlExtendedIntegerMultiply() {
  uint64_t multiplicand = kernel_arg64(guest_ctx(), 0);
  // The multiplier is signed and must be sign-extended to 64 bits: 5 times -1 then gives
  // 0xFFFFFFFFFFFFFFFB.
  int32_t multiplier = static_cast<int32_t>(arg(2));
  // Two's-complement multiplication modulo 2^64 is the truncated signed product.
  set_result64(multiplicand * static_cast<uint64_t>(static_cast<int64_t>(multiplier)));
}

void bridge_RtlExtendedLargeIntegerDivide() { large_integer_divide(); }
void bridge_RtlExtendedMagicDivide() { large_integer_divide(); }

void bridge_RtlFillMemory() {
  uint32_t address = arg(0);
  uint32_t length = arg(1);
  uint32_t fill = arg(2);
  // A range that does not fit in the guest space is not filled at all, not even in part.
  if (address != 0 && length != 0 && kernel_range_fits(address, length)) {
    std::memset(guest_ptr(address), fill & 0xFF, length);
  }
  set_result(0);
}

void bridge_RtlFillMemoryUlong() {
  uint32_t address = arg(0);
  // The length is in bytes, and a remainder below 4 is left unwritten: 10 bytes fill two words.
  uint32_t words = arg(1) / 4;
  uint32_t pattern = arg(2);
  if (address != 0) {
    for (uint32_t i = 0; i < words; ++i) st32(address + 4 * i, pattern);
  }
  set_result(0);
}

void bridge_RtlMoveMemory() {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  uint32_t length = arg(2);
  // A range that runs past the end of the guest space is refused: moved as one host block it
  // would reach the host memory beyond the space.
  if (dest != 0 && source != 0 && length != 0 && kernel_range_fits(dest, length) &&
      kernel_range_fits(source, length)) {
    // memmove, because the two guest ranges may overlap.
    std::memmove(guest_ptr(dest), guest_ptr(source), length);
  }
  set_result(0);
}

void bridge_RtlZeroMemory() {
  uint32_t address = arg(0);
  uint32_t length = arg(1);
  if (address != 0 && length != 0 && kernel_range_fits(address, length)) {
    std::memset(guest_ptr(address), 0, length);
  }
  set_result(0);
}

uint32_t rtl_nt_status_to_dos_error(uint32_t status) {
  struct Pair {
    uint32_t status;
    uint32_t error;
  };
  static constexpr Pair kTable[] = {
      {0x00000000, 0},   {0x00000104, 0},   {0x00000102, 1460}, {0x00000103, 997},
      {0x80000005, 234}, {0x80000006, 18},  {0xC0000008, 6},    {0xC000000D, 87},
      {0xC0000011, 38},  {0xC0000017, 8},   {0xC0000018, 487},  {0xC0000022, 5},
      {0xC0000023, 122}, {0xC0000034, 2},   {0xC0000035, 183},  {0xC000003A, 3},
      {0xC00000BB, 50}};
  // A linear search that returns the first match; the statuses in the table are all different, so
  // the order of rows does not affect the result.
  for (const Pair& p : kTable) {
    if (p.status == status) return p.error;
  }
  // Every status without a row in the table ends up here.
  return 317;
}

void bridge_RtlNtStatusToDosError() { set_result(rtl_nt_status_to_dos_error(arg(0))); }

void bridge_RtlTimeFieldsToTime() {
  uint32_t fields_at = arg(0);
  uint32_t time_at = arg(1);
  if (fields_at == 0 || time_at == 0) return set_result(0);
  RtlTimeFields f{};
  // Copied byte for byte, so RtlTimeFields must keep the layout of the guest's record, and the
  // guest address needs no alignment.
  std::memcpy(&f, guest_ptr(fields_at), sizeof f);
  uint64_t time = 0;
  // The checks run before the host conversion, and a failure in either returns 0 without touching
  // the caller's time.
  if (!valid_time_fields(f) || !rtl_host_time_fields_to_time(f, &time)) return set_result(0);
  // The 64-bit time is stored as two words, low word first, the order in which
  // bridge_RtlTimeToTimeFields reads it back.
  st32(time_at, static_cast<uint32_t>(time));
  st32(time_at + 4, static_cast<uint32_t>(time >> 32));
  set_result(1);
}

void bridge_RtlTimeToTimeFields() {
  uint32_t time_at = arg(0);
  uint32_t fields_at = arg(1);
  set_result(0);
  if (fields_at == 0) return;
  RtlTimeFields f{};
  uint64_t time = time_at != 0 ? ld32(time_at) | uint64_t{ld32(time_at + 4)} << 32 : 0;
  // A null time or a failed conversion gives an all-zero record; clearing f again discards
  // anything the host function may have filled in before it failed.
  if (time_at == 0 || !rtl_host_time_to_time_fields(time, &f)) f = RtlTimeFields{};
  std::memcpy(guest_ptr(fields_at), &f, sizeof f);
}

void bridge_RtlUlongByteSwap() { set_result(__builtin_bswap32(arg(0))); }
// Only the low 16 bits count: 0xABCD1234 returns 0x3412 with the upper half of EAX zero.
void bridge_RtlUshortByteSwap() { set_result(__builtin_bswap16(static_cast<uint16_t>(arg(0)))); }

std::span<const KernelBridgeEntry> kernel_bridges_rtl_string() {
  static constexpr KernelBridgeEntry kBridges[] = {
      {260, bridge_RtlAnsiStringToUnicodeString},
      {261, bridge_RtlAppendStringToString},
      {262, bridge_RtlAppendUnicodeStringToString},
      {263, bridge_RtlAppendUnicodeToString},
      {265, bridge_RtlCaptureContext},
      {266, bridge_RtlCaptureStackBackTrace},
      {267, bridge_RtlCharToInteger},
      {268, bridge_RtlCompareMemory},
      {269, bridge_RtlCompareMemoryUlong},
      {270, bridge_RtlCompareString},
      {271, bridge_RtlCompareUnicodeString},
      {272, bridge_RtlCopyString},
      {273, bridge_RtlCopyUnicodeString},
      {274, bridge_RtlCreateUnicodeString},
      {275, bridge_RtlDowncaseUnicodeChar},
      {276, bridge_RtlDowncaseUnicodeString},
      {279, bridge_RtlEqualString},
      {280, bridge_RtlEqualUnicodeString},
      {281, bridge_RtlExtendedIntegerMultiply},
      {282, bridge_RtlExtendedLargeIntegerDivide},
      {283, bridge_RtlExtendedMagicDivide},
      {284, bridge_RtlFillMemory},
      {285, bridge_RtlFillMemoryUlong},
      {286, bridge_RtlFreeAnsiString},
      {287, bridge_RtlFreeUnicodeString},
      {288, bridge_RtlGetCallersAddress},
      {289, bridge_RtlInitAnsiString},
      {290, bridge_RtlInitUnicodeString},
      {292, bridge_RtlIntegerToChar},
      {293, bridge_RtlIntegerToUnicodeString},
      {296, bridge_RtlLowerChar},
      {297, bridge_RtlMapGenericMask},
      {298, bridge_RtlMoveMemory},
      {299, bridge_RtlMultiByteToUnicodeN},
      {300, bridge_RtlMultiByteToUnicodeSize},
      {301, bridge_RtlNtStatusToDosError},
      {304, bridge_RtlTimeFieldsToTime},
      {305, bridge_RtlTimeToTimeFields},
      {307, bridge_RtlUlongByteSwap},
      {308, bridge_RtlUnicodeStringToAnsiString},
      {309, bridge_RtlUnicodeStringToInteger},
      {310, bridge_RtlUnicodeToMultiByteN},
      {311, bridge_RtlUnicodeToMultiByteSize},
      {313, bridge_RtlUpcaseUnicodeChar},
      {314, bridge_RtlUpcaseUnicodeString},
      {315, bridge_RtlUpcaseUnicodeToMultiByteN},
      {316, bridge_RtlUpperChar},
      {317, bridge_RtlUpperString},
      {318, bridge_RtlUshortByteSwap},
      {319, bridge_RtlWalkFrameChain},
      {320, bridge_RtlZeroMemory},
  };
  // The returned span only points at the table, which is why the table is static: it must outlive
  // this call.
  return kBridges;
}
