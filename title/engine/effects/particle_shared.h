// What the three particle families share in their element step and their spawning: the move of
// an element, its ageing, the tinted colour, slot hand-out, the start position in the emission
// box, lifetime and keyed start values, the entry (sprite frame) chosen from the definition's
// list, and the sampler batch loop. Families A, B and C lay out +0..+44 of their elements alike.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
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

// The frame of the start position: the point in the box, then the point through the matrix.
namespace ParticleBoxLocals {
inline constexpr uint32_t kPoint = 0;
inline constexpr uint32_t kPlaced = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace ParticleBoxLocals

// The start position of a new element: three signed draws spread over the box around `centre`
// (fourth component `w`), through the matrix, times the node's axis factors unless `unscaled`.
inline void particle_box_position(GuestContext& c, uint32_t ret, uint32_t e, uint32_t node, uint32_t centre,
                                  float w, uint32_t matrix, bool unscaled = false) {
  float rx = particle_signed_draw();
  float ry = particle_signed_draw();
  float rz = particle_signed_draw();
  uint32_t half = node + ParticleSpawn::kBoxHalf;
  GuestLocal v(c, ParticleBoxLocals::kSize, 16);
  stf32(v + ParticleBoxLocals::kPoint + Vec4::kX, ldf32(centre + Vec4::kX) + rx * ldf32(half + Vec4::kX));
  stf32(v + ParticleBoxLocals::kPoint + Vec4::kY, ldf32(centre + Vec4::kY) + ry * ldf32(half + Vec4::kY));
  stf32(v + ParticleBoxLocals::kPoint + Vec4::kZ, ldf32(centre + Vec4::kZ) + rz * ldf32(half + Vec4::kZ));
  stf32(v + ParticleBoxLocals::kPoint + Vec4::kW, w);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, v + ParticleBoxLocals::kPlaced,
              v + ParticleBoxLocals::kPoint, matrix);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t p = e + ParticleElementA::kPosition + 4 * k;
    if (unscaled) {
      st32(p, ld32(v + ParticleBoxLocals::kPlaced + 4 * k));
    } else {
      stf32(p, ldf32(v + ParticleBoxLocals::kPlaced + 4 * k) * ldf32(node + EffectInstance::kScale + 4 * k));
    }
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
  stf32(keyed + Vec4::kW, 0.0f);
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

// The node's frame clock: step = speed x clock rate; the clock advances (wrapping past the end
// of the range unless the node is one-shot), the phase moves by the step in its direction, and
// the frame's velocity factor is speed x the definition's per-axis factor (fourth 0.0).
inline void particle_frame_clock(uint32_t node, uint32_t def) {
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
  stf32(node + EffectInstance::kDamping + Vec4::kW, 0.0f);
}

// The element loop of a family's UpdateElements: for every slot whose life rate differs from
// the free-slot marker, the family's key walk, then its tinted or plain step; answers the number
// of elements still alive. A system whose element array could not be allocated has no slots.
// Returns to ret[0] (keys), ret[1] (tinted step), ret[2] (plain step).
inline uint32_t particle_element_loop(GuestContext& c, const uint32_t (&ret)[3], uint32_t self, uint32_t node,
                                      uint32_t def, uint32_t size, uint32_t apply_keys, uint32_t step_alt,
                                      uint32_t step) {
  int32_t capacity = lds32(node + EffectInstance::kCapacity);
  uint32_t elements = ld32(self + ParticleSystem::kElements);
  uint32_t live = 0;
  if (capacity <= 0 || elements == 0) return 0;
  bool tinted = ld8(node + EffectInstance::kTintSwitch) != 0;
  for (int32_t i = 0; i < capacity; ++i) {
    uint32_t e = elements + size * static_cast<uint32_t>(i);
    if (ldf32(e + ParticleElementA::kLifeRate) == ldf32(guest_data::FloatZero)) continue;
    c.icall_this(ret[0], apply_keys, self, e, def, node);
    if (tinted) {
      c.icall_this(ret[1], step_alt, self, e, node);
    } else {
      c.icall_this(ret[2], step, self, e, node);
    }
    if (ldf32(e + ParticleElementA::kLifeRate) != ldf32(guest_data::FloatZero)) ++live;
  }
  return live;
}

// A family's Update (node, spawn context, def): an inactive node with a spawn context is left
// alone; the distance rule; a one-shot node whose budget is spent and of which nothing lives
// ends; the elements are stepped; without a spawn context the node lives while an element does;
// otherwise the family spawns while allowed and slots remain. Answers the byte for AL.
// Returns to ret[0] (distance rule), ret[1] (elements), ret[2] (spawn).
inline uint8_t particle_update(GuestContext& c, const uint32_t (&ret)[3], uint32_t self, uint32_t node,
                               uint32_t spawn_context, uint32_t def, uint32_t update_elements, uint32_t spawn) {
  if (ld8(node + EffectInstance::kEnabled) == 0 && spawn_context != 0) return 1;
  c.icall_this(ret[0], guest_addr::EffectInstance_ApplyDistanceLod, node);
  bool one_shot = (ld8(node + ParticleNodeFlags::kModeByte) & ParticleNodeFlags::kOneShot) != 0;
  if (lds32(node + EffectInstance::kLive) == 0 && one_shot &&
      lds32(node + EffectInstance::kNextUnused) >= lds32(node + EffectInstance::kCountLimit)) {
    return 0;
  }
  c.icall_this(ret[1], update_elements, self, node, def);
  uint32_t live = c.g_eax;
  st32(node + EffectInstance::kLive, live);
  if (spawn_context == 0) return live != 0 ? 1 : 0;
  if (ld8(node + EffectInstance::kSpawnStopped) == 0 &&
      static_cast<int32_t>(live) < lds32(node + EffectInstance::kCapacity)) {
    c.icall_this(ret[2], spawn, self, spawn_context, def, node);
  }
  return 1;
}

// A family's evaluation of a new element (its colour block at `colour`, with the rates after it
// unless `copied` is 4): the colour cleared; in colour mode 1 colour and rates from the tracks at the stepped
// phase (components no key reached are 0.0); start age and the node's type-10 value by the
// node's track flags; the family's keys due; the packed colour at +12. Without a definition
// there are no tracks or keys to read (the guest would read a key list from address 252): the
// colour stays cleared. Returns to ret[0] .. ret[9].
inline void particle_evaluate(GuestContext& c, const uint32_t (&ret)[10], uint32_t self, uint32_t element,
                              uint32_t node, uint32_t colour, uint32_t apply_keys, uint32_t copied = 8) {
  uint32_t def = particle_ref_def(c, ret[0], node);
  for (uint32_t i = 0; i < 4; ++i) stf32(colour + 4 * i, 0.0f);
  if (def != 0) {
    if (ld32(node + EffectInstance::kColourMode) == ParticlePhaseMode::kColourFromPhase) {
      c.icall_this(ret[1], guest_addr::EmitterNode_StepPhase, self, node);
      float phase = static_cast<float>(c.fpop());
      GuestLocal buffer(c, 32);
      guest_fill(buffer.addr(), 0, 32);
      c.icall_this(ret[2], guest_addr::ParticleDef_EvalColourTracks, self, def, phase, buffer.addr());
      guest_copy(colour, buffer.addr(), 4 * copied);
    }
    uint8_t tracks = ld8(node + ParticleNodeFlags::kTrackByte);
    if ((tracks & ParticleNodeFlags::kStartAgeTrack) != 0) {
      c.icall_this(ret[3], guest_addr::ParticleDef_EvalStartAgeTrack, self, def, node);
      stf32(element + ParticleElementA::kAge, static_cast<float>(c.fpop()));
    }
    if ((tracks & ParticleNodeFlags::kNodeTrack) != 0) {
      c.icall_this(ret[4], guest_addr::ParticleDef_EvalNodeTrack10, self, def, node);
      stf32(node + EffectInstance::kSpeedBonus, static_cast<float>(c.fpop()));
    }
    c.icall_this(ret[5], apply_keys, self, element, def, node);
  }
  const uint32_t pack[4] = {ret[6], ret[7], ret[8], ret[9]};
  st32(element + ParticleElementA::kPacked, particle_pack_colour(c, pack, colour));
}

// The frame's spawn count: the accumulator grows by the rate (the node float at `rate`) x speed
// and is stored; its integer part through the title's float-to-integer routine (returning to
// ret) is the number of elements due. The accumulator keeps its fraction until a frame spawns.
inline uint32_t particle_spawn_count(GuestContext& c, uint32_t ret, uint32_t node, uint32_t rate) {
  float acc = ldf32(node + EffectInstance::kSpawnAcc) + ldf32(node + rate) * ldf32(node + EffectInstance::kStep);
  stf32(node + EffectInstance::kSpawnAcc, acc);
  c.fpush(static_cast<double>(acc));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}
