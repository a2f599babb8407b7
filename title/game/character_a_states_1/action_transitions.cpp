// The shared action-to-state transitions of character A's handlers: each tests one controller
// action and, when it fires, switches the character into the state the action selects (one only
// queues a state). Beside them the camera's adjustable vector is set and put back.
#include "runtime/core/guest.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kAction0 = 0;
constexpr uint32_t kAction5 = 5;
constexpr uint32_t kAction6 = 6;
constexpr uint32_t kSlotJumpVeto = 132;
constexpr uint32_t kAnimHeldAction0 = 0x09000044;

constexpr uint16_t kFlagBlockAction0 = 0x200;
constexpr uint16_t kFlag40 = 0x40;
constexpr uint16_t kFlag1000 = 0x1000;
constexpr uint8_t kModelFlag2 = 0x02;
constexpr uint32_t kProgressAllowState11 = 0x1;
constexpr uint32_t kProgressSkipGuards = 0x2000;

bool answered(GuestContext& c) { return c.al() != 0; }

}  // namespace

// Thiscall, no arguments: a new press of action 5 is consumed and queues state 13 in +2032 (not
// marked pending). AL = 0 always: the caller goes on with its frame.
GUEST_FUNCTION(0xEE700, CharacterA_TryAction5QueueState13) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction5);
  if (answered(c)) {
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction5);
    st32(self + CA::kQueuedState, 13);
  }
  c.set_al(0);
  c.ret(0);
}

// Thiscall, no arguments: while action 0 is held, restarts animation 0x09000044, consumes the
// action and switches to state 21.
GUEST_FUNCTION(0xEE730, CharacterA_TryHeldAction0ToState21) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_IsActionHeld, self, kAction0);
  if (!answered(c)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, kAnimHeldAction0);
  c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, kAction0);
  c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, 21u, 0u, 0u);
  c.set_al(1);
  c.ret(0);
}

// Thiscall, no arguments: a new press of action 6 is consumed and switches to state 28.
GUEST_FUNCTION(0xEE770, CharacterA_TryAction6ToState28) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction6);
  if (!answered(c)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction6);
  c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, 28u, 0u, 0u);
  c.set_al(1);
  c.ret(0);
}

// Thiscall (x, y, z), pops 12: the current vector = (x, y, z) with a zero fourth word.
GUEST_FUNCTION(0xEE7A0, Camera_SetVector756) {
  uint32_t cam = c.g_ecx + CameraModeState::kVector;
  st32(cam + Vec4::kX, c.arg(0));
  st32(cam + Vec4::kY, c.arg(1));
  st32(cam + Vec4::kZ, c.arg(2));
  st32(cam + Vec4::kW, 0);
  c.ret(12);
}

// Thiscall, no arguments: the current vector = the default vector, word for word.
GUEST_FUNCTION(0xEE7D0, Camera_ResetVector756) {
  GuestVec4{c.g_ecx + CameraModeState::kVector}.copy_from(
      GuestVec4{c.g_ecx + CameraModeState::kDefaultVector});
  c.ret(0);
}

// Thiscall (usePressed), pops 4: action 0, pressed (bit 0 set: then consumed) or held, switches
// to state 8 unless the motion record blocks it.
GUEST_FUNCTION(0xEE810, CharacterA_TryAction0ToState8Guarded) {
  uint32_t self = c.g_ecx;
  uint32_t use_pressed = c.arg(0);
  uint32_t mr = character_a_motion_record(self);
  uint16_t flags = ld16(mr + MR::kFlags);
  bool blocked = (flags & kFlagBlockAction0) != 0;
  if (!blocked && (ld32(guest_data::ProgressDerivedBits) & kProgressSkipGuards) == 0) {
    blocked = ((flags & kFlag40) != 0 && (flags & kFlag1000) != 0) ||
              (ld8(mr + MR::kModelFlags) & kModelFlag2) != 0;
  }
  if (!blocked) {
    if ((use_pressed & 1) != 0) {
      c.icall_this(site(1), guest_addr::Character_WasActionPressed, self, kAction0);
      blocked = !answered(c);
      if (!blocked) c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, kAction0);
    } else {
      c.icall_this(site(3), guest_addr::Character_IsActionHeld, self, kAction0);
      blocked = !answered(c);
    }
  }
  if (blocked) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, 8u, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}

// Thiscall (param), pops 4: unless virtual slot 132 (-1, 1.0) forbids it, and while progress bit
// 0x1 is set, a new press of action 0 is consumed and switches to state 11 with param.
GUEST_FUNCTION(0xEE890, CharacterA_TryAction0ToState11) {
  uint32_t self = c.g_ecx;
  uint32_t param = c.arg(0);
  uint32_t progress = ld32(guest_data::ProgressDerivedBits);  // read before the virtual call
  c.vcall(site(1), self, kSlotJumpVeto, 0xFFFFFFFFu, 1.0f);
  bool taken = !answered(c) && (progress & kProgressAllowState11) != 0;
  if (taken) {
    c.icall_this(site(2), guest_addr::Character_WasActionPressed, self, kAction0);
    taken = answered(c);
  }
  if (!taken) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, kAction0);
  c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, 11u, 0u, param);
  c.set_al(1);
  c.ret(4);
}
