/*
 * Runs the progress meters and HudElement_Reset against guest memory the fixture lays out, with
 * fakes in place of guest functions the reset calls. The fixture writes the element, its record,
 * the display and three jump tables, and bind() then makes one element ID lead to a chosen switch
 * body. A case seeds the source fields, runs the reset and compares the element's fields, its
 * children's sizes or the recorded calls. Sources, flags and fakes have to be in place before the
 * call, because the reset reads them while it runs.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace hud_element_binding_test {

// The blocks lie 0x1000 bytes apart and the largest offset used in them is 908, so a write through
// one base does not reach the next. Progress uses the title's own record address instead, since
// the reset is not passed a pointer to it.
constexpr uint32_t kEl = 0x560000;
constexpr uint32_t kRecord = 0x561000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kGoals = 0x563000;
constexpr uint32_t kCounts = 0x564000;
constexpr uint32_t kChild = 0x565000;
constexpr uint32_t kSibling = 0x566000;
constexpr uint32_t kFocus = 0x567000;
constexpr uint32_t kProgress = guest_data::GameProgressRecord;

// Case bodies of the reset's switches as the tables name them: ascending addresses inside the
// routine, in the order of the kinds.
uint32_t bind_body(int k) { return guest_addr::HudElement_Reset + 0x100 + 0x20 * static_cast<uint32_t>(k); }
// The thirteen binding bodies end at +0x280, the six area bodies run from +0x300 to +0x3A0 and the
// five mode bodies from +0x400 to +0x480, so no address belongs to two switches.
uint32_t area_body(int k) { return guest_addr::HudElement_Reset + 0x300 + 0x20 * static_cast<uint32_t>(k); }
uint32_t mode_body(int k) { return guest_addr::HudElement_Reset + 0x400 + 0x20 * static_cast<uint32_t>(k); }

// The order matters: a kind's number is the rank of its body address, so kCurrency is 0 at +0x100
// and kNone is 12 at +0x280. A kind inserted in the middle shifts the bodies after it and changes
// the modulus 13 used by the tables.
enum Kind { kCurrency, kItemTotal, kByte86, kByte87, kFlag, kPlain, kCounter16, kArea, kBar, kZeroBar, kTimer,
            kGoalList, kNone };

class HudElementBindingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The reset reaches its inputs through three pointers: the display from a global, the record
    // from the element and the goal table from the display.
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(kEl + 768, kRecord);
    st32(kDisplay + 692, kGoals);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::Float_2F4CD0, {10.0f});
    // These two serve as the screen's extent when an element is parked off it: sliding right ends
    // at 1280 + 110 = 1390, sliding down at 960 + 50 = 1010.
    put_floats(guest_data::ScreenLayout_InverseScaleX, {1280.0f});
    put_floats(guest_data::ScreenLayout_InverseScaleY, {960.0f});
    // Jump-table entries hold the bodies in a shuffled order: entry i names kind (i * 5) % 13.
    for (uint32_t i = 0; i < 13; ++i) st32(guest_data::HudElement_Reset_JumpTable + 4 * i, bind_body((i * 5) % 13));
    // Area table: index i names kind perm[i]; index 5..7 the end of the routine.
    const int area_perm[8] = {0, 1, 2, 3, 4, 5, 5, 5};
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::HudElement_Reset_AreaJumpTable + 4 * i, area_body(area_perm[i]));
    // Mode table: modes 1, 2, 4, 8 name four bodies (in yet another order), the rest "nothing".
    const int mode_perm[8] = {2, 0, 4, 3, 4, 4, 4, 1};
    // Body 2 serves mode 1, body 0 mode 2, body 3 mode 4 and body 1 mode 8, so code that took a
    // body's rank for the mode's position would pick the wrong counter.
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::HudElement_Reset_ModeJumpTable + 4 * i, mode_body(mode_perm[i]));
    // By default an active object exists and the show animation returns 0, which lets the reset
    // move the element off screen. Cases change this through the saved pointers before they call.
    free_ = &fake(guest_addr::MemFree, "MemFree");
    focus_ = &fake(guest_addr::GetReturnSmallObject, "FindActive").returns(kFocus);
    play_ = &fake(guest_addr::ScreenItemA_SelectTrack, "PlayAnimation").pops(4).returns(0);
  }
  // The element ID whose case-index entry names the table entry that holds kind k.
  uint32_t id_for(int kind) {
    // 5 and 13 share no factor, so exactly one i matches a kind: kind 1 is found at i = 8, as 40 %
    // 13 = 1. The case index begins at ID 0x61000015, so 0x61000018 reads byte 3. Rewriting that
    // byte lets the same ID stand for another kind on the next call.
    for (uint32_t i = 0; i < 13; ++i) {
      if (static_cast<int>((i * 5) % 13) == kind) {
        st8(guest_data::HudElement_Reset_CaseIndex + 3, static_cast<uint8_t>(i));
        return 0x61000018;
      }
    }
    return 0;
  }
  // Touches just the record's ID and the case-index byte, so flags a case put at record +2 still
  // apply.
  void bind(int kind) {
    st32(kRecord + 28, id_for(kind));
    EXPECT_EQ(call_this(HudElement_Reset, kEl, 1u), 4);
  }
  FakeGuestFunction* free_ = nullptr;
  FakeGuestFunction* focus_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
};

// The first two meters divide: 3.0 / 4.0 is 0.75 and 1.0 / 8.0 is 0.125. The scaled one
// multiplies, 0.5 * 1.5 = 0.75. Results arrive on the x87 stack, so a pop follows each call.
TEST_F(HudElementBindingTest, MetersDivideAndCap) {
  put_floats(kProgress + 44, {0.5f, 3.0f, 4.0f, 1.0f, 8.0f});
  put_floats(guest_data::Float_335C30, {1.5f});
  EXPECT_EQ(call_this(GameProgress_MeterA, kProgress), 0);
  EXPECT_EQ(c.fpop(), 0.75);
  EXPECT_EQ(call_this(GameProgress_MeterB, kProgress), 0);
  EXPECT_EQ(c.fpop(), 0.125);
  EXPECT_EQ(call_this(GameProgress_MeterScaled, kProgress), 0);
  EXPECT_EQ(c.fpop(), 0.75);
  put_floats(kProgress + 44, {0.8f});  // 1.2 is capped
  call_this(GameProgress_MeterScaled, kProgress);
  EXPECT_EQ(c.fpop(), 1.0);
  // With both divisors at zero the meters must give 0.0, not infinity or NaN.
  put_floats(kProgress + 52, {0.0f});
  put_floats(kProgress + 60, {0.0f});
  call_this(GameProgress_MeterA, kProgress);
  EXPECT_EQ(c.fpop(), 0.0);
  call_this(GameProgress_MeterB, kProgress);
  EXPECT_EQ(c.fpop(), 0.0);
}

TEST_F(HudElementBindingTest, ResetWithoutBindClearsAndFrees) {
  // The pattern covers the ten words from +828 to +867, so a 0, 1 or -1 found there afterwards was
  // written by the reset.
  put_words(kEl + 828, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA,
                        0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
  st32(kEl + 892, kFocus);
  st32(kEl + 896, kCounts);
  st32(kEl + 900, 3);
  put_floats(kEl + 204, {12.0f, 34.0f});
  EXPECT_EQ(call_this(HudElement_Reset, kEl, 0x100u), 4);  // only the low byte counts
  EXPECT_EQ(ld32(kEl + 828), 0u);
  EXPECT_EQ(ld32(kEl + 832), 0u);
  EXPECT_EQ(ld32(kEl + 836), 0u);
  EXPECT_EQ(ld16(kEl + 840), 0u);
  EXPECT_EQ(ld16(kEl + 842), 0u);
  EXPECT_EQ(ld32(kEl + 844), 0u);
  EXPECT_EQ(ld32(kEl + 848), 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kEl + 852), 0xFFFFu);
  EXPECT_EQ(ld16(kEl + 854), 0u);
  EXPECT_EQ(ld16(kEl + 856), 0u);
  EXPECT_EQ(ld16(kEl + 858), 0xFFFFu);
  EXPECT_EQ(ld8(kEl + 865), 1u);
  EXPECT_EQ(ld8(kEl + 866), 0u);
  EXPECT_EQ(ld8(kEl + 867), 0u);
  EXPECT_EQ(ld8(kEl + 868), 0u);
  EXPECT_EQ(ld8(kEl + 869), 1u);
  // Pointer and count are cleared along with the freed list; a stale pointer would be freed again
  // by the next reset.
  EXPECT_EQ(ld32(kEl + 892), 0u);
  EXPECT_EQ(ld32(kEl + 896), 0u);
  EXPECT_EQ(ld32(kEl + 900), 0u);
  ASSERT_EQ(free_->count(), 1u);
  EXPECT_EQ(free_->call(0).args[0], kCounts);
  // MemFree alone in the log shows that looking up the active object and playing the show
  // animation belong to the binding path.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree"}));
  EXPECT_EQ(floats_at(kEl + 204, 2), (std::vector<float>{12.0f, 34.0f}));
}

// Horizontal slides travel w + m = 110, vertical ones h = 50. Flag 0x1 goes left and wins over
// 0x2, as the 0x3 case shows; 0x2 goes right, 0x4 down and no flag up.
TEST_F(HudElementBindingTest, HiddenPositionBySlideDirection) {
  struct Case {
    uint16_t flags;
    float slide, x, y;
  };
  // w = 100, h = 50, m = 10.
  for (const Case& k : {Case{0x1, 110.0f, -110.0f, 7.0f}, Case{0x3, 110.0f, -110.0f, 7.0f},
                        Case{0x2, 110.0f, 1390.0f, 7.0f}, Case{0x4, 50.0f, 5.0f, 1010.0f},
                        Case{0x0, 50.0f, 5.0f, -50.0f}}) {
    // The reset moves the element, so its position is put back before each pass.
    put_floats(kEl + 204, {5.0f, 7.0f, 0.0f, 100.0f, 50.0f});
    st16(kRecord + 2, k.flags);
    st32(kRecord + 28, 0x60000000);  // binds nothing
    call_this(HudElement_Reset, kEl, 1u);
    EXPECT_EQ(floats_at(kEl + 824, 1)[0], k.slide) << k.flags;
    EXPECT_EQ(floats_at(kEl + 204, 2), (std::vector<float>{k.x, k.y})) << k.flags;
    EXPECT_EQ(ld8(kEl + 868), 0u);
  }
  EXPECT_EQ(play_->call(0).args[0], 0x61000028u);
  EXPECT_EQ(play_->call(0).ecx, kEl);
}

TEST_F(HudElementBindingTest, ShowSequenceHeldBackAndCursorCopy) {
  // A show animation that returns 1 leaves the element where it stands and sets +868.
  play_->returns(1);
  st8(kDisplay + 587, 1);
  // The high halves, 5 and 9, are there to show that just the low halves, 3 and 0xFFF7, reach +854
  // and +856.
  st32(kDisplay + 592, 0x00050003);
  st32(kDisplay + 596, 0x0009FFF7);
  put_floats(kEl + 204, {5.0f, 7.0f, 0.0f, 100.0f, 50.0f});
  st32(kRecord + 28, 0x60000000);
  call_this(HudElement_Reset, kEl, 1u);
  EXPECT_EQ(ld8(kEl + 868), 1u);
  EXPECT_EQ(ld8(kEl + 867), 1u);
  EXPECT_EQ(ld32(kEl + 892), kFocus);
  EXPECT_EQ(ld16(kEl + 854), 3u);
  EXPECT_EQ(ld16(kEl + 856), 0xFFF7u);
  EXPECT_EQ(floats_at(kEl + 204, 2), (std::vector<float>{5.0f, 7.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindActive", "PlayAnimation"}));
}

TEST_F(HudElementBindingTest, NoActiveObjectBindsNothing) {
  focus_->returns(0);
  // With 777 in place as the currency, a bound value of 0 shows that the missing active object
  // stopped the binding.
  st32(kProgress + 8, 777);
  bind(kCurrency);
  EXPECT_EQ(ld32(kEl + 844), 0u);
  EXPECT_EQ(ld16(kEl + 854), 0u);
}

TEST_F(HudElementBindingTest, ScalarKinds) {
  auto& count = fake(guest_addr::GameProgress_CountItem, "CountItem").pops(4).returns(17);
  fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(86);
  fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(87);
  auto& hide = fake(guest_addr::ScreenItemA_HideTree, "HideTree").pops(8);
  st32(kProgress + 8, 777);
  // This byte is widened with its sign, so kCounter16 yields -2, seen as 0xFFFFFFFE. Bit 18 below
  // is what turns kFlag into 1.
  st8(kProgress + 16, 0xFE);
  st32(guest_data::ProgressDerivedBits, 1u << 18);
  struct Case {
    int kind;
    uint32_t value;
    uint8_t as_text;
  };
  // The text marker at +865 is 1 by default; the flag, plain and counter kinds clear it, while
  // kNone keeps the reset's defaults.
  for (const Case& k : {Case{kCurrency, 777, 1}, Case{kItemTotal, 17, 1}, Case{kByte86, 86, 1},
                        Case{kByte87, 87, 1}, Case{kFlag, 1, 0}, Case{kPlain, 0, 0},
                        Case{kCounter16, 0xFFFFFFFE, 0}, Case{kNone, 0, 1}}) {
    bind(k.kind);
    EXPECT_EQ(ld32(kEl + 844), k.value) << k.kind;
    EXPECT_EQ(ld8(kEl + 865), k.as_text) << k.kind;
  }
  EXPECT_EQ(count.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(count.call(0).ecx, kProgress);
  // Without the countdown bit the currency hides its countdown child.
  ASSERT_EQ(hide.count(), 1u);
  EXPECT_EQ(hide.call(0).args[0], 0x6100000Cu);
  EXPECT_EQ(hide.call(0).args[1] & 0xFF, 0u);
  // Bit 9 now replaces bit 18, and the unchanged hide count shows that this binding left the child
  // alone.
  st32(guest_data::ProgressDerivedBits, 1u << 9);
  bind(kCurrency);
  EXPECT_EQ(hide.count(), 1u);
}

TEST_F(HudElementBindingTest, IdsOutsideTheRangeAndForeignWordsBindNothing) {
  fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);  // the currency body hides the countdown
  st32(kProgress + 8, 777);
  // Accepted IDs run from 0x61000015 to 0x6100005C, 0x48 of them; this one and 0x6100005D lie one
  // step outside at either end.
  st32(kRecord + 28, 0x61000014);
  call_this(HudElement_Reset, kEl, 1u);
  st32(kRecord + 28, 0x6100005D);
  call_this(HudElement_Reset, kEl, 1u);
  EXPECT_EQ(ld32(kEl + 844), 0u);
  // The last ID in range reads its case index.
  st8(guest_data::HudElement_Reset_CaseIndex + 0x47, 0);  // entry 0 names the currency body
  st32(kRecord + 28, 0x6100005C);
  call_this(HudElement_Reset, kEl, 1u);
  EXPECT_EQ(ld32(kEl + 844), 777u);
  // A table word outside the routine is no kind of its own.
  st32(guest_data::HudElement_Reset_JumpTable, 0x123456);
  call_this(HudElement_Reset, kEl, 1u);
  EXPECT_EQ(ld32(kEl + 844), 0u);
}

TEST_F(HudElementBindingTest, AreaValueKinds) {
  put_words(kProgress, {4});
  st8(kProgress + 20, 11);
  st8(kProgress + 24, 0xF4);  // -12
  st8(kProgress + 28, 13);
  st8(kProgress + 32, 14);
  st16(kProgress + 36, 0xFFFE);
  st16(kProgress + 76, 0x8001);
  st16(kProgress + 78, 78);
  st16(kProgress + 80, 0xFFB0);  // -80
  st16(kProgress + 82, 82);
  st16(kProgress + 84, 84);
  struct Case {
    uint16_t cursor, flags;
    uint32_t value, second;
    uint16_t number;
  };
  // Flag 0x80 swaps the source: +78 gives way to +76 for cursor 2, and +80 with number 5 to +82
  // with number 12 for cursor 4. Widening differs too: 0x8001 is zero-extended, 0xFFFE and 0xFFB0
  // are sign-extended. Cursors 6 and 9 find no counter and leave -1.
  for (const Case& k : {Case{2, 0, 0, 78, 0xFFFF}, Case{2, 0x80, 0, 0x8001, 0xFFFF}, Case{3, 0, 0, 0xFFFFFFFE, 0xFFFF},
                        Case{4, 0, 0, 0xFFFFFFB0, 5}, Case{4, 0x80, 0, 82, 12}, Case{5, 0, 0, 84, 0xFFFF},
                        Case{6, 0, 0, 0xFFFFFFFF, 0xFFFF}, Case{9, 0, 0, 0xFFFFFFFF, 0xFFFF}}) {
    st32(kDisplay + 592, k.cursor);
    st16(kRecord + 2, k.flags);
    // Cleared first, so the 1 checked below comes from the reset.
    st8(kEl + 865, 0);
    bind(kArea);
    EXPECT_EQ(ld32(kEl + 844), k.value) << k.cursor;
    EXPECT_EQ(ld32(kEl + 848), k.second) << k.cursor << " " << k.flags;
    EXPECT_EQ(ld16(kEl + 852), k.number) << k.cursor;
    EXPECT_EQ(ld8(kEl + 865), 1u);
  }
}

TEST_F(HudElementBindingTest, SelectedCounterByMode) {
  st32(kDisplay + 592, 1);
  st8(kProgress + 20, 11);
  st8(kProgress + 24, 0xF4);
  st8(kProgress + 28, 13);
  st8(kProgress + 32, 14);
  struct Case {
    uint32_t mode, second;
  };
  // Mode 3 hits a table entry without a counter, while 0 and 16 fall outside the eight entries;
  // these three leave -1, yet the mode itself is still stored.
  for (const Case& k : {Case{1, 11}, Case{4, 0xFFFFFFF4}, Case{2, 13}, Case{8, 14}, Case{3, 0xFFFFFFFF},
                        Case{0, 0xFFFFFFFF}, Case{16, 0xFFFFFFFF}}) {
    st32(kProgress, k.mode);
    bind(kArea);
    EXPECT_EQ(ld32(kEl + 844), k.mode);
    EXPECT_EQ(ld32(kEl + 848), k.second) << k.mode;
    EXPECT_EQ(ld8(kEl + 864), static_cast<uint8_t>(k.mode));
    EXPECT_EQ(ld32(kEl + 860), 0x0E0DF40Bu);  // the four counts, low byte first
  }
}

TEST_F(HudElementBindingTest, BarKinds) {
  fake(guest_addr::GameProgress_MeterScaled, "MeterScaled").returns_st0(0.25);
  put_floats(kProgress + 72, {5.0f});
  st32(kEl + 796, kChild);
  st32(kChild + 804, kSibling);
  put_floats(kChild + 744, {200.0f});
  struct Case {
    uint16_t flags;
    float bar, child;
    uint32_t value;
  };
  // Flag 0x10 gives a full bar and outranks 0x200, as 0x210 shows. 0x200 takes the scaled meter,
  // and 0.25 of the child's 200 is 50. With neither flag, 5.0 gives 0.5 and a size of 100.
  for (const Case& k : {Case{0x10, 1.0f, 200.0f, 0}, Case{0x210, 1.0f, 200.0f, 0}, Case{0x200, 0.25f, 50.0f, 0},
                        Case{0, 0.5f, 100.0f, 0}}) {
    st16(kRecord + 2, k.flags);
    st32(kEl + 844, 9);
    bind(kBar);
    EXPECT_EQ(floats_at(kEl + 828, 1)[0], k.bar) << k.flags;
    EXPECT_EQ(floats_at(kChild + 220, 1)[0], k.child) << k.flags;
    EXPECT_EQ(floats_at(kSibling + 220, 1)[0], 0.01f);
  }
  // Below the threshold the bar stays 0.01 tall.
  put_floats(kProgress + 72, {0.0f});
  st16(kRecord + 2, 0);
  bind(kBar);
  EXPECT_EQ(floats_at(kChild + 220, 1)[0], 0.01f);
  put_floats(kEl + 828, {3.0f});
  bind(kZeroBar);
  EXPECT_EQ(floats_at(kEl + 828, 1)[0], 0.0f);
  // The timer is copied as it is, with no limit at 1.0.
  put_floats(kDisplay + 568, {321.5f});
  bind(kTimer);
  EXPECT_EQ(floats_at(kEl + 828, 1)[0], 321.5f);
  EXPECT_EQ(ld8(kEl + 865), 0u);
}

TEST_F(HudElementBindingTest, GoalListCopiesCountsAndSelectsTheMarkedGoal) {
  // The reset clears +896 and +900 first, so a list seeded beforehand would be lost; the fake
  // installs it during the binding instead.
  auto& refresh = fake(guest_addr::HudElement_RefreshList, "RefreshList").pops(4).does([](GuestContext&, const FakeCall&) {
    st32(kEl + 896, kCounts);
    st32(kEl + 900, 3);
  });
  auto& stop = fake(guest_addr::ScreenItemA_Stop, "Stop");
  // Entries are 12 bytes long. The halfword at +4 is widened with its sign into the word at +8, so
  // 0xFFFF becomes -1.
  st16(kCounts + 4, 5);
  st16(kCounts + 12 + 4, 0xFFFF);
  st16(kCounts + 24 + 4, 2);
  // Goals are 24 bytes long with flags at +16. Marking both goal 1 and goal 2 tells a search for
  // the last match from one that stops at the first.
  st32(kGoals + 24 + 16, 0x8);
  st32(kGoals + 48 + 16, 0x8);
  st32(kEl + 796, kChild);
  st32(kChild + 804, kSibling);
  bind(kGoalList);
  EXPECT_EQ(refresh.call(0).args[0], kFocus);
  EXPECT_EQ(ld32(kCounts + 8), 5u);
  EXPECT_EQ(ld32(kCounts + 12 + 8), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kCounts + 24 + 8), 2u);
  EXPECT_EQ(ld32(kEl + 904), 2u);  // the last marked goal
  EXPECT_EQ(ld32(kEl + 908), 0xFFFFFFFFu);
  ASSERT_EQ(stop.count(), 2u);
  EXPECT_EQ(stop.call(0).ecx, kChild);
  EXPECT_EQ(stop.call(1).ecx, kSibling);
}

}  // namespace hud_element_binding_test
