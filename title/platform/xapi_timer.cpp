// Stand-in for the system library's counter-frequency query.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

// The console's time-stamp counter runs at the CPU clock.
constexpr uint64_t kXapiCounterFrequency = 733333333;

}  // namespace

// QueryPerformanceFrequency(frequency), stdcall, pops 4: stores the counter frequency as a 64-bit
// value into the 8-byte record and answers TRUE.
GUEST_FUNCTION(0x26D3AC, Xapi_QueryPerformanceFrequency) {
  guest_store64(c.arg(0), kXapiCounterFrequency);
  c.g_eax = 1;
  c.ret(4);
}
