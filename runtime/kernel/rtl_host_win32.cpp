// Character-set and calendar conversion through the Windows API (the system's ANSI code page and
// its file-time calendar).
#include <windows.h>

#include <climits>
#include <vector>

#include "runtime/kernel/rtl_host.h"

namespace {

// Converts text between the system's ANSI code page and UTF-16, and file times to and from
// calendar fields, by calling the Windows API. Both text conversions first ask the API for the
// full length, then convert straight into the caller's buffer if it fits, or into a temporary one
// whose beginning is copied. The API counts in int, so input lengths are capped at INT_MAX here.
// Failures come back as 0 or false.
int clamp_int(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

}  // namespace

unsigned rtl_host_ansi_code_page() {
  // Looked up on the first call only; later calls reuse the value.
  static const unsigned page = [] {
    DWORD number = 0;
    // With LOCALE_RETURN_NUMBER the API writes a DWORD instead of text, but still takes the buffer
    // size in wchar_t: 4 / 2 = 2.
    const int got =
        GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&number), sizeof number / sizeof(wchar_t));
    // A locale without an ANSI code page of its own (one of Unicode only) answers 0.
    return got != 0 && number != 0 ? static_cast<unsigned>(number) : GetACP();
  }();
  return page;
}

size_t rtl_host_ansi_to_utf16(const uint8_t* src, size_t bytes, uint16_t* dst, size_t max_units) {
  // The API treats a length of 0 as an error, so empty text is answered here.
  if (src == nullptr || bytes == 0) return 0;
  const char* in = reinterpret_cast<const char*>(src);
  int in_len = clamp_int(bytes);
  const UINT page = rtl_host_ansi_code_page();
  // An output size of 0 asks only for the length. As in_len is explicit, no terminator is added or
  // counted unless the input holds one.
  int needed = MultiByteToWideChar(page, 0, in, in_len, nullptr, 0);
  if (needed <= 0) return 0;
  if (dst == nullptr || max_units == 0) return static_cast<size_t>(needed);
  if (static_cast<size_t>(needed) <= max_units) {
    int n = MultiByteToWideChar(page, 0, in, in_len, reinterpret_cast<wchar_t*>(dst), needed);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  // The API refuses a short buffer; convert it all and keep the part that fits.
  std::vector<wchar_t> all(static_cast<size_t>(needed));
  int n = MultiByteToWideChar(page, 0, in, in_len, all.data(), needed);
  if (n <= 0) return 0;
  size_t keep = static_cast<size_t>(n) < max_units ? static_cast<size_t>(n) : max_units;
  for (size_t i = 0; i < keep; ++i) dst[i] = static_cast<uint16_t>(all[i]);
  return keep;
}

size_t rtl_host_utf16_to_ansi(const uint16_t* src, size_t units, uint8_t* dst, size_t max_bytes) {
  if (src == nullptr || units == 0) return 0;
  const wchar_t* in = reinterpret_cast<const wchar_t*>(src);
  int in_len = clamp_int(units);
  const UINT page = rtl_host_ansi_code_page();
  // In a multi-byte code page one unit can need several bytes, so the length has to be asked for
  // and cannot be taken from units.
  int needed = WideCharToMultiByte(page, 0, in, in_len, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  if (dst == nullptr || max_bytes == 0) return static_cast<size_t>(needed);
  char* out = reinterpret_cast<char*>(dst);
  if (static_cast<size_t>(needed) <= max_bytes) {
    int n = WideCharToMultiByte(page, 0, in, in_len, out, needed, nullptr, nullptr);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  // As in the other direction, a short buffer gets the beginning of the full conversion; the limit
  // counts bytes, not characters.
  std::vector<char> all(static_cast<size_t>(needed));
  int n = WideCharToMultiByte(page, 0, in, in_len, all.data(), needed, nullptr, nullptr);
  if (n <= 0) return 0;
  size_t keep = static_cast<size_t>(n) < max_bytes ? static_cast<size_t>(n) : max_bytes;
  for (size_t i = 0; i < keep; ++i) out[i] = all[i];
  return keep;
}

bool rtl_host_time_fields_to_time(const RtlTimeFields& f, uint64_t* time) {
  SYSTEMTIME st{};
  st.wYear = f.year;
  st.wMonth = f.month;
  st.wDayOfWeek = f.weekday;
  st.wDay = f.day;
  st.wHour = f.hour;
  st.wMinute = f.minute;
  st.wSecond = f.second;
  st.wMilliseconds = f.milliseconds;
  FILETIME ft{};
  // The API checks the field ranges; on refusal *time is left untouched.
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  *time = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  return true;
}

bool rtl_host_time_to_time_fields(uint64_t time, RtlTimeFields* f) {
  FILETIME ft{};
  // FILETIME holds the 64-bit time as two 32-bit halves; the cast keeps the low one.
  ft.dwLowDateTime = static_cast<DWORD>(time);
  ft.dwHighDateTime = static_cast<DWORD>(time >> 32);
  SYSTEMTIME st{};
  // Fails for times from 2^63 on, leaving the caller's fields unchanged.
  if (!FileTimeToSystemTime(&ft, &st)) return false;
  f->year = st.wYear;
  f->month = st.wMonth;
  f->day = st.wDay;
  f->hour = st.wHour;
  f->minute = st.wMinute;
  f->second = st.wSecond;
  f->milliseconds = st.wMilliseconds;
  f->weekday = st.wDayOfWeek;
  return true;
}
