/*
 * Checks the small creators, getters and destructor forwarders with a faked allocator that hands
 * out one fixed block and a faked base constructor. Creators are mostly entered through their
 * forwarders, so one call covers both. The base fake also records which exception handler is
 * active at that moment, which shows whose frame surrounds the construction.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace small_classes_test {

constexpr uint32_t kBlock = 0x500000;

class SmallClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // Stores the base vtable as a constructor would, so the final vtable check passes only if the
    // creator writes its own afterwards.
    base_ = &fake(guest_addr::GameObject_Construct, "GameObject_Construct").does(
        [this](GuestContext& g, const FakeCall& k) {
          // The word at FS:0 points to the newest exception record, and the handler's address is 4
          // bytes into that record.
          handler_ = ld32(ld32(g.g_fs_base) + 4);
          st32(k.ecx, guest_data::GameObject_vtable);
          g.g_eax = k.ecx;
        });
  }
  uint32_t handler_ = 0;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(SmallClassesTest, PlainCreators) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  for (Case k : {Case{PlainObjectA_ForwardCreate, 1024, guest_data::PlainObjectA_vtable_31CB28},
                 Case{PlainObjectB_ForwardCreate, 1020, guest_data::PlainObjectB_vtable_31CD10},
                 Case{PlainObjectC_ForwardCreate, 1020, guest_data::PlainObjectC_vtable_31D0E0}}) {
    // Saved to show that the handler chain is back at its old head after each creator.
    uint32_t fs0 = ld32(c.g_fs_base);
    // A marker at byte 1020. For the 1024-byte object it is the last word, which the creator must
    // leave as allocated; for the 1020-byte ones it lies just past the end.
    st32(kBlock + 1020, 0x1234);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->calls().back().args[0], k.size);
    EXPECT_EQ(alloc_->calls().back().args[1], 0u);
    EXPECT_EQ(base_->calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0x1234u);
    EXPECT_EQ(handler_, guest_addr::SmallObject_Create_Unwind);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
  }
}

// A zero from the allocator must be returned as zero, with no constructor run on address 0.
TEST_F(SmallClassesTest, FailedAllocationConstructsNothing) {
  alloc_->returns(0);
  for (GuestFn fn : {PlainObjectA31CB28_Create, PlainObjectB31CD10_Create, PlainObjectC_Create, ParamObject_Create}) {
    // Any leftover value here would show up as a false success.
    c.g_eax = 0x999;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(base_->calls().size(), 0u);
}

// The log fixes the construction order: base first, then the member at +1092, then the block at
// +1244.
TEST_F(SmallClassesTest, ParamObjectBuildsItsMembers) {
  auto& member = fake(guest_addr::InterfaceMemberA_Construct, "Member");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
  EXPECT_EQ(call_std(ParamObject_ForwardCreate), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc_->call(0).args[0], 1388u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "GameObject_Construct", "Member", "ParamBlock"}));
  // The constructor's handler is seen, not the creator's, since its frame is linked later and is
  // therefore at the head of the chain.
  EXPECT_EQ(handler_, guest_addr::ParamObject_Construct_Unwind);
  EXPECT_EQ(member.call(0).ecx, kBlock + 1092);
  EXPECT_EQ(block.call(0).ecx, kBlock + 1244);
  EXPECT_EQ(ld32(kBlock), guest_data::ParamObject_vtable);
}

TEST_F(SmallClassesTest, TypeDescriptorGetters) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  for (Case k : {Case{CharacterC_GetTypeDescriptor, guest_data::CharacterC_TypeDescriptor},
                 Case{TypeDescriptorGetterA, guest_data::TypeDescriptor_31CA0C},
                 Case{TypeDescriptorGetterB, guest_data::TypeDescriptor_31CA1C},
                 Case{TypeDescriptorGetterC, guest_data::TypeDescriptor_31CA2C},
                 Case{TypeDescriptorGetterD, guest_data::TypeDescriptor_31CA3C},
                 Case{TypeDescriptorGetterE, guest_data::TypeDescriptor_31D528}}) {
    // Called with an object in ECX as a virtual getter would be; 0 means no argument bytes are
    // popped.
    EXPECT_EQ(call_this(k.fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

TEST_F(SmallClassesTest, CharacterCDestructorAndCreator) {
  auto& dtor = fake(guest_addr::Character_Destruct, "Character_Destruct");
  // The lambda checks that the base destructor ran exactly once on the same object.
  expect_deleting_dtor(CharacterC_DeletingDestruct, guest_addr::MemFree, kBlock, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, self);
  });
  auto& create = fake(guest_addr::CharacterC_Create, "CharacterC_Create").returns(0x777000);
  // The value set by the jump target has to reach the caller unchanged.
  EXPECT_EQ(call_std(CharacterC_ForwardCreate), 0);
  EXPECT_EQ(c.g_eax, 0x777000u);
  EXPECT_EQ(create.calls().size(), 1u);
}

}  // namespace small_classes_test
