// The reset and the per-call step the placed entities share: the fall to the rest height, the
// small state machine (wait, complete, after-completion hook), the distance fade and the camera
// axes.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

constexpr uint32_t kFallMode = 16;
// Rest height and fall speed are kept in the y and w of the object's target point, so any other
// write to that vector also changes the fall.
constexpr uint32_t kRestHeight = GameObject::kTargetPoint + Vec4::kY;
constexpr uint32_t kFallSpeed = GameObject::kTargetPoint + Vec4::kW;
constexpr uint32_t kFlagNoCameraAxes = 1u << 18;
constexpr uint32_t kSlotWaiting = 123;
constexpr uint32_t kSlotCompleted = 125;

}  // namespace

// Without the keep flag only the state goes back to 0. With it the current height becomes the rest
// height and the speed 0, so no fall starts until something sets a speed.
GUEST_FUNCTION(0x166980, PlacedEntity_Reset) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagKeepAfterDone) == 0) {
    st32(self + PlacedObject2::kState, 0);
    c.ret(0);
    return;
  }
  st32(self + kRestHeight, ld32(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition + Vec4::kY));
  st32(self + kFallSpeed, 0);
  c.icall_this(site(1), guest_addr::GameObject_SetModeAndStep, self, kFallMode);
  if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagComplete) != 0) {
    // A completed entity is dismissed in full, and its state is left to Dismiss instead of being
    // cleared here.
    c.icall_this(site(2), guest_addr::PlacedEntity_Dismiss, self, 1u);
  } else {
    st32(self + PlacedObject2::kState, 0);
  }
  c.ret(0);
}

// Answers 2 in eax, except in state 2, where the hook's own answer is passed on.
GUEST_FUNCTION(0x1669D0, PlacedEntity_Update) {
  uint32_t self = c.g_ecx;
  // A dismissed entity neither falls nor runs hooks; it only fades, and only with the variant flag
  // set.
  if (ld32(self + PlacedObject2::kState) == 3) {
    if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagVariantDone) != 0)
      c.icall_this(site(1), guest_addr::PlacedEntity_UpdateDistanceFade, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagKeepAfterDone) != 0 &&
      ldf32(self + kFallSpeed) != ldf32(guest_data::FloatZero)) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double y = ldf32(scene + SceneNode::kPosition + Vec4::kY);
    double rest = ldf32(self + kRestHeight);
    if (y > rest) {
      // The speed grows before the move: 0.5 becomes 0.51, and a height of 5 drops to 4.49.
      float speed = static_cast<float>(
          c.fprec(static_cast<double>(ldf32(self + kFallSpeed)) + ldf32(guest_data::FloatHundredth)));
      stf32(self + kFallSpeed, speed);
      double y2 = c.fprec(y - static_cast<double>(speed));
      // Landing: from 1.2 the step would reach 0.69, below a rest height of 1, so the height is
      // set to 1 and the speed to 0.
      if (y2 < static_cast<double>(ldf32(self + kRestHeight))) {
        y2 = ldf32(self + kRestHeight);
        stf32(self + kFallSpeed, 0.0f);
      }
      stf32(scene + SceneNode::kPosition + Vec4::kY, static_cast<float>(y2));
      // The position has changed, so world data derived from it no longer counts as valid.
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  switch (ld32(self + PlacedObject2::kState)) {
    case 0:
      c.vcall(site(2), self, kSlotWaiting);
      break;
    case 1: {
      // Set before the hook runs, so that the hook already sees the entity as completed.
      st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagComplete);
      c.vcall(site(3), self, PlacedObject2::kSlotEventTaken);
      // The flags are read again because the hook may have changed them.
      if ((ld32(self + PlacedObject2::kFlags) & PlacedObject2::kFlagKeepAfterDone) != 0) {
        c.icall_this(site(4), guest_addr::PlacedEntity_Dismiss, self, 0u);
      } else {
        st32(self + PlacedObject2::kState, 2);
      }
      uint32_t flag = ld32(self + PlacedEntityFields::kProgressFlag);
      if (flag != PlacedEntityFields::kNoProgressFlag)
        c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
      break;
    }
    case 2:
      // The hook's eax must survive, so this case returns at once, without fade or camera axes.
      c.vcall(site(6), self, kSlotCompleted);
      c.ret(0);
      return;
    default:
      break;
  }
  c.icall_this(site(7), guest_addr::PlacedEntity_UpdateDistanceFade, self);
  if ((ld32(self + PlacedObject2::kFlags) & kFlagNoCameraAxes) == 0)
    c.icall_this(site(8), guest_addr::GameObject_ApplyCameraAxes, self, self + PlacedObject2::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}
