// Family A's spawning: the frame's element count from the spawn rate, the three sources of
// spawn points (the node's callback, another scene object's geometry, the node's own matrix),
// slot hand-out, and the random start values of a new element.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/effects/particle_shared.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

// The frame of the plain emission: the node's matrix, then the emission position.
namespace ParticleEmitLocals {
// A matrix of sixteen floats takes 64 bytes, so the position starts at 64, and its four floats
// bring the frame to 80.
inline constexpr uint32_t kMatrix = 0;
inline constexpr uint32_t kPosition = 64;
inline constexpr uint32_t kSize = 80;
}  // namespace ParticleEmitLocals

// A new element's cleared fields: age, key index, colour and keyed-vector rates.
void particle_a_clear(uint32_t e) {
  // Runs before the element is evaluated, because evaluation may set the start age and the colour
  // rates from tracks. The life rate is not touched here; particle_life_and_keyed writes it later.
  stf32(e + ParticleElementA::kAge, 0.0f);
  // particle_age leaves 0xFFFFFFFF here when an element dies, so a reused slot needs its key index
  // put back to 0.
  st32(e + ParticleElementA::kKeyIndex, 0);
  for (uint32_t i = 0; i < 4; ++i) stf32(e + ParticleElementA::kColourRate + 4 * i, 0.0f);
  for (uint32_t i = 0; i < 4; ++i) stf32(e + ParticleElementA::kKeyedRate + 4 * i, 0.0f);
}

// A copy of the node's spawn matrix.
void particle_copy_matrix(uint32_t dst, uint32_t node) {
  guest_copy(dst, node + EffectInstance::kMatrix, 64);
}

}  // namespace

// A life rate of 0.0 marks a slot as free. The answer in EAX is the slot's address, or 0 when none
// can be handed out, and the emitters pass that 0 on to stop their callers' loops.
GUEST_FUNCTION(0x257F70, ParticleSystemA_FindFreeElement) {
  c.g_eax = particle_find_free(c.g_ecx, c.arg(0), ParticleElementA::kSize);
  c.ret(4);
}

// Starts one element at `origin` with a direction drawn from the node's angles. The random draws
// run in a fixed order: box, azimuth, polar angle, speed, then lifetime and keyed values. Moving a
// step changes which draw each value receives.
GUEST_FUNCTION(0x2595E0, ParticleSystemA_EmitElement) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t origin = c.arg(1);
  uint32_t matrix = c.arg(2);
  c.call_this(site(1), ParticleSystemA_FindFreeElement, self, node);
  uint32_t e = c.g_eax;
  if (e == 0) {
    // EAX still holds the 0 from the slot search, which the spawning loops test to end early.
    c.ret(12);
    return;
  }
  uint32_t def = ld32(node + EffectInstance::kDef);
  particle_a_clear(e);
  // The box point goes through the matrix with w at 0.0, so a translation in the matrix does not
  // count. The placement comes from `origin`, added further down without transform or axis scale.
  particle_box_position(c, site(2), e, node, def + EffectDef::kBoxCentre, 0.0f, matrix);
  // Direction: azimuth first, then polar angle; a spread of 0.0 draws nothing.
  float a = ldf32(node + EffectInstance::kAzimuthBase);
  if (ldf32(node + EffectInstance::kAzimuthSpread) != 0.0f) {
    a = a + ldf32(node + EffectInstance::kAzimuthSpread) * particle_signed_draw();
  }
  float b = ldf32(node + EffectInstance::kPolarBase);
  if (ldf32(node + EffectInstance::kPolarSpread) != 0.0f) {
    b = b + ldf32(node + EffectInstance::kPolarSpread) * particle_signed_draw();
  }
  double sin_b = x87_step::fsin(c, static_cast<double>(b));
  double cos_b = x87_step::fcos(c, static_cast<double>(b));
  double sin_a = x87_step::fsin(c, static_cast<double>(a));
  double cos_a = x87_step::fcos(c, static_cast<double>(a));
  // Spherical angles in radians, with y as the polar axis: b = 0 gives (0, 1, 0), and b = pi/2
  // with a = 0 gives about (1, 0, 0). The vector has unit length, so `s` alone sets the drawn
  // speed.
  const float d[4] = {static_cast<float>(c.fprec_mul(sin_b, cos_a)), static_cast<float>(cos_b),
                      static_cast<float>(c.fprec_mul(sin_b, sin_a)), 0.0f};
  float s = ldf32(node + EffectInstance::kSpeedBase);
  if (ldf32(node + EffectInstance::kSpeedSpread) != 0.0f) {
    s = s + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  }
  // particle_evaluate can rewrite this node field from a track. Evaluation comes later in this
  // method, so the bonus used here is the one already on the node.
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  // The same factor multiplies the life rate in particle_life_and_keyed. At 2.0 an element starts
  // twice as fast and ages twice as fast.
  float time_scale = ldf32(node + EffectInstance::kRate);
  for (uint32_t k = 0; k < 4; ++k) {
    float v = s * d[k];
    if (inherit) v = v + ldf32(node + EffectInstance::kVelocity + 4 * k);
    stf32(e + ParticleElementA::kVelocity + 4 * k, v * time_scale);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = e + ParticleElementA::kPosition + 4 * k;
    stf32(p, ldf32(p) + ldf32(origin + 4 * k));
  }
  uint32_t vel = e + ParticleElementA::kVelocity;
  c.icall_std(site(3), guest_addr::Xgx_VectorTransform, vel, vel, matrix);
  if (inherit) {
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(vel + 4 * k, ldf32(vel + 4 * k) + time_scale * ldf32(node + EffectInstance::kVelocity + 4 * k));
    }
  }
  // A slot found by the search for dead ones is still marked free up to here; the life rate
  // written now is what claims it. No other slot may be requested before this step.
  particle_life_and_keyed(e, node, def, e + ParticleElementA::kKeyed);
  c.icall_this(site(4), guest_addr::ParticleSystemA_EvaluateElement, self, e, node);
  // The definition serves as both alternative and main source, so a nonzero kAsset in it selects
  // the alternative list's first entry. Otherwise the node's index advances: with 4 frames in
  // cycle mode it runs 0, 1, 2, 3, is stored as 4, and the next spawn resets it to 0.
  particle_pick_entry(c, e + ParticleElementA::kFrame, node, def, def);
  c.g_eax = e;
  c.ret(12);
}

// Takes the direction from the caller instead of the node's angles, as the sample loop does for
// pairs.
GUEST_FUNCTION(0x258EA0, ParticleSystemA_EmitElementAt) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t direction = c.arg(2);
  uint32_t matrix = c.arg(3);
  c.call_this(site(1), ParticleSystemA_FindFreeElement, self, node);
  uint32_t e = c.g_eax;
  if (e == 0) {
    c.ret(16);
    return;
  }
  uint32_t def = ld32(node + EffectInstance::kDef);
  particle_a_clear(e);
  // The box centre and its w come from the node here, not from the definition.
  particle_box_position(c, site(2), e, node, node + EffectInstance::kVectors,
                          ldf32(node + EffectInstance::kVectors + Vec4::kW), matrix);
  particle_life_and_keyed(e, node, def, e + ParticleElementA::kKeyed);
  c.icall_this(site(3), guest_addr::ParticleSystemA_EvaluateElement, self, e, node);
  // Without a resolved reference the alternative table is not considered.
  uint32_t alt_def = particle_ref_def(c, site(4), node);
  particle_pick_entry(c, e + ParticleElementA::kFrame, node, alt_def, def);
  // Draws even when the spread is 0.0, unlike ParticleSystemA_EmitElement, so the random sequence
  // moves on either way. Evaluation has already run, so a bonus it stores on the node counts for
  // this element.
  float s = ldf32(node + EffectInstance::kSpeedBase) + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  float time_scale = ldf32(node + EffectInstance::kRate);
  for (uint32_t k = 0; k < 4; ++k) {
    // The direction is not normalised, so its length scales the speed.
    float v = ldf32(direction + 4 * k) * s;
    if (inherit) v = v + ldf32(node + EffectInstance::kVelocity + 4 * k);
    stf32(e + ParticleElementA::kVelocity + 4 * k, v * time_scale);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = e + ParticleElementA::kPosition + 4 * k;
    stf32(p, ldf32(p) + ldf32(position + 4 * k));
  }
  uint32_t vel = e + ParticleElementA::kVelocity;
  c.icall_std(site(5), guest_addr::Xgx_VectorTransform, vel, vel, matrix);
  if (!inherit) {
    for (uint32_t k = 0; k < 4; ++k) {
      stf32(vel + 4 * k, ldf32(vel + 4 * k) + time_scale * ldf32(node + EffectInstance::kVelocity + 4 * k));
    }
  }
  c.g_eax = e;
  c.ret(16);
}

// The node's pair byte selects the emitter: a pair supplies position and direction, a single
// sample only the origin. The three return sites must keep the order the loop expects.
GUEST_FUNCTION(0x25BF50, ParticleSystemA_SpawnFromGeometry) {
  const uint32_t rets[3] = {site(1), site(2), site(3)};
  particle_sample_loop(c, rets, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
                       guest_addr::ParticleSystemA_EmitElementAt, guest_addr::ParticleSystemA_EmitElement);
  c.ret(16);
}

// Picks one source per call: the callback first, then the referenced object's geometry, then the
// node's own matrix. It relies on kLive, which particle_update stores just before calling it.
GUEST_FUNCTION(0x25CAC0, ParticleSystemA_Spawn) {
  uint32_t self = c.g_ecx;
  uint32_t spawn_context = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  int32_t free = lds32(node + EffectInstance::kCapacity) - lds32(node + EffectInstance::kLive);
  // Leaves before the accumulator grows, so a full system builds up no backlog of spawns.
  if (free <= 0) {
    c.ret(12);
    return;
  }
  uint32_t n = particle_spawn_count(c, site(1), node, EffectInstance::kIntensity);
  // The accumulator is kept on this exit, which lets low rates add up: at 0.4 per frame it reads
  // 0.4, 0.8, 1.2, and the third frame spawns one element.
  if (n == 0) {
    c.ret(12);
    return;
  }
  uint32_t callback = ld32(node + EffectInstance::kSpawnCallback);
  uint32_t owner = ld32(node + EffectInstance::kRefPackage);
  if (callback != 0) {
    GuestLocal batch(c, ParticleSpawn::kCallbackBatch * 16);
    GuestLocal identity(c, 64);
    double prime_until = c.fprec(static_cast<double>(ldf32(node + EffectInstance::kTimeRate)) *
                                 static_cast<double>(ldf32(guest_data::FloatFour)));
    // While the clock is below this threshold the callback runs but its points are not used, and
    // no element starts. A clock that wraps to 0.0 brings this phase back.
    if (static_cast<double>(ldf32(node + EffectInstance::kTime)) < prime_until) {
      c.icall_cdecl(site(2), callback, spawn_context, batch.addr(), ParticleSpawn::kCallbackPrime);
    } else {
      // The batch is the smallest of free slots, batch size and elements due. It is at least 1, so
      // the modulo below is valid.
      uint32_t e_count = static_cast<uint32_t>(free);
      if (e_count > ParticleSpawn::kCallbackBatch) e_count = ParticleSpawn::kCallbackBatch;
      if (e_count > n) e_count = n;
      c.icall_cdecl(site(3), callback, spawn_context, batch.addr(), e_count);
      GuestVec4{node + EffectInstance::kPosition}.copy_from(GuestVec4{batch.addr()});
      // The callback's points are used as they are, so the emitter gets an identity matrix; a step
      // of 20 bytes walks its diagonal.
      for (uint32_t k = 0; k < 16; ++k) stf32(identity + 4 * k, 0.0f);
      for (uint32_t k = 0; k < 4; ++k) st32(identity + 20 * k, ld32(guest_data::FloatOne));
      uint32_t j = 0;
      for (uint32_t i = 0;;) {
        c.call_this(site(4), ParticleSystemA_EmitElement, self, node, batch + 16 * j, identity.addr());
        if (c.g_eax == 0) break;
        // Striding by 7 scatters the order: a batch of 5 is read as 0, 2, 4, 1, 3. When more
        // elements are due than the batch holds, points are used again.
        j = (j + ParticleSpawn::kCallbackStride) % e_count;
        if (++i == n) break;
      }
    }
  } else if (owner != 0) {
    c.icall_this(site(5), guest_addr::DataTable20_FindEntryB, ld32(owner + ParticleSpawn::kOwnerTable),
                 ld32(node + EffectInstance::kRefId));
    uint32_t obj = c.g_eax;
    // An id that finds no object spawns nothing, yet the accumulator is still reset below.
    if (obj != 0) {
      GuestLocal local(c, 64);
      particle_copy_matrix(local.addr(), node);
      // The angles land on the spawn origin here (the plain path writes them to the angles).
      c.icall_this(site(6), guest_addr::Matrix_ToEulerXYZ, local.addr(), node + EffectInstance::kPosition);
      // The sampler is shared global state, so its parameter and matrix are set before the object
      // prepares it and before the sample loop draws points from it.
      stf32(guest_data::SpawnSampler + SpawnSampler::kParam, 0.0f);
      guest_copy(guest_data::SpawnSampler + SpawnSampler::kMatrix, local.addr(), 64);
      c.vcall(site(7), obj, ParticleSpawn::kObjectSlotPrepare, guest_data::SpawnSampler, 0u);
      uint32_t flags = 0;
      if (ld32(def + EffectDef::kSampling) == 0) flags |= ParticleSpawn::kSampleSingle;
      if (ld16(def + EffectDef::kPairs) != 0) flags |= ParticleSpawn::kSamplePairs;
      c.call_this(site(8), ParticleSystemA_SpawnFromGeometry, self, node, local.addr(), n, flags);
    }
  } else {
    GuestLocal local(c, ParticleEmitLocals::kSize);
    particle_copy_matrix(local.addr(), node);
    c.icall_this(site(9), guest_addr::Matrix_ToEulerXYZ, local.addr(), node + EffectInstance::kAngles);
    GuestVec4{local + ParticleEmitLocals::kPosition}.copy_from(GuestVec4{node + EffectInstance::kPosition});
    // `n` is not limited to the free slots; the emitter's 0 ends the loop.
    for (uint32_t i = 0; i < n; ++i) {
      c.call_this(site(10), ParticleSystemA_EmitElement, self, node, local + ParticleEmitLocals::kPosition,
                  local + ParticleEmitLocals::kMatrix);
      if (c.g_eax == 0) break;
    }
  }
  // Drops the fraction as well: after a frame at 1.2 the next count starts from 0.0, not 0.2.
  stf32(node + EffectInstance::kSpawnAcc, 0.0f);
  c.ret(12);
}
