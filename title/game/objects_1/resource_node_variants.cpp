// The three ResourceNode variants' constructors and descriptor getters, and the ride platform's
// deleting destructor, which lies beside them.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"

namespace {

// The ResourceNode constructor's steps written out, then the variant's words and vtable.
void variant_construct(GuestContext& c, GuestSite site, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  // The base vtable stands in the object while the query is constructed and ResourceNode_Init
  // runs, so a virtual call made through self during these steps resolves to the base class. The
  // variant's own vtable goes in only at the end.
  st32(self, guest_data::ResourceNode_vtable);
  c.icall_this(site(1), guest_addr::ModelQuery_Construct, self + ResourceNode::kQuery);
  st32(self + ResourceNode::kExtraWord, 0);
  st32(self + ResourceNode::kSubRecords, 0);
  st16(self + ResourceNode::kHalf156, 0);
  c.icall_this(site(2), guest_addr::ResourceNode_Init, self);
  // Cleared after ResourceNode_Init, so these three words are 0 when the constructor returns,
  // whatever the base steps left in them.
  st32(self + ResourceNodeVariant::kWord512, 0);
  st32(self + ResourceNodeVariant::kWord504, 0);
  st32(self + ResourceNodeVariant::kWord508, 0);
  st32(self, vtable);
  c.g_eax = self;
  c.ret(0);
}

}  // namespace

// The three constructors differ only in the vtable they pass, so a change to variant_construct
// reaches all of them.
GUEST_FUNCTION(0x3DF80, ResourceNodeVariantA_Construct) {
  variant_construct(c, site, guest_data::ResourceNodeVariantA_vtable);
}
GUEST_FUNCTION(0x3DFE0, ResourceNodeVariantB_Construct) {
  variant_construct(c, site, guest_data::ResourceNodeVariantB_vtable);
}
GUEST_FUNCTION(0x3E060, ResourceNodeVariantC_Construct) {
  variant_construct(c, site, guest_data::ResourceNodeVariantC_vtable);
}

// The receiver in ecx is not read: the answer is a fixed address for the class, the same for each
// instance.
GUEST_FUNCTION(0x3DFD0, ResourceNodeVariantA_GetClassDescriptor) {
  c.g_eax = guest_data::ResourceNodeVariantA_ClassDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x3E030, ResourceNodeVariantB_GetClassDescriptor) {
  c.g_eax = guest_data::ResourceNodeVariantB_ClassDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x3E0B0, ResourceNodeVariantC_GetClassDescriptor) {
  c.g_eax = guest_data::ResourceNodeVariantC_ClassDescriptor;
  c.ret(0);
}

// The shared helper is given the destructor to run, so the platform's own teardown stays in
// RidePlatform_Destruct.
GUEST_FUNCTION(0x3E040, RidePlatform_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::RidePlatform_Destruct);
}
