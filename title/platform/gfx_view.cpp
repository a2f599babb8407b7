// Stand-ins for the graphics library's depth clip setter and its one-constant vertex program
// loader, called by the screen view's transform update, and for its scissor setter, called by the
// renderer's viewport.
#include "title/platform/gfx_view.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace {

// One axis of a scissor rectangle {x1, x2} (x2 exclusive) as a window-clip word: both ends
// inclusive.
uint32_t window_clip_span(uint32_t first, uint32_t past) {
  return (first & Nv2aView::kWindowClipMask) |
         ((past - 1) & Nv2aView::kWindowClipMask) << Nv2aView::kWindowClipMaxShift;
}

}  // namespace

// (near, far, mode), stdcall: the depth clip range, near then far, as the two clip methods. The
// mode (which planes the values feed) changes nothing here.
GUEST_FUNCTION(0x284C20, Gfx_SetDepthClipPlanes) {
  gfx_push_method(c, site(1), Nv2aView::kClipMin, c.arg(0));
  gfx_push_method(c, site(2), Nv2aView::kClipMax, c.arg(1));
  c.ret(12);
}

// ECX = the constant register, EDX = the four floats: the register is loaded, then the four words
// go to the first four upload methods.
GUEST_FUNCTION(0x285790, Gfx_SetVertexShaderConstant4) {
  const uint32_t reg = c.g_ecx;
  const uint32_t data = c.g_edx;
  gfx_push_method(c, site(1), Nv2aState::kConstantLoad, reg);
  for (uint32_t i = 0; i < Nv2aView::kConstantWords; ++i) {
    gfx_push_method(c, site(2), Nv2aState::kConstantUpload + 4 * i, ld32(data + 4 * i));
  }
  c.ret(0);
}

// (count, exclusive, rectangles {x1, y1, x2, y2} with the second corner exclusive), stdcall: the
// scissor as the GPU's window clip. Draws stay inside the rectangles (outside them all when
// exclusive is non-zero). The GPU holds eight: more are cut to the first eight, and the places
// past the last rectangle repeat it, which changes neither the union nor the outside. With no
// rectangles (count 0 or none given) the clip words are cleared: draws reach the whole target.
GUEST_FUNCTION(0x286EB0, Gfx_SetScissors) {
  uint32_t count = c.arg(0);
  const uint32_t exclusive = c.arg(1);
  const uint32_t rects = c.arg(2);
  if (rects == 0) count = 0;
  if (count > Nv2aView::kWindowClipRects) count = Nv2aView::kWindowClipRects;
  gfx_push_method(c, site(1), Nv2aView::kWindowClipType,
                  exclusive != 0 ? Nv2aView::kWindowClipExclusive : 0u);
  uint32_t horizontal = 0;
  uint32_t vertical = 0;
  for (uint32_t i = 0; i < Nv2aView::kWindowClipRects; ++i) {
    if (i < count) {
      const uint32_t r = rects + i * GfxClearRect::kSize;
      horizontal = window_clip_span(ld32(r + GfxClearRect::kX1), ld32(r + GfxClearRect::kX2));
      vertical = window_clip_span(ld32(r + GfxClearRect::kY1), ld32(r + GfxClearRect::kY2));
    }
    gfx_push_method(c, site(2), Nv2aView::kWindowClipHorizontal + 4 * i, horizontal);
    gfx_push_method(c, site(3), Nv2aView::kWindowClipVertical + 4 * i, vertical);
  }
  c.ret(12);
}
