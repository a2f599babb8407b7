// The per-frame update of families B and C: the element loop over 100-byte elements, family B's
// key walk whose scalar actions draw a random spread and family C's that sets a keyed vector and
// a colour without rates, the element steps (family B's colour at +48, family C's at +80), and
// the start values a new element takes from the definition's tracks and keys.
#include "runtime/core/guest.h"
#include "title/engine/effects/particle_shared.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The element step of both variants before the colour is packed: family A's move, the colour at
// +48 advanced by its rates.
void particle_b_integrate(uint32_t element, uint32_t node, float speed) {
  particle_move(element, node, speed);
  particle_advance4(element + ParticleElementBC::kColour, element + ParticleElementBC::kColourRate, speed);
}

// The element step of families B and C (element, node): the move and the +48 block with its
// rates, the colour at `colour` (tinted first at the node when `tinted`) packed, the ageing.
void particle_bc_step(GuestContext& c, GuestSite site, uint32_t colour, bool tinted) {
  uint32_t element = c.arg(0);
  uint32_t node = c.arg(1);
  float speed = ldf32(node + EffectInstance::kStep);
  particle_b_integrate(element, node, speed);
  uint32_t packed = element + colour;
  if (tinted) {
    particle_tint(node, element + colour);
    packed = node + EffectInstance::kTinted;
  }
  const uint32_t rets[4] = {site(1), site(2), site(3), site(4)};
  st32(element + ParticleElementBC::kPacked, particle_pack_colour(c, rets, packed));
  particle_age(element, speed);
  c.ret(8);
}

}  // namespace

// Keys are applied once each as the element's age passes their start. The running spread starts
// at ONE and carries over between the keys of one call.
GUEST_FUNCTION(0x259DF0, ParticleSystemB_ApplyKeys) {
  uint32_t element = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  float spread = ldf32(guest_data::FloatOne);
  bool one_spread = (ld8(node + ParticleNodeFlags::kModeByte) & ParticleSpawn::kOneSpread) != 0;
  for (;;) {
    uint32_t key = def + EffectDef::kKeys + EffectKey::kSize * ld32(element + ParticleElementBC::kKeyIndex);
    uint32_t type = ld32(key + EffectKey::kKind);
    if (type == EffectKey::kEnd) break;
    if (ldf32(key + EffectKey::kTime) > ldf32(element + ParticleElementBC::kAge)) break;
    float r = ldf32(element + ParticleElementBC::kLifeRate) * ldf32(key + EffectKey::kSlope);
    float base = ldf32(key + EffectKey::kValue);
    if (type < ParticleKeyType::kTableEntries) {
      uint32_t target = ld32(guest_data::ParticleSystemB_ApplyKeys_JumpTable + 4 * type);
      bool colour_from_phase = ld32(node + EffectInstance::kColourMode) == ParticlePhaseMode::kColourFromPhase;
      int32_t colour = -1;
      switch (target) {
        case ApplyKeysBCase::kScalar0:
          spread = ldf32(def + ParticleDefB::kScalarSpread0) * particle_signed_draw();
          stf32(element + ParticleElementBC::kScalar0, base + spread);
          break;
        case ApplyKeysBCase::kScalar1:
          if (!one_spread) spread = ldf32(def + ParticleDefB::kScalarSpread1) * particle_signed_draw();
          stf32(element + ParticleElementBC::kScalar1, base + spread);
          break;
        case ApplyKeysBCase::kScalar2:
          if (!one_spread) spread = ldf32(def + ParticleDefB::kScalarSpread2) * particle_signed_draw();
          stf32(element + ParticleElementBC::kScalar2, base + spread);
          break;
        case ApplyKeysBCase::kColour0:
          colour = 0;
          break;
        case ApplyKeysBCase::kColour1:
          colour = 1;
          break;
        case ApplyKeysBCase::kColour2:
          colour = 2;
          break;
        case ApplyKeysBCase::kColour3:
          colour = 3;
          break;
        case ApplyKeysBCase::kNothing:
          break;
        default:
          // An entry that names no case of this walk.
          c.ijump(target, 12);
          return;
      }
      if (colour >= 0 && !colour_from_phase) {
        uint32_t o = 4 * static_cast<uint32_t>(colour);
        stf32(element + ParticleElementBC::kColour + o, base);
        stf32(element + ParticleElementBC::kColourRate + o, r);
      }
    }
    st32(element + ParticleElementBC::kKeyIndex, ld32(element + ParticleElementBC::kKeyIndex) + 1);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x259FC0, ParticleSystemB_StepElement) { particle_bc_step(c, site, ParticleElementBC::kColour, false); }

// The packed colour is the tinted one, kept at the node; the element's colour stays untinted.
GUEST_FUNCTION(0x25A350, ParticleSystemB_StepElementAlt) { particle_bc_step(c, site, ParticleElementBC::kColour, true); }

// As family A's evaluation with the colour and its rates at +48..+76 and family B's keys.
GUEST_FUNCTION(0x25A790, ParticleSystemB_EvaluateElement) {
  const uint32_t rets[10] = {site(1), site(2), site(3), site(4), site(5),
                             site(6), site(7), site(8), site(9), site(10)};
  uint32_t element = c.arg(0);
  particle_evaluate(c, rets, c.g_ecx, element, c.arg(1), element + ParticleElementBC::kColour,
                    guest_addr::ParticleSystemB_ApplyKeys);
  c.ret(8);
}

GUEST_FUNCTION(0x25C110, ParticleSystemB_UpdateElements) {
  uint32_t node = c.arg(0);
  uint32_t def = c.arg(1);
  particle_frame_clock(node, def);
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.g_eax = particle_element_loop(c, rets, c.g_ecx, node, def, ParticleElementBC::kSize, guest_addr::ParticleSystemB_ApplyKeys,
                                  guest_addr::ParticleSystemB_StepElementAlt, guest_addr::ParticleSystemB_StepElement);
  c.ret(8);
}

GUEST_FUNCTION(0x25E1E0, ParticleSystemB_Update) {
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.set_al(particle_update(c, rets, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), guest_addr::ParticleSystemB_UpdateElements,
                           guest_addr::ParticleSystemB_Spawn));
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// Family C
// ---------------------------------------------------------------------------------------------

// Keys wait until the element's age has passed their start (a key starting at the age waits).
GUEST_FUNCTION(0x258140, ParticleSystemC_ApplyKeys) {
  uint32_t element = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  for (;;) {
    uint32_t key = def + EffectDef::kKeys + EffectKey::kSize * ld32(element + ParticleElementBC::kKeyIndex);
    uint32_t type = ld32(key + EffectKey::kKind);
    if (type == EffectKey::kEnd) break;
    if (ldf32(key + EffectKey::kTime) >= ldf32(element + ParticleElementBC::kAge)) break;
    float r = ldf32(element + ParticleElementBC::kLifeRate) * ldf32(key + EffectKey::kSlope);
    float base = ldf32(key + EffectKey::kValue);
    if (type < ParticleKeyType::kTableEntries) {
      uint32_t target = ld32(guest_data::ParticleSystemC_ApplyKeys_JumpTable + 4 * type);
      bool colour_from_phase = ld32(node + EffectInstance::kColourMode) == ParticlePhaseMode::kColourFromPhase;
      int32_t keyed = -1;
      int32_t colour = -1;
      switch (target) {
        case ApplyKeysCCase::kKeyed0:
          keyed = 0;
          break;
        case ApplyKeysCCase::kKeyed1:
          keyed = 1;
          break;
        case ApplyKeysCCase::kKeyed2:
          keyed = 2;
          break;
        case ApplyKeysCCase::kColour0:
          colour = 0;
          break;
        case ApplyKeysCCase::kColour1:
          colour = 1;
          break;
        case ApplyKeysCCase::kColour2:
          colour = 2;
          break;
        case ApplyKeysCCase::kColour3:
          colour = 3;
          break;
        case ApplyKeysCCase::kNothing:
          break;
        default:
          // An entry that names no case of this walk.
          c.ijump(target, 12);
          return;
      }
      if (keyed >= 0) {
        uint32_t o = 4 * static_cast<uint32_t>(keyed);
        stf32(element + ParticleElementC::kKeyed + o, base);
        stf32(element + ParticleElementC::kKeyedRate + o, r);
      }
      if (colour >= 0 && !colour_from_phase) {
        stf32(element + ParticleElementC::kColour + 4 * static_cast<uint32_t>(colour), base);
      }
    }
    st32(element + ParticleElementBC::kKeyIndex, ld32(element + ParticleElementBC::kKeyIndex) + 1);
  }
  c.ret(12);
}

// Family B's step with the colour at +80 packed; the keyed vector at +48 moves with its rates.
GUEST_FUNCTION(0x25A980, ParticleSystemC_StepElement) { particle_bc_step(c, site, ParticleElementC::kColour, false); }

GUEST_FUNCTION(0x25AD20, ParticleSystemC_StepElementAlt) { particle_bc_step(c, site, ParticleElementC::kColour, true); }

// Colour at +80 without rates: in colour mode 1 only the four colour values are copied.
GUEST_FUNCTION(0x25B160, ParticleSystemC_EvaluateElement) {
  const uint32_t rets[10] = {site(1), site(2), site(3), site(4), site(5),
                             site(6), site(7), site(8), site(9), site(10)};
  uint32_t element = c.arg(0);
  particle_evaluate(c, rets, c.g_ecx, element, c.arg(1), element + ParticleElementC::kColour,
                    guest_addr::ParticleSystemC_ApplyKeys, 4);
  c.ret(8);
}

GUEST_FUNCTION(0x25C750, ParticleSystemC_UpdateElements) {
  uint32_t node = c.arg(0);
  uint32_t def = c.arg(1);
  particle_frame_clock(node, def);
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.g_eax = particle_element_loop(c, rets, c.g_ecx, node, def, ParticleElementBC::kSize, guest_addr::ParticleSystemC_ApplyKeys,
                                  guest_addr::ParticleSystemC_StepElementAlt, guest_addr::ParticleSystemC_StepElement);
  c.ret(8);
}

GUEST_FUNCTION(0x25DC70, ParticleSystemC_Update) {
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  c.set_al(particle_update(c, rets, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), guest_addr::ParticleSystemC_UpdateElements,
                           guest_addr::ParticleSystemC_Spawn));
  c.ret(12);
}
