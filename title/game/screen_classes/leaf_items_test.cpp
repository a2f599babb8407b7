/*
 * Runs the constructors, type getters, creators and deleting destructor of the leaf items on one
 * fixed guest address. The shared item construction is faked: it writes a marker where the vtable
 * goes, so each test can tell that the class stored its own afterwards. Allocation and destruction
 * are faked in the tests that need them, which lets the failure path be run as well.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"

namespace leaf_items_test {

// Serves both as the object handed to constructors and as the address returned by the faked
// MemAlloc.
constexpr uint32_t kObj = 0x500000;

class LeafItemsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    base_ = &fake(guest_addr::ScreenItemA_Construct, "Base").does([this](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, 0x1234);  // the base stores its own vtable first
      // Like the real constructor, the fake returns the object in eax.
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* base_;
};

TEST_F(LeafItemsTest, ConstructorsRunTheItemConstructionThenStoreTheirVtable) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  } cases[] = {{ProgressPanelItem_Construct, guest_data::ProgressPanelItem_vtable},
               {ViewerBrowseItem16_Construct, guest_data::ViewerBrowseItem16_vtable},
               {ViewerBrowseItem12_Construct, guest_data::ViewerBrowseItem12_vtable},
               {ModelViewerItem_Construct, guest_data::ModelViewerItem_vtable},
               {RecordTableItem_Construct, guest_data::RecordTableItem_vtable},
               {KindSelectorItem_Construct, guest_data::KindSelectorItem_vtable}};
  for (const Case& k : cases) {
    // The marker sits where KindSelectorItem keeps its row word, so the last check shows that this
    // class clears it and the others leave it alone.
    st32(kObj + 816, 0x55);
    // Cleared so that an object address left over from the previous case cannot pass for a result.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(base_->calls().back().ecx, kObj);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 816), k.fn == KindSelectorItem_Construct ? 0u : 0x55u);
  }
}

TEST_F(LeafItemsTest, TypeGettersReturnTheirDescriptors) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  } cases[] = {{ProgressPanelItem_GetType, guest_data::ProgressPanelItem_TypeDescriptor},
               {ViewerBrowseItem16_GetType, guest_data::ViewerBrowseItem16_TypeDescriptor},
               {ViewerBrowseItem12_GetType, guest_data::ViewerBrowseItem12_TypeDescriptor},
               {ModelViewerItem_GetType, guest_data::ModelViewerItem_TypeDescriptor},
               {RecordTableItem_GetType, guest_data::RecordTableItem_TypeDescriptor},
               {TypeDescriptorGet_336814, guest_data::ClassDescriptor_336814},
               {TypeDescriptorGet_336C98, guest_data::ClassDescriptor_336C98}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(LeafItemsTest, CreatorsAllocateTheirSize) {
  struct Case {
    GuestFn fn;
    // row is the word expected at 816 afterwards: the marker for the class that does not touch it,
    // 0 for the one that clears it.
    uint32_t size, vtable, row;
  } cases[] = {{ProgressPanelItem_Create, 896, guest_data::ProgressPanelItem_vtable, 0x55},
               {KindSelectorItem_Create, 824, guest_data::KindSelectorItem_vtable, 0}};
  for (const Case& k : cases) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
    st32(kObj + 816, 0x55);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    // The size must cover the whole object; for KindSelectorItem the 824 bytes include the row
    // word at 816.
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(alloc.calls()[0].args[1], 0u);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(ld32(kObj + 816), k.row);
    // Second run with no memory: the log may hold only the allocation, since a construction at
    // address 0 would write over low guest memory.
    alloc.returns(0);
    clear_calls();
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  }
}

TEST_F(LeafItemsTest, KindSelectorDeletingDtorRunsTheItemDestruction) {
  auto& destruct = fake(guest_addr::ScreenItemA_Destruct, "Destruct");
  expect_deleting_dtor(KindSelectorItem_DeletingDtor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // Checked from the callback, so the test also ties the destruction to the
                         // same object that the helper works on.
                         ASSERT_FALSE(destruct.calls().empty());
                         EXPECT_EQ(destruct.calls().back().ecx, self);
                       });
}

}  // namespace leaf_items_test
