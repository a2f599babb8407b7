// The per-frame update of the path-following world entities: the handler of the behaviour state
// (read from the title's jump table), then the common end that keeps the marker attachment and
// the parameter block in step with the camera. Answers 2, or -1 once the final state is done.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// The handler bodies of the update's jump table, by their offset in the routine; handler k serves
// state k. The state-1 body is the common end itself.
constexpr uint32_t kUpdateCases[13] = {0x5D, 0x9F, 0xCF, 0xFF, 0x195, 0x1A1, 0x1AD, 0x1B9, 0x371, 0x37D, 0x389, 0x395, 0x3B2};
constexpr uint32_t kUpdateLastState = 12;
// Masks for Character_TestFlags: both contain bits 0 and 1, but the busy mask adds bit 8 where the
// stop mask adds bit 9.
constexpr uint32_t kUpdateBusyFlags = 0x103;
constexpr uint32_t kUpdateStopFlags = 0x203;
// The two values that the state 2 handler tells apart in kState1Code; enter1 hands the same ones
// to WorldEntity_EnterState1.
constexpr uint32_t kUpdateNearCode = 2;
constexpr uint32_t kUpdateWaitCode = 0;
constexpr uint32_t kUpdateTurnDivisorBits = 0x41200000u;  // 10.0
constexpr uint32_t kUpdateStepMode = 2;
constexpr uint32_t kUpdateReachSlot = 122;
// Same number as kSlotCloseHook121, but called on the active character, whose table is a different
// one. The two constants must not be merged.
constexpr uint32_t kUpdateStrikeSlot = 121;
constexpr uint32_t kUpdateStrikeKind = 32;
constexpr uint32_t kUpdateRemoved = 0xFFFFFFFFu;

// The squared horizontal distance between two points, each step a float.
float update_horizontal_sq(uint32_t a, uint32_t p) {
  // Height is left out, so a point straight above counts as distance 0. Differences of 3 and 4
  // give 25, which is compared with a squared radius, so no root is needed.
  float dx = ldf32(a + Vec4::kX) - ldf32(p + Vec4::kX);
  float dz = ldf32(a + Vec4::kZ) - ldf32(p + Vec4::kZ);
  float sx = dx * dx;
  float sz = dz * dz;
  return sx + sz;
}

}  // namespace

// The aim point and the scene position are copied once at the start and the handlers work on these
// copies; only state 7 writes its position back. Each way out releases pos before aim, the reverse
// of their creation, so that the guest stack is as it was on entry before the jump or return.
GUEST_FUNCTION(0x15EBB0, WorldEntity_Update) {
  uint32_t self = c.g_ecx;
  GuestLocal aim(c, 16, 4);
  GuestLocal pos(c, 16, 4);
  c.vcall(site(1), self, WorldEntity::kSlotAimPoint, aim.addr());
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  guest_copy(pos.addr(), scene + SceneNode::kPosition, 16);
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  // States above 12 keep this value and never read the jump table, which would be indexed past its
  // last entry. The state is unsigned, so a negative value lands here too.
  int kcase = 1;  // the common end
  if (state <= kUpdateLastState) {
    uint32_t target = ld32(guest_data::WorldEntity_Update_JumpTable + 4 * state);
    kcase = -1;
    // Turns the table's address back into a case number. The 13 offsets all differ, so at most one
    // matches: an entry holding the routine's address + 0xFF gives case 3.
    for (int k = 0; k < 13; ++k)
      if (target == guest_addr::WorldEntity_Update + kUpdateCases[k]) kcase = k;
    // An entry that points to none of the known bodies is followed as a plain jump, and the common
    // end below is not run.
    if (kcase < 0) {
      pos.release();
      aim.release();
      c.ijump(target);
      return;
    }
  }
  bool ended = ld32(self + GameObject::kEventId) == WorldEntity::kEventAnimationEnd;
  // Strictly below: an aim point exactly on the radius is not near. It is a lambda so that the
  // distance is worked out only in the states that ask for it.
  auto near = [&]() { return update_horizontal_sq(aim.addr(), pos.addr()) < ldf32(self + WorldEntity::kRadiusSq); };
  auto enter1 = [&](uint32_t ret, uint32_t value, uint32_t code) {
    c.icall_this(ret, guest_addr::WorldEntity_EnterState1, self, value, code);
  };
  // Without an active character the answer is false and no call is made, so states 3 and 7 carry
  // on as if the character were free.
  auto busy = [&](uint32_t ret, uint32_t mask) {
    uint32_t ac = ld32(guest_data::ActiveCharacter);
    if (ac == 0) return false;
    c.icall_this(ret, guest_addr::Character_TestFlags, ac, mask);
    return c.g_eax != 0;
  };
  switch (kcase) {
    case 0:
      // At the end of the animation a near aim point leads to state 1 with code 2; otherwise state
      // 0 is entered afresh.
      if (ended) {
        if (near()) enter1(site(2), 0u, kUpdateNearCode);
        else c.icall_this(site(3), guest_addr::WorldEntity_EnterState0, self);
      }
      break;
    case 2:
      if (ended) {
        // Code 0 goes back to state 0 and code 2 on to state 2. With any other code the entity
        // stays as it is.
        uint16_t code = ld16(self + WorldEntity::kState1Code);
        if (code == kUpdateWaitCode) c.icall_this(site(4), guest_addr::WorldEntity_EnterState0, self);
        else if (code == kUpdateNearCode) c.icall_this(site(5), guest_addr::WorldEntity_EnterState2, self);
      }
      break;
    case 3:
      if (ended) {
        // State 5 needs all three tests to pass: character not busy, aim point near, path asset
        // test positive. Each failure ends in state 1 with value 1.0 and code 0. The path test is
        // called only once the cheaper distance test has passed.
        if (busy(site(6), kUpdateBusyFlags)) {
          enter1(site(7), WorldEntity::kOneBits, kUpdateWaitCode);
        } else {
          bool inside = false;
          if (near()) {
            c.icall_this(site(8), guest_addr::PathAsset_TestInsideClear, ld32(self + WorldEntity::kOwned),
                         ld32(aim + Vec4::kX), ld32(aim + Vec4::kY), ld32(aim + Vec4::kZ), ld32(aim + Vec4::kW));
            inside = c.al() != 0;
          }
          if (inside) c.icall_this(site(9), guest_addr::WorldEntity_EnterState5, self);
          else enter1(site(10), WorldEntity::kOneBits, kUpdateWaitCode);
        }
      }
      break;
    case 4: c.icall_this(site(11), guest_addr::WorldEntity_FaceTargetStep, self); break;
    case 5: c.icall_this(site(12), guest_addr::WorldEntity_WalkTowardAimStep, self); break;
    case 6: c.icall_this(site(13), guest_addr::WorldEntity_ApproachTargetStep, self); break;
    case 7: {
      // State 7 moves the entity towards the aim point. A stop flag on the character or a failed
      // path test calls the entity's close hook instead, and no movement happens in that update.
      if (busy(site(14), kUpdateStopFlags)) {
        c.vcall(site(15), self, WorldEntity::kSlotCloseHook121);
        break;
      }
      uint32_t rec = ld32(self + WorldEntity::kOwned);
      c.icall_this(site(16), guest_addr::PathAsset_TestNotClear, rec, ld32(aim + Vec4::kX), ld32(aim + Vec4::kY),
                   ld32(aim + Vec4::kZ), ld32(aim + Vec4::kW));
      if (c.al() != 0) {
        c.vcall(site(17), self, WorldEntity::kSlotCloseHook121);
        break;
      }
      GuestLocal d(c, 16, 4);
      // Of the offset only z is used, further down, as the length of this update's step; the
      // absolute value makes a negative offset count as a positive length.
      c.icall_this(site(18), guest_addr::GameObject_ApplyModelOffset, self, d.addr(), 0u);
      if (ld8(rec + EntityFollower::kSteerEnabled) != 0) {
        GuestLocal o(c, EntitySteerRecord::kSize, 4);
        c.icall_this(site(19), guest_addr::PathAsset_SteerQuery, rec, ld32(self + RegisteredObject::kSceneObject),
                     aim.addr(), o.addr(), 1u);
        // A steered point replaces the aim point itself, so heading, step and height below all
        // follow it. If the query answers 0, the unsteered aim point stays in use.
        if (c.al() != 0) guest_copy(aim.addr(), o + EntitySteerRecord::kPoint, 16);
      }
      // The two differences are stored as floats before the arc tangent.
      float dx = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kX)) - static_cast<double>(ldf32(aim + Vec4::kX))));
      float dz = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kZ)) - static_cast<double>(ldf32(aim + Vec4::kZ))));
      // The differences run from the aim point to the entity. Swapping the operands of both would
      // turn the heading by half a turn.
      float heading = static_cast<float>(x87_step::fpatan(c, dx, dz));
      c.icall_cdecl(site(20), guest_addr::Object_EaseRotationY, ld32(self + RegisteredObject::kSceneObject), heading,
                    kUpdateTurnDivisorBits);
      c.icall_cdecl(site(21), guest_addr::StepVectorTowards, pos.addr(), aim.addr(), std::fabs(ldf32(d + Vec4::kZ)),
                    kUpdateStepMode);
      // The step routine leaves its result on the x87 stack, and it must be popped here to keep
      // that stack balanced. Slot 122 then gets 0 while the result is below kFollowParam and 1
      // otherwise, equality included.
      double r = c.fpop();
      c.vcall(site(22), self, kUpdateReachSlot, r < static_cast<double>(ldf32(self + WorldEntity::kFollowParam)) ? 0u : 1u);
      // Rising is immediate, sinking is gradual. With the aim point at height 1, an entity at 0.5
      // is put at 1 at once, while one at 2 only drops by FloatTenth in this update. A drop that
      // ends below the aim height is not corrected until a later update.
      float py = ldf32(pos + Vec4::kY), ay = ldf32(aim + Vec4::kY);
      if (py <= ay)
        stf32(pos + Vec4::kY, ay);
      else
        stf32(pos + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(py) - static_cast<double>(ldf32(guest_data::FloatTenth)))));
      // Must come before the touch test, which is given the scene object and not the local copy of
      // the position.
      c.icall_this(site(23), guest_addr::SceneObject_SetPosition, ld32(self + RegisteredObject::kSceneObject), pos.addr());
      GuestLocal b(c, EntityTouchRecord::kSize, 4);
      st32(b + EntityTouchRecord::kWord56, 0xFFFFFFFFu);
      st32(b + EntityTouchRecord::kWord68, 0);
      c.icall_cdecl(site(24), guest_addr::Object_TouchesActiveCharacter, ld32(self + RegisteredObject::kSceneObject),
                    b.addr());
      // The guest strikes the active character without testing it: skipped when there is none.
      if (c.al() != 0 && ld32(guest_data::ActiveCharacter) != 0) {
        // The value is fetched before the strike and kept in a local, because the next call
        // overwrites EAX.
        c.vcall(site(25), self, WorldEntity::kSlotValue32);
        uint32_t v = c.g_eax;
        c.vcall(site(26), ld32(guest_data::ActiveCharacter), kUpdateStrikeSlot, kUpdateStrikeKind, 0u, 1u, b.addr(), v,
                0u);
      }
      break;
    }
    case 8: c.icall_this(site(27), guest_addr::WorldEntity_TurnToHeadingStep, self); break;
    case 9: c.icall_this(site(28), guest_addr::WorldEntity_MoveToTargetPointStep, self); break;
    case 10: c.icall_this(site(29), guest_addr::WorldEntity_EnterState11OnEnd, self); break;
    case 11:
      c.icall_this(site(30), guest_addr::WorldEntity_ReturnHomeStep, self);
      // Once the return step reports success, the entity goes to state 1 with code 0.
      if (c.al() != 0) enter1(site(31), WorldEntity::kOneBits, kUpdateWaitCode);
      break;
    case 12:
      c.icall_this(site(32), guest_addr::WorldEntity_SpawnOnEndStep, self);
      // The only way to answer -1. It leaves before the common end, so neither slot 40 nor the
      // camera step runs for an entity that is done.
      if (c.al() != 0) {
        pos.release();
        aim.release();
        c.g_eax = kUpdateRemoved;
        c.ret(0);
        return;
      }
      break;
    default: break;
  }
  if (ld32(self + GameObject::kSecondAttachment) != 0) c.vcall(site(33), self, WorldEntity::kSlotForward40);
  c.icall_this(site(34), guest_addr::GameObject_ApplyCameraAxes, self, self + WorldEntity::kParams);
  pos.release();
  aim.release();
  // Set after the last call, since the calls above change EAX.
  c.g_eax = 2;
  c.ret(0);
}
