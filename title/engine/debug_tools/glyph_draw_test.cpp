#include "title/engine/debug_tools/glyph_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

namespace glyph_draw_test {

constexpr uint32_t kObject = 0x400000;
constexpr uint32_t kVtable = 0x401000;
constexpr uint32_t kSelectSlot = 0x402000;  // fakes of the object's slots 39 and 43
constexpr uint32_t kDrawSlot = 0x402100;
constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kPage0 = 0x501000;
constexpr uint32_t kPage1 = 0x502000;
constexpr uint32_t kGlyph = 0x503000;   // code 0x0141: page 1, entry 0x41
constexpr uint32_t kGlyph0 = 0x503100;  // code 0x07: page 0, entry 7
constexpr uint32_t kTexture = 0x504000;

struct Quad {
  uint32_t word;
  int16_t x, y, w, h;
  float uv[4];
};

class GlyphDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObject, kVtable);
    st32(kVtable + 4 * 39, kSelectSlot);
    st32(kVtable + 4 * 43, kDrawSlot);
    st32(kObject + 132, 0xCAFE0001u);
    st32(kObject + 168, kSet);
    st32(kObject + 172, kTexture);
    st32(kObject + 176, kTexture);
    // Pages 0 and 1 present, through self-relative offsets from their words.
    st32(kSet + 4, kPage0 - (kSet + 4));
    st32(kSet + 8, kPage1 - (kSet + 8));
    st32(kPage1 + 4 * 0x41, kGlyph - (kPage1 + 4 * 0x41));
    st32(kPage0 + 4 * 7, kGlyph0 - (kPage0 + 4 * 7));
    put_floats(kGlyph, {0.125f, 0.25f, 0.5f, 0.75f});
    st16(kGlyph + 16, 10);
    st16(kGlyph + 18, 8);
    st16(kGlyph0 + 16, 7);
    st16(kGlyph0 + 18, 5);
    // The anchor bodies lie in the routine in address order; the table names them in mode order
    // unless a test changes it.
    for (uint32_t i = 0; i < 8; ++i) st32(table() + 4 * i, body(i));
    draw_ = &fake(kDrawSlot, "draw").pops(4).does([this](GuestContext&, const FakeCall& k) {
      Quad q{};
      q.word = ld32(k.args[0]);
      q.x = static_cast<int16_t>(ld16(k.args[0] + 4));
      q.y = static_cast<int16_t>(ld16(k.args[0] + 6));
      q.w = static_cast<int16_t>(ld16(k.args[0] + 8));
      q.h = static_cast<int16_t>(ld16(k.args[0] + 10));
      for (uint32_t i = 0; i < 4; ++i) q.uv[i] = ldf32(k.args[0] + 12 + 4 * i);
      quads_.push_back(q);
    });
    select_ = &fake(kSelectSlot, "select").pops(12);
  }
  static uint32_t table() { return guest_data::ScreenObject_DrawGlyph_JumpTable; }
  static uint32_t body(uint32_t i) { return guest_addr::ScreenObject_DrawGlyph + 0x40 + 0x18 * i; }
  int draw(int32_t x, int32_t y, uint32_t code, float scale, uint32_t mode) {
    return call_this(ScreenObject_DrawGlyph, kObject, static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y), code, scale, mode, 0x77u);
  }
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  std::vector<Quad> quads_;
};

// The example of the anchors: the fourth body, scale 2.0, a 10 x 8 glyph at (x - 5, y - 8), drawn
// 20 x 16 (the horizontal offset from the unscaled width, the vertical from the scaled height).
TEST_F(GlyphDrawTest, FourthBodyCentresOnTheUnscaledWidthAndScaledHeight) {
  EXPECT_EQ(draw(100, 50, 0x0141, 2.0f, 4), 24);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0].word, 0xCAFE0001u);
  EXPECT_EQ(quads_[0].x, 95);
  EXPECT_EQ(quads_[0].y, 42);
  EXPECT_EQ(quads_[0].w, 20);
  EXPECT_EQ(quads_[0].h, 16);
  EXPECT_EQ(quads_[0].uv[0], 0.125f);
  EXPECT_EQ(quads_[0].uv[3], 0.75f);
  EXPECT_EQ(draw_->call(0).ecx, kObject);
  EXPECT_EQ(draw_->call(0).ret, guest_addr::ScreenObject_DrawGlyph + 4);
  EXPECT_EQ(select_->count(), 0u) << "the texture record is the selected one";
}

// Each size times the scale is converted from the x87 stack: 100 x 0.96f and 25 x 0.96f, worked
// out with exact fractions, are 95.99999785 and 23.99999946 at 53 bits, 96 and 24 once rounded to
// 24 bits.
TEST_F(GlyphDrawTest, ScaledSizeAtEachPrecision) {
  st16(kGlyph + 16, 100);
  st16(kGlyph + 18, 25);
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(draw(100, 50, 0x0141, 0.96f, 0), 24);
  }
  ASSERT_EQ(quads_.size(), 2u);
  EXPECT_EQ(quads_[0].w, 95);
  EXPECT_EQ(quads_[0].h, 23);
  EXPECT_EQ(quads_[1].w, 96);
  EXPECT_EQ(quads_[1].h, 24);
}

// Every anchor, scale 1.5: W = 15, H = 12 (halves 5 of the width 10 and 6 of H).
TEST_F(GlyphDrawTest, AnchorsFollowTheBodiesTheTableNames) {
  struct Case {
    uint32_t mode;
    int16_t x, y;
  };
  const Case cases[] = {{0, 100, 50}, {1, 100, 44}, {2, 100, 38}, {3, 95, 50}, {4, 95, 44},
                        {5, 95, 38},  {6, 90, 50},  {7, 90, 44},  {8, 90, 38}, {9, 100, 50}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    quads_.clear();
    EXPECT_EQ(draw(100, 50, 0x0141, 1.5f, k.mode), 24);
    ASSERT_EQ(quads_.size(), 1u);
    EXPECT_EQ(quads_[0].x, k.x);
    EXPECT_EQ(quads_[0].y, k.y);
    EXPECT_EQ(quads_[0].w, 15);
    EXPECT_EQ(quads_[0].h, 12);
  }
}

// The table decides the body: mode 1 naming the eighth body anchors at the bottom right.
TEST_F(GlyphDrawTest, TheTableEntryNotTheModePicksTheBody) {
  st32(table(), body(7));
  st32(table() + 4 * 7, body(0));
  EXPECT_EQ(draw(100, 50, 0x0141, 1.0f, 1), 24);
  ASSERT_EQ(quads_.size(), 1u);
  EXPECT_EQ(quads_[0].x, 90);
  EXPECT_EQ(quads_[0].y, 42);
}

// A glyph that is missing on the way (no set, no texture record, no page, no entry) draws nothing.
TEST_F(GlyphDrawTest, MissingLinksDrawNothing) {
  struct Case {
    const char* what;
    uint32_t code;
    uint32_t field;
  };
  const Case cases[] = {{"no glyph set", 0x0141, 168},
                        {"no texture record", 0x0141, 172},
                        {"no page", 0x0241, 0},
                        {"no entry", 0x0142, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const uint32_t saved = k.field == 0 ? 0 : ld32(kObject + k.field);
    if (k.field != 0) st32(kObject + k.field, 0);
    st32(kObject + 176, 0);  // would select a texture
    EXPECT_EQ(draw(1, 2, k.code, 1.0f, 0), 24);
    EXPECT_TRUE(call_log().empty());
    if (k.field != 0) st32(kObject + k.field, saved);
  }
}

// Slot 39 selects the texture record only when it is not the selected one.
TEST_F(GlyphDrawTest, SelectsTheTextureRecordWhenItDiffers) {
  st32(kObject + 176, 0x12340000u);
  EXPECT_EQ(draw(0, 0, 0x0141, 1.0f, 0), 24);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"select", "draw"}));
  EXPECT_EQ(select_->call(0).ecx, kObject);
  EXPECT_EQ(select_->call(0).args[0], kTexture);
  EXPECT_EQ(select_->call(0).args[1], 0x77u);
  EXPECT_EQ(select_->call(0).args[2], 0u);
}

// Only the low 16 bits of the code count.
TEST_F(GlyphDrawTest, TheCodeIsSixteenBits) {
  EXPECT_EQ(draw(0, 0, 0xABCD0141u, 1.0f, 0), 24);
  EXPECT_EQ(quads_.size(), 1u);
}

TEST_F(GlyphDrawTest, GlyphSizeOfPageZero) {
  constexpr uint32_t kOut = 0x600000;
  struct Case {
    uint32_t index;
    float scale;
    uint32_t w, h;
  };
  const Case cases[] = {{7, 1.0f, 7, 5},
                        {0x107, 1.0f, 7, 5},                   // only the low byte is the index
                        {7, 2.5f, 17, 12},                     // 17.5 and 12.5 truncated
                        {7, -1.5f, 0xFFFFFFF6u, 0xFFFFFFF9u},  // -10.5, -7.5 toward zero
                        {7, 1e30f, 0x80000000u, 0x80000000u},
                        {8, 1.0f, 0, 0}};  // no glyph
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scale);
    put_words(kOut, {0x5555u, 0x6666u});
    EXPECT_EQ(call_this(ScreenObject_GetGlyphSize, kObject, kOut, k.index, k.scale), 12);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(ld32(kOut), k.w);
    EXPECT_EQ(ld32(kOut + 4), k.h);
  }
  st32(kObject + 168, 0);
  EXPECT_EQ(call_this(ScreenObject_GetGlyphSize, kObject, kOut, 7u, 1.0f), 12);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(ld32(kOut + 4), 0u);
}

// ---- Binding a glyph set ----

constexpr uint32_t kPackage = 0x700000;
constexpr uint32_t kRoot = 0x710000;
constexpr uint32_t kEntries = 0x720000;
constexpr uint32_t kChunkHolder = 0x730000;
constexpr uint32_t kChunks = 0x731000;

class ResolveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPackage + 36, kRoot);
    st32(kRoot + 184, kEntries - (kRoot + 184));
    st32(kRoot + 72, kChunkHolder);
    st32(kChunkHolder + 8, kChunks);
    put_words(kChunks, {0x740000u, 0x750000u});
    st32(kEntries + 16 * 3 + 12, kSet);
    st32(kSet, 70);  // chunk 1, record 6
    put_words(kObject + 168, {0x1111u, 0x2222u});
  }
};

TEST_F(ResolveTest, BindsTheSetAndItsTextureRecord) {
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(3);
  EXPECT_EQ(call_this(Object_ResolvePackageEntry180, kObject, kPackage, 0x0B000042u), 8);
  EXPECT_EQ(find.call(0).args[0], 0x0B000042u);
  EXPECT_EQ(find.call(0).args[1], kRoot + 180);
  EXPECT_EQ(find.call(0).args[2], 16u);
  EXPECT_EQ(ld32(kObject + 168), kSet);
  EXPECT_EQ(ld32(kObject + 172), 0x750000u + 6 * 80);
}

TEST_F(ResolveTest, AnUnknownIdClearsBoth) {
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0xFFFFFFFFu);
  EXPECT_EQ(call_this(Object_ResolvePackageEntry180, kObject, kPackage, 5u), 8);
  EXPECT_EQ(ld32(kObject + 168), 0u);
  EXPECT_EQ(ld32(kObject + 172), 0u);
}

TEST_F(ResolveTest, NoPackageOrNoDataChangesNothing) {
  fake(guest_addr::IdTable_Find, "IdTable_Find").returns(3);
  EXPECT_EQ(call_this(Object_ResolvePackageEntry180, kObject, 0u, 5u), 8);
  st32(kPackage + 36, 0);
  EXPECT_EQ(call_this(Object_ResolvePackageEntry180, kObject, kPackage, 5u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObject + 168), 0x1111u);
  EXPECT_EQ(ld32(kObject + 172), 0x2222u);
}

}  // namespace glyph_draw_test
