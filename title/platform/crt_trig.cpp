// Stand-ins for the title compiler runtime's x87 remainder, arcsine and arc cosine. All three take
// their operands on the guest x87 stack and leave the result in ST0; none has stack arguments.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// The caller pushes the dividend and then the divisor; both are popped and the remainder pushed,
// with the sign of the dividend and a magnitude below the divisor's (fmod is exact).
GUEST_FUNCTION(0x2747EE, Crt_fmod) {
  double divisor = c.fpop();
  double dividend = c.fpop();
  c.fpush(std::fmod(dividend, divisor));
  c.ret(0);
}

// ST0 replaced by its arcsine in radians.
GUEST_FUNCTION(0x27481C, Crt_asin) {
  c.st(0) = std::asin(c.st(0));
  c.ret(0);
}

// ST0 replaced by its arc cosine in radians, as atan2(sqrt((1 - x)(1 + x)), x): the square root
// goes below x and FPATAN takes the angle of the point (x, root). The two sums, their product and
// the square root are x87 steps under the precision control; FPATAN itself is not rounded.
GUEST_FUNCTION(0x2748E8, Crt_acos) {
  double x = c.st(0);
  double below = c.fprec_sub(1.0, x);
  double above = c.fprec_add(1.0, x);
  c.st(0) = c.fprec_mul(below, above);
  x87_op_fsqrt(c);
  c.fpush(x);
  x87_op_fpatan(c);
  c.ret(0);
}
