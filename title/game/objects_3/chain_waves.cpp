// The chained wave drivers: an angle from the clock, from the object or from its arc state, handed
// down the object's slot-0 resource chain to every element of the wave class.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {

// (t mod period) - one turn, as f32, then the clamp against K.
float chain_clock_angle(GuestContext& c, uint32_t ret, double t) {
  // Turns a time into an angle in three steps: remainder, minus one turn, clamp. If |m| is below
  // K, a negative m becomes 0 and any other is kept. Otherwise a negative m is raised by K and a
  // positive one becomes the fixed half turn. With K = 3, m = -1 gives 0 and m = -5 gives -2.
  c.fpush(t);
  c.fpush(ldf64(guest_data::DriveWavePeriod));
  c.icall(ret, guest_addr::Crt_fmod);
  double r = c.fpop();
  // Rounded to a float before the comparisons, so the clamp decides on the value that is returned.
  float m = static_cast<float>(c.fprec_sub(r, ldf32(guest_data::FloatTwoPi)));
  float k = ldf32(guest_data::FloatPi);
  float zero = ldf32(guest_data::FloatZero);
  if (std::fabs(m) < k) return m < zero ? 0.0f : m;
  return m < zero ? static_cast<float>(c.fprec_add(m, k)) : std::bit_cast<float>(ChainWave::kHalfTurnBits);
}

// Asks the element for its type descriptor through its table, then looks for desc in that class
// chain, so derived classes match too.
bool chain_derives(GuestContext& c, uint32_t ret, uint32_t data, uint32_t desc) {
  c.vcall(ret, data, ChainWave::kSlotTypeDescriptor);
  return class_chain_contains(c.g_eax, desc);
}

// Every element of the slot-0 chain that derives from desc gets the angle a.
void chain_wave_step(GuestContext& c, GuestSite site, uint32_t self, float a, uint32_t desc) {
  // The walk starts from the driver but never places it; the first candidate is its slot-0
  // resource. Only a null link ends the loop, so the chain must not lead back to itself.
  uint32_t obj = self;
  for (;;) {
    c.icall_this(site(11), guest_addr::RegisteredObject_GetResourceData, obj, 0u, 0u);
    uint32_t data = c.g_eax;
    if (data == 0) break;
    if (chain_derives(c, site(12), data, desc)) {
      c.icall_this(site(13), guest_addr::GameObject_PlaceAtSwingOffset, data, a, ChainWave::kAmplitude, ChainWave::kBase);
    }
    // Moves on whether or not the element matched, so other classes in the middle do not cut the
    // chain short.
    obj = data;
  }
}

float chain_plus_offset(GuestContext& c, double x) {
  return static_cast<float>(c.fprec_add(x, ldf32(guest_data::FloatHalfPi)));
}

}  // namespace

GUEST_FUNCTION(0x56C20, DriveChainWave) {
  uint32_t self = c.g_ecx;
  float x = chain_clock_angle(c, site(1), ldf32(guest_data::GameClock));
  chain_wave_step(c, site, self, chain_plus_offset(c, x), guest_data::TypeDescriptor32EEEC);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x56CE0, DriveChainWaveFromAngle) {
  uint32_t self = c.g_ecx;
  // A local copy is limited and the object's field stays as it was. A quarter turn is then
  // subtracted, where the other drivers add one.
  float v = ldf32(self + ChainWave::kAngle);
  if (v < ldf32(guest_data::FloatZero)) {
    v = 0.0f;
  } else if (v > ldf32(guest_data::FloatTwoPi)) {
    v = std::bit_cast<float>(ChainWave::kFullTurnBits);
  }
  float a = static_cast<float>(c.fprec_sub(v, ldf32(guest_data::FloatHalfPi)));
  chain_wave_step(c, site, self, a, guest_data::TypeDescriptor32EEEC);
  c.g_eax = 2;
  c.ret(0);
}

// State 0 raises the arc angle by the step until it sticks at the half turn, and state 1 lowers it
// until it sticks at 0. Any other state holds it. The chain is driven in each case, from the angle
// as stored.
GUEST_FUNCTION(0x56D70, ArcRateObject_Update) {
  uint32_t self = c.g_ecx;
  uint16_t state = ld16(self + ChainWave::kArcState);
  uint32_t at = self + ChainWave::kArcAngle;
  if (state == 0) {
    float v = static_cast<float>(c.fprec_add(ldf32(at), ldf32(self + ChainWave::kArcStep)));
    stf32(at, v);
    // Stores the exact bits of the half turn in place of the overshoot, so repeated updates cannot
    // drift beyond it.
    if (v > ldf32(guest_data::FloatPi)) st32(at, ChainWave::kHalfTurnBits);
  } else if (state == 1) {
    float v = static_cast<float>(c.fprec_sub(ldf32(at), ldf32(self + ChainWave::kArcStep)));
    stf32(at, v);
    if (v < ldf32(guest_data::FloatZero)) st32(at, 0);
  }
  chain_wave_step(c, site, self, chain_plus_offset(c, ldf32(at)), guest_data::TypeDescriptor32EEEC);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x56F80, DriveChainTravellingWave) {
  uint32_t self = c.g_ecx;
  float t = ldf32(guest_data::GameClock);
  uint32_t obj = self;
  // The angle is worked out before the link is followed, so the first element gets the clock's own
  // time and each further link a later one.
  while (obj != 0) {
    float x = chain_clock_angle(c, site(1), t);
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, obj, 0u, 0u);
    uint32_t data = c.g_eax;
    obj = data;
    if (data != 0 && chain_derives(c, site(3), data, guest_data::TypeDescriptor32E4BC)) {
      c.icall_this(site(4), guest_addr::GameObject_PlaceAtSwingOffset, data, chain_plus_offset(c, x),
                   ChainWave::kAmplitude, ChainWave::kBase);
    }
    // Advanced for each link, matching or not, so an element's phase depends on its place in the
    // chain. The sum is rounded to a float at each step.
    t = static_cast<float>(c.fprec_add(t, ldf32(guest_data::Float_2F61A0)));
  }
  // Cleared on each call, even when the chain is empty.
  st32(self + ChainWave::kTravelWord, 0);
  c.g_eax = 2;
  c.ret(0);
}
