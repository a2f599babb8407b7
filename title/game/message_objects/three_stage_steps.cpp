// The three-stage object's movement steps: circling with the region test or the idle triggers,
// the approach to the target, the descent of the whole arrangement, the watch on the character,
// and the hit test of mode 8.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace {
namespace T = ThreeStageObject;

// Bounds both tables that are indexed by region, the 4-byte references at kStageRefs and the used
// bytes at kRegionUsed.
inline constexpr uint32_t kRegionCount = 3;

// Moves the current point towards the target by at most `step`; the distance left is dropped.
void three_stage_step_towards(GuestContext& c, uint32_t ret, uint32_t self, uint32_t towards, float step) {
  // The call leaves its result in ST0, so the pop after it is required; without it each step would
  // use up one of the eight x87 registers.
  c.icall_cdecl(ret, guest_addr::StepVectorTowards, self + T::kPoint, towards, step, 0u);
  c.fpop();
}

// Whether the current point is within reach of the target on the ground: dz² + dx² < limit.
bool three_stage_target_reached(GuestContext& c, uint32_t self, uint32_t limit) {
  // Height is ignored, so a target above or below the point still counts as reached. The limit is
  // the address of a float holding a squared distance: a limit of 4 means 2 units, so dx = 1 and
  // dz = 1.5 give 3.25 and count. The fprec helpers round each step to the precision set in the
  // control word, so the operations must not be regrouped.
  double dx = c.fprec_sub(ldf32(self + T::kPoint + Vec4::kX), ldf32(self + T::kTarget + Vec4::kX));
  double dz = c.fprec_sub(ldf32(self + T::kPoint + Vec4::kZ), ldf32(self + T::kTarget + Vec4::kZ));
  double d2 = c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dx, dx));
  return d2 < static_cast<double>(ldf32(limit));
}

// Goes through the emulated x87 stack rather than a host sine, so the result follows the runtime's
// fsin; push and pop leave the stack depth as it was.
double three_stage_x87_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double three_stage_x87_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// The next target on the circle: the phase advanced, the radius wobbling between the inner and
// the outer radius.
void three_stage_next_circle_target(GuestContext& c, uint32_t self) {
  // The phase is rounded to a float before use, so the sines below see the same value that is
  // stored. It is not wrapped here and keeps growing.
  float phi = static_cast<float>(c.fprec_add(ldf32(self + T::kCirclePhase), ldf32(guest_data::FloatDegreesToRadians)));
  stf32(self + T::kCirclePhase, phi);
  double inner = ldf32(self + T::kInnerRadius);
  // Half the gap between the radii. The radius is inner + a + a × sin, so it stays between the
  // two: with 10 and 20, a is 5 and r is 15 at sine 0, 20 at 1 and 10 at -1.
  double a = c.fprec_mul(c.fprec_sub(ldf32(self + T::kOuterRadius), inner), ldf32(guest_data::FloatHalf));
  double wobble = three_stage_x87_sin(c, c.fprec_mul(ldf32(guest_data::FloatFive), phi));
  double r = c.fprec_add(c.fprec_add(inner, a), c.fprec_mul(a, wobble));
  double sx = three_stage_x87_sin(c, phi);
  // The offset is subtracted from the centre, so phase 0 lies r below the centre in z. The
  // target's height is left alone.
  stf32(self + T::kTarget + Vec4::kX,
        static_cast<float>(c.fprec_sub(ldf32(self + T::kCentre + Vec4::kX), c.fprec_mul(r, sx))));
  double cz = three_stage_x87_cos(c, phi);
  stf32(self + T::kTarget + Vec4::kZ,
        static_cast<float>(c.fprec_sub(ldf32(self + T::kCentre + Vec4::kZ), c.fprec_mul(r, cz))));
}

// Copies the point to the scene object. The position write goes together with clearing
// kWorldValid, as in the descent below.
void three_stage_show_point(uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{scene + SceneObjectApi::kPosition}.copy_from(GuestVec4{self + T::kPoint});
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

// The virtual call returns a value in ST0 that nobody needs; it is popped to keep the x87 stack
// level.
void three_stage_place_step(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, T::kSlotPlaceStep, T::kTenthBits);
  c.fpop();
}

// Whether region i may trigger: present, unused, holding the point, and the character (if any)
// without the busy flags. `n` numbers the call sites from `first`.
bool three_stage_region_hit(GuestContext& c, const GuestSite& site, uint32_t first, uint32_t self, uint32_t i) {
  // The first test looks at AL alone, as the upper bits of EAX may hold leftovers, while the flag
  // test uses the whole EAX. It takes the call sites first and first + 1, so a caller has to
  // continue its numbering at first + 2.
  uint32_t region = ld32(self + T::kStageRefs + 4 * i);
  if (region == 0 || ld8(self + T::kRegionUsed + i) != 0) return false;
  c.icall_this(site(first), guest_addr::PointListAsset_TestPosition, region, self + T::kPoint);
  if (c.al() == 0) return false;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return true;
  c.icall_this(site(first + 1), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
  return c.g_eax == 0;
}
}  // namespace

// Moves first, then tests for arrival, so a new circle target takes effect with the next call. The
// regions are tested against the point already moved. The loop doesn't stop at a hit, so a later
// region that also passes replaces kColumn.
GUEST_FUNCTION(0xB6870, ThreeStageObject_StepCircling) {
  uint32_t self = c.g_ecx;
  three_stage_step_towards(c, site(1), self, self + T::kTarget, ldf32(self + T::kSpeed));
  if (three_stage_target_reached(c, self, guest_data::FloatFour)) three_stage_next_circle_target(c, self);
  three_stage_show_point(self);
  c.icall_this(site(2), guest_addr::ThreeStageObject_PlaceEscortObject, self);
  three_stage_place_step(c, site(3), self);
  for (uint32_t i = 0; i < kRegionCount; ++i) {
    if (!three_stage_region_hit(c, site, 4, self, i)) continue;
    st32(self + T::kColumn, i);
    three_stage_switch_mode(c, site(6), site(7), self, T::kModeRegion, guest_addr::ThreeStageObject_EnterMode6);
  }
  c.ret(0);
}

GUEST_FUNCTION(0xB6C30, ThreeStageObject_StepApproachTarget) {
  uint32_t self = c.g_ecx;
  // Arrival is tested before the step, so the call that hands over to mode 5 neither moves nor
  // places anything.
  if (three_stage_target_reached(c, self, guest_data::FloatOne)) {
    three_stage_switch_mode(c, site(1), site(2), self, T::kModeHandOver, guest_addr::ThreeStageObject_EnterMode5);
    return c.ret(0);
  }
  // The constant holds the raw bits of a float, so it has to be reinterpreted and not converted as
  // a number.
  three_stage_step_towards(c, site(3), self, self + T::kTarget, std::bit_cast<float>(T::kApproachStepBits));
  three_stage_show_point(self);
  c.icall_this(site(4), guest_addr::ThreeStageObject_PlaceEscortObject, self);
  three_stage_place_step(c, site(5), self);
  c.ret(0);
}

// After a wait of 180 frames the links, this object and the character go down by 38.6 and the
// object goes back to mode 0.
GUEST_FUNCTION(0xB6A10, ThreeStageObject_StepDescend) {
  uint32_t self = c.g_ecx;
  int32_t count = lds32(self + T::kCycleCount);
  // Counting from 0, calls 1 to 180 just count and call 181 descends. The counter is not reset in
  // this function.
  if (count < T::kDescentWait) {
    st32(self + T::kCycleCount, static_cast<uint32_t>(count + 1));
    return c.ret(0);
  }
  st32(self + T::kHeightStep, T::kDescentBits);
  double step = ldf32(self + T::kHeightStep);
  // Reads the height the object has in the scene, not the link's own kHeight field that is written
  // below.
  auto scene_y = [](uint32_t object) {
    return ldf32(ld32(object + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition + Vec4::kY);
  };
  // Link 0 goes down by its own constant, not by the step. Its new height y1 is kept, as the
  // target and centre heights are derived from it. The links are used without null tests, so all
  // five must exist by now.
  uint32_t l1 = ld32(self + T::kLink0);
  float y1 = static_cast<float>(c.fprec_sub(scene_y(l1), ldf32(guest_data::Float_3176C8)));
  stf32(l1 + ThreeStageLink::kHeight, y1);
  for (uint32_t field : {T::kLink1, T::kLink2, T::kLink3}) {
    uint32_t link = ld32(self + field);
    stf32(link + ThreeStageLink::kHeight, static_cast<float>(c.fprec_sub(scene_y(link), step)));
  }
  uint32_t l5 = ld32(self + T::kLink4);
  // This link gets its height through a call instead of a direct write to kHeight.
  c.icall_this(site(1), guest_addr::HeightPlatform_SetHeight, l5, static_cast<float>(c.fprec_sub(scene_y(l5), step)));
  // The point and the scene position get the same y, otherwise the next copy of the point would
  // move the object back up.
  float y = static_cast<float>(c.fprec_sub(ldf32(self + T::kPoint + Vec4::kY), step));
  stf32(self + T::kPoint + Vec4::kY, y);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  stf32(scene + SceneObjectApi::kPosition + Vec4::kY, y);
  st8(scene + SceneObjectApi::kWorldValid, 0);

  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t cp = cs + SceneObjectApi::kPosition;
  uint32_t cr = cs + SceneObjectApi::kRotation;
  // The character goes down by the same step, with its x, z, w and rotation passed on as raw
  // words. An active character and its scene object are required here.
  float lowered = static_cast<float>(c.fprec_sub(ldf32(cp + Vec4::kY), ldf32(self + T::kHeightStep)));
  c.vcall(site(2), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotPlace, ld32(cp + Vec4::kX), lowered,
          ld32(cp + Vec4::kZ), ld32(cp + Vec4::kW), ld32(cr + Vec4::kX), ld32(cr + Vec4::kY), ld32(cr + Vec4::kZ),
          ld32(cr + Vec4::kW));

  // The target takes the point's x and z, so the ground distance to it is 0, and then gets a
  // height 1 below link 0 if FloatOne holds 1. The centre gets just that height and keeps its x
  // and z.
  GuestVec4{self + T::kTarget}.copy_from(GuestVec4{self + T::kPoint});
  float ty = static_cast<float>(c.fprec_sub(y1, ldf32(guest_data::FloatOne)));
  stf32(self + T::kTarget + Vec4::kY, ty);
  stf32(self + T::kCentre + Vec4::kY, ty);
  three_stage_switch_mode(c, site(3), site(4), self, T::kModeCircleIdle, guest_addr::ThreeStageObject_EnterMode0);
  // Sums up the descents: starting from 0, two of them give 77.2.
  stf32(self + T::kTotalLowering,
        static_cast<float>(c.fprec_add(ldf32(self + T::kTotalLowering), ldf32(self + T::kHeightStep))));
  c.ret(0);
}

GUEST_FUNCTION(0xB6D30, ThreeStageObject_StepWatchCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return c.ret(0);
  c.icall_this(site(1), guest_addr::Character_TestFlags, character, EncounterCharacter::kBusyFlags);
  if (c.g_eax == 0) return c.ret(0);
  // Set even when mode 8 is already active; only the mode change and the animation request are
  // skipped then.
  st32(self + T::kMode8Animation, T::kAnimWatch);
  int32_t mode = lds32(self + T::kMode);
  if (mode == T::kModeWatch) return c.ret(0);
  // The companion has to be left before the mode is overwritten. The local copy keeps the old mode
  // for kPreviousMode.
  if (mode == T::kModeCompanion) three_stage_leave_companion(c, site(2), self);
  st32(self + T::kPreviousMode, static_cast<uint32_t>(mode));
  st32(self + T::kMode, static_cast<uint32_t>(T::kModeWatch));
  c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, ld32(self + T::kMode8Animation));
  c.ret(0);
}

// EAX = 4 when a contact with the hit bit turned mode 8 into mode 4, else 0.
GUEST_FUNCTION(0xB6830, ThreeStageObject_TakeHitInMode8) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // The record is read only in mode 8, because the mode test comes first.
  if (lds32(self + T::kMode) == T::kModeWatch && (ld32(record + ThreeStageContact::kFlags) & ThreeStageContact::kHitBit) != 0) {
    st32(self + T::kPreviousMode, static_cast<uint32_t>(T::kModeWatch));
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeHit));
    c.icall_this(site(1), guest_addr::ThreeStageObject_EnterMode4, self);
    c.g_eax = static_cast<uint32_t>(T::kModeHit);
  } else {
    c.g_eax = 0;
  }
  c.ret(4);
}

// In mode 0, once the countdown ran out: the idle frames counted towards mode 1, and until then a
// region not yet used enters mode 6.
GUEST_FUNCTION(0xB7A00, ThreeStageObject_CheckIdleTriggers) {
  uint32_t self = c.g_ecx;
  if (lds32(self + T::kMode) != T::kModeCircleIdle || ld32(self + T::kCountdown) != 0) return c.ret(0);
  uint32_t count = ld32(self + T::kIdleCount) + 1;
  st32(self + T::kIdleCount, count);
  // Tested for equality, which works because the count rises by one per call and must start below
  // the length. With a length of 3 the third call enters mode 1, and it returns before the regions
  // are looked at.
  if (count == ld32(self + T::kIdleLength)) {
    st32(self + T::kPreviousMode, 0);
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeIdle));
    c.icall_this(site(1), guest_addr::ThreeStageObject_EnterMode1, self);
    return c.ret(0);
  }
  for (uint32_t i = 0; i < kRegionCount; ++i) {
    if (!three_stage_region_hit(c, site, 2, self, i)) continue;
    st32(self + T::kColumn, i);
    // The mode is read again in each pass. If an earlier region has already set mode 6, another
    // hit just changes kColumn and EnterMode6 is not repeated.
    int32_t mode = lds32(self + T::kMode);
    if (mode == T::kModeRegion) continue;
    st32(self + T::kPreviousMode, static_cast<uint32_t>(mode));
    st32(self + T::kMode, static_cast<uint32_t>(T::kModeRegion));
    c.icall_this(site(4), guest_addr::ThreeStageObject_EnterMode6, self);
  }
  c.ret(0);
}

GUEST_FUNCTION(0xB7B20, ThreeStageObject_StepCirclingIdle) {
  uint32_t self = c.g_ecx;
  three_stage_step_towards(c, site(1), self, self + T::kTarget, ldf32(self + T::kSpeed));
  if (three_stage_target_reached(c, self, guest_data::FloatFour)) three_stage_next_circle_target(c, self);
  three_stage_show_point(self);
  c.icall_this(site(2), guest_addr::ThreeStageObject_PlaceEscortObject, self);
  // The triggers are checked before the countdown drops, so the call that takes it from 1 to 0
  // can't trigger yet; the next one can.
  c.call_this(site(3), ThreeStageObject_CheckIdleTriggers, self);
  three_stage_place_step(c, site(4), self);
  // Reads the countdown after the check, so a value written there on a mode change loses 1 in this
  // same call. At 0 it would become -1 and is held at 0, which CheckIdleTriggers needs.
  int32_t countdown = lds32(self + T::kCountdown) - 1;
  st32(self + T::kCountdown, countdown < 0 ? 0u : static_cast<uint32_t>(countdown));
  c.ret(0);
}
