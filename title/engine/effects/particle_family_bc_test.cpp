/*
 * Checks the particle routines of families B and C by calling them on hand-built guest memory and
 * comparing element, node and seed fields exactly. A shared fixture lays out one system, node,
 * definition and element array, fills the jump tables and constants the routines read, and
 * replaces some called routines with fakes. Each test then adds its keys, node fields or live
 * elements, makes the call and reads the results back from guest memory. Many calls also check the
 * number of argument bytes popped, since the routines clear their own stack arguments. Expected
 * draws come from a host copy of the random generator, so the order and number of draws are part
 * of what is tested.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace particle_family_bc_test {

// Fixed guest addresses spaced so that the blocks don't overlap. The 0x2000 bytes from kElements
// to kIdentity hold 81 elements of 100 bytes, well above the capacity of 8 set on the node.
constexpr uint32_t kSystem = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kDef = 0x502000;
constexpr uint32_t kElements = 0x503000;
constexpr uint32_t kIdentity = 0x505000;
constexpr uint32_t kPoint = 0x505100;
constexpr uint32_t kContext = 0x506000;
constexpr uint32_t kEntry = 0x506400;
// A code address rather than data: a fake is registered here and the node's callback field points
// at it.
constexpr uint32_t kCallback = 0x120220;
constexpr uint32_t kOwner = 0x507000;
constexpr uint32_t kPart = 0x507200;
constexpr uint32_t kPartVtable = 0x507300;
constexpr uint32_t kPrepare = 0x120230;
// Two to the power of minus 30. A 31-bit draw times this lies between 0 and 2, which signed_of
// then moves down by one.
constexpr float kScale = 1.0f / 1073741824.0f;

uint32_t element_at(uint32_t i) { return kElements + ParticleElementBC::kSize * i; }
// The product and sum wrap at 32 bits, which the generator depends on. Seed 0 gives 1013904223.
uint32_t next_seed(uint32_t s) { return s * 1664525u + 1013904223u; }
// Takes the seed after it has advanced, not the one before the draw. The shift clears the top bit,
// so the signed cast can't go negative: seed 0 gives -1, and 0x80000000 becomes 0x40000000, which
// scales to 1 and gives 0.
float signed_of(uint32_t seed) { return static_cast<float>(static_cast<int32_t>(seed >> 1)) * kScale - 1.0f; }

// One key in the order it takes in guest memory: a type word, then three floats. The key walk
// multiplies the rate by the element's life rate before storing it, so an element whose life rate
// is 0 gets a zero rate.
struct Key {
  int32_t type;
  float start;
  float base;
  float rate;
};

// Sets up a system whose definition has no keys and whose node has step 1, rate 1 and unit scale,
// so a test states only what differs. Fields not written here are expected to read as zero, among
// them an element's key index and the node's colour mode.
class ParticleFamilyBCTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHundred, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    // Must be the same constant that signed_of uses, because drawn values are compared for exact
    // float equality.
    stf32(guest_data::SignedDrawScale, kScale);
    // Indexed by key type: 0 to 2 are the scalars, 3 to 6 the colour components, 7 to 9 do
    // nothing. The walk switches on the word it finds here, and a word that matches no case makes
    // it leave through an indirect jump, so the table must be filled before any key is applied.
    put_words(guest_data::ParticleSystemB_ApplyKeys_JumpTable,
              {ApplyKeysBCase::kScalar0, ApplyKeysBCase::kScalar1, ApplyKeysBCase::kScalar2, ApplyKeysBCase::kColour0,
               ApplyKeysBCase::kColour1, ApplyKeysBCase::kColour2, ApplyKeysBCase::kColour3, ApplyKeysBCase::kNothing,
               ApplyKeysBCase::kNothing, ApplyKeysBCase::kNothing});
    // Same layout for family C, with types 0 to 2 setting the keyed vector in place of the
    // scalars.
    put_words(guest_data::ParticleSystemC_ApplyKeys_JumpTable,
              {ApplyKeysCCase::kKeyed0, ApplyKeysCCase::kKeyed1, ApplyKeysCCase::kKeyed2, ApplyKeysCCase::kColour0,
               ApplyKeysCCase::kColour1, ApplyKeysCCase::kColour2, ApplyKeysCCase::kColour3, ApplyKeysCCase::kNothing,
               ApplyKeysCCase::kNothing, ApplyKeysCCase::kNothing});
    // The fourth word, at +12, is the pointer to the element array; the first is the vtable.
    put_words(kSystem, {guest_data::EffectKindHandler3_vtable, 0, 0, kElements});
    st32(kNode + EffectInstance::kCapacity, 8);
    st32(kNode + EffectInstance::kDef, kDef);
    st8(kNode + EffectInstance::kEnabled, 1);
    stf32(kNode + EffectInstance::kRate, 1.0f);
    stf32(kNode + EffectInstance::kStep, 1.0f);
    put_floats(kNode + EffectInstance::kScale, {1, 1, 1, 1});
    // With rate 1 a new element gets life rate 1 / 2 = 0.5, the value the InitElement test
    // expects.
    stf32(kDef + EffectDef::kLifeBase, 2.0f);
    // Writes just the end marker. The walk has no key count, so it needs a marker even when there
    // are no keys.
    keys({});
    put_floats(kIdentity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The package lookup is faked to return kEntry, whose word at +12 leads back to the test's
    // definition.
    st32(kEntry + 12, kDef);
    get_ = &fake(guest_addr::PackageRef_Get156, "Get156").returns(kEntry);
    // Pops its one 4-byte argument as the callee; a wrong count would leave the caller's stack
    // pointer off.
    euler_ = &fake(guest_addr::Matrix_ToEulerXYZ, "ToEuler").pops(4);
  }
  // Writes the list from the first key slot and closes it with an end marker, so a shorter list
  // can replace a longer one. Keys should be in order of start: the walk stops at the first one
  // not yet due and never looks past it.
  void keys(std::initializer_list<Key> list) {
    uint32_t k = kDef + EffectDef::kKeys;
    for (const Key& key : list) {
      st32(k, static_cast<uint32_t>(key.type));
      put_floats(k + 4, {key.start, key.base, key.rate});
      k += EffectKey::kSize;
    }
    put_words(k, {EffectKey::kEnd, 0, 0, 0});
  }
  // The 12 is the stack bytes popped, three arguments of 4 bytes each. The system goes in as the
  // object, not on the stack.
  void apply(uint32_t e) { EXPECT_EQ(call_this(ParticleSystemB_ApplyKeys, kSystem, e, kDef, kNode), 12); }
  // The argument order is context, definition, node, whereas Update takes node, context,
  // definition.
  void spawn() { EXPECT_EQ(call_this(ParticleSystemB_Spawn, kSystem, kContext, kDef, kNode), 12); }
  float f(uint32_t a) const { return ldf32(a); }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleFamilyBCTest, ScalarKeysDrawTheirSpreadsInOrder) {
  // At age 0.5 the third key is due although it starts at exactly 0.5, since family B stops only
  // at a later start. The fourth, at 2.0, is not reached, so scalar 0 keeps its value near 10 and
  // the key index ends at 3.
  keys({{0, 0.0f, 10, 0}, {1, 0.0f, 20, 0}, {2, 0.5f, 30, 0}, {0, 2.0f, 99, 0}});
  put_floats(kDef + ParticleDefB::kScalarSpread0, {1, 2, 4});
  uint32_t e = element_at(0);
  stf32(e + ParticleElementBC::kAge, 0.5f);
  uint32_t s = 777;
  st32(guest_data::RandomSeed, s);
  uint32_t s1 = next_seed(s), s2 = next_seed(s1), s3 = next_seed(s2);
  apply(e);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kScalar0, 3),
            (std::vector<float>{10 + 1 * signed_of(s1), 20 + 2 * signed_of(s2), 30 + 4 * signed_of(s3)}));
  // Exactly three draws, one for each applied scalar key; the key that isn't due must not move the
  // seed.
  EXPECT_EQ(ld32(guest_data::RandomSeed), s3);
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 3u);
}

// With one spread, scalars 1 and 2 take the spread left by scalar 0's draw, or ONE.
TEST_F(ParticleFamilyBCTest, WithOneSpreadTheRunningSpreadCarriesOver) {
  st8(kNode + ParticleNodeFlags::kModeByte, ParticleSpawn::kOneSpread);
  put_floats(kDef + ParticleDefB::kScalarSpread0, {3, 5, 7});
  uint32_t e = element_at(0);
  // Scalar 1 comes first on purpose: nothing has been drawn yet, so it takes the initial spread
  // and becomes 21. Scalar 0 then draws from its own range of 3, and scalar 2 reuses that result.
  // The ranges 5 and 7 must have no influence.
  keys({{1, 0.0f, 20, 0}, {0, 0.0f, 10, 0}, {2, 0.0f, 30, 0}});
  st32(guest_data::RandomSeed, 5);
  uint32_t s1 = next_seed(5);
  apply(e);
  float spread = 3 * signed_of(s1);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kScalar0, 3), (std::vector<float>{10 + spread, 20 + 1.0f, 30 + spread}));
  EXPECT_EQ(ld32(guest_data::RandomSeed), s1) << "only scalar 0 draws";
}

TEST_F(ParticleFamilyBCTest, ColourKeysSetTheColourAtFortyEightUnlessColourModeOne) {
  // With life rate 0.5 the stored rates are 2 * 0.5 = 1 for component 0 and 8 * 0.5 = 4 for
  // component 3. Type 8 does nothing but still counts, so the index reaches 3, and in colour mode
  // 1 the two colour keys are likewise passed over without being written.
  keys({{3, 0.0f, 1, 2}, {6, 0.0f, 4, 8}, {8, 0.0f, 9, 9}});
  for (uint32_t mode : {0u, 1u}) {
    uint32_t e = element_at(0);
    // Also resets the key index. Without this the second mode would start behind the last key and
    // pass without testing anything.
    guest_fill(e, 0, ParticleElementBC::kSize);
    stf32(e + ParticleElementBC::kLifeRate, 0.5f);
    st32(kNode + EffectInstance::kColourMode, mode);
    apply(e);
    const std::vector<float> colour = mode == 1 ? std::vector<float>{0, 0, 0, 0} : std::vector<float>{1, 0, 0, 4};
    const std::vector<float> rates = mode == 1 ? std::vector<float>{0, 0, 0, 0} : std::vector<float>{1, 0, 0, 4};
    EXPECT_EQ(floats_at(e + ParticleElementBC::kColour, 4), colour);
    EXPECT_EQ(floats_at(e + ParticleElementBC::kColourRate, 4), rates);
    EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 3u);
  }
}

// ---------------------------------------------------------------------------------------------
// Steps and update
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleFamilyBCTest, StepAdvancesTheColourAtFortyEightAndLeavesTheScalars) {
  uint32_t e = element_at(0);
  stf32(kNode + EffectInstance::kStep, 0.5f);
  stf32(e + ParticleElementBC::kLifeRate, 0.5f);
  stf32(e + ParticleElementBC::kAge, 0.75f);
  // Half a step moves component 0 from 10 to 10 + 4 * 0.5 = 12 and component 3 from 8 to 9. The
  // values 300 and -4 lie outside the byte range to show that clamping happens only when packing,
  // while the stored colour keeps them.
  put_floats(e + ParticleElementBC::kColour, {10, 300, -4, 8});
  put_floats(e + ParticleElementBC::kColourRate, {4, 0, 0, 2});
  put_floats(e + ParticleElementBC::kScalar0, {5, 6, 7, 8});
  put_floats(e + ParticleElementBC::kVelocity, {2, 0, 0, 0});
  EXPECT_EQ(call_this(ParticleSystemB_StepElement, kSystem, e, kNode), 8);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kColour, 4), (std::vector<float>{12, 300, -4, 9}));
  // Component 0 goes in the lowest byte and component 3 in the highest.
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), (9u << 24) | (0u << 16) | (255u << 8) | 12u);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kScalar0, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(f(e + ParticleElementBC::kPosition), 1.0f);
  EXPECT_EQ(f(e + ParticleElementBC::kLifeRate), 0.0f) << "age 0.75 + 0.25 reaches the end";
  // An element that reaches the end of its life has its life rate cleared and its key index set to
  // all ones.
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 0xFFFFFFFFu);
  put_floats(kNode + EffectInstance::kTint, {0.5f, 0.5f, 0.5f, 0.5f});
  stf32(e + ParticleElementBC::kAge, 0.0f);
  EXPECT_EQ(call_this(ParticleSystemB_StepElementAlt, kSystem, e, kNode), 8);
  // This second step first advances the colour to 14, 300, -4, 10, and the tint then halves the
  // result. The tinted copy is held unclamped at the node, and the packed word is made from it.
  EXPECT_EQ(floats_at(kNode + EffectInstance::kTinted, 4), (std::vector<float>{7, 150, -2, 5}));
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), (5u << 24) | (0u << 16) | (150u << 8) | 7u);
}

TEST_F(ParticleFamilyBCTest, EvaluateTakesTheColourFromThePhaseIntoFortyEight) {
  // At phase 0.5 the key gives 10 + 20 * 0.5 = 20. The colour tracks put type 6 in component 0,
  // while the key walk's table assigns it to component 3.
  keys({{6, 0.0f, 10, 20}});
  st32(kNode + EffectInstance::kColourMode, 1);
  stf32(kNode + EffectInstance::kPhase, 0.5f);
  put_words(guest_data::ParticleDef_EvalColourTracks_JumpTable,
            {guest_addr::ParticleDef_EvalColourTracks + 0x40, guest_addr::ParticleDef_EvalColourTracks + 0x50,
             guest_addr::ParticleDef_EvalColourTracks + 0x60, guest_addr::ParticleDef_EvalColourTracks + 0x70});
  uint32_t e = element_at(0);
  put_floats(e + ParticleElementBC::kColour, {9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(ParticleSystemB_EvaluateElement, kSystem, e, kNode), 8);
  // Eight floats are replaced, the colour and its rates. The ninth keeps its 9, which marks where
  // the copy must stop.
  EXPECT_EQ(floats_at(e + ParticleElementBC::kColour, 9), (std::vector<float>{20, 0, 0, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), 20u);
}

TEST_F(ParticleFamilyBCTest, UpdateStepsHundredByteElementsAndSpawnsThroughFamilyB) {
  auto& lod = fake(guest_addr::EffectInstance_ApplyDistanceLod, "Lod");
  // Stands in for the real spawn and pops its three arguments. The call count shows that Update
  // was given family B's spawn address.
  auto& spawn_fake = fake(guest_addr::ParticleSystemB_Spawn, "SpawnB").pops(12);
  st32(kNode + EffectInstance::kCapacity, 3);
  stf32(kNode + EffectInstance::kStep, 0.25f);
  // Only this element has a life rate other than zero, so it alone is stepped and counted as live.
  // Being at index 1, it is found only if the loop advances by the right element size.
  stf32(element_at(1) + ParticleElementBC::kLifeRate, 1.0f);
  keys({{0, 0.0f, 42, 0}});
  EXPECT_EQ(call_this(ParticleSystemB_Update, kSystem, kNode, kContext, kDef), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kLive), 1u);
  EXPECT_EQ(f(element_at(1) + ParticleElementBC::kAge), 0.25f);
  // The definition's spread is zero, so the draw adds nothing and the key's base comes out
  // exactly.
  EXPECT_EQ(f(element_at(1) + ParticleElementBC::kScalar0), 42.0f);
  EXPECT_EQ(lod.count(), 1u);
  ASSERT_EQ(spawn_fake.count(), 1u);
  EXPECT_EQ(spawn_fake.call(0).args[0], kContext);
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleFamilyBCTest, InitElementDrawsBoxLifeAndScalarsThenTheEntry) {
  put_floats(kNode + EffectInstance::kVectors, {1, 2, 3, 0.5f});
  put_floats(kNode + ParticleSpawn::kBoxHalf, {0, 0, 0});
  put_floats(kNode + EffectInstance::kVecABase, {7, 8, 9});
  st32(kDef + EffectDef::kFrameCount, 1);
  put_words(kDef + 0x500, {0xABCD});
  // The field holds the distance from its own address to the table, not an absolute address.
  st32(kDef + EffectDef::kFrameTable, kDef + 0x500 - (kDef + EffectDef::kFrameTable));
  uint32_t e = element_at(0);
  // Filled with a pattern so that a field the routine fails to write shows up; the zero colour
  // rates and the zero fourth scalar below depend on this.
  guest_fill(e, 0x55, ParticleElementBC::kSize);
  st32(guest_data::RandomSeed, 0);
  EXPECT_EQ(call_this(ParticleSystemB_InitElement, kSystem, kNode, e, kIdentity), 12);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kPosition, 4), (std::vector<float>{1, 2, 3, 0.5f}));
  EXPECT_EQ(f(e + ParticleElementBC::kLifeRate), 0.5f);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kScalar0, 4), (std::vector<float>{7, 8, 9, 0}));
  EXPECT_EQ(floats_at(e + ParticleElementBC::kColourRate, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(e + ParticleElementBC::kEntry), 0xABCDu);
  uint32_t s = 0;
  // The seed moves seven steps although the zero spreads leave the values unchanged. Skipping a
  // draw because its range is zero would shift every later random value.
  for (int i = 0; i < 7; ++i) s = next_seed(s);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s);
}

TEST_F(ParticleFamilyBCTest, InheritedVelocityTwiceForEmitOnceForDirected) {
  put_floats(kNode + EffectInstance::kVelocity, {1, 0, 0, 0});
  stf32(kNode + EffectInstance::kRate, 2.0f);
  // The position is the origin and the direction, at +16, points along y, so the x velocity
  // checked below comes from the inherited part alone.
  put_floats(kPoint, {0, 0, 0, 0, 0, 1, 0, 0});
  struct Case {
    bool directed;
    uint8_t inherit;
    float vx;
  };
  // Velocity 1 times rate 2 is 2. The plain emit adds it twice when the mode byte is set and not
  // at all otherwise; the directed one adds it once whatever the byte says.
  const Case cases[] = {{false, 0, 0}, {false, 1, 4}, {true, 0, 2}, {true, 1, 2}};
  for (const Case& k : cases) {
    // Starts each case with element 0 again, which the check on the returned address confirms.
    st32(kNode + EffectInstance::kNextUnused, 0);
    stf32(element_at(0), 0.0f);
    st8(kNode + EffectInstance::kVelocityMode, k.inherit);
    if (k.directed) {
      EXPECT_EQ(call_this(ParticleSystemB_EmitElementDirected, kSystem, kNode, kPoint, kPoint + 16, kIdentity), 16);
    } else {
      EXPECT_EQ(call_this(ParticleSystemB_EmitElement, kSystem, kNode, kPoint, kIdentity), 12);
    }
    ASSERT_EQ(c.g_eax, element_at(0));
    EXPECT_EQ(f(element_at(0) + ParticleElementBC::kVelocity), k.vx) << k.directed << int{k.inherit};
  }
}

TEST_F(ParticleFamilyBCTest, CallbackPositionsStartAtBatchModV) {
  st32(kNode + EffectInstance::kSpawnCallback, kCallback);
  st32(kNode + EffectInstance::kNearCount, 10);
  stf32(kNode + ParticleSpawnBC::kRate, 3.0f);
  // The second argument is the output buffer and the third the number of points, each 16 bytes.
  // Distinct x values let the test see which point each element took.
  auto& cb = fake(kCallback, "Callback").does([this](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < k.args[2]; ++i) put_floats(k.args[1] + 16 * i, {100.0f + static_cast<float>(i), 0, 0, 1});
  });
  spawn();
  ASSERT_EQ(cb.count(), 1u);
  EXPECT_EQ(cb.call(0).args[2], 3u) << "min(min(10, 64), 3)";
  std::vector<float> xs;
  for (uint32_t i = 0; i < 3; ++i) xs.push_back(f(element_at(i) + ParticleElementBC::kPosition));
  // Starting at 10 mod 3 = 1, the next indices are (1 + 7) mod 3 = 2 and (2 + 7) mod 3 = 0. Since
  // 7 and 3 share no factor, each point is used once.
  EXPECT_EQ(xs, (std::vector<float>{101, 102, 100})) << "i = 10 mod 3, then strides of 7";
  EXPECT_EQ(floats_at(kNode + EffectInstance::kPosition, 4), (std::vector<float>{100, 0, 0, 1}));
  // A rate of 3 over a step of 1 is spent in full by three elements, so no fraction is carried to
  // the next frame.
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(ParticleFamilyBCTest, NoRoomKeepsTheAccumulatorAndTheContextFlagSpawnsNothing) {
  st32(kNode + EffectInstance::kNearCount, 4);
  // As many live elements as the near count leaves no room. The routine then keeps the 0.25 as it
  // was, without adding this frame's 2.5.
  st32(kNode + EffectInstance::kLive, 4);
  stf32(kNode + ParticleSpawnBC::kRate, 2.5f);
  stf32(kNode + EffectInstance::kSpawnAcc, 0.25f);
  spawn();
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.25f);
  st32(kNode + EffectInstance::kLive, 0);
  st8(kContext + SpawnContext::kFlags, SpawnContext::kNoSpawn);
  spawn();
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 0u);
  // The context flag differs from having no room: the accumulator is cleared, so nothing is saved
  // up to burst out once spawning resumes.
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
  EXPECT_EQ(euler_->count(), 0u);
}

TEST_F(ParticleFamilyBCTest, MatrixPathSpawnsAtTheContextsTranslationWithTheRotationOnly) {
  st32(kNode + EffectInstance::kNearCount, 8);
  stf32(kNode + ParticleSpawnBC::kRate, 2.0f);
  put_floats(kContext + SpawnContext::kMatrix, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
  // The fourth component is 0, so the 1 expected in the spawned position comes from the
  // translation.
  put_floats(kNode + EffectInstance::kVectors, {1, 0, 0, 0});
  spawn();
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 2u);
  ASSERT_EQ(euler_->count(), 1u);
  // The angles are written straight into the node, as the conversion's first argument shows.
  EXPECT_EQ(euler_->call(0).args[0], kNode + EffectInstance::kAngles);
  EXPECT_EQ(floats_at(kNode + EffectInstance::kPosition, 4), (std::vector<float>{5, 6, 7, 1}));
  // Box centre (1, 0, 0, 0) turned by the rotation (row 0 = (0, 1, 0)), then moved to P.
  EXPECT_EQ(floats_at(element_at(1) + ParticleElementBC::kPosition, 4), (std::vector<float>{5, 7, 7, 1}));
}

TEST_F(ParticleFamilyBCTest, PartPathPreparesTheSamplerForThePart) {
  st32(kNode + EffectInstance::kNearCount, 8);
  stf32(kNode + ParticleSpawnBC::kRate, 1.0f);
  st32(kNode + EffectInstance::kRefPackage, kOwner);
  // The lookup runs on the table this field points to, which is why the fake must see 0x507100 as
  // its object and not kOwner.
  st32(kOwner + ParticleSpawn::kOwnerTable, 0x507100);
  st32(kNode + EffectInstance::kRefId, 0x31);
  put_floats(kContext + SpawnContext::kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
  auto& find = fake(guest_addr::DataTable20_FindEntryB, "FindEntryB").pops(4).returns(kPart);
  // Thirteen empty slots put the prepare method at index 13, byte offset 52, where the spawn calls
  // it.
  put_vtable(kPartVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kPrepare});
  put_object(kPart, kPartVtable);
  auto& prepare = fake(kPrepare, "Prepare").pops(8);
  auto& sample = fake(guest_addr::EmitList_GeneratePoints, "Sample").pops(12);
  spawn();
  EXPECT_EQ(find.call(0).ecx, 0x507100u);
  EXPECT_EQ(find.call(0).args[0], 0x31u);
  EXPECT_EQ(prepare.call(0).args[0], guest_data::SpawnSampler);
  // The last row of a 4 by 4 float matrix begins at byte 48 and holds the translation.
  EXPECT_EQ(floats_at(guest_data::SpawnSampler + SpawnSampler::kMatrix + 48, 4), (std::vector<float>{5, 6, 7, 1}))
      << "the sampler gets the matrix with its translation";
  ASSERT_EQ(sample.count(), 1u);
  EXPECT_EQ(sample.call(0).args[1], 1u);
  EXPECT_EQ(sample.call(0).args[2], 1u);
  // The faked sampler writes no points, yet one element is still taken.
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 1u);
}

// ---------------------------------------------------------------------------------------------
// Family C
// ---------------------------------------------------------------------------------------------

// A key starting at the age waits; keyed-vector keys set value and rate at +48/+64, colour keys
// the colour at +80 without rates and draw nothing.
TEST_F(ParticleFamilyBCTest, FamilyCKeysWaitUntilTheAgeHasPassedTheirStart) {
  // The starts are chosen for the boundary: at age 0.25 the first key is past but the second,
  // starting at exactly 0.25, still waits, and 0.3 lets it through. The first key's stored rate is
  // 2 * 0.5 = 1; the second key's rate of 9 must appear nowhere.
  keys({{0, 0.0f, 5, 2}, {3, 0.25f, 100, 9}, {9, 0.5f, 1, 1}});
  uint32_t e = element_at(0);
  stf32(e + ParticleElementBC::kLifeRate, 0.5f);
  st32(guest_data::RandomSeed, 3);
  EXPECT_EQ(call_this(ParticleSystemC_ApplyKeys, kSystem, e, kDef, kNode), 12);
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 0u) << "age 0.0: the key at 0.0 waits";
  stf32(e + ParticleElementBC::kAge, 0.25f);
  EXPECT_EQ(call_this(ParticleSystemC_ApplyKeys, kSystem, e, kDef, kNode), 12);
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 1u);
  EXPECT_EQ(f(e + ParticleElementC::kKeyed), 5.0f);
  EXPECT_EQ(f(e + ParticleElementC::kKeyedRate), 1.0f);
  stf32(e + ParticleElementBC::kAge, 0.3f);
  EXPECT_EQ(call_this(ParticleSystemC_ApplyKeys, kSystem, e, kDef, kNode), 12);
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 2u);
  EXPECT_EQ(f(e + ParticleElementC::kColour), 100.0f);
  EXPECT_EQ(f(e + ParticleElementBC::kColourRate), 1.0f) << "the keyed rate, not a colour rate";
  EXPECT_EQ(ld32(guest_data::RandomSeed), 3u);
  // Colour mode 1: colour keys consumed without effect.
  st32(kNode + EffectInstance::kColourMode, 1);
  stf32(e + ParticleElementBC::kAge, 0.75f);
  EXPECT_EQ(call_this(ParticleSystemC_ApplyKeys, kSystem, e, kDef, kNode), 12);
  EXPECT_EQ(ld32(e + ParticleElementBC::kKeyIndex), 3u);
  EXPECT_EQ(f(e + ParticleElementC::kColour + 12), 0.0f);
}

TEST_F(ParticleFamilyBCTest, FamilyCStepPacksTheColourAtEightyAndMovesTheKeyedVector) {
  uint32_t e = element_at(0);
  put_floats(e + ParticleElementC::kKeyed, {1, 1, 1, 1});
  put_floats(e + ParticleElementC::kKeyedRate, {2, 0, 0, 0});
  put_floats(e + ParticleElementC::kColour, {10, 20, 30, 40});
  EXPECT_EQ(call_this(ParticleSystemC_StepElement, kSystem, e, kNode), 8);
  EXPECT_EQ(f(e + ParticleElementC::kKeyed), 3.0f);
  // From the high byte down this is 40, 30, 20, 10 in hex, the colour's components in reverse.
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), 0x281E140Au);
  put_floats(kNode + EffectInstance::kTint, {2, 2, 2, 2});
  EXPECT_EQ(call_this(ParticleSystemC_StepElementAlt, kSystem, e, kNode), 8);
  // The tint doubles each component, giving 80, 60, 40, 20. The colour has no rates in this
  // family, so two steps leave the stored values unchanged.
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), 0x503C2814u);
  EXPECT_EQ(floats_at(e + ParticleElementC::kColour, 4), (std::vector<float>{10, 20, 30, 40}));
}

TEST_F(ParticleFamilyBCTest, FamilyCEvaluationCopiesOnlyTheColourValues) {
  keys({{6, 0.0f, 10, 20}});
  st32(kNode + EffectInstance::kColourMode, 1);
  stf32(kNode + EffectInstance::kPhase, 0.5f);
  put_words(guest_data::ParticleDef_EvalColourTracks_JumpTable,
            {guest_addr::ParticleDef_EvalColourTracks + 0x40, guest_addr::ParticleDef_EvalColourTracks + 0x50,
             guest_addr::ParticleDef_EvalColourTracks + 0x60, guest_addr::ParticleDef_EvalColourTracks + 0x70});
  uint32_t e = element_at(0);
  put_floats(e + ParticleElementC::kColour, {9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(ParticleSystemC_EvaluateElement, kSystem, e, kNode), 8);
  // The two trailing nines lie directly after the colour and must survive. Copying eight floats,
  // as family B does, would overwrite them.
  EXPECT_EQ(floats_at(e + ParticleElementC::kColour, 6), (std::vector<float>{20, 0, 0, 0, 9, 9}));
  EXPECT_EQ(ld32(e + ParticleElementBC::kPacked), 20u);
}

// The offset is not scaled by the node's axis factors; the start values go to +48.
TEST_F(ParticleFamilyBCTest, FamilyCInitElementUnscaledWithKeyedStartValues) {
  put_floats(kNode + EffectInstance::kVectors, {1, 2, 3, 0.5f});
  put_floats(kNode + EffectInstance::kScale, {4, 4, 4, 4});
  put_floats(kNode + EffectInstance::kVecABase, {7, 8, 9});
  uint32_t e = element_at(0);
  // The pattern makes sure the zero rates and the zero fourth component are really written.
  guest_fill(e, 0x55, ParticleElementBC::kSize);
  EXPECT_EQ(call_this(ParticleSystemC_InitElement, kSystem, kNode, e, kIdentity), 12);
  EXPECT_EQ(floats_at(e + ParticleElementBC::kPosition, 4), (std::vector<float>{1, 2, 3, 0.5f}));
  EXPECT_EQ(floats_at(e + ParticleElementC::kKeyed, 4), (std::vector<float>{7, 8, 9, 0}));
  EXPECT_EQ(floats_at(e + ParticleElementC::kKeyedRate, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST_F(ParticleFamilyBCTest, FamilyCUpdateAndSpawnRunFamilyCRoutines) {
  // Spawn is left real here, unlike in family B's update test, so the call runs from Update
  // through to the new element's start values.
  fake(guest_addr::EffectInstance_ApplyDistanceLod, "Lod");
  st32(kNode + EffectInstance::kCapacity, 2);
  st32(kNode + EffectInstance::kNearCount, 2);
  stf32(kNode + ParticleSpawnBC::kRate, 1.0f);
  put_floats(kContext + SpawnContext::kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  put_floats(kNode + EffectInstance::kVecABase, {7, 8, 9});
  EXPECT_EQ(call_this(ParticleSystemC_Update, kSystem, kNode, kContext, kDef), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 1u) << "one element spawned";
  // These values are read at +48, where family B keeps its colour, so a mix-up of the two
  // families' routines would show here.
  EXPECT_EQ(f(element_at(0) + ParticleElementC::kKeyed), 7.0f) << "family C's start values";
}

}  // namespace particle_family_bc_test
