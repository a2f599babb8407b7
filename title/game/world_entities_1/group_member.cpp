// The world entity as a member of an entity group: its initialisation from the group's
// configuration and its per-frame update (waiting, walking in, roaming between random target
// points, approaching the aim point once selected, and its final animation).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kMemberMarkerItem = 0x0200005Fu;
// Passed with kMemberMarkerItem to GameObject_EnsureAttachment, only when the slot test on the
// group's marker mask succeeds.
constexpr uint32_t kMemberMarkerType = 0x0100000Du;
constexpr uint32_t kMemberMarkerOptions = 4;
constexpr uint32_t kMemberRoamState = 4;
constexpr uint32_t kMemberApproachState = 6;
// The highest state with an entry in the jump table, and the one that makes
// EntityGroup_PruneMembers drop the member.
constexpr uint32_t kMemberLastState = 12;
constexpr uint32_t kMemberSteerBits = 0x41700000u;   // 15.0
constexpr uint32_t kMemberEaseBits = 0x41F00000u;    // 30.0
constexpr uint32_t kMemberSlot125 = 125;
constexpr uint32_t kMemberRemoved = 0xFFFFFFFFu;

// The handler bodies of the member update's jump table, by their offset in the routine.
constexpr uint32_t kMemberWait = 0x28;
// Also the body for states above kMemberLastState: no handler work, just the shared ending of the
// update.
constexpr uint32_t kMemberCommonEnd = 0x39;
constexpr uint32_t kMemberFace = 0x78;
constexpr uint32_t kMemberWalkIn = 0x81;
constexpr uint32_t kMemberRoam = 0xAE;
constexpr uint32_t kMemberApproach = 0x178;
constexpr uint32_t kMemberSlotHook = 0x184;
constexpr uint32_t kMemberFinal = 0x193;

}  // namespace

// Ties a new object to its group's configuration and, if it is to be active, places it and sets it
// roaming. al is 0 only when the path record cannot be made; EntityGroup_SpawnMembers then marks
// the object as gone.
GUEST_FUNCTION(0x15F020, WorldEntity_InitFromGroup) {
  uint32_t self = c.g_ecx;
  uint32_t config = c.arg(0);
  // Only the low byte decides, so 3 means active and 0x100 means inactive.
  uint8_t active = static_cast<uint8_t>(c.arg(1));
  uint32_t params = c.arg(2);
  // The address is kept, not a copy: it points at the configuration block inside the group.
  st32(self + WorldEntity::kWanderRecord, config);
  c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(config + GroupMemberConfig::kPathRecordId),
                ld32(config + GroupMemberConfig::kPathRecordWord));
  st32(self + WorldEntity::kOwned, c.g_eax);
  if (c.g_eax == 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_SetSlotFromFlag, self, ld32(config + GroupMemberConfig::kMarkerMask));
  if (c.al() != 0)
    c.icall_this(site(3), guest_addr::GameObject_EnsureAttachment, self, kMemberMarkerOptions, 0u, kMemberMarkerItem,
                 kMemberMarkerType);
  // The group has already divided this speed by the frame rate, so it is copied as it is.
  st32(self + WorldEntity::kSpeedTarget, ld32(config + GroupMemberConfig::kSpeed));
  c.icall_this(site(4), guest_addr::GameObject_CopyParamColour, self, params, self + WorldEntity::kParams, self);
  // An inactive member skips placement and animation. EntityGroup_ActivateIdleMember can wake it
  // later, while its behaviour state is 0.
  if (active != 0) {
    st8(self + WorldEntity::kSelected, 0);
    st8(self + WorldEntity::kStatus0, 1);
    c.icall_this(site(5), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    stf32(self + GameObject::kHomeRotation + Vec4::kY,
          static_cast<float>(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
    c.icall_this(site(6), guest_addr::WorldEntity_PickRandomTargetPoint, self);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // The first random point becomes the member's position and the second pick its target. With a
    // single pick it would start out standing on its own target.
    guest_copy(scene + SceneNode::kPosition, self + GameObject::kTargetPoint, 16);
    // The position was written directly into the node, so the flag is cleared to mark its world
    // data as out of date.
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(7), guest_addr::WorldEntity_PickRandomTargetPoint, self);
    c.icall_this(site(8), guest_addr::WorldEntity_StartAnim25, self, WorldEntity::kOneBits, kMemberRoamState);
    c.icall_this(site(9), guest_addr::GameObject_HighlightAttachment, self);
  }
  c.set_al(1);
  c.ret(12);
}

// Picks a handler from the jump table by behaviour state, runs it, then does the shared ending.
// Returns 2 to go on and 0xFFFFFFFF when the member is to be removed.
GUEST_FUNCTION(0x15F130, WorldEntity_UpdateMember) {
  uint32_t self = c.g_ecx;
  // Comes before the state is even read, so an object whose initialisation failed does no work at
  // all.
  if (ld8(self + WorldEntity::kGroupGone) != 0) {
    c.g_eax = kMemberRemoved;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  uint32_t body = kMemberCommonEnd;
  // The comparison is unsigned, so a state of 0xFFFFFFFF also falls through to the common end.
  if (state <= kMemberLastState) {
    uint32_t target = ld32(guest_data::WorldEntity_UpdateMember_JumpTable + 4 * state);
    // The table holds absolute guest addresses; subtracting the routine's start gives the offsets
    // that the switch knows.
    body = target - guest_addr::WorldEntity_UpdateMember;
    switch (body) {
      case kMemberWait: case kMemberCommonEnd: case kMemberFace: case kMemberWalkIn: case kMemberRoam:
      case kMemberApproach: case kMemberSlotHook: case kMemberFinal: break;
      default:
        // An entry outside the eight known bodies is followed where it points, and the shared
        // ending below is not run here.
        c.ijump(target);
        return;
    }
  }
  // Sampled before the handlers run. The roam handler reads the event again after its own calls,
  // so it sees any change they made.
  bool ended = ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd;
  switch (body) {
    case kMemberWait:
      // Activation wins over the end of the animation when both hold in the same frame.
      if (ld8(self + WorldEntity::kStatus0) != 0) c.icall_this(site(1), guest_addr::WorldEntity_EnterState5, self);
      else if (ended) c.icall_this(site(2), guest_addr::WorldEntity_EnterState0, self);
      break;
    case kMemberFace: c.icall_this(site(3), guest_addr::WorldEntity_FaceTargetStep, self); break;
    case kMemberWalkIn:
      c.icall_this(site(4), guest_addr::WorldEntity_WalkTowardAimStep, self);
      // When the walk step has moved on to the approach state, an activated member is sent roaming
      // with a fresh target instead.
      if (ld8(self + WorldEntity::kStatus0) != 0 && ld32(self + GameObject::kBehaviourState) == kMemberApproachState) {
        c.icall_this(site(5), guest_addr::WorldEntity_PickRandomTargetPoint, self);
        st32(self + GameObject::kBehaviourState, kMemberRoamState);
      }
      break;
    case kMemberRoam: {
      // The stride is eased towards the group's speed before steering.
      c.icall_cdecl(site(6), guest_addr::EaseFloatTowards, self + WorldEntity::kLastStride,
                    ld32(self + WorldEntity::kSpeedTarget), kMemberEaseBits);
      uint32_t t = self + GameObject::kTargetPoint;
      c.icall_this(site(7), guest_addr::WorldEntity_SteerStep, self, ld32(t + Vec4::kX), ld32(t + Vec4::kY),
                   ld32(t + Vec4::kZ), ld32(t + Vec4::kW), kMemberSteerBits, kMemberSteerBits, kMemberSteerBits, 0u);
      // A selected member turns to the approach and skips the distance test, so its target point
      // is not replaced here.
      if (ld8(self + WorldEntity::kSelected) != 0) {
        st32(self + GameObject::kBehaviourState, kMemberApproachState);
      } else {
        c.icall_cdecl(site(8), guest_addr::DistanceSquaredXZ,
                      ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, t);
        double d2 = c.fpop();
        // The distance is squared, so 4 means 2 units on the ground plane. The test is strict: 3.9
        // picks a new target, exactly 4 does not.
        if (d2 < static_cast<double>(ldf32(guest_data::FloatFour))) {
          c.icall_this(site(9), guest_addr::WorldEntity_PickRandomTargetPoint, self);
          st8(self + WorldEntity::kSentOff, 0);
        }
      }
      // Runs for a newly selected member too, and the roam state is passed in both cases.
      if (ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd)
        c.icall_this(site(10), guest_addr::WorldEntity_StartAnim25, self, WorldEntity::kOneBits, kMemberRoamState);
      break;
    }
    case kMemberApproach: c.icall_this(site(11), guest_addr::WorldEntity_ApproachTargetStep, self); break;
    case kMemberSlotHook: c.vcall(site(12), self, kMemberSlot125); break;
    case kMemberFinal:
      c.icall_this(site(13), guest_addr::WorldEntity_SpawnOnEndStep, self);
      // A non-zero result removes the member at once, without the shared ending.
      if (c.al() != 0) {
        c.g_eax = kMemberRemoved;
        c.ret(0);
        return;
      }
      break;
    default: break;
  }
  // The slot call is made only for a member that has a second attachment.
  if (ld32(self + GameObject::kSecondAttachment) != 0) c.vcall(site(14), self, WorldEntity::kSlotForward40);
  c.icall_this(site(15), guest_addr::GameObject_ApplyCameraAxes, self, self + WorldEntity::kParams);
  c.g_eax = 2;
  c.ret(0);
}
