/*
 * Runs PromptHandle_Show on a fake guest heap and checks the box it builds and the lines it
 * prints. The console and renderer calls are fakes: the rectangle call supplies the text grid, the
 * cursor call stores a position, and the print call joins that position to its text in lines_.
 * Each test may change the grid or the allocator first, then calls show(), which fills the record
 * and runs the function, and finally compares the recorded results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/memory.h"
#include "title/engine/core/renderer_base.h"
#include "title/engine/resources/prompt.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace prompt_show_test {

constexpr uint32_t kHandle = 0x500000;
constexpr uint32_t kRecord = 0x500100;  // a PromptRecord
constexpr uint32_t kRenderer = 0x510000;
// Holds the prompt text at its start, the name text at +0x1000 and the option texts from +0x2000,
// 0x100 bytes apart, so an option must fit in 256 bytes with its terminator.
constexpr uint32_t kTexts = 0x520000;

class PromptShowTest : public FakeTitleHeapTest {
 public:
  struct Line {
    uint32_t x, y;
    std::string text;
    bool operator==(const Line& o) const { return x == o.x && y == o.y && text == o.text; }
  };

 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st16(kRenderer + RendererBase::kWidth, 480);   // +10: the vertical extent here
    st16(kRenderer + RendererBase::kHeight, 640);  // +12: the horizontal one
    stf32(guest_data::FloatHalf, 0.5f);
    // The title image's markers and texts, as the tests choose them.
    put_text(guest_data::PromptMarkerName, "(SAVENM)");
    // Show compares markers over fixed lengths, one for the two long markers and one for the two
    // short ones, so a replacement here must keep its length. The fixed inserts are also copied by
    // constant length, not up to their terminator.
    put_text(guest_data::PromptMarkerFixed, "(DEVICE)");
    put_text(guest_data::PromptInsertFixed, "Memory");
    put_text(guest_data::PromptMarkerOption, "(OPT1)");
    put_text(guest_data::TextPromptDefaultOption, "OK");
    put_text(guest_data::PromptMarkerNumber, "(NUMB)");
    put_text(guest_data::PromptNumberFormat, "%d");
    put_text(guest_data::PromptOptionFormat, "%c %s");
    put_text(guest_data::PromptOptionMarkers, "ABXY");
    put_words(kHandle, {guest_data::PromptHandle_vtable, 0});

    // The size is written here because Show halves it later for the two scales. The odd height 401
    // gives 200.5, which an integer division would turn into 200.
    fake(guest_addr::ArrayHost_ctor, "ArrayHost_ctor").does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx + PromptBox::kPixelWidth, 600);
      st32(k.ecx + PromptBox::kPixelHeight, 401);
      g.g_eax = k.ecx;
    });
    set_rect_ = &fake(guest_addr::Console_SetRect, "Console_SetRect")
                     .pops(4)
                     .does([this](GuestContext&, const FakeCall& k) {
                       // Copied during the call, because the rectangle is a local of Show that
                       // goes out of scope right after it.
                       for (int i = 0; i < 4; ++i) rect_.push_back(ld32(k.args[0] + 4 * i));
                       st16(k.ecx + TextConsole::kColumns, static_cast<uint16_t>(columns_));
                       st16(k.ecx + TextConsole::kRows, static_cast<uint16_t>(rows_));
                     });
    add_item_ = &fake(guest_addr::Renderer_AddItem, "Renderer_AddItem").pops(4);
    fake(guest_addr::Console_SetCursor, "Console_SetCursor")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          x_ = k.args[0];
          y_ = k.args[1];
        });
    fake(guest_addr::Console_Printf, "Console_Printf")
        .does([this](GuestContext&, const FakeCall& k) {
          std::string line = guest_string(k.args[1]);
          // Formatted option lines are recognised by the address of the format string and rebuilt
          // from the marker character and the text. Show's other prints pass the line itself as
          // the format argument.
          if (k.args[1] == guest_data::PromptOptionFormat)
            line = std::string(1, static_cast<char>(k.args[2])) + " " + guest_string(k.args[3]);
          lines_.push_back({x_, y_, line});
        });
  }
  void put_text(uint32_t at, const std::string& s) { guest_write_string(at, s); }
  void show(uint32_t kind, const std::string& text, uint16_t count = 0,
            std::vector<std::string> options = {}) {
    put_words(kRecord, {kind});
    st16(kRecord + PromptRecord::kOptionCount, count);
    st16(kRecord + PromptRecord::kExtra, 3);
    st32(kRecord + PromptRecord::kNumber, static_cast<uint32_t>(-42));
    put_text(kTexts, text);
    put_text(kTexts + 0x1000, "Slot1");
    st32(kRecord + PromptRecord::kText, kTexts);
    st32(kRecord + PromptRecord::kNameText, kTexts + 0x1000);
    // Writes all four slots whatever the count. An empty or absent option becomes a null pointer,
    // which Show skips while still using up its row.
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t at = 0;
      if (i < options.size() && !options[i].empty()) {
        at = kTexts + 0x2000 + 0x100 * i;
        put_text(at, options[i]);
      }
      st32(kRecord + PromptRecord::kOptionTexts + 4 * i, at);
    }
    EXPECT_EQ(call_this(PromptHandle_Show, kHandle, kRecord), 4);
  }
  // The rectangle fake reads these during Show, so a test must change them before it calls show().
  uint32_t columns_ = 20, rows_ = 10;
  uint32_t x_ = 0, y_ = 0;
  std::vector<uint32_t> rect_;
  std::vector<Line> lines_;
  FakeGuestFunction* set_rect_ = nullptr;
  FakeGuestFunction* add_item_ = nullptr;
};

std::ostream& operator<<(std::ostream& os, const PromptShowTest::Line& l) {
  return os << "(" << l.x << "," << l.y << ") \"" << l.text << "\"";
}

TEST_F(PromptShowTest, TheBoxIsBuiltPlacedAndRegistered) {
  show(1, "Hello", 2, {"Yes", "No"});
  const uint32_t box = ld32(kHandle + PromptHandle::kBox);
  ASSERT_NE(box, 0u);
  EXPECT_EQ(heap_.size(box), PromptBox::kSize);
  EXPECT_EQ(ld32(box), guest_data::PromptBox_vtable);
  EXPECT_EQ(ld32(box + PromptBox::kItemFlags), 0x4CCAu);
  EXPECT_THAT(rect_, ::testing::ElementsAre(640 / 2 - 90, 480 / 2 - 120, 240, 180));
  EXPECT_EQ(ldf32(box + PromptBox::kCharAspect), 3.5f);
  EXPECT_EQ(ldf32(box + PromptBox::kScaleX), 300.0f);
  EXPECT_EQ(ldf32(box + PromptBox::kScaleY), 200.5f);
  EXPECT_EQ(ld32(box + PromptBox::kKind), 1u);
  EXPECT_EQ(ld32(box + PromptBox::kOptionCount), 2u);
  // The record's extra value 3 arrives unchanged although there are only two options: Show does
  // not clamp the cursor.
  EXPECT_EQ(ld32(box + PromptBox::kCursor), 3u);
  EXPECT_EQ(ld32(box + PromptBox::kAnswer), 0u);
  EXPECT_EQ(ld32(box + PromptBox::kFrames), 0u);
  ASSERT_EQ(add_item_->count(), 1u);
  EXPECT_EQ(add_item_->call(0).ecx, kRenderer);
  EXPECT_EQ(add_item_->call(0).args[0], box);
}

TEST_F(PromptShowTest, WithoutMemoryThereIsNoBox) {
  alloc_->returns(0).does(nullptr);
  show(1, "Hello", 2, {"Yes", "No"});
  EXPECT_EQ(ld32(kHandle + PromptHandle::kBox), 0u);
  EXPECT_EQ(set_rect_->count(), 0u);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(PromptShowTest, TextIsWrappedAtBlanks) {
  show(0, "The quick brown fox jumps over the lazy dog");
  // With 20 columns the first break comes at index 20, the "j" of "jumps". The last blank, at 19,
  // becomes the terminator and the next line starts at 20.
  EXPECT_THAT(lines_, ::testing::ElementsAre(Line{0, 0, "The quick brown fox"},
                                             Line{0, 1, "jumps over the lazy"}, Line{0, 2, "dog"}));
}

TEST_F(PromptShowTest, AWordLongerThanTheBoxLosesOneCharacter) {
  columns_ = 10;
  show(0, "ABCDEFGHIJKLMN");
  // At index 10, the "K", no blank has been seen, so the terminator overwrites the "J" at index 9
  // and the next line starts with "K".
  EXPECT_THAT(lines_, ::testing::ElementsAre(Line{0, 0, "ABCDEFGHI"}, Line{0, 1, "KLMN"}));
}

TEST_F(PromptShowTest, MarkersAreExpanded) {
  columns_ = 60;
  show(0, "Hi (SAVENM) on (DEVICE), (OPT1) (NUMB) (X) (SAVE");
  // "(X)" and the cut-off "(SAVE" match no marker, so they are copied character by character.
  EXPECT_THAT(lines_, ::testing::ElementsAre(Line{0, 0, "Hi Slot1 on Memory, OK -42 (X) (SAVE"}));
}

TEST_F(PromptShowTest, ChoiceOptionsGoOnTheLastRows) {
  show(1, "Pick", 2, {"", "Second"});
  // Ten rows less two options start the list at row 8. The null first option leaves that row
  // blank, and the second keeps row 9 and its own marker "B".
  EXPECT_THAT(lines_, ::testing::ElementsAre(Line{0, 0, "Pick"}, Line{1, 9, "B Second"}));
}

TEST_F(PromptShowTest, ListOptionsAreCentred) {
  show(2, "Pick", 2, {"Yes", "No!!"});
  // Both halves are integer divisions: 20 / 2 - 3 / 2 = 9 for "Yes" and 20 / 2 - 4 / 2 = 8 for
  // "No!!".
  EXPECT_THAT(lines_,
              ::testing::ElementsAre(Line{0, 0, "Pick"}, Line{9, 8, "Yes"}, Line{8, 9, "No!!"}));
}

TEST_F(PromptShowTest, TheExpansionStaysInItsBuffer) {
  // Wide enough to keep the cut text on one line, so its length shows the limit directly: the
  // buffer size less one byte for the terminator.
  columns_ = 400;
  show(0, std::string(600, 'x'));
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].text.size(), PromptBox::kExpansionBytes - 1);
}

}  // namespace prompt_show_test
