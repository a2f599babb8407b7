// The anchored object's creator and class descriptor, and two descriptor getters of the steering
// family.
#include "runtime/core/guest.h"
#include "title/game/object_properties/anchored_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

GUEST_FUNCTION(0x80390, AnchoredObject_GetTypeDescriptor) {
  c.g_eax = guest_data::AnchoredObject_TypeDescriptor;
  c.ret(0);
}

// EAX = a new anchored object (its own fields left to the set-up), or 0.
GUEST_FUNCTION(0x803A0, AnchoredObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::AnchoredObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AnchoredObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::AnchoredObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + AnchoredObject::kParams);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// The creator's second entry: a jump to it.
GUEST_FUNCTION(0x80420, AnchoredObject_CreateAlias) {
  AnchoredObject_Create();
}

GUEST_FUNCTION(0x805F0, GetTypeDescriptor30EF8C) {
  c.g_eax = guest_data::TypeDescriptor30EF8C;
  c.ret(0);
}

GUEST_FUNCTION(0x80E50, GetTypeDescriptor30EFAC) {
  c.g_eax = guest_data::TypeDescriptor30EFAC;
  c.ret(0);
}
