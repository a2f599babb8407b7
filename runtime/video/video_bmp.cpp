#include "runtime/video/video_bmp.h"

#include <cstdio>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  put16(out, at, v);
  put16(out, at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> bmp24_encode(const uint32_t* pixels, uint32_t width, uint32_t height) {
  const uint32_t row_bytes = (3 * width + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * height;
  std::vector<uint8_t> out(54 + size_t{image_bytes}, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, image_bytes + 54);
  put32(out, 10, 54);
  put32(out, 14, 40);
  put32(out, 18, width);
  put32(out, 22, height);
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, image_bytes);
  size_t at = 54;
  for (uint32_t r = height; r-- > 0;) {
    const uint32_t* row = pixels + size_t{r} * width;
    for (uint32_t x = 0; x < width; ++x) {
      out[at + 3 * x] = static_cast<uint8_t>(row[x]);
      out[at + 3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
      out[at + 3 * x + 2] = static_cast<uint8_t>(row[x] >> 16);
    }
    at += row_bytes;
  }
  return out;
}

bool bmp24_write(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const std::vector<uint8_t> bytes = bmp24_encode(pixels, width, height);
  const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && whole;
}
