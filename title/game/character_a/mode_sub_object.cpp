// The small methods of character A's mode sub-objects, reached through the title's vtables:
// clearing their work words, the action-4 test, byte getters and a forward to virtual slot 45.
#include "runtime/core/guest.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"

namespace {

inline constexpr uint32_t kTestModePressOrHeld = 1;  // modes 0 and 1
inline constexpr uint32_t kTestModeReleased = 2;

}  // namespace

// One word, not read; pops 4; EAX = 1.
GUEST_FUNCTION(0xE1B00, ModeSubObject_ClearWords32To52) {
  uint32_t self = c.g_ecx;
  st32(self + ModeSubObject::kWord32, 0);
  st32(self + ModeSubObject::kWord36, 0);
  st32(self + ModeSubObject::kWord40, 0);
  st32(self + ModeSubObject::kWord44, 0);
  st32(self + ModeSubObject::kWord48, 0);
  st32(self + ModeSubObject::kWord52, 0);
  c.g_eax = 1;
  c.ret(4);
}

// (mode), pops 4; AL = whether the active character's action 4 answers the test of this mode.
GUEST_FUNCTION(0xE1B20, ModeSubObject_TestAction4) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  bool result = false;
  if (active != 0) {
    if (mode <= kTestModePressOrHeld) {
      c.icall_this(site(1), guest_addr::Character_IsActionHeld, active, ModeSubObject::kAction);
      bool held = c.al() != 0;
      // An unordered compare counts as not less-or-equal.
      float level = ldf32(self + ModeSubObject::kWord32);
      if (held && level <= ldf32(guest_data::FloatZero)) {
        c.icall_this(site(2), guest_addr::Character_ConsumeAction, active, ModeSubObject::kAction);
        result = true;
      } else {
        c.icall_this(site(3), guest_addr::Character_WasActionPressed, active, ModeSubObject::kAction);
        if (c.al() != 0) {
          c.icall_this(site(4), guest_addr::Character_ConsumeAction, active, ModeSubObject::kAction);
          result = true;
        }
      }
    } else if (mode == kTestModeReleased) {
      c.icall_this(site(5), guest_addr::Character_IsActionHeld, active, ModeSubObject::kAction);
      result = c.al() == 0;
    }
  }
  c.g_eax = result ? 1u : 0u;
  c.ret(4);
}

GUEST_FUNCTION(0xE1BB0, ModeSubObject_IsWord56OneOrTwo) {
  c.g_eax = (ld32(c.g_ecx + ModeSubObject::kLargeWord56) - 1u) <= 1u ? 1u : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0xE1BD0, ModeSubObject_TestAction4Alias) {
  ModeSubObject_TestAction4();
}

// (record): the record is replaced by its word +64 and virtual slot 45 of this takes over.
GUEST_FUNCTION(0xE1BE0, ModeSubObject_ForwardSlot45) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(c.arg_addr(0), ld32(record + ModeSubObject::kLargeRecordWord));
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * ModeSubObject::kForwardSlot), 4);
}

// (flags), pops 4; AL = flags has 0x200 and the word +1020 is 0 or 2.
GUEST_FUNCTION(0xE1C00, ModeSubObject_MatchFlags200) {
  uint32_t flags = c.arg(0);
  uint32_t word = ld32(c.g_ecx + ModeSubObject::kLargeWord1020);
  c.g_eax = ((flags & ModeSubObject::kFlag200) != 0 && (word == 0 || word == 2)) ? 1u : 0u;
  c.ret(4);
}

// The byte getters define only AL.
GUEST_FUNCTION(0xE1C30, ModeSubObject_GetByte20) {
  c.set_al(ld8(c.g_ecx + ModeSubObject::kByte20));
  c.ret(0);
}

GUEST_FUNCTION(0xE1C40, ModeSubObject_GetByte24) {
  c.set_al(ld8(c.g_ecx + ModeSubObject::kByte24));
  c.ret(0);
}

GUEST_FUNCTION(0xE1C50, ModeSubObject_GetByte28) {
  c.set_al(ld8(c.g_ecx + ModeSubObject::kWord28));
  c.ret(0);
}

GUEST_FUNCTION(0xE1C60, ModeSubObject_GetByte32) {
  c.set_al(ld8(c.g_ecx + ModeSubObject::kWord32));
  c.ret(0);
}
