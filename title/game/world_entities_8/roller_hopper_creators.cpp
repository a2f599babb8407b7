// The creators of the path roller and the arc hopper: each allocates its object, builds the
// GameObject base, installs the class's virtual table and empties its sound owner list.
#include "runtime/core/guest.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

void create_sound_owner(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, uint32_t head,
                        uint32_t tail) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, vtable);
    st32(self + head, 0u);
    st32(self + tail, 0u);
  }
  c.g_eax = self;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x196560, PathRollerObject_Create) {
  create_sound_owner(c, site, RollerHopperShell::kPathRollerSize, guest_data::PathRollerObject_vtable,
                     RollerHopperShell::kPathRollerSoundHead, RollerHopperShell::kPathRollerSoundTail);
}

// The second entry continues in the creator.
GUEST_FUNCTION(0x1965E0, PathRollerObject_CreateAlias) { PathRollerObject_Create(); }

GUEST_FUNCTION(0x1965F0, ArcHopperObject_Create) {
  create_sound_owner(c, site, RollerHopperShell::kArcHopperSize, guest_data::ArcHopperObject_vtable,
                     RollerHopperShell::kArcHopperSoundHead, RollerHopperShell::kArcHopperSoundTail);
}

GUEST_FUNCTION(0x196670, ArcHopperObject_CreateAlias) { ArcHopperObject_Create(); }
