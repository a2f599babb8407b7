// The region creature's movement: the move step within its region, the rating of a target
// point, the separation from its kind, the chase step and the turn towards the target.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/class_registry_b/region_creature.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

// The nodes of the creature list and the key pair of the objects linked to their scene objects.
namespace CreatureListNode {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kSceneObject = 8;
// These two offsets apply to the key record that a linked object points to, not to the list node
// itself.
inline constexpr uint32_t kFirstKey = 0;
inline constexpr uint32_t kSecondKey = 4;
}  // namespace CreatureListNode

namespace {

namespace C = RegionCreature;

// Table indices for c.vcall, not byte offsets.
constexpr uint32_t kSlotSteer = 149;
constexpr uint32_t kSlotGoHome = 151;
constexpr uint32_t kSlotCount = 177;
constexpr uint32_t kSlotReach = 183;
constexpr uint32_t kEventChase = 0x16000008u;
constexpr uint32_t kMoveOneBits = 0x3F800000u;
constexpr uint32_t kMoveTwoBits = 0x40000000u;
constexpr uint32_t kMoveTenthBits = 0x3DCCCCCDu;
constexpr uint32_t kLerpBits = 0x3D4CCCCDu;  // 0.05
constexpr uint32_t kMoveRotationMode = 4;

uint32_t move_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

double move_length4(GuestContext& c, const double d[4]) {
  double s = c.fprec_mul(d[0], d[0]);
  // Each product and each partial sum is rounded through the guest's precision setting, in this
  // order. Regrouping the sum could change the last bits and with them a comparison against a
  // limit.
  for (int i = 1; i < 4; ++i) s = c.fprec(s + c.fprec_mul(d[i], d[i]));
  double zero = ldf32(guest_data::FloatZero);
  return s < zero ? zero : x87_step::fsqrt(c, s);
}

double move_abs_angle_difference(GuestContext& c, GuestSite site, uint32_t n, float a, float b) {
  c.icall_cdecl(site(n), guest_addr::AngleDifference, std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b));
  // The callee leaves its answer on the x87 stack, so it has to be popped exactly once. Dropping
  // the sign makes a turn to the left and one to the right count the same.
  return std::fabs(c.fpop());
}

}  // namespace

// (distance): along the creature's forward axis; AL = 1 when the position had to be corrected.
GUEST_FUNCTION(0x99CF0, RegionCreature_MoveForwardInRegion) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_MoveLocal, self, c.arg(0));
  uint32_t region = ld32(self + C::kRegion);
  uint32_t pos = move_scene(self) + MoverScene::kPosition;
  // With no region the home point test decides alone. Its answer is inverted, so 0 from the test
  // becomes AL = 1, and this path writes no position.
  if (region == 0) {
    c.icall_this(site(2), guest_addr::GameObjectP_TestHomePoint, self);
    c.set_al(c.al() == 0 ? 1 : 0);
    c.ret(4);
    return;
  }
  // The move has already happened, so the test sees the new position through the address.
  c.icall_this(site(3), guest_addr::PointListAsset_TestPosition, region, pos);
  if (c.al() != 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  {
    // The outline point is built in a local and then copied over the position, because the callee
    // still reads the position as its input. The block ends the local's life before c.ret.
    GuestLocal corrected(c, Vec4::kSize, 4);
    c.icall_this(site(4), guest_addr::PathAsset_ClosestOutlinePoint, region, pos, corrected.addr());
    GuestVec4{pos}.copy_from(GuestVec4{corrected.addr()});
  }
  // The position was written directly, so the transform is marked stale here; otherwise the scene
  // object would go on treating the old one as current.
  st8(move_scene(self) + MoverScene::kTransformValid, 0);
  c.set_al(1);
  c.ret(4);
}

// Turns the model's own offset into a step: the y component of the offset becomes the distance
// handed to RegionCreature_MoveForwardInRegion, which also keeps the creature inside its region.
GUEST_FUNCTION(0x9A870, RegionCreature_MoveByModelDelta) {
  uint32_t self = c.g_ecx;
  uint32_t step;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    // Zeroed first, so the step is 0.0 if the callee leaves the vector untouched.
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    // Loaded as a word, since the bits are passed on as an argument without any arithmetic.
    step = ld32(v + Vec4::kY);
  }
  c.call_this(site(2), RegionCreature_MoveForwardInRegion, self, step);
  c.ret(0);
}

// (point): 0 = not a target; 3, 2, 1 by how directly the creature faces it.
GUEST_FUNCTION(0x99D90, RegionCreature_RateTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  // Each exit must set EAX and remove the one argument, so all results go through here.
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(4);
  };
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Any of the flags in 0x203 on the active character rules out every target. With no active
  // character this check is skipped.
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, 0x203u);
    if (c.g_eax != 0) return answer(0);
  }
  uint32_t region = ld32(self + C::kRegion);
  // A null region sets no limit; otherwise a point outside it is refused before any distance is
  // worked out.
  if (region != 0) {
    c.icall_this(site(2), guest_addr::PointListAsset_TestPosition, region, point);
    if (c.al() == 0) return answer(0);
  }
  uint32_t scene = move_scene(self);
  // The probe point r stays on the x87 stack into the difference.
  double r[4];
  for (uint32_t i = 0; i < 4; ++i) r[i] = ldf32(scene + MoverScene::kPosition + 4 * i);
  float forward = ldf32(self + C::kForwardOffset);
  // The probe point lies the forward offset ahead of the scene position. The vector (0, 0,
  // forward, 0) is rotated and added, so with no rotation an offset of 2 moves (1, 0, 5) to (1, 0,
  // 7). A zero offset skips the matrix work.
  if (forward != ldf32(guest_data::FloatZero)) {
    GuestLocal m(c, Matrix4::kSize, 4), v(c, Vec4::kSize, 4), out(c, Vec4::kSize, 4);
    c.icall_this(site(3), guest_addr::BuildRotationMatrix, m.addr(), scene + MoverScene::kRotation,
                 kMoveRotationMode);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, forward);
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    // The sum stays in a double at guest precision; storing it as a float here would round it once
    // more than the guest does.
    for (uint32_t i = 0; i < 4; ++i) r[i] = c.fprec_add(r[i], ldf32(out + 4 * i));
  }
  double d[4];
  for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec_sub(r[i], ldf32(point + 4 * i));
  double len = move_length4(c, d);
  // The outer limit is included and the inner one is not: with limits 1 and 10, a length of 10 is
  // rated while a length of 1 answers 0.
  if (len > ldf32(self + C::kOuterDistance) || len <= ldf32(self + C::kInnerDistance)) return answer(0);
  // The distance was measured from the probe point, but the yaw is asked for the creature itself.
  c.icall_this(site(5), guest_addr::GameObject_YawFromPoint, self, point);
  float yaw_to = static_cast<float>(c.fpop());
  double a = move_abs_angle_difference(c, site, 6, ldf32(scene + MoverScene::kYaw), yaw_to);
  // The first limit is 0.1 and the second a quarter of pi, about 0.785. A difference of 0.05 rates
  // 3, 0.5 rates 2 and 1.0 rates 1.
  if (a < ldf32(guest_data::FloatTenth)) return answer(3);
  if (a < ldf32(guest_data::FloatQuarterPi)) return answer(2);
  answer(1);
}

// (radius, position): pushed away in x and z from every other creature of the kind within the
// radius; the result becomes the scene position. AL = 0.
GUEST_FUNCTION(0x9A4A0, RegionCreature_KeepApart) {
  uint32_t self = c.g_ecx;
  float radius = c.arg_f32(0);
  uint32_t position = c.arg(1);
  uint32_t scene = move_scene(self);
  // The caller's vector is the working copy. What it held before is lost, and on return it holds
  // the final position.
  GuestVec4{position}.copy_from(GuestVec4{scene + MoverScene::kPosition});
  // The loop refills just x and z, so a difference in height does not enter the length.
  double d[4] = {0, 0, 0, 0};
  for (uint32_t node = ld32(guest_data::CreatureListHead); node != 0; node = ld32(node + CreatureListNode::kNext)) {
    uint32_t s = ld32(node + CreatureListNode::kSceneObject);
    // Nodes without a scene object, a linked object or a complete key pair are passed over, as are
    // objects whose first key is not this creature's kind.
    if (s == 0) continue;
    c.icall_this(site(1), guest_addr::SceneObject_GetLink324, s);
    uint32_t other = c.g_eax;
    if (other == 0) continue;
    uint32_t keys = ld32(other + C::kRegistryKeys);
    if (keys == 0 || ld32(keys + CreatureListNode::kFirstKey) == 0 || ld32(keys + CreatureListNode::kSecondKey) == 0 ||
        ld32(keys + CreatureListNode::kFirstKey) != C::kOwnKey)
      continue;
    // The creature is on the list itself and must not push itself away; the active character does
    // not push it either.
    if (s == scene || s == ld32(guest_data::ActiveCharacterSceneObject)) continue;
    uint32_t o = ld32(other + RegisteredObject::kSceneObject) + MoverScene::kPosition;
    // The difference is taken from the working copy, which earlier neighbours may have moved
    // already. Pushes add up, and the result can depend on the order of the list.
    d[0] = static_cast<float>(c.fprec(static_cast<double>(ldf32(position + Vec4::kX)) - ldf32(o + Vec4::kX)));
    d[2] = static_cast<float>(c.fprec(static_cast<double>(ldf32(position + Vec4::kZ)) - ldf32(o + Vec4::kZ)));
    double len = move_length4(c, d);
    if (len < radius) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), len);
      for (double& x : d) x = static_cast<float>(c.fprec_mul(x, k));
      // The push closes the gap to the radius plus a small guest constant. With a difference of 3
      // in x and 4 in z the length is 5; at radius 6 the push is 1 plus the constant, and x gets
      // 0.6 of it, z 0.8.
      double push = c.fprec_sub(
          c.fprec(static_cast<double>(radius) + ldf32(guest_data::WindClothMeshWindY)), len);
      stf32(position + Vec4::kX, static_cast<float>(c.fprec(ldf32(position + Vec4::kX) + c.fprec(d[0] * push))));
      stf32(position + Vec4::kZ, static_cast<float>(c.fprec(ldf32(position + Vec4::kZ) + c.fprec(d[2] * push))));
    }
  }
  // Written back in any case; with no neighbour in range this stores the position it started from.
  GuestVec4{scene + MoverScene::kPosition}.copy_from(GuestVec4{position});
  st8(scene + MoverScene::kTransformValid, 0);
  c.set_al(0);
  c.ret(8);
}

// (point): follow the point, or go home when no target mode is set.
GUEST_FUNCTION(0x9A8C0, RegionCreature_ChaseStep) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, character, 0x203u);
    if (c.g_eax != 0) {
      // The bit must be set before the restart: RegionCreature_RestartAnimation2A reads it to
      // choose the value 0.6 instead of 10.0, and then clears it.
      st8(self + C::kFlags1348, ld8(self + C::kFlags1348) | 0x10);
      c.icall_this(site(2), guest_addr::RegionCreature_RestartAnimation2A, self);
      c.ret(4);
      return;
    }
  }
  uint16_t mode = ld16(self + C::kTargetModeBits);
  // Bit 0x10 marks a set target mode. Without it the home point becomes the target, bit 0x20 is
  // added (0x01 becomes 0x21) and the step ends with no movement.
  if ((mode & 0x10) == 0) {
    GuestVec4{self + C::kTargetPoint}.copy_from(GuestVec4{self + C::kHomePoint});
    st16(self + C::kTargetModeBits, static_cast<uint16_t>(mode | 0x20));
    // The pointer refers to the creature's own target point. Being nonzero, it also stops
    // RegionCreature_TurnTowardsTarget from replacing that point with the active character's
    // position.
    st32(self + C::kTargetPointer, self + C::kTargetPoint);
    c.vcall(site(3), self, kSlotGoHome, 1u);
    c.ret(4);
    return;
  }
  uint8_t b = ld8(self + C::kBehaviourBits);
  if (ld32(self + C::kLastEvent) == kEventChase) {
    if (b & 0x20) {
      uint32_t pos = move_scene(self) + MoverScene::kPosition;
      double dx = c.fprec(static_cast<double>(ldf32(point + Vec4::kX)) - ldf32(pos + Vec4::kX));
      double dz = c.fprec(static_cast<double>(ldf32(point + Vec4::kZ)) - ldf32(pos + Vec4::kZ));
      // Squared lengths are compared, so the guest constant acts as a squared distance: offsets of
      // 3 and 4 give 25, not 5. The y difference is ignored.
      bool reach = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)) <= ldf32(guest_data::PanLeftSectorStart);
      // Stored before slot 183 is called, so that routine can already read the new value. Steering
      // follows only if it answers AL = 0.
      stf32(self + C::kReach, reach ? 1.0f : 0.0f);
      c.vcall(site(4), self, kSlotReach, point);
      if (c.al() == 0) c.vcall(site(5), self, kSlotSteer, kMoveOneBits);
    } else {
      c.vcall(site(5), self, kSlotSteer, kMoveOneBits);
    }
  } else if (b & 0x10) {
    c.vcall(site(6), self, kSlotCount, point, kMoveOneBits);
    // For other events an answer above 2 steers with 2.0 instead of the 1.0 used while chasing.
    if (c.g_eax > 2) c.vcall(site(7), self, kSlotSteer, kMoveTwoBits);
  }
  {
    GuestLocal p(c, Vec4::kSize, 4);
    // The query works on a copy, so the caller's point stays as it was, and the target is set from
    // whatever the copy holds after the query.
    GuestVec4{p.addr()}.copy_from(GuestVec4{point});
    c.icall_this(site(8), guest_addr::GameObject_SteerQueryOnRecord, self, p.addr());
    if (c.al() != 0) {
      c.icall_this(site(9), guest_addr::GameObject_SetTargetPoint, self, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                   ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
      c.icall_this(site(10), guest_addr::GameObject_FaceTargetGuarded, self, kMoveOneBits);
    } else {
      c.icall_this(site(11), guest_addr::GameObject_TurnTowardsTarget, self, kMoveTenthBits);
    }
    // Both branches leave a float on the x87 stack that is not needed here. This single pop serves
    // both and keeps the stack level.
    c.fpop();
  }
  // The move comes after the turn, so the step already follows the new direction.
  c.call_this(site(12), RegionCreature_MoveByModelDelta, self);
  c.ret(4);
}

// ST0 = the yaw towards the target (or the scene yaw when the target is behind and on top).
GUEST_FUNCTION(0x9AAA0, RegionCreature_TurnTowardsTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = move_scene(self);
  // With no target pointer the target point is refreshed on each call, so the creature keeps
  // following the active character as it moves.
  if (ld32(self + C::kTargetPointer) == 0)
    GuestVec4{self + C::kTargetPoint}.copy_from(
        GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + MoverScene::kPosition});
  // The difference runs from the target to the creature, and is stored as float before the angle
  // is taken.
  float d[4];
  for (uint32_t i = 0; i < 4; ++i)
    d[i] = ldf32(scene + MoverScene::kPosition + 4 * i) - ldf32(self + C::kTargetPoint + 4 * i);
  float yaw = static_cast<float>(x87_step::fpatan(c, d[0], d[2]));
  float scene_yaw = ldf32(scene + MoverScene::kYaw);
  double a = move_abs_angle_difference(c, site, 1, scene_yaw, yaw);
  double flat = c.fprec(c.fprec(static_cast<double>(d[0]) * d[0]) + c.fprec(static_cast<double>(d[2]) * d[2]));
  if (a > ldf32(guest_data::FloatQuarterPi) && flat < ldf32(guest_data::FloatZero)) {
    c.fpush(scene_yaw);
    c.ret(0);
    return;
  }
  // The scene yaw is steered to a quarter turn below the computed yaw: a yaw of 2.0 gives a goal
  // of about 0.43.
  float goal = yaw - ldf32(guest_data::FloatHalfPi);
  c.icall_cdecl(site(2), guest_addr::AngleLerp, std::bit_cast<uint32_t>(scene_yaw), std::bit_cast<uint32_t>(goal), kLerpBits);
  stf32(scene + MoverScene::kYaw, static_cast<float>(c.fpop()));
  st8(scene + MoverScene::kTransformValid, 0);
  // The caller gets the full yaw, neither the goal nor the blended scene yaw, and has to pop it.
  c.fpush(yaw);
  c.ret(0);
}
