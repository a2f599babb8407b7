// Construction of the world entities: the plain class's constructor, the creators of the plain
// class and its four derived classes (with the stubs the title reaches some through), a second
// deleting destructor, type-descriptor getters and a constant-false query.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// The constructor's steps with the class's own virtual table; call sites from `first` on.
void world_entity_build(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t vtable) {
  c.icall_this(site(first), guest_addr::GameObject_Construct, self);
  st32(self, vtable);
  c.icall_this(site(first + 1), guest_addr::ObjectParamBlock_ctor, self + WorldEntity::kParams);
  st32(self + WorldEntity::kOwned, 0);
}

void world_entity_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  world_entity_build(c, site, 2, block, vtable);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x15F980, WorldEntity_Construct) {
  uint32_t self = c.g_ecx;
  world_entity_build(c, site, 1, self, guest_data::WorldEntity_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x15FC10, WorldEntity_Create) {
  world_entity_create(c, site, WorldEntity::kSize, guest_data::WorldEntity_vtable);
}

GUEST_FUNCTION(0x15FC90, WorldEntity1232_Create) {
  world_entity_create(c, site, WorldEntityClass::kSize1232, guest_data::WorldEntity1232_vtable);
}
GUEST_FUNCTION(0x15FD10, WorldEntity1232_CreateThunk) { WorldEntity1232_Create(); }

GUEST_FUNCTION(0x15FD90, WorldEntity1240A_Create) {
  world_entity_create(c, site, WorldEntityClass::kSize1240, guest_data::WorldEntity1240A_vtable);
}

GUEST_FUNCTION(0x15FE10, WorldEntity1240B_Create) {
  world_entity_create(c, site, WorldEntityClass::kSize1240, guest_data::WorldEntity1240B_vtable);
}
GUEST_FUNCTION(0x15FE90, WorldEntity1240B_CreateThunk) { WorldEntity1240B_Create(); }

GUEST_FUNCTION(0x15FEA0, WorldEntity1244_Create) {
  world_entity_create(c, site, WorldEntityClass::kSize1244, guest_data::WorldEntity1244_vtable);
}
GUEST_FUNCTION(0x15FF20, WorldEntity1244_CreateThunk) { WorldEntity1244_Create(); }

// The destructor of the derived class of the fifth group of game-object classes, which goes on
// into the world entity's own.
GUEST_FUNCTION(0x15FBF0, WorldEntity_DeletingDestructB) {
  deleting_dtor(c, site, guest_addr::WorldEntity61_Destruct);
}

GUEST_FUNCTION(0x15F9B0, EntityTypeDescriptorB_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorB;
  c.ret(0);
}
GUEST_FUNCTION(0x15FBC0, EntityTypeDescriptorD_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorD;
  c.ret(0);
}
GUEST_FUNCTION(0x15FBD0, EntityTypeDescriptorE_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorE;
  c.ret(0);
}
GUEST_FUNCTION(0x15FBE0, EntityTypeDescriptorF_Get) {
  c.g_eax = guest_data::EntityTypeDescriptorF;
  c.ret(0);
}

GUEST_FUNCTION(0x15F9C0, ReturnFalseOneArg) {
  c.set_al(0);
  c.ret(4);
}
