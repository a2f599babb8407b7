// Character C's per-frame routine: input and timers, the model re-seated and re-aimed by the
// orientation tracker, the behaviour step, the base's frame step, the bonus timer and the camera.
#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"

// Takes the object in g_ecx and no stack arguments. It leaves 2 in g_eax after a full frame, or
// kNoModel when the scene object has no attached node; the input steps, cooldowns and location
// lookup have already taken effect by then. The order of the calls matters, since later steps read
// fields that earlier ones write.
GUEST_FUNCTION(0x112740, CharacterC_FrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  c.icall_this(site(1), guest_addr::Character_CommonFrameStep, self);
  // Gives the calls below a current copy of the scene rotation. It is taken again after them, just
  // before the re-aim.
  GuestVec4{self + CharacterCFrame::kSavedRotation}.copy_from(GuestVec4{scene + CharacterCFrame::kSceneRotation});
  c.icall_cdecl(site(2), guest_addr::ActivePadIsIdle);
  if (c.al() != 0) {
    // Counts consecutive frames on which the query answers nonzero; a single zero answer starts
    // the count over.
    st32(self + CharacterCFrame::kAnalogHoldFrames, ld32(self + CharacterCFrame::kAnalogHoldFrames) + 1);
  } else {
    st32(self + CharacterCFrame::kAnalogHoldFrames, 0);
  }
  // The cooldowns have no floor: with a step of 0.5, 0.25 becomes -0.25 and keeps falling. Code
  // that reads them has to treat negative values as run out.
  for (uint32_t cooldown : {CharacterCLaunch::kCooldownB, CharacterCLaunch::kCooldownA, CharacterCLaunch::kCooldownC}) {
    const double dt = ldf32(guest_data::BaseOverFrameRate);
    stf32(self + cooldown, static_cast<float>(c.fprec(ldf32(self + cooldown) - dt)));
  }
  {
    GuestLocal code(c, 4);
    c.icall_this(site(3), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(),
                 scene + CharacterCSetup::kScenePosition);
    // The lookup's result is taken through the pointer it returns in g_eax, and 16 bits of it are
    // kept.
    st16(scene + CharacterCFrame::kSceneLocation, ld16(c.g_eax));
  }
  c.vcall(site(4), self, CharacterCFrame::kSlotStep136);
  c.icall_this(site(5), guest_addr::CharacterC_UpdateModelStage, self);
  c.icall_this(site(6), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(7), guest_addr::Character_RecordInputSample, self);
  // The calls above were handed the object, so the scene pointer is read again instead of being
  // carried over.
  scene = ld32(self + CharacterC::kSceneObject);
  GuestVec4{self + CharacterCFrame::kSavedRotation}.copy_from(GuestVec4{scene + CharacterCFrame::kSceneRotation});
  uint32_t head = ld32(scene + CharacterCStage::kSceneAttachHead);
  // The list head points kAttachNode bytes into the node. Null is kept apart because subtracting
  // from it would wrap to a large address that passes the check below.
  uint32_t node = head != 0 ? head - CharacterCStage::kAttachNode : 0;
  if (node == 0) {
    c.g_eax = CharacterCFrame::kNoModel;
    c.ret(0);
    return;
  }
  guest_fill32(node + CharacterCFrame::kNodePosition, 0, 4);
  st8(node + CharacterCFrame::kNodeTransformValid, 0);
  {
    GuestLocal track(c, CharacterCFrame::kTrackRecord), angles(c, 16);
    c.icall_this(site(8), guest_addr::AnimatedModel_QueryMotion, node, track.addr(), CharacterCFrame::kTrackMode,
                 CharacterCFrame::kTrackMode);
    GuestVec4{self + CharacterCFrame::kTrackVector}.copy_from(GuestVec4{track.addr()});
    GuestVec4 rot{scene + CharacterCFrame::kSceneRotation};
    // The rotation is read out before the angles call, so the sums start from the values before
    // the re-aim. With 1 and an angle of 0.5 the component becomes 1.5; the fourth component is
    // added in the same way.
    const float r[4] = {rot.get(0), rot.get(1), rot.get(2), rot.get(3)};
    c.icall_this(site(9), guest_addr::Transform_GetAngles, track + CharacterCFrame::kTrackRotation, angles.addr(),
                 CharacterCFrame::kAnglesMode);
    GuestVec4 a{angles.addr()};
    for (int i = 0; i < 4; ++i) rot.set(i, static_cast<float>(c.fprec(static_cast<double>(r[i]) + a.get(i))));
    st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  }
  guest_fill32(self + CharacterCFrame::kAccumB, 0, 4);
  uint32_t motion = ld32(scene + CharacterCSetup::kSceneMotion);
  // Bits 0 and 1 of the first byte are cleared; in the second, bit 1 is cleared and bit 3 set. The
  // other bits keep their state.
  st8(motion + CharacterCFrame::kMotionFlags8, ld8(motion + CharacterCFrame::kMotionFlags8) & ~0x01u);
  st8(motion + CharacterCFrame::kMotionFlags8, ld8(motion + CharacterCFrame::kMotionFlags8) & ~0x02u);
  st8(motion + CharacterCFrame::kMotionFlags9, ld8(motion + CharacterCFrame::kMotionFlags9) & ~0x02u);
  st8(motion + CharacterCFrame::kMotionFlags9, ld8(motion + CharacterCFrame::kMotionFlags9) | 0x08u);
  st32(self + CharacterC::kControlFlags, ld32(self + CharacterC::kControlFlags) | CharacterCFrame::kControlSet);
  c.icall_this(site(10), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  st8(node + CharacterCFrame::kNodeTransformFlags,
      ld8(node + CharacterCFrame::kNodeTransformFlags) & CharacterCFrame::kNodeFlagsKept);
  c.icall_this(site(11), guest_addr::Character_SetWord1720, self, CharacterCFrame::kWord1720Value, 0u);
  c.vcall(site(12), self, CharacterCFrame::kSlotStep135);
  c.icall_this(site(13), guest_addr::CharacterC_CollectNearbyObjects, self);
  c.icall_this(site(14), guest_addr::Character_GetDelayedStick, self, self + CharacterCFrame::kStickAngle,
               self + CharacterCFrame::kStickMagnitude);
  c.vcall(site(15), self, CharacterC::kSlotBehaviourDispatch, 0u, 0u);
  c.icall_this(site(16), guest_addr::Character_FrameStepC6F10, self, 0u);
  // Cleared after the behaviour dispatch and the frame step, so both run with the event values
  // still in place, and before the object query.
  st32(self + CharacterCFrame::kLastEventId, 0);
  st32(self + CharacterC::kEventBits, 0);
  c.icall_this(site(17), guest_addr::Character_QueryObjects, self);
  // The saved rotation was copied before the re-aim, so what is kept for later is the rotation
  // without this frame's added angles.
  GuestVec4{self + CharacterCFrame::kPreviousRotation}.copy_from(GuestVec4{self + CharacterCFrame::kSavedRotation});
  c.icall_this(site(18), guest_addr::Character_SetFlag1356Bit5, self, 0u);
  uint32_t flags = ld32(self + CharacterC::kControlFlags);
  // The block bit takes the whole mask down with it once the behaviour step has run. Without that
  // bit, the other bits of the mask stay as they are.
  if ((flags & CharacterCFrame::kControlInputBlocked) != 0) {
    st32(self + CharacterC::kControlFlags, flags & ~CharacterCFrame::kControlBlockMask);
  }
  const double dt = ldf32(guest_data::BaseOverFrameRate);
  stf32(self + CharacterCFrame::kFrameRateFactor, static_cast<float>(c.fprec(ldf32(guest_data::FloatOne) / dt)));

  // The camera owner and its current camera are required by the title; without them the steps
  // that write through them are skipped.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    double e = ldf32(owner + CharacterCFrame::kOwnerFloat248);
    double goal = ldf32(self + CharacterCFrame::kOwnerEaseTarget);
    // Moves the owner's float by a FloatTenth share of the gap, rounding at each step. The result
    // is narrowed to float here so that the comparison below sees exactly the value that was
    // stored.
    e = static_cast<float>(c.fprec(c.fprec(c.fprec(goal - e) * ldf32(guest_data::FloatTenth)) + e));
    stf32(owner + CharacterCFrame::kOwnerFloat248, static_cast<float>(e));
    if (e < ldf32(guest_data::Float_2F7768)) {
      st32(owner + CharacterCFrame::kOwnerFlags116,
           ld32(owner + CharacterCFrame::kOwnerFlags116) & ~CharacterCObject::kOwnerFlagBit3);
    }
  }
  const double k0 = ldf32(guest_data::FloatZero);
  // The time is read again for the second test, so the frame that brings it to zero also ends the
  // bonus: 0.5 - 0.5 = 0 clears bit 0. A time at or below zero is not lowered further, and a NaN
  // fails both tests and leaves the flag set.
  if (ldf32(self + CharacterCFrame::kBonusTimeLeft) > k0) {
    stf32(self + CharacterCFrame::kBonusTimeLeft,
          static_cast<float>(c.fprec(ldf32(self + CharacterCFrame::kBonusTimeLeft) - dt)));
  }
  if (ldf32(self + CharacterCFrame::kBonusTimeLeft) <= k0) {
    st32(self + CharacterCFrame::kBonusFlags, ld32(self + CharacterCFrame::kBonusFlags) & ~1u);
  }
  owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (cam != 0) {
    // These four neighbouring words are rewritten on each full frame, so values other code puts
    // there last until this point at most.
    st32(cam + CharacterCFrame::kCamera764, 0);
    st32(cam + CharacterCFrame::kCamera768, 0);
    stf32(cam + CharacterCFrame::kCamera756, 8.0f);
    stf32(cam + CharacterCFrame::kCamera760, 8.0f);
  }
  c.g_eax = 2;
  c.ret(0);
}
