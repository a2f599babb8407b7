// The vector form of the title's easing: a four-component vector moved part of the way toward its
// target, the move capped in length.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_4.h"

namespace {

constexpr uint32_t kVectorEasingAxes[] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

double vector_easing_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

}  // namespace

// cdecl (out, current, target, divisor, maxStep): EAX = out. The step (target - current) / divisor
// keeps its direction but is no longer than maxStep; the test measures x, y, z, the cap scales over
// all four. Every component is worked out before out is written, so out may be current or target.
GUEST_FUNCTION(0x60350, VectorGeometryQueryA) {
  uint32_t out = c.arg(0), current = c.arg(1), target = c.arg(2);
  double divisor = c.arg_f32(3);
  double max_step = c.arg_f32(4);
  double floor = vector_easing_f(guest_data::FloatZero);
  double one = vector_easing_f(guest_data::FloatOne);

  float step[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t axis = kVectorEasingAxes[i];
    step[i] = static_cast<float>(c.fprec(vector_easing_f(target + axis) - vector_easing_f(current + axis)));
  }
  double k = c.fprec(one / divisor);
  for (float& s : step) s = static_cast<float>(c.fprec(s * k));

  double len3 = c.fprec(c.fprec(c.fprec(static_cast<double>(step[0]) * step[0]) +
                                c.fprec(static_cast<double>(step[1]) * step[1])) +
                        c.fprec(static_cast<double>(step[2]) * step[2]));
  double length = (len3 < floor || std::isnan(len3)) ? floor : c.fprec_sqrt(len3);
  length = std::fabs(length);
  if (length > max_step) {
    double len4 = c.fprec(c.fprec(c.fprec(c.fprec(static_cast<double>(step[3]) * step[3]) +
                                          c.fprec(static_cast<double>(step[0]) * step[0])) +
                                  c.fprec(static_cast<double>(step[1]) * step[1])) +
                          c.fprec(static_cast<double>(step[2]) * step[2]));
    if (!(len4 < floor) && !std::isnan(len4)) {
      double n = c.fprec_sqrt(len4);
      stf32(c.arg_addr(2), static_cast<float>(n));  // the target pointer's slot is dead by now
      if (n > vector_easing_f(guest_data::NormaliseMinLength)) {
        double r = c.fprec(one / n);
        for (float& s : step) s = static_cast<float>(c.fprec(s * r));
      }
    }
    for (float& s : step) s = static_cast<float>(c.fprec(s * max_step));
  }
  float result[4];
  for (int i = 0; i < 4; ++i) {
    result[i] = static_cast<float>(c.fprec(vector_easing_f(current + kVectorEasingAxes[i]) + step[i]));
  }
  for (int i = 0; i < 4; ++i) stf32(out + kVectorEasingAxes[i], result[i]);
  c.g_eax = out;
  c.ret(0);
}
