// Destructors, deleting destructors, the plain behaviour object's creator, the type getters and
// three tiny virtual answers of the wandering-object group.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace {

// Deletes the object a field owns (its virtual slot 0 with 1: destroy and free), then clears it.
void release_owned(GuestContext& c, uint32_t ret, uint32_t field) {
  uint32_t owned = ld32(field);
  if (owned != 0) {
    c.vcall(ret, owned, 0, 1u);
    st32(field, 0);
  }
}

void type_getter(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

// The title runs the destructors below that release an owned object inside its exception frame;
// the frame changes no result and which handler belongs to which destructor is not known here,
// so it is left out.
GUEST_FUNCTION(0x5A8F0, SinkingBehaviourObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SinkingBehaviourObject_vtable);
  release_owned(c, site(1), self + SinkingBehaviourObject::kAreaRef);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x5B350, SinkingBehaviourObject_Delete) {
  deleting_dtor(c, site, SinkingBehaviourObject_Destruct);
}

GUEST_FUNCTION(0x5AAB0, PointWanderer_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PointWanderer_vtable);
  release_owned(c, site(1), self + PointWanderer::kAreaRef);
  release_owned(c, site(2), self + PointWanderer::kPointList);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x5B930, PointWanderer_Delete) {
  deleting_dtor(c, site, PointWanderer_Destruct);
}

// A second entry of the point wanderer's destructor: no vtable of its own.
GUEST_FUNCTION(0x5AC60, PointWandererVariant_DestructEntry) {
  PointWanderer_Destruct();
}

GUEST_FUNCTION(0x5BD20, PointWandererVariant_Delete) {
  deleting_dtor(c, site, PointWandererVariant_DestructEntry);
}

GUEST_FUNCTION(0x5ACD0, PathWanderer_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathWanderer_vtable);
  release_owned(c, site(1), self + PathWanderer::kFollower);
  c.call_this(site(2), PointWanderer_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x5BDB0, PathWanderer_Delete) {
  deleting_dtor(c, site, PathWanderer_Destruct);
}

// Tells every linked object that this one dies (its byte +1033), empties the links and goes on
// into the GameObject destructor.
GUEST_FUNCTION(0x5AE50, LinkSetObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::LinkSetObject_vtable);
  for (uint32_t i = 0; i < LinkSetObject::kLinkCount; ++i) {
    uint32_t link = self + LinkSetObject::kLinks + 4 * i;
    uint32_t other = ld32(link);
    if (other != 0) {
      st8(other + LinkSetObject::kLinkedDeadByte, 1);
      st32(link, 0);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x5AF50, OwnerObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::OwnerObject_vtable);
  release_owned(c, site(1), self + OwnerObject::kOwned);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// The creator's exception frame (freeing the block when the constructor does not complete) has
// no handler address known here and is left out.
GUEST_FUNCTION(0x5C3B0, PlainBehaviourObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PlainBehaviourObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    st32(block, guest_data::PlainBehaviourObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x5C420, PlainBehaviourObject_CreateEntry) {
  PlainBehaviourObject_Create();
}

GUEST_FUNCTION(0x5A960, TypeGetter30570C) { type_getter(c, guest_data::TypeDescriptor30570C); }
GUEST_FUNCTION(0x5B6D0, TypeGetter30571C) { type_getter(c, guest_data::TypeDescriptor30571C); }
GUEST_FUNCTION(0x5B780, TypeGetter30572C) { type_getter(c, guest_data::TypeDescriptor30572C); }
GUEST_FUNCTION(0x5B8D0, TypeGetter30573C) { type_getter(c, guest_data::TypeDescriptor30573C); }
GUEST_FUNCTION(0x5AB30, TypeGetter30574C) { type_getter(c, guest_data::TypeDescriptor30574C); }
GUEST_FUNCTION(0x5BD10, TypeGetter30575C) { type_getter(c, guest_data::TypeDescriptor30575C); }
GUEST_FUNCTION(0x5AD40, TypeGetter30576C) { type_getter(c, guest_data::TypeDescriptor30576C); }
GUEST_FUNCTION(0x5AD50, TypeGetter30577C) { type_getter(c, guest_data::TypeDescriptor30577C); }
GUEST_FUNCTION(0x5AF40, TypeGetter30578C) { type_getter(c, guest_data::TypeDescriptor30578C); }
GUEST_FUNCTION(0x5AFC0, TypeGetter30579C) { type_getter(c, guest_data::TypeDescriptor30579C); }

GUEST_FUNCTION(0x5A970, ReturnHundred) {
  c.g_eax = 100;
  c.ret(0);
}

GUEST_FUNCTION(0x5A980, ReturnFourPop4) {
  c.g_eax = 4;
  c.ret(4);
}

GUEST_FUNCTION(0x5AFD0, IsByte1032Clear) {
  c.set_al(ld8(c.g_ecx + GameObjectByte1032::kByte) == 0 ? 1 : 0);
  c.ret(4);
}
