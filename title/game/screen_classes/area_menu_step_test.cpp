/*
 * Runs the area menu's step against a hand-built menu in guest memory, with the routines it calls
 * replaced by fakes. A test sets layout, state and mode, adjusts the answers the fakes give, runs
 * one or more frames and then checks the recorded calls and the changed menu words. The fakes read
 * their answers from fixture members at call time, so a test can alter them between frames. The
 * helper that runs a frame expects exactly one base step on record, so that record has to be
 * cleared before each further frame.
 */
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace area_menu_step_test {

// Made-up guest addresses, spaced far enough apart that the fields written at small offsets from
// one do not reach the next.
constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kClose = 0x511000;
constexpr uint32_t kCaller = 0x520000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kCharacter = 0x540000;
constexpr uint32_t kElements = 0x600000;  // element with key k at kElements + 0x400 * (k & 0xFF)

// Only the low byte of the key counts: 0x6100003A gives 0x600000 + 0x400 * 0x3A = 0x60E800. Two
// keys with the same low byte would share an element, so test keys must differ there.
uint32_t element(uint32_t key) { return kElements + 0x400 * (key & 0xFF); }

// Holds the fake menu, the fakes' answers and the records of their calls. With no changes the menu
// is settled on layout 0x61000010 in mode 0, a pad is present and no button is pressed.
class AreaMenuStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kMenu, kVtable);
    // The close call goes through the vtable, so the slot at offset 16 has to point at the fake.
    st32(kVtable + 16, kClose);
    put_words(kMenu + 364, {0x61000010});
    st32(kMenu + 384, 0x19D);
    // Consecutive words from offset 396: the two area keys, the caption text, the requested layout
    // (none), the choice 3, state 1, mode 0 and, at offset 424, the caller.
    put_words(kMenu + 396, {0x100005F, 0x500000B, 0x28000111, 0xFFFFFFFF, 3, 1, 0, kCaller});
    st32(kArea + 200, 17);
    // pops() is the number of argument bytes the fake takes off the guest stack, four for one
    // word. It has to match what the step pushes for that call; the cdecl fakes have none.
    close_ = &fake(kClose, "Close").pops(4);
    fake(guest_addr::Input_IsActivePadPresent, "Pad").does([this](GuestContext& g, const FakeCall&) { g.g_eax = pad_; });
    // The answer is nonzero when the polled mask overlaps press_. Nothing is used up, so a button
    // stays pressed for later frames until the test changes press_.
    pressed_ = &fake(guest_addr::Input_TakeNewlyPressed, "Pressed").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & press_; });
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    base_ = &fake(guest_addr::ScreenItemB_Step, "GroupStep").returns(0x99);
    // Each call takes the next queued answer, and an empty queue answers 0, not finished. A frame
    // that leaves one layout and enters another asks twice and so uses two entries.
    fake(guest_addr::ScreenItemB_AllElementsFinished, "Done").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = 0;
      if (!done_.empty()) {
        g.g_eax = done_.front();
        done_.pop_front();
      }
    });
    fake(guest_addr::ScreenItemB_AnyElementPlaying, "Busy").does([this](GuestContext& g, const FakeCall&) { g.g_eax = busy_; });
    play_ = &fake(guest_addr::ScreenItemB_PlayElements, "Play").pops(8);
    track_ = &fake(guest_addr::ScreenItemB_SelectTrack, "Track").pops(4);
    // Writes the new layout id into the menu, so code that runs after the switch in the same frame
    // sees the layout it asked for.
    change_ = &fake(guest_addr::ScreenItemB_ChangeLayout, "Change").pops(4).does(
        [](GuestContext& g, const FakeCall& k) {
          st32(kMenu + 364, k.args[0]);
          g.g_eax = 1;
        });
    input_ = &fake(guest_addr::AreaMenuScreen_LayoutInput, "LayoutInput");
    // Presence of the key in the map is what counts; the mapped value is not looked at.
    fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = present_.count(k.args[0]) ? element(k.args[0]) : 0;
    });
    show_ = &fake(guest_addr::ScreenItemB_ShowElement, "Show").pops(12);
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);
    text_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    find_area_ = &fake(guest_addr::FindSmallObjectByKeys, "FindArea").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = area_; });
    fake(guest_addr::SmallObject_GetAreaTableValue, "PlaceText").returns(0x28000501);
    fake(guest_addr::SmallObject_GetRowTableValue, "AreaText").returns(0x28000601);
    // The area lookups are grouped by argument size: FindNext and FindPrevious take the pair and
    // two zeros, the four below the pair alone.
    for (auto [addr, name] : {std::pair{guest_addr::AreaFlags_FindNext, "Next"},
                              std::pair{guest_addr::AreaFlags_FindPrevious, "Prev"}}) {
      fake(addr, name).pops(12).does([this](GuestContext& g, const FakeCall& k) { put_pair(g, k); });
    }
    for (auto [addr, name] : {std::pair{guest_addr::AreaFlags_NextOpenArea, "NextOpen"},
                              std::pair{guest_addr::AreaFlags_PreviousOpenArea, "PrevOpen"},
                              std::pair{guest_addr::AreaFlags_NextAreaWithMarkers, "NextMarked"},
                              std::pair{guest_addr::AreaFlags_PreviousAreaWithMarkers, "PrevMarked"}}) {
      fake(addr, name).pops(4).does([this](GuestContext& g, const FakeCall& k) { put_pair(g, k); });
    }
    for (auto [addr, name] : {std::pair{guest_addr::AreaFlags_StepNext, "StepNext"},
                              std::pair{guest_addr::AreaFlags_StepPrevious, "StepPrev"}}) {
      // Both directions write the same new pair, which differs from the keys set above, so a test
      // can tell that the menu took it over.
      fake(addr, name).pops(8).does([](GuestContext& g, const FakeCall& k) {
        st32(k.args[0], 0x1000060);
        st32(k.args[0] + 4, 0x500000C);
        g.g_eax = k.args[0];
      });
    }
    fake(guest_addr::AreaKey_Matches, "Matches").pops(8).does([this](GuestContext& g, const FakeCall&) { g.g_eax = match_; });
    fake(guest_addr::MapMarkers_CountCurrentArea, "Count").does([this](GuestContext& g, const FakeCall&) { g.g_eax = count_; });
    // The upper 24 bits are filled with ones on purpose. Code that tested the whole register would
    // see a nonzero answer even when the result byte is 0.
    dismiss_ = &fake(guest_addr::TimerPopup_Dismiss, "Dismiss").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = 0xFFFFFF00u | dismiss_result_; });
    decline_ = &fake(guest_addr::ShopSlot_Decline, "Decline");
    accept_ = &fake(guest_addr::ShopSlot_Accept, "Accept").pops(8);
    suppress_ = &fake(guest_addr::Character_SuppressAllActions, "Suppress");
    behaviour_ = &fake(guest_addr::Character_SetBehaviourState, "Behaviour").pops(12);
    fake(guest_addr::FindSmallObjectAtCharacter, "AtCharacter").does([this](GuestContext& g, const FakeCall&) { g.g_eax = at_; });
    record_ = &fake(guest_addr::SmallObject_SetRecordWord0, "RecordWord").pops(4);
    reset_ = &fake(guest_addr::RewardTable_ResetView, "Reset").pops(4);
    // Jump table of the leave tracks: word 0 the no-track path after the five bodies.
    const uint32_t at = guest_addr::AreaMenuScreen_Step;
    // Ranks follow the bodies' addresses, not the word order. Layout 0x61000024 has byte 1, word 1
    // points at +0x300, which is the third lowest address, so its rank is 2 and its track
    // 0x61000044.
    put_words(guest_data::AreaMenuScreen_Step_JumpTable,
              {at + 0x500, at + 0x300, at + 0x100, at + 0x400, at + 0x200, at + 0x380});
    const uint32_t bytes = guest_data::AreaMenuScreen_Step_CaseIndex;
    // Offsets 0 to 0x33 all start at word 0, whose address is the highest of the six and so ranks
    // past the five tracks. The stores below give five layouts a body.
    for (uint32_t i = 0; i < 52; ++i) st8(bytes + i, 0);
    st8(bytes + 0x00, 2);  // 0x61000010: first body
    st8(bytes + 0x13, 4);  // 0x61000023: second
    st8(bytes + 0x14, 1);  // 0x61000024: third
    st8(bytes + 0x1F, 5);  // 0x6100002F: fourth
    st8(bytes + 0x33, 3);  // 0x61000043: fifth
  }
  // Writes the pair where the step asked for it and returns that address, as the step reads key A
  // through eax. A next_pair_key_ of 0xFFFFFFFF stands for no area in that direction.
  void put_pair(GuestContext& g, const FakeCall& k) {
    st32(k.args[0], next_pair_key_);
    st32(k.args[0] + 4, 0);
    g.g_eax = k.args[0];
  }
  // The count must be exactly 1, which also proves that each path reaches the base step once. A
  // test that steps again clears base_ first.
  void step() {
    EXPECT_EQ(call_this(AreaMenuScreen_Step, kMenu), 0);
    EXPECT_EQ(base_->count(), 1u);
    EXPECT_EQ(base_->call(0).ecx, kMenu);
  }
  // Sets layout, state and mode and nothing else. Requests, area keys and flags from an earlier
  // frame stay, so loops over cases reset those they depend on.
  void set(uint32_t layout, int32_t state, int32_t mode) {
    st32(kMenu + 364, layout);
    st32(kMenu + 416, static_cast<uint32_t>(state));
    st32(kMenu + 420, static_cast<uint32_t>(mode));
  }
  // One tuple per call, in call order: element key, on or off, and the animated argument.
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> shown() {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> out;
    for (const FakeCall& k : show_->calls()) out.emplace_back(k.args[0], k.args[1], k.args[2]);
    return out;
  }
  // Collects element addresses rather than keys, because HideTree is called on the element itself.
  // It also checks the two fixed arguments on the way.
  std::vector<uint32_t> hidden() {
    std::vector<uint32_t> out;
    for (const FakeCall& k : hide_->calls()) {
      out.push_back(k.ecx);
      EXPECT_EQ(k.args[0], 0xFFFFFFFFu);
      EXPECT_EQ(k.args[1], 1u);
    }
    return out;
  }
  // The button masks in the order they were polled, which lets a test see that a button was not
  // asked for.
  std::vector<uint32_t> masks() {
    std::vector<uint32_t> out;
    for (const FakeCall& k : pressed_->calls()) out.push_back(k.args[0]);
    return out;
  }
  // A lookup normally finds kArea and elements count as playing, so a test of a track's start has
  // to set busy_ to 0.
  uint32_t pad_ = 1, press_ = 0, busy_ = 1, match_ = 0, count_ = 0, area_ = kArea, at_ = 0, dismiss_result_ = 1;
  uint32_t next_pair_key_ = 0x1000061;
  std::deque<uint32_t> done_;
  std::map<uint32_t, bool> present_;
  FakeGuestFunction *close_, *pressed_, *sound_, *base_, *play_, *track_, *change_, *input_, *show_, *hide_, *text_,
      *find_area_, *dismiss_, *decline_, *accept_, *suppress_, *behaviour_, *record_, *reset_;
};

TEST_F(AreaMenuStepTest, LostPadClosesAndTellsTheCaller) {
  set(0x61000010, 1, 2);
  pad_ = 0;
  step();
  // The full log shows what is absent as well: no button was polled, no layout state was checked
  // and no text was looked up.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pad", "Close", "Dismiss", "Decline", "GroupStep"}));
  EXPECT_EQ(close_->call(0).args[0], 0u);
  EXPECT_EQ(dismiss_->call(0).args[0], 0u);
  EXPECT_EQ(decline_->call(0).ecx, kCaller);
  EXPECT_EQ(ld32(kMenu + 384), 0x18Du);  // display bit cleared whatever the answer
}

TEST_F(AreaMenuStepTest, CloseByButtonInModeTwo) {
  // The third case presses both buttons. The argument is then 1, as for the menu button alone, and
  // the answer 0 clears the display bit: 0x19D becomes 0x18D.
  struct Case {
    uint32_t press, dismiss_arg, dismiss_result, flags;
  } cases[] = {{0x80000, 1, 1, 0x19D}, {0x8000, 0, 0, 0x18D}, {0x80000 | 0x8000, 1, 0, 0x18D}};
  st32(guest_data::ActiveCharacter, kCharacter);
  present_[0x6100003E] = true;
  for (const Case& k : cases) {
    set(0x61000024, 1, 2);
    // Written again for each case, since an earlier one may already have cleared the display bit.
    st32(kMenu + 384, 0x19D);
    press_ = k.press;
    dismiss_result_ = k.dismiss_result;
    dismiss_->clear();
    base_->clear();
    text_->clear();
    step();
    ASSERT_EQ(dismiss_->count(), 1u);
    EXPECT_EQ(dismiss_->call(0).args[0], k.dismiss_arg);
    EXPECT_EQ(ld32(kMenu + 384), k.flags);
    // The caller is not told, and the text update still runs.
    EXPECT_EQ(decline_->count(), 0u);
    ASSERT_EQ(text_->count(), 1u);
    EXPECT_EQ(text_->call(0).ecx, element(0x6100003E));
    EXPECT_EQ(text_->call(0).args[0], 0x2800021Fu);
  }
  // suppress_ is not cleared in the loop, so its count covers the three cases together. On layout
  // 0x61000024 the back button closes here because the mode is 2.
  EXPECT_EQ(suppress_->count(), 3u);
  EXPECT_EQ(suppress_->call(0).ecx, kCharacter);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
}

TEST_F(AreaMenuStepTest, BackClosesOnlyOnTheMainLayout) {
  set(0x61000024, 1, 0);
  press_ = 0x8000;
  step();
  EXPECT_EQ(close_->count(), 0u);
  EXPECT_EQ(masks()[0], 0x80000u);
  EXPECT_EQ(masks()[1], 0x400000u);  // the list layout's area step, no back test before it
  set(0x61000010, 1, 0);
  base_->clear();
  step();
  // The first frame left the count at 0, so this 1 belongs to the second frame, where the same
  // button closes the menu.
  EXPECT_EQ(close_->count(), 1u);
  EXPECT_EQ(decline_->count(), 1u);
  EXPECT_EQ(decline_->call(0).ecx, kCaller);
}

TEST_F(AreaMenuStepTest, LeavingSwitchesLayoutAndStartsTheNextTrackInTheSameFrame) {
  // The first case is the one pair of layouts that selects two tracks and resets the filter. The
  // other two share one end of that pair each, which shows that both ends are tested.
  struct Case {
    uint32_t from, to;
    std::vector<uint32_t> tracks;
    uint32_t filter;
  } cases[] = {{0x61000043, 0x61000023, {0x61000028, 0x6100002C}, 0xFFFFFFFF},
               {0x61000010, 0x61000023, {0x61000028}, 0x1234},
               {0x61000043, 0x61000010, {0x61000028}, 0x1234}};
  for (const Case& k : cases) {
    set(k.from, 2, 0);
    st32(kMenu + 408, k.to);
    st32(kMenu + 372, 0x1234);
    // The first answer lets the leave branch switch the layout, the second keeps the new track
    // unfinished so that the live branch starts it.
    done_ = {1, 0};
    busy_ = 0;
    track_->clear();
    play_->clear();
    base_->clear();
    step();
    // change_ is not cleared between cases, so the last recorded call is the one to look at.
    ASSERT_EQ(change_->calls().back().args[0], k.to);
    std::vector<uint32_t> tracks;
    for (const FakeCall& t : track_->calls()) tracks.push_back(t.args[0]);
    EXPECT_EQ(tracks, k.tracks);
    EXPECT_EQ(ld32(kMenu + 372), k.filter);
    EXPECT_EQ(ld32(kMenu + 408), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kMenu + 416), 0u);
    // The live branch ran: not finished, not busy, so the new track plays.
    ASSERT_EQ(play_->count(), 1u);
    EXPECT_EQ(play_->call(0).args[0], 0u);
    EXPECT_EQ(play_->call(0).args[1], 1u);
  }
}

TEST_F(AreaMenuStepTest, LeavingWaitsForTheLeaveTrack) {
  set(0x61000043, 2, 0);
  st32(kMenu + 408, 0x61000023);
  // One unfinished answer holds the menu in state 2. The request is not consumed and layout input
  // is not taken while it waits.
  done_ = {0};
  step();
  EXPECT_EQ(change_->count(), 0u);
  EXPECT_EQ(input_->count(), 0u);
  EXPECT_EQ(ld32(kMenu + 416), 2u);
}

TEST_F(AreaMenuStepTest, LiveLayoutPlaysItsTrackAndHidesMarkersAtOnce) {
  set(0x61000010, 0, 0);
  // Not busy and not finished is the combination that starts a track. The tuples below end in 0
  // because the markers are set without animation there.
  busy_ = 0;
  next_pair_key_ = 0xFFFFFFFF;
  step();
  EXPECT_EQ(play_->count(), 1u);
  EXPECT_EQ(shown(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0x61000047, 0, 0}, {0x61000046, 0, 0}}));
  EXPECT_EQ(input_->count(), 1u);
  EXPECT_EQ(ld32(kMenu + 416), 0u);
  // Finished: settled, input taken, but the mode step waits for the next frame.
  done_ = {1};
  show_->clear();
  base_->clear();
  step();
  EXPECT_EQ(ld32(kMenu + 416), 1u);
  EXPECT_EQ(input_->count(), 2u);
  EXPECT_EQ(show_->count(), 0u);
  // Busy: nothing is started; modes other than 0 take no layout input.
  st32(kMenu + 416, 0);
  st32(kMenu + 420, 3);
  // With the queue empty and elements playing, the counts must stay where the earlier frames left
  // them: one play and two layout inputs.
  busy_ = 1;
  base_->clear();
  step();
  EXPECT_EQ(play_->count(), 1u);
  EXPECT_EQ(input_->count(), 2u);
}

TEST_F(AreaMenuStepTest, ListLayoutStepsToAnotherArea) {
  set(0x61000024, 1, 0);
  // This mask belongs to the previous-area button, which is polled second. The fake pair is the
  // same either way, so the keys prove the takeover and not the direction.
  press_ = 0x100000;
  match_ = 0;
  step();
  EXPECT_EQ(ld32(kMenu + 396), 0x1000060u);
  EXPECT_EQ(ld32(kMenu + 400), 0x500000Cu);
  EXPECT_EQ(reset_->count(), 1u);
  EXPECT_EQ(reset_->call(0).ecx, guest_data::RewardTable);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00010u);
  // Markers shown after their tracks.
  EXPECT_EQ(shown(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0x61000047, 1, 1}, {0x61000046, 1, 1}}));
  // A step onto a matching pair: no sound, the keys stay.
  set(0x61000024, 1, 0);
  // Sentinel keys: if the step wrote the fake pair despite the match, the 5 would be gone.
  put_words(kMenu + 396, {5, 6});
  match_ = 1;
  sound_->clear();
  base_->clear();
  step();
  EXPECT_EQ(ld32(kMenu + 396), 5u);
  EXPECT_EQ(sound_->count(), 0u);
}

TEST_F(AreaMenuStepTest, RequestedLayoutStartsItsLeaveTrack) {
  // The last three cases start nothing: 0x61000011 is in range but its byte leads to no track,
  // 0x61000044 is one past the last offset 0x33, and 0xFFFFFFFF means no request.
  struct Case {
    uint32_t requested, track;
  } cases[] = {{0x61000010, 0x6100002B}, {0x61000023, 0x6100002E}, {0x61000024, 0x61000044},
               {0x6100002F, 0x61000030}, {0x61000043, 0x61000029}, {0x61000011, 0},
               {0x61000044, 0},          {0xFFFFFFFF, 0}};
  for (const Case& k : cases) {
    set(0x61000023, 1, 0);
    st32(kMenu + 408, k.requested);
    track_->clear();
    play_->clear();
    base_->clear();
    step();
    if (k.track != 0) {
      ASSERT_EQ(track_->count(), 1u) << std::hex << k.requested;
      EXPECT_EQ(track_->call(0).args[0], k.track);
      EXPECT_EQ(play_->count(), 1u);
      EXPECT_EQ(ld32(kMenu + 416), 2u);
    } else {
      EXPECT_EQ(track_->count(), 0u) << std::hex << k.requested;
      EXPECT_EQ(ld32(kMenu + 416), 1u);
      // An unserved request is left in place rather than cleared.
      EXPECT_EQ(ld32(kMenu + 408), k.requested);
    }
  }
}

TEST_F(AreaMenuStepTest, ModeOneConfirmHandsTheChoiceOn) {
  // The first case lacks the area object, the second lacks a choice, and the third has both. Each
  // condition alone must refuse, with the refusal sound and the menu still open.
  struct Case {
    uint32_t area, choice;
    bool accepted;
  } cases[] = {{0, 4, false}, {kArea, 0xFFFFFFFF, false}, {kArea, 4, true}};
  for (const Case& k : cases) {
    set(0x61000010, 1, 1);
    st32(kMenu + 412, k.choice);
    area_ = k.area;
    press_ = 0x2000;
    sound_->clear();
    accept_->clear();
    close_->clear();
    base_->clear();
    step();
    ASSERT_EQ(sound_->count(), 1u);
    EXPECT_EQ(sound_->call(0).args[0], k.accepted ? 0x1AF00015u : 0x1AF00019u);
    EXPECT_EQ(close_->count(), k.accepted ? 1u : 0u);
    ASSERT_EQ(accept_->count(), k.accepted ? 1u : 0u);
    if (k.accepted) {
      EXPECT_EQ(accept_->call(0).ecx, kCaller);
      // 17 is the index stored at kArea + 200 in SetUp, and 4 the choice of this case.
      EXPECT_EQ(accept_->call(0).args[0], 17u);
      EXPECT_EQ(accept_->call(0).args[1], 4u);
    }
  }
  EXPECT_EQ(find_area_->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find_area_->call(0).args[0], 0x100005Fu);
  EXPECT_EQ(find_area_->call(0).args[1], 0x500000Bu);
}

TEST_F(AreaMenuStepTest, ModeThreeConfirmMakesTheAreaTheDestination) {
  set(0x61000010, 1, 3);
  press_ = 0x2000;
  // The character stands at the very area being confirmed, which the step must refuse before it
  // writes any progress.
  at_ = kArea;
  step();
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00019u);
  EXPECT_EQ(record_->count(), 0u);

  // Another address than kArea is enough, since the step compares the two object addresses.
  at_ = 0x531000;
  st32(guest_data::ActiveCharacter, kCharacter);
  sound_->clear();
  base_->clear();
  step();
  EXPECT_EQ(close_->count(), 1u);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 17u);
  ASSERT_EQ(record_->count(), 1u);
  EXPECT_EQ(record_->call(0).ecx, kArea);
  EXPECT_EQ(record_->call(0).args[0], 0x4A000000u);
  // Two sounds in order: the closing sound first, then the travel sound, which needs the active
  // character set above.
  ASSERT_EQ(sound_->count(), 2u);
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF00015u);
  EXPECT_EQ(sound_->call(1).args[0], 0x1AF0001Cu);
  ASSERT_EQ(behaviour_->count(), 1u);
  EXPECT_EQ(behaviour_->call(0).ecx, kCharacter);
  EXPECT_EQ(behaviour_->call(0).args[0], 42u);
  EXPECT_EQ(behaviour_->call(0).args[1], 0u);
  EXPECT_EQ(behaviour_->call(0).args[2], 0u);
  EXPECT_EQ(accept_->count(), 0u);
}

TEST_F(AreaMenuStepTest, MarkersFollowTheMode) {
  // Without this element the arrows would not be updated, whatever the count.
  present_[0x61000051] = true;
  set(0x61000024, 1, 1);
  count_ = 2;
  step();
  EXPECT_EQ(shown(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
                         {0x61000047, 1, 1}, {0x61000046, 1, 1}, {0x61000052, 1, 1}, {0x61000053, 1, 1}}));
  std::vector<std::string> log = call_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "NextMarked"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "PrevMarked"), log.end());

  set(0x61000024, 1, 3);
  // Mode 3 shows just the two area markers; the count is not consulted and the arrows do not
  // appear among the shown elements.
  count_ = 1;
  show_->clear();
  base_->clear();
  next_pair_key_ = 0xFFFFFFFF;
  step();
  EXPECT_EQ(shown(), (std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0x61000047, 0, 1}, {0x61000046, 0, 1}}));
  // The log still holds the first frame, but NextOpen is a lookup that mode 1 does not make, so
  // finding it proves the second frame's choice.
  log = call_log();
  EXPECT_NE(std::find(log.begin(), log.end(), "NextOpen"), log.end());
}

TEST_F(AreaMenuStepTest, TextsByMode) {
  for (uint32_t key : {0x61000025u, 0x6100003Au, 0x61000039u, 0x61000052u, 0x61000053u, 0x6100005Du, 0x6100005Eu})
    present_[key] = true;
  // Mode 3: the area's table text, the travel caption, the choice caption and arrows hidden.
  set(0x61000023, 1, 3);
  step();
  // The area name is set before the captions, so call 0 is the name and the captions follow.
  EXPECT_EQ(text_->call(0).ecx, element(0x61000025));
  EXPECT_EQ(text_->call(0).args[0], 0x28000601u);
  EXPECT_EQ(text_->call(1).ecx, element(0x6100003A));
  EXPECT_EQ(text_->call(1).args[0], 0x280004CEu);
  EXPECT_EQ(ld32(element(0x6100003A) + 348), 1u);
  EXPECT_EQ(hidden(), (std::vector<uint32_t>{element(0x61000039), element(0x61000052), element(0x61000053),
                                             element(0x6100005D), element(0x6100005E)}));
  // Mode 1: the place text, both captions, the extras hidden.
  set(0x61000023, 1, 1);
  text_->clear();
  hide_->clear();
  base_->clear();
  step();
  EXPECT_EQ(text_->call(0).args[0], 0x28000501u);
  EXPECT_EQ(text_->call(1).args[0], 0x280001B5u);
  EXPECT_EQ(text_->call(2).ecx, element(0x61000039));
  EXPECT_EQ(text_->call(2).args[0], 0x28000111u);
  EXPECT_EQ(hidden(), (std::vector<uint32_t>{element(0x6100005D), element(0x6100005E)}));
  // Mode 0: captions hidden, the caption's variant 6, the extras left.
  set(0x61000023, 1, 0);
  text_->clear();
  hide_->clear();
  base_->clear();
  // Zeroed first, so that the 6 found below must have been written by this frame.
  st16(element(0x6100003A) + 690, 0);
  step();
  EXPECT_EQ(text_->count(), 1u);
  EXPECT_EQ(hidden(), (std::vector<uint32_t>{element(0x61000039), element(0x61000052), element(0x61000053)}));
  EXPECT_EQ(ld16(element(0x6100003A) + 690), 6u);
  // No area object: no area text.
  area_ = 0;
  text_->clear();
  base_->clear();
  // Mode 0 sets no text besides the area name, so without an area object the count falls to 0.
  step();
  EXPECT_EQ(text_->count(), 0u);
}

}  // namespace area_menu_step_test
