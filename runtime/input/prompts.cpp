/*
 * Copies the title's button picture at a whole scale, then clears each cell that has something to
 * show and draws a key cap or mouse there. prompts_render_keycaps finds a label for the cell and
 * passes it to draw_input_icon, which picks draw_mouse or draw_key_cap; both build their shapes
 * from canvas_fill_rounded, which writes through canvas_blend. Later fills cover earlier ones, so
 * the order of calls within an icon is its layering. Binding names are looked up during the
 * render, so a changed binding shows only in a newly rendered image.
 */
#include "runtime/input/prompts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/input/mkb_bindings.h"

namespace {

constexpr uint32_t kLight = 0xD8DCE6, kDark = 0x2A2C33, kHighlight = 0xFF9B1E, kShadow = 0x000000;

// Rectangles are in unscaled picture pixels with x1 and y1 exclusive: the first cell is 29 wide
// and 33 high. Cells of kinds 1 to 3 carry binding -1, which is never looked up. The tests pick
// cells by index.
const PromptCell kCells[kPromptCellCount] = {
    {32, 71, 61, 104, 0, kMkbWhite},    {65, 1, 103, 34, 0, kMkbLeftTrigger},
    {1, 36, 35, 69, 0, kMkbDpadUp},     {36, 36, 70, 69, 0, kMkbDpadRight},
    {104, 1, 138, 34, 0, kMkbDpadDown}, {139, 1, 173, 34, 0, kMkbDpadLeft},
    {204, 36, 234, 69, 0, kMkbY},       {62, 71, 91, 104, 0, kMkbB},
    {173, 36, 203, 69, 0, kMkbA},       {1, 71, 31, 104, 0, kMkbX},
    {92, 71, 120, 104, 0, kMkbBlack},   {26, 1, 64, 34, 0, kMkbRightTrigger},
    {174, 1, 208, 34, 0, kMkbBack},     {105, 36, 138, 69, 0, kMkbStart},
    {139, 36, 172, 69, 1, -1},          {71, 36, 104, 69, 2, -1},
    {209, 1, 243, 34, 3, -1},
};

// Four one-character names of the bindings as a label; false when one is not a single character.
bool four_letters(const int (&bindings)[4], char* label) {
  for (int i = 0; i < 4; ++i) {
    const char* n = mkb_binding_first_name(mkb_bindings(), bindings[i]);
    // The empty test must come before n[1] is read. A failure part way leaves the letters already
    // written in label.
    if (n == nullptr || n[0] == '\0' || n[1] != '\0') return false;
    label[i] = n[0];
  }
  label[4] = '\0';
  return true;
}

}  // namespace

const PromptCell* prompt_cells() { return kCells; }

// Source-over on straight alpha: o is the new alpha, and each channel is the alpha-weighted sum
// divided by o. Red at 0.5 over 0x80FFFFFF gives o = 0.751, red 255 and the other channels 85:
// 0xC0FF5555.
void canvas_blend(Canvas* c, int x, int y, uint32_t colour, double coverage) {
  // Shapes may overhang the canvas because outside pixels are dropped here; the negated comparison
  // also rejects a NaN coverage.
  if (x < 0 || y < 0 || x >= c->width || y >= c->height || !(coverage > 0)) return;
  const double f = std::min(coverage, 1.0);
  uint32_t& p = c->pixels[static_cast<size_t>(y) * static_cast<size_t>(c->width) + x];
  const double a = ((p >> 24) & 0xFF) / 255.0;
  const double o = (1 - f) * a + f;
  if (!(o > 0)) return;
  uint32_t out = static_cast<uint32_t>(o * 255 + 0.5) << 24;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double dst = (p >> shift) & 0xFF;
    const double src = (colour >> shift) & 0xFF;
    const uint32_t v = static_cast<uint32_t>((dst * a * (1 - f) + src * f) / o + 0.5);
    out |= std::min(v, 255u) << shift;
  }
  p = out;
}

// Signed distance to the outline: negative inside, zero on it, positive outside. With half sizes
// 10 and 5, radius 2 and a point 9 right and 4 down of the centre, both q are 1, giving 1.41 - 2 =
// -0.59.
double rounded_box_distance(double px, double py, double cx, double cy, double hw, double hh,
                            double r) {
  const double qx = std::fabs(px - cx) - hw + r;
  const double qy = std::fabs(py - cy) - hh + r;
  const double mx = std::max(qx, 0.0), my = std::max(qy, 0.0);
  return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0) - r;
}

void canvas_fill_rounded(Canvas* c, double x0, double y0, double x1, double y1, double r,
                         uint32_t colour, double alpha) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  // The extra pixel on each side catches the soft edge, which reaches half a pixel beyond the
  // outline.
  for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y) {
    for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
      const double d = rounded_box_distance(x + 0.5, y + 0.5, cx, cy, hw, hh, r);
      // With alpha 1, a pixel centre on the outline gets half coverage, one half a pixel inside
      // gets all and one half a pixel outside none.
      canvas_blend(c, x, y, colour, (0.5 - d) * alpha);
    }
  }
}

const char* key_label_abbreviation(const char* name) {
  static const struct {
    const char* name;
    const char* shown;
  } kAbbreviations[] = {
      {"Backspace", "Bksp"},    {"CapsLock", "Caps"},      {"PageUp", "PgUp"},
      {"PageDown", "PgDn"},     {"Insert", "Ins"},         {"Delete", "Del"},
      {"Escape", "Esc"},        {"LShift", "Shift"},       {"RShift", "Shift"},
      {"LCtrl", "Ctrl"},        {"RCtrl", "Ctrl"},         {"LAlt", "Alt"},
      {"RAlt", "Alt"},          {"Up", "\xE2\x86\x91"},    {"Down", "\xE2\x86\x93"},
      {"Left", "\xE2\x86\x90"}, {"Right", "\xE2\x86\x92"},
  };
  for (const auto& a : kAbbreviations) {
    if (std::strcmp(a.name, name) == 0) return a.shown;
  }
  // An unlisted name comes back as the caller's own pointer, so the result lives only as long as
  // that string.
  return name;
}

void draw_key_cap(Canvas* c, double x0, double y0, double x1, double y1, const char* label) {
  const double h = y1 - y0;
  // All insets scale with the height. At 32 high u is 1: the light body stops 4 above the bottom,
  // baring the shadow, and the text box lies 2 inside the dark face on every side.
  const double u = h / 32;
  canvas_fill_rounded(c, x0 + u, y0 + 3 * u, x1 - u, y1 - u, 6 * u, kShadow, 0.45);
  canvas_fill_rounded(c, x0, y0, x1 - 2 * u, y1 - 4 * u, 6 * u, kLight, 1);
  canvas_fill_rounded(c, x0 + 2 * u, y0 + 2 * u, x1 - 4 * u, y1 - 6 * u, 4 * u, kDark, 1);
  canvas_text(c, key_label_abbreviation(label), static_cast<int>(x0 + 4 * u),
              static_cast<int>(y0 + 4 * u), static_cast<int>((x1 - x0) - 10 * u),
              static_cast<int>(h - 12 * u), 0xFFFFFF);
}

// This kind is not PromptCell::kind: 1 highlights the left button, 2 the right, 3 and 9 the wheel,
// and 0 adds marks on both sides for motion.
void draw_mouse(Canvas* c, double x0, double y0, double x1, double y1, int kind) {
  const double cx = (x0 + x1) / 2;
  const double u = (y1 - y0) / 32;
  const double H = (y1 - y0) - 2 * u;
  const double w = 0.34 * H;
  const double t = y0 + u;
  const double b = t + H;
  const double s = t + 0.45 * H;
  const double cy = (t + b) / 2;
  canvas_fill_rounded(c, cx - w, t, cx + w, b, w, kLight, 1);
  canvas_fill_rounded(c, cx - w + 2 * u, t + 2 * u, cx + w - 2 * u, b - 2 * u, w - 2 * u, kDark, 1);
  if (kind == 1 || kind == 2) {
    for (int py = static_cast<int>(t); py <= static_cast<int>(s); ++py) {
      for (int px = static_cast<int>(cx - w); px <= static_cast<int>(cx + w); ++px) {
        const double pcx = px + 0.5, pcy = py + 0.5;
        if (!(pcy < s - u)) continue;
        if (kind == 1 && !(pcx < cx - u)) continue;
        if (kind == 2 && !(pcx > cx + u)) continue;
        // Measured against the dark face's own outline, so the highlight follows its rounded top,
        // while the tests above keep it u away from the dividing lines.
        const double d =
            rounded_box_distance(pcx, pcy, cx, cy, w - 2 * u, H / 2 - 2 * u, w - 2 * u);
        canvas_blend(c, px, py, kHighlight, 0.5 - d);
      }
    }
  }
  canvas_fill_rounded(c, cx - 0.75 * u, t + 2 * u, cx + 0.75 * u, s, 0, kLight, 1);
  canvas_fill_rounded(c, cx - w + 2 * u, s - 0.75 * u, cx + w - 2 * u, s + 0.75 * u, 0, kLight, 1);
  canvas_fill_rounded(c, cx - 2.2 * u, t + 0.12 * H, cx + 2.2 * u, t + 0.34 * H, 2.2 * u,
                      (kind == 3 || kind == 9) ? kHighlight : kLight, 1);
  if (kind == 0) {
    const int n = static_cast<int>(4 * u);
    for (int side = -1; side <= 1; side += 2) {
      for (int j = 0; j < n; ++j) {
        // Columns step inward one pixel at a time as their height shrinks: with u = 1, four
        // columns of half height 3.5, 2.625, 1.75 and 0.875.
        const double x = cx + side * (5.5 * u + w - j);
        const double half = (1 - j / (4 * u)) * 3.5 * u;
        canvas_fill_rounded(c, x - 0.6 * u, cy - half, x + 0.6 * u, cy + half, 0, kHighlight, 1);
      }
    }
  }
}

void draw_input_icon(Canvas* c, double x0, double y0, double x1, double y1, const char* name) {
  if (std::strcmp(name, "Mouse1") == 0) return draw_mouse(c, x0, y0, x1, y1, 1);
  if (std::strcmp(name, "Mouse2") == 0) return draw_mouse(c, x0, y0, x1, y1, 2);
  if (std::strcmp(name, "Mouse3") == 0) return draw_mouse(c, x0, y0, x1, y1, 3);
  if (std::strcmp(name, "WheelUp") == 0 || std::strcmp(name, "WheelDown") == 0) {
    return draw_mouse(c, x0, y0, x1, y1, 9);
  }
  if (std::strcmp(name, "Mouse4") == 0 || std::strcmp(name, "Mouse5") == 0) {
    // name[5] is the digit after "Mouse", so "Mouse4" is labelled "M4".
    const char label[3] = {'M', name[5], '\0'};
    return draw_key_cap(c, x0, y0, x1, y1, label);
  }
  draw_key_cap(c, x0, y0, x1, y1, name);
}

uint32_t* prompts_render_keycaps(const uint32_t* title_image, int scale) {
  const int s = scale <= 0 ? 1 : scale;
  const int width = kPromptImageWidth * s, height = kPromptImageHeight * s;
  auto* pixels = static_cast<uint32_t*>(
      std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), sizeof(uint32_t)));
  if (pixels == nullptr) return nullptr;
  Canvas c{width, height, pixels};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division repeats source pixels: at scale 3, columns 3 to 5 all read column 1.
      pixels[static_cast<size_t>(y) * width + x] = title_image[(y / s) * kPromptImageWidth + x / s];
    }
  }
  for (const PromptCell& cell : kCells) {
    // Copied: the name lives in the bindings' one shared buffer.
    char label[16] = {};
    if (cell.kind == 0) {
      const char* n = mkb_binding_first_name(mkb_bindings(), cell.binding);
      if (n == nullptr) continue;
      // At most 15 bytes are copied, so the zeroed array keeps its terminator.
      std::strncpy(label, n, sizeof label - 1);
    } else if (cell.kind == 1) {
      const int moves[4] = {kMkbMoveForward, kMkbMoveLeft, kMkbMoveBack, kMkbMoveRight};
      // Each continue here comes before the cell is cleared, which is what leaves the title's
      // picture in place.
      if (!four_letters(moves, label)) continue;
    } else if (cell.kind == 3) {
      const int dpad[4] = {kMkbDpadUp, kMkbDpadRight, kMkbDpadDown, kMkbDpadLeft};
      if (!four_letters(dpad, label)) {
        const char* up = mkb_binding_first_name(mkb_bindings(), kMkbDpadUp);
        if (up == nullptr || std::strcmp(up, "Up") != 0) continue;
        // Overwrites whatever four_letters left behind; the two arrows take six bytes and a
        // terminator.
        std::strcpy(label, "\xE2\x86\x95\xE2\x86\x94");
      }
    }
    const int x0 = cell.x0 * s, y0 = cell.y0 * s, x1 = cell.x1 * s, y1 = cell.y1 * s;
    // Icons blend and do not fill their cell, so without clearing the old button would show around
    // the rounded corners.
    for (int y = y0; y < y1; ++y) {
      std::memset(pixels + static_cast<size_t>(y) * width + x0, 0,
                  static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    }
    if (cell.kind == 2) {
      draw_mouse(&c, x0, y0, x1, y1, 0);
    } else {
      draw_input_icon(&c, x0, y0, x1, y1, label);
    }
  }
  return pixels;
}
