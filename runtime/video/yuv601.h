// One studio-range BT.601 sample (luma 16..235, chroma centred on 128) as 8-bit red, green and
// blue: the integer form in 1/256 steps, rounded to nearest and clamped. Shared by the
// framebuffer window's overlay and the device layer's YUY2 / UYVY texture upload.
#pragma once

#include <algorithm>
#include <cstdint>

struct Yuv601Rgb {
  uint8_t r, g, b;
};

inline Yuv601Rgb yuv601_studio_rgb(int y, int u, int v) {
  const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
  const auto channel = [](int x) { return static_cast<uint8_t>(std::clamp(x >> 8, 0, 255)); };
  return {channel(c + 409 * e), channel(c - 100 * d - 208 * e), channel(c + 516 * d)};
}
