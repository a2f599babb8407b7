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
  c.g_ecx = Nv2aVertexArray::kOneWordHeader | Nv2aState::kFogColour;
  c.g_edx = abgr;
  c.icall(site(1), guest_addr::Gfx_PushMethod);
  c.ret(4);
}
