/*
 * Runs the getters, factories, keyed constructor and destructors on a scratch guest block and
 * checks eax, the bytes popped and the memory left behind. Allocation, base constructors and
 * MemFree are fakes that record their calls, so the tests can check arguments, counts and order
 * without the real routines. The fixture makes MemAlloc answer one fixed block holding a non-zero
 * pattern. The factory test drives its rows through a successful and then a failed allocation,
 * which is why it sets the fixture up afresh for every row.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_listeners.h"

namespace object_classes_test {

constexpr uint32_t kBlock = 0x500000;

class ObjectClassesTest : public GuestTest {
 protected:
  // Kept so a test can count the allocations, read their arguments or switch the answer to 0.
  FakeGuestFunction* alloc_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The pattern is non-zero, so a zero read back from the filled area was written by the code
    // under test.
    guest_fill32(kBlock, 0xEEEEEEEEu, 320);
  }
};

struct GetterCase {
  GuestFn fn;
  uint32_t want;
};

TEST_F(ObjectClassesTest, GettersAnswerTheirConstants) {
  // The two word getters read guest memory, so their words are filled first and the table expects
  // these values; the other rows expect the address constant itself.
  st32(guest_data::Word348E90, 0x1234);
  st32(guest_data::Word348E94, 0x5678);
  const GetterCase cases[] = {
      {GetTypeDescriptor2F5180, guest_data::TypeDescriptor2F5180},
      {GetTypeDescriptor2F5190, guest_data::TypeDescriptor2F5190},
      {GetTypeDescriptor2F5140, guest_data::TypeDescriptor2F5140},
      {GetTypeDescriptor30E60C, guest_data::TypeDescriptor30E60C},
      {GetTypeDescriptor2F5160, guest_data::TypeDescriptor2F5160},
      {GetTypeDescriptor2F5170, guest_data::TypeDescriptor2F5170},
      {GetTypeDescriptor2F5150, guest_data::TypeDescriptor2F5150},
      {GetRecord348E98, guest_data::Record348E98},
      {GetTypeDescriptor2F5ED8, guest_data::TypeDescriptor2F5ED8},
      {GetWord348E90, 0x1234},
      {GetWord348E94, 0x5678},
  };
  for (const auto& k : cases) {
    // Cleared before each call so that the previous getter's answer cannot pass for this one's.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

// One row per factory or stub: the size MemAlloc must be asked for, the base constructor that must
// run, the final vtable, and the offsets that must read zero afterwards.
struct FactoryCase {
  const char* name;
  GuestFn fn;
  uint32_t size;
  uint32_t base;
  uint32_t vtable;
  std::vector<uint32_t> zeroed;
};

TEST_F(ObjectClassesTest, FactoriesConstructAndSetTheVtable) {
  const FactoryCase cases[] = {
      {"shooter", AreaShooter_Create, 1228, guest_addr::BehaviourObject_Construct,
       guest_data::AreaShooter_vtable, {1224}},
      {"shooter stub", AreaShooter_CreateStub, 1228, guest_addr::BehaviourObject_Construct,
       guest_data::AreaShooter_vtable, {1224}},
      {"guard", AreaGuard_Create, 1236, guest_addr::BehaviourObject_Construct,
       guest_data::AreaGuard_vtable, {1224, 1228, 1232}},
      {"guard stub", AreaGuard_CreateStub, 1236, guest_addr::BehaviourObject_Construct,
       guest_data::AreaGuard_vtable, {1224, 1228, 1232}},
      {"small", SmallObject2F5630_Create, 296, guest_addr::SmallObject_ctor,
       guest_data::SmallObject2F5630_vtable, {}},
      {"58F0", GameObject2F58F0_Create, 1020, guest_addr::GameObject_Construct,
       guest_data::GameObject2F58F0_vtable, {}},
      {"58F0 stub", GameObject2F58F0_CreateStub, 1020, guest_addr::GameObject_Construct,
       guest_data::GameObject2F58F0_vtable, {}},
      {"5AD8", GameObject2F5AD8_Create, 1040, guest_addr::GameObject_Construct,
       guest_data::GameObject2F5AD8_vtable, {}},
      {"5AD8 stub", GameObject2F5AD8_CreateStub, 1040, guest_addr::GameObject_Construct,
       guest_data::GameObject2F5AD8_vtable, {}},
      {"5CC0", GameObject2F5CC0_Create, 1208, guest_addr::GameObject_Construct,
       guest_data::GameObject2F5CC0_vtable, {}},
      {"5CC0 stub", GameObject2F5CC0_CreateStub, 1208, guest_addr::GameObject_Construct,
       guest_data::GameObject2F5CC0_vtable, {}},
      {"timed", HandleTimedObject2F5F88_Create, 1180, guest_addr::HandleTimedObject_Construct,
       guest_data::HandleTimedObject2F5F88_vtable, {}},
  };
  for (const auto& k : cases) {
    // Each row needs fresh call counts and a refilled block. The row before also left MemAlloc
    // answering 0, and SetUp puts kBlock back.
    SetUp();
    // The fake writes a vtable of its own, so the later check on the block's first word passes
    // only if the factory stores the class's vtable after the base constructor.
    auto& base = fake(k.base, "base").does([](GuestContext& g, const FakeCall& call) {
      st32(call.ecx, 0x12345678u);  // the base's own vtable, overwritten after
      g.g_eax = call.ecx;
    });
    // Faked for all rows, so that a call from a factory without a parameter block shows up as a
    // wrong count.
    auto& params = fake(guest_addr::ObjectParamBlock_ctor, "params");
    uint32_t fs0 = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0) << k.name;
    EXPECT_EQ(c.g_eax, kBlock) << k.name;
    EXPECT_EQ(ld32(c.g_fs_base), fs0) << k.name;  // the exception frame is unlinked again
    ASSERT_EQ(alloc_->count(), 1u) << k.name;
    EXPECT_EQ(alloc_->call(0).args[0], k.size) << k.name;
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    ASSERT_EQ(base.count(), 1u) << k.name;
    EXPECT_EQ(base.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable) << k.name;
    for (uint32_t off : k.zeroed) EXPECT_EQ(ld32(kBlock + off), 0u) << k.name << " +" << off;
    if (k.fn == GameObject2F5CC0_Create || k.fn == GameObject2F5CC0_CreateStub) {
      ASSERT_EQ(params.count(), 1u);
      // The member's constructor gets the address inside the object, kBlock + 1064, not the
      // object's start.
      EXPECT_EQ(params.call(0).ecx, kBlock + 1064);
    } else {
      EXPECT_EQ(params.count(), 0u) << k.name;
    }
    // A failed allocation constructs nothing.
    alloc_->returns(0);
    // The stack result stays 0 with a null block, and eax must carry that null to the caller.
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    // Still 1 from the successful call above; a constructor run on the null block would make it 2.
    EXPECT_EQ(base.count(), 1u) << k.name;
  }
}

TEST_F(ObjectClassesTest, KeyedConstructorStoresItsArguments) {
  auto& base = fake(guest_addr::SmallObject_ctor, "SmallObject_ctor");
  // Four arguments of 4 bytes give the 16 popped. The first three values differ, so swapped fields
  // would be noticed: 1 belongs at 140 and 3 at 144.
  EXPECT_EQ(call_this(SmallObject2f5630_ctor, kBlock, 0x0100003Au, 1u, 3u, 0u), 16);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::SmallObject2F5630_vtable);
  EXPECT_EQ(ld32(kBlock + 220), 0x0100003Au);
  EXPECT_EQ(ld32(kBlock + 140), 1u);
  EXPECT_EQ(ld32(kBlock + 144), 3u);
  // The argument is 0 but the block held the pattern, so this proves that the fourth word is
  // really stored.
  EXPECT_EQ(ld32(kBlock + 224), 0u);
}

TEST_F(ObjectClassesTest, AreaDestructorsDeleteTheOwnedObjectFirst) {
  constexpr uint32_t kOwned = 0x530000, kOwnedVtable = 0x531000;
  // Only slot 0 is filled, the one through which the owned object is deleted.
  put_vtable(kOwnedVtable, {0x532000});
  for (GuestFn dtor : {AreaGuard_DeletingDtor, AreaShooter_DeletingDtor}) {
    uint32_t vt = dtor == AreaGuard_DeletingDtor ? guest_data::AreaGuard_vtable
                                                  : guest_data::AreaShooter_vtable;
    // Pops 4 as a deleting destructor does with its single flags argument.
    auto& owned_delete = fake(0x532000, "owned").pops(4);
    auto& destruct = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
    // The first lambda prepares the object and returns its address, the second inspects it after
    // destruction. The owned pointer is planted in the first because the destructor clears it.
    expect_deleting_dtor(
        dtor, guest_addr::MemFree,
        [&] {
          put_object(kOwned, kOwnedVtable);
          st32(kBlock + 1224, kOwned);
          return kBlock;
        },
        [&](uint32_t self, uint32_t) {
          EXPECT_EQ(ld32(self), vt);
          EXPECT_EQ(ld32(self + 1224), 0u);
          // Guards the two indexed reads below; it is a minimum because the log may also hold the
          // freeing of the block.
          ASSERT_GE(call_log().size(), 2u);
          EXPECT_EQ(call_log()[0], "owned");
          EXPECT_EQ(call_log()[1], "GameObject_Destruct");
        });
    EXPECT_EQ(owned_delete.call(0).args[0], 1u);
    EXPECT_EQ(owned_delete.call(0).ecx, kOwned);
    // Without an owned object only the base destructor runs.
    clear_calls();
    st32(kBlock + 1224, 0);
    // Uses the plain destructor that matches the loop's deleting one, so no MemFree entry joins
    // the expected log.
    EXPECT_EQ(call_this(dtor == AreaGuard_DeletingDtor ? AreaGuard_dtor : AreaShooter_dtor, kBlock), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"GameObject_Destruct"}));
    EXPECT_EQ(destruct.call(0).ecx, kBlock);
  }
}

TEST_F(ObjectClassesTest, PairArrayInnerFreesItsBlock) {
  auto& free_fake = fake(guest_addr::MemFree, "MemFree");
  // Offset 16 holds the array's data pointer.
  st32(kBlock + 16, 0x540000);
  EXPECT_EQ(call_this(PairArrayInner_dtor, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::PairArrayInner_vtable);
  EXPECT_EQ(ld32(kBlock + 16), 0u);
  ASSERT_EQ(free_fake.count(), 1u);
  EXPECT_EQ(free_fake.call(0).args[0], 0x540000u);
  EXPECT_EQ(call_this(PairArrayInner_dtor, kBlock), 0);  // nothing held
  // The first call cleared the pointer, so the second one frees nothing and the count stays at 1.
  EXPECT_EQ(free_fake.count(), 1u);
  expect_deleting_dtor(
      PairArrayInner_DeletingDtor, guest_addr::MemFree,
      [&] {
        // Planted again because the plain destructor above left the pointer at 0.
        st32(kBlock + 16, 0x540000);
        return kBlock;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self + 16), 0u);
        EXPECT_EQ(call_log()[0], "MemFree");
      });
}

}  // namespace object_classes_test
