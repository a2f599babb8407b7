// Whole x87 instructions on the GuestContext's register stack, for translated code: each helper
// takes its operands from ST0 (and ST1), leaves the results where the instruction leaves them,
// moves TOP as the instruction does and sets the condition bits the instruction defines.
//
//   x87_op_fsin(c);            // FSIN: ST0 = sin ST0
//   x87_op_fpatan(c);          // FPATAN: ST1 = atan2(ST1, ST0), pop
//
// Precision control (bits 8-9 of the control word) rounds only the results of add, subtract,
// multiply, divide and FSQRT. Of the helpers here only x87_op_fsqrt applies it; the
// transcendental results (FSIN, FCOS, FSINCOS, FPTAN, FPATAN, F2XM1, FYL2X) and FSCALE stand as
// computed. The arithmetic that translated code writes around them applies c.fprec itself.
//
// The instructions that report a range error (FSIN, FCOS, FSINCOS, FPTAN) set C2 and leave the
// stack untouched for a finite operand of magnitude 2^63 or more, and clear C2 otherwise. The
// others leave the status word as it is. x87 exceptions are never raised: an invalid operand
// gives a NaN, a zero divisor of the logarithm an infinity.
#pragma once

#include <cmath>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_helpers.h"

// FSIN: ST0 = sin ST0 with the x87's own reduction of large operands.
inline void x87_op_fsin(GuestContext& c) {
  double x = c.st(0);
  if (x87_trig_range_check(c, x)) c.st(0) = x87_fsin_via_sincos(x);
}

// FCOS: ST0 = cos ST0.
inline void x87_op_fcos(GuestContext& c) {
  double x = c.st(0);
  if (x87_trig_range_check(c, x)) c.st(0) = x87_fcos_via_sincos(x);
}

// FSINCOS: ST0 = sin x, then cos x pushed: ST0 = cos x, ST1 = sin x.
inline void x87_op_fsincos(GuestContext& c) {
  double x = c.st(0);
  if (!x87_trig_range_check(c, x)) return;
  double s = 0.0;
  double co = 0.0;
  if (x87_needs_pi_correction(x)) {
    x87_fsincos(x, &s, &co);
  } else {
    s = x87_host_sin(x);
    co = x87_host_cos(x);
  }
  c.st(0) = s;
  c.fpush(co);
}

// FPTAN: ST0 = tan x, then 1.0 pushed: ST0 = 1.0, ST1 = tan x.
inline void x87_op_fptan(GuestContext& c) {
  double x = c.st(0);
  if (!x87_trig_range_check(c, x)) return;
  c.st(0) = x87_fptan_via_sincos(x);
  c.fpush(1.0);
}

// FPATAN: ST1 = atan2(ST1, ST0) (the angle of the point (ST0, ST1)), then one pop.
inline void x87_op_fpatan(GuestContext& c) {
  double x = c.st(0);
  double y = c.st(1);
  c.st(1) = std::atan2(y, x);
  c.fpop();
}

// FSQRT: ST0 = sqrt ST0 under the precision control; a negative operand gives a NaN, -0 stays.
inline void x87_op_fsqrt(GuestContext& c) { c.st(0) = c.fprec_sqrt(c.st(0)); }

// F2XM1: ST0 = 2^ST0 - 1 (defined by the instruction for -1 <= ST0 <= 1). Formed as
// expm1(x ln 2) in the host's extended precision, as the x87 forms it internally, so that the
// double result is within half an ulp and a small result near zero keeps its digits.
inline void x87_op_f2xm1(GuestContext& c) {
  long double x = c.st(0);
  c.st(0) = static_cast<double>(std::expm1(x * 0.693147180559945309417232121458176568L));
}

// FYL2X: ST1 = ST1 * log2(ST0), then one pop. ST0 = +-0 gives an infinity of the opposite sign
// of ST1 (NaN when ST1 is 0 too); a negative ST0 gives a NaN.
inline void x87_op_fyl2x(GuestContext& c) {
  double x = c.st(0);
  double y = c.st(1);
  c.st(1) = y * std::log2(x);
  c.fpop();
}

// FLDLG2: pushes log10(2), the x87's constant as the register stack holds it (the nearest double).
inline constexpr double kX87Log10Of2 = 0.30102999566398119521;
inline void x87_op_fldlg2(GuestContext& c) { c.fpush(kX87Log10Of2); }

// FSCALE: ST0 = ST0 * 2^trunc(ST1); ST1 stays and nothing is popped.
inline void x87_op_fscale(GuestContext& c) { c.st(0) = x87_fscale(c.st(0), c.st(1)); }
