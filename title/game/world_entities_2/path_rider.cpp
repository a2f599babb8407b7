// The path rider: a placed entity that, once triggered, marks its place with spawned effect
// objects, may cut the camera to itself, then rides a point-list path with a rising speed,
// vanishes at the end and asks to be removed two seconds later.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

namespace PR = PathRiderLayout;

// Passed to GameObject_AttachModelResource by Setup. The three type constants below select what
// rider_spawn creates at three moments: activation, the marker before the ride, and the end of the
// path.
constexpr uint32_t kRiderModel = 0x02000018u;
constexpr uint32_t kActivationType = 0x040001C8u;
constexpr uint32_t kMarkerType = 0x040001CAu;
constexpr uint32_t kEndType = 0x0400018Fu;
constexpr uint32_t kRiderPoint = 0x1000002Bu;
constexpr uint32_t kRiderProgressFlag = 0x44000169u;
constexpr uint32_t kRiderCategories = 0x411;
constexpr uint32_t kRiderGroups = 3;
constexpr uint32_t kQueryNoLocal = 4;
constexpr uint32_t kQueryRecordSize = 48;
// Distance argument for the two opening steps in Setup. The ride itself uses the eased speed held
// in kSpeed, which these steps leave alone.
constexpr float kSetupStep = 0.01f;
constexpr float kCruiseSpeed = 0.8f;
constexpr float kSpeedDivisor = 20.0f;
constexpr float kRemoveDelay = 2.0f;
constexpr float kShotDistance = 10.0f;

// SpawnAtPosition of a type at the rider's position, from its first attachment's model record.
void rider_spawn(GuestContext& c, uint32_t ret, uint32_t self, uint32_t item, uint32_t type, uint32_t flag) {
  // The position comes from the scene object as it stands at the call, so an end effect appears
  // where the last step left the rider. The orientation is the shared default one, not the rider's
  // rotation. The new object, or 0, is left in EAX for the caller.
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::SpawnAtPosition, ld32(item + PlacedModelItem::kModelRecord), type, ld32(p + Vec4::kX),
                ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                ld32(o + Vec4::kZ), ld32(o + Vec4::kW), flag, 1.0f);
}

// Asks for the removal of the bound marker object, when it is still there.
void rider_drop_marker(GuestContext& c, uint32_t find_site, uint32_t destroy_site, uint32_t self) {
  // The marker is held by serial id and not by pointer, so one that has already gone gives a 0
  // lookup instead of a stale address.
  c.icall_this(find_site, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + PR::kMarker), 0u);
  if (c.g_eax != 0) {
    c.icall_this(destroy_site, guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
  }
}

}  // namespace

GUEST_FUNCTION(0x165B50, PathRider323410_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathRider323410_Destruct_Unwind);
  // The class's own vtable goes back in first, so virtual calls made during the teardown resolve
  // to this class. The follower and marker are released before the base destructor runs.
  st32(self, guest_data::PathRider323410_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t follower = ld32(self + PR::kFollower);
  if (follower != 0) {
    // Slot 0 with argument 1 is the deleting destructor, which runs the follower's destructor and
    // frees its block. The field is cleared afterwards so that nothing can release it twice.
    c.vcall(site(1), follower, 0, 1u);
    st32(self + PR::kFollower, 0);
  }
  if (ld32(self + PR::kMarker) != 0) {
    rider_drop_marker(c, site(2), site(3), self);
    st32(self + PR::kMarker, 0);
  }
  // State -1 tells the unwind handler that the rider's own members are finished with before the
  // base destructor takes over.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x166210, PathRider323410_DeletingDestruct) { deleting_dtor(c, site, PathRider323410_Destruct); }

GUEST_FUNCTION(0x165BE0, PathRider323410_GetTypeDescriptor) {
  c.g_eax = guest_data::PathRider323410_TypeDescriptor;
  c.ret(0);
}

// Returns 2 on success and 0xFFFFFFFF on failure. The fail lambda unlinks the exception frame
// first, so a failing path must go through it; a bare return would leave the frame on the guest's
// chain.
GUEST_FUNCTION(0x166230, PathRider323410_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::PathRider323410_Setup_Unwind);
  auto fail = [&] {
    guest_eh_unlink(c, eh);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kRiderModel, 0u, 0u, 0u, 1u);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (c.g_eax == 0 || node == 0) return fail();
  uint32_t flags = ld32(self + PlacedObject2::kFlags) | ld32(node + PlacedNode::kFlags);
  st32(self + PlacedObject2::kFlags, flags);
  // The level node's flags are merged in before this test, so either source can mark the ride
  // finished. With 0x8000 alone the set-up is refused; with the repeatable bit also set it goes
  // on.
  if ((flags & PR::kFlagRepeatable) == 0 && (flags & PR::kFlagFinished) != 0) return fail();
  c.icall_cdecl(site(2), guest_addr::MemAlloc, PR::kFollowerSize, 0u);
  uint32_t follower = c.g_eax;
  if (follower != 0) {
    // State 0 covers just the constructor call, while the new block is not yet stored in the
    // object.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(3), guest_addr::PathFollower_Construct, follower);
    follower = c.g_eax;
  }
  guest_eh_set_state(eh, -1);
  // Stored before Init and the steps: StepAlongPath reads the follower from this field, and if
  // Init fails the destructor finds it here and releases it.
  st32(self + PR::kFollower, follower);
  if (follower == 0) return fail();
  c.icall_this(site(4), guest_addr::PathFollower_Init, follower, ld32(node + PlacedNode::kMemberKind), 0u, 1u);
  if (c.al() == 0) return fail();
  // Two small steps put the follower a little way along the path, so the rider has a position and
  // a heading before it is triggered. Their AL result is not used.
  c.call_this(site(5), PathRider323410_StepAlongPath, self, kSetupStep);
  c.call_this(site(6), PathRider323410_StepAlongPath, self, kSetupStep);
  {
    // The callee takes a guest address, so the position is copied to a guest stack slot that lives
    // for this block. The call passes the follower's position through SceneObject_SetPosition,
    // whereas the steps above write the node's fields directly.
    GuestLocal at(c, Vec4::kSize, 4);
    guest_copy(at.addr(), ld32(self + PR::kFollower) + PR::kFollowerPosition, Vec4::kSize);
    c.icall_this(site(7), guest_addr::SceneObject_SetPosition, ld32(self + RegisteredObject::kSceneObject), at.addr());
  }
  if ((ld32(self + PlacedObject2::kFlags) & PR::kFlagHook) != 0)
    c.vcall(site(8), self, PlacedObject2::kSlotHook37, 0u, 0u);
  c.icall_this(site(9), guest_addr::GameObject_SetFlags, self, 0u);
  st32(self + PlacedObject2::kCategories, kRiderCategories);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(10), guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager, kRiderGroups);
  c.vcall(site(11), self, PlacedObject2::kSlotSetUpHook);
  c.vcall(site(12), self, PlacedObject2::kSlotParamBlock, self + PlacedObject2::kParamBlock);
  // State 0 waits for activation, 1 waits for the marker, 2 rides and 3 counts down to removal.
  // Update does nothing in 0 and 1.
  st32(self + PlacedObject2::kState, 0);
  guest_eh_unlink(c, eh);
  c.g_eax = 2;
  c.ret(0);
}

// Each part is optional except the last two steps: without a model or a spawned effect, the
// progress flag is still set and the state still becomes 1.
GUEST_FUNCTION(0x164D50, PathRider323410_Activate) {
  uint32_t self = c.g_ecx;
  uint32_t item = placed_first_item(self);
  if (item != 0) {
    rider_spawn(c, site(1), self, item, kActivationType, 0);
    uint32_t spawned = c.g_eax;
    if (spawned != 0) {
      GuestLocal r(c, kQueryRecordSize, 4);
      c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, ld32(self + RegisteredObject::kSceneObject),
                   kRiderPoint, r.addr(), kQueryNoLocal, 0u);
      // If the query finds no such point, the effect stays where it was spawned, at the rider's
      // own position.
      if (c.g_eax != 0) {
        uint32_t id = ld32(self + RegisteredObject::kSerialId);
        c.icall_this(site(3), guest_addr::SpawnedObject_PlaceAtObjectById, spawned, id, ld32(r.addr() + Vec4::kX),
                     ld32(r.addr() + Vec4::kY), ld32(r.addr() + Vec4::kZ), ld32(r.addr() + Vec4::kW));
        if (c.al() != 0) {
          // A successful placement records the rider's serial id in the effect; a failed one sets
          // a flag bit in it and keeps the other bits.
          st32(spawned + PR::kSpawnedOwner, id);
        } else {
          st32(spawned + PR::kSpawnedFlags, ld32(spawned + PR::kSpawnedFlags) | PR::kPlaceFailed);
        }
      }
    }
  }
  // The byte must be exactly 1. Update makes the same comparison before it returns to the follow
  // camera, so the two tests must stay in step.
  if (ld8(self + PR::kCamera) == 1) {
    GuestLocal at(c, Vec4::kSize, 4);
    guest_copy(at.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
    uint32_t flag = (ld32(self + PlacedObject2::kFlags) & PR::kFlagCameraOption) != 0 ? 1u : 0u;
    c.icall_cdecl(site(4), guest_addr::Camera_SwitchToObjectCamera, self, at.addr(), kShotDistance, flag);
  }
  c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kRiderProgressFlag);
  st32(self + PlacedObject2::kState, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x165D70, PathRider323410_OnTrigger) {
  c.call_this(site(1), PathRider323410_Activate, c.g_ecx);
  // Two stack arguments are popped without being read.
  c.ret(8);
}

GUEST_FUNCTION(0x165D80, PathRider323410_OnInteraction) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // One shared category bit is enough. The rider has 0x411, so a record with 0x10 activates it and
  // one with 0x100 does not. EAX is 1 in both cases.
  if ((ld32(self + PlacedObject2::kCategories) & ld32(record + PlacedInteraction::kCategory)) != 0)
    c.call_this(site(1), PathRider323410_Activate, self);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x164ED0, PathRider323410_SpawnMarker) {
  uint32_t self = c.g_ecx;
  uint32_t item = placed_first_item(self);
  if (item != 0) {
    rider_spawn(c, site(1), self, item, kMarkerType, 1);
    uint32_t marker = c.g_eax;
    if (marker != 0) {
      c.icall_this(site(2), guest_addr::SpawnedObject_BindToObjectById, marker, ld32(self + RegisteredObject::kSerialId),
                   kRiderPoint, 0u, 0u);
      if (c.al() != 0) {
        // Just the id is kept; StepAlongPath and the destructor look the object up again when they
        // drop it.
        st32(self + PR::kMarker, ld32(marker + RegisteredObject::kSerialId));
      } else {
        st32(marker + PR::kSpawnedFlags, ld32(marker + PR::kSpawnedFlags) | PR::kPlaceFailed);
      }
    }
  }
  // This is what starts the ride, since Update moves the rider in state 2 alone. It happens even
  // when no marker could be spawned or bound.
  st32(self + PlacedObject2::kState, 2);
  c.g_eax = 0;
  c.ret(8);
}

// (step): AL = 1 at the end of the path (the model hidden, the end effect spawned, the marker
// dropped); otherwise the scene object follows the follower.
GUEST_FUNCTION(0x165BF0, PathRider323410_StepAlongPath) {
  uint32_t self = c.g_ecx;
  float step = c.arg_f32(0);
  uint32_t follower = ld32(self + PR::kFollower);
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, step, 1u);
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, ld32(self + PR::kFollower));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // AtEnd answers in AL, so the upper bits of EAX must not be tested.
  if (c.al() == 0) {
    follower = ld32(self + PR::kFollower);
    guest_copy(scene + SceneNode::kPosition, follower + PR::kFollowerPosition, Vec4::kSize);
    uint32_t rot = scene + SceneNode::kRotation;
    // Pitch changes sign, yaw is copied bit for bit, and roll is scaled by a data constant: with a
    // factor of 2, (0.25, 0.5, 0.75) becomes (-0.25, 0.5, 1.5).
    stf32(rot + Vec4::kX, -ldf32(follower + PR::kFollowerPitch));
    st32(rot + Vec4::kY, ld32(follower + PR::kFollowerYaw));
    stf32(rot + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(follower + PR::kFollowerRoll)) *
                                                     ldf32(guest_data::Float_2FD964))));
    st32(rot + Vec4::kW, 0);
    // Position and rotation were written straight into the node, so its world data is marked as no
    // longer valid.
    st8(scene + SceneNode::kWorldValid, 0);
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t item = game_scene_first_attachment(scene);
  if (item != 0) {
    // Clears bit 0 and keeps the rest, so 3 becomes 2.
    st8(item + PlacedModelItem::kVisible, ld8(item + PlacedModelItem::kVisible) & 0xFE);
    rider_spawn(c, site(3), self, item, kEndType, 0);
  }
  c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, ld32(self + PR::kMarker),
               0u);
  // The id is cleared only when the object was found; otherwise the destructor repeats the lookup
  // with the same id.
  if (c.g_eax != 0) {
    c.icall_this(site(5), guest_addr::RegisteredObject_RequestDestroy, c.g_eax);
    st32(self + PR::kMarker, 0);
  }
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(6), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, kRiderGroups);
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0x1663D0, PathRider323410_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + PlacedObject2::kState);
  // 2 keeps the object running; 0xFFFFFFFF asks for its removal.
  uint32_t result = 2;
  if (state == 2) {
    // The speed is eased in place first, so the step below already uses this update's value.
    c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + PR::kSpeed, kCruiseSpeed, kSpeedDivisor);
    c.call_this(site(2), PathRider323410_StepAlongPath, self, ldf32(self + PR::kSpeed));
    if (c.al() != 0) {
      c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 0u, 0u);
      // The clock is stamped along with the two seconds, so the countdown measures from this
      // moment and not from an older reading.
      stf32(self + PR::kRemoveTimer + CountdownTimer::kRemaining, kRemoveDelay);
      st32(self + PR::kRemoveTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      // Setup tests this bit and refuses a finished ride that is not repeatable.
      st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PR::kFlagFinished);
      st32(self + PlacedObject2::kState, 3);
    }
  } else if (state == 3) {
    c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + PR::kRemoveTimer);
    if (c.al() != 0) {
      if (ld8(self + PR::kCamera) == 1) c.icall_std(site(5), guest_addr::Camera_SwitchToFollowCamera);
      result = 0xFFFFFFFFu;
    }
  }
  c.g_eax = result;
  c.ret(0);
}
