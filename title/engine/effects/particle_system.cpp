// The particle-system objects of the three families (construction, destruction, the element
// array), the definition's track evaluators, the emitter's phase stepper, and family A's element
// evaluation and key walk.
#include "title/engine/effects/particle_shared.h"
#include "title/engine/effects/particle_system.h"

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The constructors of the three classes: their table, no element array.
void particle_system_construct(GuestContext& c, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  st32(self, vtable);
  st32(self + ParticleSystem::kElements, 0);
  c.g_eax = self;
  c.ret(0);
}

// The address of key i of a definition's key list.
uint32_t particle_key(uint32_t def, uint32_t i) { return def + EffectDef::kKeys + EffectKey::kSize * i; }

// base + rate x t in single precision.
float particle_key_value(uint32_t key, float t) {
  return ldf32(key + EffectKey::kValue) + ldf32(key + EffectKey::kSlope) * t;
}

// The walk of a single-value track: the value of the last key of `type` that the walk reaches;
// the walk stops at a key that starts at or after the clock (`start_counts`: only after it).
float particle_track_value(uint32_t def, uint32_t node, int32_t type, bool start_counts) {
  float clock = ldf32(node + EffectInstance::kTime);
  float result = 0.0f;
  for (uint32_t key = def + EffectDef::kKeys; ld32(key + EffectKey::kKind) != EffectKey::kEnd;
       key += EffectKey::kSize) {
    float start = ldf32(key + EffectKey::kTime);
    if (start_counts ? start > clock : start >= clock) break;
    if (lds32(key + EffectKey::kKind) == type) result = particle_key_value(key, clock);
  }
  return result;
}

// The actions of family A's key walk, in the order their bodies lie in the routine.
enum class KeyActionA : int32_t {
  kKeyed0,
  kKeyed1,
  kKeyed2,
  kColour0,
  kColour1,
  kColour2,
  kColour3,
  kNothing,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The objects
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x257DD0, EffectKindHandler1_ctor) { particle_system_construct(c, guest_data::EffectKindHandler1_vtable); }

GUEST_FUNCTION(0x258010, EffectKindHandler3_ctor) { particle_system_construct(c, guest_data::EffectKindHandler3_vtable); }

GUEST_FUNCTION(0x2580C0, EffectKindHandler4_ctor) { particle_system_construct(c, guest_data::EffectKindHandler4_vtable); }

// The base class's scalar deleting destructor (slot 0 of every family).
GUEST_FUNCTION(0x258270, ParticleSystem_dtor) {
  deleting_dtor_with(c, site, [](uint32_t self) { st32(self, guest_data::ParticleSystem_vtable); });
}

GUEST_FUNCTION(0x258250, ParticleSystem_ReleaseElements) {
  uint32_t self = c.g_ecx;
  uint32_t elements = ld32(self + ParticleSystem::kElements);
  if (elements != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, elements);
    st32(self + ParticleSystem::kElements, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x257DE0, ParticleSystemA_Init) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t capacity = ld32(node + EffectInstance::kCapacity);
  st32(self + ParticleSystem::kArrayBytes, 0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, capacity * ParticleSystem::kElementSizeA, 0u);
  uint32_t elements = c.g_eax;
  st32(self + ParticleSystem::kElements, elements);
  if (elements == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  guest_fill(elements, 0, capacity * ParticleSystem::kElementSizeA);
  st32(self + ParticleSystem::kArrayBytes, capacity * ParticleSystem::kElementSizeA);
  st32(self + ParticleSystem::kScaledCount, capacity * ParticleSystem::kScaleA);
  c.set_al(1);
  c.ret(8);
}

// As family A's with 100-byte elements; the sizes are written also when the allocation fails.
GUEST_FUNCTION(0x2580D0, ParticleSystemBC_Init) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t capacity = ld32(node + EffectInstance::kCapacity);
  st32(self + ParticleSystem::kArrayBytes, 0);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, capacity * ParticleSystem::kElementSizeBC, 0u);
  uint32_t elements = c.g_eax;
  st32(self + ParticleSystem::kElements, elements);
  st32(self + ParticleSystem::kArrayBytes, capacity * ParticleSystem::kElementSizeBC);
  st32(self + ParticleSystem::kScaledCount, capacity * ParticleSystem::kScaleBC);
  if (elements == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  guest_fill(elements, 0, capacity * ParticleSystem::kElementSizeBC);
  c.set_al(1);
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// Tracks and phase
// ---------------------------------------------------------------------------------------------

// Type 11: a key that starts exactly at the clock does not count.
GUEST_FUNCTION(0x257C30, ParticleDef_EvalStartAgeTrack) {
  float v = particle_track_value(c.arg(0), c.arg(1), ParticleKeyType::kStartAge, false);
  c.fpush(static_cast<double>(v));
  c.ret(8);
}

// Type 10: a key that starts exactly at the clock counts.
GUEST_FUNCTION(0x257C90, ParticleDef_EvalNodeTrack10) {
  float v = particle_track_value(c.arg(0), c.arg(1), ParticleKeyType::kNodeTrack, true);
  c.fpush(static_cast<double>(v));
  c.ret(8);
}

// out[k] = base + rate x t and out[4 + k] = 0 for the colour keys (types 6 to 9) that start
// before t; the switch's table picks the component.
GUEST_FUNCTION(0x257CF0, ParticleDef_EvalColourTracks) {
  uint32_t def = c.arg(0);
  float t = c.arg_f32(1);
  uint32_t out = c.arg(2);
  uint32_t table = guest_data::ParticleDef_EvalColourTracks_JumpTable;
  for (uint32_t key = def + EffectDef::kKeys; ld32(key + EffectKey::kKind) != EffectKey::kEnd;
       key += EffectKey::kSize) {
    if (ldf32(key + EffectKey::kTime) >= t) break;
    uint32_t index = ld32(key + EffectKey::kKind) - static_cast<uint32_t>(ParticleKeyType::kColourFirst);
    if (index >= ParticleKeyType::kColourCount) continue;
    uint32_t target = ld32(table + 4 * index);
    int32_t k = routine_case_rank(table, ParticleKeyType::kColourCount, guest_addr::ParticleDef_EvalColourTracks,
                                  guest_data::ParticleDef_EvalColourTracks_JumpTable, target);
    if (k < 0) {
      c.ijump(target, 12);
      return;
    }
    if (k >= static_cast<int32_t>(ParticleKeyType::kColourCount)) continue;
    uint32_t u = static_cast<uint32_t>(k);
    stf32(out + 4 * u, particle_key_value(key, t));
    stf32(out + ColourTracks::kRate + 4 * u, 0.0f);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x258290, EmitterNode_StepPhase) {
  uint32_t node = c.arg(0);
  float end = ldf32(guest_data::FloatHundred);
  float phase = ldf32(node + EffectInstance::kPhase);
  float result = 0.0f;
  switch (ld32(node + EffectInstance::kPhaseMode)) {
    case ParticlePhaseMode::kWrap:
      st32(node + EffectInstance::kPhaseDir, 1);
      if (phase > end) {
        phase = phase - end;
        stf32(node + EffectInstance::kPhase, phase);
      }
      result = phase;
      break;
    case ParticlePhaseMode::kBounce:
      if (phase > end) {
        stf32(node + EffectInstance::kPhase, end);
        st32(node + EffectInstance::kPhaseDir, 0xFFFFFFFFu);
        result = end;
        break;
      }
      if (phase < 0.0f) {
        phase = 0.0f;
        stf32(node + EffectInstance::kPhase, phase);
        st32(node + EffectInstance::kPhaseDir, 1);
      }
      result = phase;
      break;
    case ParticlePhaseMode::kRandom: {
      st32(node + EffectInstance::kPhaseDir, 1);
      float v = static_cast<float>(static_cast<int32_t>(particle_random_draw())) *
                ldf32(guest_data::EffectRandomScale);
      if (v < 0.0f) v = 0.0f;
      if (v > end) v = end;
      result = v;
      break;
    }
    default:
      break;
  }
  c.fpush(static_cast<double>(result));
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Family A: element evaluation and keys
// ---------------------------------------------------------------------------------------------

// Keys are applied once each, in list order, as the element's age passes their start.
GUEST_FUNCTION(0x257E50, ParticleSystemA_ApplyKeys) {
  uint32_t element = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  uint32_t table = guest_data::ParticleSystemA_ApplyKeys_JumpTable;
  for (;;) {
    uint32_t key = particle_key(def, ld32(element + ParticleElementA::kKeyIndex));
    uint32_t type = ld32(key + EffectKey::kKind);
    if (type == EffectKey::kEnd) break;
    if (ldf32(key + EffectKey::kTime) > ldf32(element + ParticleElementA::kAge)) break;
    float r = ldf32(key + EffectKey::kSlope) * ldf32(element + ParticleElementA::kLifeRate);
    uint32_t base = ld32(key + EffectKey::kValue);
    if (type < ParticleKeyType::kTableEntries) {
      uint32_t target = ld32(table + 4 * type);
      int32_t rank = routine_case_rank(table, ParticleKeyType::kTableEntries, guest_addr::ParticleSystemA_ApplyKeys,
                                       guest_data::ParticleSystemA_ApplyKeys_JumpTable, target);
      if (rank < 0) {
        c.ijump(target, 12);
        return;
      }
      auto action = static_cast<KeyActionA>(rank);
      bool colour_from_phase = ld32(node + EffectInstance::kColourMode) == ParticlePhaseMode::kColourFromPhase;
      switch (action) {
        case KeyActionA::kKeyed0:
        case KeyActionA::kKeyed1:
        case KeyActionA::kKeyed2: {
          uint32_t k = static_cast<uint32_t>(rank);
          st32(element + ParticleElementA::kKeyed + 4 * k, base);
          stf32(element + ParticleElementA::kKeyedRate + 4 * k, r);
          break;
        }
        case KeyActionA::kColour0:
        case KeyActionA::kColour1:
        case KeyActionA::kColour2:
        case KeyActionA::kColour3: {
          if (colour_from_phase) break;
          uint32_t k = static_cast<uint32_t>(rank - static_cast<int32_t>(KeyActionA::kColour0));
          st32(element + ParticleElementA::kColour + 4 * k, base);
          stf32(element + ParticleElementA::kColourRate + 4 * k, r);
          break;
        }
        default:
          break;
      }
    }
    st32(element + ParticleElementA::kKeyIndex, ld32(element + ParticleElementA::kKeyIndex) + 1);
  }
  c.ret(12);
}

// The start values a new element takes from the definition: colour (from the phase-driven
// tracks in colour mode 1), start age, the node's type-10 value, the keys due, the packed colour.
GUEST_FUNCTION(0x258CB0, ParticleSystemA_EvaluateElement) {
  const uint32_t rets[10] = {site(1), site(2), site(3), site(4), site(5),
                             site(6), site(7), site(8), site(9), site(10)};
  uint32_t element = c.arg(0);
  particle_evaluate(c, rets, c.g_ecx, element, c.arg(1), element + ParticleElementA::kColour,
                    guest_addr::ParticleSystemA_ApplyKeys);
  c.ret(8);
}
