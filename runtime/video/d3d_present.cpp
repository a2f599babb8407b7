/*
 * Fits a frame into a client area without distortion, leaving equal bars on two opposite sides.
 */
#include "runtime/video/d3d_present.h"

#include <algorithm>

D3dPresentViewport d3d_present_viewport(uint32_t client_width, uint32_t client_height,
                                        uint32_t frame_width, uint32_t frame_height) {
  const float cw = static_cast<float>(client_width), ch = static_cast<float>(client_height);
  // A 1280 x 720 client and a 640 x 480 frame give min(2, 1.5) = 1.5.
  const float s = std::min(cw / static_cast<float>(frame_width), ch / static_cast<float>(frame_height));
  const float w = s * static_cast<float>(frame_width);
  const float h = s * static_cast<float>(frame_height);
  return D3dPresentViewport{(cw - w) / 2.0f, (ch - h) / 2.0f, w, h};
}
