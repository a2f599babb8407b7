// The path flyer's frame update: waiting until the controlled character comes near, flying along
// the path with a slope-following speed and a banking roll while carrying its rider, and the
// defeat.
#include <cmath>
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/gameplay_helpers/flyer_group.h"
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
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace PF = PathFlyer;
namespace FF = FlyerFlight;

// Widens a guest float to double, so the products and comparisons below are not rounded to single
// precision first.
double flyer_k(uint32_t addr) { return ldf32(addr); }

}  // namespace

// Moves the path record on by the given step and copies its position and angles to the scene, with
// the roll eased instead of taken directly. Used by both set-ups and by each flying frame. It pops
// its one argument.
GUEST_FUNCTION(0x15AC80, PathFlyer_FollowPath) {
  uint32_t self = c.g_ecx;
  float step = c.arg_f32(0);
  uint32_t path = ld32(self + PF::kPathRecord);
  uint32_t scene = ld32(self + PF::kSceneObject);
  c.icall_this(site(1), guest_addr::PathRecordE_AdvanceRerolling, path, step, 1u, 1u);
  guest_copy(scene + SceneNode::kPosition, path + FF::kPathPosition, 16);
  st8(scene + SceneNode::kWorldValid, 0);
  {
    GuestLocal angle(c, 4, 4);
    // The easing works in place through a pointer, so the current roll is copied to a local, eased
    // there and written back below.
    st32(angle.addr(), ld32(scene + SceneNode::kRotation + Vec4::kZ));
    // The product is compared on the x87 stack; only the argument rounds it.
    double v = c.fprec(flyer_k(path + FF::kPathTurn) * flyer_k(guest_data::Float_2FD964));
    float target = static_cast<float>(v);
    // The roll follows the path's turn, held between a positive and a negative limit. A value
    // between the bounds is used as it is.
    if (v > flyer_k(guest_data::FloatSixthPi)) {
      target = std::bit_cast<float>(FF::kBankLimitBits);
    } else if (v < flyer_k(guest_data::Float_306E64)) {
      target = std::bit_cast<float>(FF::kBankLimitNegBits);
    }
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, angle.addr(), target, 10.0f);
    // The path's pitch is negated for the scene; PathFlyer_Update uses the same negated value as
    // its slope.
    stf32(scene + SceneNode::kRotation + Vec4::kX, -ldf32(path + FF::kPathPitch));
    st32(scene + SceneNode::kRotation + Vec4::kY, ld32(path + FF::kPathYaw));
    st32(scene + SceneNode::kRotation + Vec4::kZ, ld32(angle.addr()));
    stf32(scene + SceneNode::kRotation + Vec4::kW, 0.0f);
    // Cleared again because the rotation was written after the first clear.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(4);
}

// State 0 waits for the character, state 1 flies along the path and poses the rider, and state 2
// plays the defeat to its end. It returns 2 to go on and 0xFFFFFFFF when the defeat is over; while
// flying, the path-end slot can supply the result.
GUEST_FUNCTION(0x15C660, PathFlyer_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PF::kSceneObject);
  uint32_t result = 2;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PF::kParamBlock);
  c.vcall(site(2), self, FF::kSlotFrameStart);
  uint32_t state = ld32(self + PF::kState);
  if (state == 0) {
    uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
    double d2;
    // Distance is measured over x and z, ignoring height. Without a character a large constant is
    // used, so the flyer goes on waiting.
    if (character_scene != 0) {
      double dx = c.fprec(flyer_k(scene + SceneNode::kPosition + Vec4::kX) -
                          flyer_k(character_scene + SceneNode::kPosition + Vec4::kX));
      double dz = c.fprec(flyer_k(scene + SceneNode::kPosition + Vec4::kZ) -
                          flyer_k(character_scene + SceneNode::kPosition + Vec4::kZ));
      d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    } else {
      d2 = flyer_k(guest_data::LargeDistanceSentinel);
    }
    // The comparison is strict: with a squared wake distance of 25, a character 3 and 4 units away
    // gives exactly 25 and does not wake the flyer.
    if (d2 < flyer_k(self + PF::kWakeDistanceSq)) {
      // The result is not set here, so whatever the wake slot returned becomes this update's
      // result.
      c.vcall(site(3), self, FF::kSlotWake);
      c.ret(0);
      return;
    }
    // Both exits from the waiting state skip the frame-end slot at the bottom.
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (state == 1) {
    // The speed factor was worked out from the slope of the previous frame; this frame's value is
    // stored further down, after the move.
    float target = static_cast<float>(c.fprec(flyer_k(self + PF::kSpeedFactor) * flyer_k(self + PF::kBaseSpeed)));
    c.icall_cdecl(site(4), guest_addr::EaseFloatTowards, self + PF::kSpeed, target, 10.0f);
    c.call_this(site(5), PathFlyer_FollowPath, self, ldf32(self + PF::kSpeed));
    uint32_t path = ld32(self + PF::kPathRecord);
    double q = -flyer_k(path + FF::kPathPitch);
    double zero = flyer_k(guest_data::FloatZero);
    // The slope's sign picks the weight: 0.5 below zero and -0.025 above. At exactly zero the
    // weight does not matter, since the slope multiplies it and the factor becomes 1.
    double a = 1.0, b = 1.0;
    if (q < zero) {
      a = 0.5;
      // A slope far enough below zero eases the animation parameter towards 0; otherwise it eases
      // towards 1.
      if (q < flyer_k(guest_data::Float_2F5628)) b = 0.0;
    } else if (q > zero) {
      a = static_cast<double>(-0.025f);
    }
    // Limited only after the choices above, so they see the real slope while the speed factor sees
    // at most a sixth of pi.
    if (q > flyer_k(guest_data::FloatSixthPi)) {
      q = flyer_k(guest_data::FloatSixthPi);
    } else if (q < flyer_k(guest_data::Float_306E64)) {
      q = flyer_k(guest_data::Float_306E64);
    }
    stf32(self + PF::kSpeedFactor,
          static_cast<float>(c.fprec(flyer_k(guest_data::FloatOne) +
                                     c.fprec(c.fprec(a * flyer_k(guest_data::Float_306E60)) * std::fabs(q)))));
    c.icall_cdecl(site(6), guest_addr::EaseFloatTowards, self + FF::kAnimParam, static_cast<float>(b), 10.0f);
    uint32_t rider = ld32(self + PF::kRider);
    if (rider != 0) {
      GuestLocal n(c, FF::kPointRecordSize, 4);
      c.icall_this(site(7), guest_addr::SceneObject_QueryAttachments, scene, FF::kRiderPointId, n.addr(), 0u, 0u);
      if (c.g_eax != 0) {
        // The rider sits at the model's rider point; if the query fails it takes the flyer's own
        // position. FlyerRider_Update then limits the bank and shows the pose.
        guest_copy(rider + FF::kRiderPose, n + FF::kPointPosition, 16);
      } else {
        guest_copy(rider + FF::kRiderPose, scene + SceneNode::kPosition, 16);
      }
      guest_copy(rider + FF::kRiderOrientation, scene + SceneNode::kRotation, 16);
    }
    if ((ld32(self + PF::kBehaviour) & 4) != 0) c.icall_this(site(8), guest_addr::PathFlyer_DropAttack, self);
    if ((ld32(self + PF::kBehaviour) & FF::kPathEndCheck) != 0) {
      c.vcall(site(9), self, FF::kSlotPathEnd);
      // The path-end slot's answer replaces the default 2, so it can end the flyer.
      result = c.g_eax;
    }
  } else if (state == 2) {
    // PathFlyer_StartDefeat clears the event, so an end value seen here was set after the defeat
    // began.
    if (ld32(self + FF::kEvent) == FF::kEventEnd) {
      c.icall_cdecl(site(10), guest_addr::SpawnTypedObjectAtObject, FF::kDefeatSpawnType, scene, 0u);
      // The done flag makes PathFlyer_SetupDeferred refuse this flyer from now on.
      st32(self + PF::kBehaviour, ld32(self + PF::kBehaviour) | PF::kDoneFlag);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    if ((ld8(self + FF::kDefeatFlags) & 8) != 0) c.vcall(site(11), self, FF::kSlotDefeated);
    c.icall_this(site(12), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
  }
  c.vcall(site(13), self, FF::kSlotFrameEnd);
  c.g_eax = result;
  c.ret(0);
}

// Returns 0xFFFFFFFF once the path follower is at its end. Until then it may start the next
// animation, and it returns 2.
GUEST_FUNCTION(0x15B1C0, PathFlyer_CheckPathEnd) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::PathFollower_AtEnd, ld32(self + PF::kPathRecord));
  if (c.al() != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // A new animation is chosen only when the current one has ended, and not at all with bit 0x80
  // set.
  if ((ld32(self + PF::kBehaviour) & 0x80) == 0 && ld32(self + FF::kEvent) == FF::kEventEnd) {
    c.icall_cdecl(site(2), guest_addr::GroundDistanceSqFromActiveCharacter,
                  ld32(self + PF::kSceneObject) + SceneNode::kPosition);
    double d2 = c.fpop();
    // Both sides are squared: with the default of 100, a character nearer than 10 units starts
    // animation 27, otherwise 25.
    if (d2 < flyer_k(self + PF::kDropDistanceSq)) {
      c.icall_this(site(3), guest_addr::Obj320F00_StartAnim27, self);
    } else {
      c.icall_this(site(4), guest_addr::Obj320F00_StartAnim25, self);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Takes a hit vector and the object that dealt it, picks the defeat animation's parameter from the
// direction, lets the rider go and moves the flyer to state 2. It pops both arguments.
GUEST_FUNCTION(0x15ADA0, PathFlyer_StartDefeat) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0), attacker = c.arg(1);
  uint32_t scene = ld32(self + PF::kSceneObject);
  // An end event left from the flying animation would otherwise finish the defeat on its first
  // frame.
  st32(self + FF::kEvent, 0);
  // x is pushed before z, so the instruction computes the angle of x over z: a vector along +z has
  // heading 0, one along +x a quarter turn.
  c.fpush(flyer_k(v + Vec4::kX));
  c.fpush(flyer_k(v + Vec4::kZ));
  x87_op_fpatan(c);
  double heading = c.fpop();
  // Adding pi reverses the vector before the flyer's yaw is taken off. A vector along +z against a
  // yaw of pi gives 0 + pi - pi = 0, which is under 45 degrees and sets the parameter to 0; wider
  // angles give 1.
  float arg = static_cast<float>(c.fprec(c.fprec_add(heading, flyer_k(guest_data::FloatPi)) -
                                         flyer_k(scene + SceneNode::kRotation + Vec4::kY)));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, arg);
  double t = std::fabs(c.fpop());
  stf32(self + FF::kAnimParam, t < flyer_k(guest_data::FloatQuarterPi) ? 0.0f : 1.0f);
  c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, FF::kDefeatAnim);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + FF::kAnimParam, 0u);
  uint32_t rider = ld32(self + PF::kRider);
  if (rider != 0) {
    st32(rider + FlyerRider::kState, 1);  // it spawns its dropped object and leaves
    // The flyer must forget the rider, which now removes itself, so that later frames do not write
    // a pose into it.
    st32(self + PF::kRider, 0);
  }
  if ((ld32(self + PF::kBehaviour) & 0x8000) != 0) c.vcall(site(4), self, FF::kSlotDefeatNotify);
  if (scene != 0 && (ld32(scene + FF::kGroupMask) & 1) != 0) {
    c.icall_this(site(5), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  }
  c.vcall(site(6), self, FF::kSlotAttacker, attacker);
  // The knock slot is called only if the slot before it answered with a non-zero low byte.
  if (c.al() != 0) c.vcall(site(7), self, FF::kSlotKnock, 0.5f);
  // Set last, so the virtual calls above still see the state the flyer was in when it was hit.
  st32(self + PF::kState, PF::kStateDefeated);
  c.ret(8);
}

// Turns a hit record into a defeat at once, with no count of hits. The vector is passed by its
// address inside the record, the other field by value.
GUEST_FUNCTION(0x15AE90, PathFlyer_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  c.call_this(site(1), PathFlyer_StartDefeat, self, record + FF::kHitVector, ld32(record + FF::kHitAttacker));
  c.g_eax = 2;
  c.ret(4);
}
