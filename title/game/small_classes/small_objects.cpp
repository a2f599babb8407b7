// Three small classes on the GameObject base (their construction only) and the forwarder to a
// game object's virtual slot 41.
#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace ParamStateObject {
inline constexpr uint32_t kParamBlock = 1020;   // ObjectParamBlock
inline constexpr uint32_t kStateBlock = 1164;   // six words
inline constexpr uint32_t kSize = 1332;
}  // namespace ParamStateObject

namespace PlainObject {
inline constexpr uint32_t kSize = 1020;
inline constexpr uint32_t kSlotForward = 41;   // byte offset 164 of the table
}  // namespace PlainObject

namespace {

void plain_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PlainObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0xA55A0, ParamStateObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::SummonedObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + ParamStateObject::kParamBlock);
  c.icall_this(site(3), guest_addr::ObjectStateBlock_Init, self + ParamStateObject::kStateBlock);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xA5B60, ParamStateObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ParamStateObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ParamStateObject_Construct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0xA5BC0, ParamStateObject_CreateEntry) { ParamStateObject_Create(); }

GUEST_FUNCTION(0xA6210, PlainObjectA_Create) { plain_create(c, site, guest_data::PlainObjectA_vtable_315188); }

GUEST_FUNCTION(0xA6290, PlainObjectB_GetTypeDescriptor) {
  c.g_eax = guest_data::PlainObjectB_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xA62A0, PlainObjectB_Create) { plain_create(c, site, guest_data::PlainObjectB_vtable_315398); }

// A tail jump into virtual slot 41 of this, with the caller's arguments and return address.
GUEST_FUNCTION(0xA6280, InvokeVirtual164) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * PlainObject::kSlotForward));
}
