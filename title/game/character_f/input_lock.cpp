// Character F's input lock (state 3 while control is taken away, state 1 with every held button
// ignored once it is given back) and its impact-record method.
#include "runtime/core/guest.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"

// One unread argument; AL = 1.
GUEST_FUNCTION(0x120410, CharacterF_BlockInputAndEnterState3) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterF::kControlFlags, ld32(self + CharacterF::kControlFlags) | CharacterF::kControlInputTaken);
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 3u, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}

// One unread argument.
GUEST_FUNCTION(0x120430, CharacterF_ReleaseInputAndEnterState1) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterF::kControlFlags, ld32(self + CharacterF::kControlFlags) & ~CharacterF::kControlInputTaken);
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterF::kAction0);
  st32(self + CharacterF::kControlFlags, ld32(self + CharacterF::kControlFlags) | CharacterF::kControlInputGiven);
  c.icall_this(site(3), guest_addr::Character_SuppressAllActions, self);
  stf32(self + CharacterF::kFloat1828, 150.0f);
  c.ret(4);
}

// (record): EAX = 1 when the record was handed on, 0 when it is not one for this character.
GUEST_FUNCTION(0x1214F0, CharacterF_HandleImpactRecord) {
  namespace I = CharacterFImpact;
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if ((ld32(record + I::kFlags) & I::kHandled) == 0 || ld32(self + CharacterF::kState) == I::kStateIgnoring) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  GuestVec4{record + I::kTarget}.copy_from(GuestVec4{record + I::kSource});
  c.vcall(site(1), self, CharacterF::kSlotImpactValue, 0u);
  uint32_t value = c.g_eax;
  c.vcall(site(2), self, CharacterF::kSlotImpact, I::kImpactCode, 0u, 1u, record, value);
  c.g_eax = 1;
  c.ret(4);
}
