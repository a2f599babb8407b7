// The ride of the ride platform: the marker over a boarded platform, the start on a button press
// and the docking at a path end, with the carry step that moves the character along.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/game_state/small_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// Component offsets in the order of RideVec's words, so index i means the same component in each
// copy loop.
const uint32_t kRideParts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// Holds a vector as raw guest words, so values that are merely copied or passed on keep their
// exact bits. Only the arithmetic goes through the float conversions below.
struct RideVec {
  uint32_t w[4];
};

// Copies the four words out, so the result stays as it was when guest memory is overwritten
// afterwards. The callers rely on this to keep the platform's old position.
RideVec ride_load(uint32_t at) {
  RideVec v;
  for (int i = 0; i < 4; ++i) v.w[i] = ld32(at + kRideParts[i]);
  return v;
}

float ride_word_f(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

uint32_t ride_f_word(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// P = character position + (N - O); the rotation R as it is. Also stores N as the snapshot.
void ride_carry_values(GuestContext& c, uint32_t self, const RideVec& o, RideVec& p, RideVec& r) {
  // O must be loaded before the platform moves, and N is read here after the move. From (10, 1,
  // 20) to (12, 1.5, 20) the difference is (2, 0.5, 0), which takes a character at (11, 2, 21) to
  // (13, 2.5, 21).
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t cs = ld32(character + RegisteredObject::kSceneObject);
  RideVec n = ride_load(self + RidePlatform::kCarryPosition);
  for (int i = 0; i < 4; ++i) {
    double d = c.fprec(static_cast<double>(ride_word_f(n.w[i])) - ride_word_f(o.w[i]));
    // The difference is narrowed to float before it is added, so each component is rounded twice;
    // merging the two steps could change the last bit.
    float dv = static_cast<float>(d);
    p.w[i] = ride_f_word(static_cast<float>(
        c.fprec(static_cast<double>(ldf32(cs + SceneNode::kPosition + kRideParts[i])) + dv)));
  }
  r = ride_load(cs + SceneNode::kRotation);
  for (int i = 0; i < 4; ++i) st32(self + RideFlow::kSnapshotPosition + kRideParts[i], n.w[i]);
}

// Hands position and rotation to the active character as eight words by value. The values were
// worked out earlier, so calls made in between do not alter what is passed.
void ride_move_character(GuestContext& c, uint32_t ret, const RideVec& p, const RideVec& r) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.vcall(ret, character, RideFlow::kSlotCarry, p.w[0], p.w[1], p.w[2], p.w[3], r.w[0], r.w[1], r.w[2],
          r.w[3]);
}

// The follower of the platform starts at `index` in the direction `limit` picks, steps once,
// and the platform stands on its point.
void ride_start_on_path(GuestContext& c, GuestSite site, uint32_t self, uint32_t follower,
                        uint32_t index, uint32_t limit) {
  // These calls use sites 11 to 14 of the caller, which is why UpdateBoarding's own numbers jump
  // from 10 to 15.
  c.icall_this(site(11), guest_addr::PathFollower_SetPoint, follower, index);
  c.icall_this(site(12), guest_addr::PathFollower_SetDirectionByLimit, follower, limit);
  c.icall_this(site(13), guest_addr::PathFollower_Advance, follower, RideFlow::kStartStep, 0u);
  // The point is read after Advance, so it includes the first step. The carry position has to be
  // filled before the next call, which receives its address.
  for (uint32_t part : kRideParts) {
    st32(self + RidePlatform::kCarryPosition + part, ld32(follower + PathFollower::kPoint + part));
  }
  c.icall_this(site(14), guest_addr::SceneObject_SetPosition, ld32(self + RegisteredObject::kSceneObject),
               self + RidePlatform::kCarryPosition);
}

// Points count from 0, so an asset with 5 points gives 4.
uint32_t ride_last_index(uint32_t follower) {
  uint32_t asset = ld32(ld32(follower + PathFollower::kItem) + PathIds::kItemAsset);
  return ld32(asset + PathIds::kAssetCount) - 1;
}

}  // namespace

// Handles the marker first and then the start press, each behind its own link list check. A taken
// press locks the character to the platform, places the follower at one path end, carries the
// character along and lets the child objects react.
GUEST_FUNCTION(0x3D3D0, RidePlatform_UpdateBoarding) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  bool show = false;
  // The link list is asked here only for a ready platform, so the result cannot serve the press
  // check further down, which asks again.
  if (ld32(self + RidePlatform::kReady) == 1) {
    c.icall_this(site(1), guest_addr::Object_IsInLinkList, self, character);
    show = c.al() != 0 && (placement & RidePlatformBits::kButtonStart) != 0;
  }
  if (show) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    RideVec m = ride_load(scene + SceneNode::kPosition);
    m.w[1] = ride_f_word(static_cast<float>(c.fprec(static_cast<double>(ride_word_f(m.w[1])) +
                                                    ldf32(guest_data::RaisedPointHeight))));
    // The id is kept after creation, so later updates reuse the same marker and merely show and
    // move it.
    if (ld32(self + RidePlatform::kMarkerId) == RideFlow::kNoMarker) {
      c.icall_cdecl(site(2), guest_addr::CreateLinkedObject41000176, ld32(self + RegisteredObject::kSerialId),
                    m.w[0], m.w[1], m.w[2], m.w[3]);
      st32(self + RidePlatform::kMarkerId, c.g_eax);
    }
    c.icall_cdecl(site(3), guest_addr::CallObjectSlot480ById, ld32(self + RidePlatform::kMarkerId), 1u);
    c.icall_cdecl(site(4), guest_addr::SetObjectPositionById, ld32(self + RidePlatform::kMarkerId), m.w[0],
                  m.w[1], m.w[2], m.w[3]);
  } else {
    c.icall_cdecl(site(5), guest_addr::CallObjectSlot480ById, ld32(self + RidePlatform::kMarkerId), 0u);
  }
  // The press is only taken when the rider is on board of a ready button-start platform.
  c.icall_this(site(6), guest_addr::Object_IsInLinkList, self, character);
  if (c.al() == 0 || (placement & RidePlatformBits::kButtonStart) == 0 ||
      ld32(self + RidePlatform::kReady) != 1) {
    c.ret(0);
    return;
  }
  // Reached only after the checks above, so a press made elsewhere stays available to other code.
  c.icall_cdecl(site(7), guest_addr::Input_TakeNewlyPressed, RideFlow::kStartButton, 1u);
  if (c.g_eax == 0) {
    c.ret(0);
    return;
  }
  // Cleared before the messages go out. While it is 0, neither the marker nor another press is
  // accepted; Dock sets it back to 1.
  st32(self + RidePlatform::kReady, 0);
  c.icall_this(site(8), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
               RideFlow::kStartMessage, 0u);
  c.icall_this(site(9), guest_addr::Character_SetModelLockAndNotify, character, self);
  c.vcall(site(10), self, RideFlow::kSlotRequest, RideFlow::kStartRequest);
  c.icall_cdecl(site(15), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t area = c.g_eax;
  // Loaded before the follower is placed, because ride_start_on_path overwrites the carry
  // position.
  RideVec o = ride_load(self + RidePlatform::kCarryPosition);
  if (area != 0) {
    uint32_t key = ld32(area + SmallObject::kPackageKey);
    uint32_t follower = ld32(self + RidePlatform::kFollower);
    // The area under the character picks the end: the backward key starts at the last point with
    // limit 0, the forward key at point 0 with limit 1. Another key leaves the platform in place,
    // and the carry then has a displacement of zero.
    if (key == RideFlow::kAreaBackward && follower != 0) {
      ride_start_on_path(c, site, self, follower, ride_last_index(follower), 0u);
    } else if (key == RideFlow::kAreaForward && follower != 0) {
      ride_start_on_path(c, site, self, follower, 0u, 1u);
    }
    RideVec p, r;
    ride_carry_values(c, self, o, p, r);
    ride_move_character(c, site(16), p, r);
  }
  for (uint32_t slot = 0; slot < RisingPlatform::kResourceSlots; ++slot) {
    c.icall_this(site(17), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    if (child == 0) continue;
    // The two tests read different kind fields and are independent, so they are not an else chain.
    if ((placement & RideFlow::kUpdateChildren) != 0 && ld32(child + RideFlow::kChildKind42) == RideFlow::kDockChild) {
      c.icall_this(site(18), guest_addr::SmallClass_Update135BC0, child);
    }
    if ((placement & RideFlow::kCameraChildren) != 0 && ld32(child + RideFlow::kChildKind41) == RideFlow::kCameraChild &&
        (ld32(child + RideFlow::kChildFlags) & RideFlow::kCameraAtStart) != 0) {
      c.vcall(site(19), child, RideFlow::kSlotChildStart);
      // The camera is fetched after the child's start call, so a camera change made by that call
      // is seen here. Only a camera of the ride type is aimed at the platform.
      c.icall_cdecl(site(20), guest_addr::CameraOwner_GetCurrentCamera);
      uint32_t camera = c.g_eax;
      if (ld32(camera + RideFlow::kCameraType) == RideFlow::kRideCameraType) {
        c.vcall(site(21), camera, RideFlow::kSlotRetarget, ld32(self + RegisteredObject::kSceneObject), 0u);
        // The bit is added with OR, so the camera's other flags survive: 1 becomes 5.
        st32(camera + RideFlow::kCameraFlags, ld32(camera + RideFlow::kCameraFlags) | RideFlow::kCameraTaken);
        c.vcall(site(22), camera, RideFlow::kSlotTakeCamera);
      }
    }
  }
  c.ret(0);
}

// Ends a ride: gives the camera back, snaps platform and character to the dock child if the
// follower is at a path end, then releases the character. Without the button or auto dock flag it
// does nothing.
GUEST_FUNCTION(0x3C680, RidePlatform_Dock) {
  uint32_t self = c.g_ecx;
  uint32_t placement = ld32(self + RidePlatform::kPlacementFlags);
  if ((placement & (RidePlatformBits::kButtonStart | RidePlatformBits::kAutoDock)) == 0) {
    c.ret(0);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  for (uint32_t slot = 0; slot < RisingPlatform::kResourceSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    if (child == 0) continue;
    if ((placement & RideFlow::kCameraChildren) != 0 && ld32(child + RideFlow::kChildKind41) == RideFlow::kCameraChild &&
        (ld32(child + RideFlow::kChildFlags) & RideFlow::kCameraAtEnd) != 0) {
      c.icall_cdecl(site(2), guest_addr::CameraOwner_GetCurrentCamera);
      // The camera is aimed at the character before the child's end call, the reverse of the order
      // used at the start.
      c.vcall(site(3), c.g_eax, RideFlow::kSlotRetarget, ld32(character + RegisteredObject::kSceneObject), 0u);
      c.vcall(site(4), child, RideFlow::kSlotChildEnd);
    }
  }
  uint32_t follower = ld32(self + RidePlatform::kFollower);
  uint32_t index = ld32(follower + PathFollower::kIndex);
  uint32_t dock = 0;
  // Only the two path ends have a dock slot. At a middle point, or with a child of another kind,
  // dock stays 0 and the snap is skipped.
  if (index == 0 || index == ride_last_index(follower)) {
    c.icall_this(site(5), guest_addr::RegisteredObject_GetResourceChild, self,
                 index == 0 ? RideFlow::kDockSlotStart : RideFlow::kDockSlotEnd);
    dock = c.g_eax;
    if (dock != 0 && ld32(dock + RideFlow::kChildKind42) != RideFlow::kDockChild) dock = 0;
  }
  if (dock != 0) {
    // Must come before the stores below, or the displacement would come out as zero.
    RideVec o = ride_load(self + RidePlatform::kCarryPosition);
    st32(self + RidePlatform::kCarryPosition + Vec4::kX, ld32(dock + ResourceNode::kPosition + Vec4::kX));
    st32(self + RidePlatform::kCarryPosition + Vec4::kY, ld32(dock + ResourceNode::kPosition + Vec4::kY));
    st32(self + RidePlatform::kCarryPosition + Vec4::kZ, ld32(dock + ResourceNode::kPosition + Vec4::kZ));
    // Three components come from the child; the fourth is set to 0 instead of being read from it.
    st32(self + RidePlatform::kCarryPosition + Vec4::kW, 0);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    for (uint32_t part : kRideParts) {
      st32(scene + SceneNode::kPosition + part, ld32(self + RidePlatform::kCarryPosition + part));
    }
    st8(scene + SceneNode::kWorldValid, 0);
    RideVec p, r;
    // The target is computed before the rider is removed, but the character is moved after it.
    ride_carry_values(c, self, o, p, r);
    c.icall_this(site(6), guest_addr::SmallClass_Update135BC0, dock);
    c.icall_std(site(7), guest_addr::Object_RemoveRider, character);
    ride_move_character(c, site(8), p, r);
    stf32(self + RidePlatform::kTimer1224 + CountdownTimer::kRemaining, RideFlow::kDockCountdown);
    st32(self + RidePlatform::kTimer1224 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  // From here on both cases meet: docked or not, the platform becomes ready and the character is
  // unlocked.
  c.icall_this(site(9), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
               RideFlow::kDockMessage, 0u);
  st32(self + RidePlatform::kReady, 1);
  c.vcall(site(10), self, RideFlow::kSlotRequest, RideFlow::kDockRequest);
  // Kept as the last call, since its result is still in al when the function returns.
  c.icall_this(site(11), guest_addr::Character_ClearModelLock, character);
  c.ret(0);
}
// Makes the same body reachable at a second guest address.
GUEST_ENTRY(0x3D840, RidePlatform_Dock_Entry3D840, RidePlatform_Dock);
