// The particle system of EffectInstance: the pool of 156-byte particle records, the random draws
// from the title's global seed, the three walks over the definition's key list, colour packing,
// the start values of a new particle, spawning, and the per-frame particle update.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/vector_maths/effect_instance.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Random draws: one step of the global seed, the value is the new seed shifted right once.
// ---------------------------------------------------------------------------------------------

uint32_t draw() {
  uint32_t s = ld32(kFxRandomSeed) * kFxRandomMul + kFxRandomAdd;
  st32(kFxRandomSeed, s);
  return s >> 1;
}

// u x K1 - K2 in single precision: about -1 to 1.
float signed_unit(uint32_t u) {
  return static_cast<float>(u) * ldf32(kFxDrawScale) - ldf32(kFxOne);
}

// ---------------------------------------------------------------------------------------------
// Key actions: what the case entries of the walks' jump tables do.
// ---------------------------------------------------------------------------------------------

enum class KeyAction {
  kNone,
  kSet64,
  kSet68,
  kRotate,
  kJitter48,
  kJitter52,
  kJitter56,
  kSet80,
  kSet84,
  kSet88,
  kSet92,
  kUnknown
};

KeyAction particle_action(uint32_t entry) {
  switch (entry) {
    case 0x202AFD:
    case 0x2028BD:
      return KeyAction::kSet64;
    case 0x202B0F:
    case 0x2028CF:
      return KeyAction::kSet68;
    case 0x202B21:
    case 0x2028E1:
      return KeyAction::kRotate;
    case 0x202B45:
    case 0x202905:
      return KeyAction::kJitter48;
    case 0x202BA3:
    case 0x202963:
      return KeyAction::kJitter52;
    case 0x202C01:
    case 0x2029BE:
      return KeyAction::kJitter56;
    case 0x202C5C:
      return KeyAction::kSet80;
    case 0x202C68:
      return KeyAction::kSet84;
    case 0x202C74:
      return KeyAction::kSet88;
    case 0x202C80:
    case 0x202A19:
      return KeyAction::kSet92;
    case 0x202A24:
      return KeyAction::kNone;
    default:
      return KeyAction::kUnknown;
  }
}

// The particle walk over the keys due at the particle's age, from its cursor. Returns false when
// a table entry was no known action (the walk then went to the indirect-jump path).
bool walk_particle_keys(GuestContext& c, uint32_t table, uint32_t inst, uint32_t p, uint32_t d) {
  int32_t cursor = lds32(p + kPtCursor);
  uint32_t key = d + kDefKeys + kKeySize * static_cast<uint32_t>(cursor);
  uint32_t kind = ld32(key + kKeyKind);
  if (kind == 0xFFFFFFFFu) return true;
  do {
    if (ldf32(key + kKeyTime) > ldf32(p + kPtAge)) return true;
    float rate = ldf32(p + kPtAgeRate) * ldf32(key + kKeySlope);
    float value = ldf32(key + kKeyValue);
    KeyAction action = kind <= 9 ? particle_action(ld32(table + 4 * kind)) : KeyAction::kNone;
    uint32_t field = 0;
    uint32_t rate_field = 0;
    switch (action) {
      case KeyAction::kNone:
        break;
      case KeyAction::kSet64:
        field = 64;
        rate_field = 128;
        break;
      case KeyAction::kSet68:
        field = 68;
        rate_field = 132;
        break;
      case KeyAction::kSet80:
        field = 80;
        rate_field = 96;
        break;
      case KeyAction::kSet84:
        field = 84;
        rate_field = 100;
        break;
      case KeyAction::kSet88:
        field = 88;
        rate_field = 104;
        break;
      case KeyAction::kSet92:
        field = 92;
        rate_field = 108;
        break;
      case KeyAction::kRotate: {
        float s = value + ldf32(p + kPtBaseRot);
        float wrap = ldf32(kFxRotWrap);
        if (s > wrap) s = s - wrap;
        stf32(p + 72, s);
        stf32(p + 136, rate);
        break;
      }
      case KeyAction::kJitter48:
      case KeyAction::kJitter52:
      case KeyAction::kJitter56: {
        uint32_t axis = action == KeyAction::kJitter48 ? 0 : action == KeyAction::kJitter52 ? 1 : 2;
        float j = 0.0f;
        if ((ld8(inst + kFxFlags) & 0x40) == 0)
          j = signed_unit(draw()) * ldf32(d + kDefJitter + 4 * axis);
        float scale = ldf32(inst + kFxScale + 4 * axis);
        stf32(p + kPtVecA + 4 * axis, (value + j) * scale);
        stf32(p + kPtVecARate + 4 * axis, rate * scale);
        break;
      }
      case KeyAction::kUnknown:
        c.ijump(ld32(table + 4 * kind));
        return false;
    }
    if (field != 0) {
      stf32(p + field, value);
      stf32(p + rate_field, rate);
    }
    ++cursor;
    st32(p + kPtCursor, static_cast<uint32_t>(cursor));
    key = d + kDefKeys + kKeySize * static_cast<uint32_t>(cursor);
    kind = ld32(key + kKeyKind);
  } while (kind != 0xFFFFFFFFu);
  return true;
}

// Clamps a colour channel to 0 .. M (NaN stays NaN) and keeps the low byte of its truncation
// through the runtime's conversion.
uint32_t channel_byte(GuestContext& c, uint32_t ret, float x) {
  float m = ldf32(kFxColourMax);
  float v;
  if (x < m || std::isnan(x)) {
    v = (x > 0.0f || std::isnan(x)) ? x : 0.0f;
  } else {
    v = m;
  }
  c.fpush(static_cast<double>(v));
  c.icall(ret, kFxCrtFtol);
  return c.g_eax & 0xFFu;
}

// The four channels at `channels` packed into one word: channel 3 in the top byte.
uint32_t pack_colour(GuestContext& c, uint32_t ret, uint32_t channels) {
  uint32_t b3 = channel_byte(c, ret, ldf32(channels + 12));
  uint32_t b2 = channel_byte(c, ret, ldf32(channels + 8));
  uint32_t b1 = channel_byte(c, ret, ldf32(channels + 4));
  uint32_t b0 = channel_byte(c, ret, ldf32(channels + 0));
  return (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
}

double x87_sin(GuestContext& c, double x) {
  return x87_trig_range_check(c, x) ? x87_fsin_via_sincos(x) : x;
}

double x87_cos(GuestContext& c, double x) {
  return x87_trig_range_check(c, x) ? x87_fcos_via_sincos(x) : x;
}

void zero_floats(uint32_t a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) stf32(a + 4 * i, 0.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------------

// EAX = a free particle record or 0: records in index order until each was used once, then the
// first dead one (unless flag bit 0 forbids reuse).
GUEST_FUNCTION(0x201B30, EffectInstance_AllocParticle) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + kFxParticles);
  int32_t capacity = lds32(self + kFxCapacity);
  c.g_eax = 0;
  if (ld8(self + kFxWrapped) != 1) {
    int32_t n = lds32(self + kFxNextUnused);
    if (n < capacity) {
      uint32_t rec = block + kParticleSize * static_cast<uint32_t>(n);
      if (ldf32(rec + kPtAgeRate) == ldf32(kFxZero)) {
        st32(self + kFxNextUnused, static_cast<uint32_t>(n + 1));
        if (n + 1 >= capacity) st8(self + kFxWrapped, 1);
        c.g_eax = rec;
      }
    }
  } else if ((ld8(self + kFxFlags) & 1) == 0) {
    for (int32_t i = 0; i < capacity; ++i) {
      uint32_t rec = block + kParticleSize * static_cast<uint32_t>(i);
      if (ldf32(rec + kPtAgeRate) == 0.0f) {
        c.g_eax = rec;
        break;
      }
    }
  }
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

// (particle, definition); pops 8. Every due key of all ten kinds.
GUEST_FUNCTION(0x202A80, EffectInstance_ApplyKeys) {
  if (walk_particle_keys(c, kApplyKeysTable, c.g_ecx, c.arg(0), c.arg(1))) c.ret(8);
}

// (particle, definition); pops 8. As above, with kinds 6 to 8 doing nothing.
GUEST_FUNCTION(0x202840, EffectInstance_ApplyKeysNoColour) {
  if (walk_particle_keys(c, kApplyKeysNoColourTable, c.g_ecx, c.arg(0), c.arg(1))) c.ret(8);
}

// Continues into the walk of the instance's colour mode.
GUEST_FUNCTION(0x202CE0, EffectInstance_ApplyKeysForMode) {
  if (ld32(c.g_ecx + kFxColourMode) == 1) {
    EffectInstance_ApplyKeysNoColour();
  } else {
    EffectInstance_ApplyKeys();
  }
}

// (particle, definition, phase); pops 12. The colour channels from the colour keys due at the
// phase, from the first key; the walk ends after a kind-9 key.
GUEST_FUNCTION(0x201BD0, EffectInstance_ApplyColourKeysAt) {
  uint32_t p = c.arg(0);
  uint32_t d = c.arg(1);
  float t = c.arg_f32(2);
  for (uint32_t key = d + kDefKeys; ld32(key + kKeyKind) != 0xFFFFFFFFu; key += kKeySize) {
    if (ldf32(key + kKeyTime) > t) break;
    uint32_t slot = ld32(key + kKeyKind) - 6;
    if (slot > 3) continue;
    uint32_t entry = ld32(kColourKeysTable + 4 * slot);
    uint32_t channel;
    switch (entry) {
      case 0x201C27:
        channel = 0;
        break;
      case 0x201C41:
        channel = 1;
        break;
      case 0x201C5B:
        channel = 2;
        break;
      case 0x201C75:
        channel = 3;
        break;
      default:
        c.ijump(entry);
        return;
    }
    stf32(p + kPtColour + 4 * channel, ldf32(key + kKeyValue) + ldf32(key + kKeySlope) * t);
    stf32(p + kPtColourRate + 4 * channel, 0.0f);
    if (channel == 3) break;
  }
  c.ret(12);
}

// (definition); pops 4; ST0 = the age override of the kind-11 keys before the instance time, or
// the "none" constant. Kind-10 keys set the speed bonus.
GUEST_FUNCTION(0x201CC0, EffectInstance_EvalInstanceKeys) {
  uint32_t inst = c.g_ecx;
  uint32_t d = c.arg(0);
  float result = ldf32(kFxNoOverride);
  uint8_t flags_hi = ld8(inst + kFxFlags + 1);
  for (uint32_t key = d + kDefKeys; ld32(key + kKeyKind) != 0xFFFFFFFFu; key += kKeySize) {
    float now = ldf32(inst + kFxTime);
    if (!(ldf32(key + kKeyTime) < now)) break;
    uint32_t kind = ld32(key + kKeyKind);
    float v = ldf32(key + kKeyValue) + now * ldf32(key + kKeySlope);
    if (kind == 10 && (flags_hi & 2) != 0) stf32(inst + kFxSpeedBonus, v);
    if (kind == 11 && (flags_hi & 1) != 0) result = v;
  }
  c.fpush(static_cast<double>(result));
  c.ret(4);
}

// (particle); pops 4. Clears the colour, applies the keys for the colour mode (with the colour
// phase in mode 1) and the instance keys, and packs the colour.
GUEST_FUNCTION(0x204A50, EffectInstance_UpdateParticleKeys) {
  uint32_t inst = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = ld32(inst + kFxDef);
  for (uint32_t k = 4; k > 0; --k) stf32(p + kPtColour + 4 * (k - 1), 0.0f);

  auto instance_keys = [&] {
    if ((ld16(inst + kFxFlags) & 0x300u) == 0) return;
    c.call_this(0x204A51, EffectInstance_EvalInstanceKeys, inst, d);
    float a = static_cast<float>(c.fpop());
    if (!(a == ldf32(kFxNoOverride))) stf32(p + kPtAge, a);
  };

  if (ld32(inst + kFxColourMode) == 1) {
    const float tmax = ldf32(kFxTmax);
    float phase = ldf32(inst + kFxPhase);
    float t = 0.0f;
    switch (ld32(inst + kFxPhaseMode)) {
      case 0:
        st32(inst + kFxPhaseDir, 1);
        if (tmax < phase) {
          phase = phase - tmax;
          stf32(inst + kFxPhase, phase);
        }
        t = phase;
        break;
      case 1:
        t = phase;
        if (phase > tmax) {
          st32(inst + kFxPhaseDir, 0xFFFFFFFFu);
          stf32(inst + kFxPhase, tmax);
          t = tmax;
        } else if (phase < 0.0f) {
          st32(inst + kFxPhaseDir, 1);
          stf32(inst + kFxPhase, 0.0f);
          t = 0.0f;
        }
        break;
      case 2: {
        st32(inst + kFxPhaseDir, 1);
        float v = ldf32(kFxPhaseScale) * static_cast<float>(draw());
        t = (0.0f > v) ? 0.0f : (tmax < v ? tmax : v);
        break;
      }
      default:
        break;
    }
    c.call_this(0x204A52, EffectInstance_ApplyColourKeysAt, inst, p, d, t);
    instance_keys();
    c.call_this(0x204A53, EffectInstance_ApplyKeysNoColour, inst, p, d);
  } else {
    instance_keys();
    c.call_this(0x204A54, EffectInstance_ApplyKeys, inst, p, d);
  }
  st32(p + kPtPacked, pack_colour(c, 0x204A55, p + kPtColour));
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Start values
// ---------------------------------------------------------------------------------------------

// (particle, direction); pops 8. The base rotation: random (flag bit 1), from the direction
// (bit 2), else 0.
GUEST_FUNCTION(0x202EC0, EffectInstance_InitRotation) {
  uint32_t inst = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t v = c.arg(1);
  uint16_t flags = ld16(inst + kFxFlags);
  if ((flags & 2) != 0) {
    float u = static_cast<float>(draw());
    stf32(p + kPtBaseRot, ldf32(kFxRotScale) * u - ldf32(kFxRotOffset));
  } else if ((flags & 4) != 0) {
    double y = -static_cast<double>(ldf32(v + 4));
    double x = static_cast<double>(ldf32(v));
    double a = c.fprec(std::atan2(y, x) + static_cast<double>(ldf32(kFxDirOffset)));
    float af = static_cast<float>(a);
    stf32(p + kPtBaseRot, af);
    float wrap = ldf32(kFxDirWrap);
    if (a < static_cast<double>(ldf32(kFxZero))) {
      stf32(p + kPtBaseRot, wrap + af);
    } else if (wrap < af) {
      stf32(p + kPtBaseRot, af - wrap);
    }
  } else {
    stf32(p + kPtBaseRot, 0.0f);
  }
  c.ret(8);
}

// (particle); pops 4. Vector A, the age rate from a drawn lifetime, the first keys and colour,
// and the frame value.
GUEST_FUNCTION(0x204F40, EffectInstance_InitParticle) {
  uint32_t inst = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = ld32(inst + kFxDef);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };

  if ((ld8(inst + kFxFlags) & 0x40) != 0) {
    float o = signed_unit(draw()) * f(kFxVecASpread);
    stf32(p + kPtVecA, f(kFxVecABase) + o);
    stf32(p + kPtVecA + 4, f(kFxVecABase + 4) + o);
    stf32(p + kPtVecA + 8, f(kFxVecABase + 8) + o);
  } else {
    draw();
    draw();
    float r = signed_unit(draw());
    stf32(p + kPtVecA, r * f(kFxVecASpread) + f(kFxVecABase));
    stf32(p + kPtVecA + 4, r * f(kFxVecASpread + 4) + f(kFxVecABase + 4));
    stf32(p + kPtVecA + 8, f(kFxVecASpread + 8) * r + f(kFxVecABase + 8));
  }
  stf32(p + kPtVecA + 12, 0.0f);

  float life = ldf32(d + kDefLifeSpread) * signed_unit(draw()) + ldf32(d + kDefLifeBase);
  if (!(life > 0.0f)) life = ldf32(d + kDefLifeBase);
  stf32(p + kPtAgeRate, f(kFxRate) * (ldf32(kFxTmax) / life));

  c.call_this(0x204F41, EffectInstance_UpdateParticleKeys, inst, p);

  uint32_t value;
  int32_t frames = lds32(d + kDefFrameCount);
  if (ld32(inst + kFxAltFrames) != 0) {
    value = ld32(guest_self_relative(d + kDefAssetId));
  } else if (frames <= 1) {
    value = ld32(guest_self_relative(d + kDefFrameTable));
  } else {
    int32_t index = lds32(inst + kFxFrameIndex);
    switch (ld32(inst + kFxFrameMode)) {
      case 0:
        if (index > frames - 1) {
          index = 0;
          st32(inst + kFxFrameIndex, 0);
        }
        st32(inst + kFxFrameStep, 1);
        break;
      case 1:
        if (index == frames - 1) {
          st32(inst + kFxFrameStep, 0xFFFFFFFFu);
        } else if (index == 0) {
          st32(inst + kFxFrameStep, 1);
        }
        break;
      case 2: {
        float pick =
            ldf32(kFxFrameScale) * (static_cast<float>(draw()) * static_cast<float>(frames));
        index = sse_cvt_to_int32(pick, c.g_mxcsr, true);
        st32(inst + kFxFrameIndex, static_cast<uint32_t>(index));
        st32(inst + kFxFrameStep, 0);
        break;
      }
      default:
        break;
    }
    value = ld32(guest_self_relative(d + kDefFrameTable) + 4 * static_cast<uint32_t>(index));
    st32(inst + kFxFrameIndex, static_cast<uint32_t>(index) + ld32(inst + kFxFrameStep));
  }
  st32(p + kPtFrame, value);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

namespace {

enum class SpawnKind { kAt, kDir };

// The common body of the two spawn routines; EAX = the particle or 0.
void spawn_particle(GuestContext& c, uint32_t entry, SpawnKind kind, uint32_t pos, uint32_t dir,
                    uint32_t m) {
  uint32_t inst = c.g_ecx;
  uint32_t d = ld32(inst + kFxDef);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };
  c.call_this(entry + 1, EffectInstance_AllocParticle, inst);
  uint32_t rec = c.g_eax;
  if (rec == 0) return;
  stf32(rec + kPtAge, 0.0f);
  st32(rec + kPtCursor, 0);
  zero_floats(rec + kPtVecB, 4);
  zero_floats(rec + kPtColourRate, 12);  // colour, vector A and vector B rates

  GuestLocal frame(c, 64);
  uint32_t in = frame.addr();
  uint32_t out = in + 16;
  uint32_t vel_local = in + 32;  // V before scaling, or the copy of the direction
  float r1 = signed_unit(draw());
  float r2 = signed_unit(draw());
  float r3 = signed_unit(draw());
  stf32(in + 0, ldf32(d + kDefBoxCentre) + r1 * ldf32(d + kDefBoxHalf));
  stf32(in + 4, ldf32(d + kDefBoxCentre + 4) + r2 * ldf32(d + kDefBoxHalf + 4));
  stf32(in + 8, ldf32(d + kDefBoxCentre + 8) + r3 * ldf32(d + kDefBoxHalf + 8));
  stf32(in + 12, 0.0f);
  uint32_t box = in;
  if (ld8(inst + kFxLocalSpace) != 1) {
    c.icall_std(entry + 2, kFxVectorTransform, out, in, m);
    box = out;
  }
  for (uint32_t j = 0; j < 4; ++j) {
    stf32(rec + kPtPos + 4 * j, ldf32(box + 4 * j) * f(kFxScale + 4 * j));
  }

  float v[4];
  if (kind == SpawnKind::kAt) {
    float b = f(kFxAzimuthBase);
    if (!(f(kFxAzimuthSpread) == 0.0f))
      b = f(kFxAzimuthSpread) * signed_unit(draw()) + f(kFxAzimuthBase);
    float a = f(kFxPolarBase);
    if (!(f(kFxPolarSpread) == 0.0f)) a = f(kFxPolarSpread) * signed_unit(draw()) + f(kFxPolarBase);
    double sin_a = x87_sin(c, a);
    double cos_a = x87_cos(c, a);
    double sin_b = x87_sin(c, b);
    double cos_b = x87_cos(c, b);
    float ux = static_cast<float>(c.fprec(cos_b * sin_a));
    float uy = static_cast<float>(cos_a);
    float uz = static_cast<float>(c.fprec(sin_b * sin_a));
    float s = f(kFxSpeedBase);
    if (!(f(kFxSpeedSpread) == 0.0f)) s = f(kFxSpeedSpread) * signed_unit(draw()) + f(kFxSpeedBase);
    float k = s + f(kFxSpeedBonus);
    v[0] = k * ux;
    v[1] = k * uy;
    v[2] = k * uz;
    v[3] = k * 0.0f;
  } else {
    float r = signed_unit(draw());
    float k = f(kFxSpeedBonus) + (f(kFxSpeedBase) + f(kFxSpeedSpread) * r);
    for (uint32_t j = 0; j < 4; ++j) v[j] = k * ldf32(dir + 4 * j);
  }
  if (ld8(inst + kFxVelocityMode) != 0) {
    for (uint32_t j = 0; j < 4; ++j) v[j] = v[j] + f(kFxVelocity + 4 * j);
  }
  for (uint32_t j = 0; j < 4; ++j) {
    stf32(rec + kPtVel + 4 * j, v[j] * f(kFxRate));
    stf32(vel_local + 4 * j, kind == SpawnKind::kAt ? v[j] : ldf32(dir + 4 * j));
  }
  if (ld8(inst + kFxLocalSpace) != 1) {
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(rec + kPtPos + 4 * j, ldf32(rec + kPtPos + 4 * j) + ldf32(pos + 4 * j));
    }
  }
  c.icall_std(entry + 3, kFxVectorTransform, out, rec + kPtVel, m);
  for (uint32_t j = 0; j < 4; ++j) st32(rec + kPtVel + 4 * j, ld32(out + 4 * j));
  bool add_after =
      kind == SpawnKind::kAt ? ld8(inst + kFxVelocityMode) != 0 : ld8(inst + kFxVelocityMode) == 0;
  if (add_after) {
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(rec + kPtVel + 4 * j,
            ldf32(rec + kPtVel + 4 * j) + f(kFxVelocity + 4 * j) * f(kFxRate));
    }
  }
  c.call_this(entry + 4, EffectInstance_InitRotation, inst, rec, vel_local);
  c.call_this(entry + 5, EffectInstance_InitParticle, inst, rec);
  c.g_eax = rec;
}

}  // namespace

// (position, matrix); pops 8; EAX = the new particle or 0. Direction and speed from the
// instance's angle and speed ranges.
GUEST_FUNCTION(0x205890, EffectInstance_SpawnParticleAt) {
  uint32_t pos = c.arg(0);
  uint32_t m = c.arg(1);
  c.g_eax = 0;
  spawn_particle(c, 0x205890, SpawnKind::kAt, pos, 0, m);
  c.ret(8);
}

// The game code's entry: continues into EffectInstance_SpawnParticleAt.
GUEST_FUNCTION(0x205E70, EffectInstance_SpawnParticleAtEntry) { EffectInstance_SpawnParticleAt(); }

// (position, direction, matrix); pops 12; EAX = the new particle or 0.
GUEST_FUNCTION(0x2051F0, EffectInstance_SpawnParticleDir) {
  uint32_t pos = c.arg(0);
  uint32_t dir = c.arg(1);
  uint32_t m = c.arg(2);
  c.g_eax = 0;
  spawn_particle(c, 0x2051F0, SpawnKind::kDir, pos, dir, m);
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// Per-frame update
// ---------------------------------------------------------------------------------------------

namespace {

// base ^ exponent through the runtime's power routine, as a float.
float crt_pow(GuestContext& c, float base, float exponent) {
  c.fpush(static_cast<double>(base));
  c.fpush(static_cast<double>(exponent));
  c.icall(0x2037E1, kFxCrtPow);
  return static_cast<float>(c.fpop());
}

}  // namespace

// (definition); pops 4; EAX = the particles alive after this step. Advances the instance clock,
// damping, colour phase and acceleration, then keys, moves, colours and ages every live particle.
GUEST_FUNCTION(0x2037E0, EffectInstance_Update) {
  uint32_t inst = c.g_ecx;
  uint32_t d = c.arg(0);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };
  const float tmax = ldf32(kFxTmax);
  const float zero = ldf32(kFxZero);
  const float h = f(kFxStep);

  float dt = f(kFxStep) * f(kFxTimeRate);
  stf32(inst + kFxTime, f(kFxTime) + dt);
  if (tmax < f(kFxTime) && (ld8(inst + kFxFlags) & 1) == 0) stf32(inst + kFxTime, 0.0f);

  float t = f(kFxTime);
  if (!(t == 0.0f)) {
    float e = ldf32(kFxOne) / t;
    if (!(ldf32(d + kDefDamping) == 0.0f))
      stf32(inst + kFxDamping, crt_pow(c, ldf32(d + kDefDamping), e));
    if (!(ldf32(d + kDefDamping + 4) == zero)) {
      stf32(inst + kFxDamping + 4, crt_pow(c, ldf32(d + kDefDamping + 4), e));
    }
    if (!(ldf32(d + kDefDamping + 8) == zero)) {
      stf32(inst + kFxDamping + 8, crt_pow(c, ldf32(d + kDefDamping + 8), e));
    }
  }
  if (lds32(inst + kFxPhaseDir) > 0) {
    stf32(inst + kFxPhase, dt + f(kFxPhase));
  } else {
    stf32(inst + kFxPhase, f(kFxPhase) - dt);
  }
  stf32(inst + kFxAccel, h * ldf32(d + kDefAccel));
  stf32(inst + kFxAccel + 4, h * ldf32(d + kDefAccel + 4));
  stf32(inst + kFxAccel + 8, h * ldf32(d + kDefAccel + 8));
  stf32(inst + kFxAccel + 12, 0.0f);

  int32_t count = lds32(inst + kFxCapacity);
  uint32_t live = 0;
  if (count > 0) {
    const bool tinted = ld8(inst + kFxTintSwitch) != 0;
    const bool colour_mode_1 = ld32(inst + kFxColourMode) == 1;
    uint32_t block = ld32(inst + kFxParticles);
    for (int32_t n = 0; n < count; ++n) {
      uint32_t r = block + kParticleSize * static_cast<uint32_t>(n);
      if (ldf32(r + kPtAgeRate) == zero) continue;
      if (colour_mode_1) {
        c.call_this(0x2037E2, EffectInstance_ApplyKeysNoColour, inst, r, d);
      } else {
        c.call_this(0x2037E3, EffectInstance_ApplyKeys, inst, r, d);
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + kPtPos + o,
              ldf32(r + kPtPos + o) + (ldf32(r + kPtVel + o) * h) * f(kFxScale + o));
        float vel = ldf32(r + kPtVel + o) * f(kFxDamping + o);
        stf32(r + kPtVel + o, f(kFxAccel + o) + vel);
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + kPtVecB + o, ldf32(r + kPtVecB + o) + h * ldf32(r + kPtVecBRate + o));
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + kPtVecA + o, ldf32(r + kPtVecA + o) + h * ldf32(r + kPtVecARate + o));
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + kPtColour + o, ldf32(r + kPtColour + o) + h * ldf32(r + kPtColourRate + o));
      }
      if (tinted) {
        for (uint32_t j = 0; j < 4; ++j) {
          uint32_t o = 4 * j;
          stf32(inst + kFxTinted + o, ldf32(r + kPtColour + o) * f(kFxTint + o));
        }
        st32(r + kPtPacked, pack_colour(c, 0x2037E4, inst + kFxTinted));
      } else {
        st32(r + kPtPacked, pack_colour(c, 0x2037E5, r + kPtColour));
      }
      float age = ldf32(r + kPtAge) + ldf32(r + kPtAgeRate) * h;
      stf32(r + kPtAge, age);
      if (!(tmax > age)) {
        stf32(r + kPtAgeRate, 0.0f);
        st32(r + kPtCursor, 0xFFFFFFFFu);
      }
      if (!(ldf32(r + kPtAgeRate) == zero)) ++live;
    }
  }
  c.g_eax = live;
  c.ret(4);
}
