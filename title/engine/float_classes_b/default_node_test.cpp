/*
 * Checks how the default node's constructors and destructors wrap those of the base class. Fakes
 * take the place of both base routines: the constructor fake installs a table of its own, and the
 * destructor fake records the table it finds. The tests can therefore tell in which order the base
 * call and the default table's store happen.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace default_node_test {

constexpr uint32_t kBaseVtable = 0x120000;  // what the base constructor installs in the test

class DefaultNodeTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    ctor_ = &fake(guest_addr::EffectInstance_ctor, "ParticleNode_ctor").does([this](GuestContext& g, const FakeCall& k) {
      st32(k.ecx, kBaseVtable);
      // A field written by the base only, so that a test can see that the base's work survives the
      // change of table.
      st32(k.ecx + 92, 0);
      g.g_eax = k.ecx;
    });
    dtor_ = &fake(guest_addr::EffectInstance_dtor, "ParticleNode_dtor").does([this](GuestContext&, const FakeCall& k) {
      // Read during the call, because the table's value afterwards would not show whether it was
      // stored before the base ran.
      vtable_at_dtor_ = ld32(k.ecx);
    });
  }
  uint32_t vtable_at_dtor_ = 0;
  FakeGuestFunction* ctor_ = nullptr;
  FakeGuestFunction* dtor_ = nullptr;
};

TEST_F(DefaultNodeTest, NewBuildsAParticleNodeWithTheDefaultTable) {
  EXPECT_EQ(call_std(DefaultNode_New), 0);
  uint32_t node = c.g_eax;
  ASSERT_NE(node, 0u);
  EXPECT_EQ(heap_.size(node), 620u);
  EXPECT_EQ(ctor_->call(0).ecx, node);
  EXPECT_EQ(ld32(node), guest_data::DefaultNode_vtable);
  EXPECT_EQ(ld32(node + 92), 0u);
  // With no block to build in, New must return 0 and skip the base constructor, so its count stays
  // at 1 from the first call.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(DefaultNode_New);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor_->count(), 1u);
}

TEST_F(DefaultNodeTest, ConstructorAndDescriptor) {
  uint32_t node = heap_.alloc(620);
  EXPECT_EQ(call_this(DefaultNode_ctor, node), 0);
  EXPECT_EQ(c.g_eax, node);
  EXPECT_EQ(ld32(node), guest_data::DefaultNode_vtable);
  EXPECT_EQ(call_this(DefaultNode_GetTypeDescriptor, node), 0);
  EXPECT_EQ(c.g_eax, guest_data::DefaultNode_TypeDescriptor);
  heap_.free(node);
}

TEST_F(DefaultNodeTest, DestructorsInstallTheTableBeforeTheBaseRuns) {
  uint32_t node = heap_.alloc(620);
  // Overwrites the table, so the value the base destructor sees must come from the destructor's
  // own store.
  st32(node, 0x777);
  EXPECT_EQ(call_this(DefaultNode_dtor, node), 0);
  ASSERT_EQ(dtor_->count(), 1u);
  EXPECT_EQ(vtable_at_dtor_, guest_data::DefaultNode_vtable);
  // A tail jump: the base destructor returns straight to the caller.
  EXPECT_EQ(dtor_->call(0).ret, kTestReturn);
  heap_.free(node);
}

TEST_F(DefaultNodeTest, DeletingDestructor) {
  expect_deleting_dtor(DefaultNode_DeletingDtor, guest_addr::MemFree,
                       [&]() { return heap_.alloc(620); },
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(vtable_at_dtor_, guest_data::DefaultNode_vtable);
                         EXPECT_EQ(dtor_->calls().back().ecx, self);
                       });
}

}  // namespace default_node_test
