// Character-set and calendar conversion on hosts without the Windows API: code page 1252 (the
// usual ANSI code page of a Windows host) and the proleptic Gregorian calendar of the file time,
// with the same range rules as the Windows conversions.
#include <cstdint>

#include "runtime/kernel/rtl_host.h"

namespace {

// Code page 1252 bytes 0x80..0x9F; the five bytes without a character map to the C1 control of
// the same value.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80..0x9F a byte and its unit have the same value; 0x80 itself becomes 0x20AC.
uint16_t cp1252_to_unit(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

// The table is searched backwards: 0x20AC is found at index 0 and gives 0x80. A unit the code page
// lacks, such as 0x0080, becomes '?'.
uint8_t unit_to_cp1252(uint16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<uint8_t>(u);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == u) return static_cast<uint8_t>(0x80 + i);
  }
  return '?';
}

constexpr uint64_t kTicksPerMs = 10000;
constexpr uint64_t kTicksPerDay = 86400000ull * kTicksPerMs;

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, as it indexes the table.
int days_in_month(int64_t y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the last months of the previous year, which puts the leap day at
  // the year's end.
  y -= m <= 2;
  // Rounds down for negative years too, so yoe stays within 0..399.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  // Days since March 1: April 1 gives (153 * 1 + 2) / 5 + 0 = 31.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, on the same March-based years and 400-year eras of 146097 days.
void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // Takes the leap days out of the day count before dividing by 365, so that the last day of a
  // leap year does not slip into the next year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Equals -134774; subtracting it moves the day count from 1970 to 1601.
const int64_t kDays1601 = days_from_civil(1601, 1, 1);

}  // namespace

size_t rtl_host_ansi_to_utf16(const uint8_t* src, size_t bytes, uint16_t* dst, size_t max_units) {
  if (src == nullptr) return 0;
  // Each byte yields exactly one unit, so the byte count is already the answer.
  if (dst == nullptr || max_units == 0) return bytes;
  size_t n = bytes < max_units ? bytes : max_units;
  for (size_t i = 0; i < n; ++i) dst[i] = cp1252_to_unit(src[i]);
  return n;
}

size_t rtl_host_utf16_to_ansi(const uint16_t* src, size_t units, uint8_t* dst, size_t max_bytes) {
  if (src == nullptr) return 0;
  if (dst == nullptr || max_bytes == 0) return units;
  size_t n = units < max_bytes ? units : max_bytes;
  for (size_t i = 0; i < n; ++i) dst[i] = unit_to_cp1252(src[i]);
  return n;
}

bool rtl_host_time_fields_to_time(const RtlTimeFields& f, uint64_t* time) {
  // Year and month are tested before days_in_month runs, since a month of 0 or 13 would index
  // outside its table.
  if (f.year < 1601 || f.year > 30827 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 59 ||
      f.milliseconds > 999) {
    return false;
  }
  // Never negative, because years before 1601 were refused above.
  uint64_t days = static_cast<uint64_t>(days_from_civil(f.year, f.month, f.day) - kDays1601);
  uint64_t ms = ((uint64_t{f.hour} * 60 + f.minute) * 60 + f.second) * 1000 + f.milliseconds;
  *time = days * kTicksPerDay + ms * kTicksPerMs;
  return true;
}

bool rtl_host_time_to_time_fields(uint64_t time, RtlTimeFields* f) {
  if (time >= (uint64_t{1} << 63)) return false;
  uint64_t days = time / kTicksPerDay;
  // The remainder below one millisecond is dropped, so converting back may give a slightly smaller
  // time.
  uint64_t ms = (time % kTicksPerDay) / kTicksPerMs;
  int64_t y = 0;
  int m = 0;
  int d = 0;
  civil_from_days(static_cast<int64_t>(days) + kDays1601, &y, &m, &d);
  f->year = static_cast<uint16_t>(y);
  f->month = static_cast<uint16_t>(m);
  f->day = static_cast<uint16_t>(d);
  f->hour = static_cast<uint16_t>(ms / 3600000);
  f->minute = static_cast<uint16_t>(ms / 60000 % 60);
  f->second = static_cast<uint16_t>(ms / 1000 % 60);
  f->milliseconds = static_cast<uint16_t>(ms % 1000);
  f->weekday = static_cast<uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  return true;
}
