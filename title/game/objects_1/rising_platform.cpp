// The rising platform (rises in stages, with rumble and a shared camera shake, carrying its
// resource children) and the switch of resource children by their height.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Widening to double is exact, so rounding is left to c.fprec and to the cast to float at the
// store.
double rising_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

// A child object at or below this object's height is switched off; one above it is switched
// back on when it was off.
GUEST_FUNCTION(0x3AA10, Object_UpdateChildrenByHeight) {
  uint32_t self = c.g_ecx;
  for (uint32_t slot = 0; slot < HeightChild::kResourceSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
    uint32_t obj = c.g_eax;
    if (obj == 0) continue;
    uint32_t record = ld32(obj + HeightChild::kRecord);
    // The kind is read only once the record is known to exist. Children of another kind keep their
    // state at any height.
    if (record == 0 || ld32(record) != HeightChild::kKind) continue;
    double child_y = rising_f(ld32(obj + RegisteredObject::kSceneObject) + SceneNode::kPosition + Vec4::kY);
    double own_y = rising_f(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition + Vec4::kY);
    // Equal heights count as below. With this object at 5, children at 5 and 4 are deactivated,
    // and one at 6 is reactivated only if its deactivated bit is set.
    if (child_y <= own_y) {
      c.icall_this(site(2), guest_addr::RegisteredObject_Deactivate, obj);
    } else if ((ld8(obj + RegisteredObject::kActivity) & RegisteredObject::kDeactivated) != 0) {
      c.icall_this(site(3), guest_addr::RegisteredObject_Reactivate, obj);
    }
  }
  c.ret(0);
}

// Fills the platform from its placement node and then lets saved progress override that, so the
// order of the blocks matters. Without a scene only the step and flag defaults are written; state,
// height and target stay as they were.
GUEST_FUNCTION(0x3AA70, RisingPlatform_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + RisingPlatform::kStep, 0);
  st32(self + RisingPlatform::kProgressFlag, RotatorBaseFields::kNoFlag);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
  st32(self + RisingPlatform::kState, RisingPlatform::kIdle);
  if (node != 0) {
    st32(self + RisingPlatform::kHeight, ld32(node + LevelPlacement::kParam52));
    st32(self + RisingPlatform::kSpeed, ld32(node + LevelPlacement::kParam56));
    // The delay becomes a count of updates: 0.5 at a frame rate of 60 gives 30, and Update takes
    // off 1 at a time.
    stf32(self + RisingPlatform::kDelay,
          static_cast<float>(c.fprec(rising_f(node + LevelPlacement::kParam60) *
                                     rising_f(guest_data::FrameRateF))));
    st32(self + RisingPlatform::kStep, ld32(node + LevelPlacement::kParam64));
    st32(self + RisingPlatform::kProgressFlag, ld32(node + RotatorPlacement::kParam84));
  }
  // Bit 0 is set by Trigger and kept by SerializeState. The height then jumps to the saved target,
  // so a platform saved in mid-rise comes back at the end of that stage. This has to follow the
  // node block, which supplies the flag and would otherwise overwrite the height.
  if ((ld32(self + RisingPlatform::kSavedBits) & 1) != 0) {
    c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags,
                 ld32(self + RisingPlatform::kProgressFlag));
    st32(self + RisingPlatform::kHeight, ld32(self + RisingPlatform::kTarget));
  } else {
    // Target and height start out equal, so the first step counts from the placed height: -100
    // with a step of 50 aims at -50.
    st32(self + RisingPlatform::kTarget, ld32(self + RisingPlatform::kHeight));
  }
  uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
  // The height is added to the y already there, so 10 and -100 give -90; a second run on the same
  // scene would shift it again.
  stf32(y_at, static_cast<float>(c.fprec(rising_f(self + RisingPlatform::kHeight) + rising_f(y_at))));
  st8(scene + SceneNode::kWorldValid, 0);
  c.vcall(site(3), self, LevelObjectSlots::kSlot37, 1u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Runs one frame of the state machine: waiting counts the delay down, rising moves the height to
// the target, and passing the target leads to idle or finished. The calls before and after this
// work are made in every state.
GUEST_FUNCTION(0x3AB60, RisingPlatform_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
  uint32_t s0 = ld32(self + RisingPlatform::kState);
  bool rise = s0 == RisingPlatform::kRising;
  if (s0 == RisingPlatform::kWaiting) {
    if (rising_f(self + RisingPlatform::kDelay) > rising_f(guest_data::FloatZero)) {
      stf32(self + RisingPlatform::kDelay,
            static_cast<float>(c.fprec(rising_f(self + RisingPlatform::kDelay) -
                                       rising_f(guest_data::FloatOne))));
    } else {
      // A spent delay starts the rise within this same update, so a delay of 30 holds the platform
      // for 30 updates and the 31st moves it.
      st32(self + RisingPlatform::kState, RisingPlatform::kRising);
      rise = true;
    }
  }
  if (rise) {
    double step = c.fprec(rising_f(self + RisingPlatform::kSpeed) * rising_f(guest_data::BaseOverFrameRate));
    stf32(self + RisingPlatform::kHeight,
          static_cast<float>(c.fprec(rising_f(self + RisingPlatform::kHeight) + step)));
    c.icall_this(site(4), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), RisingPlatform::kRumbleStrength,
                 RisingPlatform::kRumbleDuration);
    // One global cooldown serves all rising platforms, so two rising together run it down twice as
    // fast. It restarts below even when no camera owner was there to shake.
    uint32_t cooldown = ld32(guest_data::RisingPlatformShakeCooldown);
    if (cooldown != 0) {
      st32(guest_data::RisingPlatformShakeCooldown, cooldown - 1);
    } else {
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      if (owner != 0) {
        c.icall_this(site(5), guest_addr::Camera_StartTimedEffect, ld32(owner + CameraOwner::kCurrent),
                     RisingPlatform::kShakeA, RisingPlatform::kShakeB, RisingPlatform::kShakeC,
                     RisingPlatform::kShakeD);
      }
      st32(guest_data::RisingPlatformShakeCooldown, RisingPlatform::kShakeCooldown);
    }
    double target = rising_f(self + RisingPlatform::kTarget);
    // The comparison is strict: a height exactly on the target keeps rising for one more update,
    // and the overshoot is then clamped.
    if (rising_f(self + RisingPlatform::kHeight) > target) {
      st32(self + RisingPlatform::kHeight, ld32(self + RisingPlatform::kTarget));
      // Only a target of exactly 0 finishes the platform; after any other it idles until the next
      // trigger.
      if (target == rising_f(guest_data::FloatZero)) {
        st32(self + RisingPlatform::kState, RisingPlatform::kFinished);
        c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags,
                     ld32(self + RisingPlatform::kProgressFlag));
      } else {
        st32(self + RisingPlatform::kState, RisingPlatform::kIdle);
      }
    }
  }
  // Tests the state at entry, so the update that finishes still puts the children at the final
  // height, while updates that begin finished skip them.
  if (s0 != RisingPlatform::kFinished) {
    for (uint32_t slot = 0; slot < RisingPlatform::kResourceSlots; ++slot) {
      c.icall_this(site(7), guest_addr::RegisteredObject_GetResourceChild, self, slot);
      uint32_t child = c.g_eax;
      if (child == 0) continue;
      float p[4];
      for (uint32_t i = 0; i < 3; ++i) {
        // kHeight is the y part of kOffset, which is how the rise reaches the children. Each
        // position is rebuilt from the resource node's own, so the offset does not pile up from
        // frame to frame.
        p[i] = static_cast<float>(c.fprec(rising_f(child + ResourceNode::kPosition + 4 * i) +
                                          rising_f(self + RisingPlatform::kOffset + 4 * i)));
      }
      p[3] = ldf32(self + RisingPlatform::kOffset + Vec4::kW);
      uint32_t obj = ld32(child + ResourceNode::kObject);
      if (obj != 0) {
        uint32_t scene = ld32(obj + RegisteredObject::kSceneObject);
        for (uint32_t i = 0; i < 4; ++i) stf32(scene + SceneNode::kPosition + 4 * i, p[i]);
        st8(scene + SceneNode::kWorldValid, 0);
      }
    }
  }
  c.icall_this(site(8), guest_addr::Object_UpdateMotionRecordLoad, self);
  c.icall_this(site(9), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

// A step of zero sends the platform to height 0; a trigger always restarts the waiting state.
GUEST_FUNCTION(0x3AD40, RisingPlatform_Trigger) {
  uint32_t self = c.g_ecx;
  double step = rising_f(self + RisingPlatform::kStep);
  if (step == rising_f(guest_data::FloatZero)) {
    st32(self + RisingPlatform::kTarget, 0);
  } else {
    // The step is added to the target and not to the current height, so triggers during a rise add
    // up. The delay is not refilled, so once spent it does not hold back later stages.
    stf32(self + RisingPlatform::kTarget,
          static_cast<float>(c.fprec(rising_f(self + RisingPlatform::kTarget) + step)));
  }
  st32(self + RisingPlatform::kSavedBits, ld32(self + RisingPlatform::kSavedBits) | 1);
  st32(self + RisingPlatform::kState, RisingPlatform::kWaiting);
  c.g_eax = 1;
  // Drops the two 4-byte stack arguments, which are not read.
  c.ret(8);
}

// Hands the stream one saved bit and then the target, by address; the order is part of the
// stream's layout. Height and state are left out, as Setup takes the height from the target and
// starts idle.
GUEST_FUNCTION(0x3AD90, RisingPlatform_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 1u, self + RisingPlatform::kSavedBits);
  c.icall_cdecl(site(3), guest_addr::GetBitStream);
  c.icall_this(site(4), guest_addr::BitStream_Serialize32, c.g_eax, self + RisingPlatform::kTarget);
  c.ret(0);
}
