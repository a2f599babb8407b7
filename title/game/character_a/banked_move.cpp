// Character A's banked movement step: the yaw follows the stick with a turn limit that shrinks
// with speed, the body rolls into the turn, the tilted up vector sets the rotation, and the
// vertical and forward motion are added to the movement accumulators.
#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/frame_update.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

namespace F = CharacterAFrame;
namespace Co = CharacterObject;
namespace Cs = CharacterScene;

// Filter state kept from one step to the next. It scales both the roll and the forward push, so
// they lag the raw stick together.
inline constexpr uint32_t kBankStickSmoothed = 1712;     // f32
inline constexpr uint32_t kBankVerticalInput = 1744;     // f32
inline constexpr uint32_t kBankMoveVector = 2132;        // f32 x 3
inline constexpr uint32_t kBankTiltedUp = 2260;          // f32 x 4
inline constexpr uint32_t kBankCameraAngle = 564;        // f32 of the current camera
inline constexpr uint32_t kBankRoll = 224;               // f32 of the scene object's rotation
// Only x and z are read, as a horizontal direction for the redirect at the end.
inline constexpr uint32_t kBankModelVector288 = 288;     // f32 x 4 of the model record
inline constexpr uint32_t kBankModelFloat420 = 420;      // f32 of the model record
inline constexpr uint8_t kBankModelVerticalFixed = 0x80;  // model byte +9
inline constexpr uint16_t kBankModelRedirect = 0x2;       // model word +10
inline constexpr uint32_t kBankRotateMode = 4;
inline constexpr float kBankSteerGain = 0.1f;
inline constexpr float kBankPushRate = 0.05f;
// Replaces the vertical speed once it reaches the cap read from Float_31B6CC. The test uses the
// image's value and the result uses this constant, so changing the cap means changing both.
inline constexpr float kBankVerticalCap = 0.056f;

// The angle goes through the emulated x87 stack. The instruction replaces the top entry and the
// pop takes it off again, leaving the stack depth unchanged.
double bank_sine(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fsin(c);
  return c.fpop();
}

double bank_cosine(GuestContext& c, double a) {
  c.fpush(a);
  x87_op_fcos(c);
  return c.fpop();
}

// Four rows of a 4 x 4 matrix into a guest local.
void bank_matrix(uint32_t m, const float (&v)[16]) {
  // The array is in row order: entry 4 * row + column lands at byte 16 * row + 4 * column, so v[6]
  // (row 1, column 2) is at +24.
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, v[i]);
}

// The angle is narrowed to f32 for the call, and the result comes back on the x87 stack, where it
// must be popped.
double bank_wrap(GuestContext& c, uint32_t ret, double a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(a));
  return c.fpop();
}

}  // namespace

// (flag), pops 4: bit 0 of the flag lifts the cap on the vertical speed.
GUEST_FUNCTION(0xDECB0, CharacterA_BankedMoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  uint32_t o = ld32(self + Co::kSceneObject);
  uint32_t m = ld32(o + Cs::kModel);
  double k0 = ldf32(guest_data::FloatZero);
  double k1 = ldf32(guest_data::FloatOne);
  // The yaw before steering, kept so that the turn actually made can be measured after the
  // steering call.
  double y0 = ldf32(o + Cs::kYaw);

  // With the stick at or below the threshold the goal is the present yaw, so no turn is asked for.
  double h = y0;
  if (ldf32(self + F::kDelayedStickMagnitude) > ldf32(guest_data::Float_2EE920)) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t cam = owner == 0 ? 0 : ld32(owner + F::kOwnerCamera);
    // Without a camera the stick angle is taken as it is.
    double cam_angle = cam == 0 ? 0.0 : double(ldf32(cam + kBankCameraAngle));
    h = static_cast<float>(c.fprec(cam_angle + double(ldf32(self + F::kDelayedStickAngle))));
  }

  GuestVec4 mv{self + kBankMoveVector};
  // Each intermediate passes through c.fprec in a fixed order. Merging or reordering the sums can
  // change the last bits of the result.
  double sum = c.fprec(double(mv.get(0)) * double(mv.get(0)));
  sum = c.fprec(sum + c.fprec(double(mv.get(1)) * double(mv.get(1))));
  sum = c.fprec(sum + c.fprec(double(mv.get(2)) * double(mv.get(2))));
  double v = sum < k0 ? k0 : c.fprec_sqrt(sum);
  // Twice the vector's length, held to 0..1: a length of 0.25 gives 0.5, and from 0.5 upwards the
  // turn limit is at its smallest.
  double f = c.fprec(v + v);
  if (f > k1) {
    f = k1;
  } else if (f < k0) {
    f = k0;
  }
  // The limit is also the divisor for t below, so the two image values must not cancel out at f =
  // 1.
  double limit = c.fprec(double(ldf32(guest_data::Float_315804)) -
                         c.fprec(f * double(ldf32(guest_data::Float_31B6D4))));
  c.icall_this(site(1), guest_addr::Character_SteerTowardsStickHeading, self, static_cast<float>(h),
               kBankSteerGain, static_cast<float>(limit));

  // Moves a fixed fraction of the remaining gap on each step. With a fraction of 0.25 and the
  // stick held at 1, a value of 0 would become 0.25, then 0.4375.
  double smoothed = ldf32(self + kBankStickSmoothed);
  // s is stored at +1712 before the wrap; the roll reads it back as that float.
  double s = static_cast<float>(c.fprec(
      smoothed + c.fprec(c.fprec(double(ldf32(self + F::kDelayedStickMagnitude)) - smoothed) *
                         double(ldf32(guest_data::Float_2F0AA4)))));
  stf32(self + kBankStickSmoothed, static_cast<float>(s));

  // Wrapping keeps a turn across the half-circle small: from 3.1 to -3.1 the raw difference is
  // -6.2, which wraps to about 0.083.
  double turned = bank_wrap(c, site(2), c.fprec(double(ldf32(o + Cs::kYaw)) - y0));
  // The share of the allowed turn that was used, with its sign. A turn of half the limit gives
  // 0.5, and so half the bank.
  double t = c.fprec_mul(turned, c.fprec(k1 / limit));
  if (t > k1) {
    t = k1;
  } else if (t < double(ldf32(guest_data::FloatMinusOne))) {
    t = ldf32(guest_data::FloatMinusOne);
  }

  // The roll closes a tenth of the wrapped gap to its target per step. With t = 1 and s = 0.5 the
  // target is a twelfth of pi, 0.262, so a level body rolls to about 0.026 first.
  double r0 = ldf32(o + kBankRoll);
  double roll_target =
      c.fprec(c.fprec(c.fprec(t * s) * double(ldf32(guest_data::FloatSixthPi))) - r0);
  double roll_step = bank_wrap(c, site(3), roll_target);
  double r = c.fprec(r0 + c.fprec_mul(double(ldf32(guest_data::FloatTenth)), roll_step));

  {
    GuestLocal matrix(c, Matrix4::kSize, 16);
    GuestLocal up(c, Vec4::kSize, 16);
    GuestLocal u1(c, Vec4::kSize, 16);
    GuestLocal u2(c, Vec4::kSize, 16);
    float sr = static_cast<float>(bank_sine(c, r)), cr = static_cast<float>(bank_cosine(c, r));
    // Roll about z. Taken as a row vector, the up vector (0, 1, 0) becomes (-sr, cr, 0).
    bank_matrix(matrix.addr(), {cr, sr, 0.0f, 0.0f, -sr, cr, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, 1.0f});
    stf32(up + Vec4::kX, 0.0f);
    stf32(up + Vec4::kY, 1.0f);
    stf32(up + Vec4::kZ, 0.0f);
    stf32(up + Vec4::kW, 0.0f);
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, u1.addr(), up.addr(), matrix.addr());
    // Read again after steering, so that the tilt is turned to the new heading and not to y0.
    double y = ldf32(o + Cs::kYaw);
    float sy = static_cast<float>(bank_sine(c, y)), cy = static_cast<float>(bank_cosine(c, y));
    bank_matrix(matrix.addr(), {cy, 0.0f, -sy, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, sy, 0.0f, cy, 0.0f,
                               0.0f, 0.0f, 0.0f, 1.0f});
    // Roll must come before yaw. Yaw alone leaves a vertical up vector unchanged, so in the other
    // order the body would tilt about the world's z axis whatever its heading.
    c.icall_std(site(5), guest_addr::Xgx_VectorTransform, u2.addr(), u1.addr(), matrix.addr());
    for (uint32_t i = 0; i < 4; ++i) st32(self + kBankTiltedUp + 4 * i, ld32(u2 + 4 * i));

    GuestLocal q(c, Vec4::kSize, 16);
    // This heading is read through the active character's scene object, not through o.
    float active_yaw = ldf32(ld32(guest_data::ActiveCharacterSceneObject) + Cs::kYaw);
    c.icall_cdecl(site(6), guest_addr::UpAndHeadingToAngles, q.addr(), self + kBankTiltedUp,
                  active_yaw);
    for (uint32_t i = 0; i < 4; ++i) st32(o + Cs::kRotation + 4 * i, ld32(q + 4 * i));
    // The rotation has just changed, so the transform held for the object no longer matches it.
    st8(o + Cs::kTransformValid, 0);
  }

  double x;
  {
    GuestLocal p(c, Vec4::kSize, 16);
    c.icall_this(site(7), guest_addr::Character_GetOffsetPosition, self, p.addr());
    // The scaled vertical offset serves as the current vertical speed. It is clamped at both ends
    // before it is eased towards the target.
    x = c.fprec(double(ldf32(p + Vec4::kY)) * double(ldf32(self + Co::kMotionScale)));
  }
  if (x > double(ldf32(guest_data::FloatTenth))) {
    x = ldf32(guest_data::FloatTenth);
  } else if (x < double(ldf32(guest_data::Float_318B88))) {
    x = ldf32(guest_data::Float_318B88);
  }

  double cap = ldf32(guest_data::Float_31B6CC);
  // Zero input gives a target of -cap, so the character does not hold its height with the stick at
  // rest.
  double target = c.fprec(c.fprec(double(ldf32(self + kBankVerticalInput)) *
                                  double(ldf32(guest_data::Float_31B6D0))) -
                          cap);
  double lim = c.fprec(double(ldf32(guest_data::BaseOverFrameRate)) *
                       double(ldf32(guest_data::FloatHundredth)));
  double d = c.fprec(target - x);
  // Moves towards the target by at most lim, without overshooting. From x = 0.05 to a target of
  // -0.02 with lim = 0.01, d is -0.07, the step is -0.01 and w is 0.04.
  double step = std::fabs(d) < std::fabs(lim) ? d : lim;
  if (d < k0) step = -std::fabs(step);
  double w = c.fprec(x + step);
  if ((flag & 1) == 0 && w >= cap) w = kBankVerticalCap;
  // Comes after the cap on purpose of order: the target then replaces both the eased and the
  // capped speed.
  if ((ld8(m + F::kModelFlags9) & kBankModelVerticalFixed) != 0) w = target;
  c.icall_this(site(8), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f,
               static_cast<float>(w), 0.0f);

  float push_target = static_cast<float>(
      c.fprec(double(ldf32(self + kBankStickSmoothed)) * double(ldf32(guest_data::Float_2F61A0))));
  c.icall_this(site(9), guest_addr::Character_MotionSpeedTowards, self, push_target, kBankPushRate);
  // The speed is returned on the x87 stack and must be popped. Forward is negative z in the
  // character's own frame, hence the minus sign below.
  double g = c.fpop();
  c.icall_this(site(10), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f,
               static_cast<float>(-g));

  // Without this bit the step ends here. Each exit must still pop the 4-byte argument.
  if ((ld16(m + CharacterA::kModelFlags10) & kBankModelRedirect) == 0) {
    c.ret(4);
    return;
  }
  GuestVec4 mvec{m + kBankModelVector288};
  double a = mvec.get(0), cz = mvec.get(2);
  double sq = c.fprec(c.fprec(a * a) + c.fprec(cz * cz));
  // Compares a squared length, so 0.0001 stands for a length of 0.01. The negated test also leaves
  // on a NaN.
  if (!(sq > double(ldf32(guest_data::FloatTenThousandth)))) {
    c.ret(4);
    return;
  }
  float n[4] = {static_cast<float>(a), 0.0f, static_cast<float>(cz), 0.0f};
  if (sq >= k0) {
    double len = c.fprec_sqrt(sq);
    if (len > double(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double k = c.fprec(k1 / len);
      n[0] = static_cast<float>(c.fprec(a * k));
      n[1] = static_cast<float>(c.fprec(0.0 * k));
      n[2] = static_cast<float>(c.fprec(cz * k));
      n[3] = static_cast<float>(c.fprec(k0 * k));
    }
  }
  double dot;
  {
    GuestLocal e(c, Vec4::kSize, 16);
    c.icall_this(site(11), guest_addr::Character_GetHeadingNegZAxis, self, e.addr());
    GuestVec4 ev{e.addr()};
    dot = c.fprec(double(n[2]) * double(ev.get(2)));
    dot = c.fprec(dot + c.fprec(double(n[1]) * double(ev.get(1))));
    dot = c.fprec(dot + c.fprec(double(n[3]) * double(ev.get(3))));
    dot = c.fprec(dot + c.fprec(double(n[0]) * double(ev.get(0))));
  }
  // Goes on only when the heading points against the model's vector; at a right angle or along it,
  // the motion stays as it is.
  if (!(dot < k0)) {
    c.ret(4);
    return;
  }
  double m420 = ldf32(m + kBankModelFloat420);
  if (!(m420 > double(ldf32(guest_data::FloatHundredth)))) {
    c.ret(4);
    return;
  }
  uint32_t accb_y = self + Co::kAccumB + Vec4::kY;
  // Taken off the vertical motion already added to this accumulator above.
  stf32(accb_y, static_cast<float>(c.fprec(double(ldf32(accb_y)) - m420)));
  // A dot product from -1 to 0 gives 0.5 to 1: head-on motion is halved, and -0.6 keeps 0.7 of it.
  double factor = c.fprec(k1 + c.fprec(dot * double(ldf32(guest_data::FloatHalf))));
  {
    GuestLocal r3(c, Vec4::kSize, 16);
    uint32_t acc = self + Co::kAccumA;
    uint32_t rot = o + Cs::kRotation;
    // Turns the whole of accumulator A, including the push just added, by the object's new
    // rotation. The components are passed as raw float bits.
    c.icall_cdecl(site(12), guest_addr::RotateVector, r3.addr(), ld32(acc + Vec4::kX),
                  ld32(acc + Vec4::kY), ld32(acc + Vec4::kZ), ld32(acc + Vec4::kW),
                  ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ),
                  ld32(rot + Vec4::kW), kBankRotateMode);
    // Cleared only after the call has read them. Left in place, the same motion would count in
    // both accumulators.
    st32(acc + Vec4::kW, 0);
    st32(acc + Vec4::kZ, 0);
    st32(acc + Vec4::kY, 0);
    st32(acc + Vec4::kX, 0);
    // Overwrites x and z, dropping what accumulator B held there, while its y keeps the vertical
    // motion. The rotated y is not used.
    stf32(self + Co::kAccumB + Vec4::kX,
          static_cast<float>(c.fprec(double(ldf32(r3 + Vec4::kX)) * factor)));
    stf32(self + Co::kAccumB + Vec4::kZ,
          static_cast<float>(c.fprec(double(ldf32(r3 + Vec4::kZ)) * factor)));
  }
  c.ret(4);
}
