// The default node class: a particle node with a virtual table and a class descriptor of its own,
// created for keys without a registered creator and the base of many game classes.
#include "title/engine/float_classes_b/default_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

// The base constructor runs with its own table; the default table is installed after it.
GUEST_FUNCTION(0x217850, DefaultNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EffectInstance_ctor, self);
  st32(self, guest_data::DefaultNode_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x217870, DefaultNode_GetTypeDescriptor) {
  c.g_eax = guest_data::DefaultNode_TypeDescriptor;
  c.ret(0);
}

// The default table first, so that virtual calls made while the base is torn down reach it; then
// the base destructor by a tail jump.
GUEST_FUNCTION(0x217880, DefaultNode_dtor) {
  st32(c.g_ecx, guest_data::DefaultNode_vtable);
  c.ijump(guest_addr::EffectInstance_dtor);
}

GUEST_FUNCTION(0x217890, DefaultNode_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, DefaultNode::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::EffectInstance_ctor, block);
    st32(block, guest_data::DefaultNode_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x2178C0, DefaultNode_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::DefaultNode_vtable);
    c.icall_this(site(1), guest_addr::EffectInstance_dtor, self);
  });
}
