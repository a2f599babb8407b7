// Single x87 instructions of the kit (runtime/core/guest_x87_ops.h) on one value: the operands
// pushed onto the context's register stack, the instruction, the result popped. For the routines
// of any title library that load a value, apply one instruction and store the result.
#pragma once

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace x87_step {

// FSIN: an operand of magnitude 2^63 or more stays as it is (C2 set).
inline double fsin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

// FCOS, with the same range rule.
inline double fcos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// FPATAN: the angle of the point (x, y), unrounded by the precision control.
inline double fpatan(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

// FSQRT under the precision control.
inline double fsqrt(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsqrt(c);
  return c.fpop();
}

// FILD of a 32-bit count the title treats as unsigned: the signed load, plus 2^32 (the title's
// constant) when negative, the addition under the precision control.
inline double fild_unsigned(const GuestContext& c, uint32_t n) {
  double d = static_cast<double>(static_cast<int32_t>(n));
  if (static_cast<int32_t>(n) < 0)
    d = c.fprec_add(d, static_cast<double>(ldf32(guest_data::FloatTwoPow32)));
  return d;
}

}  // namespace x87_step
