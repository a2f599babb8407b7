/*
 * Exercises the guest routines behind an effect instance: handing out particle records, applying
 * timed keys, giving start values, spawning and the per-frame update. A test writes its inputs
 * into guest memory at the instance, the definition and the particle records, runs a routine
 * through call_this, then reads the same memory back. The count call_this returns is the bytes of
 * stack arguments the routine removed, four per argument, while the routine's own result is read
 * from c.g_eax or popped from the FPU stack. Random results are checked by replaying next_seed
 * from a known seed, so both the number and the order of draws are part of what is tested. The
 * spawn and update fixtures build on the pool fixture and add the start state their routines need.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "title/engine/vector_maths/effect_test_support.h"
#include "title/symbols/engine_vector_maths.h"

namespace effect_particles_test {

using namespace effect_test;

// Base fixture for the tests here. It holds the pool helpers that the spawn and update fixtures
// inherit.
class EffectParticlesTest : public EffectTest {
 protected:
  // A pool of n records, all free.
  void pool(int32_t n) {
    // Just the instance's bookkeeping is reset. The age rates in the records stay as they were, so
    // a test that reuses records must clear them itself.
    st32(kInst + EffectInstance::kCapacity, static_cast<uint32_t>(n));
    st32(kInst + EffectInstance::kNextUnused, 0);
    st8(kInst + EffectInstance::kWrapped, 0);
  }
  // The routine takes no stack arguments, hence the 0. The result is the guest address of a
  // record, or 0 when none can be given.
  uint32_t alloc() {
    EXPECT_EQ(call_this(EffectInstance_AllocParticle, kInst), 0);
    return c.g_eax;
  }
};

// ---------------------------------------------------------------------------------------------
// Pool
// ---------------------------------------------------------------------------------------------

TEST_F(EffectParticlesTest, FreshPoolHandsOutRecordsInOrderThenNothing) {
  pool(3);
  // Each record handed out becomes live (a spawn gives it an age rate).
  for (uint32_t i = 0; i < 3; ++i) {
    // Checked before each call, so the byte has to change during the third allocation and not
    // earlier.
    EXPECT_EQ(ld8(kInst + EffectInstance::kWrapped), 0);
    ASSERT_EQ(alloc(), particle(i));
    stf32(particle(i), 0.5f);
  }
  EXPECT_EQ(ld8(kInst + EffectInstance::kWrapped), 1) << "the last record sets the wrapped byte";
  EXPECT_EQ(ld32(kInst + EffectInstance::kNextUnused), 3u);
  EXPECT_EQ(alloc(), 0u) << "no record is free";
  // The first float of a record is its age rate, and 0.0 there is what marks the record as free.
  // No separate free list has to be updated.
  stf32(particle(2), 0.0f);
  EXPECT_EQ(alloc(), particle(2)) << "after the wrap a dead record is reused";
}

// Until the wrapped byte is set, the routine looks at the next unused record and no further.
// Record 1 is free here, yet record 0 being live makes the call fail, and the index stays at 0 so
// a later call tries the same record again.
TEST_F(EffectParticlesTest, BeforeTheWrapABusyNextRecordYieldsNothing) {
  pool(3);
  stf32(particle(0), 0.5f);
  stf32(particle(1), 0.0f);
  EXPECT_EQ(alloc(), 0u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kNextUnused), 0u);
}

TEST_F(EffectParticlesTest, AfterTheWrapTheLowestDeadRecordIsReusedUnlessFlagBit0) {
  pool(3);
  // Setting the byte by hand puts the pool straight into its reuse phase without first handing out
  // three records.
  st8(kInst + EffectInstance::kWrapped, 1);
  stf32(particle(0), 0.5f);
  // The sign bit makes this word 0x80000000, so a test of the raw bits against zero would pass
  // over record 1 and return record 2. The comparison has to be one of floats.
  stf32(particle(1), -0.0f);
  stf32(particle(2), 0.0f);
  EXPECT_EQ(alloc(), particle(1)) << "-0.0 counts as free";
  st16(kInst + EffectInstance::kFlags, 1);
  EXPECT_EQ(alloc(), 0u) << "flag bit 0: no reuse";
  st16(kInst + EffectInstance::kFlags, 0);
  // With no records, the reuse search must end at once instead of reading record 0.
  pool(0);
  st8(kInst + EffectInstance::kWrapped, 1);
  EXPECT_EQ(alloc(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

TEST_F(EffectParticlesTest, ParticleWalkAppliesEveryDueKeyFromTheCursor) {
  // A key holds a kind, a time, a value and a slope. For a particle kind the walk stores the value
  // in one field and age rate x slope in a matching rate field 64 or 16 bytes further on,
  // depending on the kind.
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 0.5f);
  stf32(p + EffectParticle::kAge, 0.25f);
  key(0, 0, 0.0f, 3.0f, 2.0f);    // +64 = 3, +128 = 0.5 x 2
  key(1, 10, 0.1f, 9.0f, 9.0f);   // instance kind: passed over
  key(2, 1, 0.25f, 4.0f, -2.0f);  // time equal to the age: applied
  key(3, 6, 0.5f, 7.0f, 1.0f);    // not yet due
  end_keys(4);
  // Two stack arguments, the particle and the definition, make 8 bytes. The instance is passed as
  // the this pointer and is not counted.
  EXPECT_EQ(call_this(EffectInstance_ApplyKeys, kInst, p, kDef), 8);
  EXPECT_EQ(f(p + 64), 3.0f);
  EXPECT_EQ(f(p + 128), 1.0f);
  EXPECT_EQ(f(p + 68), 4.0f);
  // The slope is scaled by the age rate: 0.5 x -2 = -1.
  EXPECT_EQ(f(p + 132), -1.0f);
  EXPECT_EQ(f(p + 80), 0.0f);
  // The cursor counts the passed-over key 1 as well, so it rests on key 3, the first one not yet
  // due.
  EXPECT_EQ(ld32(p + EffectParticle::kCursor), 3u);
  // The next walk resumes at key 3 once the age reaches it; the cursor stops at the end key.
  stf32(p + EffectParticle::kAge, 0.75f);
  call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
  EXPECT_EQ(f(p + 80), 7.0f);
  EXPECT_EQ(f(p + 96), 0.5f);
  EXPECT_EQ(ld32(p + EffectParticle::kCursor), 4u);
  // A further walk from the end key must neither apply anything nor move on, or the cursor would
  // run past the key list.
  call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
  EXPECT_EQ(ld32(p + EffectParticle::kCursor), 4u);
}

// This walk leaves the first three colour channels to the phase walk but still handles the fourth.
// Skipped keys move the cursor like applied ones, so it ends at 4.
TEST_F(EffectParticlesTest, NoColourWalkSkipsKinds6To8ButSetsKind9) {
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 1.0f);
  key(0, 6, 0, 1, 0);
  key(1, 7, 0, 2, 0);
  key(2, 8, 0, 3, 0);
  key(3, 9, 0, 4, 5);
  end_keys(4);
  EXPECT_EQ(call_this(EffectInstance_ApplyKeysNoColour, kInst, p, kDef), 8);
  EXPECT_EQ(floats_at(p + EffectParticle::kColour, 4), (std::vector<float>{0, 0, 0, 4}));
  // The rate of the fourth channel: age rate 1 x slope 5.
  EXPECT_EQ(f(p + 108), 5.0f);
  EXPECT_EQ(ld32(p + EffectParticle::kCursor), 4u);
}

TEST_F(EffectParticlesTest, ForModeChoosesTheWalkByColourMode) {
  uint32_t p = particle(0);
  key(0, 6, 0, 1, 0);
  end_keys(1);
  // Colour mode 1 selects the walk without colour, so the kind-6 key leaves its channel at 0. Mode
  // 0 selects the full walk.
  st32(kInst + EffectInstance::kColourMode, 1);
  EXPECT_EQ(call_this(EffectInstance_ApplyKeysForMode, kInst, p, kDef), 8);
  EXPECT_EQ(f(p + 80), 0.0f);
  // The first walk has already passed the key. Without this rewind the second would find nothing
  // due, and the test could not tell the two walks apart.
  st32(p + EffectParticle::kCursor, 0);
  st32(kInst + EffectInstance::kColourMode, 0);
  call_this(EffectInstance_ApplyKeysForMode, kInst, p, kDef);
  EXPECT_EQ(f(p + 80), 1.0f);
}

TEST_F(EffectParticlesTest, RotationKeyAddsTheBaseAndWrapsOnce) {
  struct Case {
    float value;
    float base;
    float expect;
  };
  // The result is value + base, less W once if the sum is strictly above W. The last case
  // therefore ends at 1.5 W, so a stored rotation may still lie above W after the walk.
  const Case cases[] = {
      {1.0f, 0.5f, 1.5f},
      {kRotWrap, 0.0f, kRotWrap},                           // equal to W: not reduced
      {2.5f * kRotWrap, 0.0f, 2.5f * kRotWrap - kRotWrap},  // above 2W: reduced once
  };
  uint32_t p = particle(0);
  for (const Case& k : cases) {
    st32(p + EffectParticle::kCursor, 0);
    stf32(p + EffectParticle::kBaseRot, k.base);
    key(0, 2, 0, k.value, 0);
    end_keys(1);
    call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
    EXPECT_EQ(f(p + 72), k.expect) << k.value;
  }
}

// A jitter kind stores (value + draw x amplitude) x scale, with the amplitude and scale taken from
// the component that belongs to the kind. The rate gets the scale but no jitter: 2 x 0.25 x 3 =
// 1.5.
TEST_F(EffectParticlesTest, JitterKeysDrawUnlessFlag0x40AndApplyTheScale) {
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 2.0f);
  stf32(kDef + EffectDef::kJitter + 4, 0.5f);  // amplitude of kind 4
  stf32(kInst + EffectInstance::kScale + 4, 3.0f);
  key(0, 4, 0, 1.0f, 0.25f);
  end_keys(1);
  set_seed(12345);
  call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
  uint32_t s1 = next_seed(12345);
  EXPECT_EQ(seed(), s1);
  EXPECT_EQ(f(p + 52), (1.0f + unit(s1) * 0.5f) * 3.0f);
  EXPECT_EQ(f(p + 116), (2.0f * 0.25f) * 3.0f);

  // The same key again with flag 0x40: the seed must stay at s1, and the value becomes 1 x 3 = 3.
  // The flag drops the draw, not the scale.
  st32(p + EffectParticle::kCursor, 0);
  st16(kInst + EffectInstance::kFlags, 0x40);
  call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
  EXPECT_EQ(seed(), s1) << "no draw";
  EXPECT_EQ(f(p + 52), 3.0f);
}

// The rate, age rate x slope, is an x87 product kept on the stack (worked out apart): stored by a
// set key, 0x10AC6759 x 0x2E19D48F is a float denormal, 0x0019E63A through the 24-bit step at
// 0x007F and 0x0019E63B rounded once at 0x037F; taken by a jitter key, 0.52 x 1.38 x 0.6 is
// 0x3EDC725C from the kept product at 53 bits and 0x3EDC725D from the rounded one.
TEST_F(EffectParticlesTest, KeyRateIsAnX87ProductKeptForTheScale) {
  const struct {
    uint16_t cw;
    uint32_t set_rate, jitter_rate;
  } cases[] = {{0x007F, 0x0019E63A, 0x3EDC725D}, {0x037F, 0x0019E63B, 0x3EDC725C}};
  uint32_t p = particle(0);
  // Flag 0x40 keeps the jitter key from drawing, so its result depends on the rounding of the
  // products alone.
  st16(kInst + EffectInstance::kFlags, 0x40);
  stf32(kInst + EffectInstance::kScale + 4, 0.6f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(p + EffectParticle::kCursor, 0);
    // The age rate is written as raw bits because the test needs this exact significand; a decimal
    // literal would hide that.
    st32(p + EffectParticle::kAgeRate, 0x10AC6759u);
    key(0, 0, 0, 1.0f, std::bit_cast<float>(0x2E19D48Fu));
    end_keys(1);
    call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
    // Compared as integers, since the two expected words differ in the last bit and the mismatch
    // is then printed in hex.
    EXPECT_EQ(ld32(p + 128), k.set_rate) << std::hex << k.cw;
    // The same key slot is used again, with the end key still behind it, so rewinding the cursor
    // is enough to have the new key applied.
    st32(p + EffectParticle::kCursor, 0);
    stf32(p + EffectParticle::kAgeRate, 0.52f);
    key(0, 4, 0, 1.0f, 1.38f);
    call_this(EffectInstance_ApplyKeys, kInst, p, kDef);
    EXPECT_EQ(ld32(p + 116), k.jitter_rate) << std::hex << k.cw;
  }
}

// This walk works from the time t it is given and not from the particle's age. It stores finished
// channel values, value + slope x t, and clears the matching rate so the value does not drift
// between refreshes.
TEST_F(EffectParticlesTest, ColourPhaseWalkStartsAtTheFirstKeyAndEndsAfterKind9) {
  uint32_t p = particle(0);
  // A cursor beyond the four keys would make a cursor-driven walk miss them, so this shows the
  // walk neither reads nor writes it.
  st32(p + EffectParticle::kCursor, 5);
  stf32(p + 96, 7.0f);
  key(0, 0, 0.0f, 99, 0);        // not a colour kind
  // The slope is multiplied by t itself, not by the time since the key: 10 + 2 x 1 = 12, where t -
  // 0.5 would give 11.
  key(1, 6, 0.5f, 10.0f, 2.0f);  // 10 + 2 t
  key(2, 9, 1.0f, 1.0f, 1.0f);   // time equal to t: applied, then the walk ends
  key(3, 7, 1.0f, 5.0f, 0.0f);
  end_keys(4);
  EXPECT_EQ(call_this(EffectInstance_ApplyColourKeysAt, kInst, p, kDef, 1.0f), 12);
  // The second channel stays 0 although key 3 is due at t = 1, because the kind-9 key before it
  // has ended the walk. Colour keys of one time must therefore come before kind 9.
  EXPECT_EQ(floats_at(p + EffectParticle::kColour, 4), (std::vector<float>{12.0f, 0, 0, 2.0f}));
  EXPECT_EQ(f(p + 96), 0.0f);
  EXPECT_EQ(f(p + 64), 0.0f);
  EXPECT_EQ(ld32(p + EffectParticle::kCursor), 5u) << "the cursor is not used";
}

// Instance keys are evaluated as value + slope x instance time. A key whose time equals the
// instance time is left out here, unlike in the particle walk, where an equal time counts as due.
TEST_F(EffectParticlesTest, InstanceWalkStopsAtTheInstanceTimeAndHonoursTheFlags) {
  stf32(kInst + EffectInstance::kTime, 2.0f);
  key(0, 11, 0.5f, 1.0f, 0.5f);  // 1 + 2 x 0.5 = 2
  key(1, 10, 1.0f, 3.0f, 1.0f);  // speed bonus 3 + 2 = 5
  key(2, 11, 2.0f, 9.0f, 0.0f);  // time equal: not applied
  end_keys(3);
  st16(kInst + EffectInstance::kFlags, 0x300);
  EXPECT_EQ(call_this(EffectInstance_EvalInstanceKeys, kInst, kDef), 4);
  // The kind-11 result comes back on the FPU stack and has to be popped, or it would still be
  // there for the next call.
  EXPECT_EQ(c.fpop(), 2.0);
  EXPECT_EQ(f(kInst + EffectInstance::kSpeedBonus), 5.0f);

  st16(kInst + EffectInstance::kFlags, 0);
  // Cleared so that the 5 from the first call cannot be mistaken for a new result. With both flag
  // bits off, the bonus stays untouched and the return value is the "no override" constant.
  stf32(kInst + EffectInstance::kSpeedBonus, 0);
  call_this(EffectInstance_EvalInstanceKeys, kInst, kDef);
  EXPECT_EQ(c.fpop(), static_cast<double>(kNoOverride));
  EXPECT_EQ(f(kInst + EffectInstance::kSpeedBonus), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Key refresh and colour packing
// ---------------------------------------------------------------------------------------------

TEST_F(EffectParticlesTest, PackingClampsTruncatesAndOrdersTheChannels) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float ch[4];
    uint32_t packed;
  };
  // The first channel goes to the lowest byte, so {1, 2, 3, 4} packs to 0x04030201. Fractions are
  // cut, not rounded (127.9 gives 0x7F, 254.999 gives 0xFE), values too large give 0xFF, and
  // negative values and NaN give 0.
  const Case cases[] = {
      {{1, 2, 3, 4}, 0x04030201},
      {{kColourMax + 1, -5, 127.9f, 0.5f}, 0x007F00FF},
      {{nan, 255.0f, 0, 300}, 0xFF00FF00},
      {{-0.0f, 1e9f, 12.99f, 254.999f}, 0xFE0CFF00},
  };
  uint32_t p = particle(0);
  for (const Case& k : cases) {
    // Colour keys at time 0 set the channels during the refresh.
    for (uint32_t i = 0; i < 4; ++i) key(i, 6 + static_cast<int32_t>(i), 0, k.ch[i], 0);
    end_keys(4);
    // The keys are new in each pass but the cursor is still at the end key from the last one, so
    // it must go back to 0 for them to be applied.
    st32(p + EffectParticle::kCursor, 0);
    EXPECT_EQ(call_this(EffectInstance_UpdateParticleKeys, kInst, p), 4);
    EXPECT_EQ(ld32(p + EffectParticle::kPacked), k.packed) << k.ch[0] << " " << k.ch[1];
  }
}

// In colour mode 1 the refresh first brings the phase into range as the phase mode says, then runs
// the colour walk at that phase. In mode 0 one subtraction may not be enough: 2.5 becomes 1.5,
// still above Tmax = 1, and the channel is 100 x 1.5 = 150.
TEST_F(EffectParticlesTest, RefreshInColourMode1UsesThePhaseForColourKeys) {
  struct Case {
    uint32_t mode;
    float phase;
    float expect_phase;
    int32_t expect_dir;
    float channel;  // value of the kind-6 key at t: 100 t
  };
  const Case cases[] = {
      {0, 2.5f, 1.5f, 1, 150.0f},                              // one subtraction of Tmax
      {0, 0.5f, 0.5f, 1, 50.0f},   {1, -0.2f, 0.0f, 1, 0.0f},  // below 0: clamped, direction 1
      {1, 1.5f, 1.0f, -1, 100.0f},                             // above Tmax: clamped, direction -1
      {7, 0.5f, 0.5f, 5, 0.0f},  // other modes: t = 0, nothing changed
  };
  uint32_t p = particle(0);
  key(0, 6, 0.0f, 0.0f, 100.0f);
  key(1, 6, 0.0f, 0.0f, 100.0f);  // a particle-walk kind 6 does nothing in mode 1
  end_keys(2);
  st32(kInst + EffectInstance::kColourMode, 1);
  for (const Case& k : cases) {
    st32(kInst + EffectInstance::kPhaseMode, k.mode);
    stf32(kInst + EffectInstance::kPhase, k.phase);
    // 5 is a value the routine does not store in these cases, so finding it afterwards proves the
    // direction was left alone.
    st32(kInst + EffectInstance::kPhaseDir, 5);
    st32(p + EffectParticle::kCursor, 0);
    call_this(EffectInstance_UpdateParticleKeys, kInst, p);
    EXPECT_EQ(f(kInst + EffectInstance::kPhase), k.expect_phase) << k.mode << " " << k.phase;
    EXPECT_EQ(lds32(kInst + EffectInstance::kPhaseDir), k.expect_dir) << k.mode << " " << k.phase;
    EXPECT_EQ(f(p + 80), k.channel) << k.mode << " " << k.phase;
    // The particle walk has passed both colour keys without applying them; the channel value came
    // from the phase walk, which does not use the cursor.
    EXPECT_EQ(ld32(p + EffectParticle::kCursor), 2u);
  }
}

// Phase mode 2 takes a new phase from one draw and uses it as t for the colour keys.
TEST_F(EffectParticlesTest, RefreshRandomPhaseTakesOneDrawClampedToTmax) {
  uint32_t p = particle(0);
  key(0, 6, 0.0f, 0.0f, 200.0f);
  end_keys(1);
  st32(kInst + EffectInstance::kColourMode, 1);
  st32(kInst + EffectInstance::kPhaseMode, 2);
  set_seed(777);
  call_this(EffectInstance_UpdateParticleKeys, kInst, p);
  uint32_t s = next_seed(777);
  EXPECT_EQ(seed(), s);
  // The seed is shifted to 31 bits before the conversion, so this draw lies between 0 and 1. The
  // signed unit() used for spreads would be wrong here.
  float v = static_cast<float>(s >> 1) / 2147483648.0f;
  EXPECT_EQ(f(p + 80), 200.0f * v);
  EXPECT_EQ(ld32(kInst + EffectInstance::kPhaseDir), 1u);
}

TEST_F(EffectParticlesTest, RefreshOverridesTheAgeFromInstanceKeys) {
  uint32_t p = particle(0);
  stf32(kInst + EffectInstance::kTime, 1.0f);
  key(0, 11, 0.0f, 0.25f, 0.0f);
  end_keys(1);
  stf32(p + EffectParticle::kAge, 0.75f);
  call_this(EffectInstance_UpdateParticleKeys, kInst, p);
  EXPECT_EQ(f(p + EffectParticle::kAge), 0.75f) << "flags 0x300 clear: no override";
  // Bit 0x100 alone is enough to enable the kind-11 override. The key gives 0.25 + 0 x 1, which
  // replaces the age of 0.75.
  st16(kInst + EffectInstance::kFlags, 0x100);
  st32(p + EffectParticle::kCursor, 0);
  call_this(EffectInstance_UpdateParticleKeys, kInst, p);
  EXPECT_EQ(f(p + EffectParticle::kAge), 0.25f);
}

// ---------------------------------------------------------------------------------------------
// Start values
// ---------------------------------------------------------------------------------------------

TEST_F(EffectParticlesTest, InitRotationRandomDirectionOrZero) {
  uint32_t p = particle(0);
  constexpr uint32_t kDir = 0x530000;
  struct Case {
    uint16_t flags;
    float x, y;
    float expect;
    bool draws;
  };
  // The seed is set once, so the random case must stay first in the table: its expected value
  // comes from the first draw after 42. The other cases take no draw.
  set_seed(42);
  uint32_t s = next_seed(42);
  // Maps the 31-bit draw onto the range from -pi to pi.
  const float random = (2.0f * kPi / 2147483648.0f) * static_cast<float>(s >> 1) - kPi;
  const Case cases[] = {
      {0x2 | 0x4, 1, 0, random, true},  // bit 1 wins over bit 2
      {0x4, 1, 0, kPi / 2, false},      // atan2(0, 1) + pi/2
      {0x4, 0, 1, static_cast<float>(-std::acos(-1.0) / 2 + static_cast<double>(kPi / 2)), false},
      {0x4, -1, 0.001f, 0, false},  // below 0: 2 pi added (computed below)
      {0, 1, 1, 0.0f, false},
  };
  for (const Case& k : cases) {
    put_floats(kDir, {k.x, k.y, 0, 0});
    st16(kInst + EffectInstance::kFlags, k.flags);
    // A changed seed is the sign that a draw was taken, so each case compares it before and after
    // the call.
    uint32_t before = seed();
    EXPECT_EQ(call_this(EffectInstance_InitRotation, kInst, p, kDir), 8);
    EXPECT_EQ(seed() != before, k.draws);
    // For (-1, 0.001) the angle is atan2(-0.001, -1) + pi/2, about -1.57, which becomes about 4.71
    // once 2 pi is added. The sum is rounded to float before the addition, and an exact comparison
    // needs the same order here.
    if (k.x == -1) {
      double a = std::atan2(-static_cast<double>(0.001f), -1.0) + static_cast<double>(kPi / 2);
      ASSERT_LT(a, 0.0);
      EXPECT_EQ(f(p + EffectParticle::kBaseRot), 2.0f * kPi + static_cast<float>(a));
    } else {
      EXPECT_EQ(f(p + EffectParticle::kBaseRot), k.expect) << k.flags << " " << k.x << " " << k.y;
    }
  }
}

TEST_F(EffectParticlesTest, InitParticleDrawOrderVectorALifetimeAndFrame) {
  uint32_t p = particle(0);
  put_floats(kInst + EffectInstance::kVecABase, {1, 2, 3});
  put_floats(kInst + EffectInstance::kVecASpread, {10, 20, 30});
  stf32(kInst + EffectInstance::kRate, 2.0f);
  stf32(kDef + EffectDef::kLifeBase, 4.0f);
  stf32(kDef + EffectDef::kLifeSpread, 1.0f);
  // A frame table of one entry.
  st32(kDef + EffectDef::kFrameCount, 1);
  // The table word is an offset counted from the field's own address, so the entries start at
  // kFrameTable + 0x100 and not at 0x100 from the definition.
  st32(kDef + EffectDef::kFrameTable, 0x100);
  st32(kDef + EffectDef::kFrameTable + 0x100, 0xABCD);

  // Bit 6 clear: three steps for vector A (the third used), one for the lifetime.
  set_seed(1);
  // The seed must be exactly four steps on afterwards. A routine that skipped the two unused
  // vector steps would shift the lifetime and whatever is drawn later.
  call_this(EffectInstance_InitParticle, kInst, p);
  uint32_t s1 = next_seed(1), s2 = next_seed(s1), s3 = next_seed(s2), s4 = next_seed(s3);
  EXPECT_EQ(seed(), s4);
  float r = unit(s3);
  // One random number serves the three components, each with its own spread and base, so the
  // vectors drawn lie on a line through the base and do not fill a box.
  EXPECT_EQ(f(p + 48), r * 10 + 1);
  EXPECT_EQ(f(p + 52), r * 20 + 2);
  EXPECT_EQ(f(p + 56), 30 * r + 3);
  float life = 1.0f * unit(s4) + 4.0f;
  // The reciprocal is taken first and then multiplied by the rate. Written as 2 / life, the result
  // could differ in the last bit and fail the exact comparison.
  EXPECT_EQ(f(p + EffectParticle::kAgeRate), 2.0f * (1.0f / life));
  EXPECT_EQ(ld32(p + EffectParticle::kFrame), 0xABCDu);

  // Bit 6 set: one step for vector A.
  st16(kInst + EffectInstance::kFlags, 0x40);
  set_seed(1);
  call_this(EffectInstance_InitParticle, kInst, p);
  EXPECT_EQ(seed(), s2);
  // With bit 6 set, the offset is made from the first spread and added to each of the three
  // components; the spreads 20 and 30 play no part.
  float o = unit(s1) * 10;
  EXPECT_EQ(floats_at(p + 48, 4), (std::vector<float>{1 + o, 2 + o, 3 + o, 0}));
}

TEST_F(EffectParticlesTest, InitParticleLifetimeNotAboveZeroFallsBackToTheBase) {
  uint32_t p = particle(0);
  stf32(kInst + EffectInstance::kRate, 1.0f);
  stf32(kDef + EffectDef::kLifeBase, 0.5f);
  stf32(kDef + EffectDef::kLifeSpread, 100.0f);  // 100 r + 0.5 is negative for this draw
  st32(kDef + EffectDef::kFrameTable, 0x100);
  // A seed whose fourth draw (the lifetime) gives 100 r + 0.5 below 0.
  uint32_t start = 0;
  while (100.0f * unit(next_seed(next_seed(next_seed(next_seed(start))))) + 0.5f >= 0.0f) ++start;
  // The seed found is the one before the three vector steps, so the fourth step of the call is the
  // lifetime draw the loop looked for.
  set_seed(start);
  call_this(EffectInstance_InitParticle, kInst, p);
  // The base of 0.5 gives a rate of 2. A negative lifetime would give a negative age rate, and the
  // particle would never reach its end by ageing.
  EXPECT_EQ(f(p + EffectParticle::kAgeRate), 1.0f * (1.0f / 0.5f));
}

TEST_F(EffectParticlesTest, FrameModesCycleBounceAndCarryTheIndex) {
  uint32_t p = particle(0);
  // A base of 0 would leave the lifetime at 0 and make its reciprocal infinite.
  stf32(kDef + EffectDef::kLifeBase, 1.0f);
  st32(kDef + EffectDef::kFrameTable, 0x100);
  for (uint32_t i = 0; i < 5; ++i) st32(kDef + EffectDef::kFrameTable + 0x100 + 4 * i, 100 + i);
  struct Case {
    uint32_t mode;
    int32_t count;
    int32_t start;
    std::vector<uint32_t> frames;
  };
  // Mode 0 starts over after the last frame. Mode 1 turns round at the ends, and an end frame is
  // shown once per turn: 102 is followed by 101, not by 102 again.
  const Case cases[] = {
      {0, 5, 5, {100, 101, 102, 103, 104, 100}},  // index 5 wraps to 0 before the lookup
      {1, 3, 0, {100, 101, 102, 101, 100, 101}},
  };
  for (const Case& k : cases) {
    st32(kDef + EffectDef::kFrameCount, static_cast<uint32_t>(k.count));
    st32(kInst + EffectInstance::kFrameMode, k.mode);
    st32(kInst + EffectInstance::kFrameIndex, static_cast<uint32_t>(k.start));
    st32(kInst + EffectInstance::kFrameStep, 0);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < k.frames.size(); ++i) {
      // The same record is initialised each time, so the sequence can come only from the frame
      // index and step kept in the instance.
      call_this(EffectInstance_InitParticle, kInst, p);
      got.push_back(ld32(p + EffectParticle::kFrame));
    }
    EXPECT_EQ(got, k.frames) << "mode " << k.mode;
  }
}

TEST_F(EffectParticlesTest, RandomFrameModeTakesOneDraw) {
  uint32_t p = particle(0);
  stf32(kDef + EffectDef::kLifeBase, 1.0f);
  st32(kDef + EffectDef::kFrameTable, 0x100);
  for (uint32_t i = 0; i < 4; ++i) st32(kDef + EffectDef::kFrameTable + 0x100 + 4 * i, 100 + i);
  st32(kDef + EffectDef::kFrameCount, 4);
  st32(kInst + EffectInstance::kFrameMode, 2);
  st32(kInst + EffectInstance::kFrameStep, 1);
  set_seed(99);
  call_this(EffectInstance_InitParticle, kInst, p);
  // Three steps for vector A, one for the lifetime and a fifth for the frame.
  uint32_t s = next_seed(next_seed(next_seed(next_seed(next_seed(99)))));
  EXPECT_EQ(seed(), s);
  // The draw is scaled to 0..4 and truncated, so each of the four frames gets a quarter of the
  // range. The order of the two products follows the routine, so that both round alike.
  int32_t index =
      static_cast<int32_t>((1.0f / 2147483648.0f) * (static_cast<float>(s >> 1) * 4.0f));
  EXPECT_EQ(ld32(p + EffectParticle::kFrame), 100u + static_cast<uint32_t>(index));
  // The step was preset to 1 to show that the random mode clears it, while the drawn index is
  // stored back in the instance.
  EXPECT_EQ(ld32(kInst + EffectInstance::kFrameStep), 0u);
  EXPECT_EQ(lds32(kInst + EffectInstance::kFrameIndex), index);
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

class EffectSpawnTest : public EffectParticlesTest {
 protected:
  static constexpr uint32_t kPos = 0x530000;
  static constexpr uint32_t kDir = 0x530010;
  static constexpr uint32_t kMat = 0x530100;

  void SetUp() override {
    // An override replaces the base SetUp, so it has to be called, and before the writes below so
    // that it cannot undo them.
    EffectParticlesTest::SetUp();
    pool(4);
    stf32(kInst + EffectInstance::kRate, 1.0f);
    stf32(kDef + EffectDef::kLifeBase, 1.0f);
    st32(kDef + EffectDef::kFrameTable, 0x100);
    put_floats(kDef + EffectDef::kBoxCentre, {1, 2, 3});
    // With half sizes of 0 the box point is the centre whatever is drawn, but its three draws are
    // still taken.
    put_floats(kDef + EffectDef::kBoxHalf, {0, 0, 0});
    put_floats(kPos, {10, 20, 30, 1});
    identity(kMat);
  }
  void identity(uint32_t m) {
    // In a 4 x 4 matrix stored as 16 floats, the diagonal lies at 0, 5, 10 and 15.
    for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
};

TEST_F(EffectSpawnTest, SpawnAtWithZeroSpreadsTakesOnlyTheBoxDraws) {
  put_floats(kInst + EffectInstance::kScale, {2, 2, 2, 2});
  stf32(kInst + EffectInstance::kPolarBase,
        0.0f);  // polar angle 0: straight up whatever the azimuth
  stf32(kInst + EffectInstance::kAzimuthBase, 1.0f);
  stf32(kInst + EffectInstance::kSpeedBase, 3.0f);
  stf32(kInst + EffectInstance::kSpeedBonus, 1.0f);
  // Spreads of 0 for the angles and the speed take no draw at all, unlike the box, so the count
  // below is 7 and not 10.
  set_seed(5);
  EXPECT_EQ(call_this(EffectInstance_SpawnParticleAt, kInst, kPos, kMat), 8);
  uint32_t rec = c.g_eax;
  ASSERT_EQ(rec, particle(0));
  uint32_t s = 5;
  for (int i = 0; i < 3 + 3 + 1; ++i) s = next_seed(s);  // box x, y, z; vector A; lifetime
  EXPECT_EQ(seed(), s);
  // Position = box point x S + Pos (identity matrix).
  EXPECT_EQ(floats_at(rec + EffectParticle::kPos, 4), (std::vector<float>{12, 24, 36, 1}));
  // Base 3 plus bonus 1 gives a speed of 4 along y. The scale of 2 acts on the position and not on
  // the velocity, which would otherwise be 8.
  EXPECT_EQ(floats_at(rec + EffectParticle::kVel, 4), (std::vector<float>{0, 4, 0, 0}));
  EXPECT_NE(f(rec + EffectParticle::kAgeRate), 0.0f);
}

TEST_F(EffectSpawnTest, SpawnAtDrawsAnglesAndSpeedInOrder) {
  stf32(kInst + EffectInstance::kAzimuthSpread, 1.0f);
  stf32(kInst + EffectInstance::kPolarSpread, 0.5f);
  stf32(kInst + EffectInstance::kPolarBase, 1.0f);
  stf32(kInst + EffectInstance::kSpeedSpread, 2.0f);
  stf32(kInst + EffectInstance::kSpeedBase, 5.0f);
  set_seed(11);
  call_this(EffectInstance_SpawnParticleAt, kInst, kPos, kMat);
  uint32_t rec = c.g_eax;
  uint32_t s = 11;
  for (int i = 0; i < 3; ++i) s = next_seed(s);
  // After the box come the azimuth, the polar angle and the speed, one draw each. Swapping two of
  // them would leave the final seed right but change the velocity.
  uint32_t sb = next_seed(s), sa = next_seed(sb), ss = next_seed(sa);
  float b = 1.0f * unit(sb) + 0.0f;
  float a = 0.5f * unit(sa) + 1.0f;
  float k = (2.0f * unit(ss) + 5.0f) + 0.0f;
  // Independent reference: double trigonometry rounded to float (the default control word keeps
  // the products at double precision before the store).
  float ux =
      static_cast<float>(std::cos(static_cast<double>(b)) * std::sin(static_cast<double>(a)));
  float uy = static_cast<float>(std::cos(static_cast<double>(a)));
  float uz =
      static_cast<float>(std::sin(static_cast<double>(b)) * std::sin(static_cast<double>(a)));
  std::vector<float> vel = floats_at(rec + EffectParticle::kVel, 4);
  // EXPECT_FLOAT_EQ allows a few units in the last place, as the host's sine and cosine need not
  // round exactly like the routine's.
  EXPECT_FLOAT_EQ(vel[0], k * ux);
  EXPECT_FLOAT_EQ(vel[1], k * uy);
  EXPECT_FLOAT_EQ(vel[2], k * uz);
  EXPECT_EQ(vel[3], 0.0f);
  uint32_t after = ss;
  for (int i = 0; i < 4; ++i) after = next_seed(after);  // vector A (3), lifetime (1)
  EXPECT_EQ(seed(), after);
}

// Speed and direction are zero, so the velocity comes from the instance velocity (1, 0, 0) x rate
// 2 alone. The matrix swaps x and y, so the result shows on which side of the transform it was
// added: (0, 2) before, (2, 0) after, (2, 2) both.
TEST_F(EffectSpawnTest, InstanceVelocityModesOfTheTwoRoutines) {
  put_floats(kInst + EffectInstance::kVelocity, {1, 0, 0, 0});
  stf32(kInst + EffectInstance::kRate, 2.0f);
  stf32(kInst + EffectInstance::kSpeedBase, 0.0f);
  // Matrix: x goes to y.
  for (uint32_t i = 0; i < 16; ++i) stf32(kMat + 4 * i, 0.0f);
  stf32(kMat + 4, 1.0f);   // row 0: (0, 1, 0, 0)
  stf32(kMat + 16, 1.0f);  // row 1: (1, 0, 0, 0)
  stf32(kMat + 40, 1.0f);
  stf32(kMat + 60, 1.0f);
  put_floats(kDir, {0, 0, 0, 0});
  struct Case {
    bool dir;
    uint8_t mode;
    std::vector<float> vel;
  };
  const Case cases[] = {
      // At, mode set: (V + iv) x 2 through M, then + iv x 2 again.
      {false, 1, {2, 2, 0, 0}},
      {false, 0, {0, 0, 0, 0}},
      // Dir, mode set: before the transform only; clear: after the transform only.
      {true, 1, {0, 2, 0, 0}},
      {true, 0, {2, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // Makes the single record the next one again. Its age rate is cleared as well, since the spawn
    // of the previous case left it live and the allocation would return 0.
    pool(1);
    stf32(particle(0), 0.0f);
    st8(kInst + EffectInstance::kVelocityMode, k.mode);
    if (k.dir) {
      EXPECT_EQ(call_this(EffectInstance_SpawnParticleDir, kInst, kPos, kDir, kMat), 12);
    } else {
      call_this(EffectInstance_SpawnParticleAt, kInst, kPos, kMat);
    }
    ASSERT_EQ(c.g_eax, particle(0));
    EXPECT_EQ(floats_at(particle(0) + EffectParticle::kVel, 4), k.vel)
        << k.dir << " " << int(k.mode);
  }
}

// In local space the position is the box point x scale with w = 0. Neither kPos nor the matrix is
// applied: the matrix would have turned (1, 2, 3) into (2, 0, 0). The velocity does go through it,
// from y to x.
TEST_F(EffectSpawnTest, LocalSpaceIgnoresThePositionButTransformsTheVelocity) {
  st8(kInst + EffectInstance::kLocalSpace, 1);
  put_floats(kInst + EffectInstance::kScale, {1, 1, 1, 5});
  stf32(kInst + EffectInstance::kSpeedBase, 1.0f);
  for (uint32_t i = 0; i < 16; ++i) stf32(kMat + 4 * i, 0.0f);
  stf32(kMat + 16, 1.0f);  // row 1 (y) goes to x
  put_floats(kDir, {0, 1, 0, 0});
  call_this(EffectInstance_SpawnParticleDir, kInst, kPos, kDir, kMat);
  uint32_t rec = c.g_eax;
  EXPECT_EQ(floats_at(rec + EffectParticle::kPos, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(rec + EffectParticle::kVel, 4), (std::vector<float>{1, 0, 0, 0}));
}

TEST_F(EffectSpawnTest, ExhaustedPoolSpawnsNothingAndTakesNoDraw) {
  pool(0);
  set_seed(3);
  EXPECT_EQ(call_this(EffectInstance_SpawnParticleAt, kInst, kPos, kMat), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(EffectInstance_SpawnParticleDir, kInst, kPos, kDir, kMat), 12);
  EXPECT_EQ(c.g_eax, 0u);
  // The seed is unchanged, so the record is allocated before the first draw. A failed spawn
  // therefore does not disturb the random sequence of later ones.
  EXPECT_EQ(seed(), 3u);
}

TEST_F(EffectSpawnTest, SameSeedSameParticles) {
  put_floats(kDef + EffectDef::kBoxHalf, {1, 2, 3});
  stf32(kInst + EffectInstance::kSpeedSpread, 1.0f);
  stf32(kInst + EffectInstance::kAzimuthSpread, 1.0f);
  stf32(kInst + EffectInstance::kPolarSpread, 1.0f);
  // Each run starts from the same pool, free records and seed. Leaving out one of the three would
  // give the second run other records or other draws.
  auto run = [&] {
    pool(4);
    for (uint32_t i = 0; i < 4; ++i) stf32(particle(i), 0.0f);
    set_seed(2024);
    std::vector<float> out;
    for (int i = 0; i < 3; ++i) {
      call_this(EffectInstance_SpawnParticleAtEntry, kInst, kPos, kMat);
      // Reads 39 floats from the start of the record, so a field that depended on anything but the
      // inputs and the seed would show up in the comparison.
      std::vector<float> v = floats_at(c.g_eax, 39);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  };
  std::vector<float> first = run();
  EXPECT_EQ(run(), first);
  // Guards against a spawn that ignores the seed: the second particle continues the draw sequence
  // and must differ from the first.
  EXPECT_NE(std::vector<float>(first.begin(), first.begin() + 39),
            std::vector<float>(first.begin() + 39, first.begin() + 78));
}

// ---------------------------------------------------------------------------------------------
// Per-frame update
// ---------------------------------------------------------------------------------------------

class EffectUpdateTest : public EffectParticlesTest {
 protected:
  void SetUp() override {
    EffectParticlesTest::SetUp();
    // With a step of 0.5 and a time rate of 0.5, one update moves the instance time and the phase
    // by 0.25, while particles move by h = 0.5.
    stf32(kInst + EffectInstance::kStep, 0.5f);
    stf32(kInst + EffectInstance::kTimeRate, 0.5f);
    st32(kInst + EffectInstance::kPhaseDir, 1);
  }
  // Returns the number of particles still alive after the update.
  uint32_t update() {
    EXPECT_EQ(call_this(EffectInstance_Update, kInst, kDef), 4);
    return c.g_eax;
  }
};

TEST_F(EffectUpdateTest, EmptyPoolStillAdvancesTheInstance) {
  pool(0);
  stf32(kInst + EffectInstance::kPhase, 0.25f);
  put_floats(kDef + EffectDef::kAccel, {2, 4, 6});
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 0.25f);
  EXPECT_EQ(f(kInst + EffectInstance::kPhase), 0.5f);
  // The instance keeps the definition's acceleration already multiplied by h, so the particle loop
  // can add it as it is; w is 0.
  EXPECT_EQ(floats_at(kInst + EffectInstance::kAccel, 4), (std::vector<float>{1, 2, 3, 0}));
}

TEST_F(EffectUpdateTest, TimeWrapsOnlyAfterPassingTmaxAndNotWithFlagBit0) {
  pool(0);
  stf32(kInst + EffectInstance::kTime, 0.75f);
  update();
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 1.0f) << "exactly Tmax: kept";
  update();
  // 1.25 is past Tmax, and the time goes back to 0.0 itself, not to the remainder of 0.25.
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 0.0f);
  stf32(kInst + EffectInstance::kTime, 0.75f);
  st16(kInst + EffectInstance::kFlags, 1);
  update();
  update();
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 1.25f);
}

TEST_F(EffectUpdateTest, DampingFactorsArePowersOfTheBasesWhileTimeIsNotZero) {
  pool(0);
  // Exponent 4 gives 0.25^4 = 1/256 and 4^4 = 256, exact in float. The zero base in the middle
  // leaves its old factor of 9, as does the fourth component, which has no base.
  put_floats(kDef + EffectDef::kDamping, {0.25f, 0.0f, 4.0f});
  put_floats(kInst + EffectInstance::kDamping, {9, 9, 9, 9});
  update();  // time 0.25: exponent 4
  EXPECT_EQ(floats_at(kInst + EffectInstance::kDamping, 4),
            (std::vector<float>{1.0f / 256, 9, 256, 9}));
  // A reset to 0.0 keeps the previous factors.
  stf32(kInst + EffectInstance::kTime, 1.0f);
  put_floats(kInst + EffectInstance::kDamping, {7, 7, 7, 7});
  update();
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 0.0f);
  EXPECT_EQ(floats_at(kInst + EffectInstance::kDamping, 4), (std::vector<float>{7, 7, 7, 7}));
  // A zero first base is not recomputed.
  put_floats(kDef + EffectDef::kDamping, {0.0f, 0.0f, 0.0f});
  // The time is now 0.25 again, so it is the zero base, and not a zero time, that keeps the 7.
  update();
  EXPECT_EQ(f(kInst + EffectInstance::kDamping), 7.0f);
}

TEST_F(EffectUpdateTest, NegativePhaseDirectionDecreasesThePhase) {
  pool(0);
  stf32(kInst + EffectInstance::kPhase, 1.0f);
  // A direction of 0 already counts as downwards: 1.0 - 0.25 = 0.75. It does not hold the phase
  // still.
  st32(kInst + EffectInstance::kPhaseDir, 0);
  update();
  EXPECT_EQ(f(kInst + EffectInstance::kPhase), 0.75f);
}

TEST_F(EffectUpdateTest, ParticleMovesDampsAcceleratesAndPacksOverThreeFrames) {
  pool(2);
  uint32_t p = particle(1);  // record 0 stays free and is skipped
  stf32(p + EffectParticle::kAgeRate, 0.25f);
  put_floats(p + EffectParticle::kVel, {4, 2, 0, 0});
  put_floats(p + EffectParticle::kColour, {10, 20, 30, 40});
  put_floats(p + EffectParticle::kColourRate, {2, 0, 0, -4});
  put_floats(p + EffectParticle::kVecBRate, {1, 0, 0, 0});
  put_floats(kInst + EffectInstance::kDamping, {0.5f, 1, 1, 1});
  put_floats(kDef + EffectDef::kAccel, {0, -2, 0});
  // Worked by hand with h = 0.5: pos += vel h; vel = vel x damping + h x accel.
  const float pos[3][3] = {{2, 1, 0}, {3, 1.5f, 0}, {3.5f, 1.5f, 0}};
  const float vel[3][3] = {{2, 1, 0}, {1, 0, 0}, {0.5f, -1, 0}};
  // Colour moves by rate x h before packing: the first channel goes 10 to 11 (0x0B) and the fourth
  // 40 to 38 (0x26), so the first frame packs to 0x261E140B.
  const uint32_t packed[3] = {0x261E140B, 0x241E140C, 0x221E140D};
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(update(), 1u) << frame;
    EXPECT_EQ(floats_at(p + EffectParticle::kPos, 3),
              std::vector<float>(pos[frame], pos[frame] + 3))
        << frame;
    EXPECT_EQ(floats_at(p + EffectParticle::kVel, 3),
              std::vector<float>(vel[frame], vel[frame] + 3))
        << frame;
    EXPECT_EQ(ld32(p + EffectParticle::kPacked), packed[frame]) << frame;
    EXPECT_EQ(f(p + EffectParticle::kAge), 0.125f * static_cast<float>(frame + 1));
    EXPECT_EQ(f(p + EffectParticle::kVecB), 0.5f * static_cast<float>(frame + 1));
  }
  // A free record is not even packed.
  EXPECT_EQ(ld32(particle(0) + EffectParticle::kPacked), 0u);
}

TEST_F(EffectUpdateTest, TintedCopyPacksTheChannelsTimesTheTint) {
  pool(1);
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 0.25f);
  put_floats(p + EffectParticle::kColour, {100, 100, 100, 100});
  put_floats(kInst + EffectInstance::kTint, {0.5f, 2.0f, 0.25f, 1.0f});
  st8(kInst + EffectInstance::kTintSwitch, 1);
  update();
  // The products are 50, 200, 25 and 100, or 0x32, 0xC8, 0x19 and 0x64, packed with the first
  // channel lowest.
  EXPECT_EQ(floats_at(kInst + EffectInstance::kTinted, 4), (std::vector<float>{50, 200, 25, 100}));
  EXPECT_EQ(ld32(p + EffectParticle::kPacked), 0x6419C832u);
}

TEST_F(EffectUpdateTest, ParticleReachingTmaxIsUpdatedThenMarkedDead) {
  pool(1);
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 0.1f);
  // 0.99 + 0.1 x 0.5 = 1.04 passes Tmax within this one update. The particle still gets its full
  // step but is no longer in the returned count.
  stf32(p + EffectParticle::kAge, 0.99f);
  put_floats(p + EffectParticle::kVel, {2, 0, 0, 0});
  put_floats(kInst + EffectInstance::kDamping, {1, 1, 1, 1});
  key(0, 6, 0.5f, 77.0f, 0.0f);
  end_keys(1);
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(f(p + EffectParticle::kPos), 1.0f) << "moved in its last step";
  EXPECT_EQ(f(p + 80), 77.0f) << "keyed in its last step";
  EXPECT_EQ(ld32(p + EffectParticle::kPacked), 77u);
  EXPECT_EQ(f(p + EffectParticle::kAgeRate), 0.0f);
  EXPECT_EQ(lds32(p + EffectParticle::kCursor), -1);
  // A second step at the same velocity would bring the position to 2.0, so the unchanged 1.0 shows
  // the record was left alone.
  EXPECT_EQ(update(), 0u);
  EXPECT_EQ(f(p + EffectParticle::kPos), 1.0f) << "dead records are skipped";
}

// The independent reference: the same formula in host floats for a full pool over frames.
TEST_F(EffectUpdateTest, FullPoolMatchesAHostReference) {
  constexpr int kN = 16;
  pool(kN);
  put_floats(kInst + EffectInstance::kDamping, {0.9f, 0.95f, 0.99f, 1});
  put_floats(kDef + EffectDef::kAccel, {0.1f, -9.8f, 0.3f});
  struct Ref {
    float rate, age, pos[4], vel[4];
  } ref[kN];
  for (int i = 0; i < kN; ++i) {
    uint32_t p = particle(static_cast<uint32_t>(i));
    // The age rates differ so that records die in different frames. Record 15 ages by 0.1 a frame
    // and ends about the tenth, while record 0 gains 0.025 and is at 0.75 after 30 frames. The
    // pool thus holds live and dead records side by side.
    ref[i] = {0.05f + 0.01f * static_cast<float>(i),
              0.0f,
              {0.1f * static_cast<float>(i), 1, 2, 0},
              {1.5f, 3.25f, -0.7f * static_cast<float>(i), 0}};
    stf32(p + EffectParticle::kAgeRate, ref[i].rate);
    for (uint32_t j = 0; j < 4; ++j) {
      stf32(p + EffectParticle::kPos + 4 * j, ref[i].pos[j]);
      stf32(p + EffectParticle::kVel + 4 * j, ref[i].vel[j]);
    }
  }
  const float h = 0.5f;
  const float damp[4] = {0.9f, 0.95f, 0.99f, 1};
  const float acc[4] = {h * 0.1f, h * -9.8f, h * 0.3f, 0.0f};
  for (int frame = 0; frame < 30; ++frame) {
    uint32_t alive = 0;
    for (int i = 0; i < kN; ++i) {
      Ref& r = ref[i];
      if (r.rate == 0.0f) continue;
      for (int j = 0; j < 4; ++j) {
        // Position first, then velocity, with each product and sum in the routine's order. The
        // results are compared exactly after many frames, so a regrouped expression could fail
        // through rounding alone.
        r.pos[j] = r.pos[j] + (r.vel[j] * h) * 1.0f;
        r.vel[j] = acc[j] + r.vel[j] * damp[j];
      }
      r.age = r.age + r.rate * h;
      // Written so that an age of exactly 1.0 also ends the particle. The count follows this line,
      // so a particle dying in this frame is left out, as in the returned count.
      if (!(1.0f > r.age)) r.rate = 0.0f;
      if (r.rate != 0.0f) ++alive;
    }
    ASSERT_EQ(update(), alive) << frame;
  }
  for (int i = 0; i < kN; ++i) {
    uint32_t p = particle(static_cast<uint32_t>(i));
    EXPECT_EQ(floats_at(p + EffectParticle::kPos, 4),
              std::vector<float>(ref[i].pos, ref[i].pos + 4))
        << i;
    EXPECT_EQ(floats_at(p + EffectParticle::kVel, 4),
              std::vector<float>(ref[i].vel, ref[i].vel + 4))
        << i;
    // Dead records are compared too: they keep the age and motion of their last step.
    EXPECT_EQ(f(p + EffectParticle::kAge), ref[i].age) << i;
  }
}

// A table word that is no case of the walk goes on through the indirect jump; when nothing
// answers for it, the walk's routine still removes its arguments.
TEST_F(EffectParticlesTest, AnUnknownTableWordNothingAnswersForRemovesTheArguments) {
  constexpr uint32_t kNowhere = 0x00ABCDF0;  // an address nothing answers for
  uint32_t p = particle(0);
  stf32(p + EffectParticle::kAgeRate, 1.0f);
  key(0, 6, 0.0f, 1.0f, 0.0f);
  end_keys(1);
  // Table words are 4 bytes, indexed by kind, so 4 x 6 is the entry the kind-6 key takes.
  st32(guest_data::EffectInstance_ApplyKeys_JumpTable + 4 * 6, kNowhere);
  st32(guest_data::EffectInstance_ApplyKeysNoColour_JumpTable + 4 * 6, kNowhere);
  // The colour walk's table begins at kind 6, so the same key takes its first word.
  st32(guest_data::EffectInstance_ApplyColourKeysAt_JumpTable, kNowhere);
  EXPECT_EQ(call_this(EffectInstance_ApplyKeys, kInst, p, kDef), 8);
  EXPECT_EQ(call_this(EffectInstance_ApplyKeysNoColour, kInst, p, kDef), 8);
  EXPECT_EQ(call_this(EffectInstance_ApplyColourKeysAt, kInst, p, kDef, 1.0f), 12);
  EXPECT_EQ(f(p + 80), 0.0f);  // no case ran
}

}  // namespace effect_particles_test
