/*
 * Exercises the guest routines of the particle effect by running them over emulated guest memory.
 * A test writes the instance and definition fields it needs, replaces the called routines with
 * fakes at their guest addresses, runs one routine through call_this, then reads back memory,
 * registers and the log of calls. The fixtures build on each other: the base one supplies a heap
 * and an effect object, and two derived ones add what ticking and emission call. Because the fakes
 * stand behind virtual tables, the slot positions and argument sizes written here must agree with
 * what the guest code uses.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "title/engine/vector_maths/effect_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace effect_instance_test {

using namespace effect_test;

// Guest addresses chosen for the tests. The three Fn values are code addresses that go into the
// object's virtual table, so a fake must be registered at one before a test lets the guest call
// through that slot.
constexpr uint32_t kVtable = 0x531000;
constexpr uint32_t kSpawnAtFn = 0x120600;
constexpr uint32_t kSpawnDirFn = 0x120800;
constexpr uint32_t kUpdateFn = 0x120700;
constexpr uint32_t kPackage = 0x532000;
constexpr uint32_t kRoot = 0x532100;

// Base fixture: an effect object with a heap behind it, whose virtual table has only the entries
// that emission and stepping call.
class EffectInstanceTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    install_heap();
    // The position in the list is the slot number: 6 spawns at a point, 7 updates the particles
    // and 8 spawns along a direction, as in kSlotSpawnAt, kSlotUpdate and kSlotSpawnDir.
    put_vtable(kVtable, {0, 0, 0, 0, 0, 0, kSpawnAtFn, kUpdateFn, kSpawnDirFn});
    put_object(kInst, kVtable);
  }
  // A minimal definition: count cap 10, near intensity 1, lifetime base `life`.
  void definition(float life, float near_intensity = 1.0f, int32_t cap = 10) {
    // A lifetime spread of 0 leaves the base value as the whole lifetime, which keeps the expected
    // counts exact. The other definition fields stay as the test left them, so a test may set them
    // before or after this call.
    stf32(kDef + EffectDef::kLifeBase, life);
    stf32(kDef + EffectDef::kLifeSpread, 0.0f);
    stf32(kDef + EffectDef::kNearIntensity, near_intensity);
    st32(kDef + EffectDef::kCountCap, static_cast<uint32_t>(cap));
  }
  // The value of call_this matches four bytes for each stack argument throughout these tests, so 4
  // here stands for the one definition pointer. Success is read separately from the low byte of
  // EAX.
  uint8_t setup() {
    EXPECT_EQ(call_this(EffectInstance_Setup, kInst, kDef), 4);
    return c.al();
  }
};

// ---------------------------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------------------------

TEST_F(EffectInstanceTest, ParticleCountFromLifetimeAndIntensityCappedByTheDefinition) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float t;
    int32_t count;
  };
  // With intensity 1 the count is the truncated lifetime, held to the cap of 10: 6.9 gives 6 and
  // 25.7 gives 25, cut to 10. A result that is not above zero takes the whole cap instead, which
  // is why -3, NaN and 0.5 (truncated to 0) all expect 10.
  const Case cases[] = {{25.7f, 10}, {6.9f, 6}, {-3.0f, 10}, {nan, 10}, {0.5f, 10}, {10.0f, 10}};
  for (const Case& k : cases) {
    definition(k.t);
    // The set-up runs once per case on the same instance, so the recorded flags are emptied to let
    // the check below see this round's allocation alone.
    alloc_flags_.clear();
    ASSERT_EQ(setup(), 1) << k.t;
    // One computed count goes to three fields: the size of the pool, the current limit and the
    // near value that the distance falloff starts from.
    EXPECT_EQ(lds32(kInst + EffectInstance::kCapacity), k.count) << k.t;
    EXPECT_EQ(lds32(kInst + EffectInstance::kCountLimit), k.count) << k.t;
    EXPECT_EQ(lds32(kInst + EffectInstance::kNearCount), k.count) << k.t;
    uint32_t block = ld32(kInst + EffectInstance::kParticles);
    // 156 is EffectParticle::kSize, so a count of 6 needs 936 bytes. The loop below also requires
    // the block to be zeroed.
    EXPECT_EQ(sizes_.at(block), static_cast<uint32_t>(k.count) * 156) << k.t;
    EXPECT_EQ(alloc_flags_, (std::vector<uint32_t>{1})) << "the particle block takes flags 1";
    for (uint32_t i = 0; i < sizes_.at(block); ++i) ASSERT_EQ(ld8(block + i), 0) << i;
  }
}

TEST_F(EffectInstanceTest, SetupCopiesTheEmissionSettings) {
  definition(2.0f, 3.0f);
  // A rate of 4 must reappear as its inverse 0.25, and it also scales the time rate: (1 / 2) x 4 =
  // 2 for the lifetime of 2.
  stf32(kDef + EffectDef::kRate, 4.0f);
  st16(kDef + EffectDef::kFlags, 0x4081);
  // Fifteen floats from +72 cover five packed three-float vectors and end at +132, just before the
  // definition's damping. The instance stores them as 16-byte vectors, so a fourth component of 0
  // is expected in each.
  put_floats(kDef + EffectDef::kBoxCentre, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  // The six words are copied as raw bits to +332 through +352, so integers serve as markers; the
  // first and the last are checked.
  put_words(kDef + EffectDef::kRanges, {21, 22, 23, 24, 25, 26});
  st16(kDef + EffectDef::kPairs, 0x0101);
  st8(kDef + EffectDef::kLocalSpace, 1);
  st8(kDef + EffectDef::kDistanceLod, 1);
  // Three consecutive words: frame mode 2, colour mode 1 and phase mode 2.
  put_words(kDef + EffectDef::kFrameMode, {2, 1, 2});
  // The definition holds prewarm as a float while the instance keeps only a byte: 3.0 becomes 1,
  // and 0.0 becomes 0 further down.
  stf32(kDef + EffectDef::kPrewarm, 3.0f);
  // Leftover nines prove that set-up overwrites the damping, fourth component included, and does
  // not rely on the instance being zero beforehand.
  put_floats(kInst + EffectInstance::kDamping, {9, 9, 9, 9});
  ASSERT_EQ(setup(), 1);
  EXPECT_EQ(ld16(kInst + EffectInstance::kFlags), 0x4081u);
  EXPECT_EQ(f(kInst + EffectInstance::kInvRate), 0.25f);
  EXPECT_EQ(f(kInst + EffectInstance::kRate), 4.0f);
  EXPECT_EQ(floats_at(kInst + 124, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(kInst + 140, 4), (std::vector<float>{4, 5, 6, 0}));
  EXPECT_EQ(floats_at(kInst + 172, 4), (std::vector<float>{7, 8, 9, 0}));
  EXPECT_EQ(floats_at(kInst + 188, 4), (std::vector<float>{10, 11, 12, 0}));
  EXPECT_EQ(floats_at(kInst + 204, 4), (std::vector<float>{13, 14, 15, 0}));
  EXPECT_EQ(floats_at(kInst + EffectInstance::kDamping, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(kInst + EffectInstance::kScale, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ld32(kInst + EffectInstance::kPolarBase), 21u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kSpeedSpread), 26u);
  EXPECT_EQ(f(kInst + EffectInstance::kTime), 2.0f);
  EXPECT_EQ(f(kInst + EffectInstance::kTimeRate), (1.0f / 2.0f) * 4.0f);
  EXPECT_EQ(f(kInst + EffectInstance::kIntensity), 3.0f);
  EXPECT_EQ(ld32(kInst + EffectInstance::kPhaseDir), 1u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kFrameMode), 2u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kColourMode), 1u);
  EXPECT_EQ(ld8(kInst + EffectInstance::kLocalSpace), 1);
  EXPECT_EQ(ld8(kInst + EffectInstance::kPairs), 1);
  EXPECT_EQ(ld8(kInst + EffectInstance::kDistanceLod), 1);
  EXPECT_EQ(ld8(kInst + EffectInstance::kPrewarm), 1);
  // A second set-up on the same instance must also replace the values stored by the first, here
  // the inverse rate 0.25 and the prewarm byte 1.
  stf32(kDef + EffectDef::kRate, 0.0f);
  stf32(kDef + EffectDef::kPrewarm, 0.0f);
  setup();
  EXPECT_EQ(f(kInst + EffectInstance::kInvRate), 0.0f) << "no division by a zero rate";
  EXPECT_EQ(ld8(kInst + EffectInstance::kPrewarm), 0);
}

TEST_F(EffectInstanceTest, DefinitionSlotsFromTheSparseHeader) {
  // The low byte is a mask of the slots present: 0x05 has bits 0 and 2. The byte above it, 0x0C,
  // is the distance from the header to the values: 228 + 12 = 240.
  st32(kDef + EffectDef::kSlotHeader, 0x00000C05);  // slots 0 and 2, values 12 bytes on
  put_words(kDef + 240, {0xAAAA, 0xBBBB});
  struct Case {
    uint32_t n;
    uint32_t value;
  };
  // Values are packed in slot order without gaps, so slot 2 reads the second word because only
  // slot 0 comes before it. Slots 1 and 7 have no mask bit and answer 0.
  for (const Case& k : {Case{0, 0xAAAA}, Case{1, 0}, Case{2, 0xBBBB}, Case{7, 0}}) {
    EXPECT_EQ(call_this(EffectDef_GetSlot, kDef, k.n), 4);
    EXPECT_EQ(c.g_eax, k.value) << k.n;
  }
  // Offset 0 means that there are no values, so slot 0 answers 0 although its mask bit is set.
  st32(kDef + EffectDef::kSlotHeader, 0x00000005);  // offset 0
  call_this(EffectDef_GetSlot, kDef, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // Set-up copies the eight slots (values at +260: the words above are other fields).
  put_words(kDef + 240, {0, 0});
  // Mask 0x81 names slots 0 and 7, and offset 0x20 puts their values at 228 + 32 = 260.
  st32(kDef + EffectDef::kSlotHeader, 0x00002081);  // slots 0 and 7, offset 32
  put_words(kDef + 260, {0xAAAA, 0xBBBB});
  definition(1.0f);
  ASSERT_EQ(setup(), 1);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefSlotValues), 0xAAAAu);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefSlotValues + 4), 0u);
  // Set-up expands the packed form into eight plain words: slot 7 lands at 7 x 4 = 28 bytes
  // although its value was only the second in the definition.
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefSlotValues + 28), 0xBBBBu);
}

TEST_F(EffectInstanceTest, InitFindsTheDefinitionAndFailsWithoutIt) {
  // The word at +36 of a package points to its loaded root. Zero there is how the last part of
  // this test makes the package count as not loaded.
  st32(kPackage + 36, kRoot);
  uint32_t table = kRoot + 156;
  // The offset is relative to the word that holds it, so the 16-byte entries begin at table + 4 +
  // 0x100. An entry's definition pointer is at +12.
  st32(table + 4, 0x100);  // entries at table + 4 + 0x100
  uint32_t entry = table + 4 + 0x100 + 16 * 3;
  st32(entry + 12, kDef);
  std::vector<uint32_t> answers;
  // Answers index 3 for the wanted definition ID, which selects the entry filled in above. Any
  // other ID is answered with itself; two searches are expected in the successful run.
  auto& find =
      fake(guest_addr::IdTable_Find, "IdTable_Find").does([&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(k.args[1], table);
        EXPECT_EQ(k.args[2], 16u);
        g.g_eax = k.args[0] == 0x1000042 ? 3 : k.args[0];
      });
  definition(1.0f);
  st32(kDef + EffectDef::kUsed, 1);
  st32(kDef + EffectDef::kRefId, 0x1000099);
  // Kind 2 has no handler class, as the handler test below shows, so a successful start here must
  // leave the handler byte at 0 and allocate a particle block.
  st32(kDef + EffectDef::kKind, 2);
  EXPECT_EQ(call_this(EffectInstance_Init, kInst, kPackage, 0x1000042u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(find.count(), 2u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefIndex), 3u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDef), kDef);
  EXPECT_EQ(ld32(kInst + EffectInstance::kRefPackage), kPackage);
  EXPECT_EQ(ld32(kInst + EffectInstance::kRefId), 0x1000099u);
  EXPECT_EQ(ld8(kInst + EffectInstance::kHandlerInUse), 0);
  EXPECT_NE(ld32(kInst + EffectInstance::kParticles), 0u);

  // A definition whose word at +4 is 0 is refused even though the ID search still finds it.
  st32(kDef + EffectDef::kUsed, 0);
  call_this(EffectInstance_Init, kInst, kPackage, 0x1000042u);
  EXPECT_EQ(c.al(), 0) << "definition +4 is 0";
  st32(kPackage + 36, 0);
  call_this(EffectInstance_Init, kInst, kPackage, 0x1000042u);
  EXPECT_EQ(c.al(), 0) << "package not loaded";
  // The requested ID is stored even when initialisation fails, with the generation at -1.
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefId), 0x1000042u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDefGeneration), 0xFFFFFFFFu);
}

TEST_F(EffectInstanceTest, KindHandlerReplacesTheParticleBlock) {
  // This byte makes set-up create a handler object, with the kind choosing the class; the particle
  // block is then not allocated.
  st8(kInst + EffectInstance::kHandlerInUse, 1);
  st32(kInst + EffectInstance::kKind, 3);
  constexpr uint32_t kHandlerVtable = 0x533000;
  // Slot 1 is the handler's set-up. It takes the instance and the definition, hence the 8 bytes
  // popped.
  put_vtable(kHandlerVtable, {0, 0x120900});
  auto& handler_setup = fake(0x120900, "handler setup").pops(8);
  // The faked constructor has to store the virtual table itself, because set-up calls through slot
  // 1 of the new object straight afterwards.
  auto& ctor = fake(guest_addr::EffectKindHandler3_ctor, "Handler3_ctor")
                   .does([](GuestContext& g, const FakeCall& k) {
                     st32(k.ecx, kHandlerVtable);
                     g.g_eax = k.ecx;
                   });
  definition(1.0f);
  ASSERT_EQ(setup(), 1);
  EXPECT_EQ(ctor.count(), 1u);
  uint32_t handler = ld32(kInst + EffectInstance::kHandler);
  EXPECT_EQ(sizes_.at(handler), 16u);
  ASSERT_EQ(handler_setup.count(), 1u);
  EXPECT_EQ(handler_setup.call(0).args[0], kInst);
  EXPECT_EQ(handler_setup.call(0).args[1], kDef);
  // The single allocation is the 16-byte handler.
  EXPECT_EQ(alloc_->count(), 1u) << "no particle block";
  // A kind without a class makes the whole set-up answer 0 rather than fall back to a particle
  // block.
  st32(kInst + EffectInstance::kKind, 2);
  EXPECT_EQ(setup(), 0) << "no handler class for kind 2";
}

TEST_F(EffectInstanceTest, DestructorReleasesHandlerRecordsAndBlock) {
  constexpr uint32_t kHandler = 0x534000;
  constexpr uint32_t kHandlerVtable = 0x534100;
  // Slot 3 releases what the handler holds and slot 0 deletes it. The log below requires release
  // to come first, since the object must still exist for that call.
  put_vtable(kHandlerVtable, {0x120A00, 0, 0, 0x120A30});
  put_object(kHandler, kHandlerVtable);
  fake(0x120A30, "handler release");
  fake(0x120A00, "handler delete").pops(4);
  auto& clear = fake(guest_addr::Array104_ClearAlias, "Array104_ClearAlias");
  fake(guest_addr::EffectNode_dtor, "EffectNode_dtor");
  // An array block starts with its element count, followed by three 8-byte records. The instance
  // keeps the address of the first record, 4 bytes into the block.
  uint32_t records = take(4 + 3 * 8);
  st32(records, 3);
  st32(kInst + EffectInstance::kArray104, records + 4);
  st32(kInst + EffectInstance::kHandler, kHandler);
  st32(kInst + EffectInstance::kParticles, 0x5F0000);
  // Argument 1 asks for the object's own memory to be freed as well, which is the final MemFree in
  // the log, after the base destructor has run.
  EXPECT_EQ(call_this(EffectInstance_DeletingDtor, kInst, 1u), 4);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"handler release", "handler delete", "Array104_ClearAlias",
                                      "Array104_ClearAlias", "Array104_ClearAlias", "MemFree",
                                      "MemFree", "EffectNode_dtor", "MemFree"}));
  // Records are destroyed backwards: the third is at 4 + 2 x 8 bytes from the start of the block.
  EXPECT_EQ(clear.call(0).ecx, records + 4 + 16) << "last record first";
  EXPECT_EQ(clear.call(2).ecx, records + 4);
  // The address freed for the array is that of the count word, not the pointer kept in the
  // instance, so the 4 bytes must be subtracted again.
  EXPECT_EQ(freed_, (std::vector<uint32_t>{records, 0x5F0000, kInst}));
  EXPECT_EQ(ld32(kInst + EffectInstance::kHandler), 0u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kArray104), 0u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kParticles), 0u);
}

// ---------------------------------------------------------------------------------------------
// Tick and step
// ---------------------------------------------------------------------------------------------

class EffectTickTest : public EffectInstanceTest {
 protected:
  static constexpr uint32_t kOwner = 0x535000;
  static constexpr uint32_t kOwnerVtable = 0x535100;
  void SetUp() override {
    EffectInstanceTest::SetUp();
    // Replaces the base fixture's table to add slot 1, the deleting destructor. Faking it lets a
    // test inspect the instance after it has released itself.
    put_vtable(kVtable, {0, 0x120B10, 0, 0, 0, 0, kSpawnAtFn, kUpdateFn, kSpawnDirFn});
    // Slot 3 of the owner is what an effect calls, with itself as argument, before it deletes
    // itself.
    put_vtable(kOwnerVtable, {0, 0, 0, 0x120B30});
    put_object(kOwner, kOwnerVtable);
    st32(kInst + EffectInstance::kOwner, kOwner);
    deleted_ = &fake(0x120B10, "delete self").pops(4);
    forget_ = &fake(0x120B30, "owner forget").pops(4);
    // The particle update answers the number of particles still alive, which the step stores as
    // the live count; live_after_ sets that answer.
    update_ =
        &fake(kUpdateFn, "particle update").pops(4).does([this](GuestContext& g, const FakeCall&) {
          g.g_eax = live_after_;
        });
  }
  uint8_t tick(uint32_t source) {
    EXPECT_EQ(call_this(EffectInstance_Tick, kInst, source), 4);
    return c.al();
  }
  FakeGuestFunction* deleted_ = nullptr;
  FakeGuestFunction* forget_ = nullptr;
  FakeGuestFunction* update_ = nullptr;
  uint32_t live_after_ = 1;
};

TEST_F(EffectTickTest, WithoutAPackageASourcedTickAnswersZeroAndAnOrphanReleasesItself) {
  // 0x1234 is a marker: if the tick looked up a definition and stored the result, the value would
  // change.
  st32(kInst + EffectInstance::kDef, 0x1234);
  // With a source, the tick only answers 0 and leaves the release to the caller. The two matrix
  // addresses are nevertheless set, so that happens before the package is examined.
  EXPECT_EQ(tick(0x600000), 0);
  EXPECT_EQ(deleted_->count(), 0u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kDef), 0x1234u) << "nothing stored";
  EXPECT_EQ(ld32(kInst + EffectInstance::kScreenMatrixPtr), guest_data::AuxMatrixB);
  EXPECT_EQ(ld32(kInst + EffectInstance::kViewMatrixPtr), guest_data::ViewMatrix);
  EXPECT_EQ(tick(0), 0);
  // The owner must be told before the object goes, otherwise it would be handed an address that
  // has already been freed.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"owner forget", "delete self"}));
  EXPECT_EQ(forget_->call(0).args[0], kInst);
  EXPECT_EQ(deleted_->call(0).args[0], 1u);
}

TEST_F(EffectTickTest, StepRunsTheParticleUpdateAndEndsWhenNothingIsLeft) {
  st32(kPackage + 36, kRoot);
  st32(kInst + EffectInstance::kPackage, kPackage);
  // The same table layout as in the Init test; the faked search answers 0, so the definition sits
  // in the first entry.
  st32(kRoot + 156 + 4, 0x100);
  st32(kRoot + 156 + 4 + 0x100 + 12, kDef);
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
  st8(kInst + EffectInstance::kEnabled, 1);
  st32(kInst + EffectInstance::kCapacity, 4);
  st8(kInst + EffectInstance::kSpawnStopped, 1);  // no spawning in this test
  st32(kInst + EffectInstance::kLive, 2);
  live_after_ = 2;
  EXPECT_EQ(tick(0), 1);
  EXPECT_EQ(update_->call(0).args[0], kDef);
  EXPECT_EQ(ld32(kInst + EffectInstance::kLive), 2u);
  // The end comes one tick late. The update that drops the live count to 0 still answers 1, and
  // only the following tick sees no source and no particle, then deletes the effect.
  live_after_ = 0;
  EXPECT_EQ(tick(0), 1) << "the update that leaves no particle still answers 1";
  EXPECT_EQ(tick(0), 0) << "no source and no live particle: ended";
  EXPECT_EQ(deleted_->count(), 1u);
}

TEST_F(EffectTickTest, StepCases) {
  struct Case {
    const char* name;
    uint8_t enabled;
    uint32_t source;
    uint32_t live;
    uint16_t flags;
    uint32_t handed_out;
    uint8_t answer;
    size_t updates;
  };
  // Disabling pauses an effect only while it has a source; without one the remaining particles
  // still run out. Flag bit 0 marks a finite emission: with a limit of 5 and nothing live, 5
  // particles handed out end it, while 4 keep it going.
  const Case cases[] = {
      {"disabled with a source: alive, nothing done", 0, 0x600000, 0, 0, 0, 1, 0},
      {"disabled without a source: updates", 0, 0, 3, 0, 0, 1, 1},
      {"finite emission spent", 1, 0x600000, 0, 1, 5, 0, 0},
      {"finite emission not spent", 1, 0x600000, 0, 1, 4, 1, 1},
  };
  for (const Case& k : cases) {
    update_->clear();
    st8(kInst + EffectInstance::kEnabled, k.enabled);
    st32(kInst + EffectInstance::kLive, k.live);
    st16(kInst + EffectInstance::kFlags, k.flags);
    st32(kInst + EffectInstance::kNextUnused, k.handed_out);
    st32(kInst + EffectInstance::kCountLimit, 5);
    st32(kInst + EffectInstance::kCapacity, 0);  // no room: the spawner is not reached
    EXPECT_EQ(call_this(EffectInstance_Step, kInst, k.source, kDef), 8) << k.name;
    EXPECT_EQ(c.al(), k.answer) << k.name;
    EXPECT_EQ(update_->count(), k.updates) << k.name;
  }
}

// ---------------------------------------------------------------------------------------------
// Distance falloff
// ---------------------------------------------------------------------------------------------

TEST_F(EffectInstanceTest, DistanceFalloffUsesTheDistanceItself) {
  stf32(guest_data::FloatTwoPow32, 4294967296.0f);
  st8(kInst + EffectInstance::kDistanceLod, 1);
  put_floats(kInst + EffectInstance::kNearDist, {10, 0.8f});
  put_words(kInst + EffectInstance::kNearCount, {40});
  put_floats(kInst + EffectInstance::kFarDist, {30, 0.2f});
  put_words(kInst + EffectInstance::kFarCount, {10});
  double distance = 0;
  // The faked query returns its result on the floating-point stack, so the routine under test has
  // to pop it; the stack top is compared after each case for that reason.
  auto& query = fake(guest_addr::PointList_NearestDistance, "distance")
                    .pops(4)
                    .does([&](GuestContext& g, const FakeCall& k) {
                      EXPECT_EQ(k.args[0], kInst + EffectInstance::kPosition);
                      g.fpush(distance);
                    });
  struct Case {
    double d;
    float intensity;
    uint32_t limit;         // under the default control word
    uint32_t limit_single;  // under 24-bit precision control
  };
  const float inv = 1.0f / (30.0f - 10.0f);  // 0.05 is not exact: the count shows the rounding
  // Up to the near distance 10 the near values hold, and from the far distance 30 the far ones.
  // Between them the whole distance is multiplied, not the part beyond 10: at 12 the count is 40 -
  // 30 x 0.05 x 12 = 22. The float nearest 0.05 is slightly larger, so extended precision lands
  // just under 22 and truncates to 21, while 24-bit precision rounds back to 22.
  const Case cases[] = {
      {5, 0.8f, 40, 40},
      {10, 0.8f, 40, 40},  // not below d: the near values
      {30, 0.2f, 10, 10},
      {45, 0.2f, 10, 10},
      // The full step at d = 20, not the midpoint: 40 - 30 x 0.05 x 20.
      {20, 0.8f - ((0.8f - 0.2f) * inv) * 20.0f, 9, 10},
      {12, 0.8f - ((0.8f - 0.2f) * inv) * 12.0f, 21, 22},
  };
  uint32_t top = c.g_fpu_top;
  for (const Case& k : cases) {
    distance = k.d;
    // Bits 8 and 9 of the x87 control word select the precision: 0x007F gives 24-bit and 0x037F
    // the 64-bit extended form. The count depends on this setting, so code that changes it also
    // changes how many particles are allowed.
    c.g_fpu_cw = 0x007F;
    call_this(EffectInstance_ApplyDistanceLod, kInst);
    EXPECT_EQ(ld32(kInst + EffectInstance::kCountLimit), k.limit_single) << k.d;
    c.g_fpu_cw = 0x037F;
    EXPECT_EQ(call_this(EffectInstance_ApplyDistanceLod, kInst), 0);
    EXPECT_EQ(f(kInst + EffectInstance::kIntensity), k.intensity) << k.d;
    EXPECT_EQ(ld32(kInst + EffectInstance::kCountLimit), k.limit) << k.d;
    EXPECT_EQ(c.g_fpu_top, top) << "the distance is popped";
  }
  // Six cases, each run under both control words.
  EXPECT_EQ(query.count(), 12u);
  // Far values above the near ones drive the interpolation below 0: stored as 0.
  put_floats(kInst + EffectInstance::kNearIntensity, {0.8f});
  put_floats(kInst + EffectInstance::kFarIntensity, {0.0f});
  st32(kInst + EffectInstance::kNearCount, 40);
  st32(kInst + EffectInstance::kFarCount, 0);
  // The intensity would be 0.8 - 0.8 x 0.05 x 25 = -0.2 and the count 40 - 40 x 0.05 x 25 = -10;
  // both must be stored as 0.
  distance = 25;  // 25 / 20 of the step: below 0
  call_this(EffectInstance_ApplyDistanceLod, kInst);
  EXPECT_EQ(f(kInst + EffectInstance::kIntensity), 0.0f);
  EXPECT_EQ(ld32(kInst + EffectInstance::kCountLimit), 0u);
  st8(kInst + EffectInstance::kDistanceLod, 0);
  call_this(EffectInstance_ApplyDistanceLod, kInst);
  EXPECT_EQ(query.count(), 13u) << "LOD byte clear: nothing asked";
}

// ---------------------------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------------------------

TEST_F(EffectInstanceTest, CopyMatrixAndPlacementWithCallbackOrReference) {
  constexpr uint32_t kSource = 0x536000;
  // The source keeps its matrix at +136 (kSourceMatrix). Values 1 to 16 make each element
  // recognisable, with row 3 being 13 to 16.
  for (uint32_t i = 0; i < 16; ++i) stf32(kSource + 136 + 4 * i, static_cast<float>(i + 1));
  st32(kInst + EffectInstance::kSpawnCallback, 0x120C00);
  EXPECT_EQ(call_this(EffectInstance_UpdatePlacement, kInst, kSource), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(f(kInst + EffectInstance::kMatrix), 0.0f)
      << "a callback: not even the matrix is copied";
  st32(kInst + EffectInstance::kSpawnCallback, 0);
  // A non-zero package makes the copy depend on the reference: when the lookup answers 0, matrix
  // and position are left alone. With no package the copy needs no lookup.
  st32(kInst + EffectInstance::kRefPackage, kPackage);
  auto& ref = fake(guest_addr::PackageRef_Lookup100, "PackageRef_Get").returns(0);
  call_this(EffectInstance_CopyMatrixFrom, kInst, kSource);
  EXPECT_EQ(ref.call(0).ecx, kInst + EffectInstance::kRefPackage);
  EXPECT_EQ(f(kInst + EffectInstance::kMatrix), 0.0f) << "the reference has gone";
  st32(kInst + EffectInstance::kRefPackage, 0);
  call_this(EffectInstance_CopyMatrixFrom, kInst, kSource);
  EXPECT_EQ(floats_at(kInst + EffectInstance::kMatrix, 16)[15], 16.0f);
  // The position is row 3 of the copied matrix, taken whole, so its fourth component is 16 here
  // and not forced to 1.
  EXPECT_EQ(floats_at(kInst + EffectInstance::kPosition, 4), (std::vector<float>{13, 14, 15, 16}));
}

TEST_F(EffectInstanceTest, PlacementLocatesThePositionAndAppliesTheLeaf) {
  constexpr uint32_t kAsset = 0x537000;
  constexpr uint32_t kLeafPackage = 0x538000;
  st32(guest_data::ActiveAssetManager, kAsset);
  // 0xFFFF is the answer for a point that lies in no leaf. Placement then succeeds without asking
  // for the leaf's flag or data.
  uint32_t code = 0xFFFF;
  auto& locate = fake(guest_addr::AssetManager_LocatePoint, "Locate")
                     .pops(8)
                     .does([&](GuestContext&, const FakeCall& k) {
                       EXPECT_EQ(k.ecx, kAsset);
                       EXPECT_EQ(k.args[1], kInst + EffectInstance::kPosition);
                       st16(k.args[0], static_cast<uint16_t>(code));
                     });
  uint8_t leaf_flag = 1;
  fake(guest_addr::AssetManager_CellFlag107, "TestLeafFlag")
      .pops(4)
      .does([&](GuestContext& g, const FakeCall& k) {
        EXPECT_EQ(k.args[0], code);
        g.set_al(leaf_flag);
      });
  auto& by_slot =
      fake(guest_addr::AssetManager_GetPackage, "PackageBySlot").pops(4).returns(kLeafPackage);
  st32(kLeafPackage + 284, 0x539000);
  // Leaf records are 136 bytes long, in an array whose address is at +284 of the package. Five
  // words from +44 and the byte at +64 are what the instance copies.
  uint32_t leaf = 0x539000 + 136 * 5;
  put_words(leaf + 44, {1, 2, 3, 4, 5});
  st8(leaf + 64, 6);
  // A non-zero start value makes the clearing of this byte visible.
  st8(kInst + EffectInstance::kLeafByte, 9);
  EXPECT_EQ(call_this(EffectInstance_UpdatePlacement, kInst, 0x536000u), 4);
  EXPECT_EQ(c.al(), 1) << "not located";
  // The location code packs two bytes: the high one, 0xFE, is the package slot and the low one, 5,
  // the leaf index.
  code = 0xFE05;     // package slot -2, leaf 5
  // A leaf flag that is negative as a signed byte makes placement answer 0, so the test has to be
  // signed: 0x80 is -128.
  leaf_flag = 0x80;  // negative as a signed byte
  call_this(EffectInstance_UpdatePlacement, kInst, 0x536000u);
  EXPECT_EQ(c.al(), 0);
  leaf_flag = 1;
  call_this(EffectInstance_UpdatePlacement, kInst, 0x536000u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld8(kInst + EffectInstance::kLeafByte), 0)
      << "flag bit 7 clear: only the byte is cleared";
  EXPECT_EQ(by_slot.count(), 0u);
  // With bit 7 set the leaf's data is fetched. The slot byte 0xFE must be sign-extended to -2
  // before the package lookup; zero extension would ask for slot 254.
  st16(kInst + EffectInstance::kFlags, 0x80);
  call_this(EffectInstance_UpdatePlacement, kInst, 0x536000u);
  EXPECT_EQ(by_slot.call(0).args[0], 0xFFFFFFFEu) << "the slot as a signed byte";
  EXPECT_EQ(ld32(kInst + EffectInstance::kLeaf), 1u);
  EXPECT_EQ(ld32(kInst + EffectInstance::kLeaf + 16), 5u);
  EXPECT_EQ(ld8(kInst + EffectInstance::kLeafByte), 6);
  st16(kInst + EffectInstance::kFlags, 0x2000);
  locate.clear();
  call_this(EffectInstance_UpdatePlacement, kInst, 0x536000u);
  EXPECT_EQ(locate.count(), 0u) << "flag bit 13 skips the location test";
}

TEST_F(EffectInstanceTest, RenderParamsSetTheTintSwitchFromFlagBits1And2) {
  constexpr uint32_t kParams = 0x536000;
  // Distinct words across all 48 bytes let the final loop detect any part of the record that is
  // not copied. The first four are then replaced by colour factors.
  for (uint32_t i = 0; i < 12; ++i) st32(kParams + 4 * i, 0x100 + i);
  put_floats(kParams, {0.25f, 0.5f, 0.75f, 1});
  // The order matters: 8 comes after 4, so the last round shows that the switch is cleared again
  // when neither bit 1 nor bit 2 is set.
  for (uint16_t flags : {uint16_t{0}, uint16_t{2}, uint16_t{4}, uint16_t{8}}) {
    st16(kParams + 24, flags);
    EXPECT_EQ(call_this(EffectInstance_SetRenderParams, kInst, kParams), 4);
    EXPECT_EQ(ld8(kInst + EffectInstance::kTintSwitch), (flags & 6) != 0 ? 1 : 0) << flags;
  }
  EXPECT_EQ(floats_at(kInst + EffectInstance::kTint, 4),
            (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kInst + 32 + 4 * i), ld32(kParams + 4 * i));
}

// ---------------------------------------------------------------------------------------------
// Emission
// ---------------------------------------------------------------------------------------------

class EffectSpawnerTest : public EffectInstanceTest {
 protected:
  static constexpr uint32_t kSource = 0x536000;
  static constexpr uint32_t kCallback = 0x120D00;
  void SetUp() override {
    EffectInstanceTest::SetUp();
    // Pool and limit of 100 leave room in most tests, and a step of 1 makes the accumulator grow
    // by exactly the intensity on each call.
    st32(kInst + EffectInstance::kCapacity, 100);
    st32(kInst + EffectInstance::kCountLimit, 100);
    stf32(kInst + EffectInstance::kStep, 1.0f);
    // Records the x value at the moment of the call as well as the address, so a test need not
    // rely on the point buffer afterwards. The count is taken after the push, so spawn_fails_at_
    // is 1-based and 0 means no failure.
    spawn_ = &fake(kSpawnAtFn, "spawn").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      points_.push_back(k.args[0]);
      point_x_.push_back(f(k.args[0]));
      g.g_eax = spawn_fails_at_ == points_.size() ? 0 : 0x5E0000;
    });
    euler_ = &fake(guest_addr::Matrix_ToEulerXYZ, "Matrix_GetEulerZYX").pops(4);
  }
  void spawn() { EXPECT_EQ(call_this(EffectInstance_Spawn, kInst, kSource, kDef), 8); }
  // A callback writing points whose x is their index.
  void install_callback() {
    st32(kInst + EffectInstance::kSpawnCallback, kCallback);
    // The callback receives the source, the output buffer and the number of points wanted, and
    // writes 16 bytes per point.
    callback_ = &fake(kCallback, "callback").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < k.args[2]; ++i) put_floats(k.args[1] + 16 * i, {float(i), 1, 2, 1});
    });
  }
  FakeGuestFunction* spawn_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
  FakeGuestFunction* callback_ = nullptr;
  std::vector<uint32_t> points_;
  std::vector<float> point_x_;
  size_t spawn_fails_at_ = 0;
};

TEST_F(EffectSpawnerTest, AccumulatorCarriesFractionsUntilAParticleIsDue) {
  // Three calls add up to 1.2, which yields one particle. The accumulator then goes to 0, so the
  // remaining 0.2 is dropped and not carried over.
  stf32(kInst + EffectInstance::kIntensity, 0.4f);
  spawn();
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.4f);
  spawn();
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.4f + 0.4f);
  EXPECT_EQ(spawn_->count(), 0u);
  spawn();
  EXPECT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.0f);
  // Default path: at the position, the matrix losing its translation.
  EXPECT_EQ(points_[0], kInst + EffectInstance::kPosition);
  EXPECT_EQ(spawn_->call(0).args[1], kInst + EffectInstance::kMatrix);
  EXPECT_EQ(euler_->call(0).ecx, kInst + EffectInstance::kMatrix);
  EXPECT_EQ(euler_->call(0).args[0], kInst + EffectInstance::kAngles);
  // The translation row is reset to 0, 0, 0, 1 because the spawn point already supplies the
  // position; keeping it would apply the offset twice.
  EXPECT_EQ(floats_at(kInst + EffectInstance::kMatrixRow3, 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(EffectSpawnerTest, FullPoolTouchesNothing) {
  // A live count equal to the capacity returns before the accumulator is touched, so an intensity
  // of 5 leaves it at 0 and no particles build up while the pool is full.
  st32(kInst + EffectInstance::kLive, 100);
  stf32(kInst + EffectInstance::kIntensity, 5.0f);
  spawn();
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(EffectSpawnerTest, CallbackPointsAreTakenInStridesOfSeven) {
  install_callback();
  stf32(kInst + EffectInstance::kIntensity, 10.0f);
  spawn();
  ASSERT_EQ(callback_->count(), 1u);
  EXPECT_EQ(callback_->call(0).args[0], kSource);
  EXPECT_EQ(callback_->call(0).args[2], 10u);
  // The index advances by 7 modulo the 10 points: 0, 7, 14 mod 10 = 4, 11 mod 10 = 1. As 7 and 10
  // share no factor, each point is used once, in a scattered order.
  EXPECT_EQ(point_x_, (std::vector<float>{0, 7, 4, 1, 8, 5, 2, 9, 6, 3}));
  EXPECT_EQ(f(kInst + EffectInstance::kPosition), 0.0f) << "the position is point 0";
  std::vector<float> m = floats_at(spawn_->call(0).args[1], 16);
  // Callback points are spawned with an identity matrix, unlike the default path, which hands over
  // the instance's own.
  EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST_F(EffectSpawnerTest, CallbackBatchIsAtMost64AndPointsAreReused) {
  install_callback();
  // Only the capacity is raised; the count limit stays at 100, which still admits all 100
  // particles due.
  st32(kInst + EffectInstance::kCapacity, 200);
  stf32(kInst + EffectInstance::kIntensity, 100.0f);
  spawn();
  ASSERT_EQ(callback_->count(), 1u);
  EXPECT_EQ(callback_->call(0).args[2], 64u);
  ASSERT_EQ(point_x_.size(), 100u);
  // 7 shares no factor with 64, so the first 64 spawns use different points and spawn 64 starts
  // over at point 0.
  for (size_t k = 0; k < 100; ++k) EXPECT_EQ(point_x_[k], float((7 * k) % 64)) << k;
}

TEST_F(EffectSpawnerTest, CallbackBeforeTheThresholdAsksForEightAndMakesNothing) {
  install_callback();
  // The threshold is read from guest memory, so the test supplies it: a time of 1.5 at rate 1
  // stays below 2.
  stf32(guest_data::FloatFour, 2.0f);
  stf32(kInst + EffectInstance::kTimeRate, 1.0f);
  stf32(kInst + EffectInstance::kTime, 1.5f);
  stf32(kInst + EffectInstance::kIntensity, 3.0f);
  spawn();
  // The request is for 8 points although 3 particles are due. The callback is still run, but its
  // points are not used and the accumulator is cleared.
  EXPECT_EQ(callback_->call(0).args[2], 8u);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(EffectSpawnerTest, FailedSpawnEndsTheLoop) {
  stf32(kInst + EffectInstance::kIntensity, 5.0f);
  // Five particles are due and the second spawn answers 0. The loop stops there, and the other
  // three are dropped with the accumulator instead of being retried on the next call.
  spawn_fails_at_ = 2;
  spawn();
  EXPECT_EQ(spawn_->count(), 2u);
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(EffectSpawnerTest, ReferencePathSamplesPointsOfTheReferencedObject) {
  constexpr uint32_t kFound = 0x538000;
  constexpr uint32_t kReferenced = 0x538100;
  constexpr uint32_t kRefVtable = 0x538200;
  st32(kInst + EffectInstance::kRefPackage, kPackage);
  uint32_t found_answer = kFound;
  fake(guest_addr::PackageRef_Lookup100, "PackageRef_Get")
      .does([&](GuestContext& g, const FakeCall&) { g.g_eax = found_answer; });
  // The lookup answers a record, and the object itself is behind the pointer at +12 (kRefObject).
  st32(kFound + 12, kReferenced);
  put_vtable(kRefVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x120E00});
  put_object(kReferenced, kRefVtable);
  auto& slot13 = fake(0x120E00, "referenced slot 13").pops(8);
  // The fake writes 64 points whatever number is asked for, with x equal to the index, so the
  // recorded x values show which points were picked.
  auto& sampler = fake(guest_addr::EmitList_GeneratePoints, "sampler")
                      .pops(12)
                      .does([this](GuestContext&, const FakeCall& k) {
                        for (uint32_t i = 0; i < 64; ++i)
                          put_floats(k.args[0] + 16 * i, {float(i), 0, 0, 1});
                      });
  for (uint32_t i = 0; i < 16; ++i) stf32(kInst + EffectInstance::kMatrix + 4 * i, float(i));
  st32(kDef + EffectDef::kSampling, 0);
  // This sets the definition's word, which only adds 2 to the sampler flags. The instance's own
  // pairs byte stays 0, so the points are still spawned singly through slot 6.
  st16(kDef + EffectDef::kPairs, 1);
  stf32(kInst + EffectInstance::kIntensity, 3.0f);
  spawn();
  EXPECT_EQ(ld32(guest_data::EffectSampleQuery + 8), 0u);
  // Element 13 is in the translation row. The query must receive the matrix before that row is
  // reset, otherwise the samples would lose the effect's place in the world.
  EXPECT_EQ(f(guest_data::EffectSampleQuery + 16 + 4 * 13), 13.0f) << "the matrix as it was";
  EXPECT_EQ(slot13.call(0).args[0], guest_data::EffectSampleQuery);
  ASSERT_EQ(sampler.count(), 1u);
  EXPECT_EQ(sampler.call(0).ecx, guest_data::EffectSampleQuery);
  EXPECT_EQ(sampler.call(0).args[1], 3u);
  EXPECT_EQ(sampler.call(0).args[2], 3u) << "flags: 1 (word +220 is 0) + 2 (pairs word)";
  // i: 0, (0 + 7) mod 3 = 1, (1 + 7) mod 2 = 0: the stride modulo the points left.
  EXPECT_EQ(point_x_, (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(floats_at(kInst + EffectInstance::kMatrixRow3, 4), (std::vector<float>{0, 0, 0, 1}));
  // A reference that no longer resolves spawns nothing and still clears the accumulator.
  found_answer = 0;
  stf32(kInst + EffectInstance::kSpawnAcc, 0.0f);
  spawn();
  // Still the three spawns of the first run: the failed lookup added none.
  EXPECT_EQ(spawn_->count(), 3u);
  EXPECT_EQ(f(kInst + EffectInstance::kSpawnAcc), 0.0f);
}

TEST_F(EffectSpawnerTest, SamplesRespectTheBudgetAndTakePairs) {
  auto& sampler = fake(guest_addr::EmitList_GeneratePoints, "sampler")
                      .pops(12)
                      .does([this](GuestContext&, const FakeCall& k) {
                        for (uint32_t i = 0; i < 64; ++i)
                          put_floats(k.args[0] + 16 * i, {float(i), 0, 0, 1});
                      });
  // The live count has reached the limit, so the budget is 0 and the routine returns before it
  // asks for samples.
  st32(kInst + EffectInstance::kLive, 100);  // budget 0
  EXPECT_EQ(call_this(EffectInstance_SpawnAtSamples, kInst, 0x539000u, 5u, 0u), 12);
  EXPECT_EQ(sampler.count(), 0u);
  st32(kInst + EffectInstance::kLive, 0);
  // In pairs mode two neighbouring points go to the direction spawn in slot 8 in place of one
  // point to slot 6.
  st8(kInst + EffectInstance::kPairs, 1);
  std::vector<float> firsts, seconds;
  fake(kSpawnDirFn, "spawn dir").pops(12).does([&](GuestContext& g, const FakeCall& k) {
    firsts.push_back(f(k.args[0]));
    seconds.push_back(f(k.args[1]));
    EXPECT_EQ(k.args[2], 0x539000u);
    g.g_eax = 1;
  });
  call_this(EffectInstance_SpawnAtSamples, kInst, 0x539000u, 4u, 2u);
  // The sampler is asked for 4, the number of pairs, while the index walk covers 4 x 2 = 8 points.
  // Both the stride of 14 and the shrinking modulus are even, so the index always falls on the
  // first point of a pair.
  EXPECT_EQ(sampler.call(0).args[1], 4u);
  // i: 0, (0 + 14) mod 8 = 6, (6 + 14) mod 6 = 2, (2 + 14) mod 4 = 0
  EXPECT_EQ(firsts, (std::vector<float>{0, 6, 2, 0}));
  // The second point is the one right after the first, at index i + 1.
  EXPECT_EQ(seconds, (std::vector<float>{1, 7, 3, 1}));
}

}  // namespace effect_instance_test
