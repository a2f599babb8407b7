// Small methods of the path mover and the ride platform: the mover's destructor, the platform's
// constructor, their descriptor getters, three byte-boolean queries and two flag overrides.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"

namespace {

void small_stop_timer(uint32_t timer) {
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// The guest links an exception frame around the member's release; its handler's address is not
// known here, so the frame is left out (it adds no behaviour). The base destructor is the plain
// game object's (SegmentObject_Destruct, listed under another class's name).
GUEST_FUNCTION(0x39B30, PathMover_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PathMover_vtable);
  uint32_t follower = ld32(self + PathMover::kFollower);
  if (follower != 0) {
    c.vcall(site(1), follower, GameObjectSlots::kDeleteSelf, 1u);
    st32(self + PathMover::kFollower, 0);
  }
  c.icall_this(site(2), guest_addr::SegmentObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x39BA0, PathMover_GetClassDescriptor) {
  c.g_eax = guest_data::PathMover_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x39E10, RidePlatform_GetClassDescriptor) {
  c.g_eax = guest_data::RidePlatform_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x39DB0, RidePlatform_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::HandleTimedObject_Construct, self);
  st32(self, guest_data::RidePlatform_vtable);
  small_stop_timer(self + RidePlatform::kPauseTimer);
  small_stop_timer(self + RidePlatform::kTurnPauseTimer);
  small_stop_timer(self + RidePlatform::kTimer1224);
  st32(self + RidePlatform::kSounds + SoundOwnerList::kFirst, 0);
  st32(self + RidePlatform::kSounds + SoundOwnerList::kLast, 0);
  st32(self + RidePlatform::kSavedBits, 0);
  c.g_eax = self;
  c.ret(0);
}

// AL = (word +1036 == 1); the rest of EAX is kept. The stack word is not read.
GUEST_FUNCTION(0x39BB0, Object_IsWord1036One) {
  c.set_al(ld32(c.g_ecx + SmallQueries::kWord1036) == 1 ? 1 : 0);
  c.ret(4);
}

// AL = (word +1068 == 0); the rest of EAX holds bits 8..31 of that word.
GUEST_FUNCTION(0x39BC0, Object_IsWord1068Zero) {
  uint32_t word = ld32(c.g_ecx + SmallQueries::kWord1068);
  c.g_eax = (word & 0xFFFFFF00u) | (word == 0 ? 1u : 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x39DA0, Object_GetByte1020) {
  c.set_al(static_cast<uint8_t>(ld8(c.g_ecx + SmallQueries::kByte1020)));
  c.ret(0);
}

GUEST_FUNCTION(0x39CF0, Object_SetFlag80ClearFlag08) {
  uint32_t at = c.g_ecx + ObjectFlags512::kFlags;
  st32(at, (ld32(at) & ~ObjectFlags512::kClearA) | ObjectFlags512::kSet);
  c.g_eax = ObjectFlags512::kStatus;
  c.ret(0);
}

GUEST_FUNCTION(0x39D10, Object_SetFlag80ClearFlag10) {
  uint32_t at = c.g_ecx + ObjectFlags512::kFlags;
  st32(at, (ld32(at) & ~ObjectFlags512::kClearB) | ObjectFlags512::kSet);
  c.g_eax = ObjectFlags512::kStatus;
  c.ret(0);
}
