// The routed creature's per-frame behaviour: it keeps a claimed walker glued to itself, runs the
// handler its current animation selects, and eases its model's playback value; and the claim of
// the nearest free walker.
#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The table covers indices 0 to 226, that is the ids 0x09000002 to 0x090000E4.
constexpr uint32_t kRcFirst = 0x09000002;
constexpr uint32_t kRcCases = 227;
// Handlers by their offsets from the routine's entry.
constexpr uint32_t kRcClaim = 0x1E8;
// The offsets have to agree with the addresses in the guest jump table, as the switch compares
// them with handler minus entry. An address that matches none of them goes to the switch's default
// branch.
constexpr uint32_t kRcPending = 0x20A;
constexpr uint32_t kRcTurnDrive = 0x25E;
constexpr uint32_t kRcBodySlot161 = 0x2E8;
constexpr uint32_t kRcRoute = 0x2FC;
constexpr uint32_t kRcRandomDrive = 0x479;
constexpr uint32_t kRcBodySlot187 = 0x4EA;
constexpr uint32_t kRcFollow = 0x527;
constexpr uint32_t kRcApproach = 0x5D8;
constexpr uint32_t kRcBodySlot157 = 0x631;
constexpr uint32_t kRcRelease = 0x63D;
constexpr uint32_t kRcDefault = 0x676;
constexpr uint32_t kRcEvent01 = 0x16000001;
constexpr uint32_t kRcEvent08 = 0x16000008;
constexpr uint32_t kRcEvent18 = 0x16000018;
constexpr uint32_t kRcTurnRate = 0x3DCCCCCDu;  // 0.1
constexpr uint32_t kRcOne = 0x3F800000u;
constexpr uint32_t kRcMinusOne = 0xBF800000u;
constexpr uint32_t kRcTimerBits = 0x40A00000u;  // 5.0
constexpr uint32_t kRcSteerRecordSize = 64;
constexpr uint32_t kRcSteerPoint = 32;
// The same bit in the low byte of the target mode that RoutedCreature_StepTowardsPoint tests for a
// fixed point.
constexpr uint8_t kRcFixedTarget = 0x10;
constexpr uint32_t kRcEnded = 0xFFFFFFFF;
constexpr uint32_t kRcSearchKind = 0x410000B7;
constexpr uint32_t kRcSearchVariant = 0x42000001;
constexpr uint32_t kRcSlotClaimedLater = 131;
// Virtual slots of the creature.
constexpr uint32_t kRcSlot40 = 40, kRcSlot77 = 77, kRcSlot132 = 132, kRcSlot136 = 136,
                   kRcSlot138 = 138, kRcSlot139 = 139, kRcSlot142 = 142, kRcSlot148 = 148,
                   kRcSlot150 = 150, kRcSlot155 = 155, kRcSlot156 = 156, kRcSlot157 = 157,
                   kRcSlotPoint161 = 161, kRcSlot170 = 170, kRcSlot175 = 175, kRcSlot183 = 183,
                   kRcSlotFloat187 = 187;

double rc_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

// Exact equality works because the home point is copied into the target word for word. Height is
// left out, since the update overwrites the target's height with the creature's own.
bool rc_at_home(uint32_t self) {
  return ldf32(self + GameObject::kTargetPoint + Vec4::kX) ==
             ldf32(self + GameObject::kHomePosition + Vec4::kX) &&
         ldf32(self + GameObject::kTargetPoint + Vec4::kZ) ==
             ldf32(self + GameObject::kHomePosition + Vec4::kZ);
}

}  // namespace

// (startNow): AL = 1 when the nearest free walker was claimed and made the target.
GUEST_FUNCTION(0x720A0, RoutedCreature_ClaimNearestWalker) {
  uint32_t self = c.g_ecx;
  // Only the low byte of the argument is looked at.
  uint8_t start = static_cast<uint8_t>(c.arg(0));
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  c.icall_cdecl(site(1), guest_addr::PickNearestTargetByKeys, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kRcSearchKind, kRcSearchVariant,
                ld32(guest_data::CreatureSearchArgument), 0u);
  uint32_t id = c.g_eax;
  uint8_t claimed = 0;
  if (id != 0) {
    c.icall_cdecl(site(2), guest_addr::FindObjectByIdOfClass, id);
    uint32_t walker = c.g_eax;
    // Nothing on the creature is written until both the search and the look-up have succeeded, so
    // a failed claim leaves its old walker id and target as they were.
    if (walker != 0) {
      st32(self + RoutedCreature::kWalkerId, id);
      uint32_t wp = ld32(walker + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
      c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ld32(wp + Vec4::kX),
                   ld32(wp + Vec4::kY), ld32(wp + Vec4::kZ), ld32(wp + Vec4::kW));
      // Counts this creature's claim on the walker. The release handler in RoutedCreature_Update
      // takes it back, so the two have to stay in balance.
      st16(walker + PathWalkerShared::kClaims, ld16(walker + PathWalkerShared::kClaims) + 1);
      // Non-zero starts the drive animation at once, as when the update replaces a lost walker;
      // the claim handler passes zero and goes through slot 131.
      if (start != 0) {
        c.icall_this(site(4), guest_addr::RoutedCreature_StartDriveAnimation, self);
      } else {
        c.vcall(site(5), self, kRcSlotClaimedLater);
      }
      claimed = 1;
    }
  }
  // Just AL is set, so callers have to test AL and not the whole of EAX.
  c.set_al(claimed);
  c.ret(4);
}

GUEST_FUNCTION(0x72080, RoutedCreature_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::RoutedCreature_Destruct);
}

// The per-frame behaviour. EAX = +944, or -1 when the creature is finished.
GUEST_FUNCTION(0x72C10, RoutedCreature_Update) {
  uint32_t self = c.g_ecx;
  // Written first, so that whatever runs during the frame can replace it; the value still there at
  // the end is the result.
  st32(self + GameObject::kLifeWord, 2);
  GuestLocal walker_point(c, Vec4::kSize);
  GuestLocal steer(c, kRcSteerRecordSize);
  GuestLocal rotation(c, Vec4::kSize);
  // Every normal exit goes through here. The locals are released in reverse order before the
  // return, and the caller of the lambda has to return right after it.
  auto leave = [&](uint32_t result) {
    rotation.release();
    steer.release();
    walker_point.release();
    c.g_eax = result;
    c.ret(0);
  };
  // Handlers pass this point on even when no walker was found, and then it is all zeros.
  guest_fill32(walker_point.addr(), 0, 4);
  float playback_target = 1.0f;
  // Done once: RoutedCreature_SetupFromRecord raises the byte and the first update after it saves
  // the transform and clears it.
  if (ld8(self + RoutedCreature::kSaveHome) != 0) {
    c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
    st8(self + RoutedCreature::kSaveHome, 0);
  }
  auto owner_state = [&](uint32_t n) {
    c.icall_cdecl(site(n), guest_addr::TestOwnerClassState, ld32(self + RegisteredObject::kResourceNode));
    return c.al() != 0;
  };
  auto carrying = [&]() { return (ld8(self + RoutedCreature::kModeHigh) & RoutedCreature::kCarrying) != 0; };
  // The walker is kept by id and looked up each frame, so no pointer to it is held from one frame
  // to the next.
  c.icall_cdecl(site(2), guest_addr::FindObjectByIdOfClass, ld32(self + RoutedCreature::kWalkerId));
  uint32_t walker = c.g_eax;
  // The walker is kept while the owner state holds or the creature carries it. Otherwise its id is
  // dropped, and a new claim is tried only if the owner state holds.
  if (walker != 0 && (owner_state(3) || carrying())) {
    c.icall_this(site(4), guest_addr::PathWalker_GetPointBehind, walker, walker_point.addr());
  } else if (ld32(self + RoutedCreature::kWalkerId) != 0) {
    st32(self + RoutedCreature::kWalkerId, 0);
    bool claimed = false;
    if (owner_state(5)) {
      c.icall_this(site(6), guest_addr::RoutedCreature_ClaimNearestWalker, self, 1u);
      claimed = c.al() != 0;
    }
    // Reached when the owner state failed or no free walker was found.
    if (!claimed) c.vcall(site(7), self, kRcSlot132);
  }
  if (ld32(self + GameObject::kTargetPointer) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Levels the target with the creature, so height adds nothing to the way that is left.
    st32(self + GameObject::kTargetPoint + Vec4::kY, ld32(scene + SceneObjectApi::kPosition + Vec4::kY));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = object_interface_model_item_of_scene(scene);
  // Without a model item there is no playback value to ease, and the code below uses item
  // unchecked. The creature ends here, before a handler runs and with its event word uncleared.
  if (item == 0) {
    leave(kRcEnded);
    return;
  }
  // Keeps the carried walker in step: first the creature's position, then its rotation, then the
  // same animation with the creature's drive value and playback rate.
  if (carrying() && walker != 0) {
    uint32_t walker_scene = ld32(walker + RegisteredObject::kSceneObject);
    if (walker_scene != 0 && scene != 0) {
      c.icall_this(site(8), guest_addr::SceneObject_SetPosition, walker_scene,
                   scene + SceneObjectApi::kPosition);
      GuestVec4{rotation.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
      c.icall_this(site(9), guest_addr::SceneObject_SetVector216, walker_scene, rotation.addr());
      c.icall_cdecl(site(10), guest_addr::ModelItem_GetEntryItemRate, item);
      // The rate comes back on the x87 stack and is rounded to float as it is popped.
      float rate = static_cast<float>(c.fpop());
      c.icall_this(site(11), guest_addr::PathWalker_PlayReaction, walker,
                   ld32(scene + SceneObjectApi::kCurrentAnimation),
                   ld32(self + RoutedCreature::kDrive), rate);
    }
  }
  if (ld32(self + GameObjectApi::kModelSubEntry) != 0) {
    c.vcall(site(12), self, Indicators::kSlotUpdateSubEntry);
  }
  if (ld32(self + GameObjectApi::kMarkerItem) != 0) {
    c.vcall(site(13), self, Indicators::kSlotUpdateMarker);
  }
  // Unsigned on purpose of the check below: an id under the first one wraps round, for example
  // 0x09000001 gives 0xFFFFFFFF, and so falls to the default handler with one comparison.
  uint32_t index = ld32(self + GameObject::kCurrentAnimation) - kRcFirst;
  uint32_t handler = site.entry + kRcDefault;
  if (index < kRcCases) {
    // Two steps: a byte per animation id picks the case, and the case picks the handler address.
    // Many ids can thus share one handler.
    uint32_t j = ld8(guest_data::RoutedCreature_Update_CaseIndex + index);
    handler = ld32(guest_data::RoutedCreature_Update_JumpTable + 4 * j);
  }
  // Read once before the handlers run, so a handler that clears or changes the word does not alter
  // the tests made on this copy.
  uint32_t event = ld32(self + GameObject::kEventId);
  auto invoke128 = [&](uint32_t n) { c.icall_this(site(n), guest_addr::GameObject_CallSlot128Zero, self); };
  auto turn = [&](uint32_t n) {
    c.icall_this(site(n), guest_addr::GameObject_TurnTowardsTarget, self, kRcTurnRate);
    c.fpop();
  };
  auto target_walker_point = [&](uint32_t n) {
    uint32_t w = walker_point.addr();
    c.icall_this(site(n), guest_addr::GameObject_SetTargetPoint, self, ld32(w + Vec4::kX),
                 ld32(w + Vec4::kY), ld32(w + Vec4::kZ), ld32(w + Vec4::kW));
  };
  auto near_proximity = [&]() {
    return ldf32(self + RoutedCreature::kProximity) < ldf32(guest_data::FloatSixTenths);
  };
  switch (handler - site.entry) {
    case kRcClaim:
      // The argument 0 makes a successful claim go through slot 131 instead of starting the drive
      // animation.
      if (owner_state(14)) c.call_this(site(15), RoutedCreature_ClaimNearestWalker, self, 0u);
      break;
    case kRcPending:
      // The pending bit, set by RoutedCreature_StepTowardsPoint or the follow handler, is used up
      // here. It goes before the event, which is not looked at in a frame that finds the bit set.
      if ((ld8(self + RoutedCreature::kModeHigh) & RoutedCreature::kWalkerPending) != 0) {
        st8(self + RoutedCreature::kModeHigh,
            ld8(self + RoutedCreature::kModeHigh) & static_cast<uint8_t>(~RoutedCreature::kWalkerPending));
        c.vcall(site(16), self, kRcSlotPoint161, walker_point.addr());
      } else if (event == kRcEvent01) {
        c.vcall(site(17), self, kRcSlot148);
        // The byte is read after slot 148 has run, so changes that call makes to it are kept.
        st8(self + GameObject::kTargetModeFlags, ld8(self + GameObject::kTargetModeFlags) | kRcFixedTarget);
      }
      break;
    case kRcTurnDrive:
      turn(18);
      if (event == kRcEvent08) {
        // On the event a drive value of exactly zero starts the drive animation. Otherwise a
        // carrying creature is sent to its home point, and any other goes through slot 128.
        if (ldf32(self + RoutedCreature::kDrive) == ldf32(guest_data::FloatZero)) {
          c.icall_this(site(19), guest_addr::RoutedCreature_StartDriveAnimation, self);
        } else if (carrying()) {
          uint32_t home = self + GameObject::kHomePosition;
          c.icall_this(site(20), guest_addr::GameObject_SetTargetPoint, self, ld32(home + Vec4::kX),
                       ld32(home + Vec4::kY), ld32(home + Vec4::kZ), ld32(home + Vec4::kW));
          c.vcall(site(21), self, kRcSlot142);
        } else {
          invoke128(22);
        }
      }
      break;
    case kRcBodySlot161:
      c.vcall(site(23), self, kRcSlotPoint161, walker_point.addr());
      break;
    case kRcRoute: {
      uint32_t target = self + GameObject::kTargetPoint;
      GuestLocal saved(c, Vec4::kSize);
      // The steering query may put an intermediate point into the target for this frame. The real
      // goal is kept here and put back after the move; without that the creature would lose where
      // it is heading.
      GuestVec4{saved.addr()}.copy_from(GuestVec4{target});
      bool done = false;
      if (ld32(self + GameObject::kTargetPointer) == 0) {
        if (event == kRcEvent01) c.vcall(site(24), self, kRcSlot139, kRcOne);
      } else {
        // The way home plays towards twice the normal rate. This has to be tested before the
        // steering point replaces the target.
        if (rc_at_home(self)) playback_target = 2.0f;
        c.icall_this(site(25), guest_addr::PathAsset_SteerQuery, ld32(self + RoutedCreature::kRoute),
                     scene, target, steer.addr(), 1u);
        if (c.al() != 0) GuestVec4{target}.copy_from(GuestVec4{steer + kRcSteerPoint});
        c.vcall(site(26), self, kRcSlotFloat187);
        c.fpop();
        c.vcall(site(27), self, kRcSlot170, target);
        c.vcall(site(28), self, kRcSlot175);
        if (c.al() != 0) {
          st32(self + RoutedCreature::kTimer + CountdownTimer::kRemaining, kRcTimerBits);
          st32(self + RoutedCreature::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
          // The target may by now be the steering point, so this holds only when that point itself
          // has the home x and z. A stop on the way goes to slot 139 instead.
          if (rc_at_home(self)) {
            if (carrying() && walker != 0) {
              // The carried walker is destroyed along with the end of the creature's own life.
              c.icall_this(site(29), guest_addr::RegisteredObject_Destroy, walker);
            }
            done = true;
          } else {
            c.vcall(site(30), self, kRcSlot139, kRcOne);
          }
        }
      }
      if (done) {
        // The innermost local has to go before leave releases the three outer ones.
        saved.release();
        leave(kRcEnded);
        return;
      }
      c.icall_this(site(31), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
      c.icall_this(site(32), guest_addr::RoutedCreature_MoveByModelMotion, self);
      GuestVec4{target}.copy_from(GuestVec4{saved.addr()});
      break;
    }
    case kRcRandomDrive:
      if (event == kRcEvent18) {
        if (near_proximity()) {
          c.vcall(site(33), self, kRcSlot138);
        } else {
          invoke128(34);
          uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
          st32(guest_data::RandomSeed, seed);
          // The shift drops the lowest bit and clears the sign, so the signed conversion cannot
          // give a negative number: the largest seed becomes 0x7FFFFFFF. The scaled result is the
          // new drive value.
          c.fpush(static_cast<double>(static_cast<int32_t>(seed >> 1)));
          c.st(0) = c.fprec_mul(c.st(0), rc_c(guest_data::RandomFloatScale));
          stf32(self + RoutedCreature::kDrive, static_cast<float>(c.fpop()));
        }
      }
      // The move runs every frame, whether or not the event arrived.
      c.icall_this(site(35), guest_addr::RoutedCreature_MoveByModelMotion, self);
      break;
    case kRcBodySlot187:
      c.vcall(site(36), self, kRcSlotFloat187);
      c.fpop();
      if (event == kRcEvent01) {
        // Cleared before slot 136, so that call does not see the event as still waiting; the
        // frame's own copy keeps it.
        st32(self + GameObject::kEventId, 0);
        c.vcall(site(37), self, kRcSlot136, kRcMinusOne);
      }
      c.icall_this(site(38), guest_addr::RoutedCreature_MoveByModelMotion, self);
      break;
    case kRcFollow:
      // Set anew each frame, because the point behind the walker shifts as the walker moves.
      target_walker_point(39);
      turn(40);
      if (near_proximity()) {
        c.vcall(site(41), self, kRcSlot183, walker_point.addr());
        if (c.g_eax == 0 || event == kRcEvent18) c.vcall(site(42), self, kRcSlot150, 0u);
      } else {
        c.vcall(site(43), self, kRcSlot175);
        if (c.al() != 0 || event == kRcEvent18) {
          // Leaves the pending bit for a later frame, when the pending handler passes the walker
          // point to slot 161.
          st8(self + RoutedCreature::kModeHigh,
              ld8(self + RoutedCreature::kModeHigh) | RoutedCreature::kWalkerPending);
          c.icall_this(site(44), guest_addr::RoutedCreature_StartDriveAnimation, self);
        }
      }
      c.icall_this(site(45), guest_addr::GameObject_MoveLocalAndSnap, self);
      break;
    case kRcApproach:
      c.icall_this(site(46), guest_addr::GameObject_DistanceTo, self, walker_point.addr());
      // Beyond the limit the playback rate is eased towards 1.5 so the creature catches up; at or
      // below it the target stays 1.0.
      if (c.fpop() > rc_c(guest_data::FloatTwo)) playback_target = 1.5f;
      target_walker_point(47);
      c.vcall(site(48), self, kRcSlot156, walker_point.addr());
      break;
    case kRcBodySlot157:
      c.vcall(site(49), self, kRcSlot157);
      break;
    case kRcRelease:
      // Set straight to 1.0, which is also this frame's playback target, so the easing below
      // leaves it there.
      stf32(item + AnimatedModel::kRate, 1.0f);
      st8(self + RoutedCreature::kModeHigh,
          ld8(self + RoutedCreature::kModeHigh) & static_cast<uint8_t>(~RoutedCreature::kCarrying));
      // Undoes the claim: the count goes down, the walker is released, and the id is zeroed so the
      // next frame does not pick it up again.
      if (walker != 0) {
        st16(walker + PathWalkerShared::kClaims, ld16(walker + PathWalkerShared::kClaims) - 1);
        c.icall_this(site(50), guest_addr::PathWalker_Release, walker);
        st32(self + RoutedCreature::kWalkerId, 0);
      }
      c.vcall(site(51), self, kRcSlot155);
      break;
    case kRcDefault:
      invoke128(52);
      break;
    default:
      // The locals are given back before the jump, so the code at handler finds the stack as it
      // was on entry. The easing and the clearing below do not run on this path.
      rotation.release();
      steer.release();
      walker_point.release();
      c.ijump(handler);
      return;
  }
  double v = rc_c(item + AnimatedModel::kRate);
  // Moves the rate by a fixed share of the gap each frame. With a share of 0.1, a rate of 1.0
  // heading for 2.0 becomes 1.1, then 1.19. Each operation is rounded separately.
  double eased = c.fprec(v + c.fprec(c.fprec(static_cast<double>(playback_target) - v) *
                                     rc_c(guest_data::Float_2F3888)));
  stf32(item + AnimatedModel::kRate, static_cast<float>(eased));
  // Both slots run while the event word is still set, so they can read it; it is cleared only
  // afterwards.
  c.vcall(site(53), self, kRcSlot77, 2u);
  c.vcall(site(54), self, kRcSlot40);
  st32(self + GameObject::kEventId, 0);
  // Read last, so that a change made by a handler or by slots 77 and 40 becomes the result.
  leave(ld32(self + GameObject::kLifeWord));
}
