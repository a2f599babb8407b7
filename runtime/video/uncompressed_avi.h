// An uncompressed AVI movie written for the player's test and its timer: every frame 24-bit
// pixels, bottom-up as the format stores them, the left half red and the right half blue. Media
// Foundation reads it without any codec, so a machine that decodes no WMV can still play it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace uncompressed_avi {

inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void fourcc(std::vector<uint8_t>& b, const char* c) { b.insert(b.end(), c, c + 4); }
inline void patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace uncompressed_avi

// Writes the movie of `frames` frames of w x h at `fps` frames per second to `out`, one frame at a
// time (a long movie is never held whole in memory). False when a write failed.
inline bool write_uncompressed_avi(std::ostream& out, uint32_t w, uint32_t h, uint32_t frames,
                                   uint32_t fps) {
  using namespace uncompressed_avi;
  const uint32_t row = (w * 3 + 3) & ~3u, image = row * h;
  std::vector<uint8_t> pixels(image, 0);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &pixels[size_t{y} * row + 3 * x];
      if (x < w / 2) p[2] = 0xFF; else p[0] = 0xFF;  // B, G, R order
    }
  }
  const uint32_t chunk = 8 + image;  // "00db", its size, the pixels
  std::vector<uint8_t> b;
  fourcc(b, "RIFF");
  put32(b, 0);
  fourcc(b, "AVI ");
  fourcc(b, "LIST");
  const size_t hdrl_size = b.size();
  put32(b, 0);
  fourcc(b, "hdrl");
  fourcc(b, "avih");
  put32(b, 56);
  put32(b, 1000000 / fps);
  put32(b, image * fps);
  put32(b, 0);
  put32(b, 0x10);  // has an index
  put32(b, frames);
  put32(b, 0);
  put32(b, 1);
  put32(b, image);
  put32(b, w);
  put32(b, h);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  fourcc(b, "LIST");
  const size_t strl_size = b.size();
  put32(b, 0);
  fourcc(b, "strl");
  fourcc(b, "strh");
  put32(b, 56);
  fourcc(b, "vids");
  put32(b, 0);
  put32(b, 0);
  put16(b, 0);
  put16(b, 0);
  put32(b, 0);
  put32(b, 1);    // scale
  put32(b, fps);  // rate
  put32(b, 0);
  put32(b, frames);
  put32(b, image);
  put32(b, 0xFFFFFFFFu);
  put32(b, 0);
  put16(b, 0);
  put16(b, 0);
  put16(b, w);
  put16(b, h);
  fourcc(b, "strf");
  put32(b, 40);
  put32(b, 40);
  put32(b, w);
  put32(b, h);
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, image);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  patch32(b, strl_size, static_cast<uint32_t>(b.size() - strl_size - 4));
  patch32(b, hdrl_size, static_cast<uint32_t>(b.size() - hdrl_size - 4));
  fourcc(b, "LIST");
  const uint32_t movi_bytes = 4 + frames * chunk;  // "movi" and the frame chunks
  put32(b, movi_bytes);
  fourcc(b, "movi");
  const uint32_t index_bytes = 8 + frames * 16;
  const uint32_t riff_bytes = static_cast<uint32_t>(b.size() - 8) + frames * chunk + index_bytes;
  patch32(b, 4, riff_bytes);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));

  std::vector<uint8_t> head;
  fourcc(head, "00db");
  put32(head, image);
  for (uint32_t f = 0; f < frames && out; ++f) {
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    out.write(reinterpret_cast<const char*>(pixels.data()),
              static_cast<std::streamsize>(pixels.size()));
  }

  // The index: each chunk's offset from the "movi" tag.
  std::vector<uint8_t> index;
  fourcc(index, "idx1");
  put32(index, frames * 16);
  for (uint32_t f = 0; f < frames; ++f) {
    fourcc(index, "00db");
    put32(index, 0x10);
    put32(index, 4 + f * chunk);
    put32(index, image);
  }
  out.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
  return static_cast<bool>(out);
}
