// One-purpose virtual methods of the object classes of this range: ending on a timer, touching
// the active character, stopping a sound list, forwarding, reacting to notifications and adding
// to or subtracting from one float.
#include "title/game/angle_maths/small_methods.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"

namespace {

inline constexpr uint32_t kStillRunning = 2;
inline constexpr uint32_t kFinished = 0xFFFFFFFFu;

// The active character's slot 121 with (32, 0, 1, value, the object's own value, 0). These methods
// expect an active character; without one there is nobody to touch and the call is left out.
void touch_character(GuestContext& c, uint32_t ret_value, uint32_t ret_touch, uint32_t object,
                     uint32_t character, uint32_t value) {
  c.vcall(ret_value, object, TouchedCharacter::kSlotObjectValue);
  uint32_t t = c.g_eax;
  if (character == 0) return;
  c.vcall(ret_touch, character, TouchedCharacter::kSlotTouch, TouchedCharacter::kTouchKind, 0u, 1u,
          value, t, 0u);
}

// The character's kind is 6 (never true without an active character).
bool character_is_kind6(uint32_t character) {
  return character != 0 && ld32(character + TouchedCharacter::kKind) == TouchedCharacter::kExcludedKind;
}

}  // namespace

// -> 2 while the life timer runs, -1 once it has run out (or was never armed).
GUEST_FUNCTION(0x36640, TimerObject6660_Update) {
  c.icall_this(site(1), guest_addr::CountdownTimer_TickRunning, c.g_ecx + SmallMethodFields::kLifeTimer);
  c.g_eax = c.al() != 0 ? kStillRunning : kFinished;
  c.ret(0);
}

// (value) -> 1 when the active character may not be touched; otherwise it is touched, the group
// notified, and 2.
GUEST_FUNCTION(0x37B30, Object_TouchCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    uint32_t esp0 = c.g_esp;  // whichever side removes the mask argument
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, TouchedCharacter::kUntouchable);
    c.g_esp = esp0;
    if (c.g_eax != 0) {
      c.g_eax = 1;
      c.ret(4);
      return;
    }
  }
  touch_character(c, site(2), site(3), self, character, value);
  c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
               1u);
  c.g_eax = 2;
  c.ret(4);
}

GUEST_FUNCTION(0x37BA0, Object_StopSoundList332) {
  c.icall_this(site(1), guest_addr::SoundList_Stop, c.g_ecx + SmallMethodFields::kSoundList, 0u);
  c.ret(0);
}

// The object's own slot 13 with 0; its answer is this routine's.
GUEST_FUNCTION(0x39660, Object_CallSlot13WithZero) {
  c.vcall(site(1), c.g_ecx, TouchedCharacter::kSlotSetUpWithArgument, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x39A10, Object_ReleaseRegisteredAndCallCharacter127) {
  c.icall_this(site(1), guest_addr::GameObject_ReleaseCompanion, c.g_ecx);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.vcall(site(2), character, TouchedCharacter::kSlotRelease, 0u);
  } else {
    c.g_eax = 0;  // no active character to ask
  }
  c.ret(0);
}

// (message, parameter): with the enable bit set, the byte is 0 for message 2 and 1 for any other.
GUEST_FUNCTION(0x39A30, Object_OnNotifySetByte1104) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + SmallMethodFields::kFlagWord) & SmallMethodFields::kNotifyEnable) != 0) {
    st8(self + SmallMethodFields::kNotifyByte, c.arg(0) == SmallMethodFields::kClearMessage ? 0 : 1);
  }
  c.ret(8);
}

GUEST_FUNCTION(0x39A50, Object_AddToFloat1032) {
  uint32_t field = c.g_ecx + SmallMethodFields::kAmount;
  stf32(field, static_cast<float>(c.fprec(static_cast<double>(ldf32(field)) +
                                          static_cast<double>(c.arg_f32(0)))));
  c.ret(4);
}

GUEST_FUNCTION(0x39A70, Object_SubtractFromFloat1032) {
  uint32_t field = c.g_ecx + SmallMethodFields::kAmount;
  stf32(field, static_cast<float>(c.fprec(static_cast<double>(ldf32(field)) -
                                          static_cast<double>(c.arg_f32(0)))));
  c.ret(4);
}

GUEST_FUNCTION(0x39A90, Object_CharacterIsNotKind6) {
  c.set_al(character_is_kind6(ld32(guest_data::ActiveCharacter)) ? 0 : 1);
  c.ret(4);
}

// (value) -> 0: the character touched unless it is of kind 6.
GUEST_FUNCTION(0x39AB0, Object_TouchCharacterUnlessKind6) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (!character_is_kind6(character)) {
    touch_character(c, site(1), site(2), c.g_ecx, character, c.arg(0));
  }
  c.g_eax = 0;
  c.ret(4);
}

// (message, parameter): message 99 in state 4 sets the state to 1 when the two floats are equal,
// else 0.
GUEST_FUNCTION(0x39AF0, Object_OnNotify99CompareFloats) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == SmallMethodFields::kCompareMessage &&
      ld32(self + SmallMethodFields::kCompareState) == SmallMethodFields::kCompareActiveState) {
    bool equal = ldf32(self + SmallMethodFields::kCompareA) == ldf32(self + SmallMethodFields::kCompareB);
    st32(self + SmallMethodFields::kCompareState, equal ? 1 : 0);
  }
  c.ret(8);
}
