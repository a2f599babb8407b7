// The particle system of EffectInstance: the pool of 156-byte particle records, the random draws
// from the title's global seed, the three walks over the definition's key list, colour packing,
// the start values of a new particle, spawning, and the per-frame particle update.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Random draws: one step of the global seed, the value is the new seed shifted right once.
// ---------------------------------------------------------------------------------------------

uint32_t effect_draw() {
  // The seed is shared, stepped and written back on each draw, so the number and order of draws
  // decide what later callers get. The shift leaves a value of at most 0x7FFFFFFF.
  uint32_t s = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, s);
  return s >> 1;
}

// u x K1 - K2 in single precision: about -1 to 1.
float signed_unit(uint32_t u) {
  // The low end is exact: u = 0 gives minus FloatOne. Callers multiply the result by a spread and
  // add it to a base, so a spread is a half-width on both sides of that base.
  return static_cast<float>(u) * ldf32(guest_data::SignedDrawScale) - ldf32(guest_data::FloatOne);
}

// ---------------------------------------------------------------------------------------------
// Key actions: what the case entries of the walks' jump tables do.
// ---------------------------------------------------------------------------------------------

enum class KeyAction {
  // A key with no action is still stepped over by the walk, so the cursor moves past it.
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
  // Kept apart from kNone because the walk must stop and hand control to the table entry instead
  // of skipping the key.
  kUnknown
};

// One switch serves the tables of both walks, since walk_particle_keys takes the table as a
// parameter. kSet80, kSet84 and kSet88 are reachable only through the full table's entries, while
// kSet92 has an entry in both.
KeyAction particle_action(uint32_t entry) {
  switch (entry) {
    case ApplyKeysCase::kSet64:
    case ApplyKeysNoColourCase::kSet64:
      return KeyAction::kSet64;
    case ApplyKeysCase::kSet68:
    case ApplyKeysNoColourCase::kSet68:
      return KeyAction::kSet68;
    case ApplyKeysCase::kRotate:
    case ApplyKeysNoColourCase::kRotate:
      return KeyAction::kRotate;
    case ApplyKeysCase::kJitter48:
    case ApplyKeysNoColourCase::kJitter48:
      return KeyAction::kJitter48;
    case ApplyKeysCase::kJitter52:
    case ApplyKeysNoColourCase::kJitter52:
      return KeyAction::kJitter52;
    case ApplyKeysCase::kJitter56:
    case ApplyKeysNoColourCase::kJitter56:
      return KeyAction::kJitter56;
    case ApplyKeysCase::kSet80:
      return KeyAction::kSet80;
    case ApplyKeysCase::kSet84:
      return KeyAction::kSet84;
    case ApplyKeysCase::kSet88:
      return KeyAction::kSet88;
    case ApplyKeysCase::kSet92:
    case ApplyKeysNoColourCase::kSet92:
      return KeyAction::kSet92;
    case ApplyKeysNoColourCase::kNone:
      return KeyAction::kNone;
    default:
      return KeyAction::kUnknown;
  }
}

// The particle walk over the keys due at the particle's age, from its cursor. Returns false when
// a table entry was no known action (the walk then went to the indirect-jump path).
bool walk_particle_keys(GuestContext& c, uint32_t table, uint32_t inst, uint32_t p, uint32_t d) {
  // The cursor is the index of the next key to apply and lives in the particle, so a key takes
  // effect once and later calls resume behind it. spawn_particle must set it to 0 before the first
  // walk.
  int32_t cursor = lds32(p + EffectParticle::kCursor);
  uint32_t key = d + EffectDef::kKeys + EffectKey::kSize * static_cast<uint32_t>(cursor);
  uint32_t kind = ld32(key + EffectKey::kKind);
  // Kind 0xFFFFFFFF ends the list. The cursor stays on that entry, so later walks of this particle
  // return here at once.
  if (kind == 0xFFFFFFFFu) return true;
  do {
    // A key is due when its time is equal to or below the age. The walk stops at the first key
    // that is not due, so keys must be stored in ascending time; an early key behind a later one
    // would wait for it.
    if (ldf32(key + EffectKey::kTime) > ldf32(p + EffectParticle::kAge)) return true;
    // The rate is an x87 product kept on the stack: stored as a float where a field takes it,
    // multiplied by the scale unrounded.
    double rate = c.fprec_mul(ldf32(p + EffectParticle::kAgeRate), ldf32(key + EffectKey::kSlope));
    float value = ldf32(key + EffectKey::kValue);
    // The tables hold one word for each of the kinds 0 to 9, so kind 3 reads the word at table +
    // 12. Higher kinds must not index the table; kinds 10 and 11 are handled by
    // EffectInstance_EvalInstanceKeys.
    KeyAction action = kind <= 9 ? particle_action(ld32(table + 4 * kind)) : KeyAction::kNone;
    // Plain set actions only choose the two target addresses and share the store after the switch.
    // Zero means the action has done its own stores or has none to do.
    uint32_t field = 0;
    uint32_t rate_field = 0;
    switch (action) {
      case KeyAction::kNone:
        break;
      // Slopes are per unit of age, and multiplying by the age rate turns them into change per
      // unit of step time. With slope 0.2 and age rate 50 the rate is 10; a step of 0.02 then adds
      // 0.2 while the age grows by 1.
      case KeyAction::kSet64:
        field = EffectParticle::kVecB;
        rate_field = EffectParticle::kVecBRate;
        break;
      case KeyAction::kSet68:
        field = EffectParticle::kVecB + Vec4::kY;
        rate_field = EffectParticle::kVecBRate + Vec4::kY;
        break;
      case KeyAction::kSet80:
        field = EffectParticle::kColour;
        rate_field = EffectParticle::kColourRate;
        break;
      case KeyAction::kSet84:
        field = EffectParticle::kColour + Vec4::kY;
        rate_field = EffectParticle::kColourRate + Vec4::kY;
        break;
      case KeyAction::kSet88:
        field = EffectParticle::kColour + Vec4::kZ;
        rate_field = EffectParticle::kColourRate + Vec4::kZ;
        break;
      case KeyAction::kSet92:
        field = EffectParticle::kColour + Vec4::kW;
        rate_field = EffectParticle::kColourRate + Vec4::kW;
        break;
      case KeyAction::kRotate: {
        // The key's angle is relative to the base rotation, so EffectInstance_InitRotation has to
        // run before the first walk.
        float s = value + ldf32(p + EffectParticle::kBaseRot);
        float wrap = ldf32(guest_data::FloatTwoPi);
        // At most one turn is taken off, and a negative sum is left as it is. With a turn of
        // 6.283, value 4 and base 3 give 7, stored as 0.717.
        if (s > wrap) s = s - wrap;
        stf32(p + EffectParticle::kVecB + Vec4::kZ, s);
        stf32(p + EffectParticle::kVecBRate + Vec4::kZ, static_cast<float>(rate));
        break;
      }
      case KeyAction::kJitter48:
      case KeyAction::kJitter52:
      case KeyAction::kJitter56: {
        // The axis number picks matching floats in the jitter, scale, value and rate vectors, each
        // 4 bytes apart.
        uint32_t axis = action == KeyAction::kJitter48 ? 0 : action == KeyAction::kJitter52 ? 1 : 2;
        float j = 0.0f;
        // With flag 0x40 set the axes get no separate jitter and no draw is taken, so the flag
        // also changes the random sequence seen by later callers.
        if ((ld8(inst + EffectInstance::kFlags) & 0x40) == 0)
          j = signed_unit(effect_draw()) * ldf32(d + EffectDef::kJitter + 4 * axis);
        // Value and rate are both scaled here because EffectInstance_Update adds this rate without
        // applying the scale again. The jitter shifts only the value and leaves the rate alone.
        float scale = ldf32(inst + EffectInstance::kScale + 4 * axis);
        stf32(p + EffectParticle::kVecA + 4 * axis, (value + j) * scale);
        stf32(p + EffectParticle::kVecARate + 4 * axis, static_cast<float>(c.fprec_mul(rate, scale)));
        break;
      }
      case KeyAction::kUnknown:
        // Both walks are the body of a routine that removes its two argument words.
        c.ijump(ld32(table + 4 * kind), 8);
        // The callers skip their own c.ret(8) on false, because the jump was already given the 8
        // argument bytes. The cursor still points at the key that caused it.
        return false;
    }
    if (field != 0) {
      stf32(p + field, value);
      stf32(p + rate_field, static_cast<float>(rate));
    }
    // Stored after each key, also for kinds that did nothing. Several due keys are consumed in one
    // call, and for the same field the last one wins.
    ++cursor;
    st32(p + EffectParticle::kCursor, static_cast<uint32_t>(cursor));
    key = d + EffectDef::kKeys + EffectKey::kSize * static_cast<uint32_t>(cursor);
    kind = ld32(key + EffectKey::kKind);
  } while (kind != 0xFFFFFFFFu);
  return true;
}

// Clamps a colour channel to 0 .. M (NaN stays NaN) and keeps the low byte of its truncation
// through the runtime's conversion.
uint32_t channel_byte(GuestContext& c, uint32_t ret, float x) {
  float m = ldf32(guest_data::FloatColourMax);
  float v;
  // NaN fails each ordered comparison, so it is tested explicitly in both conditions to pass
  // through instead of turning into the maximum or 0.
  if (x < m || std::isnan(x)) {
    v = (x > 0.0f || std::isnan(x)) ? x : 0.0f;
  } else {
    v = m;
  }
  // The conversion routine takes its input from the x87 stack and leaves the integer in EAX, so
  // the push must come directly before the call.
  c.fpush(static_cast<double>(v));
  c.icall(ret, guest_addr::Crt_ftol);
  // With a maximum of 255, an input of 300.0 gives 0xFF, -4.0 gives 0 and 127.9 gives 127.
  return c.g_eax & 0xFFu;
}

// The four channels at `channels` packed into one word: channel 3 in the top byte.
uint32_t pack_colour(GuestContext& c, uint32_t ret, uint32_t channels) {
  // Each conversion overwrites EAX, so the bytes are kept in locals. The runtime calls go from
  // channel 3 down to channel 0.
  uint32_t b3 = channel_byte(c, ret, ldf32(channels + Vec4::kW));
  uint32_t b2 = channel_byte(c, ret, ldf32(channels + Vec4::kZ));
  uint32_t b1 = channel_byte(c, ret, ldf32(channels + Vec4::kY));
  uint32_t b0 = channel_byte(c, ret, ldf32(channels));
  // Channels 1, 2, 3 and 4, in index order, pack to 0x04030201.
  return (b3 << 24) | (b2 << 16) | (b1 << 8) | b0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------------

// EAX = a free particle record or 0: records in index order until each was used once, then the
// first dead one (unless flag bit 0 forbids reuse).
GUEST_FUNCTION(0x201B30, EffectInstance_AllocParticle) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + EffectInstance::kParticles);
  int32_t capacity = lds32(self + EffectInstance::kCapacity);
  // Zero is the failure result and stays in place unless a branch below finds a record.
  c.g_eax = 0;
  // The byte separates two phases: while it is not 1, records are handed out by a running index;
  // once it is 1, the pool is searched for dead ones.
  if (ld8(self + EffectInstance::kWrapped) != 1) {
    int32_t n = lds32(self + EffectInstance::kNextUnused);
    if (n < capacity) {
      uint32_t rec = block + EffectParticle::kSize * static_cast<uint32_t>(n);
      // An age rate of zero is what marks a record as free throughout the particle code. If the
      // record at the index is in use, the call returns 0 and the index stays where it is.
      if (ldf32(rec + EffectParticle::kAgeRate) == ldf32(guest_data::FloatZero)) {
        st32(self + EffectInstance::kNextUnused, static_cast<uint32_t>(n + 1));
        // With capacity 4, handing out record 3 moves the index to 4 and sets the byte, so the
        // next call takes the search branch.
        if (n + 1 >= capacity) st8(self + EffectInstance::kWrapped, 1);
        c.g_eax = rec;
      }
    }
  } else if ((ld8(self + EffectInstance::kFlags) & 1) == 0) {
    // The search starts at index 0 each time, so the lowest dead record is reused first. Nothing
    // here marks it as taken; that happens when EffectInstance_InitParticle stores a non-zero age
    // rate.
    for (int32_t i = 0; i < capacity; ++i) {
      uint32_t rec = block + EffectParticle::kSize * static_cast<uint32_t>(i);
      if (ldf32(rec + EffectParticle::kAgeRate) == 0.0f) {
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
  if (walk_particle_keys(c, guest_data::EffectInstance_ApplyKeys_JumpTable, c.g_ecx, c.arg(0),
                         c.arg(1)))
    c.ret(8);
}

// (particle, definition); pops 8. As above, with kinds 6 to 8 doing nothing.
GUEST_FUNCTION(0x202840, EffectInstance_ApplyKeysNoColour) {
  // Only the table differs from EffectInstance_ApplyKeys. The colour keys that do nothing here are
  // still consumed by the shared cursor.
  if (walk_particle_keys(c, guest_data::EffectInstance_ApplyKeysNoColour_JumpTable, c.g_ecx,
                         c.arg(0), c.arg(1)))
    c.ret(8);
}

// Continues into the walk of the instance's colour mode.
GUEST_FUNCTION(0x202CE0, EffectInstance_ApplyKeysForMode) {
  // The chosen walk runs on the same ECX and stack arguments and pops them itself, so there must
  // be no c.ret here.
  if (ld32(c.g_ecx + EffectInstance::kColourMode) == 1) {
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
  // No cursor is used: the list is evaluated from its start for the given phase, and a later due
  // key overwrites an earlier one of the same channel.
  for (uint32_t key = d + EffectDef::kKeys; ld32(key + EffectKey::kKind) != 0xFFFFFFFFu;
       key += EffectKey::kSize) {
    if (ldf32(key + EffectKey::kTime) > t) break;
    // The subtraction is unsigned, so one comparison rejects both ends: kind 4 wraps to
    // 0xFFFFFFFE, kind 10 gives 4, and kinds 6 to 9 give slots 0 to 3.
    uint32_t slot = ld32(key + EffectKey::kKind) - 6;
    if (slot > 3) continue;
    uint32_t entry = ld32(guest_data::EffectInstance_ApplyColourKeysAt_JumpTable + 4 * slot);
    uint32_t channel;
    switch (entry) {
      case ColourKeysCase::kChannel0:
        channel = 0;
        break;
      case ColourKeysCase::kChannel1:
        channel = 1;
        break;
      case ColourKeysCase::kChannel2:
        channel = 2;
        break;
      case ColourKeysCase::kChannel3:
        channel = 3;
        break;
      default:
        // The jump is given the 12 argument bytes, so the c.ret(12) at the end must be skipped.
        c.ijump(entry, 12);
        return;
    }
    // The slope is multiplied by the phase itself, not by the distance from the key's time: value
    // 10, slope 2 and phase 30 give 70.
    stf32(p + EffectParticle::kColour + 4 * channel,
          ldf32(key + EffectKey::kValue) + ldf32(key + EffectKey::kSlope) * t);
    // With a zero rate, EffectInstance_Update adds nothing to the channel, so the colour picked
    // from the phase holds until something else sets it.
    stf32(p + EffectParticle::kColourRate + 4 * channel, 0.0f);
    if (channel == 3) break;
  }
  c.ret(12);
}

// (definition); pops 4; ST0 = the age override of the kind-11 keys before the instance time, or
// the "none" constant. Kind-10 keys set the speed bonus.
GUEST_FUNCTION(0x201CC0, EffectInstance_EvalInstanceKeys) {
  uint32_t inst = c.g_ecx;
  uint32_t d = c.arg(0);
  // The same constant is compared for equality by EffectInstance_UpdateParticleKeys, so both
  // places must use the same "none" value.
  float result = ldf32(guest_data::FloatMinusOne);
  uint8_t flags_hi = ld8(inst + EffectInstance::kFlagsHigh);
  for (uint32_t key = d + EffectDef::kKeys; ld32(key + EffectKey::kKind) != 0xFFFFFFFFu;
       key += EffectKey::kSize) {
    float now = ldf32(inst + EffectInstance::kTime);
    // The comparison is strict, unlike the particle walks: a key whose time equals the instance
    // time is not yet applied.
    if (!(ldf32(key + EffectKey::kTime) < now)) break;
    uint32_t kind = ld32(key + EffectKey::kKind);
    float v = ldf32(key + EffectKey::kValue) + now * ldf32(key + EffectKey::kSlope);
    // The bonus stays in the instance. spawn_particle computes a particle's speed before this runs
    // for that particle, so a value set during a spawn acts from the next spawn on.
    if (kind == 10 && (flags_hi & 2) != 0) stf32(inst + EffectInstance::kSpeedBonus, v);
    // Later keys replace the result, so the last kind-11 key before the instance time decides the
    // age.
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
  uint32_t d = ld32(inst + EffectInstance::kDef);
  // Channels without a due colour key must read 0 when packed, and not what the record's former
  // particle left there.
  for (uint32_t k = 4; k > 0; --k) stf32(p + EffectParticle::kColour + 4 * (k - 1), 0.0f);

  // Runs before the particle walk in both modes, because the age it may store decides which keys
  // that walk finds due.
  auto instance_keys = [&] {
    if ((ld16(inst + EffectInstance::kFlags) & 0x300u) == 0) return;
    c.call_this(site(1), EffectInstance_EvalInstanceKeys, inst, d);
    // The result must be popped even when it is the "none" value, or the x87 stack would keep an
    // extra entry.
    float a = static_cast<float>(c.fpop());
    if (!(a == ldf32(guest_data::FloatMinusOne))) stf32(p + EffectParticle::kAge, a);
  };

  if (ld32(inst + EffectInstance::kColourMode) == 1) {
    const float tmax = ldf32(guest_data::FloatHundred);
    float phase = ldf32(inst + EffectInstance::kPhase);
    float t = 0.0f;
    // EffectInstance_Update moves the phase without bounding it; the bounds and the direction for
    // the coming steps are set here. Mode 0 wraps round, mode 1 runs back and forth, and mode 2
    // picks at random.
    switch (ld32(inst + EffectInstance::kPhaseMode)) {
      case 0:
        st32(inst + EffectInstance::kPhaseDir, 1);
        // One range is subtracted and the remainder kept, so with a limit of 100 a phase of 103
        // continues at 3.
        if (tmax < phase) {
          phase = phase - tmax;
          stf32(inst + EffectInstance::kPhase, phase);
        }
        t = phase;
        break;
      case 1:
        t = phase;
        // At either end the phase is pinned to the limit and the direction turned. With a limit of
        // 100, a phase of 104 becomes 100 and the next updates count down.
        if (phase > tmax) {
          st32(inst + EffectInstance::kPhaseDir, 0xFFFFFFFFu);
          stf32(inst + EffectInstance::kPhase, tmax);
          t = tmax;
        } else if (phase < 0.0f) {
          st32(inst + EffectInstance::kPhaseDir, 1);
          stf32(inst + EffectInstance::kPhase, 0.0f);
          t = 0.0f;
        }
        break;
      case 2: {
        // The random phase is used for this particle alone; the instance's stored phase is left
        // untouched.
        st32(inst + EffectInstance::kPhaseDir, 1);
        float v = ldf32(guest_data::EffectRandomScale) * static_cast<float>(effect_draw());
        t = (0.0f > v) ? 0.0f : (tmax < v ? tmax : v);
        break;
      }
      // An unknown mode keeps t at 0, so only colour keys with a time of 0 or less apply.
      default:
        break;
    }
    // The colour pass goes first because the following walk still handles kind-9 keys and may
    // replace channel 3 according to the particle's age.
    c.call_std(site(2), EffectInstance_ApplyColourKeysAt, p, d, t);
    instance_keys();
    c.call_this(site(3), EffectInstance_ApplyKeysNoColour, inst, p, d);
  } else {
    instance_keys();
    c.call_this(site(4), EffectInstance_ApplyKeys, inst, p, d);
  }
  // Packing here gives a new particle a drawable colour before its first update.
  st32(p + EffectParticle::kPacked, pack_colour(c, site(5), p + EffectParticle::kColour));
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
  uint16_t flags = ld16(inst + EffectInstance::kFlags);
  // The random choice takes precedence when both flag bits are set, and it is the only branch that
  // uses a draw.
  if ((flags & 2) != 0) {
    float u = static_cast<float>(effect_draw());
    // A draw of 0 gives minus pi. The result is only a start angle, to which rotation keys add
    // theirs.
    stf32(p + EffectParticle::kBaseRot,
          ldf32(guest_data::EffectRotationRandomScale) * u - ldf32(guest_data::FloatPi));
  } else if ((flags & 4) != 0) {
    // Only the first two components count: the angle is that of (x, -y), shifted by a constant
    // offset.
    double y = -static_cast<double>(ldf32(v + Vec4::kY));
    double x = static_cast<double>(ldf32(v));
    double a = c.fprec_add(x87_step::fpatan(c, y, x),
                           static_cast<double>(ldf32(guest_data::EffectDirectionOffset)));
    float af = static_cast<float>(a);
    stf32(p + EffectParticle::kBaseRot, af);
    float wrap = ldf32(guest_data::EffectDirectionWrap);
    // The sign test uses the unrounded sum, while the stored values use the rounded one. An angle
    // of -0.5 is stored as wrap - 0.5, and one of wrap + 0.5 as 0.5.
    if (a < static_cast<double>(ldf32(guest_data::FloatZero))) {
      stf32(p + EffectParticle::kBaseRot, wrap + af);
    } else if (wrap < af) {
      stf32(p + EffectParticle::kBaseRot, af - wrap);
    }
  } else {
    stf32(p + EffectParticle::kBaseRot, 0.0f);
  }
  c.ret(8);
}

// (particle); pops 4. Vector A, the age rate from a drawn lifetime, the first keys and colour,
// and the frame value.
GUEST_FUNCTION(0x204F40, EffectInstance_InitParticle) {
  uint32_t inst = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t d = ld32(inst + EffectInstance::kDef);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };

  if ((ld8(inst + EffectInstance::kFlags) & 0x40) != 0) {
    // One offset, drawn with the first spread alone, goes to all three components, so their
    // differences are kept: base (1, 2, 3) with offset 0.2 gives (1.2, 2.2, 3.2).
    float o = signed_unit(effect_draw()) * f(EffectInstance::kVecASpread);
    stf32(p + EffectParticle::kVecA, f(EffectInstance::kVecABase) + o);
    stf32(p + EffectParticle::kVecA + Vec4::kY, f(EffectInstance::kVecABase + 4) + o);
    stf32(p + EffectParticle::kVecA + Vec4::kZ, f(EffectInstance::kVecABase + 8) + o);
  } else {
    // The two results are dropped, but the draws still advance the global seed. Removing them
    // would change the random values that follow.
    effect_draw();
    effect_draw();
    // A single draw serves all three components, each scaled by its own spread, so they grow and
    // shrink together.
    float r = signed_unit(effect_draw());
    stf32(p + EffectParticle::kVecA,
          r * f(EffectInstance::kVecASpread) + f(EffectInstance::kVecABase));
    stf32(p + EffectParticle::kVecA + Vec4::kY,
          r * f(EffectInstance::kVecASpread + 4) + f(EffectInstance::kVecABase + 4));
    stf32(p + EffectParticle::kVecA + Vec4::kZ,
          f(EffectInstance::kVecASpread + 8) * r + f(EffectInstance::kVecABase + 8));
  }
  stf32(p + EffectParticle::kVecA + Vec4::kW, 0.0f);

  float life = ldf32(d + EffectDef::kLifeSpread) * signed_unit(effect_draw()) +
               ldf32(d + EffectDef::kLifeBase);
  // A spread larger than the base can draw a lifetime of zero or less; the base is used then, so
  // the division below does not see that draw.
  if (!(life > 0.0f)) life = ldf32(d + EffectDef::kLifeBase);
  // Age runs from 0 to 100 over the lifetime: life 2 at instance rate 1 gives 50 per time unit. It
  // has to be stored before the key update, which multiplies slopes by it, and being non-zero it
  // marks the record as in use.
  stf32(p + EffectParticle::kAgeRate,
        f(EffectInstance::kRate) * (ldf32(guest_data::FloatHundred) / life));

  // Keys due at age 0 are applied now and may replace the vector A values set above.
  c.call_this(site(1), EffectInstance_UpdateParticleKeys, inst, p);

  uint32_t value;
  int32_t frames = lds32(d + EffectDef::kFrameCount);
  if (ld32(inst + EffectInstance::kAltFrames) != 0) {
    value = ld32(guest_self_relative(d + EffectDef::kAssetId));
  } else if (frames <= 1) {
    // With one frame or none the first table entry is used, and the instance's frame index and
    // step stay unchanged.
    value = ld32(guest_self_relative(d + EffectDef::kFrameTable));
  } else {
    int32_t index = lds32(inst + EffectInstance::kFrameIndex);
    switch (ld32(inst + EffectInstance::kFrameMode)) {
      case 0:
        // With 3 frames successive particles get 0, 1, 2, and then index 3 is reset to 0.
        if (index > frames - 1) {
          index = 0;
          st32(inst + EffectInstance::kFrameIndex, 0);
        }
        st32(inst + EffectInstance::kFrameStep, 1);
        break;
      case 1:
        // The step turns at both ends and is kept in between, so 3 frames run 0, 1, 2, 1, 0.
        if (index == frames - 1) {
          st32(inst + EffectInstance::kFrameStep, 0xFFFFFFFFu);
        } else if (index == 0) {
          st32(inst + EffectInstance::kFrameStep, 1);
        }
        break;
      case 2: {
        float pick = ldf32(guest_data::RandomFloatScale) *
                     (static_cast<float>(effect_draw()) * static_cast<float>(frames));
        index = sse_cvt_to_int32(pick, c.g_mxcsr, true);
        st32(inst + EffectInstance::kFrameIndex, static_cast<uint32_t>(index));
        // Step 0 makes the addition below leave the drawn index as it is.
        st32(inst + EffectInstance::kFrameStep, 0);
        break;
      }
      default:
        break;
    }
    value =
        ld32(guest_self_relative(d + EffectDef::kFrameTable) + 4 * static_cast<uint32_t>(index));
    // The index belongs to the instance and is advanced for the next particle, not for this one.
    // The addition is unsigned, so a step of 0xFFFFFFFF counts down: 2 becomes 1.
    st32(inst + EffectInstance::kFrameIndex,
         static_cast<uint32_t>(index) + ld32(inst + EffectInstance::kFrameStep));
  }
  st32(p + EffectParticle::kFrame, value);
  c.ret(4);
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

namespace {

// kAt builds the direction from the instance's angle ranges, kDir takes it from the caller.
enum class SpawnKind { kAt, kDir };

// The common body of the two spawn routines; EAX = the particle or 0.
void spawn_particle(GuestContext& c, GuestSite site, SpawnKind kind, uint32_t pos, uint32_t dir,
                    uint32_t m) {
  uint32_t inst = c.g_ecx;
  uint32_t d = ld32(inst + EffectInstance::kDef);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };
  c.call_this(site(1), EffectInstance_AllocParticle, inst);
  uint32_t rec = c.g_eax;
  // EAX already holds 0 from the failed allocation, which is the result the callers pass on.
  if (rec == 0) return;
  stf32(rec + EffectParticle::kAge, 0.0f);
  // A reused record still has the cursor 0xFFFFFFFF from its death, so it must be set back to the
  // first key.
  st32(rec + EffectParticle::kCursor, 0);
  guest_fill32(rec + EffectParticle::kVecB, 0u, 4);         // 0.0f
  // The 12 words span three rate vectors in one fill, which relies on them lying next to each
  // other, starting with the colour rate.
  guest_fill32(rec + EffectParticle::kColourRate, 0u, 12);  // colour, vector A and vector B rates

  GuestLocal frame(c, 64);
  // The local block holds three vectors of 16 bytes: input at 0, transform output at 16 and the
  // direction for the rotation at 32.
  uint32_t in = frame.addr();
  uint32_t out = in + 16;
  uint32_t vel_local = in + 32;  // V before scaling, or the copy of the direction
  float r1 = signed_unit(effect_draw());
  float r2 = signed_unit(effect_draw());
  float r3 = signed_unit(effect_draw());
  // The start point lies within half an extent of the box centre on each axis: centre 2, half 1
  // and draw -0.5 give 1.5.
  stf32(in, ldf32(d + EffectDef::kBoxCentre) + r1 * ldf32(d + EffectDef::kBoxHalf));
  stf32(in + Vec4::kY, ldf32(d + EffectDef::kBoxCentre + Vec4::kY) +
                           r2 * ldf32(d + EffectDef::kBoxHalf + Vec4::kY));
  stf32(in + Vec4::kZ, ldf32(d + EffectDef::kBoxCentre + Vec4::kZ) +
                           r3 * ldf32(d + EffectDef::kBoxHalf + Vec4::kZ));
  stf32(in + Vec4::kW, 0.0f);
  uint32_t box = in;
  // In local space the box offset is neither transformed nor moved by the spawn position further
  // down. The velocity goes through the matrix in both cases.
  if (ld8(inst + EffectInstance::kLocalSpace) != 1) {
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out, in, m);
    box = out;
  }
  for (uint32_t j = 0; j < 4; ++j) {
    // The scale is applied after the transform, so it acts along the axes of the transformed
    // offset.
    stf32(rec + EffectParticle::kPos + 4 * j,
          ldf32(box + 4 * j) * f(EffectInstance::kScale + 4 * j));
  }

  float v[4];
  if (kind == SpawnKind::kAt) {
    float b = f(EffectInstance::kAzimuthBase);
    // A zero spread takes no draw, so the settings of an effect influence how far the global seed
    // advances.
    if (!(f(EffectInstance::kAzimuthSpread) == 0.0f))
      b = f(EffectInstance::kAzimuthSpread) * signed_unit(effect_draw()) +
          f(EffectInstance::kAzimuthBase);
    float a = f(EffectInstance::kPolarBase);
    if (!(f(EffectInstance::kPolarSpread) == 0.0f))
      a = f(EffectInstance::kPolarSpread) * signed_unit(effect_draw()) +
          f(EffectInstance::kPolarBase);
    double sin_a = x87_step::fsin(c, a);
    double cos_a = x87_step::fcos(c, a);
    double sin_b = x87_step::fsin(c, b);
    double cos_b = x87_step::fcos(c, b);
    // Spherical angles to a unit vector, with a measured from the y axis: a = 0 gives (0, 1, 0), a
    // = pi/2 with b = 0 gives (1, 0, 0).
    float ux = static_cast<float>(c.fprec_mul(cos_b, sin_a));
    float uy = static_cast<float>(cos_a);
    float uz = static_cast<float>(c.fprec_mul(sin_b, sin_a));
    float s = f(EffectInstance::kSpeedBase);
    if (!(f(EffectInstance::kSpeedSpread) == 0.0f))
      s = f(EffectInstance::kSpeedSpread) * signed_unit(effect_draw()) +
          f(EffectInstance::kSpeedBase);
    float k = s + f(EffectInstance::kSpeedBonus);
    v[0] = k * ux;
    v[1] = k * uy;
    v[2] = k * uz;
    v[3] = k * 0.0f;
  } else {
    float r = signed_unit(effect_draw());
    float k = f(EffectInstance::kSpeedBonus) +
              (f(EffectInstance::kSpeedBase) + f(EffectInstance::kSpeedSpread) * r);
    // The direction is not normalised here, so its length also scales the speed.
    for (uint32_t j = 0; j < 4; ++j) v[j] = k * ldf32(dir + 4 * j);
  }
  if (ld8(inst + EffectInstance::kVelocityMode) != 0) {
    for (uint32_t j = 0; j < 4; ++j) v[j] = v[j] + f(EffectInstance::kVelocity + 4 * j);
  }
  for (uint32_t j = 0; j < 4; ++j) {
    // The age rate carries the same factor. At rate 2 a particle moves twice as fast and lives
    // half as long, so without damping and acceleration it covers the same distance.
    stf32(rec + EffectParticle::kVel + 4 * j, v[j] * f(EffectInstance::kRate));
    // The rotation is derived from the direction before the matrix and the rate are applied.
    stf32(vel_local + 4 * j, kind == SpawnKind::kAt ? v[j] : ldf32(dir + 4 * j));
  }
  if (ld8(inst + EffectInstance::kLocalSpace) != 1) {
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(rec + EffectParticle::kPos + 4 * j,
            ldf32(rec + EffectParticle::kPos + 4 * j) + ldf32(pos + 4 * j));
    }
  }
  c.icall_std(site(3), guest_addr::Xgx_VectorTransform, out, rec + EffectParticle::kVel, m);
  // The transform writes to the local block, and the words are then copied back unchanged.
  for (uint32_t j = 0; j < 4; ++j) st32(rec + EffectParticle::kVel + 4 * j, ld32(out + 4 * j));
  // For kDir the instance velocity is added once: before the transform when the mode byte is set,
  // after it when the byte is 0. For kAt the set byte also adds it here.
  bool add_after = kind == SpawnKind::kAt ? ld8(inst + EffectInstance::kVelocityMode) != 0
                                          : ld8(inst + EffectInstance::kVelocityMode) == 0;
  if (add_after) {
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(rec + EffectParticle::kVel + 4 * j,
            ldf32(rec + EffectParticle::kVel + 4 * j) +
                f(EffectInstance::kVelocity + 4 * j) * f(EffectInstance::kRate));
    }
  }
  // The order matters: EffectInstance_InitParticle runs the key walk, whose rotation keys read the
  // base rotation stored by this call.
  c.call_this(site(4), EffectInstance_InitRotation, inst, rec, vel_local);
  c.call_this(site(5), EffectInstance_InitParticle, inst, rec);
  // The calls above may have changed EAX, so the result is loaded again.
  c.g_eax = rec;
}

}  // namespace

// (position, matrix); pops 8; EAX = the new particle or 0. Direction and speed from the
// instance's angle and speed ranges.
GUEST_FUNCTION(0x205890, EffectInstance_SpawnParticleAt) {
  uint32_t pos = c.arg(0);
  uint32_t m = c.arg(1);
  c.g_eax = 0;
  // The direction address is 0 because the kAt path does not read it.
  spawn_particle(c, site, SpawnKind::kAt, pos, 0, m);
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
  spawn_particle(c, site, SpawnKind::kDir, pos, dir, m);
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// Per-frame update
// ---------------------------------------------------------------------------------------------

namespace {

// base ^ exponent through the runtime's power routine, as a float.
float crt_pow(GuestContext& c, uint32_t ret, float base, float exponent) {
  // The power routine expects the base below the exponent on the x87 stack, and its result is
  // popped to keep the stack balanced.
  c.fpush(static_cast<double>(base));
  c.fpush(static_cast<double>(exponent));
  c.icall(ret, guest_addr::Crt_pow);
  return static_cast<float>(c.fpop());
}

}  // namespace

// (definition); pops 4; EAX = the particles alive after this step. Advances the instance clock,
// damping, colour phase and acceleration, then keys, moves, colours and ages every live particle.
GUEST_FUNCTION(0x2037E0, EffectInstance_Update) {
  uint32_t inst = c.g_ecx;
  uint32_t d = c.arg(0);
  auto f = [&](uint32_t off) { return ldf32(inst + off); };
  const float tmax = ldf32(guest_data::FloatHundred);
  const float zero = ldf32(guest_data::FloatZero);
  const float h = f(EffectInstance::kStep);

  // The instance time and phase advance by this scaled step. Particles use the plain step h, since
  // the instance rate was multiplied into their velocity and age rate at spawn.
  float dt = f(EffectInstance::kStep) * f(EffectInstance::kTimeRate);
  stf32(inst + EffectInstance::kTime, f(EffectInstance::kTime) + dt);
  // Flag bit 0 lets the clock run on past the limit; the same bit stops dead records from being
  // reused. Otherwise the time restarts at 0 and the overshoot is dropped.
  if (tmax < f(EffectInstance::kTime) && (ld8(inst + EffectInstance::kFlags) & 1) == 0)
    stf32(inst + EffectInstance::kTime, 0.0f);

  float t = f(EffectInstance::kTime);
  // A time of 0 would divide by zero, so the damping factors of the previous step stay in force.
  if (!(t == 0.0f)) {
    float e = ldf32(guest_data::FloatOne) / t;
    // The factor is the definition's damping raised to 1 / t: 0.25 at t = 2 gives 0.5. A component
    // of 0 leaves the instance's factor as it is.
    if (!(ldf32(d + EffectDef::kDamping) == 0.0f))
      stf32(inst + EffectInstance::kDamping,
            crt_pow(c, site(1), ldf32(d + EffectDef::kDamping), e));
    if (!(ldf32(d + EffectDef::kDamping + Vec4::kY) == zero)) {
      stf32(inst + EffectInstance::kDamping + Vec4::kY,
            crt_pow(c, site(1), ldf32(d + EffectDef::kDamping + Vec4::kY), e));
    }
    if (!(ldf32(d + EffectDef::kDamping + Vec4::kZ) == zero)) {
      stf32(inst + EffectInstance::kDamping + Vec4::kZ,
            crt_pow(c, site(1), ldf32(d + EffectDef::kDamping + Vec4::kZ), e));
    }
  }
  // The direction is set by the phase modes in EffectInstance_UpdateParticleKeys; zero or less
  // counts backwards.
  if (lds32(inst + EffectInstance::kPhaseDir) > 0) {
    stf32(inst + EffectInstance::kPhase, dt + f(EffectInstance::kPhase));
  } else {
    stf32(inst + EffectInstance::kPhase, f(EffectInstance::kPhase) - dt);
  }
  // The step is multiplied in once here, so the loop adds these values to a velocity as they are.
  stf32(inst + EffectInstance::kAccel, h * ldf32(d + EffectDef::kAccel));
  stf32(inst + EffectInstance::kAccel + Vec4::kY, h * ldf32(d + EffectDef::kAccel + Vec4::kY));
  stf32(inst + EffectInstance::kAccel + Vec4::kZ, h * ldf32(d + EffectDef::kAccel + Vec4::kZ));
  stf32(inst + EffectInstance::kAccel + Vec4::kW, 0.0f);

  int32_t count = lds32(inst + EffectInstance::kCapacity);
  uint32_t live = 0;
  if (count > 0) {
    const bool tinted = ld8(inst + EffectInstance::kTintSwitch) != 0;
    const bool colour_mode_1 = ld32(inst + EffectInstance::kColourMode) == 1;
    uint32_t block = ld32(inst + EffectInstance::kParticles);
    for (int32_t n = 0; n < count; ++n) {
      uint32_t r = block + EffectParticle::kSize * static_cast<uint32_t>(n);
      // The loop covers the whole capacity, and the zero age rate skips both dead records and
      // those not yet used.
      if (ldf32(r + EffectParticle::kAgeRate) == zero) continue;
      // Keys go first, so a value or rate that becomes due at the current age already takes part
      // in this step's movement and colour.
      if (colour_mode_1) {
        c.call_this(site(2), EffectInstance_ApplyKeysNoColour, inst, r, d);
      } else {
        c.call_this(site(3), EffectInstance_ApplyKeys, inst, r, d);
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        // The position moves with the velocity from before this step's damping and acceleration.
        // Velocity 10, step 0.1 and scale 2 move it by 2; the stored velocity stays unscaled.
        stf32(r + EffectParticle::kPos + o,
              ldf32(r + EffectParticle::kPos + o) +
                  (ldf32(r + EffectParticle::kVel + o) * h) * f(EffectInstance::kScale + o));
        float vel = ldf32(r + EffectParticle::kVel + o) * f(EffectInstance::kDamping + o);
        // Damping applies to the old velocity only: 10 with factor 0.5 and acceleration 1 becomes
        // 6.
        stf32(r + EffectParticle::kVel + o, f(EffectInstance::kAccel + o) + vel);
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + EffectParticle::kVecB + o,
              ldf32(r + EffectParticle::kVecB + o) + h * ldf32(r + EffectParticle::kVecBRate + o));
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + EffectParticle::kVecA + o,
              ldf32(r + EffectParticle::kVecA + o) + h * ldf32(r + EffectParticle::kVecARate + o));
      }
      for (uint32_t j = 0; j < 4; ++j) {
        uint32_t o = 4 * j;
        stf32(r + EffectParticle::kColour + o, ldf32(r + EffectParticle::kColour + o) +
                                                   h * ldf32(r + EffectParticle::kColourRate + o));
      }
      if (tinted) {
        for (uint32_t j = 0; j < 4; ++j) {
          uint32_t o = 4 * j;
          // The product goes to a scratch vector in the instance, overwritten for each particle.
          // The particle's own colour stays untinted, or the tint would build up from step to
          // step.
          stf32(inst + EffectInstance::kTinted + o,
                ldf32(r + EffectParticle::kColour + o) * f(EffectInstance::kTint + o));
        }
        st32(r + EffectParticle::kPacked, pack_colour(c, site(4), inst + EffectInstance::kTinted));
      } else {
        st32(r + EffectParticle::kPacked, pack_colour(c, site(5), r + EffectParticle::kColour));
      }
      float age = ldf32(r + EffectParticle::kAge) + ldf32(r + EffectParticle::kAgeRate) * h;
      stf32(r + EffectParticle::kAge, age);
      // The negated test also ends a particle whose age is NaN. Clearing the age rate is what
      // returns the record to the pool.
      if (!(tmax > age)) {
        stf32(r + EffectParticle::kAgeRate, 0.0f);
        st32(r + EffectParticle::kCursor, 0xFFFFFFFFu);
      }
      // Checked after ageing, so a particle that ends in this step is not counted.
      if (!(ldf32(r + EffectParticle::kAgeRate) == zero)) ++live;
    }
  }
  c.g_eax = live;
  c.ret(4);
}
