// Camera type 2: orbits its target behind the target's yaw, tilted by the player with an analogue
// pad value or two buttons.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"

namespace {

// Kept as a bit pattern and stored with st32, so the guest word is exact whatever a decimal
// literal would round to.
constexpr uint32_t kType2PolarBits = 0x3FA0D97C;     // 1.2566371
constexpr float kType2Distance = 5.5f;
constexpr float kType2FarDistance = 11.0f;           // for a target of kind 6
constexpr uint32_t kType2FarKind = 6;
constexpr float kType2PolarHigh = 2.8274336f;
constexpr uint32_t kType2PolarLowBits = 0x3EA0D97C;  // 0.31415927
constexpr float kType2DistanceHigh = 10.0f;
constexpr float kType2DistanceLow = 1.0f;
constexpr uint32_t kType2SceneMode = 3;

// Reads the constant from guest memory at each use and widens it to double, so sums are rounded
// only where fprec or a cast says so.
double t2_const(uint32_t addr) { return ldf32(addr); }

}  // namespace

GUEST_FUNCTION(0x14B160, CameraType2_Delete) { deleting_dtor(c, site, guest_addr::CameraTypeDestruct); }

// (target, kind): the target and its distance (11.0 for kind 6, else 5.5); AL = 1.
GUEST_FUNCTION(0x14B0B0, CameraType2_SetTarget) {
  uint32_t self = c.g_ecx;
  st32(self + Camera::kTarget, c.arg(0));
  // Only kind 6 gets the far distance. The flags are left alone, unlike in Camera_SetTarget, which
  // masks them.
  stf32(self + Camera::kDistance, c.arg(1) == kType2FarKind ? kType2FarDistance : kType2Distance);
  c.set_al(1);
  c.ret(8);
}

// Resets the view only if the ReturnTrue call leaves AL non-zero; EAX is 2 either way. The reset
// also clears the target and distance, so CameraType2_SetTarget has to come after it.
GUEST_FUNCTION(0x14B180, CameraType2_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, kType2PolarBits);
    stf32(self + Camera::kDistance, kType2Distance);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    // Eight words, that is two four-float vectors starting at the eye.
    guest_fill32(self + Camera::kEye, 0, 8);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, kType2SceneMode);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Raises the target's position to a pivot, turns player input into a polar angle, takes the
// heading from the target's yaw and lets Camera_OrbitPoint place the eye. Without a target it
// returns 2 and touches nothing.
GUEST_FUNCTION(0x14B200, CameraType2_Update) {
  uint32_t self = c.g_ecx;
  uint32_t t = ld32(self + Camera::kTarget);
  if (t == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t pos = t + CameraTarget::kPosition;
  float px = ldf32(pos + Vec4::kX);
  float py = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) + t2_const(guest_data::FloatOneAndHalf)));
  float pz = ldf32(pos + Vec4::kZ);
  // Has to be stored before the orbit call, since Camera_OrbitPoint takes its pivot from the
  // centre field.
  camera_vec::store(self + Camera::kCentre, {px, py, pz, 0.0f});

  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t pad = ld32(guest_data::PadManagerObject);
  double a = ldf32(pad + CameraPad::kStickB + CameraPad::kPortStride * port);
  // Squaring makes small deflections gentler but loses the sign, which the next line restores: 0.5
  // gives 0.25 and -0.5 gives -0.25.
  double v = c.fprec(a * a);
  if (a < t2_const(guest_data::FloatZero)) v = -v;
  if (ld8(ld32(guest_data::SettingsBlockPointer) + CameraPad::kSettingsUseButtons) != 0) {
    uint32_t b = ld32(pad + CameraPad::kButtons + 4 * port);
    // With the button setting on, the stick value is thrown away, so no button means no tilt. If
    // both buttons are held, up wins because it is tested last.
    v = t2_const(guest_data::FloatZero);
    if ((b & CameraPad::kTiltDown) != 0) v = t2_const(guest_data::FloatMinusOne);
    if ((b & CameraPad::kTiltUp) != 0) v = t2_const(guest_data::FloatOne);
  }
  float polar = static_cast<float>(
      c.fprec(ldf32(self + Camera::kPolar) + c.fprec(t2_const(guest_data::Float_2F7768) * v)));
  // The thresholds come from guest memory, the replacement values from the constants above. The
  // two need not be equal, so a limited angle may jump slightly.
  if (polar > t2_const(guest_data::Float_320978)) polar = kType2PolarHigh;
  if (polar < t2_const(guest_data::Float_315CBC)) polar = std::bit_cast<float>(kType2PolarLowBits);
  stf32(self + Camera::kPolar, polar);
  // Half a turn is added to the yaw and the sum is not wrapped, so the heading can exceed pi.
  stf32(self + Camera::kHeading,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(t + CameraTarget::kYaw)) + t2_const(guest_data::FloatPi))));

  c.icall_this(site(2), guest_addr::Camera_OrbitPoint, self, self + Camera::kEye, ldf32(self + Camera::kHeading),
               ldf32(self + Camera::kPolar), ldf32(self + Camera::kDistance));

  // The limit comes after the orbit, so it first affects the next update. A distance of 11 places
  // this frame's eye at 11 and is then stored as 10.
  float dist = ldf32(self + Camera::kDistance);
  if (dist > t2_const(guest_data::FloatTen)) dist = kType2DistanceHigh;
  if (dist < t2_const(guest_data::FloatOne)) dist = kType2DistanceLow;
  stf32(self + Camera::kDistance, dist);

  camera_vec::store(self + Camera::kLookAt, {px, py, pz, 0.0f});
  guest_copy(self + Camera::kCentre, self + Camera::kLookAt, Vec4::kSize);
  // The goal equals the eye, so this camera moves at once, without easing.
  guest_copy(self + Camera::kEyeGoal, self + Camera::kEye, Vec4::kSize);
  {
    // The up vector lives in guest memory because the callee takes its address; the braces end its
    // life before the next call.
    GuestLocal up(c, 16, 4);
    camera_vec::store(up.addr(), {0.0f, 1.0f, 0.0f, 0.0f});
    c.icall_this(site(3), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
                 up.addr());
  }
  c.icall_this(site(4), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}

// Reads nothing from the camera, so ECX does not matter.
GUEST_FUNCTION(0x14B0E0, CameraType2_GetDescriptor) {
  c.g_eax = guest_data::CameraType2_Descriptor;
  c.ret(0);
}
