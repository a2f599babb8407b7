// The placed behaviour object: set-up from its placement record and the per-frame states.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/game/world_entities_4/spawn_group.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/engine_data_packages.h"

namespace {

inline constexpr uint32_t kPlacedModelKind = 0x03000002;
inline constexpr uint32_t kPlacedModelId = 0x010000A7;
inline constexpr uint32_t kPlacedFlags = 0x8FF;
inline constexpr uint32_t kPlacedAttachmentType = 0x0200005F;
inline constexpr uint32_t kPlacedAttachmentRecord = 0x0100000D;
// This bit and the start-idle bit are tested in kFlags, while the set-up and return bits belong to
// kBehaviourFlags. The two words must not be mixed up.
inline constexpr uint32_t kPlacedDoneBit = 0x10;
inline constexpr uint32_t kPlacedStartIdleBit = 0x01;
inline constexpr uint32_t kPlacedSetUpBit = 0x4;
inline constexpr uint32_t kPlacedReturnBit = 0x2;
inline constexpr float kPlacedDefaultRange = 40.0f;
inline constexpr float kPlacedRange2 = 10.0f;
inline constexpr float kPlacedIdleRange = 25.0f;
inline constexpr float kPlacedWaitRange = 50.0f;
// This and the next constant are byte offsets into the resource node, whereas the slot constants
// after them are virtual table indexes.
inline constexpr uint32_t kPlacedNodeFlags = 36;
inline constexpr uint32_t kPlacedNodeRange = 52;
inline constexpr uint32_t kPlacedSlotStart = 37;
inline constexpr uint32_t kPlacedSlotTick = 34;
inline constexpr uint32_t kPlacedSlotEnd = 40;
inline constexpr uint32_t kPlacedSlotHit = 71;
inline constexpr uint32_t kPlacedUpdateSlot122 = 122;
inline constexpr uint32_t kPlacedUpdateSlot123 = 123;
inline constexpr uint32_t kPlacedSlotIdle = 124;
inline constexpr uint32_t kPlacedStateCount = 18;
inline constexpr uint32_t kPlacedCameraMessage = 0x1900000A;
inline constexpr uint32_t kPlacedHitSlotBit = 0x08;
// Bit pattern of the largest finite float, about 3.4e38. Two cases of the update pass it to
// EnterState11 where others pass 25.
inline constexpr uint32_t kPlacedFarthestBits = 0x7F7FFFFFu;

// The case bodies of the update, by their place in it.
constexpr uint32_t kPlacedCaseOffsets[] = {0x15, 0x1E, 0x27, 0x43, 0x7D, 0xAD, 0xEE, 0x129, 0x154, 0x1B3, 0x1C2, 0x1DE};

}  // namespace

// Attaches the model, merges the flags and range of the resource node into the object and enters a
// first state. The result is 2 on success and 0xFFFFFFFF on failure. The failing exits come before
// any field is written here, but a missing node is noticed only after the model has been attached.
GUEST_FUNCTION(0x17E410, PlacedBehaviourObject_SetUp) {
  uint32_t self = c.g_ecx;
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  if ((ld32(self + SpawnGroupMember::kFlags) & kPlacedDoneBit) != 0 || ld32(self + RegisteredObject::kSceneObject) == 0)
    return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, kPlacedModelKind, kPlacedModelId, 0u, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0) return fail();
  // The node's flags are added to those already present, not put in their place. This has to come
  // before the start-idle test further down, since that bit may arrive from the node.
  st32(self + SpawnGroupMember::kFlags, ld32(self + SpawnGroupMember::kFlags) | ld32(node + kPlacedNodeFlags));
  st32(self + SpawnGroupMember::kRange, ld32(node + kPlacedNodeRange));
  // A range of zero in the node means none was given and becomes 40; a range of 12 is kept as 12.
  if (ldf32(node + kPlacedNodeRange) == ldf32(guest_data::FloatZero)) stf32(self + SpawnGroupMember::kRange, kPlacedDefaultRange);
  stf32(self + SpawnGroupMember::kRange2, kPlacedRange2);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, kPlacedFlags);
  c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kPlacedAttachmentType, kPlacedAttachmentRecord);
  st32(self + SpawnGroupMember::kBehaviourFlags, ld32(self + SpawnGroupMember::kBehaviourFlags) | kPlacedSetUpBit);
  // The start-idle bit selects state 11 with 25; without it the object enters state 9 with 50.
  if ((ld32(self + SpawnGroupMember::kFlags) & kPlacedStartIdleBit) != 0)
    c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, kPlacedIdleRange, 0u);
  else
    c.icall_this(site(6), guest_addr::BehaviourObject_EnterState9, self, kPlacedWaitRange, 0u);
  // Called on both paths once the first state is entered. Its answer is dropped, because eax is
  // set to 2 right after.
  c.vcall(site(7), self, kPlacedSlotStart, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Runs the case body for the current state, then one of two tails. The longer tail calls the tick
// slot before the end slot and the camera axes; the shorter one leaves the tick out. Both give the
// result 2.
GUEST_FUNCTION(0x17E520, PlacedBehaviourObject_Update) {
  uint32_t self = c.g_ecx;
  // State and event are read once at the start, so a state entered by a case body takes effect on
  // the next update and does not change the path of this one.
  uint32_t state = ld32(self + SpawnGroupMember::kState);
  uint32_t ev = ld32(self + SpawnGroupMember::kEventId);
  const bool done = ev == PathSetWalker::kEventDone;
  bool tail2 = true;
  if (state < kPlacedStateCount) {
    uint32_t target = ld32(guest_data::PlacedBehaviourObject_Update_JumpTable + 4 * state);
    int which = -1;
    // The guest table holds addresses, so the target is turned back into a case number by
    // comparing it with the known offsets. With 18 states and 12 bodies, states can share a body.
    // Without a match, which stays -1.
    for (int i = 0; i < 12; ++i)
      if (target == guest_addr::PlacedBehaviourObject_Update + kPlacedCaseOffsets[i]) which = i;
    switch (which) {
      case 0:
        c.icall_this(site(1), guest_addr::BehaviourObject_UpdateTimedState, self);
        tail2 = false;
        break;
      case 1:
        c.icall_this(site(2), guest_addr::BehaviourObject_UpdateHitTimers, self);
        tail2 = false;
        break;
      case 2:
        if (done) {
          // The float is built from its exact bits and passed as the first argument of state 11.
          float far;
          uint32_t bits = kPlacedFarthestBits;
          std::memcpy(&far, &bits, 4);
          c.icall_this(site(3), guest_addr::BehaviourObject_EnterState11, self, far, 0u);
        }
        tail2 = false;
        break;
      case 3:
        if (done) {
          // The state to go back to was stored as a parameter. Values other than 9 and 11 cause no
          // change of state, even though the event has arrived.
          uint32_t back = ld32(self + SpawnGroupMember::kSecondParam);
          if (back == 9) c.icall_this(site(4), guest_addr::BehaviourObject_EnterState9, self, kPlacedWaitRange, 0u);
          else if (back == 11) c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, kPlacedIdleRange, 0u);
        }
        break;
      case 4:
        break;
      case 5:
        if (done) {
          // The event is cleared before the virtual call and the new state, so it is not handled a
          // second time.
          st32(self + SpawnGroupMember::kEventId, 0);
          c.vcall(site(6), self, kPlacedUpdateSlot122, 1u);
          if (c.al() != 0) c.icall_this(site(7), guest_addr::BehaviourObject_EnterState10, self, 0.0f, 11u);
          else c.icall_this(site(8), guest_addr::BehaviourObject_EnterState9, self, kPlacedWaitRange, 0u);
        }
        tail2 = false;
        break;
      case 6:
        // This question is asked every frame and wins over the done event: if slot 123 says yes,
        // state 12 is entered and the next state is not picked.
        c.vcall(site(9), self, kPlacedUpdateSlot123, 1u);
        if (c.al() != 0) c.icall_this(site(10), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
        else if (done) c.icall_this(site(11), guest_addr::PlacedBehaviourObject_PickNextState, self);
        break;
      case 7:
        if (ev == PathSetWalker::kEventJumpTakeOff) {
          // Cleared before the listeners are told, so one take-off gives one notification.
          st32(self + SpawnGroupMember::kEventId, 0);
          c.icall_this(site(12), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
        } else if (done) {
          c.icall_this(site(13), guest_addr::PlacedBehaviourObject_PickNextState, self);
        }
        break;
      case 8:
        // Until the event comes, the idle slot runs each frame. Afterwards the camera owner is
        // told first, then the return bit leads to state 14; without it slot 123 decides between
        // states 12 and 11.
        if (!done) {
          c.vcall(site(14), self, kPlacedSlotIdle);
        } else {
          c.icall_this(site(15), guest_addr::GameObject_NotifyCameraOwner, self, kPlacedCameraMessage);
          if ((ld32(self + SpawnGroupMember::kBehaviourFlags) & kPlacedReturnBit) != 0) {
            c.icall_this(site(16), guest_addr::BehaviourObject_EnterState14, self, 0.0f);
          } else {
            c.vcall(site(17), self, kPlacedUpdateSlot123, 1u);
            if (c.al() != 0) c.icall_this(site(18), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
            else c.icall_this(site(19), guest_addr::BehaviourObject_EnterState11, self, kPlacedIdleRange, 0u);
          }
        }
        break;
      case 9:
        if (done) c.icall_this(site(20), guest_addr::BehaviourObject_EnterState11, self, kPlacedIdleRange, 0u);
        break;
      case 10:
        if (done) {
          float far;
          uint32_t bits = kPlacedFarthestBits;
          std::memcpy(&far, &bits, 4);
          c.icall_this(site(21), guest_addr::BehaviourObject_EnterState11, self, far, 0u);
        }
        break;
      case 11:
        // The hit slot is called before the done check, so a hit in the final frame is still
        // handled.
        if ((ld8(self + SpawnGroupMember::kHitFlags) & kPlacedHitSlotBit) != 0) c.vcall(site(22), self, kPlacedSlotHit);
        if (done) {
          // This path leaves with eax as the spawn call set it and skips both tails.
          c.icall_this(site(23), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          c.ret(0);
          return;
        }
        tail2 = false;
        break;
      default:
        // A target that matches no known body is handed to the guest address itself, and nothing
        // below runs here.
        c.ijump(target);
        return;
    }
  }
  if (tail2) {
    c.vcall(site(24), self, kPlacedSlotTick, 0.1f);
    // The tick slot returns a float on the x87 stack. It is not needed, but it must be popped or
    // the stack would fill up by one entry per frame.
    c.fpop();
  }
  c.vcall(site(25), self, kPlacedSlotEnd);
  c.icall_this(site(26), guest_addr::GameObject_ApplyCameraAxes, self, self + SpawnGroupMember::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}
