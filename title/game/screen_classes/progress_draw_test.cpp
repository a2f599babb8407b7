/*
 * Draws the progress panel item against fake callees and checks the text it formats and where that
 * text goes. The fixture builds the jump table and its byte index in guest memory, so that element
 * ids reach the cases as they do in the routine, and wires up the item, its record, group, child
 * and drawing target. Tests choose an element id and flags, adjust the objects and call draw().
 * Results are read from the item's buffer, from the child's fields, or from the list filled by the
 * faked text call.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace progress_draw_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kGroup = 0x520000;
constexpr uint32_t kTarget = 0x530000;
constexpr uint32_t kTargetVtable = 0x531000;
constexpr uint32_t kDrawText = 0x532000;
constexpr uint32_t kChild = 0x540000;
constexpr uint32_t kArea = 0x550000;
constexpr uint32_t kCounters = 0x551000;
constexpr uint32_t kFont = 0x560000;
constexpr uint32_t kGetterA = 0x570000;
constexpr uint32_t kGetterB = 0x571000;
constexpr uint32_t kGetterC = 0x572000;
constexpr uint32_t kGetterD = 0x573000;

// One text call as seen at the moment it was made: string, rectangle, the target's colour word and
// the format argument.
struct Draw {
  std::string text;
  int32_t x, y, w, h;
  uint32_t colour, format;
};

// Case bodies of the routine in the order grid, total, zero, count-80, count-100, count-40,
// percent lie at 0x80 steps from its start; the jump table names them shuffled, its word 7 a
// place outside the routine.
class ProgressDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t at = guest_addr::ProgressPanelItem_Draw;
    const uint32_t bytes = guest_data::ProgressPanelItem_Draw_CaseIndex;
    // Gives, for each jump-table word, the rank of the body it points to; 99 marks the word that
    // points outside the routine.
    const uint32_t rank_of_word[8] = {2, 6, 0, 3, 1, 5, 4, 99};
    for (uint32_t w = 0; w < 8; ++w) {
      // The eight words fill the 32 bytes just before the byte index. Word 0 has rank 2 and so
      // holds the start plus 0x180, the third body.
      st32(bytes - 32 + 4 * w, rank_of_word[w] == 99 ? 0x00123456u : at + 0x80 * (rank_of_word[w] + 1));
    }
    for (uint32_t i = 0; i < 0x40; ++i) st8(bytes + i, 0);  // word 0: zero
    // The offset is 0x3F, the last byte filled above. Byte 2 selects word 2, whose rank 0 is the
    // grid.
    st8(bytes + (0x61000054 - 0x61000015), 2);              // grid
    st8(bytes + 0, 4);                                       // 0x61000015: total
    st8(bytes + 1, 3);                                       // 0x61000016: count-80
    st8(bytes + 2, 6);                                       // 0x61000017: count-100
    st8(bytes + 3, 5);                                       // 0x61000018: count-40
    st8(bytes + 4, 1);                                       // 0x61000019: percent
    st8(bytes + 6, 7);                                       // 0x6100001B: a word outside
    guest_write_string(guest_data::ProgressCounterFormat, "%d");
    guest_write_string(guest_data::TextNumberPairFormat, "%d/%d");
    guest_write_string(guest_data::ProgressPercentFormat, "%d%%");
    st32(kItem + 768, kRecord);
    st32(kItem + 788, kGroup);
    st32(kItem + 796, kChild);
    put_words(kGroup + 396, {0x1000060, 7});
    st32(kArea + 288, kCounters);
    st32(guest_data::TextIconPackage, kFont);
    st32(kTarget, kTargetVtable);
    // Slot 75 lies 300 bytes into the table and is the one the routine draws text through.
    st32(kTargetVtable + 4 * 75, kDrawText);
    font_ = &fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    // The distinctive 0x5A is what draw() expects back, which shows that the result survives all
    // the calls made after this one.
    fake(guest_addr::ScreenItem_Draw, "ItemDraw").pops(4).returns(0x5A);
    // Reads area_result_ when called, so a test can change the lookup's answer between draws.
    area_ = &fake(guest_addr::FindSmallObjectByKeys, "FindArea").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = area_result_; });
    word_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    // The routine reuses one rectangle and one colour word for shadow and text, so both must be
    // copied during the call; afterwards only the last values would remain.
    draws_ = &fake(kDrawText, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      drawn_.push_back({guest_string(k.args[0]), lds32(k.args[1]), lds32(k.args[1] + 4), lds32(k.args[1] + 8),
                        lds32(k.args[1] + 12), ld32(kTarget + 132), k.args[3]});
      EXPECT_EQ(k.args[0], kItem + 816);
      EXPECT_EQ(k.arg_f32(2), 1.0f);
      EXPECT_EQ(k.args[4], 0u);
    });
  }
  void element(uint32_t id, uint16_t flags) {
    st32(kRecord + 28, id);
    st16(kRecord + 2, flags);
  }
  void draw() {
    // The 4 is the stack space the routine pops for its one argument.
    EXPECT_EQ(call_this(ProgressPanelItem_Draw, kItem, kTarget), 4);
    EXPECT_EQ(c.g_eax, 0x5Au);
  }
  std::string text() { return guest_string(kItem + 816); }
  uint32_t area_result_ = kArea;
  std::vector<Draw> drawn_;
  FakeGuestFunction *font_, *area_, *word_, *draws_;
};

TEST_F(ProgressDrawTest, BindsTheFontThenDrawsTheItem) {
  // Offset 5 keeps the default byte 0 and so reaches the zero case, which adds no calls of its own
  // to the two checked here.
  element(0x6100001A, 0);
  draw();
  EXPECT_EQ(call_log()[0], "Font");
  EXPECT_EQ(call_log()[1], "ItemDraw");
  EXPECT_EQ(font_->call(0).ecx, kTarget);
  EXPECT_EQ(font_->call(0).args[0], kFont);
  EXPECT_EQ(font_->call(0).args[1], 0x07000001u);
  EXPECT_EQ(area_->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(area_->call(0).args[0], 0x1000060u);
  EXPECT_EQ(area_->call(0).args[1], 7u);
  // With this first key the group's 7 must give way to the fixed second key.
  put_words(kGroup + 396, {0x100005F, 7});
  draw();
  EXPECT_EQ(area_->call(1).args[1], 0x500000Bu);
}

TEST_F(ProgressDrawTest, CountersByCase) {
  st32(guest_data::CurrencyBalance, 1234);
  // The maxima for count-40, count-100 and count-80, in that order.
  put_words(kCounters + 8, {4, 9, 50});
  // The current values for count-40 and count-100; count-80 gets its current value from a call
  // instead.
  put_words(kCounters + 48, {2, 7});
  fake(guest_addr::GameProgress_CountItem, "Count").pops(4).returns(37);
  fake(guest_addr::SmallObject_GetRecordCounter, "Counter").pops(4).returns(12);
  // The set upper bits must be dropped: 0x55 is 85.
  fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(0xFFFFFF55u);
  fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(0x00000103u);
  auto& total = fake(guest_addr::GameProgress_ComputeTotal, "Total").returns(66);
  // Covers each counter for the whole game (flag 1), for an area, and without an area. 0x61000060
  // lies beyond the filled index bytes and 0x6100001B selects the word outside the routine; both
  // have to end as 0.
  struct Case {
    uint32_t id;
    uint16_t flags;
    uint32_t area;
    std::string text;
  } cases[] = {
      {0x61000015, 0, kArea, "1234"}, {0x6100001A, 0, kArea, "0"},      {0x61000060, 0, kArea, "0"},
      {0x6100001B, 0, kArea, "0"},    {0x61000016, 1, kArea, "37/80"},  {0x61000016, 0, kArea, "12/50"},
      {0x61000016, 0, 0, "0"},        {0x61000017, 1, kArea, "85/100"}, {0x61000017, 0, kArea, "7/9"},
      {0x61000017, 0, 0, "0"},        {0x61000018, 1, kArea, "3/40"},   {0x61000018, 0, kArea, "2/4"},
      {0x61000019, 0, kArea, "66%"},
  };
  for (const Case& k : cases) {
    element(k.id, k.flags);
    area_result_ = k.area;
    // Old text and cleared child fields make sure that each case writes its own results.
    guest_write_string(kItem + 816, "x");
    st8(kChild + 688, 0);
    st32(kChild + 676, 0);
    word_->clear();
    draw();
    EXPECT_EQ(text(), k.text) << std::hex << k.id << " " << k.flags;
    EXPECT_EQ(ld8(kChild + 688), 1u);
    EXPECT_EQ(ld32(kChild + 676), kItem + 816);
    ASSERT_EQ(word_->count(), 1u);
    EXPECT_EQ(word_->call(0).ecx, kChild);
    EXPECT_EQ(word_->call(0).args[0], 0x28000000u);
  }
  EXPECT_EQ(total.call(0).ecx, guest_data::GameProgress);
  // With a child present the item hands its text over and must not draw any itself.
  EXPECT_TRUE(drawn_.empty());
  // No percentage to show: the single value 0.
  total.returns(0xFFFFFFFFu);
  element(0x61000019, 0);
  draw();
  EXPECT_EQ(text(), "0");
}

TEST_F(ProgressDrawTest, Count80WithItsHiddenFlagDrawsOnlyTheItem) {
  // Flags 3 also ask for the whole-game count, so this shows that the hiding bit wins.
  element(0x61000016, 3);
  guest_write_string(kItem + 816, "x");
  draw();
  // The untouched "x" shows that nothing was even formatted.
  EXPECT_EQ(text(), "x");
  EXPECT_EQ(word_->count(), 0u);
  EXPECT_EQ(ld8(kChild + 688), 0u);
}

TEST_F(ProgressDrawTest, WithoutAChildTheItemDrawsItsTextWithAShadow) {
  st32(kItem + 796, 0);
  st32(kItem + 788, 0);  // no owning group: the area counters show 0
  element(0x61000017, 0);
  stf32(guest_data::Float_30E270, 0.25f);
  fake(guest_addr::ScreenObject_GetRect192, "Rect").pops(4).does([this](GuestContext& g, const FakeCall& k) {
    put_words(k.args[0], {100, 200, 60, 45});
    g.g_eax = k.args[0];
  });
  // The second resource is the wide one, which adds 20 to the rectangle's width: 60 becomes 80.
  for (uint32_t resource : {0x06000021u, 0x06000022u}) {
    st32(kRecord + 8, resource);
    drawn_.clear();
    draw();
    const int32_t w = resource == 0x06000022u ? 80 : 60;
    ASSERT_EQ(drawn_.size(), 2u);
    // 45 x 0.25 = 11.25 moves the text down 11.
    EXPECT_EQ(std::vector<int32_t>({drawn_[0].x, drawn_[0].y, drawn_[0].w, drawn_[0].h}),
              (std::vector<int32_t>{102, 213, w, 45}));
    EXPECT_EQ(std::vector<int32_t>({drawn_[1].x, drawn_[1].y, drawn_[1].w, drawn_[1].h}),
              (std::vector<int32_t>{100, 211, w, 45}));
    EXPECT_EQ(drawn_[0].colour, 0x80000000u);
    EXPECT_EQ(drawn_[1].colour, 0x80326480u);
    EXPECT_EQ(drawn_[0].format, 3u);
    EXPECT_EQ(drawn_[1].text, "0");
  }
  // The fake would have returned an area, so the 0 above comes from skipping the lookup, not from
  // a failed one.
  EXPECT_EQ(area_->count(), 0u);
}

TEST_F(ProgressDrawTest, GridDrawsTheValuesOfEachCell) {
  element(0x61000054, 0);
  // Only the low bytes count: the four getters answer 5, 10, -1 and 2.
  fake(kGetterA, "A").returns(0xFFFFFF05u);
  fake(kGetterB, "B").returns(0x0000000Au);
  fake(kGetterC, "C").returns(0x000000FFu);
  fake(kGetterD, "D").returns(0x12345602u);
  // Returns the address of the colour it wrote; the lower bytes 010203 must not appear in the
  // drawn colours.
  auto& tint = fake(guest_addr::TintRamp_GetColour, "Tint").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[0], 0x7F010203u);
    g.g_eax = k.args[0];
  });
  struct Row {
    uint32_t key, a, b, flags;
  } rows[] = {{0x2000100, kGetterA, kGetterB, 0},  // 5/10
              {0x2000101, kGetterC, 0, 0},         // -1
              {0x2000102, kGetterA, kGetterB, 1},  // no values, takes its place
              {0x2000103, 0, kGetterB, 0},         // no first getter
              {0x2000104, kGetterA, kGetterC, 0},  // second answers -1: the single value
              {0x200014B, kGetterD, 0, 2},         // new row, starting at 50
              {0x2000106, kGetterD, kGetterA, 0},  // 2/5
              {0xFFFFFFFF, 0, 0, 0}};
  for (uint32_t i = 0; i < 8; ++i) {
    // Each table row is six words, 24 bytes; the two left at 0 are not read by the drawing.
    put_words(guest_data::ProgressPanelGridTable + 24 * i, {rows[i].key, 0, rows[i].a, rows[i].b, 0, rows[i].flags});
  }
  draw();
  // Seven cells less the two skipped leave five, each drawn twice.
  ASSERT_EQ(drawn_.size(), 10u);
  // The fifth cell stands at 10 + 4 x 88 = 362, which shows that skipped cells keep their place.
  // The next row starts at 50 and lies 100 lower.
  struct Want {
    std::string text;
    int32_t x, y;
  } want[] = {{"5/10", 10, 15}, {"-1", 98, 15}, {"5", 362, 15}, {"2", 50, 115}, {"2/5", 138, 115}};
  for (uint32_t i = 0; i < 5; ++i) {
    const Draw& shadow = drawn_[2 * i];
    const Draw& front = drawn_[2 * i + 1];
    EXPECT_EQ(front.text, want[i].text) << i;
    EXPECT_EQ(std::vector<int32_t>({shadow.x, shadow.y, shadow.w, shadow.h}),
              (std::vector<int32_t>{want[i].x + 2, want[i].y + 2, 88, 100}))
        << i;
    EXPECT_EQ(std::vector<int32_t>({front.x, front.y, front.w, front.h}),
              (std::vector<int32_t>{want[i].x, want[i].y, 88, 100}))
        << i;
    EXPECT_EQ(shadow.colour, 0x7F000000u);
    EXPECT_EQ(front.colour, 0x7F326480u);
    EXPECT_EQ(front.format, 5u);
  }
  // The tint is asked for once per pass, not once per cell.
  EXPECT_EQ(tint.count(), 10u);
  EXPECT_EQ(tint.call(0).ecx, kItem + 296);
  EXPECT_EQ(word_->count(), 0u);
  EXPECT_EQ(ld8(kChild + 688), 0u);
}

}  // namespace progress_draw_test
