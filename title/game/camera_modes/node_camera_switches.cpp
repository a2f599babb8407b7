// Two volume-node methods that switch the camera: a path camera of type 7 on the node's point
// list, or back to the character camera chosen by the active character's kind.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// The type handed to the camera factory for the path camera.
constexpr uint32_t kSwitchPathCameraType = 7;
// An active character in this state keeps the path camera from starting; the node is still marked.
constexpr uint32_t kSwitchBlockedState = 15;
// Replaces a node range below the guest's FloatHundredth constant, so zero and negative ranges end
// up as 7 too.
constexpr float kSwitchDefaultRange = 7.0f;
constexpr float kSwitchPathSpare = 1.0f;
constexpr uint32_t kSwitchWideKind = 6;
constexpr uint32_t kSwitchWideCameraType = 11;
constexpr uint32_t kSwitchCharacterCameraType = 1;
constexpr uint32_t kSwitchNotifyDone = 4;

// Clears the given pending bit and sets kActivated in one store, leaving the other bits alone.
// With 0x08 pending and 0x80 for activated, 0x0F becomes 0x87.
void switch_mark_node(uint32_t node, uint32_t pending) {
  uint32_t f = ld32(node + CameraSwitchNode::kNodeFlags);
  st32(node + CameraSwitchNode::kNodeFlags, (f & ~pending) | CameraSwitchNode::kActivated);
}

}  // namespace

// Builds the camera, points it at the node, lets it take over from the current one, pushes it on
// the owner and then sets the path. Whichever step is skipped, the node is marked and eax answers
// 4.
GUEST_FUNCTION(0x14D150, VolumeNode_StartPathCamera) {
  uint32_t node = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // Without an active character nothing blocks the start, and the null test keeps the state from
  // being read through address 0.
  bool blocked = ch != 0 && ld32(ch + CharacterObject::kState) == kSwitchBlockedState;
  float range = ldf32(node + CameraSwitchNode::kRange);
  if (range < ldf32(guest_data::FloatHundredth)) range = kSwitchDefaultRange;
  uint32_t flags = ld32(node + CameraSwitchNode::kFlags);
  if (!blocked && (flags & CameraSwitchNode::kStartsPath) != 0 &&
      ld32(node + CameraSwitchNode::kEvent) == CameraSwitchNode::kPathEvent) {
    // The current camera is fetched before the push, because the previous type and the take-over
    // call need the camera being replaced.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    c.icall_cdecl(site(1), guest_addr::CameraFactory, kSwitchPathCameraType);
    uint32_t camera = c.g_eax;
    if (camera != 0) {
      c.vcall(site(2), camera, Camera::kSlotSetTarget, node, 0u);
      // Written before the take-over call; with no current camera kTypeNone is stored and that
      // call is left out.
      st32(camera + Camera::kPreviousType, current != 0 ? ld32(current + Camera::kType) : Camera::kTypeNone);
      if (current != 0) c.vcall(site(3), camera, Camera::kSlotTakeOver, current);
      // Without an owner the title would push on a null owner; the camera is not pushed then.
      uint32_t cur = 0;
      if (owner != 0) {
        c.icall_this(site(4), guest_addr::CameraOwner_PushCamera, owner, camera, 0u);
        // Read again after the push: the path goes to whatever camera the owner now holds, and if
        // it holds none no path is set.
        cur = ld32(owner + CameraOwner::kCurrent);
      }
      if (cur != 0) {
        // The side answer changes a local copy, so the node's own flags stay as they were for the
        // next start.
        uint32_t f = flags;
        if ((f & CameraSwitchNode::kNoSideTest) == 0) {
          camera_vec::Vec eye;
          {
            // The vector is fetched into guest stack space, since the called routine writes
            // through a guest address, and is copied out before the block ends.
            GuestLocal v(c, 16, 4);
            c.icall_this(site(5), guest_addr::Camera_GetVector644, cur, v.addr());
            eye = camera_vec::load(v.addr());
          }
          c.vcall(site(6), node, CameraSwitchNode::kSlotSideOf, camera_vec::word(eye, 0), camera_vec::word(eye, 1),
                  camera_vec::word(eye, 2), camera_vec::word(eye, 3));
          // The bit is toggled, not set: a nonzero answer turns 0x1000 into 0x9000, but a node
          // already reversed at 0x9000 goes back to 0x1000.
          if (c.g_eax != 0) f ^= CameraSwitchNode::kReversed;
        }
        c.icall_this(site(7), guest_addr::CameraType7_SetPath, cur, ld32(node + CameraSwitchNode::kPath),
                     kSwitchPathSpare, range, f);
      }
    }
  }
  // Sits outside the conditions so that a blocked or failed start also clears the pending bit.
  switch_mark_node(node, CameraSwitchNode::kPendingSide1);
  c.g_eax = kSwitchNotifyDone;
  c.ret(0);
}

// The title reads the active character's kind and the current camera's type unchecked: without
// an active character nothing is created, and without a current camera the chosen one is.
GUEST_FUNCTION(0x14D2B0, VolumeNode_SelectCharacterCamera) {
  uint32_t node = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // A null character skips the whole choice, because its kind is needed to pick the camera type.
  if ((ld32(node + CameraSwitchNode::kFlags) & CameraSwitchNode::kSelectsCharacter) != 0 && ch != 0) {
    uint32_t kind = ld32(ch + CharacterObject::kKind);
    uint32_t type = kind == kSwitchWideKind ? kSwitchWideCameraType : kSwitchCharacterCameraType;
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    // A current camera that already has the wanted type is kept; for example kind 6 with a type 11
    // camera creates nothing.
    if (current == 0 || ld32(current + Camera::kType) != type) {
      c.icall_cdecl(site(1), guest_addr::CameraCreateByType, type, 2u, ld32(guest_data::ActiveCharacterSceneObject),
                    kind, 0u);
    }
  }
  // Clears the other side's pending bit than the path start does, so each method leaves the
  // other's request in place.
  switch_mark_node(node, CameraSwitchNode::kPendingSide0);
  c.g_eax = kSwitchNotifyDone;
  c.ret(0);
}
