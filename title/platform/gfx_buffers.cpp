// Stand-ins for the graphics library's vertex-buffer routines that the renderer calls.
#include "title/platform/gfx_buffers.h"

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

// (buffer, flags), stdcall -> the buffer's data for the CPU to write: it first waits until the
// GPU no longer reads the buffer, then answers the data address in the contiguous window (the
// header's physical address with bit 31 set).
GUEST_UNPLACED(Gfx_LockVertexBuffer) {
  uint32_t buffer = c.arg(0);
  c.icall_std(site(1), guest_addr::Gfx_BlockUntilNotBusy, buffer);
  c.g_eax = ld32(buffer + GfxBufferHeader::kData) | ~GfxBufferHeader::kPhysicalMask;
  c.ret(8);
}

// (attribute table or 0, stream count, streams), stdcall: the vertex input of the following
// draws. For each of the table's sixteen entries, an unused attribute gets the format "none";
// a used one gets its stream's data address (buffer data + stream offset + attribute offset) and
// its format with the stream's stride, each as one NV2A method through the method writer. A
// table of 0 keeps the input of the vertex program's own declaration: nothing is pushed. The
// count is not needed: every entry names its stream.
GUEST_UNPLACED(Gfx_SetVertexInput) {
  uint32_t table = c.arg(0);
  uint32_t streams = c.arg(2);
  if (table != 0) {
    for (uint32_t i = 0; i < VertexAttributeFormat::kPerTable; ++i) {
      uint32_t entry = table + i * VertexAttributeFormat::kSize;
      uint32_t format = ld32(entry + VertexAttributeFormat::kFormat);
      uint32_t value = VertexAttributeFormat::kFormatNone;
      if (format != VertexAttributeFormat::kFormatNone) {
        uint32_t stream = streams + (ld32(entry + VertexAttributeFormat::kStream) &
                                     (GfxStreamInput::kMaxStreams - 1)) *
                                        GfxStreamInput::kSize;
        uint32_t buffer = ld32(stream + GfxStreamInput::kBuffer);
        uint32_t data = buffer != 0 ? ld32(buffer + GfxBufferHeader::kData) : 0;
        gfx_push_method(c, site(1), Nv2aVertexArray::kOffsetMethod + 4 * i,
                        data + ld32(stream + GfxStreamInput::kOffset) +
                            ld32(entry + VertexAttributeFormat::kOffset));
        value = (ld32(stream + GfxStreamInput::kStride) << Nv2aVertexArray::kStrideShift) | format;
      }
      gfx_push_method(c, site(2), Nv2aVertexArray::kFormatMethod + 4 * i, value);
    }
  }
  c.ret(12);
}
