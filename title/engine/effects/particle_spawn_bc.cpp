// Spawning of families B and C (the same code, each calling its own family's routines): the
// frame's element count from the spawn rate, positions from the node's callback, the spawn
// context's matrix or a part's sampler, slot hand-out over 100-byte elements, and a new
// element's start values.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/effects/particle_shared.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

// Velocity of a new element from its direction and speed: (s x d + inherited when set) x time
// scale, the position moved to `position`, the velocity turned by the matrix; the inherited
// velocity x time scale is added after the turn when `after` is set.
void particle_b_launch(GuestContext& c, uint32_t ret, uint32_t e, uint32_t node, const float (&d)[4], float s,
                       uint32_t position, uint32_t matrix, bool after) {
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  float time_scale = ldf32(node + EffectInstance::kRate);
  uint32_t inherited = node + EffectInstance::kVelocity;
  uint32_t vel = e + ParticleElementBC::kVelocity;
  for (uint32_t k = 0; k < 4; ++k) {
    float v = s * d[k];
    if (inherit) v = v + ldf32(inherited + 4 * k);
    stf32(vel + 4 * k, v * time_scale);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = e + ParticleElementBC::kPosition + 4 * k;
    stf32(p, ldf32(p) + ldf32(position + 4 * k));
  }
  {
    GuestLocal turned(c, 16, 16);
    c.icall_std(ret, guest_addr::Xgx_VectorTransform, turned.addr(), vel, matrix);
    GuestVec4{vel}.copy_from(GuestVec4{turned.addr()});
  }
  if (after) {
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(vel + 4 * k, ldf32(vel + 4 * k) + ldf32(inherited + 4 * k) * time_scale);
    }
  }
}

// The identity matrix: the diagonal ONE, everything else 0.0.
void particle_identity(uint32_t m) {
  for (uint32_t k = 0; k < 16; ++k) stf32(m + 4 * k, 0.0f);
  for (uint32_t k = 0; k < 4; ++k) st32(m + 20 * k, ld32(guest_data::FloatOne));
}

// The spawn context's matrix copied to `m`; its translation row (0, 0, 0, ONE) afterwards is the
// caller's to set.
void particle_context_matrix(uint32_t m, uint32_t context) {
  guest_copy(m, context + SpawnContext::kMatrix, 64);
}

void particle_clear_translation(uint32_t m) {
  stf32(m + SpawnContext::kRow3 + Vec4::kX, 0.0f);
  stf32(m + SpawnContext::kRow3 + Vec4::kY, 0.0f);
  stf32(m + SpawnContext::kRow3 + Vec4::kZ, 0.0f);
  st32(m + SpawnContext::kRow3 + Vec4::kW, ld32(guest_data::FloatOne));
}

// The routines of one family that its spawning calls.
struct BCFamily {
  uint32_t init;            // InitElement
  uint32_t evaluate;        // EvaluateElement
  uint32_t emit;            // EmitElement
  uint32_t emit_directed;   // EmitElementDirected
  uint32_t from_sampler;    // EmitFromSampler
  uint32_t keyed;           // where the keyed start values go
  bool unscaled;            // the spawn offset skips the node's axis factors
};

const BCFamily kFamilyB = {guest_addr::ParticleSystemB_InitElement,       guest_addr::ParticleSystemB_EvaluateElement,
                           guest_addr::ParticleSystemB_EmitElement,       guest_addr::ParticleSystemB_EmitElementDirected,
                           guest_addr::ParticleSystemB_EmitFromSampler,   ParticleElementBC::kScalars,
                           false};
const BCFamily kFamilyC = {guest_addr::ParticleSystemC_InitElement,       guest_addr::ParticleSystemC_EvaluateElement,
                           guest_addr::ParticleSystemC_EmitElement,       guest_addr::ParticleSystemC_EmitElementDirected,
                           guest_addr::ParticleSystemC_EmitFromSampler,   ParticleElementBC::kColour,
                           true};

// InitElement (node, element, matrix): start position in the emission box, lifetime, keyed start
// values, the evaluation of colour and keys, and the entry word.
void particle_bc_init(GuestContext& c, GuestSite site, const BCFamily& family) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t e = c.arg(1);
  uint32_t matrix = c.arg(2);
  stf32(e + ParticleElementBC::kAge, 0.0f);
  st32(e + ParticleElementBC::kKeyIndex, 0);
  for (uint32_t i = 4; i-- > 0;) stf32(e + ParticleElementBC::kColourRate + 4 * i, 0.0f);
  particle_box_position(c, site(1), e, node, node + EffectInstance::kVectors,
                        ldf32(node + EffectInstance::kVectors + Vec4::kW), matrix, family.unscaled);
  uint32_t def = ld32(node + EffectInstance::kDef);
  particle_life_and_keyed(e, node, def, e + family.keyed);
  c.icall_this(site(2), family.evaluate, self, e, node);
  // Without a resolved reference the single-entry rule is not considered.
  uint32_t ref_def = particle_ref_def(c, site(3), node);
  particle_pick_entry(c, e + ParticleElementBC::kEntry, node, ref_def, def);
  c.ret(12);
}

// EmitElement (node, position, matrix): a slot, its start values, a random direction from the
// azimuth and polar angle and a speed; the inherited velocity enters before and after the turn.
void particle_bc_emit(GuestContext& c, GuestSite site, const BCFamily& family) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t matrix = c.arg(2);
  c.icall_this(site(1), guest_addr::ParticleSystemBC_FindFreeElement, self, node);
  uint32_t e = c.g_eax;
  if (e == 0) {
    c.ret(12);
    return;
  }
  c.icall_this(site(2), family.init, self, node, e, matrix);
  // Azimuth first, then polar angle; a spread of 0.0 draws nothing (a NaN spread draws).
  float b = ldf32(node + EffectInstance::kAzimuthBase);
  if (ldf32(node + EffectInstance::kAzimuthSpread) != 0.0f) {
    b = ldf32(node + EffectInstance::kAzimuthBase) + ldf32(node + EffectInstance::kAzimuthSpread) * particle_signed_draw();
  }
  float a = ldf32(node + EffectInstance::kPolarBase);
  if (ldf32(node + EffectInstance::kPolarSpread) != 0.0f) {
    a = ldf32(node + EffectInstance::kPolarBase) + ldf32(node + EffectInstance::kPolarSpread) * particle_signed_draw();
  }
  double sin_a = x87_step::fsin(c, static_cast<double>(a));
  double cos_b = x87_step::fcos(c, static_cast<double>(b));
  double cos_a = x87_step::fcos(c, static_cast<double>(a));
  double sin_b = x87_step::fsin(c, static_cast<double>(b));
  const float d[4] = {static_cast<float>(c.fprec_mul(sin_a, cos_b)), static_cast<float>(cos_a),
                      static_cast<float>(c.fprec_mul(sin_a, sin_b)), 0.0f};
  float s = ldf32(node + EffectInstance::kSpeedBase);
  if (ldf32(node + EffectInstance::kSpeedSpread) != 0.0f) {
    s = ldf32(node + EffectInstance::kSpeedBase) + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  }
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  particle_b_launch(c, site(3), e, node, d, s, position, matrix, inherit);
  c.g_eax = e;
  c.ret(12);
}

// EmitElementDirected (node, position, direction, matrix): the speed always draws; the inherited
// velocity enters once, turned when the node's byte is set, unturned when not.
void particle_bc_emit_directed(GuestContext& c, GuestSite site, const BCFamily& family) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t direction = c.arg(2);
  uint32_t matrix = c.arg(3);
  c.icall_this(site(1), guest_addr::ParticleSystemBC_FindFreeElement, self, node);
  uint32_t e = c.g_eax;
  if (e == 0) {
    c.ret(16);
    return;
  }
  c.icall_this(site(2), family.init, self, node, e, matrix);
  float s = ldf32(node + EffectInstance::kSpeedBase) + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  const float d[4] = {ldf32(direction + Vec4::kX), ldf32(direction + Vec4::kY), ldf32(direction + Vec4::kZ),
                      ldf32(direction + Vec4::kW)};
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  particle_b_launch(c, site(3), e, node, d, s, position, matrix, !inherit);
  c.g_eax = e;
  c.ret(16);
}

void particle_bc_from_sampler(GuestContext& c, GuestSite site, const BCFamily& family) {
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  particle_sample_loop(c, rets, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), c.arg(3), family.emit_directed, family.emit);
  c.ret(16);
}

// Spawn (spawn context, def, node).
void particle_bc_spawn(GuestContext& c, GuestSite site, const BCFamily& family) {
  uint32_t self = c.g_ecx;
  uint32_t context = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  int32_t room = lds32(node + EffectInstance::kNearCount) - lds32(node + EffectInstance::kLive);
  if (room <= 0) {
    c.ret(12);
    return;
  }
  uint32_t n = particle_spawn_count(c, site(1), node, ParticleSpawnBC::kRate);
  if (n == 0) {
    c.ret(12);
    return;
  }
  uint32_t callback = ld32(node + EffectInstance::kSpawnCallback);
  if (callback != 0) {
    GuestLocal buffer(c, ParticleSpawn::kCallbackBatch * 16);
    GuestLocal m(c, 64);
    GuestLocal fresh(c, 64);
    particle_identity(m.addr());
    uint32_t v = 0;
    uint32_t i = 0;
    for (uint32_t emitted = 0;;) {
      if (v == 0) {
        uint32_t batch = static_cast<uint32_t>(room) < ParticleSpawn::kCallbackBatch ? static_cast<uint32_t>(room)
                                                                                    : ParticleSpawn::kCallbackBatch;
        v = batch < n ? batch : n;
        c.icall_cdecl(site(2), callback, context, buffer.addr(), v);
        i = batch % v;
        GuestVec4{node + EffectInstance::kPosition}.copy_from(GuestVec4{buffer.addr()});
      }
      guest_copy(fresh.addr(), m.addr(), 64);
      c.icall_this(site(3), family.emit, self, node, buffer + 16 * i, fresh.addr());
      if (c.g_eax == 0) break;
      i = (i + ParticleSpawn::kCallbackStride) % v;
      if (++emitted >= n) break;
    }
  } else if ((ld8(context + SpawnContext::kFlags) & SpawnContext::kNoSpawn) != 0) {
    // The context asks for no spawning at its matrix or part.
  } else if (ld32(node + EffectInstance::kRefPackage) == 0) {
    GuestLocal m(c, 64 + 16);
    uint32_t p = m + 64;
    particle_context_matrix(m.addr(), context);
    GuestVec4{p}.copy_from(GuestVec4{m + SpawnContext::kRow3});
    c.icall_this(site(4), guest_addr::Matrix_ToEulerXYZ, m.addr(), node + EffectInstance::kAngles);
    GuestVec4{node + EffectInstance::kPosition}.copy_from(GuestVec4{p});
    particle_clear_translation(m.addr());
    for (uint32_t i = 0; i < n; ++i) {
      c.icall_this(site(5), family.emit, self, node, p, m.addr());
      if (c.g_eax == 0) break;
    }
  } else {
    uint32_t owner = ld32(node + EffectInstance::kRefPackage);
    c.icall_this(site(6), guest_addr::DataTable20_FindEntryB, ld32(owner + ParticleSpawn::kOwnerTable),
                 ld32(node + EffectInstance::kRefId));
    uint32_t part = c.g_eax;
    if (part != 0) {
      GuestLocal m(c, 64);
      particle_context_matrix(m.addr(), context);
      GuestVec4{node + EffectInstance::kPosition}.copy_from(GuestVec4{m + SpawnContext::kRow3});
      c.icall_this(site(7), guest_addr::Matrix_ToEulerXYZ, m.addr(), node + EffectInstance::kAngles);
      stf32(guest_data::SpawnSampler + SpawnSampler::kParam, 0.0f);
      guest_copy(guest_data::SpawnSampler + SpawnSampler::kMatrix, m.addr(), 64);
      c.vcall(site(8), part, ParticleSpawn::kObjectSlotPrepare, guest_data::SpawnSampler, 0u);
      particle_clear_translation(m.addr());
      uint32_t flags = 0;
      if (ld32(def + EffectDef::kSampling) == 0) flags |= ParticleSpawn::kSampleSingle;
      if (ld16(def + EffectDef::kPairs) != 0) flags |= ParticleSpawn::kSamplePairs;
      c.icall_this(site(9), family.from_sampler, self, node, m.addr(), n, flags);
    }
  }
  stf32(node + EffectInstance::kSpawnAcc, 0.0f);
  c.ret(12);
}

}  // namespace

GUEST_FUNCTION(0x258020, ParticleSystemBC_FindFreeElement) {
  c.g_eax = particle_find_free(c.g_ecx, c.arg(0), ParticleElementBC::kSize);
  c.ret(4);
}

GUEST_FUNCTION(0x25C2C0, ParticleSystemB_InitElement) { particle_bc_init(c, site, kFamilyB); }
GUEST_FUNCTION(0x25CF90, ParticleSystemB_EmitElement) { particle_bc_emit(c, site, kFamilyB); }
GUEST_FUNCTION(0x25D320, ParticleSystemB_EmitElementDirected) { particle_bc_emit_directed(c, site, kFamilyB); }
GUEST_FUNCTION(0x25DAB0, ParticleSystemB_EmitFromSampler) { particle_bc_from_sampler(c, site, kFamilyB); }
GUEST_FUNCTION(0x25DD10, ParticleSystemB_Spawn) { particle_bc_spawn(c, site, kFamilyB); }

// Family C: its start values go to the keyed vector at +48 and its spawn offset is unscaled.
GUEST_FUNCTION(0x25B320, ParticleSystemC_InitElement) { particle_bc_init(c, site, kFamilyC); }
GUEST_FUNCTION(0x25BA10, ParticleSystemC_EmitElement) { particle_bc_emit(c, site, kFamilyC); }
GUEST_FUNCTION(0x25B730, ParticleSystemC_EmitElementDirected) { particle_bc_emit_directed(c, site, kFamilyC); }
GUEST_FUNCTION(0x25C900, ParticleSystemC_EmitFromSampler) { particle_bc_from_sampler(c, site, kFamilyC); }
GUEST_FUNCTION(0x25D600, ParticleSystemC_Spawn) { particle_bc_spawn(c, site, kFamilyC); }
