// Camera type 13: looks at the active character from beyond it, on the far side from a fixed
// anchor; height, tilt and distance ease to their goals and a decaying vertical shake can run.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"

namespace {

// Debug_Printf(record, format, the four floats at v as doubles through Float_Identity, the last
// first as they are pushed); five call sites from first_site on.
void t13_print(GuestContext& c, const GuestSite& site, uint32_t first_site, uint32_t record, uint32_t format,
               uint32_t v) {
  double w[4];
  for (int i = 3; i >= 0; --i) {
    // Site numbers rise in call order while i falls: component 3 uses first_site and component 0
    // uses first_site + 3. Debug_Printf then takes first_site + 4, which is why the two prints in
    // Update start at 1 and 6 and its next call is site 11.
    c.icall_cdecl(site(first_site + static_cast<uint32_t>(3 - i)), guest_addr::Float_Identity,
                  ldf32(v + 4 * static_cast<uint32_t>(i)));
    // The routine returns its double on the x87 stack, so it must be popped before the next call
    // or the stack would fill up.
    w[i] = c.fpop();
  }
  c.icall_cdecl(site(first_site + 4), guest_addr::Debug_Printf, record, format, w[0], w[1], w[2], w[3]);
}

// Rounds to float and widens again, so that later products start from a 24-bit value even when the
// x87 is set to a higher precision.
double t13_f(double v) { return static_cast<float>(v); }

// value += k (goal - value).
void t13_ease(GuestContext& c, uint32_t value, uint32_t goal, double k) {
  double v = ldf32(value);
  // The difference, the product and the sum are each rounded to the current x87 precision, and
  // only the store rounds to float. Folding these steps together changes the last bit of some
  // results. With k = 0.1, a value of 7.5 and a goal of 8.5 give 7.6; the gap shrinks by the same
  // fraction each update.
  stf32(value, static_cast<float>(c.fprec(v + c.fprec(k * c.fprec(ldf32(goal) - v)))));
}

}  // namespace

// Writes the starting state only if the base call succeeds, but returns 2 either way. A camera
// without a scene object is accepted and still gets its defaults.
GUEST_FUNCTION(0x13B060, CameraType13_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  // Only the low byte of eax carries the base call's answer.
  if (c.al() != 0) {
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
    // The anchor starts at the origin, and until it is changed Update takes its heading from
    // there.
    uint32_t anchor = self + CameraType13::kAnchor;
    st32(anchor + Vec4::kW, 0);
    st32(anchor + Vec4::kZ, 0);
    st32(anchor + Vec4::kY, 0);
    st32(anchor, 0);
    // Each value and its goal get the same bits, so the first updates ease nothing until
    // SetFollowGoal changes a goal.
    st32(self + CameraType13::kHeight, CameraType13::kStartHeightBits);
    st32(self + CameraType13::kHeightGoal, CameraType13::kStartHeightBits);
    st32(self + CameraType13::kPolarUnits, CameraType13::kStartPolarUnitsBits);
    st32(self + CameraType13::kPolarUnitsGoal, CameraType13::kStartPolarUnitsBits);
    st32(self + CameraType13::kEyeDistance, CameraType13::kStartEyeDistanceBits);
    st32(self + CameraType13::kEyeDistanceGoal, CameraType13::kStartEyeDistanceBits);
    // Clears five consecutive words: the frame count, amplitude, phase, phase step and decay. A
    // zero count is what keeps Update out of its shake branch.
    guest_fill32(self + CameraType13::kShakeFrames, 0, 5);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Eases the three parameters first, so that the look-at, angles and eye all use this update's
// values. The eye is built from the look-at, the shake then moves both, and the finished eye is
// copied out before the view calls at the end.
GUEST_FUNCTION(0x13B0F0, CameraType13_Update) {
  uint32_t self = c.g_ecx;
  double k = ldf32(guest_data::FloatTenth);
  t13_ease(c, self + CameraType13::kHeight, self + CameraType13::kHeightGoal, k);
  t13_ease(c, self + CameraType13::kPolarUnits, self + CameraType13::kPolarUnitsGoal, k);
  t13_ease(c, self + CameraType13::kEyeDistance, self + CameraType13::kEyeDistanceGoal, k);

  uint32_t look = self + Camera::kLookAt, eye = self + Camera::kEye;
  // The title reads the active character's scene object unchecked; without one the look-at stays.
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  if (scene != 0) GuestVec4{look}.copy_from(GuestVec4{scene + CameraTarget::kPosition});
  stf32(look + Vec4::kY, static_cast<float>(c.fprec(ldf32(look + Vec4::kY) +
                                                    static_cast<double>(ldf32(self + CameraType13::kHeight)))));
  uint32_t tuning = ld32(self + Camera::kTuning);
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintLookAt) != 0) {
    t13_print(c, site, 1, tuning, guest_data::TextDebugTargetFormat, look);
  }
  // Copied before the shake is applied, so the tuning record holds the steady look-at, while the
  // eye copied further down includes the shake.
  GuestVec4{tuning + CameraTuning::kLookAt}.copy_from(GuestVec4{look});
  GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});

  uint32_t anchor = self + CameraType13::kAnchor;
  double nx = c.fprec(ldf32(look + Vec4::kX) - static_cast<double>(ldf32(anchor + Vec4::kX)));
  double nz = c.fprec(ldf32(look + Vec4::kZ) - static_cast<double>(ldf32(anchor + Vec4::kZ)));
  // The x difference comes first, so an angle of 0 points along +z and a quarter turn along +x.
  // Height plays no part. A look-at at z = 10 with the anchor at the origin gives 0.
  double h = static_cast<float>(x87_step::fpatan(c, static_cast<float>(nx), static_cast<float>(nz)));
  // The stored heading is turned by half a circle, pointing from the eye back towards the look-at;
  // the eye below is placed with the unturned h.
  stf32(self + Camera::kHeading, static_cast<float>(c.fprec(h + ldf32(guest_data::FloatPi))));
  stf32(self + Camera::kPolar, static_cast<float>(c.fprec(ldf32(self + CameraType13::kPolarUnits) *
                                                          static_cast<double>(ldf32(guest_data::FloatDegreesToRadians)))));
  // Starting from a copy of the look-at also gives the eye its w; only x, y and z are then offset.
  GuestVec4{eye}.copy_from(GuestVec4{look});
  // The tilt is read back after being stored, so its sine and cosine use the value rounded to
  // float.
  double d = ldf32(self + CameraType13::kEyeDistance), p = ldf32(self + Camera::kPolar);
  // sin, cos and atan2 here are the float routines: each result is a float.
  double sh = t13_f(x87_step::fsin(c, h)), ch = t13_f(x87_step::fcos(c, h));
  double sp = t13_f(x87_step::fsin(c, p)), cp = t13_f(x87_step::fcos(c, p));
  // The tilt is measured from straight up: 90 degrees puts the eye level with the look-at and
  // smaller angles raise it. At distance 7.5 and 84 degrees it lies about 7.46 out and 0.78 up.
  stf32(eye + Vec4::kX, static_cast<float>(c.fprec(ldf32(eye + Vec4::kX) + c.fprec(c.fprec(d * sh) * sp))));
  stf32(eye + Vec4::kZ, static_cast<float>(c.fprec(ldf32(eye + Vec4::kZ) + c.fprec(c.fprec(d * ch) * sp))));
  stf32(eye + Vec4::kY, static_cast<float>(c.fprec(ldf32(eye + Vec4::kY) + c.fprec(d * cp))));

  int32_t frames = lds32(self + CameraType13::kShakeFrames);
  if (frames != 0) {
    // The count drops once per shaken update, so a count of 4 shakes four updates and the branch
    // is then skipped.
    st32(self + CameraType13::kShakeFrames, static_cast<uint32_t>(frames - 1));
    // One offset is added to both eye and look-at, so the view moves up and down without changing
    // direction. StartShake sets the phase to 0, so the first update of a new shake moves nothing.
    double s = c.fprec(ldf32(self + CameraType13::kShakeAmplitude) *
                       t13_f(x87_step::fsin(c, ldf32(self + CameraType13::kShakePhase))));
    stf32(eye + Vec4::kY, static_cast<float>(c.fprec(ldf32(eye + Vec4::kY) + s)));
    stf32(look + Vec4::kY, static_cast<float>(c.fprec(ldf32(look + Vec4::kY) + s)));
    uint32_t amp = self + CameraType13::kShakeAmplitude, phase = self + CameraType13::kShakePhase;
    // Amplitude and phase advance after use. With StartShake's decay of amplitude / frames, 0.6
    // over 4 frames is used as 0.6, 0.45, 0.3 and 0.15, and ends near 0.
    stf32(amp, static_cast<float>(c.fprec(ldf32(amp) - static_cast<double>(ldf32(self + CameraType13::kShakeDecay)))));
    stf32(phase, static_cast<float>(c.fprec(ldf32(phase) + static_cast<double>(ldf32(self + CameraType13::kShakePhaseStep)))));
  }
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintEye) != 0) {
    t13_print(c, site, 6, tuning, guest_data::TextDebugEyeFormat, eye);
  }
  GuestVec4{tuning + CameraTuning::kEye}.copy_from(GuestVec4{eye});
  uint32_t own = ld32(self + Camera::kSceneObject);
  GuestVec4{own + CameraTarget::kPosition}.copy_from(GuestVec4{eye});
  // The position has just been overwritten, so the flag is cleared after it.
  st8(own + CameraTarget::kTransformCurrent, 0);
  c.icall_this(site(11), guest_addr::Camera_DebugPrintVectors, self, look, eye, self + Camera::kTypeVector);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(12), guest_addr::View_SetViewportFromIntRect, tuning, owner + CameraTuning::kOwnerMarker,
               std::bit_cast<float>(CameraType13::kViewAngleBits));
  // Runs last because the eye, look-at, heading and polar angle must all be final by then.
  c.icall_this(site(13), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}
