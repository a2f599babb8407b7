// Key-cap prompt images: the title's 256 × 128 picture of controller buttons, scaled up by a
// whole factor, with each button's cell redrawn as the key cap or mouse icon of the input bound to
// that button in mkb.ini. Drawn in software into 32-bit words 0xAARRGGBB with straight alpha,
// uploaded by the Direct3D 11 back end as a B8G8R8A8 texture.
#pragma once

#include <cstdint>

struct Canvas {
  int width;
  int height;
  uint32_t* pixels;  // rows without padding
};

inline constexpr int kPromptImageWidth = 256;
inline constexpr int kPromptImageHeight = 128;
inline constexpr int kPromptCellCount = 17;

struct PromptCell {
  int x0, y0, x1, y1;
  int kind;     // 0 one binding, 1 movement keys, 2 mouse motion, 3 d-pad keys
  int binding;  // kind 0: the binding shown
};
const PromptCell* prompt_cells();

// A new image of (256 × scale) × (128 × scale) words (scale 0 counts as 1), or null when it cannot
// be allocated; free it with std::free.
uint32_t* prompts_render_keycaps(const uint32_t* title_image, int scale);

void canvas_blend(Canvas* c, int x, int y, uint32_t colour, double coverage);
void canvas_fill_rounded(Canvas* c, double x0, double y0, double x1, double y1, double radius,
                         uint32_t colour, double alpha);
double rounded_box_distance(double px, double py, double cx, double cy, double half_width,
                            double half_height, double radius);
void draw_key_cap(Canvas* c, double x0, double y0, double x1, double y1, const char* label);
void draw_mouse(Canvas* c, double x0, double y0, double x1, double y1, int kind);
void draw_input_icon(Canvas* c, double x0, double y0, double x1, double y1, const char* name);
const char* key_label_abbreviation(const char* name);
// Draws UTF-8 text centred in the box with the largest bold font that fits (host fonts; nothing
// where the host has none).
void canvas_text(Canvas* c, const char* text, int x, int y, int width, int height, uint32_t colour);
