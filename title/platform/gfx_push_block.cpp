// Stand-ins for the graphics library's raw method block: the caller reserves room for a run of
// pushbuffer words, writes its method headers and data straight at the pointer it is handed, and
// ends the block with the pointer after its last word, which becomes the put position.
#include "runtime/core/guest.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

// (word count), stdcall; EAX = where the block's words go, with room for count + 1 words before
// the limit. A block that would pass the limit starts over at the start of the buffer: a jump to
// the start is written at the put position and the library waits until the GPU has read up to the
// start, as the single-method writer does. A block may draw, so the states that wait for the
// next draw are pushed first. Without a device EAX = 0.
GUEST_FUNCTION(0x283390, Gfx_BeginPush) {
  uint32_t count = c.arg(0);
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.ucall(site(2), guest_unplaced::Gfx_ApplyDeferredStates);
  uint32_t put = ld32(device + GfxDevice::kPushPut);
  uint32_t room = 4 * (count + 1);
  if (put + room > ld32(device + GfxDevice::kPushLimit)) {
    put = gfx_push_wrap(c, site(1), device, put);
    st32(device + GfxDevice::kPushPut, put);
  }
  c.g_eax = put;
  c.ret(4);
}

// (pointer after the last word written), stdcall: it becomes the put position and DMA_PUT moves to
// it, so the GPU runs the block's methods next. Without a device nothing changes.
GUEST_FUNCTION(0x2833B0, Gfx_EndPush) {
  uint32_t end = c.arg(0);
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device != 0) {
    st32(device + GfxDevice::kPushPut, end);
    gfx_register_store(Nv2aPushbuffer::kDmaPutRegister, end & Nv2aPushbuffer::kPhysicalMask);
  }
  c.ret(4);
}
