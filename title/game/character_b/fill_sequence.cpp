// Character B's state of animation 0x09000070: a short animation sequence under a fixed camera
// vector that ends by filling the bounded progress counter.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace {

// Counted from the first animation, 0x09000070, these three are indices 251 to 253, the top of the
// range the frame step accepts.
inline constexpr uint32_t kAnimAlt = 0x0900016Bu;
inline constexpr uint32_t kAnimLoop = 0x0900016Cu;
inline constexpr uint32_t kAnimLand = 0x0900016Du;

// The current camera, or 0 without a camera owner or a current camera (the camera steps are then
// skipped).
uint32_t fill_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
}

// A zero camera is accepted and ignored, so the frame path can call this without its own test.
void fill_camera_override(uint32_t camera) {
  if (camera == 0) return;
  GuestVec4 v{camera + CharacterBFillSequence::kCameraVector};
  v.set(0, 25.0f);
  v.set(1, 10.0f);
  v.set(2, 0.0f);
  v.set(3, 0.0f);
}

// Steps read bit 0 as the end of their animation. On its full path CharacterB_FrameUpdate zeroes
// this word after the state dispatch, so a step has to act on the bit in the frame it appears.
bool fill_ended(uint32_t self) { return (ld32(self + CharacterBObject::kEventBits) & 1u) != 0; }

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x1078B0, CharacterB_Anim70FillCounterState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Looked up again on each call rather than remembered, so leaving restores whichever camera is
  // current then.
  uint32_t camera = fill_current_camera();
  // Code 1 enters the state, 2 leaves it and 0 runs one frame; any other code just releases the
  // arguments.
  if (code == 1) {
    c.g_eax = 0;  // an unresolved slot answers 0
    c.vcall(site(1), self, CharacterBScaleState::kSlotTakeOver, 0u);
    uint32_t anim = c.al() != 0 ? kAnimAlt : CharacterBFillSequence::kFirstAnimation;
    c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, anim);
    fill_camera_override(camera);
    if (camera != 0) {
      // The override bit is merged in so that the camera's other flags survive, and code 2 takes
      // out just that bit.
      st32(camera + CharacterBFillSequence::kCameraFlags,
           ld32(camera + CharacterBFillSequence::kCameraFlags) | CharacterBFillSequence::kCameraOverride);
    }
  } else if (code == 2) {
    if (camera != 0) {
      st32(camera + CharacterBFillSequence::kCameraFlags,
           ld32(camera + CharacterBFillSequence::kCameraFlags) & ~CharacterBFillSequence::kCameraOverride);
      // Leaving copies the camera's default vector over the override instead of restoring a value
      // saved on entry.
      GuestVec4{camera + CharacterBFillSequence::kCameraVector}.copy_from(
          GuestVec4{camera + CharacterBFillSequence::kCameraDefault});
    }
  } else if (code == 0) {
    // Written again each frame, and ahead of the two early exits, so a frame that stops at either
    // of them still has the fixed vector.
    fill_camera_override(camera);
    // A nonzero AL from this routine or the next ends the frame before any animation step runs.
    c.icall_this(site(3), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(4), guest_addr::Character_ApplyQueuedBehaviourState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    uint32_t scene = ld32(self + CharacterB::kSceneObject);
    // The subtraction is unsigned, so an animation below the first wraps to a huge value and the
    // single compare rejects both ends: 0x0900006F gives 0xFFFFFFFF.
    uint32_t d = ld32(scene + CharacterBStrike::kSceneAnimation) - CharacterBFillSequence::kFirstAnimation;
    if (d > CharacterBFillSequence::kLastIndex) {
      c.ret(8);
      return;
    }
    // A byte table maps the animation to a case and a second table maps the case to a step
    // address. The loop then turns that address into a switch index, or leaves -1 if none matches.
    uint32_t index = ld8(guest_data::CharacterB_Anim70FillCounterState_CaseIndex + d);
    uint32_t step = ld32(guest_data::CharacterB_Anim70FillCounterState_JumpTable + 4 * index);
    int which = -1;
    for (uint32_t i = 0; i < CharacterBFillSequence::kSteps; ++i) {
      if (step == guest_addr::CharacterB_Anim70FillCounterState + CharacterBFillSequence::kStepOffsets[i]) {
        which = static_cast<int>(i);
      }
    }
    bool end_sequence = false;
    switch (which) {
      case 0: {
        uint32_t record = ld32(scene + SceneObject::kLinkB);
        st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 1u);
        // The integer 0 is also the bit pattern of 0.0f. This hold is repeated each frame because
        // CharacterB_FrameUpdate clears bit 0 of the motion byte before dispatching.
        st32(record + CharacterBFrame::kMotionFloat124, 0);
        c.icall_this(site(5), guest_addr::Character_SetWord1720, self, 1.0f, 1u);
        if (fill_ended(self)) c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, 87u, 0u, 1u);
        break;
      }
      case 1:
        if (fill_ended(self)) {
          c.icall_this(site(7), guest_addr::Character_RequestAnimation, self, kAnimLoop);
          st32(self + CharacterBFillSequence::kLoopCount, CharacterBFillSequence::kLoops);
        }
        break;
      case 2:
        // The motion test outranks the loop count: when it answers yes, the landing animation is
        // requested and an end event in the same frame is not counted.
        c.icall_this(site(8), guest_addr::Character_TestMotionCondition, self, 0u);
        if (c.al() != 0) {
          c.icall_this(site(9), guest_addr::Character_RequestAnimation, self, kAnimLand);
        } else if (fill_ended(self)) {
          uint32_t count = ld32(self + CharacterBFillSequence::kLoopCount);
          // The zero test comes before the decrement, so a count of 10 takes eleven ends: ten
          // bring it to 0 and the next finishes the sequence.
          if (count == 0) {
            end_sequence = true;
          } else {
            st32(self + CharacterBFillSequence::kLoopCount, count - 1);
          }
        }
        break;
      case 3:
        end_sequence = fill_ended(self);
        break;
      // Animations mapped to this case are accepted but need no work.
      case 4:
        break;
      default:
        // A step address the handler does not hold: the runtime's indirect path.
        c.ijump(step, 8);
        // The indirect jump is given the 8 argument bytes to release, so this path does not reach
        // c.ret.
        return;
    }
    if (end_sequence) {
      c.icall_cdecl(site(10), guest_addr::Character_ResetBoundedCounter);
      st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) | 2u);
    }
  }
  c.ret(8);
}
