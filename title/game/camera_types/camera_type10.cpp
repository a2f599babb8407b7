// Camera type 10, the chase camera: its set-up, the follow points taken from its object (the
// attachment points where the object has them) and its take-over.
#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_5.h"

GUEST_FUNCTION(0x13B4B0, CameraType10_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    uint32_t off = self + Camera::kTargetOffset;
    st32(off + Vec4::kW, 0);
    st32(off + Vec4::kZ, 0);
    st32(off + Vec4::kY, 0);
    st32(off, 0);
    guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    st32(self + Camera::kSubMode, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    st32(self + Camera::kEffectState, 0);
    GuestVec4{self + CameraType10::kDefaultsCopy}.copy_from(GuestVec4{guest_data::CameraType10_Defaults});
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, CameraType16::kSceneMode);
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

// (out): the shared target and eye points: raised (and for the eye shifted along z) from the
// object's position, replaced by the object's attachment points where it answers for them.
// EAX = out, which receives the eye point.
GUEST_FUNCTION(0x13B5E0, CameraType10_ComputeFollowPoints) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  GuestVec4 target{guest_data::CameraType10_TargetPoint};
  GuestVec4 eye{guest_data::CameraType10_EyePoint};
  target.store({0.0f, CameraType10::kUnsetTargetY, 0.0f, 0.0f});
  eye.store({0.0f, CameraType10::kUnsetEyeY, CameraType10::kUnsetEyeZ, 0.0f});
  uint32_t t = ld32(self + Camera::kTarget);
  if (t != 0) {
    uint32_t pos = t + CameraTarget::kPosition;
    float px = ldf32(pos + Vec4::kX), py = ldf32(pos + Vec4::kY);
    float pz = ldf32(pos + Vec4::kZ), pw = ldf32(pos + Vec4::kW);
    target.store({px, static_cast<float>(c.fprec(py + static_cast<double>(ldf32(guest_data::FloatOne)))), pz, pw});
    eye.store({px, static_cast<float>(c.fprec(py + static_cast<double>(ldf32(guest_data::FloatFive)))),
               static_cast<float>(c.fprec(pz + static_cast<double>(ldf32(guest_data::Float_31668C)))), pw});
    GuestLocal q(c, CameraAttachedNode::kQueryRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, t, CameraType10::kTargetPointId, q.addr(), 0u, 0u);
    if (c.g_eax != 0) target.copy_from(GuestVec4{q.addr()});
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, t, CameraType10::kEyePointId, q.addr(), 0u, 0u);
    if (c.g_eax != 0) eye.copy_from(GuestVec4{q.addr()});
  }
  GuestVec4{out}.copy_from(eye);
  c.g_eax = out;
  c.ret(4);
}

// (previous): the base take-over, then the target offset cleared.
GUEST_FUNCTION(0x13B760, CameraType10_TakeOverView) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Camera_TakeOverFrom, self, c.arg(0));
  uint32_t off = self + Camera::kTargetOffset;
  st32(off + Vec4::kW, 0);
  st32(off + Vec4::kZ, 0);
  st32(off + Vec4::kY, 0);
  st32(off, 0);
  c.ret(4);
}
