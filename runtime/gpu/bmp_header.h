// The header of the GPU's BMP picture files (framebuffer dumps, texture dumps, screenshots). No
// Windows header.
#pragma once

#include <cstdint>
#include <cstring>

// The 54-byte header of an uncompressed BMP of `height` rows of `width` pixels of `bits` (24 or
// 32) bits, each row padded to a multiple of 4 bytes, the pixels right after the header: "BM", the
// file size, the pixel data's offset 54; a 40-byte info header with the width, the height
// (negated when the rows run top-down, else they run bottom-up), 1 plane and the bits per pixel.
// Every other field is 0. The words are little-endian.
inline void bmp_header(uint8_t out[54], uint32_t width, uint32_t height, uint32_t bits,
                       bool top_down) {
  std::memset(out, 0, 54);
  out[0] = 'B';
  out[1] = 'M';
  const auto put32 = [out](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  const uint32_t row = (width * (bits / 8) + 3) & ~3u;
  put32(2, 54 + height * row);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, top_down ? 0u - height : height);
  out[26] = 1;
  out[28] = static_cast<uint8_t>(bits);
}
