/*
 * Turns a BMP or TGA file into one pixel layout, so that checks needn't know which format a frame
 * came from. Both readers load the whole file, test the header against its length, and only then
 * set the size and copy the pixels; a rejected file returns the untouched, empty FrameDump. The
 * pixel queries then work on that layout alone.
 */
#include "program/testing/frame_dump.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kHeaderBytes = 54;

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

// No bounds check here: x and y must lie inside the picture, as the clamped loops of count_unlike
// ensure.
uint32_t FrameDump::rgb(uint32_t x, uint32_t y) const {
  const uint8_t* p = bgr.data() + (uint64_t{y} * width + x) * 3;
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

uint32_t FrameDump::count_unlike(uint32_t colour, uint32_t x0, uint32_t y0, uint32_t x1,
                                 uint32_t y1) const {
  uint32_t n = 0;
  for (uint32_t y = y0; y < y1 && y < height; ++y)
    for (uint32_t x = x0; x < x1 && x < width; ++x) n += rgb(x, y) != colour ? 1 : 0;
  return n;
}

FrameDump frame_dump_read(const std::string& path) {
  const std::vector<uint8_t> b = file_bytes(path);
  FrameDump d;
  if (b.size() < kHeaderBytes || b[0] != 'B' || b[1] != 'M' || (b[28] != 24 && b[28] != 32))
    return d;
  // A negative height: rows top-down.
  const uint32_t bytes = b[28] / 8, w = le32(b, 18), raw_h = le32(b, 22);
  const bool top_down = static_cast<int32_t>(raw_h) < 0;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and give (15 +
  // 3) / 4 * 4 = 16.
  const uint32_t h = top_down ? 0 - raw_h : raw_h, row = (w * bytes + 3) / 4 * 4;
  if (w == 0 || h == 0 || le32(b, 10) != kHeaderBytes || le32(b, 2) != b.size() ||
      b.size() != kHeaderBytes + uint64_t{row} * h)
    return d;
  d.width = w;
  d.height = h;
  d.bgr.resize(uint64_t{w} * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* from = b.data() + kHeaderBytes + uint64_t{top_down ? y : h - 1 - y} * row;
    // Three bytes are kept of each pixel, so a 32-bit one loses its fourth.
    for (uint32_t x = 0; x < w; ++x)
      std::memcpy(d.bgr.data() + (uint64_t{y} * w + x) * 3, from + uint64_t{x} * bytes, 3);
  }
  return d;
}

FrameDump frame_dump_read_tga(const std::string& path) {
  const std::vector<uint8_t> b = file_bytes(path);
  FrameDump d;
  // Bit 0x20 marks rows stored from the top, so the copy below needs no flip.
  if (b.size() < 18 || b[2] != 2 || b[16] != 32 || (b[17] & 0x20) == 0) return d;
  const uint32_t w = b[12] | (uint32_t{b[13]} << 8), h = b[14] | (uint32_t{b[15]} << 8);
  if (w == 0 || h == 0 || b.size() != 18 + uint64_t{w} * h * 4) return d;
  d.width = w;
  d.height = h;
  d.bgr.resize(uint64_t{w} * h * 3);
  for (uint64_t i = 0; i < uint64_t{w} * h; ++i) std::memcpy(&d.bgr[i * 3], &b[18 + i * 4], 3);
  return d;
}
