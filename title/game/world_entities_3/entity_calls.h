// Calls that the routines of the third world-entity group make over and over: the game seed's
// draws, the easing helpers and the angle wrap, each answering as the callee answers.
#pragma once

#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace entity_calls {

// Random_Float on the game seed: the draw (ST0, popped).
inline double draw_float(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// Random_Int on the game seed: EAX.
inline uint32_t draw_int(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

// EaseAngleTowards (angle, target, divisor): AL/EAX = 1 once the angle is on the target.
inline uint32_t ease_angle(GuestContext& c, uint32_t ret, uint32_t angle, float target, float divisor) {
  c.icall_cdecl(ret, guest_addr::EaseAngleTowards, angle, target, divisor);
  return c.g_eax;
}

// EaseFloatTowards (value, target, divisor).
inline uint32_t ease_float(GuestContext& c, uint32_t ret, uint32_t value, float target, float divisor) {
  c.icall_cdecl(ret, guest_addr::EaseFloatTowards, value, target, divisor);
  return c.g_eax;
}

// WrapAngle (a): ST0, popped.
inline double wrap_angle(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

// A float argument as the word pushed for it.
inline uint32_t float_word(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace entity_calls
