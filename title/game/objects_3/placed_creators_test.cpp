/*
 * Runs guest object creators against a faked allocator and faked constructors, then reads the
 * guest memory they wrote. Creators run first with MemAlloc returning 0, which must give 0 back
 * without construction, and then with MemAlloc returning a fixed block. One table covers creators
 * that call a base constructor and store a vtable and default words themselves; a second covers
 * creators that leave that work to a constructor of their own. The last test checks one stub with
 * only the allocator and the innermost constructor faked. Results travel through the emulated
 * register c.g_eax and through raw words at fixed offsets in the block.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace placed_creators_test {

// Guest address the faked MemAlloc hands out. Field checks read at this base plus the class
// offset.
constexpr uint32_t kObj = 0x500000;

class PlacedCreatorsTest : public GuestTest {};

// Drives one table through a failing and a succeeding allocation. Only a creator's own stores are
// checked, because the base constructor is a fake that records its call.
TEST_F(PlacedCreatorsTest, EachCreatorAllocatesItsSizeAndStoresItsDefaults) {
  // The value is neither zero nor a default from the table, so a timer that copied the clock can
  // be recognised at offset 1024.
  stf32(guest_data::GameClock, 6.5f);
  // A byte offset from the start of the block and the exact 32 bits expected there. Floats go
  // through bits(), so they compare bit for bit, without a tolerance.
  struct Word {
    uint32_t off, value;
  };
  // One class: its creator and stub, the allocation size, the constructor to expect, the vtable,
  // and whether a timer pair sits at 1020 and 1024. The last word often ends the block:
  // TimerArcObject has 1064 + 4 = 1068, its size. Keep size and offsets in step when a class
  // changes.
  struct Case {
    GuestFn fn, stub;
    uint32_t size, base, vtable;
    bool timer;
    std::vector<Word> words;
  } cases[] = {
      {TimedPairObject_Create,
       TimedPairObject_CreateStub,
       1184,
       guest_addr::TimedObject_Construct,
       guest_data::TimedPairObject_vtable,
       false,
       {{1176, 0}, {1180, bits(4.0f)}}},
      {RateObjectA_Create,
       RateObjectA_CreateStub,
       1028,
       guest_addr::GameObject_Construct,
       guest_data::RateObjectA_vtable,
       false,
       {{1020, bits(0.02f)}, {1024, 0}}},
      {ArcRateObject_Create,
       ArcRateObject_CreateStub,
       1032,
       guest_addr::GameObject_Construct,
       guest_data::ArcRateObject_vtable,
       false,
       {{1020, 0xA5A50002u}, {1024, bits(0.05f)}, {1028, bits(3.1415927f)}}},
      {RateObjectB_Create,
       RateObjectB_CreateStub,
       1028,
       guest_addr::GameObject_Construct,
       guest_data::RateObjectB_vtable,
       false,
       {{1020, bits(0.01f)}, {1024, 0}}},
      {TimedRateObjectA_Create,
       TimedRateObjectA_CreateStub,
       1192,
       guest_addr::TimedObject_Construct,
       guest_data::TimedRateObjectA_vtable,
       false,
       {{1176, bits(0.01f)}, {1180, 0}, {1184, 0}, {1188, bits(2.0f)}}},
      {TimedRateObjectB_Create,
       TimedRateObjectB_CreateStub,
       1188,
       guest_addr::TimedObject_Construct,
       guest_data::TimedRateObjectB_vtable,
       false,
       {{1176, 0}, {1180, bits(0.01f)}, {1184, bits(0.5f)}}},
      {TimerArcObject_Create,
       TimerArcObject_CreateStub,
       1068,
       guest_addr::GameObject_Construct,
       guest_data::TimerArcObject_vtable,
       true,
       {{1060, bits(4.0f)}, {1064, bits(0.7853982f)}}},
      {TimerObjectA_Create,
       TimerObjectA_CreateStub,
       1060,
       guest_addr::GameObject_Construct,
       guest_data::TimerObjectA_vtable,
       true,
       {}},
      {IdHolderObjectA_Create,
       IdHolderObjectA_CreateStub,
       1028,
       guest_addr::GameObject_Construct,
       guest_data::IdHolderObjectA_vtable,
       false,
       {{1020, 0}, {1024, 0x040000B7u}}},
      {IdHolderObjectB_Create,
       IdHolderObjectB_CreateStub,
       1028,
       guest_addr::GameObject_Construct,
       guest_data::IdHolderObjectB_vtable,
       false,
       {{1020, 0}, {1024, 0x040000B7u}}},
      {TimerVariantObject_Create,
       TimerVariantObject_CreateStub,
       1040,
       guest_addr::GameObject_Construct,
       guest_data::TimerVariantObject_vtable,
       true,
       {{1028, 0}, {1032, 0x020000E2u}, {1036, 0}}},
      {TimerIdObjectA_Create,
       TimerIdObjectA_CreateStub,
       1032,
       guest_addr::GameObject_Construct,
       guest_data::TimerIdObjectA_vtable,
       true,
       {{1028, 0xFFFFFFFFu}}},
      {TimerIdObjectB_Create,
       TimerIdObjectB_CreateStub,
       1036,
       guest_addr::GameObject_Construct,
       guest_data::TimerIdObjectB_vtable,
       true,
       {{1028, 0xFFFFFFFFu}, {1032, bits(8.0f)}}},
      // The plain classes and the point chains store nothing past their table.
      {PlainObjectA_Create_5A4D0,
       PlainObjectA_CreateStub,
       1024,
       guest_addr::GameObject_Construct,
       guest_data::PlainObjectA_vtable_304A20,
       false,
       {{1020, 0xA5A5A5A5u}}},
      {PlainObjectB_Create_5A550,
       PlainObjectB_CreateStub,
       1028,
       guest_addr::GameObject_Construct,
       guest_data::PlainObjectB_vtable_304C08,
       false,
       {{1020, 0xA5A5A5A5u}, {1024, 0xA5A5A5A5u}}},
      {PlainObjectC_Create_5A5D0,
       PlainObjectC_CreateStub,
       1024,
       guest_addr::GameObject_Construct,
       guest_data::PlainObjectC_vtable_304DF0,
       false,
       {{1020, 0xA5A5A5A5u}}},
      {PlainObjectD_Create,
       PlainObjectD_CreateStub,
       1020,
       guest_addr::GameObject_Construct,
       guest_data::PlainObjectD_vtable,
       false,
       {}},
      {PlainWeightSwitch_Create,
       PlainWeightSwitch_CreateStub,
       1212,
       guest_addr::WeightSwitch_Construct,
       guest_data::PlainWeightSwitch_vtable,
       false,
       {{1196, 0xA5A5A5A5u}}},
      {BeamEmitter_CreateVariant3026d0,
       PointChainObjectA_CreateStub,
       1328,
       guest_addr::BeamEmitter_Construct,
       guest_data::PointChainObjectA_vtable,
       false,
       {{1020, 0xA5A5A5A5u}}},
      {BeamEmitter_CreateVariant3028b8,
       PointChainObjectB_CreateStub,
       1328,
       guest_addr::BeamEmitter_Construct,
       guest_data::PointChainObjectB_vtable,
       false,
       {{1020, 0xA5A5A5A5u}}},
  };
  for (const Case& k : cases) {
    // The creator and its stub must behave alike, so both take the same path through the checks.
    for (GuestFn fn : {k.fn, k.stub}) {
      // The fakes are registered again for each entry point. The empty-list check and the index 0
      // checks below count from this registration, not from earlier cases.
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      auto& base = fake(k.base, "Base");
      call_std(fn);
      // With no block the creator must answer 0 and must not run the base constructor on a null
      // object.
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_TRUE(base.calls().empty());
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      alloc.returns(kObj);
      // Fills the words from 1020 up to 1199 after the failed run, so words the creator skips stay
      // visible. The plain classes expect 0xA5A5A5A5 untouched. ArcRateObject expects 0xA5A50002
      // at 1020, meaning the low half became 2 and the upper half was left alone.
      for (uint32_t off = 1020; off < 1200; off += 4) st32(kObj + off, 0xA5A5A5A5u);
      call_std(fn);
      EXPECT_EQ(c.g_eax, kObj);
      // Index 0 is the successful run, because the failed run was just shown to make no base call.
      EXPECT_EQ(base.call(0).ecx, kObj);
      EXPECT_EQ(ld32(kObj), k.vtable);
      // For RateObjectA this compares 1020 with the bits of 0.02f and 1024 with 0. The size and
      // offset in the message identify the failing row.
      for (const Word& w : k.words)
        EXPECT_EQ(ld32(kObj + w.off), w.value) << k.size << " +" << w.off;
      // Timer classes start with 0.0 at 1020 and the current GameClock, 6.5 here, at 1024.
      if (k.timer) {
        EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{0.0f, 6.5f})) << k.size;
      }
    }
  }
}

// The classes with a constructor of their own: the creator allocates the class size and hands the
// block to that constructor, or returns 0 without running it.
TEST_F(PlacedCreatorsTest, OwnConstructorCreatorsAllocateAndConstruct) {
  // No vtable or field list is needed here, because the faked constructor stands where those
  // stores would happen. Only the size and the constructor address are checked.
  struct Case {
    GuestFn fn, stub;
    uint32_t size, ctor;
  } cases[] = {
      {ParamBlockObject_Create_59EA0, ParamBlockObject_CreateStub, 1180,
       guest_addr::ParamBlockObject_Construct},
      {TimedRiserObject_Create, TimedRiserObject_CreateStub, 1084,
       guest_addr::TimedRiserObject_Construct},
      {ExtenderObject_Create, ExtenderObject_CreateStub, 1064,
       guest_addr::ExtenderObject_Construct},
      {CycleSelectorObject_Create, CycleSelectorObject_CreateStub, 1060,
       guest_addr::CycleSelectorObject_Construct},
  };
  for (const Case& k : cases) {
    // Both entry points must allocate the same size and reach the same constructor.
    for (GuestFn fn : {k.fn, k.stub}) {
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      // The odd return value separates two possible results: the creator must return the block
      // address, not whatever the constructor left in eax.
      auto& ctor = fake(k.ctor, "Construct").returns(0x12345678u);
      call_std(fn);
      EXPECT_EQ(c.g_eax, 0u) << k.size;
      // A failed allocation must not reach the constructor, which would otherwise run with a null
      // object.
      EXPECT_TRUE(ctor.calls().empty()) << k.size;
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      alloc.returns(kObj);
      call_std(fn);
      EXPECT_EQ(c.g_eax, kObj) << k.size;
      // Asserted rather than expected, so the test stops before reading call 0 of an empty list.
      // It also rules out constructing twice.
      ASSERT_EQ(ctor.calls().size(), 1u) << k.size;
      EXPECT_EQ(ctor.call(0).ecx, kObj);
    }
  }
}

// Only MemAlloc and TimedObject_Construct are faked, so the rest of the switch's construction runs
// for real and its stored words can be checked.
TEST_F(PlacedCreatorsTest, LinkedWeightSwitchStubBuildsTheLinkedSwitch) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(LinkedWeightSwitch_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  // The last word checked, at 1216, ends at 1220, which is exactly the allocated size.
  EXPECT_EQ(alloc.call(0).args[0], 1220u);
  fake(guest_addr::TimedObject_Construct, "TimedObject_Construct");
  alloc.returns(kObj);
  call_std(LinkedWeightSwitch_CreateStub);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::LinkedWeightSwitch_vtable);
  EXPECT_EQ(ld32(kObj + 1212), 2u);
  EXPECT_EQ(ld32(kObj + 1216), 1u);
  // All ones in this word, which lies below the two words at 1212 and 1216. For PlainWeightSwitch
  // the same offset keeps its fill, because there the whole WeightSwitch constructor is faked.
  EXPECT_EQ(ld32(kObj + 1196), 0xFFFFFFFFu);
}

}  // namespace placed_creators_test
