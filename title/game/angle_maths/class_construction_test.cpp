/*
 * Tests that the object classes built here end up with the right size, vtable and starting fields,
 * and that they are torn down in the right order. The fixture replaces the allocator and the base
 * constructors, so a factory builds its object at one fixed address and the tests read fields back
 * by byte offset. The block is filled with a pattern beforehand, which tells a field set to zero
 * from one that was not written. Table cases share that block, so the loops reset what they check
 * before calling. The destructor test reads call order from the log instead of memory.
 */
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace class_construction_test {

// The address the fake allocator hands out, so a field at offset 1020 is read at kBlock + 1020.
constexpr uint32_t kBlock = 0x500000;

// Installs the fakes afresh for each test. The allocator's handle is kept because the factory test
// reads the requested size from it and switches its answer between success and failure.
class ClassConstructionTest : public GuestTest {
 protected:
  FakeGuestFunction* alloc_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The count is in 32-bit words: 700 words are 2800 bytes, enough to cover the largest object
    // built here, 2524 bytes.
    guest_fill32(kBlock, 0xEEEEEEEEu, 700);
    // 12.5 has an exact float form and differs from zero and from the pattern, so a field that
    // took the clock can be compared for equality.
    stf32(guest_data::GameClock, 12.5f);
    // One fake serves all three base constructors, so the tests treat a class alike whichever of
    // them it calls.
    for (uint32_t base : {guest_addr::SmallObject_ctor, guest_addr::GameObject_Construct,
                          guest_addr::TimedObject_Construct}) {
      fake(base, "base").does([](GuestContext& g, const FakeCall& k) {
        // Leaves a marker in the vtable word. A class passes only if it stores its own vtable
        // after the base constructor has run; in the reverse order the marker would remain.
        st32(k.ecx, 0x12345678u);
        // Hands the object back in EAX, so code that carries on with the base constructor's result
        // still has the right address.
        g.g_eax = k.ecx;
      });
    }
    // The member constructors are faked as well, so the tests cover where they are called and not
    // what they build.
    fake(guest_addr::ObjectParamBlock_ctor, "params");
    fake(guest_addr::LinkedNodeSet_Construct, "nodes");
  }
};

// The expected EAX is either the address of a record or the contents of a word, depending on the
// getter.
struct Getter {
  GuestFn fn;
  uint32_t want;
};

TEST_F(ClassConstructionTest, OneLineGetters) {
  // The order here must match the last seven cases below: the word at index i is seeded with 0x100
  // + i, so Word348ED8 at index 2 must come back as 0x102. Distinct seeds expose a getter that
  // reads a neighbour's word.
  const uint32_t words[] = {guest_data::Word348EB4, guest_data::Word348EB8, guest_data::Word348ED8,
                            guest_data::Word348EDC, guest_data::Word348EF4, guest_data::Word348F08,
                            guest_data::Word348F0C};
  for (uint32_t i = 0; i < 7; ++i) st32(words[i], 0x100 + i);
  const Getter cases[] = {
      {GetTypeDescriptor2F5EA8, guest_data::TypeDescriptor2F5EA8},
      {GetTypeDescriptor2F5EC8, guest_data::TypeDescriptor2F5EC8},
      {GetTypeDescriptor2F5EE8, guest_data::TypeDescriptor2F5EE8},
      {GetTypeDescriptor2F5EF8, guest_data::TypeDescriptor2F5EF8},
      {GetTypeDescriptor2F5EB8, guest_data::TypeDescriptor2F5EB8},
      {GetTypeDescriptor2F6A34, guest_data::TypeDescriptor2F6A34},
      {GetTypeDescriptor2F6A64, guest_data::TypeDescriptor2F6A64},
      {GetTypeDescriptor2F6A44, guest_data::TypeDescriptor2F6A44},
      {GetTypeDescriptor2F6A54, guest_data::TypeDescriptor2F6A54},
      {GetTypeDescriptor2F6A74, guest_data::TypeDescriptor2F6A74},
      {GetTypeDescriptor2F6A84, guest_data::TypeDescriptor2F6A84},
      {GetTypeDescriptor2F6A94, guest_data::TypeDescriptor2F6A94},
      {GetTypeDescriptor2F7618, guest_data::TypeDescriptor2F7618},
      {GetTypeDescriptor2F7638, guest_data::TypeDescriptor2F7638},
      {GetTypeDescriptor2F7648, guest_data::TypeDescriptor2F7648},
      {GetTypeDescriptor2F7660, guest_data::TypeDescriptor2F7660},
      {GetTypeDescriptor2F7670, guest_data::TypeDescriptor2F7670},
      {GetTypeDescriptor2F7680, guest_data::TypeDescriptor2F7680},
      {GetTypeDescriptor2F81CC, guest_data::TypeDescriptor2F81CC},
      {GetRecord348EBC, guest_data::Record348EBC},
      {GetRecord348EE0, guest_data::Record348EE0},
      {GetRecord348EF8, guest_data::Record348EF8},
      {GetRecord348F10, guest_data::Record348F10},
      {GetWord348EB4, 0x100}, {GetWord348EB8, 0x101}, {GetWord348ED8, 0x102}, {GetWord348EDC, 0x103},
      {GetWord348EF4, 0x104}, {GetWord348F08, 0x105}, {GetWord348F0C, 0x106},
  };
  for (const auto& k : cases) {
    // Cleared so that an answer left over from the previous case cannot pass for this one.
    c.g_eax = 0;
    // The call helper's result is the number of argument bytes the callee removes, which is 0 for
    // a getter without arguments.
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  // A float result comes back on the x87 stack, so it is popped instead of read from EAX. 0.75 is
  // exact in binary, which lets the widened value be compared for equality.
  stf32(guest_data::PanRearSectorWidth, 0.75f);
  EXPECT_EQ(call_this(GetFloat2F1DB0, kBlock), 0);
  EXPECT_EQ(c.fpop(), 0.75);
  // Both setters write the same word, so each result is checked before the next call overwrites
  // it.
  EXPECT_EQ(call_this(Object_SetFlagId292To97, kBlock), 0);
  EXPECT_EQ(ld32(kBlock + 292), 0x44000061u);
  EXPECT_EQ(call_this(Object_SetFlagId292To224, kBlock), 0);
  EXPECT_EQ(ld32(kBlock + 292), 0x440000E0u);
}

// The extra pairs are {byte offset, expected word} for fields a class sets beyond the four shared
// key words.
struct KeyedCase {
  GuestFn fn;
  uint32_t vtable;
  std::vector<std::pair<uint32_t, uint32_t>> extra;
};

TEST_F(ClassConstructionTest, KeyedConstructorsStoreTheirKeys) {
  const KeyedCase cases[] = {
      {SmallObject61B0_ConstructKeyed, guest_data::SmallObject61B0_vtable, {}},
      {SmallObject6B58_ConstructKeyed, guest_data::SmallObject6B58_vtable, {{292, 0x44000061u}}},
      {SmallObject6E20_ConstructKeyed, guest_data::SmallObject6E20_vtable, {}},
      {SmallObject6EF8_ConstructKeyed, guest_data::SmallObject6EF8_vtable, {}},
      {StageSwitchObject_ConstructKeyed, guest_data::StageSwitchObject_vtable, {{296, 0}, {300, 0}, {304, 0}}},
      {SmallObject8200_ConstructKeyed, guest_data::SmallObject8200_vtable, {}},
  };
  for (const auto& k : cases) {
    // 80 words are 320 bytes, which covers the largest keyed object, 312 bytes, and wipes what the
    // previous class wrote.
    guest_fill32(kBlock, 0xEEEEEEEEu, 80);
    // Four 4-byte arguments make the 16 bytes the constructor must remove. They land at offsets
    // 220, 140, 144 and 224, in that order.
    EXPECT_EQ(call_this(k.fn, kBlock, 0x01000087u, 1u, 6u, 0u), 16);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 220), 0x01000087u);
    EXPECT_EQ(ld32(kBlock + 140), 1u);
    EXPECT_EQ(ld32(kBlock + 144), 6u);
    // The argument is 0 but the block held the pattern, so this still proves that the word was
    // written.
    EXPECT_EQ(ld32(kBlock + 224), 0u);
    for (auto [off, v] : k.extra) EXPECT_EQ(ld32(kBlock + off), v) << off;
  }
}

// The check function reads the fields peculiar to one class. It runs while the block still holds
// the finished object, before the failing allocation is tried.
struct FactoryCase {
  const char* name;
  GuestFn fn;
  uint32_t size;
  uint32_t vtable;
  std::function<void()> check;
};

TEST_F(ClassConstructionTest, FactoriesBuildTheirClasses) {
  const FactoryCase cases[] = {
      {"61B0", SmallObject61B0_Create, 296, guest_data::SmallObject61B0_vtable, [] {}},
      {"stepped", SteppedValueObject_Create, 1060, guest_data::SteppedValueObject_vtable,
       [this] {
         // Compared as raw bits, so the stored constant must match exactly, without any float
         // tolerance.
         EXPECT_EQ(ld32(kBlock + 1020), 0x3F860A92u);
         EXPECT_EQ(ldf32(kBlock + 1024), 2.0f);
         EXPECT_EQ(ldf32(kBlock + 1032), 0.005f);
         for (uint32_t off : {1028u, 1036u, 1040u, 1044u, 1056u}) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
       }},
      {"stepped wrapper", SteppedValueObject_CreateWrapper, 1060, guest_data::SteppedValueObject_vtable, [] {}},
      {"6470", TimedObject6470_Create, 1200, guest_data::TimedObject6470_vtable,
       [this] {
         EXPECT_EQ(ld32(kBlock + 1176), 0u);
         EXPECT_EQ(ldf32(kBlock + 1180), 1.0f);
         EXPECT_EQ(ldf32(kBlock + 1184), 0.1f);
         EXPECT_EQ(ldf32(kBlock + 1188), 0.1f);
       }},
      {"6470 wrapper", TimedObject6470_CreateWrapper, 1200, guest_data::TimedObject6470_vtable, [] {}},
      {"6660", TimerObject6660_Create, 1036, guest_data::TimerObject6660_vtable,
       [this] {
         // A timer is two words, the time left and the clock of its last update. It starts
         // stopped, with the clock word already taken from the game clock.
         EXPECT_EQ(ld32(kBlock + 1028), 0u);
         EXPECT_EQ(ldf32(kBlock + 1032), 12.5f);
         EXPECT_EQ(ldf32(kBlock + 1020), 10.0f);
         EXPECT_EQ(ldf32(kBlock + 1024), 1.0f);
       }},
      {"6660 wrapper", TimerObject6660_CreateWrapper, 1036, guest_data::TimerObject6660_vtable, [] {}},
      {"6848", TimedObject6848_Create, 1176, guest_data::TimedObject6848_vtable, [] {}},
      {"6848 wrapper", TimedObject6848_CreateWrapper, 1176, guest_data::TimedObject6848_vtable, [] {}},
      {"6B58", SmallObject6B58_Create, 296, guest_data::SmallObject6B58_vtable, [] {}},
      {"6E20", SmallObject6E20_Create, 296, guest_data::SmallObject6E20_vtable, [] {}},
      {"6EF8", SmallObject6EF8_Create, 296, guest_data::SmallObject6EF8_vtable, [] {}},
      {"spin", SpinningObject_Create, 1216, guest_data::SpinningObject_vtable,
       [this] {
         EXPECT_EQ(ld32(kBlock + 1196), 0u);
         EXPECT_EQ(ld32(kBlock + 1200), 0u);
         EXPECT_EQ(ld32(kBlock + 1204), 0u);
         EXPECT_EQ(ldf32(kBlock + 1208), 12.5f);
         // Only one byte is read because the flag is a byte; the rest of its word is not checked.
         EXPECT_EQ(ld8(kBlock + 1212), 0u);
         EXPECT_EQ(ldf32(kBlock + 1188), 0.5f);
         EXPECT_EQ(ldf32(kBlock + 1192), 1.0f);
       }},
      {"spin wrapper", SpinningObject_CreateWrapper, 1216, guest_data::SpinningObject_vtable, [] {}},
      {"spin B", SpinningObjectB_Create, 1216, guest_data::SpinningObjectB_vtable,
       [this] { EXPECT_EQ(ldf32(kBlock + 1192), 1.0f); }},
      {"spin B wrapper", SpinningObjectB_CreateWrapper, 1216, guest_data::SpinningObjectB_vtable, [] {}},
      {"spin C", SpinningObjectC_Create, 1216, guest_data::SpinningObjectC_vtable, [] {}},
      {"spin C wrapper", SpinningObjectC_CreateWrapper, 1216, guest_data::SpinningObjectC_vtable, [] {}},
      {"73B0", GameObject73B0_Create, 1040, guest_data::GameObject73B0_vtable, [] {}},
      {"73B0 wrapper", GameObject73B0_CreateWrapper, 1040, guest_data::GameObject73B0_vtable, [] {}},
      {"switch", StageSwitchObject_Create, 312, guest_data::StageSwitchObject_vtable,
       [this] {
         EXPECT_EQ(ld32(kBlock + 296), 0u);
         EXPECT_EQ(ld32(kBlock + 300), 0u);
         EXPECT_EQ(ld32(kBlock + 304), 0xEEEEEEEEu);  // only the keyed constructor clears +304
       }},
      {"params", ParamBlockObject_Create_39670, 1196, guest_data::ParamBlockObject_vtable, [] {}},
      {"ring", ExpandingRing_Create, 1200, guest_data::ExpandingRing_vtable, [] {}},
      {"ring wrapper", ExpandingRing_CreateWrapper, 1200, guest_data::ExpandingRing_vtable, [] {}},
      {"fading", FadingObject_Create, 1044, guest_data::FadingObject_vtable, [] {}},
      {"fading wrapper", FadingObject_CreateWrapper, 1044, guest_data::FadingObject_vtable, [] {}},
      {"flight", GuidedFlightObject_Create, 2524, guest_data::GuidedFlightObject_vtable,
       [this] {
         EXPECT_EQ(ld32(kBlock + 1024), 0u);
         EXPECT_EQ(ldf32(kBlock + 1028), 12.5f);
       }},
      {"flight wrapper", GuidedFlightObject_CreateWrapper, 2524, guest_data::GuidedFlightObject_vtable, [] {}},
      {"pickup", BouncingPickup_Create, 1060, guest_data::BouncingPickup_vtable, [] {}},
      {"pickup wrapper", BouncingPickup_CreateWrapper, 1060, guest_data::BouncingPickup_vtable, [] {}},
      {"8200", SmallObject8200_Create, 296, guest_data::SmallObject8200_vtable, [] {}},
  };
  for (const auto& k : cases) {
    // Refilled for each class, since fields left by the previous one could otherwise satisfy the
    // checks.
    guest_fill32(kBlock, 0xEEEEEEEEu, 700);
    // Forgets earlier calls so that the count and the first recorded argument belong to this
    // class. The block must be offered again because the previous pass ended with the allocator
    // answering 0.
    alloc_->clear();
    alloc_->returns(kBlock);
    EXPECT_EQ(call_std(k.fn), 0) << k.name;
    EXPECT_EQ(c.g_eax, kBlock) << k.name;
    ASSERT_EQ(alloc_->count(), 1u) << k.name;
    EXPECT_EQ(alloc_->call(0).args[0], k.size) << k.name;
    EXPECT_EQ(ld32(kBlock), k.vtable) << k.name;
    k.check();
    // Second half of the case: with no memory the factory must answer 0. Four words of pattern are
    // enough here, as only the vtable word is looked at afterwards.
    alloc_->returns(0);
    guest_fill32(kBlock, 0xEEEEEEEEu, 4);
    EXPECT_EQ(call_std(k.fn), 0) << k.name;
    EXPECT_EQ(c.g_eax, 0u) << k.name;
    EXPECT_EQ(ld32(kBlock), 0xEEEEEEEEu) << k.name;  // nothing constructed
  }
}

TEST_F(ClassConstructionTest, MembersOfTheParamBlockAndFlightClasses) {
  // Faked again to get handles, because the fixture does not keep the ones it made.
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "params");
  auto& nodes = fake(guest_addr::LinkedNodeSet_Construct, "nodes");
  // Two factories are run against one fake, so call 0 belongs to the first and call 1 to the
  // second; both must build the member at the same offset.
  call_std(ParamBlockObject_Create_39670);
  call_std(ExpandingRing_Create);
  ASSERT_EQ(params.count(), 2u);
  EXPECT_EQ(params.call(0).ecx, kBlock + 1020);
  EXPECT_EQ(params.call(1).ecx, kBlock + 1020);
  call_std(GuidedFlightObject_Create);
  ASSERT_EQ(nodes.count(), 1u);
  EXPECT_EQ(nodes.call(0).ecx, kBlock + 1068);
}

// The sounds field is the byte offset of the sound list within the object; the base name is the
// text expected in the call log.
struct DtorCase {
  GuestFn deleting;
  uint32_t sounds;
  uint32_t base;
  const char* base_name;
};

TEST_F(ClassConstructionTest, DestructorsStopTheirSoundsFirst) {
  // The stop call takes one 4-byte argument, which the callee removes, so the fake has to pop it
  // to keep the stack balanced.
  auto& stop = fake(guest_addr::SoundList_Stop, "SoundList_Stop").pops(4);
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  fake(guest_addr::TaskNode_dtor, "TaskNode_dtor");
  const DtorCase cases[] = {
      {SpinningObject_DeletingDtor, 1196, guest_addr::GameObject_Destruct, "GameObject_Destruct"},
      {SpinningObjectBC_DeletingDtor, 1196, guest_addr::GameObject_Destruct, "GameObject_Destruct"},
      {StageSwitchObject_DeletingDtor, 296, guest_addr::TaskNode_dtor, "TaskNode_dtor"},
      {GuidedFlightObject_DeletingDtor, 1400, guest_addr::GameObject_Destruct, "GameObject_Destruct"},
  };
  for (const auto& k : cases) {
    expect_deleting_dtor(k.deleting, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
      // Guards the two indexed reads below. The order matters because the sound list lies inside
      // the object, so it is stopped before the base class is torn down.
      ASSERT_GE(call_log().size(), 2u);
      EXPECT_EQ(call_log()[0], "SoundList_Stop");
      EXPECT_EQ(call_log()[1], k.base_name);
      // The handle is shared by all the cases, so the latest call is the one that belongs to this
      // object.
      EXPECT_EQ(stop.calls().back().ecx, self + k.sounds);
      EXPECT_EQ(stop.calls().back().args[0], 0u);
    });
  }
}

}  // namespace class_construction_test
