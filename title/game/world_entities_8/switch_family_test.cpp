/*
 * Runs the switch family's creators, broadcasts and descriptor getters on guest memory, with the
 * allocator, the base constructor and the listener calls replaced by recording fakes. A test lays
 * out the words a function reads at fixed offsets, calls it, then compares memory, EAX and the
 * recorded calls. The base constructor fake supplies known defaults, which show what a variant
 * keeps and what it replaces. Recorded calls pile up in the fixture, so the loops that count them
 * clear them before each case.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_8.h"

namespace switch_family_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kRecord = 0x710000;

class SwitchFamilyTest : public EntityTest {
 protected:
  // The base constructor's values, as the family relies on them.
  void base_ctor() {
    // The fake writes through ECX and returns the same address in EAX, which the test expects back
    // from each creator. Its non-zero words at +980, +1020 and +1024 make a creator that
    // overwrites them distinguishable from one that leaves them alone.
    fake(guest_addr::SwitchObject_Construct, "SwitchObject_Construct").does([](GuestContext& g, const FakeCall& f) {
      st32(f.ecx, guest_data::SwitchObject_vtable);
      st32(f.ecx + 956, 2);
      st32(f.ecx + 980, 0x00F0F0F0u);
      st32(f.ecx + 1020, 0x0200001Bu);
      st32(f.ecx + 1024, 0x0200001Cu);
      g.g_eax = f.ecx;
    });
  }
};

TEST_F(SwitchFamilyTest, EveryCreatorBuildsItsClass) {
  struct Case {
    GuestFn create, alias;
    // a and b are the words expected at +1020 and +1024, query the one at +980. Variant 9 lists
    // 0x0200001B, 0x0200001C and 0x00F0F0F0, so the base values must survive; query 0 in variant 1
    // means the word has to be cleared after the base constructor has run.
    uint32_t entry, size, vtable, a, b, query;
    bool clears_byte;
  } cases[] = {
      {SwitchVariant1_Create, SwitchVariant1_CreateAlias, guest_addr::SwitchVariant1_Create, 1068,
       guest_data::SwitchVariant1_vtable, 0x0200001B, 0x0200001C, 0, false},
      {SwitchVariant2_Create, SwitchVariant2_CreateAlias, guest_addr::SwitchVariant2_Create, 1068,
       guest_data::SwitchVariant2_vtable, 0x02000064, 0x02000063, 0x00F0F0F0, false},
      {SwitchVariant3_Create, SwitchVariant3_CreateAlias, guest_addr::SwitchVariant3_Create, 1072,
       guest_data::SwitchVariant3_vtable, 0x0200019A, 0x0200019B, 0x00F0F0F0, true},
      {SwitchVariant4_Create, SwitchVariant4_CreateAlias, guest_addr::SwitchVariant4_Create, 1068,
       guest_data::SwitchVariant4_vtable, 0x02000064, 0x02000063, 0x00F0F0F0, false},
      {SwitchVariant5_Create, SwitchVariant5_CreateAlias, guest_addr::SwitchVariant5_Create, 1072,
       guest_data::SwitchVariant5_vtable, 0x02000195, 0x02000195, 0x00F0F0F0, true},
      {SwitchVariant6_Create, SwitchVariant6_CreateAlias, guest_addr::SwitchVariant6_Create, 1076,
       guest_data::SwitchVariant6_vtable, 0x0200001B, 0x0200001C, 0, false},
      {SwitchVariant7_Create, SwitchVariant7_CreateAlias, guest_addr::SwitchVariant7_Create, 1068,
       guest_data::SwitchVariant7_vtable, 0x0200001B, 0x0200001C, 0, false},
      {SwitchVariant8_Create, SwitchVariant8_CreateAlias, guest_addr::SwitchVariant8_Create, 1068,
       guest_data::SwitchVariant8_vtable, 0x02000064, 0x02000063, 0x00F0F0F0, false},
      {SwitchVariant9_Create, SwitchVariant9_CreateAlias, guest_addr::SwitchVariant9_Create, 1072,
       guest_data::SwitchVariant9_vtable, 0x0200001B, 0x0200001C, 0x00F0F0F0, false},
  };
  for (const auto& k : cases) {
    for (GuestFn fn : {k.create, k.alias}) {
      clear_calls();
      // The 0x5A pattern covers more than the largest object, 1076 bytes, so a byte the creator
      // never wrote still reads 0x5A.
      guest_fill(kBlock, 0x5A, 1100);
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
      base_ctor();
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kBlock);
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      EXPECT_EQ(alloc.call(0).ret, k.entry + 1);
      EXPECT_EQ(ld32(kBlock), k.vtable);
      EXPECT_EQ(ld32(kBlock + 1020), k.a);
      EXPECT_EQ(ld32(kBlock + 1024), k.b);
      EXPECT_EQ(ld32(kBlock + 980), k.query);
      // Variants 3 and 5 read 0 here; variant 9 keeps the fill although it is 1072 bytes long too.
      EXPECT_EQ(ld8(kBlock + 1068), k.clears_byte ? 0u : 0x5Au);
      // No creator initialises this word, not even that of variant 6, whose 1076 bytes include it.
      EXPECT_EQ(ld32(kBlock + 1072), 0x5A5A5A5Au);

      // A failed allocation must give EAX 0 without running the constructor, which would otherwise
      // write through a null object.
      fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
      auto& ctor = fake(guest_addr::SwitchObject_Construct, "SwitchObject_Construct");
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, 0u);
      EXPECT_EQ(ctor.count(), 0u);
    }
  }
}

TEST_F(SwitchFamilyTest, BroadcastsSendTheStateFlagsAndKeyPair) {
  struct Case {
    GuestFn fn;
    // Both broadcasts send the same record and differ here in the message word alone, checked with
    // the state at 1.
    uint32_t message;
  } cases[] = {{SwitchObject_BroadcastParams, 0xFFFFFFFFu}, {SwitchObject_BroadcastParamsByState, 1}};
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 16, kNode);
    st32(kObject + 956, 1);
    st32(kNode + 36, 0x1234);
    st32(kNode + 76, 0xAAA1);
    st32(kNode + 80, 0xBBB2);
    // pops gives the bytes of stack arguments the callee removes: 4 for one argument, 8 for two,
    // 12 for three.
    auto& create = fake(guest_addr::SmallRecord28_Create, "SmallRecord28_Create").pops(4).returns(kRecord);
    auto& append = fake(guest_addr::PairArray_AppendB, "PairArray_AppendB").pops(8);
    auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "NotifyAllAttachments").pops(12);
    auto& dtor = fake(guest_addr::SmallRecord28_dtor, "SmallRecord28_dtor");
    auto& free = fake(guest_addr::MemFree, "MemFree");
    EXPECT_EQ(call_this(k.fn, kObject), 0);
    EXPECT_EQ(create.call(0).args[0], 10u);
    ASSERT_EQ(append.count(), 4u);
    const uint32_t values[] = {1, 0x1234, 0xAAA1, 0xBBB2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(append.call(i).ecx, kRecord);
      EXPECT_EQ(append.call(i).args[0], values[i]);
      EXPECT_EQ(append.call(i).args[1], 0x48000000u);
    }
    ASSERT_EQ(all.count(), 1u);
    EXPECT_EQ(all.call(0).ecx, guest_data::ListenerRegistry);
    EXPECT_EQ(all.call(0).args[0], kObject);
    EXPECT_EQ(all.call(0).args[1], kRecord);
    EXPECT_EQ(all.call(0).args[2], k.message);
    EXPECT_EQ(dtor.call(0).ecx, kRecord);
    EXPECT_EQ(free.call(0).args[0], kRecord);
    EXPECT_EQ(call_log().back(), "MemFree");
  }
}

TEST_F(SwitchFamilyTest, BroadcastsSendNothingWithoutNodeOrRecord) {
  for (GuestFn fn : {SwitchObject_BroadcastParams, SwitchObject_BroadcastParamsByState}) {
    clear_calls();
    st32(kObject + 16, 0);
    // With no node the function must return before creating a record, so this null result matters
    // only in the second call.
    auto& create = fake(guest_addr::SmallRecord28_Create, "SmallRecord28_Create").pops(4).returns(0);
    auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "NotifyAllAttachments").pops(12);
    call_this(fn, kObject);
    EXPECT_EQ(create.count(), 0u);
    st32(kObject + 16, kNode);
    call_this(fn, kObject);
    EXPECT_EQ(create.count(), 1u);
    EXPECT_EQ(all.count(), 0u);
    // The creation call is the sole log entry, so a null record is neither filled, sent, destroyed
    // nor freed.
    EXPECT_EQ(call_log().size(), 1u);
  }
}

TEST_F(SwitchFamilyTest, GettersAnswerTheirDescriptors) {
  struct Case {
    GuestFn fn;
    uint32_t desc;
  } cases[] = {
      {GetTypeDescriptor332A60, guest_data::TypeDescriptor332A60}, {GetTypeDescriptor332A70, guest_data::TypeDescriptor332A70},
      {GetTypeDescriptor332A80, guest_data::TypeDescriptor332A80}, {GetTypeDescriptor332AC0, guest_data::TypeDescriptor332AC0},
      {GetTypeDescriptor332AD0, guest_data::TypeDescriptor332AD0}, {GetTypeDescriptor332B10, guest_data::TypeDescriptor332B10},
      {GetTypeDescriptor332A90, guest_data::TypeDescriptor332A90}, {GetTypeDescriptor332AA0, guest_data::TypeDescriptor332AA0},
      {GetTypeDescriptor332AE0, guest_data::TypeDescriptor332AE0}, {GetTypeDescriptor332B00, guest_data::TypeDescriptor332B00},
      {GetTypeDescriptor332AF0, guest_data::TypeDescriptor332AF0},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
  // The gap equals 0x332B10 minus 0x332A60, which ties the two descriptor addresses to each other.
  EXPECT_EQ(guest_data::TypeDescriptor332A60 + 0xB0, guest_data::TypeDescriptor332B10);
}

}  // namespace switch_family_test
