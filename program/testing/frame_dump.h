// Test support: a framebuffer dump of the GPU's diagnostics (RECOMP_FB_DUMP), a 24-bit BMP of the
// presented surface with its rows bottom-up, or a screenshot of the Direct3D 11 back end (a 32-bit
// BMP, rows top-down), read back for checks of what a frame shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FrameDump {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgr;  // top row first, three bytes a pixel

  bool empty() const { return bgr.empty(); }
  // The pixel at (x, y) from the top left, as 0xRRGGBB.
  uint32_t rgb(uint32_t x, uint32_t y) const;
  // The pixels unlike `colour` inside the rectangle [x0, x1) x [y0, y1).
  uint32_t count_unlike(uint32_t colour, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const;
};

// Reads a dump or a screenshot: empty when the file is missing or is no whole 24- or 32-bit
// picture (its header's file size and picture size both those of the file).
FrameDump frame_dump_read(const std::string& path);
// Reads a render target dumped by the Direct3D 11 back end's frame trace (a 32-bit TGA, top row
// first): empty when the file is missing or is no whole picture.
FrameDump frame_dump_read_tga(const std::string& path);
