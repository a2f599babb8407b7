// Point sensing and head tracking shared by the creature classes: two graded tests of how well
// an entity perceives a point (0 not at all .. 3 straight ahead) and the step that points the
// model's look-at controller at the watched point or releases it outside the head's cone.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_7.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kSenseCharacterMask = 0x103;
constexpr uint8_t kSenseEnabled = 0x01;         // bit 0 of +560
constexpr uint8_t kSenseNear = 0x04;            // bit 2 of +1346
constexpr uint32_t kSenseAlways = 0x10;         // bit 4 of +1280
constexpr uint8_t kSenseRangeEnabled = 0x80;    // bit 7 of +952
constexpr uint32_t kSenseOutsideCone = 0x8000;  // bit 15 of +952
constexpr uint32_t kSenseRotationMode = 4;
constexpr uint32_t kSenseEyeOffset = 1384;  // f32
constexpr uint32_t kSenseVertical = 1412;   // f32
constexpr uint32_t kSenseSlotLookAway = 141;

// Changes one bit and writes the byte back, because the other bits of the byte belong to other
// states.
void sense_set_near(uint32_t self, bool on) {
  uint8_t b = ld8(self + CreatureObj2::kSideBits);
  st8(self + CreatureObj2::kSideBits,
      static_cast<uint8_t>(on ? (b | kSenseNear) : (b & ~kSenseNear)));
}

// The four-component distance of D: ((z² + w²) + y²) + x², the title's zero below zero.
double sense_length(GuestContext& c, const double d[4]) {
  // Each step is rounded to the guest's floating-point precision, so the order of the sums is part
  // of the result. For D = (3, 0, 4, 0) the sum goes 16, 16, 25 and the length is 5.
  double s = c.fprec(c.fprec_mul(d[2], d[2]) + c.fprec_mul(d[3], d[3]));
  s = c.fprec(s + c.fprec_mul(d[1], d[1]));
  s = c.fprec(s + c.fprec_mul(d[0], d[0]));
  double zero = ldf32(guest_data::FloatZero);
  return s < zero ? zero : c.fprec(std::sqrt(s));
}

// The grade of the facing towards the point: 3 inside the narrow limit, 2 inside the wide one,
// else 1. Uses the call sites ret and ret + 1.
uint32_t sense_facing_grade(GuestContext& c, uint32_t ret, uint32_t self, uint32_t point) {
  // Both calls leave their result on the x87 stack, and each must be popped once to keep that
  // stack balanced.
  c.icall_this(ret, guest_addr::GameObject_YawFromPoint, self, point);
  float yaw_to = static_cast<float>(c.fpop());
  float yaw = ldf32(ld32(self + CreatureObj::kSceneObject) + CreatureScene::kYaw);
  c.icall_cdecl(ret + 1, guest_addr::AngleDifference, yaw, yaw_to);
  // The sign is dropped, so left and right count alike. The comparisons are strict: a difference
  // exactly at a limit gets the lower grade.
  double f = std::fabs(c.fpop());
  if (f < ldf32(guest_data::Float_30C744)) return 3;
  if (f < ldf32(guest_data::FloatQuarterPi)) return 2;
  return 1;
}

}  // namespace

// The checks run from cheap to costly, and the first that fails settles the grade. The point must
// lie in the entity's area, within the height limit and within range before its direction is
// graded. The near bit is a second result beside eax.
GUEST_FUNCTION(0x191B80, AnimatedEntity_SensePointInView) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float scale = c.arg_f32(1);
  uint32_t grade = 0;
  // This exit comes before the near bit is touched, so the bit keeps its earlier value.
  if (creature_character_flagged(c, site(1), kSenseCharacterMask) ||
      (ld8(self + CreatureObj::kTargetFlags) & kSenseEnabled) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // Set ahead of the remaining checks; only the distance test below clears it again. A grade of 0
  // therefore does not imply that the bit is clear.
  sense_set_near(self, true);
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + CreatureObj::kTimer);
  // The answer is a byte in al, so the upper bits of eax are masked off. While the timer runs the
  // entity perceives nothing.
  if ((c.g_eax & 0xFF) != 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  // This option gives the top grade without looking at the point, but a running timer still wins
  // over it.
  if ((ld32(self + CreatureObj::kOptions) & kSenseAlways) != 0) {
    c.g_eax = 3;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::GameObject_TestPositionInArea, self, ld32(point + Vec4::kX),
               ld32(point + Vec4::kY), ld32(point + Vec4::kZ), ld32(point + Vec4::kW));
  if ((c.g_eax & 0xFF) != 0) {
    uint32_t scene = ld32(self + CreatureObj::kSceneObject);
    double e[4];
    for (uint32_t i = 0; i < 4; ++i) e[i] = ldf32(scene + CreatureScene::kPosition + 4 * i);
    float offset = ldf32(self + kSenseEyeOffset);
    // With no eye offset the scene position itself is the eye, and the matrix work is skipped.
    if (offset != 0.0f) {
      GuestLocal m(c, Matrix4::kSize, 4);
      GuestLocal v(c, Vec4::kSize, 4);
      GuestLocal out(c, Vec4::kSize, 4);
      c.icall_this(site(4), guest_addr::BuildRotationMatrix, m.addr(),
                   scene + CreatureScene::kRotation, kSenseRotationMode);
      // The offset lies along negative z before the rotation: an offset of 2 becomes (0, 0, -2,
      // 0), which is then turned with the scene object.
      GuestVec4{v.addr()}.store({0.0f, 0.0f, -offset, 0.0f});
      c.icall_std(site(5), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
      // E + the turned offset stays on the x87 stack for the difference to the point.
      for (uint32_t i = 0; i < 4; ++i) e[i] = c.fprec(e[i] + static_cast<double>(ldf32(out + 4 * i)));
    }
    double d[4];
    for (uint32_t i = 0; i < 4; ++i)
      d[i] = c.fprec(e[i] - static_cast<double>(ldf32(point + 4 * i)));
    // Written as a negation so that a height difference equal to the limit, or one that is not a
    // number, still goes on to the distance test.
    if (!(std::fabs(d[1]) > ldf32(self + kSenseVertical))) {
      double dist = sense_length(c, d);
      // The caller's scale stretches or shrinks the reach: 20 with a scale of 0.5 gives 10, and a
      // point at exactly 10 is already out of range.
      double range =
          c.fprec(static_cast<double>(ldf32(self + CreatureObj::kChaseDistance)) * scale);
      if (!(dist < range)) {
        sense_set_near(self, false);
      } else {
        // Takes call sites 6 and 7, so a call added after this one needs 8.
        grade = sense_facing_grade(c, site(6), self, point);
      }
    }
  }
  c.g_eax = grade;
  c.ret(8);
}

// The simpler test: it measures from the scene position with no eye offset, area check or height
// limit, and takes its range from another field. Distance and facing are graded as in
// AnimatedEntity_SensePointInView.
GUEST_FUNCTION(0x1920D0, AnimatedEntity_SensePointInRange) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float scale = c.arg_f32(1);
  uint32_t grade = 0;
  if (!creature_character_flagged(c, site(1), kSenseCharacterMask)) {
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + CreatureObj::kTimer);
    // The timer has been ticked by now even if bit 7 is clear. Both refusals leave the near bit as
    // it was, since it is set only after them.
    if ((c.g_eax & 0xFF) == 0 && (ld8(self + CreatureObj::kObjectBits) & kSenseRangeEnabled) != 0) {
      sense_set_near(self, true);
      uint32_t scene = ld32(self + CreatureObj::kSceneObject);
      double d[4];
      for (uint32_t i = 0; i < 4; ++i)
        d[i] = c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kPosition + 4 * i)) -
                       static_cast<double>(ldf32(point + 4 * i)));
      double dist = sense_length(c, d);
      double range = c.fprec(static_cast<double>(ldf32(self + CreatureObj::kTuning1380)) * scale);
      if (!(dist < range))
        sense_set_near(self, false);
      else
        grade = sense_facing_grade(c, site(3), self, point);
    }
  }
  c.g_eax = grade;
  c.ret(8);
}

// Works in the horizontal plane: height plays no part in deciding whether the head can turn to the
// point, but the full point goes to the controller.
GUEST_FUNCTION(0x191F70, AnimatedEntity_TrackPointWithHead) {
  uint32_t self = c.g_ecx;
  {
    // The inner scope gives the local's guest stack space back before `ret`, which needs the stack
    // pointer at the return address.
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, CreatureObj::kSlotPoint, v.addr());
    uint32_t scene = ld32(self + CreatureObj::kSceneObject);
    double dx = c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kPosition + Vec4::kX)) -
                        ldf32(v + Vec4::kX));
    double dz = c.fprec(static_cast<double>(ldf32(scene + CreatureScene::kPosition + Vec4::kZ)) -
                        ldf32(v + Vec4::kZ));
    double flat = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
    bool aim = true;
    // `flat` is a squared distance, so 1 means one unit. Closer than that the heading is not
    // tested: dx = dz = 0.5 gives 0.5, and the head is aimed with the outside-cone bit unchanged.
    if (flat > ldf32(guest_data::FloatOne)) {
      // The push order matters: fpatan takes the angle of dx over dz. A point straight along
      // negative z (dx 0, dz 5) gives heading 0, and dx 5, dz 0 gives 90 degrees.
      c.fpush(dx);
      c.fpush(dz);
      x87_op_fpatan(c);
      float heading_to = static_cast<float>(c.fpop());
      c.icall_cdecl(site(2), guest_addr::AngleDifference, ldf32(scene + CreatureScene::kYaw),
                    heading_to);
      double a = std::fabs(c.fpop());
      uint32_t bits = ld32(self + CreatureObj::kObjectBits);
      // The cone reaches 90 degrees to either side, and exactly 90 still counts as inside.
      if (a > ldf32(guest_data::FloatHalfPi)) {
        c.vcall(site(3), self, kSenseSlotLookAway, 0u);
        // The bits are loaded again because the virtual call just made may have changed them;
        // storing the earlier copy would undo that.
        st32(self + CreatureObj::kObjectBits,
             ld32(self + CreatureObj::kObjectBits) | kSenseOutsideCone);
        c.icall_this(site(4), guest_addr::GameObject_ReleaseControllerTarget, self);
        aim = false;
      } else {
        st32(self + CreatureObj::kObjectBits, bits & ~kSenseOutsideCone);
      }
    }
    // Must stay inside the scope, as the controller call receives the address of the local point.
    if (aim) c.icall_this(site(5), guest_addr::GameObject_SetControllerTarget, self, v.addr(), 1u);
  }
  // The return value is a float on the x87 stack, zero on every path, so a caller has to pop it.
  c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  c.ret(4);
}
