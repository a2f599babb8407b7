// The title's random-number generator: a 32-bit linear congruential generator whose state (the
// seed) belongs to the caller. A Random object is just its seed; every draw steps it twice.
#include "title/engine/core/random.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

namespace {

uint32_t random_step(uint32_t seed) { return seed * Random::kMultiplier + Random::kIncrement; }

}  // namespace

// seed = value; EAX = value.
GUEST_FUNCTION(0x1CDDB0, Random_SetSeed) {
  uint32_t value = c.arg(0);
  st32(c.g_ecx + Random::kSeed, value);
  c.g_eax = value;
  c.ret(4);
}

// seed = source's seed; EAX = source, EDX = the value copied.
GUEST_FUNCTION(0x1CDDC0, Random_LoadState) {
  uint32_t source = c.arg(0);
  uint32_t value = ld32(source + Random::kSeed);
  st32(c.g_ecx + Random::kSeed, value);
  c.g_eax = source;
  c.g_edx = value;
  c.ret(4);
}

// target's seed = this seed; EAX = the value copied.
GUEST_FUNCTION(0x1CDDD0, Random_SaveState) {
  uint32_t target = c.arg(0);
  uint32_t value = ld32(c.g_ecx + Random::kSeed);
  st32(target + Random::kSeed, value);
  c.g_eax = value;
  c.ret(4);
}

// Two steps; EAX = upper halves of s1 and s2, EDX = s1 with its low half cleared.
GUEST_FUNCTION(0x1CDDE0, Random_Int) {
  uint32_t s1 = random_step(ld32(c.g_ecx + Random::kSeed));
  uint32_t s2 = random_step(s1);
  st32(c.g_ecx + Random::kSeed, s2);
  c.g_eax = (s1 & 0xFFFF0000u) | (s2 >> 16);
  c.g_edx = s1 & 0xFFFF0000u;
  c.ret(0);
}

// Two steps; the combined 32 bits shifted right once (0 to 2^31 - 1), scaled by the title's float
// constant, in ST0. The integer goes through a guest stack slot for the load and stays in ECX.
GUEST_FUNCTION(0x1CDE10, Random_Float) {
  uint32_t s1 = random_step(ld32(c.g_ecx + Random::kSeed));
  uint32_t s2 = random_step(s1);
  st32(c.g_ecx + Random::kSeed, s2);
  uint32_t n = ((s1 & 0xFFFF0000u) | (s2 >> 16)) >> 1;
  c.push(n);
  c.fpush(static_cast<double>(lds32(c.g_esp)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::RandomFloatScale)));
  c.g_ecx = c.pop();
  c.ret(0);
}
