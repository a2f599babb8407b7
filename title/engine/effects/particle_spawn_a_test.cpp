/*
 * Checks how one particle family hands out element slots, gives a new element its start values and
 * spawns a frame's elements, by running the guest routines on structures laid out at fixed guest
 * addresses. The base fixture builds a system, a node and a definition, and puts recording fakes
 * in place of element evaluation and the matrix-to-angles routine, so what emission itself wrote
 * stays readable. Two derived fixtures add a position callback, or an object and a point sampler.
 * Expected values are worked out by hand or replayed from the random seed, so many tests depend on
 * the exact number and order of draws.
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

namespace particle_spawn_a_test {

constexpr uint32_t kSystem = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kDef = 0x502000;
// The gap up to kIdentity is 0x2000 bytes, so the largest capacity set here, 32 slots, fits only
// while an element takes at most 256 bytes.
constexpr uint32_t kElements = 0x503000;
constexpr uint32_t kIdentity = 0x505000;
// Some tests also use the 16 bytes after this vector, at kOrigin + 16, as the direction argument
// of EmitElementAt.
constexpr uint32_t kOrigin = 0x505100;
constexpr uint32_t kContext = 0x506000;
constexpr uint32_t kCallback = 0x120200;  // the node's spawn-position callback (a fake)
constexpr uint32_t kOwner = 0x507000;
constexpr uint32_t kTable = 0x507100;
constexpr uint32_t kObject = 0x507200;
constexpr uint32_t kObjectVtable = 0x507300;
constexpr uint32_t kPrepare = 0x120210;
constexpr float kScale = 1.0f / 1073741824.0f;  // signed draws: u / 2^30 - 1

uint32_t element_at(uint32_t i) { return kElements + ParticleElementA::kSize * i; }
// Replays the guest's generator on the host; the 32-bit wraparound of the unsigned product is part
// of the sequence, and a seed of 0 steps to 1013904223.
uint32_t next_seed(uint32_t s) { return s * 1664525u + 1013904223u; }
// The shift drops the lowest bit and keeps the integer non-negative, so a draw runs from -1 to 1:
// seed 0 gives -1, and seed 0x80000000 gives 2^30 / 2^30 - 1 = 0.
float signed_of(uint32_t seed) { return static_cast<float>(static_cast<int32_t>(seed >> 1)) * kScale - 1.0f; }

// The wrappers compare the value call_this returns with the bytes of stack arguments the routine
// must pop, four per argument, and then read the result from eax. A routine that gains or loses an
// argument therefore fails here first.
class ParticleSpawnATest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHundred, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::SignedDrawScale, kScale);
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
    // The fourth word is the pointer to the element array; the slot addresses the tests expect are
    // all computed from it.
    put_words(kSystem, {guest_data::EffectKindHandler1_vtable, 0, 0, kElements});
    st32(kNode + EffectInstance::kCapacity, 8);
    st32(kNode + EffectInstance::kDef, kDef);
    stf32(kNode + EffectInstance::kRate, 1.0f);
    // Neutral axis factors, rate 1 and a base lifetime of 2 let a test change one input and read
    // its effect directly; an untouched element gets life rate 1 / 2 x 1 = 0.5.
    put_floats(kNode + EffectInstance::kScale, {1, 1, 1, 1});
    stf32(kDef + EffectDef::kLifeBase, 2.0f);
    put_floats(kIdentity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The fake only records the call and pops its two arguments, so colours and keyed values keep
    // what emission stored.
    evaluate_ = &fake(guest_addr::ParticleSystemA_EvaluateElement, "Evaluate").pops(8);
    euler_ = &fake(guest_addr::Matrix_ToEulerXYZ, "ToEuler").pops(4);
  }
  // Returns the slot's address, or 0 when none can be had. The routine does not mark the slot as
  // taken; a caller has to make the element's first float non-zero.
  uint32_t find() {
    EXPECT_EQ(call_this(ParticleSystemA_FindFreeElement, kSystem, kNode), 4);
    return c.g_eax;
  }
  uint32_t emit(uint32_t origin = kOrigin, uint32_t matrix = kIdentity) {
    EXPECT_EQ(call_this(ParticleSystemA_EmitElement, kSystem, kNode, origin, matrix), 12);
    return c.g_eax;
  }
  void spawn() { EXPECT_EQ(call_this(ParticleSystemA_Spawn, kSystem, kContext, kDef, kNode), 12); }
  // A self-relative frame table at def + field holding `frames`.
  void frame_table(uint32_t field, std::initializer_list<uint32_t> frames) {
    // The field stores the distance from its own address to the table, which is 0x400 for
    // whichever field is passed. A stored 0 means that there is no table.
    uint32_t table = kDef + 0x400 + field;
    put_words(table, frames);
    st32(kDef + field, table - (kDef + field));
  }
  float f(uint32_t a) const { return ldf32(a); }
  FakeGuestFunction* evaluate_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSpawnATest, SlotsAreHandedOutInOrderThenSearched) {
  st32(kNode + EffectInstance::kCapacity, 2);
  EXPECT_EQ(find(), element_at(0));
  // Stands in for emission: a non-zero first float is what makes the slot count as live in the
  // later search.
  stf32(element_at(0), 0.5f);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 1u);
  EXPECT_EQ(ld8(kNode + EffectInstance::kWrapped), 0u);
  EXPECT_EQ(find(), element_at(1));
  stf32(element_at(1), 0.5f);
  // Handing out the last slot sets this byte, and from then on the routine searches for a free
  // element instead of taking the next unused one.
  EXPECT_EQ(ld8(kNode + EffectInstance::kWrapped), 1u);
  EXPECT_EQ(find(), 0u) << "all live";
  stf32(element_at(1), 0.0f);
  EXPECT_EQ(find(), element_at(1));
  // Element 1 is still free here, since find() writes nothing into it, so the 0 that follows comes
  // from the flag alone.
  st8(kNode + ParticleNodeFlags::kModeByte, ParticleNodeFlags::kOneShot);
  EXPECT_EQ(find(), 0u) << "a one-shot node reuses no slot";
}

TEST_F(ParticleSpawnATest, TheNextUnusedSlotMustBeFree) {
  // The wrapped byte is still 0, so the routine looks only at slot 1. Slot 0 is free but is not
  // considered, and the failed attempt must leave the index where it was.
  st32(kNode + EffectInstance::kNextUnused, 1);
  stf32(element_at(1), 0.5f);
  EXPECT_EQ(find(), 0u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 1u);
}

// ---------------------------------------------------------------------------------------------
// Emission
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSpawnATest, EmitPlacesAndLaunchesANewElement) {
  put_floats(kDef + EffectDef::kBoxCentre, {1, 2, 3});
  put_floats(kNode + ParticleSpawn::kBoxHalf, {0, 0, 0});
  put_floats(kNode + EffectInstance::kScale, {2, 1, 1, 1});
  put_floats(kOrigin, {10, 20, 30, 1});
  stf32(kNode + EffectInstance::kSpeedBase, 2.0f);
  stf32(kNode + EffectInstance::kSpeedBonus, 0.5f);
  stf32(kNode + EffectInstance::kRate, 2.0f);
  stf32(kDef + EffectDef::kLifeBase, 4.0f);
  put_floats(kNode + EffectInstance::kVecABase, {7, 8, 9});
  uint32_t e = element_at(0);
  // The pattern makes a field that emission forgets to write show up as a wrong value; the first
  // float then has to go back to zero or the slot would count as live.
  guest_fill(e, 0x55, ParticleElementA::kSize);
  stf32(e, 0.0f);
  ASSERT_EQ(emit(), e);
  // The centre (1, 2, 3) times the axis factors (2, 1, 1) is (2, 2, 3), and the origin (10, 20,
  // 30) is added to that. With zero half sizes the box draws contribute nothing.
  EXPECT_EQ(floats_at(e + ParticleElementA::kPosition, 4), (std::vector<float>{12, 22, 33, 1}));
  // Both angles are 0, so the direction is (0, 1, 0); the speed is 2 + 0.5 = 2.5 and the rate of 2
  // makes it 5.
  EXPECT_EQ(floats_at(e + ParticleElementA::kVelocity, 4), (std::vector<float>{0, 5, 0, 0}));
  // The rate over the lifetime: 1 / 4 x 2 = 0.5.
  EXPECT_EQ(f(e + ParticleElementA::kLifeRate), 0.5f);
  EXPECT_EQ(f(e + ParticleElementA::kAge), 0.0f);
  EXPECT_EQ(ld32(e + ParticleElementA::kKeyIndex), 0u);
  EXPECT_EQ(floats_at(e + ParticleElementA::kKeyed, 4), (std::vector<float>{7, 8, 9, 0}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kKeyedRate, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kColourRate, 4), (std::vector<float>{0, 0, 0, 0}));
  ASSERT_EQ(evaluate_->count(), 1u);
  EXPECT_EQ(evaluate_->call(0).ecx, kSystem);
  EXPECT_EQ(evaluate_->call(0).args[0], e);
  EXPECT_EQ(evaluate_->call(0).args[1], kNode);
}

TEST_F(ParticleSpawnATest, NoFreeSlotEmitsNothing) {
  st32(kNode + EffectInstance::kCapacity, 0);
  st32(guest_data::RandomSeed, 5);
  EXPECT_EQ(emit(), 0u);
  // An unchanged seed shows that the slot is looked for before anything is drawn, so a full node
  // does not shift the random sequence for later effects.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 5u);
  EXPECT_EQ(evaluate_->count(), 0u);
}

// Draws in order: the box (3), azimuth, polar, speed (only with a spread), life (1), keyed (3,
// or 1 with the one-spread flag); each spread multiplies its own draw.
TEST_F(ParticleSpawnATest, DrawsFollowTheirOrderAndZeroSpreadsDrawNothing) {
  struct Case {
    bool spreads;
    uint8_t mode;
    int draws;
  };
  // Base count: 3 for the box, 1 for life and 3 keyed make 7. Non-zero azimuth, polar and speed
  // spreads add 3, and the one-spread flag cuts the keyed draws from 3 to 1, giving 10, 5 and 8.
  const Case cases[] = {{false, 0, 7}, {true, 0, 10}, {false, ParticleSpawn::kOneSpread, 5}, {true, ParticleSpawn::kOneSpread, 8}};
  for (const Case& k : cases) {
    st32(kNode + EffectInstance::kNextUnused, 0);
    stf32(element_at(0), 0.0f);
    st8(kNode + ParticleNodeFlags::kModeByte, k.mode);
    put_floats(kNode + ParticleSpawn::kBoxHalf, {1, 2, 4});
    float spread = k.spreads ? 0.5f : 0.0f;
    stf32(kNode + EffectInstance::kAzimuthSpread, spread);
    stf32(kNode + EffectInstance::kPolarSpread, spread);
    stf32(kNode + EffectInstance::kSpeedSpread, spread);
    stf32(kNode + EffectInstance::kSpeedBase, 1.0f);
    stf32(kDef + EffectDef::kLifeSpread, 1.0f);
    put_floats(kNode + EffectInstance::kVecASpread, {1, 2, 3});
    put_floats(kOrigin, {0, 0, 0, 0});
    uint32_t s = 12345;
    st32(guest_data::RandomSeed, s);
    std::vector<float> r;
    for (int i = 0; i < k.draws; ++i) r.push_back(signed_of(s = next_seed(s)));
    uint32_t e = emit();
    ASSERT_NE(e, 0u);
    // The final seed matches only if exactly this many draws were made, so an extra or missing
    // draw is caught even when its value is not used.
    EXPECT_EQ(ld32(guest_data::RandomSeed), s) << k.draws;
    EXPECT_EQ(floats_at(e + ParticleElementA::kPosition, 3), (std::vector<float>{r[0] * 1, r[1] * 2, r[2] * 4}));
    // Index of the life draw: it follows the three box draws, and also the azimuth, polar and
    // speed draws when those have spreads.
    size_t life = k.spreads ? 6 : 3;
    float t = 2.0f + 1.0f * r[life];
    if (!(t > 0.0f)) t = 2.0f;
    EXPECT_EQ(f(e + ParticleElementA::kLifeRate), (1.0f / t) * 1.0f) << k.draws;
    float kr = r.back();
    // kr is the last draw in both modes. Without the flag three draws are consumed and the
    // expected values scale that last one by the spreads 1, 2 and 3; with the flag its single draw
    // is scaled by the first spread throughout.
    std::vector<float> keyed = k.mode != 0 ? std::vector<float>{kr * 1, kr * 1, kr * 1} : std::vector<float>{kr * 1, kr * 2, kr * 3};
    EXPECT_EQ(floats_at(e + ParticleElementA::kKeyed, 3), keyed) << k.draws;
  }
}

TEST_F(ParticleSpawnATest, ADrawnLifetimeOfZeroOrLessFallsBackToTheBase) {
  stf32(kDef + EffectDef::kLifeBase, 0.5f);
  stf32(kDef + EffectDef::kLifeSpread, 100.0f);  // any draw below -0.005 makes it negative
  uint32_t s = 1;
  // Life is the fourth draw because the box draws three times even with zero half sizes, while
  // zero angle and speed spreads draw nothing. The limit of -0.01 gives at most 0.5 - 1 = -0.5,
  // clear of rounding near zero.
  for (;;) {  // a seed whose fourth draw is negative
    uint32_t t = s;
    for (int i = 0; i < 4; ++i) t = next_seed(t);
    if (signed_of(t) < -0.01f) break;
    ++s;
  }
  st32(guest_data::RandomSeed, s);
  uint32_t e = emit();
  // The base lifetime of 0.5 is used instead: 1 / 0.5 x rate 1 = 2.
  EXPECT_EQ(f(e + ParticleElementA::kLifeRate), 2.0f);
}

TEST_F(ParticleSpawnATest, DirectionFromAzimuthAndPolarAngle) {
  stf32(kNode + EffectInstance::kSpeedBase, 1.0f);
  stf32(kNode + EffectInstance::kAzimuthBase, 0.5f);
  stf32(kNode + EffectInstance::kPolarBase, 1.25f);
  uint32_t e = emit();
  // The polar angle is measured from the +y axis and the azimuth turns around it, so a polar angle
  // of 0 points straight along y whatever the azimuth.
  double sb = std::sin(1.25), cb = std::cos(1.25), sa = std::sin(0.5), ca = std::cos(0.5);
  std::vector<float> v = floats_at(e + ParticleElementA::kVelocity, 4);
  EXPECT_FLOAT_EQ(v[0], static_cast<float>(sb * ca));
  EXPECT_FLOAT_EQ(v[1], static_cast<float>(cb));
  EXPECT_FLOAT_EQ(v[2], static_cast<float>(sb * sa));
  EXPECT_EQ(v[3], 0.0f);
}

TEST_F(ParticleSpawnATest, DirectionProductsRoundOnceFromTheUnroundedSines) {
  // sin b cos a and sin b sin a from the unrounded sines and cosines, each rounded once when
  // stored: at 24 bits sin b sin a lies just above a midpoint that its 53-bit rounding reaches,
  // so rounding twice gives the even neighbour below; a sine of b stored first loses the last
  // bit of x. Expected bits from exact fractions, sines and cosines of the C library (angles
  // below pi/4), the product rounded to 53 bits and stored, or rounded to 24 bits; speed 1 and
  // the identity leave the direction as the velocity.
  stf32(kNode + EffectInstance::kSpeedBase, 1.0f);
  stf32(kNode + EffectInstance::kAzimuthBase, 0x1.20866ap-1f);
  stf32(kNode + EffectInstance::kPolarBase, 0x1.333346p-1f);
  struct Case {
    uint16_t cw;
    uint32_t z;
  };
  // The control word's precision bits choose the rounding of the product: they are clear in
  // 0x007F, which means 24 bits, and z then ends in 51 rather than 50. The x and y bits must be
  // the same under both words.
  for (const Case& k : {Case{0x037F, 0x3E9A6D50}, Case{0x007F, 0x3E9A6D51}}) {
    c.g_fpu_cw = k.cw;
    uint32_t e = emit();
    EXPECT_EQ(words_at(e + ParticleElementA::kVelocity, 4), (std::vector<uint32_t>{0x3EF4656A, 0x3F53492D, k.z, 0}))
        << std::hex << k.cw;
  }
}

// EmitElement adds the inherited velocity before and after the matrix when the byte is set and
// never otherwise; EmitElementAt before the matrix when set, after it when not.
TEST_F(ParticleSpawnATest, InheritedVelocity) {
  put_floats(kNode + EffectInstance::kVelocity, {1, 0, 0, 0});
  stf32(kNode + EffectInstance::kRate, 2.0f);
  put_floats(kOrigin + 16, {0, 1, 0, 0});  // direction for EmitElementAt
  struct Case {
    bool at;
    uint8_t inherit;
    float vx;
  };
  // The speed is 0, so x comes from the inherited velocity alone: one addition is 1 x 2 = 2 and
  // two are 4. Under the identity matrix the result shows how often it was added, not on which
  // side of the turn.
  const Case cases[] = {{false, 0, 0}, {false, 1, 4}, {true, 0, 2}, {true, 1, 2}};
  for (const Case& k : cases) {
    st32(kNode + EffectInstance::kNextUnused, 0);
    stf32(element_at(0), 0.0f);
    st8(kNode + EffectInstance::kVelocityMode, k.inherit);
    uint32_t e;
    if (k.at) {
      fake(guest_addr::PackageRef_Get156, "Get156").returns(0);
      EXPECT_EQ(call_this(ParticleSystemA_EmitElementAt, kSystem, kNode, kOrigin, kOrigin + 16, kIdentity), 16);
      e = c.g_eax;
    } else {
      e = emit();
    }
    ASSERT_NE(e, 0u);
    EXPECT_EQ(f(e + ParticleElementA::kVelocity), k.vx) << k.at << int{k.inherit};
  }
}

TEST_F(ParticleSpawnATest, EmitAtUsesTheNodesBoxAndTheGivenPositionAndDirection) {
  put_floats(kNode + EffectInstance::kVectors, {1, 2, 3, 0.5f});
  put_floats(kOrigin, {10, 20, 30, 1});
  put_floats(kOrigin + 16, {0, 0, 1, 0});
  stf32(kNode + EffectInstance::kSpeedBase, 3.0f);
  st32(guest_data::RandomSeed, 0);
  // Draws: box 3, life 1, keyed 3, speed 1 (always, even with spread 0).
  fake(guest_addr::PackageRef_Get156, "Get156").returns(0);
  EXPECT_EQ(call_this(ParticleSystemA_EmitElementAt, kSystem, kNode, kOrigin, kOrigin + 16, kIdentity), 16);
  uint32_t e = c.g_eax;
  // Here the box centre comes from the node's vector, and its w takes part too: 1 + 0.5 = 1.5.
  EXPECT_EQ(floats_at(e + ParticleElementA::kPosition, 4), (std::vector<float>{11, 22, 33, 1.5f}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kVelocity, 4), (std::vector<float>{0, 0, 3, 0}));
  uint32_t s = 0;
  // Eight steps, one per draw listed above; the speed draw is consumed although its spread is 0,
  // unlike in EmitElement.
  for (int i = 0; i < 8; ++i) s = next_seed(s);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s);
}

// ---------------------------------------------------------------------------------------------
// Sprite frames
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSpawnATest, SpriteFrameSequencesByMode) {
  struct Case {
    uint32_t mode;
    std::vector<uint32_t> frames;
  };
  // Mode 0 starts over after the last frame. Mode 1 runs back and forth without repeating either
  // end, so four frames make a cycle of six: 10, 11, 12, 13, 12, 11.
  const Case cases[] = {{0, {10, 11, 12, 13, 10, 11}}, {1, {10, 11, 12, 13, 12, 11, 10, 11}}};
  st32(kNode + EffectInstance::kCapacity, 16);
  st32(kDef + EffectDef::kFrameCount, 4);
  frame_table(EffectDef::kFrameTable, {10, 11, 12, 13});
  for (const Case& k : cases) {
    st32(kNode + EffectInstance::kNextUnused, 0);
    st8(kNode + EffectInstance::kWrapped, 0);
    // The elements emitted for the previous mode would still count as live, and emission would
    // refuse their slots.
    guest_fill(kElements, 0, 16 * ParticleElementA::kSize);
    put_words(kNode + EffectInstance::kFrameIndex, {0, 0});
    st32(kNode + EffectInstance::kFrameMode, k.mode);
    std::vector<uint32_t> got;
    for (size_t i = 0; i < k.frames.size(); ++i) got.push_back(ld32(emit() + ParticleElementA::kFrame));
    EXPECT_EQ(got, k.frames) << k.mode;
  }
}

TEST_F(ParticleSpawnATest, SpriteFrameRandomAlternativeAndSingle) {
  frame_table(EffectDef::kFrameTable, {10, 11, 12, 13});
  // Random: index = trunc(scale x (count x (seed >> 1))).
  st32(kDef + EffectDef::kFrameCount, 4);
  st32(kNode + EffectInstance::kFrameMode, 2);
  st32(guest_data::RandomSeed, 0);
  uint32_t e = emit();
  uint32_t s = 0;
  // Seven draws go to box, life and keyed values, and the eighth picks the frame. It lands in the
  // range from 0 to the count: with seed >> 1 at three quarters of 2^31, 4 x 0.75 = 3 picks entry
  // 13.
  for (int i = 0; i < 8; ++i) s = next_seed(s);
  float v = (1.0f / 2147483648.0f) * (4.0f * static_cast<float>(static_cast<int32_t>(s >> 1)));
  EXPECT_EQ(ld32(e + ParticleElementA::kFrame), 10u + static_cast<uint32_t>(v));
  EXPECT_EQ(ld32(kNode + EffectInstance::kFrameStep), 0u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), s);
  // One frame: the table's first entry; no table: frame 0.
  st32(kDef + EffectDef::kFrameCount, 1);
  EXPECT_EQ(ld32(emit() + ParticleElementA::kFrame), 10u);
  st32(kDef + EffectDef::kFrameTable, 0);
  EXPECT_EQ(ld32(emit() + ParticleElementA::kFrame), 0u);
  // The alternative table wins whatever the count.
  st32(kDef + EffectDef::kFrameCount, 4);
  st32(kDef + EffectDef::kAsset, 1);
  // The main table's offset is still 0 from the step before, so 77 can only be the first entry of
  // this table; the random mode and the count of 4 do not pick another one.
  frame_table(EffectDef::kAssetId, {77, 78});
  EXPECT_EQ(ld32(emit() + ParticleElementA::kFrame), 77u);
}

// ---------------------------------------------------------------------------------------------
// Spawning
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleSpawnATest, TheAccumulatorCarriesFractionsUntilAFrameSpawns) {
  stf32(kNode + EffectInstance::kIntensity, 0.4f);
  stf32(kNode + EffectInstance::kStep, 1.0f);
  std::vector<uint32_t> handed;
  for (int frame = 0; frame < 4; ++frame) {
    spawn();
    handed.push_back(ld32(kNode + EffectInstance::kNextUnused));
  }
  // The accumulator goes 0.4, 0.8, 1.2: the third frame spawns one element and clears it. The
  // left-over 0.2 is dropped, so the fourth frame ends at 0.4 and not at 0.6.
  EXPECT_EQ(handed, (std::vector<uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.4f) << "reset at the third frame, then one more";
  // The frames that spawn nothing return before the matrix is turned into angles, hence one call
  // in four frames.
  ASSERT_EQ(euler_->count(), 1u);
  EXPECT_EQ(euler_->call(0).args[0], kNode + EffectInstance::kAngles);
}

TEST_F(ParticleSpawnATest, NoFreeSlotsNoSpawnAndTheAccumulatorStays) {
  st32(kNode + EffectInstance::kLive, 8);
  stf32(kNode + EffectInstance::kIntensity, 2.0f);
  stf32(kNode + EffectInstance::kStep, 1.0f);
  spawn();
  // With 8 live out of 8 the routine returns before it adds the frame's 2.0, so no backlog builds
  // up while the node is full.
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ParticleSpawnATest, PlainPathEmitsNAtTheOriginUnderTheSpawnMatrix) {
  stf32(kNode + EffectInstance::kIntensity, 3.0f);
  stf32(kNode + EffectInstance::kStep, 1.0f);
  put_floats(kNode + EffectInstance::kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
  put_floats(kNode + EffectInstance::kPosition, {1, 2, 3, 0});
  spawn();
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 3u);
  // Box centre 0, w 0: the matrix's translation does not move the point; the origin does.
  EXPECT_EQ(floats_at(element_at(2) + ParticleElementA::kPosition, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
}

// Sets the node to exactly the time at which callback spawning begins, 0.25 x 4 = 1, so the tests
// spawn unless they lower the time.
class CallbackSpawnTest : public ParticleSpawnATest {
 protected:
  void SetUp() override {
    ParticleSpawnATest::SetUp();
    st32(kNode + EffectInstance::kSpawnCallback, kCallback);
    stf32(kNode + EffectInstance::kTimeRate, 0.25f);
    stf32(kNode + EffectInstance::kTime, 1.0f);
    stf32(kNode + EffectInstance::kStep, 1.0f);
    st32(kNode + EffectInstance::kCapacity, 32);
    // The callback writes point i = (100 + i, 0, 0, 1).
    callback_ = &fake(kCallback, "Callback").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < k.args[2]; ++i) {
        stf32(k.args[1] + 16 * i, 100.0f + static_cast<float>(i));
        stf32(k.args[1] + 16 * i + 4, 0.0f);
        stf32(k.args[1] + 16 * i + 8, 0.0f);
        stf32(k.args[1] + 16 * i + 12, 1.0f);
      }
    });
  }
  FakeGuestFunction* callback_ = nullptr;
};

TEST_F(CallbackSpawnTest, EarlyFramesOnlyPrimeTheCallback) {
  stf32(kNode + EffectInstance::kTime, 0.875f);  // below 0.25 x 4
  stf32(kNode + EffectInstance::kIntensity, 3.0f);
  spawn();
  ASSERT_EQ(callback_->count(), 1u);
  EXPECT_EQ(callback_->call(0).args[0], kContext);
  EXPECT_EQ(callback_->call(0).args[2], 8u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 0u);
  // The frame's 3 x 1 elements are given up, not saved for the first frame that does spawn.
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(CallbackSpawnTest, ABatchOfEPointsServesTheElementsInStridesOfSeven) {
  stf32(kNode + EffectInstance::kIntensity, 5.0f);
  st32(kNode + EffectInstance::kLive, 32 - 6);  // free 6 -> E = min(6, 64, 5) = 5
  spawn();
  ASSERT_EQ(callback_->count(), 1u);
  EXPECT_EQ(callback_->call(0).args[2], 5u);
  // The node's own position is set to the first point of the batch.
  EXPECT_EQ(floats_at(kNode + EffectInstance::kPosition, 4), (std::vector<float>{100, 0, 0, 1}));
  std::vector<float> xs;
  for (uint32_t i = 0; i < 5; ++i) xs.push_back(f(element_at(i) + ParticleElementA::kPosition));
  // As 7 and 5 share no factor, the stride reaches every point once before it would repeat one.
  EXPECT_EQ(xs, (std::vector<float>{100, 102, 104, 101, 103})) << "j = 0, 7, 14, 21, 28 mod 5";
}

// Builds the chain a geometry spawn follows: node to owner, owner to table, table entry to object,
// and the object's virtual call that prepares the shared sampler before points are requested.
class GeometrySpawnTest : public ParticleSpawnATest {
 protected:
  void SetUp() override {
    ParticleSpawnATest::SetUp();
    st32(kNode + EffectInstance::kRefPackage, kOwner);
    st32(kOwner + ParticleSpawn::kOwnerTable, kTable);
    st32(kNode + EffectInstance::kRefId, 0x99);
    stf32(kNode + EffectInstance::kStep, 1.0f);
    st32(kNode + EffectInstance::kCapacity, 32);
    put_floats(kNode + EffectInstance::kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    find_ = &fake(guest_addr::DataTable20_FindEntryB, "FindEntryB").pops(4).returns(kObject);
    put_vtable(kObjectVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kPrepare});
    put_object(kObject, kObjectVtable);
    prepare_ = &fake(kPrepare, "Prepare").pops(8);
    // Batch b's vector i = (1000 b + i, 0, 0, 0).
    sample_ = &fake(guest_addr::EmitList_GeneratePoints, "GeneratePoints").pops(12).does([this](GuestContext&, const FakeCall& k) {
      ++batches_;
      for (uint32_t i = 0; i < 64; ++i) {
        put_floats(k.args[0] + 16 * i, {1000.0f * static_cast<float>(batches_) + static_cast<float>(i), 0, 0, 0});
      }
    });
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* prepare_ = nullptr;
  FakeGuestFunction* sample_ = nullptr;
  int batches_ = 0;
};

TEST_F(GeometrySpawnTest, TheOwnersObjectPreparesTheSamplerAndTheBatchesFeedTheElements) {
  stf32(kNode + EffectInstance::kIntensity, 5.0f);
  st32(kNode + EffectInstance::kNearCount, 3);  // room 3: batches of 3
  st16(kDef + EffectDef::kPairs, 1);
  // A stale value in the shared sampler, so the check for 0 below proves that the spawn resets it.
  stf32(guest_data::SpawnSampler + SpawnSampler::kParam, 9.0f);
  spawn();
  EXPECT_EQ(find_->call(0).ecx, kTable);
  EXPECT_EQ(find_->call(0).args[0], 0x99u);
  EXPECT_EQ(euler_->call(0).args[0], kNode + EffectInstance::kPosition) << "the angles land on the origin";
  EXPECT_EQ(f(guest_data::SpawnSampler + SpawnSampler::kParam), 0.0f);
  EXPECT_EQ(floats_at(guest_data::SpawnSampler + SpawnSampler::kMatrix, 4), (std::vector<float>{1, 0, 0, 0}));
  ASSERT_EQ(prepare_->count(), 1u);
  EXPECT_EQ(prepare_->call(0).ecx, kObject);
  EXPECT_EQ(prepare_->call(0).args[0], guest_data::SpawnSampler);
  EXPECT_EQ(prepare_->call(0).args[1], 0u);
  // Five elements from batches of three need a second request once the first batch is used up.
  ASSERT_EQ(sample_->count(), 2u);
  EXPECT_EQ(sample_->call(0).ecx, guest_data::SpawnSampler);
  EXPECT_EQ(sample_->call(0).args[1], 3u);
  EXPECT_EQ(sample_->call(0).args[2], 3u) << "flags: sampling word 0, pairs word set";
  std::vector<float> xs;
  for (uint32_t i = 0; i < 5; ++i) xs.push_back(f(element_at(i) + ParticleElementA::kPosition));
  // j: 0, 7 mod 3 = 1, 8 mod 2 = 0, 7 mod 1 = 0; new batch (j 0 mod 3): 0, 1.
  EXPECT_EQ(xs, (std::vector<float>{1000, 1001, 1000, 2000, 2001}));
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(GeometrySpawnTest, PairModeTakesPositionAndDirectionAndStridesByFourteen) {
  st8(kNode + EffectInstance::kPairs, 1);
  st32(kNode + EffectInstance::kNearCount, 32);
  fake(guest_addr::PackageRef_Get156, "Get156").returns(0);
  EXPECT_EQ(call_this(ParticleSystemA_SpawnFromGeometry, kSystem, kNode, kIdentity, 3u, 1u), 16);
  ASSERT_EQ(sample_->count(), 1u);
  EXPECT_EQ(sample_->call(0).args[1], 3u);
  std::vector<float> xs;
  for (uint32_t i = 0; i < 3; ++i) xs.push_back(f(element_at(i) + ParticleElementA::kPosition));
  // j: 0; (0 + 14) mod 6 = 2; (2 + 14) mod 4 = 0.
  EXPECT_EQ(xs, (std::vector<float>{1000, 1002, 1000}));
}

TEST_F(GeometrySpawnTest, AKeyTheTableDoesNotHoldSpawnsNothingAndResetsTheAccumulator) {
  find_->returns(0);
  stf32(kNode + EffectInstance::kIntensity, 2.5f);
  spawn();
  EXPECT_EQ(prepare_->count(), 0u);
  EXPECT_EQ(sample_->count(), 0u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 0u);
  // The 2.5 accumulated elements are lost as if they had been spawned, so a failed lookup does not
  // cause a burst later.
  EXPECT_EQ(f(kNode + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(GeometrySpawnTest, NoRoomForABatchEndsTheSpawn) {
  st32(kNode + EffectInstance::kNearCount, 4);
  // Live elements equal to kNearCount leave a room of 0 even though unused slots remain, and the
  // routine returns before it asks the sampler for an empty batch.
  st32(kNode + EffectInstance::kLive, 4);
  EXPECT_EQ(call_this(ParticleSystemA_SpawnFromGeometry, kSystem, kNode, kIdentity, 3u, 1u), 16);
  EXPECT_EQ(sample_->count(), 0u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kNextUnused), 0u);
}

}  // namespace particle_spawn_a_test
