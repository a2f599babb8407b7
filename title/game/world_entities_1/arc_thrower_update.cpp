// The arc thrower's per-frame behaviour: the active character is recorded, the state word
// re-entered, three hooks may take over, and the current animation chooses the case of this frame
// through the title's two-level jump tables. A common tail ticks the class timer and, when a case
// asked for it, moves the object on its circle or along its rail toward the character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_thrower.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// Case bodies by their offset in the routine.
constexpr uint32_t kTargetCase = 0x13E;
constexpr uint32_t kProbeCase = 0x15B;
constexpr uint32_t kRestCase = 0x1BC;
constexpr uint32_t kSettleCase = 0x207;
constexpr uint32_t kApproachCase = 0x23B;
constexpr uint32_t kReachCase = 0x398;
constexpr uint32_t kSlot161Case = 0x421;
constexpr uint32_t kRiseCase = 0x470;
constexpr uint32_t kSlot155Case = 0x49D;
constexpr uint32_t kSlot157Case = 0x4B5;
constexpr uint32_t kDefaultLabel = 0x4D3;
constexpr uint32_t kThrowCase = 0x4E1;
// Pseudo labels for the cases picked by animation ID.
constexpr uint32_t kFollowCase = 0x10001;
// The pseudo labels start at 0x10001, above the highest listed offset of 0x4E1, so they cannot
// collide with a real case offset.
constexpr uint32_t kSlot59Case = 0x10002;
constexpr uint32_t kThrow196Case = 0x10003;
constexpr uint32_t k3BCase = 0x10004;
constexpr uint32_t kDefaultCase = 0x10005;
constexpr uint32_t k129Case = 0x10006;

constexpr uint32_t kAnim3B = 0x0900003Bu;
constexpr uint32_t kAnim129 = 0x09000129u;
constexpr uint32_t kAnim186 = 0x09000186u;
// Table A covers animation IDs 0x09000002 to 0x0900002A, and table B 0x0900003C to 0x09000117,
// both ends included.
constexpr uint32_t kTableBaseA = 0x09000002u;
constexpr uint32_t kTableLastA = 0x28;
constexpr uint32_t kTableBaseB = 0x0900003Cu;
constexpr uint32_t kTableLastB = 0xDB;
constexpr uint32_t kEventEnd = 0x16000004u;
// The bits of 10.0f, for comparing a stored float as a whole word.
constexpr uint32_t kTenBits = 0x41200000u;
constexpr float kStepTenth = 0.1f;
constexpr float kHeightStep = 0.04f;
constexpr float kMoveBack = -0.08f;
constexpr float kTurnRate = 0.1f;
constexpr float kRailDivisor = 20.0f;
constexpr uint32_t kHookSlot60 = 60, kHookSlot61 = 61, kHookSlot58 = 58;
constexpr uint8_t kHookBit60 = 0x10, kHookBit61 = 0x04, kHookBit58 = 0x01;
constexpr uint32_t kOptNoThrowSwitch = 0x02;
constexpr uint32_t kOptRail = 0x04;
constexpr uint32_t kOptNoReach = 0x08;
constexpr uint8_t kFlagSlot133 = 0x40;
constexpr uint16_t kTargetFixed = 0x10;

}  // namespace

// Returns the life word on most paths, all ones when nothing is attached, or the orbit routine's
// answer. The early returns skip the tail, so they neither tick the class timer nor clear the
// event ID.
GUEST_FUNCTION(0x161990, Entity322740_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal own(c, 16, 4);
  GuestLocal ch(c, 16, 4);
  guest_copy(own.addr(), scene + SceneNode::kPosition, 16);
  // Every return goes through here, because both stack locals must be released, last one first,
  // before the guest return address is popped.
  auto finish = [&](uint32_t eax) {
    ch.release();
    own.release();
    c.g_eax = eax;
    c.ret(0);
  };
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  if (ac == 0) return finish(ld32(self + GameObject::kLifeWord));
  st32(self + ArcThrower::kCharacter, ac);
  uint32_t ac_scene = ld32(ac + RegisteredObject::kSceneObject);
  if (ac_scene != 0) guest_copy(ch.addr(), ac_scene + SceneNode::kPosition, 16);
  // The word is set to 2 before the state routine runs, and that routine's answer then replaces
  // it.
  st32(self + GameObject::kLifeWord, 2);
  c.icall_this(site(1), guest_addr::GameObjectP_EnterState2, self);
  st32(self + GameObject::kLifeWord, c.g_eax);
  // The flags are read once, so a hook that changes them does not affect which of the later hooks
  // run this frame.
  uint8_t hooks = ld8(self + GameObject::kHitFlags);
  const uint8_t hook_bits[3] = {kHookBit60, kHookBit61, kHookBit58};
  const uint32_t hook_slots[3] = {kHookSlot60, kHookSlot61, kHookSlot58};
  for (int k = 0; k < 3; ++k) {
    if ((hooks & hook_bits[k]) == 0) continue;
    c.vcall(site(2 + k), self, hook_slots[k]);
    // A non-zero answer means the hook has taken over this frame; the remaining hooks are not
    // asked.
    if (c.al() != 0) return finish(ld32(self + GameObject::kLifeWord));
  }
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The head points at a node embedded in the item, so the subtraction recovers the item's
  // address; a null head or a null item both count as nothing attached.
  if (head == 0 || head - EntityModelItem::kListNode == 0) return finish(0xFFFFFFFFu);
  c.icall_this(site(5), guest_addr::GameObject_ApplyCameraAxes, self, self + ArcThrower::kParams);

  // Read after the state routine and the hooks, since these may have changed the animation. An ID
  // that no test below matches keeps the default label and leads back to idle.
  uint32_t m = ld32(self + GameObject::kCurrentAnimation);
  uint32_t label = kDefaultCase;
  uint32_t target = 0;
  if (m <= kAnim3B) {
    if (m == kAnim3B) {
      // The unsigned subtraction also rejects IDs below the base, because they wrap to large
      // numbers.
      label = k3BCase;
    } else if (m - kTableBaseA <= kTableLastA) {
      // The first table turns the ID into a byte index and the second turns that into a code
      // address. For 0x09000004 the byte at offset 2 is read. Subtracting the routine's start
      // gives the offset used as the label.
      uint8_t idx = ld8(guest_data::Entity322740_Update_CaseIndex + (m - kTableBaseA));
      target = ld32(guest_data::Entity322740_Update_JumpTable + 4 * idx);
      label = target - guest_addr::Entity322740_Update;
    }
  } else if (m <= kAnim129) {
    if (m == kAnim129) {
      label = k129Case;
    } else if (m - kTableBaseB <= kTableLastB) {
      uint8_t idx = ld8(guest_data::Entity322740_Update_CaseIndexB + (m - kTableBaseB));
      target = ld32(guest_data::Entity322740_Update_JumpTableB + 4 * idx);
      label = target - guest_addr::Entity322740_Update;
    }
  } else if (m == ArcThrower::kAnim185) {
    label = kFollowCase;
  } else if (m == kAnim186) {
    label = kSlot59Case;
  } else if (m == ArcThrower::kAnim196) {
    label = kThrow196Case;
  }
  switch (label) {
    // This list must match the cases of the second switch. A pseudo label missing here would fall
    // to the generic jump with a target of 0.
    case kTargetCase: case kProbeCase: case kRestCase: case kSettleCase: case kApproachCase: case kReachCase:
    case kSlot161Case: case kRiseCase: case kSlot155Case: case kSlot157Case: case kDefaultLabel: case kThrowCase:
    case kFollowCase: case kSlot59Case: case kThrow196Case: case k3BCase: case kDefaultCase: case k129Case:
      break;
    default:
      // A table entry that names none of the bodies goes on through the generic jump.
      ch.release();
      own.release();
      c.ijump(target);
      return;
  }

  bool move = false;
  // Read anew at each use, because a case may call a routine that clears the ID, as
  // ArcThrower_PlayAnim196 does.
  auto event = [&]() { return ld32(self + GameObject::kEventId) == kEventEnd; };
  auto slot34 = [&](uint32_t ret) {
    c.vcall(ret, self, ArcThrower::kSlotStride34, kStepTenth);
    // Leaving the result on the x87 stack would shift the values that later calls return there.
    c.fpop();  // the slot's x87 result is dropped
  };
  auto slot177 = [&](uint32_t ret) {
    c.vcall(ret, self, ArcThrower::kSlotProbe177, ch.addr(), 1.0f);
    return c.g_eax != 0;
  };
  auto enter_default = [&](uint32_t ret) { c.icall_this(ret, guest_addr::ArcThrower_ResetToIdle, self); };
  auto enter185 = [&](uint32_t ret) { c.icall_this(ret, guest_addr::ArcThrower_PlayAnim185, self); };
  auto delta = [&](uint32_t ret, uint32_t axes) {
    c.icall_this(ret, guest_addr::GameObject_ApplyModelDeltaFull, self, axes);
  };
  auto step_height = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::ArcThrower_StepHeightToTarget, self, kHeightStep);
    return c.al() != 0;
  };
  // Points the object at the character, optionally with a raised height. It uses two call sites,
  // ret and ret + 1, so a caller must leave the following site number free, as sites 8 and 38 do.
  auto character_target = [&](uint32_t ret, bool raise) {
    c.icall_this(ret, guest_addr::Object_ClearTargetMode, self);
    uint32_t p = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
    guest_copy(self + GameObject::kTargetPoint, p, 16);
    if (raise)
      stf32(self + GameObject::kTargetPoint + Vec4::kY,
            ldf32(p + Vec4::kY) + ldf32(guest_data::Float_2FD954));
    c.icall_this(ret + 1, guest_addr::ArcThrower_SetTarget, self, self + GameObject::kTargetPoint);
  };

  switch (label) {
    case kFollowCase: {
      // The answer is ignored here; the reach case below is the one that tests it.
      c.icall_this(site(6), guest_addr::GameObjectP_UpdateTargetInReach, self, ch.addr());
      move = true;
      slot34(site(7));
      character_target(site(8), false);
      if (!slot177(site(10))) c.icall_this(site(11), guest_addr::CountdownTimer_TickRunning, self + ArcThrower::kTimerA);
      uint32_t ty = self + GameObject::kTargetPoint + Vec4::kY;
      // The height was copied afresh from the character just above, so this offset does not build
      // up from frame to frame.
      stf32(ty, ldf32(ty) + ldf32(self + ArcThrower::kTune1568));
      step_height(site(12));
      if (!event()) break;
      // When the probe fails at the end of the animation, timer A is ticked once more, and only if
      // it has stopped are the two slots called.
      if (!slot177(site(13)) && ld32(self + ArcThrower::kAssetRef) != 0) {
        c.icall_this(site(14), guest_addr::CountdownTimer_TickRunning, self + ArcThrower::kTimerA);
        if (c.al() == 0) {
          c.vcall(site(15), self, ArcThrower::kSlotReact173);
          c.vcall(site(16), self, ArcThrower::kSlotTarget137);
        }
      }
      // The probe is asked again because the slots called above may have changed its answer. A
      // throw needs the probe to pass, the height step to report success and option bit 1 to be
      // clear.
      if (!slot177(site(17))) break;
      if (!step_height(site(18))) break;
      if ((ld32(self + ArcThrower::kOptions) & kOptNoThrowSwitch) != 0) break;
      if ((ld8(self + GameObject::kWord952) & kFlagSlot133) != 0)
        c.vcall(site(19), self, ArcThrower::kSlotThrow133, 0u);
      else
        c.icall_this(site(20), guest_addr::ArcThrower_PlayAnim196, self);
      break;
    }
    case kSlot59Case: c.vcall(site(21), self, ArcThrower::kSlot59); break;
    case kThrow196Case:
    case kThrowCase:
      // Both cases play out and return to animation 185, whose follow case may choose the next
      // throw. Only animation 196 lets the object move meanwhile.
      if (label == kThrow196Case) move = true;
      if (event()) enter185(site(22));
      delta(site(23), 2);
      break;
    case k3BCase:
      move = true;
      c.vcall(site(24), self, ArcThrower::kSlot156, ch.addr());
      break;
    case kTargetCase:
      if (ld32(self + GameObject::kTargetPointer) == 0) enter_default(site(25));
      else c.vcall(site(26), self, ArcThrower::kSlotTarget137);
      break;
    case kProbeCase:
      c.vcall(site(27), self, ArcThrower::kSlotProbe184, ld32(ch + Vec4::kX), ld32(ch + Vec4::kY), ld32(ch + Vec4::kZ),
              ld32(ch + Vec4::kW));
      // The value must match 10.0 bit for bit, as it does after ArcThrower_ResetToIdle or a
      // counted idle event. A randomly drawn value fails the test.
      if (c.al() != 0 && event() && ld32(self + ArcThrower::kAnimValue) == kTenBits)
        c.vcall(site(28), self, ArcThrower::kSlotStart131);
      break;
    case kRestCase:
      slot34(site(29));
      if (event()) {
        // At the end of the animation a value of zero starts animation 2A at rate 10.0; any other
        // value returns to idle.
        if (ldf32(self + ArcThrower::kAnimValue) == ldf32(guest_data::FloatZero))
          c.icall_this(site(30), guest_addr::PathAnimatedObject_SetRateAnim2A, self, 10.0f);
        else
          enter_default(site(31));
      }
      break;
    case kSettleCase:
      if (event()) c.icall_this(site(32), guest_addr::PathAnimatedObject_SetRateAnim2A, self, 0.0f);
      delta(site(33), 2);
      slot34(site(34));
      break;
    case kApproachCase: {
      move = true;
      c.vcall(site(35), self, ArcThrower::kSlotQuery175);
      // A non-zero answer from the query slot triggers the reaction, but the rest of the case
      // still runs in this frame.
      if (c.al() != 0) c.vcall(site(36), self, ArcThrower::kSlotReact173);
      if (ld32(self + ArcThrower::kIdHandle) != 0) {
        c.icall_this(site(37), guest_addr::GameObject_TestPositionInArea, self, ld32(ch + Vec4::kX), ld32(ch + Vec4::kY),
                     ld32(ch + Vec4::kZ), ld32(ch + Vec4::kW));
        if (c.al() != 0) {
          character_target(site(38), true);
        } else if ((ld16(self + GameObject::kTargetModeFlags) & kTargetFixed) != 0) {
          st16(self + GameObject::kTargetModeFlags, ld16(self + GameObject::kTargetModeFlags) & static_cast<uint16_t>(~kTargetFixed));
          c.vcall(site(40), self, ArcThrower::kSlotReact173);
        }
      }
      if (event() && slot177(site(41))) {
        // The raised target height is an x87 sum, compared unrounded with the object's height.
        double top =
            c.fprec(static_cast<double>(ldf32(self + GameObject::kTargetPoint + Vec4::kY)) +
                    ldf32(guest_data::FloatOne));
        // With a target height of 4.0 the top is 5.0: an object at 5.0 switches to animation 185,
        // one at 5.5 does not. The object's height is the one copied at the start of the frame.
        if (!(top < static_cast<double>(ldf32(own + Vec4::kY)))) enter185(site(42));
      }
      step_height(site(43));
      c.icall_cdecl(site(44), guest_addr::DistanceXZ, self + GameObject::kTargetPoint, own.addr());
      double d = c.fpop();
      // Distance is measured in the XZ plane only, so a difference in height never causes the
      // step. At exactly 1.0 the object stays where it is.
      if (d > static_cast<double>(ldf32(guest_data::FloatOne))) {
        c.icall_this(site(45), guest_addr::GameObject_MoveLocal, self, kMoveBack);
        c.icall_this(site(46), guest_addr::GameObject_TurnTowardsTarget, self, kTurnRate);
        c.fpop();  // the turn's answer is not used
      }
      delta(site(47), 2);
      break;
    }
    case kReachCase:
      if (ld32(self + ArcThrower::kAnimValue) == kTenBits) slot34(site(48));
      c.icall_this(site(49), guest_addr::GameObjectP_UpdateTargetInReach, self, ch.addr());
      if (c.al() != 0 && (ld32(self + ArcThrower::kOptions) & kOptNoReach) == 0)
        c.icall_this(site(50), guest_addr::ArcThrower_PlayAnim9f, self);
      // ArcThrower_PlayAnim9f does not clear the event ID itself, so this branch can still run in
      // the frame that requested it. Reach is tested again rather than reusing the earlier answer.
      if (event()) {
        c.icall_this(site(51), guest_addr::GameObjectP_UpdateTargetInReach, self, ch.addr());
        if (c.al() != 0) c.icall_this(site(52), guest_addr::PathAnimatedObject_SetRateAnim2A, self, 10.0f);
        else c.vcall(site(53), self, ArcThrower::kSlot132);
      }
      delta(site(54), 1);
      break;
    case kSlot161Case:
      move = true;
      c.vcall(site(55), self, ArcThrower::kSlot161, ch.addr());
      break;
    case kRiseCase:
    case k129Case:
      // The two cases differ only in this stride; both go on to animation 185 when the end event
      // arrives.
      if (label == kRiseCase) slot34(site(56));
      if (event()) enter185(site(57));
      break;
    case kSlot155Case:
      c.vcall(site(58), self, ArcThrower::kSlot155);
      delta(site(59), 2);
      break;
    case kSlot157Case: c.vcall(site(60), self, ArcThrower::kSlot157); break;
    default: enter_default(site(61)); break;  // the default case and its label
  }

  c.icall_this(site(62), guest_addr::CountdownTimer_TickRunning, self + ArcThrower::kOwnTimer);
  if (c.al() == 0) c.vcall(site(63), self, ArcThrower::kSlotTimer77, 4u);
  c.vcall(site(64), self, WorldEntity::kSlotForward40);
  // Cleared after the cases and slot 40 have run, so an event is answered in one frame and not
  // again in the next.
  st32(self + GameObject::kEventId, 0);
  if (!move) return finish(ld32(self + GameObject::kLifeWord));
  uint32_t opts = ld32(self + ArcThrower::kOptions);
  // The circle is tested first, so an object with both options set orbits and never reaches the
  // rail code. The orbit's answer is returned in place of the life word.
  if ((opts & ArcThrower::kOptCircle) != 0) {
    c.icall_this(site(65), guest_addr::ArcThrower_OrbitTowardCharacter, self, 0u);
    return finish(c.g_eax);
  }
  if ((opts & kOptRail) != 0) {
    GuestLocal p(c, 16, 4);
    GuestLocal q(c, 16, 4);
    GuestLocal v(c, 16, 4);
    guest_copy(p.addr(), ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition, 16);
    // The scene object is read again, since the calls made during the frame may have replaced it.
    scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(q.addr(), scene + SceneNode::kPosition, 16);
    c.icall_cdecl(site(66), guest_addr::VectorRoutineC, v.addr(), self + ArcThrower::kFlankA, self + ArcThrower::kFlankB,
                  p.addr());
    // The point computed from the two flanks and the character's position also becomes the target
    // point.
    guest_copy(self + GameObject::kTargetPoint, v.addr(), 16);
    // X and Z are eased toward the computed point inside the local copy. Y is left as it was, so
    // this movement does not change the height.
    c.icall_cdecl(site(67), guest_addr::EaseFloatTowards, q + Vec4::kX, ld32(v + Vec4::kX), kRailDivisor);
    c.icall_cdecl(site(68), guest_addr::EaseFloatTowards, q + Vec4::kZ, ld32(v + Vec4::kZ), kRailDivisor);
    // The eased copy takes effect only through this call; until then the scene object keeps its
    // old position.
    c.icall_this(site(69), guest_addr::SceneObject_SetPosition, scene, q.addr());
  }
  finish(ld32(self + GameObject::kLifeWord));
}
