/*
 * Runs the guest functions that keep the map's area flags against prepared guest memory, and
 * checks the key pairs they write. The fixture holds the area table, the current area and the
 * object registry in that memory, and answers the functions' callees from bits_ and markers_. A
 * test lists its areas first, because flag rows are positions in that table; then it sets flags,
 * registers objects and picks a current area. Results come back through out(), current() and eax,
 * and the call helper's result is compared with the argument bytes popped. The last tests cover
 * the bits reserved for cells and flags.
 */
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_areas_test {

constexpr uint32_t kTable = guest_data::AreaFlagTable;
constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kObjects = 0x510000;  // area objects, 0x400 apart
constexpr uint32_t kProgress = 0x520000;
constexpr uint32_t kPanel = 0x540000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

using Keys = std::pair<uint32_t, uint32_t>;

// Keys of the test areas (key A values never -1).
constexpr uint32_t kA = 0x01000040, kB = 0x01000041, kC = 0x01000042, kD = 0x01000043;

// A small world: the area table in guest memory, the flag bits, registered area objects and the
// marker counts, with the area lookups and scans behaving as the map expects of them.
class MapAreasTest : public GuestTest {
 protected:
  // The fakes compute their answers at call time, so a test may change bits_, the table or the
  // registry between calls. The number given to pops is the argument bytes the callee removes: 8
  // for two arguments, 20 for five.
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::AreaTable_Find, "Find").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = static_cast<uint32_t>(find(k.args[0], k.args[1]));
    });
    fake(guest_addr::AreaFlags_ScanForward, "ScanForward").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = static_cast<uint32_t>(scan(k.args[0], static_cast<int32_t>(k.args[1]), k.args[2], 1));
    });
    fake(guest_addr::AreaFlags_ScanBackward, "ScanBackward").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = static_cast<uint32_t>(scan(k.args[0], static_cast<int32_t>(k.args[1]), k.args[2], -1));
    });
    fake(guest_addr::BitGrid_GetBit, "GetBit").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kTable);
      g.g_eax = bits_.count({static_cast<int32_t>(k.args[0]), static_cast<int32_t>(k.args[1])}) ? 1u : 0u;
    });
    set_bit_ = &fake(guest_addr::BitGrid_SetBit, "SetBit").pops(8);
    fake(guest_addr::FindSmallObjectByKeys, "FindObject").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::SmallObjectRegistry);
      g.g_eax = 0;
      for (int32_t i = 0; i < lds32(guest_data::SmallObjectRegistryCount); ++i) {
        uint32_t o = ld32(guest_data::SmallObjectRegistry + 4 * i);
        // An empty slot is stepped over and does not end the search, so objects registered after a
        // gap are still found.
        if (o == 0 || ld32(o + SmallObject::kPackageKey) != k.args[0]) continue;
        if (k.args[1] != 0 && ld32(o + SmallObject::kSectionKey) != k.args[1]) continue;
        g.g_eax = o;
        return;
      }
    });
    count_ = &fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::GameProgress);
      EXPECT_EQ(k.args[0], 1u);
      EXPECT_EQ(k.args[3], guest_addr::MapMarker_Filter);
      EXPECT_EQ(k.args[4], 0u);
      auto it = markers_.find({k.args[1], k.args[2]});
      g.g_eax = it == markers_.end() ? 0u : it->second;
    });
  }
  void areas(const std::vector<Keys>& keys) {
    st32(guest_data::AreaTableCount, static_cast<uint32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      put_words(guest_data::AreaTable + 8 * static_cast<uint32_t>(i), {keys[i].first, keys[i].second});
    }
  }
  // Registers an area object; answers its address.
  uint32_t object(Keys keys, uint32_t world, uint32_t state) {
    // The count is both the next free slot and the object's number, so register objects before
    // writing the count by hand. The third object, n = 2, lies at 0x510800.
    uint32_t n = ld32(guest_data::SmallObjectRegistryCount);
    uint32_t o = kObjects + 0x400 * n;
    st32(o + SmallObject::kPackageKey, keys.first);
    st32(o + SmallObject::kSectionKey, keys.second);
    st32(o + SmallObject::kNumberA, world);
    st32(o + SmallObject::kNumberB, state);
    st32(guest_data::SmallObjectRegistry + 4 * n, o);
    st32(guest_data::SmallObjectRegistryCount, n + 1);
    return o;
  }
  void current(Keys keys) {
    st32(kTable + AreaFlagTable::kCurrentKeyA, keys.first);
    st32(kTable + AreaFlagTable::kCurrentKeyB, keys.second);
  }
  Keys current() const {
    return {ld32(kTable + AreaFlagTable::kCurrentKeyA), ld32(kTable + AreaFlagTable::kCurrentKeyB)};
  }
  Keys out() const { return {ld32(kOut), ld32(kOut + 4)}; }

  // Key A must be equal, while a key B of 0 or kNone on either side matches any. The lowest
  // matching index wins: with entries {kA, 0}, {kB, 2}, {kA, 5} a search for {kA, 5} gives 0, not
  // 2.
  int32_t find(uint32_t a, uint32_t b) {
    for (int32_t i = 0; i < lds32(guest_data::AreaTableCount); ++i) {
      uint32_t ea = ld32(guest_data::AreaTable + 8 * i), eb = ld32(guest_data::AreaTable + 8 * i + 4);
      if (ea != a) continue;
      if (b == 0 || b == kNone || eb == 0 || eb == kNone || eb == b) return i;
    }
    return -1;
  }
  // Moves before it looks, so the start entry is seen last, and only with wrap. A start of -1
  // going forward begins at entry 0, a start of n going backward at entry n - 1. At most n steps
  // are made, which ends a wrapped scan of an unflagged column and makes an empty table answer -1.
  int32_t scan(uint32_t column, int32_t start, uint32_t wrap, int32_t step) {
    int32_t n = lds32(guest_data::AreaTableCount);
    int32_t i = start;
    for (int32_t t = 0; t < n; ++t) {
      i += step;
      if (i >= n || i < 0) {
        if (wrap == 0) return -1;
        i = i >= n ? 0 : n - 1;
      }
      if (bits_.count({i, static_cast<int32_t>(column)})) return i;
    }
    return -1;
  }

  std::set<std::pair<int32_t, int32_t>> bits_;
  std::map<Keys, uint32_t> markers_;
  FakeGuestFunction* set_bit_ = nullptr;
  FakeGuestFunction* count_ = nullptr;
};

TEST_F(MapAreasTest, SetMarksTheListedAreaOnly) {
  areas({{kA, 1}, {kB, 2}, {kC, kNone}});
  // {kC, 7} matches entry 2 because that entry's key B is kNone, so SetBit must get row 2 and
  // column 1.
  EXPECT_EQ(call_this(AreaFlags_Set, kTable, kC, 7u, 1u), 12);
  ASSERT_EQ(set_bit_->count(), 1u);
  EXPECT_EQ(set_bit_->call(0).ecx, kTable);
  EXPECT_EQ(set_bit_->call(0).args[0], 2u);
  EXPECT_EQ(set_bit_->call(0).args[1], 1u);
  EXPECT_EQ(call_this(AreaFlags_Set, kTable, kB, 3u, 0u), 12);  // key B differs
  EXPECT_EQ(call_this(AreaFlags_Set, kTable, kD, 0u, 0u), 12);
  EXPECT_EQ(set_bit_->count(), 1u);
}

TEST_F(MapAreasTest, TestFlag0AnswersForListedAreas) {
  areas({{kA, 1}, {kB, 2}});
  bits_ = {{1, 0}, {0, 1}};
  struct Case {
    Keys keys;
    uint32_t want;
  } cases[] = {{{kB, 2}, 1}, {{kA, 1}, 0}, {{kC, 0}, 0}, {{kB, 0}, 1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(AreaFlags_TestFlag0, kTable, k.keys.first, k.keys.second), 8);
    EXPECT_EQ(c.g_eax, k.want) << std::hex << k.keys.first;
  }
}

TEST_F(MapAreasTest, FindNextAndPreviousLeaveTheCurrentArea) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}, {kD, 4}});
  bits_ = {{1, 0}, {3, 0}, {0, 1}};
  // From D, index 3, in column 0 with wrap, the scan goes to entry 0, which lacks flag 0, then to
  // entry 1, which is B. An unlisted current area counts as standing before the first entry for
  // FindNext and after the last for FindPrevious. {kC, 9} is unlisted too, since C's entry has key
  // B 3.
  struct Case {
    GuestFn fn;
    Keys from;
    uint32_t column, wrap;
    Keys want;
  } cases[] = {
      {AreaFlags_FindNext, {kA, 1}, 0, 0, {kB, 2}},
      {AreaFlags_FindNext, {kB, 2}, 0, 0, {kD, 4}},
      {AreaFlags_FindNext, {kD, 4}, 0, 0, {kNone, kNone}},
      {AreaFlags_FindNext, {kD, 4}, 0, 1, {kB, 2}},
      {AreaFlags_FindNext, {kD, 4}, 1, 1, {kA, 1}},
      {AreaFlags_FindNext, {kNone, kNone}, 0, 0, {kB, 2}},
      {AreaFlags_FindPrevious, {kD, 4}, 0, 0, {kB, 2}},
      {AreaFlags_FindPrevious, {kB, 2}, 0, 0, {kNone, kNone}},
      {AreaFlags_FindPrevious, {kB, 2}, 0, 1, {kD, 4}},
      {AreaFlags_FindPrevious, {kNone, kNone}, 0, 0, {kD, 4}},  // unlisted: from the last entry
      {AreaFlags_FindPrevious, {kC, 9}, 1, 0, {kA, 1}},
  };
  for (const Case& k : cases) {
    current(k.from);
    // Filler that matches no expected result, so an output left unwritten when nothing is found
    // fails the test.
    put_words(kOut, {7, 7});
    EXPECT_EQ(call_this(k.fn, kTable, kOut, k.column, k.wrap), 12);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(out(), k.want) << std::hex << k.from.first << " column " << k.column;
    EXPECT_EQ(current(), k.from);
  }
  // The only flagged area, with wrap: the current area itself.
  bits_ = {{2, 0}};
  // From index 2 the scan visits 3, 0, 1 and then 2, so a wrapped search can answer its own start.
  current({kC, 3});
  call_this(AreaFlags_FindNext, kTable, kOut, 0u, 1u);
  EXPECT_EQ(out(), Keys(kC, 3));
  // An empty table finds nothing.
  areas({});
  call_this(AreaFlags_FindPrevious, kTable, kOut, 0u, 1u);
  EXPECT_EQ(out(), Keys(kNone, kNone));
}

// A step writes the current area to the output whether or not it moved, so a failed step yields
// the old keys where a failed find yields kNone. The last argument is wrap: from C, StepNext stays
// without it and goes to A with it.
TEST_F(MapAreasTest, StepsMoveTheCurrentAreaOnlyWhenOneIsFound) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}});
  bits_ = {{0, 0}, {2, 0}, {1, 1}};
  current({kA, 1});
  EXPECT_EQ(call_this(AreaFlags_StepNext, kTable, kOut, 0u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(current(), Keys(kC, 3));  // column 0 only: B's flag 1 does not count
  EXPECT_EQ(out(), Keys(kC, 3));
  EXPECT_EQ(call_this(AreaFlags_StepNext, kTable, kOut, 0u), 8);
  EXPECT_EQ(current(), Keys(kC, 3));
  EXPECT_EQ(out(), Keys(kC, 3));
  EXPECT_EQ(call_this(AreaFlags_StepNext, kTable, kOut, 1u), 8);
  EXPECT_EQ(out(), Keys(kA, 1));
  EXPECT_EQ(call_this(AreaFlags_StepPrevious, kTable, kOut, 0u), 8);
  EXPECT_EQ(out(), Keys(kA, 1));
  EXPECT_EQ(call_this(AreaFlags_StepPrevious, kTable, kOut, 1u), 8);
  EXPECT_EQ(out(), Keys(kC, 3));
  EXPECT_EQ(current(), Keys(kC, 3));
}

TEST_F(MapAreasTest, OpenAreaSearchesSkipAreasThatCannotBeEntered) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}, {kD, 4}});
  // All four areas have flag 1, so the objects alone decide: one must be registered for the area
  // and have state 1.
  bits_ = {{1, 1}, {2, 1}, {3, 1}, {0, 1}};
  object({kA, 1}, 0, 1);
  object({kC, 3}, 0, 0);  // B has no object, C is not in state 1
  object({kD, 4}, 0, 1);
  current({kA, 1});
  // The walk from A rejects B and C and takes D. The rejected candidates must leave no trace in
  // the current area.
  EXPECT_EQ(call_this(AreaFlags_NextOpenArea, kTable, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(out(), Keys(kD, 4));
  EXPECT_EQ(current(), Keys(kA, 1));
  current({kD, 4});
  EXPECT_EQ(call_this(AreaFlags_PreviousOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kA, 1));
  EXPECT_EQ(current(), Keys(kD, 4));
  current({kC, 3});
  EXPECT_EQ(call_this(AreaFlags_PreviousOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kA, 1));
  bits_.erase({0, 1});
  EXPECT_EQ(call_this(AreaFlags_PreviousOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kNone, kNone));
  EXPECT_EQ(current(), Keys(kC, 3));
  current({kD, 4});
  EXPECT_EQ(call_this(AreaFlags_NextOpenArea, kTable, kOut), 4);  // no wrap
  EXPECT_EQ(out(), Keys(kNone, kNone));
  EXPECT_EQ(current(), Keys(kD, 4));
}

// A walk may take every entry of the table as its candidate: from an unlisted current area the
// fourth of four candidates is the one that may be entered.
TEST_F(MapAreasTest, NextOpenAreaTriesEveryEntryOfTheTable) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}, {kD, 4}});
  bits_ = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
  object({kD, 4}, 0, 1);
  // No entry has this key A, so the scan starts before entry 0 and A, B, C and D are all
  // candidates. One try fewer than the table's count would miss D.
  current({0x01000099, 1});
  EXPECT_EQ(call_this(AreaFlags_NextOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kD, 4));
  EXPECT_EQ(current(), Keys(0x01000099, 1));
}

TEST_F(MapAreasTest, NextOpenAreaEndsWhenAnEarlierEntryMatchesTheCandidate) {
  // Entry 1 (key B 0) matches any key B, so looking the candidate {kA, 5} up again finds entry 1
  // and the walk comes back to {kA, 5} for ever: it ends, with no area.
  areas({{kB, 1}, {kA, 0}, {kA, 5}});
  // The scan gives entry 1, then entry 2, then entry 2 again, since {kA, 5} resolves to entry 1.
  // No object is registered, so neither candidate can end the walk and it needs a stop of its own.
  bits_ = {{1, 1}, {2, 1}};
  current({kB, 1});
  EXPECT_EQ(call_this(AreaFlags_NextOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kNone, kNone));
  EXPECT_EQ(current(), Keys(kB, 1));
}

// The walk goes on after the first entry that matches the candidate, which may lie before it:
// from {A, 5} it goes back over {B, 2}, whose object may be entered.
TEST_F(MapAreasTest, NextOpenAreaGoesOnAfterTheFirstEntryThatMatchesTheCandidate) {
  areas({{kA, 0}, {kB, 2}, {kA, 5}, {kC, 3}});
  // From entry 1 the scan gives entry 2, {kA, 5}, which has no object. Those keys resolve to entry
  // 0, and the scan from there reaches entry 1, so the answer is the current area itself although
  // nothing wraps.
  bits_ = {{1, 1}, {2, 1}};
  object({kB, 2}, 0, 1);
  current({kB, 2});
  EXPECT_EQ(call_this(AreaFlags_NextOpenArea, kTable, kOut), 4);
  EXPECT_EQ(out(), Keys(kB, 2));
  EXPECT_EQ(current(), Keys(kB, 2));
}

// The keys of the object at the character become current when its area has flag 0. Otherwise key A
// becomes kNone while key B still takes the object's section, as {kNone, 1} shows. With no object
// the current area stays as it was.
TEST_F(MapAreasTest, CurrentAreaFromTheCharacter) {
  areas({{kA, 1}, {kB, 2}});
  bits_ = {{1, 0}, {0, 1}};
  uint32_t entered = object({kB, 2}, 0, 1);
  uint32_t closed = object({kA, 1}, 0, 1);
  uint32_t unlisted = object({kC, 3}, 0, 1);
  struct Case {
    uint32_t object;
    Keys want;
  } cases[] = {{entered, {kB, 2}}, {closed, {kNone, 1}}, {unlisted, {kNone, 3}}, {0, {kD, 9}}};
  for (const Case& k : cases) {
    current({kD, 9});
    auto& at = fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").returns(k.object);
    EXPECT_EQ(call_this(AreaFlags_SetCurrentFromCharacter, kTable), 0);
    EXPECT_EQ(at.call(0).args[0], 1u);  // queried afresh
    EXPECT_EQ(current(), k.want);
  }
}

TEST_F(MapAreasTest, WorldMarkersCountEnteredAreasOfTheCurrentWorld) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}, {kD, 4}});
  bits_ = {{0, 0}, {1, 0}, {3, 0}, {2, 1}};
  object({kA, 1}, 5, 1);
  // State 0 does not exclude B here, unlike in the open-area searches: world and flag 0 decide.
  object({kB, 2}, 5, 0);
  object({kC, 3}, 5, 1);  // not entered (flag 1 only)
  object({kD, 4}, 6, 1);  // another world
  // Slot 4 is zero but lies inside the count of 5, so a walk over the registry meets a null
  // object.
  st32(guest_data::SmallObjectRegistry + 4 * 4, 0);  // an empty slot
  st32(guest_data::SmallObjectRegistryCount, 5);
  markers_ = {{{kA, 1}, 3}, {{kB, 2}, 4}, {{kC, 3}, 100}, {{kD, 4}, 50}};
  // B's object gives the world to count, 5. A and B qualify and make 3 + 4 = 7; the large numbers
  // of C and D would show in the sum if either were included.
  current({kB, 2});
  EXPECT_EQ(call_this(AreaFlags_CountWorldMarkers, kTable), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(count_->count(), 2u);
  // An unregistered current area is world 0: no object of world 0 here.
  current({0x01000099, 1});
  call_this(AreaFlags_CountWorldMarkers, kTable);
  EXPECT_EQ(c.g_eax, 0u);
  areas({});
  current({kB, 2});
  call_this(AreaFlags_CountWorldMarkers, kTable);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(MapAreasTest, ResetReservesCellsThenFlags) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}});
  st32(guest_data::MapPanelObject, kPanel);
  st32(kPanel + MapPanel::kFirstCellBit, static_cast<uint32_t>(MapPanel::kNoCells));
  put_words(kTable, {1, 2, 3, 4, 5, 6, 7});
  fake(guest_addr::MapSheets_CellCount, "Cells").returns(37);
  auto& alloc = fake(guest_addr::BitStream_AllocBits, "Alloc").pops(4).returns(100);
  // The old container, first bit and sizes must already be cleared when the grid is allocated. The
  // fake then stores the first bit, 100 + 37 = 137, and the two sizes but no container, so the
  // container checked later is the reset's own store, made after this call.
  auto& grid = fake(guest_addr::BitGrid_Allocate, "Grid").pops(12).does([this](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(ld32(kTable + AreaFlagTable::kContainer), 0u);
    EXPECT_EQ(ld32(kTable + AreaFlagTable::kFirstBit), 0x7FFFFFFFu);
    EXPECT_EQ(ld32(kTable + AreaFlagTable::kBitsPerArea), 0u);
    EXPECT_EQ(ld32(kTable + AreaFlagTable::kAreaCount), 0u);
    put_words(k.ecx + AreaFlagTable::kFirstBit, {137, k.args[1], k.args[0]});
    g.g_eax = 137;
  });
  EXPECT_EQ(call_std(MapState_Reset, kProgress), 0);
  // The order fixes the layout of the bit stream: cells first, area flags behind them. Swapping
  // the allocations would move both ranges.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Cells", "Alloc", "Grid"}));
  EXPECT_EQ(alloc.call(0).ecx, kProgress + 8608);
  EXPECT_EQ(alloc.call(0).args[0], 37u);
  EXPECT_EQ(grid.call(0).ecx, kTable);
  EXPECT_EQ(grid.call(0).args[0], 3u);
  EXPECT_EQ(grid.call(0).args[1], 2u);
  EXPECT_EQ(grid.call(0).args[2], kProgress + 8608);
  EXPECT_EQ(ld32(kPanel + MapPanel::kFirstCellBit), 100u);
  EXPECT_EQ(current(), Keys(kNone, kNone));
  EXPECT_EQ(ld32(kTable + AreaFlagTable::kContainer), guest_data::SaveBitStream);
  EXPECT_EQ(ld32(kTable + AreaFlagTable::kFirstBit), 137u);
  EXPECT_EQ(ld32(kTable + AreaFlagTable::kBitsPerArea), 2u);
  EXPECT_EQ(ld32(kTable + AreaFlagTable::kAreaCount), 3u);
  EXPECT_EQ(ld32(kTable + AreaFlagTable::kFilter), 7u);  // not the reset's
  // Without the shared panel the cells are still reserved and nothing is written at 808.
  st32(guest_data::MapPanelObject, 0);
  st32(808, 0x5A5A5A5A);
  // The cell bits are taken even now, so the flags behind them keep their place whether or not a
  // panel exists.
  EXPECT_EQ(call_std(MapState_Reset, kProgress), 0);
  EXPECT_EQ(alloc.count(), 2u);
  EXPECT_EQ(ld32(808), 0x5A5A5A5Au);
}

// 37 cells plus two flags for each of three areas make 43. This function and the reset must change
// together.
TEST_F(MapAreasTest, BitCountIsWhatTheResetReserves) {
  areas({{kA, 1}, {kB, 2}, {kC, 3}});
  fake(guest_addr::MapSheets_CellCount, "Cells").returns(37);
  EXPECT_EQ(call_std(MapState_BitCount), 0);
  EXPECT_EQ(c.g_eax, 43u);
}

}  // namespace map_areas_test
