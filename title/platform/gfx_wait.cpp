// Stand-in for the graphics library's wait until a resource is idle: the GPU has read every
// method queued so far, so no queued command can still use the resource's memory.
#include "runtime/core/guest.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

// (resource), stdcall: returns once DMA_GET has reached DMA_PUT, sleeping between looks. Without
// a device nothing was queued and it returns at once.
GUEST_FUNCTION(0x288E60, Gfx_BlockUntilNotBusy) {
  if (ld32(guest_data::Gfx_DevicePointer) != 0) {
    while (gfx_register_load(Nv2aPushbuffer::kDmaGetRegister) !=
           gfx_register_load(Nv2aPushbuffer::kDmaPutRegister))
      c.icall_std(site(1), guest_addr::Xapi_Sleep, Nv2aPushbuffer::kWaitMs);
  }
  c.ret(4);
}
