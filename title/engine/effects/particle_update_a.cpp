// Family A's per-frame update: the node's clock and phase, the keys that fall due for every live
// element, the element step (position, velocity, keyed vector, colour, age) and the spawning at
// the end of the frame.
#include "runtime/core/guest.h"
#include "title/engine/effects/particle_shared.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The step both element steps share before the colour is packed: position, velocity, keyed
// vector and colour, component by component in single precision.
void particle_a_integrate(uint32_t element, uint32_t node, float speed) {
  particle_move(element, node, speed);
  particle_advance4(element + ParticleElementA::kKeyed, element + ParticleElementA::kKeyedRate, speed);
  particle_advance4(element + ParticleElementA::kColour, element + ParticleElementA::kColourRate, speed);
}

}  // namespace

GUEST_FUNCTION(0x258380, ParticleSystemA_StepElement) {
  uint32_t element = c.arg(0);
  uint32_t node = c.arg(1);
  float speed = ldf32(node + EffectInstance::kStep);
  particle_a_integrate(element, node, speed);
  const uint32_t rets[4] = {site(1), site(2), site(3), site(4)};
  st32(element + ParticleElementA::kPacked, particle_pack_colour(c, rets, element + ParticleElementA::kColour));
  particle_age(element, speed);
  c.ret(8);
}

// The packed colour is the element's colour tinted by the node's tint, kept at the node's
// tinted-colour block; the element's own colour stays untinted.
GUEST_FUNCTION(0x2587C0, ParticleSystemA_StepElementAlt) {
  uint32_t element = c.arg(0);
  uint32_t node = c.arg(1);
  float speed = ldf32(node + EffectInstance::kStep);
  particle_a_integrate(element, node, speed);
  particle_tint(node, element + ParticleElementA::kColour);
  const uint32_t rets[4] = {site(1), site(2), site(3), site(4)};
  st32(element + ParticleElementA::kPacked, particle_pack_colour(c, rets, node + EffectInstance::kTinted));
  particle_age(element, speed);
  c.ret(8);
}

GUEST_FUNCTION(0x25BDA0, ParticleSystemA_UpdateElements) {
  uint32_t node = c.arg(0);
  uint32_t def = c.arg(1);
  particle_frame_clock(node, def);
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.g_eax = particle_element_loop(c, rets, c.g_ecx, node, def, ParticleElementA::kSize, guest_addr::ParticleSystemA_ApplyKeys,
                                  guest_addr::ParticleSystemA_StepElementAlt, guest_addr::ParticleSystemA_StepElement);
  c.ret(8);
}

GUEST_FUNCTION(0x25DA10, ParticleSystemA_Update) {
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.set_al(particle_update(c, rets, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), guest_addr::ParticleSystemA_UpdateElements,
                           guest_addr::ParticleSystemA_Spawn));
  c.ret(12);
}
