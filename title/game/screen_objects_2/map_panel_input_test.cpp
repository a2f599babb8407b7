/*
 * Runs the map panel's input step and the two searches for areas with markers against hand-filled
 * guest memory. The routines they call are fakes that answer from the area table and object
 * registry in guest memory and from the fixture's own sets. A test first sets up areas, objects,
 * flags and marker counts, then calls next() or previous() for a search or step() for a whole
 * input step. It checks the keys left behind, the recorded calls and, where it matters, their
 * order.
 */
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/game_state/small_object.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_panel_input_test {

constexpr uint32_t kTable = guest_data::AreaFlagTable;
constexpr uint32_t kOut = 0x500000;
constexpr uint32_t kObjects = 0x510000;
constexpr uint32_t kPanel = 0x540000;
constexpr uint32_t kVtable = 0x541000;
constexpr uint32_t kPad = 0x550000;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Consecutive package keys. They are paired with small section numbers to make up the areas of the
// tests.
constexpr uint32_t kP = 0x01000040, kQ = 0x01000041, kR = 0x01000042, kS = 0x01000043;

using Keys = std::pair<uint32_t, uint32_t>;

// Gives each virtual slot an address of its own, 16 bytes apart, so a fake can stand behind a
// single slot: slot 3 is 0x600030 and slot 40 is 0x600280.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

// A free function, so that fakes whose lambdas capture nothing can write a key pair.
void put_words_at(uint32_t at, uint32_t first, uint32_t second) {
  st32(at, first);
  st32(at + 4, second);
}

class MapPanelInputTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Returns the first match, and a key B of 0 or -1 on either side matches any. In a table {P,
    // 1}, {Q, 0}, {Q, 5}, looking up {Q, 5} therefore gives 1 and not 2, which is what the repeat
    // tests rely on.
    fake(guest_addr::AreaTable_Find, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kNone;
      for (int32_t i = 0; i < lds32(guest_data::AreaTableCount); ++i) {
        uint32_t ea = ld32(guest_data::AreaTable + 8 * i), eb = ld32(guest_data::AreaTable + 8 * i + 4);
        uint32_t b = k.args[1];
        if (ea == k.args[0] && (b == 0 || b == kNone || eb == 0 || eb == kNone || eb == b)) {
          g.g_eax = static_cast<uint32_t>(i);
          return;
        }
      }
    });
    // The first argument is the entry index and the second the flag number, in the same order as
    // the pairs in bits_.
    fake(guest_addr::BitGrid_GetBit, "GetBit").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = bits_.count({static_cast<int32_t>(k.args[0]), static_cast<int32_t>(k.args[1])}) ? 1u : 0u;
    });
    // Looser than an exact match only when the key B asked for is 0. Unlike the table lookup, -1
    // and a 0 stored in the object are not wildcards here.
    fake(guest_addr::FindSmallObjectByKeys, "FindObject").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (int32_t i = 0; i < lds32(guest_data::SmallObjectRegistryCount); ++i) {
        uint32_t o = ld32(guest_data::SmallObjectRegistry + 4 * i);
        if (ld32(o + SmallObject::kPackageKey) == k.args[0] &&
            (k.args[1] == 0 || ld32(o + SmallObject::kSectionKey) == k.args[1])) {
          g.g_eax = o;
          return;
        }
      }
    });
    // An area missing from markers_ counts as having none. The filter is checked on each call, as
    // the count depends on it.
    fake(guest_addr::GameProgress_CountEntries, "Count").pops(20).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[3], guest_addr::MapMarker_Filter);
      auto it = markers_.find({k.args[1], k.args[2]});
      g.g_eax = it == markers_.end() ? 0u : it->second;
    });
    // The panel, its pad and the calls of its input step.
    for (uint32_t i = 0; i < 45; ++i) st32(kVtable + 4 * i, slot_addr(i));
    put_object(kPanel, kVtable);
    st32(kPanel + MapPanel::kObjectId, 31);
    st32(guest_data::PadManagerObject, kPad);
    // A port other than 0, so a step that forgot to index the pad words by port would read the
    // wrong ones.
    st8(guest_data::ActivePadIndex, 2);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    select_ = &fake(guest_addr::MapPanel_SelectArea, "Select").pops(8);
    // A recognisable value in eax. step() expects to find it after the call, which proves that the
    // scene was advanced last and its result kept.
    fake(guest_addr::ScreenObject_AdvanceScene, "Advance").returns(0x77);
    fake(guest_addr::MapPanel_UpdateView, "UpdateView");
    // Behaves like a latch: the bits asked for are handed out and cleared, so a second question in
    // the same step gets 0.
    fake(guest_addr::Input_TakeNewlyPressed, "Input").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[1], 1u);
      g.g_eax = held_ & k.args[0];
      held_ &= ~k.args[0];  // reported once
    });
  }
  // Replaces the whole table, count included. bits_ refers to entries by index, so it has to fit
  // the new order.
  void areas(const std::vector<Keys>& keys) {
    st32(guest_data::AreaTableCount, static_cast<uint32_t>(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i) put_words(guest_data::AreaTable + 8 * i, {keys[i].first, keys[i].second});
  }
  // Appends to the registry, whose count decides the address: the first object lies at 0x510000,
  // the second at 0x510400. Objects stay until the end of the test, even when areas() is called
  // again.
  void object(Keys keys, uint32_t world) {
    uint32_t n = ld32(guest_data::SmallObjectRegistryCount);
    uint32_t o = kObjects + 0x400 * n;
    put_words(o + SmallObject::kPackageKey, {keys.first, keys.second});
    st32(o + SmallObject::kNumberA, world);
    st32(guest_data::SmallObjectRegistry + 4 * n, o);
    st32(guest_data::SmallObjectRegistryCount, n + 1);
  }
  void current(Keys k) { put_words(kTable + AreaFlagTable::kCurrentKeyA, {k.first, k.second}); }
  Keys current() const { return {ld32(kTable + AreaFlagTable::kCurrentKeyA), ld32(kTable + AreaFlagTable::kCurrentKeyB)}; }
  Keys out() const { return {ld32(kOut), ld32(kOut + 4)}; }
  // Besides the result, checks the search's contract: one argument popped, the out pointer
  // returned, and the current keys the same as before.
  Keys next(Keys from) {
    current(from);
    EXPECT_EQ(call_this(AreaFlags_NextAreaWithMarkers, kTable, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(current(), from);
    return out();
  }
  Keys previous(Keys from) {
    current(from);
    EXPECT_EQ(call_this(AreaFlags_PreviousAreaWithMarkers, kTable, kOut), 4);
    EXPECT_EQ(current(), from);
    return out();
  }
  // held goes through the latch that the area steps ask, while pressed and event are written to
  // the pad words of port 2 for the marker steps and the notice.
  void step(uint32_t flags, uint32_t held, uint32_t pressed = 0, uint32_t event = 0) {
    st32(kPanel + ScreenRecord::kScreenFlags, flags);
    held_ = held;
    st32(kPad + PadManagerBase::kPressed + 4 * 2, pressed);
    st32(kPad + PadManagerBase::kReleased + 4 * 2, event);
    EXPECT_EQ(call_this(MapPanel_HandleInput, kPanel), 0);
    EXPECT_EQ(c.g_eax, 0x77u);
  }

  // Pairs of entry index and flag number that read as set. The searches look at flag 0.
  std::set<std::pair<int32_t, int32_t>> bits_;
  std::map<Keys, uint32_t> markers_;
  uint32_t held_ = 0;
  FakeGuestFunction* sound_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
};

TEST_F(MapPanelInputTest, SearchesStopOnlyOnEnteredAreasWithMarkersInTheSameWorld) {
  areas({{kP, 1}, {kQ, 2}, {kR, 3}});
  bits_ = {{0, 0}, {1, 0}, {2, 0}};
  for (Keys k : {Keys{kP, 1}, Keys{kQ, 2}, Keys{kR, 3}}) object(k, 5);
  markers_ = {{{kR, 3}, 2}};
  // Q is entered and in the same world but has no markers, so the search passes over it.
  EXPECT_EQ(next({kP, 1}), Keys(kR, 3));
  EXPECT_EQ(previous({kR, 3}), Keys(kNone, kNone));
  markers_[{kP, 1}] = 1;
  EXPECT_EQ(previous({kR, 3}), Keys(kP, 1));
  EXPECT_EQ(previous({kS, 9}), Keys(kNone, kNone));  // unregistered start: world 0, none of these
  EXPECT_EQ(next({kR, 3}), Keys(kNone, kNone));  // no wrap
}

TEST_F(MapPanelInputTest, SearchesSkipOtherWorldsAndAreasNotEntered) {
  areas({{kP, 1}, {kQ, 2}, {kR, 3}, {kS, 4}});
  // R, entry 2, has flag 1 set but not flag 0. Its markers and matching world must not be enough.
  bits_ = {{0, 0}, {1, 0}, {3, 0}, {2, 1}};
  object({kP, 1}, 5);
  object({kQ, 2}, 6);  // another world, with markers
  object({kR, 3}, 5);  // not entered
  object({kS, 4}, 5);
  markers_ = {{{kQ, 2}, 3}, {{kR, 3}, 3}, {{kS, 4}, 1}};
  EXPECT_EQ(next({kP, 1}), Keys(kS, 4));
  // An unregistered start area is world 0: only areas whose object has world 0 qualify.
  areas({{kP, 1}, {kQ, 2}, {kR, 3}, {kS, 4}, {0x01000050, 1}});
  bits_.insert({4, 0});
  object({0x01000050, 1}, 0);
  markers_[{0x01000050, 1}] = 1;
  // The start is not in the table, so the forward search begins at entry 0 and the backward one at
  // entry 4. Its world is 0, and of the entered areas only the new one shares it.
  EXPECT_EQ(next({0x01000099, 7}), Keys(0x01000050, 1));
  EXPECT_EQ(previous({0x01000099, 7}), Keys(0x01000050, 1));
  EXPECT_EQ(previous({0x01000050, 1}), Keys(kNone, kNone));
}

// Entry 2 is found again on each pass, so the search never runs out of entries; only the check on
// repeats can end it.
TEST_F(MapPanelInputTest, NextSearchEndsWhenAnEarlierEntryMatchesTheCandidate) {
  areas({{kP, 1}, {kQ, 0}, {kQ, 5}});
  bits_ = {{0, 0}, {1, 0}, {2, 0}};
  // No objects: every candidate fails, and looking {kQ, 5} up finds {kQ, 0}, from which the search
  // comes back to {kQ, 5} for ever: it ends, with no area.
  EXPECT_EQ(next({kP, 1}), Keys(kNone, kNone));
}

// The search goes on after the first entry that matches the candidate, which may lie before it:
// from {Q, 5} it goes back over {P, 2}, which has markers in the start's world.
TEST_F(MapPanelInputTest, NextSearchGoesOnAfterTheFirstEntryThatMatchesTheCandidate) {
  // From {P, 2} at 1 the scan reaches {Q, 5} at 2, which has no object. Its keys look up as entry
  // 0, so the next scan starts at 1 and accepts {P, 2}, the start itself.
  areas({{kQ, 0}, {kP, 2}, {kQ, 5}, {kR, 3}});
  bits_ = {{1, 0}, {2, 0}};
  object({kP, 2}, 5);
  markers_ = {{{kP, 2}, 3}};
  EXPECT_EQ(next({kP, 2}), Keys(kP, 2));
}

TEST_F(MapPanelInputTest, AreaStepsFollowTheFlags) {
  areas({{kP, 1}, {kQ, 2}, {kR, 3}});
  bits_ = {{0, 0}, {1, 0}, {2, 0}, {2, 1}};
  for (Keys k : {Keys{kP, 1}, Keys{kQ, 2}, Keys{kR, 3}}) object(k, 5);
  markers_ = {{{kR, 3}, 2}};
  // Fixed at entry 1, which is Q, so a plain step can be told from an area-mode step, which goes
  // to R.
  fake(guest_addr::AreaFlags_ScanForward, "ScanForward").pops(12).returns(1);
  // Writes the pair through its first argument, as the real call is expected to, and reports no
  // area.
  fake(guest_addr::AreaFlags_FindPrevious, "FindPrevious").pops(12).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 0u);
    EXPECT_EQ(k.args[2], 0u);
    put_words_at(k.args[0], kNone, kNone);
    g.g_eax = k.args[0];
  });
  auto& pan = fake(slot_addr(40), "Pan");
  // 0x06: forward in area mode, no qualifying area after R: nothing changes, no sound.
  current({kR, 3});
  step(0x06, 0x400000);
  EXPECT_EQ(current(), Keys(kR, 3));
  EXPECT_EQ(select_->count(), 0u);
  EXPECT_EQ(sound_->count(), 0u);
  // 0x06 from P: R (the only area with markers).
  current({kP, 1});
  step(0x02 | 0x04, 0x400000);
  EXPECT_EQ(current(), Keys(kR, 3));
  ASSERT_EQ(select_->count(), 1u);
  EXPECT_EQ(select_->call(0).ecx, kPanel);
  EXPECT_EQ(select_->call(0).args[0], kR);
  EXPECT_EQ(select_->call(0).args[1], 3u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00010u);
  // 0x03: the plain flag scan reaches Q, which has no markers; the stick pans (slot 40).
  current({kP, 1});
  clear_calls();
  step(0x03, 0x400000);
  EXPECT_EQ(current(), Keys(kQ, 2));
  EXPECT_EQ(pan.count(), 1u);
  // Input appears twice because the back button is asked for even after a forward step. The table
  // lookup comes before the scan, which needs its index, and UpdateView is absent as area mode is
  // off.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Input", "Find", "ScanForward", "Select", "Sound", "Input",
                                                  "Pan", "Advance"}));
  // Back without a previous area: nothing.
  clear_calls();
  step(0x02, 0x100000);
  EXPECT_EQ(current(), Keys(kQ, 2));
  // The first question is for the forward button and gets nothing. FindPrevious is called, but its
  // -1 pair causes neither Select nor Sound.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Input", "Input", "FindPrevious", "Advance"}));
}

TEST_F(MapPanelInputTest, OpenAreaStepsAndTheSharedLatch) {
  auto& next_open = fake(guest_addr::AreaFlags_NextOpenArea, "NextOpen").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put_words_at(k.args[0], kS, 4);
    g.g_eax = k.args[0];
  });
  auto& prev_open = fake(guest_addr::AreaFlags_PreviousOpenArea, "PrevOpen").pops(4).does([](GuestContext& g, const FakeCall& k) {
    put_words_at(k.args[0], kQ, 2);
    g.g_eax = k.args[0];
  });
  current({kP, 1});
  step(0x10, 0x400000);
  EXPECT_EQ(current(), Keys(kS, 4));
  EXPECT_EQ(next_open.call(0).ecx, kTable);
  // Starts from the area the forward step left, and the latch is refilled by step().
  step(0x10, 0x100000);
  EXPECT_EQ(current(), Keys(kQ, 2));
  EXPECT_EQ(prev_open.count(), 1u);
  EXPECT_EQ(sound_->count(), 2u);
  // With 0x12 the flag-0 step takes the press first; the open-area step gets nothing.
  areas({{kP, 1}, {kQ, 2}});
  // The scan finds nothing, so no area changes, yet the press is used up. That is why the count of
  // open-area steps stays at 1.
  fake(guest_addr::AreaFlags_ScanForward, "ScanForward").pops(12).returns(kNone);
  step(0x12, 0x400000);
  EXPECT_EQ(next_open.count(), 1u);
}

TEST_F(MapPanelInputTest, MarkerStepsAndTheNotice) {
  // Lowers the selection from 3 to 2, the change the panel looks for before it plays the marker
  // sound.
  auto& prev = fake(guest_addr::MapPanel_PreviousMarker, "PrevMarker").does([](GuestContext&, const FakeCall& k) {
    st32(k.ecx + MapPanel::kSelectedMarker, ld32(k.ecx + MapPanel::kSelectedMarker) - 1);
  });
  auto& next = fake(guest_addr::MapPanel_NextMarker, "NextMarker");  // leaves the selection
  auto& view = fake(guest_addr::MapPanel_UpdateView, "UpdateView");
  auto& notify = fake(slot_addr(3), "Notify").pops(8).does([](GuestContext&, const FakeCall& k) {
    uint32_t m = k.args[0];
    EXPECT_EQ(m, kPanel + MapPanel::kMessage);
    EXPECT_EQ(k.args[1], 0u);
    EXPECT_EQ(ld32(m + PanelMessage::kKind), 1u);
    EXPECT_EQ(ld32(m + PanelMessage::kSender), 31u);
    EXPECT_EQ(ld32(m + PanelMessage::kDetail), 0u);
    EXPECT_EQ(ld32(m + PanelMessage::kMarker), 0u);
    EXPECT_EQ(ld32(m + PanelMessage::kKeyA), 0x01000077u);  // kept
  });
  // Stands for what an earlier selection left in the message. The fake for slot 3 checks that key
  // A is still there when the notice is sent.
  put_words(kPanel + MapPanel::kMessage + PanelMessage::kKeyA, {0x01000077, 9, 0x1234});
  st32(kPanel + MapPanel::kSelectedMarker, 3);
  // 0x40 is just one of the two bits of the previous-marker mask, and it is enough.
  step(0x04, 0, 0x40);
  EXPECT_EQ(prev.count(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
  step(0x04, 0, 0x80);
  EXPECT_EQ(next.count(), 1u);
  EXPECT_EQ(sound_->count(), 1u);  // unchanged selection: no sound
  EXPECT_EQ(notify.count(), 0u);
  step(0x04, 0, 0, 0x1000);
  EXPECT_EQ(notify.count(), 1u);
  // Once for each of the three area-mode steps, including the one that moved no marker.
  EXPECT_EQ(view.count(), 3u);
  EXPECT_EQ(view.call(0).ecx, kPanel);
  // Without area mode neither the markers nor the view move.
  step(0x00, 0, 0xCC, 0x1000);
  // 0xCC holds the bits of both marker masks, so with area mode off it is the flag alone that
  // keeps the counts where they were.
  EXPECT_EQ(view.count(), 3u);
  EXPECT_EQ(notify.count(), 1u);
}

}  // namespace map_panel_input_test
