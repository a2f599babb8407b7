// Stand-ins for the graphics library's depth clip setter and its one-constant vertex program
// loader, called by the screen view's transform update.
#include "title/platform/gfx_view.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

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
