// Stand-ins for the title compiler runtime's float helpers and its array construction: the
// float-to-integer conversion (truncation of ST0 into EDX:EAX), the power routine on the x87
// stack, and the loop that runs a constructor over each element of an array.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// ST0 truncated toward zero into EDX:EAX as a 64-bit integer; ST0 is popped. NaN, infinities and
// values outside the 64-bit range give the integer indefinite (only the top bit set).
GUEST_FUNCTION(0x2740A8, Crt_ftol) {
  double x = c.fpop();
  // Rounding control 3 (bits 10-11): chop.
  int64_t v = sse_cvt_to_int(x, c.g_fpu_cw | 0x0C00u, 64);
  c.set_edx_eax(static_cast<uint64_t>(v));
  c.ret(0);
}

// Base in ST(1), exponent in ST(0): both are consumed and base ^ exponent is left in ST(0).
GUEST_FUNCTION(0x2749B8, Crt_pow) {
  double exponent = c.fpop();
  double base = c.st(0);
  c.st(0) = std::pow(base, exponent);
  c.ret(0);
}

// (array, element size, element count, constructor): the constructor runs as a method (this in
// ECX, no arguments) on each element in increasing address order. The routine removes its 16
// argument bytes.
GUEST_FUNCTION(0x11000, Crt_ArrayConstruct) {
  uint32_t element = c.arg(0);
  uint32_t size = c.arg(1);
  uint32_t count = c.arg(2);
  uint32_t ctor = c.arg(3);
  for (uint32_t i = 0; i < count; ++i) {
    c.icall_this(site(1), ctor, element);
    element += size;
  }
  c.ret(16);
}

// The runtime's unsigned 64-bit shift right: EDX:EAX >> CL, the result in EDX:EAX. A count of
// 64 or more gives 0; no stack arguments.
GUEST_FUNCTION(0x275420, Crt_aullshr) {
  uint64_t v = (static_cast<uint64_t>(c.g_edx) << 32) | c.g_eax;
  uint32_t n = c.g_ecx & 0xFFu;
  c.set_edx_eax(n >= 64 ? 0 : v >> n);
  c.ret(0);
}
