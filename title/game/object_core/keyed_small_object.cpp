// Small routines of the keyed SmallObject classes: field resets and routines that only continue
// into another one.
#include "title/game/object_core/keyed_small_object.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

// EAX = 0.
GUEST_FUNCTION(0x2F1A0, SmallObject_ClearWords296To308) {
  uint32_t self = c.g_ecx;
  st32(self + KeyedSmallObject::kWord308, 0);
  st32(self + KeyedSmallObject::kWord296, 0);
  st32(self + KeyedSmallObject::kWord300, 0);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x2F1E0, SmallObject_ClearWord308) {
  st32(c.g_ecx + KeyedSmallObject::kWord308, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x2F3D0, SmallObject_SetWord180) {
  st32(c.g_ecx + KeyedSmallObject::kWord180, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x2EAC0, SmallObject_Forward230C0) { c.ijump(guest_addr::SmallObject_RequestState3); }

GUEST_FUNCTION(0x2EAD0, SmallObject_ForwardResetMember132) { c.ijump(guest_addr::ResetGameStateMember132); }

GUEST_FUNCTION(0x2F120, AssetRefManager_ForwardService) {
  c.g_ecx = guest_data::AssetRefManager;
  c.ijump(guest_addr::AssetRefManager_Flush);
}
