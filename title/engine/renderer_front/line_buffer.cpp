// The debug line buffer: world-space segments collected during the frame and drawn with one
// line-list draw by the view's frame render.
#include "runtime/core/guest.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/transforms.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"

namespace {

// LineBuffer {lineCount, vertexCount, vertices[8192] of LineVertex {x, y, z, colour}}.
constexpr uint32_t kLineCount = 0;
constexpr uint32_t kLineVertexCount = 4;
constexpr uint32_t kLineVertices = 8;
constexpr uint32_t kLineVertexBytes = 16;
constexpr int32_t kMaxLines = 4096;
constexpr uint32_t kSourceVertexBytes = 32;  // PrimitiveSourceVertex: x, y, z first, colour last
constexpr uint32_t kSourceColour = 28;
constexpr uint32_t kLineConstantIndex = 96;
constexpr uint32_t kLineProgram = 4;
constexpr uint32_t kLineListPrimitive = 2;

// Colour bytes red, green, blue, alpha to the ARGB word.
uint32_t line_colour(uint32_t bytes) {
  return (bytes & 0xFF000000u) | (bytes & 0xFFu) << 16 | (bytes & 0xFF00u) |
         ((bytes >> 16) & 0xFFu);
}

void line_store(uint32_t buffer, uint32_t start, uint32_t start_colour, uint32_t end,
                uint32_t end_colour) {
  const uint32_t at = buffer + kLineVertices + ld32(buffer + kLineVertexCount) * kLineVertexBytes;
  guest_copy(at, start, 12);
  st32(at + LineVertex::kColour, line_colour(ld32(start_colour)));
  guest_copy(at + kLineVertexBytes, end, 12);
  st32(at + kLineVertexBytes + LineVertex::kColour, line_colour(ld32(end_colour)));
  st32(buffer + kLineCount, ld32(buffer + kLineCount) + 1);
  st32(buffer + kLineVertexCount, ld32(buffer + kLineVertexCount) + 2);
}

}  // namespace

// (start, end): one segment, dropped when the buffer is full. Pops 8.
GUEST_UNPLACED(LineBuffer_AddLine) {
  const uint32_t self = c.g_ecx;
  const uint32_t start = c.arg(0);
  const uint32_t end = c.arg(1);
  if (lds32(self + kLineCount) < kMaxLines) line_store(self, start, start + 12, end, end + 12);
  c.ret(8);
}

// (count, source vertices): consecutive pairs as segments (an odd last vertex is ignored), until
// the buffer is full. Pops 8.
GUEST_UNPLACED(LineBuffer_AddLines) {
  const uint32_t self = c.g_ecx;
  const uint32_t pairs = c.arg(0) >> 1;
  const uint32_t vertices = c.arg(1);
  for (uint32_t i = 0; i < pairs; ++i) {
    if (lds32(self + kLineCount) >= kMaxLines) break;
    const uint32_t a = vertices + 2 * i * kSourceVertexBytes;
    const uint32_t b = a + kSourceVertexBytes;
    line_store(self, a, a + kSourceColour, b, b + kSourceColour);
  }
  c.ret(8);
}

// Draws the collected segments with depth writes off, untextured white, through the view and
// projection matrices, and empties the buffer; depth writes end on. Nothing for an empty buffer.
GUEST_UNPLACED(LineBuffer_Draw) {
  const uint32_t self = c.g_ecx;
  if (ld32(self + kLineCount) == 0) {
    c.ret(0);
    return;
  }
  shadow_set_method(c, site(1), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 0);
  c.ucall_this(site(2), guest_unplaced::Renderer_BindWhiteTexture,
               ld32(guest_data::RendererObject));
  shadow_set_stage(0, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 4);
  shadow_set_texture(c, site(3), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  shadow_set_method(c, site(4), RenderState::kBlendOp, RenderState::kBlendOpMethod, 0x8006);
  shadow_set_method(c, site(5), GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0x302);
  shadow_set_method(c, site(6), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    0x303);
  {
    GuestLocal m(c, TransformMatrices::kMatrixSize);
    c.icall_std(site(7), guest_addr::Xgx_MatrixMultiply, m.addr(), guest_data::ViewMatrix,
                guest_data::ProjectionMatrix);
    c.g_ecx = kLineConstantIndex;
    c.g_edx = m.addr();
    c.icall_std(site(8), guest_addr::Gfx_SetVertexShaderConstants, 16u);
  }
  c.ucall_std(site(9), guest_unplaced::VertexProgramSet_SelectSpecial, kLineProgram);
  const uint32_t count = 2 * (ld32(self + kLineVertexCount) >> 1);
  c.icall_std(site(10), guest_addr::Gfx_DrawVerticesUP, kLineListPrimitive, count,
              self + kLineVertices, kLineVertexBytes);
  st32(self + kLineVertexCount, 0);
  st32(self + kLineCount, 0);
  shadow_set_method(c, site(11), RenderState::kDepthWrite, RenderState::kDepthWriteMethod, 1);
  c.ret(0);
}
