/*
 * Exercises the guest routines that start a frame on the renderer's entry table and tear it down,
 * run the screen passes, scale clip-space w, print notices and grow the pair table. A test lays
 * out guest structures word by word, calls a routine, then reads guest memory back. The value
 * returned by call_this and call_std is the number of argument bytes the routine pops, while its
 * own result is left in c.g_eax. Where a callee matters, a fake takes its place and records the
 * arguments passed on.
 */
#include "title/engine/engine_classes/renderer_items.h"

#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace renderer_items_test {

constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kObjVt = 0x560000;
constexpr uint32_t kObjDelete = 0x570000;
constexpr uint32_t kView = 0x520000;

class RendererItemsTest : public FakeTitleHeapTest {};

TEST_F(RendererItemsTest, BeginFrameClearsOnlyTheUsedEntries) {
  uint32_t entries = heap_.alloc(5 * RendererItem::kSize);
  uint32_t words = heap_.alloc(16);
  for (uint32_t i = 0; i < 5; ++i) {
    st32(entries + i * 96 + RendererItem::kFrameWord, 7);
    st32(entries + i * 96 + RendererItem::kBlock, 0x1234);
  }
  put_words(words, {1, 2, 3, 4});
  // Words 8 and 9 are the in-use counts, 2 of the 5 entries and 3 of the 4 words. Word 12 starts
  // at 6 so that its clearing shows.
  put_words(kTable, {9, 0, 5, entries, 0, 0, 0, words, 2, 3, 0, 0, 6});
  EXPECT_EQ(call_this(RendererItemTable_BeginFrame, kTable), 0);
  EXPECT_EQ(ld32(entries + RendererItem::kFrameWord), 0u);
  EXPECT_EQ(ld32(entries + 96 + RendererItem::kFrameWord), 0u);
  // Entry 2 lies past the in-use count of 2, so it keeps its 7.
  EXPECT_EQ(ld32(entries + 2 * 96 + RendererItem::kFrameWord), 7u);
  // The block pointer of a used entry survives, so starting a frame must not drop what the entries
  // own.
  EXPECT_EQ(ld32(entries + 96 + RendererItem::kBlock), 0x1234u);
  // Words 0 and 2 are in use and become 0; word 3 is past the count of 3 and stays 4.
  EXPECT_EQ(std::vector<uint32_t>({ld32(words), ld32(words + 8), ld32(words + 12)}),
            (std::vector<uint32_t>{0, 0, 4}));
  EXPECT_EQ(ld32(kTable + RendererItemTable::kEntriesInUse), 0u);
  EXPECT_EQ(ld32(kTable + RendererItemTable::kWordsInUse), 0u);
  EXPECT_EQ(ld32(kTable + RendererItemTable::kWord48), 0u);
  EXPECT_EQ(ld32(kTable), 9u);
  heap_.free(entries);
  heap_.free(words);
}

TEST_F(RendererItemsTest, ClearReleasesBlocksObjectsAndArrays) {
  uint32_t entries = heap_.alloc(2 * RendererItem::kSize);
  uint32_t words = heap_.alloc(16);
  uint32_t block = heap_.alloc(8);
  constexpr uint32_t kObj = 0x530000;
  put_object(kObj, kObjVt);
  // The deleting destructor sits in the first vtable slot, where the teardown has to find it.
  st32(kObjVt, kObjDelete);
  auto& del = fake(kObjDelete, "Item_DeletingDtor").pops(4);
  // Entry 0 owns just a block and entry 1 just an object, so both release paths run and both null
  // cases are met.
  st32(entries + RendererItem::kBlock, block);
  st32(entries + RendererItem::kObject, 0);
  st32(entries + 96 + RendererItem::kBlock, 0);
  st32(entries + 96 + RendererItem::kObject, kObj);
  // A nonzero pattern in all 13 words tells a field that is cleared from one that is left alone.
  for (uint32_t i = 0; i < 13; ++i) st32(kTable + 4 * i, 0x11);
  st32(kTable + RendererItemTable::kAllocated, 2);
  st32(kTable + RendererItemTable::kEntries, entries);
  st32(kTable + RendererItemTable::kWords, words);
  EXPECT_EQ(call_this(RendererItemTable_Destroy, kTable), 0);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_FALSE(heap_.live(block));
  EXPECT_FALSE(heap_.live(entries));
  EXPECT_FALSE(heap_.live(words));
  // Offset 4 is left out because the teardown keeps its 0x11, as checked below.
  for (uint32_t off : {0u, 8u, 12u, 16u, 24u, 28u, 32u, 36u, 40u, 44u, 48u})
    EXPECT_EQ(ld32(kTable + off), 0u) << off;
  EXPECT_EQ(ld32(kTable + 4), 0x11u);
  // Clearing again releases nothing.
  free_->clear();
  // The pointers and the allocated count are 0 by now, so there is no entry left to walk.
  call_this(RendererItemTable_Clear, kTable);
  EXPECT_EQ(free_->count(), 0u);
}

TEST_F(RendererItemsTest, ScreenPasses) {
  constexpr uint32_t kCurrent = 0x540000;
  st32(guest_data::ScreenPassTexture, 0xAAAA);
  st32(guest_data::CurrentConsole, kCurrent);
  // The pass word is read from the object CurrentConsole points to, not from the view, hence the
  // separate address.
  st32(kCurrent + PassView::kPassWord, 0xCCCC);
  st32(kView + PassView::kSurfaceA, 0x100);
  st32(kView + PassView::kSurfaceB, 0x104);
  auto& tex = fake(guest_addr::Renderer_BlurByResampling, "Renderer_BlurByResampling").pops(20);
  auto& screen = fake(guest_addr::Renderer_DrawScreenPass, "Renderer_DrawScreenPass").pops(20);
  EXPECT_EQ(call_this(View_RunScreenPasses, kView), 0);
  ASSERT_EQ(tex.count(), 1u);
  EXPECT_EQ(tex.call(0).ecx, kView);
  EXPECT_EQ(std::vector<uint32_t>(tex.call(0).args, tex.call(0).args + 5),
            (std::vector<uint32_t>{0xAAAA, 256, 256, 0, 0}));
  ASSERT_EQ(screen.count(), 1u);
  // Surface B goes before surface A, and the size goes as the bits of 256.0f, where the blur takes
  // the integer 256.
  EXPECT_EQ(std::vector<uint32_t>(screen.call(0).args, screen.call(0).args + 5),
            (std::vector<uint32_t>{0x104, 0x100, 0x43800000u, 0xCCCC, 0}));
}

TEST_F(RendererItemsTest, ClipScaleKeepsTheScaledW) {
  constexpr uint32_t kRenderer = 0x550000, kState = 0x551000, kPoint = 0x552000;
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatThousandth, 0.001f);
  st32(guest_data::RendererObject, kRenderer);
  // A step of 20 bytes is one 16-byte row plus one float, which walks the diagonal.
  for (uint32_t i = 0; i < 4; ++i) stf32(guest_data::ViewMatrix + 20 * i, 1.0f);  // identity
  // M2's fourth column is (0, 0, 1, 0): w = z.
  stf32(kRenderer + ClipScale::kRendererMatrix + 2 * 16 + 12, 1.0f);
  // Only z reaches w through these matrices, so w is 250 and the stored value 250 * 0.001 = 0.25.
  put_floats(kPoint, {5, 6, 250});
  EXPECT_EQ(call_this(ClipScale_UpdateFromPoint, kState, kPoint, 0u), 8);
  EXPECT_EQ(ldf32(kState + ClipScale::kScaledW), 250.0f * 0.001f);
}

TEST_F(RendererItemsTest, NoticesPrintTheirTexts) {
  st32(guest_data::CurrentConsole, kView);
  auto& printf = fake(guest_addr::Console_Printf, "Console_Printf");
  // B answers whatever Console_Printf left in EAX, which defines none: only the others' 0 is
  // theirs.
  const struct {
    GuestFn fn;
    uint32_t text;
    int pops;
    bool answers_zero;
  } cases[] = {{Console_PrintNoticeA, guest_data::NoticeTextA, 8, true},
               {Console_PrintNoticeB, guest_data::NoticeTextB, 4, false},
               {Console_PrintNoticeC, guest_data::NoticeTextC, 4, true},
               {Console_PrintNoticeD, guest_data::NoticeTextD, 12, true}};
  for (const auto& k : cases) {
    printf.clear();
    // Three stack arguments are passed in each case, and the pop count tells how many the routine
    // takes: 4 bytes is one, 12 is all three.
    EXPECT_EQ(call_this(k.fn, 0u, 1u, 2u, 3u), k.pops);
    ASSERT_EQ(printf.count(), 1u);
    EXPECT_EQ(printf.call(0).args[0], kView);
    EXPECT_EQ(printf.call(0).args[1], k.text);
    if (k.answers_zero) {
      EXPECT_EQ(c.g_eax, 0u);
    }
  }
}

TEST_F(RendererItemsTest, SmallAccessors) {
  st32(guest_data::Global42585c, 0x5EED);
  // Popping 0 bytes although 7 is passed means the argument is left for the caller to remove.
  EXPECT_EQ(call_std(Global42585c_Get, 7u), 0);
  EXPECT_EQ(c.g_eax, 0x5EEDu);
  EXPECT_EQ(call_this(Object_GetAddress16, 0x1000u), 0);
  EXPECT_EQ(c.g_eax, 0x1010u);
}

TEST_F(RendererItemsTest, PairRegistryGrowsByWholeSteps) {
  const uint32_t reg = guest_data::PairRegistry;
  // Capacity 0, step 2, count 0 and no array: the first add makes room for 2 pairs and the third
  // grows it to 4.
  put_words(reg, {0, 2, 0, 0});
  for (uint32_t i = 0; i < 3; ++i) {
    c.g_ecx = 0;
    // The first word of the pair travels in ecx and the second as the first stack argument. The
    // table is not passed; the routine uses the one at guest_data::PairRegistry.
    EXPECT_EQ(call_this(PairRegistry_Add, 0x100 + i, 0x200 + i, 0u), 8);
    // The array pointer is read again after each call because growing may move the array.
    EXPECT_EQ(c.g_eax, ld32(reg + PairRegistry::kPairs) + 8 * i);
  }
  EXPECT_EQ(ld32(reg + PairRegistry::kCapacity), 4u);
  EXPECT_EQ(ld32(reg + PairRegistry::kCount), 3u);
  uint32_t pairs = ld32(reg + PairRegistry::kPairs);
  EXPECT_EQ(ld32(pairs + 16), 0x102u);
  EXPECT_EQ(ld32(pairs + 20), 0x202u);
  // A heap that cannot grow it, or a step of 0, leaves the table as it was.
  st32(reg + PairRegistry::kCapacity, 3);
  // The capacity now equals the count of 3, so the next add must grow the array; at 4 there would
  // still be a free slot.
  fake(guest_addr::MemRealloc, "MemRealloc").returns(0);
  call_this(PairRegistry_Add, 1u, 2u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(reg + PairRegistry::kCount), 3u);
  st32(reg + PairRegistry::kStep, 0);
  call_this(PairRegistry_Add, 1u, 2u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  heap_.free(pairs);
}

}  // namespace renderer_items_test
