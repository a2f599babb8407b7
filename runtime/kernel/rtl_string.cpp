// Counted-string, character-case and character-set bridges of the runtime library.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/core/guest_alloc.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/rtl_host.h"
#include "runtime/kernel/rtl_internal.h"
#include "runtime/kernel/rtl_string.h"

using namespace rtl;

namespace {

// Each guest_heap_alloc call in this file asks for this alignment, so string buffers made by case
// mapping, conversion and RtlCreateUnicodeString share it.
constexpr uint32_t kAlignment = 16;

// Bytes of a zero-terminated UTF-16 text before its terminator, at most 0xFFFE.
uint32_t wide_length(uint32_t text) {
  // The cap of 0x7FFF units keeps the byte length even and inside a u16: 2 * 0x7FFF is 0xFFFE. A
  // text of 40000 units, or one with no terminator, stops there. The address is not tested here,
  // so callers reject a null text first.
  uint32_t units = 0;
  while (units < 0x7FFF && ld16(text + 2 * units) != 0) ++units;
  return 2 * units;
}

std::vector<uint16_t> read_units(uint32_t address, size_t units) {
  std::vector<uint16_t> v(units);
  if (units != 0) std::memcpy(v.data(), guest_ptr(address), units * 2);
  return v;
}

void write_units(uint32_t address, const uint16_t* units, size_t n) {
  if (n != 0) std::memcpy(guest_ptr(address), units, n * 2);
}

// ANSI bytes at a guest address to at most max_units UTF-16 units (max_units 0: count only).
size_t ansi_to_units(uint32_t text, uint32_t bytes, std::vector<uint16_t>* out, size_t max_units) {
  if (text == 0 || bytes == 0) return 0;
  const uint8_t* src = guest_ptr(text);
  // The count-only case must leave before the resize below, because a limit of 0 means "no limit,
  // just measure" here and not "room for nothing".
  if (max_units == 0 || out == nullptr) return rtl_host_ansi_to_utf16(src, bytes, nullptr, 0);
  size_t total = rtl_host_ansi_to_utf16(src, bytes, nullptr, 0);
  // The vector is sized from a measuring call and then filled by a second one. With 4 units
  // available and max_units 2 it gets 2 elements, so the conversion is cut at the caller's limit.
  out->resize(std::min(total, max_units));
  if (out->empty()) return 0;
  size_t n = rtl_host_ansi_to_utf16(src, bytes, out->data(), out->size());
  // The vector shrinks to what was really produced, so its size and the returned count agree when
  // the caller copies it out.
  out->resize(n);
  return n;
}

// UTF-16 units (host copies) to at most max_bytes ANSI bytes (max_bytes 0: count only).
size_t units_to_ansi(const std::vector<uint16_t>& units, std::vector<uint8_t>* out,
                     size_t max_bytes) {
  if (units.empty()) return 0;
  if (max_bytes == 0 || out == nullptr) {
    return rtl_host_utf16_to_ansi(units.data(), units.size(), nullptr, 0);
  }
  // Same measure, clamp and fill sequence as ansi_to_units, but the limit counts bytes, which need
  // not match the number of units in a multi-byte code page.
  size_t total = rtl_host_utf16_to_ansi(units.data(), units.size(), nullptr, 0);
  out->resize(std::min(total, max_bytes));
  if (out->empty()) return 0;
  size_t n = rtl_host_utf16_to_ansi(units.data(), units.size(), out->data(), out->size());
  out->resize(n);
  return n;
}

// Appends `bytes` bytes at guest address `source` to the string record `dest`.
uint32_t append_bytes(uint32_t dest, uint32_t source, uint32_t bytes) {
  CountedString d = load_string(dest);
  if (d.buffer == 0) return STATUS_INVALID_PARAMETER;
  // The sum is taken in 32 bits. A length of 0xFF00 plus 0x100 bytes gives 0x10000, which exceeds
  // any u16 maximum; wrapped to 16 bits it would be 0 and pass the test.
  if (uint32_t{d.maximum} < uint32_t{d.length} + bytes) return STATUS_BUFFER_TOO_SMALL;
  // The source may lie in the destination's own buffer, as when a string is appended to itself,
  // hence memmove.
  if (bytes != 0) std::memmove(guest_ptr(d.buffer + d.length), guest_ptr(source), bytes);
  // Only the length word changes. No terminator is written, and a text that exactly fills the
  // maximum is accepted.
  st16(dest, static_cast<uint16_t>(d.length + bytes));
  return STATUS_SUCCESS;
}

void append_string() {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  if (dest == 0 || source == 0) return set_result(STATUS_INVALID_PARAMETER);
  CountedString s = load_string(source);
  if (s.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  set_result(append_bytes(dest, s.buffer, s.length));
}

// The signed difference of two counted strings of `unit`-byte elements.
void compare_strings(uint32_t unit) {
  uint32_t r1 = arg(0);
  uint32_t r2 = arg(1);
  bool fold = flag_arg(2);
  if (r1 == 0 || r2 == 0) return set_result(0);
  CountedString s1 = load_string(r1);
  CountedString s2 = load_string(r2);
  if (s1.buffer == 0 || s2.buffer == 0) return set_result(0);
  // Lengths are in bytes, so they are divided by the element size. For Unicode, an odd last byte
  // is not compared but still counts in the length difference at the end.
  uint32_t n = std::min(s1.length, s2.length) / unit;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t e1 = unit == 1 ? ld8(s1.buffer + i) : ld16(s1.buffer + 2 * i);
    uint32_t e2 = unit == 1 ? ld8(s2.buffer + i) : ld16(s2.buffer + 2 * i);
    if (fold) {
      e1 = ascii_lower(e1);
      e2 = ascii_lower(e2);
    }
    // Elements are loaded zero-extended, so 0xFF sorts above 'a'. The unsigned subtraction wraps
    // to the bit pattern of the signed result: 'c' against 'd' gives 0xFFFFFFFF, which the guest
    // reads as -1.
    if (e1 != e2) return set_result(e1 - e2);
  }
  // Reached when the common part is equal. The difference is in bytes for both widths, so Unicode
  // "ab" against "abc" gives 4 - 6 = -2.
  set_result(static_cast<uint32_t>(int32_t{s1.length} - int32_t{s2.length}));
}

// min(source length, destination maximum) bytes copied, optionally upper-cased.
void copy_string(bool upper) {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  set_result(0);
  if (dest == 0 || source == 0) return;
  CountedString d = load_string(dest);
  CountedString s = load_string(source);
  // A destination without a buffer holds nothing: its length stays 0.
  uint16_t n = d.buffer != 0 ? std::min(s.length, d.maximum) : uint16_t{0};
  if (n != 0 && s.buffer != 0) {
    if (upper) {
      for (uint32_t i = 0; i < n; ++i) {
        st8(d.buffer + i, static_cast<uint8_t>(ascii_upper(ld8(s.buffer + i))));
      }
    } else {
      // Counts are bytes, which lets the ANSI and Unicode copies share this path; memmove allows
      // the two buffers to overlap.
      std::memmove(guest_ptr(d.buffer), guest_ptr(s.buffer), n);
    }
  }
  st16(dest, n);
}

// Down- or up-cases a Unicode string into a destination record, optionally a new buffer.
void case_map_unicode(bool upper) {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  bool allocate = flag_arg(2);
  if (dest == 0 || source == 0) return set_result(STATUS_INVALID_PARAMETER);
  CountedString s = load_string(source);
  // A null buffer is accepted only for an empty source, since the mapping loop then has nothing to
  // read.
  if (s.buffer == 0 && s.length != 0) return set_result(STATUS_INVALID_PARAMETER);
  CountedString d = load_string(dest);
  if (allocate) {
    uint32_t size = uint32_t{s.length} + 2;
    uint32_t buffer = guest_heap_alloc(size, kAlignment);
    if (buffer == 0) return set_result(STATUS_NO_MEMORY);
    d.buffer = buffer;
    // A source of 0xFFFE bytes or more leaves no room for a terminator that a u16 maximum could
    // describe: the maximum is held at 0xFFFF instead of wrapping to 0 or 1.
    d.maximum = static_cast<uint16_t>(std::min(size, kMaxCountedLength));
  } else {
    // Only the text itself has to fit here. The terminator is optional and is decided after the
    // loop.
    if (d.maximum < s.length) return set_result(STATUS_BUFFER_TOO_SMALL);
    if (s.length != 0 && d.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  }
  uint32_t units = s.length / 2u;
  for (uint32_t i = 0; i < units; ++i) {
    // Each unit is read before the same index is written, so source and destination may share one
    // buffer and be mapped in place.
    uint32_t u = ld16(s.buffer + 2 * i);
    st16(d.buffer + 2 * i, static_cast<uint16_t>(upper ? ascii_upper(u) : ascii_lower(u)));
  }
  // For "abc" (6 bytes) a maximum of 8 gets a terminator at offset 6, while a maximum of 6 gets
  // none. The buffer test covers an empty source mapped into a record that has no buffer.
  if (d.buffer != 0 && uint32_t{d.maximum} >= 2 * units + 2) st16(d.buffer + 2 * units, 0);
  d.length = s.length;
  store_string(dest, d);
  set_result(STATUS_SUCCESS);
}

void free_string() {
  uint32_t record = arg(0);
  set_result(0);
  if (record == 0) return;
  uint32_t buffer = ld32(record + 4);
  if (buffer != 0) guest_heap_free(buffer);
  // Clearing the record means that a second free of it finds a zero buffer and does not reach the
  // heap. The buffer passed above has to be a guest heap block, not text that RtlInitUnicodeString
  // merely pointed at.
  store_string(record, {0, 0, 0});
}

// The conversions take 32-bit guest lengths: an output or input range that runs past the end of
// the guest space is refused rather than read or written through a host pointer.
bool ranges_fit(uint32_t out, uint32_t out_bytes, uint32_t text, uint32_t text_bytes) {
  // A null address passes whatever its length, because the callers handle null themselves; the
  // size queries use this by passing 0, 0 for the output they do not have.
  return (out == 0 || kernel_range_fits(out, out_bytes)) &&
         (text == 0 || kernel_range_fits(text, text_bytes));
}

void unicode_to_multibyte_n(bool upper) {
  uint32_t out = arg(0);
  uint32_t max_bytes = arg(1);
  uint32_t written = arg(2);
  uint32_t text = arg(3);
  uint32_t bytes = arg(4);
  if (out == 0 && max_bytes != 0) return set_result(STATUS_INVALID_PARAMETER);
  if (!ranges_fit(out, max_bytes, text, bytes)) return set_result(STATUS_ACCESS_VIOLATION);
  size_t n = 0;
  if (text != 0) {
    size_t units = bytes / 2;
    // A host copy of the units (one more for the upper-cased form's terminator); a copy the host
    // cannot provide is reported as STATUS_NO_MEMORY.
    std::vector<uint16_t> source;
    try {
      // The byte count is a 32-bit guest value, so the host allocation can be huge. Reserving
      // inside the try block means the resize after it stays within capacity and cannot throw.
      source.reserve(units + 1);
    } catch (const std::bad_alloc&) {
      return set_result(STATUS_NO_MEMORY);
    }
    source.resize(units);
    if (units != 0) std::memcpy(source.data(), guest_ptr(text), units * 2);
    if (upper) {
      // Upper-casing works on the host copy, so the guest's source text keeps its case.
      for (uint16_t& u : source) u = static_cast<uint16_t>(ascii_upper(u));
    }
    std::vector<uint8_t> converted;
    n = units_to_ansi(source, &converted, max_bytes);
    if (max_bytes != 0 && n != 0) std::memcpy(guest_ptr(out), converted.data(), n);
  }
  // The count is stored even when it is 0 and the call fails. With max_bytes 0 it is the full
  // converted size although nothing was written, and a truncated conversion still reports success.
  if (written != 0) st32(written, static_cast<uint32_t>(n));
  set_result(n == 0 ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS);
}

}  // namespace

void bridge_RtlAnsiStringToUnicodeString() {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  bool allocate = flag_arg(2);
  if (dest == 0 || source == 0) return set_result(STATUS_INVALID_PARAMETER);
  CountedString s = load_string(source);
  if (s.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  // Room for one unit per ANSI byte plus a terminator: 5 bytes need 12. The sum is kept in 32 bits
  // so that long sources can be compared with the limits below without wrapping.
  uint32_t needed = uint32_t{s.length} * 2 + 2;
  CountedString d = load_string(dest);
  if (allocate) {
    // A Unicode string cannot describe more than 0xFFFF bytes: a source longer than 0x7FFE
    // bytes is refused rather than given a wrapped maximum length.
    if (needed > kMaxCountedLength) return set_result(STATUS_INVALID_PARAMETER);
  } else {
    if (d.maximum < needed) return set_result(STATUS_INSUFF_SERVER_RESOURCES);
    if (d.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  }
  std::vector<uint16_t> units;
  // The limit is needed / 2 and at least 1, so this never falls into the count-only mode of
  // ansi_to_units.
  size_t n = ansi_to_units(s.buffer, s.length, &units, uint32_t{s.length} + 1);
  // An empty result fails before any buffer is taken, so a failed call leaks nothing.
  if (n == 0) return set_result(STATUS_UNSUCCESSFUL);
  if (allocate) {
    uint32_t buffer = guest_heap_alloc(needed, kAlignment);
    if (buffer == 0) return set_result(STATUS_NO_MEMORY);
    d.buffer = buffer;
    d.maximum = static_cast<uint16_t>(needed);
  }
  write_units(d.buffer, units.data(), n);
  st16(d.buffer + 2 * static_cast<uint32_t>(n), 0);
  // The length comes from the units produced, not from the source length, and leaves out the
  // terminator just written: "Hello" ends with length 10 and, when allocated, maximum 12.
  d.length = static_cast<uint16_t>(2 * n);
  store_string(dest, d);
  set_result(STATUS_SUCCESS);
}

void bridge_RtlUnicodeStringToAnsiString() {
  uint32_t dest = arg(0);
  uint32_t source = arg(1);
  bool allocate = flag_arg(2);
  if (dest == 0 || source == 0) return set_result(STATUS_INVALID_PARAMETER);
  CountedString s = load_string(source);
  if (s.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  uint32_t needed = s.length / 2u + 1;
  CountedString d = load_string(dest);
  if (!allocate) {
    if (d.maximum < needed) return set_result(STATUS_INSUFF_SERVER_RESOURCES);
    if (d.buffer == 0) return set_result(STATUS_INVALID_PARAMETER);
  }
  std::vector<uint8_t> bytes;
  // The needed size allows one byte per unit plus a terminator and also caps the conversion, so a
  // code page that yields more bytes is truncated instead of overrunning the buffer.
  size_t n = units_to_ansi(read_units(s.buffer, s.length / 2u), &bytes, needed);
  if (n == 0) return set_result(STATUS_UNSUCCESSFUL);
  if (allocate) {
    uint32_t buffer = guest_heap_alloc(needed, kAlignment);
    if (buffer == 0) return set_result(STATUS_NO_MEMORY);
    d.buffer = buffer;
    d.maximum = static_cast<uint16_t>(needed);
  }
  std::memcpy(guest_ptr(d.buffer), bytes.data(), n);
  // Output that fills the whole maximum leaves no byte for a terminator, so none is written.
  // "Hello" in a 6-byte buffer gets one at offset 5.
  if (n < d.maximum) st8(d.buffer + static_cast<uint32_t>(n), 0);
  d.length = static_cast<uint16_t>(n);
  store_string(dest, d);
  set_result(STATUS_SUCCESS);
}

void bridge_RtlAppendStringToString() { append_string(); }
void bridge_RtlAppendUnicodeStringToString() { append_string(); }

void bridge_RtlAppendUnicodeToString() {
  uint32_t dest = arg(0);
  uint32_t text = arg(1);
  if (dest == 0 || text == 0) return set_result(STATUS_INVALID_PARAMETER);
  set_result(append_bytes(dest, text, wide_length(text)));
}

void bridge_RtlCompareString() { compare_strings(1); }
void bridge_RtlCompareUnicodeString() { compare_strings(2); }
void bridge_RtlCopyString() { copy_string(false); }
void bridge_RtlCopyUnicodeString() { copy_string(false); }
void bridge_RtlUpperString() { copy_string(true); }

void bridge_RtlCreateUnicodeString() {
  uint32_t dest = arg(0);
  uint32_t text = arg(1);
  // This bridge reports 1 for success and 0 for failure instead of a status code, and each failure
  // leaves the record untouched.
  if (dest == 0 || text == 0) return set_result(0);
  uint32_t e = wide_length(text);
  uint32_t buffer = guest_heap_alloc(e + 2, kAlignment);
  if (buffer == 0) return set_result(0);
  if (e != 0) std::memmove(guest_ptr(buffer), guest_ptr(text), e);
  st16(buffer + e, 0);
  // e + 2 is 0x10000 for the longest text: the maximum is held at 0xFFFF instead of wrapping.
  store_string(dest, {static_cast<uint16_t>(e),
                      static_cast<uint16_t>(std::min(e + 2, kMaxCountedLength)), buffer});
  set_result(1);
}

// The mask drops the upper argument bits before folding, so 0x12340041 is treated as 'A'. The two
// byte-sized variants below keep only the low 8 bits.
void bridge_RtlDowncaseUnicodeChar() { set_result(ascii_lower(arg(0) & 0xFFFF)); }
void bridge_RtlUpcaseUnicodeChar() { set_result(ascii_upper(arg(0) & 0xFFFF)); }
void bridge_RtlLowerChar() { set_result(ascii_lower(arg(0) & 0xFF)); }
void bridge_RtlUpperChar() { set_result(ascii_upper(arg(0) & 0xFF)); }
void bridge_RtlDowncaseUnicodeString() { case_map_unicode(false); }
void bridge_RtlUpcaseUnicodeString() { case_map_unicode(true); }

void bridge_RtlEqualString() {
  uint32_t r1 = arg(0);
  uint32_t r2 = arg(1);
  bool fold = flag_arg(2);
  if (r1 == 0 || r2 == 0) return set_result(0);
  CountedString s1 = load_string(r1);
  CountedString s2 = load_string(r2);
  // Two null buffers are unequal here even when both lengths are 0, whereas RtlEqualUnicodeString
  // calls that pair equal.
  if (s1.buffer == 0 || s2.buffer == 0 || s1.length != s2.length) return set_result(0);
  for (uint32_t i = 0; i < s1.length; ++i) {
    uint32_t e1 = ld8(s1.buffer + i);
    uint32_t e2 = ld8(s2.buffer + i);
    if (fold) {
      e1 = ascii_lower(e1);
      e2 = ascii_lower(e2);
    }
    if (e1 != e2) return set_result(0);
    // A zero byte found at the same place in both strings ends the comparison as equal, so bytes
    // after it are ignored even though the lengths count them.
    if (e1 == 0) break;
  }
  set_result(1);
}

void bridge_RtlEqualUnicodeString() {
  uint32_t r1 = arg(0);
  uint32_t r2 = arg(1);
  bool fold = flag_arg(2);
  if (r1 == 0 || r2 == 0) return set_result(0);
  CountedString s1 = load_string(r1);
  CountedString s2 = load_string(r2);
  if (s1.length != s2.length) return set_result(0);
  if (s1.buffer == 0 || s2.buffer == 0) return set_result(s1.length == 0 ? 1 : 0);
  for (uint32_t i = 0; i < s1.length / 2u; ++i) {
    uint32_t e1 = ld16(s1.buffer + 2 * i);
    uint32_t e2 = ld16(s2.buffer + 2 * i);
    if (fold) {
      e1 = ascii_lower(e1);
      e2 = ascii_lower(e2);
    }
    if (e1 != e2) return set_result(0);
  }
  set_result(1);
}

void bridge_RtlFreeAnsiString() { free_string(); }
void bridge_RtlFreeUnicodeString() { free_string(); }

void bridge_RtlInitAnsiString() {
  uint32_t dest = arg(0);
  uint32_t text = arg(1);
  set_result(0);
  if (dest == 0) return;
  if (text == 0) return store_string(dest, {0, 0, 0});
  // The cap of 0xFFFE leaves room for length + 1 in a u16. The record then points at the caller's
  // text itself; nothing is copied.
  uint32_t length = guest_strlen(text, 0xFFFE);
  store_string(dest, {static_cast<uint16_t>(length), static_cast<uint16_t>(length + 1), text});
}

void bridge_RtlInitUnicodeString() {
  uint32_t dest = arg(0);
  uint32_t text = arg(1);
  set_result(0);
  if (dest == 0) return;
  if (text == 0) return store_string(dest, {0, 0, 0});
  uint32_t length = wide_length(text);
  // The longest text (0xFFFE bytes) would make length + 2 wrap to 0: hold it at 0xFFFF.
  store_string(dest, {static_cast<uint16_t>(length),
                      static_cast<uint16_t>(std::min(length + 2, kMaxCountedLength)), text});
}

void bridge_RtlMultiByteToUnicodeN() {
  uint32_t out = arg(0);
  uint32_t max_bytes = arg(1);
  uint32_t written = arg(2);
  uint32_t text = arg(3);
  uint32_t bytes = arg(4);
  if (out == 0 && max_bytes != 0) return set_result(STATUS_INVALID_PARAMETER);
  if (!ranges_fit(out, max_bytes, text, bytes)) return set_result(STATUS_ACCESS_VIOLATION);
  size_t n;
  if (max_bytes == 0) {
    n = ansi_to_units(text, bytes, nullptr, 0);
  } else {
    std::vector<uint16_t> units;
    // A max_bytes of 1 gives a limit of 0 units, which ansi_to_units would take as a request to
    // count. The test turns it into an empty result instead, so the call fails and writes no text.
    n = max_bytes / 2 == 0 ? 0 : ansi_to_units(text, bytes, &units, max_bytes / 2);
    write_units(out, units.data(), n);
  }
  if (written != 0) st32(written, static_cast<uint32_t>(2 * n));
  set_result(n == 0 ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS);
}

void bridge_RtlMultiByteToUnicodeSize() {
  uint32_t needed = arg(0);
  uint32_t text = arg(1);
  uint32_t bytes = arg(2);
  if (!ranges_fit(0, 0, text, bytes)) return set_result(STATUS_ACCESS_VIOLATION);
  size_t n = ansi_to_units(text, bytes, nullptr, 0);
  if (needed != 0) st32(needed, static_cast<uint32_t>(2 * n));
  set_result(n == 0 ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS);
}

void bridge_RtlUnicodeToMultiByteN() { unicode_to_multibyte_n(false); }
void bridge_RtlUpcaseUnicodeToMultiByteN() { unicode_to_multibyte_n(true); }

void bridge_RtlUnicodeToMultiByteSize() {
  uint32_t needed = arg(0);
  uint32_t text = arg(1);
  uint32_t bytes = arg(2);
  if (!ranges_fit(0, 0, text, bytes)) return set_result(STATUS_ACCESS_VIOLATION);
  // read_units does not test its address, so the null text has to be sorted out first; it counts
  // as an empty conversion and fails with a size of 0.
  size_t n = text == 0 ? 0 : units_to_ansi(read_units(text, bytes / 2u), nullptr, 0);
  if (needed != 0) st32(needed, static_cast<uint32_t>(n));
  set_result(n == 0 ? STATUS_UNSUCCESSFUL : STATUS_SUCCESS);
}
