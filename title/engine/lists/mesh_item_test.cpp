/*
 * Checks the life cycle of a mesh item on a fake heap: allocation and construction, then the
 * deleting destructor. The base-class and effect routines are fakes, so the tests look at the
 * order of calls, their receivers and the words left in the 308-byte object.
 */
#include "title/engine/lists/mesh_item.h"

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace mesh_item_test {

class MeshItemTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    ctor_ = &fake(guest_addr::RateNode_ctor, "RateNode_ctor");
  }
  FakeGuestFunction* ctor_ = nullptr;
};

TEST_F(MeshItemTest, NewConstructsAnEmptyItemWithTheFullDetailRange) {
  EXPECT_EQ(call_std(MeshItem_New), 0);
  uint32_t o = c.g_eax;
  ASSERT_NE(o, 0u);
  EXPECT_EQ(heap_.size(o), 308u);
  EXPECT_EQ(ctor_->call(0).ecx, o);
  // The return address carries the caller's address plus the call's site number, so the base
  // constructor was called from within MeshItem_ctor.
  EXPECT_EQ(ctor_->call(0).ret, guest_addr::MeshItem_ctor + 1);
  EXPECT_EQ(ld32(o), guest_data::MeshItem_vtable);
  // These eight words are the four 8-byte arrays at 260, 268, 276 and 284 that destruction clears.
  for (uint32_t off = 260; off < 292; off += 4) EXPECT_EQ(ld32(o + off), 0u) << off;
  EXPECT_EQ(ld8(o + MeshItem::kLowestLevel), 0u);
  EXPECT_EQ(ld8(o + MeshItem::kHighestLevel), 3u);
  EXPECT_EQ(ld8(o + 294), 0x51u);  // padding untouched
  EXPECT_EQ(ldf32(o + MeshItem::kViewDistance), 0.0f);
  EXPECT_EQ(ld32(o + 300), 0u);
  EXPECT_EQ(ld32(o + 304), 0u);
  // When the allocation fails, the result is 0 and no constructor runs, so the count stays at 1.
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_std(MeshItem_New);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor_->count(), 1u);
}

TEST_F(MeshItemTest, DestructionReleasesEffectsThenArraysAndResetsTheReference) {
  auto& rel = fake(guest_addr::EffectList_ReleaseAll, "ReleaseAll");
  auto& four = fake(guest_addr::Array104_ClearFour, "ClearFour");
  // ECX is the effect list at object + 300, so subtracting 300 gives the object back.
  auto& rel_any = fake(guest_addr::EffectList_ReleaseIfAny, "ReleaseIfAny").does(
      [](GuestContext&, const FakeCall& k) {
        // The reference is reset by now.
        EXPECT_EQ(ld32(k.ecx - 300 + 28), 0u);
        EXPECT_EQ(ld32(k.ecx - 300 + 36), 0xFFFFFFFFu);
      });
  auto& alias = fake(guest_addr::Array104_ClearAlias, "ClearAlias");
  auto& dtor = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  uint32_t o = heap_.alloc(308);
  // Non-zero package and generation words, so that the reset to 0 and -1 is visible.
  put_words(o + 28, {0x600000, 0x0A000001, 4});
  EXPECT_EQ(call_this(MeshItem_DeletingDestructor, o, 0u), 4);
  EXPECT_EQ(c.g_eax, o);
  EXPECT_EQ(ld32(o), guest_data::MeshItem_vtable);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"ReleaseAll", "ClearFour", "ReleaseIfAny", "ClearAlias",
                                      "ClearAlias", "ClearAlias", "ClearAlias", "RateNode_dtor"}));
  EXPECT_EQ(rel.call(0).ecx, o + 300);
  EXPECT_EQ(four.call(0).ecx, o + 260);
  EXPECT_EQ(rel_any.call(0).ecx, o + 300);
  // The arrays are cleared from the last down to the first.
  const uint32_t order[] = {284, 276, 268, 260};
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(alias.call(k).ecx, o + order[k]);
  EXPECT_EQ(dtor.call(0).ecx, o);
  EXPECT_TRUE(heap_.live(o));  // flags 0: the memory stays
  // Bit 0 of the flags makes the same destructor also free the memory.
  call_this(MeshItem_DeletingDestructor, o, 1u);
  EXPECT_FALSE(heap_.live(o));
}

}  // namespace mesh_item_test
