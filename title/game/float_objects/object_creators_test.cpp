/*
 * Calls the creators and their table entries with a fake allocator and a fake base constructor,
 * then checks the returned block word by word. Each pass first fills the block with a pattern, so
 * words a creator leaves alone can be told from words it sets to zero.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace object_creators_test {

constexpr uint32_t kBlock = 0x500000;

class ObjectCreatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    // The constructor's mark in the first word must be replaced by the class's vtable, which holds
    // only if the creator stores it after the constructor has run. The mark at +1016 must survive.
    construct_ = &fake(guest_addr::GameObject_Construct, "Construct").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, 0x1111);
      st32(g.g_ecx + 1016, 0x2222);
    });
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* construct_ = nullptr;
};

TEST_F(ObjectCreatorsTest, PaddedObjectByCreatorAndEntry) {
  for (GuestFn fn : {PaddedGameObject_Create, PaddedGameObject_CreateEntry}) {
    guest_fill32(kBlock, 0xCCCCCCCC, 1076 / 4);
    // Clearing the record makes calls()[0] the allocation of this pass.
    alloc_->clear();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->calls()[0].args[0], 1076u);
    EXPECT_EQ(alloc_->calls()[0].args[1], 0u);
    EXPECT_EQ(ld32(kBlock), guest_data::PaddedGameObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1016), 0x2222u);
    EXPECT_EQ(ld32(kBlock + 1020), 0xCCCCCCCCu);
  }
}

TEST_F(ObjectCreatorsTest, ZigzagObjectByCreatorAndEntry) {
  for (GuestFn fn : {ZigzagPathObject_Create, ZigzagPathObject_CreateEntry}) {
    guest_fill32(kBlock, 0xCCCCCCCC, 3744 / 4);
    alloc_->clear();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->calls()[0].args[0], 3744u);
    EXPECT_EQ(ld32(kBlock), guest_data::ZigzagPathObject_vtable);
    std::vector<uint32_t> node;
    // The node fills the block's last seven words, 3716 + 28 = 3744. Its fifth word points back to
    // the node itself.
    for (uint32_t i = 0; i < 7; ++i) node.push_back(ld32(kBlock + 3716 + 4 * i));
    EXPECT_EQ(node, (std::vector<uint32_t>{guest_data::BareNode_vtable, 0, 0, 0, kBlock + 3716, 0, 0}));
    EXPECT_EQ(ld32(kBlock + 3712), 0xCCCCCCCCu);
    EXPECT_EQ(construct_->calls().back().ecx, kBlock);
  }
}

TEST_F(ObjectCreatorsTest, ExhaustedHeapMakesNothing) {
  alloc_->returns(0);
  for (GuestFn fn : {PaddedGameObject_Create, ZigzagPathObject_Create, ZigzagPathObject_CreateEntry}) {
    c.g_eax = 0x55;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(construct_->count(), 0u);
  // With a null block the node would sit at address 3716, so a store made without the null check
  // would show up here.
  EXPECT_EQ(ld32(3716), 0u);
}

}  // namespace object_creators_test
