// Character A's air hop (state 11): the character stops in the air through a start and a hold
// animation, an event launches it towards a height above the reference height, another starts
// the descent, in which it may grab a ledge, link to an object, take a queued state or land.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;

// An index into the vtable, not a byte offset: with four-byte entries, slot 132 lies at vtable +
// 528.
constexpr uint32_t kAhVeto = 132;
// Set in kInputFlags on every call before the phase is examined, so a call with phase 2 sets it
// too.
constexpr uint32_t kAhCallFlag = 0x4000;
constexpr uint32_t kAhRideFlag = 0x10000;
constexpr uint32_t kAhStart = 0x09000041;
constexpr uint32_t kAhHold = 0x09000040;
constexpr uint32_t kAhDescent = 0x0900003D;
constexpr uint32_t kAhDescentB = 0x0900003E;
constexpr uint32_t kAhHang = 0x0900004C;
constexpr uint32_t kAhEventDescend = 0x1600000D;
constexpr uint32_t kAhEventEnd = 0x16000010;
constexpr uint32_t kAhEventLaunch = 0x16000018;
constexpr uint32_t kAhLandCameraFlag = 0x80;
constexpr uint32_t kAhCameraFlags904 = 904;
constexpr uint32_t kAhCameraWord912 = 912;
// Set in kMotionFlags on entry and again in each hold frame; the other bits of that byte are kept.
constexpr uint8_t kAhHoldBit = 0x1;
// Takes precedence over kAhRideFlag: with this bit set the launch uses 1.5 and the frame step does
// not follow the ridden object.
constexpr uint8_t kAhRideBlock = 0x80;
constexpr uint8_t kAhEventBit = 0x1;

// The third argument is fixed at 0. The param goes to the new state; ah_land passes 1, the other
// callers here leave it at 0.
void ah_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t param = 0) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, param);
}

// The first descent skips its emitter target when this is true; the start animation makes the call
// but ignores the answer.
bool ah_veto(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kAhVeto, 0u, 1.0f);
  return c.al() != 0;
}

bool ah_event_bit(uint32_t self) { return (ld8(self + CA::kEventBits) & kAhEventBit) != 0; }

// Uses the two call sites n and n + 1, so a caller must keep both free. Callers return straight
// after it, because the character is then in state 12.
void ah_hang(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_RestartAnimation, self, kAhHang);
  ah_state(c, site(n + 1), self, 12);
}

// True means the state has already been changed and the caller must end its step. Action 1 held
// selects state 49, otherwise 48. Sites n to n + 2 belong to this helper, which is why callers
// continue at n + 3.
bool ah_4840(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() == 0) return false;
  c.icall_this(site(n + 1), guest_addr::Character_IsActionHeld, self, 1u);
  ah_state(c, site(n + 2), self, c.al() != 0 ? 49 : 48);
  return true;
}

bool ah_link(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryLinkNearbyObject, self, 0xFFFFFFFFu);
  return c.al() != 0;
}

// The state is changed first and the forward speed is then limited to 0 to 0.75, so the limit
// applies to whatever speed the state change leaves. A speed of 0.9 becomes 0.75 and -1 becomes 0.
void ah_land(GuestContext& c, uint32_t ret, uint32_t self) {
  ah_state(c, ret, self, 10, 1);
  uint32_t speed = self + CA::kForwardSpeed;
  if (ldf32(speed) > ldf32(guest_data::FloatThreeQuarters)) stf32(speed, 0.75f);
  if (ldf32(speed) < ldf32(guest_data::FloatZero)) stf32(speed, 0.0f);
}

// Passes the height still to be climbed to SqrtScaledSpeed. Riding cases use a fixed height;
// otherwise the rise already made above the reference height is taken off the launch height. With
// a launch height of 2, position 1.5 and reference 1, the result is 2 - 0.5 = 1.5.
void ah_launch(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t rec = character_a_motion_record(self);
  float height;
  if ((ld8(rec + MR::kBlockFlags) & kAhRideBlock) != 0) {
    height = 1.5f;
  } else if ((ld32(self + CA::kInputFlags) & kAhRideFlag) != 0) {
    height = 2.5f;
  } else {
    // The difference stays a double until the final cast. Rounding it to a float here could change
    // the last bit of the height.
    double above = c.fprec_sub(ldf32(ld32(self + CA::kSceneObject) + CS::kPosition + Vec4::kY),
                               ldf32(self + CA::kReferenceHeight));
    double h = c.fprec_sub(ldf32(guest_data::Float_31BE40), above);
    // A character already above the launch height gets 0 instead of a negative height: 2 - (4 - 1)
    // = -1 becomes 0.
    height = !(ldf32(guest_data::FloatZero) >= h) ? static_cast<float>(h) : 0.0f;
  }
  c.icall_this(ret, guest_addr::SqrtScaledSpeed, rec, height);
}

// The checks run in order of priority and the first one taken ends the step: queued hang, held
// action, queued state 13, ledge, link, landing, then the 4840 test.
void ah_first_descent(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t rec = character_a_motion_record(self);
  if (ah_event_bit(self)) {
    if (ld32(self + CA::kQueuedState) == 12) {
      // The offset is measured from the active character's scene object, not from the one stored
      // in self. For example, hang point 5 and position 1 give 4.
      uint32_t pos = ld32(guest_data::ActiveCharacterSceneObject) + CS::kPosition;
      for (uint32_t off : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
        stf32(self + CA::kHangOffset + off,
              static_cast<float>(
                  c.fprec_sub(ldf32(self + CA::kHangPoint + off), ldf32(pos + off))));
      }
      ah_hang(c, site, 30, self);
      return;
    }
    c.icall_this(site(32), guest_addr::CharacterA_TryHeldAction0ToState21, self);
    if (c.al() != 0) return;
    // Does not end the step. The checks below still run this frame, since ah_step chose this
    // function from the animation it read earlier.
    c.icall_this(site(33), guest_addr::Character_RequestAnimation, self, kAhDescentB);
  }
  if (ld32(self + CA::kQueuedState) == 13) {
    ah_state(c, site(34), self, 13);
    stf32(rec + MR::kVerticalSpeed, 0.0f);
    return;
  }
  float k0 = ldf32(guest_data::FloatZero);
  // Sinking or zero speed is set to 0 before the ledge test, so -0.5 becomes 0 and passes the
  // limit below. A climb at or above FloatOne skips the grab.
  if (ldf32(rec + MR::kVerticalSpeed) <= k0) stf32(rec + MR::kVerticalSpeed, 0.0f);
  if (ldf32(rec + MR::kVerticalSpeed) < ldf32(guest_data::FloatOne)) {
    c.icall_this(site(35), guest_addr::CharacterA_TryLedgeGrab, self);
    if (c.al() != 0) {
      ah_hang(c, site, 36, self);
      return;
    }
  }
  if (ah_link(c, site(38), self)) return;
  c.icall_this(site(39), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) {
    c.icall_cdecl(site(40), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t cam = c.g_eax;
    // Without a current camera the landing goes on without its camera hint.
    if (cam != 0) {
      st32(cam + kAhCameraFlags904, ld32(cam + kAhCameraFlags904) | kAhLandCameraFlag);
      st32(cam + kAhCameraWord912, 20);
    }
    ah_land(c, site(41), self);
    return;
  }
  if (ah_4840(c, site, 42, self)) return;
  // The result is not examined. A queued state of 13 is acted on by the check further up, which
  // has already run in this frame.
  c.icall_this(site(45), guest_addr::CharacterA_TryAction5QueueState13, self);
  if (ah_veto(c, site(46), self)) return;
  stf32(self + CA::kEmitterTarget, 0.6f);
}

// Landing comes first here, ahead of ledge and link, and sets no camera hint. The ledge grab has
// no speed condition, unlike in the first descent.
void ah_second_descent(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(50), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() != 0) {
    ah_land(c, site(51), self);
    return;
  }
  if (ah_4840(c, site, 52, self)) return;
  c.icall_this(site(55), guest_addr::CharacterA_TryLedgeGrab, self);
  if (c.al() != 0) {
    ah_hang(c, site, 56, self);
    return;
  }
  if (ah_link(c, site(58), self)) return;
  c.icall_this(site(59), guest_addr::CharacterA_TryAction6ToState28, self);
  if (c.al() != 0) {
    stf32(character_a_motion_record(self) + MR::kVerticalSpeed, 0.0f);
    return;
  }
  // Tested before the object selection, so state 58 can be reached only in a frame without the
  // event bit.
  if (ah_event_bit(self)) {
    ah_state(c, site(60), self, 5);
    return;
  }
  c.icall_this(site(61), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (c.al() != 0) ah_state(c, site(62), self, 58);
}

// Runs one frame: steering, forward motion, pending state changes, ridden object, last event, then
// the step of the current animation. The order matters because a state change ends the frame
// before later parts can act on the old state.
void ah_step(GuestContext& c, GuestSite site, uint32_t self) {
  if (ld32(self + CA::kEntryParam) == 1) {
    c.icall_this(site(10), guest_addr::CharacterA_StickOrientationStep, self, 3u);
    st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~1u);
  } else {
    c.icall_this(site(11), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
                 0.2094395f);
  }
  c.icall_this(site(12), guest_addr::Character_SetWord1720, self, 0.1f, 0u);
  // A queued hang gets no forward motion. Otherwise speed times top speed goes in as negative z:
  // 0.5 * 6 gives -3.
  if (ld32(self + CA::kQueuedState) != 12) {
    double p = c.fprec_mul(ldf32(self + CA::kForwardSpeed), ldf32(self + CA::kTopSpeed));
    c.icall_this(site(13), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
                 static_cast<float>(-p));
  }
  c.icall_this(site(14), guest_addr::CharacterA_UpdateLinkedEntries, self);
  c.icall_this(site(15), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(16), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t height = scene + CS::kPosition + Vec4::kY;
  uint32_t rec = character_a_motion_record(self);
  float k0 = ldf32(guest_data::FloatZero);
  if ((ld8(rec + MR::kBlockFlags) & kAhRideBlock) == 0 &&
      (ld32(self + CA::kInputFlags) & kAhRideFlag) != 0) {
    c.icall_this(site(17), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + CA::kRideSerial), 0u);
    uint32_t obj = c.g_eax;
    // Both serials must agree before the object moves the character. Only a y component above zero
    // is added, so the object can raise the character but not lower it.
    if (obj != 0 && ld32(self + CA::kRideSerial) == ld32(self + CA::kRideSerialB)) {
      float v = ldf32(obj + CharacterARiddenObject::kVectorY);
      st8(scene + CS::kTransformCurrent, 0);
      stf32(height, static_cast<float>(c.fprec_add(ldf32(height), !(k0 >= v) ? v : 0.0)));
    }
  }
  uint32_t event = ld32(self + CA::kLastEventId);
  if (event == kAhEventDescend) {
    c.icall_this(site(18), guest_addr::Character_RequestAnimation, self, kAhDescent);
  } else if (event == kAhEventEnd) {
    ah_state(c, site(19), self, 104);
    return;
  } else if (event == kAhEventLaunch) {
    ah_launch(c, site(20), self);
  }
  // Read after the event requests, so a change they make to this word is seen by the dispatch
  // below.
  uint32_t anim = ld32(scene + kCharacterASceneAnimation);
  if (anim == kAhStart) {
    if (ah_event_bit(self)) {
      c.icall_this(site(21), guest_addr::Character_RequestAnimation, self, kAhHold);
      c.icall_this(site(22), guest_addr::SceneObject_GetFirstAttachment, scene);
      uint32_t item = c.g_eax;
      // A scene object without attachments has no rate to set.
      if (item != 0) c.icall_this(site(23), guest_addr::RateNode_SetRate, item, 60.0f);
    }
    stf32(self + CA::kEmitterTarget, 0.6f);
    ah_veto(c, site(24), self);
  } else if (anim == kAhHold) {
    // The entry value is negative zero, which is not less than zero, so the hold stays at its
    // height until something stores a negative offset. The offset is not used up here and applies
    // again each frame.
    if (ldf32(self + CA::kLiftOffset) < k0) {
      st8(scene + CS::kTransformCurrent, 0);
      stf32(height, static_cast<float>(
                        c.fprec_add(ldf32(height), ldf32(self + CA::kLiftOffset))));
    }
    st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | kAhHoldBit);
    stf32(self + CA::kEmitterTarget, 0.6f);
  } else if (anim == kAhDescent) {
    ah_first_descent(c, site, self);
  } else if (anim == kAhDescentB) {
    ah_second_descent(c, site, self);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param 1 on entry selects the pad steering.
GUEST_FUNCTION(0xF0B50, CharacterA_AirHopState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) | kAhCallFlag);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAhStart);
    uint32_t rec = character_a_motion_record(self);
    st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | kAhHoldBit);
    stf32(rec + MR::kVerticalSpeed, 0.0f);
    // Storing this state's own number removes an older queued value, so a 12 or 13 found later was
    // written after entry.
    st32(self + CA::kQueuedState, 11);
    st32(self + CA::kLiftOffset, 0x80000000u);
    // Kept because the frame calls choose their steering from this field, not from their own
    // param.
    st32(self + CA::kEntryParam, c.arg(1));
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 5u);
  } else if (phase == 0) {
    ah_step(c, site, self);
  }
  c.ret(8);
}
