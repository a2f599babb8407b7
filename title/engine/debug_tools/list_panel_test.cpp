/*
 * Runs the list-panel functions on hand-built guest memory and checks the words and calls they
 * leave behind. The fixture lays out a renderer, an owner page and linked lists at fixed guest
 * addresses, and replaces the console, renderer and item-list calls with fakes that record their
 * arguments. A test opens a list with NamedList_OpenPanel, reads the new panel's address from list
 * word +20, then feeds that panel presses, scroll keys or updates. The expected call_this results
 * of 0, 4, 8 and 12 equal four bytes for each stack argument passed.
 */
#include "title/engine/debug_tools/list_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace list_panel_test {

using Log = std::vector<std::string>;

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kOwnerVtable = 0x511000;
constexpr uint32_t kSelect = 0x512000;
constexpr uint32_t kPointer = 0x520000;
constexpr uint32_t kLists = 0x530000;
constexpr uint32_t kEntries = 0x540000;
constexpr uint32_t kTexts = 0x550000;

class ListPanelTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // Screen size, 640 by 480. The clamped positions in the popup tests follow from these two
    // halfwords.
    st16(kRenderer + 10, 640);
    st16(kRenderer + 12, 480);
    st32(guest_data::PointerInputObject, kPointer);
    st32(kOwner, kOwnerVtable);
    // Slot 26 of the owner's vtable is the handler that receives the id of a chosen entry.
    st32(kOwnerVtable + 4 * 26, kSelect);
    st32(kOwner + 32, 500);
    select_ = &fake(kSelect, "select").pops(4);
    fake(guest_addr::ArrayHost_ctor, "ArrayHost_ctor");
    base_dtor_ = &fake(guest_addr::ArrayHost_dtor, "ArrayHost_dtor");
    // The only place in the fixture that writes a panel's rectangle, at +24 and again at +56.
    // Without these writes a panel would not hold the position worked out when it was opened.
    set_rect_ = &fake(guest_addr::Console_SetRect, "Console_SetRect")
                     .pops(4)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       // Cleared first, so rect_ describes the latest call only; after a submenu
                       // opens, it is the submenu's rectangle.
                       rect_.clear();
                       for (uint32_t i = 0; i < 4; ++i)
                         rect_.push_back(static_cast<int32_t>(ld32(k.args[0] + 4 * i)));
                       for (uint32_t i = 0; i < 4; ++i)
                         st32(g.g_ecx + 24 + 4 * i, ld32(k.args[0] + 4 * i));
                       for (uint32_t i = 0; i < 4; ++i)
                         st32(g.g_ecx + 56 + 4 * i, ld32(k.args[0] + 4 * i));
                     });
    add_item_ = &fake(guest_addr::Renderer_AddItem, "Renderer_AddItem").pops(4);
    insert_ = &fake(guest_addr::ItemList_InsertFlaggedFirst, "InsertFlaggedFirst").pops(4);
    release_ = &fake(guest_addr::Renderer_ReleaseItem, "Renderer_ReleaseItem").pops(4);
    remove_ = &fake(guest_addr::ItemList_RemoveAndDelete, "RemoveAndDelete").pops(4);
    // Takes the object's first word as the text pointer, which is why an entry's name word holds
    // the address of a plain string.
    fake(guest_addr::RefString_Length, "RefString_Length")
        .does([](GuestContext& g, const FakeCall& k) {
          g.g_eax = static_cast<uint32_t>(guest_strlen(ld32(k.ecx)));
        });
    fake(guest_addr::GrowArray_Reserve, "GrowArray_Reserve")
        .pops(4)
        .does([this](GuestContext&, const FakeCall& k) {
          // Array header: +0 capacity, +4 growth step, +12 data. One step is added before the
          // first comparison, so the capacity grows even if the request already fits. The step
          // must not be 0 when the request is larger, or the loop never ends. Elements are 16
          // bytes, one line rectangle.
          uint32_t allocated = ld32(k.ecx) + ld32(k.ecx + 4);
          while (allocated < k.args[0]) allocated += ld32(k.ecx + 4);
          st32(k.ecx + 12, heap_.realloc(ld32(k.ecx + 12), allocated * 16));
          st32(k.ecx, allocated);
        });
    fake(guest_addr::Console_SetCursor, "cursor").pops(8);
    fake(guest_addr::Console_Printf, "printf");
  }
  // A list of n entries named "e0".. (entry i with a child when child[i] != 0).
  uint32_t list(uint32_t n, bool root, std::vector<uint32_t> children = {}) {
    const uint32_t l = next_list_;
    next_list_ += 0x100;
    // Seven words reach through +27, so the panel pointer at +20 and the flag bytes at +24 to +26
    // start at 0.
    guest_fill32(l, 0, 7);
    st8(l + 4, root ? 1 : 0);
    uint32_t prev = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t e = next_entry_;
      next_entry_ += 32;
      const uint32_t name = next_text_;
      next_text_ += 16;
      guest_write_string(name, "e" + std::to_string(i));
      // Entry words: previous, next, its own address, name, id, child list. Ids start at 100, so
      // entry 1 has id 101. Next stays 0 until the following entry patches it, which leaves the
      // last entry ending the chain.
      put_words(e, {prev, 0, e, name, 100 + i, i < children.size() ? children[i] : 0});
      if (prev != 0) st32(prev + 4, e);
      if (i == 0) st32(l + 8, e);
      st32(l + 12, e);
      prev = e;
    }
    return l;
  }
  std::vector<int32_t> rect_;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* base_dtor_ = nullptr;
  FakeGuestFunction* set_rect_ = nullptr;
  FakeGuestFunction* add_item_ = nullptr;
  FakeGuestFunction* insert_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  uint32_t next_list_ = kLists;
  uint32_t next_entry_ = kEntries;
  uint32_t next_text_ = kTexts;
};

// Opened at 600, 470, the 60 by 36 popup would pass both screen edges, so it moves to 640 - 60 =
// 580 and 480 - 36 = 444.
TEST_F(ListPanelTest, PopupIsSizedByItsNamesAndKeptOnTheScreen) {
  const uint32_t sub = list(1, false);
  const uint32_t l = list(3, false, {0, sub, 0});
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 600u, 470u), 12);
  const uint32_t panel = ld32(l + 20);
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(heap_.size(panel), 688u);
  EXPECT_EQ(ld32(l + 16), kOwner);
  EXPECT_EQ(ld32(panel), guest_data::ListPanel_vtable);
  EXPECT_EQ(ld32(panel + 632), l);
  EXPECT_EQ(ld32(panel + 680), 3u);
  // Longest name 2 characters + 1 for the child: 12 x 3 + 24 = 60 wide, 36 high; moved to end at
  // the right edge and the bottom.
  EXPECT_EQ(rect_, (std::vector<int32_t>{580, 444, 60, 36}));
  EXPECT_EQ(ld32(panel + 112), 0x8000071Eu);
  EXPECT_EQ(ld32(panel + 120), 0x7F202020u);
  EXPECT_EQ(add_item_->call(0).ecx, kRenderer);
  EXPECT_EQ(add_item_->call(0).args[0], panel);
  EXPECT_EQ(ld32(kRenderer + 36), panel);
  EXPECT_EQ(ld32(kRenderer + 40), panel);
  EXPECT_EQ(ld32(panel + 644), 3u) << "one line rectangle per entry";
}

// Forty lines of 12 pixels need 480, so the popup is cut to 480 - 96 = 384 pixels, starts at y 48
// and turns scroll mode on. The longest name, such as "e39", has 3 characters and there are no
// children, hence 12 x 3 + 24 = 60 wide.
TEST_F(ListPanelTest, TallPopupIsCutAndScrolls) {
  const uint32_t l = list(40, false);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 10u, 100u), 12);
  const uint32_t panel = ld32(l + 20);
  EXPECT_EQ(rect_, (std::vector<int32_t>{10, 48, 12 * 3 + 24, 384}));
  EXPECT_EQ(ld8(panel + 672), 1u);
  // The faked Console_SetRect does not fill in the row count, so it is set by hand: 384 / 12 = 32.
  st16(panel + 156, 32);  // rows
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 0x40u), 4);
  EXPECT_EQ(ld32(panel + 676), 5u);
  // One step is 5 lines: 9 + 5 = 14 is held at the limit of 10, and further down 3 - 5 stops at 0
  // rather than wrapping the unsigned word.
  st32(panel + 676, 9);
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 0x40u), 4);
  EXPECT_EQ(ld32(panel + 676), 10u) << "n = 40 - 32 + 2";
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 0x40u), 4);
  EXPECT_EQ(ld32(panel + 676), 10u);
  st32(panel + 676, 3);
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 0x20u), 4);
  EXPECT_EQ(ld32(panel + 676), 0u);
}

// A root list takes its width, 500, from owner word +32 and is inserted into the owner instead of
// the renderer. Renderer word +40 stays 0, unlike for a popup.
TEST_F(ListPanelTest, RootListBecomesTheOwnersMenuBar) {
  const uint32_t l = list(2, true);
  st8(l + 24, 1);
  st8(l + 25, 1);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 0u, 0u), 12);
  const uint32_t panel = ld32(l + 20);
  EXPECT_EQ(rect_, (std::vector<int32_t>{0, 0, 500, 12}));
  EXPECT_EQ(insert_->call(0).ecx, kOwner);
  EXPECT_EQ(insert_->call(0).args[0], panel);
  EXPECT_EQ(add_item_->count(), 0u);
  EXPECT_EQ(ld32(panel + 680), 4u) << "two entries and both buttons";
  EXPECT_EQ(ld32(panel + 628), 0u);
  EXPECT_EQ(ld32(kRenderer + 40), 0u);
}

TEST_F(ListPanelTest, LeafActivationClosesTheMenuAndTellsTheOwner) {
  const uint32_t root = list(1, true);
  st32(kOwner + 220, root);
  const uint32_t l = list(2, false);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 0u, 0u), 12);
  const uint32_t panel = ld32(l + 20);
  // Follows the first entry's next link to the second entry, whose id 101 the owner must receive.
  const uint32_t e1 = ld32(ld32(l + 8) + 4);
  EXPECT_EQ(call_this(ListPanel_ActivateEntry, panel, e1, 0x560000u), 8);
  EXPECT_EQ(select_->call(0).ecx, kOwner);
  EXPECT_EQ(select_->call(0).args[0], 101u);
}

// The line rectangle is in screen coordinates, so the screen offsets are subtracted: x = 100 - 2 +
// 60 = 158, just past the line's right edge, and y = 50 - 3 = 47, level with its top. The small
// submenu fits there, so no clamping changes these numbers.
TEST_F(ListPanelTest, SubmenuOpensBesideAPopupLineAndBelowABarEntry) {
  const uint32_t sub = list(1, false);
  const uint32_t l = list(1, false, {sub});
  st32(guest_data::ScreenOffsetX, 2);
  st32(guest_data::ScreenOffsetY, 3);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 0u, 0u), 12);
  const uint32_t panel = ld32(l + 20);
  put_words(0x560000, {100, 50, 60, 12});
  EXPECT_EQ(call_this(ListPanel_ActivateEntry, panel, ld32(l + 8), 0x560000u), 8);
  EXPECT_EQ(ld32(panel + 652), sub);
  ASSERT_NE(ld32(sub + 20), 0u);
  EXPECT_EQ(rect_[0], 100 - 2 + 60);
  EXPECT_EQ(rect_[1], 50 - 3);
}

TEST_F(ListPanelTest, PressOutsideClosesAndNotifiesTheParentPanel) {
  const uint32_t l = list(2, false);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 100u, 100u), 12);
  const uint32_t panel = ld32(l + 20);
  // A stand-alone parent object whose vtable has just slot 20 filled in, the one a closing child
  // calls.
  st32(panel + 628, 0x570000);
  st32(0x570000, 0x571000);
  st32(0x571000 + 4 * 20, 0x572000);
  auto& parent = fake(0x572000, "parent").pops(4);
  // The popup covers 48 by 24 pixels from 100, 100, so a pointer at 10, 10 is outside it.
  put_words(kPointer, {10, 10});
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 1u), 4);
  EXPECT_EQ(release_->call(0).args[0], panel);
  EXPECT_EQ(ld32(l + 20), 0u);
  EXPECT_EQ(parent.call(0).args[0], 1u);
}

// List byte +25 gives the bar its pin button and byte +26 holds the pinned state. While that is 1,
// NamedList_ClosePanel leaves the panel alone; after a second press clears it, the bar is removed
// through its owner, not through Renderer_ReleaseItem as a popup is.
TEST_F(ListPanelTest, PinnedBarKeepsItsPanelAndThePinButtonToggles) {
  const uint32_t l = list(1, true);
  st8(l + 25, 1);
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 0u, 0u), 12);
  const uint32_t panel = ld32(l + 20);
  st16(panel + 154, 20);  // columns
  // The pin box: x from 12 x 17 - 6 = 198 to 221, y 0 to 11.
  put_words(kPointer, {200, 5});
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 1u), 4);
  EXPECT_EQ(ld8(l + 26), 1u);
  EXPECT_EQ(call_this(NamedList_ClosePanel, l), 0);
  EXPECT_EQ(ld32(l + 20), panel);
  EXPECT_EQ(remove_->count(), 0u);
  EXPECT_EQ(call_this(ListPanel_HandleInput, panel, 1u), 4);
  EXPECT_EQ(ld8(l + 26), 0u);
  EXPECT_EQ(call_this(NamedList_ClosePanel, l), 0);
  EXPECT_EQ(ld32(l + 20), 0u);
  EXPECT_EQ(remove_->call(0).ecx, kOwner);
  EXPECT_EQ(remove_->call(0).args[0], panel);
}

// Hover opens a submenu only once the panel has been updated 13 times.
TEST_F(ListPanelTest, HoverOpensASubmenuAfterThirteenUpdates) {
  const uint32_t sub = list(1, false);
  const uint32_t l = list(1, false, {sub});
  EXPECT_EQ(call_this(NamedList_OpenPanel, l, kOwner, 100u, 100u), 12);
  const uint32_t panel = ld32(l + 20);
  st16(panel + 154, 10);
  st16(panel + 156, 1);
  // Makes the panel the item found under the pointer, so the hover counts for it.
  fake(guest_addr::RendererBase_FindItemAt, "FindItemAt").pops(8).returns(panel);
  put_words(kPointer, {105, 105});
  // Updates 1 to 12 return 1 in al and open nothing; the 13th returns 0 and opens the submenu.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(call_this(ListPanel_Update, panel), 0);
    EXPECT_EQ(c.al(), 1u) << i;
  }
  EXPECT_EQ(ld32(panel + 652), 0u);
  EXPECT_EQ(call_this(ListPanel_Update, panel), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(panel + 652), sub);
  // The line rectangle of the entry.
  const uint32_t data = ld32(panel + 648);
  EXPECT_EQ(ld32(data), 100u);
  EXPECT_EQ(ld32(data + 4), 100u);
  EXPECT_EQ(ld32(data + 12), 12u);
  // The highlight follows the pointer's line, relative to the panel.
  EXPECT_EQ(call_this(ListPanel_UpdateHighlight, panel), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(panel + 656), 0u);
  EXPECT_EQ(ld32(panel + 668), 12u);
}

// The panel is a bare block, so the words the destructor reads are set by hand: no open child, a
// heap block for the line array, and both renderer words pointing at the panel so that clearing
// them can be seen.
TEST_F(ListPanelTest, DeletingDestructorClearsTheRendererWords) {
  auto place = [&]() {
    const uint32_t p = heap_.alloc(688);
    st32(p + 652, 0);
    st32(p + 648, heap_.alloc(16));
    st32(kRenderer + 36, p);
    st32(kRenderer + 40, p);
    return p;
  };
  expect_deleting_dtor(ListPanel_DeletingDtor, guest_addr::MemFree, place, [&](uint32_t, uint32_t) {
    EXPECT_EQ(ld32(kRenderer + 36), 0u);
    EXPECT_EQ(ld32(kRenderer + 40), 0u);
    EXPECT_EQ(call_log()[1], "ArrayHost_dtor");
  });
}

}  // namespace list_panel_test
