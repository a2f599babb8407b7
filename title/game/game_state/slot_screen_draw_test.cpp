/*
 * Runs the guest routines that draw the save-slot screen and one slot's summary on memory filled
 * by hand, and checks what they ask the engine to draw. The fixture swaps the text, box, sprite
 * and lookup calls for recording fakes and sets a 640 by 480 display with the layout percentages
 * from which the expected rectangles follow. The first test drives the whole screen through words
 * of the screen object, while the others hand a save record straight to the summary routine.
 * Memory and fakes have to be in place before the routine is called.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/front_end_save.h"
#include "title/game/game_state/save_screens.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace slot_screen_draw_test {

// Guest addresses chosen so that the objects stay clear of each other; one slot record in the save
// takes 45648 bytes, so the save lies well apart.
constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kDisplay = 0x520000;
constexpr uint32_t kSave = 0x600000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kAreaVt = 0x531000;

// The number given to pops is the bytes of stack arguments the fake removes, so it must match the
// callee: 20 for five words, 4 for one, and none for a cdecl function such as sprintf, whose
// caller cleans up.
class SlotScreenDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kDisplay);
    // Width and height are 16-bit halves; horizontal percentages are taken of 640 and vertical
    // ones of 480.
    st16(kDisplay + 10, 640);
    st16(kDisplay + 12, 480);
    put_floats(guest_data::FloatHundredth, {0.01f});
    struct K {
      uint32_t at;
      float v;
    } ks[] = {{guest_data::Float_2F1A44, 10}, {guest_data::Float_2F1A40, 5},  {guest_data::Float_2F1A3C, 80},
              {guest_data::FloatFive, 10},    {guest_data::Float_2F1A24, 20}, {guest_data::Float_2F1A34, 40},
              {guest_data::Float_2F1A1C, 60}, {guest_data::Float_2F1A28, 55}, {guest_data::Float_2F1A20, 35},
              {guest_data::Float_2F1A30, 85}, {guest_data::Float_2F1A2C, 10}};
    // One float goes to each address. The 55, for example, gives the left edge of box B: 55
    // percent of 640 is 352, which the truncated product turns into 351.
    for (const K& k : ks) put_floats(k.at, {k.v});
    st32(guest_data::FrontEndSaveInstance, kSave);
    put_words(guest_data::SlotCaptionIds, {0x28000801u, 0x28000802u, 0x28000803u});
    begin_ = &fake(guest_addr::TextRenderer_BeginPrint, "BeginPrint").pops(20);
    // The rectangle sits in the renderer object and is reused from text to text, so the handler
    // copies it at the moment of the call; read after the draw, it would show the last text's
    // values.
    text_ = &fake(guest_addr::TextRenderer_PrintTextById, "PrintText").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      printed_.push_back({k.args[0], ld32(g.g_ecx + 988), ld32(g.g_ecx + 992), ld32(g.g_ecx + 996), ld32(g.g_ecx + 1000)});
    });
    box_ = &fake(guest_addr::DrawHighlightBox, "HighlightBox").pops(20);
    // This fake does the real copy, because a rectangle handed on through it must arrive with its
    // values.
    fake(guest_addr::Rect_Copy, "Rect_Copy").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(g.g_ecx + 4 * i, ld32(k.args[0] + 4 * i));
    });
    quad_ = &fake(guest_addr::SpriteQuad_Draw, "SpriteQuadDraw").pops(4);
    // An arbitrary marker address; the first test finds it again at offset 36 of the highlight's
    // draw record, which shows that the lookup's result reached the sprite.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5F0000);
    children_ = &fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4);
  }
  // The text and count routines of the summary, answering nothing; the sprintf of the date and
  // play time is kept to read its arguments.
  FakeGuestFunction& fake_summary_text() {
    // These four take one stack argument besides the object, hence the shared 4 bytes.
    for (uint32_t f : {guest_addr::WideString_InitFromCStr, guest_addr::WideString_InitFromWide,
                       guest_addr::WideString_AssignCStr, guest_addr::WideString_Append}) {
      fake(f).pops(4);
    }
    // Kept by reference and returned so that a test can hang its own handler on the sprintf, as
    // the play-time test does.
    FakeGuestFunction& print = fake(guest_addr::Crt_sprintf);
    fake(guest_addr::WideString_Format);
    fake(guest_addr::WideString_Release);
    fake(guest_addr::GameProgress_ComputeTotal);
    fake(guest_addr::GameProgress_GetByte87);
    fake(guest_addr::GameProgress_GetByte86);
    fake(guest_addr::GameProgress_CountItem).pops(4);
    fake(guest_addr::DrawIconAndNumber).pops(20);
    return print;
  }
  // Set by SetUp, so they point at nothing usable before it has run.
  FakeGuestFunction *begin_, *text_, *box_, *quad_, *children_;
  std::vector<std::vector<uint32_t>> printed_;  // {id, x, y, w, h}
};

TEST_F(SlotScreenDrawTest, DrawLaysOutTheScreenAndItsRows) {
  // Counts over printed_, so the result covers the texts since the last clear.
  auto summaries = [this]() {
    uint32_t n = 0;
    for (const auto& p : printed_) n += p[0] == 0x2800072Eu ? 1u : 0u;  // an empty slot's summary
    return n;
  };
  st32(kScreen + 448, 0);
  st32(kScreen + 452, 0);
  // With 0 here no row is highlighted, and neither a summary nor a highlight sprite may appear.
  st32(kScreen + 424, 0);
  // The result matches the four bytes of the routine's single stack argument; the summary routine
  // takes two and gives 8.
  EXPECT_EQ(call_this(SaveSlotScreen_Draw, kScreen, kTarget), 4);
  EXPECT_EQ(begin_->call(0).args[1], 0x01000001u);
  // Each value is D x f x 0.01f truncated: 0.01f is a little below 0.01, so 64.0 becomes 63.
  // Caption at {63, 23, 511, 47}; box A {63, 95, 255, 287}; box B {351, 95, 223, 287}.
  ASSERT_GE(printed_.size(), 6u);
  EXPECT_EQ(printed_[0], (std::vector<uint32_t>{0x2800072Cu, 63, 23, 511, 47}));
  EXPECT_EQ(std::vector<uint32_t>(box_->call(0).args, box_->call(0).args + 5),
            (std::vector<uint32_t>{63, 95, 255, 287, kTarget}));
  EXPECT_EQ(std::vector<uint32_t>(box_->call(1).args, box_->call(1).args + 4), (std::vector<uint32_t>{351, 95, 223, 287}));
  EXPECT_EQ(printed_[1], (std::vector<uint32_t>{0x2800081Fu, 63, 407, 511, 47}));
  // The list area {63, 125, 255, 227}: caption row, then three rows inset by 15 and 5.
  EXPECT_EQ(printed_[2], (std::vector<uint32_t>{0x28000729u, 63, 125, 255, 56}));
  // The row steps are quarters of the list height: 227 x 1/4, 2/4 and 3/4 truncate to 56, 113 and
  // 170. Row 1 therefore starts at 125 + 56 + 5 = 186 and row 3 at 125 + 170 + 5 = 300, with width
  // 255 - 2 x 15 = 225 and height 56 - 2 x 5 = 46.
  EXPECT_EQ(printed_[3], (std::vector<uint32_t>{0x28000801u, 78, 186, 225, 46}));
  EXPECT_EQ(printed_[5], (std::vector<uint32_t>{0x28000803u, 78, 300, 225, 46}));
  EXPECT_EQ(summaries(), 0u);
  EXPECT_EQ(quad_->count(), 0u);
  EXPECT_EQ(children_->call(0).ecx, kScreen);
  // Row 2 highlighted: the summary of slot record 1 and the highlight behind row 2.
  st32(kScreen + 424, 2);
  // This word also changes the two standing texts: 0x2800072B and 0x2800072D are expected instead
  // of 0x2800072C and 0x2800081F.
  st32(kScreen + 448, 1);
  printed_.clear();
  // Records begin 968 bytes into the save, so row 2 reads the record at index 1; its byte 4 tells
  // a used slot from an empty one.
  st8(kSave + 968 + 45648 + 4, 0);  // slot 2 is empty: its summary is the one text
  call_this(SaveSlotScreen_Draw, kScreen, kTarget);
  EXPECT_EQ(summaries(), 1u);
  EXPECT_EQ(printed_[0][0], 0x2800072Bu);
  EXPECT_EQ(printed_[1][0], 0x2800072Du);
  EXPECT_EQ(printed_[2][0], 0x2800072Eu);
  uint32_t rec = guest_data::SlotHighlightDrawRecord;
  EXPECT_EQ(quad_->call(0).ecx, rec);
  EXPECT_EQ(ld32(rec + 28), 0x06000073u);
  EXPECT_EQ(ld32(rec + 36), 0x5F0000u);
  // The sprite starts at the corner of row 2: x is 63 + 15 = 78 and y is 125 + 113 + 5 = 243.
  EXPECT_EQ(ld16(rec + 4), 78u);
  EXPECT_EQ(ld16(rec + 6), 243u);
  EXPECT_EQ(ld32(rec + 0), 0x80808080u);
  // 4 lies past the three rows, so summary and highlight must both stay away.
  st32(kScreen + 424, 4);
  printed_.clear();
  quad_->clear();
  call_this(SaveSlotScreen_Draw, kScreen, kTarget);
  EXPECT_EQ(summaries() + quad_->count(), 0u);
}

TEST_F(SlotScreenDrawTest, EmptySlotShowsOneText) {
  constexpr uint32_t kRecord = 0x540000;
  st8(kRecord + 4, 0);
  EXPECT_EQ(call_this(SaveSlotScreen_DrawSlotSummary, kScreen, kTarget, kRecord), 8);
  ASSERT_EQ(printed_.size(), 1u);
  // Box B {351, 95, 223, 287} drawn in by 4 on every side: 351 + 4, 95 + 4, 223 - 8 and 287 - 8.
  EXPECT_EQ(printed_[0], (std::vector<uint32_t>{0x2800072Eu, 355, 99, 215, 279}));
  EXPECT_EQ(ld32(kTarget + 132), 0x80808080u);
}

TEST_F(SlotScreenDrawTest, SummaryOfASavedGame) {
  constexpr uint32_t kRecord = 0x540000;
  st8(kRecord + 4, 1);
  st32(kRecord + 16, 3);
  // Word 16 of the record is an index into the area registry, so area 3 belongs at byte 12.
  st32(guest_data::SmallObjectRegistry + 4 * 3, kArea);
  st32(kArea, kAreaVt);
  st32(kArea + 220, 0x01000077u);
  // A picture entry is three words, the area's key first and the picture last. Filling index 4
  // makes the search pass the earlier entries before it meets the key stored at offset 220 of the
  // area.
  put_words(guest_data::AreaPictureTable + 12 * 4, {0x01000077u, 0, 0x06000099u});
  st16(kRecord + 0x2020, 2026);
  st8(kRecord + 0x2022, 12);
  st8(kRecord + 0x2023, 18);
  st8(kRecord + 0x2024, 5);
  st8(kRecord + 0x2025, 7);
  // 3725.5 seconds are 1 hour, 2 minutes and 5.5 seconds; the format call below must receive 1, 2
  // and 5.
  put_floats(kRecord + 0x2028, {3725.5f});
  put_floats(guest_data::Float_2F1A18, {1.0f / 3600.0f});
  put_floats(guest_data::Float_2F0A98, {1.0f / 60.0f});
  auto& assign = fake(guest_addr::ResourceHandle_Assign, "HandleAssign").pops(8);
  fake(guest_addr::ResourceHandle_Bind, "HandleBind").returns(1);
  fake(guest_addr::SpriteQuad_Init, "SpriteQuadInit");
  // The size is asked of a separate sizing image, not of the picture 0x06000099, and 100 by 60
  // gives the half sizes 50 and 30 used below.
  fake(guest_addr::ImageSize_Query, "ImageSize").pops(8).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 0x060000ADu);
    st16(g.g_ecx + 8, 100);
    st16(g.g_ecx + 10, 60);
  });
  fake(guest_addr::SmallObject_GetAreaTableValue, "AreaTableValue").returns(0x28000500u);
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x28000500u ? 0x5E0000u : 0x5E1000u;
  });
  auto& block = fake(guest_addr::TextRenderer_PrintBlock, "PrintBlock").pops(4);
  auto& print = fake(guest_addr::Crt_sprintf, "sprintf");
  // The ways of filling a wide string leave different pointers in its first word, so a later
  // argument tells which way its text came.
  fake(guest_addr::WideString_InitFromCStr, "WideNarrow").pops(4).does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x5D0000); });
  fake(guest_addr::WideString_InitFromWide, "WideAssign").pops(4).does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx, k.args[0]); });
  fake(guest_addr::WideString_AssignCStr, "WideConverted").pops(4).does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0x5D1000); });
  auto& format = fake(guest_addr::WideString_Format, "WideFormat");
  auto& append = fake(guest_addr::WideString_Append, "WideAppend").pops(4);
  auto& release = fake(guest_addr::WideString_Release, "WideRelease");
  // The four progress results differ from one another, so a swapped pair would show in the checks.
  fake(guest_addr::GameProgress_ComputeTotal, "Total").returns(87);
  fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(12);
  fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(34);
  auto& count = fake(guest_addr::GameProgress_CountItem, "CountItem").pops(4).returns(56);
  auto& icons = fake(guest_addr::DrawIconAndNumber, "IconAndNumber").pops(20);
  EXPECT_EQ(call_this(SaveSlotScreen_DrawSlotSummary, kScreen, kTarget, kRecord), 8);
  // The picture, centred at the middle of the left part of the box, at the sizing image's size.
  EXPECT_EQ(assign.call(0).ecx, kScreen + 456);
  EXPECT_EQ(assign.call(0).args[1], 0x06000099u);
  uint32_t rec = guest_data::AreaPictureDrawRecord;
  EXPECT_EQ(ld32(rec + 28), 0x06000099u);
  // Half of 107 truncates to 53 and half of 111 to 55, which puts the corner at 358, 235.
  EXPECT_EQ(lds16(rec + 4), 355 + 53 - 50);   // P = {355, 210, 107, 111}: cx 408
  EXPECT_EQ(lds16(rec + 6), 210 + 55 - 30);   // cy 265
  EXPECT_EQ(quad_->call(0).ecx, rec);
  // The name, the date and time lines, the completion line.
  EXPECT_EQ(resolve.call(0).args[0], 0x28000500u);
  ASSERT_EQ(block.count(), 4u);
  EXPECT_EQ(block.call(0).args[0], 0x5E0000u);
  EXPECT_EQ(block.call(1).args[0], 0x5E1000u);
  std::vector<uint32_t> args(print.call(0).args, print.call(0).args + 8);
  // Byte 0x2023 goes before byte 0x2022, then the year and the two clock bytes; the eighth
  // argument is already the play time's hours.
  EXPECT_EQ(args, (std::vector<uint32_t>{guest_data::SummaryTextBuffer, guest_data::TextSummaryFormat, 18, 12, 2026, 5, 7, 1}));
  ASSERT_EQ(format.count(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(format.call(1).args + 2, format.call(1).args + 5), (std::vector<uint32_t>{1, 2, 5}));
  EXPECT_EQ(format.call(0).args[1], 0x5D0000u);
  EXPECT_EQ(format.call(2).args[2], 87u);
  EXPECT_EQ(append.count(), 3u);
  // The counts, in order.
  ASSERT_EQ(icons.count(), 3u);
  // The count runs on the progress data inside the record being shown, at 0x2030.
  EXPECT_EQ(count.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(count.call(0).ecx, kRecord + 0x2030);
  struct Icon {
    uint32_t image, value, max;
  } want[] = {{0x06000024u, 12, 40}, {0x06000025u, 34, 100}, {0x06000023u, 56, 80}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(icons.call(i).args[2], want[i].image);
    EXPECT_EQ(icons.call(i).args[3], want[i].value);
    EXPECT_EQ(icons.call(i).args[4], want[i].max);
  }
  // Five texts released, the total line first.
  ASSERT_EQ(release.count(), 5u);
  EXPECT_EQ(release.call(4).ecx, release.call(0).ecx - 16);
  // The log must end in a release, since a draw after it would use a string already given up.
  EXPECT_EQ(call_log().back(), "WideRelease");
}

TEST_F(SlotScreenDrawTest, SummaryWithoutPictureUsesTheAreaName) {
  constexpr uint32_t kRecord = 0x540000;
  st8(kRecord + 4, 1);
  st32(kRecord + 16, 0);
  st32(guest_data::SmallObjectRegistry, kArea);
  st32(kArea, kAreaVt);
  st32(kArea + 220, 0x01000055u);  // in no picture entry
  // The name comes from virtual slot 32, at byte 128 of the table; the address planted there is
  // registered as a fake, so the guest's virtual call lands in it.
  st32(kAreaVt + 4 * 32, 0x5C0000);
  fake(0x5C0000, "name").returns(0x5C1000);
  // With -1 there is no text id to resolve, and the area's own name goes to PrintBlockAlt instead.
  fake(guest_addr::SmallObject_GetAreaTableValue, "AreaTableValue").returns(0xFFFFFFFFu);
  auto& alt = fake(guest_addr::TextRenderer_PrintBlockAlt, "PrintBlockAlt").pops(4);
  fake(guest_addr::TextRenderer_PrintBlock, "PrintBlock").pops(4);
  fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0);
  auto& assign = fake(guest_addr::ResourceHandle_Assign, "HandleAssign").pops(8);
  fake_summary_text();
  call_this(SaveSlotScreen_DrawSlotSummary, kScreen, kTarget, kRecord);
  EXPECT_EQ(assign.count(), 0u);
  EXPECT_EQ(quad_->count(), 0u);
  EXPECT_EQ(alt.call(0).args[0], 0x5C1000u);
}

// The play time's product with the hour factor and the minutes' with the minute factor are
// truncated from the x87 stack, the rest kept for both: 3599.999755859375 seconds (the float just
// below an hour) give 0 h 59 min 59 s at 53 bits, but 59.9999959... x (1/60) rounds to 60 at 24
// bits: 0 h 60 min 0 s, the title's own reading at its precision (worked out with exact
// fractions).
TEST_F(SlotScreenDrawTest, PlayTimeTruncatesTheUnroundedProducts) {
  constexpr uint32_t kRecord = 0x540000;
  st8(kRecord + 4, 1);
  st32(kRecord + 16, 0);
  st32(guest_data::SmallObjectRegistry, kArea);
  st32(kArea, kAreaVt);
  st32(kArea + 220, 0x01000055u);
  st32(kAreaVt + 4 * 32, 0x5C0000);
  fake(0x5C0000, "name").returns(0x5C1000);
  fake(guest_addr::SmallObject_GetAreaTableValue, "AreaTableValue").returns(0xFFFFFFFFu);
  fake(guest_addr::TextRenderer_PrintBlockAlt, "PrintBlockAlt").pops(4);
  fake(guest_addr::TextRenderer_PrintBlock, "PrintBlock").pops(4);
  fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(0);
  std::vector<uint32_t> time;
  // The return address lies at esp, so argument n is at esp + 4 + 4n; arguments 7, 8 and 9 are the
  // hours, minutes and seconds.
  fake_summary_text().does([&](GuestContext&, const FakeCall& k) {
    time = {ld32(k.esp + 4 + 4 * 7), ld32(k.esp + 4 + 4 * 8), ld32(k.esp + 4 + 4 * 9)};
  });
  put_floats(kRecord + 0x2028, {3599.999755859375f});
  put_floats(guest_data::Float_2F1A18, {1.0f / 3600.0f});
  put_floats(guest_data::Float_2F0A98, {1.0f / 60.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> time;  // hours, minutes, seconds
  } cases[] = {{0x037F, {0, 59, 59}}, {0x007F, {0, 60, 0}}};
  for (const Case& k : cases) {
    // The two control words differ only in bits 8 and 9, the x87 precision field; 0 there rounds
    // results to 24 bits.
    c.g_fpu_cw = k.cw;
    call_this(SaveSlotScreen_DrawSlotSummary, kScreen, kTarget, kRecord);
    EXPECT_EQ(time, k.time) << k.cw;
  }
}

}  // namespace slot_screen_draw_test
