// The host's time zone and system time for the settings services (hosts other than Windows, used
// by the tests): the zone's offset and names from the C library; no transition dates.
#include <time.h>

#include <chrono>

#include "runtime/kernel/console.h"

namespace {

void widen(const char* name, char16_t out[32]) {
  for (int i = 0; i < 31 && name != nullptr && name[i] != '\0'; ++i) {
    out[i] = static_cast<unsigned char>(name[i]);
  }
}

}  // namespace

void console_host_time_zone(HostTimeZone* out) {
  *out = HostTimeZone{};
  tzset();
  out->bias = static_cast<int32_t>(timezone / 60);
  out->daylight_bias = daylight ? -60 : 0;
  widen(tzname[0], out->standard_name);
  if (daylight) widen(tzname[1], out->daylight_name);
}

uint64_t console_host_system_time() {
  // 100-ns units between 1601-01-01 and 1970-01-01.
  constexpr uint64_t kEpochDelta = 116444736000000000ull;
  const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
  const auto units =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
          since_1970);
  return kEpochDelta + static_cast<uint64_t>(units.count());
}
