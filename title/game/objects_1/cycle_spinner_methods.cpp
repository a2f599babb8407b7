// The cycle spinner's mode switch, activation, saved activated bit and looping sound.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Copies the raw 32-bit words, so the float length and clock keep their exact bits. Stamping the
// clock along with the length makes the countdown begin now.
void spinner_start(uint32_t timer, uint32_t duration_at) {
  st32(timer + CountdownTimer::kRemaining, ld32(duration_at));
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// Rising restarts both timers and clears the match and notified bytes. Falling restarts timer A
// alone, so timer B keeps its own run, and other modes are stored without touching a timer.
GUEST_FUNCTION(0x3D9C0, CycleSpinner_SetMode) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  st32(self + CycleSpinner::kMode, mode);
  if (mode == CycleSpinner::kRising) {
    st8(self + CycleSpinner::kCharacterMatched, 0);
    spinner_start(self + CycleSpinner::kTimerA, self + CycleSpinner::kPhaseRise);
    spinner_start(self + CycleSpinner::kTimerB, self + CycleSpinner::kPhaseB);
    st8(self + CycleSpinner::kTimerBNotified, 0);
  } else if (mode == CycleSpinner::kFalling) {
    spinner_start(self + CycleSpinner::kTimerA, self + CycleSpinner::kPhaseFall);
  }
  c.ret(4);
}

// Takes two stack arguments, as the 8 bytes popped show, but reads just the first.
GUEST_FUNCTION(0x3DA30, CycleSpinner_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  st32(self + CycleSpinner::kState, ld32(self + CycleSpinner::kState) | CycleSpinner::kActivated);
  st32(self + CycleSpinner::kPlacementFlags, ld32(self + CycleSpinner::kPlacementFlags) & ~CycleSpinner::kWaitForFlag);
  c.call_this(site(1), CycleSpinner_SetMode, self, mode);
  c.ret(8);
}

// Passes the address of the state word with the kActivated mask, the bit that
// CycleSpinner_Activate sets; the mode and timers are not part of this call.
GUEST_FUNCTION(0x3DA60, CycleSpinner_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, CycleSpinner::kActivated,
               self + CycleSpinner::kState);
  c.ret(0);
}

GUEST_FUNCTION(0x3D850, CycleSpinner_UpdateSound) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + CycleSpinner::kPlacementFlags) & CycleSpinner::kNoSound) != 0 ||
      ld32(guest_data::SoundQueueObject) == 0) {
    c.ret(0);
    return;
  }
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double level = static_cast<double>(ldf32(self + CycleSpinner::kLevel));
  // The quotient is rounded before the product, and that order affects the last bits. With level 2
  // and full level 4, 100 / 4 = 25 and 25 * 2 gives a value of 50.
  double v = c.fprec(level * c.fprec(static_cast<double>(ldf32(guest_data::FloatHundred)) /
                                     static_cast<double>(ldf32(self + CycleSpinner::kFullLevel))));
  // Written as a negated less-than so that NaN, for example from 0 / 0, becomes 0 along with
  // negative values.
  if (!(zero < v)) v = 0.0;
  uint32_t list = self + CycleSpinner::kSounds;
  if (level == zero) {
    c.icall_this(site(1), guest_addr::SoundList_Stop, list, 1u);
    // Clearing the byte lets the next non-zero level go through the start check again.
    st8(self + CycleSpinner::kSoundHeld, 0);
    c.ret(0);
    return;
  }
  uint32_t position = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  {
    GuestLocal zero_vec(c, Vec4::kSize);
    guest_fill32(zero_vec.addr(), 0, 4);
    if (ld8(self + CycleSpinner::kSoundHeld) == 0) {
      // Without this check the sound would start afresh on each update. The position is sent below
      // in either case.
      c.icall_this(site(2), guest_addr::SoundList_IsIdActive, list, ld32(self + CycleSpinner::kSoundId));
      if (c.al() == 0) {
        c.icall_this(site(3), guest_addr::SoundList_Stop, list, 1u);
        c.icall_this(site(4), guest_addr::SoundQueue_StartOnList2, list, ld32(self + CycleSpinner::kSoundId),
                     position, zero_vec.addr(), 0.0f, 0.0f, CycleSpinner::kSoundPriority, 0.0f);
      }
    }
    c.icall_this(site(5), guest_addr::SoundList_SendCmd30, list, position, zero_vec.addr());
  }
  // Crt_ftol takes its operand from the x87 stack and leaves the integer in eax, truncated towards
  // zero: 37.5 gives 37.
  c.fpush(v);
  c.icall(site(6), guest_addr::Crt_ftol);
  c.icall_this(site(7), guest_addr::SoundList_SetValueAll, list, c.g_eax);
  c.ret(0);
}
