// Creators of four game-object classes of the group (the periodic spawner, the shuttle mover, the
// collectable count trigger and the owner object) and their jump stubs.
#include "runtime/core/guest.h"
#include "title/game/objects_4/periodic_spawner.h"
#include "title/game/objects_4/shuttle_mover.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace {

// MemAlloc(size, 0) under the creators' exception frame, the GameObject constructor at level 0,
// the vtable and the defaults. EAX = the object or 0.
template <class Defaults>
void game_object_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, Defaults defaults) {
  uint32_t eh = guest_eh_link(c, guest_addr::SlotStateObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    guest_eh_set_state(eh, -1);
    st32(block, vtable);
    defaults(block);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x5FEA0, IdLinkedObject_Create) {
  game_object_create(c, site, PeriodicSpawnerObject::kSize, guest_data::PeriodicSpawnerObject_vtable,
                     [](uint32_t b) { st32(b + PeriodicSpawnerObject::kCreatedId, 0); });
}

GUEST_FUNCTION(0x5FF20, IdLinkedObject_CreateStub) { IdLinkedObject_Create(); }

GUEST_FUNCTION(0x60100, PlainGameObjectC_Create) {
  game_object_create(c, site, ShuttleMoverObject::kSize, guest_data::ShuttleMoverObject_vtable, [](uint32_t) {});
}

GUEST_FUNCTION(0x60170, PlainGameObjectC_CreateStub) { PlainGameObjectC_Create(); }

GUEST_FUNCTION(0x60180, GameStateLinkedObject_Create) {
  game_object_create(c, site, GameObject::kSize, guest_data::CollectableCountTrigger_vtable, [](uint32_t) {});
}

GUEST_FUNCTION(0x601F0, GameStateLinkedObject_CreateStub) { GameStateLinkedObject_Create(); }

GUEST_FUNCTION(0x60270, PlainGameObjectD_Create) {
  game_object_create(c, site, OwnerObject::kSize, guest_data::OwnerObject_vtable,
                     [](uint32_t b) { st32(b + OwnerObject::kOwned, 0); });
}

GUEST_FUNCTION(0x602F0, PlainGameObjectD_CreateStub) { PlainGameObjectD_Create(); }
