/*
 * Runs guest routines on hand-laid guest memory and checks what they return, write and call. A
 * test stores words at a fixed address, calls a routine with that address as the object, then
 * compares eax, memory and the result of call_this, which is the number of argument bytes the
 * routine removes from the stack. The functions reached on the way are fakes that record their
 * arguments. List blocks come from a fake heap, so a block that was not released shows up in its
 * live count.
 */
#include "title/engine/engine_classes/block_list_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace block_list_object_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kViewVt = 0x560000;
constexpr uint32_t kView = 0x520000;

class BlockListObjectTest : public FakeTitleHeapTest {};

TEST_F(BlockListObjectTest, ConstructSetsTheParameters) {
  // The constructor is expected to take these values from guest data, so they must be stored
  // before the call; 0.25 reaches kParam4 only that way.
  stf32(guest_data::FloatMinusOne, -1.0f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_338B24, 0.25f);
  // A non-zero marker tells a list head left alone from one set to empty.
  st32(kObject + BlockListObject::kBlocks, 0x77);
  EXPECT_EQ(call_this(BlockListObject_Construct, kObject), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::BlockListObject_vtable);
  EXPECT_EQ(ld32(kObject + BlockListObject::kAddressA), guest_data::BlockListObject_AddressA);
  EXPECT_EQ(ld32(kObject + BlockListObject::kAddressB), guest_data::BlockListObject_AddressB);
  EXPECT_EQ(floats_at(kObject + BlockListObject::kParam0, 5),
            (std::vector<float>{0, -1, 0, 1, 0.25f}));
  EXPECT_EQ(ld32(kObject + BlockListObject::kBlocks), 0x77u);  // not set
}

TEST_F(BlockListObjectTest, DestructReleasesBothLevels) {
  uint32_t b1 = heap_.alloc(32), b2 = heap_.alloc(32);
  // Eight bytes just hold a sub-block's link at +4. The chain is b1 -> b2, with s[0] -> s[1] ->
  // s[2] hanging off b1 and nothing off b2.
  uint32_t s[3] = {heap_.alloc(8), heap_.alloc(8), heap_.alloc(8)};
  st32(b1 + ListBlock::kNext, b2);
  st32(b1 + ListBlock::kSubList, s[0]);
  st32(s[0] + ListBlock::kNext, s[1]);
  st32(s[1] + ListBlock::kNext, s[2]);
  st32(s[2] + ListBlock::kNext, 0);
  st32(b2 + ListBlock::kNext, 0);
  st32(b2 + ListBlock::kSubList, 0);
  st32(kObject + BlockListObject::kBlocks, b1);
  EXPECT_EQ(call_this(BlockListObject_Destruct, kObject), 0);
  ASSERT_EQ(free_->count(), 5u);
  // A sub-list goes before the block that owns it, because it is reached through that block.
  const uint32_t order[] = {s[0], s[1], s[2], b1, b2};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(free_->call(i).args[0], order[i]);
  EXPECT_EQ(heap_.live_count(), 0);
  EXPECT_EQ(ld32(kObject + BlockListObject::kBlocks), b1);  // not cleared
}

TEST_F(BlockListObjectTest, DeleteIsTheDeletingDestructor) {
  auto place = [&] {
    uint32_t p = heap_.alloc(0xA8);
    // With an empty list there are no blocks to release, so a release can only concern the object
    // itself.
    st32(p + BlockListObject::kBlocks, 0);
    return p;
  };
  expect_deleting_dtor(BlockListObject_Delete, guest_addr::MemFree, place,
                       [&](uint32_t self, uint32_t flags) {
                         // With bit 0 set the object's memory has been given back, so its vtable
                         // word is read only when the bit is clear.
                         if (!(flags & 1)) {
                           EXPECT_EQ(ld32(self), guest_data::BlockListObject_vtable);
                         }
                       });
}

// The answer is the address plus 16. 0x500014 is not a multiple of 16, and there the routine must
// stop with a message holding its name.
TEST_F(BlockListObjectTest, OffsetOfAnAlignedObject) {
  EXPECT_EQ(call_this(Object_GetOffset16, 0x500010u), 0);
  EXPECT_EQ(c.g_eax, 0x500020u);
  EXPECT_DEATH(call_this(Object_GetOffset16, 0x500014u), "Object_GetOffset16");
}

TEST_F(BlockListObjectTest, BindingHandsTheRecordToTheView) {
  constexpr uint32_t kBinding = 0x530000, kPackage = 0x540000;
  st32(guest_data::CurrentPackageRoot, kPackage);
  // The words land at +0, +4 (kId) and +8 (kValue).
  put_words(kBinding, {0, 0x21000005u, 0xABC});
  auto& find = fake(guest_addr::Package_FindRecord196, "Package_FindRecord196").pops(4).returns(0);
  // No view yet: nothing.
  EXPECT_EQ(call_this(IdRecordBinding_Apply, kBinding, 1u, 2u), 8);
  EXPECT_EQ(find.count(), 0u);
  put_object(kView, kViewVt);
  st32(guest_data::CurrentConsole, kView);
  auto& s30 = fake(0x570000 + 30 * 0x10, "View_Slot30").pops(4);
  auto& s32 = fake(0x570000 + 32 * 0x10, "View_Slot32").pops(4);
  auto& s33 = fake(0x570000 + 33 * 0x10, "View_Slot33").pops(8);
  // A vtable entry is 4 bytes, so slot 30 sits at +0x78 and leads to the fake at 0x5701E0.
  for (uint32_t s : {30u, 32u, 33u}) st32(kViewVt + 4 * s, 0x570000 + s * 0x10);
  call_this(IdRecordBinding_Apply, kBinding, 1u, 2u);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, kPackage);
  EXPECT_EQ(find.call(0).args[0], 0x21000005u);
  ASSERT_EQ(s30.count(), 1u);
  EXPECT_EQ(s30.call(0).args[0], 0u);
  EXPECT_EQ(s32.call(0).args[0], 0u);  // an absent record is still handed on
  EXPECT_EQ(s33.call(0).args[0], 0xABCu);
  EXPECT_EQ(s33.call(0).args[1], kBinding + 16);
  const std::vector<std::string> log = call_log().last(4);
  EXPECT_EQ(log, (std::vector<std::string>{"Package_FindRecord196", "View_Slot30", "View_Slot32",
                                           "View_Slot33"}));
}

TEST_F(BlockListObjectTest, DefinitionSetCreatesOnlyFilledSlots) {
  constexpr uint32_t kSet = 0x550000;
  auto& create =
      fake(guest_addr::Gfx_CreateObjectFromDefinition, "Gfx_CreateObjectFromDefinition").pops(8);
  EXPECT_EQ(call_this(DefinitionSet8_CreateObjects, kSet), 0);
  EXPECT_EQ(create.count(), 0u);
  // Slots 1 and 7 are filled. Output words start at +32 and keep the slot's index: 32 + 4 = 36 and
  // 32 + 28 = 60.
  st32(kSet + 4, 0x1111);
  st32(kSet + 28, 0x7777);
  call_this(DefinitionSet8_CreateObjects, kSet);
  ASSERT_EQ(create.count(), 2u);
  EXPECT_EQ(create.call(0).args[0], 0x1111u);
  EXPECT_EQ(create.call(0).args[1], kSet + 36);
  EXPECT_EQ(create.call(1).args[1], kSet + 60);
}

}  // namespace block_list_object_test
