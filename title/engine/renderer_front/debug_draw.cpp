// Immediate world-space outlines in one flat colour: a line, a line strip, a closed triangle and a
// closed quadrilateral, each drawn at once as a line strip.
#include "runtime/core/guest.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/engine/renderer_front/transforms.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"

namespace {

constexpr uint32_t kDebugVertexBytes = 16;  // LineVertex {x, y, z, colour}
constexpr uint32_t kDebugStripMax = 33;
constexpr uint32_t kDebugStripStride = 16;  // the strip's points: x, y, z and a word not read
constexpr uint32_t kDebugConstantIndex = 96;
constexpr uint32_t kDebugProgram = 4;
constexpr uint32_t kDebugLineStrip = 4;

uint32_t debug_colour(uint32_t bytes) {
  return (bytes & 0xFF000000u) | (bytes & 0xFFu) << 16 | (bytes & 0xFF00u) |
         ((bytes >> 16) & 0xFFu);
}

// The shared drawing: optional depth writes off, the world x view-projection matrix, program 4,
// no stage textures, one strip of the vertices, optional depth writes on.
struct DebugDrawOptions {
  bool depth_writes;
  bool load_matrix;
};

void debug_draw_strip(GuestContext& c, GuestSite site, uint32_t vertices, uint32_t count,
                      DebugDrawOptions options) {
  if (options.depth_writes) {
    shadow_set_method(c, site(1), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 0);
  }
  if (options.load_matrix) {
    GuestLocal m(c, TransformMatrices::kMatrixSize);
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, m.addr(), guest_data::WorldMatrix,
                ld32(guest_data::RendererObject) + Renderer::kViewProjection);
    c.g_ecx = kDebugConstantIndex;
    c.g_edx = m.addr();
    c.icall_std(site(3), guest_addr::Gfx_SetVertexShaderConstants, 16u);
  }
  c.ucall_std(site(4), guest_unplaced::VertexProgramSet_SelectSpecial, kDebugProgram);
  shadow_set_texture(c, site(5), 0, 0);
  shadow_set_texture(c, site(6), 1, 0);
  c.icall_std(site(7), guest_addr::Gfx_DrawVerticesUP, kDebugLineStrip, count, vertices,
              kDebugVertexBytes);
  if (options.depth_writes) {
    shadow_set_method(c, site(8), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  }
}

void debug_put_vertex(uint32_t at, uint32_t point, uint32_t colour) {
  guest_copy(at, point, 12);
  st32(at + LineVertex::kColour, colour);
}

// cdecl (colour, then the points as stack arguments): the closed or open outline of the points.
void debug_outline(GuestContext& c, GuestSite site, uint32_t points, bool close,
                   DebugDrawOptions options) {
  const uint32_t colour = debug_colour(c.arg(0));
  uint32_t p[4];
  for (uint32_t i = 0; i < points; ++i) p[i] = c.arg(1 + i);
  {
    const uint32_t count = points + (close ? 1 : 0);
    GuestLocal v(c, count * kDebugVertexBytes);
    for (uint32_t i = 0; i < count; ++i)
      debug_put_vertex(v + i * kDebugVertexBytes, p[i % points], colour);
    debug_draw_strip(c, site, v.addr(), count, options);
  }
  c.ret(0);
}

}  // namespace

// cdecl (colour, p0, p1): one line; depth writes end on.
GUEST_UNPLACED(DebugDraw_Line) { debug_outline(c, site, 2, false, {true, true}); }

// cdecl (colour, p0, p1, p2): the closed triangle; depth writes untouched.
GUEST_UNPLACED(DebugDraw_TriangleOutline) { debug_outline(c, site, 3, true, {false, true}); }

// cdecl (colour, p0, p1, p2, p3): the closed quadrilateral; depth writes untouched.
GUEST_UNPLACED(DebugDraw_QuadOutline) { debug_outline(c, site, 4, true, {false, true}); }

// cdecl (colour, points (16-byte stride), count): the strip in batches of up to 33 points that
// share their end points, through whatever matrix the program constants hold. A negative count
// (more points than guest memory could hold) draws nothing instead of walking off the array.
GUEST_UNPLACED(DebugDraw_LineStrip) {
  const uint32_t colour = debug_colour(c.arg(0));
  uint32_t source = c.arg(1);
  uint32_t remaining = c.arg(2);
  if (static_cast<int32_t>(remaining) < 0) {
    c.ret(0);
    return;
  }
  {
    GuestLocal v(c, kDebugStripMax * kDebugVertexBytes);
    for (;;) {
      const uint32_t n = remaining > 32 ? kDebugStripMax : remaining;
      for (uint32_t i = 0; i < n; ++i) {
        debug_put_vertex(v + i * kDebugVertexBytes, source + i * kDebugStripStride, colour);
      }
      debug_draw_strip(c, site, v.addr(), n, {false, false});
      remaining -= n;
      if (remaining == 0) break;
      remaining += 1;
      source += (n - 1) * kDebugStripStride;
    }
  }
  c.ret(0);
}
