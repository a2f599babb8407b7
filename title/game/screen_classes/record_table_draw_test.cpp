/*
 * Checks what RecordTableItem_Draw paints for the chosen table entry: a name for each row, two
 * times where a row has a record, and a glow on the chosen cell. The fixture lays out the item,
 * its entry, rows, records and a drawing target in guest memory, and puts fakes in place of the
 * guest functions the draw calls. The fakes give fixed answers and keep what they were passed. A
 * test adjusts the item's bytes or the records first, calls draw(), then compares the captured
 * names, texts, boxes and calls.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace record_table_draw_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTargetVtable = 0x520000;
constexpr uint32_t kRows = 0x530000;
constexpr uint32_t kRecords = 0x540000;  // time records, 12 bytes each
constexpr uint32_t kNames = 0x550000;
// These three are code addresses, not data: they go into the target's vtable and are registered as
// fakes, so the draw reaches them through virtual calls.
constexpr uint32_t kMeasure = 0x561000;
constexpr uint32_t kDrawText = 0x562000;
constexpr uint32_t kDrawName = 0x563000;

// One captured text call, copied out of guest memory during the call because the guest's string
// and rectangle buffers may be reused by the next one.
struct TextDraw {
  std::string text;
  int32_t x, y, w, h;
  uint32_t format;
};

class RecordTableDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // An entry is three words: text word, unlock bit and address of its rows. Only entry 2 is
    // filled, and item byte 816 below selects it.
    put_words(guest_data::RecordTableEntries + 12 * 2, {0x28000300u, 4u, kRows});
    // A row is a name ID and a record key. Both end in the row number, which lets the fakes tell
    // the rows apart.
    for (uint32_t r = 0; r < 4; ++r) put_words(kRows + 8 * r, {0x28000400u + r, 0x77000000u + r});
    st8(kItem + 816, 2);
    guest_write_string(guest_data::RecordTimeFormat, "%d:%02d");
    st32(guest_data::BaseRate, 60);
    stf32(guest_data::FloatOne, 1.0f);
    // Row 0: 3723 and 630 frames; row 2: 3590 and 0 frames; rows 1 and 3 have no record.
    put_words(kRecords, {0x77000000u});
    // The first float belongs to the left column and the second to the right. The right one is
    // drawn first, so 3723 shows up as drawn_[0] and 630 as drawn_[1].
    put_floats(kRecords + 4, {630.0f, 3723.0f});
    put_words(kRecords + 12, {0x77000002u});
    put_floats(kRecords + 16, {0.0f, 3590.0f});
    st32(kTarget, kTargetVtable);
    // Slots are 4 bytes wide, so slot 69 sits at byte 276 of the vtable.
    st32(kTargetVtable + 4 * 69, kMeasure);
    st32(kTargetVtable + 4 * 75, kDrawText);
    st32(kTargetVtable + 4 * 77, kDrawName);
    fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([](GuestContext& g, const FakeCall& k) {
      put_rect(k.args[0], 100, 200, 300, 30);
      g.g_eax = k.args[0];
    });
    fake(guest_addr::ScreenItem_Draw, "ItemDraw").pops(4).returns(0x5A);
    fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kNames + (k.args[0] & 0xFF) * 0x10;
    });
    fake(guest_addr::KeyedWordTable_Find, "FindTime").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // Rows 1 and 3 get 0, the answer for a key without a record.
      g.g_eax = k.args[0] == 0x77000000u ? kRecords : k.args[0] == 0x77000002u ? kRecords + 12 : 0;
    });
    names_ = &fake(kDrawName, "DrawName").pops(20).does([this](GuestContext&, const FakeCall& k) {
      name_y_.push_back(lds32(k.args[1] + 4));
    });
    fake(kMeasure, "Measure").pops(16).does([](GuestContext& g, const FakeCall& k) {
      put_pair(k.args[0], 40, 16);
      g.g_eax = k.args[0];
    });
    texts_ = &fake(kDrawText, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      drawn_.push_back({guest_string(k.args[0]), lds32(k.args[1]), lds32(k.args[1] + 4), lds32(k.args[1] + 8),
                        lds32(k.args[1] + 12), k.args[3]});
      EXPECT_EQ(k.arg_f32(2), 1.0f);
    });
    modulate_ = &fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does(
        [](GuestContext& g, const FakeCall& k) {
          st32(k.args[0], 0x12345678u);
          g.g_eax = k.args[0];
        });
    glow_ = &fake(guest_addr::PictureQuad_BuildGlow, "Glow").does([this](GuestContext&, const FakeCall& k) {
      glow_box_ = {lds32(k.args[1]), lds32(k.args[1] + 4), lds32(k.args[1] + 8), lds32(k.args[1] + 12)};
    });
    quad_ = &fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4);
  }
  static void put_rect(uint32_t at, int32_t x, int32_t y, int32_t w, int32_t h) {
    st32(at, static_cast<uint32_t>(x));
    st32(at + 4, static_cast<uint32_t>(y));
    st32(at + 8, static_cast<uint32_t>(w));
    st32(at + 12, static_cast<uint32_t>(h));
  }
  static void put_pair(uint32_t at, int32_t w, int32_t h) {
    st32(at, static_cast<uint32_t>(w));
    st32(at + 4, static_cast<uint32_t>(h));
  }
  void draw() {
    // The 4 is the size of the one stack argument, popped by the callee. 0x5A is the result of the
    // ScreenItem_Draw fake, which must be what the draw returns although other fakes put their own
    // values in EAX.
    EXPECT_EQ(call_this(RecordTableItem_Draw, kItem, kTarget), 4);
    EXPECT_EQ(c.g_eax, 0x5Au);
  }
  FakeGuestFunction *names_, *texts_, *modulate_, *glow_, *quad_;
  std::vector<int32_t> name_y_;
  std::vector<TextDraw> drawn_;
  std::vector<int32_t> glow_box_;
};

TEST_F(RecordTableDrawTest, NamesEveryRowAndTimesWhereRecorded) {
  draw();
  // Rows are 40 apart, starting at the rectangle's y of 200, and the two rows without a record are
  // named too.
  EXPECT_EQ(name_y_, (std::vector<int32_t>{200, 240, 280, 320}));
  ASSERT_EQ(names_->count(), 4u);
  EXPECT_EQ(names_->call(1).args[0], kNames + 0x10);
  EXPECT_EQ(names_->call(1).arg_f32(2), 1.0f);
  EXPECT_EQ(names_->call(1).args[3], 0u);
  // 3723 frames at 60: 1 minute, 2.05 s rounded up; 630: 10.5 s; 3590: the added 1/60 makes
  // 0.997 minutes a whole one, and -0.17 s rounds up to 0; 0 frames: 0:00.
  ASSERT_EQ(drawn_.size(), 4u);
  EXPECT_EQ(drawn_[0].text, "1:03");
  EXPECT_EQ(drawn_[1].text, "0:11");
  EXPECT_EQ(drawn_[2].text, "1:00");
  EXPECT_EQ(drawn_[3].text, "0:00");
  // Right-aligned 10 and 120 units from the right edge (300 wide at x 100), 40 x 16 measured.
  EXPECT_EQ(drawn_[0].x, 348);
  // The box is one unit larger each way than the measured text and ends just inside the margin:
  // 348 + 41 = 389, against 100 + 300 - 10 = 390.
  EXPECT_EQ(drawn_[0].w, 41);
  EXPECT_EQ(drawn_[0].h, 17);
  EXPECT_EQ(drawn_[0].y, 200);
  EXPECT_EQ(drawn_[1].x, 238);
  // Texts 2 and 3 belong to row 2, since row 1 has no times: 200 + 2 * 40 = 280.
  EXPECT_EQ(drawn_[3].y, 280);
  EXPECT_EQ(drawn_[0].format, 6u);
}

// The frame rate is read as unsigned: the signed load plus 2^32 under the precision control, so
// 0x80000081 is 2^31 + 256 at 0x007F. 128849035264 frames then make "1:00" there (the exact
// 2^31 + 129 gives "1:01") and "1:01" at 0x037F. Worked out with exact fractions, each x87 step
// rounded to 53 or 24 bits.
TEST_F(RecordTableDrawTest, FrameRateIsReadAsUnsigned) {
  st32(guest_data::BaseRate, 0x80000081u);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  // Given as raw bits to be exact: 0x51F00002 is the float 60 * 2^31 + 16384, or about one minute
  // at this rate.
  put_words(kRecords + 4, {0, 0x51F00002u});
  for (auto [cw, text] : {std::pair<uint16_t, const char*>{0x037F, "1:01"}, {0x007F, "1:00"}}) {
    c.g_fpu_cw = cw;
    drawn_.clear();
    draw();
    ASSERT_FALSE(drawn_.empty());
    EXPECT_EQ(drawn_[0].text, text) << std::hex << cw;
  }
}

TEST_F(RecordTableDrawTest, HighlightsTheChosenCell) {
  // The box is x, y, width, height: column 1 lies at x 348 and column 0 at 238, and row 2 gives y
  // 280.
  struct Case {
    uint8_t row, column;
    std::vector<int32_t> box;
  } cases[] = {{2, 1, {348, 280, 41, 17}}, {0, 0, {238, 200, 41, 17}}};
  for (const Case& k : cases) {
    st8(kItem + 818, k.row);
    st8(kItem + 819, k.column);
    glow_->clear();
    draw();
    ASSERT_EQ(glow_->count(), 1u);
    EXPECT_EQ(glow_box_, k.box);
    // This is the value the modulate fake wrote, which shows that the glow gets the modulated
    // colour and not the base colour 0x50808080.
    EXPECT_EQ(glow_->call(0).args[2], 0x12345678u);
    EXPECT_EQ(modulate_->calls().back().ecx, kItem + 296);
    EXPECT_EQ(modulate_->calls().back().args[1], 0x50808080u);
    // The quad filled by the glow builder must be the same one that is then drawn.
    EXPECT_EQ(quad_->calls().back().ecx, glow_->call(0).args[0]);
    EXPECT_EQ(quad_->calls().back().args[0], kTarget);
  }
}

TEST_F(RecordTableDrawTest, ChosenRowWithoutRecordHasNoHighlight) {
  // Row 1 has a name but no times, so there is no text box for a glow to surround.
  st8(kItem + 818, 1);
  st8(kItem + 819, 1);
  draw();
  EXPECT_EQ(glow_->count(), 0u);
}

TEST_F(RecordTableDrawTest, NoEntryDrawsTheItemOnly) {
  // 0xFF is -1 as a signed byte, meaning no entry. The item's own drawing still has to run.
  st8(kItem + 816, 0xFF);
  draw();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rect", "ItemDraw"}));
}

}  // namespace record_table_draw_test
