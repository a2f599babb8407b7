// The path-bound subclasses' behaviour states 9 to 21: the waits, the choice of a roaming point on
// the circle about the path point, the walk there, the turn away from the character and the
// fleeing step, each ending in one of two tails and the height clamp.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

using namespace entity_calls;
namespace PB = PathBoundObject;
namespace PV = PathBoundVariant;

constexpr uint32_t kLowEventEnd = 0x16000004u;
constexpr uint32_t kLowLinkedBits = 0x20;
// Passed to GameObject_ApplyModelDeltaFull by the blocks that apply the model's movement: the
// return from a wait, the walk and the flight. The other blocks leave the movement alone.
constexpr uint32_t kLowDeltaParam = 2;
constexpr uint32_t kLowSlotTail = 77;
constexpr uint32_t kLowTailArg = 4;
constexpr uint32_t kLowSlotTailEnd = 129;
constexpr uint32_t kLowSlotTest = 122;
constexpr uint32_t kLowFlagKeepHeight = 0x40;
// As float bits this is the largest finite float. Stored as the closest distance so far, it makes
// the first finite distance measured on a walk count as progress, short of that maximum itself.
constexpr uint32_t kLowFarBits = 0x7F7FFFFFu;
constexpr uint32_t kLowStepDraw = 20;
constexpr uint32_t kLowTurnDraw = 100;
// Residues 0 to 39 of the 100 possible turn the roaming step negative, so about two choices in
// five go the other way round the circle.
constexpr uint32_t kLowTurnBelow = 40;
constexpr float kLowWalkDivisor = 50.0f;
constexpr float kLowFleeDivisor = 10.0f;

double low_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

enum class LowTail { kA, kB };

// Calls virtual slot 122 with the argument 1. The answer is in AL alone and must be read before
// another guest call replaces it.
bool low_test_fires(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, kLowSlotTest, 1u);
  return c.al() != 0;
}

// Looks at the event without consuming it. A block that stays in its state has to clear kEventId
// itself, or the same event is seen again on the next step.
bool low_event(uint32_t self) { return ld32(self + GameObject::kEventId) == kLowEventEnd; }

// The range is doubled at the current x87 precision and then narrowed to float: a kRange of 14 is
// passed as 28.
void low_enter9(GuestContext& c, uint32_t ret, uint32_t self, uint32_t count) {
  float range = static_cast<float>(c.fprec(low_f(self + PB::kRange) * 2.0));
  c.icall_this(ret, guest_addr::BehaviourObject_EnterState9, self, range, count);
}

// The wait comes back through the first block of the update below, which acts on the return states
// 9, 11 and 19. Another value of back would leave the object waiting.
void low_enter17(GuestContext& c, uint32_t ret, uint32_t self, float a, uint32_t back) {
  c.icall_this(ret, guest_addr::PathBoundObject_EnterState17, self, a, back);
}

void low_set_state(uint32_t self, uint32_t state) { st32(self + GameObject::kBehaviourState, state); }

// +1212 eases one step towards the title's one by its own share of the divisor.
void low_ease_param(GuestContext& c, uint32_t self) {
  // With a divisor of 4 the parameter goes 0, 0.25, 0.4375: each step adds a quarter of what is
  // left. Every intermediate goes through fprec so that the rounding follows the guest's x87
  // precision.
  double k = low_f(guest_data::FloatOne);
  double p = low_f(self + PB::kStateParam);
  stf32(self + PB::kStateParam,
        static_cast<float>(c.fprec(p + c.fprec(c.fprec(k - p) * c.fprec(k / low_f(self + PB::kEaseDivisor))))));
}

}  // namespace

// One step of states 9 to 21 (the title's jump table picks the block), a tail and the height clamp.
GUEST_FUNCTION(0x1748C0, PathBound_UpdateStates9To21) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneNode::kPosition;
  // The subtraction is unsigned, so one comparison rejects both sides: state 22 gives 13 and state
  // 5 wraps to 0xFFFFFFFC. Such states skip the table but still get tail A and the height clamp.
  uint32_t index = ld32(self + GameObject::kBehaviourState) - 9;
  LowTail tail = LowTail::kA;
  if (index <= 12) {
    // The table in guest memory holds absolute addresses, so each entry is compared with the
    // routine's own address plus the offset of a block.
    uint32_t target = ld32(guest_data::PathBound_UpdateStates9To21_JumpTable + 4 * index);
    uint32_t fn = guest_addr::PathBound_UpdateStates9To21;
    if (target == fn + 0x1E) {  // back from a wait: the return state decides
      c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, kLowDeltaParam);
      if (low_event(self)) {
        uint32_t back = ld32(self + PB::kReturnState);
        if (back == 19) {
          // PathBoundObject_RestartIdle resets the event, the parameter and the animation but not
          // the state, so 19 has to be written here.
          low_set_state(self, 19);
          c.icall_this(site(2), guest_addr::PathBoundObject_RestartIdle, self);
        } else if (back == 9) {
          low_enter9(c, site(3), self, 3);
        } else if (back == 11) {
          c.icall_this(site(4), guest_addr::BehaviourObject_EnterState11, self, ldf32(self + PB::kNearSq), 0u);
        }
      }
      tail = LowTail::kB;
    } else if (target == fn + 0x91) {  // repeated wait
      // The slot 122 test comes before the event, so when it fires the remaining count is left
      // untouched.
      if (low_test_fires(c, site(5), self)) {
        low_set_state(self, 20);
      } else if (low_event(self)) {
        // A count of 3 is stored as 2 and state 9 is entered again with 2; a count of 1 becomes 0
        // and moves on to state 18. The signed comparison sends a count that was already 0 or
        // negative there too.
        int32_t count = lds32(self + PV::kFrameCount) - 1;
        st32(self + PV::kFrameCount, static_cast<uint32_t>(count));
        if (count <= 0)
          low_set_state(self, 18);
        else
          low_enter9(c, site(6), self, static_cast<uint32_t>(count));
      }
    } else if (target == fn + 0xE1) {  // single wait
      if (low_test_fires(c, site(7), self))
        low_set_state(self, 20);
      else if (low_event(self))
        low_set_state(self, 18);
    } else if (target == fn + 0x114) {  // choose a roaming point
      // The size is drawn before the sign. Swapping the two draws would give different points for
      // the same random sequence.
      uint32_t d1 = draw_int(c, site(8)) % kLowStepDraw;
      double step =
          c.fprec(c.fprec_mul(static_cast<double>(d1), low_f(guest_data::FloatDegreesToRadians)) +
                  low_f(guest_data::Float_30F208));
      if (draw_int(c, site(9)) % kLowTurnDraw < kLowTurnBelow) step = c.fprec(step * low_f(guest_data::FloatMinusOne));
      // The step is added to the previous angle, so successive points move round the circle from
      // the last one. The sum is not wrapped here.
      stf32(self + PB::kRoamAngle, static_cast<float>(c.fprec(low_f(self + PB::kRoamAngle) + step)));
      // The angle is read back after the store, so sine and cosine work on the value rounded to
      // float and not on the wider sum.
      float a = ldf32(self + PB::kRoamAngle);
      double radius = low_f(self + PB::kRadius);
      uint32_t centre = self + GameObject::kHomePosition, t = self + GameObject::kTargetPoint;
      stf32(t + Vec4::kX, static_cast<float>(c.fprec(low_f(centre + Vec4::kX) -
                                                     c.fprec_mul(x87_step::fsin(c, a), radius))));
      stf32(t + Vec4::kZ, static_cast<float>(c.fprec(low_f(centre + Vec4::kZ) -
                                                     c.fprec_mul(x87_step::fcos(c, a), radius))));
      low_enter17(c, site(10), self, 0.0f, 19);
      // Reset for each new point; a distance left from the previous walk could end this one at its
      // first measurement.
      st32(self + PB::kClosest, kLowFarBits);
    } else if (target == fn + 0x1B3) {  // walk to the point
      tail = LowTail::kB;
      if (low_test_fires(c, site(11), self)) {
        low_set_state(self, 20);
      } else {
        c.icall_this(site(12), guest_addr::GameObject_ApplyModelDeltaFull, self, kLowDeltaParam);
        // Receives the address of the target point and runs before the point is read for the yaw
        // and the distance, so a change it makes there takes effect in this step.
        c.icall_this(site(13), guest_addr::AssetRefB_PushOutForObject, ld32(self + PB::kPathRef), scene,
                     self + GameObject::kTargetPoint);
        uint32_t t = self + GameObject::kTargetPoint;
        // With pi added, minus the sine and minus the cosine of the yaw point from the object to
        // the target, the same convention that places the roaming point.
        double yaw = x87_step::fpatan(c, c.fprec(low_f(t + Vec4::kX) - low_f(pos + Vec4::kX)),
                                      c.fprec(low_f(t + Vec4::kZ) - low_f(pos + Vec4::kZ)));
        yaw = c.fprec_add(yaw, low_f(guest_data::FloatPi));
        c.icall_cdecl(site(14), guest_addr::Object_EaseRotationY, scene, static_cast<float>(yaw), kLowWalkDivisor);
        if (low_event(self)) {
          c.icall_cdecl(site(15), guest_addr::DistanceSquaredXZ, pos, t);
          double d = c.fpop();
          // Written as a negated comparison so that an unordered result (NaN) counts as progress.
          // An equal distance does not, and ends the walk.
          if (!(d >= low_f(self + PB::kClosest))) {
            stf32(self + PB::kClosest, static_cast<float>(d));
            // Consumed so that the next measurement waits for another end event instead of
            // following on the very next step.
            st32(self + GameObject::kEventId, 0);
          } else {
            low_enter17(c, site(16), self, 1.0f, 9);
          }
        }
      }
    } else if (target == fn + 0x27D) {  // turn away from the character
      c.icall_this(site(17), guest_addr::PathBoundObject_RestartIdle, self);
      c.icall_this(site(18), guest_addr::PathBound_PickTargetAwayFromCharacter, self, 1u, 0u);
      c.icall_cdecl(site(19), guest_addr::Object_EaseRotationY, scene, ldf32(self + PB::kStartYaw), kLowWalkDivisor);
      low_set_state(self, 21);
    } else if (target == fn + 0x2B6) {  // flee
      tail = LowTail::kB;
      c.icall_this(site(20), guest_addr::GameObject_ApplyModelDeltaFull, self, kLowDeltaParam);
      // The remainder is signed: the counter alternates between 0 and 1 while it is not negative,
      // but -3 gives -1, passed on as 0xFFFFFFFF.
      int32_t parity = lds32(guest_data::GameStateFrameCounter) % 2;
      c.icall_this(site(21), guest_addr::PathBound_PickTargetAwayFromCharacter, self, 0u, static_cast<uint32_t>(parity));
      c.icall_cdecl(site(22), guest_addr::Object_EaseRotationY, scene, ldf32(self + PB::kStartYaw), kLowFleeDivisor);
      // While the test fires, the parameter rises towards one and the flight cannot end. Otherwise
      // PathBoundObject_CheckEventAndDistance eases it back towards zero and decides whether to
      // stop.
      if (low_test_fires(c, site(23), self)) {
        low_ease_param(c, self);
      } else {
        c.icall_this(site(24), guest_addr::PathBoundObject_CheckEventAndDistance, self);
        if (c.al() != 0) {
          c.icall_this(site(25), guest_addr::PathAsset_ProjectPosition, ld32(self + PB::kPathRef), pos,
                       self + GameObject::kHomePosition, ldf32(self + PB::kRadius));
          low_enter17(c, site(26), self, 1.0f, 11);
        }
      }
    } else if (target != fn + 0x38A) {
      // An entry that matches none of the blocks is jumped to as guest code. That code takes over
      // the guest frame, so the tail, the clamp and the return below must not run.
      c.ijump(target);
      return;
    }
  }
  if (tail == LowTail::kA) {
    c.icall_this(site(27), guest_addr::GameObject_SetLinkedWordBits, self, kLowLinkedBits);
  } else {
    c.vcall(site(28), self, kLowSlotTail, kLowTailArg);
    c.vcall(site(29), self, kLowSlotTailEnd);
  }
  // The clamp applies after either tail and only raises the object: a height of 0.5 over a home
  // height of 1 becomes 1, while 1.5 stays and leaves kWorldValid as it was.
  if ((ld32(self + PB::kFlags) & kLowFlagKeepHeight) != 0 &&
      low_f(pos + Vec4::kY) < low_f(self + GameObject::kHomePosition + Vec4::kY)) {
    st32(pos + Vec4::kY, ld32(self + GameObject::kHomePosition + Vec4::kY));
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(0);
}
