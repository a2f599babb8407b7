#include "runtime/input/prompts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/core/testing/test_env.h"
#include "runtime/input/mkb.h"
#include "runtime/input/mkb.h"
#include "runtime/input/mkb_bindings.h"

namespace {

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A recognisable title image: every pixel opaque, its colour from its position.
    for (int y = 0; y < kPromptImageHeight; ++y) {
      for (int x = 0; x < kPromptImageWidth; ++x) title_[y * 256 + x] = 0xFF000000u | (y << 8) | x;
    }
  }
  void TearDown() override {
    mkb_capture_destroy(capture_);
  }
  // The prompts show the bindings of the current capture.
  void use_bindings(const MkbBindings& bindings) {
    MkbConfig config;
    config.bindings = bindings;
    mkb_capture_destroy(capture_);
    capture_ = mkb_capture_create(config, MkbHostOps{});
    mkb_capture_set_current(capture_);
  }
  MkbCapture* capture_ = nullptr;
  uint32_t title_[kPromptImageWidth * kPromptImageHeight];
};

uint32_t at(const uint32_t* image, int scale, int x, int y) {
  return image[static_cast<size_t>(y) * 256 * scale + x];
}

// Whether any pixel of the rectangle has the colour (alpha ignored, with a tolerance).
bool has_colour(const uint32_t* image, int scale, int x0, int y0, int x1, int y1, uint32_t rgb) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = at(image, scale, x, y);
      if ((p >> 24) < 200) continue;
      int diff = 0;
      for (int s = 0; s <= 16; s += 8)
        diff += std::abs(int((p >> s) & 0xFF) - int((rgb >> s) & 0xFF));
      if (diff < 12) return true;
    }
  }
  return false;
}

TEST_F(PromptsTest, LayoutOfTheDefaultBindings) {
  for (int scale : {0, 1, 3}) {
    SCOPED_TRACE(scale);
    uint32_t* image = prompts_render_keycaps(title_, scale);
    ASSERT_NE(image, nullptr);
    const int s = scale == 0 ? 1 : scale;
    // Outside every cell: the title's picture, repeated s times.
    EXPECT_EQ(at(image, s, 250 * s + s - 1, 120 * s), 0xFF000000u | (120 << 8) | 250);
    EXPECT_EQ(at(image, s, 0, 0), 0xFF000000u);
    const PromptCell* cells = prompt_cells();
    for (int i = 0; i < kPromptCellCount; ++i) {
      const PromptCell& c = cells[i];
      SCOPED_TRACE(i);
      // Every default binding has an input (the camera ones are not shown): every cell redrawn,
      // its corner cleared to transparent.
      EXPECT_EQ(at(image, s, c.x0 * s, c.y0 * s) >> 24, 0u);
      EXPECT_TRUE(has_colour(image, s, c.x0 * s, c.y0 * s, c.x1 * s, c.y1 * s, 0xD8DCE6));
    }
    // The right trigger (Mouse1): the mouse with its left button highlighted; the A cell (Space)
    // is a key cap without highlight; the mouse-motion cell has its highlighted bars.
    const PromptCell& rt = cells[11];
    const int mid = (rt.x0 + rt.x1) * s / 2;
    EXPECT_TRUE(has_colour(image, s, rt.x0 * s, rt.y0 * s, mid, (rt.y0 + 14) * s, 0xFF9B1E));
    EXPECT_FALSE(
        has_colour(image, s, mid + 2 * s, rt.y0 * s, rt.x1 * s, (rt.y0 + 14) * s, 0xFF9B1E));
    const PromptCell& a = cells[8];
    EXPECT_FALSE(has_colour(image, s, a.x0 * s, a.y0 * s, a.x1 * s, a.y1 * s, 0xFF9B1E));
    EXPECT_TRUE(has_colour(image, s, a.x0 * s, a.y0 * s, a.x1 * s, a.y1 * s, 0x2A2C33));
    const PromptCell& motion = cells[15];
    EXPECT_TRUE(
        has_colour(image, s, motion.x0 * s, motion.y0 * s, motion.x1 * s, motion.y1 * s, 0xFF9B1E));
    std::free(image);
  }
}

TEST_F(PromptsTest, CellsWithoutABindingKeepTheTitlePicture) {
  MkbBindings b = mkb_bindings_defaults();
  mkb_binding_line(b, "Start", "");
  mkb_binding_line(b, "MoveForward", "Up");  // not one character: the movement cell stays
  mkb_binding_line(b, "DpadUp", "PageUp");   // neither letters nor the arrows: the d-pad cell stays
  use_bindings(b);
  uint32_t* image = prompts_render_keycaps(title_, 2);
  ASSERT_NE(image, nullptr);
  const PromptCell* cells = prompt_cells();
  for (int i : {13, 14, 16}) {
    const PromptCell& c = cells[i];
    EXPECT_EQ(at(image, 2, c.x0 * 2 + 1, c.y0 * 2 + 1), title_[c.y0 * 256 + c.x0]) << i;
  }
  std::free(image);
}

TEST_F(PromptsTest, LabelsAndIcons) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"PageDown", "PgDn"},   {"Backspace", "Bksp"}, {"RCtrl", "Ctrl"},
               {"Up", "\xE2\x86\x91"}, {"Space", "Space"},    {"F5", "F5"}};
  for (const auto& c : cases) EXPECT_STREQ(key_label_abbreviation(c.name), c.shown);
  EXPECT_DOUBLE_EQ(rounded_box_distance(0, 0, 0, 0, 10, 5, 0), -5);
  EXPECT_DOUBLE_EQ(rounded_box_distance(13, 9, 0, 0, 10, 5, 0), 5);
  // A wheel binding shows the mouse with its wheel highlighted, Mouse4 a key cap.
  std::vector<uint32_t> pixels(64 * 64, 0);
  Canvas canvas{64, 64, pixels.data()};
  draw_input_icon(&canvas, 0, 0, 64, 64, "WheelDown");
  bool highlighted = false;
  for (uint32_t p : pixels) highlighted = highlighted || (p & 0xFFFFFF) == 0xFF9B1E;
  EXPECT_TRUE(highlighted);
  std::fill(pixels.begin(), pixels.end(), 0);
  draw_input_icon(&canvas, 0, 0, 64, 64, "Mouse4");
  EXPECT_EQ(pixels[40 * 64 + 20] & 0xFFFFFF, 0x2A2C33u);  // the key cap's dark face
  // Blending: half coverage of white over transparent gives opaque-half white.
  std::vector<uint32_t> one(1, 0);
  Canvas dot{1, 1, one.data()};
  canvas_blend(&dot, 0, 0, 0xFFFFFF, 0.5);
  EXPECT_EQ(one[0], 0x80FFFFFFu);
  canvas_blend(&dot, 5, 0, 0xFFFFFF, 1);  // outside: nothing
  canvas_blend(&dot, 0, 0, 0x000000, 0);  // no coverage: nothing
  EXPECT_EQ(one[0], 0x80FFFFFFu);
}

// A blend weighs what the pixel holds by the pixel's own alpha: white at half coverage and then
// black at half coverage on one pixel leave it three quarters covered, a third of that white; a
// transparent pixel's colour counts for nothing, an opaque pixel mixes by the coverage alone, and a
// coverage above 1 counts as 1.
TEST_F(PromptsTest, ABlendWeighsThePixelByItsOwnAlpha) {
  const struct {
    uint32_t pixel;
    std::initializer_list<std::pair<uint32_t, double>> blends;  // colour, coverage
    uint32_t result;
  } cases[] = {
      {0x00000000u, {{0xFFFFFF, 0.5}, {0x000000, 0.5}}, 0xC0555555u},
      {0x00FF0000u, {{0x00FF00, 0.25}}, 0x4000FF00u},
      {0xFF0000FFu, {{0xFF0000, 0.5}}, 0xFF800080u},
      {0x80FFFFFFu, {{0x0000FF, 2.0}}, 0xFF0000FFu},
  };
  for (const auto& k : cases) {
    uint32_t pixel = k.pixel;
    Canvas dot{1, 1, &pixel};
    for (const auto& [colour, coverage] : k.blends) canvas_blend(&dot, 0, 0, colour, coverage);
    EXPECT_EQ(pixel, k.result) << std::hex << "from " << k.pixel;
  }
}

}  // namespace
