/*
 * Runs the list's drawing routine and the packed colour writer against guest memory laid out by
 * hand, with the routines they call replaced by fakes. The fixture writes the screen, its rows,
 * the drawing context and the context's virtual table at fixed addresses, and the fakes note
 * boxes, colours and clips as the calls arrive. The fakes read the fixture's fields at call time,
 * so a test changes those fields or guest words first and then calls draw(). Drawing stores a new
 * scroll and target in the screen object, so a test that draws twice has to put them back in
 * between.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace progress_list_draw_test {

constexpr uint32_t kObj = 0x560000;
// Used only as a pointer value: element lookup is faked, so nothing is stored at the owner.
constexpr uint32_t kOwner = 0x561000;
constexpr uint32_t kRows = 0x562000;
constexpr uint32_t kCtx = 0x566000;
constexpr uint32_t kCtxVt = 0x567000;
// This and the next two are code addresses for fakes, reached through the context's virtual table.
constexpr uint32_t kSetClip = 0x568000;
constexpr uint32_t kMeasure = 0x568100;
constexpr uint32_t kDrawText = 0x568200;
constexpr uint32_t kValueEl = 0x569000;
constexpr uint32_t kTitleEl = 0x56A000;
constexpr uint32_t kMenu = 0x56B000;
// Text pointers are plain tokens here; no characters are stored behind them, and the offset from
// this base tells which row a call was for.
constexpr uint32_t kTextBase = 0x570000;

// Holds one text call with a copy of its box, because the box is a guest stack local that is gone
// once the row is done.
struct Drawn {
  uint32_t text;
  int32_t x, y, w, h;
  bool operator==(const Drawn& o) const {
    return text == o.text && x == o.x && y == o.y && w == o.w && h == o.h;
  }
};

// By default the package binds, four rows exist of which three are listed, and both the selection
// and the first visible row are listed row 1, which is record 2.
class ProgressListDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = bound_ ? 1 : 0; });
    fake(guest_addr::PackageEntryRef_GetItem, "GetItem").pops(4).returns(kRows);
    fake(guest_addr::ProgressListScreen_IsRowListed, "Listed").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(g.g_ecx, kObj);
          // The set holds record numbers, as the routine is asked about every record and not about
          // listed positions.
          g.g_eax = listed_.count(k.args[1]) ? 1 : 0;
        });
    fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_words(k.args[0], {100, 50, 300, rect_height_});
      g.g_eax = k.args[0];
    });
    fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    // Text of name ID n: kTextBase + (n & 0xFF).
    fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kTextBase + (k.args[0] & 0xFF);
    });
    // Modulation marks the colour by adding 1.
    tint_ = &fake(guest_addr::TintRamp_ModulateColour, "Tint").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // Each colour must be modulated through the screen's own block at 296, also when it is meant
      // for another element.
      EXPECT_EQ(g.g_ecx, kObj + 296);
      // The added 1 lets the checks tell a modulated colour from a raw one: an expected 0x50808081
      // was passed in as 0x50808080.
      st32(k.args[0], k.args[1] + 1);
      g.g_eax = k.args[0];
    });
    quad_ = &fake(guest_addr::PictureQuad_BuildGlow, "Quad").does([this](GuestContext& g, const FakeCall& k) {
      // Copied during the call, as the rectangle lives in a guest local of the row being drawn.
      quad_rect_ = {ld32(k.args[1]), ld32(k.args[1] + 4), ld32(k.args[1] + 8), ld32(k.args[1] + 12)};
      g.g_eax = k.args[0];
    });
    sprite_ = &fake(guest_addr::SpriteQuad_Draw, "Sprite").pops(4);
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Other keys answer 0, so a lookup with a wrong key shows up as a skipped element.
          g.g_eax = k.args[0] == 0x61000013 ? value_el_ : k.args[0] == 0x61000042 ? title_el_ : 0;
        });
    word652_ = &fake(guest_addr::ScreenObject_SetWord652, "Word652").pops(4);
    // The marker 0x77 lets the tests see that EAX from the base drawing reaches the caller.
    fake(guest_addr::ScreenItem_Draw, "BaseDraw").pops(4).returns(0x77);
    put_vtable(kCtxVt, {});
    // Virtual table entries are four bytes each, so slot n lies at 4 * n.
    st32(kCtxVt + 4 * 40, kSetClip);
    st32(kCtxVt + 4 * 71, kMeasure);
    st32(kCtxVt + 4 * 77, kDrawText);
    put_object(kCtx, kCtxVt);
    // The upper halves of width and height are filled so that a 16-bit read and a whole-word copy
    // give different results.
    put_words(kCtx + 24, {0, 0, 0x12340280, 0x567801E0});
    clip_ = &fake(kSetClip, "SetClip").pops(16);
    fake(kMeasure, "Measure").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // At measuring time the box must still hold the provisional height.
      EXPECT_EQ(ld32(k.args[2] + 12), 500u);
      EXPECT_EQ(k.arg_f32(3), 1.0f);
      // The height goes in the second word of the result, whose address is returned in EAX.
      st32(k.args[0] + 4, heights_[k.args[1] - kTextBase]);
      g.g_eax = k.args[0];
    });
    fake(kDrawText, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      uint32_t b = k.args[1];
      drawn_.push_back({k.args[0], lds32(b), lds32(b + 4), lds32(b + 8), lds32(b + 12)});
      EXPECT_EQ(k.arg_f32(2), 1.0f);
      EXPECT_EQ(k.args[3], 4u);
      EXPECT_EQ(k.arg_f32(4), 0.0f);
    });
    st32(guest_data::AreaMenuScreenObject, kMenu);
    st32(guest_data::TextIconPackage, 0x5A0000);
    put_floats(guest_data::Float_2F61A0, {0.5f});
    put_floats(guest_data::Float_335970, {1.0f / 128.0f});
    st32(kObj + 788, kOwner);
    // Rows (flag, value, name, mask); names 0x28000100 + i.
    for (uint32_t i = 0; i < 4; ++i) put_words(kRows + 16 * i, {0x44000000 + i, 700 + i, 0x28000100 + i, 1});
    st32(kObj + 816, 4);
    // The target comes first and the scroll second, at 852 and 856.
    put_floats(kObj + 852, {10.0f, 2.0f});
    // First visible row at 832, selection at 824 and current page at 848.
    st32(kObj + 832, 1);
    st32(kObj + 824, 1);
    st32(kObj + 848, 1);
    put_words(kObj + 860 + 12, {0x28000999, 0x00200000});  // page 1: title, 0 rows, mask 0x20
  }

  // Returns the argument bytes the routine pops, which is 4 for its single argument.
  int draw() { return call_this(ProgressListScreen_Draw, kObj, kCtx); }

  bool bound_ = true;
  uint32_t rect_height_ = 200;
  uint32_t value_el_ = kValueEl;
  uint32_t title_el_ = kTitleEl;
  std::set<uint32_t> listed_ = {0, 2, 3};
  // Indexed by record. Row 0 is below the minimum height, and the 99 of row 1 would push later
  // rows down if that unlisted row were measured.
  uint32_t heights_[4] = {20, 99, 40, 32};
  std::vector<uint32_t> quad_rect_;
  std::vector<Drawn> drawn_;
  FakeGuestFunction* tint_ = nullptr;
  FakeGuestFunction* quad_ = nullptr;
  FakeGuestFunction* sprite_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* word652_ = nullptr;
  FakeGuestFunction* clip_ = nullptr;
};

TEST_F(ProgressListDrawTest, ColourBlockSetPacked) {
  // The four bytes all differ, so a swapped channel order would fail; the channels start 16 bytes
  // into the block.
  EXPECT_EQ(call_this(ColourBlock_SetPacked, 0x580000u, 0x80FF4001u), 4);
  EXPECT_EQ(floats_at(0x580000 + 16, 4), (std::vector<float>{1.0f / 128.0f, 0.5f, 255.0f / 128.0f, 1.0f}));
}

TEST_F(ProgressListDrawTest, DrawsListedRowsAndHighlightsTheSelection) {
  EXPECT_EQ(draw(), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  // Scroll eased half way: 2 + (10 - 2) * 0.5 = 6; rows start at 50 - 6 + 5 = 49.
  EXPECT_EQ(ldf32(kObj + 856), 6.0f);
  // Row 0 (short name: 32 high) is the one above the first visible row; row 1 is not listed.
  EXPECT_EQ(drawn_, (std::vector<Drawn>{{kTextBase, 105, 49, 290, 32},
                                        {kTextBase + 2, 105, 91, 290, 40},
                                        {kTextBase + 3, 105, 141, 290, 32}}));
  // The first visible row (at 91) becomes the scroll target: 6 + 91 - 55.
  EXPECT_EQ(ldf32(kObj + 852), 42.0f);
  // The scroll has 42 - 6 = 36 to go, so the two counted rows end at 105 and 147, both above the
  // bottom at 250.
  EXPECT_EQ(ld32(kObj + 828), 2u);  // the row above is not counted
  ASSERT_EQ(quad_->count(), 1u);
  EXPECT_EQ(quad_rect_, (std::vector<uint32_t>{105, 91, 290, 40}));
  EXPECT_EQ(quad_->call(0).args[2], 0x50808081u);
  // The quad drawn must be the very one that was built.
  EXPECT_EQ(sprite_->call(0).ecx, quad_->call(0).args[0]);
  EXPECT_EQ(sprite_->call(0).args[0], kCtx);
  // Clipped to the screen, then back to the full viewport (widths read as 16 bits).
  ASSERT_EQ(clip_->count(), 2u);
  const auto& a0 = clip_->call(0).args;
  EXPECT_EQ((std::vector<uint32_t>{a0[0], a0[1], a0[2], a0[3]}), (std::vector<uint32_t>{100, 50, 300, 200}));
  const auto& a1 = clip_->call(1).args;
  EXPECT_EQ((std::vector<uint32_t>{a1[0], a1[1], a1[2], a1[3]}), (std::vector<uint32_t>{0, 0, 0x280, 0x1E0}));
  EXPECT_EQ(ld32(kCtx + 96), 0x12340280u);
  EXPECT_EQ(ld32(kCtx + 132), 0x80326481u);
  EXPECT_EQ(ldf32(kCtx + 984), 1.0f);
  // The value element shows the selected row's value with its shadow.
  EXPECT_EQ(ld32(kValueEl + 348), 4u);
  EXPECT_EQ(word652_->call(0).ecx, kValueEl);
  // The value of record 2, not of record 1: the selection counts listed rows.
  EXPECT_EQ(word652_->call(0).args[0], 702u);
  // The modulated 0x80326481 split from its low byte: 0x81 is 129, 0x64 is 100, 0x32 is 50 and
  // 0x80 is 128, each over 128.
  EXPECT_EQ(floats_at(kValueEl + 296 + 16, 4),
            (std::vector<float>{129.0f / 128.0f, 100.0f / 128.0f, 50.0f / 128.0f, 1.0f}));
  EXPECT_EQ(ld8(kValueEl + 692), 1u);
  EXPECT_EQ(floats_at(kValueEl + 696, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  // The channels survive the three words written at the start of the same block.
  EXPECT_EQ(floats_at(kValueEl + 696 + 16, 4), (std::vector<float>{1.0f / 128.0f, 0.0f, 0.0f, 1.0f}));
  // The page title element: mask 0x20 gives style 7.
  EXPECT_EQ(ld32(kTitleEl + 348), 7u);
  EXPECT_EQ(word652_->call(1).ecx, kTitleEl);
  EXPECT_EQ(word652_->call(1).args[0], 0x28000999u);
  EXPECT_EQ(call_log().back(), "BaseDraw");
}

// The scroll eased from 2.1 towards 10.3 by 0.37: 2.1 + (10.3 - 2.1) x 0.37 with each step rounded
// once by the control word and the result stored as a float (worked out apart with exact
// fractions).
TEST_F(ProgressListDrawTest, ScrollEasingAtBothPrecisions) {
  put_floats(guest_data::Float_2F61A0, {0.37f});
  const struct {
    uint16_t cw;
    uint32_t scroll;
  } cases[] = {{0x037F, 0x40A449BA}, {0x007F, 0x40A449BB}};
  // 0x037F selects extended and 0x007F single precision on the x87; the expected results differ by
  // one unit in the last place.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The previous pass has overwritten both values, so each precision must start from the same
    // pair.
    put_floats(kObj + 852, {10.3f, 2.1f});
    drawn_.clear();
    draw();
    EXPECT_EQ(ld32(kObj + 856), k.scroll);
  }
}

TEST_F(ProgressListDrawTest, StopsAtTheBottomOfTheScreen) {
  rect_height_ = 60;  // bottom 110: the row at 141 is not reached
  draw();
  EXPECT_EQ(drawn_.size(), 2u);
  EXPECT_EQ(ld32(kObj + 828), 1u);  // ends at 91 + 40 + 10 - 36 = 105 < 110
  // The second row starts at 91 and is still drawn, but its end at 105 is now past the bottom.
  rect_height_ = 54;  // bottom 104: the row no longer ends inside
  drawn_.clear();
  // The first pass left scroll 6 and target 42, which would move the rows.
  put_floats(kObj + 852, {10.0f, 2.0f});
  draw();
  EXPECT_EQ(ld32(kObj + 828), 0u);
}

TEST_F(ProgressListDrawTest, SelectionAboveTheViewShowsNoValue) {
  st32(kObj + 832, 3);
  // The first visible row is 3, so drawing starts at listed row 2 and the selection at 0 is passed
  // over.
  st32(kObj + 824, 0);
  draw();
  // Listed rows j = 0, 1, 2: only j = 2 (row 3) is drawn, j = 0 is neither drawn nor highlighted.
  EXPECT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(quad_->count(), 0u);
  EXPECT_EQ(word652_->call(0).args[0], 0xFFFFFFFFu);
}

TEST_F(ProgressListDrawTest, MissingPackageRestoresClipAndUpdatesElements) {
  bound_ = false;
  st32(guest_data::AreaMenuScreenObject, kMenu);
  st32(kMenu + 420, 2);  // page buttons disabled: plain style
  EXPECT_EQ(draw(), 4);
  EXPECT_TRUE(drawn_.empty());
  // Only the closing return to the full viewport sets the clip.
  EXPECT_EQ(clip_->count(), 1u);
  // Without the package the easing step is not reached either.
  EXPECT_EQ(ldf32(kObj + 856), 2.0f);
  EXPECT_EQ(word652_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTitleEl + 348), 4u);
  EXPECT_EQ(c.g_eax, 0x77u);
}

TEST_F(ProgressListDrawTest, MissingElementsAreSkipped) {
  // Lookup still happens for both elements; a zero answer must keep the routine from writing
  // through it.
  value_el_ = 0;
  title_el_ = 0;
  listed_.clear();
  draw();
  EXPECT_EQ(word652_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 828), 0u);
  // With no listed rows nothing sets the target again after it is cleared.
  EXPECT_EQ(ldf32(kObj + 852), 0.0f);
  EXPECT_EQ(find_->count(), 2u);
}

}  // namespace progress_list_draw_test
