// The host services behind the runtime-library exports: character-set conversion in the host's
// ANSI code page and calendar conversion of 64-bit file times. The Windows build uses the Windows
// API for both; other hosts have no ANSI code page and stand in code page 1252 and the Gregorian
// calendar with the same range rules.
#pragma once

#include <cstddef>
#include <cstdint>

// The kernel's TIME_FIELDS record, in guest field order.
struct RtlTimeFields {
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
  uint16_t weekday;  // 0 = Sunday
};

// Converts `bytes` bytes of ANSI text to UTF-16. With dst null or max_units 0, returns the number
// of units the whole text converts to and writes nothing; otherwise writes the first
// min(that number, max_units) units to dst and returns how many were written.
size_t rtl_host_ansi_to_utf16(const uint8_t* src, size_t bytes, uint16_t* dst, size_t max_units);

// Converts `units` UTF-16 units to ANSI text, with the same counting and truncation rules.
size_t rtl_host_utf16_to_ansi(const uint16_t* src, size_t units, uint8_t* dst, size_t max_bytes);

// Calendar fields (the weekday is ignored) to 100-ns units since 1601-01-01; false for a date or
// time the host refuses (out of range fields, years outside 1601..30827).
bool rtl_host_time_fields_to_time(const RtlTimeFields& fields, uint64_t* time);

// 100-ns units since 1601-01-01 to calendar fields; false for times at or above 2^63.
bool rtl_host_time_to_time_fields(uint64_t time, RtlTimeFields* fields);

#ifdef _WIN32
// The host's ANSI code page for the guest's ANSI text (its strings and file names): the one of the
// system's locale. The game program runs with the UTF-8 code page for its own host paths, which
// the process's ANSI code page (CP_ACP) then names; the guest's text keeps the system's.
unsigned rtl_host_ansi_code_page();
#endif
