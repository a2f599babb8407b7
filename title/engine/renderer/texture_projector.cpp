// The texture projector: its own offscreen target for the passes, the depth range of its
// projection, and the per-object texture transform from which the vertex programs compute
// projected texture coordinates (registers 121 to 123).
#include "title/engine/renderer/texture_projector.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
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

namespace {

inline constexpr uint32_t kOwnTargetSize = 1024;
inline constexpr uint32_t kRenderTargetUsage = 1;
inline constexpr uint32_t kOwnTargetFormat = 5;  // R5G6B5 in the library's numbering
inline constexpr uint32_t kClearColourChannels = 0xF0;
inline constexpr uint32_t kOwnTargetClear = 0xFFFFFFFF;     // opaque white
inline constexpr uint32_t kSharedTargetClear = 0xFF000000;  // opaque black

// The Begin of a target once its texture is known: the depth surface and render target in force
// saved (each a reference), level 0 of the texture taken into the target's surface field and,
// when there is one, made the render target without depth and cleared on the colour channels.
void projector_begin(GuestContext& c, GuestSite site, uint32_t projector, uint32_t texture,
                     uint32_t surface_field, uint32_t clear_colour) {
  c.icall(site(3), guest_addr::Gfx_GetDepthStencilSurface);
  st32(projector + TextureProjector::kSavedDepthSurface, c.g_eax);
  c.icall(site(4), guest_addr::Gfx_GetRenderTarget);
  st32(projector + TextureProjector::kSavedRenderTarget, c.g_eax);
  c.icall_std(site(5), guest_addr::Gfx_GetSurfaceLevel, texture, 0u);
  uint32_t surface = c.g_eax;
  st32(projector + surface_field, surface);
  if (surface != 0) {
    c.icall_this(site(6), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
                 surface, 0u);
    c.ucall_std(site(7), guest_unplaced::Gfx_Clear, 0u, 0u, kClearColourChannels, clear_colour, 0.0f, 0u);
  }
}

// The End of a target: the saved target and depth surface back, then the three references
// released, each only when present. The fields are cleared as they are given back, so that an
// End after a Begin that saved nothing restores and releases nothing.
void projector_end(GuestContext& c, GuestSite site, uint32_t projector, uint32_t target_field) {
  uint32_t target = ld32(projector + TextureProjector::kSavedRenderTarget);
  uint32_t depth = ld32(projector + TextureProjector::kSavedDepthSurface);
  uint32_t surface = ld32(projector + target_field);
  if (target == 0 && depth == 0 && surface == 0) return;
  c.icall_this(site(1), guest_addr::Renderer_SetRenderTarget, ld32(guest_data::RendererObject),
               target, depth);
  const uint32_t references[] = {target, depth, surface};
  for (uint32_t r : references)
    if (r != 0) c.icall_std(site(2), guest_addr::Gfx_Release, r);
  st32(projector + TextureProjector::kSavedRenderTarget, 0);
  st32(projector + TextureProjector::kSavedDepthSurface, 0);
  st32(projector + target_field, 0);
}

}  // namespace

// On the projector: the own 1024 x 1024 target (made on first use; the renderer's white texture
// for good when it cannot be made) becomes the render target, without depth, cleared to white.
GUEST_UNPLACED(TextureProjector_BeginOwnTarget) {
  uint32_t projector = c.g_ecx;
  if (ld32(projector + TextureProjector::kOwnTexture) == 0) {
    c.icall_cdecl(site(1), guest_addr::Renderer_CreateTexture, kOwnTargetSize, kOwnTargetSize, 1u,
                  kRenderTargetUsage, kOwnTargetFormat, 0u,
                  projector + TextureProjector::kOwnTexture);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::Renderer_DefaultTextureA, ld32(guest_data::RendererObject));
      st32(projector + TextureProjector::kOwnTexture, c.g_eax);
      c.ret(0);
      return;
    }
  }
  uint32_t texture = ld32(projector + TextureProjector::kOwnTexture);
  st32(projector + TextureProjector::kSampledOwnTexture, texture);
  projector_begin(c, site, projector, texture, TextureProjector::kOwnTargetSurface,
                  kOwnTargetClear);
  c.ret(0);
}

// On the projector: the renderer's black texture becomes the shared and sampled shared texture
// and the render target, without depth, cleared to opaque black.
GUEST_UNPLACED(TextureProjector_BeginSharedTarget) {
  uint32_t projector = c.g_ecx;
  c.ucall_this(site(8), guest_unplaced::Renderer_DefaultTextureB, ld32(guest_data::RendererObject));
  uint32_t texture = c.g_eax;
  st32(projector + TextureProjector::kSharedTexture, texture);
  st32(projector + TextureProjector::kSampledSharedTexture, texture);
  projector_begin(c, site, projector, texture, TextureProjector::kSharedTargetSurface,
                  kSharedTargetClear);
  c.ret(0);
}

GUEST_UNPLACED(TextureProjector_EndOwnTarget) {
  projector_end(c, site, c.g_ecx, TextureProjector::kOwnTargetSurface);
  c.ret(0);
}

GUEST_UNPLACED(TextureProjector_EndSharedTarget) {
  projector_end(c, site, c.g_ecx, TextureProjector::kSharedTargetSurface);
  c.ret(0);
}

namespace {

inline constexpr float kDepthClipFar = 16777215.0f;  // the largest value of a 24-bit depth buffer
inline constexpr uint32_t kDepthClipWithPrograms = 1;

}  // namespace

// (matrix, near, far) on the projector: s = DepthRangeFactor x (1 / far) scales every element
// of the matrix; s and the near and far depths of the scaled matrix go to the projection globals
// the other draws read, and the depth clip planes become near x s and the 24-bit maximum.
GUEST_UNPLACED(TextureProjector_ApplyDepthRange) {
  uint32_t m = c.arg(0);
  double near_depth = static_cast<double>(c.arg_f32(1));
  double far_depth = static_cast<double>(c.arg_f32(2));
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  float s = static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::DepthRangeFactor)),
                                           c.fprec(unit / far_depth)));
  {
    GuestLocal d(c, Matrix4::kSize, 4);
    guest_fill(d.addr(), 0, Matrix4::kSize);
    for (uint32_t i = 0; i < 4; ++i) stf32(d + Matrix4::element(i, i), s);
    c.icall_std(site(1), guest_addr::Xgx_MatrixMultiply, m, d.addr(), m);
  }
  uint32_t set = guest_data::VertexProgramSet;
  stf32(set + VertexProgramSet::kProjectionDepthScale, s);
  double m22 = static_cast<double>(ldf32(m + Matrix4::element(2, 2)));
  double m23 = static_cast<double>(ldf32(m + Matrix4::element(2, 3)));
  double m32 = static_cast<double>(ldf32(m + Matrix4::element(3, 2)));
  double m33 = static_cast<double>(ldf32(m + Matrix4::element(3, 3)));
  double near_out = c.fprec(m33 - c.fprec_mul(c.fprec(m32 / m22), m23));
  double far_out =
      c.fprec(m33 + c.fprec(c.fprec_mul(m23, c.fprec(m33 - m32)) / c.fprec(m22 - m23)));
  stf32(set + VertexProgramSet::kProjectionNearDepth, static_cast<float>(near_out));
  stf32(set + VertexProgramSet::kProjectionFarDepth, static_cast<float>(far_out));
  c.icall_std(site(2), guest_addr::Gfx_SetDepthClipPlanes,
              static_cast<float>(c.fprec_mul(near_depth, static_cast<double>(s))), kDepthClipFar,
              kDepthClipWithPrograms);
  c.ret(12);
}

namespace {

inline constexpr float kProjectorFieldOfView = 0.9599311f;  // 55 degrees
inline constexpr float kProjectorAspect = 1.0f;
inline constexpr float kProjectorNear = 0.001f;
inline constexpr float kProjectorFar = 1000.0f;
inline constexpr float kProjectorOrthoSize = 25.0f;

}  // namespace

// On the projector: its projection, perspective when the perspective byte is exactly 1,
// orthographic otherwise, scaled to the depth range.
GUEST_UNPLACED(TextureProjector_BuildProjection) {
  uint32_t projector = c.g_ecx;
  uint32_t projection = projector + TextureProjector::kProjectionMatrix;
  if (ld8(projector + TextureProjector::kPerspective) == 1)
    c.ucall_std(site(1), guest_unplaced::Xgx_MatrixPerspectiveFovLH, projection, kProjectorFieldOfView,
               kProjectorAspect, kProjectorNear, kProjectorFar);
  else
    c.ucall_std(site(2), guest_unplaced::Xgx_MatrixOrthoLH, projection, kProjectorOrthoSize, kProjectorOrthoSize,
               kProjectorNear, kProjectorFar);
  c.call_this(site(3), TextureProjector_ApplyDepthRange, projector, projection, kProjectorNear,
              kProjectorFar);
  c.ret(0);
}

// (eye, at, up) on the projector, after its owner has set the perspective byte: the view matrix
// looking from eye towards at, the projection, their product, and the matrix that takes view
// space into the projected textures' coordinates: L x T with L the projection (the fixed
// orthographic clip-to-texture matrix, z and w exchanged, when the byte is exactly 0) and T the
// scale and bias into texture space, whose bias row is row 2 (taken from the clip vector's z).
GUEST_FUNCTION(0x226ED0, TextureProjector_SetView) {
  const uint32_t projector = c.g_ecx;
  const uint32_t view = projector + TextureProjector::kViewMatrix;
  const uint32_t projection = projector + TextureProjector::kProjectionMatrix;
  c.ucall_std(site(1), guest_unplaced::Xgx_MatrixLookAtLH, view, c.arg(0), c.arg(1), c.arg(2));
  c.call_this(site(2), TextureProjector_BuildProjection, projector);
  c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply,
              projector + TextureProjector::kViewProjectionMatrix, view, projection);
  const float unit = ldf32(guest_data::FloatOne);
  const float half = ldf32(guest_data::FloatHalf);
  {
    GuestLocal l(c, Matrix4::kSize, 4);
    GuestLocal t(c, Matrix4::kSize, 4);
    guest_copy(l.addr(), projection, Matrix4::kSize);
    if (ld8(projector + TextureProjector::kPerspective) == 0) {
      const float scale = ldf32(unplaced_datum(guest_unplaced_data::OrthoTextureScale));
      guest_fill32(l.addr(), 0u, Matrix4::kSize / 4);
      GuestMat4 ortho{l.addr()};
      ortho.set(0, 0, scale);
      ortho.set(1, 1, scale);
      ortho.set(2, 3, unit);
      ortho.set(3, 2, unit);
    }
    guest_fill32(t.addr(), 0u, Matrix4::kSize / 4);
    GuestMat4 bias{t.addr()};
    bias.set(0, 0, half);
    bias.set(1, 1, ldf32(unplaced_datum(guest_unplaced_data::TextureScaleY)));
    bias.set(2, 0, half);
    bias.set(2, 1, half);
    bias.set(2, 2, unit);
    bias.set(3, 3, unit);
    c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, l.addr(), l.addr(), t.addr());
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply,
                projector + TextureProjector::kTextureProjectionMatrix, view, l.addr());
  }
  c.ret(12);
}
