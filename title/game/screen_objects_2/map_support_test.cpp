/*
 * Checks the map support functions one at a time on tables, markers and a panel built in guest
 * memory, with the engine calls they make replaced by fakes that record their arguments. The
 * fixture gives the panel a vtable of distinct slot addresses and sets the current area's two
 * keys, which the marker queries read from the area-flag table. Tests that step the selection run
 * through the real wrapping and message code, so the call log shows the order of the whole chain.
 * Many tests first fill results or fields with odd values, so that a value left unwritten is
 * noticed.
 */
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_support_test {

constexpr uint32_t kPanel = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kMarkers = 0x510000;  // marker i at kMarkers + 32 * i
constexpr uint32_t kTable = 0x520000;    // a bit matrix of area flags
constexpr uint32_t kMem = 0x530000;
constexpr uint32_t kKeyA = 0x0100004A;
constexpr uint32_t kKeyB = 0x05000003;

// A distinct address for each vtable slot, so a fake placed at one of them answers only when the
// code calls through that very slot.
constexpr uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }
constexpr uint32_t kMarkerStride = 32;  // the game-progress marker records
constexpr uint32_t marker(uint32_t i) { return kMarkers + kMarkerStride * i; }

class MapSupportTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Fills more slots than the tests fake; the panel's virtual calls read their target from here.
    for (uint32_t i = 0; i < 40; ++i) st32(kVtable + 4 * i, slot_addr(i));
    put_object(kPanel, kVtable);
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA, kKeyA);
    st32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB, kKeyB);
  }

  // Entries past the new list keep their old contents, so a search that ignored the count could
  // still find them.
  void put_areas(std::vector<std::pair<int32_t, int32_t>> areas) {
    for (uint32_t i = 0; i < areas.size(); ++i) {
      uint32_t e = guest_data::AreaTable + AreaTable::kEntrySize * i;
      st32(e + AreaTable::kKeyA, static_cast<uint32_t>(areas[i].first));
      st32(e + AreaTable::kKeyB, static_cast<uint32_t>(areas[i].second));
    }
    st32(guest_data::AreaTableCount, static_cast<uint32_t>(areas.size()));
  }

  // The current area has `count` markers; GameProgress_FindNthEntry answers marker(index).
  void put_markers(int32_t count) {
    // The popped sizes follow the stack arguments: five words for the count, and six for the
    // search, which also takes an index.
    fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(static_cast<uint32_t>(count));
    // The count is captured by value because the callback runs after put_markers has returned.
    nth_ = &fake(guest_addr::GameProgress_FindNthEntry, "Nth").pops(24).does(
        [count](GuestContext& g, const FakeCall& k) {
          g.g_eax = static_cast<int32_t>(k.args[0]) < count ? marker(k.args[0]) : 0;
        });
  }

  // Set by put_markers, so it is null in tests that install their own fakes; kept to let a test
  // look at the index asked for.
  FakeGuestFunction* nth_ = nullptr;
};

TEST_F(MapSupportTest, AreaLookupTreatsZeroAndMinusOneKeyBAsAny) {
  put_areas({{1, 5}, {1, 7}, {2, -1}, {3, 0}, {4, 9}});
  struct Case {
    int32_t a, b, index;
  };
  // A wildcard key B picks the first entry with the right key A, so {1, 0} and {1, -1} both give
  // index 0 although entry 1 fits too. Key A has no wildcard: {9, 0} finds nothing.
  const Case cases[] = {{1, 0, 0},  {1, -1, 0}, {1, 7, 1},  {1, 8, -1}, {2, 123, 2},
                        {3, 55, 3}, {4, 9, 4},  {4, 8, -1}, {9, 0, -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(AreaTable_Find, 0u, static_cast<uint32_t>(k.a), static_cast<uint32_t>(k.b)), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.index) << k.a << "," << k.b;
  }
  // AreaKey_Matches on each entry agrees with the search.
  for (const Case& k : cases) {
    // Only two things can be asserted: the entry found must match, and when nothing is found no
    // entry may match. Entries after the found one can match as well, as entry 1 does for {1, 0},
    // so they are left unchecked.
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(call_this(AreaKey_Matches, guest_data::AreaTable + AreaTable::kEntrySize * i,
                          static_cast<uint32_t>(k.a), static_cast<uint32_t>(k.b)),
                8);
      if (k.index == i) {
        EXPECT_EQ(c.g_eax, 1u) << i;
      }
      if (k.index == -1) {
        EXPECT_EQ(c.g_eax, 0u) << i;
      }
    }
  }
  // The entry past the count is not looked at; no entries at all finds nothing.
  st32(guest_data::AreaTableCount, 4);
  EXPECT_EQ(call_this(AreaTable_Find, 0u, 4u, 9u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  put_areas({});
  EXPECT_EQ(call_this(AreaTable_Find, 0u, 1u, 5u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The count is read as signed, so this is -1 and the loop does not run at all, rather than
  // running through some four billion entries.
  st32(guest_data::AreaTableCount, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(AreaTable_Find, 0u, 1u, 5u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The start row is stepped away from before the first test. Forward from row 4 of 5 without
// wrapping therefore asks for no row, even though row 4 is flagged, while with wrapping row 4 is
// tried last, after 0 to 3. A start of -1 is how a forward scan begins at row 0.
TEST_F(MapSupportTest, FlagScansStepWrapAndTryEachRowAtMostOnce) {
  struct Case {
    GuestFn fn;
    int32_t n;
    int32_t start;
    uint32_t wrap;
    std::set<uint32_t> flagged;
    int32_t result;
    // The exact rows asked for, in order; this catches a scan that gives the right answer but
    // tests a row twice or goes on after a hit.
    std::vector<uint32_t> rows_tried;
  };
  const std::vector<Case> cases = {
      {AreaFlags_ScanForward, 5, 4, 0, {0, 4}, -1, {}},
      {AreaFlags_ScanForward, 5, 4, 1, {4}, 4, {0, 1, 2, 3, 4}},
      {AreaFlags_ScanForward, 5, 1, 0, {3}, 3, {2, 3}},
      {AreaFlags_ScanForward, 5, -1, 0, {0}, 0, {0}},
      {AreaFlags_ScanForward, 5, 2, 1, {}, -1, {3, 4, 0, 1, 2}},
      {AreaFlags_ScanForward, 0, 0, 1, {0}, -1, {}},
      {AreaFlags_ScanBackward, 5, 0, 0, {0, 4}, -1, {}},
      {AreaFlags_ScanBackward, 5, 0, 1, {0}, 0, {4, 3, 2, 1, 0}},
      {AreaFlags_ScanBackward, 5, 3, 0, {1}, 1, {2, 1}},
      {AreaFlags_ScanBackward, 5, 2, 0, {3}, -1, {1, 0}},
  };
  for (const Case& k : cases) {
    st32(guest_data::AreaTableCount, static_cast<uint32_t>(k.n));
    std::vector<uint32_t> tried;
    // Installed again for each case because the callback refers to that case's flags and to a list
    // that lives for one pass of the loop.
    auto& get = fake(guest_addr::BitGrid_GetBit, "Get").pops(8).does(
        [&](GuestContext& g, const FakeCall& call) {
          tried.push_back(call.args[0]);
          EXPECT_EQ(call.ecx, kTable);
          EXPECT_EQ(call.args[1], 1u);  // the column
          g.g_eax = k.flagged.count(call.args[0]) ? 1u : 0u;
        });
    EXPECT_EQ(call_this(k.fn, kTable, 1u, static_cast<uint32_t>(k.start), k.wrap), 12);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.result) << k.start << " wrap " << k.wrap;
    EXPECT_EQ(tried, k.rows_tried) << k.start << " wrap " << k.wrap;
    (void)get;
  }
}

// Unlike the area lookup, a key B of 0 is an ordinary value here, and -1 is a wildcard only in the
// sheet.
TEST_F(MapSupportTest, FindBaseSkipsOtherKindsAndOnlyTheSheetsKeyBIsAWildcard) {
  struct Sheet {
    int32_t a, b, kind;
  };
  const Sheet sheets[] = {{1, -1, 1}, {1, 5, 0}, {1, -1, 0}, {2, 3, 2}, {3, 0, 0}, {6, 6, 0}};
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t s = guest_data::MapSheetTable + MapSheet::kSize * i;
    put_words(s, {static_cast<uint32_t>(sheets[i].a), static_cast<uint32_t>(sheets[i].b),
                  static_cast<uint32_t>(sheets[i].kind)});
  }
  st32(guest_data::MapSheetTableCount, 5);  // the sixth is not in use
  struct Case {
    int32_t a, b, sheet;
  };
  // {1, 5} passes over sheet 0, which is of another kind, and takes sheet 1. {1, 6} falls through
  // to the wildcard of sheet 2. {1, -1} also ends at sheet 2, since the caller's -1 does not match
  // the 5 of sheet 1. {3, -1} finds nothing because sheet 4 has key B 0, and {6, 6} exists only
  // beyond the count.
  const Case cases[] = {{1, 5, 1}, {1, 6, 2}, {1, -1, 2}, {2, 3, -1},
                        {3, 0, 4}, {3, -1, -1}, {3, 7, -1}, {6, 6, -1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(MapSheets_FindBase, 0u, static_cast<uint32_t>(k.a), static_cast<uint32_t>(k.b)), 8);
    uint32_t want = k.sheet < 0 ? 0 : guest_data::MapSheetTable + MapSheet::kSize * k.sheet;
    EXPECT_EQ(c.g_eax, want) << k.a << "," << k.b;
  }
}

TEST_F(MapSupportTest, MarkerFilterShowsTheTwoTypesUnlessFilteredOut) {
  struct Case {
    uint32_t type;
    uint8_t flags;
    uint16_t owner;
    int32_t filter;
    uint32_t shown;
  };
  // Flags of 0xFE have every bit but the visited one, so the second type stays hidden. The unknown
  // type stays hidden even when visited. An owner of 0xFFFF reads as -1, which equals a filter of
  // -1 but not one of 0xFFFF, which is 65535 in 32 bits.
  const Case cases[] = {
      {MapMarker::kTypeA, 0, 3, 4, 1},      {MapMarker::kTypeA, 0, 4, 4, 0},
      {MapMarker::kTypeB, 1, 3, 4, 1},      {MapMarker::kTypeB, 0xFE, 3, 4, 0},
      {MapMarker::kTypeB, 3, 4, 4, 0},      {0x4A00000C, 1, 3, 4, 0},
      {MapMarker::kTypeA, 0, 0xFFFF, -1, 0},  // the owner value is signed
      {MapMarker::kTypeA, 0, 0xFFFF, 0xFFFF, 1},
  };
  for (const Case& k : cases) {
    st32(marker(0) + MapMarker::kType, k.type);
    st8(marker(0) + MapMarker::kFlags, k.flags);
    st16(marker(0) + MapMarker::kOwnerValue, k.owner);
    st32(guest_data::AreaFlagTable + AreaFlagTable::kFilter, static_cast<uint32_t>(k.filter));
    EXPECT_EQ(call_std(MapMarker_Filter, marker(0)), 0);  // cdecl: the caller removes
    EXPECT_EQ(c.g_eax, k.shown) << std::hex << k.type << " " << int(k.flags) << " " << k.owner;
  }
}

TEST_F(MapSupportTest, MarkerQueriesUseTheCurrentAreaAndTheFilter) {
  auto& count = fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(6);
  EXPECT_EQ(call_std(MapMarkers_CountCurrentArea), 0);
  EXPECT_EQ(c.g_eax, 6u);
  EXPECT_EQ(count.call(0).ecx, guest_data::GameProgress);
  // The filter is handed over as a guest address, to be called back by the progress code; the
  // leading 1 is the marker kind.
  EXPECT_EQ(std::vector<uint32_t>(count.call(0).args, count.call(0).args + 5),
            (std::vector<uint32_t>{1, kKeyA, kKeyB, guest_addr::MapMarker_Filter, 0}));

  auto& nth = fake(guest_addr::GameProgress_FindNthEntry, "Nth").pops(24).returns(marker(2));
  st32(kPanel + MapPanel::kSelectedMarker, 0xFFFFFFFFu);
  // A leftover value in the result register, so the 0 expected below has to be written by the
  // function itself.
  c.g_eax = 9;
  EXPECT_EQ(call_this(MapPanel_GetSelectedMarker, kPanel), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // With no selection the function answers 0 without searching; a search would have received the
  // index 0xFFFFFFFF.
  EXPECT_EQ(nth.count(), 0u);
  st32(kPanel + MapPanel::kSelectedMarker, 2);
  EXPECT_EQ(call_this(MapPanel_GetSelectedMarker, kPanel), 0);
  EXPECT_EQ(c.g_eax, marker(2));
  EXPECT_EQ(nth.call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(std::vector<uint32_t>(nth.call(0).args, nth.call(0).args + 6),
            (std::vector<uint32_t>{2, 1, kKeyA, kKeyB, guest_addr::MapMarker_Filter, 0}));
}

TEST_F(MapSupportTest, WrapKeepsTheSelectionInsideTheMarkers) {
  struct Case {
    int32_t count, selected, now;
  };
  // Selections far outside go to one end and are not reduced modulo the count: 5 of 3 becomes 0,
  // not 2, and -5 of 1 becomes 0 as the last marker. A negative count is treated like no markers.
  const Case cases[] = {{0, 3, -1}, {-2, 0, -1}, {3, -1, 2}, {3, 3, 0},
                        {3, 1, 1},  {3, 5, 0},   {1, -5, 0}, {2, 2, 0}};
  for (const Case& k : cases) {
    fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(static_cast<uint32_t>(k.count));
    st32(kPanel + MapPanel::kSelectedMarker, static_cast<uint32_t>(k.selected));
    EXPECT_EQ(call_this(MapPanel_WrapMarker, kPanel), 0);
    EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), k.now) << k.count << "," << k.selected;
  }
}

TEST_F(MapSupportTest, SendAreaMessageFillsTheNoticeAndDeliversIt) {
  st32(kPanel + MapPanel::kObjectId, 0x61000044);
  // The function sets no result of its own, so what the notify slot returns, here 0x31, reaches
  // the caller.
  auto& notify = fake(slot_addr(MapPanel::kSlotNotify), "Notify").pops(8).returns(0x31);
  // The message is a part of the panel and is filled anew on each send. Sending without a marker
  // second shows that the detail goes back from 2 to 1 and that the old marker is overwritten.
  for (uint32_t m : {marker(1), 0u}) {
    notify.clear();
    EXPECT_EQ(call_this(MapPanel_SendAreaMessage, kPanel, 7u, 8u, m), 12);
    EXPECT_EQ(c.g_eax, 0x31u);
    uint32_t msg = kPanel + MapPanel::kMessage;
    EXPECT_EQ(notify.call(0).ecx, kPanel);
    EXPECT_EQ(notify.call(0).args[0], msg);
    EXPECT_EQ(notify.call(0).args[1], 0u);
    EXPECT_EQ(ld32(msg + PanelMessage::kSender), 0x61000044u);
    EXPECT_EQ(ld32(msg + PanelMessage::kKind), 2u);
    EXPECT_EQ(ld32(msg + PanelMessage::kDetail), m != 0 ? 2u : 1u);
    EXPECT_EQ(ld32(msg + PanelMessage::kKeyA), 7u);
    EXPECT_EQ(ld32(msg + PanelMessage::kKeyB), 8u);
    EXPECT_EQ(ld32(msg + PanelMessage::kMarker), m);
  }
}

TEST_F(MapSupportTest, NextAndPreviousMarkerAimTheViewAndTellTheOwner) {
  for (uint32_t i = 0; i < 3; ++i) {
    // Every coordinate differs between markers and between axes, so a wrong marker or a swapped
    // axis shows up in the saved view.
    put_floats(marker(i) + MapMarker::kX, {10.0f * i + 1, 20.0f * i + 2, 30.0f * i + 3});
  }
  st32(kPanel + MapPanel::kObjectId, 12);
  struct Case {
    GuestFn fn;
    int32_t count;
    int32_t selected;
    int32_t now;
    bool sent;
  };
  // With two markers, next from 1 gives 2, which wraps to 0. With a single marker the step wraps
  // back to where it was, so nothing is sent. With no markers the selection does change, from 0 to
  // -1, but a negative selection is not announced either. From -1, next lands on 0 and counts as a
  // change.
  const Case cases[] = {
      {MapPanel_NextMarker, 2, 1, 0, true},      {MapPanel_NextMarker, 3, 0, 1, true},
      {MapPanel_PreviousMarker, 3, 0, 2, true},  {MapPanel_NextMarker, 1, 0, 0, false},
      {MapPanel_PreviousMarker, 1, 0, 0, false}, {MapPanel_NextMarker, 0, 0, -1, false},
      {MapPanel_NextMarker, 3, -1, 0, true},
  };
  auto& notify = fake(slot_addr(MapPanel::kSlotNotify), "Notify").pops(8).returns(5);
  for (const Case& k : cases) {
    clear_calls();
    put_markers(k.count);
    // No marker has these values, so an untouched saved view can be told from one that was
    // written, including its fourth value, which a step sets to 0.
    put_floats(kPanel + MapPanel::kSavedView, {-1.0f, -1.0f, -1.0f, -1.0f});
    st32(kPanel + MapPanel::kSelectedMarker, static_cast<uint32_t>(k.selected));
    c.g_eax = 9;
    EXPECT_EQ(call_this(k.fn, kPanel), 0);
    // The notify fake returns 5, yet the result is 0: stepping overwrites whatever the message
    // call left in the register.
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), k.now);
    if (!k.sent) {
      EXPECT_EQ(notify.count(), 0u) << k.count << "," << k.selected;
      // The marker is looked up only after the selection is known to have changed and to be valid.
      EXPECT_EQ(nth_->count(), 0u);
      EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4),
                (std::vector<float>{-1.0f, -1.0f, -1.0f, -1.0f}));
      continue;
    }
    uint32_t n = static_cast<uint32_t>(k.now);
    ASSERT_EQ(notify.count(), 1u) << k.count << "," << k.selected;
    // The count comes first because the selection must be wrapped before it can serve as an index
    // for the lookup.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Count", "Nth", "Notify"}));
    EXPECT_EQ(nth_->call(0).args[0], n);
    EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4),
              (std::vector<float>{10.0f * n + 1, 20.0f * n + 2, 30.0f * n + 3, 0.0f}));
    uint32_t msg = kPanel + MapPanel::kMessage;
    EXPECT_EQ(ld32(msg + PanelMessage::kSender), 12u);
    EXPECT_EQ(ld32(msg + PanelMessage::kDetail), 2u);
    EXPECT_EQ(ld32(msg + PanelMessage::kKeyA), kKeyA);
    EXPECT_EQ(ld32(msg + PanelMessage::kKeyB), kKeyB);
    EXPECT_EQ(ld32(msg + PanelMessage::kMarker), marker(n));
  }
  // A marker the progress no longer answers: the selection moves but nothing is sent.
  clear_calls();
  // The count and the lookup disagree here, which the stepping code guards against before it reads
  // a position from the marker.
  fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).returns(3);
  fake(guest_addr::GameProgress_FindNthEntry, "Nth").pops(24).returns(0);
  st32(kPanel + MapPanel::kSelectedMarker, 0);
  EXPECT_EQ(call_this(MapPanel_NextMarker, kPanel), 0);
  EXPECT_EQ(lds32(kPanel + MapPanel::kSelectedMarker), 1);
  EXPECT_EQ(notify.count(), 0u);
}

// One step gives 0 + 0.1 x (10 - 0) = 1 and 5 + 0.1 x (-5 - 5) = 4, while a value already at its
// target stays put. The saved view is only read.
TEST_F(MapSupportTest, UpdateViewMovesATenthOfTheWayEachStep) {
  stf32(guest_data::FloatTenth, 0.1f);
  // The two x87 control words differ only in the precision bits; 0x007F selects single precision,
  // so the difference, the product and the sum are each rounded on their own.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    // Both views are set again for each control word, as the steps change the current view.
    put_floats(kPanel + MapPanel::kView, {0.0f, 10.0f, -10.0f, 5.0f});
    put_floats(kPanel + MapPanel::kSavedView, {10.0f, 10.0f, 0.0f, -5.0f});
    EXPECT_EQ(call_this(MapPanel_UpdateView, kPanel), 0);
    EXPECT_EQ(floats_at(kPanel + MapPanel::kView, 4), (std::vector<float>{1.0f, 10.0f, -9.0f, 4.0f}));
    EXPECT_EQ(floats_at(kPanel + MapPanel::kSavedView, 4), (std::vector<float>{10.0f, 10.0f, 0.0f, -5.0f}));
    EXPECT_EQ(call_this(MapPanel_UpdateView, kPanel), 0);
    // 1 + 0.1 x 9: exact in double precision rounds to 1.9f; in single precision the product
    // rounds up to 0x3F666667 and the sum lies half-way between two floats, rounding to even.
    EXPECT_EQ(bits(ldf32(kPanel + MapPanel::kView)), cw == 0x037Fu ? 0x3FF33333u : 0x3FF33334u);
  }
}

TEST_F(MapSupportTest, ReleaseAndPackageSteps) {
  auto& handle = fake(guest_addr::ResourceHandle_Release, "Handle");
  auto& base = fake(guest_addr::ScreenObject_ReleaseResource, "Base");
  EXPECT_EQ(call_this(MapPanel_Release, kPanel), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Handle", "Base"}));
  // The release receives the address of the handle inside the panel, not the value stored there.
  EXPECT_EQ(handle.call(0).ecx, kPanel + MapPanel::kBasePicture);
  EXPECT_EQ(base.call(0).ecx, kPanel);
  // The base release is entered by a jump and not a call, so it sees the return address of the
  // test itself and returns straight to it.
  EXPECT_EQ(base.call(0).ret, kTestReturn);

  clear_calls();
  auto& step = fake(guest_addr::TaskNode_AssetStep, "Step").pops(4);
  EXPECT_EQ(call_this(MapPanel_StepPackages, kPanel), 0);
  ASSERT_EQ(step.count(), 2u);
  EXPECT_EQ(step.call(0).ecx, kPanel);
  // Written as numbers and not as the panel's constants, so a changed package constant or a
  // swapped order fails here.
  EXPECT_EQ(step.call(0).args[0], 0x010000BCu);
  EXPECT_EQ(step.call(1).ecx, kPanel);
  EXPECT_EQ(step.call(1).args[0], 0x01000028u);
}

TEST_F(MapSupportTest, DestroySharedDeletesThePanelOnce) {
  auto& del = fake(slot_addr(MapPanel::kSlotDestroy), "Delete").pops(4);
  st32(guest_data::MapPanelObject, kPanel);
  EXPECT_EQ(call_std(MapPanel_DestroyShared), 0);
  ASSERT_EQ(del.count(), 1u);
  EXPECT_EQ(del.call(0).ecx, kPanel);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::MapPanelObject), 0u);
  // The first call cleared the shared pointer, so a second finds no panel and must not call
  // through the deleted one.
  EXPECT_EQ(call_std(MapPanel_DestroyShared), 0);
  EXPECT_EQ(del.count(), 1u);
}

TEST_F(MapSupportTest, MapPageConstruction) {
  st32(kMem + MapPage::kPanel, 0x1234);
  // The fake base constructor writes its own value into the vtable word, so the check below holds
  // only if the page stores its vtable after the base has run.
  auto& base = fake(guest_addr::ScreenItemA_Construct, "Base").returns(kMem).does(
      [](GuestContext&, const FakeCall&) { st32(kMem, 0x777); });
  EXPECT_EQ(call_this(MapPage_Construct, kMem), 0);
  EXPECT_EQ(base.call(0).ecx, kMem);
  EXPECT_EQ(ld32(kMem), guest_data::MapPage_vtable);
  EXPECT_EQ(ld32(kMem + MapPage::kPanel), 0u);
  EXPECT_EQ(c.g_eax, kMem);
}

TEST_F(MapSupportTest, PanelMessageClass) {
  // Eight words are filled but the message takes seven, so the last word shows any write past its
  // 28 bytes.
  guest_fill32(kMem, 0xAAAAAAAAu, 8);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kMem);
  EXPECT_EQ(call_std(PanelMessage_Create), 0);
  EXPECT_EQ(c.g_eax, kMem);
  EXPECT_EQ(alloc.call(0).args[0], 28u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kMem), guest_data::PanelMessage_vtable);
  for (uint32_t off : {PanelMessage::kSender, PanelMessage::kKind, PanelMessage::kDetail, PanelMessage::kMarker}) {
    EXPECT_EQ(ld32(kMem + off), 0u) << off;
  }
  // The keys start at -1 and not 0, unlike the other fields.
  EXPECT_EQ(lds32(kMem + PanelMessage::kKeyA), -1);
  EXPECT_EQ(lds32(kMem + PanelMessage::kKeyB), -1);
  EXPECT_EQ(ld32(kMem + PanelMessage::kSize), 0xAAAAAAAAu);  // 28 bytes only
  // When the allocation fails the function returns 0 and skips the field writes, which would
  // otherwise go to address 0 onwards.
  alloc.returns(0);
  EXPECT_EQ(call_std(PanelMessage_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);

  EXPECT_EQ(call_this(PanelMessage_GetType, kMem), 0);
  EXPECT_EQ(c.g_eax, guest_data::PanelMessage_ClassDescriptor);
  EXPECT_EQ(call_this(PanelMessage_Destruct, kMem), 0);
  EXPECT_EQ(ld32(kMem), guest_data::ScreenMessage_vtable);
  // Destruction only puts the base class vtable back; the fields keep their values and nothing is
  // freed here.
  EXPECT_EQ(ld32(kMem + PanelMessage::kKeyA), 0xFFFFFFFFu);
}

}  // namespace map_support_test
