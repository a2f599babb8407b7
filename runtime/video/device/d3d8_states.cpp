// The state rules of the device's state objects.
#include "runtime/video/device/d3d8_states.h"

#include "runtime/video/device/d3d8_types.h"

// Turns raw Direct3D 8 state values into plain numeric descriptions that match Direct3D 11,
// without touching a device. The description functions pass each value through a mapping function
// that replaces what it does not accept with a default, so unset states still give usable results.
// The key functions pack the raw values instead, four bits apart, so a caller can notice a change
// cheaply; a state has to fit in four bits to stay clear of its neighbour.
uint32_t d3d8_blend_key(const uint32_t* rs) {
  uint32_t k = rs[kRsColorWriteEnable];
  k = (k << 4) ^ rs[kRsBlendOp];
  k = (k << 4) ^ rs[kRsDestBlend];
  k = (k << 4) ^ rs[kRsSrcBlend];
  k = (k << 4) ^ rs[kRsAlphaBlendEnable];
  return k;
}
uint32_t d3d8_raster_key(const uint32_t* rs) { return (rs[kRsFillMode] << 4) ^ rs[kRsCullMode]; }

uint32_t d3d8_map_blend(uint32_t v) { return v == 1 || (v >= 3 && v <= 11) ? v : 2; }
// Direct3D 11 rejects colour factors in the alpha equation, so each is swapped for its alpha
// counterpart, for example DEST_COLOR (9) for DEST_ALPHA (7).
uint32_t d3d8_map_alpha_blend(uint32_t v) {
  switch (v) {
    case 3:
      return 5;
    case 4:
      return 6;
    case 9:
      return 7;
    case 10:
      return 8;
    default:
      return v;
  }
}
uint32_t d3d8_map_blend_op(uint32_t v) { return v >= 2 && v <= 5 ? v : 1; }
uint32_t d3d8_map_compare(uint32_t v) { return v >= 1 && v <= 8 ? v : 4; }
uint32_t d3d8_map_stencil_op(uint32_t v) { return v >= 1 && v <= 8 ? v : 1; }
uint32_t d3d8_map_address(uint32_t v) { return v >= 2 && v <= 5 ? v : 1; }

uint32_t d3d8_sampler_filter(uint32_t mag, uint32_t min, uint32_t mip) {
  if (mag == 3 || min == 3) return 0x55;
  // The mip filter counts only when both other filters are linear.
  if (min != 2) return mag == 2 ? 0x04 : 0x00;
  if (mag != 2) return 0x10;
  if (mip == 2) return 0x15;
  return 0x14;
}

D3D8BlendDesc d3d8_blend_desc(const uint32_t* rs) {
  D3D8BlendDesc d{};
  d.enable = rs[kRsAlphaBlendEnable] ? 1 : 0;
  d.src = d3d8_map_blend(rs[kRsSrcBlend]);
  d.dest = d3d8_map_blend(rs[kRsDestBlend]);
  d.op = d3d8_map_blend_op(rs[kRsBlendOp]);
  // Takes the mapped factor, since this function passes unknown values through: a raw 0 would stay
  // 0 instead of becoming 2.
  d.src_alpha = d3d8_map_alpha_blend(d.src);
  d.dest_alpha = d3d8_map_alpha_blend(d.dest);
  d.op_alpha = d.op;
  d.write_mask = rs[kRsColorWriteEnable] & 0xF;
  return d;
}

D3D8DepthDesc d3d8_depth_desc(const uint32_t* rs) {
  D3D8DepthDesc d{};
  d.depth_enable = rs[kRsZEnable] ? 1 : 0;
  d.depth_write_all = rs[kRsZWriteEnable] ? 1 : 0;
  d.depth_func = d3d8_map_compare(rs[kRsZFunc]);
  d.stencil_enable = rs[kRsStencilEnable] ? 1 : 0;
  d.read_mask = rs[kRsStencilMask] & 0xFF;
  d.write_mask = rs[kRsStencilWriteMask] & 0xFF;
  d.front = {d3d8_map_stencil_op(rs[kRsStencilFail]), d3d8_map_stencil_op(rs[kRsStencilZFail]),
             d3d8_map_stencil_op(rs[kRsStencilPass]), d3d8_map_compare(rs[kRsStencilFunc])};
  d.back = d.front;
  return d;
}

D3D8RasterDesc d3d8_raster_desc(const uint32_t* rs) {
  D3D8RasterDesc d{};
  const uint32_t fill = rs[kRsFillMode];
  // Direct3D 11 has no point fill, so point (1) is drawn as wireframe.
  d.fill = fill == 1 || fill == 2 ? 2 : 3;
  const uint32_t cull = rs[kRsCullMode];
  d.cull = cull == 1 ? 1 : (cull == 2 ? 2 : 3);
  return d;
}

D3D8SamplerDesc d3d8_sampler_desc(const uint32_t* ss) {
  D3D8SamplerDesc d{};
  d.filter = d3d8_sampler_filter(ss[kTssMagFilter], ss[kTssMinFilter], ss[kTssMipFilter]);
  d.address_u = d3d8_map_address(ss[kTssAddressU]);
  d.address_v = d3d8_map_address(ss[kTssAddressV]);
  d.address_w = 1;
  d.max_anisotropy = ss[kTssMaxAnisotropy] ? ss[kTssMaxAnisotropy] : 1;
  return d;
}
