// The swarm member: a steering object that wanders from one random point to the next in a ring
// round its swarm's centre, chases the active character on the swarm's request, grows in when
// spawned and shrinks away when its swarm ends.
#include "title/common/random_step.h"
#include "title/game/object_properties/swarm.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

namespace {

namespace Sm = SwarmMember;
namespace So = SteeringObject;

// Moves one swarm member between random points in a ring, turns it towards the active character on
// request, and eases its scale up at the start and down at the end. The model step gives the
// member's own fields neutral values; the init step must come after it, to store the swarm's
// parameter pointer, place the member and start it wandering. Each update looks at the leave byte
// first, then at growth, then at the state. The closest distance so far, reset with every new
// target, shows when a target has been passed.
constexpr uint32_t kSmNoClosest = 0x7F7FFFFFu;
constexpr uint32_t kSmAnimWander = 0x09000003;
constexpr uint32_t kSmModelType = 0x01000073;
constexpr uint32_t kSmModelId = 0x03000002;
constexpr uint32_t kSmStopFlags = 0x203;       // character states that end a chase
constexpr uint32_t kSmSlotChaseOver = 124;
constexpr uint8_t kSmFlagSecondSpeed = 0x02;
constexpr uint8_t kSmFlagGrowIn = 0x10;
constexpr float kSmSmallScale = 0.01f;
constexpr float kSmModelRate = 60.0f;

double sm_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The call leaves its result on the x87 stack, so it is popped here to keep that stack balanced.
double sm_random_float(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// The uniform scale +1204 on the scene object, the fourth component 1.0.
void apply_scale(uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t scale = ld32(self + Sm::kScale);
  st32(scene + SceneNode::kScale + Vec4::kX, scale);
  st32(scene + SceneNode::kScale + Vec4::kY, scale);
  st32(scene + SceneNode::kScale + Vec4::kZ, scale);
  stf32(scene + SceneNode::kScale + Vec4::kW, 1.0f);
  st8(scene + SceneNode::kWorldValid, 0);
}

// Steers to the current wander target (divisor 30, clamped to the vertical band).
void steer_to_target(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t t = self + GameObject::kTargetPoint;
  c.icall_this(ret, guest_addr::SteeringObject_SteerToPoint, self, ld32(t + Vec4::kX), ld32(t + Vec4::kY),
               ld32(t + Vec4::kZ), ld32(t + Vec4::kW), 30.0f, 1u);
}

}  // namespace

// A new heading (turned one way or the other), a random height and a random distance inside the
// ring, and a new target speed.
GUEST_FUNCTION(0x80FA0, SwarmMember_PickWanderTarget) {
  uint32_t self = c.g_ecx;
  uint32_t params = ld32(self + Sm::kParams);
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // An even split: remainders 0 to 4 put the target above the centre, 5 to 9 below it.
  double sign = c.g_eax % 10 >= 5 ? -1.0 : 1.0;
  c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
  double turn = sm_f(guest_data::Float_306C70);
  double heading = sm_f(self + Sm::kHeading);
  // An uneven split: remainders 0 to 3 add the turn and 4 to 9 subtract it, so with evenly spread
  // draws subtraction comes up six times in ten. The heading is not wrapped to one full circle,
  // which the sine and cosine below do not need.
  stf32(self + Sm::kHeading, static_cast<float>(c.fprec(c.g_eax % 10 < 4 ? heading + turn : heading - turn)));
  uint32_t target = self + GameObject::kTargetPoint;
  double rise = c.fprec_mul(sm_random_float(c, site(3)), sm_f(params + SwarmParams::kHeightSpread));
  // With a height spread of 2, a random value of 0.5 and a sign of -1, the target lies 1 below the
  // centre.
  stf32(target + Vec4::kY,
        static_cast<float>(c.fprec(sm_f(params + SwarmParams::kCentre + Vec4::kY) + c.fprec(sign * rise))));
  // This is the largest finite float, so the first distance measured to the new target is smaller
  // and becomes the closest.
  st32(self + So::kClosest, kSmNoClosest);
  // The speed draw steps a second seed and stores it back; the other draws in this method use
  // GameRandomSeed, so the two sequences advance separately.
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  double n = static_cast<double>(static_cast<float>(seed >> 1));
  // With the flag set, the scaled draw is added to a base: n = 0 gives exactly FloatThreeQuarters,
  // where the other formula gives 0.
  if ((ld8(params + SwarmParams::kFlags) & kSmFlagSecondSpeed) != 0) {
    stf32(self + So::kTargetSpeed, static_cast<float>(c.fprec(c.fprec(n * sm_f(guest_data::Float_30F3F4)) +
                                                              sm_f(guest_data::FloatThreeQuarters))));
  } else {
    stf32(self + So::kTargetSpeed, static_cast<float>(c.fprec(n * sm_f(guest_data::Float_30F204))));
  }
  double inner = sm_f(params + SwarmParams::kMinRadius);
  double span = c.fprec(sm_f(params + SwarmParams::kMaxRadius) - inner);
  // Runs from the inner to the outer radius: radii 4 and 10 with a random value of 0.5 give 4 +
  // 0.5 * 6 = 7.
  double distance = c.fprec(inner + c.fprec_mul(sm_random_float(c, site(4)), span));
  double h = sm_f(self + Sm::kHeading);
  c.fpush(h);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(h);
  x87_op_fcos(c);
  double co = c.fpop();
  // The offset is subtracted on both axes: heading 0, centre X 10 and Z 20 and distance 5 give X
  // 10 and Z 15. The target's W is not written here.
  stf32(target + Vec4::kX,
        static_cast<float>(
            c.fprec(sm_f(params + SwarmParams::kCentre + Vec4::kX) - c.fprec_mul(s, distance))));
  stf32(target + Vec4::kZ,
        static_cast<float>(
            c.fprec(sm_f(params + SwarmParams::kCentre + Vec4::kZ) - c.fprec_mul(co, distance))));
  c.ret(0);
}

// Back to wandering after a chase; the swarm asks for no new chase before one wander step.
GUEST_FUNCTION(0x81140, SwarmMember_ResumeWander) {
  uint32_t self = c.g_ecx;
  st8(self + Sm::kChaseRequest, 0);
  st8(self + Sm::kChaseBlocked, 1);
  // A new pick is needed because the old target, and the closest distance measured for it, date
  // from before the chase.
  c.call_this(site(1), SwarmMember_PickWanderTarget, self);
  st32(self + So::kState, Sm::kStateWander);
  c.ret(0);
}

// EAX = 2, or -1 without a scene object or a model.
GUEST_FUNCTION(0x81A60, SwarmMember_SetUpModel) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSmModelId, kSmModelType, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::AnimatedModel_SetChannelPruning, item, 0u, 6u, 1u);
  c.icall_this(site(3), guest_addr::AnimatedModel_SetChannelPruning, item, 1u, 6u, 1u);
  c.icall_this(site(4), guest_addr::AnimatedModel_SetChannelPruning, item, 2u, 6u, 1u);
  c.icall_this(site(5), guest_addr::RateNode_SetRate, item, kSmModelRate);
  c.icall_this(site(6), guest_addr::SteeringObject_UpdateVerticalMargin, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(7), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  // Run after SwarmMember_Init, these stores would cancel a grow-in and also wipe the leave
  // request that the swarm sets on a member whose init failed.
  st8(self + Sm::kGrowing, 0);
  st8(self + Sm::kChaseBlocked, 0);
  st8(self + Sm::kChaseRequest, 0);
  st8(self + Sm::kLeaveRequest, 0);
  stf32(self + Sm::kScale, 1.0f);
  c.g_eax = 2;
  c.ret(0);
}

// (params, colour block): AL = 1 with the member placed at its first point and wandering to the
// next, or 0 when its range-and-path record cannot be made.
GUEST_FUNCTION(0x81B10, SwarmMember_Init) {
  uint32_t self = c.g_ecx;
  uint32_t params = c.arg(0);
  uint32_t colour = c.arg(1);
  // Stored before anything else because SwarmMember_PickWanderTarget reads the ring and the flags
  // through it.
  st32(self + Sm::kParams, params);
  c.icall_std(site(1), guest_addr::AssetRefB_Create, ld32(params + SwarmParams::kAssetId),
              ld32(params + SwarmParams::kAssetParam));
  // The member makes its own create call from the swarm's two asset words instead of taking over
  // the swarm's reference. The chase step later tests the character's position against this
  // record.
  st32(self + So::kRangeRecord, c.g_eax);
  if (c.g_eax == 0) {
    c.set_al(0);
    // Each exit pops 8 bytes, the two stack arguments; another count would leave the caller's
    // stack out of balance.
    c.ret(8);
    return;
  }
  // The first heading can lie anywhere on the circle: a random value of 0.25 gives a quarter turn,
  // about 1.57 radians. Later picks turn from it step by step.
  stf32(self + Sm::kHeading,
        static_cast<float>(c.fprec_mul(sm_random_float(c, site(2)), sm_f(guest_data::FloatTwoPi))));
  // This first pick only supplies the starting place, which is copied to the scene node. The pick
  // at site 4 then replaces it with the point to move to, one turn step away in heading.
  c.call_this(site(3), SwarmMember_PickWanderTarget, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  guest_copy(scene + SceneNode::kPosition, self + GameObject::kTargetPoint, Vec4::kSize);
  st8(scene + SceneNode::kWorldValid, 0);
  c.call_this(site(4), SwarmMember_PickWanderTarget, self);
  st32(self + GameObject::kEventId, 0);
  // The speed starts at the value from the second pick, so there is no easing from rest. It must
  // be stored before the call at site 6, which is given the address of this field.
  st32(self + So::kSpeed, ld32(self + So::kTargetSpeed));
  c.icall_this(site(5), guest_addr::GameObject_RequestAnimation, self, kSmAnimWander);
  c.icall_this(site(6), guest_addr::GameObject_SetModelEntryValue, self, self + So::kSpeed, 0u);
  st32(self + So::kState, Sm::kStateWander);
  c.icall_this(site(7), guest_addr::GameObject_CopyParamColour, self, colour, self + So::kParams, self);
  if ((ld8(params + SwarmParams::kFlags) & kSmFlagGrowIn) != 0) {
    // The small scale goes to the node as well as to the field, so the member is already tiny
    // before its first update eases it towards 1.0.
    st8(self + Sm::kGrowing, 1);
    stf32(self + Sm::kScale, kSmSmallScale);
    scene = ld32(self + RegisteredObject::kSceneObject);
    stf32(scene + SceneNode::kScale + Vec4::kX, kSmSmallScale);
    stf32(scene + SceneNode::kScale + Vec4::kY, kSmSmallScale);
    stf32(scene + SceneNode::kScale + Vec4::kZ, kSmSmallScale);
    stf32(scene + SceneNode::kScale + Vec4::kW, 1.0f);
    st8(scene + SceneNode::kWorldValid, 0);
  } else {
    // Only the member's own fields are set on this path; the node's scale stays as it was.
    st8(self + Sm::kGrowing, 0);
    stf32(self + Sm::kScale, 1.0f);
  }
  c.set_al(1);
  c.ret(8);
}

// EAX = 2 to keep the member, -1 once it has shrunk away, or the exit step's result.
GUEST_FUNCTION(0x81C50, SwarmMember_Update) {
  uint32_t self = c.g_ecx;
  // Tested before growth and state, so a leave request cuts short a grow-in or a chase, and the
  // shrinking starts from whatever scale the member has.
  if (ld8(self + Sm::kLeaveRequest) != 0) {
    c.icall_cdecl(site(1), guest_addr::EaseFloatTowards, self + Sm::kScale, kSmSmallScale, 10.0f);
    if ((c.g_eax & 0xFF) != 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    apply_scale(self);
    // A shrinking member keeps moving to its last target but picks no new one, and it returns
    // before the camera-axes call at the end.
    steer_to_target(c, site(2), self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (ld8(self + Sm::kGrowing) != 0) {
    c.icall_cdecl(site(3), guest_addr::EaseFloatTowards, self + Sm::kScale, 1.0f, 10.0f);
    // Growth does not hold up movement: the state step below still runs in the same call. The
    // scale is applied after the flag is cleared as well, so the final value reaches the node.
    if ((c.g_eax & 0xFF) != 0) st8(self + Sm::kGrowing, 0);
    apply_scale(self);
  }
  uint32_t state = ld32(self + So::kState);
  if (state == Sm::kStateWander) {
    c.icall_cdecl(site(4), guest_addr::EaseFloatTowards, self + So::kSpeed, ldf32(self + So::kTargetSpeed), 30.0f);
    steer_to_target(c, site(5), self);
    if (ld8(self + Sm::kChaseRequest) != 0) {
      // The chase starts on the next call, as this one has already steered to the wander target.
      // The request byte stays set here; SwarmMember_ResumeWander clears it.
      st32(self + So::kState, Sm::kStateChase);
    } else {
      c.icall_cdecl(site(6), guest_addr::DistanceSquared3D,
                    ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition,
                    self + GameObject::kTargetPoint);
      double s = c.fpop();
      // Arrival is judged by the distance no longer shrinking, not by a fixed radius. Squared
      // distances of 9, 4 and 5 store 9, then 4, and the 5 leads to a new pick; an equal distance
      // does so too.
      if (s < sm_f(self + So::kClosest)) {
        stf32(self + So::kClosest, static_cast<float>(s));
      } else {
        c.call_this(site(7), SwarmMember_PickWanderTarget, self);
      }
    }
    // Runs whether or not the step above went over to the chase.
    st8(self + Sm::kChaseBlocked, 0);
  } else if (state == Sm::kStateChase) {
    uint32_t character = ld32(guest_data::ActiveCharacter);
    bool stop = false;
    if (character != 0) {
      c.icall_this(site(8), guest_addr::Character_TestFlags, character, kSmStopFlags);
      stop = c.g_eax != 0;
    }
    uint32_t char_scene = ld32(guest_data::ActiveCharacterSceneObject);
    if (stop) {
      // On this path the member neither changes speed nor steers for the rest of the call.
      c.vcall(site(9), self, kSmSlotChaseOver);
    } else if (char_scene != 0) {
      // Without the character's scene object there is no goal: the chase step is skipped.
      uint32_t a = char_scene + SceneNode::kPosition;
      // Copied before the calls below, so the clearance test and the steering work from the same
      // position.
      uint32_t ax = ld32(a + Vec4::kX), ay = ld32(a + Vec4::kY), az = ld32(a + Vec4::kZ), aw = ld32(a + Vec4::kW);
      c.icall_this(site(10), guest_addr::PathAsset_TestNotClear, ld32(self + So::kRangeRecord), ax, ay, az, aw);
      float goal_y = std::bit_cast<float>(ay);
      if ((c.g_eax & 0xFF) != 0) {
        // The chase is over, yet the member still eases its speed and steers once more in this
        // call, towards the character's Y without the raise.
        c.vcall(site(11), self, kSmSlotChaseOver);
      } else {
        // The goal is raised by FloatOne, so Y 3 becomes 4; the clearance test above used the
        // unraised Y.
        goal_y = static_cast<float>(c.fprec(static_cast<double>(goal_y) + sm_f(guest_data::FloatOne)));
        c.icall_cdecl(site(12), guest_addr::DistanceFromActiveCharacter,
                      ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, 0.0f);
        double d = c.fpop();
        // A distance exactly at the limit counts as far and gives 1.0.
        stf32(self + So::kTargetSpeed, d < sm_f(guest_data::Float_2F1A40) ? 1.5f : 1.0f);
      }
      // The target speed is read only now, so a value stored during the virtual call above is the
      // one used.
      c.icall_cdecl(site(13), guest_addr::EaseFloatTowards, self + So::kSpeed, ldf32(self + So::kTargetSpeed),
                    20.0f);
      // Passes 5 where the wander step passes 30 for the same argument.
      c.icall_this(site(14), guest_addr::SteeringObject_SteerToPoint, self, ax, std::bit_cast<uint32_t>(goal_y),
                   az, aw, 5.0f, 1u);
    }
  } else if (state == Sm::kStateLeaving) {
    // A jump, not a call: the exit step takes the member in ECX and its EAX goes straight to this
    // method's caller, so the camera-axes call below is skipped.
    c.g_ecx = self;
    c.ijump(guest_addr::SteeringObject_ExitStep);
    return;
  }
  // Wandering and chasing members end here, and a state that matches none of the branches comes
  // straight to it.
  c.icall_this(site(15), guest_addr::GameObject_ApplyCameraAxes, self, self + So::kParams);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = a new swarm member (its own fields left to the set-up), or 0.
GUEST_FUNCTION(0x82740, SwarmMember_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Sm::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + So::kParams);
    // Holds 0 until SwarmMember_Init stores a record.
    st32(block + So::kRangeRecord, 0);
    // Stored after the base constructor has run, so the member's own table is the one that stays.
    st32(block, guest_data::SwarmMember_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}

// The creator's second entry: a jump to it.
GUEST_FUNCTION(0x827C0, SwarmMember_CreateAlias) {
  SwarmMember_Create();
}
