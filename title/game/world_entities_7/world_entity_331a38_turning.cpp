// WorldEntity331A38: the angle step toward a target angle, the contact reaction, the turning
// parameters from the resource record, the reach test and the side test of a near point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

// Any one of these bits in the other party's kind word suppresses the reaction.
constexpr uint32_t kA38ContactKinds = 0x8FF;
constexpr uint32_t kA38SideCharacterMask = 0x103;
constexpr uint32_t kA38SideQuery = 0x80;  // bit 7 of +952
constexpr uint8_t kA38PointNear = 0x04;   // bit 2 of +1346

// The other party's kind bits in a contact record.
constexpr uint32_t kA38ContactKindWord = 64;

// AngleDifference(a, b) on the x87 stack, popped.
double a38_angle_difference(GuestContext& c, uint32_t ret, float a, float b) {
  // The result comes back in ST0 and must be popped to keep the x87 stack level. The order of a
  // and b decides its sign, on which the callers branch.
  c.icall_cdecl(ret, guest_addr::AngleDifference, a, b);
  return c.fpop();
}

// An integer angle of the record in turns: value x one turn x the angle unit.
float a38_record_angle(GuestContext& c, int32_t value) {
  // The product with one turn is rounded before the unit is applied, so regrouping could change
  // the stored bits. With a unit of 1/360, a value of 3 gives about 0.05236 radians.
  double v =
      c.fprec_mul(static_cast<double>(value), static_cast<double>(ldf32(guest_data::FloatTwoPi)));
  return static_cast<float>(c.fprec(v * static_cast<double>(ldf32(guest_data::Float_2F619C))));
}

}  // namespace

// Moves the current angle by one step and answers it in ST0. A negative difference from target to
// current adds the step; zero, positive or NaN subtracts it. The difference is then taken again,
// and a changed sign means the step passed the target, so the target itself is answered.
GUEST_FUNCTION(0x18FB90, WorldEntity331A38_StepAngle) {
  uint32_t self = c.g_ecx;
  float current = c.arg_f32(0);
  float target = c.arg_f32(1);
  float step = c.arg_f32(2);
  double zero = ldf32(guest_data::FloatZero);
  double turn = ldf32(guest_data::FloatTwoPi);
  double d = a38_angle_difference(c, site(1), target, current);
  double result;
  if (d < zero) {
    double v = c.fprec(static_cast<double>(current) + step);
    // The wrap looks at the field, not at v (the update passes the field as the current angle).
    if (ldf32(self + CreatureObj2::kHeading) > turn) v = c.fprec(v - turn);
    double d2 = a38_angle_difference(c, site(2), target, static_cast<float>(v));
    // A NaN keeps the stepped angle here, as it does in the other branch, where the comparison
    // simply fails.
    result = (d2 < zero || std::isnan(d2)) ? v : static_cast<double>(target);
  } else {
    double v = c.fprec(static_cast<double>(current) - step);
    // With a bound of -3.1415927, stepping from -3.0 by 0.5 gives -3.5, which wraps to about
    // 2.783.
    if (v < ldf32(guest_data::Float_3026CC)) v = c.fprec(v + turn);
    double d2 = a38_angle_difference(c, site(3), target, static_cast<float>(v));
    result = d2 < zero ? static_cast<double>(target) : v;
  }
  c.fpush(result);
  c.ret(12);
}

GUEST_FUNCTION(0x18FC50, WorldEntity331A38_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  if ((ld32(record + kA38ContactKindWord) & kA38ContactKinds) == 0)
    c.vcall(site(1), self, CreatureObj2::kSlotContact, 0.5f, 0u, 0u);
  // The answer is 0 whether or not the reaction ran.
  c.g_eax = 0;
  c.ret(4);
}

// Without a record nothing changes. With one, the flags are copied even when zero, while a zero in
// the other record fields means keep the present value.
GUEST_FUNCTION(0x1912F0, WorldEntity331A38_ReadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + CreatureObj2::kResourceNode);
  if (rec != 0) {
    st32(self + CreatureObj::kObjectBits, ld32(rec + CreatureTurnRecord::kFlags));
    int32_t step = lds32(rec + CreatureTurnRecord::kStepAngle);
    if (step != 0) stf32(self + CreatureObj2::kTurnStep, a38_record_angle(c, step));
    int32_t limit = lds32(rec + CreatureTurnRecord::kLimitAngle);
    if (limit != 0) stf32(self + CreatureObj2::kTurnLimit, a38_record_angle(c, limit));
    if (ld32(rec + CreatureTurnRecord::kPitchStep) != 0)
      st32(self + CreatureObj2::kPitchStep, ld32(rec + CreatureTurnRecord::kPitchStep));
    if (ld32(rec + CreatureTurnRecord::kYawStep) != 0)
      st32(self + CreatureObj2::kYawStep, ld32(rec + CreatureTurnRecord::kYawStep));
    if (ld32(rec + CreatureTurnRecord::kQueryMask) != 0)
      st32(self + CreatureObj2::kQueryMask, ld32(rec + CreatureTurnRecord::kQueryMask));
    stf32(self + CreatureObj::kHealth, 1.0f);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x191380, WorldEntity331A38_TargetInRange) {
  uint32_t self = c.g_ecx;
  double dist = creature_distance(c, ld32(self + CreatureObj::kSceneObject),
                                  self + CreatureObj::kTargetPoint, ldf32(guest_data::FloatZero));
  // Strict: a distance of 5 with a reach of 5 is out of range, and a NaN on either side answers 0.
  c.set_al(dist < ldf32(self + CreatureObj2::kReach) ? 1 : 0);
  c.ret(0);
}

// Answers 0 when the test does not apply or the point is too far, otherwise 1 or 2 for the side it
// lies on.
GUEST_FUNCTION(0x191420, WorldEntity331A38_PointSide) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float factor = c.arg_f32(1);
  uint32_t answer = 0;
  if (!creature_character_flagged(c, site(1), kA38SideCharacterMask) &&
      (ld8(self + CreatureObj::kObjectBits) & kA38SideQuery) != 0) {
    // The near bit is set first and taken back if the distance fails. When the outer condition is
    // false, it keeps its earlier value.
    st8(self + CreatureObj2::kSideBits,
        static_cast<uint8_t>(ld8(self + CreatureObj2::kSideBits) | kA38PointNear));
    uint32_t scene = ld32(self + CreatureObj::kSceneObject);
    double zero = ldf32(guest_data::FloatZero);
    double dist = creature_distance(c, scene, point, zero);
    // The factor scales the chase distance: 2.5 with a factor of 4 reaches 10, so a point at
    // distance 5 is near; with a factor of 2 the range is 5 and it is not.
    double range = c.fprec(static_cast<double>(ldf32(self + CreatureObj::kChaseDistance)) * factor);
    if (dist < range) {
      c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, point);
      float yaw_to = static_cast<float>(c.fpop());
      double a = a38_angle_difference(c, site(3), ldf32(scene + CreatureScene::kYaw), yaw_to);
      // A zero or NaN difference counts as side 2.
      answer = a < zero ? 1 : 2;
    } else {
      st8(self + CreatureObj2::kSideBits,
          static_cast<uint8_t>(ld8(self + CreatureObj2::kSideBits) & ~kA38PointNear));
    }
  }
  c.g_eax = answer;
  c.ret(8);
}
