// Camera type 5: holds the view it was handed, looking at its followed object when it has one.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_5.h"

// (previous): the base hand-over, nothing more.
GUEST_FUNCTION(0x13F270, CameraType5_TakeOverView) {
  c.icall_this(site(1), guest_addr::Camera_TakeOverFrom, c.g_ecx, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x13F370, CameraType5_HoldView) {
  uint32_t self = c.g_ecx;
  uint32_t target = ld32(self + Camera::kTarget);
  GuestVec4 held_look{self + Camera::kCentre};
  if (target != 0) held_look.copy_from(GuestVec4{target + CameraTarget::kPosition});
  GuestVec4{self + Camera::kLookAt}.copy_from(held_look);
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  uint32_t look = self + Camera::kLookAt, eye = self + Camera::kEye;
  // The differences go into the arc tangent as the x87 holds them.
  double dx = c.fprec_sub(ldf32(look + Vec4::kX), ldf32(eye + Vec4::kX));
  double dz = c.fprec_sub(ldf32(look + Vec4::kZ), ldf32(eye + Vec4::kZ));
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, dx, dz)));
  c.icall_this(site(1), guest_addr::Camera_DebugPrintVectors, self, look, eye, self + Camera::kTypeVector);
  c.icall_this(site(2), guest_addr::ReturnFalse, self);
  c.icall_this(site(3), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}
