// The arc thrower's placement read and set-up override, and its movement steps: the target
// vector, the height step, the flank points, the circle step toward the active character and
// the probing move step.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_thrower.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

// Loads the arc thrower's settings from its placement node and moves the object in the world.
// Set-up values come from the node; target, height and circle steps then work on the thrower's
// fields and write directly into the scene object's position, clearing its world-valid flag as
// they do. Flank points and the circle share one angle convention, sine for x and cosine for z.
// The move step sits on top: it may stop, fall back to the home position, or probe, steer and
// move.
constexpr float kThrowerFour = 4.0f;
constexpr uint32_t kThrowerStopFlags = 0x203;
// Floats given to virtual slots travel as 32-bit argument words, so these are kept as bit
// patterns.
constexpr uint32_t kThrowerTwoBits = 0x40000000u;   // 2.0
constexpr uint32_t kThrowerOneBits = 0x3F800000u;   // 1.0
constexpr uint32_t kThrowerTenthBits = 0x3DCCCCCDu; // 0.1
constexpr uint32_t kThrowerProbeEvent = 0x16000008u;
constexpr uint8_t kThrowerHomeTaken = 0x20;
constexpr uint16_t kThrowerProbeMode = 0x10;
constexpr uint8_t kThrowerSkipProbes = 0x20;

uint32_t thrower_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }

}  // namespace

// Options are cleared before the node is looked at, so a thrower without a node ends with options
// 0 while its other fields keep their values.
GUEST_FUNCTION(0x160130, ArcThrower_ReadPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  st32(self + ArcThrower::kOptions, 0);
  if (r != 0) {
    st32(self + GameObject::kWord952, ld32(r + ArcThrowerNode::kFlags));
    // Keeps the low 16 bits: 0xAB3005 is stored as 0x3005. The hit budget below comes from the low
    // three bits of the same node word, here 5.
    st16(self + ArcThrower::kReactionWord, static_cast<uint16_t>(ld32(r + ArcThrowerNode::kWord52)));
    const uint32_t from[5] = {ArcThrowerNode::kId60, ArcThrowerNode::kId64, ArcThrowerNode::kWord68,
                              ArcThrowerNode::kId72, ArcThrowerNode::kOptions};
    const uint32_t to[5] = {ArcThrower::kId1192, ArcThrower::kId1196, GameObject::kQueryFlags, ArcThrower::kId1188,
                            ArcThrower::kOptions};
    for (int k = 0; k < 5; ++k) {
      // A zero in the node means no override. The field keeps what it had, which for the options
      // is the 0 stored above.
      uint32_t v = ld32(r + from[k]);
      if (v != 0) st32(self + to[k], v);
    }
    stf32(self + ArcThrower::kCountdownLength, kThrowerFour);
    stf32(self + ArcThrower::kHitBudget, static_cast<float>(static_cast<int32_t>(ld32(r + ArcThrowerNode::kWord52) & 7)));
    stf32(self + ArcThrower::kTimerA + CountdownTimer::kRemaining, kThrowerFour);
    st32(self + ArcThrower::kTimerA + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(0);
}

// Takes the model type from the placement, then continues in the family's set-up.
GUEST_FUNCTION(0x1601D0, ArcThrower_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (r != 0) st32(self + GameObject::kModelTypeId, ld32(r + ArcThrowerNode::kModelType));
  c.g_ecx = self;
  // A jump rather than a call: the family set-up returns directly to this routine's caller, so its
  // EAX and stack clean-up stand as the result.
  c.ijump(guest_addr::GameObjectP_Setup);
}

// Copies the vector into the thrower and points the target pointer at that copy, so later changes
// to the caller's vector do not move the target. EAX returns the copy's address.
GUEST_FUNCTION(0x1600E0, ArcThrower_SetTarget) {
  uint32_t self = c.g_ecx;
  guest_copy(self + GameObject::kTargetPoint, c.arg(0), 16);
  st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
  c.g_eax = self + GameObject::kTargetPoint;
  c.ret(4);
}

// Moves the height one step toward the target and reports arrival in AL. The step is expected to
// be positive, as a step of 0 would not arrive unless the heights were already equal.
GUEST_FUNCTION(0x1601F0, ArcThrower_StepHeightToTarget) {
  uint32_t self = c.g_ecx;
  // With this option the height counts as reached at once, and neither the position nor the
  // world-valid flag is touched.
  if ((ld32(self + ArcThrower::kOptions) & ArcThrower::kOptNoHeightStep) != 0) {
    c.set_al(1);
    c.ret(4);
    return;
  }
  float step = c.arg_f32(0);
  uint32_t scene = thrower_scene(self);
  uint32_t yat = scene + SceneNode::kPosition + Vec4::kY;
  float y = ldf32(yat);
  float t = ldf32(self + GameObject::kTargetPoint + Vec4::kY);
  // Equal heights skip both branches and report arrival. So does a NaN on either side, which fails
  // both comparisons and leaves the height as it was.
  uint8_t done = 1;
  float ny = y;
  if (y > t) {
    ny = y - step;
    // Lands exactly on the target instead of passing it: from 4.25 toward 4.0 with step 0.5, the
    // raw 3.75 becomes 4.0 and AL is 1.
    if (ny <= t) ny = t;
    else done = 0;
  } else if (y < t) {
    ny = y + step;
    if (ny >= t) ny = t;
    else done = 0;
  }
  stf32(yat, ny);
  st8(scene + SceneNode::kWorldValid, 0);
  c.set_al(done);
  c.ret(4);
}

// Moves the two flank points in opposite directions from where they stand, so the caller has to
// place both on the common start point first.
GUEST_FUNCTION(0x15FF70, ArcThrower_SpreadFlankPoints) {
  uint32_t self = c.g_ecx;
  float a = c.arg_f32(0);
  float d = c.arg_f32(1);
  if (d == ldf32(guest_data::FloatZero)) d = 2.0f;
  // Changes x and z and leaves y and w alone. From (1, 5, 2) with angle pi/2 and distance 2, flank
  // A goes to x -1 and flank B, half a turn further, to x 3.
  auto move = [&](uint32_t flank, float angle) {
    float s = static_cast<float>(x87_step::fsin(c, static_cast<double>(angle)));
    float co = static_cast<float>(x87_step::fcos(c, static_cast<double>(angle)));
    stf32(flank + Vec4::kX, ldf32(flank + Vec4::kX) - s * d);
    stf32(flank + Vec4::kZ, ldf32(flank + Vec4::kZ) - co * d);
  };
  move(self + ArcThrower::kFlankA, a);
  move(self + ArcThrower::kFlankB, a + ldf32(guest_data::FloatPi));
  c.ret(8);
}

// Places the object on the circle around the stored centre, at or nearer to the character's
// direction. Activation must have set the centre and angle before this is used.
GUEST_FUNCTION(0x160630, ArcThrower_OrbitTowardCharacter) {
  uint32_t self = c.g_ecx;
  // Just the low byte of the argument counts, so 0x101 means snap.
  uint8_t snap = static_cast<uint8_t>(c.arg(0));
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  // The guest reads the radius and the character's scene object without a test: without either
  // the object stays where it is (EAX still the scene object, as on the full path).
  uint32_t pscene = ac != 0 ? ld32(ac + RegisteredObject::kSceneObject) : 0;
  if (node == 0 || pscene == 0) {
    c.g_eax = thrower_scene(self);
    c.ret(4);
    return;
  }
  float r = ldf32(node + ArcThrowerNode::kRadius);
  uint32_t m = self + ArcThrower::kCentre;
  uint32_t p = pscene + SceneNode::kPosition;
  float dx = ldf32(p + Vec4::kX) - ldf32(m + Vec4::kX);
  float dz = ldf32(p + Vec4::kZ) - ldf32(m + Vec4::kZ);
  // Passing dx first measures the angle from +z toward +x, which matches the sine for x and cosine
  // for z used below.
  float a = static_cast<float>(x87_step::fpatan(c, static_cast<double>(dx), static_cast<double>(dz)));
  if (snap == 0) {
    float old = ldf32(self + ArcThrower::kCircleAngle);
    // Wrapping the difference keeps the turn on the short way round when the two angles lie on
    // opposite sides of the wrap point.
    c.icall_cdecl(site(1), guest_addr::WrapAngle, a - old);
    float w = static_cast<float>(c.fpop());
    float div = r * ldf32(guest_data::FloatFour);
    // Each call covers 1/(4r) of the remaining angle. With radius 2, an old angle of 0.5 and a
    // goal of 1.5708, it adds 1.0708 / 8 and stores about 0.634.
    a = old + w / div;
  }
  uint32_t scene = thrower_scene(self);
  float s = static_cast<float>(x87_step::fsin(c, static_cast<double>(a)));
  float co = static_cast<float>(x87_step::fcos(c, static_cast<double>(a)));
  // Height is left out here, since the separate height step looks after y.
  stf32(scene + SceneNode::kPosition + Vec4::kX, ldf32(m + Vec4::kX) + s * r);
  stf32(scene + SceneNode::kPosition + Vec4::kZ, ldf32(m + Vec4::kZ) + co * r);
  st8(scene + SceneNode::kWorldValid, 0);
  stf32(self + ArcThrower::kCircleAngle, a);
  c.g_eax = scene;  // callers take the scene object from EAX
  c.ret(4);
}

// Three outcomes: stop because of the character's flags, go home when probe mode is off, or probe
// and move. The first two return before any steering.
GUEST_FUNCTION(0x1607E0, ArcThrower_MoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  if (ac != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ac, kThrowerStopFlags);
    if (c.g_eax != 0) {
      st8(self + ArcThrower::kFlags1348, ld8(self + ArcThrower::kFlags1348) | ArcThrower::kStopped);
      c.vcall(site(2), self, ArcThrower::kSlotStop149, kThrowerTwoBits);
      c.ret(4);
      return;
    }
  }
  if ((ld16(self + GameObject::kTargetModeFlags) & kThrowerProbeMode) == 0) {
    guest_copy(self + GameObject::kTargetPoint, self + GameObject::kHomePosition, 16);
    st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
    // A byte write is enough, since the bit lies in the low half of the 16-bit flags. It does not
    // turn on probe mode, so this branch is taken again until something else sets 0x10.
    st8(self + GameObject::kTargetModeFlags, ld8(self + GameObject::kTargetModeFlags) | kThrowerHomeTaken);
    c.vcall(site(3), self, ArcThrower::kSlotHome151, 1u);
    c.ret(4);
    return;
  }
  {
    // The steering call gets this copy, taken before the probes run, while the probes receive the
    // caller's own pointer.
    GuestLocal v(c, 16, 4);
    guest_copy(v.addr(), p, 16);
    // The probes and the area test belong to one event. Under another event ID the step goes
    // straight to steering.
    if (ld32(self + GameObject::kEventId) == kThrowerProbeEvent) {
      if ((ld8(self + GameObject::kWord952) & kThrowerSkipProbes) == 0) {
        // The two probes and the area test are separate checks, and a hit in one does not skip the
        // next. The stop slot can therefore run up to three times in one step, and the movement
        // below still follows.
        c.vcall(site(4), self, ArcThrower::kSlotProbe177, p, kThrowerOneBits);
        if (c.g_eax != 0) c.vcall(site(5), self, ArcThrower::kSlotStop149, kThrowerTwoBits);
        c.vcall(site(6), self, ArcThrower::kSlotProbe181, p, kThrowerOneBits);
        if (c.g_eax != 0) c.vcall(site(7), self, ArcThrower::kSlotStop149, kThrowerTwoBits);
      }
      uint32_t rec = ld32(self + ArcThrower::kIdHandle);
      if (rec != 0) {
        c.icall_this(site(8), guest_addr::PointListAsset_TestPosition, rec, p);
        // The answer is in AL alone, so 0xFFFFFF00 counts as outside and triggers the stop slot.
        if (c.al() == 0) c.vcall(site(9), self, ArcThrower::kSlotStop149, kThrowerTwoBits);
      }
    }
    c.icall_this(site(10), guest_addr::GameObject_SteerQueryOnRecord, self, v.addr());
    // This slot leaves a float on the x87 stack. The pop after it keeps the stack level from one
    // step to the next.
    c.vcall(site(11), self, ArcThrower::kSlotStride34, kThrowerTenthBits);
    c.fpop();  // the slot's x87 result is dropped
    c.icall_this(site(12), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  }
  c.ret(4);
}
