// The character's behaviour-state machine (state changes with leave and enter notifications, the
// eight-entry state history) and the small state, flag and field accessors of the character base.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/object_param_block_ex.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kKindMaskFirstKind = 2;
inline constexpr uint32_t kKindMaskEntries = 5;
inline constexpr uint32_t kKindMaskDefault = 0x1000;
inline constexpr uint32_t kKindMaskA = 0x2000;
inline constexpr uint32_t kKindMaskB = 0x4000;
inline constexpr uint32_t kKindMaskC = 0x1000;

inline constexpr uint32_t kAlwaysCaseKind = 4;
inline constexpr uint32_t kState48 = 48;
inline constexpr uint32_t kStates48To54 = 7;
inline constexpr uint32_t kState17 = 17;
inline constexpr uint32_t kState18 = 18;
inline constexpr uint32_t kState61 = 61;
inline constexpr uint32_t kState34 = 34;
inline constexpr uint32_t kStates34To77 = 44;
inline constexpr uint32_t kProgressStateBit = 0x2000;
inline constexpr uint32_t kControlsLockedFlag = 0x200;

inline constexpr uint32_t kControlFlagBit4 = 0x10;
inline constexpr uint32_t kControlFlagBit5 = 0x20;
inline constexpr uint32_t kControlFlagBit10 = 0x400;
inline constexpr uint32_t kBehaviourFlagBit6 = 0x40;
inline constexpr uint32_t kFloat1972Reset = 0x42200000u;  // 40.0

}  // namespace

// EAX = the per-character bit of the controlled character's kind, 0 without one.
GUEST_FUNCTION(0x0C1630, GetActiveCharacterKindMask) {
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t index = ld32(active + CharacterObject::kKind) - kKindMaskFirstKind;
  if (index >= kKindMaskEntries) {
    c.g_eax = kKindMaskDefault;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::GetActiveCharacterKindMask_JumpTable + 4 * index);
  if (target == guest_addr::GetActiveCharacterKindMask_EntryC164F) {
    c.g_eax = kKindMaskA;
  } else if (target == guest_addr::GetActiveCharacterKindMask_EntryC1655) {
    c.g_eax = kKindMaskB;
  } else if (target == guest_addr::GetActiveCharacterKindMask_EntryC165B) {
    c.g_eax = kKindMaskC;
  } else {
    c.ijump(target);
    return;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x0C1680, Character_SetWord1820) {
  st32(c.g_ecx + CharacterObject::kStateEntryValue, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x0C1690, Character_SetWord1720) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  st32(self + CharacterObject::kWord1720, value);
  if (c.arg(1) != 0) st32(self + CharacterObject::kWord1716, value);
  c.ret(8);
}

// Every history entry the default state, the newest index 0; EAX = 1.
GUEST_FUNCTION(0x0C1700, Character_ResetStateHistory) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + CharacterObject::kStateHistory, BehaviourState::kDefaultState,
               CharacterObject::kStateHistoryEntries);
  st32(self + CharacterObject::kStateHistoryIndex, 0);
  c.g_eax = 1;
  c.ret(0);
}

// EAX = the state entered n changes ago (n clamped to 0..8; 8 reads the same entry as 0).
GUEST_FUNCTION(0x0C1740, Character_GetStateHistory) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  if (n < 0) n = 0;
  if (n > 8) n = 8;
  // The index word is kept in 0..7 by the protocol; the mask keeps the read inside the ring
  // whatever the word holds.
  uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) - static_cast<uint32_t>(n) + 8) &
               (CharacterObject::kStateHistoryEntries - 1);
  c.g_eax = ld32(self + CharacterObject::kStateHistory + 4 * i);
  c.ret(4);
}

GUEST_FUNCTION(0x0C1800, Character_TestFlags) {
  c.g_eax = ld32(c.g_ecx + CharacterObject::kBehaviourFlags) & c.arg(0);
  c.ret(4);
}

GUEST_FUNCTION(0x0C18E0, Character_IsNotInState61) {
  c.set_al(ld32(c.g_ecx + CharacterObject::kState) != kState61 ? 1 : 0);
  c.ret(0);
}

// The two case bodies of the state switch below: AL = 1, and a plain return with AL = 0 as the
// switch left it.
GUEST_FUNCTION(0x0C1917, Character_IsKind4OrStateIn48To54_EntryC1917) {
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x0C1919, Character_IsKind4OrStateIn48To54_EntryC1919) { c.ret(0); }

GUEST_FUNCTION(0x0C18F0, Character_IsKind4OrStateIn48To54) {
  uint32_t self = c.g_ecx;
  if (ld32(self + CharacterObject::kKind) == kAlwaysCaseKind) {
    c.set_al(1);
    c.ret(0);
    return;
  }
  c.set_al(0);
  uint32_t index = ld32(self + CharacterObject::kState) - kState48;
  if (index >= kStates48To54) {
    c.ret(0);
    return;
  }
  uint32_t entry = ld8(guest_data::Character_IsKind4OrStateIn48To54_CaseIndex + index);
  uint32_t target = ld32(guest_data::Character_IsKind4OrStateIn48To54_JumpTable + 4 * entry);
  if (target == guest_addr::Character_IsKind4OrStateIn48To54_EntryC1917) {
    Character_IsKind4OrStateIn48To54_EntryC1917();
  } else if (target == guest_addr::Character_IsKind4OrStateIn48To54_EntryC1919) {
    Character_IsKind4OrStateIn48To54_EntryC1919();
  } else {
    c.ijump(target);
  }
}

// ST0 = one of the four table floats: 1..3 pick their own, any other n the first.
GUEST_FUNCTION(0x0C1930, Character_GetTableFloat1848) {
  uint32_t n = c.arg(0);
  uint32_t slot = (n == 1 || n == 2 || n == 3) ? n : 0;
  c.fpush(x87_load_f32(c.g_ecx + CharacterObject::kTableFloats + 4 * slot));
  c.ret(4);
}

// +1840 = value; +1836 = value when reset's bit 0 is set or value is below it. ST0 = value.
GUEST_FUNCTION(0x0C1970, Character_SetFloat1840KeepMin1836) {
  uint32_t self = c.g_ecx;
  c.fpush(x87_load_f32(c.arg_addr(0)));
  float value = static_cast<float>(c.st(0));
  stf32(self + CharacterObject::kLastFloat, value);
  bool reset = (c.arg(1) & 1) != 0;
  double keep = ldf32(self + CharacterObject::kKeepMinFloat);
  if (reset || c.st(0) < keep) stf32(self + CharacterObject::kKeepMinFloat, value);
  c.ret(8);
}

GUEST_FUNCTION(0x0C19B0, Character_ResetFloats1968) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterObject::kHoldTime, 0);
  st32(self + CharacterObject::kHoldState, 0);
  st32(self + CharacterObject::kHoldLimit, kFloat1972Reset);
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x0C1AF0, Character_IsInState17Or18) {
  uint32_t state = ld32(c.g_ecx + CharacterObject::kState);
  c.set_al(state == kState17 || state == kState18 ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x0C1B10, Character_GetClassDescriptor) {
  c.g_eax = guest_data::CharacterClassDescriptor;
  c.ret(0);
}

// MemAlloc(308, 0), then the extended parameter block's constructor and the character's own
// virtual table, inside the compiler's exception frame. EAX = the block or 0.
GUEST_FUNCTION(0x0C1B20, CharacterParamBlock_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SmallClassCreate_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ObjectParamBlockEx::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::ObjectParamBlockEx_Construct, block);
    st32(block, guest_data::CharacterParamBlock_vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// The state protocol: leave the old state (unless told to skip it), store the new one, enter it,
// record what +2028 holds after the enter notification in the history, and reset the entry value.
GUEST_FUNCTION(0x0C1BE0, Character_SetBehaviourState) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  uint32_t flags = c.arg(1) & 0xFF;
  uint32_t param = c.arg(2);
  st32(self + CharacterObject::kRequestedState, state);
  if ((flags & BehaviourState::kFlagForce) == 0 && state == ld32(self + CharacterObject::kState)) {
    c.ret(12);
    return;
  }
  if ((flags & BehaviourState::kFlagSkipLeave) == 0) {
    c.vcall(site(1), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyLeave, param);
  }
  st32(self + CharacterObject::kState, state);
  c.vcall(site(2), self, BehaviourState::kNotifySlot, BehaviourState::kNotifyEnter, param);
  uint32_t i = (ld32(self + CharacterObject::kStateHistoryIndex) + 1) &
               (CharacterObject::kStateHistoryEntries - 1);
  st32(self + CharacterObject::kStateHistoryIndex, i);
  st32(self + CharacterObject::kStateHistory + 4 * i, ld32(self + CharacterObject::kState));
  st32(self + CharacterObject::kStateEntryValue, BehaviourState::kEntryValueBits);
  c.ret(12);
}

// AL = 1 under the progress bit 0x2000 or locked controls, else as the title's table says for
// states 34..77; every other state answers 0.
GUEST_FUNCTION(0x0C2BA0, Character_TestStateTable34To77) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::ProgressDerivedBits) & kProgressStateBit) != 0 ||
      (ld32(self + CharacterObject::kBehaviourFlags) & kControlsLockedFlag) != 0) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  uint32_t index = ld32(self + CharacterObject::kState) - kState34;
  if (index >= kStates34To77) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t entry = ld8(guest_data::Character_TestStateTable34To77_CaseIndex + index);
  uint32_t target = ld32(guest_data::Character_TestStateTable34To77_JumpTable + 4 * entry);
  if (target == guest_addr::Character_TestStateTable34To77_EntryC2BD3) {
    c.set_al(1);
  } else if (target == guest_addr::Character_TestStateTable34To77_EntryC2BD8) {
    c.set_al(0);
  } else {
    c.ijump(target, 4);
    return;
  }
  c.ret(4);
}

// Bit 0x20 of the control flags = (low byte of on != 0); EAX = the new control flags.
GUEST_FUNCTION(0x0C3140, Character_SetFlag1356Bit5) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + CharacterObject::kControlFlags) & ~kControlFlagBit5;
  if ((c.arg(0) & 0xFF) != 0) flags |= kControlFlagBit5;
  st32(self + CharacterObject::kControlFlags, flags);
  c.g_eax = flags;
  c.ret(4);
}

GUEST_FUNCTION(0x0C3220, Character_TestFlag1356Bit4Or1360Bit6) {
  uint32_t self = c.g_ecx;
  bool on = (ld32(self + CharacterObject::kControlFlags) & kControlFlagBit4) != 0 ||
            (ld32(self + CharacterObject::kBehaviourFlags) & kBehaviourFlagBit6) != 0;
  c.set_al(on ? 1 : 0);
  c.ret(0);
}

// Bit 0x400 of the control flags = (low byte of on != 0); AL = 1.
GUEST_FUNCTION(0x0C3240, Character_SetFlag1356Bit10) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + CharacterObject::kControlFlags) & ~kControlFlagBit10;
  if ((c.arg(0) & 0xFF) != 0) flags |= kControlFlagBit10;
  st32(self + CharacterObject::kControlFlags, flags);
  c.set_al(1);
  c.ret(4);
}
