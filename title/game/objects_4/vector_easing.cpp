// The clamped vector easing step: a vector moves part of the way towards its target, the move's
// length capped.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_4.h"

// cdecl (out, current, target, divisor, maxStep): EAX = out.
GUEST_FUNCTION(0x60350, VectorGeometryQueryA) {
  uint32_t out = c.arg(0);
  uint32_t cur = c.arg(1);
  uint32_t tgt = c.arg(2);
  double divisor = static_cast<double>(c.arg_f32(3));
  double max_step = static_cast<double>(c.arg_f32(4));
  const uint32_t axes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  float cv[4];
  float step[4];
  for (int i = 0; i < 4; ++i) {
    cv[i] = ldf32(cur + axes[i]);
    step[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(tgt + axes[i])) - static_cast<double>(cv[i])));
  }
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double floor_sq = static_cast<double>(ldf32(guest_data::FloatZero));
  double k = c.fprec(one / divisor);
  for (float& s : step) s = static_cast<float>(c.fprec(static_cast<double>(s) * k));
  auto sq = [&](float v) { return c.fprec(static_cast<double>(v) * static_cast<double>(v)); };
  double len3 = c.fprec(c.fprec(sq(step[0]) + sq(step[1])) + sq(step[2]));
  double l = std::fabs(len3 < floor_sq || std::isnan(len3) ? floor_sq : c.fprec_sqrt(len3));
  if (l > max_step) {
    double len4 = c.fprec(c.fprec(c.fprec(sq(step[3]) + sq(step[0])) + sq(step[1])) + sq(step[2]));
    if (len4 >= floor_sq) {
      double n = c.fprec_sqrt(len4);
      stf32(c.arg_addr(2), static_cast<float>(n));
      if (n > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
        double inv = c.fprec(one / n);
        for (float& s : step) s = static_cast<float>(c.fprec(static_cast<double>(s) * inv));
      }
    }
    for (float& s : step) s = static_cast<float>(c.fprec(static_cast<double>(s) * max_step));
  }
  for (int i = 0; i < 4; ++i) {
    stf32(out + axes[i], static_cast<float>(c.fprec(static_cast<double>(cv[i]) + static_cast<double>(step[i]))));
  }
  c.g_eax = out;
  c.ret(0);
}
