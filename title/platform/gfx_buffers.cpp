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
