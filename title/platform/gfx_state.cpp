// Stand-ins for the graphics library's state routines that the renderer calls.
#include "title/platform/gfx_state.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/symbols/platform.h"

// (colour as alpha << 24 | red << 16 | green << 8 | blue), stdcall: kept as the fog-colour state
// and pushed to the GPU with red and blue exchanged.
GUEST_UNPLACED(Gfx_SetFogColor) {
  uint32_t argb = c.arg(0);
  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kFogColour, argb);
  uint32_t abgr = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
  gfx_push_method(c, site(1), Nv2aState::kFogColour, abgr);
  c.ret(4);
}

// (rectangle count, rectangles or 0, flags, colour, z, stencil), stdcall: the clear values and
// one clear of the surface per rectangle (the whole surface without rectangles). The depth value
// is z in [0, 1] scaled to 24 bits, the stencil in the low byte.
GUEST_UNPLACED(Gfx_Clear) {
  uint32_t count = c.arg(0);
  uint32_t rects = c.arg(1);
  uint32_t flags = c.arg(2);
  float z = c.arg_f32(4);
  double depth = z > 1.0f ? 1.0 : (z > 0.0f ? static_cast<double>(z) : 0.0);
  uint32_t zstencil = (static_cast<uint32_t>(depth * 16777215.0) << 8) | (c.arg(5) & 0xFFu);
  gfx_push_method(c, site(1), Nv2aState::kZStencilClearValue, zstencil);
  gfx_push_method(c, site(1), Nv2aState::kColourClearValue, c.arg(3));
  if (count == 0 || rects == 0) {
    gfx_push_method(c, site(1), Nv2aState::kClearRectHorizontal, Nv2aState::kClearWholeSurface);
    gfx_push_method(c, site(1), Nv2aState::kClearRectVertical, Nv2aState::kClearWholeSurface);
    gfx_push_method(c, site(1), Nv2aState::kClearSurface, flags);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t r = rects + i * GfxClearRect::kSize;
      gfx_push_method(c, site(1), Nv2aState::kClearRectHorizontal,
               ((ld32(r + GfxClearRect::kX2) - 1) << 16) | (ld32(r + GfxClearRect::kX1) & 0xFFFFu));
      gfx_push_method(c, site(1), Nv2aState::kClearRectVertical,
               ((ld32(r + GfxClearRect::kY2) - 1) << 16) | (ld32(r + GfxClearRect::kY1) & 0xFFFFu));
      gfx_push_method(c, site(1), Nv2aState::kClearSurface, flags);
    }
  }
  c.ret(24);
}

// (mode), stdcall: the cull mode, kept as its render state. 0 turns culling off; 0x900 or 0x901
// names the winding culled: the other one becomes the NV2A's front face and back faces are culled.
GUEST_FUNCTION(0x283DA0, Gfx_SetCullMode) {
  uint32_t mode = c.arg(0);
  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kCullMode, mode);
  if (mode != 0) {
    gfx_push_method(c, site(1), Nv2aState::kFrontFace, mode ^ Nv2aState::kWindingFlip);
    gfx_push_method(c, site(2), Nv2aState::kCullFace, Nv2aState::kCullBack);
  }
  gfx_push_method(c, site(3), Nv2aState::kCullFaceEnable, mode != 0 ? 1u : 0u);
  c.ret(4);
}

// (mode), stdcall: the depth-buffer mode (0 off, 1 on, 2 w-buffer), kept as its render state;
// every mode but 0 turns the depth test on.
GUEST_FUNCTION(0x284CC0, Gfx_SetZEnable) {
  uint32_t mode = c.arg(0);
  st32(guest_data::Gfx_RenderStates + 4 * GfxRenderState::kDepthBufferMode, mode);
  gfx_push_method(c, site(1), Nv2aState::kDepthTestEnable, mode != 0 ? 1u : 0u);
  c.ret(4);
}

// ECX = first constant register, EDX = the data, stack: the word count (popped): the register is
// loaded, then the words go to the upload methods in runs of 16, each word to the next method.
GUEST_FUNCTION(0x2857E0, Gfx_SetVertexShaderConstants) {
  uint32_t first = c.g_ecx;
  uint32_t data = c.g_edx;
  uint32_t count = c.arg(0);
  gfx_push_method(c, site(1), Nv2aState::kConstantLoad, first);
  for (uint32_t i = 0; i < count; ++i)
    gfx_push_method(c, site(2), Nv2aState::kConstantUpload + 4 * (i % Nv2aState::kConstantUploadMethods),
             ld32(data + 4 * i));
  c.ret(4);
}
