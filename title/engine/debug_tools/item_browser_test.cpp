/*
 * Tests how the inspector page collects the renderer's items, turns them into table groups and
 * drops the groups of items that are gone. The fixture lays out a small item tree in guest memory,
 * with a cycle in it, and builds a text table through its constructor. String assignment is faked
 * so that the entry texts can be read in the order they were written. The tests then call the page
 * functions on that state and compare the item array, the group names and the entry count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace item_browser_test {

constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kTable = 0x410000;
constexpr uint32_t kRenderer = 0x420000;
// Items (each with its list node at +4): A with children B and C; D after A.
constexpr uint32_t kA = 0x00500000;
constexpr uint32_t kB = 0x00500400;
constexpr uint32_t kC = 0x00500800;
constexpr uint32_t kD = 0x00500C00;

class ItemInspectorTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    guest_write_string(guest_data::NamedTableRootName, "root");
    guest_write_string(guest_data::ItemGroupNameFormat, "item%08X");
    // The item addresses begin with 00, so a name such as item00500000 starts with this prefix.
    // Sync considers only groups with the prefix for removal.
    guest_write_string(guest_data::ItemGroupNamePrefix, "item00");
    guest_write_string(guest_data::ItemNumberFormat, "%d");
    guest_write_string(guest_data::ItemFloatPairFormat, "%g %g");
    guest_write_string(guest_data::ItemRectFormat, "%d,%d,%d,%d");
    guest_write_string(guest_data::TextStringFormat, "%s");
    guest_write_string(guest_data::TextEmpty, "");
    const uint32_t names[8] = {guest_data::ItemEntryTitle,   guest_data::ItemEntryWord12,
                               guest_data::ItemEntryFlags,   guest_data::ItemEntryWord116,
                               guest_data::ItemEntryWord220, guest_data::ItemEntryFloats,
                               guest_data::ItemEntryRect,    guest_data::ItemEntryFirstRect};
    const char* texts[8] = {"title", "w12", "flags", "w116", "w220", "floats", "rect", "first"};
    for (uint32_t i = 0; i < 8; ++i) guest_write_string(names[i], texts[i]);
    // Slots left at 0 have no function behind them, so a table call through a slot not set here
    // needs its entry added first.
    std::vector<uint32_t> slots(7, 0);
    slots[2] = guest_addr::NamedTable_GetGroup;
    slots[3] = guest_addr::NamedTable_RemoveGroupAt;
    slots[5] = guest_addr::NamedTable_AddEntry;
    slots[6] = guest_addr::TextTable_RemoveEntry;
    for (uint32_t i = 0; i < 7; ++i) st32(guest_data::TextTable_vtable + 4 * i, slots[i]);
    EXPECT_EQ(call_this(TextTable_ctor, kTable, 16u, 64u), 8);
    st32(kPage + 636, kTable);
    st32(guest_data::RendererObject, kRenderer);
    assigned_ = &fake(guest_addr::RefString_AssignCStr, "assign")
                     .pops(4)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       texts_.push_back(guest_string(k.args[0]));
                       (void)g;
                     });
    fake(guest_addr::RefString_Release, "release");
    // The tree: A -> (B, C), then D; B's child list leads back to A (a cycle).
    st32(kRenderer + 28, kA + 4);
    // Links hold the address of a node, which is the item plus 4. The word at +8 of an item is its
    // next sibling and the one at +16 its first child.
    st32(kA + 8, kD + 4);
    st32(kA + 16, kB + 4);
    st32(kB + 8, kC + 4);
    st32(kB + 16, kA + 4);
    put_words(kA + 24, {1, 2, 3, 4});
    stf32(kA + 104, 0.5f);
    stf32(kA + 108, 2.0f);
    st32(kA + 112, 77);
  }
  std::vector<uint32_t> collected() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ld32(kPage + 696); ++i) out.push_back(ld32(ld32(kPage + 700) + 4 * i));
    return out;
  }
  std::vector<std::string> groups() {
    std::vector<std::string> out;
    const uint32_t data = ld32(kTable + 20);
    // Records are 48 bytes and the scan starts at 1, leaving out the first group. Those with bit 1
    // set in the byte at +47 are skipped.
    for (uint32_t i = 1; i < ld32(kTable + 16); ++i) {
      if ((ld8(data + 48 * i + 47) & 2) == 0) out.push_back(guest_string(data + 48 * i + 32));
    }
    return out;
  }
  FakeGuestFunction* assigned_ = nullptr;
  std::vector<std::string> texts_;
};

TEST_F(ItemInspectorTest, CollectionIsDepthFirstAndStoresEachItemOnce) {
  // The result 8 is the size of the two argument words the function pops.
  EXPECT_EQ(call_this(InspectorPage_CollectItems, kPage, kA + 4, 1u), 8);
  // B's child list leads back to A: A is not stored again, the walk goes on along A's siblings
  // from there (D), then C after B.
  EXPECT_EQ(collected(), (std::vector<uint32_t>{kA, kB, kD, kC}));
  // The reset sets the growth step to 32, and the first item then raises the capacity from 0 to
  // 32.
  EXPECT_EQ(ld32(kPage + 692), 32u);
  EXPECT_EQ(ld32(kPage + 688), 32u);
  // Without reset the items are appended to what is there (none again here).
  EXPECT_EQ(call_this(InspectorPage_CollectItems, kPage, kD + 4, 0u), 8);
  EXPECT_EQ(collected().size(), 4u);
  // An empty list with reset empties the array.
  EXPECT_EQ(call_this(InspectorPage_CollectItems, kPage, 0u, 1u), 8);
  EXPECT_TRUE(collected().empty());
}

TEST_F(ItemInspectorTest, FillDescribesEveryItemAsAGroup) {
  EXPECT_EQ(call_this(InspectorPage_FillItemTable, kPage), 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"item00500000", "item00500400", "item00500C00",
                                                "item00500800"}));
  ASSERT_GE(texts_.size(), 8u);
  EXPECT_EQ(texts_[0], "");
  // Texts come in the order the entries are written, eight per item, so index 2 is the flags word
  // of A, set to 77 in the fixture.
  EXPECT_EQ(texts_[2], "77");
  EXPECT_EQ(texts_[5], "0.5 2");
  EXPECT_EQ(texts_[6], "1,2,3,4");
  EXPECT_EQ(ld32(kTable + 36), 1u + 32) << "eight entries per item";
  // A second fill finds the groups and entries again.
  EXPECT_EQ(call_this(InspectorPage_FillItemTable, kPage), 0);
  EXPECT_EQ(groups().size(), 4u);
  // Four items with eight entries give 32, and the count stays there because the second fill
  // replaces entries of the same name.
  EXPECT_EQ(ld32(kTable + 36), 1u + 32);
}

TEST_F(ItemInspectorTest, SyncRemovesGroupsOfItemsThatLeftTheTree) {
  guest_write_string(0x460000, "other");
  // This group lacks the item prefix, so it must outlive each sync below, even the last one, where
  // no item is collected.
  EXPECT_EQ(call_this(NamedTable_GetGroup, kTable, 0x460000u, 0u, 1u), 12);
  EXPECT_EQ(call_this(InspectorPage_SyncItemTable, kPage), 0);
  EXPECT_EQ(groups().size(), 5u);
  st32(kA + 8, 0);  // D leaves the tree
  st32(kB + 8, 0);  // and C
  EXPECT_EQ(call_this(InspectorPage_SyncItemTable, kPage), 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"other", "item00500000", "item00500400"}));
  st32(kRenderer + 28, 0);
  EXPECT_EQ(call_this(InspectorPage_SyncItemTable, kPage), 0);
  EXPECT_EQ(groups(), (std::vector<std::string>{"other"}));
}

}  // namespace item_browser_test
