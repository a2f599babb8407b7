/*
 * Runs the registry routines on hand-built guest memory at fixed addresses and checks the words
 * and bytes they leave behind. Effect objects are blocks whose virtual table leads to recording
 * fakes, so a test sees which object was deleted, updated or drawn, in what order and with which
 * arguments. The base fixture constructs the registry before each test; the update and draw
 * fixtures add the nodes, definitions and renderer state those passes read. Tests either go
 * through the registry's own calls or write owner entries straight into memory, and then compare
 * the arrays word by word.
 */
#include <string>
#include <vector>

#include "title/engine/vector_maths/effect_registry.h"
#include "title/engine/vector_maths/effect_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace effect_registry_test {

using namespace effect_test;

constexpr uint32_t kReg = 0x530000;
constexpr uint32_t kObjVtable = 0x531000;
constexpr uint32_t kObjs = 0x540000;  // effect objects, 0x1000 apart
constexpr uint32_t kDeleteFn = 0x120100;
constexpr uint32_t kTickFn = 0x120200;
constexpr uint32_t kDrawFn = 0x120300;
constexpr uint32_t kViewFn = 0x120400;

// Shared fixture: one constructed registry at kReg plus fakes for the three virtual functions that
// the tests observe on effect objects.
class EffectRegistryTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    install_heap();
    // The position in the list is the virtual table slot: delete is slot 1 (+4), update slot 4
    // (+16) and draw slot 5 (+20). The other slots stay 0.
    put_vtable(kObjVtable, {0, kDeleteFn, 0, 0, kTickFn, kDrawFn});
    // Each of these takes one stack argument and removes it itself, hence the 4 bytes popped.
    deletes_ = &fake(kDeleteFn, "delete").pops(4);
    ticks_ = &fake(kTickFn, "tick").pops(4);
    draws_ = &fake(kDrawFn, "draw").pops(4);
    // Comes last, so its return value is still in eax when a test body starts; the constructor
    // test relies on that.
    call_this(EffectRegistry_ctor, kReg);
  }
  uint32_t obj(uint32_t i) const { return kObjs + 0x1000 * i; }
  // The typed ID is stored in the object itself, and that is where lookups by type read it, not in
  // the owner entry.
  uint32_t make_obj(uint32_t i, uint32_t type_id = 0) {
    put_object(obj(i), kObjVtable);
    st32(obj(i) + EffectClass::kObjectTypeId, type_id);
    return obj(i);
  }
  // Appends an owner entry directly.
  void add_owner(uint32_t key, uint32_t object) {
    uint32_t count = ld32(kReg + EffectRegistry::kOwnerCount);
    // The first call supplies a block for 16 entries (128 bytes). Neither the capacity word nor
    // the limit of 16 is handled here, so a test must not add more entries than that.
    if (ld32(kReg + EffectRegistry::kOwnerData) == 0)
      st32(kReg + EffectRegistry::kOwnerData, take(8 * 16));
    st32(ld32(kReg + EffectRegistry::kOwnerData) + 8 * count, key);
    st32(ld32(kReg + EffectRegistry::kOwnerData) + 8 * count + 4, object);
    st32(kReg + EffectRegistry::kOwnerCount, count + 1);
  }
  // Flattens the entries in array order: entry i has its key at index 2 * i and its object at 2 *
  // i + 1, so owners()[5] is the object of entry 2.
  std::vector<uint32_t> owners() const {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 2 * ld32(kReg + EffectRegistry::kOwnerCount); ++i) {
      v.push_back(ld32(ld32(kReg + EffectRegistry::kOwnerData) + 4 * i));
    }
    return v;
  }
  // Same flat layout as owners(), for the class array: the descriptor of entry 20 is at index 41.
  std::vector<uint32_t> classes() const {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 2 * ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCount);
         ++i) {
      v.push_back(ld32(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kData) + 4 * i));
    }
    return v;
  }

  FakeGuestFunction* deletes_ = nullptr;
  FakeGuestFunction* ticks_ = nullptr;
  FakeGuestFunction* draws_ = nullptr;
};

TEST_F(EffectRegistryTest, ConstructorSetsUpBothArraysAndTheState) {
  EXPECT_EQ(c.g_eax, kReg);
  EXPECT_EQ(ld32(kReg), guest_data::EffectRegistry_vtable);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwners + KeyValueArray::kGrowth), 40u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kGrowth), 20u);
  // Capacity, count and data of the owner array (4, 12, 16) and of the class array (20, 28, 32).
  // The growth steps at 8 and 24 are left out because they are not 0.
  for (uint32_t off : {4u, 12u, 16u, 20u, 28u, 32u}) EXPECT_EQ(ld32(kReg + off), 0u) << off;
  EXPECT_EQ(floats_at(kReg + EffectRegistry::kTint, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(ld8(kReg + EffectRegistry::kPlacementMode), 1);
  // One little-endian read covers four state bytes: the placement mode of 1 is the low byte, so
  // the whole word is 1 only if the three bytes above it are 0.
  EXPECT_EQ(ld32(kReg + 52), 1u) << "bytes +53 to +55 are 0";
}

TEST_F(EffectRegistryTest, ClassArraySetGrowsReplacesRemovesAndAppends) {
  // call_this yields the stack bytes that the routine popped, here 8 for two arguments. The
  // routine is given the registry, not an array, and it works on the class array at +20.
  EXPECT_EQ(call_this(KeyValueArray_Set, kReg, 7u, 0x700u), 8);
  ASSERT_EQ(realloc_->count(), 1u);
  // Growth from capacity 0 by the class step: 20 entries * 8 bytes = 160.
  EXPECT_EQ(realloc_->call(0).args[1], 160u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCapacity), 20u);
  // Adds 19 keys, 8 to 26, which with key 7 fills the capacity of 20 exactly; key 27 is then the
  // first that needs a second growth, to 40 entries or 320 bytes.
  for (uint32_t k = 8; k < 27; ++k) call_this(KeyValueArray_Set, kReg, k, k << 8);
  EXPECT_EQ(realloc_->count(), 1u) << "20 entries fit";
  call_this(KeyValueArray_Set, kReg, 27u, 0x1B00u);
  ASSERT_EQ(realloc_->count(), 2u);
  EXPECT_EQ(realloc_->call(1).args[1], 320u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCount), 21u);
  EXPECT_EQ(classes()[0], 7u);
  EXPECT_EQ(classes()[41], 0x1B00u) << "the entries moved with the block";

  call_this(KeyValueArray_Set, kReg, 8u, 0x888u);  // present: replaced
  // Key 8 was the second one added, so its value is at index 3. Replacing it leaves its position
  // and the count alone.
  EXPECT_EQ(classes()[3], 0x888u);
  call_this(KeyValueArray_Set, kReg, 7u, 0u);  // present with 0: removed, the rest moves down
  // 21 entries become 20, and the last value moves from index 41 to 39, so order is kept instead
  // of filling the gap with the last entry.
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCount), 20u);
  EXPECT_EQ(classes()[0], 8u);
  EXPECT_EQ(classes()[39], 0x1B00u);
  call_this(KeyValueArray_Set, kReg, 99u, 0u);  // absent with 0: appended
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCount), 21u);
  EXPECT_EQ(classes()[40], 99u);
  EXPECT_EQ(classes()[41], 0u);
}

// Growth must succeed before anything is changed: on failure the old block, count and capacity all
// stay valid.
TEST_F(EffectRegistryTest, FailedGrowthKeepsTheArrayAndWritesNothing) {
  call_this(KeyValueArray_Set, kReg, 1u, 0x100u);
  fail_alloc_ = true;
  // Capacity is lowered to the count of 1, so the next new key has to grow the array without 19
  // more being added first.
  st32(kReg + EffectRegistry::kClasses + KeyValueArray::kCapacity, 1);  // full
  uint32_t data = ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kData);
  // Puts a known pattern at guest address 0, where a write through a failed allocation's null
  // result would show.
  st32(0, 0xC0C0C0C0);
  call_this(KeyValueArray_Set, kReg, 2u, 0x200u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kData), data);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCount), 1u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kCapacity), 1u);
  EXPECT_EQ(classes(), (std::vector<uint32_t>{1, 0x100}));
  EXPECT_EQ(ld32(0), 0xC0C0C0C0u) << "nothing written through a null block";
  // Acquire answers 0 and creates nothing.
  EXPECT_EQ(call_this(EffectRegistry_Acquire, kReg, 5u, 0u, 0x77u), 12);
  // Here the owner array has no block yet and cannot get one, so not even an entry is added.
  // Compare AcquireFailureKeepsAnEntryWithObjectZero, where only the object's allocation fails.
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 0u);
}

TEST_F(EffectRegistryTest, LookupsForgetDetachInInsertionOrder) {
  // Unlike KeyValueArray_Set, this one searches the owner array of the registry it is given. It
  // answers 0 for an empty array.
  EXPECT_EQ(call_this(KeyValueArray_Get, kReg, 1u), 4);
  EXPECT_EQ(c.g_eax, 0u) << "empty";
  make_obj(0, 10);
  make_obj(1, 11);
  make_obj(2, 10);
  add_owner(0xA, obj(0));
  add_owner(0xB, 0);
  add_owner(0xA, obj(1));
  add_owner(0xC, obj(0));
  add_owner(0xA, obj(2));
  call_this(KeyValueArray_Get, kReg, 0xAu);
  // Three entries share key 0xA; the earliest one wins.
  EXPECT_EQ(c.g_eax, obj(0));
  // Both the key and the object's typed ID must match. The 0xA entries hold types 10, 11 and 10,
  // so asking for 11 passes over the first and returns the second.
  EXPECT_EQ(call_this(EffectRegistry_FindByOwnerKey, kReg, 0xAu, 11u), 8);
  EXPECT_EQ(c.g_eax, obj(1));
  // Key 0xB matches but has no object to read a type from, so asking for type 0 must not turn that
  // entry into a hit.
  call_this(EffectRegistry_FindByOwnerKey, kReg, 0xBu, 0u);
  EXPECT_EQ(c.g_eax, 0u) << "an object word of 0 never matches";

  // Clears the key of each entry that holds the object, here entries 0 and 3, and leaves the
  // object words and the count as they are. al tells whether there was a match.
  EXPECT_EQ(call_this(EffectRegistry_ForgetObject, kReg, obj(0)), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(owners(),
            (std::vector<uint32_t>{0, obj(0), 0xB, 0, 0xA, obj(1), 0, obj(0), 0xA, obj(2)}));
  call_this(EffectRegistry_ForgetObject, kReg, 0x999u);
  EXPECT_EQ(c.al(), 0);

  // The reverse of forgetting: the object word becomes 0 and the key remains. The result is the
  // index of the entry, 2 here, so a result equal to the count means not found.
  EXPECT_EQ(call_this(EffectRegistry_DetachObject, kReg, obj(1)), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(owners()[5], 0u);
  EXPECT_EQ(owners()[4], 0xAu) << "the key stays";
  call_this(EffectRegistry_DetachObject, kReg, 0x999u);
  EXPECT_EQ(c.g_eax, 5u) << "the count when none holds it";
}

// Removal deletes the object through its virtual table with argument 1 and then moves the later
// entries down.
TEST_F(EffectRegistryTest, RemoveObjectDeletesItAndClosesTheGap) {
  make_obj(0);
  make_obj(1);
  add_owner(1, obj(0));
  add_owner(2, obj(1));
  add_owner(3, obj(0));
  EXPECT_EQ(call_this(EffectRegistry_RemoveObject, kReg, obj(0)), 4);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(deletes_->count(), 1u);
  EXPECT_EQ(deletes_->call(0).ecx, obj(0));
  EXPECT_EQ(deletes_->call(0).args[0], 1u);
  // Only the first match goes: the entry with key 3 holds the same object and stays, now at index
  // 1.
  EXPECT_EQ(owners(), (std::vector<uint32_t>{2, obj(1), 3, obj(0)}));
  call_this(EffectRegistry_RemoveObject, kReg, 0x999u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 2u);
}

// Acquire first looks for an entry with the same owner key and type. Failing that, it creates the
// object from the descriptor passed in, else from the class array's descriptor for the type, else
// from the default class.
TEST_F(EffectRegistryTest, AcquireFindsOrCreatesByDescriptorClassOrDefault) {
  constexpr uint32_t kDesc = 0x532000;
  constexpr uint32_t kCreate = 0x120500;
  st32(kDesc + EffectClass::kCreate, kCreate);
  // Hands out the same object with type 5 on each call, so the call count, not the address, shows
  // whether something was created.
  auto& create = fake(kCreate, "create").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = make_obj(3, 5);
  });
  // Stands in for the default constructor: it writes type 6 into the new block and returns the
  // block, as a constructor does.
  auto& derived = fake(guest_addr::DefaultNode_ctor, "Derived_ctor")
                      .does([](GuestContext& g, const FakeCall& k) {
                        st32(k.ecx + EffectClass::kObjectTypeId, 6);
                        g.g_eax = k.ecx;
                      });
  // With a descriptor.
  EXPECT_EQ(call_this(EffectRegistry_Acquire, kReg, 5u, kDesc, 0xAAu), 12);
  EXPECT_EQ(c.g_eax, obj(3));
  // The new object is given a pointer back to the registry.
  EXPECT_EQ(ld32(obj(3) + EffectInstance::kOwner), kReg);
  // Found again: nothing created.
  call_this(EffectRegistry_Acquire, kReg, 5u, kDesc, 0xAAu);
  EXPECT_EQ(c.g_eax, obj(3));
  EXPECT_EQ(create.count(), 1u);
  // Through the class array.
  call_this(KeyValueArray_Set, kReg, 9u, kDesc);
  // Type 9 with no descriptor argument is looked up in the class array, which leads to the same
  // create function.
  call_this(EffectRegistry_Acquire, kReg, 9u, 0u, 0xBBu);
  EXPECT_EQ(create.count(), 2u);
  // Default class: 620 bytes and the derived constructor.
  call_this(EffectRegistry_Acquire, kReg, 6u, 0u, 0xCCu);
  uint32_t made = c.g_eax;
  ASSERT_EQ(derived.count(), 1u);
  EXPECT_EQ(derived.call(0).ecx, made);
  EXPECT_EQ(sizes_.at(made), 620u);
  EXPECT_EQ(ld32(made + EffectInstance::kOwner), kReg);
  // Entries for 0xAA, 0xBB and 0xCC; the repeated request for 0xAA added none.
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 3u);
  // A class entry of 0 also takes the default.
  call_this(KeyValueArray_Set, kReg, 12u, 0u);
  call_this(EffectRegistry_Acquire, kReg, 12u, 0u, 0xDDu);
  EXPECT_EQ(derived.count(), 2u);
}

TEST_F(EffectRegistryTest, AcquireFailureKeepsAnEntryWithObjectZero) {
  fake(guest_addr::DefaultNode_ctor, "Derived_ctor");
  // This first call gives the owner array its block of 40 entries, so the next one has room for
  // its entry and fails only on the object itself.
  call_this(EffectRegistry_Acquire, kReg, 6u, 0u, 0xCCu);
  fail_alloc_ = true;
  call_this(EffectRegistry_Acquire, kReg, 7u, 0u, 0xDDu);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 2u);
  // The entry is added even though the object is missing; the frame update later drops entries
  // with object 0.
  EXPECT_EQ(owners()[2], 0xDDu);
  EXPECT_EQ(owners()[3], 0u);
}

TEST_F(EffectRegistryTest, ClearDeletesEveryObjectAndDestructorFreesBothBlocks) {
  make_obj(0);
  make_obj(1);
  add_owner(1, obj(0));
  add_owner(2, 0);
  add_owner(3, obj(1));
  call_this(KeyValueArray_Set, kReg, 1u, 0x100u);
  // Both block addresses are read before the destructor runs, for the comparison with the freed
  // list at the end.
  uint32_t owner_data = ld32(kReg + EffectRegistry::kOwnerData);
  uint32_t class_data = ld32(kReg + EffectRegistry::kClasses + KeyValueArray::kData);
  // Argument 1 asks for the registry's own memory to be freed too. The entry with object 0 is
  // passed over, so there are two deletes for three entries.
  EXPECT_EQ(call_this(EffectRegistry_DeletingDtor, kReg, 1u), 4);
  EXPECT_EQ(c.g_eax, kReg);
  ASSERT_EQ(deletes_->count(), 2u);
  EXPECT_EQ(deletes_->call(0).ecx, obj(0));
  EXPECT_EQ(deletes_->call(1).ecx, obj(1));
  // The base class's table is left in place because destruction ends with the base part.
  EXPECT_EQ(ld32(kReg), guest_data::EffectContainerBase_vtable);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 0u);
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwners + KeyValueArray::kGrowth), 40u)
      << "the growth step stays";
  // Order matters: owner block, class block, then the registry that held the pointers to both.
  EXPECT_EQ(freed_, (std::vector<uint32_t>{owner_data, class_data, kReg}));
}

TEST_F(EffectRegistryTest, HeldAndPausedSetters) {
  // Holding also pauses. The argument 0x101 leaves exactly 1 in the byte.
  EXPECT_EQ(call_this(EffectRegistry_SetHeld, kReg, 0x101u), 4);
  EXPECT_EQ(ld8(kReg + EffectRegistry::kHeld), 1);
  EXPECT_EQ(ld8(kReg + EffectRegistry::kPaused), 1);
  call_this(EffectRegistry_SetPaused, kReg, 0u);
  EXPECT_EQ(ld8(kReg + EffectRegistry::kPaused), 0);
  EXPECT_EQ(ld8(kReg + EffectRegistry::kHeld), 1) << "paused setter never touches held";
  call_this(EffectRegistry_SetHeld, kReg, 0u);
  EXPECT_EQ(ld8(kReg + EffectRegistry::kHeld), 0);
  constexpr uint32_t kSet = 0x533000;
  call_this(EffectSet_SetHeld, kSet, 1u);
  // A 16-bit read covers both bytes, paused low and held high: 0x0101 means both are set, and
  // 0x0100 below means held alone.
  EXPECT_EQ(ld16(kSet + EffectSet::kPaused), 0x0101u);
  call_this(EffectSet_SetPaused, kSet, 0u);
  EXPECT_EQ(ld16(kSet + EffectSet::kPaused), 0x0100u);
  // With argument 0 the destructor only restores the base table and frees nothing.
  EXPECT_EQ(call_this(EffectContainerBase_DeletingDtor, kSet, 0u), 4);
  EXPECT_EQ(ld32(kSet), guest_data::EffectContainerBase_vtable);
  EXPECT_TRUE(freed_.empty());
}

// ---------------------------------------------------------------------------------------------
// Frame update
// ---------------------------------------------------------------------------------------------

class EffectRegistryUpdateTest : public EffectRegistryTest {
 protected:
  static constexpr uint32_t kKeys = 0x534000;  // scene nodes, 0x100 apart

  void SetUp() override {
    EffectRegistryTest::SetUp();
    // The step given to effects for a normal frame, 1/32, which a float holds exactly, so the
    // tests can compare it for equality.
    stf32(guest_data::ScaledBaseOverFrameRate, 0.03125f);
    // Reads place_answer_ when called, so a test can change the placement result between updates.
    placement_ = &fake(guest_addr::EffectInstance_UpdatePlacement, "UpdatePlacement")
                      .pops(4)
                      .does([this](GuestContext& g, const FakeCall&) { g.set_al(place_answer_); });
    copy_ = &fake(guest_addr::EffectInstance_CopyMatrixFrom, "CopyMatrixFrom").pops(4);
  }
  // Sets the two node fields that the shown test depends on, byte +127 and word +16. Clearing
  // either one makes the node count as not shown.
  uint32_t shown_key(uint32_t i) {
    uint32_t k = kKeys + 0x100 * i;
    st8(k + 127, 4);
    st16(k + 16, 1);
    return k;
  }
  // Gives each effect its own definition, 0x400 apart, with the number of pre-warm steps.
  // Pre-warming also needs the effect's kPrewarm byte, which a test sets itself.
  uint32_t effect(uint32_t i, float prewarm = 0.0f) {
    uint32_t o = make_obj(i);
    uint32_t def = kDef + 0x400 * i;
    st32(o + EffectInstance::kDef, def);
    stf32(def + EffectDef::kPrewarm, prewarm);
    return o;
  }
  void update() { EXPECT_EQ(call_this(EffectRegistry_Update, kReg), 0); }

  FakeGuestFunction* placement_ = nullptr;
  FakeGuestFunction* copy_ = nullptr;
  uint8_t place_answer_ = 1;
};

TEST_F(EffectRegistryUpdateTest, PausedRegistryChangesNothing) {
  add_owner(0, effect(0));
  st8(kReg + EffectRegistry::kPaused, 1);
  update();
  // The pause is tested before the loop does any work, so not even the step is written.
  EXPECT_EQ(ld32(obj(0) + EffectInstance::kStep), 0u);
  EXPECT_EQ(ticks_->count(), 0u);
}

TEST_F(EffectRegistryUpdateTest, UnshownSourceGetsTheStepButNoUpdate) {
  uint32_t hidden = shown_key(0);
  st16(hidden + 16, 0);
  uint32_t unbuilt = shown_key(1);
  st8(unbuilt + 127, 0);
  add_owner(hidden, effect(0));
  add_owner(unbuilt, effect(1));
  add_owner(0, effect(2));  // key 0 counts as shown
  // Set beforehand so that the update has something to clear.
  st8(obj(0) + EffectInstance::kShown, 1);
  update();
  // The step is stored before the source is examined, so a hidden effect has it as well.
  EXPECT_EQ(f(obj(0) + EffectInstance::kStep), 0.03125f);
  EXPECT_EQ(ld8(obj(0) + EffectInstance::kShown), 0);
  EXPECT_EQ(ld8(obj(1) + EffectInstance::kShown), 0);
  EXPECT_EQ(ld8(obj(2) + EffectInstance::kShown), 1);
  ASSERT_EQ(ticks_->count(), 1u);
  EXPECT_EQ(ticks_->call(0).ecx, obj(2));
  EXPECT_EQ(ticks_->call(0).args[0], 0u);
}

TEST_F(EffectRegistryUpdateTest, EffectEndingInItsUpdateLeavesInTheSamePass) {
  for (uint32_t i = 0; i < 3; ++i) add_owner(shown_key(i), effect(i));
  // Zeroes the object word of entry 1 during that effect's own update, as happens when an effect
  // is deleted while it runs. The loop must read the entry again after the call instead of
  // trusting its saved pointer.
  ticks_->does([this](GuestContext&, const FakeCall& k) {
    if (k.ecx == obj(1))
      st32(ld32(kReg + EffectRegistry::kOwnerData) + 8 + 4, 0);  // deleted through its owner
  });
  update();
  EXPECT_EQ(ticks_->count(), 3u);
  EXPECT_EQ(ticks_->call(2).ecx, obj(2)) << "the third entry moved to index 1 and was updated";
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 2u);
  EXPECT_EQ(owners()[3], obj(2));
  // One placement per effect: the entry that moved down was neither skipped nor handled twice.
  EXPECT_EQ(placement_->count(), 3u);
}

TEST_F(EffectRegistryUpdateTest, EntryWithObjectZeroIsRemoved) {
  add_owner(shown_key(0), 0);
  add_owner(shown_key(1), effect(1));
  // Entry 0 is dropped without an update, and the entry that takes its place is still handled in
  // this pass.
  update();
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 1u);
  ASSERT_EQ(ticks_->count(), 1u);
  EXPECT_EQ(ticks_->call(0).ecx, obj(1));
}

TEST_F(EffectRegistryUpdateTest, PrewarmRunsTruncatedStepsWithUnitStep) {
  struct Case {
    float steps;
    uint32_t ticks;
  };
  // The fraction is cut off: 0.9 gives 0 pre-warm updates, 3.7 gives 3 and 1.0 gives 1, each
  // followed by the one regular update.
  const Case cases[] = {{0.9f, 1}, {3.7f, 4}, {1.0f, 2}};  // pre-warm steps, then the frame's
  for (const Case& k : cases) {
    // Resetting the count reuses the same block, so each case starts with a single entry at index
    // 0.
    st32(kReg + EffectRegistry::kOwnerCount, 0);
    add_owner(shown_key(0), effect(0, k.steps));
    st8(obj(0) + EffectInstance::kPrewarm, 1);
    ticks_->clear();
    std::vector<float> steps;
    ticks_->does([&](GuestContext&, const FakeCall& call) {
      steps.push_back(f(call.ecx + EffectInstance::kStep));
    });
    update();
    EXPECT_EQ(ticks_->count(), k.ticks) << k.steps;
    EXPECT_EQ(steps.back(), 0.03125f);
    // With 0.9 the only update is the frame's own, so there is no pre-warm step to look at.
    if (k.ticks > 1) {
      EXPECT_EQ(steps.front(), 1.0f);
    }
    EXPECT_EQ(ld8(obj(0) + EffectInstance::kPrewarm), 0);
  }
}

TEST_F(EffectRegistryUpdateTest, EffectEndingInItsPrewarmIsRemovedAndTheNextExamined) {
  add_owner(shown_key(0), effect(0, 5.0f));
  st8(obj(0) + EffectInstance::kPrewarm, 1);
  add_owner(shown_key(1), effect(1));
  // Ends the effect in its first pre-warm update. The other four pre-warm steps and its regular
  // update must not run, which leaves two updates in all, one per effect.
  ticks_->does([this](GuestContext&, const FakeCall& k) {
    if (k.ecx == obj(0)) st32(ld32(kReg + EffectRegistry::kOwnerData) + 4, 0);
  });
  update();
  EXPECT_EQ(ticks_->count(), 2u);
  EXPECT_EQ(ticks_->call(1).ecx, obj(1));
  EXPECT_EQ(ld32(kReg + EffectRegistry::kOwnerCount), 1u);
}

TEST_F(EffectRegistryUpdateTest, PlacementOutcomes) {
  struct Case {
    const char* name;
    uint8_t answer;
    uint16_t flags;
    uint8_t suspended;
    uint8_t shown;
    bool ticked;
    bool tinted;
  };
  // A shown value of 7 is written before each update, so 7 afterwards means the byte was not
  // touched. The tint is passed on only to an effect that is both shown and updated; flag 0x2000
  // makes a failed placement count as passed.
  const Case cases[] = {
      {"placed", 1, 0, 0, 1, true, true},
      {"region test failed: not shown, still updated", 0, 0, 0, 0, true, false},
      {"failed but the test is skipped", 0, 0x2000, 0, 1, true, true},
      {"suspended: placed but not updated", 1, 0, 1, 7, false, false},
  };
  st8(kReg + EffectRegistry::kTintSwitch, 1);
  put_floats(kReg + EffectRegistry::kTint, {0.5f, 0.25f, 2, 3});
  for (const Case& k : cases) {
    st32(kReg + EffectRegistry::kOwnerCount, 0);
    add_owner(shown_key(0), effect(0));
    st16(obj(0) + EffectInstance::kFlags, k.flags);
    st8(obj(0) + EffectInstance::kSuspended, k.suspended);
    st8(obj(0) + EffectInstance::kShown, 7);
    st8(obj(0) + EffectInstance::kTintSwitch, 0);
    put_floats(obj(0) + EffectInstance::kTint, {9, 9, 9, 9});
    place_answer_ = k.answer;
    ticks_->clear();
    update();
    EXPECT_EQ(ld8(obj(0) + EffectInstance::kShown), k.shown) << k.name;
    EXPECT_EQ(ticks_->count(), k.ticked ? 1u : 0u) << k.name;
    EXPECT_EQ(ld8(obj(0) + EffectInstance::kTintSwitch), k.tinted ? 1 : 0) << k.name;
    EXPECT_EQ(f(obj(0) + EffectInstance::kTint), k.tinted ? 0.5f : 9.0f) << k.name;
  }
  // In placement mode 1 the source's matrix is never copied directly.
  EXPECT_EQ(copy_->count(), 0u);
}

TEST_F(EffectRegistryUpdateTest, OtherPlacementModeCopiesTheMatrixEvenWhenSuspended) {
  st8(kReg + EffectRegistry::kPlacementMode, 0);
  uint32_t key = shown_key(0);
  add_owner(key, effect(0));
  st8(obj(0) + EffectInstance::kSuspended, 1);
  update();
  // Mode 0 takes the matrix from the source node before the update, so the effect runs with its
  // new position. Suspension does not stop the update in this mode.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CopyMatrixFrom", "tick"}));
  EXPECT_EQ(copy_->call(0).args[0], key);
  EXPECT_EQ(ld8(obj(0) + EffectInstance::kShown), 1);
}

// ---------------------------------------------------------------------------------------------
// Draw pass and view test
// ---------------------------------------------------------------------------------------------

class EffectRegistryDrawTest : public EffectRegistryTest {
 protected:
  static constexpr uint32_t kDrawState = 0x535000;
  static constexpr uint32_t kDrawStateVtable = 0x535100;

  void SetUp() override {
    EffectRegistryTest::SetUp();
    // The draw state function is slot 8 (+32) of the renderer object's table.
    put_vtable(kDrawStateVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0x120600});
    put_object(kDrawState, kDrawStateVtable);
    st32(guest_data::RendererObject, kDrawState);
    draw_state_ = &fake(0x120600, "draw state");
    // The effect base matrix: a translation.
    for (uint32_t i = 0; i < 16; ++i)
      stf32(guest_data::DrawBaseMatrix + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    // The loop above makes an identity matrix, with ones at indexes 0, 5, 10 and 15; this replaces
    // its last row, at +48, with a recognisable translation.
    put_floats(guest_data::DrawBaseMatrix + 48, {5, 6, 7, 1});
  }
  // Enabled and shown are both needed for drawing. The flags are not set here, so these effects
  // skip the view test.
  uint32_t visible_effect(uint32_t i) {
    uint32_t o = make_obj(i);
    st8(o + EffectInstance::kEnabled, 1);
    st8(o + EffectInstance::kShown, 1);
    return o;
  }
  void draw() { EXPECT_EQ(call_this(EffectRegistry_Draw, kReg, 0x5Au), 4); }

  FakeGuestFunction* draw_state_ = nullptr;
};

TEST_F(EffectRegistryDrawTest, HeldRegistryResetsTheWorldMatrixButDrawsNothing) {
  add_owner(1, visible_effect(0));
  st8(kReg + EffectRegistry::kHeld, 1);
  draw();
  // The base matrix is copied and marked dirty before the held byte is considered, so later
  // drawing does not inherit an old world matrix.
  EXPECT_EQ(floats_at(guest_data::WorldMatrix + 48, 4), (std::vector<float>{5, 6, 7, 1}));
  EXPECT_EQ(f(guest_data::WorldMatrix), 1.0f);
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1);
  EXPECT_EQ(draw_state_->count(), 1u);
  EXPECT_EQ(draws_->count(), 0u);
}

TEST_F(EffectRegistryDrawTest, EffectsWithoutViewTestAreDrawnWhenEnabledAndShown) {
  add_owner(1, visible_effect(0));
  add_owner(2, visible_effect(1));
  st8(obj(1) + EffectInstance::kShown, 0);
  st8(obj(1) + EffectInstance::kSuspended, 1);
  add_owner(3, visible_effect(2));
  st8(obj(2) + EffectInstance::kEnabled, 0);
  // Suspended at the start, yet drawn: that byte does not prevent drawing, and drawing clears it.
  st8(obj(0) + EffectInstance::kSuspended, 1);
  draw();
  ASSERT_EQ(draws_->count(), 1u);
  EXPECT_EQ(draws_->call(0).ecx, obj(0));
  EXPECT_EQ(draws_->call(0).args[0], 0x5Au);
  EXPECT_EQ(ld8(obj(0) + EffectInstance::kSuspended), 0) << "a drawn effect is no longer suspended";
  EXPECT_EQ(ld8(obj(1) + EffectInstance::kSuspended), 1) << "not shown: untouched";
}

TEST_F(EffectRegistryDrawTest, ViewTestPlacesTheDefinitionBoxAndAsksTheView) {
  uint32_t o = visible_effect(0);
  add_owner(1, o);
  // With bits 14 and 15 set, the effect goes through the view test and is marked suspended when it
  // fails.
  st16(o + EffectInstance::kFlags, 0xC000);
  constexpr uint32_t kPackage = 0x536000;
  constexpr uint32_t kRoot = 0x536100;
  st32(o + EffectInstance::kPackage, kPackage);
  // The definition is looked up again through the package: the root pointer at package +36 and the
  // index stored in the effect.
  st32(kPackage + 36, kRoot);
  st32(o + EffectInstance::kDefIndex, 4);
  put_floats(kDef + EffectDef::kBox, {-1, -2, -3, 0, 1, 2, 3, 0});
  for (uint32_t i = 0; i < 12; ++i)
    stf32(o + EffectInstance::kMatrix + 4 * i, static_cast<float>(i));
  put_floats(o + EffectInstance::kPosition, {10, 20, 30});
  auto& record =
      fake(guest_addr::DataPackage_FindData156, "PackageRoot_GetRecord").pops(4).returns(kDef);
  auto& box_transform =
      fake(guest_addr::Aabb_Transform, "BoxTransform")
          .pops(4)
          .does([this](GuestContext&, const FakeCall& k) {
            EXPECT_EQ(floats_at(k.ecx, 8), (std::vector<float>{-1, -2, -3, 0, 1, 2, 3, 0}));
            std::vector<float> placed = floats_at(k.args[0], 16);
            EXPECT_EQ(placed[4], 4.0f);
            EXPECT_EQ(placed[11], 11.0f);
            EXPECT_EQ(std::vector<float>(placed.begin() + 12, placed.end()),
                      (std::vector<float>{10, 20, 30, 1}));
          });
  auto& world = fake(guest_addr::Renderer_SetWorldMatrix, "WorldMatrix_Set");
  // Captured by reference, so the same fake can answer differently for the second draw: 0 rejects
  // the box, and -1 lets the effect be drawn.
  uint32_t cull_answer = 0;
  auto& cull = fake(guest_addr::Box_TransformCornersCull, "Box_TransformCornersCull")
                   .does([&](GuestContext& g, const FakeCall& k) {
                     EXPECT_EQ(k.args[1], guest_data::WorldViewAuxA);
                     g.g_eax = cull_answer;
                   });
  draw();
  EXPECT_EQ(record.call(0).ecx, kRoot);
  EXPECT_EQ(record.call(0).args[0], 4u);
  EXPECT_EQ(box_transform.count(), 1u);
  EXPECT_EQ(world.count(), 1u);
  EXPECT_EQ(cull.count(), 1u);
  EXPECT_EQ(draws_->count(), 0u);
  EXPECT_EQ(ld8(o + EffectInstance::kSuspended), 1) << "flag bit 15: suspended";
  // The box is placed first, then the world matrix and draw state are set, and only then is the
  // view asked.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"draw state", "PackageRoot_GetRecord",
                                                  "BoxTransform", "WorldMatrix_Set", "draw state",
                                                  "Box_TransformCornersCull"}));
  cull_answer = static_cast<uint32_t>(-1);
  draw();
  EXPECT_EQ(draws_->count(), 1u);
  EXPECT_EQ(ld8(o + EffectInstance::kSuspended), 0);
  // A definition that cannot be found any more: not drawn, suspended.
  record.returns(0);
  // The cull answer is still -1, so it is the missing definition alone that keeps the effect from
  // being drawn, and the draw count stays at 1.
  draw();
  EXPECT_EQ(draws_->count(), 1u);
  EXPECT_EQ(ld8(o + EffectInstance::kSuspended), 1);
}

}  // namespace effect_registry_test
