// Struck switches (a contact marks the switch, the update fires its action once per burst of
// contacts) and proximity switches (the action fires when the active character comes near and
// the game's progress allows it).
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/small_classes/switch_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace SF = SwitchFamily;

bool switch_in_state_two(uint32_t self) { return (ld8(self + SwitchObject::kState) & SF::kStateTwo) != 0; }

// Whether the active character stands within the switch radius. Without an active character the
// answer is no (the title would read a position through a null pointer).
bool character_near_switch(GuestContext& c, uint32_t at, uint32_t self) {
  uint32_t character = ld32(guest_data::ActiveCharacterSceneObject);
  if (character == 0) return false;
  c.icall_cdecl(at, guest_addr::Distance3D, ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition,
                character + SceneObjectApi::kPosition);
  double d = c.fpop();
  return d < static_cast<double>(ldf32(guest_data::FloatFive));
}

}  // namespace

GUEST_FUNCTION(0x196700, SwitchObject_MarkStruck) {
  st8(c.g_ecx + SwitchMember::kStruck, 1);
  c.ret(4);
}

GUEST_FUNCTION(0x196860, SwitchObject_OnStrikeContact) {
  uint32_t self = c.g_ecx;
  uint32_t kinds = ld32(c.arg(0) + SF::kContactKinds);
  if ((kinds & SF::kContactStrike) != 0) {
    st32(self + SF::kTimerB + CountdownTimer::kRemaining, SF::kStrikeHoldBits);
    st32(self + SF::kTimerB + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st8(self + SwitchMember::kStruck, 1);
  }
  if ((ld32(c.arg(0) + SF::kContactKinds) & SF::kContactTouch) != 0) c.vcall(site(1), self, SF::kSlotTouch);
  c.g_eax = 0;
  c.ret(4);
}

// Fires the action in state 2 after a contact, or in state 1 without one; clears the flag.
GUEST_FUNCTION(0x1966B0, SwitchObject_ResolveStruck) {
  uint32_t self = c.g_ecx;
  if (switch_in_state_two(self) == (ld8(self + SwitchMember::kStruck) != 0)) c.vcall(site(1), self, SF::kSlotAction);
  st8(self + SwitchMember::kStruck, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x197290, SwitchObject_UpdateStruck) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SwitchMember::kStruck) != 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, self + SwitchObject::kPeriodTimer);
    if (c.al() == 0) c.vcall(site(2), self, SF::kSlotAction);
    c.icall_this(site(3), guest_addr::CountdownTimer_Update, self + SF::kTimerB);
    if (c.al() != 0) {
      st8(self + SwitchMember::kStruck, 0);
    } else {
      st32(self + SwitchObject::kPeriodTimer + CountdownTimer::kRemaining, SF::kStrikeHoldBits);
      st32(self + SwitchObject::kPeriodTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.vcall(site(4), self, SF::kSlotUpdateHook);
  // Continues in the class's own slot 121, whose result is the update's.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * SF::kSlotFinishUpdate));
}

// Uses up one unit of the progress counter to fire the action when the character is near.
GUEST_FUNCTION(0x196B50, SwitchObject_UseCounterWhenNear) {
  uint32_t self = c.g_ecx;
  uint32_t record = guest_data::GameProgressRecord;
  if (switch_in_state_two(self) && (ld32(guest_data::ProgressDerivedBits) & SF::kDerivedCounterBit) != 0 &&
      lds8(record + SF::kProgressCounter) > 0 && character_near_switch(c, site(1), self)) {
    c.vcall(site(2), self, SF::kSlotAction);
    int32_t left = lds8(record + SF::kProgressCounter) - 1;
    if (left < 0) {
      st8(record + SF::kProgressCounter, 0);
    } else {
      int32_t most = lds8(record + SF::kProgressCounterMax);
      st8(record + SF::kProgressCounter, static_cast<uint8_t>(left < most ? left : most));
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x196BE0, SwitchVariant9_SetupFromPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t n = ld32(self + RegisteredObject::kResourceNode);
  if (n != 0) {
    uint32_t flags = ld32(n + SwitchObject::kRecordOptions);
    st32(self + SwitchObject::kOptions, flags);
    st32(self + SwitchObject::kSlot37Value, flags >> 8);
    st32(self + SwitchMember::kThreshold, ld32(n + SwitchObject::kRecordDelay));
  }
  c.ret(0);
}

// Fires the action (and asks to be ended) once the progress count reaches the threshold and the
// character is near.
GUEST_FUNCTION(0x196C10, SwitchVariant9_TriggerWhenNear) {
  uint32_t self = c.g_ecx;
  bool fire = false;
  if (switch_in_state_two(self)) {
    c.icall_this(site(1), guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
    if (static_cast<int32_t>(c.g_eax & 0xFFu) >= lds32(self + SwitchMember::kThreshold) &&
        character_near_switch(c, site(2), self)) {
      fire = true;
    }
  }
  if (fire) c.vcall(site(3), self, SF::kSlotAction);
  c.g_eax = fire ? 0xFFFFFFFFu : 2u;
  c.ret(0);
}
