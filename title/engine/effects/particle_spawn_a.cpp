// Family A's spawning: the frame's element count from the spawn rate, the three sources of
// spawn points (the node's callback, another scene object's geometry, the node's own matrix),
// slot hand-out, and the random start values of a new element.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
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

// A new element's cleared fields: age, key index, colour and keyed-vector rates.
void particle_a_clear(uint32_t e) {
  stf32(e + ParticleElementA::kAge, 0.0f);
  st32(e + ParticleElementA::kKeyIndex, 0);
  for (uint32_t i = 0; i < 4; ++i) stf32(e + ParticleElementA::kColourRate + 4 * i, 0.0f);
  for (uint32_t i = 0; i < 4; ++i) stf32(e + ParticleElementA::kKeyedRate + 4 * i, 0.0f);
}

// The position of a new element: three signed draws spread over the box around `centre`
// (fourth component `w`), through the matrix, times the node's axis factors.
void particle_a_box_position(GuestContext& c, uint32_t ret, uint32_t e, uint32_t node, uint32_t centre,
                             float w, uint32_t matrix) {
  float rx = particle_signed_draw();
  float ry = particle_signed_draw();
  float rz = particle_signed_draw();
  uint32_t half = node + ParticleSpawn::kBoxHalf;
  GuestLocal v(c, 32, 16);
  stf32(v + 0, ldf32(centre + 0) + rx * ldf32(half + 0));
  stf32(v + 4, ldf32(centre + 4) + ry * ldf32(half + 4));
  stf32(v + 8, ldf32(centre + 8) + rz * ldf32(half + 8));
  stf32(v + 12, w);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, v + 16, v.addr(), matrix);
  for (uint32_t k = 0; k < 4; ++k) {
    stf32(e + ParticleElementA::kPosition + 4 * k,
          ldf32(v + 16 + 4 * k) * ldf32(node + EffectInstance::kScale + 4 * k));
  }
}

// Life rate and keyed vector of a new element (one draw for the life, then one draw, or three
// of which the third counts, for the keyed vector).
void particle_a_life_and_keyed(uint32_t e, uint32_t node, uint32_t def) {
  float base = ldf32(def + EffectDef::kLifeBase);
  float t = base + ldf32(def + EffectDef::kLifeSpread) * particle_signed_draw();
  if (!(t > 0.0f)) t = base;
  float rate = (ldf32(guest_data::FloatHundred) / t) * ldf32(node + EffectInstance::kRate);
  stf32(e + ParticleElementA::kLifeRate, rate);
  uint32_t kb = node + EffectInstance::kVecABase;
  uint32_t ks = node + EffectInstance::kVecASpread;
  if ((ld8(node + ParticleNodeFlags::kModeByte) & ParticleSpawn::kOneSpread) != 0) {
    float r = particle_signed_draw();
    for (uint32_t i = 0; i < 3; ++i) stf32(e + ParticleElementA::kKeyed + 4 * i, ldf32(kb + 4 * i) + r * ldf32(ks));
  } else {
    particle_random_draw();
    particle_random_draw();
    float r = particle_signed_draw();
    for (uint32_t i = 0; i < 3; ++i) {
      stf32(e + ParticleElementA::kKeyed + 4 * i, ldf32(kb + 4 * i) + r * ldf32(ks + 4 * i));
    }
  }
  stf32(e + ParticleElementA::kKeyed + 12, 0.0f);
}

// Entry i of a self-relative frame table; a table whose offset is 0 has no entries: frame 0.
uint32_t particle_frame_entry(uint32_t field, uint32_t i) {
  uint32_t table = guest_self_relative(field);
  return table != 0 ? ld32(table + 4 * i) : 0;
}

// The sprite frame of a new element. `alt_def` decides whether the alternative table's first
// entry is taken; the count and the main table are `def`'s. The node keeps index and step.
void particle_a_sprite_frame(GuestContext& c, uint32_t e, uint32_t node, uint32_t alt_def, uint32_t def) {
  if (alt_def != 0 && ld32(alt_def + EffectDef::kAsset) != 0) {
    st32(e + ParticleElementA::kFrame, particle_frame_entry(alt_def + EffectDef::kAssetId, 0));
    return;
  }
  int32_t count = lds32(def + EffectDef::kFrameCount);
  if (count <= 1) {
    st32(e + ParticleElementA::kFrame, particle_frame_entry(def + EffectDef::kFrameTable, 0));
    return;
  }
  int32_t index = lds32(node + EffectInstance::kFrameIndex);
  int32_t step = lds32(node + EffectInstance::kFrameStep);
  switch (ld32(node + EffectInstance::kFrameMode)) {
    case ParticleFrameMode::kCycle:
      step = 1;
      if (index > count - 1) index = 0;
      break;
    case ParticleFrameMode::kPingPong:
      if (index == count - 1) {
        step = -1;
      } else if (index == 0) {
        step = 1;
      }
      break;
    case ParticleFrameMode::kRandom: {
      step = 0;
      float u = static_cast<float>(static_cast<int32_t>(particle_random_draw()));
      float v = ldf32(guest_data::RandomFloatScale) * (static_cast<float>(count) * u);
      index = sse_cvt_to_int32(static_cast<double>(v), c.g_mxcsr, true);
      break;
    }
    default:
      break;
  }
  st32(e + ParticleElementA::kFrame, particle_frame_entry(def + EffectDef::kFrameTable, static_cast<uint32_t>(index)));
  st32(node + EffectInstance::kFrameIndex, static_cast<uint32_t>(index + step));
  st32(node + EffectInstance::kFrameStep, static_cast<uint32_t>(step));
}

// The definition the node's package reference names (the entry's record), or 0.
uint32_t particle_ref_def(GuestContext& c, uint32_t ret, uint32_t node) {
  c.icall_this(ret, guest_addr::PackageRef_Get156, node + EffectInstance::kPackage);
  return c.g_eax != 0 ? ld32(c.g_eax + PackageRoot::kEntryRecord) : 0;
}

// A copy of the node's spawn matrix.
void particle_copy_matrix(uint32_t dst, uint32_t node) {
  for (uint32_t i = 0; i < 16; ++i) st32(dst + 4 * i, ld32(node + EffectInstance::kMatrix + 4 * i));
}

}  // namespace

// Sequential hand-out until every slot has been used once, then a search for a dead slot
// (none for one-shot nodes).
GUEST_FUNCTION(0x257F70, ParticleSystemA_FindFreeElement) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t elements = ld32(self + ParticleSystem::kElements);
  int32_t capacity = lds32(node + EffectInstance::kCapacity);
  uint32_t found = 0;
  // A system without element array has no slots.
  if (elements == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (ld8(node + EffectInstance::kWrapped) != 1) {
    int32_t k = lds32(node + EffectInstance::kNextUnused);
    uint32_t e = elements + ParticleElementA::kSize * static_cast<uint32_t>(k);
    if (k < capacity && ldf32(e + ParticleElementA::kLifeRate) == ldf32(guest_data::FloatZero)) {
      st32(node + EffectInstance::kNextUnused, static_cast<uint32_t>(k + 1));
      if (k + 1 == capacity) st8(node + EffectInstance::kWrapped, 1);
      found = e;
    }
  } else if ((ld8(node + ParticleNodeFlags::kModeByte) & ParticleNodeFlags::kOneShot) == 0) {
    for (int32_t i = 0; i < capacity; ++i) {
      uint32_t e = elements + ParticleElementA::kSize * static_cast<uint32_t>(i);
      if (ldf32(e + ParticleElementA::kLifeRate) == 0.0f) {
        found = e;
        break;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

GUEST_FUNCTION(0x2595E0, ParticleSystemA_EmitElement) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t origin = c.arg(1);
  uint32_t matrix = c.arg(2);
  c.call_this(site(1), ParticleSystemA_FindFreeElement, self, node);
  uint32_t e = c.g_eax;
  if (e == 0) {
    c.ret(12);
    return;
  }
  uint32_t def = ld32(node + EffectInstance::kDef);
  particle_a_clear(e);
  particle_a_box_position(c, site(2), e, node, def + EffectDef::kBoxCentre, 0.0f, matrix);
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
  const float d[4] = {static_cast<float>(c.fprec(sin_b * cos_a)), static_cast<float>(cos_b),
                      static_cast<float>(c.fprec(sin_b * sin_a)), 0.0f};
  float s = ldf32(node + EffectInstance::kSpeedBase);
  if (ldf32(node + EffectInstance::kSpeedSpread) != 0.0f) {
    s = s + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  }
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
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
  particle_a_life_and_keyed(e, node, def);
  c.icall_this(site(4), guest_addr::ParticleSystemA_EvaluateElement, self, e, node);
  particle_a_sprite_frame(c, e, node, def, def);
  c.g_eax = e;
  c.ret(12);
}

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
  particle_a_box_position(c, site(2), e, node, node + EffectInstance::kVectors,
                          ldf32(node + EffectInstance::kVectors + 12), matrix);
  particle_a_life_and_keyed(e, node, def);
  c.icall_this(site(3), guest_addr::ParticleSystemA_EvaluateElement, self, e, node);
  // Without a resolved reference the alternative table is not considered.
  uint32_t alt_def = particle_ref_def(c, site(4), node);
  particle_a_sprite_frame(c, e, node, alt_def, def);
  float s = ldf32(node + EffectInstance::kSpeedBase) + ldf32(node + EffectInstance::kSpeedSpread) * particle_signed_draw();
  s = s + ldf32(node + EffectInstance::kSpeedBonus);
  bool inherit = ld8(node + EffectInstance::kVelocityMode) != 0;
  float time_scale = ldf32(node + EffectInstance::kRate);
  for (uint32_t k = 0; k < 4; ++k) {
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

// Batches of up to 32 samples (pairs in pair mode) from the sampler serve `count` elements; the
// vector index strides by 7 (14 in pair mode) through the batch.
GUEST_FUNCTION(0x25BF50, ParticleSystemA_SpawnFromGeometry) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  uint32_t matrix = c.arg(1);
  uint32_t count = c.arg(2);
  uint32_t flags = c.arg(3);
  if (count == 0) {
    c.ret(16);
    return;
  }
  uint32_t room = ld32(node + EffectInstance::kNearCount) - ld32(node + EffectInstance::kLive);
  bool pairs = ld8(node + EffectInstance::kPairs) != 0;
  {
    GuestLocal batch(c, ParticleSpawn::kGeometryBatchBytes);
    uint32_t remaining = 0;
    uint32_t j = 0;
    for (uint32_t i = 0;;) {
      if (remaining == 0) {
        remaining = room < ParticleSpawn::kGeometryBatch ? room : ParticleSpawn::kGeometryBatch;
        if (count < remaining) remaining = count;
        // No room for a batch: nothing to spawn from.
        if (remaining == 0) break;
        c.icall_this(site(1), guest_addr::EmitList_GeneratePoints, guest_data::SpawnSampler, batch.addr(), remaining, flags);
        j = j % remaining;
      }
      uint32_t e;
      if (pairs) {
        uint32_t pos = batch + 16 * j;
        j = (j + ParticleSpawn::kPairStride) % (2 * remaining);
        c.call_this(site(2), ParticleSystemA_EmitElementAt, self, node, pos, pos + 16, matrix);
        e = c.g_eax;
      } else {
        uint32_t pos = batch + 16 * j;
        c.call_this(site(3), ParticleSystemA_EmitElement, self, node, pos, matrix);
        e = c.g_eax;
        j = (j + ParticleSpawn::kCallbackStride) % remaining;
      }
      --remaining;
      if (e == 0) break;
      if (++i == count) break;
    }
  }
  c.ret(16);
}

GUEST_FUNCTION(0x25CAC0, ParticleSystemA_Spawn) {
  uint32_t self = c.g_ecx;
  uint32_t spawn_context = c.arg(0);
  uint32_t def = c.arg(1);
  uint32_t node = c.arg(2);
  int32_t free = lds32(node + EffectInstance::kCapacity) - lds32(node + EffectInstance::kLive);
  if (free <= 0) {
    c.ret(12);
    return;
  }
  float acc = ldf32(node + EffectInstance::kSpawnAcc) +
              ldf32(node + EffectInstance::kIntensity) * ldf32(node + EffectInstance::kStep);
  stf32(node + EffectInstance::kSpawnAcc, acc);
  c.fpush(static_cast<double>(acc));
  c.icall(site(1), guest_addr::Crt_ftol);
  uint32_t n = c.g_eax;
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
    if (static_cast<double>(ldf32(node + EffectInstance::kTime)) < prime_until) {
      c.icall_cdecl(site(2), callback, spawn_context, batch.addr(), ParticleSpawn::kCallbackPrime);
    } else {
      uint32_t e_count = static_cast<uint32_t>(free);
      if (e_count > ParticleSpawn::kCallbackBatch) e_count = ParticleSpawn::kCallbackBatch;
      if (e_count > n) e_count = n;
      c.icall_cdecl(site(3), callback, spawn_context, batch.addr(), e_count);
      for (uint32_t k = 0; k < 4; ++k) st32(node + EffectInstance::kPosition + 4 * k, ld32(batch + 4 * k));
      for (uint32_t k = 0; k < 16; ++k) stf32(identity + 4 * k, 0.0f);
      for (uint32_t k = 0; k < 4; ++k) st32(identity + 20 * k, ld32(guest_data::FloatOne));
      uint32_t j = 0;
      for (uint32_t i = 0;;) {
        c.call_this(site(4), ParticleSystemA_EmitElement, self, node, batch + 16 * j, identity.addr());
        if (c.g_eax == 0) break;
        j = (j + ParticleSpawn::kCallbackStride) % e_count;
        if (++i == n) break;
      }
    }
  } else if (owner != 0) {
    c.icall_this(site(5), guest_addr::DataTable20_FindEntryB, ld32(owner + ParticleSpawn::kOwnerTable),
                 ld32(node + EffectInstance::kRefId));
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      GuestLocal local(c, 64);
      particle_copy_matrix(local.addr(), node);
      // The angles land on the spawn origin here (the plain path writes them to the angles).
      c.icall_this(site(6), guest_addr::Matrix_ToEulerXYZ, local.addr(), node + EffectInstance::kPosition);
      stf32(guest_data::SpawnSampler + SpawnSampler::kParam, 0.0f);
      for (uint32_t k = 0; k < 16; ++k) st32(guest_data::SpawnSampler + SpawnSampler::kMatrix + 4 * k, ld32(local + 4 * k));
      c.vcall(site(7), obj, ParticleSpawn::kObjectSlotPrepare, guest_data::SpawnSampler, 0u);
      uint32_t flags = 0;
      if (ld32(def + EffectDef::kSampling) == 0) flags |= ParticleSpawn::kSampleSingle;
      if (ld16(def + EffectDef::kPairs) != 0) flags |= ParticleSpawn::kSamplePairs;
      c.call_this(site(8), ParticleSystemA_SpawnFromGeometry, self, node, local.addr(), n, flags);
    }
  } else {
    GuestLocal local(c, 64 + 16);
    particle_copy_matrix(local.addr(), node);
    c.icall_this(site(9), guest_addr::Matrix_ToEulerXYZ, local.addr(), node + EffectInstance::kAngles);
    for (uint32_t k = 0; k < 4; ++k) st32(local + 64 + 4 * k, ld32(node + EffectInstance::kPosition + 4 * k));
    for (uint32_t i = 0; i < n; ++i) {
      c.call_this(site(10), ParticleSystemA_EmitElement, self, node, local + 64, local.addr());
      if (c.g_eax == 0) break;
    }
  }
  stf32(node + EffectInstance::kSpawnAcc, 0.0f);
  c.ret(12);
}
