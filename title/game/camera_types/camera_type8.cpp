// Camera type 8: shows the view of a camera object placed in the level, and hands over to the
// linked camera or a new follow camera when released.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

double t8_const(uint32_t addr) { return ldf32(addr); }

}  // namespace

// (options, value): how the next release hands over.
GUEST_FUNCTION(0x13C640, CameraType8_SetReleaseOptions) {
  // Release reads both words without clearing them, so they stay in force until they are set
  // again.
  st32(c.g_ecx + CameraType8::kReleaseOptions, c.arg(0));
  st32(c.g_ecx + CameraType8::kReleaseValue, c.arg(1));
  c.ret(8);
}

// Writes the defaults if the first call's low byte is not zero; otherwise the fields stay as they
// were. The result is 2 either way. The placed-camera pointer is not touched here.
GUEST_FUNCTION(0x13C6F0, CameraType8_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + CameraType8::kParamA, CameraType8::kParamAValue);
    stf32(self + CameraType8::kParamC, CameraType8::kParamCValue);
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType8::kPolarBits);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    stf32(self + CameraType8::kParamB, CameraType8::kParamBValue);
    stf32(self + Camera::kDistance, CameraType8::kDistance);
    stf32(self + Camera::kParam576, CameraType8::kDistance);
    // The count is in 32-bit words: 4 clear one vector.
    guest_fill32(self + Camera::kAuxVector, 0, 4);
    // One fill covers two vectors, which relies on the look-at lying directly after the eye.
    guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    st32(self + CameraType11::kFollowDeadZone, 0);
    st32(self + Camera::kBlendSteps, 0);
    st32(self + Camera::kEffectState, 0);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
    GuestVec4 rest{self + CameraType11::kFollowRatesRest};
    rest.store({4.0f, 10.0f, 6.0f, 0.0f});
    // The rest rates and the active rates start out equal.
    GuestVec4{self + CameraType11::kFollowRates}.copy_from(rest);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Sets the field of view first, then takes eye and look-at from the placed camera if there is one.
// Without it the stored view stays and the view maths still runs on it.
GUEST_FUNCTION(0x13C870, CameraType8_Update) {
  uint32_t self = c.g_ecx;
  uint32_t tuning = ld32(self + Camera::kTuning);
  uint32_t placed = ld32(self + CameraType8::kPlacedCamera);
  if (tuning != 0) {
    double v;
    // Without a placed camera the angle moves by a limited step from its current value; with one,
    // the lens angle is set in full at once.
    if (placed == 0) {
      c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
      double r = c.fpop();
      double x = c.fprec(c.fprec_sub(ldf32(self + Camera::kViewAngle), r) *
                         t8_const(guest_data::Float_2F0AA4));
      double limit = t8_const(guest_data::Float_318244);
      // A step beyond the limit is replaced by the limit or, when negative, by a separate
      // constant. From 1.0 towards 2.0 with factor 0.5 and limit 0.1 the result is 1.1.
      if (std::fabs(x) > limit) x = x < t8_const(guest_data::FloatZero) ? t8_const(guest_data::Float_31BA0C) : limit;
      v = c.fprec_add(r, x);
    } else {
      // The lens: twice the angle whose tangent is K x lensB / lensA.
      double ratio = c.fprec(c.fprec(t8_const(guest_data::FloatHalf) * ldf32(placed + CameraType8Placed::kLensB)) /
                             ldf32(placed + CameraType8Placed::kLensA));
      // With lens values A = 1 and B = 2 and K = 0.5 the ratio is 1, its arc tangent pi/4 and the
      // angle pi/2. The ratio is passed on as a double, so it is not rounded to a float on the
      // way.
      v = c.fprec_mul(2.0, x87_step::fpatan(c, ratio, 1.0));
    }
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning, owner + CameraTuning::kOwnerMarker,
                 static_cast<float>(v));
  }
  if (placed != 0) {
    uint32_t eye = self + CameraType8::kPlacedEye, look = self + CameraType8::kPlacedLookAt;
    uint32_t pos = placed + CameraType8Placed::kPosition;
    st32(eye + Vec4::kX, ld32(pos + Vec4::kX));
    st32(eye + Vec4::kY, ld32(pos + Vec4::kY));
    st32(eye + Vec4::kZ, ld32(pos + Vec4::kZ));
    // The fourth component is forced to 0, whatever the placed camera's position holds there.
    st32(eye + Vec4::kW, 0);
    {
      // One stack block holds two vectors: the axis going in, and the turned axis directly after
      // it.
      GuestLocal fwd(c, 2 * Vec4::kSize, 4);
      uint32_t axis = fwd.addr(), turned = fwd.addr() + Vec4::kSize;
      GuestVec4{axis}.store({0.0f, 0.0f, 1.0f, 0.0f});
      c.icall_std(site(3), guest_addr::Xgx_VectorTransform, turned, axis, placed + CameraType8Placed::kMatrix);
      // The look-at is the eye plus the placed camera's turned z axis, so it depends on that
      // camera's matrix and not on a followed object.
      camera_vec::store(look, camera_vec::add(c, camera_vec::load(eye), camera_vec::load(turned)));
    }
    // The effect gets the addresses of the working vectors and runs before the copies below, so a
    // change it makes to them reaches the print and the copies alike.
    c.icall_this(site(4), guest_addr::Camera_ApplyTimedEffect, self, look, eye, self + Camera::kTypeVector);
    c.icall_this(site(5), guest_addr::Camera_DebugPrintVectors, self, look, eye, self + Camera::kTypeVector);
    // Look-at and centre get the same value, as do eye and eye goal below, so the current view and
    // its goal agree.
    for (uint32_t to : {self + CameraType8::kLookCopy, self + Camera::kLookAt, self + Camera::kCentre}) {
      GuestVec4{to}.copy_from(GuestVec4{look});
    }
    for (uint32_t to : {self + Camera::kAuxVector, self + CameraType8::kEyeCopy, self + Camera::kEye, self + Camera::kEyeGoal}) {
      GuestVec4{to}.copy_from(GuestVec4{eye});
    }
  }
  c.icall_this(site(6), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}

// Hands over to the linked camera (then tells the new current camera) or to a new type-1 camera
// on the controlled character, as the release options say; the placed camera is dropped.
GUEST_FUNCTION(0x13CB50, CameraType8_Release) {
  // The options are read once, up front, because this camera may be gone by the time the later
  // tests use them.
  uint32_t self = c.g_ecx;
  uint32_t options = ld32(self + CameraType8::kReleaseOptions);
  if ((options & CameraType8::kReleaseCreate) == 0) {
    uint32_t mode = (options & CameraType8::kReleaseDirect) != 0 ? CameraType8::kSwitchDirect : CameraType8::kSwitchPlaced;
    c.icall_this(site(1), guest_addr::Camera_SwitchToLinked, self, mode);
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    // Read after the switch, so the notice goes to the camera that is current now. With no owner
    // or no current camera it is left out.
    uint32_t current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    if (current != 0) c.vcall(site(2), current, CameraType8::kSlotReleased);
    st32(self + CameraType8::kPlacedCamera, 0);
  } else {
    // The title drops the placed camera after the new camera's push, which destroys this camera
    // unless it is marked to stay; it is dropped first so nothing is written into a freed block.
    float value = ldf32(self + CameraType8::kReleaseValue);
    st32(self + CameraType8::kPlacedCamera, 0);
    // The mode comes straight from the option bit: 1 when it is clear, 2 when it is set.
    c.icall_cdecl(site(3), guest_addr::CameraCreateByType, CameraType8::kNewCameraType,
                  (options & CameraType8::kReleaseDirect) + 1, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    if (current != 0) {
      guest_fill32(current + Camera::kTargetOffset, 0, 4);
      if ((options & CameraType8::kReleaseTimed) != 0) {
        // The flag is added to those the new camera already has.
        st32(current + Camera::kFlags, ld32(current + Camera::kFlags) | CameraType8::kNewCameraFlag);
        st32(current + Camera::kWord924, 0);
        // A release value of 1.5 with a constant of 4 stores 6. The value was saved before the
        // creation, as this camera's memory may no longer be valid.
        stf32(current + Camera::kWord920, static_cast<float>(c.fprec(value * static_cast<double>(t8_const(guest_data::Float_2F0790)))));
      }
    }
  }
  c.ret(0);
}

// A camera marked to stay is left entirely unchanged, its scene object included.
GUEST_FUNCTION(0x13CCA0, CameraType8_Suspend) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + Camera::kFlags) & Camera::kFlagStays) == 0) {
    st32(self + Camera::kActivity, ld32(self + Camera::kActivity) | CameraType8::kSuspended);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) {
      // Clears one bit and keeps the others: 0x81 becomes 0x80.
      st8(scene + CameraType8::kSceneFlags, ld8(scene + CameraType8::kSceneFlags) & ~CameraType8::kSceneVisible);
    }
  }
  c.ret(0);
}
