/*
 * Exercises the inspector page's settings, mode selection, menu builders and commands against a
 * simulated guest memory, with recording fakes in place of the guest routines they call. The
 * fixture lays out a page object with its own method table and menu; the tests preset the page's
 * words, run one routine and then check those words and the recorded calls. Results of call_this
 * are compared with the bytes of stack arguments the routine removes: 4 for those with one
 * argument, 0 for those with none. Where a routine dispatches through a jump table, the test
 * writes that table first, because the branch taken depends on its words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/debug_tools/browse_page.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_world_entities_2.h"

namespace browse_modes_test {

using Log = std::vector<std::string>;
using Items = std::vector<std::pair<uint32_t, uint32_t>>;  // (text, value)

// Arbitrary guest addresses, spaced so the objects do not overlap. kSection is only a base: the
// fake sections get handles from 0x420100 upwards.
constexpr uint32_t kPage = 0x400000;
constexpr uint32_t kVtable = 0x401000;
constexpr uint32_t kMenu = 0x410000;
constexpr uint32_t kSection = 0x420000;

// Page offsets used as plain numbers below: 220 menu bar, 636 text table, 640 mode, 644 scroll (a
// float), 648 unit, 652 heap index, 656 view, 660/664/668 the switch words, 672 the name array.
class InspectorModesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first word of the page points to its method table, so virtual calls resolve through the
    // three slots filled here. Slot n lies at byte 4 * n: 59 rebuilds the mode's menu, 60 leaves
    // the old mode and 61 takes a command.
    st32(kPage, kVtable);
    st32(kVtable + 4 * 59, 0x402000);
    st32(kVtable + 4 * 60, 0x402100);
    st32(kVtable + 4 * 61, 0x402200);
    update_ = &fake(0x402000, "update");
    leave_ = &fake(0x402100, "leave");
    command_ = &fake(0x402200, "command").pops(4);
    st32(kPage + 220, kMenu);
    // Menu entries reach the list as a temporary string object, not as text. Remembering the text
    // of the latest initialisation lets the section and item fakes below name their entry, which
    // works because each string is initialised just before its add.
    fake(guest_addr::RefString_InitFromCStr, "init")
        .pops(4)
        .does([this](GuestContext&, const FakeCall& k) { text_ = k.args[0]; });
    fake(guest_addr::RefString_Release, "release");
    fake(guest_addr::NamedObject_ctor, "object").pops(4);
    fake(guest_addr::NamedObject_dtor, "~object");
    // The two stack arguments are the key and the value, so args[1] is the stored value; the
    // settings object arrives in ECX.
    store_ = &fake(guest_addr::Character_EmptyStateHandler, "store").pops(8);
    // Hands back the fallback it was given, so a load ends with the default of each setting.
    fake(guest_addr::ReturnSecondArgument, "read")
        .pops(8)
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1]; });
    // Each section gets its own handle, 0x420100 for the first and 0x420200 for the second, so a
    // test can tell which section an item was added to. The entry is recorded before the handle is
    // computed, hence the numbering from one.
    fake(guest_addr::NamedList_Add, "section")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kMenu);
          sections_.emplace_back(text_, k.args[1]);
          g.g_eax = kSection + 0x100 * static_cast<uint32_t>(sections_.size());
        });
    fake(guest_addr::NamedList_AddExisting, "item")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          items_.emplace_back(text_, k.args[1]);
          lists_.push_back(k.ecx);
        });
  }
  // Text of the most recently initialised string, whatever it was for; setting keys and page names
  // pass through here too.
  uint32_t text_ = 0;
  Items sections_;
  Items items_;
  // Runs parallel to items_: lists_[i] is the list that received items_[i].
  std::vector<uint32_t> lists_;
  FakeGuestFunction* update_ = nullptr;
  FakeGuestFunction* leave_ = nullptr;
  FakeGuestFunction* command_ = nullptr;
  FakeGuestFunction* store_ = nullptr;
};

// Every word is preset to something other than its expected result, so a setting that was not
// written would show. The preset covers 640 to 668 in order: mode 5, scroll bits 0x11, unit 16,
// heap index 2, view 3, then the three switches at 1.
TEST_F(InspectorModesTest, LoadTakesTheDefaultsAndRebuildsTheMode) {
  put_words(kPage + 640, {5, 0x11, 16, 2, 3, 1, 1, 1});
  EXPECT_EQ(call_this(InspectorPage_LoadSettings, kPage), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kPage + 640), 1u);
  EXPECT_EQ(ld32(kPage + 648), 64u);
  EXPECT_EQ(ld32(kPage + 656), 1u);
  EXPECT_EQ(ld32(kPage + 652), 2u) << "the heap index is not a setting";
  for (uint32_t off : {660u, 664u, 668u}) EXPECT_EQ(ld32(kPage + off), 0u) << off;
  EXPECT_EQ(update_->count(), 1u);
  // The menu is rebuilt while the settings object still exists; its destructor is the last call.
  EXPECT_EQ(call_log().back(), "~object");
  EXPECT_EQ(call_log()[call_log().size() - 2], "update");
}

// The values are stored in the order mode, unit, view. The scroll and the heap index, the two
// zeros in the preset, are not saved, so exactly three stores are expected.
TEST_F(InspectorModesTest, SaveStoresModeUnitAndView) {
  put_words(kPage + 640, {6, 0, 4, 0, 3});
  EXPECT_EQ(call_this(InspectorPage_SaveSettings, kPage), 0);
  ASSERT_EQ(store_->count(), 3u);
  EXPECT_EQ(store_->call(0).args[1], 6u);
  EXPECT_EQ(store_->call(1).args[1], 4u);
  EXPECT_EQ(store_->call(2).args[1], 3u);
}

TEST_F(InspectorModesTest, SelectHandlesCommandsAndModes) {
  // The zero result matters: clearing repeats the removal until AL is 0, so a fake that kept
  // answering nonzero would never let the loop end.
  fake(guest_addr::NamedList_RemoveNth, "RemoveNth").pops(4).returns(0);
  fake(guest_addr::NamedTable_Clear, "Clear");
  fake(guest_addr::StringArray_SetSize, "SetSize").pops(8);
  st32(kPage + 640, 3);
  EXPECT_EQ(call_this(InspectorPage_Select, kPage, 0xFFFFFFFFu), 4);
  EXPECT_EQ(c.al(), 1u);
  // The value 0xFFFFFFFF also lies above the first command, so it must be singled out before the
  // command branch; neither a command nor a save may follow.
  EXPECT_TRUE(call_log().empty());

  EXPECT_EQ(call_this(InspectorPage_Select, kPage, 0x30000005u), 4);
  EXPECT_EQ(command_->call(0).args[0], 0x30000005u);
  EXPECT_EQ(store_->count(), 3u) << "a command is followed by a save";

  clear_calls();
  // Choosing the mode already shown saves without clearing or rebuilding, so the update slot stays
  // uncalled.
  EXPECT_EQ(call_this(InspectorPage_Select, kPage, 3u), 4);
  EXPECT_EQ(update_->count(), 0u);
  EXPECT_EQ(store_->count(), 3u);

  clear_calls();
  // The rebuild reads the mode to decide which menu to make, so the new mode must already be in
  // the page when the update slot runs.
  update_->does([](GuestContext& g, const FakeCall&) { EXPECT_EQ(ld32(g.g_ecx + 640), 6u); });
  // A page without a text table skips the clear; setting one makes that step appear in the order
  // checked below.
  st32(kPage + 636, 0x430000);
  EXPECT_EQ(call_this(InspectorPage_Select, kPage, 6u), 4);
  EXPECT_EQ(ld32(kPage + 640), 6u);
  // Only the steps whose order matters are kept; the string, object and store calls of the save
  // are filtered out. The old content goes first, then the old mode is left, and only then is the
  // new one built.
  Log order;
  for (const std::string& n : call_log()) {
    if (n == "RemoveNth" || n == "Clear" || n == "SetSize" || n == "leave" || n == "update")
      order.push_back(n);
  }
  EXPECT_EQ(order, (Log{"RemoveNth", "Clear", "SetSize", "leave", "update"}));
  EXPECT_EQ(store_->count(), 3u);
}

TEST_F(InspectorModesTest, ClearContentEmptiesMenuTableAndNames) {
  // Answers 1, 1, 0: two entries are removed and the third call reports that none is left, which
  // gives the three calls expected below.
  int removes = 0;
  auto& remove =
      fake(guest_addr::NamedList_RemoveNth, "RemoveNth")
          .pops(4)
          .does([&](GuestContext& g, const FakeCall&) { g.g_eax = ++removes < 3 ? 1 : 0; });
  auto& clear = fake(guest_addr::NamedTable_Clear, "Clear");
  auto& size = fake(guest_addr::StringArray_SetSize, "SetSize").pops(8);
  st32(kPage + 636, 0x430000);
  EXPECT_EQ(call_this(InspectorPage_ClearContent, kPage), 0);
  EXPECT_EQ(remove.count(), 3u);
  EXPECT_EQ(remove.call(0).ecx, kMenu);
  // The index stays 1 on each pass because later entries move down after a removal; entry 0, the
  // mode menu, is kept.
  EXPECT_EQ(remove.call(0).args[0], 1u);
  EXPECT_EQ(clear.call(0).ecx, 0x430000u);
  EXPECT_EQ(size.call(0).ecx, kPage + 672);
  EXPECT_EQ(size.call(0).args[0], 0u);
  // The second argument is the value that leaves the array's growth step as it is.
  EXPECT_EQ(size.call(0).args[1], 0xFFFFFFFFu);
}

TEST_F(InspectorModesTest, NotifyContinuesInTheTextTablePage) {
  auto& notify = fake(guest_addr::TextTablePage_OnNotify, "notify").pops(4);
  EXPECT_EQ(call_this(InspectorPage_OnNotify, kPage, 4u), 4);
  EXPECT_EQ(notify.call(0).args[0], 4u);
  // The target sees the original caller's return address, which shows a jump and not a nested
  // call: the target returns straight to the caller and removes the argument itself.
  EXPECT_EQ(notify.call(0).ret, kTestReturn);
}

TEST_F(InspectorModesTest, CommandsGoToTheModesHandler) {
  auto& heap = fake(guest_addr::InspectorPage_HeapCommand, "heap").pops(4);
  auto& pair = fake(guest_addr::InspectorPage_FlagPairCommand, "pair").pops(4);
  const uint32_t table = guest_data::InspectorPage_CommandForMode_JumpTable;
  const uint32_t body = guest_addr::InspectorPage_CommandForMode;
  // Modes 1..8: a handler's own address, case bodies in the routine, the "nothing" body.
  put_words(table, {guest_addr::InspectorPage_HeapCommand, body + 0x08, body + 0x10, body + 0x18,
                    body + 0x20, body + 0x28, body + 0x08, body + 0x28});
  // Mode 1 holds a handler's own address and is jumped to directly. Modes 2 to 5 hold addresses
  // inside the routine, matched to handlers by rank: 0x08 is heap, 0x10 flag, 0x18 histogram, 0x20
  // pair. Mode 6 has the fifth body and does nothing. Mode 0 wraps to 0xFFFFFFFF when 1 is
  // subtracted, so the same range check rejects it and mode 9.
  struct Case {
    uint32_t mode;
    Log log;
  };
  fake(guest_addr::InspectorPage_FlagCommand, "flag").pops(4);
  fake(guest_addr::InspectorPage_HistogramCommand, "histogram").pops(4);
  const Case cases[] = {{1, {"heap"}}, {2, {"heap"}}, {3, {"flag"}}, {4, {"histogram"}},
                        {5, {"pair"}}, {6, {}},       {0, {}},       {9, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    clear_calls();
    st32(kPage + 640, k.mode);
    EXPECT_EQ(call_this(InspectorPage_CommandForMode, kPage, 0x30000007u), 4);
    EXPECT_EQ(call_log(), k.log);
  }
  EXPECT_EQ(heap.count(), 0u);  // cleared with the calls
  (void)pair;
}

TEST_F(InspectorModesTest, HeapMenuListsPresentHeapsByTheirSlot) {
  // Heaps 0 and 2 are present. Their items must carry 0x30000010 and 0x30000012, not consecutive
  // values, since the heap command recovers the slot by subtracting 0x30000010.
  put_words(guest_data::HeapTable, {0x500000, 0, 0x510000, 0});
  stf32(kPage + 644, 3.0f);
  st32(kPage + 652, 2);
  EXPECT_EQ(call_this(InspectorPage_BuildHeapMenu, kPage), 0);
  EXPECT_EQ(sections_, (Items{{guest_data::TextHeapSection, 0},
                              {guest_data::TextUnitSection, 0},
                              {guest_data::TextViewSection, 0}}));
  EXPECT_EQ(items_, (Items{{guest_data::TextHeap0, 0x30000010},
                           {guest_data::TextHeap2, 0x30000012},
                           {guest_data::TextUnit1, 0x30000000},
                           {guest_data::TextUnit4, 0x30000001},
                           {guest_data::TextUnit16, 0x30000002},
                           {guest_data::TextUnit64, 0x30000003},
                           {guest_data::TextView1, 0x30000008},
                           {guest_data::TextView2, 0x30000009},
                           {guest_data::TextView3, 0x3000000A},
                           {guest_data::TextView4, 0x3000000A}}));
  // Items 0 and 1 are the heaps, 2 to 5 the units and 6 to 9 the views, so these three are the
  // first item of each section.
  EXPECT_EQ(lists_[0], kSection + 0x100);
  EXPECT_EQ(lists_[2], kSection + 0x200);
  EXPECT_EQ(lists_[6], kSection + 0x300);
  EXPECT_EQ(ld32(kPage + 652), 0u);
  EXPECT_EQ(ldf32(kPage + 644), 0.0f);
}

TEST_F(InspectorModesTest, HeapCommandsFollowTheTitlesTables) {
  // The factors are read from guest memory, so the test supplies them: 1/4, 1/16 and 1/64. Being
  // powers of two, they keep the products exact and allow plain equality on the scroll.
  stf32(guest_data::FloatQuarter, 0.25f);
  stf32(guest_data::Float_315084, 0.0625f);
  stf32(guest_data::Float_338D10, 0.015625f);
  const uint32_t table = guest_data::InspectorPage_HeapCommand_JumpTable;
  const uint32_t base = guest_addr::InspectorPage_HeapCommand;
  // Ten distinct body addresses in rising order, so the rank of each equals its table index: 0 to
  // 3 units, 4 to 7 views, 8 a heap, 9 nothing.
  for (uint32_t i = 0; i < 10; ++i) st32(table + 4 * i, base + 0x20 + 0x10 * i);
  // Commands 0..3 units, 8..11 views (10 twice), 16..19 heaps, the rest nothing.
  const uint8_t index[20] = {0, 1, 2, 3, 9, 9, 9, 9, 4, 5, 6, 7, 9, 9, 9, 9, 8, 8, 8, 8};
  for (uint32_t k = 0; k < 20; ++k)
    st8(guest_data::InspectorPage_HeapCommand_CaseIndex + k, index[k]);
  struct Case {
    uint32_t command;
    uint32_t unit_before;
    float scroll_before;
    uint32_t unit, view, heap;
    float scroll;
  };
  // A change of unit keeps scroll times unit constant, so the view stays at the same place: 2
  // units of 64 become 32 units of 4, both 128. Picking a heap instead resets the scroll to 0 and
  // the unit to 64 but leaves the view. 0x2FFFFFFF wraps to a huge index and fails the same bound
  // as 0x30000014.
  const Case cases[] = {
      {0x30000000, 64, 2.0f, 1, 1, 0, 128.0f},  // scroll x 64
      {0x30000001, 64, 2.0f, 4, 1, 0, 32.0f},   // scroll x (64 x 0.25)
      {0x30000002, 4, 2.0f, 16, 1, 0, 0.5f},    // scroll x (4 x 0.0625)
      {0x30000003, 16, 8.0f, 64, 1, 0, 2.0f},   // scroll x (16 x 0.015625)
      {0x30000008, 4, 2.0f, 4, 1, 0, 2.0f},    {0x3000000A, 4, 2.0f, 4, 3, 0, 2.0f},
      {0x3000000B, 4, 2.0f, 4, 4, 0, 2.0f},    {0x30000012, 4, 2.0f, 64, 1, 2, 0.0f},
      {0x30000005, 4, 2.0f, 4, 1, 0, 2.0f},  // nothing
      {0x30000014, 4, 2.0f, 4, 1, 0, 2.0f},  // beyond the table
      {0x2FFFFFFF, 4, 2.0f, 4, 1, 0, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    // Restores unit, heap index 0 and view 1 for each case, so no case depends on the one before.
    put_words(kPage + 648, {k.unit_before, 0, 1});
    stf32(kPage + 644, k.scroll_before);
    EXPECT_EQ(call_this(InspectorPage_HeapCommand, kPage, k.command), 4);
    EXPECT_EQ(ld32(kPage + 648), k.unit);
    EXPECT_EQ(ld32(kPage + 656), k.view);
    EXPECT_EQ(ld32(kPage + 652), k.heap);
    EXPECT_EQ(ldf32(kPage + 644), k.scroll);
  }
}

TEST_F(InspectorModesTest, HistogramMenuAndReset) {
  EXPECT_EQ(call_this(InspectorPage_BuildHistogramMenu, kPage), 0);
  EXPECT_EQ(items_, (Items{{guest_data::TextToolsRebuild, 0x30000020}}));
  // The reset item sits directly on the menu bar, with no section of its own.
  EXPECT_EQ(lists_[0], kMenu);
  auto& reset = fake(guest_addr::SampleHistogram_Reset, "reset");
  EXPECT_EQ(call_this(InspectorPage_HistogramCommand, kPage, 0x30000021u), 4);
  EXPECT_EQ(reset.count(), 0u);
  EXPECT_EQ(call_this(InspectorPage_HistogramCommand, kPage, 0x30000020u), 4);
  ASSERT_EQ(reset.count(), 2u);
  EXPECT_EQ(reset.call(0).ecx, guest_data::CpuFrameRateStats);
  EXPECT_EQ(reset.call(1).ecx, guest_data::GpuFrameRateStats);
}

TEST_F(InspectorModesTest, HistogramsPrintSharesSideBySide) {
  constexpr uint32_t kConsole = 0x440000;
  st32(guest_data::CurrentConsole, kConsole);
  const uint32_t a = guest_data::CpuFrameRateStats;
  const uint32_t b = guest_data::GpuFrameRateStats;
  // Offset 12 holds a histogram's total; the 16-bit word at offset 0, set further down, is its
  // bucket count.
  st32(a + 12, 100);
  st32(b + 12, 200);
  std::vector<std::vector<uint32_t>> prints;
  // Six words are captured for each print, though the totals line passes only four; its last two
  // are not meaningful and are not checked.
  fake(guest_addr::Console_Printf, "printf").does([&](GuestContext&, const FakeCall& k) {
    prints.push_back({k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5]});
  });
  fake(guest_addr::SampleHistogram_GetBucket, "bucket")
      .pops(20)
      .does([](GuestContext& g, const FakeCall& k) {
        // Different bases for the two histograms make the source of each printed word visible. The
        // count of 999 must not turn up in any line.
        const uint32_t base = g.g_ecx == guest_data::CpuFrameRateStats ? 100 : 200;
        st32(k.args[1], base + k.args[0]);       // low
        st32(k.args[2], base + k.args[0] + 1);   // high
        st32(k.args[3], 999);                    // count
        st32(k.args[4], base + 10 * k.args[0]);  // share
      });
  // The mean comes back on the floating-point stack. 1.1 has no exact float form, so it reveals
  // the narrowing; 2.5 is exact and passes through unchanged.
  fake(guest_addr::SampleHistogram_GetMean, "mean").does([](GuestContext& g, const FakeCall&) {
    g.fpush(g.g_ecx == guest_data::CpuFrameRateStats ? 1.1 : 2.5);
  });
  st16(a, 2);
  EXPECT_EQ(call_this(InspectorPage_DrawHistograms, kPage), 0);
  // One totals line, two bucket lines and one averages line. The last bucket has its own format.
  ASSERT_EQ(prints.size(), 4u);
  EXPECT_EQ(prints[0][1], guest_data::HistogramTotalsFormat);
  EXPECT_EQ(prints[0][2], 100u);
  EXPECT_EQ(prints[0][3], 200u);
  // B's bounds overwrite A's; the shares of A then B.
  EXPECT_EQ(prints[1], (std::vector<uint32_t>{kConsole, guest_data::HistogramBucketFormat, 200, 201,
                                              100, 200}));
  EXPECT_EQ(prints[2], (std::vector<uint32_t>{kConsole, guest_data::HistogramLastBucketFormat, 201,
                                              202, 110, 210}));
  EXPECT_EQ(prints[3][1], guest_data::HistogramAveragesFormat);
  double mean_a = 0;
  double mean_b = 0;
  // Each double takes two argument words after the console and the format, so the means occupy
  // words 2-3 and 4-5.
  uint32_t words[4] = {prints[3][2], prints[3][3], prints[3][4], prints[3][5]};
  std::memcpy(&mean_a, words, 8);
  std::memcpy(&mean_b, words + 2, 8);
  EXPECT_EQ(mean_a, static_cast<double>(1.1f)) << "narrowed to a float first";
  EXPECT_EQ(mean_b, 2.5);
  // No buckets: the header and the averages.
  prints.clear();
  st16(a, 0);
  EXPECT_EQ(call_this(InspectorPage_DrawHistograms, kPage), 0);
  ASSERT_EQ(prints.size(), 2u);
}

TEST_F(InspectorModesTest, SwitchMenusAndCommands) {
  EXPECT_EQ(call_this(InspectorPage_BuildFlagMenu, kPage), 0);
  EXPECT_EQ(sections_, (Items{{guest_data::TextToolsMenu, 0}}));
  EXPECT_EQ(items_, (Items{{guest_data::TextSwitchOff, 0x30000040},
                           {guest_data::TextSwitchOn, 0x30000041}}));
  EXPECT_EQ(call_this(InspectorPage_FlagCommand, kPage, 0x30000041u), 4);
  EXPECT_EQ(ld32(kPage + 668), 1u);
  // A command that is neither off nor on must leave the switch at 1.
  EXPECT_EQ(call_this(InspectorPage_FlagCommand, kPage, 0x30000042u), 4);
  EXPECT_EQ(ld32(kPage + 668), 1u);
  EXPECT_EQ(call_this(InspectorPage_FlagCommand, kPage, 0x30000040u), 4);
  EXPECT_EQ(ld32(kPage + 668), 0u);

  // The recorders accumulate across calls, so they are emptied before the second menu is built.
  sections_.clear();
  items_.clear();
  EXPECT_EQ(call_this(InspectorPage_BuildFlagPairMenu, kPage), 0);
  EXPECT_EQ(sections_,
            (Items{{guest_data::TextToolsMenu, 0}, {guest_data::TextSwitchSection2, 0}}));
  EXPECT_EQ(items_, (Items{{guest_data::TextSwitchOff, 0x30000030},
                           {guest_data::TextSwitchOnB, 0x30000031},
                           {guest_data::TextSwitch2Off, 0x30000032},
                           {guest_data::TextSwitch2On, 0x30000033}}));
  const uint32_t table = guest_data::InspectorPage_FlagPairCommand_JumpTable;
  const uint32_t base = guest_addr::InspectorPage_FlagPairCommand;
  // Rising addresses give ranks 0 to 3. Ranks 0 and 1 pick the word at 660, 2 and 3 the one at
  // 664, and the low bit of the rank is the value written: 0x30000033 has rank 3 and sets 664 to
  // 1.
  put_words(table, {base + 0x10, base + 0x18, base + 0x20, base + 0x28});
  struct Case {
    uint32_t command;
    uint32_t w660, w664;
  };
  // The preset 7 is a value no command writes, so a 7 afterwards proves the word was untouched.
  // The last two cases lie just above and just below the four commands.
  const Case cases[] = {{0x30000031, 1, 7}, {0x30000030, 0, 7}, {0x30000033, 7, 1},
                        {0x30000032, 7, 0}, {0x30000034, 7, 7}, {0x3000002F, 7, 7}};
  for (const Case& k : cases) {
    put_words(kPage + 660, {7, 7});
    EXPECT_EQ(call_this(InspectorPage_FlagPairCommand, kPage, k.command), 4);
    EXPECT_EQ(ld32(kPage + 660), k.w660) << k.command;
    EXPECT_EQ(ld32(kPage + 664), k.w664) << k.command;
  }
}

// A tail jump that nothing answers for returns as the routine does, removing its argument.
TEST_F(InspectorModesTest, UnresolvedTailJumpsRemoveTheArgument) {
  constexpr uint32_t kNowhere = 0x00ABCDF0;  // an address nothing answers for
  map(guest_addr::TextTablePage_OnNotify, nullptr);
  EXPECT_EQ(call_this(InspectorPage_OnNotify, kPage, 4u), 4);
  st32(kPage + 640, 1);
  // Covers both an address foreign to the title's tables and the heap handler's real address with
  // its routine unmapped; either way the one argument must still be removed.
  for (uint32_t word : {kNowhere, static_cast<uint32_t>(guest_addr::InspectorPage_HeapCommand)}) {
    map(guest_addr::InspectorPage_HeapCommand, nullptr);
    st32(guest_data::InspectorPage_CommandForMode_JumpTable, word);
    EXPECT_EQ(call_this(InspectorPage_CommandForMode, kPage, 0x30000007u), 4) << word;
  }
}

}  // namespace browse_modes_test
