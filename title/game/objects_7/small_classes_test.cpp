/*
 * Checks the three small creators, the plain class's destruction, the model set-up and the type
 * getters. The fixture fakes the allocator and the base constructor, so a creator works on a fixed
 * block whose bytes the test has filled beforehand. Comparing that block afterwards shows both
 * what was written and what was left alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace small_classes_test {

constexpr uint32_t kObj = 0x500000;

class SmallClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
    ctor_ = &fake(guest_addr::GameObject_Construct, "Ctor");
  }
  // Kept so that a test can switch the allocator between failure and success and inspect the calls
  // to both fakes.
  FakeGuestFunction *alloc_ = nullptr, *ctor_ = nullptr;
};

TEST_F(SmallClassesTest, CreatorsBuildTheirClasses) {
  struct Case {
    const char* what;
    GuestFn fn;
    uint32_t size, vtable;
    // Whether the creator also fills the parameter words from 1032 on.
    bool params;
  };
  for (const Case& k : {Case{"A", SmallParamObjectA_Create, 1048, guest_data::SmallParamObjectA_vtable, true},
                        Case{"B", SmallParamObjectB_Create, 1064, guest_data::SmallParamObjectB_vtable, true},
                        Case{"plain", PlainGameObject_Create, 1020, guest_data::PlainGameObject_vtable, false}}) {
    SCOPED_TRACE(k.what);
    // Makes call indexes start at 0 for each case: call 0 is the failed allocation, call 1 the
    // good one.
    clear_calls();
    // Covers 1020 to 1067, past the end of the largest block, 1064. A word still reading
    // 0xABABABAB was not written.
    guest_fill(kObj + 1020, 0xAB, 48);
    uint32_t fs0 = ld32(c.g_fs_base);
    alloc_->returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_TRUE(ctor_->calls().empty());
    alloc_->returns(kObj);
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(c.g_fs_base), fs0);
    EXPECT_EQ(alloc_->call(1).args[0], k.size);
    EXPECT_EQ(ctor_->call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    // For the plain class this is the first word beyond its 1020 bytes.
    EXPECT_EQ(ld32(kObj + 1020), 0xABABABABu);
    if (k.params) {
      EXPECT_EQ(floats_at(kObj + 1032, 3), (std::vector<float>{1.0f, -10.0f, 30.0f}));
      EXPECT_EQ(ld32(kObj + 1044), 0u);
      // Already outside A's block, but inside B's, where it is left unset.
      EXPECT_EQ(ld32(kObj + 1048), 0xABABABABu);
      EXPECT_EQ(ld32(kObj + 1060), 0xABABABABu);
    } else {
      EXPECT_EQ(ld32(kObj + 1032), 0xABABABABu);
    }
  }
}

TEST_F(SmallClassesTest, PlainDestructAndSetup) {
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  // The base destructor is faked, so the vtable stored by the plain destructor can still be seen
  // here.
  expect_deleting_dtor(PlainGameObject_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::PlainGameObject_vtable);
  });
  EXPECT_FALSE(base.calls().empty());
  // The 7 differs from the expected 2, which proves that the model call's result is dropped.
  auto& ensure = fake(guest_addr::Object_EnsureModelOrDefault, "Ensure").returns(7);
  EXPECT_EQ(call_this(GameObject_SetupEnsureModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ensure.call(0).ecx, kObj);
}

TEST_F(SmallClassesTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  };
  for (const Case& k : {Case{SmallParamObjectA_GetTypeDescriptor, guest_data::SmallParamObjectA_TypeDescriptor},
                        Case{SmallParamObjectB_GetTypeDescriptor, guest_data::SmallParamObjectB_TypeDescriptor},
                        Case{GetTypeDescriptor31F298, guest_data::TypeDescriptor_31F298},
                        Case{GetTypeDescriptor3107F4, guest_data::TypeDescriptor_3107F4},
                        Case{GetTypeDescriptor3107E4, guest_data::TypeDescriptor_3107E4},
                        Case{GetTypeDescriptor310ABC, guest_data::TypeDescriptor_310ABC},
                        Case{GetTypeDescriptor316874, guest_data::TypeDescriptor_316874},
                        Case{GetTypeDescriptor310ACC, guest_data::TypeDescriptor_310ACC},
                        Case{SwitchObject3110E8_GetTypeDescriptor, guest_data::SwitchObject_TypeDescriptor}}) {
    // Cleared each round so that the previous getter's result cannot pass for this one's.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kObj), 0);  // virtual slot 0: ECX the object, not read
    EXPECT_EQ(c.g_eax, k.want);
  }
}

}  // namespace small_classes_test

