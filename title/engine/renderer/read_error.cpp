// The read-error flag (set once when a streaming read has failed for good and the game has
// stopped; other threads such as the sound worker poll it and end their work) and the file size
// query of the debug tools.
#include "runtime/core/guest.h"
#include "title/platform/xapi_system.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

// EAX = ReadErrorShown.
GUEST_FUNCTION(0x227050, ReadError_IsShown) {
  c.g_eax = ld32(guest_data::ReadErrorShown);
  c.ret(0);
}

// On a RefString holding a path: EAX = the low 32 bits of the file's size, 0 when the file
// cannot be found (or is empty). The size-high word is not looked at.
GUEST_FUNCTION(0x227060, RefString_GetFileSize) {
  uint32_t path = ld32(c.g_ecx);
  uint32_t size = 0;
  {
    GuestLocal record(c, XapiFileAttributeData::kSize, 4);
    c.call_std(site(1), Xapi_GetFileAttributesEx, path, 0u, record.addr());
    if (c.g_eax != 0) size = ld32(record + XapiFileAttributeData::kSizeLow);
  }
  c.g_eax = size;
  c.ret(0);
}
