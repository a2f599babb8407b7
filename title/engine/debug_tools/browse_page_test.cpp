/*
 * Runs the inspector page's constructor, destructor, pointer handler and three mode dispatchers on
 * a page laid out by hand in guest memory. Fakes stand in for the routines they call, recording
 * ECX, arguments, return address and order. A test seeds fields at byte offsets from kPage, calls
 * the routine with the page in ECX, then compares guest memory and the call log. The number
 * call_this returns is the argument bytes the routine removed: 0 for most, 4 for the pointer
 * handler.
 */
#include "title/engine/debug_tools/browse_page.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"

namespace browse_page_test {

using Log = std::vector<std::string>;

// The two addresses lie 1 MiB apart, so writes to the 704-byte page cannot reach the renderer's
// fields.
constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kRenderer = 0x500000;

class InspectorPageTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The constructor reads the screen size through this pointer, so it must be set before a page
    // is built.
    st32(guest_data::RendererObject, kRenderer);
  }
};

TEST_F(InspectorPageTest, ConstructionBuildsTheModeMenu) {
  struct Case {
    uint16_t w, h;
    uint32_t rect_w, rect_h;
  };
  // 640x480 just loses the margins: 640 - 20 = 620 and 480 - 48 = 432. 320x200 is first raised to
  // 512x384, which gives 492 and 336.
  const Case cases[] = {{640, 480, 620, 432}, {320, 200, 492, 336}};
  for (const Case& k : cases) {
    clear_calls();
    st16(kRenderer + 10, k.w);
    st16(kRenderer + 12, k.h);
    std::vector<uint32_t> rect;
    std::vector<std::pair<uint32_t, uint32_t>> adds;
    std::vector<uint32_t> texts;
    fake(guest_addr::TextTablePage_ctor, "TextTablePage_ctor");
    auto& names = fake(guest_addr::StringArray_Init, "StringArray_Init").pops(8);
    // The rectangle is a guest stack local of the constructor, so its four words have to be copied
    // while the call is still running.
    fake(guest_addr::Console_SetRect, "Console_SetRect")
        .pops(4)
        .does([&](GuestContext&, const FakeCall& c2) {
          for (uint32_t i = 0; i < 4; ++i) rect.push_back(ld32(c2.args[0] + 4 * i));
        });
    fake(guest_addr::NamedList_ctor, "NamedList_ctor");
    fake(guest_addr::RefString_InitFromCStr, "init")
        .pops(4)
        .does([&](GuestContext&, const FakeCall& c2) { texts.push_back(c2.args[0]); });
    fake(guest_addr::RefString_Release, "release");
    // The nonzero EAX plays the mode submenu. With zero the constructor would skip the six mode
    // entries.
    fake(guest_addr::NamedList_Add, "add").pops(8).does([&](GuestContext& g, const FakeCall& c2) {
      adds.emplace_back(c2.ecx, c2.args[1]);
      g.g_eax = 0x600000;
    });
    fake(guest_addr::NamedList_AddExisting, "leaf")
        .pops(8)
        .does([&](GuestContext&, const FakeCall& c2) { adds.emplace_back(c2.ecx, c2.args[1]); });
    EXPECT_EQ(call_this(InspectorPage_ctor, kPage), 0);
    EXPECT_EQ(c.g_eax, kPage);
    EXPECT_EQ(call_log().front(), "TextTablePage_ctor");
    EXPECT_EQ(ld32(kPage), guest_data::InspectorPage_vtable);
    EXPECT_EQ(names.call(0).ecx, kPage + 672);
    EXPECT_EQ(names.call(0).args[0], 0u);
    EXPECT_EQ(names.call(0).args[1], 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kPage + 692), 4u);
    EXPECT_EQ(ld32(kPage + 700), 0u);
    EXPECT_EQ(ld32(kPage + 112), 0x80004D9Au);
    EXPECT_EQ(ld32(kPage + 120), 0x7F202020u);
    EXPECT_EQ(rect, (std::vector<uint32_t>{10, 20, k.rect_w, k.rect_h}));
    // The menu list comes from the fake heap, so its size can be checked as well as its close
    // button byte at 24.
    const uint32_t list = ld32(kPage + 220);
    EXPECT_EQ(heap_.size(list), 28u);
    EXPECT_EQ(ld8(list + 24), 1u);
    // The first add goes to the list itself and the other six to the submenu it returned. The
    // order 3, 6, 8, 4, 5, 7 is the order of the entries in the menu; modes 1 and 2 have none.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {list, 0},     {0x600000, 3}, {0x600000, 6}, {0x600000, 8},
        {0x600000, 4}, {0x600000, 5}, {0x600000, 7}};
    EXPECT_EQ(adds, expected);
    EXPECT_EQ(texts,
              (std::vector<uint32_t>{guest_data::TextContentsMenu, guest_data::TextInspectorMode3,
                                     guest_data::TextInspectorMode6, guest_data::TextInspectorMode8,
                                     guest_data::TextInspectorMode4, guest_data::TextInspectorMode5,
                                     guest_data::TextInspectorMode7}));
  }
}

TEST_F(InspectorPageTest, DestructionSavesFreesAndContinuesInTheTextTablePage) {
  fake(guest_addr::InspectorPage_SaveSettings, "save");
  auto& clear = fake(guest_addr::StringArray_Clear, "StringArray_Clear");
  auto& base = fake(guest_addr::TextTablePage_dtor, "TextTablePage_dtor");
  // A real heap block stands in for the item array, so the test can see that it was freed.
  const uint32_t block = heap_.alloc(16);
  st32(kPage + 700, block);
  EXPECT_EQ(call_this(InspectorPage_dtor, kPage), 0);
  EXPECT_EQ(call_log(), (Log{"save", "MemFree", "StringArray_Clear", "TextTablePage_dtor"}));
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(clear.call(0).ecx, kPage + 672);
  // Seeing the test's own return address here shows that the base destructor was entered by a tail
  // jump and not by a nested call.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kPage), guest_data::InspectorPage_vtable);
  expect_deleting_dtor(
      InspectorPage_DeletingDtor, guest_addr::MemFree,
      [&]() {
        const uint32_t p = heap_.alloc(704);
        // The item block word is cleared so that the destructor does not pass leftover memory
        // contents to MemFree.
        st32(p + 700, 0);
        return p;
      },
      [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "save"); });
}

// Scrolling moves the value by the title's constants and clamps it; every code goes on.
TEST_F(InspectorPageTest, ScrollingIsClampedThenPassedOn) {
  // The handler subtracts the step, so the up step of 1 lowers the value and the down step of -1
  // raises it. The third constant is the upper limit.
  stf32(guest_data::Float_2F0DA4, 1.0f);
  stf32(guest_data::Float_339008, -1.0f);
  stf32(guest_data::SplitFixedPointScale, 10.0f);
  auto& handler = fake(guest_addr::TextTablePage_OnPointer, "TextTablePage_OnPointer").pops(4);
  struct Case {
    float before;
    uint32_t code;
    float after;
  };
  // 9.5 + 1 = 10.5 is cut to 10, and 0.5 - 1 = -0.5 is raised to 0. The last case starts out of
  // range with a code that does not scroll: -3 stays, because clamping belongs to the scroll
  // codes.
  const Case cases[] = {{5.0f, 0x20, 4.0f}, {5.0f, 0x40, 6.0f},   {9.5f, 0x40, 10.0f},
                        {0.5f, 0x20, 0.0f}, {10.0f, 0x40, 10.0f}, {5.0f, 1, 5.0f},
                        {-3.0f, 2, -3.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before);
    clear_calls();
    stf32(kPage + 644, k.before);
    EXPECT_EQ(call_this(InspectorPage_OnPointer, kPage, k.code), 4);
    EXPECT_EQ(ldf32(kPage + 644), k.after);
    ASSERT_EQ(handler.count(), 1u);
    EXPECT_EQ(handler.call(0).args[0], k.code);
    EXPECT_EQ(handler.call(0).ecx, kPage);
  }
}

// The three dispatchers follow the title's tables to their case routines.
TEST_F(InspectorPageTest, DispatchersFollowTheirTables) {
  std::vector<uint32_t> pages;
  std::vector<uint32_t> rets;
  auto record = [&](GuestContext&, const FakeCall& k) {
    pages.push_back(k.ecx);
    rets.push_back(k.ret);
  };
  fake(guest_addr::InspectorPage_DrawHeapMap, "DrawHeapMap").does(record);
  fake(guest_addr::TextTablePage_Draw, "TextTablePage_Draw").does(record);
  fake(guest_addr::InspectorPage_BuildFlagMenu, "BuildFlagMenu").does(record);
  fake(guest_addr::InspectorPage_SyncItemTable, "SyncItemTable").does(record);
  // The draw table is addressed from the last case label, so mode 1 is the word at +4. Every mode
  // first gets the case that just returns, then modes 2 and 5 get a view.
  const uint32_t draw_table = guest_addr::InspectorPage_DrawForMode_Entry1DC310;
  for (uint32_t m = 1; m <= 8; ++m)
    st32(draw_table + 4 * m, guest_addr::InspectorPage_DrawForMode_Entry1DC310);
  st32(draw_table + 4 * 2, guest_addr::InspectorPage_DrawForMode_Entry1DC2F3);
  st32(draw_table + 4 * 5, guest_addr::InspectorPage_DrawForMode_Entry1DC303);
  for (uint32_t m = 1; m <= 8; ++m) {
    st32(guest_data::InspectorPage_UpdateForMode_JumpTable + 4 * m,
         guest_addr::InspectorPage_UpdateForMode_Entry1DCFC6);
  }
  st32(guest_data::InspectorPage_UpdateForMode_JumpTable + 4 * 3,
       guest_addr::InspectorPage_UpdateForMode_Entry1DCFB2);
  // Sync takes two lookups: the byte for the mode gives a case number, which indexes these words.
  // Mode 7 maps to case 1, the sync routine, and the rest to case 0.
  put_words(guest_data::InspectorPage_SyncForMode_JumpTable,
            {guest_addr::InspectorPage_SyncForMode_Entry1DC5CF,
             guest_addr::InspectorPage_SyncForMode_Entry1DC5CA});
  for (uint32_t m = 0; m <= 8; ++m)
    st8(guest_data::InspectorPage_SyncForMode_CaseIndex + m, m == 7 ? 1 : 0);

  struct Case {
    uint32_t mode;
    Log draws, updates, syncs;
  };
  // Modes 0, 9 and 0xFFFFFFFF test the unsigned check mode - 1 < 8: they become 0xFFFFFFFF, 8 and
  // 0xFFFFFFFE, so no table is read.
  const Case cases[] = {
      {2, {"DrawHeapMap"}, {}, {}},        {5, {"TextTable_Draw"}, {}, {}},
      {3, {}, {"BuildFlagMenu"}, {}},      {7, {}, {}, {"SyncItemTable"}},
      {0, {}, {}, {}},                     {9, {}, {}, {}},
      {0xFFFFFFFFu, {}, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    st32(kPage + 640, k.mode);
    clear_calls();
    // EAX is zeroed first, so the 1 found in AL must come from the dispatcher.
    c.g_eax = 0;
    EXPECT_EQ(call_this(InspectorPage_DrawForMode, kPage), 0);
    EXPECT_EQ(c.al(), 1u);
    Log draws;
    for (const std::string& n : call_log())
      draws.push_back(n == "TextTablePage_Draw" ? "TextTable_Draw" : n);
    EXPECT_EQ(draws, k.draws);
    clear_calls();
    EXPECT_EQ(call_this(InspectorPage_UpdateForMode, kPage), 0);
    EXPECT_EQ(call_log(), k.updates);
    clear_calls();
    c.g_eax = 0;
    EXPECT_EQ(call_this(InspectorPage_SyncForMode, kPage), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(call_log(), k.syncs);
  }
  EXPECT_EQ(pages, std::vector<uint32_t>(4, kPage));
  ASSERT_EQ(rets.size(), 4u);
  // Calls are recorded in case order, modes 2, 5, 3 and 7, so index 2 is the flag menu builder.
  EXPECT_EQ(rets[2], kTestReturn) << "the builder is entered by a tail jump";
}

// The text-table page's handler not there: the argument is still removed.
TEST_F(InspectorPageTest, AnUnresolvedPointerHandlerRemovesTheArgument) {
  // With no handler mapped, the byte count given to the tail jump is what removes the argument.
  map(guest_addr::TextTablePage_OnPointer, nullptr);
  EXPECT_EQ(call_this(InspectorPage_OnPointer, kPage, 1u), 4);
}

}  // namespace browse_page_test
