// Stand-in for the runtime library's signed 64-bit division helper.
#include <cstdint>
#include <limits>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (dividend, divisor: two s64 on the stack), stdcall, pops 16: EDX:EAX = the quotient, truncated
// towards zero. A zero divisor, which would stop the processor, answers 0; the one quotient that
// does not fit (the smallest value over -1) answers the smallest value.
GUEST_UNPLACED(Crt_Div64) {
  const int64_t a = static_cast<int64_t>(uint64_t{c.arg(0)} | uint64_t{c.arg(1)} << 32);
  const int64_t b = static_cast<int64_t>(uint64_t{c.arg(2)} | uint64_t{c.arg(3)} << 32);
  int64_t q = 0;
  if (b == -1)
    q = a == std::numeric_limits<int64_t>::min() ? a : -a;
  else if (b != 0)
    q = a / b;
  c.g_eax = static_cast<uint32_t>(static_cast<uint64_t>(q));
  c.g_edx = static_cast<uint32_t>(static_cast<uint64_t>(q) >> 32);
  c.ret(16);
}
