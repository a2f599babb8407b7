// Stand-in for the graphics library's draw from the caller's memory: the vertices are copied into
// the pushbuffer as an inline array between the begin and end of the primitive.
#include "runtime/core/guest.h"
#include "title/platform/gfx_buffers.h"
#include "title/platform/gfx_vertex_shader.h"
#include "title/symbols/platform.h"

// (primitive type, vertex count, vertices, stride), stdcall. The primitive type is the NV2A's
// (2 lines, 4 line strip, 6 triangle strip, 7 fan, 8 quads). With a program current, its inputs
// read from stream 0 get their formats with this stride and every other input is turned off, so
// the GPU reads each vertex from the inline words in input order. Then the primitive begins,
// every word of the vertices follows and the primitive ends. Nothing is drawn of no vertices;
// a draw first pushes the states that wait for it.
GUEST_FUNCTION(0x2874E0, Gfx_DrawVerticesUP) {
  uint32_t primitive = c.arg(0);
  uint32_t count = c.arg(1);
  uint32_t vertices = c.arg(2);
  uint32_t stride = c.arg(3);
  if (count == 0) {
    c.ret(16);
    return;
  }
  c.ucall(site(5), guest_unplaced::Gfx_ApplyDeferredStates);
  uint32_t handle = ld32(unplaced_datum(guest_unplaced_data::Gfx_CurrentVertexShader));
  if ((handle & GfxVertexShader::kProgramHandle) != 0) {
    uint32_t inputs = (handle & ~GfxVertexShader::kProgramHandle) + GfxVertexShader::kInputs;
    for (uint32_t i = 0; i < VertexAttributeFormat::kPerTable; ++i) {
      uint32_t entry = inputs + i * VertexAttributeFormat::kSize;
      uint32_t format = ld32(entry + VertexAttributeFormat::kFormat);
      uint32_t value = VertexAttributeFormat::kFormatNone;
      if (format != VertexAttributeFormat::kFormatNone &&
          ld32(entry + VertexAttributeFormat::kStream) == 0)
        value = (stride << Nv2aVertexArray::kStrideShift) | format;
      gfx_push_method(c, site(1), Nv2aVertexArray::kFormatMethod + 4 * i, value);
    }
  }
  gfx_push_method(c, site(2), Nv2aInlineDraw::kBeginEnd, primitive);
  uint32_t words = count * stride / 4;
  for (uint32_t i = 0; i < words; ++i)
    gfx_push_method(c, site(3), Nv2aInlineDraw::kInlineArray, ld32(vertices + 4 * i));
  gfx_push_method(c, site(4), Nv2aInlineDraw::kBeginEnd, Nv2aInlineDraw::kEnd);
  c.ret(16);
}

// (primitive type, vertex count, indices), stdcall: a draw of vertices from the vertex arrays set
// before, in the order of the 16-bit indices at the given address (each raised by the index
// binding's base vertex). The primitive begins, the indices follow two to a method word (the
// first in the low half; a pair with an index beyond 16 bits one at a time) and an odd last one
// alone, and the primitive ends. Nothing is drawn of
// no vertices; a draw first pushes the states that wait for it.
GUEST_UNPLACED(Gfx_DrawIndexedVertices) {
  uint32_t primitive = c.arg(0);
  uint32_t count = c.arg(1);
  uint32_t indices = c.arg(2);
  if (count == 0) {
    c.ret(12);
    return;
  }
  uint32_t base = ld32(unplaced_datum(guest_unplaced_data::Gfx_Indices) +
                       GfxIndexBinding::kBaseVertex);
  auto index = [&](uint32_t i) { return ld16(indices + 2 * i) + base; };
  c.ucall(site(1), guest_unplaced::Gfx_ApplyDeferredStates);
  gfx_push_method(c, site(2), Nv2aInlineDraw::kBeginEnd, primitive);
  uint32_t i = 0;
  for (; i + 1 < count; i += 2) {
    uint32_t first = index(i), second = index(i + 1);
    if (first <= 0xFFFFu && second <= 0xFFFFu) {
      gfx_push_method(c, site(3), Nv2aInlineDraw::kIndexPair, first | (second << 16));
    } else {  // beyond 16 bits: one at a time
      gfx_push_method(c, site(4), Nv2aInlineDraw::kIndex, first);
      gfx_push_method(c, site(4), Nv2aInlineDraw::kIndex, second);
    }
  }
  if (i < count) gfx_push_method(c, site(4), Nv2aInlineDraw::kIndex, index(i));
  gfx_push_method(c, site(5), Nv2aInlineDraw::kBeginEnd, Nv2aInlineDraw::kEnd);
  c.ret(12);
}
