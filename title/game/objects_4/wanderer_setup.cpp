// Set-up of the point wanderers, their area reference, the range tests against the active
// character, the twin-point placement and reaction, and the target point behind home.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

void store_bits(uint32_t addr, uint32_t bits) { st32(addr, bits); }

// The set-up of both point-wanderer models: the model, then the range values.
void point_wanderer_setup(GuestContext& c, GuestSite site, uint32_t type_id, bool clear_placed,
                          uint32_t near_bits, uint32_t far_bits, uint32_t param_bits) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PointWandererModels::kVariantId,
               type_id, 0u, 1u);
  if (c.g_eax == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (clear_placed) {
    st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) & ~PointWandererModels::kPlacedReacts);
  }
  store_bits(self + BehaviourObject::kFarRadius, PointWandererModels::kParamBits);
  store_bits(self + PointWanderer::kNearRangeSq, near_bits);
  store_bits(self + PointWanderer::kFarRangeSq, far_bits);
  store_bits(self + PointWanderer::kModelParam, param_bits);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 when the active character's flat squared distance is within the range at `range`.
void character_in_range(GuestContext& c, uint32_t range) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  double d;
  if (scene == 0) {
    d = static_cast<double>(ldf32(guest_data::LargeDistanceSentinel));
  } else {
    uint32_t own = ld32(self + RegisteredObject::kSceneObject);
    double dx = c.fprec(static_cast<double>(ldf32(own + SceneNode::kPosition + Vec4::kX)) -
                        static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(own + SceneNode::kPosition + Vec4::kZ)) -
                        static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kZ)));
    d = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  }
  double limit = static_cast<double>(ldf32(self + range));
  c.set_al(d <= limit ? 1 : 0);  // a NaN on either side is outside
  c.ret(0);
}

// point -= distance * (sin(angle), cos(angle)) on x and z.
void offset_by_angle(GuestContext& c, uint32_t src, uint32_t dst, double angle, double distance) {
  double s = c.fprec_mul(distance, x87_fsin(angle));
  stf32(dst + Vec4::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(src + Vec4::kX)) - s)));
  double co = c.fprec_mul(distance, x87_fcos(angle));
  stf32(dst + Vec4::kZ, static_cast<float>(c.fprec(static_cast<double>(ldf32(src + Vec4::kZ)) - co)));
}

}  // namespace

GUEST_FUNCTION(0x5AB40, PointWanderer_Setup) {
  point_wanderer_setup(c, site, PointWandererModels::kTypeId, false, PointWandererModels::kNearBits,
                       PointWandererModels::kFarBits, PointWandererModels::kModelParamBits);
}

GUEST_FUNCTION(0x5AC70, PointWandererVariant_Setup) {
  point_wanderer_setup(c, site, PointWandererModels::kVariantTypeId, true, PointWandererModels::kVariantNearBits,
                       PointWandererModels::kVariantFarBits, PointWandererModels::kVariantModelParamBits);
}

// (id, value): EAX = 2 when the area reference was made, else -1.
GUEST_FUNCTION(0x5B9A0, PointWanderer_AttachAreaRef) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::AssetRefB_Create, c.arg(0), c.arg(1));
  st32(self + PointWanderer::kAreaRef, c.g_eax);
  c.g_eax = c.g_eax != 0 ? 2u : 0xFFFFFFFFu;
  c.ret(8);
}

GUEST_FUNCTION(0x5B9D0, PointWanderer_IsCharacterInNearRange) {
  character_in_range(c, PointWanderer::kNearRangeSq);
}

GUEST_FUNCTION(0x5BA20, PointWanderer_IsCharacterInFarRange) {
  character_in_range(c, PointWanderer::kFarRangeSq);
}

// (record): the two flank points from the placement record's angle and distance; the record's
// unset distance becomes 2.0 and its angle is advanced, both in place.
GUEST_FUNCTION(0x5AA00, TwinPointBehaviourObject_Place) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  float unset = ldf32(guest_data::FloatZero);
  if (ldf32(rec + TwinPlacement::kDistance) == unset) stf32(rec + TwinPlacement::kDistance, 2.0f);
  double distance = static_cast<double>(ldf32(rec + TwinPlacement::kDistance));
  uint32_t a = self + TwinPointBehaviourObject::kPointA;
  offset_by_angle(c, a, a, static_cast<double>(ldf32(rec + TwinPlacement::kAngle)), distance);
  stf32(rec + TwinPlacement::kAngle,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(rec + TwinPlacement::kAngle)) +
                                   static_cast<double>(ldf32(guest_data::FloatPi)))));
  uint32_t b = self + TwinPointBehaviourObject::kPointB;
  offset_by_angle(c, b, b, static_cast<double>(ldf32(rec + TwinPlacement::kAngle)), distance);
  float range = ldf32(rec + TwinPlacement::kRange);
  stf32(self + TwinPointBehaviourObject::kRange, range == unset ? 8.0f : range);
  st32(self + GameObject::kWord952, ld32(rec + TwinPlacement::kFlags));
  c.ret(4);
}

// Behaviour state 12 when a placed object that reacts has the character within its range,
// otherwise state 11 with the largest range.
GUEST_FUNCTION(0x5B8E0, TwinPointBehaviourObject_ReactToCharacter) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + GameObject::kWord952) & PointWandererModels::kPlacedReacts) != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_cdecl(site(1), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0.0f);
    double d = c.fpop();
    if (d < static_cast<double>(ldf32(self + TwinPointBehaviourObject::kRange))) {
      c.icall_this(site(2), guest_addr::BehaviourObject_EnterState12, self, 0u);
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(3), guest_addr::BehaviourObject_EnterState11, self,
               std::bit_cast<float>(RegisteredObject::kFarthestBits), 0u);
  c.ret(0);
}

// cdecl (src, dst, angle, distance): dst.x and dst.z beside src; dst.y and dst.w untouched.
GUEST_FUNCTION(0x5AFE0, OffsetPointByAngle) {
  offset_by_angle(c, c.arg(0), c.arg(1), static_cast<double>(c.arg_f32(2)), static_cast<double>(c.arg_f32(3)));
  c.ret(0);
}

// The target point behind the saved home position along the scene object's yaw.
GUEST_FUNCTION(0x5C430, SetTargetBehindHome) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  float yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  stf32(self + GameObject::kHomeRotation + Vec4::kY, yaw);
  double dist = static_cast<double>(ldf32(self + BehaviourTargetDistance::kOffset));
  uint32_t home = self + GameObject::kHomePosition;
  uint32_t target = self + GameObject::kTargetPoint;
  offset_by_angle(c, home, target, static_cast<double>(yaw), dist);
  stf32(target + Vec4::kY, ldf32(home + Vec4::kY));
  c.ret(0);
}
