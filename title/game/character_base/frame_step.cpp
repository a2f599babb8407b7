// The per-frame bookkeeping the characters share (tracked float, companion carry, timers, the
// small-object cache), the motion speed, the look-mode flag, the link side and the placement.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_core.h"

namespace {

// Bit of the behaviour flags that is set on a frame which begins with the +1828 timer above zero,
// and cleared on the others.
inline constexpr uint32_t kTimer1828Running = 0x100;
inline constexpr uint32_t kFrameClearedFlag = 0x4000;
inline constexpr uint32_t kFloatOneBits = 0x3F800000u;
inline constexpr uint32_t kFrameStepResult = 2;
inline constexpr float kSlowSpeed = 0.2f;  // a float constant of the title
inline constexpr uint32_t kControllerSub = 396;    // the first attachment item's sub-object
inline constexpr uint32_t kControllerWord = 140;   // its word set to 10
inline constexpr uint32_t kControllerValue = 10;
// Character_CommonFrameStep takes one off per call, so a placement counts 2, 1, 0 and then rests.
inline constexpr uint32_t kPlacementFrames = 2;
inline constexpr uint32_t kCameraFlagBit2 = 4;

double step_abs(double x) { return x < 0 ? -x : x; }

// The bounded step from current towards target by at most |max_step|.
double bounded_step(GuestContext& c, double current, double target, double max_step) {
  // The difference and the final sum go through the x87 helpers, so they round as the guest's
  // control word says and not always to double.
  double diff = c.fprec_sub(target, current);
  double step = step_abs(max_step);
  // A step longer than the distance becomes the distance itself, so the value lands on the target:
  // 0.95 towards 1.0 by 0.125 gives 1.0.
  if (step > step_abs(diff)) step = diff;
  // Going down, the step is forced negative whether or not it was shortened: 1.0 towards 0.5 by
  // 0.125 gives 0.875.
  if (diff < static_cast<double>(ldf32(guest_data::FloatZero))) step = -step_abs(step);
  return c.fprec_add(current, step);
}

bool step_linked(uint32_t self) {
  return ld32(self + CharacterObject::kLink912) != 0 || ld32(self + CharacterObject::kLink908) != 0;
}

}  // namespace

// Moves +1836 towards +1840 by at most the frame time multiplied by a global rate. It leaves the
// target alone; Character_CommonFrameStep resets that after the call.
GUEST_FUNCTION(0x0C3F70, Character_StepTrackedFloat) {
  uint32_t self = c.g_ecx;
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double max_step = c.fprec(dt * static_cast<double>(ldf32(guest_data::Float_2F0AA4)));
  double v = bounded_step(c, ldf32(self + CharacterObject::kKeepMinFloat), ldf32(self + CharacterObject::kLastFloat),
                          max_step);
  stf32(self + CharacterObject::kKeepMinFloat, static_cast<float>(v));
  c.ret(0);
}

// ST0 = the bounded step from the character's horizontal speed (or 0.2 when fast) towards target.
GUEST_FUNCTION(0x0C3FD0, Character_MotionSpeedTowards) {
  uint32_t self = c.g_ecx;
  float target = c.arg_f32(0);
  float rate = c.arg_f32(1);
  double speed;
  {
    // The callee fills this four-float guest buffer. Only X and Z are read, so vertical offset
    // adds nothing to the speed.
    GuestLocal m(c, 16, 4);
    c.icall_this(site(1), guest_addr::Character_GetOffsetPosition, self, m.addr());
    double scale = ldf32(self + CharacterObject::kMotionScale);
    double mx = c.fprec(static_cast<double>(ldf32(m + Vec4::kX)) * scale);
    double mz = c.fprec(static_cast<double>(ldf32(m + Vec4::kZ)) * scale);
    // The squares, the sum and the root follow the x87 precision setting. Storing any of them as a
    // plain float would change the low bits of the result.
    c.fpush(c.fprec(c.fprec(mx * mx) + c.fprec(mz * mz)));
    x87_op_fsqrt(c);
    speed = c.fpop();
  }
  // The test is strict: with a threshold of 4, a speed of 3 is kept, while exactly 4 is replaced
  // by 0.2.
  double current = static_cast<double>(ldf32(guest_data::Float_2F61A0)) > speed ? speed : static_cast<double>(kSlowSpeed);
  // An unordered speed fails the comparison above and would turn into 0.2; this line keeps it as
  // NaN.
  if (speed != speed) current = speed;
  double max_step = c.fprec(static_cast<double>(rate) * ldf32(guest_data::BaseOverFrameRate));
  // The result stays on the x87 stack without rounding to float, and the caller has to pop it.
  c.fpush(bounded_step(c, current, target, max_step));
  c.ret(8);
}

GUEST_FUNCTION(0x0C3BF0, Character_SetFlag1504OrController) {
  uint32_t self = c.g_ecx;
  // Only the low byte of each argument counts, so 0x100 reads as false.
  bool on = (c.arg(0) & 0xFF) != 0;
  bool via_controller = (c.arg(1) & 0xFF) != 0;
  uint32_t head = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kAttachHead);
  // The list head points at a node inside the attachment item, so the node offset is subtracted to
  // reach the item. With no item the call falls back to the flag.
  if (via_controller && head != 0 && head - CharacterScene::kAttachNode != 0) {
    uint32_t sub = ld32(head - CharacterScene::kAttachNode + kControllerSub);
    st32(sub + kControllerWord, kControllerValue);
  } else {
    uint32_t mode = ld32(self + CharacterObject::kLookMode);
    // Only bit 0 changes and the other mode bits survive: 6 becomes 7 when on, and 7 becomes 6
    // when off.
    st32(self + CharacterObject::kLookMode, on ? (mode | 1) : (mode & ~1u));
  }
  c.ret(8);
}

// Puts the controlled character at the position and orientation given and refreshes the camera.
GUEST_FUNCTION(0x0C42F0, Character_PlaceAt) {
  // The eight stack words are a position followed by an orientation. Both go to the scene object
  // of the active character, while the model copies and the reference point belong to the
  // character in ECX; the two may differ.
  uint32_t self = c.g_ecx;
  uint32_t args = c.arg_addr(0);
  uint32_t orientation = c.arg_addr(4);
  uint32_t active_scene = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kSceneObject);
  GuestVec4{active_scene + CharacterScene::kPosition}.copy_from(GuestVec4{args});
  // The scene object's valid byte is cleared after the position write and again after the rotation
  // write, so neither change leaves it marked valid.
  st8(active_scene + CharacterScene::kTransformValid, 0);
  uint32_t model = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
  GuestVec4{model + CharacterModel::kCrossingPoint}.copy_from(GuestVec4{args});
  GuestVec4{model + CharacterModel::kPlacedCopyB}.copy_from(GuestVec4{args});
  GuestVec4{model + CharacterModel::kPlacedCopyA}.copy_from(GuestVec4{args});
  active_scene = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kSceneObject);
  GuestVec4{active_scene + CharacterScene::kRotation}.copy_from(GuestVec4{orientation});
  st8(active_scene + CharacterScene::kTransformValid, 0);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
  // Without a current camera there is nothing to refresh.
  if (camera != 0) {
    // The bit is raised before the virtual call so the refresh sees it, and again afterwards
    // because the refresh may clear the word.
    st32(camera + CharacterCamera::kFlags904, ld32(camera + CharacterCamera::kFlags904) | kCameraFlagBit2);
    c.vcall(site(1), camera, CharacterCamera::kRefreshSlot);
    st32(camera + CharacterCamera::kFlags904, ld32(camera + CharacterCamera::kFlags904) | kCameraFlagBit2);
  }
  st32(guest_data::PlacementCountdown, kPlacementFrames);
  GuestVec4{self + CharacterObject::kReferencePoint}.copy_from(GuestVec4{args});
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) c.icall_this(site(2), guest_addr::PlaceCompanionAtRandomSpot, companion);
  c.ret(32);
}

// EAX = 0 unlinked, else 1 on the side bit 0 of +948 selects, 2 on the other.
GUEST_FUNCTION(0x0C44E0, Character_GetLinkSide) {
  uint32_t self = c.g_ecx;
  // The link test comes first, so the side byte is ignored when both links are zero. Only its bit
  // 0 counts: 0xFE gives 2.
  c.g_eax = !step_linked(self) ? 0 : (ld8(self + CharacterObject::kLinkSide) & 1) != 0 ? 1 : 2;
  c.ret(0);
}

GUEST_FUNCTION(0x0C4540, Character_CommonFrameStep) {
  uint32_t self = c.g_ecx;
  uint32_t frames = ld32(guest_data::PlacementCountdown);
  // The zero check keeps the unsigned counter from wrapping.
  if (frames != 0) st32(guest_data::PlacementCountdown, frames - 1);
  // This must run before the target is reset below, so that a target set since the last frame gets
  // one step. With a step of 0.125, 0.5 towards 0.2 gives 0.375, and later frames climb back
  // towards 1.0.
  c.call_this(site(1), Character_StepTrackedFloat, self);
  if (static_cast<double>(ldf32(self + CharacterObject::kKeepMinFloat)) >
      static_cast<double>(ldf32(guest_data::FloatOne))) {
    st32(self + CharacterObject::kLastFloat, kFloatOneBits);
    st32(self + CharacterObject::kKeepMinFloat, kFloatOneBits);
  } else {
    // At or below 1.0 the value is kept and only the target returns to 1.0.
    st32(self + CharacterObject::kLastFloat, kFloatOneBits);
  }
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (step_linked(self) && companion != 0) {
    uint32_t model = ld32(ld32(self + CharacterObject::kSceneObject) + CharacterScene::kModel);
    c.icall_this(site(2), guest_addr::ThirteenModeObject_OffsetPositionInMode3, companion,
                 model + CharacterModel::kCarryVector);
  }
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double zero = ldf32(guest_data::FloatZero);
  double t1824 = ldf32(self + CharacterObject::kTimer1824);
  // There is no clamp: 0.25 less a frame of 0.5 stays at -0.25, and later frames leave it there.
  if (t1824 > zero) stf32(self + CharacterObject::kTimer1824, static_cast<float>(c.fprec(t1824 - dt)));
  double t1828 = ldf32(self + CharacterObject::kFloat1828);
  uint32_t flags = ld32(self + CharacterObject::kBehaviourFlags);
  // The flag follows the value before the subtraction. From 0.75 with frames of 0.5 it is set on
  // two frames and clears on the third, when the timer starts at -0.25.
  if (t1828 > zero) {
    st32(self + CharacterObject::kBehaviourFlags, flags | kTimer1828Running);
    stf32(self + CharacterObject::kFloat1828, static_cast<float>(c.fprec(t1828 - dt)));
  } else {
    st32(self + CharacterObject::kBehaviourFlags, flags & ~kTimer1828Running);
  }
  double v = c.fprec(static_cast<double>(ldf32(guest_data::CharacterFloatCountdown)) - dt);
  // Unlike the two timers above, this global one ends at exactly zero. An unordered value is
  // written back and not zeroed.
  if (zero < v || v != v) {
    stf32(guest_data::CharacterFloatCountdown, static_cast<float>(v));
  } else {
    st32(guest_data::CharacterFloatCountdown, 0);
  }
  st32(self + CharacterObject::kControlFlags, ld32(self + CharacterObject::kControlFlags) & ~kFrameClearedFlag);
  c.icall_cdecl(site(3), guest_addr::FindSmallObjectAtCharacter, 1u);
  c.g_eax = kFrameStepResult;
  c.ret(0);
}
