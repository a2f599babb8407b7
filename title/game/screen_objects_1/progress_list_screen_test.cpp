/*
 * Runs the guest progress list routines on hand-laid memory at fixed addresses and checks object
 * fields, return values and the calls made. The fixture replaces package, flag, sound and arrow
 * routines with fakes that answer from its members, so a test sets members and memory first, calls
 * a routine, then reads offsets and logs. Open turns the package's page and row tables into
 * twelve-byte page entries at object offset 860. FindPage, IsRowListed and Update work from those
 * entries, and tests that skip Open write them with put_page. The offsets are literal numbers, so
 * a layout change must be carried through here by hand.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace progress_list_screen_test {

constexpr uint32_t kObj = 0x560000;
constexpr uint32_t kOwner = 0x561000;
constexpr uint32_t kRows = 0x562000;
constexpr uint32_t kPages = 0x563000;
constexpr uint32_t kPad = 0x564000;
constexpr uint32_t kMenu = 0x565000;
constexpr uint32_t kMoveSound = 0x1AF00010;

// One recorded arrow call: element id, visibility and whether the change is animated. In these
// tests Open passes 0 for the last and Update passes 1.
struct Shown {
  uint32_t id;
  uint32_t shown;
  uint32_t animated;
  bool operator==(const Shown& o) const { return id == o.id && shown == o.shown && animated == o.animated; }
};

class ProgressListScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The lambdas read the members when called, not when installed, so a test can still change
    // bound_, the counts or flags_ after SetUp.
    bind_ = &fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = bound_ ? 1 : 0; });
    // Index 0 stands for the row table and any other index for the page table; the fake returns
    // the table's start, and the routines step through the records themselves.
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? kRows : kPages;
    });
    fake(guest_addr::PackageEntryRef_GetItemWord, "GetItemWord").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0 ? row_count_ : page_count_; });
    // A flag absent from the map returns 0 and leaves the output word unwritten, while a present
    // one returns 1 even if its value is 0. That separates an invalid flag from a merely locked
    // one.
    fake(guest_addr::TestProgressFlag, "TestFlag").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      auto it = flags_.find(k.args[0]);
      if (it == flags_.end()) {
        g.g_eax = 0;
        return;
      }
      st32(k.args[1], it->second);
      g.g_eax = 1;
    });
    fake(guest_addr::ObjectTableCursor_GetWord40, "CursorWord").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = cursor_word_;
    });
    show_ = &fake(guest_addr::ScreenItemB_ShowElement, "Show").pops(12);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    fake(guest_addr::ClearField112, "Clear112").returns(1);
    // An arbitrary marker that update() looks for in EAX, showing that the result of the animate
    // call is what Update returns.
    fake(guest_addr::ScreenItem_Animate, "Animate").returns(0x5A5A);
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    st32(guest_data::AreaMenuScreenObject, kMenu);
    st32(kMenu + 420, 0);
    // No page built in these tests has kind 99, so no page counts as the player's place until a
    // test sets another kind.
    st32(guest_data::LastSpawnedCharacterKind, 99);
    st32(kObj + 788, kOwner);
  }

  // Writes slot 1 of both arrays, matching the active pad index from SetUp. Held buttons drive the
  // row selection, and newly pressed ones drive page changes.
  void set_pad(uint32_t held, uint32_t pressed) {
    st32(kPad + 4 + 4 * 1, held);
    st32(kPad + 68 + 4 * 1, pressed);
  }
  // Fills the entry from offset 4 on; the title word at offset 0 is left alone, as only Open's
  // test checks it.
  void put_page(int p, int16_t rows, uint16_t mask, int16_t kind, int16_t sub) {
    uint32_t e = kObj + 860 + 12 * p;
    st16(e + 4, static_cast<uint16_t>(rows));
    st16(e + 6, mask);
    st16(e + 8, static_cast<uint16_t>(kind));
    st16(e + 10, static_cast<uint16_t>(sub));
  }
  // Converts every arrow call logged so far, so it must be read before another update adds four
  // more. The order is row up, row down, previous page, next page. Only the low byte of each flag
  // argument is compared.
  std::vector<Shown> shown() const {
    std::vector<Shown> v;
    for (const FakeCall& k : show_->calls()) {
      EXPECT_EQ(k.ecx, kOwner);
      v.push_back({k.args[0], k.args[1] & 0xFF, k.args[2] & 0xFF});
    }
    return v;
  }
  // Returns the stack bytes popped by the callee, which is 0 because Update takes no stack
  // arguments.
  int update() {
    int popped = call_this(ProgressListScreen_Update, kObj);
    EXPECT_EQ(c.g_eax, 0x5A5Au);
    return popped;
  }

  bool bound_ = true;
  uint32_t row_count_ = 0;
  uint32_t page_count_ = 0;
  uint32_t cursor_word_ = 0;
  std::map<uint32_t, uint32_t> flags_;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* show_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(ProgressListScreenTest, ConstructClearsFieldsAndSetsVtable) {
  fake(guest_addr::ScreenItemA_Construct, "BaseConstruct");
  // A non-zero fill tells fields the constructor clears apart from those it never writes.
  for (uint32_t a = 816; a < 860; a += 4) st32(kObj + a, 0xAAAAAAAAu);
  EXPECT_EQ(call_this(ProgressListScreen_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::ProgressListScreen_vtable);
  for (uint32_t a : {816u, 820u, 824u, 832u, 844u, 848u, 852u, 856u}) EXPECT_EQ(ld32(kObj + a), 0u) << a;
  EXPECT_EQ(ld32(kObj + 828), 0xAAAAAAAAu);  // left for the draw to count
  EXPECT_EQ(ld32(kObj + 836), 0xAAAAAAAAu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseConstruct"}));
}

TEST_F(ProgressListScreenTest, ClassRecord) {
  // Called with a null object, so the getter must not read through its this pointer.
  EXPECT_EQ(call_this(ProgressListScreen_GetClassRecord, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::ProgressListScreen_ClassRecord);
}

// Page masks 1 (outside the table: kind 1), 2, 8 and 16 through the title's two-level table.
class ProgressOpenTest : public ProgressListScreenTest {
 protected:
  void SetUp() override {
    ProgressListScreenTest::SetUp();
    // Six table words (the last case is also the routine's own default path), then the index bytes.
    uint32_t open = guest_addr::ProgressListScreen_Open;
    const uint32_t offsets[] = {0xCC, 0xD3, 0xDA, 0xE1, 0xE8, 0xEF};
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::ProgressListScreen_Open_JumpTable + 4 * i, open + offsets[i]);
    // The byte index is the mask minus 2: mask 8 uses byte 6 and mask 16 uses byte 14, and 63
    // bytes reach mask 64. Each byte picks one of the six jump targets, and the unused masks share
    // target 4.
    for (uint32_t b = 0; b < 63; ++b) st8(guest_data::ProgressListScreen_Open_CaseIndex + b, 4);
    st8(guest_data::ProgressListScreen_Open_CaseIndex + 0, 5);   // mask 2: kind 1, sub-place 3
    st8(guest_data::ProgressListScreen_Open_CaseIndex + 6, 0);   // mask 8: kind 6
    st8(guest_data::ProgressListScreen_Open_CaseIndex + 14, 3);  // mask 16: kind 4
    page_count_ = 4;
    const uint32_t masks[] = {1, 2, 8, 16};
    for (uint32_t j = 0; j < 4; ++j) {
      st32(kPages + 8 * j, 0x28000100 + j);
      st32(kPages + 8 * j + 4, 0xFFFFFF00u | masks[j]);  // only the mask byte counts
    }
    // Rows: flag, value, name, mask. Row 1 is locked, row 3 has an invalid flag.
    row_count_ = 5;
    const uint32_t row_masks[] = {0x03, 0x02, 0x0A, 0x10, 0x08};
    for (uint32_t i = 0; i < 5; ++i) {
      put_words(kRows + 16 * i, {0x44000010 + i, i, 0x28000200 + i, row_masks[i]});
    }
    // Row 1 has a valid flag with value 0 and row 3 has no entry at all; neither may be counted.
    // Row 2's value of 4 shows that any non-zero value unlocks a row.
    flags_ = {{0x44000010, 1}, {0x44000011, 0}, {0x44000012, 4}, {0x44000014, 1}};
  }
};

TEST_F(ProgressOpenTest, BuildsPageTableAndCountsRows) {
  // Stale sevens make sure the zeros checked below were written by Open, which may run again on a
  // used object.
  for (uint32_t a = 820; a < 860; a += 4) st32(kObj + a, 7);
  put_floats(kObj + 852, {3.0f, 2.0f});
  st32(guest_data::LastSpawnedCharacterKind, 6);
  EXPECT_EQ(call_this(ProgressListScreen_Open, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 816), 5u);
  EXPECT_EQ(ld32(kObj + 820), 3u);  // rows 0, 2 and 4
  for (uint32_t a : {824u, 832u, 836u, 840u}) EXPECT_EQ(ld32(kObj + a), 0u) << a;
  EXPECT_EQ(ld32(kObj + 844), 4u);
  EXPECT_EQ(ld32(kObj + 848), 2u);  // the kind-6 page
  EXPECT_EQ(floats_at(kObj + 852, 2), (std::vector<float>{3.0f, 2.0f}));  // scroll kept
  struct Want {
    uint32_t title;
    int16_t rows;
    uint16_t mask;
    int16_t kind, sub;
  };
  // Row 0 (mask 3) counts on page 0 only; row 2 (mask 0x0A) on page 1; row 4 on page 2.
  const Want want[] = {{0x28000100, 1, 1, 1, 0}, {0x28000101, 1, 2, 1, 3}, {0x28000102, 1, 8, 6, 0},
                       {0x28000103, 0, 16, 4, 0}};
  // A row is credited to the first page whose mask shares a bit with it, so the row counts of the
  // pages add up to the 3 unlocked rows.
  for (int p = 0; p < 4; ++p) {
    uint32_t e = kObj + 860 + 12 * p;
    EXPECT_EQ(ld32(e), want[p].title) << p;
    EXPECT_EQ(lds16(e + 4), want[p].rows) << p;
    EXPECT_EQ(ld16(e + 6), want[p].mask) << p;
    EXPECT_EQ(lds16(e + 8), want[p].kind) << p;
    EXPECT_EQ(lds16(e + 10), want[p].sub) << p;
  }
  // Selection 0 of 1 row; pages 0 and 1 lie before, none with rows after.
  EXPECT_EQ(shown(), (std::vector<Shown>{{0x6100004F, 0, 0}, {0x61000050, 0, 0}, {0x61000046, 1, 0},
                                         {0x61000047, 0, 0}}));
  EXPECT_EQ(call_log().back(), "Clear112");
}

TEST_F(ProgressOpenTest, LastMatchingPageWinsAndSubPlaceMustMatch) {
  st32(guest_data::LastSpawnedCharacterKind, 1);
  cursor_word_ = 5;  // page 1 wants sub-place 3: only page 0 (sub-place 0) matches
  call_this(ProgressListScreen_Open, kObj);
  EXPECT_EQ(ld32(kObj + 848), 0u);
  // Now pages 0 and 1 both match: a sub-place of 0 accepts any cursor word, and 3 equals the
  // cursor. The later page is chosen.
  cursor_word_ = 3;
  call_this(ProgressListScreen_Open, kObj);
  EXPECT_EQ(ld32(kObj + 848), 1u);
}

TEST_F(ProgressOpenTest, PageButtonsDisabledHideThePageArrows) {
  st32(guest_data::LastSpawnedCharacterKind, 6);
  // With the same kind and mode 0 the previous arrow, call 2, is visible, so the zero here comes
  // from the menu mode.
  st32(kMenu + 420, 2);
  call_this(ProgressListScreen_Open, kObj);
  EXPECT_EQ(show_->call(2).args[1] & 0xFF, 0u);
  EXPECT_EQ(show_->call(3).args[1] & 0xFF, 0u);
}

// When the bind fails, Open still returns 1 and leaves every word from 816 up to the page entries
// as it was.
TEST_F(ProgressOpenTest, MissingPackageOnlyClearsTaskWord) {
  bound_ = false;
  for (uint32_t a = 816; a < 860; a += 4) st32(kObj + a, 7);
  EXPECT_EQ(call_this(ProgressListScreen_Open, kObj), 0);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t a = 816; a < 860; a += 4) EXPECT_EQ(ld32(kObj + a), 7u) << a;
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bind", "Clear112"}));
  EXPECT_EQ(bind_->call(0).args[0], 0x01000050u);
  EXPECT_EQ(bind_->call(0).args[1], 0x14000027u);
}

TEST_F(ProgressOpenTest, MorePagesThanRoomStayInsideTheObject) {
  page_count_ = 14;
  for (uint32_t j = 0; j < 14; ++j) put_words(kPages + 8 * j, {0x28000100 + j, 1});
  // Ten entries of 12 bytes from 860 end at 980, so these guard words sit right after the last
  // slot. Pages 10 to 13 must be dropped, not written over them.
  st32(kObj + 980, 0x12345678);
  st32(kObj + 984, 0x12345678);
  call_this(ProgressListScreen_Open, kObj);
  EXPECT_EQ(ld32(kObj + 844), 10u);
  EXPECT_EQ(ld32(kObj + 980), 0x12345678u);
  EXPECT_EQ(ld32(kObj + 984), 0x12345678u);
  EXPECT_EQ(ld32(kObj + 860 + 12 * 9), 0x28000109u);
}

TEST_F(ProgressListScreenTest, IsRowListed) {
  row_count_ = 3;
  put_words(kRows, {0x44000001, 0, 0, 0x01, 0x44000002, 0, 0, 0x06, 0x44000003, 0, 0, 0x04});
  flags_ = {{0x44000001, 1}, {0x44000002, 1}, {0x44000003, 0}};
  put_page(0, 0, 0x01, 1, 0);
  put_page(1, 0, 0x04, 1, 0);
  struct Case {
    int32_t page, row;
    uint8_t want;
  };
  // Row 1 has mask 6, which misses page 0's mask 1 but shares bit 4 with page 1. Row 2 matches
  // page 1 but is locked, and rows -1 and 3 fall outside the 3 rows.
  const Case cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}, {1, 2, 0}, {1, -1, 0}, {1, 3, 0}};
  for (const Case& k : cases) {
    st32(kObj + 848, static_cast<uint32_t>(k.page));
    // Presetting EAX to all ones means a 0 answer has to be written to AL, not left over by
    // chance.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(ProgressListScreen_IsRowListed, kObj, 0x570000u, static_cast<uint32_t>(k.row)), 8);
    EXPECT_EQ(c.al(), k.want) << k.page << " " << k.row;
  }
  // Row 0 on page 0 was listed a moment ago; with a null item pointer the answer must become 0.
  fake(guest_addr::PackageEntryRef_GetItem, "NoItem").pops(4).returns(0);
  st32(kObj + 848, 0);
  EXPECT_EQ(call_this(ProgressListScreen_IsRowListed, kObj, 0x570000u, 0u), 8);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(ProgressListScreenTest, FindPageSkipsEmptyPagesButNotThePlayers) {
  st32(kObj + 844, 5);
  put_page(0, 2, 1, 1, 0);
  put_page(1, 0, 1, 3, 0);  // empty, but the player's place
  put_page(2, 0, 1, 4, 0);
  put_page(3, 0, 1, 3, 2);  // the player's kind, another sub-place
  put_page(4, 0, 1, 5, 0);
  st32(guest_data::LastSpawnedCharacterKind, 3);
  cursor_word_ = 7;
  struct Case {
    int32_t page, step, want;
  };
  // The search starts beside the current page, does not wrap and gives -1 at the end. From page 4
  // backwards, page 3 fails because sub-place 2 differs from cursor word 7, page 2 is empty, and
  // page 1 is accepted.
  const Case cases[] = {{2, -1, 1}, {0, 1, 1}, {1, 1, -1}, {4, -1, 1}, {1, -1, 0}, {0, -1, -1}};
  for (const Case& k : cases) {
    st32(kObj + 848, static_cast<uint32_t>(k.page));
    EXPECT_EQ(call_this(ProgressListScreen_FindPage, kObj, static_cast<uint32_t>(k.step)), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.want) << k.page << " " << k.step;
  }
  cursor_word_ = 2;
  st32(kObj + 848, 4);
  call_this(ProgressListScreen_FindPage, kObj, static_cast<uint32_t>(-1));
  EXPECT_EQ(c.g_eax, 3u);
}

TEST_F(ProgressListScreenTest, HeldDownRepeatsAndScrollsTheView) {
  st32(kObj + 820, 12);
  st32(kObj + 844, 1);
  st32(kObj + 828, 5);
  put_page(0, 12, 1, 1, 0);
  set_pad(0x20, 0);
  std::vector<int> moves;
  std::vector<int32_t> first;
  for (int frame = 1; frame <= 90; ++frame) {
    int32_t before = lds32(kObj + 824);
    EXPECT_EQ(update(), 0);
    if (lds32(kObj + 824) != before) {
      moves.push_back(frame);
      first.push_back(lds32(kObj + 832));
    }
  }
  ASSERT_EQ(moves.size(), 11u);
  // The gap between moves is the stored delay plus one frame: delays of 20, 10, 6, 5, 4 and 4 give
  // gaps of 21, 11, 7, 6, 5 and 5. This fits 20 divided by the repeat count, with a floor of 4.
  EXPECT_EQ(std::vector<int>(moves.begin(), moves.begin() + 7), (std::vector<int>{1, 22, 33, 40, 46, 51, 56}));
  EXPECT_EQ(ld32(kObj + 824), 11u);
  // The view follows once the selection is three below the first visible row, up to 12 - 5.
  EXPECT_EQ(first, (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7}));
  EXPECT_EQ(sound_->count(), 11u);
  EXPECT_EQ(sound_->call(0).args[0], kMoveSound);
  // On the last row a held press still counts a repeat.
  int32_t repeats = lds32(kObj + 840);
  // Clearing the delay lets the very next update handle a repeat, without waiting out the frames.
  st32(kObj + 836, 0);
  update();
  EXPECT_EQ(lds32(kObj + 840), repeats + 1);
  EXPECT_EQ(ld32(kObj + 836), 4u);
  // Released: the repeat state resets.
  set_pad(0, 0);
  update();
  EXPECT_EQ(ld32(kObj + 836), 0u);
  EXPECT_EQ(ld32(kObj + 840), 0u);
}

TEST_F(ProgressListScreenTest, HeldUpMovesBackAndPullsTheView) {
  st32(kObj + 820, 12);
  st32(kObj + 844, 1);
  st32(kObj + 828, 5);
  put_page(0, 12, 1, 1, 0);
  st32(kObj + 824, 5);
  st32(kObj + 832, 4);
  set_pad(0x01, 0);
  update();
  EXPECT_EQ(ld32(kObj + 824), 4u);
  EXPECT_EQ(ld32(kObj + 832), 3u);  // 4 - 4 = 0 < 5 / 2
  EXPECT_EQ(ld32(kObj + 836), 20u);
  st32(kObj + 836, 0);
  st32(kObj + 824, 0);
  st32(kObj + 832, 0);
  // Drops the sound of the first move, so the count below covers only the press at row 0, which
  // moves nothing but still advances the repeat state.
  sound_->clear();
  update();
  EXPECT_EQ(ld32(kObj + 824), 0u);
  EXPECT_EQ(sound_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 840), 2u);
  EXPECT_EQ(ld32(kObj + 836), 10u);
}

TEST_F(ProgressListScreenTest, PageButtonsChangePageAndResetTheView) {
  st32(kObj + 820, 4);
  st32(kObj + 844, 3);
  put_page(0, 2, 1, 1, 0);
  put_page(1, 0, 2, 1, 0);
  put_page(2, 2, 4, 1, 0);
  st32(kObj + 848, 0);
  st32(kObj + 824, 1);
  st32(kObj + 832, 1);
  put_floats(kObj + 852, {5.0f, 4.0f});
  // Bit 22 asks for the next page and bit 20 for the previous one. Page 1 is empty and not the
  // player's place, so the step goes from 0 to 2.
  set_pad(0, 1u << 22);
  update();
  EXPECT_EQ(ld32(kObj + 848), 2u);
  EXPECT_EQ(ld32(kObj + 824), 0u);
  EXPECT_EQ(ld32(kObj + 832), 0u);
  EXPECT_EQ(floats_at(kObj + 852, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(sound_->count(), 1u);
  // Arrows with transition: a previous page, no next one.
  EXPECT_EQ(shown(), (std::vector<Shown>{{0x6100004F, 0, 1}, {0x61000050, 1, 1}, {0x61000046, 1, 1},
                                         {0x61000047, 0, 1}}));
  // No further page: nothing changes, no sound.
  update();
  EXPECT_EQ(ld32(kObj + 848), 2u);
  EXPECT_EQ(sound_->count(), 1u);
  set_pad(0, 1u << 20);
  update();
  EXPECT_EQ(ld32(kObj + 848), 0u);
  // The area menu's mode 2 disables the buttons.
  st32(kMenu + 420, 2);
  set_pad(0, 1u << 22);
  update();
  EXPECT_EQ(ld32(kObj + 848), 0u);
}

TEST_F(ProgressListScreenTest, NothingUnlockedIgnoresPadButUpdatesArrows) {
  st32(kObj + 820, 0);
  st32(kObj + 844, 2);
  put_page(0, 0, 1, 1, 0);
  put_page(1, 3, 1, 1, 0);
  // Page 1 has rows and would be a valid target, so the unchanged page shows that an unlocked
  // count of 0 blocks the pad before any page search matters.
  set_pad(0x22, 1u << 22);
  update();
  EXPECT_EQ(ld32(kObj + 848), 0u);
  EXPECT_EQ(ld32(kObj + 824), 0u);
  EXPECT_EQ(sound_->count(), 0u);
  EXPECT_EQ(show_->count(), 4u);
  EXPECT_EQ(call_log().back(), "Animate");
}

// A failed bind skips both input and arrows, even with unlocked rows and a held button, yet the
// animate call still runs.
TEST_F(ProgressListScreenTest, MissingPackageOnlyAnimates) {
  bound_ = false;
  st32(kObj + 820, 3);
  set_pad(0x22, 0);
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bind", "Animate"}));
  EXPECT_EQ(ld32(kObj + 824), 0u);
}

}  // namespace progress_list_screen_test
