// The creators and type-descriptor getters of the animated world entities 330E08 and 3310F8.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Anim = WorldEntity330E08;

// Both creators run through here and differ only in the vtable they pass. The block comes from
// MemAlloc with Anim::kSize bytes, and its address goes back in EAX. If the allocation returns 0,
// all set-up is skipped and the caller gets 0.
void animated_entity_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntity330E08_Create_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Anim::kSize, 0u);
  uint32_t block = c.g_eax;
  guest_eh_set_state(eh, 0);
  if (block != 0) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
    // The 330E08 vtable goes in for both kinds once the base constructor has run, and the 3310F8
    // one replaces it only after the shared fields are set.
    st32(block, guest_data::WorldEntity330E08_vtable);
    st32(block + Anim::kTimer + CountdownTimer::kRemaining, 0);
    // A remaining time of 0 is paired with the current clock, so the timer holds no time from the
    // start.
    st32(block + Anim::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(block + GameObject::kModelVariantId, Anim::kModelVariant);
    st32(block + GameObject::kModelTypeId, Anim::kModelType);
    if (vtable != guest_data::WorldEntity330E08_vtable) st32(block, vtable);
  }
  // Placed after the if so that the exception link is removed on the null path too.
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x18F570, WorldEntity330E08_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor330DD4;
  c.ret(0);
}

GUEST_FUNCTION(0x18F630, WorldEntity3310F8_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor330DE4;
  c.ret(0);
}

GUEST_FUNCTION(0x18F580, WorldEntity330E08_Create) {
  animated_entity_create(c, site, guest_data::WorldEntity330E08_vtable);
}
GUEST_FUNCTION(0x18F620, WorldEntity330E08_CreateJump) { WorldEntity330E08_Create(); }

GUEST_FUNCTION(0x18F640, WorldEntity3310F8_Create) {
  animated_entity_create(c, site, guest_data::WorldEntity3310F8_vtable);
}
GUEST_FUNCTION(0x18F6E0, WorldEntity3310F8_CreateJump) { WorldEntity3310F8_Create(); }
