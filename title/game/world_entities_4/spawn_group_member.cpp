// The spawn-group member: set-up, per-frame states and its reactions to contacts and hits.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/path_walker.h"
#include "title/game/world_entities_4/spawn_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

inline constexpr uint32_t kMemberModelKind = 0x03000002;
inline constexpr uint32_t kMemberModelId = 0x0100006A;
inline constexpr uint32_t kMemberFlags = 0x8FF;
inline constexpr uint32_t kMemberClearedFlags = 0x22;
inline constexpr uint32_t kMemberAttachmentType = 0x0200005F;
inline constexpr uint32_t kMemberAttachmentRecord = 0x0100000D;
inline constexpr float kMemberIdleRange = 25.0f;
// The bit pattern of the largest finite float, used as a range that no ordinary distance exceeds.
inline constexpr uint32_t kMemberFarthestBits = 0x7F7FFFFFu;
inline constexpr uint32_t kMemberSlotSize = 35;
inline constexpr uint32_t kMemberSlotTick = 34;
inline constexpr uint32_t kMemberSlotReport = 32;
inline constexpr uint32_t kMemberSlotEnd = 40;
inline constexpr uint32_t kMemberSlotHit = 71;
inline constexpr uint32_t kMemberSlotMove = 77;
inline constexpr uint32_t kCharacterSlotReport = 121;
inline constexpr uint32_t kMemberStateChase = 18;
inline constexpr uint32_t kMemberStateHome = 20;
inline constexpr uint32_t kMemberStateCount = 21;
inline constexpr uint32_t kMemberHitSlotBit = 0x08;
// Bit 19 is 0x00080000, tested in the contact's category word.
inline constexpr uint32_t kMemberPushBit = 1u << 19;
inline constexpr uint32_t kMemberLinkedBit = 0x20;
inline constexpr uint32_t kMemberContactDirX = 24;  // contact record f32
inline constexpr uint32_t kMemberContactDirZ = 32;  // contact record f32
inline constexpr uint32_t kMemberReportKind = 32;
inline constexpr uint32_t kMemberReportAnim = 0x09000028;
inline constexpr float kMemberNearWeight = 1.0f;
inline constexpr float kMemberFarWeight = 0.7f;
inline constexpr float kMemberEaseDivisor = 15.0f;
inline constexpr float kMemberTurnDivisor = 10.0f;
inline constexpr float kMemberTickArg = 0.1f;
inline constexpr uint32_t kMemberDeltaMode = 2;

// The case bodies of the update, by their place in it.
constexpr uint32_t kMemberCaseOffsets[] = {0x34, 0x3B, 0x65, 0x6E, 0x8A, 0x105, 0x15C, 0x205, 0x249, 0x26C, 0x2F6};

// Read afresh at each use, since calls in between may replace the scene object; SetUp allows for
// it being 0.
uint32_t member_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

bool member_in_area(GuestContext& c, uint32_t ret, uint32_t self) {
  // The owned point list is the object the test runs on, so the area is the member's own.
  c.icall_this(ret, guest_addr::TestActiveCharacterAgainstRecord, ld32(self + SpawnGroupMember::kPointList));
  return c.al() != 0;  // the test answers in AL only
}

float member_farthest() {
  float f;
  uint32_t b = kMemberFarthestBits;
  // Copies the bits instead of converting the integer, which would give a number near 2.1e9.
  std::memcpy(&f, &b, 4);
  return f;
}

// The push-away: a random speed along the contact's direction, then the exit sequence.
void member_push_away(GuestContext& c, uint32_t ret_rand, uint32_t ret_exit, uint32_t self, uint32_t contact) {
  // The random float comes back on the x87 stack, and the fpop below has to take it off again.
  c.icall_this(ret_rand, guest_addr::Random_Float, guest_data::GameRandomSeed);
  double k = c.fprec(c.fprec_mul(c.fpop(), ldf32(guest_data::RandomPushScale)) +
                     ldf32(guest_data::Float_328DBC));
  // The same k scales both axes, so the push keeps the contact's direction: with (0.6, 0.8) and k
  // = 2 it is (1.2, 1.6). Drawing a second number for Z would bend it.
  stf32(self + SpawnGroupMember::kPushX, static_cast<float>(c.fprec(ldf32(contact + kMemberContactDirX) * k)));
  stf32(self + SpawnGroupMember::kPushZ, static_cast<float>(c.fprec(ldf32(contact + kMemberContactDirZ) * k)));
  c.icall_this(ret_exit, guest_addr::BehaviourObject_RunExitSequence, self, ld32(contact + SpawnGroupMember::kContactWord), 0u);
}

// Reports the member to the active character through its slot 121.
void member_report(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t kind) {
  // The callee is given an address, so the position is copied into guest stack memory that lives
  // until this helper returns.
  GuestLocal v(c, Vec4::kSize, 4);
  GuestVec4{v.addr()}.copy_from(GuestVec4{member_scene(self) + SceneNode::kPosition});
  c.vcall(site(first), self, kMemberSlotReport, 0u);
  // Saved at once because the next call reuses g_eax; it becomes the last argument of the report.
  // The helper uses two call sites, first and first + 1, which its callers must keep free.
  uint32_t r = c.g_eax;
  c.vcall(site(first + 1), ld32(guest_data::ActiveCharacter), kCharacterSlotReport, kind, 0u, 1u, v.addr(), r);
}

}  // namespace

// Answers -1 if there is no scene object, the model can't be attached or a resource node is
// present, and 2 on success. The home position and the starting state are set only on the
// successful path.
GUEST_FUNCTION(0x17DA60, SpawnGroupMember_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t scene = member_scene(self);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, kMemberModelKind, kMemberModelId, 0u, 0u);
  // Two separate conditions: a successful attach still ends in -1 when the resource node is not 0.
  if (c.g_eax == 0 || ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Read again because attaching the model may have changed the scene object, so the value fetched
  // earlier is not relied on.
  scene = member_scene(self);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, kMemberFlags);
  // Clears only bits 0x02 and 0x20 and keeps the others; 0xFF would become 0xDD.
  st32(self + SpawnGroupMember::kQueryFlags, ld32(self + SpawnGroupMember::kQueryFlags) & ~kMemberClearedFlags);
  c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kMemberAttachmentType, kMemberAttachmentRecord);
  c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, kMemberIdleRange, 0u);
  c.vcall(site(6), self, kMemberSlotSize);
  // The slot returns a float on the x87 stack. It isn't used here, but left in place it would take
  // up a register for good.
  c.fpop();
  // Remembers where the member stands at set-up. The homing case of the update turns towards this
  // point and measures its distance to it.
  GuestVec4{self + SpawnGroupMember::kHome}.copy_from(GuestVec4{member_scene(self) + SceneNode::kPosition});
  c.g_eax = 2;
  c.ret(0);
}

// The point arrives by value as four words, followed by the divisor as the fifth, which is why ret
// pops 20 bytes. The method also applies the model delta, so update cases that call it don't do so
// again.
GUEST_FUNCTION(0x17DB30, SpawnGroupMember_TurnTowardsPoint) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg_addr(0);
  float divisor = c.arg_f32(4);
  uint32_t scene = member_scene(self);
  // The two differences go to FPATAN as the x87 holds them; the angle rounds as it is passed.
  double dx = c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kX)) - ldf32(p + Vec4::kX));
  // Own position minus the point, so the vector runs from the point to the member: a member at z =
  // 5 and a point at z = 2 give 3. Height plays no part in the angle.
  double dz = c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kZ)) - ldf32(p + Vec4::kZ));
  float target = static_cast<float>(x87_step::fpatan(c, dx, dz));
  c.icall_cdecl(site(1), guest_addr::Object_EaseRotationY, scene, target, divisor);
  c.icall_this(site(2), guest_addr::GameObject_ApplyModelDeltaFull, self, kMemberDeltaMode);
  c.ret(20);
}

// The state selects a byte in the index table, and that byte an address in the jump table. The
// address is matched to one of the known case bodies, which runs and chooses between two closing
// steps. The usual answer is 2; -1 is given once the group has abandoned the member.
GUEST_FUNCTION(0x17DB70, SpawnGroupMember_Update) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(self + SpawnGroupMember::kBehaviourFlags);
  // Tested before the state or scene is looked at, so a member whose group has been destroyed runs
  // no more state code.
  if ((f & SpawnGroupMember::kAbandonedBit) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t state = ld32(self + SpawnGroupMember::kState);
  uint32_t ev = ld32(self + SpawnGroupMember::kEventId);
  uint32_t scene = member_scene(self);
  // Chooses the closing step: true clears the linked bit and calls slot 77, false sets the bit.
  // Cases that leave it alone get the second.
  bool tail_b = false;
  // States of 21 and above have no table entry; they skip the cases but still go through the
  // closing steps.
  if (state < kMemberStateCount) {
    uint32_t index = ld8(guest_data::SpawnGroupMember_Update_CaseIndex + state);
    uint32_t target = ld32(guest_data::SpawnGroupMember_Update_JumpTable + 4 * index);
    // Stays -1 if the jump table holds an address outside the known bodies, which leads to the
    // default case.
    int which = -1;
    for (int i = 0; i < 11; ++i)
      if (target == guest_addr::SpawnGroupMember_Update + kMemberCaseOffsets[i]) which = i;
    switch (which) {
      case 0: c.icall_this(site(1), guest_addr::BehaviourObject_UpdateTimedState, self); break;
      case 1: break;
      case 2: c.icall_this(site(2), guest_addr::BehaviourObject_UpdateHitTimers, self); break;
      case 3:
        if (ev == PathSetWalker::kEventDone) c.icall_this(site(3), guest_addr::BehaviourObject_EnterState11, self, member_farthest(), 0u);
        break;
      case 4:
        if (ev == PathSetWalker::kEventDone) {
          // Only a stored return state of 18 leads back to the chase, and then only if the active
          // character is still in the area; otherwise the member heads home in state 20. Any other
          // stored state ends in state 11 with range 25.
          if (ld32(self + SpawnGroupMember::kSecondParam) != kMemberStateChase) {
            c.icall_this(site(4), guest_addr::BehaviourObject_EnterState11, self, kMemberIdleRange, 0u);
          } else {
            uint32_t next = member_in_area(c, site(5), self) ? kMemberStateChase : kMemberStateHome;
            c.icall_this(site(6), guest_addr::SpawnGroupMember_EnterMoveState, self, kMemberFarWeight, next);
          }
        }
        c.icall_this(site(7), guest_addr::GameObject_ApplyModelDeltaFull, self, kMemberDeltaMode);
        tail_b = true;
        break;
      case 5:
        // The area is tested only for a selected member. If either condition fails, a finished
        // event still leads to state 11 with the unlimited range.
        if ((f & SpawnGroupMember::kSelectedBit) != 0 && member_in_area(c, site(8), self))
          c.icall_this(site(9), guest_addr::SpawnGroupMember_EnterState17, self, 1.0f, kMemberStateChase);
        else if (ev == PathSetWalker::kEventDone)
          c.icall_this(site(10), guest_addr::BehaviourObject_EnterState11, self, member_farthest(), 0u);
        c.vcall(site(11), self, kMemberSlotTick, kMemberTickArg);
        // Takes the slot's unused float result off the x87 stack.
        c.fpop();
        break;
      case 6:
        if (!member_in_area(c, site(12), self)) {
          // Only the state word changes. The break also skips tail_b, so this update ends by
          // setting the linked bit; the homing case takes over on the next one.
          st32(self + SpawnGroupMember::kState, kMemberStateHome);
          break;
        }
        {
          c.icall_cdecl(site(13), guest_addr::GroundDistanceSqFromActiveCharacter, scene + SceneNode::kPosition);
          // The distance is squared, so the constant has to be a squared limit as well. Closer
          // than it the weight heads for 1.0, otherwise for 0.7.
          float target = c.fpop() < ldf32(guest_data::Float_2FE664) ? kMemberNearWeight : kMemberFarWeight;
          // Moves the weight step by step instead of storing the target, so crossing the limit
          // doesn't make it jump.
          c.icall_cdecl(site(14), guest_addr::EaseFloatTowards, self + SpawnGroupMember::kWeight, target, kMemberEaseDivisor);
          uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
          c.call_this(site(15), SpawnGroupMember_TurnTowardsPoint, self, ld32(cp + Vec4::kX), ld32(cp + Vec4::kY),
                      ld32(cp + Vec4::kZ), ld32(cp + Vec4::kW), kMemberTurnDivisor);
        }
        tail_b = true;
        break;
      case 7:
        // An exact comparison: a weight merely close to the constant takes the state 11 branch.
        if (ldf32(self + SpawnGroupMember::kWeight) == ldf32(guest_data::FloatZero))
          c.icall_this(site(16), guest_addr::SpawnGroupMember_EnterState14, self);
        else
          c.icall_this(site(17), guest_addr::BehaviourObject_EnterState11, self, kMemberIdleRange, 0u);
        c.icall_this(site(18), guest_addr::GameObject_ApplyModelDeltaFull, self, kMemberDeltaMode);
        break;
      case 8:
        if (ev == PathSetWalker::kEventDone)
          c.icall_this(site(19), guest_addr::SpawnGroupMember_EnterState17, self, 1.0f, kMemberStateChase);
        break;
      case 9: {
        if (ev == PathSetWalker::kEventDone) {
          // Clearing the event makes this a one-time step; otherwise the weight would be set again
          // on each update. The state itself goes on.
          st32(self + SpawnGroupMember::kEventId, 0);
          stf32(self + SpawnGroupMember::kWeight, kMemberFarWeight);
        }
        const uint32_t home = self + SpawnGroupMember::kHome;
        c.call_this(site(20), SpawnGroupMember_TurnTowardsPoint, self, ld32(home + Vec4::kX), ld32(home + Vec4::kY),
                    ld32(home + Vec4::kZ), ld32(home + Vec4::kW), kMemberTurnDivisor);
        // Distance in the horizontal plane only, so a home point at another height can still be
        // reached.
        c.icall_cdecl(site(21), guest_addr::DistanceSquaredXZ, member_scene(self) + SceneNode::kPosition, home);
        // Written as "not greater", so a distance exactly at the limit counts as arrived, and so
        // does an unordered comparison. State 17 is then entered with weight 0 and return state 9.
        if (!(c.fpop() > ldf32(guest_data::Float_2FD964)))
          c.icall_this(site(22), guest_addr::SpawnGroupMember_EnterState17, self, 0.0f, 9u);
        tail_b = true;
        break;
      }
      case 10:
        if (ev == PathSetWalker::kEventDone) {
          // Returns at once: the closing steps are skipped, and g_eax keeps what this call left
          // there instead of the usual 2.
          c.icall_this(site(23), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          c.ret(0);
          return;
        }
        if (ev == PathSetWalker::kEventJumpTakeOff) {
          // Without this the push would be scaled again on every later update while the event
          // stayed set.
          st32(self + SpawnGroupMember::kEventId, 0);
          double k = ldf32(guest_data::Float_2F0AF0);
          stf32(self + SpawnGroupMember::kPushX, static_cast<float>(c.fprec(ldf32(self + SpawnGroupMember::kPushX) * k)));
          stf32(self + SpawnGroupMember::kPushZ, static_cast<float>(c.fprec(ldf32(self + SpawnGroupMember::kPushZ) * k)));
        }
        if ((ld8(self + SpawnGroupMember::kHitFlags) & kMemberHitSlotBit) != 0) c.vcall(site(24), self, kMemberSlotHit);
        // The slot call above may have changed the scene object, so the pointer from the start of
        // the update is not reused.
        scene = member_scene(self);
        // The flag is cleared before each coordinate is written, because the world data it vouches
        // for no longer matches the new position.
        st8(scene + SceneNode::kWorldValid, 0);
        // The push is a step per update and is not scaled by time: x = 10 with a push of 0.5 gives
        // 10.5 now and 11 next time.
        stf32(scene + SceneNode::kPosition + Vec4::kX,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kX)) + ldf32(self + SpawnGroupMember::kPushX))));
        st8(scene + SceneNode::kWorldValid, 0);
        stf32(scene + SceneNode::kPosition + Vec4::kZ,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kZ)) + ldf32(self + SpawnGroupMember::kPushZ))));
        break;
      default:
        // An address with no body here is left to the guest code at that place, which must also
        // finish the method; the closing steps below don't run.
        c.ijump(target);
        return;
    }
  }
  if (tail_b) {
    uint32_t m = ld32(member_scene(self) + WalkerScene::kLinked);
    // Drops only bit 0x20, so 0x21 becomes 0x01. The test above is needed because there may be no
    // linked object.
    if (m != 0) st8(m + WalkerScene::kLinkedFlags, ld8(m + WalkerScene::kLinkedFlags) & ~kMemberLinkedBit);
    c.vcall(site(25), self, kMemberSlotMove, 4u);
  } else {
    c.icall_this(site(26), guest_addr::GameObject_SetLinkedWordBits, self, kMemberLinkedBit);
  }
  // Both closing paths meet here, so slot 40 runs after the linked bit has been settled.
  c.vcall(site(27), self, kMemberSlotEnd);
  c.icall_this(site(28), guest_addr::GameObject_ApplyCameraAxes, self, self + SpawnGroupMember::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}

// The answer depends on the state: 4 when a chase ends in a touch, 1 when state 0 is pushed away,
// and 2 when nothing is done. One argument is popped.
GUEST_FUNCTION(0x17DF50, SpawnGroupMember_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  uint32_t state = ld32(self + SpawnGroupMember::kState);
  if (state == kMemberStateChase) {
    member_report(c, site, 1, self, kMemberReportKind);
    // Removes an event left over from the chase, so that it can't be taken for the end of the
    // animation requested below.
    st32(self + SpawnGroupMember::kEventId, 0);
    // Set before the model entry receives this field's address, so the entry starts from 0.
    stf32(self + SpawnGroupMember::kWeight, 0.0f);
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, kMemberReportAnim);
    c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + SpawnGroupMember::kWeight, 0u);
    st32(self + SpawnGroupMember::kState, 19);
    c.g_eax = 4;
  } else if (state == 0) {
    member_push_away(c, site(5), site(6), self, contact);
    c.g_eax = 1;
  } else {
    c.g_eax = 2;
  }
  c.ret(4);
}

// The two timer handlers are asked in turn, and if either accepts the hit the answer is 1. Only
// then do the push bit and after it the chase state count, so a push wins even during a chase.
GUEST_FUNCTION(0x17E830, SpawnGroupMember_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t contact = c.arg(0);
  uint32_t answer = 1;
  c.icall_this(site(1), guest_addr::BehaviourObject_CheckTimerOnHit, self, contact);
  if (c.al() == 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_StartHitTimers, self, contact);
    if (c.al() == 0) {
      // A word of 0x00080005 has the push bit and leaves the answer at 1; a word of 5 lacks it and
      // goes on to the state check.
      if ((ld32(contact + SpawnGroupMember::kContactWord) & kMemberPushBit) != 0) {
        member_push_away(c, site(3), site(4), self, contact);
      } else if (ld32(self + SpawnGroupMember::kState) == kMemberStateChase) {
        member_report(c, site, 5, self, 0);
        // Enters state 19 with weight 1.0, where a contact during the chase sets weight 0. The
        // different answers, 8 here and 4 there, let the caller tell the two apart.
        c.icall_this(site(7), guest_addr::SpawnGroupMember_EnterState19, self, 1.0f);
        answer = 8;
      } else {
        answer = 2;
      }
    }
  }
  c.g_eax = answer;
  c.ret(4);
}
