// Stand-in for the graphics library's object creation from a definition: the object is a copy of
// the 240-byte definition in memory the library takes from the system library's physical
// allocator (the memory the graphics processor can reach).
#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kGfxDefinitionSize = 240;  // a definition is copied whole
constexpr uint32_t kGfxObjectAlign = 16;
constexpr uint32_t kGfxHighestAddress = 0xFFFFFFFFu;  // anywhere in physical memory
constexpr uint32_t kGfxPageReadWrite = 0x04;

}  // namespace

// (definition, out), stdcall: the new object's address into *out; without memory *out is left
// alone. EAX = the object, 0 when none was made.
GUEST_FUNCTION(0x289080, Gfx_CreateObjectFromDefinition) {
  uint32_t def = c.arg(0);
  uint32_t out = c.arg(1);
  c.icall_std(site(1), guest_addr::Xapi_AllocatePhysicalMemory, kGfxDefinitionSize,
              kGfxHighestAddress, kGfxObjectAlign, kGfxPageReadWrite);
  uint32_t object = c.g_eax;
  if (object != 0) {
    guest_copy(object, def, kGfxDefinitionSize);
    st32(out, object);
  }
  c.g_eax = object;
  c.ret(8);
}
