// The per-frame update of the 1260-byte path-bound subclasses and the high states 24 to 28: the
// drift along the path, the pause, roaming about a circling home point, the flight from the
// character and the final state that grants a progress value.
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
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;
namespace PB = PathBoundObject;
namespace PV = PathBoundVariant;
namespace PH = PathBoundHigh;

// Answer of the final state and of an object whose idle flag is set. The other paths that set an
// answer here give 2.
constexpr uint32_t kHighFinished = 0xFFFFFFFFu;
constexpr uint32_t kHighEventEnd = 0x16000004u;
// Used for two nested circles: the target point runs round the anchor, and the anchor moves round
// the home position.
constexpr float kHighCircleRadius = 1.5f;
constexpr float kHighFaceDivisor = 5.0f;
constexpr float kHighFleeSpeed = 0.18f;
constexpr float kHighFleeDivisor = 10.0f;
// Serves as both modulus and offset: draw % 7 + 7 gives 7 to 13, which is then multiplied by the
// frame rate.
constexpr uint32_t kHighHomeDraw = 7;

// Widening a float to double is exact, so rounding happens only where a caller asks for it with
// fprec or stores the result.
double high_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Sets EAX and returns to the guest caller with no stack arguments to remove. It must run once on
// a path, and not after a function that has already returned for itself.
void high_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

// trunc(k x the frame rate) through the title's float-to-integer routine, low 16 bits.
uint32_t high_frames(GuestContext& c, uint32_t ret, double k) {
  // The operand goes over on the x87 stack and the result comes back in EAX. A factor of 3 at 60
  // frames gives 180; the mask would turn 70000 into 4464.
  c.fpush(c.fprec_mul(k, high_f(guest_data::FrameRateF)));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax & 0xFFFFu;
}

// The yaw that faces the way the object just moved, eased in.
void high_face(GuestContext& c, uint32_t ret, uint32_t scene, double old_x, double old_z) {
  // Must run after the step, because the new position is read from the scene node here. The
  // differences are old minus new with x first, so a move of +1 in x gives atan2(-1, 0). They stay
  // doubles until the yaw is stored.
  double yaw = x87_step::fpatan(c, c.fprec(old_x - high_f(scene + SceneNode::kPosition + Vec4::kX)),
                                c.fprec(old_z - high_f(scene + SceneNode::kPosition + Vec4::kZ)));
  c.icall_cdecl(ret, guest_addr::Object_EaseRotationY, scene, static_cast<float>(yaw), kHighFaceDivisor);
}

// State 24. The helpers for the five states share one run of call site numbers, 1 to 19, so a new
// call needs a number that no other helper uses.
uint32_t high_drift(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  uint32_t event = ld32(self + GameObject::kEventId);
  // The end event only changes the state: the object does not move in this frame.
  if (event == kHighEventEnd) {
    st32(self + GameObject::kBehaviourState, 25);
    return 2;
  }
  // While drifting, this field holds a displacement per frame and not a point. Roaming and fleeing
  // use the same field as the position to step towards.
  uint32_t drift = self + GameObject::kTargetPoint;
  if (event == PH::kEventDriftSlow) {
    // Clearing the event makes the slowdown happen once. If it stayed, the drift would shrink
    // again on each frame.
    st32(self + GameObject::kEventId, 0);
    double k = high_f(guest_data::Float_2F0AF0);
    stf32(drift + Vec4::kX, static_cast<float>(c.fprec(high_f(drift + Vec4::kX) * k)));
    stf32(drift + Vec4::kZ, static_cast<float>(c.fprec(high_f(drift + Vec4::kZ) * k)));
  }
  {
    // The sum is built in a local copy, which the projection both reads and overwrites. The scene
    // node changes only through SceneObject_SetPosition. From (10, 20) a drift of (0.5, -1) asks
    // for (10.5, 19) in x and z; the drift's y is not added.
    GuestLocal p(c, Vec4::kSize, 4);
    GuestVec4{p.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    stf32(p + Vec4::kX, static_cast<float>(c.fprec(high_f(p + Vec4::kX) + high_f(drift + Vec4::kX))));
    stf32(p + Vec4::kZ, static_cast<float>(c.fprec(high_f(p + Vec4::kZ) + high_f(drift + Vec4::kZ))));
    c.icall_this(site(1), guest_addr::PathAsset_ProjectPosition, ld32(self + PB::kPathRef), p.addr(), p.addr(),
                 ldf32(self + PB::kProjectParam));
    c.icall_this(site(2), guest_addr::SceneObject_SetPosition, scene, p.addr());
  }
  // The hook comes last, so it sees the object at its new position.
  if ((ld8(self + PH::kHitFlags) & PH::kHitDriftHook) != 0) c.vcall(site(3), self, PH::kSlotDriftHook);
  return 2;
}

// State 25 takes a single update: it calls both hooks, draws the length of the first roaming leg
// and moves on to roaming.
uint32_t high_pause(GuestContext& c, GuestSite site, uint32_t self) {
  c.vcall(site(4), self, PH::kSlotPause);
  c.vcall(site(5), self, PH::kSlotPauseEnd);
  double r = draw_float(c, site(6));
  // The draw lengthens the leg: with a draw of 0.5, a factor of 2 and 60 frames a second the count
  // is (1 + 0.5) * 2 * 60 = 180.
  double k =
      c.fprec(c.fprec_add(high_f(guest_data::FloatOne), r) * high_f(guest_data::Float_2F1A40));
  st32(self + PV::kFrameCount, high_frames(c, site(7), k));
  st32(self + GameObject::kBehaviourState, PV::kStateRoam);
  return 2;
}

// The counter is read as signed, so an odd negative value leaves -1. Comparing with 0 catches it,
// where a comparison with 1 would miss it.
bool high_counter_odd() { return lds32(guest_data::GameStateFrameCounter) % 2 != 0; }

// State 26. It first checks whether to flee, and if so returns before any movement. Otherwise it
// takes one step, moves the points that it steers by and turns the object.
uint32_t high_roam(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  uint32_t pos = scene + SceneNode::kPosition;
  uint32_t chr = ld32(guest_data::CurrentThirteenModeObject);
  if (chr != 0 && (ld32(self + PB::kClassFlags) & PH::kClassReacts) != 0) {
    c.icall_cdecl(site(8), guest_addr::DistanceSquaredXZ, pos,
                  ld32(chr + RegisteredObject::kSceneObject) + SceneNode::kPosition);
    double d = c.fpop();
    // The distance is squared, so the limit of 4 means 2 units, and a distance of exactly 2
    // already starts the flight.
    if (d <= high_f(guest_data::FloatFour)) {
      GuestLocal out(c, Vec4::kSize, 4);
      // The title passes a vector from a register it never sets here; the object's own position
      // is the position-like vector the call expects.
      c.icall_cdecl(site(9), guest_addr::FindGroundBelowPoint, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                    ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), out.addr(), 0u);
      // The height above the ground is the starting lift for state 27: at y = 2 over ground at 0.5
      // it is 1.5.
      stf32(self + PH::kLift, static_cast<float>(c.fprec(high_f(pos + Vec4::kY) - high_f(out + Vec4::kY))));
      st32(self + GameObject::kBehaviourState, 27);
      uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
      // The angle points from the object to the active character. The flight subtracts its sine
      // and cosine from the character's position, so its target begins on the object's side. The
      // full turn added below leaves that direction as it was.
      double a = x87_step::fpatan(c, c.fprec(high_f(cs + Vec4::kX) - high_f(pos + Vec4::kX)),
                                  c.fprec(high_f(cs + Vec4::kZ) - high_f(pos + Vec4::kZ)));
      stf32(self + PB::kRoamAngle,
            static_cast<float>(c.fprec_add(a, high_f(guest_data::FloatTwoPi))));
      return 2;
    }
  }
  // Kept before the step, because the step moves the scene node and the facing needs both
  // positions.
  double old_x = high_f(pos + Vec4::kX), old_z = high_f(pos + Vec4::kZ);
  double step = high_f(self + PB::kStateParam);
  // Closes a fixed share of the gap to the final step length on each frame. From 1 towards 2 with
  // a share of 0.5 the result is 1.5. The step below already uses the new value.
  stf32(self + PB::kStateParam,
        static_cast<float>(c.fprec(step + c.fprec(c.fprec(high_f(guest_data::Float_328DC4) - step) *
                                                  high_f(guest_data::FloatTenth)))));
  c.icall_cdecl(site(10), guest_addr::Object_StepPositionTowards, scene, self + GameObject::kTargetPoint,
                ldf32(self + PB::kStateParam), 0u);
  // The step function leaves a result on the x87 stack. It is not needed, but it has to be popped
  // to keep the stack balanced.
  c.fpop();
  // The target moves on every second frame only, and after the step, so a new target counts from
  // the next frame.
  if (high_counter_odd()) {
    stf32(self + PB::kStartYaw, static_cast<float>(c.fprec(high_f(self + PB::kStartYaw) + high_f(guest_data::Float_30C750))));
    c.icall_cdecl(site(11), guest_addr::OffsetPointByAngle, self + PB::kAnchor, self + GameObject::kTargetPoint,
                  ldf32(self + PB::kStartYaw), kHighCircleRadius);
  }
  uint32_t frames = ld32(self + PV::kFrameCount) - 1;
  st32(self + PV::kFrameCount, frames);
  // The count is reduced before the test, so a leg must start with at least 1; a start at 0 would
  // wrap round instead of ending.
  if (frames == 0) {
    // Moves the anchor a quarter turn round the home position. The target was already set for this
    // frame, so it follows the new anchor from the next odd count.
    stf32(self + PB::kRoamAngle, static_cast<float>(c.fprec(high_f(self + PB::kRoamAngle) + high_f(guest_data::FloatHalfPi))));
    c.icall_cdecl(site(12), guest_addr::OffsetPointByAngle, self + GameObject::kHomePosition, self + PB::kAnchor,
                  ldf32(self + PB::kRoamAngle), kHighCircleRadius);
    uint32_t n = draw_int(c, site(13)) % kHighHomeDraw + kHighHomeDraw;
    st32(self + PV::kFrameCount, high_frames(c, site(14), static_cast<double>(static_cast<int32_t>(n))));
  }
  high_face(c, site(15), scene, old_x, old_z);
  return 2;
}

// State 27. Nothing in here leaves the state. The first step still heads for the target that
// roaming left behind, since the new one is worked out after the step.
uint32_t high_flee(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene) {
  uint32_t pos = scene + SceneNode::kPosition;
  double old_x = high_f(pos + Vec4::kX), old_z = high_f(pos + Vec4::kZ);
  ease_float(c, site(16), self + PB::kStateParam, kHighFleeSpeed, kHighFleeDivisor);
  double lift = c.fprec(high_f(self + PH::kLift) + high_f(guest_data::Float_2F7768));
  stf32(self + PH::kLift, static_cast<float>(lift));
  // The limit is tested on the stored float and not on the wider sum. From 1.4 a rise of 0.4 gives
  // 1.8, which is cut to 1.5.
  if (high_f(self + PH::kLift) > high_f(guest_data::FloatOneAndHalf)) stf32(self + PH::kLift, 1.5f);
  c.icall_cdecl(site(17), guest_addr::Object_StepPositionTowards, scene, self + GameObject::kTargetPoint,
                ldf32(self + PB::kStateParam), 0u);
  c.fpop();
  if (high_counter_odd()) {
    stf32(self + PB::kRoamAngle, static_cast<float>(c.fprec(high_f(self + PB::kRoamAngle) + high_f(guest_data::Float_30C750))));
    // The angle is read back after the store, so sine and cosine both work from the value rounded
    // to float.
    float a = ldf32(self + PB::kRoamAngle);
    uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition;
    double radius = high_f(guest_data::FloatFour);
    // The target circles the character at a distance of 4 as the angle grows. Only x and z are
    // written, so the target keeps its old y. At angle 0 it lies 4 below the character in z.
    stf32(self + GameObject::kTargetPoint + Vec4::kX,
          static_cast<float>(
              c.fprec(high_f(cs + Vec4::kX) - c.fprec_mul(x87_step::fsin(c, a), radius))));
    stf32(self + GameObject::kTargetPoint + Vec4::kZ,
          static_cast<float>(
              c.fprec(high_f(cs + Vec4::kZ) - c.fprec_mul(x87_step::fcos(c, a), radius))));
  }
  high_face(c, site(18), scene, old_x, old_z);
  return 2;
}

uint32_t high_final(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t cls = ld32(self + PB::kClassFlags);
  if ((cls & PB::kClassSubObject) != 0 && (cls & PB::kClassNoSubObject) == 0) {
    // The flag is set before the call and blocks the condition above from then on, so the value is
    // granted once however often this state runs. Flags of 1 become 3.
    st32(self + PB::kClassFlags, cls | PB::kClassNoSubObject);
    c.icall_this(site(19), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, PH::kProgressValue);
  }
  return kHighFinished;
}

}  // namespace

// States 24 to 28 of a path-bound subclass; EAX = 2, or -1 in the final state.
GUEST_FUNCTION(0x173D00, PathBound_UpdateStates24To28) {
  uint32_t self = c.g_ecx;
  // The subtraction is unsigned, so one comparison covers both ends: state 23 wraps to 0xFFFFFFFF
  // and state 29 gives 5. Both answer 2 and do nothing else.
  uint32_t index = ld32(self + GameObject::kBehaviourState) - 24;
  if (index > 4) return high_answer(c, 2);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The target comes from the table in guest memory, and the offsets below pick the helper that
  // matches it. Changing the table therefore changes which state runs which helper.
  uint32_t target = ld32(guest_data::PathBound_UpdateStates24To28_JumpTable + 4 * index);
  uint32_t fn = guest_addr::PathBound_UpdateStates24To28;
  uint32_t result;
  if (target == fn + 0x1D)
    result = high_drift(c, site, self, scene);
  else if (target == fn + 0xFA)
    result = high_pause(c, site, self);
  else if (target == fn + 0x155)
    result = high_roam(c, site, self, scene);
  else if (target == fn + 0x32A)
    result = high_flee(c, site, self, scene);
  else if (target == fn + 0x426)
    result = high_final(c, site, self);
  else {
    // Control passes to the address from the table. high_answer is skipped, so EAX and the return
    // are left to the code there.
    c.ijump(target);
    return;
  }
  high_answer(c, result);
}

// The per-frame update of the 1260-byte subclasses.
GUEST_FUNCTION(0x1752C0, PathBoundVariant_Update) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PB::kClassFlags) & PV::kClassIdle) != 0) return high_answer(c, kHighFinished);
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PV::kParamBlock);
  c.vcall(site(2), self, PV::kSlotFrame);
  // The state is read after the frame hook, so a change made by the hook takes effect in the same
  // frame.
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state >= 24) {
    c.g_ecx = self;
    // This function returns to the guest caller by itself, with the object in ECX as its only
    // input. Calling high_answer afterwards would return twice.
    PathBound_UpdateStates24To28();
    return;
  }
  // Has to come before the call below, so that the handler for state 17 finds the target at zero.
  if (state == 17) stf32(self + PV::kRotationTarget, 0.0f);
  c.icall_this(site(3), guest_addr::PathBound_UpdateStates9To21, self);
  high_answer(c, 2);
}
