/*
 * Runs the text renderer's functions one at a time in guest memory laid out by hand: an object,
 * its vtable, a font with one page and two icon entries at fixed addresses. The fixture plants
 * these before each test; the test then adds glyphs and text, registers fakes for the slots it
 * watches, and makes the call. The number a call gives back is compared with the bytes of its
 * stack arguments, such as 16 for four words. Results are read from EAX or guest memory, and the
 * fakes show which arguments were passed on.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace text_renderer_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kFont = 0x510000;     // FontData
constexpr uint32_t kPage0 = 0x512000;    // codes 0x00xx
constexpr uint32_t kGlyphs = 0x514000;   // glyph records, 32 bytes apart
constexpr uint32_t kText = 0x520000;
constexpr uint32_t kResult = 0x530000;
constexpr uint32_t kRect = 0x531000;
// These addresses only link a slot to its fake: SetUp stores them in the vtable, and a test
// registers a fake at the same address to receive the call.
constexpr uint32_t kLayoutSlot = 0x5F0000, kMeasureInRectSlot = 0x5F0010, kMeasureSlot = 0x5F0020,
                   kDrawInRectSlot = 0x5F0030, kDrawAtSlot = 0x5F0040, kSlot9 = 0x5F0050;

class TextRendererTest : public GuestTest {
 protected:
  // Address of the next free glyph record; glyph() moves it on by 32, which keeps the fields at
  // +16 to +21 of neighbouring records apart.
  uint32_t next_glyph_ = kGlyphs;
  FakeGuestFunction* widen_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    widen_ = &fake(guest_addr::WidenString, "WidenString");
    guest_fill32(kVtable, 0, 80);
    st32(kVtable + 4 * 9, kSlot9);
    st32(kVtable + 4 * 60, kLayoutSlot);
    // This slot gets the real function, so code that asks for glyph metrics through the vtable
    // receives sizes from the planted font and icons.
    st32(kVtable + 4 * 61, guest_addr::TextRenderer_GlyphMetrics);
    st32(kVtable + 4 * 71, kMeasureInRectSlot);
    st32(kVtable + 4 * 72, kMeasureSlot);
    st32(kVtable + 4 * 77, kDrawInRectSlot);
    st32(kVtable + 4 * 78, kDrawAtSlot);
    put_object(kRenderer, kVtable);
    st32(kRenderer + 168, kFont);
    // Page 0 from the font's first page word.
    st32(kFont + 4, kPage0 - (kFont + 4));
    // Icon table: '~A' is a 30 x 20 icon, '~B' 12 x 12.
    st8(guest_data::TextIconTable, 'A');
    put_words(guest_data::TextIconTable + 12, {30, 20});
    // Icon entries are 20 bytes apart, so this one starts at +20, and its width and height (12 and
    // 16 inside an entry) land at +32 and +36.
    st8(guest_data::TextIconTable + 20, 'B');
    put_words(guest_data::TextIconTable + 32, {12, 12});
  }
  // Plants a record with width, height and kerning, then stores its distance from the page entry,
  // not its address. For 'a' (0x61) the entry is 0x512184, so a record at 0x514000 is stored as
  // 0x1E7C. The code must stay below 0x100, since only page 0 exists; planting a code again
  // replaces its entry.
  void glyph(uint32_t code, uint16_t w, uint16_t h, uint16_t k) {
    uint32_t g = next_glyph_;
    next_glyph_ += 32;
    st16(g + 16, w);
    st16(g + 18, h);
    st16(g + 20, k);
    uint32_t entry = kPage0 + 4 * code;
    st32(entry, g - entry);
  }
  // Overwrites the text from kText onward and ends it with a zero unit, so what remains of a
  // longer earlier text lies behind the terminator.
  void text(const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) st16(kText + 2 * static_cast<uint32_t>(i), s[i]);
    st16(kText + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  struct Metrics {
    uint32_t next, w, h, k;
  };
  Metrics metrics(uint32_t pos, bool with_kerning = true) {
    const uint32_t kOut = 0x540000;
    // The outputs start at a value that no planted glyph uses, so one left unwritten can be told
    // from one set to 0.
    put_words(kOut, {0xEEEE, 0xEEEE, 0xEEEE});
    EXPECT_EQ(call_this(TextRenderer_GlyphMetrics, kRenderer, pos, kOut, kOut + 4,
                        with_kerning ? kOut + 8 : 0u),
              16);
    return {c.g_eax, ld32(kOut), ld32(kOut + 4), ld32(kOut + 8)};
  }
};

TEST_F(TextRendererTest, GlyphMetricsOfCharactersAndIcons) {
  glyph('a', 9, 14, 2);
  // The units lie at +0 'a', +2 '~', +4 'A', +6 '~', +8 'Z' and +10 'q'; the positions below count
  // on these offsets.
  text(u"a~A~Zq");
  Metrics m = metrics(kText);
  EXPECT_EQ(m.next, kText + 2);
  EXPECT_EQ(m.w, 9u);
  EXPECT_EQ(m.h, 14u);
  EXPECT_EQ(m.k, 2u);
  m = metrics(kText + 2);  // icon: one glyph of two units, no kerning
  EXPECT_EQ(m.next, kText + 6);
  EXPECT_EQ(m.w, 30u);
  EXPECT_EQ(m.h, 20u);
  EXPECT_EQ(m.k, 0u);
  m = metrics(kText + 6);  // '~' before an unknown code: an ordinary character (no glyph)
  EXPECT_EQ(m.next, kText + 8);
  EXPECT_EQ(m.w, 0u);
  EXPECT_EQ(m.h, 0u);
  m = metrics(kText + 10, false);  // no glyph, no kerning output
  EXPECT_EQ(m.next, kText + 12);
  EXPECT_EQ(m.k, 0xEEEEu);
  // A high byte without a page.
  st16(kText, 0x4161);
  // The low byte 0x61 has a glyph in page 0, so a lookup that dropped the high byte 0x41 would
  // give a width of 9 here.
  m = metrics(kText);
  EXPECT_EQ(m.w, 0u);
}

TEST_F(TextRendererTest, LineHeightTriesAToYThenZeroToEight) {
  // 'z' and '9' lie one past the ends of the searched ranges, so their heights must not show up in
  // the result.
  glyph('z', 5, 40, 0);
  glyph('9', 5, 41, 0);
  EXPECT_EQ(call_this(TextRenderer_LineHeight, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 0u);
  glyph('3', 5, 17, 0);
  EXPECT_EQ(call_this(TextRenderer_LineHeight, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 17u);
  glyph('x', 5, 0, 0);  // the first found gives the answer, even a height of 0
  glyph('y', 5, 23, 0);
  EXPECT_EQ(call_this(TextRenderer_LineHeight, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // 'W' is planted last yet beats 'x' and 'y': the search order decides, not the order in which
  // glyphs were added.
  glyph('W', 5, 22, 0);
  EXPECT_EQ(call_this(TextRenderer_LineHeight, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 22u);
  // With no font set the height is 0, although the glyph records are still in memory.
  st32(kRenderer + 168, 0);
  EXPECT_EQ(call_this(TextRenderer_LineHeight, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TextRendererTest, MeasureInRectSumsScaledWidthsAndLaysOutForTheHeight) {
  // The kerning of 2 must not enter the width: 'a' counts as 9, and at scale 1.5 its 13.5 is cut
  // to 13.
  glyph('a', 9, 14, 2);
  glyph('b', 7, 14, 0);
  text(u"ab\na~B");
  // The fake fills in only the layout's total height at +10, so the 31 expected in the result can
  // come from nowhere else.
  auto& layout = fake(kLayoutSlot, "Layout").pops(24).does([](GuestContext&, const FakeCall& k) {
    st16(k.args[2] + 10, 31);
  });
  // Widths 9, 7, 0 (the line break), 9, 12 at scale 1.5: 13 + 10 + 0 + 13 + 18 = 54.
  EXPECT_EQ(call_this(TextRenderer_MeasureInRect, kRenderer, kResult, kText, kRect, 1.5f), 16);
  EXPECT_EQ(c.g_eax, kResult);
  // Each width is cut to whole pixels before it is added; scaling the sum of 37 at once would give
  // 55. The line break adds 0 and does not restart the sum, so this is the width of both lines
  // together.
  EXPECT_EQ(ld32(kResult), 54u);
  EXPECT_EQ(ld32(kResult + 4), 31u);
  ASSERT_EQ(layout.count(), 1u);
  EXPECT_EQ(layout.call(0).args[0], kText);
  EXPECT_EQ(layout.call(0).args[1], kRect);
  EXPECT_EQ(layout.call(0).args[3], 0u);
  EXPECT_EQ(layout.call(0).arg_f32(4), 1.5f);
  EXPECT_EQ(layout.call(0).args[5], 0u);
}

TEST_F(TextRendererTest, MeasureInRectOfNothing) {
  auto& layout = fake(kLayoutSlot, "Layout").pops(24);
  // Non-zero start values prove that the function writes zeros itself when it has no text or no
  // font.
  put_words(kResult, {5, 5});
  EXPECT_EQ(call_this(TextRenderer_MeasureInRect, kRenderer, kResult, 0u, kRect, 1.0f), 16);
  EXPECT_EQ(ld32(kResult), 0u);
  EXPECT_EQ(ld32(kResult + 4), 0u);
  st32(kRenderer + 168, 0);
  text(u"a");
  put_words(kResult, {5, 5});
  EXPECT_EQ(call_this(TextRenderer_MeasureInRect, kRenderer, kResult, kText, kRect, 1.0f), 16);
  EXPECT_EQ(ld32(kResult), 0u);
  // This covers both calls above: neither a null text nor a missing font may reach the layout
  // slot.
  EXPECT_EQ(layout.count(), 0u);
  // An empty text still lays out for the height.
  st32(kRenderer + 168, kFont);
  text(u"");
  EXPECT_EQ(call_this(TextRenderer_MeasureInRect, kRenderer, kResult, kText, kRect, 1.0f), 16);
  EXPECT_EQ(layout.count(), 1u);
}

TEST_F(TextRendererTest, MeasureUsesTheRenderersOwnRectangle) {
  auto& inner = fake(kMeasureInRectSlot, "MeasureInRect").pops(16).does(
      [](GuestContext&, const FakeCall& k) {
        st32(k.args[0], 77);
        st32(k.args[0] + 4, 88);
      });
  EXPECT_EQ(call_this(TextRenderer_Measure, kRenderer, kResult, kText, 2.0f), 12);
  EXPECT_EQ(c.g_eax, kResult);
  EXPECT_EQ(ld32(kResult), 77u);
  EXPECT_EQ(ld32(kResult + 4), 88u);
  EXPECT_EQ(inner.call(0).args[1], kText);
  // The rectangle passed on is the renderer's default area at +24, as the caller supplies none.
  EXPECT_EQ(inner.call(0).args[2], kRenderer + 24);
  EXPECT_EQ(inner.call(0).arg_f32(3), 2.0f);
}

// The 8-bit entry points widen into the shared buffer (bytes above 127 zero-extended) and call
// their slot with the same arguments; texts over 1,024 bytes are ignored.
TEST_F(TextRendererTest, NarrowTextsAreWidenedUpTo1024Bytes) {
  const uint32_t kNarrow = 0x550000;
  auto& draw = fake(kDrawAtSlot, "DrawAt").pops(24);
  // With the terminator at index 1024 the text is exactly 1,024 bytes long, the longest that is
  // still drawn.
  guest_fill(kNarrow, 'x', 1024);
  st8(kNarrow, 0xE9);
  st8(kNarrow + 1024, 0);
  EXPECT_EQ(call_this(TextRenderer_DrawAtNarrow, kRenderer, 10u, 20u, kNarrow, 1.0f, 3u, 4u), 24);
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(draw.call(0).args[0], 10u);
  EXPECT_EQ(draw.call(0).args[1], 20u);
  EXPECT_EQ(draw.call(0).args[2], guest_data::WideTextBuffer);
  EXPECT_EQ(draw.call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(draw.call(0).args[4], 3u);
  EXPECT_EQ(draw.call(0).args[5], 4u);
  ASSERT_EQ(widen_->count(), 1u);
  EXPECT_EQ(widen_->call(0).args[0], guest_data::WideTextBuffer);
  EXPECT_EQ(widen_->call(0).args[1], kNarrow);
  EXPECT_EQ(widen_->call(0).ret, guest_addr::TextRenderer_DrawAtNarrow + 1);
  // Overwriting the terminator makes the text 1,025 bytes long. The call must still remove its 24
  // argument bytes, but the draw count stays at 1.
  st8(kNarrow + 1024, 'x');
  st8(kNarrow + 1025, 0);
  EXPECT_EQ(call_this(TextRenderer_DrawAtNarrow, kRenderer, 10u, 20u, kNarrow, 1.0f, 3u, 4u), 24);
  EXPECT_EQ(draw.count(), 1u);

  // The text is still too long here, so both measuring functions must zero the caller's size
  // without calling their slots.
  auto& measure = fake(kMeasureSlot, "Measure").pops(12);
  put_words(kResult, {9, 9});
  EXPECT_EQ(call_this(TextRenderer_MeasureNarrow, kRenderer, kResult, kNarrow, 1.0f), 12);
  EXPECT_EQ(c.g_eax, kResult);
  EXPECT_EQ(ld32(kResult), 0u);
  EXPECT_EQ(ld32(kResult + 4), 0u);
  EXPECT_EQ(measure.count(), 0u);
  auto& in_rect = fake(kMeasureInRectSlot, "MeasureInRect").pops(16);
  put_words(kResult, {9, 9});
  EXPECT_EQ(call_this(TextRenderer_MeasureInRectNarrow, kRenderer, kResult, kNarrow, kRect, 1.0f), 16);
  EXPECT_EQ(ld32(kResult), 0u);
  EXPECT_EQ(in_rect.count(), 0u);
}

TEST_F(TextRendererTest, NarrowFamilyPassesArgumentsInOrder) {
  const uint32_t kNarrow = 0x550000;
  guest_write_string(kNarrow, "Hi");
  // Empties the call log so that its first entry comes from the layout call below, which the order
  // check at the end relies on.
  clear_calls();
  auto& layout = fake(kLayoutSlot, "Layout").pops(24);
  EXPECT_EQ(call_this(TextRenderer_LayoutNarrow, kRenderer, kNarrow, kRect, 0x560000u, 2u, 1.0f, 5u), 24);
  EXPECT_EQ(layout.call(0).args[0], guest_data::WideTextBuffer);
  EXPECT_EQ(layout.call(0).args[1], kRect);
  EXPECT_EQ(layout.call(0).args[2], 0x560000u);
  EXPECT_EQ(layout.call(0).args[3], 2u);
  EXPECT_EQ(layout.call(0).args[5], 5u);
  auto& in_rect = fake(kDrawInRectSlot, "DrawInRect").pops(20);
  EXPECT_EQ(call_this(TextRenderer_DrawInRectNarrow, kRenderer, kNarrow, kRect, 1.0f, 2u, 3u), 20);
  EXPECT_EQ(in_rect.call(0).args[0], guest_data::WideTextBuffer);
  EXPECT_EQ(in_rect.call(0).args[1], kRect);
  EXPECT_EQ(in_rect.call(0).args[4], 3u);
  auto& measure = fake(kMeasureSlot, "Measure").pops(12);
  EXPECT_EQ(call_this(TextRenderer_MeasureNarrow, kRenderer, kResult, kNarrow, 1.0f), 12);
  // The measuring functions take the result pointer first, so the widened text moves to the second
  // argument.
  EXPECT_EQ(measure.call(0).args[0], kResult);
  EXPECT_EQ(measure.call(0).args[1], guest_data::WideTextBuffer);
  EXPECT_EQ(c.g_eax, kResult);
  auto& measure_rect = fake(kMeasureInRectSlot, "MeasureInRect").pops(16);
  EXPECT_EQ(call_this(TextRenderer_MeasureInRectNarrow, kRenderer, kResult, kNarrow, kRect, 1.0f), 16);
  EXPECT_EQ(measure_rect.call(0).args[2], kRect);
  // One widening for each of the four calls above: layout, draw, measure and measure in a
  // rectangle.
  EXPECT_EQ(widen_->count(), 4u);
  EXPECT_EQ(call_log().front(), "WidenString");  // widened before the slot is called
}

TEST_F(TextRendererTest, SmallMethods) {
  st32(kRenderer + 8, 0xFFFFFFFFu);
  // A guard value behind the cleared pair: the clear must cover the four bytes at +8 and leave +12
  // alone.
  st32(kRenderer + 12, 0x12345678u);
  EXPECT_EQ(call_this(TextRenderer_ClearWords8, kRenderer), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRenderer + 8), 0u);
  EXPECT_EQ(ld32(kRenderer + 12), 0x12345678u);
  st32(kRenderer + 8, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(TextRenderer_ClearWords8B, kRenderer), 0);
  EXPECT_EQ(ld32(kRenderer + 8), 0u);
  EXPECT_EQ(call_this(TextRenderer_GetTypeDescriptor, kRenderer), 0);
  EXPECT_EQ(c.g_eax, guest_data::TextRenderer_TypeDescriptor);
  auto& slot9 = fake(kSlot9, "slot9").pops(8).returns(42);
  EXPECT_EQ(call_this(TextRenderer_ForwardSlot9, kRenderer, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 42u);
  // The slot sees the test's own return address, so the forwarder jumps to it instead of calling
  // it; the slot's function then removes the 8 argument bytes and its 42 reaches the caller
  // directly.
  EXPECT_EQ(slot9.call(0).ret, kTestReturn);
  EXPECT_EQ(slot9.call(0).args[1], 2u);
}

}  // namespace text_renderer_test
