// Character A's stick orientation step: the yaw follows the stick's x value, then by mode the
// pitch and roll are steered by the stick, taken from the speeds with a forward push, levelled
// while a push decays, or eased back to level; last the rotated up axis is stored.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_c.h"

namespace {
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace SO = StickOrientation;

// Labels of the mode switch, as offsets into the routine.
constexpr uint32_t kLabelSteered = 0x107;
constexpr uint32_t kLabelSpeed = 0x193;
constexpr uint32_t kLabelDecay = 0x2D4;
constexpr uint32_t kLabelLevel = 0x395;
// Bounds the table read: the table holds one 32-bit label for each mode below this.
constexpr uint32_t kStickModes = 4;
constexpr float kStickTurnRateA = 0.15f;
constexpr float kStickTurnRateB = 0.031415928f;
constexpr float kStickLevelRateA = 0.1f;
constexpr float kStickLevelRateB = 0.010471975f;
constexpr float kStickApproachRate = 0.1f;
constexpr float kStickApproachStep = 0.06283186f;
constexpr float kStickPitchLimit = 1.1780972f;
constexpr uint32_t kStickRotateMode = 4;

// Rounds twice on purpose: first to the x87 precision in force, then to float as a store does. The
// result can differ in the last bit from a single rounding.
float so_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// The result stays a double, so a caller can go on calculating with it before it is narrowed; the
// levelling branch relies on this.
double so_wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

// Popping the result here also keeps the x87 stack balanced, which holds for the other angle
// helpers as well.
float so_turn(GuestContext& c, uint32_t ret, float current, float target, float rate_a, float rate_b) {
  c.icall_std(ret, guest_addr::TurnAngleTowardsByMode, current, target, rate_a, rate_b, 0u);
  return static_cast<float>(c.fpop());
}

// The target is fixed at 0, so this can only ease an angle back to level.
float so_approach(GuestContext& c, uint32_t ret, float current) {
  c.icall_cdecl(ret, guest_addr::ApproachAngle, current, 0.0f, kStickApproachRate, kStickApproachStep);
  return static_cast<float>(c.fpop());
}

// The push along the character's facing: (0, 0, -speed, 0) turned by the yaw, through a copy.
void so_push(GuestContext& c, uint32_t ret_rotate, uint32_t ret_add, uint32_t self, uint32_t scene) {
  // Both vectors are guest locals because the callees take guest addresses.
  GuestLocal v(c, Vec4::kSize, 4);
  GuestLocal copy(c, Vec4::kSize, 4);
  c.icall_cdecl(ret_rotate, guest_addr::RotateVectorAboutY, v.addr(), 0.0f, 0.0f, -ldf32(self + SO::kPushSpeed), 0.0f,
                ldf32(scene + CS::kYaw));
  guest_copy(copy.addr(), v.addr(), Vec4::kSize);
  c.icall_this(ret_add, guest_addr::Character_AddFrameScaledVecToAccumB, self, copy.addr());
}
}  // namespace

// (mode); pops 4. Modes 0..3 pick a body through the title's jump table; others only turn the
// yaw and refresh the up axis.
GUEST_FUNCTION(0xFBBC0, CharacterA_StickOrientationStep) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  uint32_t scene = ld32(self + CA::kSceneObject);
  // Only the low byte of the flags is tested. This clears the stored magnitude alone; the stick
  // values used below still come straight from the pad record.
  if ((ld8(self + CA::kInputFlags) & SO::kBlockMask) != 0) st32(self + CA::kStickMagnitude, 0);
  uint32_t pad = ld32(guest_data::PadManagerObject) + PadManagerBase::kAnalog +
                 PadManagerBase::kAnalogStride * ld8(guest_data::ActivePadIndex);
  float sx = ldf32(pad + PadAnalogRecord::kLeftX);
  float sy = ldf32(pad + PadAnalogRecord::kLeftY);

  // Full stick deflection asks for the largest pitch. The limits are compared with values in guest
  // memory, but a target beyond them is replaced by the constant, so the two need not be equal.
  float pitch_target = so_f32(c, static_cast<double>(sy) * ldf32(guest_data::FloatHalfPi));
  if (pitch_target > ldf32(guest_data::Float_31C164)) {
    pitch_target = kStickPitchLimit;
  } else if (pitch_target < ldf32(guest_data::Float_31C160)) {
    pitch_target = -kStickPitchLimit;
  }
  // The roll target grows with both the stick and the forward speed, and is not clamped here. The
  // inner product is rounded to x87 precision only, not to float, before the second factor.
  float roll_target = so_f32(c, c.fprec(static_cast<double>(sx) * ldf32(self + CA::kForwardSpeed)) *
                                    ldf32(guest_data::Float_31C164));
  // The target is the present yaw plus a share of the stick's x: with yaw 1, x 0.5 and a factor of
  // 0.5 it is 1.25 before wrapping.
  float yaw_target = static_cast<float>(so_wrap(
      c, site(1), so_f32(c, ldf32(scene + CS::kYaw) + c.fprec(static_cast<double>(sx) * ldf32(guest_data::Float_315CB4)))));
  // The yaw only moves towards the target at the given rates, and the result is wrapped once more
  // before it is stored.
  float turned = so_turn(c, site(2), ldf32(scene + CS::kYaw), yaw_target, kStickTurnRateA, kStickTurnRateB);
  stf32(scene + CS::kYaw, static_cast<float>(so_wrap(c, site(3), turned)));
  st8(scene + CS::kTransformCurrent, 0);

  // The mode is unsigned, so a negative argument also skips the switch.
  if (mode < kStickModes) {
    // The table in guest memory decides which body a mode runs, so the branches below are told
    // apart by label and not by mode number.
    uint32_t label = ld32(guest_data::CharacterA_StickOrientationStep_JumpTable + 4 * mode);
    if (label == site.entry + kLabelSteered) {
      // A dead zone for pitch: at or below the threshold the stick no longer steers and the pitch
      // turns back to 0 at the lower rates. Roll has no such zone.
      if (std::fabs(static_cast<double>(sy)) > ldf32(guest_data::Float_2F0AA4)) {
        stf32(scene + CS::kAngleX,
              so_turn(c, site(4), ldf32(scene + CS::kAngleX), pitch_target, kStickTurnRateA, kStickTurnRateB));
      } else {
        stf32(scene + CS::kAngleX,
              so_turn(c, site(5), ldf32(scene + CS::kAngleX), 0.0f, kStickLevelRateA, kStickLevelRateB));
      }
      st8(scene + CS::kTransformCurrent, 0);
      stf32(scene + CS::kRotationZ,
            so_turn(c, site(6), ldf32(scene + CS::kRotationZ), roll_target, kStickTurnRateA, kStickTurnRateB));
      st8(scene + CS::kTransformCurrent, 0);
    } else if (label == site.entry + kLabelSpeed) {
      uint32_t model = ld32(scene + kCharacterASceneMotionRecord);
      // Kept in a local because it serves twice: as the rise in the pitch angle and in the damping
      // at the end of this branch.
      float k = so_f32(c, static_cast<double>(ldf32(model + MR::kVerticalSpeed)) * ldf32(guest_data::Float_2F0A98));
      so_push(c, site(7), site(8), self, scene);
      // fpatan takes the arctangent of the first value pushed over the second, so k must go first.
      // Equal values of 2 and 2 give a pitch of pi/4, which is popped into r below.
      c.fpush(k);
      c.fpush(ldf32(self + SO::kPushSpeed));
      x87_op_fpatan(c);
      {
        GuestLocal r(c, Vec4::kSize, 4);
        stf32(r + Vec4::kX, static_cast<float>(c.fpop()));
        // Only the pitch is new; the other three components are passed back as they stand because
        // the setter takes a whole vector.
        stf32(r + Vec4::kY, ldf32(scene + CS::kYaw));
        stf32(r + Vec4::kZ, ldf32(scene + CS::kRotationZ));
        stf32(r + Vec4::kW, ldf32(scene + CS::kRotationW));
        c.icall_this(site(9), guest_addr::SceneObject_SetVector216, scene, r.addr());
      }
      stf32(scene + CS::kRotationZ, so_approach(c, site(10), ldf32(scene + CS::kRotationZ)));
      st8(scene + CS::kTransformCurrent, 0);
      // Damps the vertical speed only while it is positive and the stick's y is negative. The
      // value written is built from k, not from the old speed.
      if (k > ldf32(guest_data::FloatZero) && sy < ldf32(guest_data::FloatZero)) {
        stf32(model + MR::kVerticalSpeed,
              so_f32(c, c.fprec(c.fprec(static_cast<double>(sy) * ldf32(guest_data::FloatHundredth)) + k) *
                            ldf32(guest_data::Float_2F0790)));
      }
    } else if (label == site.entry + kLabelDecay) {
      // The speed is reduced before the push, so this step already moves the character by the
      // smaller amount.
      stf32(self + SO::kPushSpeed,
            so_f32(c, static_cast<double>(ldf32(self + SO::kPushSpeed)) * ldf32(guest_data::Float_2F3018)));
      so_push(c, site(11), site(12), self, scene);
      float p = so_approach(c, site(13), ldf32(scene + CS::kAngleX));
      float r = so_approach(c, site(14), ldf32(scene + CS::kRotationZ));
      stf32(scene + CS::kAngleX, p);
      stf32(scene + CS::kRotationZ, r);
      st8(scene + CS::kTransformCurrent, 0);
    } else if (label == site.entry + kLabelLevel) {
      // Adds a share of the wrapped opposite angle, so the step shrinks as the angle nears 0: with
      // a share of 0.25, a pitch of 0.5 becomes 0.375.
      double tenth = ldf32(guest_data::FloatTenth);
      float pitch = ldf32(scene + CS::kAngleX);
      float p = so_f32(c, pitch + c.fprec_mul(so_wrap(c, site(15), -pitch), tenth));
      float roll = ldf32(scene + CS::kRotationZ);
      float r = so_f32(c, roll + c.fprec_mul(so_wrap(c, site(16), -roll), tenth));
      stf32(scene + CS::kAngleX, p);
      stf32(scene + CS::kRotationZ, r);
      st8(scene + CS::kTransformCurrent, 0);
    } else {
      c.ijump(label, 4);  // a label the title's table does not hold: continue there
      return;
    }
  }

  GuestLocal u(c, Vec4::kSize, 4);
  uint32_t o = scene + CS::kOrientation;
  // Runs after the mode's changes, so the axis matches the new orientation. The orientation is
  // passed as raw words, which keeps its float bits unchanged.
  c.icall_cdecl(site(17), guest_addr::RotateVector, u.addr(), 0.0f, 1.0f, 0.0f, 0.0f, ld32(o + Vec4::kX),
                ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), kStickRotateMode);
  guest_copy(self + SO::kUpAxis, u.addr(), Vec4::kSize);
  guest_copy(self + SO::kUpAxisCopy, u.addr(), Vec4::kSize);
  // Released by hand because the guest stack must be back in place before ret, while the local's
  // own scope ends only after it.
  u.release();
  c.ret(4);
}
