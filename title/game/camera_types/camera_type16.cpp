// Camera type 16: follows its object with a look-at and an eye eased towards the object's
// position and a point raised above and pushed out along its heading; snaps there while unset.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace {

double t16_const(uint32_t addr) { return ldf32(addr); }

// Camera_DebugPrintVectors with copies of the look-at, the eye and the up vector.
void t16_print_view(GuestContext& c, uint32_t ret, uint32_t self) {
  // One block holds the three vectors in the order look-at, eye, up. The callee gets these copies,
  // so writing through its pointers cannot change the camera's fields.
  GuestLocal v(c, 3 * Vec4::kSize, 4);
  uint32_t look = v.addr(), eye = v.addr() + Vec4::kSize, up = v.addr() + 2 * Vec4::kSize;
  GuestVec4{look}.copy_from(GuestVec4{self + Camera::kLookAt});
  GuestVec4{eye}.copy_from(GuestVec4{self + Camera::kEye});
  GuestVec4{up}.copy_from(GuestVec4{self + Camera::kTypeVector});
  c.icall_this(ret, guest_addr::Camera_DebugPrintVectors, self, look, eye, up);
}

// x² + y² + z² of the vector at v below the threshold; unordered counts as not below.
bool t16_unset(GuestContext& c, uint32_t v, double threshold) {
  // The sum is a squared length and no root is taken: a threshold of 0.0001 makes vectors shorter
  // than 0.01 count as unset.
  double x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ);
  double sum = c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z));
  return sum < threshold;
}

}  // namespace

// Resets the camera once the first call returns a non-zero al; on zero no field is written, yet
// eax is 2 both ways. The smoothed vectors kCentre and kEyeGoal are left alone, so Update judges
// them by what they already hold.
GUEST_FUNCTION(0x137770, CameraType16_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    st32(self + Camera::kSubMode, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    st32(self + Camera::kEffectState, 0);
    // The word at +932 lies between these two fills and keeps its old value.
    guest_fill32(self + Camera::kWord920, 0, 3);   // +920..+928
    guest_fill32(self + Camera::kEffectP2, 0, 3);  // +936..+944
    guest_fill32(self + CameraType16::kViewBlock820, 0, 4);
    GuestVec4{self + CameraType16::kStartWords}.copy_from(GuestVec4{guest_data::CameraType16_StartWords});
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, CameraType16::kSceneMode);
    // This block must be complete before kFollowRates is copied from it below.
    uint32_t rest = self + CameraType11::kFollowRatesRest;
    st32(rest + Vec4::kX, CameraType16::kRateABits);
    st32(rest + Vec4::kY, CameraType16::kRateBBits);
    st32(rest + Vec4::kZ, 0);
    st32(rest + Vec4::kW, 0);
    GuestVec4{self + CameraType11::kFollowRates}.copy_from(GuestVec4{rest});
  }
  c.g_eax = 2;
  c.ret(0);
}

// (out): the shared target point (the object's position) and eye point (raised, pushed out along
// the object's yaw, which becomes the camera's heading); out = the eye point.
GUEST_FUNCTION(0x1378E0, CameraType16_ComputeFollowPoints) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // Both points live in fixed guest memory and are overwritten by each call. FollowStep and Update
  // read them there right after the call and ignore the out copy.
  GuestVec4 target{guest_data::CameraType16_TargetPoint};
  GuestVec4 eye{guest_data::CameraType16_EyePoint};
  // Without an object these defaults stand and the heading is left untouched.
  target.store({0.0f, 0.0f, 0.0f, 0.0f});
  eye.store({0.0f, CameraType16::kUnsetEyeHeight, 0.0f, 0.0f});
  uint32_t t = ld32(self + Camera::kTarget);
  if (t != 0) {
    uint32_t pos = t + CameraTarget::kPosition;
    target.copy_from(GuestVec4{pos});
    eye.copy_from(GuestVec4{pos});
    // For an object at (10, 2, -3, 1) with yaw 0, a rise of 5 and a push of 4, the eye becomes
    // (10, 7, 1, 1): the sine adds 0 to x, the cosine adds 4 to z, and w comes with the copied
    // position.
    eye.set(1, static_cast<float>(c.fprec(ldf32(pos + Vec4::kY) + t16_const(guest_data::FloatFive))));
    float a = ldf32(t + CameraTarget::kYaw);
    double k = t16_const(guest_data::Float_30C754);
    // The product is narrowed to float only as part of the sum; rounding it earlier could change
    // the last bits.
    eye.set(0, static_cast<float>(c.fprec(eye.get(0) + c.fprec_mul(x87_step::fsin(c, a), k))));
    eye.set(2, static_cast<float>(c.fprec(eye.get(2) + c.fprec_mul(x87_step::fcos(c, a), k))));
    stf32(self + Camera::kHeading, a);
  }
  GuestVec4{out}.copy_from(eye);
  c.ret(4);
}

// One easing step of the smoothed look-at and eye towards the follow points; the heading from
// the eased eye to the eased look-at; the view vectors recorded.
GUEST_FUNCTION(0x137A30, CameraType16_FollowStep) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal scratch(c, Vec4::kSize, 4);
    GuestLocal result(c, Vec4::kSize, 4);
    // Refreshes the shared points, which both eases below take as their goals; the scratch copy is
    // dropped.
    c.call_this(site(1), CameraType16_ComputeFollowPoints, self, scratch.addr());
    c.icall_cdecl(site(2), guest_addr::VectorGeometryQueryA, result.addr(), self + Camera::kCentre,
                  guest_data::CameraType16_TargetPoint, CameraType16::kLookDivisor, CameraType16::kEaseMaxStep);
    // The eased point is stored back as the start of the next step, so these fields carry the
    // motion from one update to the next.
    GuestVec4{self + Camera::kCentre}.copy_from(GuestVec4{result.addr()});
    c.icall_cdecl(site(3), guest_addr::VectorGeometryQueryA, result.addr(), self + Camera::kEyeGoal,
                  guest_data::CameraType16_EyePoint, CameraType16::kEyeDivisor, CameraType16::kEaseMaxStep);
    GuestVec4{self + Camera::kEyeGoal}.copy_from(GuestVec4{result.addr()});
  }
  // The differences go into the arc tangent as the x87 holds them.
  double dx = c.fprec_sub(ldf32(self + Camera::kCentre + Vec4::kX), ldf32(self + Camera::kEyeGoal + Vec4::kX));
  double dz = c.fprec_sub(ldf32(self + Camera::kCentre + Vec4::kZ), ldf32(self + Camera::kEyeGoal + Vec4::kZ));
  // With dx first the angle runs from +z towards +x: an eye at the origin and a look-at of (3, 0,
  // 4) give atan2(3, 4), about 0.6435. It replaces the object's yaw that ComputeFollowPoints may
  // have put in the heading.
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, dx, dz)));
  GuestVec4{self + Camera::kLookAt}.copy_from(GuestVec4{self + Camera::kCentre});
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  t16_print_view(c, site(4), self);
  c.ret(0);
}

// Sends a view angle moved part of the way towards kViewAngle, mirrors the owner's pair into the
// tuning block, then eases or snaps the view. kFlagCarryOver picks the branch, whether it was set
// before the call or by the unset test here.
GUEST_FUNCTION(0x13AC10, CameraType16_Update) {
  uint32_t self = c.g_ecx;
  GuestVec4{self + CameraType16::kStartWords}.copy_from(GuestVec4{guest_data::CameraType16_StartWords});
  uint32_t tuning = ld32(self + Camera::kTuning);
  c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
  // The getter leaves its result on the x87 stack, so it has to be popped here.
  double v = c.fpop();
  double d = c.fprec(c.fprec_sub(ldf32(self + Camera::kViewAngle), v) *
                     t16_const(guest_data::Float_2F7768));
  double limit = t16_const(guest_data::Float_315090);
  // The step's size is tested against the same limit for both signs, but a falling step gets its
  // own replacement. With a factor of 0.25 and limits 0.05 and -0.04, a gap of 1 gives 0.05 and a
  // gap of -1 gives -0.04.
  if (std::fabs(d) > limit) d = d < 0.0 ? t16_const(guest_data::Float_31FCB4) : limit;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(v, d)));
  uint32_t pair = owner + CameraTuning::kOwnerPair;
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintPair) != 0) {
    c.icall_cdecl(site(3), guest_addr::Debug_Printf, tuning, guest_data::TextDebugCentreFormat,
                  static_cast<double>(ldf32(pair + WordPair::kFirst)),
                  static_cast<double>(ldf32(pair + WordPair::kSecond)));
  }
  st32(tuning + CameraTuningVectors::kViewportPair + WordPair::kFirst, ld32(pair + WordPair::kFirst));
  st32(tuning + CameraTuningVectors::kViewportPair + WordPair::kSecond, ld32(pair + WordPair::kSecond));

  double threshold = t16_const(guest_data::NormaliseMinLength);
  // Both vectors must be near zero, so a look-at at the origin with a raised eye still eases.
  if (t16_unset(c, self + Camera::kEyeGoal, threshold) && t16_unset(c, self + Camera::kCentre, threshold)) {
    st32(self + Camera::kFlags, ld32(self + Camera::kFlags) | Camera::kFlagCarryOver);
  }
  if ((ld32(self + Camera::kFlags) & Camera::kFlagCarryOver) == 0) {
    c.call_this(site(4), CameraType16_FollowStep, self);
    c.icall_this(site(5), guest_addr::CameraViewMaths, self);
  } else {
    {
      GuestLocal scratch(c, Vec4::kSize, 4);
      c.call_this(site(6), CameraType16_ComputeFollowPoints, self, scratch.addr());
    }
    // The smoothed vectors take the points as they are, so the next update eases from here. On
    // this path the heading stays at the object's yaw and CameraViewMaths is not called.
    GuestVec4{self + Camera::kCentre}.copy_from(GuestVec4{guest_data::CameraType16_TargetPoint});
    GuestVec4{self + Camera::kEyeGoal}.copy_from(GuestVec4{guest_data::CameraType16_EyePoint});
    GuestVec4{self + Camera::kLookAt}.copy_from(GuestVec4{self + Camera::kCentre});
    GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
    t16_print_view(c, site(7), self);
    // Clears this one bit and keeps the others; left set, it would make the next update snap
    // again.
    st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & ~Camera::kFlagCarryOver);
  }
  c.g_eax = 2;
  c.ret(0);
}
