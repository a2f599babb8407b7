/*
 * Runs family A's per-frame update and its element steps on hand-planted nodes, definitions and
 * elements. The fixture fakes the distance LOD and the spawning, so a case can see whether and
 * with what they were called, while the clock, keys and steps run for real. Cases go from a single
 * element step through the loop over all slots to the whole update, whose answer says whether the
 * node goes on. Node and element memory carries over between calls within a case, so loops replant
 * what they depend on.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/particle_system.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace particle_update_a_test {

constexpr uint32_t kSystem = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kDef = 0x502000;
constexpr uint32_t kElements = 0x503000;
// Nothing is stored at this address; the cases only need a non-zero spawn context whose value they
// can recognise in the spawn call.
constexpr uint32_t kContext = 0x504000;

// Elements lie back to back, so a write past the end of one slot would show up in the next.
uint32_t element_at(uint32_t i) { return kElements + ParticleElementA::kSize * i; }

class ParticleUpdateATest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatHundred, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    // The fourth word is the element array pointer, so the loop works directly on the memory at
    // kElements.
    put_words(kSystem, {guest_data::EffectKindHandler1_vtable, 0, 0, kElements});
    // A list holding just the end key lets live elements pass through the key walk unchanged
    // unless a case plants keys of its own.
    put_words(kDef + EffectDef::kKeys, {EffectKey::kEnd});
    st8(kNode + EffectInstance::kEnabled, 1);
    stf32(kNode + EffectInstance::kStep, 1.0f);
    // With a step of 1.0 the node clock advances by 0.25 per update.
    stf32(kNode + EffectInstance::kTimeRate, 0.25f);
    put_floats(kNode + EffectInstance::kScale, {1, 1, 1, 1});
    lod_ = &fake(guest_addr::EffectInstance_ApplyDistanceLod, "ApplyDistanceLod");
    // The real function takes three arguments and pops them itself; the fake must pop the same 12
    // bytes or the stack would be off after the call.
    spawn_ = &fake(guest_addr::ParticleSystemA_Spawn, "Spawn").pops(12);
  }
  // A live element: life rate, age, colour.
  void live(uint32_t i, float life_rate, float age = 0.0f) {
    // A non-zero life rate is what marks a slot as live; 0 means free. The other fields, the key
    // index among them, keep whatever an earlier step left there.
    uint32_t e = element_at(i);
    stf32(e + ParticleElementA::kLifeRate, life_rate);
    stf32(e + ParticleElementA::kAge, age);
  }
  // Returns the count the loop leaves in eax, which covers the elements still alive after their
  // step.
  uint32_t update_elements() {
    EXPECT_EQ(call_this(ParticleSystemA_UpdateElements, kSystem, kNode, kDef), 8);
    return c.g_eax;
  }
  // The answer is 1 while the node goes on and 0 once it has ended.
  uint8_t update(uint32_t context) {
    EXPECT_EQ(call_this(ParticleSystemA_Update, kSystem, kNode, context, kDef), 12);
    return c.al();
  }
  float f(uint32_t a) const { return ldf32(a); }
  FakeGuestFunction* lod_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The element step
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleUpdateATest, StepIntegratesEveryComponentInSinglePrecision) {
  uint32_t e = element_at(0);
  const float speed = 0.5f;
  stf32(kNode + EffectInstance::kStep, speed);
  put_floats(e + ParticleElementA::kPosition, {1, 2, 3, 4});
  put_floats(e + ParticleElementA::kVelocity, {2, 4, 0.1f, -8});
  put_floats(kNode + EffectInstance::kScale, {1, 0.5f, 3, 0.25f});
  put_floats(kNode + EffectInstance::kDamping, {0.5f, 2, 0.3f, 1});
  put_floats(kNode + EffectInstance::kAccel, {1, 0, -1, 0.5f});
  put_floats(e + ParticleElementA::kKeyed, {1, 1, 1, 1});
  put_floats(e + ParticleElementA::kKeyedRate, {2, -2, 0.5f, 0});
  put_floats(e + ParticleElementA::kColour, {10, 20, 30, 40});
  put_floats(e + ParticleElementA::kColourRate, {100, -100, 0, 2});
  live(0, 0.25f, 0.5f);
  EXPECT_EQ(call_this(ParticleSystemA_StepElement, kSystem, e, kNode), 8);
  // Position moves by step * velocity * scale using the velocity from before this step: 1 + 0.5 *
  // 2 * 1 = 2. The brackets in the third component keep the order of multiplication, which decides
  // the float rounding.
  EXPECT_EQ(floats_at(e + ParticleElementA::kPosition, 4),
            (std::vector<float>{2, 3, 3 + (0.5f * 0.1f) * 3, 3}));
  // Velocity becomes velocity * damping + acceleration with no step factor here: 2 * 0.5 + 1 = 2
  // and -8 * 1 + 0.5 = -7.5.
  EXPECT_EQ(floats_at(e + ParticleElementA::kVelocity, 4), (std::vector<float>{2, 8, 0.1f * 0.3f - 1, -7.5f}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kKeyed, 4), (std::vector<float>{2, 0, 1.25f, 1}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kColour, 4), (std::vector<float>{60, -30, 30, 41}));
  // Clamping happens in the packing alone: component 1 is stored as -30 but packed as 0.
  EXPECT_EQ(ld32(e + ParticleElementA::kPacked), (41u << 24) | (30u << 16) | (0u << 8) | 60u);
  // The life rate is scaled by the step: 0.5 + 0.25 * 0.5 = 0.625.
  EXPECT_EQ(f(e + ParticleElementA::kAge), 0.625f);
  EXPECT_EQ(f(e + ParticleElementA::kLifeRate), 0.25f);
}

TEST_F(ParticleUpdateATest, AnAgeReachingTheEndKillsTheElement) {
  struct Case {
    float age;
    float rate;
    bool dies;
  };
  // Reaching the end exactly is enough: 0.5 + 0.5 = 1.0 dies, while 0.5 + 0.25 = 0.75 lives on.
  // Death clears the life rate and sets the key index to all ones, yet the new age is still
  // stored.
  const Case cases[] = {{0.5f, 0.5f, true}, {0.5f, 0.25f, false}, {0.75f, 0.5f, true}};
  for (const Case& k : cases) {
    uint32_t e = element_at(0);
    live(0, k.rate, k.age);
    st32(e + ParticleElementA::kKeyIndex, 3);
    EXPECT_EQ(call_this(ParticleSystemA_StepElement, kSystem, e, kNode), 8);
    EXPECT_EQ(f(e + ParticleElementA::kLifeRate), k.dies ? 0.0f : k.rate) << k.age;
    EXPECT_EQ(ld32(e + ParticleElementA::kKeyIndex), k.dies ? 0xFFFFFFFFu : 3u) << k.age;
    EXPECT_EQ(f(e + ParticleElementA::kAge), k.age + k.rate) << k.age;
  }
}

TEST_F(ParticleUpdateATest, TintedStepPacksTheTintedColourAndKeepsTheElementsOwn) {
  uint32_t e = element_at(0);
  live(0, 0.0f);
  put_floats(e + ParticleElementA::kColour, {100, 200, 50, 255});
  put_floats(kNode + EffectInstance::kTint, {0.5f, 2, 1, 0.25f});
  EXPECT_EQ(call_this(ParticleSystemA_StepElementAlt, kSystem, e, kNode), 8);
  // 200 * 2 = 400 is kept unclamped in the node's block and becomes 255 only when packed; 255 *
  // 0.25 = 63.75 packs as 63.
  EXPECT_EQ(floats_at(kNode + EffectInstance::kTinted, 4), (std::vector<float>{50, 400, 50, 63.75f}));
  EXPECT_EQ(floats_at(e + ParticleElementA::kColour, 4), (std::vector<float>{100, 200, 50, 255}));
  EXPECT_EQ(ld32(e + ParticleElementA::kPacked), (63u << 24) | (50u << 16) | (255u << 8) | 50u);
}

// ---------------------------------------------------------------------------------------------
// The element loop
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleUpdateATest, ClockWrapsOnlyPastTheEndAndNotForOneShotNodes) {
  struct Case {
    float clock;
    uint8_t mode;
    float after;
  };
  // 0.75 + 0.25 = 1.0 is not past the end and stays. 0.875 + 0.25 = 1.125 restarts at 0.0,
  // dropping the excess 0.125, but with mode byte 1 the clock simply runs on.
  const Case cases[] = {{0.5f, 0, 0.75f}, {0.75f, 0, 1.0f}, {0.875f, 0, 0.0f}, {0.875f, 1, 1.125f}};
  for (const Case& k : cases) {
    stf32(kNode + EffectInstance::kTime, k.clock);
    st8(kNode + ParticleNodeFlags::kModeByte, k.mode);
    update_elements();
    EXPECT_EQ(f(kNode + EffectInstance::kTime), k.after) << k.clock << " " << int{k.mode};
  }
}

TEST_F(ParticleUpdateATest, PhaseMovesByTheStepInItsDirectionAndTheVelocityFactorFollowsTheSpeed) {
  stf32(kNode + EffectInstance::kStep, 2.0f);
  put_floats(kDef + EffectDef::kDamping, {0.5f, 0.25f, 3});
  // The phase moves by 0.5, the step of 2.0 times the time rate of 0.25. Direction 0 counts as
  // backwards, and the result of -0.25 is not brought back into range here.
  for (int32_t dir : {1, 0, -1}) {
    stf32(kNode + EffectInstance::kPhase, 0.25f);
    st32(kNode + EffectInstance::kPhaseDir, static_cast<uint32_t>(dir));
    put_floats(kNode + EffectInstance::kDamping, {9, 9, 9, 9});
    update_elements();
    EXPECT_EQ(f(kNode + EffectInstance::kPhase), dir > 0 ? 0.75f : -0.25f) << dir;
    // Each factor is the definition's value times the step, such as 0.25 * 2 = 0.5, and the fourth
    // component is set to 0.
    EXPECT_EQ(floats_at(kNode + EffectInstance::kDamping, 4), (std::vector<float>{1, 0.5f, 6, 0}));
  }
}

TEST_F(ParticleUpdateATest, CapacityZeroCountsNothingAndTouchesNoElement) {
  st32(kNode + EffectInstance::kCapacity, 0);
  // Slot 0 is live on purpose: its age staying at 0.0 shows that the capacity, not the life rate,
  // bounds the loop.
  live(0, 0.25f);
  EXPECT_EQ(update_elements(), 0u);
  EXPECT_EQ(f(element_at(0) + ParticleElementA::kAge), 0.0f);
}

TEST_F(ParticleUpdateATest, LiveElementsGetTheirKeysAndStepFreeOnesAreSkipped) {
  st32(kNode + EffectInstance::kCapacity, 4);
  put_words(kDef + EffectDef::kKeys, {0, 0, 0x40A00000u /* 5.0 */, 0, EffectKey::kEnd});
  // Only the entry for type 0 is planted, so the key list above must not use other types that need
  // a body.
  put_words(guest_data::ParticleSystemA_ApplyKeys_JumpTable, {guest_addr::ParticleSystemA_ApplyKeys + 0x20});
  live(0, 0.25f);
  live(2, 0.5f, 0.5f);  // dies in this step
  live(3, 0.125f);
  // Slots 0, 2 and 3 start out live. Slot 2 reaches 0.5 + 0.5 = 1.0 and dies, so it is left out of
  // the count although it was stepped.
  EXPECT_EQ(update_elements(), 2u);
  EXPECT_EQ(f(element_at(0) + ParticleElementA::kAge), 0.25f);
  EXPECT_EQ(f(element_at(0) + ParticleElementA::kKeyed), 5.0f) << "key 0 applied before the step";
  EXPECT_EQ(f(element_at(1) + ParticleElementA::kKeyed), 0.0f) << "free slot skipped";
  EXPECT_EQ(ld32(element_at(1) + ParticleElementA::kKeyIndex), 0u);
  EXPECT_EQ(f(element_at(2) + ParticleElementA::kLifeRate), 0.0f);
  EXPECT_EQ(f(element_at(3) + ParticleElementA::kAge), 0.125f);
}

TEST_F(ParticleUpdateATest, TheTintSwitchChoosesTheTintedStep) {
  st32(kNode + EffectInstance::kCapacity, 1);
  live(0, 0.25f);
  put_floats(element_at(0) + ParticleElementA::kColour, {10, 10, 10, 10});
  put_floats(kNode + EffectInstance::kTint, {2, 2, 2, 2});
  for (uint8_t tinted : {uint8_t{0}, uint8_t{1}}) {
    st8(kNode + EffectInstance::kTintSwitch, tinted);
    // Cleared on each pass, so a 20 found here must come from the tinted step of that same pass.
    put_floats(kNode + EffectInstance::kTinted, {0, 0, 0, 0});
    update_elements();
    EXPECT_EQ(f(kNode + EffectInstance::kTinted), tinted ? 20.0f : 0.0f);
    EXPECT_EQ(ld32(element_at(0) + ParticleElementA::kPacked), tinted ? 0x14141414u : 0x0A0A0A0Au);
  }
}

TEST_F(ParticleUpdateATest, ASystemWithoutElementArrayHasNoSlots) {
  // A zero array pointer outweighs the capacity of 4, so the loop does not form element addresses
  // from 0.
  st32(kSystem + ParticleSystem::kElements, 0);
  st32(kNode + EffectInstance::kCapacity, 4);
  EXPECT_EQ(update_elements(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Update
// ---------------------------------------------------------------------------------------------

TEST_F(ParticleUpdateATest, AnInactiveNodeWithASpawnContextIsLeftAlone) {
  st8(kNode + EffectInstance::kEnabled, 0);
  stf32(kNode + EffectInstance::kTime, 0.5f);
  EXPECT_EQ(update(kContext), 1u);
  // The update returns before the distance LOD, and the unchanged clock below shows that the
  // element loop did not run either.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(f(kNode + EffectInstance::kTime), 0.5f);
}

TEST_F(ParticleUpdateATest, AOneShotNodeEndsWhenItsBudgetIsSpentAndNothingLives) {
  st8(kNode + ParticleNodeFlags::kModeByte, ParticleNodeFlags::kOneShot);
  // The next unused number has reached the limit of 5 and nothing is alive, so the update answers
  // 0 right after the LOD call.
  st32(kNode + EffectInstance::kCountLimit, 5);
  st32(kNode + EffectInstance::kNextUnused, 5);
  st32(kNode + EffectInstance::kLive, 0);
  EXPECT_EQ(update(kContext), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ApplyDistanceLod"}));
  EXPECT_EQ(f(kNode + EffectInstance::kTime), 0.0f) << "no clock step";
  // Budget not spent yet, or an element still alive: the node goes on.
  st32(kNode + EffectInstance::kNextUnused, 4);
  st32(kNode + EffectInstance::kCapacity, 8);
  EXPECT_EQ(update(kContext), 1u);
}

TEST_F(ParticleUpdateATest, WithoutASpawnContextTheElementsDieOutAndNothingSpawns) {
  st32(kNode + EffectInstance::kCapacity, 2);
  // The age goes 0.25, 0.75, 1.25, so the element survives the first update and dies in the
  // second, which then answers 0.
  live(0, 0.5f, 0.25f);
  EXPECT_EQ(update(0), 1u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kLive), 1u);
  EXPECT_EQ(update(0), 0u);
  EXPECT_EQ(ld32(kNode + EffectInstance::kLive), 0u);
  EXPECT_EQ(spawn_->count(), 0u);
}

TEST_F(ParticleUpdateATest, SpawnsWhileAllowedAndSlotsRemain) {
  struct Case {
    uint8_t stopped;
    int32_t capacity;
    size_t spawns;
  };
  // One element is live in each case. Capacity 2 leaves a free slot and spawns, the stop flag
  // prevents that, and capacity 1 is already full.
  const Case cases[] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 0}};
  for (const Case& k : cases) {
    spawn_->clear();
    st8(kNode + EffectInstance::kSpawnStopped, k.stopped);
    st32(kNode + EffectInstance::kCapacity, static_cast<uint32_t>(k.capacity));
    // Planted again with age 0, so the element survives its step and occupies a slot in every
    // case.
    live(0, 0.125f);
    EXPECT_EQ(update(kContext), 1u);
    ASSERT_EQ(spawn_->count(), k.spawns);
    if (k.spawns != 0) {
      const FakeCall& s = spawn_->call(0);
      EXPECT_EQ(s.ecx, kSystem);
      // Spawn takes context, definition, node, whereas the update itself takes node, context,
      // definition.
      EXPECT_EQ((std::vector<uint32_t>{s.args[0], s.args[1], s.args[2]}), (std::vector<uint32_t>{kContext, kDef, kNode}));
    }
  }
  EXPECT_EQ(lod_->call(0).ecx, kNode);
}

}  // namespace particle_update_a_test
