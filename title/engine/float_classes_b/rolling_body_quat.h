// The rolling body's quaternion normalisation, in single precision.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"

// s = x^2 + y^2 + z^2 + w^2; when s is a number not below s_floor and its root l is above the
// threshold, each component times 1 / l; otherwise the quaternion stays as it is.
inline void normalise_rolling_quat(uint32_t q, float s_floor = 0.0f,
                                   uint32_t threshold = guest_data::NormaliseMinLength_2F03A0) {
  float x = ldf32(q + Vec4::kX), y = ldf32(q + Vec4::kY), z = ldf32(q + Vec4::kZ), w = ldf32(q + Vec4::kW);
  float s = x * x + y * y + z * z + w * w;
  if (!(s >= s_floor)) return;
  float l = static_cast<float>(std::sqrt(static_cast<double>(s)));
  if (!(l > ldf32(threshold))) return;
  float k = ldf32(guest_data::FloatOne) / l;
  stf32(q + Vec4::kX, x * k);
  stf32(q + Vec4::kY, y * k);
  stf32(q + Vec4::kZ, z * k);
  stf32(q + Vec4::kW, w * k);
}
