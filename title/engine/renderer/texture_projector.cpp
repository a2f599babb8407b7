// The texture projector's per-object texture transform: the vertex programs compute projected
// texture coordinates from registers 121 to 123.
#include "title/engine/renderer/texture_projector.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// (world) on the projector: M = world x textureProjectionMatrix, transposed in place; its first
// 12 words (columns 0 to 2 of the product) go to registers 121 to 123.
GUEST_UNPLACED(TextureProjector_LoadTextureTransform) {
  uint32_t projector = c.g_ecx;
  uint32_t world = c.arg(0);
  {
    GuestLocal m(c, Matrix4::kSize, 4);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, m.addr(), world,
                projector + TextureProjector::kTextureProjectionMatrix);
    c.icall_std(site(2), guest_addr::Xgx_MatrixTranspose, m.addr(), m.addr());
    // Register arguments (first register, data) and the word count on the stack, which the
    // library removes.
    c.g_ecx = TextureProjector::kTransformRegister;
    c.g_edx = m.addr();
    c.push(TextureProjector::kTransformWords);
    c.icall(site(3), guest_addr::Gfx_SetVertexShaderConstants);
  }
  c.ret(4);
}
