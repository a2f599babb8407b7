#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_data_packages.h"

namespace text_layout_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kFont = 0x510000;
constexpr uint32_t kPage0 = 0x512000;
constexpr uint32_t kGlyphs = 0x514000;
constexpr uint32_t kText = 0x520000;
constexpr uint32_t kRect = 0x531000;
constexpr uint32_t kLayout = 0x532000;

struct Line {
  uint32_t start_unit;  // index of the first unit in the text
  uint32_t glyphs, height;
  int32_t width;
  bool operator==(const Line& o) const {
    return start_unit == o.start_unit && glyphs == o.glyphs && height == o.height && width == o.width;
  }
};

class TextLayoutTest : public GuestTest {
 protected:
  uint32_t next_glyph_ = kGlyphs;
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kVtable, 0, 80);
    st32(kVtable + 4 * 61, guest_addr::TextRenderer_GlyphMetrics);
    st32(kVtable + 4 * 64, guest_addr::TextRenderer_PlaceLine);
    st32(kVtable + 4 * 68, guest_addr::TextRenderer_LineHeight);
    put_object(kRenderer, kVtable);
    st32(kRenderer + 168, kFont);
    st32(kFont + 4, kPage0 - (kFont + 4));
    glyph('a', 10, 12, 0);
    glyph(' ', 5, 12, 0);
    glyph('|', 10, 20, 2);  // taller, with kerning (outside the line-height codes)
    fake(guest_addr::WideStrLen, "WideStrLen").does([](GuestContext& g, const FakeCall& k) {
      uint32_t n = 0;
      while (ld16(k.args[0] + 2 * n) != 0) ++n;
      g.g_eax = n;
    });
    guest_fill(kLayout, 0xCC, 400);
  }
  void glyph(uint32_t code, uint16_t w, uint16_t h, uint16_t k) {
    uint32_t g = next_glyph_;
    next_glyph_ += 32;
    st16(g + 16, w);
    st16(g + 18, h);
    st16(g + 20, k);
    uint32_t entry = kPage0 + 4 * code;
    st32(entry, g - entry);
  }
  void text(const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) st16(kText + 2 * static_cast<uint32_t>(i), s[i]);
    st16(kText + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  std::vector<Line> layout(const std::u16string& s, int32_t w, int32_t h, uint32_t flags = 0,
                           float scale = 1.0f) {
    text(s);
    put_words(kRect, {0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
    EXPECT_EQ(call_this(TextRenderer_Layout, kRenderer, kText, kRect, kLayout, 0u, scale, flags), 24);
    std::vector<Line> out;
    for (uint32_t i = 0; i < ld8(kLayout); ++i) {
      uint32_t l = kLayout + 12 + 16 * i;
      out.push_back({(ld32(l) - kText) / 2, ld8(l + 4), ld8(l + 5), lds16(l + 6)});
      EXPECT_EQ(ldf32(l + 12), -1.0f);
    }
    return out;
  }
};

TEST_F(TextLayoutTest, WrapsAtTheLastSpaceWhenTheWidthIsReached) {
  // "aa aa" in 35: 10, 20, space (candidate: 2 glyphs, width 20), 25, 35 -> wrap.
  auto lines = layout(u"aa aa", 35, 100);
  EXPECT_EQ(lines, (std::vector<Line>{{0, 2, 12, 20}, {3, 2, 12, 20}}));
  EXPECT_EQ(ld8(kLayout + 1), 2u);
  EXPECT_EQ(lds16(kLayout + 8), 4);
  EXPECT_EQ(lds16(kLayout + 10), 24);
  EXPECT_EQ(ld16(kLayout + 12 + 16 + 10), 12u);  // placed below the first line
  // One pixel wider: no wrap; the last line counts its units.
  lines = layout(u"aa aa", 46, 100);
  EXPECT_EQ(lines, (std::vector<Line>{{0, 5, 12, 45}}));
}

TEST_F(TextLayoutTest, LineBreaks) {
  EXPECT_TRUE(layout(u"", 100, 100).empty());
  EXPECT_EQ(ld8(kLayout + 2), 0u);  // the record is cleared
  EXPECT_EQ(layout(u"aa\n", 100, 100), (std::vector<Line>{{0, 2, 12, 20}}));
  EXPECT_EQ(layout(u"\naa", 100, 100), (std::vector<Line>{{0, 0, 12, 0}, {1, 2, 12, 20}}));
  EXPECT_EQ(layout(u"a\r\na", 100, 100),
            (std::vector<Line>{{0, 1, 12, 10}, {2, 0, 12, 0}, {3, 1, 12, 10}}));
  EXPECT_EQ(layout(u"a\\na\\ra", 100, 100),
            (std::vector<Line>{{0, 1, 12, 10}, {3, 1, 12, 10}, {6, 1, 12, 10}}));
  // Spaces before a break stay in the line.
  EXPECT_EQ(layout(u"a \na", 100, 100), (std::vector<Line>{{0, 2, 12, 15}, {3, 1, 12, 10}}));
  // A backslash before another letter is an ordinary character (no glyph here).
  EXPECT_EQ(layout(u"a\\x", 100, 100), (std::vector<Line>{{0, 3, 12, 10}}));
}

TEST_F(TextLayoutTest, TallerGlyphsAndScale) {
  // |: advance 10 - 2 = 8, height 20; scale 1.5: H = 18, | advance 12, height 30, a 15.
  EXPECT_EQ(layout(u"|a", 100, 100), (std::vector<Line>{{0, 2, 20, 18}}));
  EXPECT_EQ(layout(u"|a\na", 100, 100, 0, 1.5f), (std::vector<Line>{{0, 2, 30, 27}, {3, 1, 18, 15}}));
  EXPECT_EQ(lds16(kLayout + 10), 48);
}

TEST_F(TextLayoutTest, StopsBelowTheRectangleUnlessToldToGoOn) {
  // H = 12: the first break makes y = 24 > 20.
  EXPECT_EQ(layout(u"a\na\na", 100, 20), (std::vector<Line>{{0, 1, 12, 10}}));
  EXPECT_EQ(ld8(kLayout + 1), 1u);
  EXPECT_EQ(layout(u"a\na\na", 100, 20, 1),
            (std::vector<Line>{{0, 1, 12, 10}, {2, 1, 12, 10}, {4, 1, 12, 10}}));
  EXPECT_EQ(ld8(kLayout + 1), 1u);  // how many fit
  EXPECT_EQ(ld8(kLayout), 3u);
  // The last line is dropped when it starts below, without the flag.
  EXPECT_EQ(layout(u"a\na", 100, 23), (std::vector<Line>{{0, 1, 12, 10}}));
}

TEST_F(TextLayoutTest, NeverMoreThanTwentyLines) {
  std::u16string many;
  for (int i = 0; i < 25; ++i) many += u"a\n";
  auto lines = layout(many, 100, 10, 1);
  EXPECT_EQ(lines.size(), 20u);
  EXPECT_EQ(ld8(kLayout + 332), 0xCCu);  // nothing written past the record
}

TEST_F(TextLayoutTest, NullTextOrNoFontGivesAnEmptyLayout) {
  put_words(kRect, {0, 0, 100, 100});
  EXPECT_EQ(call_this(TextRenderer_Layout, kRenderer, 0u, kRect, kLayout, 0u, 1.0f, 0u), 24);
  for (uint32_t i = 0; i < 332; i += 4) ASSERT_EQ(ld32(kLayout + i), 0u) << i;
  EXPECT_EQ(ld8(kLayout + 332), 0xCCu);
  st32(kRenderer + 168, 0);
  text(u"aa");
  EXPECT_EQ(call_this(TextRenderer_Layout, kRenderer, kText, kRect, kLayout, 0u, 1.0f, 0u), 24);
  EXPECT_EQ(ld8(kLayout), 0u);
}

// --- placement -----------------------------------------------------------------------------------

class PlaceLineTest : public TextLayoutTest {
 protected:
  // Two lines of height 12 (total 24), line 2 of width 60, rectangle {100, 50, 200, 100}.
  void SetUp() override {
    TextLayoutTest::SetUp();
    guest_fill(kLayout, 0, 332);
    st8(kLayout, 2);
    st16(kLayout + 10, 24);
    st8(kLayout + 12 + 5, 12);
    st8(kLayout + 28 + 5, 12);
    st16(kLayout + 28 + 6, 60);
    put_words(kRect, {100, 50, 200, 100});
    // The table lists the placements in reverse order of their bodies.
    const uint32_t bodies[8] = {
        guest_addr::TextRenderer_PlaceLine_Entry1A660, guest_addr::TextRenderer_PlaceLine_Entry1A615,
        guest_addr::TextRenderer_PlaceLine_Entry1A608, guest_addr::TextRenderer_PlaceLine_Entry1A5E6,
        guest_addr::TextRenderer_PlaceLine_Entry1A58C, guest_addr::TextRenderer_PlaceLine_Entry1A581,
        guest_addr::TextRenderer_PlaceLine_Entry1A562, guest_addr::TextRenderer_PlaceLine_Entry1A50E};
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::TextRenderer_PlaceLine_JumpTable + 4 * i, bodies[i]);
  }
  std::pair<int, int> place(uint32_t j, uint32_t mode) {
    uint32_t line = kLayout + 12 + 16 * (j - 1);
    EXPECT_EQ(call_this(TextRenderer_PlaceLine, kRenderer, j, kRect, kLayout, line, mode, 1.0f), 24);
    return {ld16(line + 8), ld16(line + 10)};
  }
};

TEST_F(PlaceLineTest, NinePlacementsThroughTheTable) {
  // cx = (200 - 60) >> 1 = 70; before = 12, rest = 12.
  EXPECT_EQ(place(2, 0), (std::pair<int, int>{100, 62}));   // default: left, top
  EXPECT_EQ(place(2, 9), (std::pair<int, int>{100, 62}));
  EXPECT_EQ(place(2, 0xFFFFFFFFu), (std::pair<int, int>{100, 62}));
  EXPECT_EQ(place(2, 1), (std::pair<int, int>{240, 138}));  // right, bottom
  EXPECT_EQ(place(2, 2), (std::pair<int, int>{240, 100}));  // right, centre: 138 - (76 >> 1)
  EXPECT_EQ(place(2, 3), (std::pair<int, int>{240, 62}));   // right, top
  EXPECT_EQ(place(2, 4), (std::pair<int, int>{170, 138}));  // centre, bottom
  EXPECT_EQ(place(2, 5), (std::pair<int, int>{170, 100}));  // centre, centre
  EXPECT_EQ(place(2, 6), (std::pair<int, int>{170, 62}));   // centre, top
  EXPECT_EQ(place(2, 7), (std::pair<int, int>{100, 138}));  // left, bottom
  EXPECT_EQ(place(2, 8), (std::pair<int, int>{100, 100}));  // left, centre
  EXPECT_EQ(place(1, 0), (std::pair<int, int>{100, 50}));
}

TEST_F(PlaceLineTest, OneLineCentreAndOddRemainders) {
  st8(kLayout, 1);
  // One line: y = 50 + ((100 - 12) >> 1) = 94.
  EXPECT_EQ(place(1, 8), (std::pair<int, int>{100, 94}));
  // A line one pixel wider than the rectangle starts half a pixel left, rounded down.
  st16(kLayout + 12 + 6, 201);
  EXPECT_EQ(place(1, 6), (std::pair<int, int>{99, 50}));
}

}  // namespace text_layout_test
