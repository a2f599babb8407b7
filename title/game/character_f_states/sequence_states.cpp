// Three short states of character F: a fixed sequence of four animations with a counted loop, the
// depletion state that empties the progress record's bounded counter and slides out with one of
// three closing animations, and the stop state with its two stopping animations.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;
namespace E = CharacterFEventBits;

constexpr uint32_t kSeqVirtualSlot = 133;
// The ids run first, loop, end, start, but entry requests start, which leads to loop and then to
// end, so numeric order is not playing order.
constexpr uint32_t kSeqAnimFirst = 0x0900016B;
constexpr uint32_t kSeqAnimLoop = 0x0900016C;
constexpr uint32_t kSeqAnimEnd = 0x0900016D;
constexpr uint32_t kSeqAnimStart = 0x0900016E;
constexpr uint32_t kSeqCases = 4;
constexpr uint32_t kSeqLoops = 10;
constexpr uint32_t kSeqEndedFlag = 0x2;   // of +1360
constexpr uint32_t kSeqHandOverState = 44;
constexpr uint32_t kSeqHandOverParam = 4;

constexpr uint32_t kDepAnimLong = 0x090001ED;
constexpr uint32_t kDepAnimShortA = 0x090000D1;
constexpr uint32_t kDepAnimShortB = 0x0900015D;
constexpr uint32_t kDepSpawnItem = 0x0400022F;
constexpr uint32_t kDepEnteredFlag = 0x400;  // of +1360
constexpr int32_t kDepWord1904 = 100;
constexpr float kDepLongTimer = 920.0f;
constexpr float kDepAfterHandOver = 60.0f;

constexpr uint32_t kStopAnimParam = 0x0900003F;
constexpr uint32_t kStopAnimPlain = 0x0900001F;
constexpr uint32_t kStopEventId = 0x1600001E;
constexpr uint32_t kStopEventBit = 0x400;
constexpr float kStopStepLimit = 0.18f;
constexpr float kStopWord1720 = 0.1f;

bool seq_al(GuestContext& c) { return c.al() != 0; }

// These helpers follow the pointers again on each call, so a scene object or model replaced by an
// earlier guest call is picked up.
uint32_t seq_anim(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kAnimationId); }
uint32_t seq_model(uint32_t self) { return ld32(ld32(self + F::kSceneObject) + S::kModel); }
bool seq_hand_over(uint32_t self) { return (ld32(self + F::kEventBits) & E::kHandOver) != 0; }

// Sets bit 0 with a 16-bit read and write, keeping the other fifteen bits.
void seq_model_hold(uint32_t self) {
  uint32_t m = seq_model(self);
  st16(m + M::kFlags, static_cast<uint16_t>(ld16(m + M::kFlags) | 1u));
}

// The flags are loaded after the call, so a change the call makes to them is kept. No state change
// is requested here.
void seq_end(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterF_ActivateCursorEntry, self);
  st32(self + F::kBehaviourFlags, ld32(self + F::kBehaviourFlags) | kSeqEndedFlag);
}

void seq_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  // The flag set on entry is applied again at the top of each frame, ahead of the two checks that
  // can end it.
  c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(6), guest_addr::Character_ReturnToDefaultState, self);
  if (seq_al(c)) return;
  c.icall_this(site(7), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (seq_al(c)) return;
  // Unsigned, so an id below the first wraps to a huge value and is rejected together with those
  // past the fourth.
  uint32_t k = seq_anim(self) - kSeqAnimFirst;
  if (k >= kSeqCases) return;
  uint32_t table = guest_data::CharacterF_AnimationSequenceStateHandler_JumpTable;
  // The case labels are ranks of the target addresses inside the routine, not offsets of the
  // animation id; the jump table links the two.
  switch (routine_case_rank(table, kSeqCases, site.entry, table, ld32(table + 4 * k))) {
    case 0:  // hand-over
      seq_model_hold(self);
      stf32(seq_model(self) + M::kSpeed, 0.0f);
      c.icall_this(site(8), guest_addr::Character_SetWord1720, self, 1.0f, 1u);
      if (seq_hand_over(self)) {
        c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, kSeqHandOverState, 0u,
                     kSeqHandOverParam);
      }
      break;
    case 1:  // start
      if (seq_hand_over(self)) {
        c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, kSeqAnimLoop);
        st32(self + F::kLocal1776, kSeqLoops);
      }
      break;
    case 2:  // loop
      // The motion test comes before the counter, so a true answer moves on to the end animation
      // however many loops remain, and the counter is not touched on that frame.
      c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, 0u);
      if (seq_al(c)) {
        c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kSeqAnimEnd);
        break;
      }
      if (seq_hand_over(self)) {
        // Zero is tested before the decrement. Starting from 10, ten hand-overs bring the counter
        // down to 0 and the eleventh ends the sequence. The test also keeps the unsigned counter
        // from wrapping.
        if (ld32(self + F::kLocal1776) == 0) {
          seq_end(c, site(13), self);
        } else {
          st32(self + F::kLocal1776, ld32(self + F::kLocal1776) - 1);
        }
      }
      break;
    case 3:  // end
      if (seq_hand_over(self)) seq_end(c, site(14), self);
      break;
    default:
      break;
  }
}

void dep_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, 0u);
  st32(self + F::kBehaviourFlags, ld32(self + F::kBehaviourFlags) | kDepEnteredFlag);
  if (param != 0) {
    c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, kDepAnimLong);
    stf32(self + F::kLocal1744, kDepLongTimer);
  } else {
    // The virtual call is made only without a param, and its answer picks one of the two short
    // animations.
    c.vcall(site(3), self, kSeqVirtualSlot, 0u);
    // The answer is read while the arguments are being built, before the animation call can
    // overwrite al.
    c.icall_this(site(4), guest_addr::Character_RestartAnimation, self, seq_al(c) ? kDepAnimShortA : kDepAnimShortB);
  }
  st32(self + F::kWord1904, kDepWord1904);
  // The slide starts at sqrt(scale x (x² + z²)); the y component is left out. The scale is inside
  // the root, so with x = 3, z = 4 and a scale of 4 the result is sqrt(4 x 25) = 10, twice the
  // length and not four times. Each product and the sum are rounded separately to the guest's
  // precision.
  double x = ldf32(self + F::kMoveX);
  double z = ldf32(self + F::kMoveZ);
  double sum = c.fprec(c.fprec(x * x) + c.fprec(z * z));
  stf32(self + F::kLocal1752,
        static_cast<float>(c.fprec_sqrt(c.fprec(static_cast<double>(ldf32(self + F::kSpeedScale)) * sum))));
  c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, 0u);
  // The camera is read straight from memory here, so both the owner and its current camera need a
  // null check before the flag is set.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CharacterFStateCamera::kOwnerCurrent) : 0;
  if (cam != 0) {
    st32(cam + CharacterFStateCamera::kFlags,
         ld32(cam + CharacterFStateCamera::kFlags) | CharacterFStateCamera::kDepletionFlag);
  }
}

void dep_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  seq_model_hold(self);
  stf32(seq_model(self) + M::kSpeed, 0.0f);
  // The speed is multiplied before it is used, so even the first frame moves by the scaled value
  // and not by the one entry stored. The factor is applied once per call, without the frame value.
  double speed = c.fprec(static_cast<double>(ldf32(self + F::kLocal1752)) * ldf32(guest_data::Float_2F0AF0));
  stf32(self + F::kLocal1752, static_cast<float>(speed));
  c.icall_this(site(6), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
               -ldf32(self + F::kLocal1752));
  uint32_t anim = seq_anim(self);
  // Both short animations end the same way, with the cursor call on hand-over. They do not use the
  // timer.
  if (anim == kDepAnimShortA || anim == kDepAnimShortB) {
    if (seq_hand_over(self)) c.icall_this(site(7), guest_addr::CharacterF_ActivateCursorEntry, self);
  } else if (anim == kDepAnimLong) {
    uint32_t scene = ld32(self + F::kSceneObject);
    // The hand-over shortens the timer to 60 and then falls through to the countdown in the same
    // frame. With a frame value of 2 and no further hand-over, this frame stores 58, the thirtieth
    // reaches 0 and the next one makes the cursor call.
    if (seq_hand_over(self)) {
      stf32(self + F::kLocal1744, kDepAfterHandOver);
      // Clears bit 0 of this byte and keeps the other seven.
      st8(scene + S::kFlagByte16, static_cast<uint8_t>(ld8(scene + S::kFlagByte16) & ~1u));
      uint32_t p = scene + S::kPosition;
      uint32_t o = scene + S::kOrientation;
      // Position and orientation are passed as raw words, so their float bits reach the call
      // unchanged.
      c.icall_cdecl(site(8), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, kDepSpawnItem,
                    ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                    ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
    }
    // Once the timer is no longer above zero, the cursor call is repeated on each frame that still
    // shows this animation.
    double t = ldf32(self + F::kLocal1744);
    if (t > ldf32(guest_data::FloatZero)) {
      stf32(self + F::kLocal1744, static_cast<float>(c.fprec(t - ldf32(guest_data::BaseOverFrameRate))));
    } else {
      c.icall_this(site(9), guest_addr::CharacterF_ActivateCursorEntry, self);
    }
  }
}

// Entry can end in three places before a stopping animation starts. The first, on the model flags,
// switches to state 16 and skips the consuming of presses and the event as well.
void stop_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t param) {
  c.icall_this(site(1), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  if (seq_al(c)) {
    c.icall_this(site(2), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
    return;
  }
  c.icall_this(site(3), guest_addr::Character_ConsumeAction, self, 4u);
  c.icall_this(site(4), guest_addr::Character_ConsumeAction, self, 0u);
  // The event id and its bit are written before the next two checks, so they stay recorded even
  // when one of those ends the entry early.
  st32(self + F::kLastEventId, kStopEventId);
  st32(self + F::kEventBits, ld32(self + F::kEventBits) | kStopEventBit);
  c.icall_this(site(5), guest_addr::Character_CheckStickToState16, self, 1u);
  if (seq_al(c)) return;
  c.icall_this(site(6), guest_addr::Character_StateStep10D3E0, self, kStopStepLimit);
  if (seq_al(c)) return;
  c.icall_this(site(7), guest_addr::Character_RestartAnimation, self, param != 0 ? kStopAnimParam : kStopAnimPlain);
}

void stop_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(8), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  // The hand-over goes to state 1 before any steering, so the last frame does not turn the
  // character or run the checks below.
  if (seq_hand_over(self)) {
    c.icall_this(site(9), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  c.icall_this(site(10), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, kStopWord1720, 0u);
  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (seq_al(c)) return;
  c.icall_this(site(13), guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, self);
  if (seq_al(c)) return;
  c.icall_this(site(14), guest_addr::Character_CheckStickToState16, self, 1u);
  if (seq_al(c)) return;
  // The common transitions are open only once the window bit has been seen; the checks above run
  // without it.
  if ((ld32(self + F::kEventBitsSeen) & E::kWindow) != 0) {
    c.icall_this(site(15), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
    if (seq_al(c)) return;
  }
  // A true answer keeps the character in this state and a false one sends it to state 5. In the
  // sequence's loop it is the true answer that moves on.
  c.icall_this(site(16), guest_addr::Character_TestMotionCondition, self, 0u);
  if (seq_al(c)) return;
  c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
}

}  // namespace

// thiscall (event, param), pops 8: start, counted loop, end, and the hand-over to state 44.
GUEST_FUNCTION(0x129A40, CharacterF_AnimationSequenceStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  if (event == 1) {
    // Entry makes the same virtual call as the depletion state, but does not look at its answer.
    c.vcall(site(1), self, kSeqVirtualSlot, 0u);
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kSeqAnimStart);
    guest_fill32(self + F::kMomentum, 0, 4);
    c.icall_this(site(3), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  } else if (event == 2) {
    // Leaving takes back the model flag that entry set and each frame renewed.
    c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (event == 0) {
    seq_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: empties the bounded counter and slides out; param chooses the
// long closing animation.
GUEST_FUNCTION(0x123CA0, CharacterF_DepletionStateHandler) {
  uint32_t self = c.g_ecx;
  // Only entry and the frame have work here. Other events, leaving included, just pop the
  // arguments, so this handler does not undo the flags that entry sets.
  uint32_t event = c.arg(0);
  if (event == 1) {
    dep_enter(c, site, self, c.arg(1));
  } else if (event == 0) {
    dep_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (event, param), pops 8: coming to a stop; param chooses the stopping animation.
GUEST_FUNCTION(0x125ED0, CharacterF_StopStateHandler) {
  uint32_t self = c.g_ecx;
  // As above, leaving has no work; the param is read only on entry.
  uint32_t event = c.arg(0);
  if (event == 1) {
    stop_enter(c, site, self, c.arg(1));
  } else if (event == 0) {
    stop_frame(c, site, self);
  }
  c.ret(8);
}
