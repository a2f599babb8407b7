/*
 * Checks text drawing from single glyphs up to the timed reveal, with renderer, font and text
 * built by hand in guest memory. In the fixture the glyph slot leads to the real glyph function,
 * while bind, draw, layout, line and placement are faked, so each level is tested apart from the
 * ones it calls. The draw fake collects copies of the quads, and the reveal tests collect the line
 * records instead. SetUp must run before glyphs or text are added, and derived fixtures call it
 * first for that reason.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace text_drawing_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kFont = 0x510000;
constexpr uint32_t kPage0 = 0x512000;
constexpr uint32_t kGlyphs = 0x514000;
constexpr uint32_t kText = 0x520000;
constexpr uint32_t kQuad = 0x530000;
constexpr uint32_t kRect = 0x531000;
constexpr uint32_t kFontTexture = 0x540000, kOtherSprite = 0x541000, kIconSprite = 0x542000;
constexpr uint32_t kBind = 0x5F0000, kDraw = 0x5F0010, kLayoutSlot = 0x5F0020, kLineSlot = 0x5F0030,
                   kPlaceSlot = 0x5F0040, kInRectSlot = 0x5F0050;

// A host copy of one drawn quad; x and y are read back as signed 16-bit values, width and height
// as unsigned.
struct Quad {
  uint32_t colour;
  int x, y, w, h;
  float u0, v0, u1, v1;
};

class TextDrawingTest : public GuestTest {
 protected:
  std::vector<Quad> quads_;
  uint32_t next_glyph_ = kGlyphs;
  FakeGuestFunction* bind_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::AlphaScale, 255.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    // The fill has to come before the slots are written, or it would erase them.
    guest_fill32(kVtable, 0, 80);
    st32(kVtable + 4 * 39, kBind);
    st32(kVtable + 4 * 43, kDraw);
    st32(kVtable + 4 * 60, kLayoutSlot);
    // The real function sits in this slot, so a line test exercises the glyph drawing too.
    st32(kVtable + 4 * 62, guest_addr::TextRenderer_DrawGlyph);
    st32(kVtable + 4 * 63, kLineSlot);
    st32(kVtable + 4 * 64, kPlaceSlot);
    st32(kVtable + 4 * 77, kInRectSlot);
    put_object(kRenderer, kVtable);
    st32(kRenderer + 168, kFont);
    st32(kRenderer + 172, kFontTexture);
    // The font texture counts as already bound, so no bind is expected unless a test changes this
    // field.
    st32(kRenderer + 176, kFontTexture);
    st32(kRenderer + 132, 0xFF112233u);
    // The page reference is stored as a distance from the field itself, as are the glyph entries
    // below.
    st32(kFont + 4, kPage0 - (kFont + 4));
    bind_ = &fake(kBind, "bind").pops(12).does([](GuestContext& g, const FakeCall& k) {
      // Recording the sprite as bound makes the renderer's next comparison see it, so one change
      // of sprite gives one bind.
      st32(g.g_ecx + 176, k.args[0]);
    });
    // The quad is copied at the moment of drawing, because the glyph function puts back its y and
    // colour right afterwards.
    fake(kDraw, "draw").pops(4).does([this](GuestContext&, const FakeCall& k) {
      uint32_t q = k.args[0];
      quads_.push_back({ld32(q), static_cast<int16_t>(ld16(q + 4)), static_cast<int16_t>(ld16(q + 6)),
                        ld16(q + 8), ld16(q + 10), ldf32(q + 12), ldf32(q + 16), ldf32(q + 20),
                        ldf32(q + 24)});
    });
  }
  // Adds a glyph record with four texture coordinates, then width, height and kerning, and enters
  // it in the page at the character's code. Each call takes the next 32 bytes, so records do not
  // overlap.
  void glyph(uint32_t code, uint16_t w, uint16_t h, uint16_t k) {
    uint32_t g = next_glyph_;
    next_glyph_ += 32;
    put_floats(g, {0.1f, 0.2f, 0.3f, 0.4f});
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
  // Answers the position of the next character, which the function leaves in EAX.
  uint32_t draw_glyph(uint32_t p, uint32_t line_h, float scale) {
    EXPECT_EQ(call_this(TextRenderer_DrawGlyph, kRenderer, p, kQuad, line_h, scale), 16);
    return c.g_eax;
  }
};

TEST_F(TextDrawingTest, GlyphStandsOnTheLineAndAdvancesThePen) {
  glyph('a', 10, 14, 2);
  text(u"ab");
  put_words(kQuad, {0x80FFFFFFu});
  st16(kQuad + 4, 100);
  st16(kQuad + 6, 40);
  st32(kRenderer + 176, kOtherSprite);  // another sprite is bound: the font texture is bound again
  EXPECT_EQ(draw_glyph(kText, 30, 1.5f), kText + 2);
  ASSERT_EQ(quads_.size(), 1u);
  const Quad& q = quads_[0];
  EXPECT_EQ(q.w, 15);      // 10 x 1.5
  EXPECT_EQ(q.h, 21);      // 14 x 1.5
  EXPECT_EQ(q.y, 40 + 9);  // line height 30 - 21
  EXPECT_EQ(q.x, 100);
  EXPECT_EQ(q.u0, 0.1f);
  EXPECT_EQ(q.v1, 0.4f);
  ASSERT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).args[0], kFontTexture);
  EXPECT_EQ(ld16(kQuad + 4), 112u);  // (10 - 2) x 1.5 = 12
  EXPECT_EQ(ld16(kQuad + 6), 40u);   // y restored
  // No glyph for 'b': nothing drawn, no advance.
  EXPECT_EQ(draw_glyph(kText + 2, 30, 1.5f), kText + 4);
  EXPECT_EQ(quads_.size(), 1u);
  EXPECT_EQ(ld16(kQuad + 4), 112u);
}

TEST_F(TextDrawingTest, IconIsCentredGreyAndTakenFromItsSpriteCentre) {
  st8(guest_data::TextIconTable, 'A');
  // The words land at offsets 4 to 16 of the entry: sprite id, an unused zero here, width 30 and
  // height 20.
  put_words(guest_data::TextIconTable + 4, {0x06000042u, 0, 30, 20});
  st32(guest_data::TextIconPackage, 0x550000);
  // Binding the icon's sprite is the effect the glyph function depends on, since it reads the
  // image size from the bound sprite afterwards.
  auto& query = fake(guest_addr::SceneObject_QueryPackageEntry, "Query").pops(16).does(
      [](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 176, kIconSprite); });
  // The sprite points to its image at offset 16, and the image holds its own size there: 64 wide,
  // 32 high.
  st32(kIconSprite + 16, kIconSprite + 0x80);
  st16(kIconSprite + 0x80 + 16, 64);
  st16(kIconSprite + 0x80 + 18, 32);
  text(u"~A");
  // An alpha of 0x7F differs from the renderer's 0xFF, which shows that it comes from the quad and
  // survives the change to grey.
  put_words(kQuad, {0x7F000000u | 0x112233u});
  st16(kQuad + 4, 10);
  st16(kQuad + 6, 5);
  EXPECT_EQ(draw_glyph(kText, 40, 1.0f), kText + 4);
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).args[0], 0x550000u);
  EXPECT_EQ(query.call(0).args[1], 0x06000042u);
  ASSERT_EQ(quads_.size(), 1u);
  const Quad& q = quads_[0];
  EXPECT_EQ(q.colour, 0x7F808080u);  // grey channels, the quad's alpha kept
  EXPECT_EQ(q.w, 30);
  EXPECT_EQ(q.h, 20);
  EXPECT_EQ(q.y, 5 + ((40 - 20) >> 1) + 1);
  EXPECT_EQ(q.u0, static_cast<float>(17.0 / 64));  // du = (64 - 30) >> 1 = 17
  EXPECT_EQ(q.v0, static_cast<float>(6.0 / 32));   // dv = (32 - 20) >> 1 = 6
  EXPECT_EQ(q.u1, static_cast<float>(47.0 / 64));
  EXPECT_EQ(q.v1, static_cast<float>(26.0 / 32));
  EXPECT_EQ(ld32(kQuad), 0x7F112233u);  // the renderer's channels back
  // The pen moves by the full icon width, 10 + 30, since icons have no kerning.
  EXPECT_EQ(ld16(kQuad + 4), 40u);
  // In black text the icon keeps the quad's colour (a shadow).
  quads_.clear();
  st32(kRenderer + 132, 0xFF000000u);
  put_words(kQuad, {0x40000000u});
  draw_glyph(kText, 40, 1.0f);
  EXPECT_EQ(quads_[0].colour, 0x40000000u);
}

class LineTest : public TextDrawingTest {
 protected:
  static constexpr uint32_t kLine = 0x560000;
  void SetUp() override {
    TextDrawingTest::SetUp();
    glyph('a', 10, 10, 0);
    text(u"aaa");
    put_words(kLine, {kText, 0x00000A03u, 0x00140032u});  // 3 glyphs, height 10, x 50, y 20
    // A negative fade switches the fade off, so the first run expects the same colour for each
    // glyph.
    stf32(kLine + 12, -1.0f);
  }
  void draw_line() { EXPECT_EQ(call_this(TextRenderer_DrawLine, kRenderer, 1u, 0u, kLine, 1.0f), 16); }
};

TEST_F(LineTest, FadeSetsTheLastGlyphsAlpha) {
  draw_line();
  ASSERT_EQ(quads_.size(), 3u);
  for (const Quad& q : quads_) EXPECT_EQ(q.colour, 0xFF112233u);
  EXPECT_EQ(quads_[0].x, 50);
  // Each glyph advances the pen by 10, so the third starts at 50 + 2 x 10.
  EXPECT_EQ(quads_[2].x, 70);
  EXPECT_EQ(quads_[0].y, 20);
  quads_.clear();
  stf32(kLine + 12, 0.5f);  // 0.5 x 255 = 127
  draw_line();
  EXPECT_EQ(quads_[1].colour, 0xFF112233u);
  EXPECT_EQ(quads_[2].colour, 0x7F112233u);
  quads_.clear();
  // Zero is a valid fade and not the same as none: the last glyph becomes fully transparent.
  stf32(kLine + 12, 0.0f);
  draw_line();
  EXPECT_EQ(quads_[2].colour, 0x00112233u);
  // A count larger than the text stops at the terminator.
  quads_.clear();
  // The fade is still 0 here, but it belongs to index 8, which the three characters never reach,
  // so no glyph takes it.
  st8(kLine + 4, 9);
  draw_line();
  EXPECT_EQ(quads_.size(), 3u);
}

TEST_F(TextDrawingTest, DrawInRectLaysOutAndDrawsEveryLine) {
  // The fake writes only the line count, 2, which is enough for the loop to make two line calls.
  auto& layout = fake(kLayoutSlot, "Layout").pops(24).does([](GuestContext&, const FakeCall& k) {
    st8(k.args[2], 2);
  });
  auto& line = fake(kLineSlot, "Line").pops(16);
  // All four bytes are set so that the last check shows that only the lowest one is cleared.
  st32(kRenderer + 1204, 0x01010101u);
  st32(kRenderer + 176, kOtherSprite);
  EXPECT_EQ(call_this(TextRenderer_DrawInRect, kRenderer, kText, kRect, 1.0f, 4u, 7u), 20);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"bind", "Layout", "Line", "Line"}));
  EXPECT_EQ(bind_->call(0).args[1], 7u);  // the texture argument
  EXPECT_EQ(layout.call(0).args[3], 4u);
  EXPECT_EQ(layout.call(0).args[5], 0u);
  EXPECT_EQ(line.call(1).args[0], 1u);
  // Line records start 12 bytes into the layout and are 16 bytes long, so this is the second one.
  EXPECT_EQ(line.call(1).args[2], layout.call(0).args[2] + 12 + 16);
  EXPECT_EQ(ld32(kRenderer + 1204), 0x01010100u);
  // Without a font texture nothing happens.
  clear_calls();
  st32(kRenderer + 172, 0);
  EXPECT_EQ(call_this(TextRenderer_DrawInRect, kRenderer, kText, kRect, 1.0f, 4u, 7u), 20);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TextDrawingTest, DrawAtMeasuresTheFarEdgesFromZero) {
  // The renderer's x of 100 must not affect the result: the expected width is 640 - 200 and the
  // height 480 - 30.
  put_words(kRenderer + 24, {100, 0, 640, 480});
  std::vector<uint32_t> rect;
  auto& in_rect = fake(kInRectSlot, "InRect").pops(20).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) rect.push_back(ld32(k.args[1] + 4 * i));
  });
  // The high half of x is filled to show that only the low 16 bits count: 0x00C8 is 200.
  EXPECT_EQ(call_this(TextRenderer_DrawAt, kRenderer, 0xFFFF00C8u, 30u, kText, 1.0f, 2u, 3u), 24);
  EXPECT_EQ(rect, (std::vector<uint32_t>{200, 30, 440, 450}));
  EXPECT_EQ(in_rect.call(0).args[0], kText);
  EXPECT_EQ(in_rect.call(0).args[3], 2u);
  EXPECT_EQ(in_rect.call(0).args[4], 3u);
}

TEST_F(TextDrawingTest, FloatCeilLeavesTheCeilingOnTheStack) {
  EXPECT_EQ(call_std(FloatCeil, 2.25f), 0);
  EXPECT_EQ(c.fpop(), 3.0);
  // The ceiling goes toward positive infinity, so a negative value moves closer to zero.
  EXPECT_EQ(call_std(FloatCeil, -2.25f), 0);
  EXPECT_EQ(c.fpop(), -2.0);
}

class RevealTest : public TextDrawingTest {
 protected:
  // One line call as it was received: its number on screen, glyph count and fade, and in place the
  // index of the line within the layout, which differs from the number once the text scrolls.
  struct Drawn {
    uint32_t number, glyphs;
    float fade;
    uint32_t place;
  };
  std::vector<Drawn> drawn_;
  std::vector<uint32_t> line_glyphs_ = {4};
  // Zero stands for a rectangle that holds all the lines.
  uint32_t fit_ = 0;
  void SetUp() override {
    TextDrawingTest::SetUp();
    text(u"abcd");
    // The fake reads line_glyphs_ and fit_ when it is called, so a test can change them after
    // SetUp and before reveal.
    fake(kLayoutSlot, "Layout").pops(24).does([this](GuestContext&, const FakeCall& k) {
      uint32_t l = k.args[2];
      EXPECT_EQ(k.args[5], 1u);  // every line, past the bottom
      st8(l, static_cast<uint8_t>(line_glyphs_.size()));
      st8(l + 1, static_cast<uint8_t>(fit_ == 0 ? line_glyphs_.size() : fit_));
      uint32_t total = 0;
      for (uint32_t i = 0; i < line_glyphs_.size(); ++i) {
        st8(l + 12 + 16 * i + 4, static_cast<uint8_t>(line_glyphs_[i]));
        stf32(l + 12 + 16 * i + 12, -1.0f);
        // The start pointer serves only as a label here; the faked line call never reads text
        // through it, and subtracting kText gives the index back.
        st32(l + 12 + 16 * i, kText + i);  // marks the line
        total += line_glyphs_[i];
      }
      // The reveal divides the duration by this total, so it has to match the sum of the line
      // counts.
      st16(l + 8, static_cast<uint16_t>(total));
    });
    fake(kPlaceSlot, "Place").pops(24);
    fake(kLineSlot, "Line").pops(16).does([this](GuestContext&, const FakeCall& k) {
      uint32_t line = k.args[2];
      drawn_.push_back({k.args[0], ld8(line + 4), ldf32(line + 12), ld32(line) - kText});
    });
  }
  void reveal(float duration, float elapsed) {
    drawn_.clear();
    EXPECT_EQ(call_this(TextRenderer_DrawReveal, kRenderer, kText, kRect, duration, elapsed, 1.0f, 0u), 24);
  }
};

TEST_F(RevealTest, ShowsGlyphsByElapsedTimeWithTheNewestFading) {
  reveal(2.0f, 1.25f);  // 0.5 per glyph: V = ceil(2.5) = 3, fade (1.25 - 2 x 0.5) / 0.5
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].glyphs, 3u);
  EXPECT_EQ(drawn_[0].fade, 0.5f);
  reveal(0.0f, 0.0f);  // no duration: everything, no fade
  EXPECT_EQ(drawn_[0].glyphs, 4u);
  EXPECT_EQ(drawn_[0].fade, -1.0f);
  reveal(-3.0f, 0.0f);
  EXPECT_EQ(drawn_[0].glyphs, 4u);
  // At time 0 the ceiling is 0, yet the first line is still passed on, with no glyphs.
  reveal(2.0f, 0.0f);  // nothing shown yet
  EXPECT_EQ(drawn_[0].glyphs, 0u);
}

// The time left after the first line (stored), then the newest glyph's fade: time left - 3 x the
// glyph time kept on the x87 stack for the quotient that is stored. Lines of 3 and 5 glyphs,
// duration 1.7399 and elapsed 1.4059: the second line shows 4 glyphs. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(RevealTest, FadeBitExact) {
  // Eight glyphs give about 0.2175 each, and 1.4059 / 0.2175 is about 6.46, so 7 are visible: 3 on
  // the first line and 4 of 5 on the second.
  line_glyphs_ = {3, 5};
  struct Case {
    uint16_t cw;
    // The second control word clears the precision bits, which selects 24-bit results; the two
    // expected values differ only in their last bits, so the comparison is made on bits.
    uint32_t fade;
  } cases[] = {{0x037F, 0x3EEDB610u}, {0x007F, 0x3EEDB613u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    reveal(1.7399f, 1.4059f);
    ASSERT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(drawn_[1].glyphs, 4u);
    EXPECT_EQ(bits(drawn_[1].fade), k.fade) << k.cw;
  }
}

TEST_F(RevealTest, NewestLinesScrollIntoTheRectangle) {
  // With 5 visible, two full lines use 4 and the third gets 1. Three lines against room for two
  // skip the first, and 4.5 - 4 leaves 0.5 as the fade.
  line_glyphs_ = {2, 2, 2, 2};
  fit_ = 2;
  reveal(8.0f, 4.5f);  // 1.0 per glyph: V = 5, three lines shown, the third cut to 1 (fade 0.5)
  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_EQ(drawn_[0].place, 1u);  // the second and third lines take places 1 and 2
  EXPECT_EQ(drawn_[0].number, 0u);
  EXPECT_EQ(drawn_[1].place, 2u);
  EXPECT_EQ(drawn_[1].glyphs, 1u);
  EXPECT_EQ(drawn_[1].fade, 0.5f);
  EXPECT_EQ(ld8(kRenderer + 1204), 0u);
  // A count that runs out exactly at a line's end shows the next line with no glyph yet.
  reveal(8.0f, 5.5f);  // V = 6: lines 0 to 2 whole, line 3 with 0 glyphs
  ASSERT_EQ(drawn_.size(), 2u);
  EXPECT_EQ(drawn_[0].place, 2u);
  EXPECT_EQ(drawn_[1].place, 3u);
  EXPECT_EQ(drawn_[1].glyphs, 0u);
}

}  // namespace text_drawing_test
