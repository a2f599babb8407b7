// Flat shapes in screen pixels relative to a view's top-left corner: a line, a rectangle outline
// and a filled rectangle, each one immediate draw with depth buffering off.
#include "runtime/core/guest.h"
#include "title/engine/renderer/vertex_program_set.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/renderer_front/render_state.h"
#include "title/engine/renderer_front/vertex_records.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_core.h"

namespace {

// Four 4-byte fields, x, y, z and colour. The same number spaces the vertices in memory and is the
// stride given to the draw call, so the two can't drift apart.
constexpr uint32_t kViewVertexBytes = 16;  // LineVertex
constexpr uint32_t kViewProgram = 5;
constexpr uint32_t kViewLineList = 2;
constexpr uint32_t kViewLineStrip = 4;
constexpr uint32_t kViewFan = 7;
constexpr uint32_t kViewFillSolid = 0x1B02;

// One call's arguments in the form the vertices need. The coordinates are kept as unsigned words
// so that adding the view's origin wraps cleanly; they are read as signed only when a vertex is
// written.
struct ViewShape {
  uint32_t colour;
  uint32_t x[2];  // screen x of x0 and x1
  uint32_t y[2];
  uint32_t depth;
};

// (colour, x0, y0, x1, y1) of the call moved to the screen.
ViewShape view_shape(GuestContext& c) {
  const uint32_t view = c.g_ecx;
  const uint32_t bytes = c.arg(0);
  // Only the view's origin is used. Its width and height are not read, so a shape may extend past
  // the view's edges.
  const uint32_t vx = ld32(view + TextConsole::kViewRect + TextConsole::kRectX);
  const uint32_t vy = ld32(view + TextConsole::kViewRect + TextConsole::kRectY);
  // The lowest and third colour bytes change places while the top byte and the second stay:
  // 0x800000FF becomes 0x80FF0000. An x0 of -1 in a view at x 100 arrives as 0xFFFFFFFF and wraps
  // to 99. The depth is loaded as raw bits and stored the same way, with no float conversion.
  return {
      (bytes & 0xFF000000u) | (bytes & 0xFFu) << 16 | (bytes & 0xFF00u) | ((bytes >> 16) & 0xFFu),
      {vx + c.arg(1), vx + c.arg(3)},
      {vy + c.arg(2), vy + c.arg(4)},
      ld32(guest_data::VertexProgramSet + VertexProgramSet::kProjectionNearDepth)};
}

// Vertex k of the listed corners (xi, yi index x0/x1, y0/y1).
void view_put_vertex(uint32_t at, const ViewShape& s, int xi, int yi) {
  // The cast to signed must come before the one to float, or a position left of or above the
  // screen would turn into a value near 4 billion.
  stf32(at + LineVertex::kX, static_cast<float>(static_cast<int32_t>(s.x[xi])));
  stf32(at + LineVertex::kY, static_cast<float>(static_cast<int32_t>(s.y[yi])));
  st32(at + LineVertex::kZ, s.depth);
  st32(at + LineVertex::kColour, s.colour);
}

// Each shape calls this with 0 before its draw and with 2 after it, so later drawing finds mode 2
// whatever was set before; the earlier mode is not saved.
void view_depth(GuestContext& c, uint32_t ret, uint32_t mode) {
  shadow_set_by_routine(c, ret, RenderState::kDepthMode, guest_addr::Gfx_SetZEnable, mode);
}

// All three shapes select the same program, which is why one vertex layout serves them all.
void view_program(GuestContext& c, uint32_t ret) {
  c.ucall_std(ret, guest_unplaced::VertexProgramSet_SelectSpecial, kViewProgram);
}

}  // namespace

// (colour, x0, y0, x1, y1): one line, blended. Pops 20.
GUEST_UNPLACED(TextConsole_DrawLine) {
  const ViewShape s = view_shape(c);
  // The two vertices are built in a fixed block of guest memory, so each line overwrites the one
  // before it.
  const uint32_t v = unplaced_datum(guest_unplaced_data::ImmediateLineVertices);
  view_depth(c, site(1), 0);
  view_program(c, site(2));
  shadow_set_texture(c, site(3), 0, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  // From here to the blend factors the state is set for this draw and not put back: on return,
  // blending is still on and both texture stages are still unbound.
  shadow_set_method(c, site(4), GfxRenderState::kBlendEnable, Nv2aState::kBlendEnable, 1);
  shadow_set_method(c, site(5), RenderState::kAlphaRef, RenderState::kAlphaRefMethod, 1);
  shadow_set_method(c, site(6), RenderState::kBlendOp, RenderState::kBlendOpMethod, 0x8006);
  shadow_set_method(c, site(7), GfxRenderState::kBlendSource, Nv2aState::kBlendSource, 0x302);
  shadow_set_method(c, site(8), GfxRenderState::kBlendDestination, Nv2aState::kBlendDestination,
                    0x303);
  shadow_set_texture(c, site(9), 1, 0);
  // The line runs from (x0, y0) to (x1, y1), so the index pairs are 0, 0 and 1, 1. The draw call's
  // 2 counts vertices, not lines.
  view_put_vertex(v, s, 0, 0);
  view_put_vertex(v + kViewVertexBytes, s, 1, 1);
  c.icall_std(site(10), guest_addr::Gfx_DrawVerticesUP, kViewLineList, 2u, v, kViewVertexBytes);
  view_depth(c, site(11), 2);
  c.ret(20);
}

// (colour, x0, y0, x1, y1): the closed outline over the whole screen's viewport; the stage 1
// colour operation ends at 5. Pops 20.
GUEST_UNPLACED(TextConsole_DrawRectOutline) {
  const ViewShape s = view_shape(c);
  view_depth(c, site(1), 0);
  c.ucall_this(site(2), guest_unplaced::Renderer_BindWhiteTexture,
               ld32(guest_data::RendererObject));
  {
    // The coordinates are already screen positions, so the viewport has to start at 0, 0 and cover
    // 640 x 480. The rectangle lives only to the end of this block, and the viewport is not set
    // back afterwards.
    GuestLocal rect(c, 16);
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, 640);
    st32(rect + ViewRect::kHeight, 480);
    c.icall_this(site(3), guest_addr::Renderer_SetViewport, ld32(guest_data::RendererObject),
                 rect.addr(), 0u);
  }
  shadow_set_texture(c, site(4), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  shadow_set_by_routine(c, site(5), RenderState::kCullMode, guest_addr::Gfx_SetCullMode, 0);
  view_program(c, site(6));
  {
    GuestLocal v(c, 5 * kViewVertexBytes);
    // A strip joins consecutive vertices only, so the first corner is repeated as the fifth to
    // draw the left edge.
    const int corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (uint32_t k = 0; k < 5; ++k)
      view_put_vertex(v + k * kViewVertexBytes, s, corners[k][0], corners[k][1]);
    c.icall_std(site(7), guest_addr::Gfx_DrawVerticesUP, kViewLineStrip, 5u, v.addr(),
                kViewVertexBytes);
  }
  view_depth(c, site(8), 2);
  // Callers get 5 here regardless of the value they had, since the 1 set for the draw replaced it
  // without saving it.
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 5);
  c.ret(20);
}

// (colour, x0, y0, x1, y1): the filled rectangle, clamped while drawn; stage 0 addressing ends at
// wrap. Pops 20.
GUEST_UNPLACED(TextConsole_FillRect) {
  const ViewShape s = view_shape(c);
  const uint32_t v = unplaced_datum(guest_unplaced_data::ImmediateRectVertices);
  view_depth(c, site(1), 0);
  // The fill mode is written to the shadow and sent on only when it differs, so a run of filled
  // rectangles sets it once.
  if (ld32(shadow_render_state(RenderState::kFillMode)) != kViewFillSolid) {
    st32(shadow_render_state(RenderState::kFillMode), kViewFillSolid);
    c.ucall_std(site(2), guest_unplaced::Gfx_SetFillMode, kViewFillSolid);
  }
  c.ucall_this(site(3), guest_unplaced::Renderer_BindWhiteTexture,
               ld32(guest_data::RendererObject));
  shadow_set_texture(c, site(4), 1, 0);
  shadow_set_stage(1, GfxStageState::kColourOperation, GfxDirty::kCombiners, 1);
  shadow_set_stage(1, GfxStageState::kAlphaOperation, GfxDirty::kCombiners, 1);
  // Value 3 clamps and 1 wraps. Both axes are changed before the draw and set to 1 after it, even
  // if the caller had another mode.
  shadow_set_stage(0, StageState::kAddressU, 1, 3);
  shadow_set_stage(0, StageState::kAddressV, 1, 3);
  view_program(c, site(5));
  // The corners go round the perimeter, so the fan's triangles 0-1-2 and 0-2-3 cover the rectangle
  // without crossing. Equal corners are not filtered out; they still issue a draw of four
  // vertices.
  const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint32_t k = 0; k < 4; ++k)
    view_put_vertex(v + k * kViewVertexBytes, s, corners[k][0], corners[k][1]);
  c.icall_std(site(6), guest_addr::Gfx_DrawVerticesUP, kViewFan, 4u, v, kViewVertexBytes);
  view_depth(c, site(7), 2);
  shadow_set_stage(0, StageState::kAddressU, 1, 1);
  shadow_set_stage(0, StageState::kAddressV, 1, 1);
  c.ret(20);
}
