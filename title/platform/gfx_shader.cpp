// Stand-ins for the graphics library's pixel-shader select and constant loader, its control-word
// switch, and the extension library's vector normaliser.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_shader.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace {

// A float of a constant as a colour byte: clamped to [0, 1], times 255, rounded to nearest.
uint32_t colour_byte(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 0xFF;
  return static_cast<uint32_t>(f * 255.0f + 0.5f);
}

}  // namespace

// (on), stdcall: the switch's state word; the library applies it with its state at the next draw.
GUEST_FUNCTION(0x284E60, Gfx_SetControlWord) {
  st32(guest_data::Gfx_RenderStates + 4 * GfxControl::kRenderState, c.arg(0));
  c.ret(4);
}

// (handle or 0), stdcall: the pixel shader in force (0: the fixed combiners); the combiners are
// marked for the library's next draw.
GUEST_FUNCTION(0x2890D0, Gfx_SetPixelShader) {
  st32(unplaced_datum(guest_unplaced_data::Gfx_CurrentPixelShader), c.arg(0));
  st32(guest_data::Gfx_DirtyFlags, ld32(guest_data::Gfx_DirtyFlags) | GfxDirty::kCombiners);
  c.ret(4);
}

// (first constant, four floats per constant, count), stdcall: each constant as an ARGB colour
// (floats red, green, blue, alpha) to its combiner factor: c0 to c7 the stages' factor 0, c8 to
// c15 their factor 1. Constants past c15 are not sent.
GUEST_FUNCTION(0x2892D0, Gfx_SetPixelShaderConstant) {
  uint32_t first = c.arg(0);
  uint32_t data = c.arg(1);
  uint32_t count = c.arg(2);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t r = first + i;
    if (r >= Nv2aCombiner::kConstants) break;
    uint32_t p = data + Vec4::kSize * i;
    uint32_t argb = colour_byte(ldf32(p + Vec4::kW)) << 24 | colour_byte(ldf32(p)) << 16 |
                    colour_byte(ldf32(p + Vec4::kY)) << 8 | colour_byte(ldf32(p + Vec4::kZ));
    uint32_t method = r < Nv2aCombiner::kStages
                          ? Nv2aCombiner::kFactor0 + 4 * r
                          : Nv2aCombiner::kFactor1 + 4 * (r - Nv2aCombiner::kStages);
    gfx_push_method(c, site(1), method, argb);
  }
  c.ret(12);
}

// (out, in), stdcall -> EAX = out: in scaled to length 1 in single precision; a zero vector
// gives zero. out may be in.
GUEST_FUNCTION(0x296501, Xgx_Vec3Normalize) {
  uint32_t out = c.arg(0);
  uint32_t in = c.arg(1);
  float x = ldf32(in), y = ldf32(in + Vec4::kY), z = ldf32(in + Vec4::kZ);
  float length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0f) {
    float inv = 1.0f / length;
    x *= inv;
    y *= inv;
    z *= inv;
  } else {
    x = y = z = 0.0f;
  }
  stf32(out, x);
  stf32(out + Vec4::kY, y);
  stf32(out + Vec4::kZ, z);
  c.g_eax = out;
  c.ret(8);
}
