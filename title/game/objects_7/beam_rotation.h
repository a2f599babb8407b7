// The rotation matrix the beam objects build from a scene object's three angles (pitch, yaw,
// roll), whatever rotation mode the scene object keeps: row 2 is the forward axis.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"

inline void beam_angle_matrix(GuestContext& c, uint32_t m, double pitch, double yaw, double roll) {
  double sp = x87_step::fsin(c, pitch), cp = x87_step::fcos(c, pitch);
  double sy = x87_step::fsin(c, yaw), cy = x87_step::fcos(c, yaw);
  double sr = x87_step::fsin(c, roll), cr = x87_step::fcos(c, roll);
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  GuestMat4 out{m};
  out.set(0, 0, static_cast<float>(c.fprec_add(mul(cr, cy), mul(mul(sr, sp), sy))));
  out.set(0, 1, static_cast<float>(mul(sr, cp)));
  out.set(0, 2, static_cast<float>(c.fprec_sub(mul(mul(sr, sp), cy), mul(cr, sy))));
  out.set(0, 3, 0.0f);
  out.set(1, 0, static_cast<float>(c.fprec_sub(mul(mul(cr, sp), sy), mul(sr, cy))));
  out.set(1, 1, static_cast<float>(mul(cr, cp)));
  out.set(1, 2, static_cast<float>(c.fprec_add(mul(sr, sy), mul(mul(cr, sp), cy))));
  out.set(1, 3, 0.0f);
  out.set(2, 0, static_cast<float>(mul(cp, sy)));
  out.set(2, 1, static_cast<float>(-sp));
  out.set(2, 2, static_cast<float>(mul(cp, cy)));
  out.set(2, 3, 0.0f);
  out.set(3, 0, 0.0f);
  out.set(3, 1, 0.0f);
  out.set(3, 2, 0.0f);
  out.set(3, 3, 1.0f);
}
