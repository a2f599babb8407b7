// Character A's own small behaviour-state handlers and the methods its vtable reaches: slot
// items, the pending return, the countdown state, the linked-object start, the mode switch, the
// point pose of the active character and the large mode sub-object's destructors.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_a/character_a.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// States these handlers set.
inline constexpr uint32_t kStateDefault = 1;
// These numbers are passed to Character_SetBehaviourState and compared with the current, queued or
// past state, so they must match the numbering used there.
inline constexpr uint32_t kStateSlotA = 3;
inline constexpr uint32_t kStateLinkedReturnA = 4;
inline constexpr uint32_t kStateFive = 5;
inline constexpr uint32_t kStateLocked = 15;
inline constexpr uint32_t kStateSeventeen = 17;
inline constexpr uint32_t kStateThirtyTwo = 32;
inline constexpr uint32_t kStateThirtyThree = 33;
inline constexpr uint32_t kStateFortyEight = 48;
inline constexpr uint32_t kStateFiftyTwo = 52;
inline constexpr uint32_t kStateFiftyThree = 53;
inline constexpr uint32_t kStateFiftyFour = 54;
inline constexpr uint32_t kStateFiftyEight = 58;
inline constexpr uint32_t kStateFiftyNine = 59;
inline constexpr uint32_t kStateLinkedA = 61;
inline constexpr uint32_t kStateLinkedB = 62;

// The kFlag1360 bits belong to the word kBehaviourFlags and the kFlag1356 bits to kControlFlags;
// the same value means something else in the other word.
inline constexpr uint32_t kFlag1360Entered = 0x1;
inline constexpr uint32_t kFlag1360Done = 0x2;
inline constexpr uint32_t kFlag1360Bit9 = 0x200;
inline constexpr uint32_t kFlag1356Linked = 0x10;
inline constexpr uint32_t kFlag1356Blocked = 0x80;
inline constexpr uint32_t kObjectRemove = 0x20;  // GameObject flag: take the object out

inline constexpr uint32_t kAnimStand = 0x09000002;
inline constexpr uint32_t kAnimDC8F0 = 0x0900005E;
inline constexpr uint32_t kAnimDD9F0 = 0x0900005F;
inline constexpr uint32_t kSoundModeSwitch = 0x1AF0000E;
inline constexpr uint32_t kPointPose = 0x10000006;
inline constexpr uint32_t kPointPoseAngles = 0x1000003A;
inline constexpr uint32_t kAnglesMode = 4;
// One virtual slot serves both directions: CharacterA_SetMode calls it with 0 on the sub-object
// being left and with 1 on the one being entered.
inline constexpr uint32_t kModeSlotActivate = 5;
inline constexpr uint32_t kEffectSetSlotRemove = 2;

inline constexpr uint32_t kSlotKey1 = 1;
inline constexpr uint32_t kSlotKey2 = 2;

inline constexpr uint32_t kModelFlags8Bit0 = 0x01;
inline constexpr uint32_t kModelFlags8Bit1 = 0x02;
inline constexpr uint32_t kModelFlags10Bit6 = 0x40;
inline constexpr uint32_t kModelFlags10Bit12 = 0x1000;
inline constexpr uint8_t kModel344Bit1 = 0x02;
inline constexpr uint8_t kModel344Bit3 = 0x08;

inline constexpr uint32_t kRequestBit0 = 0x1;
inline constexpr uint32_t kRequestBit2 = 0x4;
inline constexpr uint32_t kRequestBit3 = 0x8;

// This step value and the release value below are both written to the same field, kTimer1828.
inline constexpr float kTimerStep = 60.0f;
inline constexpr float kTimerRelease = 150.0f;
inline constexpr float kCountdownStart = 200.0f;
// Pi / 4, about 0.7854, as float bits. Storing the word keeps the exact pattern, with no
// conversion in between.
inline constexpr uint32_t kQuarterPi = 0x3F490FDBu;
inline constexpr uint32_t kMinusQuarterPi = 0xBF490FDBu;

// The large mode sub-object: its sound list.
inline constexpr uint32_t kLargeSoundList = 392;

// The point record SceneObject_QueryAttachments fills: four position floats, then the transform.
inline constexpr uint32_t kPointRecordSize = 48;
// Follows directly on the four position floats, which take 16 bytes.
inline constexpr uint32_t kPointRecordTransform = 16;

// CharacterA_SetMode's cases, in the order of its bodies.
inline constexpr int32_t kSetModeSwitch = 0;
// Together with the routine's entry this bounds the addresses that count as its own case bodies.
inline constexpr uint32_t kSetModeBodiesEnd = 0x66;  // the tables follow the code
inline constexpr uint32_t kSetModeTableEntries = 2;

// Follows character to scene object to linked model record. Neither pointer is tested, so callers
// need a character whose scene object and record are already in place.
uint32_t state_model_record(uint32_t self) {
  return ld32(ld32(self + CharacterA::kSceneObject) + SceneObject::kLinkB);
}

void state_or32(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }
void state_and32(uint32_t addr, uint32_t mask) { st32(addr, ld32(addr) & mask); }

}  // namespace

// No arguments: fetches the emitters of slot keys 1 and 2 and hands each found one back to the
// camera owner's effect set.
GUEST_FUNCTION(0xDC880, CharacterA_CreateSlotItems) {
  // Looks both emitters up again instead of relying on the stored items, since those may date from
  // an earlier update. The fields keep their values after the hand-back;
  // CharacterA_UpdateSlotEmitters refreshes them before it reads them.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, scene, kSlotKey1);
  st32(self + CharacterA::kSlotItem1, c.g_eax);
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, scene, kSlotKey2);
  st32(self + CharacterA::kSlotItem2, c.g_eax);
  uint32_t item2 = ld32(self + CharacterA::kSlotItem2);
  if (item2 != 0) {
    // The effect set comes back in EAX and is the object of the virtual call that follows, so
    // nothing may come between the two. It is fetched again for the other item.
    c.icall_this(site(3), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    c.vcall(site(4), c.g_eax, kEffectSetSlotRemove, item2);
  }
  uint32_t item1 = ld32(self + CharacterA::kSlotItem1);
  if (item1 != 0) {
    c.icall_this(site(5), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    c.vcall(site(6), c.g_eax, kEffectSetSlotRemove, item1);
  }
  c.ret(0);
}

// Handles one state in two phases and does nothing in any other phase. The step goes through its
// possible exits in a fixed order, and the first that applies ends it, so moving a test changes
// which state wins. Two arguments are popped though only the phase is read.
GUEST_FUNCTION(0xDC8F0, CharacterA_StateHandlerDC8F0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterA::kPhaseStep) {
    c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
    // A non-zero answer means the return to the default state has been dealt with, so the rest of
    // the step must not set another state on top.
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.vcall(site(3), self, CharacterA::kSlot134);
    stf32(self + CharacterA::kTimer1828, kTimerStep);
    // Requests noted in earlier steps are acted on only while slot 133 answers zero for argument
    // 0; otherwise they stay noted.
    c.vcall(site(4), self, CharacterA::kSlot133, 0u);
    if (c.al() == 0) {
      // A noted bit 2 request leads to state 5 if the motion test answers zero and both probe
      // heights are strictly above the limit. If any of this fails, the step goes on to the other
      // request.
      if (ld32(self + CharacterA::kRequest4Seen) != 0) {
        c.icall_this(site(5), guest_addr::Character_TestMotionCondition, self, 0u);
        if (c.al() == 0) {
          float limit = ldf32(guest_data::Float_2FD954);
          if (ldf32(self + CharacterA::kProbe2Height) > limit &&
              ldf32(self + CharacterA::kProbe3Height) > limit) {
            c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, kStateFive, 0u,
                         0u);
            c.ret(8);
            return;
          }
        }
      }
      // A noted bit 3 request tries three ways out in turn: the guarded action, then state 17 if
      // action 1 is active, then the default state if a delayed stick sample was taken.
      if (ld32(self + CharacterA::kRequest8Seen) != 0) {
        c.icall_this(site(7), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
        if (c.al() != 0) {
          c.ret(8);
          return;
        }
        c.icall_this(site(8), guest_addr::Character_IsAction1Active, self, 0u);
        if (c.al() != 0) {
          c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kStateSeventeen,
                       0u, 0u);
          c.ret(8);
          return;
        }
        c.icall_this(site(10), guest_addr::Character_TakeDelayedStickSample, self);
        if (c.al() != 0) {
          c.icall_this(site(11), guest_addr::Character_SetBehaviourState, self, kStateDefault, 0u,
                       0u);
          c.ret(8);
          return;
        }
      }
    }
    uint32_t request = ld32(self + CharacterA::kRequestFlags);
    // Bit 0 ends the step even when slot 133 refuses the change of state. Bits 2 and 3 arriving in
    // that same step are therefore not noted.
    if ((request & kRequestBit0) != 0) {
      c.vcall(site(12), self, CharacterA::kSlot133, 1u);
      if (c.al() == 0) {
        c.icall_this(site(13), guest_addr::Character_SetBehaviourState, self, kStateDefault, 0u,
                     0u);
      }
      c.ret(8);
      return;
    }
    // Noted after the checks above have run, so a request takes effect in the next step at the
    // earliest. Both notes persist until the state is entered again.
    if ((request & kRequestBit2) != 0) st32(self + CharacterA::kRequest4Seen, 1);
    if ((request & kRequestBit3) != 0) st32(self + CharacterA::kRequest8Seen, 1);
    c.icall_this(site(14), guest_addr::Character_TestFlag4840Floats, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(15), guest_addr::Character_SetBehaviourState, self, kStateFiftyThree, 0u,
                   0u);
    }
  } else if (phase == CharacterA::kPhaseEnter) {
    c.vcall(site(16), self, CharacterA::kSlot134);
    c.vcall(site(17), self, CharacterA::kSlot140, 0u);
    // When slot 140 answers non-zero the state is not really entered: it passes straight on to
    // state 52 or 53 without starting its animation.
    if (c.al() != 0) {
      c.icall_this(site(18), guest_addr::Character_GetStateHistory, self, 0u);
      uint32_t s = c.g_eax;
      // State 33 is looked through: the queued state is judged in its place. With 33 in the
      // history and 48 queued, the next state is 53; with any other queued state it is 52.
      if (s == kStateThirtyThree) s = ld32(self + CharacterA::kQueuedState);
      uint32_t next = s == kStateFortyEight ? kStateFiftyThree : kStateFiftyTwo;
      c.icall_this(site(19), guest_addr::Character_SetBehaviourState, self, next, 0u, 0u);
    } else {
      c.icall_this(site(20), guest_addr::Character_RestartAnimation, self, kAnimDC8F0);
      // Clears notes left from an earlier stay, which would otherwise trigger an exit in the first
      // step.
      st32(self + CharacterA::kRequest8Seen, 0);
      st32(self + CharacterA::kRequest4Seen, 0);
    }
  }
  c.ret(8);
}

// Four float pointers, pops 16; this is not used.
GUEST_FUNCTION(0xDCAB0, CharacterA_GetFixedParams) {
  stf32(c.arg(0), 1.5f);
  stf32(c.arg(1), 5.0f);
  st32(c.arg(2), kQuarterPi);
  st32(c.arg(3), kMinusQuarterPi);
  c.ret(16);
}

// True when slot 140 answers zero, or in state 48 whatever slot 140 says. The virtual call is made
// in both cases, so any effect it has does not depend on the state.
GUEST_FUNCTION(0xDCAE0, CharacterA_TestSlot140OrState48) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, CharacterA::kSlot140, 0u);
  bool result = c.al() == 0 || ld32(self + CharacterA::kBehaviourState) == kStateFortyEight;
  c.g_eax = result ? 1u : 0u;
  c.ret(0);
}

// EAX = a new 412-byte resource object, or 0 when the title heap has no block.
GUEST_FUNCTION(0xDCB10, CreateResourceObj412) {
  // Links an exception frame by hand; it has to be unlinked on every way out, which is why both
  // branches meet again below.
  uint32_t eh = guest_eh_link(c, guest_addr::CreateResourceObj412_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, 412u, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // Set only once a block exists, so the unwind handler can tell a failure inside the
    // constructor from one before the allocation.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::AnimatedModelEx_ctor, block);
  } else {
    c.g_eax = 0;
  }
  // Held in a local because the unlink may change registers; on success this is what the
  // constructor left in EAX.
  uint32_t result = c.g_eax;
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// Waits in the standing animation and tries on each step to get back to the default state. The
// answer of that attempt is not needed, as nothing follows it.
GUEST_FUNCTION(0xDD990, CharacterA_PendingReturnHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t model = state_model_record(self);
  // Sets the two low bits in two separate writes, on every call and before the phase is looked at:
  // a byte of 0x40 becomes 0x42, then 0x43.
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | kModelFlags8Bit1);
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | kModelFlags8Bit0);
  if (phase == CharacterA::kPhaseStep) {
    c.icall_this(site(1), guest_addr::Character_PadFreeMoveStep, self);
    c.icall_this(site(2), guest_addr::Character_ReturnToDefaultState, self);
  } else if (phase == CharacterA::kPhaseEnter) {
    c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, kAnimStand);
    c.vcall(site(4), self, CharacterA::kSlot134);
  }
  c.ret(8);
}

// Marks its entry in the behaviour flags, then looks for a way out on each step. A queued state
// has priority, then the return to the default state, then state 54, and last the model's own
// flags.
GUEST_FUNCTION(0xDD9F0, CharacterA_StateHandlerDD9F0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterA::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kAnimDD9F0);
    state_or32(self + CharacterA::kBehaviourFlags, kFlag1360Entered);
    c.vcall(site(2), self, CharacterA::kSlot134);
  } else if (phase == CharacterA::kPhaseStep) {
    c.icall_this(site(3), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // Only the lowest bit announces a queued state. The word is zeroed on both paths, so a queued
    // state is taken once and other bits do not linger.
    if ((ld32(self + CharacterA::kQueuedBit) & 1u) != 0) {
      c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self,
                   ld32(self + CharacterA::kQueuedState), 1u, 0u);
      st32(self + CharacterA::kQueuedBit, 0);
      c.ret(8);
      return;
    }
    st32(self + CharacterA::kQueuedBit, 0);
    c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(6), guest_addr::Character_TestFlag4840Floats, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, kStateFiftyFour, 0u,
                   0u);
      c.ret(8);
      return;
    }
    // Unlike the tests above, this one does not end the step: the done flag is set and the model
    // flags are still examined.
    if ((ld32(self + CharacterA::kRequestFlags) & kRequestBit0) != 0) {
      c.icall_this(site(8), guest_addr::Character_ResetBoundedCounter, self);
      state_or32(self + CharacterA::kBehaviourFlags, kFlag1360Done);
    }
    uint32_t model = state_model_record(self);
    uint32_t w = ld16(model + CharacterA::kModelFlags10);
    // Both bits are required: 0x1040 qualifies, 0x1000 or 0x0040 alone does not. This case and the
    // next both go to state 59 and differ in the last argument, 1 here and 0 there.
    if ((w & kModelFlags10Bit6) != 0 && (w & kModelFlags10Bit12) != 0) {
      c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kStateFiftyNine, 0u,
                   1u);
    } else if ((ld8(model + CharacterA::kModelFlags344) & kModel344Bit1) != 0) {
      c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, kStateFiftyNine, 0u,
                   0u);
    }
  }
  c.ret(8);
}

// (byte b), pops 4; EAX = 1.
GUEST_FUNCTION(0xDDAF0, CharacterA_SetFlag1360Bit9) {
  uint32_t self = c.g_ecx;
  // Only the low byte counts, so an argument of 0x100 is taken as zero.
  uint8_t b = static_cast<uint8_t>(c.arg(0));
  c.vcall(site(1), self, CharacterA::kSlot134);
  // Sets one bit in each of two words; CharacterA_ClearFlag1360Bit9 clears the same pair, so the
  // two functions have to be changed together.
  state_or32(self + CharacterA::kBehaviourFlags, kFlag1360Bit9);
  state_or32(self + CharacterA::kControlFlags, kFlag1356Linked);
  // A non-zero b forces state 3. With zero only state 32 is left, for the default state, and any
  // other state carries on.
  if (b != 0) {
    c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, kStateSlotA, 0u, 0u);
  } else if (ld32(self + CharacterA::kBehaviourState) == kStateThirtyTwo) {
    c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kStateDefault, 0u, 0u);
  }
  c.g_eax = 1;
  c.ret(4);
}

// (byte b), pops 4.
GUEST_FUNCTION(0xDDB60, CharacterA_ClearFlag1360Bit9) {
  uint32_t self = c.g_ecx;
  uint8_t b = static_cast<uint8_t>(c.arg(0));
  state_and32(self + CharacterA::kBehaviourFlags, ~kFlag1360Bit9);
  state_and32(self + CharacterA::kControlFlags, ~kFlag1356Linked);
  // The change of state is optional and goes to 48 or to the default state; everything after this
  // block happens whatever b is.
  if (b != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlag4840Floats, self, 0u);
    if (c.al() != 0) {
      c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, kStateFortyEight, 0u,
                   4u);
    } else {
      c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kStateDefault, 0u, 0u);
    }
  }
  // Action 0 is consumed, the blocked bit set and all actions suppressed, in that order, before
  // the timer gets its longer release value of 150.
  c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 0u);
  state_or32(self + CharacterA::kControlFlags, kFlag1356Blocked);
  c.icall_this(site(5), guest_addr::Character_SuppressAllActions, self);
  stf32(self + CharacterA::kTimer1828, kTimerRelease);
  c.ret(4);
}

// (leaveMode, state), pops 8.
GUEST_FUNCTION(0xDDBE0, CharacterA_SetStateToggleFlag8) {
  uint32_t self = c.g_ecx;
  uint32_t leave_mode = c.arg(0);
  uint32_t state = c.arg(1);
  // The base routine runs first with both arguments unchanged; the clean-up below is added on top
  // of it.
  c.icall_this(site(1), guest_addr::Character_SetStateToggleFlag8, self, leave_mode, state);
  // Tests the low byte alone, so 0x100 also runs the clean-up.
  if ((leave_mode & 0xFFu) == 0) {
    c.call_this(site(2), CharacterA_CreateSlotItems, self);
    c.vcall(site(3), self, CharacterA::kSlot134);
    c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CharacterA::kCompanionSerial), 0u);
    uint32_t o = c.g_eax;
    // The companion is known by its ID, not by pointer, so it may have gone in the meantime. The
    // ID is cleared only when the object was found; otherwise it stays for a later look-up.
    if (o != 0) {
      // The object is flagged for removal here, not destroyed on the spot.
      state_or32(o + GameObject::kFlags, kObjectRemove);
      st32(self + CharacterA::kCompanionSerial, 0);
    }
  }
  c.ret(8);
}

// Entry loads 200 and each step takes off BaseOverFrameRate. With 2.0 per step and an end level of
// 0, the hundredth step reaches 0 and the one after it finds the countdown expired.
GUEST_FUNCTION(0xDDC40, CharacterA_CountdownStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == CharacterA::kPhaseEnter) {
    state_or32(self + CharacterA::kBehaviourFlags, kFlag1360Entered);
    stf32(self + CharacterA::kCountdown, kCountdownStart);
  } else if (phase == CharacterA::kPhaseStep) {
    float left = ldf32(self + CharacterA::kCountdown);
    float end = ldf32(guest_data::FloatZero);
    // Expired when not above the end level (an unordered compare counts as expired).
    if (!(left > end)) {
      // The countdown is not reloaded here, so every further step in this state resets the counter
      // and sets the done flag again.
      c.icall_this(site(1), guest_addr::Character_ResetBoundedCounter, self);
      state_or32(self + CharacterA::kBehaviourFlags, kFlag1360Done);
    } else {
      double next = c.fprec(static_cast<double>(left) -
                            static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
      // Not clamped: the last subtraction may land below the end level by less than one step.
      stf32(self + CharacterA::kCountdown, static_cast<float>(next));
    }
  }
  c.ret(8);
}

// (id), pops 4; AL = whether state 58 was left for state 5.
GUEST_FUNCTION(0xDDCB0, CharacterA_TryLeaveState58) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  // An ID of 0 matches any stay in state 58; another ID must equal the stored one. With 7 stored,
  // 0 and 7 leave the state and 8 does not.
  if (ld32(self + CharacterA::kBehaviourState) == kStateFiftyEight &&
      (id == 0 || id == ld32(self + CharacterA::kLeaveId))) {
    c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, kStateFive, 0u, 0u);
    c.g_eax = 1;
  } else {
    c.g_eax = 0;
  }
  c.ret(4);
}

// (point[4], value, object), pops 12; AL = whether the linked-object state was entered.
GUEST_FUNCTION(0xDDCE0, CharacterA_StartLinkedObjectState) {
  // Refuses without touching any field, or stores the whole link and changes state. The object
  // must not be null on the accepted path, because its serial is read without a test.
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t object = c.arg(2);
  if (ld32(self + CharacterA::kBehaviourState) == kStateLocked) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.vcall(site(1), self, CharacterA::kSlot140, 0u);
  bool slot140 = c.al() != 0;
  // Read after the virtual call, so a change of state made by slot 140 is taken into account.
  uint32_t state = ld32(self + CharacterA::kBehaviourState);
  // With slot 140 non-zero, only states 48 and 4 may start the link; with zero, any state except
  // 15 may.
  if (slot140 && state != kStateFortyEight && state != kStateLinkedReturnA) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  // Point, serial, value and queued state are all stored before the change of state, so they are
  // in place for whatever the new state reads on entry.
  GuestVec4{self + CharacterA::kTargetPoint}.copy_from(GuestVec4{point});
  // Keeps the serial, not the address, so the object can be looked up later instead of trusting a
  // pointer to it.
  st32(self + CharacterA::kLinkedSerial, ld32(object + RegisteredObject::kSerialId));
  st32(self + CharacterA::kLinkValue, value);
  state_or32(self + CharacterA::kControlFlags, kFlag1356Linked);
  // The pair chosen here belongs together: state 62 with 4 queued behind it, or state 61 with 3
  // queued.
  if (slot140) {
    st32(self + CharacterA::kQueuedState, kStateLinkedReturnA);
    c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, kStateLinkedB, 0u, 0u);
  } else {
    st32(self + CharacterA::kQueuedState, kStateSlotA);
    c.icall_this(site(3), guest_addr::Character_SetBehaviourState, self, kStateLinkedA, 0u, 0u);
  }
  c.g_eax = 1;
  c.ret(12);
}

GUEST_FUNCTION(0xDDDD0, Character_TestModelFlag8) {
  uint32_t model = state_model_record(c.g_ecx);
  // Turns the masked bit, 0x08 or 0, into exactly 1 or 0 for the caller.
  c.g_eax = (ld8(model + CharacterA::kModelFlags344) & kModel344Bit3) != 0 ? 1u : 0u;
  c.ret(0);
}

// (mode), pops 4: makes mode 1..8 the current one, moving the active mode sub-object.
GUEST_FUNCTION(0xDDDF0, CharacterA_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  // The unsigned subtraction lets one comparison reject both ends: mode 0 wraps to 0xFFFFFFFF, and
  // 9 gives 8, which is above 7.
  if (mode - 1u > 7u) {
    c.ret(4);
    return;
  }
  // Two tables in a row: a byte per mode selects an entry of the jump table, so several modes can
  // share one body. Mode 1 reads byte 0.
  uint32_t index = ld8(guest_data::CharacterA_SetMode_CaseIndex + (mode - 1u));
  uint32_t target = ld32(guest_data::CharacterA_SetMode_JumpTable + 4 * index);
  int32_t rank = routine_case_rank(guest_data::CharacterA_SetMode_JumpTable, kSetModeTableEntries,
                                   site.entry, site.entry + kSetModeBodiesEnd, target);
  // The target is not one of this routine's bodies, so control is passed on to that address with
  // the argument still on the stack.
  if (rank < 0) {
    c.ijump(target, 4);
    return;
  }
  uint32_t mode_word = guest_data::GameProgressRecord + GameProgressRecord::kMode;
  // Choosing the mode that is already current does nothing, so its sub-object is not restarted and
  // no sound plays.
  if (rank != kSetModeSwitch || mode == ld32(mode_word)) {
    c.ret(4);
    return;
  }
  // Must come before the mode word is written: the sub-object is fetched once on each side of that
  // write, the first to be switched off and the second to be switched on.
  c.icall_this(site(1), guest_addr::CharacterA_GetModeSubObject, self);
  c.vcall(site(2), c.g_eax, kModeSlotActivate, 0u);
  c.icall_cdecl(site(3), guest_addr::Sound_Start, kSoundModeSwitch);
  st32(mode_word, mode);
  c.icall_this(site(4), guest_addr::CharacterA_GetModeSubObject, self);
  uint32_t obj = c.g_eax;
  // Reuses the caller's argument slot: it now holds 1, and the jump enters slot 5 as if the caller
  // had called it. That method pops the 4 bytes and returns directly to the caller, so nothing may
  // follow the jump.
  st32(c.arg_addr(0), 1);
  c.g_ecx = obj;
  c.ijump(ld32(ld32(obj) + 4 * kModeSlotActivate), 4);
}

// (outPos[4], outAngles), pops 8; AL = whether the active character's model has the point.
GUEST_FUNCTION(0xDDE70, GetActiveCharacterPointPose) {
  uint32_t out_pos = c.arg(0);
  uint32_t out_angles = c.arg(1);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  // Stays 0 when there is no active character or its model lacks the first point; neither output
  // is written then.
  uint32_t result = 0;
  // The title reads the active character without a test; with none there is no pose to give.
  if (active != 0) {
    uint32_t scene = ld32(active + CharacterA::kSceneObject);
    GuestLocal record(c, kPointRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kPointPose,
                 record.addr(), 0u, 0u);
    // The first point alone decides success. It supplies the position and a first set of angles.
    if (c.g_eax != 0) {
      GuestVec4{out_pos}.copy_from(GuestVec4{record.addr()});
      c.icall_this(site(2), guest_addr::Transform_GetAngles, record.addr() + kPointRecordTransform,
                   out_angles, kAnglesMode);
      // A second point, if the model has it, replaces the angles but not the position. If it is
      // absent, the angles from the first point stand and the result is still 1.
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, kPointPoseAngles,
                   record.addr(), 0u, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(4), guest_addr::Transform_GetAngles,
                     record.addr() + kPointRecordTransform, out_angles, kAnglesMode);
      }
      result = 1;
    }
  }
  c.g_eax = result;
  c.ret(8);
}

// The vtable is put back to this class before anything is torn down, so a virtual call made during
// the clean-up would resolve here. The sound list is then stopped; the memory itself is left to
// the caller.
GUEST_FUNCTION(0xDDF00, LargeModeSubObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::NodeSetChargeSlot_vtable);
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + kLargeSoundList, 0u);
  c.ret(0);
}

// Hands the destructor above to the shared deleting helper, so the clean-up exists in one place
// for both entries.
GUEST_FUNCTION(0xDDF20, LargeModeSubObject_DestructAndFree) {
  deleting_dtor(c, site, LargeModeSubObject_Destruct);
}
