// Stand-ins for the graphics library's vertex-buffer routines that the renderer calls.
#include "title/platform/gfx_buffers.h"

#include "runtime/core/guest.h"
#include "title/platform/gfx_resources.h"
#include "title/symbols/platform.h"

namespace {

// A vertex buffer the library allocates: its header, then its data from kDataOffset on, in one
// block of contiguous memory.
constexpr uint32_t kVertexBufferDataOffset = 16;
constexpr uint32_t kVertexBufferAlign = 16;

}  // namespace

// (length), stdcall -> a new vertex buffer of the library with one reference: its header and
// length bytes of data in one block of contiguous memory (the data not cleared), the memory given
// back at its last release; 0 when there is no memory.
GUEST_UNPLACED(Gfx_CreateVertexBuffer) {
  const uint32_t length = c.arg(0);
  uint32_t buffer = 0;
  if (length <= ~kVertexBufferDataOffset)
    buffer = gfx_alloc_physical(c, site(1), kVertexBufferDataOffset + length, kVertexBufferAlign);
  if (buffer != 0) {
    st32(buffer + GfxBufferHeader::kCommon,
         GfxBufferHeader::kLibraryVertexBuffer | GfxCommon::kOwnMemory);
    st32(buffer + GfxBufferHeader::kData,
         (buffer + kVertexBufferDataOffset) & GfxBufferHeader::kPhysicalMask);
    st32(buffer + GfxBufferHeader::kLock, 0);
  }
  c.g_eax = buffer;
  c.ret(4);
}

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
