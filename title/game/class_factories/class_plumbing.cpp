// Creators, their jump stubs, type-descriptor getters and destructors of the first class group:
// the emitter-row objects, the twin turret, the launching object and three plain classes.
//
// The creators build their object under the title's exception frame, whose unwind action gives
// the block back when the construction throws. The frame's handler has no known address, so the
// frame is left out: nothing here throws, and the allocate / construct / store order is kept.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_small_classes.h"

namespace {

// MemAlloc(size, 0); on success GameObject_Construct and the class's own stores. EAX = the
// object, or 0 when the heap had no block (nothing else is called then).
template <class Stores>
void create_game_object(GuestContext& c, GuestSite site, uint32_t size, Stores stores) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    stores(block);
  }
  c.g_eax = block;
  c.ret(0);
}

void return_descriptor(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0xA8C90, EmitterRowObject_GetTypeDescriptor) {
  return_descriptor(c, guest_data::EmitterRowObject_TypeDescriptor);
}

GUEST_FUNCTION(0xA8CA0, EmitterRowObject_DestructAndFree) {
  deleting_dtor(c, site, guest_addr::HelixColumn_Destruct);
}

GUEST_FUNCTION(0xA8CC0, EmitterRowObject_Create) {
  create_game_object(c, site, EmitterRowObject::kSize, [](uint32_t b) {
    st32(b, guest_data::EmitterRowObject_vtable);
    st32(b + EmitterRowObject::kSoundListHead, 0);
    st32(b + EmitterRowObject::kSoundListTail, 0);
  });
}

GUEST_FUNCTION(0xA8D40, EmitterRowObject_CreateStub) { EmitterRowObject_Create(); }

GUEST_FUNCTION(0xA8D50, EmitterRowObjectState2_GetTypeDescriptor) {
  return_descriptor(c, guest_data::EmitterRowObjectState2_TypeDescriptor);
}

// The subclass adds nothing to destroy: its destructor continues in the base's.
GUEST_FUNCTION(0xA8D80, EmitterRowObjectState2_Destruct) { c.ijump(guest_addr::HelixColumn_Destruct); }

GUEST_FUNCTION(0xA8D60, EmitterRowObjectState2_DestructAndFree) {
  deleting_dtor(c, site, EmitterRowObjectState2_Destruct);
}

GUEST_FUNCTION(0xA8D90, EmitterRowObjectState2_Create) {
  create_game_object(c, site, EmitterRowObject::kSize, [](uint32_t b) {
    st32(b + EmitterRowObject::kSoundListHead, 0);
    st32(b + EmitterRowObject::kSoundListTail, 0);
    st32(b, guest_data::EmitterRowObjectState2_vtable);
    st32(b + GameObject::kBehaviourState, EmitterRowObject::kState2);
  });
}

GUEST_FUNCTION(0xA8E20, EmitterRowObjectState2_CreateStub) { EmitterRowObjectState2_Create(); }

GUEST_FUNCTION(0xACE90, TwinTurretObject_GetTypeDescriptor) {
  return_descriptor(c, guest_data::TwinTurretObject_TypeDescriptor);
}

GUEST_FUNCTION(0xACEA0, PlainObject1140A_GetTypeDescriptor) {
  return_descriptor(c, guest_data::PlainObject1140A_TypeDescriptor);
}

GUEST_FUNCTION(0xACEB0, LaunchingObject_GetTypeDescriptor) {
  return_descriptor(c, guest_data::LaunchingObject_TypeDescriptor);
}

GUEST_FUNCTION(0xACEC0, PlainObject1140B_GetTypeDescriptor) {
  return_descriptor(c, guest_data::PlainObject1140B_TypeDescriptor);
}

GUEST_FUNCTION(0xACFD0, PlainObject1024_GetTypeDescriptor) {
  return_descriptor(c, guest_data::PlainObject1024_TypeDescriptor);
}

GUEST_FUNCTION(0xACED0, TwinTurretObject_Create) {
  create_game_object(c, site, FactorySizes::kTwinTurret,
                     [](uint32_t b) { st32(b, guest_data::TwinTurretObject_vtable); });
}

GUEST_FUNCTION(0xACF40, TwinTurretObject_CreateStub) { TwinTurretObject_Create(); }

GUEST_FUNCTION(0xACF50, PlainObject1140A_Create) {
  create_game_object(c, site, FactorySizes::kPlain1140,
                     [](uint32_t b) { st32(b, guest_data::PlainObject1140A_vtable); });
}

GUEST_FUNCTION(0xACFC0, PlainObject1140A_CreateStub) { PlainObject1140A_Create(); }

GUEST_FUNCTION(0xACFE0, PlainObject1024_Create) {
  create_game_object(c, site, FactorySizes::kPlain1024,
                     [](uint32_t b) { st32(b, guest_data::PlainObject1024_vtable); });
}

GUEST_FUNCTION(0xAD050, PlainObject1024_CreateStub) { PlainObject1024_Create(); }

GUEST_FUNCTION(0xAD060, LaunchingObject_Create) {
  create_game_object(c, site, LaunchingObject::kSize, [&](uint32_t b) {
    st32(b, guest_data::LaunchingObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + LaunchingObject::kParamBlock);
  });
}

GUEST_FUNCTION(0xAD0E0, LaunchingObject_CreateStub) { LaunchingObject_Create(); }

GUEST_FUNCTION(0xAD0F0, PlainObject1140B_Create) {
  create_game_object(c, site, FactorySizes::kPlain1140,
                     [](uint32_t b) { st32(b, guest_data::PlainObject1140B_vtable); });
}

GUEST_FUNCTION(0xAD160, PlainObject1140B_CreateStub) { PlainObject1140B_Create(); }
