/*
 * Runs the window's constructor, two resets, destructor and deleting destructor on simulated guest
 * memory and checks the calls they make and the words they leave behind. The routines they call
 * are replaced by named fakes that append to one call log, so most checks compare that log with an
 * exact order. One test maps in the real grid release, and a second fixture leaves the item
 * table's own routines unfaked, so there the result is read from memory and from the count of live
 * heap blocks. The base fixture's set-up has to run first, since it gives the window a table whose
 * reset slot leads to a fake.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/core/memory.h"
#include "title/engine/engine_classes/renderer_items.h"
#include "title/engine/renderer_front/view_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace window_class_test {

// Fixed guest addresses for the objects and tables the tests build. The tables of the three owned
// objects lie 0x1000 apart, which leaves room for the fake delete routine that set-up places 0x800
// into each.
constexpr uint32_t kWindow = 0x600000;
constexpr uint32_t kTable = 0x580000;
constexpr uint32_t kOnReset = 0x590000;
constexpr uint32_t kAttached = 0x610000;
constexpr uint32_t kAttachedTable = 0x581000;
constexpr uint32_t kParticles = 0x620000;
constexpr uint32_t kParticlesTable = 0x582000;
constexpr uint32_t kEffects = 0x630000;
constexpr uint32_t kEffectsTable = 0x583000;
constexpr uint32_t kManager = 0x640000;
using Log = std::vector<std::string>;

// Gives each test a window at kWindow with a working reset slot, plus three objects the window can
// own, each with its own logged delete routine. The window does not point at them until a test
// stores their addresses in its fields.
class WindowClassTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The answer 0x77 is an arbitrary marker: finding it in EAX after a reset shows that the
    // hook's answer was passed through unchanged.
    on_reset_ = &fake(kOnReset, "OnReset").returns(0x77);
    // Table entries are 4 bytes wide, so the slot number is scaled by 4 to reach the word that the
    // virtual call loads.
    st32(kTable + 4 * TextConsole::kSlotOnReset, kOnReset);
    put_object(kWindow, kTable);
    free_blocks_ = &fake(guest_addr::BlockList_FreeAll, "BlockList_FreeAll");
    fake(guest_addr::Console_FreeGrid, "Console_FreeGrid");
    fake(guest_addr::EffectRegistry_Clear, "EffectRegistry_Clear");
    fake(guest_addr::EffectSet_Clear, "EffectSet_Clear");
    // Asked through a virtual call so that a derived fixture can keep the item table's real
    // routines; faking them here would hide the frees that it counts.
    if (fakes_item_table()) {
      fake(guest_addr::RendererItemTable_Clear, "RendererItemTable_Clear");
      fake(guest_addr::RendererItemTable_Destroy, "RendererItemTable_Destroy");
    }
    // The manager travels in ECX and the instance is the one stack argument, so the fake must pop
    // 4 bytes to keep the guest stack balanced.
    fake(guest_addr::AssetManager_RemoveViewItem, "RemoveViewItem").pops(4);
    for (auto [obj, table, name] : {std::tuple{kAttached, kAttachedTable, "DeleteAttached"},
                                    std::tuple{kParticles, kParticlesTable, "DeleteParticles"},
                                    std::tuple{kEffects, kEffectsTable, "DeleteEffects"}}) {
      // The fake's code address is taken from inside the table's own 0x1000 range, for example
      // 0x581000 + 0x800 = 0x581800, so the three names never share an address.
      const uint32_t slot = table + 0x800;
      fake(slot, name).pops(4);
      put_vtable(table, {slot});
      put_object(obj, table);
    }
  }
  virtual bool fakes_item_table() const { return true; }
  FakeGuestFunction* on_reset_ = nullptr;
  FakeGuestFunction* free_blocks_ = nullptr;
};

TEST_F(WindowClassTest, ConstructorGivesTheStartingValues) {
  // Fills everything after the table word with ones, so a zero found later must have been written
  // by the constructor. Starting at +4 with one word fewer keeps the table pointer at +0 intact.
  guest_fill32(kWindow + 4, 0xFFFFFFFF, ConsoleWindow::kSize / 4 - 1);
  // The constructor copies these two constants from guest data as raw words, so they must be in
  // place before it runs.
  put_floats(guest_data::FloatHalf, {0.5f});
  put_floats(guest_data::FloatOne, {1.0f});
  // call_this answers the number of argument bytes popped: 0 here, and 4 for the deleting
  // destructor, which takes a flags word.
  EXPECT_EQ(call_this(TextConsole_ctor, kWindow), 0);
  EXPECT_EQ(c.g_eax, kWindow);
  EXPECT_EQ(ld32(kWindow), kTable) << "the class's table is the derived constructor's";
  for (uint32_t field : {TextConsole::kParent, TextConsole::kChildren, TextConsole::kChildren + 4,
                         TextConsole::kViewFlags, ConsoleWindow::kEffectFlags,
                         ConsoleWindow::kClearColour, TextConsole::kCaptureTarget, TextConsole::kGrid,
                         TextConsole::kCursorX, TextConsole::kCursorY, TextConsole::kCurrentTexture,
                         TextConsole::kParticleSet, TextConsole::kEffectSet,
                         TextConsole::kAttachedObject, TextConsole::kItemTable,
                         TextConsole::kAssetInstance}) {
    EXPECT_EQ(ld32(kWindow + field), 0u) << field;
  }
  for (uint32_t rect : {TextConsole::kWindowRect, TextConsole::kViewRect, TextConsole::kClipRect,
                        TextConsole::kFirstWindowRect}) {
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ld32(kWindow + rect + 4 * k), 0u) << rect;
  }
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kCellWidth), 12u);
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kCellHeight), 12u);
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kFrameColour), 0xFF505050u);       // 80, 80, 80, 255
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kFocusFrameColour), 0xFF808080u);  // 128 ... 255
  EXPECT_EQ(ld8(kWindow + TextConsole::kFirstUpdateDone), 0u);
  EXPECT_EQ(ld8(kWindow + TextConsole::kMovieDone), 1u);
  EXPECT_EQ(ld8(kWindow + TextConsole::kCaptureRequested), 0u);
  EXPECT_EQ(ld16(kWindow + TextConsole::kAttribute), 0xFF00u);
  EXPECT_EQ(ld16(kWindow + TextConsole::kColumns), 0u);
  EXPECT_EQ(ld16(kWindow + TextConsole::kRows), 0u);
  // Each array header is four words: capacity 0, growth step 16, count 0 and a null data pointer.
  for (uint32_t array : {ConsoleWindow::kAuxBlocks, ConsoleWindow::kOverlayList}) {
    EXPECT_EQ(ld32(kWindow + array), 0u);
    EXPECT_EQ(ld32(kWindow + array + 4), 16u);
    EXPECT_EQ(ld32(kWindow + array + 8), 0u);
    EXPECT_EQ(ld32(kWindow + array + 12), 0u);
  }
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kSpareCount), 2u);
  // The -1 entries at 3 and 12 only hold the positions; the loop checks those two words for the
  // untouched fill pattern instead.
  const std::vector<float> expected = {0.5f, 1, 0, -1, 0, 0, 1, 1, 0, 0, 1, 1, -1, 1, 1, 1};
  for (uint32_t k = 0; k < 16; ++k) {
    if (k == 3 || k == 12) {
      EXPECT_EQ(ld32(kWindow + ConsoleWindow::kPostEffect + 4 * k), 0xFFFFFFFFu) << "not set " << k;
    } else {
      EXPECT_EQ(ldf32(kWindow + ConsoleWindow::kPostEffect + 4 * k), expected[k]) << k;
    }
  }
  EXPECT_EQ(ld32(kWindow + ConsoleWindow::kTintColour), 0x80808080u);
}

TEST_F(WindowClassTest, ResetFreesOverlayAndGridThenAnswersTheWindowsOwnReset) {
  EXPECT_EQ(call_this(TextConsole_Reset, kWindow), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (Log{"BlockList_FreeAll", "Console_FreeGrid", "OnReset"}));
  EXPECT_EQ(free_blocks_->call(0).ecx, kWindow);  // the overlay list is the window's block list
  EXPECT_EQ(on_reset_->call(0).ecx, kWindow);
}

TEST_F(WindowClassTest, ResetAllEmptiesTheSetsAroundTheWindowsOwnReset) {
  EXPECT_EQ(call_this(TextConsole_ResetAll, kWindow), 0);
  // With no sets and no item table attached, the null checks skip the three clearing calls and
  // only the common steps remain.
  EXPECT_EQ(call_log(), (Log{"BlockList_FreeAll", "Console_FreeGrid", "OnReset"}));
  clear_calls();
  // Writes two neighbouring words, relying on the effect set's field directly following the
  // particle set's.
  put_words(kWindow + TextConsole::kParticleSet, {kParticles, kEffects});
  // Any non-zero value serves here, because the faked clear routine never reads the table.
  st32(kWindow + TextConsole::kItemTable, 0x650000);
  call_this(TextConsole_ResetAll, kWindow);
  EXPECT_EQ(call_log(), (Log{"BlockList_FreeAll", "Console_FreeGrid", "EffectRegistry_Clear",
                             "EffectSet_Clear", "OnReset", "RendererItemTable_Clear"}));
  EXPECT_EQ(ld32(kWindow + TextConsole::kParticleSet), kParticles) << "emptied, not deleted";
}

// The renderer base's first pass over its windows is the window reset: each top-level window, in
// list order, loses its overlay blocks and its grid (the grid release of the engine core, as it
// runs) and then runs its own reset operation.
TEST_F(WindowClassTest, RendererFirstPassResetsEveryTopLevelWindow) {
  constexpr uint32_t kRenderer = 0x670000;
  constexpr uint32_t kSecond = 0x602000;
  // Replaces the fake with the real routine, which therefore no longer shows in the call log; its
  // work is checked through the window's fields below.
  map(guest_addr::Console_FreeGrid, Console_FreeGrid);
  put_object(kSecond, kTable);
  // The list links nodes embedded in the windows, not the windows themselves, so the walk has to
  // step back from a node to its window.
  const uint32_t first_node = kWindow + TextConsole::kNode;
  const uint32_t second_node = kSecond + TextConsole::kNode;
  // Each node holds its previous and next links, with 0 at either end; the renderer's list head
  // then holds the first and last node.
  put_words(first_node, {0, second_node});
  put_words(second_node, {first_node, 0});
  put_words(kRenderer + RendererBase::kList, {first_node, second_node});
  for (uint32_t window : {kWindow, kSecond}) {
    // Values that differ from the starting ones, so that finding the default attribute and a 0 by
    // 0 size afterwards proves the grid release ran for both windows.
    st16(window + TextConsole::kAttribute, 0x1B00);
    st16(window + TextConsole::kColumns, 5);
    st16(window + TextConsole::kRows, 3);
  }
  EXPECT_EQ(call_this(RendererBase_ForEachItemA, kRenderer), 0);
  EXPECT_EQ(call_log(), (Log{"BlockList_FreeAll", "OnReset", "BlockList_FreeAll", "OnReset"}));
  for (uint32_t window : {kWindow, kSecond}) {
    EXPECT_EQ(ld16(window + TextConsole::kAttribute), TextConsole::kDefaultAttribute);
    EXPECT_EQ(ld16(window + TextConsole::kColumns), 0u);
    EXPECT_EQ(ld16(window + TextConsole::kRows), 0u);
  }
  ASSERT_EQ(on_reset_->count(), 2u);
  EXPECT_EQ(on_reset_->call(0).ecx, kWindow);
  EXPECT_EQ(on_reset_->call(1).ecx, kSecond);
  // The return address identifies the caller: the hook is call site 3 of TextConsole_Reset,
  // whereas TextConsole_ResetAll calls it from its site 5.
  EXPECT_EQ(on_reset_->call(0).ret, guest_addr::TextConsole_Reset + 3);
  EXPECT_EQ(free_blocks_->call(1).ecx, kSecond);
}

TEST_F(WindowClassTest, DestructorDeletesWhatTheWindowOwns) {
  // These three come from the test heap because the destructor hands them to MemFree, and the
  // replacement below really releases them.
  const uint32_t records = heap_.alloc(32);
  const uint32_t overlay_slots = heap_.alloc(16);
  const uint32_t blocks = heap_.alloc(16);
  st32(kWindow + TextConsole::kAttachedObject, kAttached);
  put_words(kWindow + TextConsole::kParticleSet, {kParticles, kEffects});
  st32(kWindow + TextConsole::kItemTable, records);
  st32(kWindow + TextConsole::kAssetInstance, 0x660000);
  st32(guest_data::ActiveAssetManager, kManager);
  // Offset 12 is the data pointer of the array header, the only word of it that the destructor
  // reads.
  st32(kWindow + ConsoleWindow::kOverlayList + 12, overlay_slots);
  st32(kWindow + ConsoleWindow::kAuxBlocks + 12, blocks);
  std::vector<uint32_t> freed;
  // Records each pointer in order, nulls included, but passes only real blocks on to the heap.
  free_->does([&](GuestContext&, const FakeCall& k) {
    freed.push_back(k.args[0]);
    if (k.args[0] != 0) heap_.free(k.args[0]);
  });
  EXPECT_EQ(call_this(TextConsole_dtor, kWindow), 0);
  // The attached object goes first, then the full reset runs while both sets and the item table
  // still exist, and only after that are they deleted. Swapping these steps would make the reset
  // clear objects already gone.
  EXPECT_EQ(call_log(),
            (Log{"DeleteAttached", "BlockList_FreeAll", "Console_FreeGrid", "EffectRegistry_Clear",
                 "EffectSet_Clear", "OnReset", "RendererItemTable_Clear", "DeleteParticles",
                 "DeleteEffects", "RemoveViewItem", "RendererItemTable_Destroy", "MemFree",
                 "MemFree", "MemFree"}));
  // The item table goes first, then the overlay list's data, then the auxiliary blocks' data.
  EXPECT_EQ(freed, (std::vector<uint32_t>{records, overlay_slots, blocks}));
  EXPECT_EQ(ld32(kWindow + TextConsole::kParticleSet), 0u);
  EXPECT_EQ(ld32(kWindow + TextConsole::kEffectSet), 0u);
  EXPECT_EQ(ld32(kWindow + TextConsole::kItemTable), 0u);
  EXPECT_EQ(ld32(kWindow + TextConsole::kAssetInstance), 0u);
}

TEST_F(WindowClassTest, DestructorOfAnEmptyWindowFreesOnlyItsArrays) {
  // An instance without a manager: the destructor needs both before it removes the view item, so
  // it makes no call and leaves the field alone.
  st32(guest_data::ActiveAssetManager, 0);
  st32(kWindow + TextConsole::kAssetInstance, 0x660000);
  call_this(TextConsole_dtor, kWindow);
  // The two MemFree calls are for the arrays' data pointers, which are passed on without a null
  // check.
  EXPECT_EQ(call_log(), (Log{"BlockList_FreeAll", "Console_FreeGrid", "OnReset", "MemFree",
                             "MemFree"}));
  EXPECT_EQ(ld32(kWindow + TextConsole::kAssetInstance), 0x660000u)
      << "kept without the asset manager";
}

TEST_F(WindowClassTest, DeleteRunsTheDestructorAndFreesOnBitZero) {
  // The maker lambda supplies a fresh zeroed window with a valid table, since the destructor still
  // makes its virtual reset call on a window that owns nothing.
  expect_deleting_dtor(
      TextConsole_Delete, guest_addr::MemFree,
      [&] {
        const uint32_t w = heap_.alloc(ConsoleWindow::kSize);
        guest_fill32(w, 0, ConsoleWindow::kSize / 4);
        put_object(w, kTable);
        return w;
      },
      [&](uint32_t, uint32_t) { EXPECT_EQ(on_reset_->count(), 1u) << "the destructor ran"; });
}

// With the item table's own routines: a window's table, its entries' blocks and objects and its
// word array all go back to the heap when the window is deleted, and a reset empties the table
// but keeps it.
class WindowItemTableTest : public WindowClassTest {
 protected:
  bool fakes_item_table() const override { return false; }
  // A table of three entries (blocks in entries 0 and 2, an object in entry 2) and a word array.
  uint32_t item_table() {
    // The size runs up to and including the word at kWord48; zeroing it leaves the fields not set
    // below null.
    const uint32_t table = heap_.alloc(RendererItemTable::kWord48 + 4);
    guest_fill32(table, 0, (RendererItemTable::kWord48 + 4) / 4);
    const uint32_t entries = heap_.alloc(3 * RendererItem::kSize);
    guest_fill32(entries, 0, 3 * RendererItem::kSize / 4);
    st32(entries + RendererItem::kBlock, heap_.alloc(8));
    st32(entries + 2 * RendererItem::kSize + RendererItem::kBlock, heap_.alloc(8));
    const uint32_t object = heap_.alloc(16);
    put_object(object, kObjectTable);
    st32(entries + 2 * RendererItem::kSize + RendererItem::kObject, object);
    put_words(table + RendererItemTable::kAllocated, {3, entries});
    st32(table + RendererItemTable::kWords, heap_.alloc(16));
    // Only 2 of the 3 allocated entries count as in use, so the block and object in entry 2 are
    // released only if the clearing walks the allocated count.
    put_words(table + RendererItemTable::kEntriesInUse, {2, 4});
    return table;
  }
  void SetUp() override {
    WindowClassTest::SetUp();
    // The entry object's deleting destructor, given 1: it frees itself.
    fake(kObjectDelete, "DeleteObject").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The argument 1 has bit 0 set, which asks the object to free its own memory as well.
      EXPECT_EQ(k.args[0], 1u);
      heap_.free(g.g_ecx);
    });
    put_vtable(kObjectTable, {kObjectDelete});
  }
  static constexpr uint32_t kObjectTable = 0x584000;
  static constexpr uint32_t kObjectDelete = 0x585000;
};

TEST_F(WindowItemTableTest, DeletingTheWindowReleasesItsItemTableWhole) {
  const uint32_t window = heap_.alloc(ConsoleWindow::kSize);
  guest_fill32(window, 0, ConsoleWindow::kSize / 4);
  put_object(window, kTable);
  st32(window + TextConsole::kItemTable, item_table());
  // Seven blocks: the window, the table, the entry array, two entry blocks, one object and the
  // word array.
  ASSERT_EQ(heap_.live_count(), 7);
  EXPECT_EQ(call_this(TextConsole_Delete, window, 1u), 4);
  EXPECT_EQ(heap_.live_count(), 0) << "every block of the window and its table was freed";
}

TEST_F(WindowItemTableTest, ResetEmptiesTheItemTableAndKeepsIt) {
  const uint32_t table = item_table();
  st32(kWindow + TextConsole::kItemTable, table);
  call_this(TextConsole_ResetAll, kWindow);
  // Of the six blocks item_table allocates, five are freed; the window at kWindow is fixed memory
  // and is not counted.
  EXPECT_EQ(heap_.live_count(), 1) << "only the table itself is left";
  EXPECT_TRUE(heap_.live(table));
  EXPECT_EQ(ld32(kWindow + TextConsole::kItemTable), table);
  for (uint32_t field : {RendererItemTable::kAllocated, RendererItemTable::kEntries,
                         RendererItemTable::kWords, RendererItemTable::kEntriesInUse,
                         RendererItemTable::kWordsInUse})
    EXPECT_EQ(ld32(table + field), 0u) << field;
}

}  // namespace window_class_test
