// Stand-in for the graphics library's object creation from a definition: the object is a copy of
// the 240-byte definition in memory the library takes from the system library's physical
// allocator (the memory the graphics processor can reach).
#include "runtime/core/guest.h"
#include "title/platform/gfx_resources.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kGfxDefinitionSize = 240;  // a definition is copied whole
constexpr uint32_t kGfxObjectAlign = 16;

}  // namespace

// (definition, out), stdcall: the new object's address into *out; without memory *out is left
// alone. EAX = the object, 0 when none was made.
GUEST_FUNCTION(0x289080, Gfx_CreateObjectFromDefinition) {
  uint32_t def = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t object = gfx_alloc_physical(c, site(1), kGfxDefinitionSize, kGfxObjectAlign);
  if (object != 0) {
    guest_copy(object, def, kGfxDefinitionSize);
    st32(out, object);
  }
  c.g_eax = object;
  c.ret(8);
}
