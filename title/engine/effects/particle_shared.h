// What the three particle families share in their element step and their spawning: the move of
// an element, its ageing, the tinted colour, slot hand-out, the start position in the emission
// box, lifetime and keyed start values, the entry (sprite frame) chosen from the definition's
// list, and the sampler batch loop. Families A, B and C lay out +0..+44 of their elements alike.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

// Position += (speed x velocity) x axis factor, then velocity = velocity x frame factor +
// increment, component by component in single precision.
inline void particle_move(uint32_t element, uint32_t node, float speed) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t o = 4 * i;
    float move = speed * ldf32(element + ParticleElementA::kVelocity + o);
    move = move * ldf32(node + EffectInstance::kScale + o);
    stf32(element + ParticleElementA::kPosition + o, ldf32(element + ParticleElementA::kPosition + o) + move);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t o = 4 * i;
    float v = ldf32(element + ParticleElementA::kVelocity + o) * ldf32(node + EffectInstance::kDamping + o);
    v = v + ldf32(node + EffectInstance::kAccel + o);
    stf32(element + ParticleElementA::kVelocity + o, v);
  }
}

// v[i] += rate[i] x speed for the four floats at `value` and their rates at `rate`.
inline void particle_advance4(uint32_t value, uint32_t rate, float speed) {
  for (uint32_t i = 0; i < 4; ++i) stf32(value + 4 * i, ldf32(value + 4 * i) + ldf32(rate + 4 * i) * speed);
}

// The age grows by life rate x speed; an element whose age reaches the end of the range dies.
inline void particle_age(uint32_t element, float speed) {
  float age = ldf32(element + ParticleElementA::kAge) + ldf32(element + ParticleElementA::kLifeRate) * speed;
  stf32(element + ParticleElementA::kAge, age);
  if (!(ldf32(guest_data::FloatHundred) > age)) {
    stf32(element + ParticleElementA::kLifeRate, 0.0f);
    st32(element + ParticleElementA::kKeyIndex, 0xFFFFFFFFu);
  }
}

// The node's tint times the element's colour, kept at the node's tinted-colour block.
inline void particle_tint(uint32_t node, uint32_t colour) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t o = 4 * i;
    stf32(node + EffectInstance::kTinted + o, ldf32(node + EffectInstance::kTint + o) * ldf32(colour + o));
  }
}

// Sequential slot hand-out until every slot has been used once, then the first dead slot (none
// for one-shot nodes). A system without element array has no slots.
inline uint32_t particle_find_free(uint32_t self, uint32_t node, uint32_t size) {
  uint32_t elements = ld32(self + ParticleSystem::kElements);
  int32_t capacity = lds32(node + EffectInstance::kCapacity);
  if (elements == 0) return 0;
  if (ld8(node + EffectInstance::kWrapped) != 1) {
    int32_t k = lds32(node + EffectInstance::kNextUnused);
    if (k >= capacity) return 0;
    uint32_t e = elements + size * static_cast<uint32_t>(k);
    if (ldf32(e + ParticleElementA::kLifeRate) != ldf32(guest_data::FloatZero)) return 0;
    st32(node + EffectInstance::kNextUnused, static_cast<uint32_t>(k + 1));
    if (k + 1 >= capacity) st8(node + EffectInstance::kWrapped, 1);
    return e;
  }
  if ((ld8(node + ParticleNodeFlags::kModeByte) & ParticleNodeFlags::kOneShot) != 0) return 0;
  for (int32_t i = 0; i < capacity; ++i) {
    uint32_t e = elements + size * static_cast<uint32_t>(i);
    if (ldf32(e + ParticleElementA::kLifeRate) == 0.0f) return e;
  }
  return 0;
}

// The start position of a new element: three signed draws spread over the box around `centre`
// (fourth component `w`), through the matrix, times the node's axis factors.
inline void particle_box_position(GuestContext& c, uint32_t ret, uint32_t e, uint32_t node, uint32_t centre,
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
    stf32(e + ParticleElementA::kPosition + 4 * k, ldf32(v + 16 + 4 * k) * ldf32(node + EffectInstance::kScale + 4 * k));
  }
}

// Life rate from one draw of the lifetime (a lifetime of 0.0 or less falls back to the base);
// then the three keyed start values at `keyed` from one draw (one spread for all three), or from
// the third of three draws with a spread each; the fourth float is 0.0.
inline void particle_life_and_keyed(uint32_t e, uint32_t node, uint32_t def, uint32_t keyed) {
  float base = ldf32(def + EffectDef::kLifeBase);
  float t = base + ldf32(def + EffectDef::kLifeSpread) * particle_signed_draw();
  if (!(t > 0.0f)) t = base;
  stf32(e + ParticleElementA::kLifeRate, (ldf32(guest_data::FloatHundred) / t) * ldf32(node + EffectInstance::kRate));
  uint32_t kb = node + EffectInstance::kVecABase;
  uint32_t ks = node + EffectInstance::kVecASpread;
  if ((ld8(node + ParticleNodeFlags::kModeByte) & ParticleSpawn::kOneSpread) != 0) {
    float r = particle_signed_draw();
    for (uint32_t i = 0; i < 3; ++i) stf32(keyed + 4 * i, ldf32(kb + 4 * i) + r * ldf32(ks));
  } else {
    particle_random_draw();
    particle_random_draw();
    float r = particle_signed_draw();
    for (uint32_t i = 0; i < 3; ++i) stf32(keyed + 4 * i, ldf32(kb + 4 * i) + r * ldf32(ks + 4 * i));
  }
  stf32(keyed + 12, 0.0f);
}

// Entry i of a self-relative list; a list whose offset is 0 has no entries: 0.
inline uint32_t particle_list_entry(uint32_t field, uint32_t i) {
  uint32_t table = guest_self_relative(field);
  return table != 0 ? ld32(table + 4 * i) : 0;
}

// The entry (sprite frame) of a new element, stored at `out`. `alt_def` decides whether the
// alternative list's first entry is taken (no definition: it is not); the count and the main
// list are `def`'s. The node keeps index and step across spawns.
inline void particle_pick_entry(GuestContext& c, uint32_t out, uint32_t node, uint32_t alt_def, uint32_t def) {
  if (alt_def != 0 && ld32(alt_def + EffectDef::kAsset) != 0) {
    st32(out, particle_list_entry(alt_def + EffectDef::kAssetId, 0));
    return;
  }
  int32_t count = lds32(def + EffectDef::kFrameCount);
  if (count <= 1) {
    st32(out, particle_list_entry(def + EffectDef::kFrameTable, 0));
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
  st32(out, particle_list_entry(def + EffectDef::kFrameTable, static_cast<uint32_t>(index)));
  st32(node + EffectInstance::kFrameIndex, static_cast<uint32_t>(index + step));
  st32(node + EffectInstance::kFrameStep, static_cast<uint32_t>(step));
}

// The definition the node's package reference names (the entry's record), or 0.
inline uint32_t particle_ref_def(GuestContext& c, uint32_t ret, uint32_t node) {
  c.icall_this(ret, guest_addr::PackageRef_Get156, node + EffectInstance::kPackage);
  return c.g_eax != 0 ? ld32(c.g_eax + PackageRoot::kEntryRecord) : 0;
}

// Batches of up to 32 samples (pairs when the node's pair byte is set) from the shared sampler
// serve `count` elements through the family's emitters (`emit_at` with position and direction,
// `emit` with a position); the vector index strides by 7 (14 for pairs) through the batch.
// Returns to ret[0] (sampling), ret[1] (emit_at), ret[2] (emit).
inline void particle_sample_loop(GuestContext& c, const uint32_t (&ret)[3], uint32_t self, uint32_t node,
                                 uint32_t matrix, uint32_t count, uint32_t flags, uint32_t emit_at, uint32_t emit) {
  if (count == 0) return;
  uint32_t room = ld32(node + EffectInstance::kNearCount) - ld32(node + EffectInstance::kLive);
  bool pairs = ld8(node + EffectInstance::kPairs) != 0;
  GuestLocal batch(c, ParticleSpawn::kGeometryBatchBytes);
  uint32_t remaining = 0;
  uint32_t j = 0;
  for (uint32_t i = 0;;) {
    if (remaining == 0) {
      remaining = room < ParticleSpawn::kGeometryBatch ? room : ParticleSpawn::kGeometryBatch;
      if (count < remaining) remaining = count;
      // No room for a batch: nothing to spawn from.
      if (remaining == 0) return;
      c.icall_this(ret[0], guest_addr::EmitList_GeneratePoints, guest_data::SpawnSampler, batch.addr(), remaining, flags);
      j = j % remaining;
    }
    uint32_t pos = batch + 16 * j;
    if (pairs) {
      j = (j + ParticleSpawn::kPairStride) % (2 * remaining);
      c.icall_this(ret[1], emit_at, self, node, pos, pos + 16, matrix);
    } else {
      c.icall_this(ret[2], emit, self, node, pos, matrix);
      j = (j + ParticleSpawn::kCallbackStride) % remaining;
    }
    uint32_t e = c.g_eax;
    --remaining;
    if (e == 0) return;
    if (++i == count) return;
  }
}
