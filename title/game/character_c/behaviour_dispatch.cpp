// Character C's behaviour dispatcher and its transition, armed-move and plain-move states.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

uint32_t dispatch_settings_byte(uint32_t offset) { return ld8(ld32(guest_data::SettingsBlockPointer) + offset); }

bool dispatch_point_start() {
  return (ld8(guest_data::ObjectTableCursorFlags) & CharacterCSetup::kPointStartBit) != 0;
}

// Energy at or below this limit sends the transition state to its end state; the progress bit
// selects the reduced limit instead of the full one.
int32_t dispatch_transition_limit() {
  return (ld32(guest_data::ProgressDerivedBits) & CharacterCMove::kLimitHalvingBit) != 0
             ? CharacterCMove::kLimitReduced
             : CharacterCMove::kLimitFull;
}

// The motion block hangs off the scene object, so both pointers must be valid before a state
// handler runs its frame.
uint32_t dispatch_motion(uint32_t self) {
  return ld32(ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kSceneMotion);
}

// The movement step of the frame: the path-and-camera step when the settings ask for it, else
// the path-steered step.
void dispatch_movement_step(GuestContext& c, uint32_t ret, uint32_t self, uint32_t flags) {
  // The flags reach only the path-and-camera step; the path-steered step gets 0 whatever the
  // caller passes. The transition state passes 2, the armed state 0 and the plain state 1.
  if (dispatch_settings_byte(CharacterCMove::kSettingsPathCamera) != 0) {
    c.icall_this(ret, guest_addr::CharacterC_PathCameraStep, self, flags);
  } else {
    c.icall_this(ret, guest_addr::CharacterC_PathSteerStep, self, 0u);
  }
}

void dispatch_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

}  // namespace

// Picks the handler for the current state and jumps to it instead of calling it. The handler
// therefore sees the dispatcher's own arguments, reads the mode from the first one, and pops the 8
// bytes itself. Only the blocked armed case returns from here directly.
GUEST_FUNCTION(0x117FE0, CharacterC_BehaviourDispatch) {
  uint32_t self = c.g_ecx;
  // The forced request re-enters this dispatcher with the leave of the old state before the
  // state changes; a request for state 2 already under way is not made again, so the
  // notification reaches the old state's handler instead of recursing without end.
  if ((ld8(guest_data::GameStateFlags) & CharacterCDispatch::kForcedStateBit) != 0 &&
      !(ld32(self + CharacterCDispatch::kRequestedState) == CharacterCDispatch::kForcedState &&
        ld32(self + CharacterC::kState) != CharacterCDispatch::kForcedState)) {
    // The state is read again further down, so after this call the rest of the dispatch follows
    // whatever state is now set, still with the original mode.
    dispatch_set_state(c, site(1), self, CharacterCDispatch::kForcedState);
  }
  // The call above may have changed ECX, and the handlers take the character from it.
  c.g_ecx = self;
  // A pending return takes precedence over the state table, so no state handler runs in that case.
  if (ld8(self + CharacterC::kPendingReturn) != 0) {
    c.ijump(guest_addr::Character_HandlePendingReturn, 8);
    return;
  }
  // The subtraction is unsigned, so a state below the first table entry wraps round to a huge
  // index, one below giving 0xFFFFFFFF. The single comparison then sends states on either side of
  // the table to the default handler.
  uint32_t index = ld32(self + CharacterC::kState) - CharacterCDispatch::kFirstTableState;
  if (index >= CharacterCDispatch::kTableStates) {
    c.ijump(guest_addr::CharacterC_DefaultState, 8);
    return;
  }
  // The lookup has two stages: a byte per state selects an entry in a table of code addresses, so
  // several states can share one target.
  uint32_t k = ld8(guest_data::StateTargetIndexTable + index);
  uint32_t target = ld32(guest_data::StateTargetTable + 4 * k);
  // Targets are compared as offsets from this function's entry, the form in which the case
  // constants are written.
  uint32_t at = target - site.entry;
  if (at == CharacterCDispatch::kCaseTransition) {
    c.ijump(guest_addr::CharacterC_PlayTransitionState, 8);
  } else if (at == CharacterCDispatch::kCaseFallAndSpawn) {
    c.ijump(guest_addr::CharacterC_FallAndSpawnState, 8);
  } else if (at == CharacterCDispatch::kCasePlainMove) {
    c.ijump(guest_addr::CharacterC_PlainMoveState, 8);
  } else if (at == CharacterCDispatch::kCaseDriftRoll) {
    c.ijump(guest_addr::CharacterC_DriftRollState, 8);
  } else if (at == CharacterCDispatch::kCasePointStartArmed) {
    // This case is the armed state only while the point-start bit is set; otherwise it behaves as
    // the default state.
    if (!dispatch_point_start()) {
      c.ijump(guest_addr::CharacterC_DefaultState, 8);
      return;
    }
    c.icall_this(site(2), guest_addr::Character_TestFlags, self, CharacterCDispatch::kFlagArmedBlocked);
    // Any blocking flag drops the call whatever its mode, so the armed handler's entry work is
    // skipped as well as its frame work.
    if (c.g_eax != 0) {
      c.ret(8);
      return;
    }
    c.g_ecx = self;
    c.ijump(guest_addr::CharacterC_ArmedMoveState, 8);
  } else if (at == CharacterCDispatch::kCaseArmed) {
    c.ijump(guest_addr::CharacterC_ArmedMoveState, 8);
  } else if (at == CharacterCDispatch::kCaseDefault) {
    c.ijump(guest_addr::CharacterC_DefaultState, 8);
  } else {
    // A target matching none of the known cases is jumped to by its own address.
    c.ijump(target, 8);
  }
}

// Mode 0 is the frame step, mode 1 sets the state up and mode 2 undoes its flag. The animation's
// event bits drive the state: it lasts until the end event arrives, then picks its successor by
// energy.
GUEST_FUNCTION(0x117020, CharacterC_PlayTransitionState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  const int32_t limit = dispatch_transition_limit();
  if (mode == 0) {
    uint32_t d = self + CharacterCMove::kStepDisplacement;
    // The displacement is zeroed before the movement step, so without a point start it stays zero
    // for the frame instead of keeping an earlier value.
    st32(d + Vec4::kW, 0);
    st32(d + Vec4::kZ, 0);
    st32(d + Vec4::kY, 0);
    st32(d + Vec4::kX, 0);
    if (dispatch_point_start()) dispatch_movement_step(c, site(1), self, 2u);
    uint32_t motion = dispatch_motion(self);
    st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | 1);
    uint32_t f = ld32(self + CharacterC::kEventBits);
    if ((f & CharacterCMove::kEventEnd) != 0) {
      // Low energy outranks the rest: at or below the limit the end state follows, even with a
      // point start. Above it the successor is the point-start state, or state 1 without one.
      uint32_t state = lds32(self + CharacterC::kEnergy) <= limit ? CharacterCMove::kTransitionEndState
                       : dispatch_point_start()                     ? CharacterCSetup::kPointStartState
                                                                    : 1u;
      dispatch_set_state(c, site(2), self, state);
    } else {
      // Marks are recorded only in frames without the end event. Once set to 1 they stay until the
      // state is next set up by mode 1.
      if ((f & CharacterCMove::kEventMarkABit) != 0) st32(self + CharacterCMove::kEventMarkA, 1);
      if ((f & CharacterCMove::kEventMarkBBit) != 0) st32(self + CharacterCMove::kEventMarkB, 1);
    }
  } else if (mode == 1) {
    // Entering with too little energy goes straight on to the end state. The return matters,
    // because the code below would restart the transition animation and set its flag over the
    // state just chosen.
    if (lds32(self + CharacterC::kEnergy) <= limit) {
      dispatch_set_state(c, site(3), self, CharacterCMove::kTransitionEndState);
      c.ret(8);
      return;
    }
    c.icall_this(site(4), guest_addr::Character_RestartAnimation, self, CharacterCMove::kTransitionAnimation);
    st32(self + CharacterCMove::kEventMarkB, 0);
    st32(self + CharacterCMove::kEventMarkA, 0);
    {
      GuestLocal d(c, 16);
      const double dt = ldf32(guest_data::BaseOverFrameRate);
      GuestVec4 src{self + CharacterCMove::kStepDisplacement};
      GuestVec4 out{d.addr()};
      // The leftover displacement is scaled by the frame time and applied as one last move: 4
      // units at a frame time of 0.5 shift the scene by 2. It has to be read before the fill below
      // clears it.
      for (int i = 0; i < 4; ++i) out.set(i, static_cast<float>(c.fprec(src.get(i) * dt)));
      c.icall_this(site(5), guest_addr::SceneObject_Translate, scene, d.addr());
    }
    guest_fill32(self + CharacterCMove::kStepDisplacement, 0, 4);
    st32(dispatch_motion(self) + CharacterCMove::kMotionWord124, 0);
    st32(self + CharacterC::kBehaviourFlags, ld32(self + CharacterC::kBehaviourFlags) | CharacterCMove::kTransitionFlag);
  } else if (mode == 2) {
    // Leaving clears the flag that mode 1 set. After the early exit above it was not set by that
    // entry, and clearing it again changes nothing.
    st32(self + CharacterC::kBehaviourFlags, ld32(self + CharacterC::kBehaviourFlags) & ~CharacterCMove::kTransitionFlag);
  }
  c.ret(8);
}

namespace {

// An action press of the armed state: with stock the launcher fires, without it the empty sound.
void armed_stock_action(GuestContext& c, uint32_t ret_press, uint32_t ret_consume, uint32_t ret_act, uint32_t self,
                        uint32_t action, uint32_t counter, uint32_t launcher) {
  // The counter is read as signed 16 bits, so zero and negative values both mean empty. It is
  // sampled before the guest calls, which means the choice between launching and the empty sound
  // rests on the stock at the start.
  bool stock = lds16(guest_data::GameProgressRecord + counter) > 0;
  c.icall_this(ret_press, guest_addr::Character_WasActionPressed, self, action);
  if (c.al() == 0) return;
  // The press is consumed with or without stock, so an empty launcher uses it up too.
  c.icall_this(ret_consume, guest_addr::Character_ConsumeAction, self, action);
  if (stock) {
    c.icall_this(ret_act, launcher, self);
  } else {
    c.icall_cdecl(ret_act, guest_addr::Sound_StartAtObject, CharacterCMove::kEmptySound,
                  ld32(self + CharacterC::kSceneObject));
  }
}

}  // namespace

GUEST_FUNCTION(0x117230, CharacterC_ArmedMoveState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  // This runs in every mode, before the mode is looked at. Setting the bit also invalidates the
  // scene's transform; clearing it rewrites only the low byte and leaves the transform byte alone.
  if (dispatch_settings_byte(CharacterCMove::kSettingsSceneActive) != 0) {
    st16(scene + CharacterCMove::kSceneWord16, ld16(scene + CharacterCMove::kSceneWord16) | 1);
    st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  } else {
    st8(scene + CharacterCMove::kSceneWord16, ld8(scene + CharacterCMove::kSceneWord16) & ~1u);
  }
  if (mode == 0) {
    uint32_t motion = dispatch_motion(self);
    st16(motion + CharacterCMove::kMotionWord8, ld16(motion + CharacterCMove::kMotionWord8) | 1);
    st32(motion + CharacterCMove::kMotionWord124, 0);
    dispatch_movement_step(c, site(1), self, 0u);
    c.icall_this(site(2), guest_addr::CharacterC_UpdateCameraOffsetPoint, self, 0u);
    c.icall_this(site(3), guest_addr::Character_IsActionHeld, self, CharacterCMove::kAction0);
    // Actions 0 and 1 both lead to the same launcher and are tested separately, so holding both
    // calls it twice in one frame. These two respond to being held, while the stocked launchers
    // below need a press.
    if (c.al() != 0) c.icall_this(site(4), guest_addr::CharacterC_LaunchObjectA, self);
    c.icall_this(site(5), guest_addr::Character_IsActionHeld, self, CharacterCMove::kAction1);
    if (c.al() != 0) c.icall_this(site(6), guest_addr::CharacterC_LaunchObjectA, self);
    // Each stocked launcher has its own action and counter, so both can fire in the same frame.
    armed_stock_action(c, site(7), site(8), site(9), self, CharacterCMove::kAction4, CharacterCLaunch::kProgressCounterB,
                       guest_addr::CharacterC_LaunchObjectB);
    armed_stock_action(c, site(10), site(11), site(12), self, CharacterCMove::kAction3,
                       CharacterCLaunch::kProgressCounterC, guest_addr::CharacterC_LaunchObjectC);
  } else if (mode == 1) {
    c.icall_this(site(13), guest_addr::Character_RequestAnimation, self, CharacterCMove::kArmedAnimation);
    c.icall_this(site(14), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterCMove::kLinkedModelFloat, 0u);
    // The plain state makes the same model call but does not write this float. Only the armed
    // state sets it to 1 and resets the drift speed.
    stf32(self + CharacterCMove::kLinkedModelFloat, 1.0f);
    st32(self + CharacterCMove::kDriftSpeed, 0);
  }
  c.ret(8);
}

// The unarmed counterpart of the armed state: the same motion setup and camera update without
// launchers or scene bit. Modes other than 0 and 1 just pop the arguments, as there is nothing to
// undo on leaving.
GUEST_FUNCTION(0x117A40, CharacterC_PlainMoveState) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  if (mode == 0) {
    uint32_t motion = dispatch_motion(self);
    st8(motion + CharacterCSetup::kMotionByte8, ld8(motion + CharacterCSetup::kMotionByte8) | 1);
    st32(motion + CharacterCMove::kMotionWord124, 0);
    dispatch_movement_step(c, site(1), self, 1u);
    // The camera point is updated after the movement step, in the same order as in the armed
    // state.
    c.icall_this(site(2), guest_addr::CharacterC_UpdateCameraOffsetPoint, self, 0u);
  } else if (mode == 1) {
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, CharacterCMove::kPlainAnimation);
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterCMove::kLinkedModelFloat, 0u);
  }
  c.ret(8);
}
