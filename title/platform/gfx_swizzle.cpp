// Stand-in for the texture library's swizzle: a linear image copied into the GPU's swizzled
// texel order, where the bits of x and y are interleaved (x first) while both sides have bits
// left, and the longer side's remaining bits come on top.
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

// The rectangle {left, top, right (exclusive), bottom (exclusive)} and the point {x, y}.
namespace SwizzleRect {
inline constexpr uint32_t kLeft = 0;
inline constexpr uint32_t kTop = 4;
inline constexpr uint32_t kRight = 8;
inline constexpr uint32_t kBottom = 12;
}  // namespace SwizzleRect

namespace SwizzlePoint {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
}  // namespace SwizzlePoint

// Which bits of a texel's index carry x and which carry y, for an image of that size.
void swizzle_masks(uint32_t width, uint32_t height, uint32_t* x_mask, uint32_t* y_mask) {
  uint32_t xm = 0, ym = 0, bit = 1;
  for (uint64_t t = 1; (t < width || t < height) && bit != 0; t <<= 1) {
    if (t < width) {
      xm |= bit;
      bit <<= 1;
    }
    if (t < height && bit != 0) {
      ym |= bit;
      bit <<= 1;
    }
  }
  *x_mask = xm;
  *y_mask = ym;
}

// The bits of v spread over the set bits of mask, lowest first.
uint32_t spread_bits(uint32_t v, uint32_t mask) {
  uint32_t out = 0;
  for (uint32_t bit = 1; mask != 0; bit <<= 1) {
    uint32_t lowest = mask & (~mask + 1);
    if ((v & bit) != 0) out |= lowest;
    mask &= mask - 1;
  }
  return out;
}

}  // namespace

// (source, source pitch or 0 (rows of width texels, packed), source rectangle or 0 (the whole
// width x height), destination, width, height (of the swizzled image), destination point or 0,
// bytes per texel), stdcall: each texel of the source rectangle goes to its swizzled place in the
// destination, its position moved from the rectangle's corner to the point. Texels that would
// land outside the width x height image are not written.
GUEST_UNPLACED(Gfx_SwizzleRect) {
  uint32_t source = c.arg(0);
  uint32_t pitch = c.arg(1);
  uint32_t rect = c.arg(2);
  uint32_t destination = c.arg(3);
  uint32_t width = c.arg(4);
  uint32_t height = c.arg(5);
  uint32_t point = c.arg(6);
  uint32_t bytes = c.arg(7);
  uint32_t left = 0, top = 0, right = width, bottom = height;
  if (rect != 0) {
    left = ld32(rect + SwizzleRect::kLeft);
    top = ld32(rect + SwizzleRect::kTop);
    right = ld32(rect + SwizzleRect::kRight);
    bottom = ld32(rect + SwizzleRect::kBottom);
  }
  uint32_t to_x = point != 0 ? ld32(point + SwizzlePoint::kX) : 0;
  uint32_t to_y = point != 0 ? ld32(point + SwizzlePoint::kY) : 0;
  if (pitch == 0) pitch = width * bytes;
  uint32_t x_mask = 0, y_mask = 0;
  swizzle_masks(width, height, &x_mask, &y_mask);
  for (uint32_t y = top; y < bottom; ++y) {
    uint32_t dy = to_y + (y - top);
    if (dy >= height) break;
    uint32_t row = source + y * pitch;
    uint32_t y_bits = spread_bits(dy, y_mask);
    for (uint32_t x = left; x < right; ++x) {
      uint32_t dx = to_x + (x - left);
      if (dx >= width) break;
      guest_copy(destination + (spread_bits(dx, x_mask) | y_bits) * bytes, row + x * bytes, bytes);
    }
  }
  c.ret(32);
}
