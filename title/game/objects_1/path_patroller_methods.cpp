// The path patroller's follower creation, path step with turning back or restarting at the ends,
// reversal and saved direction.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Negates the direction byte (1 becomes 255 and 255 becomes 1) and flips the backwards bit of the
// mode. The two describe the same thing and have to change together. Calling it twice restores
// both.
void patroller_reverse(uint32_t follower) {
  st8(follower + PathFollower::kDirection, static_cast<uint8_t>(0u - ld8(follower + PathFollower::kDirection)));
  st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ PathIds::kBackwards);
}

// Goes from the follower to its item and on to the asset without null tests, so the follower must
// have been initialised successfully.
uint32_t patroller_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
}

}  // namespace

// Returns the follower in EAX, creating it on first use. The two empty ids give 0 even when a
// follower exists; a missing scene object just skips the creation.
GUEST_FUNCTION(0x3DAE0, PathPatroller_EnsurePathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0), flags = c.arg(1);
  if (path == PathIds::kNone || path == PathIds::kEmpty) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0 && ld32(self + PathPatroller::kFollower) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, PathFollowerTimed::kSize, 0u);
    uint32_t follower = c.g_eax;
    if (follower != 0) c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, follower);
    // Stored before Init runs, so the failure branch below has to clear the field again. A failed
    // allocation stores 0 and skips the rest.
    st32(self + PathPatroller::kFollower, follower);
    if (follower != 0) {
      c.icall_this(site(3), guest_addr::PathFollower_Init, follower, path, flags, 1u);
      if (c.al() == 0) {
        c.vcall(site(4), follower, GameObjectSlots::kDeleteSelf, 1u);
        // Without this the field would point at a deleted follower; with it a later call can try
        // again.
        st32(self + PathPatroller::kFollower, 0);
      } else {
        // A saved reverse direction starts at the last point: with 5 points that is index 4. The
        // follower is then flipped, which relies on a new one running forwards.
        if (ld8(self + PathPatroller::kDirection) == PathFollower::kReverse) {
          c.icall_this(site(5), guest_addr::PathFollower_SetPoint, follower,
                       ld32(patroller_asset(follower) + PathIds::kAssetCount) - 1);
          patroller_reverse(follower);
        } else {
          c.icall_this(site(6), guest_addr::PathFollower_SetPoint, follower, 0u);
        }
        c.icall_this(site(7), guest_addr::SceneObject_SetPosition, scene, follower + PathFollower::kPoint);
      }
    }
  }
  c.g_eax = ld32(self + PathPatroller::kFollower);
  c.ret(8);
}

GUEST_FUNCTION(0x3DC30, PathPatroller_StepPath) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + PathPatroller::kFollower);
  if (follower == 0) {
    c.ret(0);
    return;
  }
  // Saved before the advance, so a turn made further down reaches this field only on the next
  // step.
  st8(self + PathPatroller::kDirection, ld8(follower + PathFollower::kDirection));
  bool turn_back = (ld32(ld32(self + RegisteredObject::kResourceNode) + LevelPlacement::kFlags) &
                    PathPatroller::kTurnBack) != 0;
  uint32_t step_bit =
      (ld32(patroller_asset(follower) + PathPatroller::kAssetFlags) & PathPatroller::kAssetStepBit) != 0 ? 1u : 0u;
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, ld32(self + PathPatroller::kStep), step_bit);
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() != 0) {
    if (turn_back) {
      // At an end there are two outcomes: turn back from where it is, or jump to the opposite end
      // and keep the direction. Forwards restarts at 0, backwards at count - 1.
      patroller_reverse(follower);
    } else if (ld8(follower + PathFollower::kDirection) == PathFollower::kForward) {
      c.icall_this(site(3), guest_addr::PathFollower_SetPoint, follower, 0u);
    } else {
      c.icall_this(site(4), guest_addr::PathFollower_SetPoint, follower,
                   ld32(patroller_asset(follower) + PathIds::kAssetCount) - 1);
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t part : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(scene + SceneNode::kPosition + part, ld32(follower + PathFollower::kPoint + part));
  }
  // The position was written straight into the scene node, so its world-valid mark has to be
  // cleared here.
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x3DD10, PathPatroller_Reverse) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + PathPatroller::kFollower);
  if (follower != 0) {
    patroller_reverse(follower);
    // Unlike the path step, this saves the new direction at once, so a save or a new follower sees
    // it without waiting for a step.
    st8(self + PathPatroller::kDirection, ld8(follower + PathFollower::kDirection));
  }
  c.ret(8);
}

GUEST_FUNCTION(0x3DD40, PathPatroller_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_Serialize8, c.g_eax, self + PathPatroller::kDirection);
  // A loaded 0 is neither forwards nor backwards, and negating it would leave it 0, so it becomes
  // 1, forwards.
  if (ld8(self + PathPatroller::kDirection) == 0) st8(self + PathPatroller::kDirection, 1);
  c.ret(0);
}
