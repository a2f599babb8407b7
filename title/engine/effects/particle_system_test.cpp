/*
 * Drives the particle system's guest functions against a fake heap and hand-planted guest memory,
 * then reads back registers, the floating-point stack and memory. The fixture plants the constants
 * and jump tables the code reads, and its helpers write key lists that the track, key and
 * evaluation cases walk. The later fixtures build on it: one adds an element with a key index, the
 * next adds a faked package lookup that leads to the definition. Structures sit at fixed
 * addresses, so a case that loops must replant whatever the previous pass changed.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace particle_system_test {

// These addresses lie 0x1000 apart, so a structure or key list can grow to that size before it
// runs into its neighbour.
constexpr uint32_t kSystem = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kDef = 0x502000;
constexpr uint32_t kElement = 0x503000;
constexpr uint32_t kOut = 0x504000;
constexpr uint32_t kEntry = 0x505000;
constexpr float kEnd = 1.0f;  // the end of the normalised range

// One key of a definition's list. A track's value is base + rate * clock, with the clock taken as
// it is and not measured from start: {type, 1.5, 90, 9} at clock 2.0 gives 90 + 9 * 2 = 108.
struct Key {
  int32_t type;
  float start;
  float base;
  float rate;
};

// Bodies of the key walks' switches, in the order of their actions.
uint32_t apply_body(uint32_t action) { return guest_addr::ParticleSystemA_ApplyKeys + 0x20 + 0x10 * action; }
// The bodies must ascend with the action, because a table entry's rank among them selects the
// colour component.
uint32_t colour_body(uint32_t action) { return guest_addr::ParticleDef_EvalColourTracks + 0x40 + 0x1A * action; }

class ParticleSystemTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Planted as 1.0 whatever the symbol's name says; the phase cases wrap and clamp at this
    // value.
    stf32(guest_data::FloatHundred, kEnd);
    stf32(guest_data::FloatColourMax, 255.0f);
    // This is 2 to the power -31. A seed shifted right by one stays below 2147483648, so the
    // scaled draw falls within [0, 1].
    stf32(guest_data::EffectRandomScale, 1.0f / 2147483648.0f);
    // Types 0-2 the keyed vector, 3-5 nothing, 6-9 colour components 0-3.
    put_words(guest_data::ParticleSystemA_ApplyKeys_JumpTable,
              {apply_body(0), apply_body(1), apply_body(2), apply_body(7), apply_body(7), apply_body(7),
               apply_body(3), apply_body(4), apply_body(5), apply_body(6)});
    // This table has entries for types 6-9 alone, so its first entry belongs to type 6, whereas
    // the table above starts at type 0.
    put_words(guest_data::ParticleDef_EvalColourTracks_JumpTable,
              {colour_body(0), colour_body(1), colour_body(2), colour_body(3)});
  }
  // Writes the keys one after another in the given order without sorting them, so a case controls
  // exactly where a walk meets a late key.
  void keys(std::initializer_list<Key> list) {
    uint32_t k = kDef + EffectDef::kKeys;
    for (const Key& key : list) {
      st32(k + EffectKey::kKind, static_cast<uint32_t>(key.type));
      stf32(k + EffectKey::kTime, key.start);
      stf32(k + EffectKey::kValue, key.base);
      stf32(k + EffectKey::kSlope, key.rate);
      k += EffectKey::kSize;
    }
    // The end key is what stops a walk. It is written after every list, so keys left over from a
    // longer earlier list are not reached.
    put_words(k, {EffectKey::kEnd, 0, 0, 0});
  }
  // Evaluates one track at the given clock. The callee pops two arguments, hence 8, and leaves its
  // result on the floating-point stack, which has to be popped here to keep the stack balanced
  // between calls.
  float track(GuestFn fn, float clock) {
    stf32(kNode + EffectInstance::kTime, clock);
    EXPECT_EQ(call_this(fn, kSystem, kDef, kNode), 8);
    return static_cast<float>(c.fpop());
  }
  float f(uint32_t a) const { return ldf32(a); }
};

// ---------------------------------------------------------------------------------------------
// The objects
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, ConstructorsStoreTheirTableAndClearTheArray) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  };
  const Case cases[] = {{EffectKindHandler1_ctor, guest_data::EffectKindHandler1_vtable},
                        {EffectKindHandler3_ctor, guest_data::EffectKindHandler3_vtable},
                        {EffectKindHandler4_ctor, guest_data::EffectKindHandler4_vtable}};
  for (const Case& k : cases) {
    // Distinct non-zero words make each outcome visible: word 0 must become the table, words 1 and
    // 2 must survive, and word 3, the array pointer, must become 0.
    put_words(kSystem, {0, 0x44, 0x88, 0xCC});
    EXPECT_EQ(call_this(k.fn, kSystem), 0);
    EXPECT_EQ(c.g_eax, kSystem);
    EXPECT_EQ(ld32(kSystem), k.vtable);
    EXPECT_EQ(ld32(kSystem + 4), 0x44u);
    EXPECT_EQ(ld32(kSystem + 8), 0x88u);
    EXPECT_EQ(ld32(kSystem + 12), 0u);
  }
}

TEST_F(ParticleSystemTest, DestructorRestoresTheBaseTableAndFreesWithBitZero) {
  for (uint32_t flags : {0u, 1u}) {
    uint32_t self = heap_.alloc(16);
    // The array pointer is 0, so a free that gets counted can only be that of the object itself.
    put_words(self, {guest_data::EffectKindHandler1_vtable, 0, 0, 0});
    free_->clear();
    EXPECT_EQ(call_this(ParticleSystem_dtor, self, flags), 4);
    EXPECT_EQ(c.g_eax, self);
    // Flags 0 must give no free and flags 1 exactly one, so the flag value doubles as the expected
    // count.
    EXPECT_EQ(free_->count(), flags);
    // The table can be read back only while the block is still allocated. With bit zero clear the
    // caller keeps ownership, so the block is freed here.
    if (flags == 0) {
      EXPECT_EQ(ld32(self), guest_data::ParticleSystem_vtable);
      heap_.free(self);
    }
  }
}

// Clearing the pointer after the free is what makes a second release harmless: it finds 0 and the
// free count stays at 1.
TEST_F(ParticleSystemTest, ReleaseElementsFreesTheArrayOnce) {
  uint32_t block = heap_.alloc(116);
  put_words(kSystem, {0, 116, 44, block});
  EXPECT_EQ(call_this(ParticleSystem_ReleaseElements, kSystem), 0);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(ld32(kSystem + 12), 0u);
  EXPECT_EQ(ld32(kSystem + 4), 116u) << "the size stays";
  EXPECT_EQ(call_this(ParticleSystem_ReleaseElements, kSystem), 0);
  EXPECT_EQ(free_->count(), 1u);
}

TEST_F(ParticleSystemTest, InitAllocatesAZeroedArrayOfTheFamilysElements) {
  struct Case {
    GuestFn fn;
    uint32_t bytes;
    uint32_t scaled;
  };
  // With a capacity of 3, family A expects 3 * 116 = 348 bytes and 3 * 44 = 132 in the second size
  // word; families B and C expect 300 and 192.
  const Case cases[] = {{ParticleSystemA_Init, 3 * 116, 3 * 44}, {ParticleSystemBC_Init, 3 * 100, 3 * 64}};
  for (const Case& k : cases) {
    st32(kNode + EffectInstance::kCapacity, 3);
    put_words(kSystem, {guest_data::EffectKindHandler1_vtable, 7, 7, 0});
    // Clearing the register first ensures that the 1 read from its low byte was set by this call.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kSystem, kNode, kDef), 8);
    EXPECT_EQ(c.al(), 1u);
    uint32_t block = ld32(kSystem + 12);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(heap_.size(block), k.bytes);
    // Every byte is checked because a zero life rate marks a slot as free, so leftover heap
    // contents could pass for live elements.
    for (uint32_t i = 0; i < k.bytes; ++i) ASSERT_EQ(ld8(block + i), 0u) << i;
    EXPECT_EQ(ld32(kSystem + 4), k.bytes);
    EXPECT_EQ(ld32(kSystem + 8), k.scaled);
  }
}

TEST_F(ParticleSystemTest, FailedInitAnswersFalseAndOnlyFamiliesBCWriteTheSizes) {
  // The allocator now answers 0. In both families the old pointer 0x1234 must give way to 0, so
  // nothing later follows it.
  alloc_->returns(0);
  st32(kNode + EffectInstance::kCapacity, 5);
  put_words(kSystem, {0, 7, 7, 0x1234});
  EXPECT_EQ(call_this(ParticleSystemA_Init, kSystem, kNode, kDef), 8);
  EXPECT_EQ(c.al(), 0u);
  // Family A leaves 0 in the first size word and does not touch the second, which keeps its
  // planted 7.
  EXPECT_EQ((std::vector<uint32_t>{ld32(kSystem + 4), ld32(kSystem + 8), ld32(kSystem + 12)}),
            (std::vector<uint32_t>{0, 7, 0}));
  put_words(kSystem, {0, 7, 7, 0x1234});
  EXPECT_EQ(call_this(ParticleSystemBC_Init, kSystem, kNode, kDef), 8);
  EXPECT_EQ(c.al(), 0u);
  // Families B and C store the sizes even though the allocation failed: 5 * 100 = 500 and 5 * 64 =
  // 320.
  EXPECT_EQ((std::vector<uint32_t>{ld32(kSystem + 4), ld32(kSystem + 8), ld32(kSystem + 12)}),
            (std::vector<uint32_t>{500, 320, 0}));
}

// ---------------------------------------------------------------------------------------------
// Tracks
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, AKeyListWithOnlyTheEndKeyGivesZero) {
  keys({});
  EXPECT_EQ(track(ParticleDef_EvalStartAgeTrack, 3.0f), 0.0f);
  EXPECT_EQ(track(ParticleDef_EvalNodeTrack10, 3.0f), 0.0f);
  // The 7s are markers. With no key reached the colour walk writes nothing, so a caller that needs
  // defaults must set them beforehand.
  put_floats(kOut, {7, 7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(call_this(ParticleDef_EvalColourTracks, kSystem, kDef, 3.0f, kOut), 12);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>(8, 7.0f)));
}

// The last key of the track's type that starts before the clock; a key starting exactly at the
// clock counts for type 10, not for type 11.
TEST_F(ParticleSystemTest, TracksTakeTheLastKeyOfTheirTypeBeforeTheClock) {
  for (int32_t type : {10, 11}) {
    // At 0.75 the first key gives 1 + 2 * 0.75 = 2.5, and the type 5 key is passed over. At 1.0,
    // type 10 already takes the second key, 10 + 1 = 11, while type 11 still uses the first, 1 + 2
    // = 3.
    keys({{type, 0.0f, 1.0f, 2.0f}, {5, 0.5f, 50.0f, 50.0f}, {type, 1.0f, 10.0f, 1.0f}, {type, 1.5f, 90.0f, 9.0f}});
    GuestFn fn = type == 10 ? ParticleDef_EvalNodeTrack10 : ParticleDef_EvalStartAgeTrack;
    EXPECT_EQ(track(fn, 0.75f), 1.0f + 2.0f * 0.75f) << type;
    EXPECT_EQ(track(fn, 1.0f), type == 10 ? 11.0f : 3.0f) << type;
    EXPECT_EQ(track(fn, 2.0f), 90.0f + 9.0f * 2.0f) << type;
    EXPECT_EQ(track(fn, 0.0f), type == 10 ? 1.0f : 0.0f) << "the first key starts at the clock: " << type;
  }
}

TEST_F(ParticleSystemTest, TracksComputeInSinglePrecision) {
  keys({{11, 0.0f, 0.1f, 0.3f}});
  float want = 0.1f + 0.3f * 0.7f;
  float got = track(ParticleDef_EvalStartAgeTrack, 0.7f);
  EXPECT_EQ(got, want);
  // Confirms that these operands really do round differently in double precision; otherwise the
  // equality above would prove nothing.
  EXPECT_NE(static_cast<double>(got), 0.1 + 0.3 * 0.7);
}

TEST_F(ParticleSystemTest, ColourTracksSetComponentAndClearItsRate) {
  // At clock 1.0, type 6 gives 0.5 + 1 = 1.5 and type 9 gives 0.125 + 2 = 2.125. The type 7 key at
  // 2.0 ends the walk, so the type 8 key behind it is not reached although it starts at 0.0. Lists
  // therefore need ascending start times.
  keys({{6, 0.0f, 0.5f, 1.0f}, {5, 0.1f, 9.0f, 9.0f}, {9, 0.25f, 0.125f, 2.0f}, {10, 0.5f, 9.0f, 9.0f},
        {7, 2.0f, 9.0f, 9.0f}, {8, 0.0f, 9.0f, 9.0f}});
  put_floats(kOut, {7, 7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(call_this(ParticleDef_EvalColourTracks, kSystem, kDef, 1.0f, kOut), 12);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{1.5f, 7, 7, 2.125f, 0, 7, 7, 0}));
}

// The table decides which component a type sets: its entry's rank among the bodies.
TEST_F(ParticleSystemTest, ColourTracksFollowTheTablesEntries) {
  put_words(guest_data::ParticleDef_EvalColourTracks_JumpTable,
            {colour_body(2), colour_body(0), colour_body(3), colour_body(1)});
  // Type 6 now points at body 2 and type 7 at body 0, so the values 1 and 2 land in components 2
  // and 0, and the rates of those same components are cleared.
  keys({{6, 0.0f, 1.0f, 0.0f}, {7, 0.0f, 2.0f, 0.0f}});
  put_floats(kOut, {7, 7, 7, 7, 7, 7, 7, 7});
  EXPECT_EQ(call_this(ParticleDef_EvalColourTracks, kSystem, kDef, 1.0f, kOut), 12);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{2, 7, 1, 7, 0, 7, 0, 7}));
}

// ---------------------------------------------------------------------------------------------
// Phase
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, PhaseStepByMode) {
  struct Case {
    uint32_t mode;
    float phase;
    int32_t dir;
    float result;
    float phase_after;
    int32_t dir_after;
  };
  // Mode 0 subtracts the end once when the phase is past it, so 2.5 becomes 1.5 and not 0.5, and
  // sets the direction to 1. Mode 1 clamps and turns round: 1.5 becomes 1.0 with direction -1,
  // while exactly 1.0 keeps its direction. Mode 3 answers 0 and changes nothing.
  const Case cases[] = {
      {0, 0.5f, -1, 0.5f, 0.5f, 1},     {0, 2.5f, -1, 1.5f, 1.5f, 1},   {0, 1.0f, 0, 1.0f, 1.0f, 1},
      {1, 1.5f, 1, 1.0f, 1.0f, -1},     {1, -0.5f, -1, 0.0f, 0.0f, 1},  {1, 0.25f, -1, 0.25f, 0.25f, -1},
      {1, 1.0f, 1, 1.0f, 1.0f, 1},      {3, 0.5f, 5, 0.0f, 0.5f, 5},
  };
  for (const Case& k : cases) {
    st32(kNode + EffectInstance::kPhaseMode, k.mode);
    stf32(kNode + EffectInstance::kPhase, k.phase);
    st32(kNode + EffectInstance::kPhaseDir, static_cast<uint32_t>(k.dir));
    EXPECT_EQ(call_this(EmitterNode_StepPhase, kSystem, kNode), 4);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.result)) << k.mode << " " << k.phase;
    EXPECT_EQ(f(kNode + EffectInstance::kPhase), k.phase_after) << k.mode << " " << k.phase;
    EXPECT_EQ(lds32(kNode + EffectInstance::kPhaseDir), k.dir_after) << k.mode << " " << k.phase;
  }
}

// Random mode: one step of the shared seed per call, (seed >> 1) x scale clamped to [0, end];
// the phase itself stays.
TEST_F(ParticleSystemTest, RandomPhaseDrawsFromTheSharedSeed) {
  st32(kNode + EffectInstance::kPhaseMode, 2);
  stf32(kNode + EffectInstance::kPhase, 0.3f);
  st32(kNode + EffectInstance::kPhaseDir, 0xFFFFFFFFu);
  st32(guest_data::RandomSeed, 0);
  // seed 0 -> 1013904223 (0x3C6EF35F); >> 1 = 506952111.
  EXPECT_EQ(call_this(EmitterNode_StepPhase, kSystem, kNode), 4);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u);
  // The draw is 506952111 / 2147483648, about 0.236. The integer is converted to float before
  // scaling, so the expected value has to round in the same way.
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(506952111) * (1.0f / 2147483648.0f)));
  EXPECT_EQ(f(kNode + EffectInstance::kPhase), 0.3f);
  EXPECT_EQ(lds32(kNode + EffectInstance::kPhaseDir), 1);
  // A scale that carries the draw past the end is clamped to it.
  stf32(guest_data::EffectRandomScale, 1.0f);
  EXPECT_EQ(call_this(EmitterNode_StepPhase, kSystem, kNode), 4);
  // The step is seed * 1664525 + 1013904223 in unsigned 32-bit arithmetic, where overflow wraps as
  // intended.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 1013904223u * 1664525u + 1013904223u);
  EXPECT_EQ(c.fpop(), static_cast<double>(kEnd));
}

// ---------------------------------------------------------------------------------------------
// Family A: keys and evaluation
// ---------------------------------------------------------------------------------------------

class ApplyKeysTest : public ParticleSystemTest {
 protected:
  // Clears the whole element first, so a field that no key touched reads as 0. The index is the
  // position of the next key to look at, which lets a case resume partway through a list.
  void element(float age, float life_rate, uint32_t index) {
    guest_fill(kElement, 0, ParticleElementA::kSize);
    stf32(kElement + ParticleElementA::kLifeRate, life_rate);
    stf32(kElement + ParticleElementA::kAge, age);
    st32(kElement + ParticleElementA::kKeyIndex, index);
  }
  void apply() { EXPECT_EQ(call_this(ParticleSystemA_ApplyKeys, kSystem, kElement, kDef, kNode), 12); }
};

TEST_F(ApplyKeysTest, KeysDueAtTheAgeAreAppliedOnceInOrder) {
  // At age 1.0 the first four keys are due, the one at exactly 1.0 included. The type 3 key
  // changes no value but still advances the index, which ends at 4.
  keys({{0, 0.0f, 5.0f, 2.0f},
        {6, 0.5f, 0.25f, 4.0f},
        {3, 0.5f, 9.0f, 9.0f},
        {1, 1.0f, 6.0f, 3.0f},
        {2, 1.5f, 7.0f, 1.0f}});
  element(1.0f, 0.5f, 0);
  apply();
  EXPECT_EQ(floats_at(kElement + 48, 3), (std::vector<float>{5, 6, 0}));
  // A key's rate is multiplied by the element's life rate of 0.5 when stored: 2 * 0.5 = 1.0 and 3
  // * 0.5 = 1.5. The value itself is the key's base, with no catching up for the age already
  // passed.
  EXPECT_EQ(floats_at(kElement + 64, 3), (std::vector<float>{1.0f, 1.5f, 0}));
  EXPECT_EQ(floats_at(kElement + 80, 4), (std::vector<float>{0.25f, 0, 0, 0}));
  EXPECT_EQ(floats_at(kElement + 96, 4), (std::vector<float>{2.0f, 0, 0, 0}));
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 4u);
  // Later the rest; the index stays on the end key.
  stf32(kElement + ParticleElementA::kAge, 2.0f);
  apply();
  EXPECT_EQ(f(kElement + 56), 7.0f);
  EXPECT_EQ(f(kElement + 72), 0.5f);
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 5u);
  apply();
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 5u);
}

TEST_F(ApplyKeysTest, ColourKeysInColourModeOneAreConsumedWithoutEffect) {
  // The type 0 key comes last to show that the walk continues past the colour keys in both modes:
  // it sets 8.0 and the index reaches 5.
  keys({{6, 0.0f, 1.0f, 1.0f}, {7, 0.0f, 2.0f, 1.0f}, {8, 0.0f, 3.0f, 1.0f}, {9, 0.0f, 4.0f, 1.0f}, {0, 0.0f, 8.0f, 1.0f}});
  for (uint32_t mode : {0u, 1u}) {
    st32(kNode + EffectInstance::kColourMode, mode);
    element(0.0f, 1.0f, 0);
    apply();
    const std::vector<float> want = mode == 1 ? std::vector<float>{0, 0, 0, 0} : std::vector<float>{1, 2, 3, 4};
    EXPECT_EQ(floats_at(kElement + 80, 4), want);
    EXPECT_EQ(f(kElement + 48), 8.0f);
    EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 5u);
  }
}

TEST_F(ApplyKeysTest, TypesOutsideTheTableDoNothingButAreConsumed) {
  // 12 lies beyond the ten table entries, -2 lies below them, and 4 has an entry whose body does
  // nothing. All three must advance the index, or the walk would stay on them for good.
  keys({{12, 0.0f, 1.0f, 1.0f}, {-2, 0.0f, 1.0f, 1.0f}, {4, 0.0f, 1.0f, 1.0f}});
  element(0.0f, 1.0f, 0);
  apply();
  // Starts at offset 12 because the life rate of 1.0 and the advanced key index lie in the words
  // before it.
  for (uint32_t off = 12; off < ParticleElementA::kSize; off += 4) EXPECT_EQ(ld32(kElement + off), 0u) << off;
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 3u);
}

class EvaluateTest : public ApplyKeysTest {
 protected:
  void SetUp() override {
    ApplyKeysTest::SetUp();
    // Replaces the package lookup, so evaluation reaches the definition through the pointer at
    // offset 12 of the returned entry. A case can make the lookup answer 0 instead.
    get_ = &fake(guest_addr::PackageRef_Get156, "Get156").returns(kEntry);
    st32(kEntry + 12, kDef);
  }
  void evaluate() { EXPECT_EQ(call_this(ParticleSystemA_EvaluateElement, kSystem, kElement, kNode), 8); }
  FakeGuestFunction* get_ = nullptr;
};

// Components are clamped to [0, bound] and truncated; component 3 lands in the top byte.
TEST_F(EvaluateTest, KeysSetTheColourAndItIsPacked) {
  // 100.7 truncates to 100, 300 clamps to 255, -5 clamps to 0 and 18 stays, which packs to
  // 0x1200FF64.
  keys({{6, 0.0f, 100.7f, 0.0f}, {7, 0.0f, 300.0f, 0.0f}, {8, 0.0f, -5.0f, 0.0f}, {9, 0.0f, 18.0f, 0.0f}});
  element(0.0f, 1.0f, 0);
  put_floats(kElement + 80, {9, 9, 9, 9});
  evaluate();
  EXPECT_EQ(get_->call(0).ecx, kNode + 16);
  EXPECT_EQ(ld32(kElement + ParticleElementA::kPacked), (18u << 24) | (0u << 16) | (255u << 8) | 100u);
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 4u);
}

// Colour mode 1: the colour comes from the tracks at the stepped phase; components no key
// reached are 0.0, and the colour keys are then passed over.
TEST_F(EvaluateTest, ColourModeOneTakesTheColourFromThePhase) {
  // The phase of 0.5 is not past the end, so it stays and component 0 becomes 10 + 20 * 0.5 = 20.
  // The type 9 key at 0.75 is not reached, so its component drops from the planted 9 to 0.
  keys({{6, 0.0f, 10.0f, 20.0f}, {9, 0.75f, 50.0f, 0.0f}});
  st32(kNode + EffectInstance::kColourMode, 1);
  st32(kNode + EffectInstance::kPhaseMode, 0);
  stf32(kNode + EffectInstance::kPhase, 0.5f);
  element(0.0f, 1.0f, 0);
  put_floats(kElement + 80, {9, 9, 9, 9, 9, 9, 9, 9});
  evaluate();
  EXPECT_EQ(floats_at(kElement + 80, 8), (std::vector<float>{20, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(kElement + ParticleElementA::kPacked), 20u);
  EXPECT_EQ(ld32(kElement + ParticleElementA::kKeyIndex), 1u) << "the type-9 key starts later";
}

TEST_F(EvaluateTest, TrackFlagsSetTheAgeAndTheNodeValueBeforeTheKeys) {
  // At clock 2.0 the type 11 track gives an age of 1 + 0.5 * 2 = 2.0, and the type 10 track gives
  // 3 + 0.25 * 2 = 3.5. The type 0 key at 2.0 falls due only if the age is set before the keys are
  // applied.
  keys({{11, 0.0f, 1.0f, 0.5f}, {10, 0.0f, 3.0f, 0.25f}, {0, 2.0f, 4.0f, 0.0f}, {1, 2.5f, 4.0f, 0.0f}});
  stf32(kNode + EffectInstance::kTime, 2.0f);
  stf32(kNode + EffectInstance::kSpeedBonus, 9.0f);
  for (uint8_t flags : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    st8(kNode + ParticleNodeFlags::kTrackByte, flags);
    // Bit 1 makes evaluation overwrite this node field, so it is reset on each pass; otherwise one
    // pass could hand its 3.5 to the next.
    stf32(kNode + EffectInstance::kSpeedBonus, 9.0f);
    element(0.0f, 1.0f, 0);
    evaluate();
    EXPECT_EQ(f(kElement + ParticleElementA::kAge), (flags & 1) ? 2.0f : 0.0f) << int{flags};
    EXPECT_EQ(f(kNode + EffectInstance::kSpeedBonus), (flags & 2) ? 3.5f : 9.0f) << int{flags};
    EXPECT_EQ(f(kElement + 48), (flags & 1) ? 4.0f : 0.0f) << "the key at 2.0 is due at age 2.0";
  }
}

TEST_F(EvaluateTest, WithoutADefinitionTheColourIsClearedAndPacked) {
  get_->returns(0);
  element(0.0f, 1.0f, 0);
  put_floats(kElement + 80, {9, 9, 9, 9});
  // All bits are set beforehand, so the 0 expected below must have been written by the call.
  st32(kElement + ParticleElementA::kPacked, 0xFFFFFFFFu);
  st32(kNode + EffectInstance::kColourMode, 1);
  evaluate();
  EXPECT_EQ(floats_at(kElement + 80, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kElement + ParticleElementA::kPacked), 0u);
}

}  // namespace particle_system_test
