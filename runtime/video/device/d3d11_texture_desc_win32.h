// The common Direct3D 11 texture description: one level, one slice, default usage. Shared by the
// Direct3D-8-style device and the GPU's Direct3D 11 back end.
#pragma once

#include <d3d11.h>

#include <cstdint>

inline D3D11_TEXTURE2D_DESC d3d11_plain_texture_desc(uint32_t width, uint32_t height, DXGI_FORMAT f,
                                                     uint32_t samples, UINT bind) {
  D3D11_TEXTURE2D_DESC d{};
  d.Width = width;
  d.Height = height;
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Format = f;
  d.SampleDesc.Count = samples;
  d.Usage = D3D11_USAGE_DEFAULT;
  d.BindFlags = bind;
  return d;
}
