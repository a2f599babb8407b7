// The path-bound family's circling: the set-up on the circle about the path point, the handler of
// states 22 and 23, the two per-frame updates around it, the subclasses' destructor and the
// steering of the model towards the target point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;
namespace PB = PathBoundObject;
namespace PV = PathBoundVariant;

// The -1 answer of both the set-up and the per-frame updates; the value 2 reports success from
// either.
constexpr uint32_t kCircleFailed = 0xFFFFFFFFu;
constexpr uint32_t kCircleSlotTest = 122;
constexpr uint32_t kCircleSlotTail = 77;
constexpr uint32_t kCircleTailArg = 4;
constexpr uint32_t kCircleSlotAfterLow = 40;
constexpr uint32_t kCircleRecordSize = 32;
constexpr float kCircleRateNear = 20.0f;
constexpr float kCircleRateAway = 10.0f;
// In radians, about 0.8727. Held as a bit pattern so that the limit is exact to the last bit.
constexpr uint32_t kSteerBankBits = 0x3F5F66F3u;  // 50 degrees

// Widening a float to double loses nothing, so rounding happens only where a caller applies fprec
// or stores the result.
double circ_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void circ_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

// The steering step with the rates (x, y, z, 0) and notify.
void circ_steer(GuestContext& c, uint32_t ret, uint32_t self, float rate, uint32_t notify) {
  // One rate serves the three axes. The fourth float, 0, only fills its place in the argument
  // list: the steering step does not read it.
  c.icall_this(ret, guest_addr::PathBound_SteerTowardsTarget, self, rate, rate, rate, 0.0f, notify);
}

// The two per-frame updates: idle objects answer -1; the high states continue in their own step.
template <class Low>
void circ_update(GuestContext& c, GuestSite site, Low low) {
  uint32_t self = c.g_ecx;
  // Tested before anything else, so an idle object gets neither the camera axes nor the frame
  // slot.
  if ((ld32(self + PB::kClassFlags) & PV::kClassIdle) != 0) return circ_answer(c, kCircleFailed);
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PV::kParamBlock);
  c.vcall(site(2), self, PV::kSlotFrame);
  // Read after the frame slot has run, so a state changed there already decides the path of this
  // frame.
  if (ld32(self + GameObject::kBehaviourState) > 23) {
    // A jump, not a call: the later step returns straight to the caller of this update and its own
    // EAX is the answer, so the 2 below is not written. ECX is loaded again because the calls
    // above may have changed it.
    c.g_ecx = self;
    c.ijump(guest_addr::PathBound_UpdateStates24To28);
    return;
  }
  low(self);
  circ_answer(c, 2);
}

}  // namespace

// The subclasses' destructor is the base's.
GUEST_FUNCTION(0x175AC0, PathBoundVariant_Destruct) { c.ijump(guest_addr::PathBoundObject_Destruct); }

// EAX = 2 once the base set-up is done and the object stands on its circle about the path point.
GUEST_FUNCTION(0x175440, PathBound_SetUpOnCircle) {
  uint32_t self = c.g_ecx;
  // Has to come first, because it stores the projected path point in kHomePosition, which is the
  // circle's centre below.
  c.icall_this(site(1), guest_addr::PathBoundObject_Setup, self);
  if (c.g_eax != 2) return circ_answer(c, kCircleFailed);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition, centre = self + GameObject::kHomePosition;
  // With a = yaw - pi the place is centre - r (sin a, cos a). For centre x 10, z 20, radius 2 and
  // a yaw of pi, a is 0 and the object stands at x 10, z 18. Sine and cosine take the angle
  // already rounded to float, the same value that is stored.
  float a = static_cast<float>(c.fprec(circ_f(scene + SceneNode::kRotation + Vec4::kY) - circ_f(guest_data::FloatPi)));
  stf32(self + PV::kCircleAngle, a);
  double radius = circ_f(self + PB::kRadius);
  stf32(pos + Vec4::kX, static_cast<float>(c.fprec(circ_f(centre + Vec4::kX) -
                                                   c.fprec_mul(radius, x87_step::fsin(c, a)))));
  st32(pos + Vec4::kY, ld32(centre + Vec4::kY));
  stf32(pos + Vec4::kZ, static_cast<float>(c.fprec(circ_f(centre + Vec4::kZ) -
                                                   c.fprec_mul(radius, x87_step::fcos(c, a)))));
  // The position was written directly into the node, so its world-valid flag has to be cleared.
  st8(scene + SceneNode::kWorldValid, 0);
  c.icall_this(site(2), guest_addr::PathBound_StepCircleTarget, self);
  circ_answer(c, 2);
}

// States 22 (steering to the point the path proposes) and 23 (steering away from the character).
// EAX = slot 77's answer.
GUEST_FUNCTION(0x1758A0, PathBound_UpdateStates22To23) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  uint32_t ref = ld32(self + PB::kPathRef);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (state == 22) {
    c.vcall(site(1), self, kCircleSlotTest, 1u);
    if (c.al() != 0) {
      // Only the field changes. The local copy still says 22, so this frame does not steer and the
      // branch for 23 first runs on the next call.
      st32(self + GameObject::kBehaviourState, 23);
    } else {
      // With a zero byte the path is not asked and the present target stays.
      if (ld8(ref + AssetRefB::kCircleListId) != 0) {
        GuestLocal record(c, kCircleRecordSize, 4);
        c.icall_this(site(2), guest_addr::PathAsset_SteerQuery, ref, scene, self + GameObject::kTargetPoint,
                     record.addr(), 0u);
        // The proposal goes to a local record first, so a refusal leaves the old target whole.
        if (c.al() != 0) GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{record.addr()});
      }
      circ_steer(c, site(3), self, kCircleRateNear, 1u);
    }
  } else if (state == 23) {
    // Steers before a new target is picked, so the move uses the target of an earlier frame.
    // Notify is 0, which keeps the circle step from replacing that target on arrival.
    circ_steer(c, site(4), self, kCircleRateAway, 0u);
    // The remainder is signed: a counter of -1 gives -1, passed on as 0xFFFFFFFF, so the argument
    // can be -1, 0 or 1.
    int32_t parity = lds32(guest_data::GameStateFrameCounter) % 2;
    c.icall_this(site(5), guest_addr::PathBound_PickTargetAwayFromCharacter, self, 0u, static_cast<uint32_t>(parity));
    c.vcall(site(6), self, kCircleSlotTest, 1u);
    if (c.al() != 0) {
      // While the slot says yes, the parameter closes 1/divisor of its gap to 1 on each call: from
      // 0.5 with divisor 2 it goes to 0.75, then 0.875.
      double k = circ_f(guest_data::FloatOne);
      double p = circ_f(self + PB::kStateParam);
      stf32(self + PB::kStateParam,
            static_cast<float>(c.fprec(p + c.fprec(c.fprec(k - p) * c.fprec(k / circ_f(self + PB::kEaseDivisor))))));
    } else {
      c.icall_this(site(7), guest_addr::PathBoundObject_CheckEventAndDistance, self);
      if (c.al() != 0) {
        // Renews the path point from the object's present position before state 22 takes over
        // again.
        c.icall_this(site(8), guest_addr::PathAsset_ProjectPosition, ref, scene + SceneNode::kPosition,
                     self + GameObject::kHomePosition, ldf32(self + PB::kRadius));
        st32(self + GameObject::kBehaviourState, 22);
      }
    }
  }
  // Runs for states other than 22 and 23 too, and its EAX is left untouched as the answer.
  c.vcall(site(9), self, kCircleSlotTail, kCircleTailArg);
  c.ret(0);
}

GUEST_FUNCTION(0x175AE0, PathBound_UpdateWithStates9To21) {
  circ_update(c, site, [&](uint32_t self) {
    c.icall_this(site(3), guest_addr::PathBound_UpdateStates9To21, self);
    c.vcall(site(4), self, kCircleSlotAfterLow);
  });
}

GUEST_FUNCTION(0x175B40, PathBound_UpdateWithStates22To23) {
  // The handler's own answer is dropped, since circ_update writes 2 after it.
  circ_update(c, site, [&](uint32_t self) { c.call_this(site(3), PathBound_UpdateStates22To23, self); });
}

// (rates by value, notify): turns the model towards the target (yaw, pitch, a bank limited to 50
// degrees) and moves it along its own forward axis by the model's motion scaled by the pitch;
// with notify, a target within reach gives way to the next point on the circle.
GUEST_FUNCTION(0x1754E0, PathBound_SteerTowardsTarget) {
  uint32_t self = c.g_ecx;
  float rate_pitch = c.arg_f32(0), rate_yaw = c.arg_f32(1), rate_roll = c.arg_f32(2);
  // Only the low byte counts: 0x101 means yes, 0x100 means no.
  bool notify = (c.arg(4) & 0xFFu) != 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t target = self + GameObject::kTargetPoint;
  uint32_t pos = scene + SceneNode::kPosition;
  {
    // One block on the guest stack holds five vectors and the matrix, because the guest functions
    // called below take guest addresses.
    GuestLocal frame(c, 5 * Vec4::kSize + Matrix4::kSize, 4);
    uint32_t rot = frame.addr(), p = rot + Vec4::kSize, m = p + Vec4::kSize, fwd = m + Vec4::kSize,
             moved = fwd + Vec4::kSize, mat = moved + Vec4::kSize;
    GuestVec4{rot}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    double yaw0 = circ_f(rot + Vec4::kY);
    GuestVec4{p}.copy_from(GuestVec4{pos});
    // Position minus target, not the reverse, because the model's forward axis is -z. From z 10
    // towards a target at the origin the bearing is atan2(0, 10) = 0, and yaw 0 moves the object
    // down to smaller z.
    double dx = c.fprec(circ_f(p + Vec4::kX) - circ_f(target + Vec4::kX));
    double dy = c.fprec(circ_f(p + Vec4::kY) - circ_f(target + Vec4::kY));
    double dz = c.fprec(circ_f(p + Vec4::kZ) - circ_f(target + Vec4::kZ));
    float bearing = static_cast<float>(x87_step::fpatan(c, dx, dz));
    double s = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
    double h = s < circ_f(guest_data::FloatZero) ? 0.0 : x87_step::fsqrt(c, s);
    ease_angle(c, site(1), rot + Vec4::kY, bearing, rate_yaw);
    // An object 3 above its target and 10 away on the ground aims for -atan2(3, 10), about -0.29.
    ease_angle(c, site(2), rot + Vec4::kX, static_cast<float>(-x87_step::fpatan(c, dy, h)), rate_pitch);
    // Measures the turn really made by the easing, so yaw has to be eased before the bank is
    // worked out. Wrapping keeps a jump by a full turn from counting as a large one.
    double turn = wrap_angle(c, site(3), static_cast<float>(c.fprec(circ_f(rot + Vec4::kY) - yaw0)));
    double b = c.fprec_mul(circ_f(guest_data::FloatFifty), turn);
    float bank = static_cast<float>(b);
    // The limits compared here are guest data, while the value put in their place is
    // kSteerBankBits; a change to one needs the other checked.
    if (b > circ_f(guest_data::Float_32A064))
      bank = std::bit_cast<float>(kSteerBankBits);
    else if (b < circ_f(guest_data::Float_32A060))
      bank = -std::bit_cast<float>(kSteerBankBits);
    ease_angle(c, site(4), rot + Vec4::kZ, bank, rate_roll);
    GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{rot});
    st8(scene + SceneNode::kWorldValid, 0);
    // Without a model the motion record stays empty: a distance of 0 keeps the object in place.
    guest_fill32(m, 0, 4);
    c.icall_this(site(5), guest_addr::GameObject_ApplyModelOffset, self, m, 0u);
    double pitch = circ_f(rot + Vec4::kX);
    double zero = circ_f(guest_data::FloatZero);
    double factor = pitch < zero   ? circ_f(guest_data::Float_2EE920)
                    : pitch > zero ? circ_f(guest_data::Float_306E6C)
                                   : 1.0;
    // The factor above follows the sign of the full pitch; only the amount is clamped. With limit
    // -0.5, base 1 and factor 0.5, a pitch of -1 gives 1 + 0.5 x 0.5 = 1.25.
    double pc = pitch;
    if (pc > circ_f(guest_data::FloatSixthPi))
      pc = circ_f(guest_data::FloatSixthPi);
    else if (pc < circ_f(guest_data::Float_306E64))
      pc = circ_f(guest_data::Float_306E64);
    double f = c.fprec(circ_f(guest_data::FloatOne) +
                       c.fprec(c.fprec(circ_f(guest_data::Float_306E60) * std::fabs(pc)) * factor));
    // Only the size of the z motion is used; the direction comes from the rotated forward vector.
    double dist = c.fprec(f * std::fabs(circ_f(m + Vec4::kZ)));
    GuestVec4 fv{fwd};
    fv.set(0, 0.0f);
    fv.set(1, 0.0f);
    fv.set(2, static_cast<float>(-dist));
    fv.set(3, 0.0f);
    c.icall_this(site(6), guest_addr::BuildRotationMatrix, mat, rot, CloneItem::kRotationMode);
    c.icall_std(site(7), guest_addr::Xgx_VectorTransform, moved, fwd, mat);
    // Adds to the position saved on entry, so the sum does not depend on what the calls in between
    // did to the node.
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
      stf32(pos + k, static_cast<float>(c.fprec(circ_f(p + k) + circ_f(moved + k))));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (notify) {
    // Measured after the move and on the ground only; a difference in height does not delay the
    // arrival.
    double ex = c.fprec(circ_f(pos + Vec4::kX) - circ_f(target + Vec4::kX));
    double ez = c.fprec(circ_f(pos + Vec4::kZ) - circ_f(target + Vec4::kZ));
    if (c.fprec(c.fprec(ex * ex) + c.fprec(ez * ez)) < circ_f(guest_data::FloatFour))
      c.icall_this(site(8), guest_addr::PathBound_StepCircleTarget, self);
  }
  c.ret(20);
}
