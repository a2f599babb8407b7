// The resource spawners' destructor pairs: the owned point-list record deleted before the
// game-object base.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

// Under the destruction frame: the class's vtable, the point list deleted (and cleared when
// asked), then the base.
void spawner_destruct(GuestContext& c, GuestSite site, uint32_t vtable, bool clear) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ResourceSpawner_Destruct_Unwind);
  st32(self, vtable);
  guest_eh_set_state(eh, 0);
  uint32_t list = ld32(self + ResourceSpawner::kPointList);
  if (list != 0) {
    c.vcall(site(1), list, ResourceSpawner::kSlotDelete, 1u);
    if (clear) st32(self + ResourceSpawner::kPointList, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
}

}  // namespace

GUEST_FUNCTION(0x69D80, ResourceSpawnerA_Destruct) {
  spawner_destruct(c, site, guest_data::ThreeTimerObject_vtable, false);
  c.ret(0);
}

GUEST_FUNCTION(0x69E40, ResourceSpawnerB_Destruct) {
  spawner_destruct(c, site, guest_data::TwoModeAttacker_vtable, true);
  c.ret(0);
}

GUEST_FUNCTION(0x69F00, ResourceSpawnerA_DeletingDestruct) { deleting_dtor(c, site, ResourceSpawnerA_Destruct); }

GUEST_FUNCTION(0x6A9B0, ResourceSpawnerB_DeletingDestruct) { deleting_dtor(c, site, ResourceSpawnerB_Destruct); }
