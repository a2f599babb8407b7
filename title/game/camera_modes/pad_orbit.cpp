// The pad orbit camera update: the stick turns the view around the controlled character, two
// buttons move it nearer or farther; eye and look-at go into the owner's tuning record.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace {

// Reads a float constant from guest memory at the time of use and widens it exactly to double.
double orbit_const(uint32_t addr) { return ldf32(addr); }

// Debug_Printf(record, format, the four floats at v as doubles), each widened through
// Float_Identity, the last first as the arguments are pushed.
void orbit_print(GuestContext& c, const GuestSite& site, uint32_t first_site, uint32_t record, uint32_t format,
                 uint32_t v) {
  // Uses five call sites from first_site on: four for the widening calls and one for the print.
  // The two callers start at 1 and 6, so their ranges do not meet.
  double w[4];
  for (int i = 3; i >= 0; --i) {
    c.icall_cdecl(site(first_site + static_cast<uint32_t>(3 - i)), guest_addr::Float_Identity,
                  ldf32(v + 4 * static_cast<uint32_t>(i)));
    // Each result is popped before the next call, so the x87 stack does not grow over the loop.
    w[i] = c.fpop();
  }
  c.icall_cdecl(site(first_site + 4), guest_addr::Debug_Printf, record, format, w[0], w[1], w[2], w[3]);
}

}  // namespace

// Applies the pad input, raises the look-at point above the character, and places the eye on a
// sphere around it. The order matters: the height uses the new distance, and the eye starts from
// the raised look-at point. The pad manager, the tuning record and the camera's scene object must
// exist, while the character's scene object may be null.
GUEST_FUNCTION(0x14B9A0, Camera_UpdatePadOrbit) {
  uint32_t self = c.g_ecx;
  uint32_t port = ld8(guest_data::ActivePadIndex);
  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t buttons = ld32(pad + CameraPad::kButtons + 4 * port);
  double step = orbit_const(guest_data::FloatTenth);
  // Nearer wins when both buttons are held, and either button keeps the stick from turning the
  // view in that update.
  if ((buttons & CameraPad::kNearer) != 0) {
    stf32(self + Camera::kDistance, static_cast<float>(c.fprec(ldf32(self + Camera::kDistance) - step)));
  } else if ((buttons & CameraPad::kFarther) != 0) {
    stf32(self + Camera::kDistance, static_cast<float>(c.fprec(ldf32(self + Camera::kDistance) + step)));
  } else {
    double sa = ldf32(pad + CameraPad::kStickA + CameraPad::kPortStride * port);
    double sb = ldf32(pad + CameraPad::kStickB + CameraPad::kPortStride * port);
    // Each product is rounded before the sum, to the precision set in the FPU control word. With
    // rate 0.25 and stick 2 the heading drops by 0.5.
    stf32(self + Camera::kHeading, static_cast<float>(c.fprec(
                                       ldf32(self + Camera::kHeading) - c.fprec(orbit_const(guest_data::Float_320A64) * sa))));
    stf32(self + Camera::kPolar, static_cast<float>(c.fprec(
                                     ldf32(self + Camera::kPolar) + c.fprec(orbit_const(guest_data::Float_311A64) * sb))));
  }
  double r = ldf32(self + Camera::kDistance);
  double d6 = orbit_const(guest_data::FloatOneAndHalf);
  // The height shrinks as the distance grows. With a factor of 0.0625 and r = 4 it is 1.5 + 1.5 (1
  // - 0.25) = 2.625.
  double height = c.fprec(d6 + c.fprec(d6 * c.fprec(orbit_const(guest_data::FloatOne) -
                                                    c.fprec(orbit_const(guest_data::Float_320A60) * r))));
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  // Without a scene object the look-at of the last update stays, and the height is added to it
  // once more.
  if (scene != 0) guest_copy(self + Camera::kLookAt, scene + CameraTarget::kPosition, Vec4::kSize);
  uint32_t look_y = self + Camera::kLookAt + Vec4::kY;
  stf32(look_y, static_cast<float>(c.fprec(ldf32(look_y) + height)));

  uint32_t t = ld32(self + Camera::kTuning);
  if ((ld8(t + CameraTuning::kDebugFlags) & CameraTuning::kPrintLookAt) != 0) {
    orbit_print(c, site, 1, t, guest_data::TextDebugTargetFormat, self + Camera::kLookAt);
  }
  guest_copy(t + CameraTuning::kLookAt, self + Camera::kLookAt, Vec4::kSize);
  // All four components are copied, so the eye takes its w from the look-at point; the offsets are
  // then added to x, y and z in place.
  guest_copy(self + Camera::kEye, self + Camera::kLookAt, Vec4::kSize);

  // The polar angle is measured from straight up: at 0 the eye is r above the look-at point, and
  // heading 0 leans it towards +z.
  double p = ldf32(self + Camera::kPolar), h = ldf32(self + Camera::kHeading);
  double sp = x87_step::fsin(c, p), cp = x87_step::fcos(c, p);
  double sh = x87_step::fsin(c, h), ch = x87_step::fcos(c, h);
  uint32_t eye = self + Camera::kEye;
  // The distance is multiplied by the heading's sine first and the polar sine second; another
  // order could round differently in the last bits.
  stf32(eye + Vec4::kX,
        static_cast<float>(c.fprec(ldf32(eye + Vec4::kX) + c.fprec_mul(c.fprec_mul(r, sh), sp))));
  stf32(eye + Vec4::kZ,
        static_cast<float>(c.fprec(ldf32(eye + Vec4::kZ) + c.fprec_mul(c.fprec_mul(r, ch), sp))));
  stf32(eye + Vec4::kY, static_cast<float>(c.fprec(ldf32(eye + Vec4::kY) + c.fprec_mul(r, cp))));

  if ((ld8(t + CameraTuning::kDebugFlags) & CameraTuning::kPrintEye) != 0) {
    orbit_print(c, site, 6, t, guest_data::TextDebugEyeFormat, eye);
  }
  // The finished eye goes to both the tuning record and the camera's scene object, whose transform
  // is then marked as not current because its position has moved.
  guest_copy(t + CameraTuning::kEye, eye, Vec4::kSize);
  uint32_t s = ld32(self + Camera::kSceneObject);
  guest_copy(s + CameraTarget::kPosition, eye, Vec4::kSize);
  st8(s + CameraTarget::kTransformCurrent, 0);
  c.g_eax = 2;
  c.ret(0);
}
