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
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t def = c.arg(1);
  float speed = ldf32(node + EffectInstance::kStep);
  float step = speed * ldf32(node + EffectInstance::kTimeRate);
  float clock = ldf32(node + EffectInstance::kTime) + step;
  stf32(node + EffectInstance::kTime, clock);
  bool one_shot = (ld8(node + ParticleNodeFlags::kModeByte) & ParticleNodeFlags::kOneShot) != 0;
  if (clock > ldf32(guest_data::FloatHundred) && !one_shot) stf32(node + EffectInstance::kTime, 0.0f);
  float phase = ldf32(node + EffectInstance::kPhase);
  phase = lds32(node + EffectInstance::kPhaseDir) > 0 ? phase + step : phase - step;
  stf32(node + EffectInstance::kPhase, phase);
  for (uint32_t i = 0; i < 3; ++i) {
    stf32(node + EffectInstance::kDamping + 4 * i, speed * ldf32(def + EffectDef::kDamping + 4 * i));
  }
  stf32(node + EffectInstance::kDamping + 12, 0.0f);
  int32_t capacity = lds32(node + EffectInstance::kCapacity);
  uint32_t elements = ld32(self + ParticleSystem::kElements);
  uint32_t live = 0;
  // A system whose element array could not be allocated has no slots to step.
  if (capacity > 0 && elements != 0) {
    bool tinted = ld8(node + EffectInstance::kTintSwitch) != 0;
    for (int32_t i = 0; i < capacity; ++i) {
      uint32_t e = elements + ParticleElementA::kSize * static_cast<uint32_t>(i);
      if (ldf32(e + ParticleElementA::kLifeRate) == ldf32(guest_data::FloatZero)) continue;
      c.icall_this(site(1), guest_addr::ParticleSystemA_ApplyKeys, self, e, def, node);
      if (tinted) {
        c.call_this(site(2), ParticleSystemA_StepElementAlt, self, e, node);
      } else {
        c.call_this(site(3), ParticleSystemA_StepElement, self, e, node);
      }
      if (ldf32(e + ParticleElementA::kLifeRate) != ldf32(guest_data::FloatZero)) ++live;
    }
  }
  c.g_eax = live;
  c.ret(8);
}

GUEST_FUNCTION(0x25DA10, ParticleSystemA_Update) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t spawn_context = c.arg(1);
  uint32_t def = c.arg(2);
  if (ld8(node + EffectInstance::kEnabled) == 0 && spawn_context != 0) {
    c.set_al(1);
    c.ret(12);
    return;
  }
  c.icall_this(site(1), guest_addr::EffectInstance_ApplyDistanceLod, node);
  bool one_shot = (ld8(node + ParticleNodeFlags::kModeByte) & ParticleNodeFlags::kOneShot) != 0;
  if (lds32(node + EffectInstance::kLive) == 0 && one_shot &&
      lds32(node + EffectInstance::kNextUnused) >= lds32(node + EffectInstance::kCountLimit)) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  c.call_this(site(2), ParticleSystemA_UpdateElements, self, node, def);
  uint32_t live = c.g_eax;
  st32(node + EffectInstance::kLive, live);
  if (spawn_context == 0) {
    c.set_al(live != 0 ? 1 : 0);
    c.ret(12);
    return;
  }
  if (ld8(node + EffectInstance::kSpawnStopped) == 0 &&
      static_cast<int32_t>(live) < lds32(node + EffectInstance::kCapacity)) {
    c.icall_this(site(3), guest_addr::ParticleSystemA_Spawn, self, spawn_context, def, node);
  }
  c.set_al(1);
  c.ret(12);
}
