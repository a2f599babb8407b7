// Stand-in for the graphics library's single-method writer: every state and draw routine of the
// library queues its NV2A methods through it, in order, into the pushbuffer the GPU follows.
#include "runtime/core/guest.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

// ECX = method header (1 << 18 | method: one data word), EDX = the data word. The two words go to
// the put position and DMA_PUT moves past them, so the GPU runs the method next. When the put
// position has reached the limit, a jump to the start is written there and the writer waits until
// the GPU has read up to the start before it writes over the buffer again. Without a device
// nothing is written.
GUEST_FUNCTION(0x2839D0, Gfx_PushMethod) {
  uint32_t header = c.g_ecx;
  uint32_t value = c.g_edx;
  uint32_t device = ld32(guest_data::Gfx_DevicePointer);
  if (device == 0) {
    c.ret(0);
    return;
  }
  uint32_t put = ld32(device + GfxDevice::kPushPut);
  if (put >= ld32(device + GfxDevice::kPushLimit)) put = gfx_push_wrap(c, site(1), device, put);
  st32(put + Nv2aPushbuffer::kHeader, header);
  st32(put + Nv2aPushbuffer::kValue, value);
  put += Nv2aPushbuffer::kOneWordMethodSize;
  st32(device + GfxDevice::kPushPut, put);
  gfx_register_store(Nv2aPushbuffer::kDmaPutRegister, put & Nv2aPushbuffer::kPhysicalMask);
  c.ret(0);
}
