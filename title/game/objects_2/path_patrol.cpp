// The path patrol object: its state entries, attack range and destructor, and the type-descriptor
// getters of its stretch. The destructor runs inside the compiler's exception frame in the title;
// no document gives its handler, so the frame stays out.
#include "title/game/objects_2/path_patrol.h"

#include <bit>
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// The transition entry once the value its equality test compares with is known.
void path_patrol_enter_transition(GuestContext& c, GuestSite site, double compare_with) {
  uint32_t self = c.g_ecx;
  float d = c.arg_f32(0);
  uint32_t back = c.arg(1);
  uint32_t mode = 0;
  // Decides whether the object turns during the transition. Of the durations Update passes, 0.0
  // and 1.0 lie below a threshold of 2.0 and give a steering mode, while 2.0 and 3.0 leave mode 0,
  // with which Steer still moves the object but skips the turning.
  if (static_cast<double>(d) == compare_with || static_cast<double>(d) < static_cast<double>(ldf32(guest_data::FloatTwo))) {
    mode = (ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kNoLinkedObject) != 0
               ? PathPatrolObject::kSteerAll
               : PathPatrolObject::kSteerYaw;
  }
  st32(self + PathPatrolObject::kSteering, mode);
  // Update reads this value when the transition's animation ends and picks the next state from it.
  // Its switch knows walk, chase, 9 and 12; with another value the object stays in the transition
  // state.
  st32(self + BehaviourObject::kReturnState, back);
  // The duration is stored as raw float bits, and it has to be in place before the
  // SetModelEntryValue call below, which gets this field's address.
  st32(self + BehaviourObject::kStateParam, c.arg(0));
  // Clears the event first, so a cycle end left over from the previous state is not taken for the
  // end of this animation.
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, PathPatrolObject::kAnimTransition);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + PathPatrolObject::kState, PathPatrolObject::kStateTransition);
  c.ret(8);
}

// Takes the address of the owning field, not the object. The field is zeroed after the delete
// call, so a second pass, or a field that was never filled, does nothing.
void path_patrol_release(GuestContext& c, uint32_t ret, uint32_t owned) {
  uint32_t o = ld32(owned);
  if (o != 0) {
    c.vcall(ret, o, PathPatrolObject::kSlotDelete, 1u);
    st32(owned, 0);
  }
}

float path_patrol_f(uint32_t bits) { return std::bit_cast<float>(bits); }

// The largest finite float, passed as the state 11 time after the recover and stunned bodies,
// where the other calls to that state pass 20.0.
constexpr float kFarthest = std::numeric_limits<float>::max();

// The point count of the patrol's point list.
uint32_t path_patrol_point_count(uint32_t points) {
  // Follows list to item to record to count with no null test on the way, so the list must have
  // been acquired before this is called.
  uint32_t item = ld32(points + AssetRef::kItem);
  return ld32(ld32(item + PathPatrolPoints::kItemRecord) + PathPatrolPoints::kCount);
}

// Shared body of the type-descriptor getters: the descriptor's guest address goes out in EAX and
// no arguments are popped.
void path_patrol_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

// Tears down in reverse order of building: first the area and point list this class owns, then the
// base part through GameObject_Destruct. Either pointer may be null, as after a SetUp that stopped
// early.
GUEST_FUNCTION(0x45480, PathPatrolObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back first, so that virtual calls made during the teardown go through
  // it.
  st32(self, guest_data::PathPatrolObject_vtable);
  path_patrol_release(c, site(1), self + PathPatrolObject::kArea);
  path_patrol_release(c, site(2), self + PathPatrolObject::kPoints);
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// (float duration, int return state), pops 8.
GUEST_FUNCTION(0x45510, PathPatrolObject_EnterTransition) {
  path_patrol_enter_transition(c, site, ldf32(guest_data::FloatZero));
}

// The same, compared with the value its caller left on the x87 stack, which it consumes.
GUEST_FUNCTION(0x45516, PathPatrolObject_EnterTransitionFromStack) {
  // Popped before anything else runs, so the x87 stack is back to the caller's depth and the
  // shared entry gets the value as a plain argument.
  double compare_with = c.fpop();
  path_patrol_enter_transition(c, site, compare_with);
}

// Starts the walk cycle without a duration. Update also uses it to begin a chase and then
// overwrites the state, since both share the animation and steering set here.
GUEST_FUNCTION(0x455B0, PathPatrolObject_EnterWalk) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  st32(self + BehaviourObject::kStateParam, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, PathPatrolObject::kAnimWalk);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + BehaviourObject::kStateParam, 0u);
  st32(self + PathPatrolObject::kState, PathPatrolObject::kStateWalk);
  // An object flagged as having no linked object may turn on all its axes; one that has a linked
  // object turns in yaw only.
  st32(self + PathPatrolObject::kSteering,
       (ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kNoLinkedObject) != 0 ? PathPatrolObject::kSteerAll
                                                                                           : PathPatrolObject::kSteerYaw);
  c.ret(0);
}

// ST0 = the attack range, doubled while the active character is in state 17 or 18.
GUEST_FUNCTION(0x45610, PathPatrolObject_AttackRange) {
  double f = 1.0;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // With no active character the factor stays 1.0 and the plain range is returned.
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_IsInState17Or18, character);
    if (c.al() != 0) f = 2.0;
  }
  // The product is rounded to the guest's current x87 precision before it is pushed. The caller
  // must pop it, as Update's attack_range helper does, or the stack fills up.
  c.fpush(c.fprec(static_cast<double>(ldf32(guest_data::Float_2FB8E8)) * f));
  c.ret(0);
}

GUEST_FUNCTION(0x45500, GetTypeDescriptor_2FB66C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB66C); }
GUEST_FUNCTION(0x45640, GetTypeDescriptor_2FB67C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB67C); }
GUEST_FUNCTION(0x45680, GetTypeDescriptor_2FB64C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB64C); }

// Allocates and builds the object, but leaves model, area and path to SetUp. A failed allocation
// skips the construction and returns null in EAX.
GUEST_FUNCTION(0x467A0, PathPatrolObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PathPatrolObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
    // The CooldownObject table is replaced by the patrol's own a few lines down. No call is made
    // in between, so the last table written is the one later calls use.
    st32(block, guest_data::CooldownObject_vtable);
    // Starts the cooldown at zero remaining, stamped with the current game clock. Update rewrites
    // the same two fields together after an attack.
    st32(block + PathPatrolObject::kCooldown + CountdownTimer::kRemaining, 0);
    st32(block + PathPatrolObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    // Both owned pointers must start as null, because Destruct releases whatever non-null value it
    // finds in them.
    st32(block + PathPatrolObject::kArea, 0);
    st32(block + PathPatrolObject::kPoints, 0);
    st32(block, guest_data::PathPatrolObject_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x46840, PathPatrolObject_Create_Entry46840, PathPatrolObject_Create);

GUEST_FUNCTION(0x45900, PathPatrolObject_DeletingDestructor) { deleting_dtor(c, site, PathPatrolObject_Destruct); }

// EAX = 2, or -1 at the first part missing. The title links its exception frame around the point
// list's construction; no document gives its handler, so the frame stays out.
GUEST_FUNCTION(0x45920, PathPatrolObject_SetUp) {
  uint32_t self = c.g_ecx;
  // Leaves with -1 and undoes nothing. Parts already stored, such as the area, stay in their
  // fields, where Destruct finds and releases them.
  auto fail = [&]() {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PathPatrolObject::kModelId,
               PathPatrolObject::kModelItemId, 0.0f, 1u);
  if (c.g_eax == 0) return fail();
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) return fail();
  // Merges the record's flags into those the object already has, so bits set before this call
  // survive.
  uint32_t flags = ld32(self + PathPatrolObject::kFlagWord) | ld32(record + PathPatrolRecord::kFlags);
  st32(self + PathPatrolObject::kFlagWord, flags);
  // Compares with the full mask: set-up is refused when all the bits of kBadFlags are set
  // together, while a part of them is accepted.
  if ((flags & PathPatrolObject::kBadFlags) == PathPatrolObject::kBadFlags) return fail();
  c.icall_std(site(2), guest_addr::AssetRefB_Create, ld32(record + PathPatrolRecord::kAreaId),
              ld32(record + PathPatrolRecord::kAreaWord));
  st32(self + PathPatrolObject::kArea, c.g_eax);
  if (c.g_eax == 0) return fail();
  c.icall_cdecl(site(3), guest_addr::MemAlloc, AssetRef::kSize, 0u);
  uint32_t points = c.g_eax;
  if (points != 0) c.icall_this(site(4), guest_addr::AssetRef_Construct, points);
  // Stored before the list is acquired, so the object owns it from here on. The failure branch
  // below therefore has to clear the field after deleting the list.
  st32(self + PathPatrolObject::kPoints, points);
  if (points == 0) return fail();
  c.icall_this(site(5), guest_addr::AssetRef_Acquire, points, ld32(record + PathPatrolRecord::kPathId));
  // A path that cannot be acquired is not an error. The list is deleted, kHasPath is not added,
  // and set-up goes on with an object that stays where it is placed.
  if (c.al() == 0) {
    c.vcall(site(6), points, PathPatrolObject::kSlotDelete, 1u);
    st32(self + PathPatrolObject::kPoints, 0);
  } else {
    // Finds the list point that belongs to the object's present position, then moves the object
    // onto it, so the patrol starts on its path and kPointIndex agrees with where it stands.
    c.icall_this(site(7), guest_addr::PathFollower_FindPointForPosition, points, scene + SceneObjectApi::kPosition);
    st32(self + PathPatrolObject::kPointIndex, c.g_eax);
    GuestLocal point(c, PathPatrolPoints::kPointSize);
    c.vcall(site(8), points, PathPatrolObject::kSlotPoint, point.addr(), ld32(self + PathPatrolObject::kPointIndex));
    c.icall_this(site(9), guest_addr::SceneObject_SetPosition, scene, c.g_eax);
    // The buffer is given back after SetPosition, because the address the slot returned may point
    // into it.
    point.release();
    st32(self + PathPatrolObject::kFlagWord, ld32(self + PathPatrolObject::kFlagWord) | PathPatrolObject::kHasPath);
  }
  double zero = ldf32(guest_data::FloatZero);
  // The record's range is copied as bits and a zero means the default: a stored 12.5 stays 12.5, a
  // stored 0.0 becomes 30.0.
  st32(self + BehaviourObject::kNearRadius, ld32(record + PathPatrolRecord::kRange1));
  if (static_cast<double>(ldf32(self + BehaviourObject::kNearRadius)) == zero) stf32(self + BehaviourObject::kNearRadius, 30.0f);
  // Without kLongSecondRange the far radius is 10.0 and the record's second range is ignored. With
  // the flag the record's value is used, and zero becomes 20.0.
  if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kLongSecondRange) == 0) {
    stf32(self + BehaviourObject::kFarRadius, 10.0f);
  } else {
    st32(self + BehaviourObject::kFarRadius, ld32(record + PathPatrolRecord::kRange2));
    if (static_cast<double>(ldf32(self + BehaviourObject::kFarRadius)) == zero) stf32(self + BehaviourObject::kFarRadius, 20.0f);
  }
  c.icall_this(site(10), guest_addr::GameObject_ShrinkScale, self);
  c.icall_this(site(11), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(12), guest_addr::GameObject_SetFlags, self, PathPatrolObject::kQueryFlags);
  // Follows GameObject_SetFlags so that these bits end up clear even if that call set them.
  st32(self + GameObject::kQueryFlags, ld32(self + GameObject::kQueryFlags) & ~PathPatrolObject::kQueryClear);
  // A linked object is required unless the flag rules it out, so failing to create one fails the
  // whole set-up. The attachment is requested in this case alone.
  if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kNoLinkedObject) == 0) {
    c.icall_this(site(13), guest_addr::GameObject_CreateLinkedObject, self, ld32(record + PathPatrolRecord::kLinkedArg), 0u);
    if (c.g_eax == 0) return fail();
    c.icall_this(site(14), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, PathPatrolObject::kAttachParam,
                 PathPatrolObject::kAttachType);
  }
  st32(self + PathPatrolObject::kSteering, 0);
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | BehaviourObject::kReactsToCharacter);
  c.icall_this(site(15), guest_addr::BehaviourObject_EnterState9, self, 45.0f, 1u);
  // Set after the last call, since calls leave their own result in EAX.
  c.g_eax = 2;
  c.ret(0);
}

// The next point of the list (sequential, or random but never the current one) becomes the
// target. A list without points keeps index 0 instead of dividing by zero.
GUEST_FUNCTION(0x45B80, PathPatrolObject_PickNextPoint) {
  uint32_t self = c.g_ecx;
  uint32_t points = ld32(self + PathPatrolObject::kPoints);
  uint32_t n = path_patrol_point_count(points);
  uint32_t index = ld32(self + PathPatrolObject::kPointIndex);
  if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kRandomOrder) != 0) {
    // The random step r runs from 0 to n - 3, so the index moves on by 1 to n - 2 and hits neither
    // the current point nor the one just before it. With n = 5, index 3 and a random 7, r is 7 % 3
    // = 1 and the new index is (3 + 1 + 1) % 5 = 0.
    uint32_t r = 0;
    // Two points would mean a remainder by zero. Leaving r at 0 moves the index by one, which
    // switches between the two.
    if (n != 2) {
      c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
      r = c.g_eax % (n - 2);
    }
    index = n == 0 ? 0 : static_cast<uint32_t>(static_cast<int32_t>(index + r + 1) % static_cast<int32_t>(n));
  } else {
    index += 1;
    // Wraps at the end of the list: with n = 4, index 3 becomes 4 and then 0. The signed test also
    // turns a count of 0 into index 0.
    if (static_cast<int32_t>(index) >= static_cast<int32_t>(n)) index = 0;
  }
  st32(self + PathPatrolObject::kPointIndex, index);
  GuestLocal point(c, PathPatrolPoints::kPointSize);
  c.vcall(site(2), points, PathPatrolObject::kSlotPoint, point.addr(), index);
  // Copied before the release, while the address the slot returned can still be read.
  GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{c.g_eax});
  point.release();
  // Resets the progress measure for the new leg. Without it, the small distance left from the
  // previous leg would make Update end the walk at its first cycle end.
  st32(self + PathPatrolObject::kBestDistance, PathPatrolObject::kFarthestBits);
  c.ret(0);
}

// EAX: 1 when the area record moved the object back (no steering), else the bits of the angles
// that reached their targets (2 pitch, 4 yaw).
GUEST_FUNCTION(0x46850, PathPatrolObject_Steer) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // One aligned guest block holds three parts in a row: the position copy, a working copy of the
  // rotation and the steer query's result.
  GuestLocal frame(c, 2 * 16 + PathPatrolSteer::kQuerySize, 16);
  uint32_t p = frame.addr();
  uint32_t rot = p + 16;
  uint32_t query = rot + 16;
  // Position and yaw are taken before the move. The angles below are worked out from the old
  // position, and the bank from how far the yaw has turned since.
  GuestVec4{p}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
  float yaw_before = ldf32(scene + SceneObjectApi::kRotation + PathPatrolSteer::kYaw);
  uint32_t target = self + GameObject::kTargetPoint;
  // While chasing, the target is refreshed from the active character on each call, replacing the
  // patrol point.
  if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kChasing) != 0) {
    GuestVec4{target}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition});
  }
  uint32_t area = ld32(self + PathPatrolObject::kArea);
  c.icall_this(site(1), guest_addr::GameObject_MoveAndConstrain, self, area, PathPatrolSteer::kMoveMode,
               PathPatrolSteer::kMoveValueBits);
  // The result 1 shares no bit with the angle results 2 and 4, so Update's test for a reached yaw
  // fails here. The rotation is not touched.
  if (c.al() != 0) {
    frame.release();
    c.g_eax = PathPatrolSteer::kCorrected;
    return c.ret(0);
  }
  // An area whose byte is set may redirect the object. The query's answer is written into
  // kTargetPoint itself, so Update's distance check in the walk body measures to the redirected
  // point too.
  if (ld8(area + PathPatrolSteer::kAreaSteers) != 0) {
    c.icall_this(site(2), guest_addr::PathAsset_SteerQuery, area, scene, target, query, 1u);
    if (c.al() != 0) GuestVec4{target}.copy_from(GuestVec4{query + PathPatrolSteer::kQueryTarget});
  }
  uint32_t mode = ld32(self + PathPatrolObject::kSteering);
  if (mode == 0) {
    frame.release();
    c.g_eax = 0;
    return c.ret(0);
  }
  float d[4];
  for (int i = 0; i < 4; ++i) {
    // The difference runs from the target to the object, not the other way round, and the signs of
    // both angles below depend on that.
    d[i] = static_cast<float>(c.fprec(static_cast<double>(GuestVec4{p}.get(i)) - GuestVec4{target}.get(i)));
  }
  GuestVec4{rot}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
  uint32_t result = 0;
  if ((mode & PathPatrolObject::kSteerYaw) != 0) {
    // The push order matters: the x87 arctangent divides ST1 by ST0, so this gives atan2(d[0],
    // d[2]). With d[0] = 1 and d[2] = 0 the heading is a quarter turn.
    c.fpush(d[0]);
    c.fpush(d[2]);
    x87_op_fpatan(c);
    float heading = static_cast<float>(c.fpop());
    c.icall_cdecl(site(3), guest_addr::EaseAngleTowards, rot + PathPatrolSteer::kYaw, heading,
                  PathPatrolSteer::kTurnDivisorBits);
    if (c.al() != 0) result = PathPatrolSteer::kYawReached;
  }
  if ((mode & PathPatrolObject::kSteerPitch) != 0) {
    double s = c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[2]) * d[2]));
    double zero = ldf32(guest_data::FloatZero);
    // h is the horizontal distance. An object 1 above its target and 1 away along the ground has
    // d[1] = 1 and h = 1, so the negated arctangent is minus an eighth of a turn.
    double h = s < zero ? zero : c.fprec_sqrt(s);
    c.fpush(d[1]);
    c.fpush(h);
    x87_op_fpatan(c);
    float pitch = static_cast<float>(-c.fpop());
    c.icall_cdecl(site(4), guest_addr::EaseAngleTowards, rot + PathPatrolSteer::kPitch, pitch,
                  PathPatrolSteer::kTurnDivisorBits);
    if (c.al() != 0) result |= PathPatrolSteer::kPitchReached;
  }
  if ((mode & PathPatrolObject::kSteerBank) != 0) {
    // Banks in proportion to the turn made in this call. The difference is wrapped first, so
    // crossing the end of the angle range does not look like a huge turn. With a factor of 50, a
    // turn of 0.01 asks for 0.5, while 0.02 asks for 1.0 and is cut to the quarter-pi limit. Bank
    // adds no bit to the result.
    float turned = static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + PathPatrolSteer::kYaw)) - yaw_before));
    c.icall_cdecl(site(5), guest_addr::WrapAngle, turned);
    double b = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatFifty)), c.fpop());
    float bank = static_cast<float>(b);
    if (b > static_cast<double>(ldf32(guest_data::FloatQuarterPi))) {
      bank = path_patrol_f(PathPatrolSteer::kBankLimitBits);
    } else if (b < static_cast<double>(ldf32(guest_data::FloatMinusQuarterPi))) {
      bank = -path_patrol_f(PathPatrolSteer::kBankLimitBits);
    }
    c.icall_cdecl(site(6), guest_addr::EaseAngleTowards, rot + PathPatrolSteer::kBank, bank,
                  PathPatrolSteer::kBankDivisorBits);
  }
  GuestVec4{scene + SceneObjectApi::kRotation}.copy_from(GuestVec4{rot});
  // The rotation has just changed, so the world-valid mark is cleared along with it.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  frame.release();
  c.g_eax = result;
  c.ret(0);
}

// EAX = 2, or the spawn's result in the spawn state. A jump-table word that names none of the
// bodies runs none (as a state above 16 does).
GUEST_FUNCTION(0x46B50, PathPatrolObject_Update) {
  uint32_t self = c.g_ecx;
  // These two flags choose the closing steps: to_step4 skips the chase step and the walk call, and
  // walked selects the walk call over the linked-word bits.
  bool walked = false;
  bool to_step4 = false;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PathPatrolObject::kCameraAxes);
  c.vcall(site(2), self, PathPatrolObject::kSlotStep43);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  // Only tests the event and does not consume it. Clearing it is up to the state entries or to an
  // explicit write in a body.
  auto on_end = [&]() { return ld32(self + GameObject::kEventId) == PathPatrolObject::kEventCycleEnd; };
  auto range = [&](uint32_t ret, uint32_t slot) {
    c.vcall(ret, self, slot, 1u);
    return c.al() != 0;
  };
  auto enter9 = [&](uint32_t ret, uint32_t param) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState9, self, 45.0f, param);
  };
  auto enter10 = [&](uint32_t ret, float a, uint32_t b) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState10, self, a, b);
  };
  auto enter11 = [&](uint32_t ret, float a) {
    c.icall_this(ret, guest_addr::BehaviourObject_EnterState11, self, a, 0u);
  };
  auto enter12 = [&](uint32_t ret) { c.icall_this(ret, guest_addr::BehaviourObject_EnterState12, self, 0.0f); };
  auto transition = [&](uint32_t ret, float d, uint32_t back) {
    c.call_this(ret, PathPatrolObject_EnterTransition, self, d, back);
  };
  auto attack_range = [&](uint32_t ret) {
    c.call_this(ret, PathPatrolObject_AttackRange, self);
    return c.fpop();
  };
  // Read after the two calls above, so a state they change is the one that runs.
  uint32_t state = ld32(self + PathPatrolObject::kState);
  uint32_t body = 0;
  if (state < PathPatrolObject::kStates) {
    // The table holds full guest addresses. Subtracting the function's entry gives the offset the
    // case labels use, so a word of entry + 0x100 selects body 0x100. The unsigned test above also
    // keeps out negative states.
    body = ld32(guest_data::PathPatrolObject_Update_JumpTable + 4 * state) - site.entry;
  }
  switch (body) {
    case PathPatrolObject::kBodyTimed:
      c.icall_this(site(3), guest_addr::BehaviourObject_UpdateTimedState, self);
      to_step4 = true;
      break;
    case PathPatrolObject::kBodyHit:
      c.icall_this(site(4), guest_addr::BehaviourObject_UpdateHitTimers, self);
      to_step4 = true;
      break;
    case PathPatrolObject::kBodyRecover:
      if (on_end()) enter11(site(5), kFarthest);
      to_step4 = true;
      break;
    case PathPatrolObject::kBodyTransition:
      if (on_end()) {
        switch (ld32(self + BehaviourObject::kReturnState)) {
          case PathPatrolObject::kStateWalk:
            c.call_this(site(6), PathPatrolObject_EnterWalk, self);
            break;
          case 9:
            enter9(site(7), 1);
            break;
          case 12:
            // The range is tested again because the transition took time. If the test now fails,
            // the object goes to state 11 instead of 12.
            if (range(site(8), PathPatrolObject::kSlotRange2)) {
              enter12(site(9));
            } else {
              enter11(site(10), 20.0f);
            }
            break;
          case PathPatrolObject::kStateChase:
            c.call_this(site(11), PathPatrolObject_EnterWalk, self);
            // Must follow EnterWalk, which writes the walk state itself.
            st32(self + PathPatrolObject::kState, PathPatrolObject::kStateChase);
            break;
          default:
            break;
        }
      } else {
        c.call_this(site(12), PathPatrolObject_Steer, self);
      }
      break;
    case PathPatrolObject::kBodyWait:
      if (on_end()) {
        // The return state says which way the wait resolves: 9 drops the chase, 11 begins it, and
        // each then tests the second range to choose a state. Other values change nothing.
        uint32_t back = ld32(self + BehaviourObject::kReturnState);
        if (back == 9) {
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~PathPatrolObject::kChasing);
          if (range(site(13), PathPatrolObject::kSlotRange2)) {
            enter10(site(14), 0.0f, 11);
          } else {
            enter9(site(15), 1);
          }
        } else if (back == 11) {
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | PathPatrolObject::kChasing);
          if (range(site(16), PathPatrolObject::kSlotRange2)) {
            enter12(site(17));
          } else {
            enter11(site(18), 20.0f);
          }
        }
      }
      break;
    case PathPatrolObject::kBodyIdle:
      if (on_end()) {
        if (range(site(19), PathPatrolObject::kSlotRange1)) {
          enter10(site(20), 0.0f, 11);
        } else {
          // Counts the remaining idle cycles. From 3 it stores 2 and re-enters state 9 with 2;
          // from 1 it reaches 0 and the object moves on. The signed type keeps a start value of 0
          // from wrapping to a huge count.
          int32_t left = lds32(self + PathPatrolObject::kStateParam9) - 1;
          st32(self + PathPatrolObject::kStateParam9, static_cast<uint32_t>(left));
          if (left > 0) {
            enter9(site(21), static_cast<uint32_t>(left));
          } else if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kHasPath) != 0) {
            // Comes before the transition, whose duration of 0.0 leaves steering on, so the object
            // already turns towards the new point.
            c.call_this(site(22), PathPatrolObject_PickNextPoint, self);
            transition(site(23), 0.0f, PathPatrolObject::kStateWalk);
          } else {
            enter9(site(24), 1);
          }
        }
      } else {
        c.icall_this(site(25), guest_addr::GameObject_EaseRotationToZero, self, 5u, 20.0f);
      }
      break;
    case PathPatrolObject::kBodyWalk:
      c.call_this(site(26), PathPatrolObject_Steer, self);
      if ((c.g_eax & PathPatrolSteer::kYawReached) != 0) {
        // Once the heading is reached, yaw steering is dropped and the object walks straight on.
        // If yaw was the only bit, Steer returns right after moving.
        st32(self + PathPatrolObject::kSteering, ld32(self + PathPatrolObject::kSteering) & ~PathPatrolObject::kSteerYaw);
      }
      if (on_end()) {
        if (range(site(27), PathPatrolObject::kSlotRange1)) {
          c.icall_cdecl(site(28), guest_addr::DistanceFromActiveCharacter, pos, 0.0f);
          double d = c.fpop();
          st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | PathPatrolObject::kChasing);
          // Cleared by hand because the chase branch below writes the state directly and runs no
          // entry that would do it.
          st32(self + GameObject::kEventId, 0);
          // The comparison is strict: with a range of 4.0, a distance of 6.0 starts a chase, while
          // exactly 4.0 goes to the attack by way of the transition.
          if (attack_range(site(29)) < d) {
            st32(self + PathPatrolObject::kState, PathPatrolObject::kStateChase);
          } else {
            transition(site(30), 3.0f, PathPatrolObject::kSignalState);
          }
        } else {
          c.icall_cdecl(site(31), guest_addr::DistanceSquared3D, pos, self + GameObject::kTargetPoint);
          double e = c.fpop();
          // Arrival is judged by progress, not by closeness. Squared distances of 25, 9 and 16 at
          // successive cycle ends finish the leg at 16, since it is no longer below the best value
          // of 9.
          if (e < static_cast<double>(ldf32(self + PathPatrolObject::kBestDistance))) {
            stf32(self + PathPatrolObject::kBestDistance, static_cast<float>(e));
          } else {
            transition(site(32), 1.0f, 9);
          }
          // Needed when the distance still shrinks: no state is entered then, and the same cycle
          // end would be handled again on the next update.
          st32(self + GameObject::kEventId, 0);
        }
      }
      walked = true;
      break;
    case PathPatrolObject::kBodyLook:
      // The second range is tested on each update in this body; the other decisions wait for the
      // cycle end.
      if (range(site(33), PathPatrolObject::kSlotRange2)) {
        enter12(site(34));
      } else if (on_end()) {
        bool chase = false;
        // A chase from here needs three things: the flag, the active character passing the area
        // test, and a flat distance above the constant. Otherwise the first range decides between
        // state 11 and state 10.
        if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kChaseInArea) != 0) {
          c.icall_this(site(35), guest_addr::TestActiveCharacterAgainstRecord, ld32(self + PathPatrolObject::kArea));
          if (c.al() != 0) {
            c.icall_cdecl(site(36), guest_addr::FlatDistanceFromActiveCharacter, pos);
            chase = c.fpop() > static_cast<double>(ldf32(guest_data::FloatTwenty));
          }
        }
        if (chase) {
          transition(site(37), 2.0f, PathPatrolObject::kStateChase);
        } else if (range(site(38), PathPatrolObject::kSlotRange1)) {
          enter11(site(39), 20.0f);
        } else {
          enter10(site(40), 1.0f, 9);
        }
      }
      break;
    case PathPatrolObject::kBodyChase:
      c.call_this(site(41), PathPatrolObject_Steer, self);
      walked = true;
      if (on_end()) {
        c.icall_cdecl(site(42), guest_addr::FlatDistanceFromActiveCharacter, pos);
        double d = c.fpop();
        // Written as a negated "less than", so a distance equal to the range also starts the
        // attack.
        if (!(attack_range(site(43)) < d)) transition(site(44), 3.0f, PathPatrolObject::kSignalState);
      }
      break;
    case PathPatrolObject::kBodyAttack:
      if (on_end()) {
        // BehaviourObject_SignalCharacterInState12 sets this bit after signalling the character,
        // so state 14 follows an attack that was signalled and state 11 one that was not. The
        // cooldown restarts in both cases.
        if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kNextAttack14) != 0) {
          c.icall_this(site(45), guest_addr::BehaviourObject_EnterState14, self, 0.0f);
        } else {
          enter11(site(46), 20.0f);
        }
        st32(self + PathPatrolObject::kCooldown + CountdownTimer::kRemaining, PathPatrolObject::kCooldownBits);
        st32(self + PathPatrolObject::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        c.icall_this(site(47), guest_addr::SceneObject_BroadcastSlot19, scene, PathPatrolObject::kBroadcastId, 1u);
      } else if ((ld32(self + PathPatrolObject::kFlagWord) & PathPatrolObject::kLongSecondRange) != 0) {
        if (ld32(self + GameObject::kEventId) == PathPatrolObject::kEventSpawnCue) {
          // Consumes the cue, so that one cue event spawns once.
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(48), guest_addr::CooldownObject_SpawnFromAttachment, self);
        }
      } else {
        c.vcall(site(49), self, PathPatrolObject::kSlotAttack);
      }
      break;
    case PathPatrolObject::kBodyAfterAttack:
      if (on_end()) enter11(site(50), 20.0f);
      break;
    case PathPatrolObject::kBodyNothing:
      break;
    case PathPatrolObject::kBodyStunned:
      if (on_end()) enter11(site(51), kFarthest);
      break;
    case PathPatrolObject::kBodySpawn:
      if ((ld8(self + PathPatrolObject::kHitByte) & PathPatrolObject::kHitSpawnHook) != 0) {
        c.vcall(site(52), self, PathPatrolObject::kSlotSpawnHook);
      }
      if (on_end()) {
        c.icall_this(site(53), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
        // Leaves at once to keep the spawn's EAX, skipping all the closing steps below.
        return c.ret(0);
      }
      to_step4 = true;
      break;
    default:
      break;
  }
  if (!to_step4) {
    // The flag is read again after the switch, so a chase begun or dropped by a body counts in the
    // same update.
    if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kChasing) != 0) {
      c.vcall(site(54), self, PathPatrolObject::kSlotChaseStep, 0.1f);
    }
  }
  if (!to_step4 && walked) {
    // The linked object is optional here: its bit is cleared if there is one, and the walk slot is
    // called either way.
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    if (linked != 0) {
      st8(linked + PathPatrolObject::kLinkedFlags, ld8(linked + PathPatrolObject::kLinkedFlags) & ~PathPatrolObject::kLinkedByteBit);
    }
    c.vcall(site(55), self, PathPatrolObject::kSlotWalkLinked, 4u);
  } else {
    c.icall_this(site(56), guest_addr::GameObject_SetLinkedWordBits, self, PathPatrolObject::kLinkedWordBit);
  }
  // Tests the whole word, so a single flag, kHasPath included, is enough to skip this call.
  if (ld32(self + PathPatrolObject::kFlagWord) == 0) c.vcall(site(57), self, PathPatrolObject::kSlotIdle);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2: in state 12, unless flag bit 11 is set, tells the active character it is attacked.
GUEST_FUNCTION(0x470D0, BehaviourObject_SignalCharacterInState12) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + BehaviourObject::kFlags) & PathPatrolObject::kNoSignal) == 0 &&
      ld32(self + PathPatrolObject::kState) == PathPatrolObject::kSignalState) {
    // The position is copied into guest stack memory because the signal passes its address to the
    // character.
    GuestLocal at(c, 16);
    GuestVec4{at.addr()}.copy_from(GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    c.vcall(site(1), self, PathPatrolObject::kSlotAttackWord, 0u);
    // Kept in a local because the signal call needs it as its last argument.
    uint32_t r = c.g_eax;
    // The title calls the active character without looking for one; with none the signal is
    // dropped.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (character != 0) {
      c.vcall(site(2), character, PathPatrolObject::kSlotCharacterSignal, PathPatrolObject::kAttackSignal, 0u, 1u,
              at.addr(), r);
      // Set only when a character was there to be signalled. Update's attack body reads it to
      // choose state 14.
      st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) | PathPatrolObject::kNextAttack14);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x47180, GetTypeDescriptor_2FB63C) { path_patrol_answer(c, guest_data::TypeDescriptor2FB63C); }
