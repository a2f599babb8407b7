// The host's time zone and system time for the settings services.
#include <windows.h>

#include "runtime/kernel/console.h"

namespace {

void copy_date(const SYSTEMTIME& t, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(t.wMonth);
  out[1] = static_cast<uint8_t>(t.wDay);
  out[2] = static_cast<uint8_t>(t.wDayOfWeek);
  out[3] = static_cast<uint8_t>(t.wHour);
}

}  // namespace

void console_host_time_zone(HostTimeZone* out) {
  *out = HostTimeZone{};
  TIME_ZONE_INFORMATION tz{};
  if (GetTimeZoneInformation(&tz) == TIME_ZONE_ID_INVALID) return;
  out->bias = tz.Bias;
  out->standard_bias = tz.StandardBias;
  out->daylight_bias = tz.DaylightBias;
  copy_date(tz.StandardDate, out->standard_date);
  copy_date(tz.DaylightDate, out->daylight_date);
  for (int i = 0; i < 31; ++i) {
    out->standard_name[i] = static_cast<char16_t>(tz.StandardName[i]);
    out->daylight_name[i] = static_cast<char16_t>(tz.DaylightName[i]);
  }
}

uint64_t console_host_system_time() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return uint64_t{ft.dwHighDateTime} << 32 | ft.dwLowDateTime;
}
