// The follow camera's per-frame update. Each call asks the camera for the focus point of the
// update and takes one of three paths chosen by the flag word: the approach path, which carries
// the eye to an orbit point; the bit-15 path, which puts the orbit point on the ray from the
// focus point through the eye; and the main follow path, which ends in the common tail.
#include "title/game/camera_step_3/follow_update.h"

#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_step_2.h"
#include "title/symbols/game_camera_step_3.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

namespace C = FollowUpdateCamera;
namespace F = FollowUpdateFrame;

// Offsets of the guest return addresses from the function's entry.
constexpr uint32_t kRetSlot34 = 0x8D;
// ret() adds each of these to the entry address and the sum goes to icall or vcall as the return
// address. With an entry of 0x144940, the first orbit point call returns to 0x144940 + 0x292 =
// 0x144BD2. The list runs in rising offset order, which follows the layout of the guest function
// and not the order in which one update makes the calls.
constexpr uint32_t kRetOrbitPoint = 0x292;
constexpr uint32_t kRetSlot34Again = 0x544;
constexpr uint32_t kRetViewAngle = 0x555;
constexpr uint32_t kRetAngleEase = 0x574;
constexpr uint32_t kRetSetViewport = 0x595;
constexpr uint32_t kRetSetPair = 0x5AA;
constexpr uint32_t kRetPitch = 0x5B3;
constexpr uint32_t kRetSpeedEase = 0x606;
constexpr uint32_t kRetEyeEaseX = 0x655;
constexpr uint32_t kRetEyeEaseY = 0x67D;
constexpr uint32_t kRetEyeEaseZ = 0x6A9;
constexpr uint32_t kRetPitchWrap = 0x6CC;
constexpr uint32_t kRetRotateX = 0x70E;
constexpr uint32_t kRetRotateY = 0x71B;
constexpr uint32_t kRetApproachPrint = 0x7FD;
constexpr uint32_t kRetApproachFalse = 0x804;
constexpr uint32_t kRetApproachViewMaths = 0x80B;
constexpr uint32_t kRetOpenViewAngle = 0x826;
constexpr uint32_t kRetOpenAngleEase = 0x845;
constexpr uint32_t kRetOpenSetViewport = 0x865;
constexpr uint32_t kRetOpenSetPair = 0x87A;
constexpr uint32_t kRetRayStep = 0xB33;
constexpr uint32_t kRetRayPrint = 0xB4A;
constexpr uint32_t kRetRayFalse = 0xB51;
constexpr uint32_t kRetResetEye = 0xC6D;
constexpr uint32_t kRetResetSlot34 = 0xC7C;
constexpr uint32_t kRetResetHeading = 0xCED;
constexpr uint32_t kRetResetPivot = 0xD1B;
constexpr uint32_t kRetResetCast = 0xDCC;
constexpr uint32_t kRetResetPrint = 0x1157;
constexpr uint32_t kRetStick = 0x1168;
constexpr uint32_t kRetBearing14 = 0x1226;
constexpr uint32_t kRetYaw11 = 0x1262;
constexpr uint32_t kRetBearing11 = 0x127B;
constexpr uint32_t kRetBearing10 = 0x12F0;
constexpr uint32_t kRetAutoYaw = 0x13B5;
constexpr uint32_t kRetAutoWrap = 0x13C9;
constexpr uint32_t kRetAutoTurn = 0x13FF;
constexpr uint32_t kRetRequestYaw = 0x142A;
constexpr uint32_t kRetRequest6 = 0x1456;
constexpr uint32_t kRetRequest0 = 0x1474;
constexpr uint32_t kRetRequestWrap = 0x1492;
constexpr uint32_t kRetPolarNow = 0x16B5;
constexpr uint32_t kRetDistanceEase = 0x1760;
constexpr uint32_t kRetPolarEase = 0x1782;
constexpr uint32_t kRetNewOrbit = 0x19B8;
constexpr uint32_t kRetPresentOrbit = 0x19CE;
constexpr uint32_t kRetOrbitProbe = 0x1B8C;
constexpr uint32_t kRetProbeSpeed = 0x1DB5;
constexpr uint32_t kRetPlacedPoint = 0x1DD7;
constexpr uint32_t kRetPlacedProbe = 0x1EA5;
constexpr uint32_t kRetNearSpeed = 0x20EC;
constexpr uint32_t kRetFarSpeed = 0x2119;
constexpr uint32_t kRetProbeStep = 0x2180;
constexpr uint32_t kRetPushOut = 0x21D5;
constexpr uint32_t kRetArrivalStep = 0x21FF;
constexpr uint32_t kRetAttachment = 0x24BD;
constexpr uint32_t kRetRollWrap = 0x24D9;
constexpr uint32_t kRetRollZ = 0x2523;
constexpr uint32_t kRetRollY = 0x2530;
constexpr uint32_t kRetTailEffect = 0x26CB;
constexpr uint32_t kRetTailPrint = 0x26E4;
constexpr uint32_t kRetTailFalse = 0x26EB;
constexpr uint32_t kRetTailViewMaths = 0x26F2;

// Immediate float patterns of the approach path.
constexpr uint32_t kViewAngleMaxStep = 0x3D00ADFD;  // 0.031415928
// These patterns are pushed as raw stack words or stored straight into float fields, so they must
// stay exact single-precision bit patterns. Writing a decimal number into one of these integers
// would pass a wholly different float to the callee.
constexpr uint32_t kViewAngleRate = 0x42200000;     // 40.0
constexpr uint32_t kEyeSpeedGoal = 0x3E99999A;      // 0.3
constexpr uint32_t kEyeEaseRate = 0x41200000;       // 10.0
constexpr uint32_t kMinusOne = 0xBF800000;          // -1.0
// ... and of the other paths.
constexpr uint32_t kOpenAngleMaxStep = 0x3D80ADFD;  // 0.06283185
// The cap of 0.0628 is twice that of the approach path and the rate is half of it, so the view
// angle follows a different easing curve off the approach path.
constexpr uint32_t kOpenAngleRate = 0x41A00000;     // 20.0
constexpr uint32_t kRate005 = 0x3D4CCCCD;           // 0.05
constexpr uint32_t kRate01 = 0x3DCCCCCD;            // 0.1
constexpr uint32_t kRate05 = 0x3F000000;            // 0.5
constexpr uint32_t kStepPi20 = 0x3D80ADFD;          // 0.0628318563
constexpr uint32_t kStepPi100 = 0x3D00ADFD;         // 0.0314159282
constexpr uint32_t kStepPi200 = 0x3C80ADFD;         // 0.0157079641
constexpr uint32_t kDistance15 = 0x41700000;        // 15.0
constexpr uint32_t kDistance12 = 0x41400000;        // 12.0
constexpr uint32_t kDistance5 = 0x40A00000;         // 5.0
constexpr uint32_t kHoldOff = 0x42700000;           // 60.0
constexpr uint32_t kRate10 = 0x41200000;            // 10.0
constexpr uint32_t kSpeedNear = 0x3EA8F5C3;         // 0.33
constexpr uint32_t kSpeedFar = 0x3F400000;          // 0.75

// Marks the points where a value drops to single precision. Results held in a double between two
// such points can carry more digits, so adding, moving or dropping one of these calls can change
// the last bits of the camera position.
float follow_f32(double v) { return static_cast<float>(v); }

// Squared length of a vector's x, y and z, the first two products added first.
double follow_length_sq(const GuestContext& c, uint32_t v) {
  float x = ldf32(v + Vec4::kX), y = ldf32(v + Vec4::kY), z = ldf32(v + Vec4::kZ);
  // The order of the sums is part of the result, because floating-point addition is not
  // associative. Other squared lengths in this update add their lanes in other orders, so they
  // should not all be replaced by one shared helper without checking each.
  return c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z));
}

// Normalises the three words at dir (x at +0, y at +4, z at +8) in place when their squared
// length s passes the zero and the length tests; the length, then its inverse, go to scratch.
// Returns the fourth component: the inverse times zero, or zero itself.
double follow_normalise_dir(const GuestContext& c, uint32_t dir, double s, uint32_t scratch) {
  double zero = ldf32(guest_data::FloatZero);
  // Written as a negated comparison so that a NaN also leaves here, with dir untouched and a zero
  // fourth component. Callers then go on with the vector unscaled.
  if (!(s >= zero)) return zero;
  double len = c.fprec_sqrt(s);
  stf32(scratch, follow_f32(len));
  // The test uses the unrounded length, while the division below reads the rounded one back from
  // scratch. A vector that is too short is left as it is, which avoids dividing by a value near
  // zero.
  if (!(len > ldf32(guest_data::NormaliseMinLength_2F03A0))) return zero;
  double k = c.fprec_div(ldf32(guest_data::FloatOne), ldf32(scratch));
  stf32(scratch, follow_f32(k));
  // The three lanes are multiplied by the rounded inverse, but the return value uses the unrounded
  // one. As an example, dir (3, 0, 4) comes with s = 25, the length is 5, the inverse 0.2 and dir
  // ends as (0.6, 0, 0.8).
  float ks = ldf32(scratch);
  for (uint32_t lane : {Vec4::kZ, Vec4::kY, Vec4::kX}) {
    stf32(dir + lane, follow_f32(c.fprec_mul(ldf32(dir + lane), ks)));
  }
  return c.fprec_mul(k, zero);
}

// State of one update call. The methods pass most of their data through slots of the guest frame
// and through guest registers instead of arguments, and several slots change meaning on the way,
// so the methods work only in the order in which the entry function calls them.
struct FollowUpdate {
  GuestContext& c;
  uint32_t entry;
  // Guest address of the camera, taken from ECX on entry. Fields are read and written in guest
  // memory through it, so a change made by a called guest function is seen at the next load.
  uint32_t cam;
  // Guest ESP after the locals are reserved and four registers are saved. All frame slots are
  // addressed from here and not from the moving ESP, so they stay valid while arguments are being
  // pushed. It is zero until the entry function sets it.
  uint32_t frame = 0;
  // Its content depends on the path: the look-at address from approach_test to approach_easing,
  // the pivot address in reset_placement, and the clamped radius as a bit pattern from
  // orbit_distance_and_polar to orbit_join and probe_onwards.
  uint32_t ebp = 0;  // the guest EBP of this function, a host local

  uint32_t ret(uint32_t offset) const { return entry + offset; }
  float fld(uint32_t addr) const { return ldf32(addr); }
  float zero() const { return ldf32(guest_data::FloatZero); }

  void approach_test();
  void approach_easing();
  uint32_t opening();
  void ray_path();
  bool reset_placement(uint32_t flags);
  double approach_angle(uint32_t offset, uint32_t cur, uint32_t tgt, uint32_t rate,
                        uint32_t max_step);
  double wrap_into_slot(uint32_t offset, double value);
  void turn_steering();
  bool orbit_vectors_degenerate();
  bool orbit_distance_and_polar();
  // kArrived means that the new-orbit slot already holds the point arrival() will use.
  // kProbeOnwards means that probe_onwards() has to fill that slot again first.
  enum class Orbit { kArrived, kProbeOnwards };
  Orbit orbit_join();
  void probe_onwards();
  void move_probe_speed(uint32_t offset, uint32_t target, uint32_t rate_constant);
  void arrival();
  void common_tail();
  void epilogue();
};

// Orbit point from the present view yaw, then the approach test: ends the approach when the eye
// is close to the orbit point or the timer has run out.
void FollowUpdate::approach_test() {
  // The entry function has already left the update if this pointer or the tuning record is null,
  // so neither is tested again in the methods.
  uint32_t object = ld32(cam + Camera::kTarget);
  uint32_t pos = object + C::kObjectPosition;
  stf32(frame + F::kPoint + Vec4::kY,
        follow_f32(c.fprec_add(fld(pos + Vec4::kY), fld(cam + C::kTargetHeight))));
  // On this path the two slots carry w and z of the followed position to approach_easing, which
  // builds the orbit centre from them. The entry function had put the w of the focus point into
  // the second slot, so that copy is gone from here on.
  st32(frame + F::kWord56, ld32(pos + Vec4::kW));
  st32(frame + F::kWord60, ld32(pos + Vec4::kZ));
  st32(frame + F::kPoint + Vec4::kX, ld32(pos + Vec4::kX));

  // View direction, eye towards target.
  uint32_t eye = cam + Camera::kEye, target = cam + Camera::kLookAt;
  // EDI keeps the eye address and ebp the look-at address for approach_easing, which writes the
  // target through ebp and passes both to the debug print. The calls in between must leave EDI
  // unchanged.
  c.g_edi = eye;
  ebp = target;
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float d = follow_f32(c.fprec_sub(fld(target + lane), fld(eye + lane)));
    stf32(frame + F::kVec20 + lane, d);
    stf32(frame + F::kVec36 + lane, d);
  }
  float dx = fld(frame + F::kVec36 + Vec4::kX), dy = fld(frame + F::kVec36 + Vec4::kY);
  float dz = fld(frame + F::kVec36 + Vec4::kZ);
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dy, dy)),
                         c.fprec_mul(dx, dx));
  // The unscaled components serve as a fallback for a view that is too short to normalise or is
  // NaN. The yaw does not depend on the scale, so atan2 accepts either form.
  double xs = dx, zs = dz;
  if (s >= zero()) {
    double len = c.fprec_sqrt(s);
    if (len > fld(guest_data::NormaliseMinLength_2F03A0)) {
      float k = follow_f32(c.fprec_div(fld(guest_data::FloatOne), len));
      stf32(frame + F::kScalar16, k);
      zs = c.fprec_mul(dz, k);
      // Only y goes back into the frame, because approach_easing later takes its arcsine as the
      // pitch and that needs a value from -1 to 1. The scaled x and z are needed just for the yaw
      // below and stay in host variables.
      stf32(frame + F::kVec36 + Vec4::kY, follow_f32(c.fprec_mul(dy, k)));
      xs = c.fprec_mul(dx, k);
    }
  }
  // The yaw is measured from +z towards +x: a view along (0, 0, 1) gives 0 and one along (1, 0, 0)
  // gives a quarter turn. The bearing in turn_steering and the heading in arrival use the same
  // convention.
  float yaw = follow_f32(std::atan2(xs, zs));  // FPATAN, not rounded
  stf32(frame + F::kYaw52, yaw);

  // Orbit point around the centre: the distance slot is reserved first and filled last.
  uint32_t orbit = cam + Camera::kEyeGoal;
  // Arguments go on the stack last one first, so the callee sees the output address, yaw, polar
  // angle and distance. No stack adjustment follows the call, which means that the callee removes
  // the four words itself, as it does at the other orbit point calls.
  c.push(0u);
  st32(c.g_esp, std::bit_cast<uint32_t>(follow_f32(
                    c.fprec_sub(fld(cam + Camera::kDistance), fld(guest_data::FloatHalf)))));
  c.push(ld32(cam + Camera::kPolar));
  c.push(ld32(frame + F::kYaw52));
  c.g_ebx = orbit;
  c.push(orbit);
  c.g_ecx = cam;
  c.icall(ret(kRetOrbitPoint), guest_addr::Camera_OrbitPoint);

  // Eye offset from the orbit point and its length.
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float e = follow_f32(c.fprec_sub(fld(eye + lane), fld(orbit + lane)));
    stf32(frame + F::kVec20 + lane, e);
    stf32(frame + F::kVec84 + lane, e);
  }
  float ex = fld(frame + F::kVec84 + Vec4::kX), ey = fld(frame + F::kVec84 + Vec4::kY);
  float ez = fld(frame + F::kVec84 + Vec4::kZ);
  double q = c.fprec_add(c.fprec_add(c.fprec_mul(ey, ey), c.fprec_mul(ez, ez)),
                         c.fprec_mul(ex, ex));
  // A NaN or negative sum becomes a distance of zero, so a broken eye position counts as having
  // reached the orbit point instead of keeping the approach going.
  double dist = (q < zero() || q != q) ? static_cast<double>(zero()) : c.fprec_sqrt(q);

  uint32_t timer = cam + C::kApproachTimer;
  // The timer is lowered only while it is positive and may end below zero. With 0.5 left and a
  // step of 1 it becomes -0.5, which the test below accepts as run out in the same update.
  if (fld(timer) > zero()) {
    stf32(timer, follow_f32(c.fprec_sub(fld(timer), fld(guest_data::BaseOverFrameRate))));
  }
  // Returns while the eye is still away from the orbit point and time remains. approach_easing
  // runs after this method in either case, so the update that ends the approach still eases the
  // eye once more.
  if (!(dist < fld(guest_data::Float_2F61A0)) && !(fld(timer) <= zero())) return;

  // The approach ends: the pivot goes half a unit beyond the eye, away from the target.
  st32(cam + Camera::kFlags, ld32(cam + Camera::kFlags) & ~C::kFlagApproach);
  // The direction now runs from the target to the eye, the reverse of the view direction taken
  // above. The view's scaled y in the other frame vector is left alone, since the pitch is still
  // to be read from it.
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float a = follow_f32(c.fprec_sub(fld(eye + lane), fld(target + lane)));
    stf32(frame + F::kVec20 + lane, a);
    stf32(frame + F::kVec84 + lane, a);
  }
  double w = zero();
  float a0 = fld(frame + F::kVec84 + Vec4::kX), a1 = fld(frame + F::kVec84 + Vec4::kY);
  float a2 = fld(frame + F::kVec84 + Vec4::kZ);
  double q2 = c.fprec_add(c.fprec_add(c.fprec_mul(a2, a2), c.fprec_mul(a1, a1)),
                          c.fprec_mul(a0, a0));
  // If the vector is NaN or too short, the components stay unscaled and the fourth one stays zero,
  // so the pivot then lies half of the raw offset beyond the eye.
  if (q2 >= zero()) {
    float len2 = follow_f32(c.fprec_sqrt(q2));
    stf32(frame + F::kScalar16, len2);
    if (len2 > fld(guest_data::NormaliseMinLength_2F03A0)) {
      double k2 = c.fprec_div(fld(guest_data::FloatOne), len2);
      float k2s = follow_f32(k2);
      stf32(frame + F::kScalar16, k2s);
      w = c.fprec_mul(k2, zero());
      stf32(frame + F::kVec84 + Vec4::kX, follow_f32(c.fprec_mul(a0, k2s)));
      stf32(frame + F::kVec84 + Vec4::kY, follow_f32(c.fprec_mul(a1, k2s)));
      stf32(frame + F::kVec84 + Vec4::kZ, follow_f32(c.fprec_mul(a2, k2s)));
    }
  }
  // With the target at the origin and the eye at (0, 0, 4), the unit direction is (0, 0, 1), half
  // of it is (0, 0, 0.5) and the pivot becomes (0, 0, 4.5).
  float half = fld(guest_data::FloatHalf);
  float sw = follow_f32(c.fprec_mul(w, half));
  float sz = follow_f32(c.fprec_mul(fld(frame + F::kVec84 + Vec4::kZ), half));
  float sy = follow_f32(c.fprec_mul(fld(frame + F::kVec84 + Vec4::kY), half));
  float sx = follow_f32(c.fprec_mul(fld(frame + F::kVec84 + Vec4::kX), half));
  float pw = follow_f32(c.fprec_add(sw, fld(eye + Vec4::kW)));
  float pz = follow_f32(c.fprec_add(sz, fld(eye + Vec4::kZ)));
  float py = follow_f32(c.fprec_add(sy, fld(eye + Vec4::kY)));
  float px = follow_f32(c.fprec_add(sx, fld(eye + Vec4::kX)));
  for (uint32_t v : {frame + F::kVec20, frame + F::kVec84, cam + Camera::kAuxVector}) {
    stf32(v + Vec4::kX, px);
    stf32(v + Vec4::kY, py);
    stf32(v + Vec4::kZ, pz);
    stf32(v + Vec4::kW, pw);
  }
  // The returned address is not read here. The call comes after the pivot and the cleared approach
  // flag are in place, so the camera's own focus method runs with the state that the next update
  // will start from.
  c.vcall(ret(kRetSlot34Again), cam, Camera::kSlotLookAtPoint, frame + F::kQueryBuffer);
  st32(cam + C::kApproachCount, ld32(cam + C::kApproachCount) + 1);
}

// Eases the view angle, the eye speed and the eye, then places the target in front of the eye
// from the eased pitch and the yaw of the view; ends the path with the view maths.
void FollowUpdate::approach_easing() {
  uint32_t record = ld32(cam + Camera::kTuning);
  uint32_t s16 = frame + F::kScalar16;
  c.g_ecx = record;
  c.icall(ret(kRetViewAngle), guest_addr::Item_GetFloat24);
  stf32(s16, follow_f32(c.fpop()));
  // The damping call takes the present value first, then the goal, the rate and the largest step.
  // Here the angle held by the tuning record moves towards the camera's wanted view angle. The
  // caller removes the four words afterwards.
  c.push(kViewAngleMaxStep);
  c.push(kViewAngleRate);
  c.push(ld32(cam + Camera::kViewAngle));
  c.push(ld32(s16));
  c.icall(ret(kRetAngleEase), guest_addr::DampedStepTowards);
  stf32(s16, follow_f32(c.fpop()));
  c.g_esp += 16;

  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.push(ld32(s16));
  c.push(owner + C::kOwnerViewport);
  c.g_ecx = record;
  c.icall(ret(kRetSetViewport), guest_addr::View_SetViewportFromIntRect);
  c.g_ecx = record;
  c.push(owner + C::kOwnerPair);
  c.icall(ret(kRetSetPair), guest_addr::Item_SetFloatPair104);

  // Pitch of the view direction; the orbit centre becomes the raised followed position.
  c.fpush(ldf32(frame + F::kVec36 + Vec4::kY));
  // This routine takes its argument on the floating-point stack and leaves the result there, so
  // nothing is pushed in guest memory. The result stays on that stack while the centre is being
  // written and is popped two lines further on.
  c.icall(ret(kRetPitch), guest_addr::Crt_asin);
  uint32_t centre = cam + Camera::kCentre;
  st32(centre + Vec4::kX, ld32(frame + F::kPoint + Vec4::kX));
  stf32(s16, follow_f32(c.fpop()));
  st32(centre + Vec4::kY, ld32(frame + F::kPoint + Vec4::kY));
  st32(centre + Vec4::kZ, ld32(frame + F::kWord60));
  st32(centre + Vec4::kW, ld32(frame + F::kWord56));

  // Eye approach speed towards 0.3, then its bounds.
  uint32_t speed = cam + C::kEyeSpeed;
  c.g_ebx = speed;
  float dt = ldf32(guest_data::BaseOverFrameRate);
  // The step given here is a hundredth of the frame step, so a frame step of 1 allows a change of
  // 0.01 in this update. The callee gets the address of the speed field, and the value it returns
  // is popped only to keep the floating-point stack level.
  c.push(std::bit_cast<uint32_t>(follow_f32(c.fprec_mul(dt, ldf32(guest_data::FloatHundredth)))));
  c.push(kEyeSpeedGoal);
  c.push(speed);
  c.icall(ret(kRetSpeedEase), guest_addr::MoveFloatTowards);
  c.fpop();
  c.g_esp += 12;
  // Together the two tests keep the speed from 0 to 0.3. This also catches a value that was
  // outside that range before the update, which a small step alone would not bring back at once.
  if (ldf32(speed) > ldf32(guest_data::FloatThreeTenths)) st32(speed, kEyeSpeedGoal);
  if (ldf32(speed) < zero()) st32(speed, 0);

  // The eye towards the orbit point, one axis at a time; the limit word stays on the stack
  // between the calls and is refilled for each.
  uint32_t eye = cam + Camera::kEye, orbit = cam + Camera::kEyeGoal;
  // This one word serves four calls: it is the limit for each axis, then the argument of the angle
  // wrap and finally the yaw of the second rotation. The adjustments below therefore remove three
  // words per axis and not four.
  c.push(0u);
  struct Axis {
    uint32_t lane, ret;
  };
  for (Axis a : {Axis{Vec4::kX, kRetEyeEaseX}, Axis{Vec4::kY, kRetEyeEaseY},
                 Axis{Vec4::kZ, kRetEyeEaseZ}}) {
    // The limit holds for each axis by itself, so a diagonal move can be up to about 1.73 times as
    // long as a move along one axis. The w of the eye is not eased.
    st32(c.g_esp, std::bit_cast<uint32_t>(follow_f32(c.fprec_mul(dt, ldf32(speed)))));
    c.push(kEyeEaseRate);
    c.push(ld32(orbit + a.lane));
    c.push(ld32(eye + a.lane));
    c.icall(ret(a.ret), guest_addr::DampedStepTowards);
    stf32(eye + a.lane, follow_f32(c.fpop()));
    c.g_esp += 12;
  }

  // Pitch eased towards the polar angle less a quarter turn.
  uint32_t arg_slot = c.g_esp;  // frame - 4
  // The expression works out as polar angle minus a quarter turn minus present pitch. With a polar
  // angle of 1.8708 and a pitch of 0.1 the error is 0.3 - 0.1 = 0.2. It is wrapped before scaling
  // so that the pitch turns the short way.
  double err = c.fprec_sub(-c.fprec_sub(ldf32(guest_data::FloatHalfPi), ldf32(cam + Camera::kPolar)),
                           ldf32(s16));
  stf32(arg_slot, follow_f32(err));
  c.icall(ret(kRetPitchWrap), guest_addr::WrapAngle);
  double wrapped = c.fpop();
  double scaled = c.fprec_mul(wrapped, ldf32(guest_data::Float_2EE920));
  // Reserves room for a vector directly below the word that will hold the yaw. The first rotation
  // writes its result there, and the second then finds the vector and the angle already lying on
  // the stack as its arguments, so nothing may be pushed between them.
  c.g_esp -= 16;
  uint32_t rotated_x = c.g_esp;  // frame - 20
  c.g_edx = rotated_x;
  c.g_ecx = 0;
  stf32(s16, follow_f32(c.fprec_add(scaled, ldf32(s16))));
  // Half a turn is added because the vector to be turned starts along -z, while a yaw of 0 means
  // +z. At yaw 0 and level pitch, (0, 0, -1) turned by half a turn about y gives (0, 0, 1), the
  // direction the view had.
  stf32(arg_slot, follow_f32(c.fprec_add(ldf32(frame + F::kYaw52), ldf32(guest_data::FloatPi))));

  // Look direction: (0, 0, -1) turned by the pitch about x, then by the yaw about y.
  c.push(ld32(s16));
  // The vector is passed by value and pushed from w down to x, below the angle and above the
  // output address. That makes six words, which the adjustment of 24 after the call removes.
  c.push(0u);
  c.push(kMinusOne);
  c.push(0u);
  c.push(0u);
  c.push(c.g_edx);
  c.icall(ret(kRetRotateX), guest_addr::RotateVectorAboutX);
  c.g_esp += 24;
  // Only the output address is pushed. The 24 bytes removed afterwards are this word, the reserved
  // vector and the yaw word, which brings ESP back to the frame base that epilogue() relies on.
  c.push(frame + F::kVec20);
  c.icall(ret(kRetRotateY), guest_addr::RotateVectorAboutY);
  uint32_t r = c.g_eax;
  c.g_esp += 24;

  // Target at the orbit distance from the eased eye.
  uint32_t dist_word = ld32(cam + Camera::kDistance);
  st32(s16, dist_word);
  float dist = std::bit_cast<float>(dist_word);
  st32(frame + F::kSavedDirZ, ld32(r + Vec4::kZ));
  st32(frame + F::kSavedDirW, ld32(r + Vec4::kW));
  float rx = ldf32(r + Vec4::kX), ry = ldf32(r + Vec4::kY);
  float rz = ldf32(r + Vec4::kZ), rw = ldf32(r + Vec4::kW);
  float sc[4] = {follow_f32(c.fprec_mul(rx, dist)), follow_f32(c.fprec_mul(ry, dist)),
                 follow_f32(c.fprec_mul(rz, dist)), follow_f32(c.fprec_mul(rw, dist))};
  float t[4];
  // Each lane is scaled, rounded, added to the eye and rounded again. With an eye at (0, 2, 0), a
  // direction of (0, 0, 1) and a distance of 5 the target becomes (0, 2, 5). The eye used is the
  // one eased above, so the two stay a fixed distance apart.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, sc[i]);
    stf32(frame + F::kVec36 + 4 * i, sc[i]);
    t[i] = follow_f32(c.fprec_add(sc[i], ldf32(eye + 4 * i)));
    stf32(frame + F::kVec20 + 4 * i, t[i]);
    stf32(frame + F::kVec36 + 4 * i, t[i]);
  }
  // This is the look-at address that approach_test left behind, so this method cannot run without
  // it.
  uint32_t target = ebp;
  stf32(target + Vec4::kY, t[1]);
  stf32(target + Vec4::kX, t[0]);
  stf32(target + Vec4::kW, t[3]);
  stf32(target + Vec4::kZ, t[2]);

  // The up vector is still the (0, 1, 0) written on entry, since the approach path does not roll
  // the view.
  c.push(frame + F::kUp);
  c.push(c.g_edi);
  c.push(ebp);
  c.g_ecx = cam;
  c.icall(ret(kRetApproachPrint), guest_addr::Camera_DebugPrintVectors);
  c.g_ecx = cam;
  c.icall(ret(kRetApproachFalse), guest_addr::ReturnFalse);
  c.g_ecx = cam;
  // Has to come last on this path, after the eased eye and the new target are stored, so that the
  // view values match them.
  c.icall(ret(kRetApproachViewMaths), guest_addr::CameraViewMaths);
}

// The view angle eased for every update off the approach path; returns the flag word read again.
uint32_t FollowUpdate::opening() {
  uint32_t record = ld32(cam + Camera::kTuning);
  // This slot is used for the angle because the neighbouring ones still hold the copies of y, z
  // and w of the focus point, which ray_path and reset_placement read after this method.
  uint32_t angle = frame + F::kWord56;
  c.g_ecx = record;
  c.icall(ret(kRetOpenViewAngle), guest_addr::Item_GetFloat24);
  stf32(angle, follow_f32(c.fpop()));
  c.push(kOpenAngleMaxStep);
  c.push(kOpenAngleRate);
  c.push(ld32(cam + Camera::kViewAngle));
  c.push(ld32(angle));
  c.icall(ret(kRetOpenAngleEase), guest_addr::DampedStepTowards);
  stf32(angle, follow_f32(c.fpop()));
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.g_ecx = record;
  // Removes the four words of the damping call before the next arguments go on. The viewport and
  // pair calls are not followed by such an adjustment, because they remove their own arguments.
  c.g_esp += 16;
  c.push(ld32(angle));
  c.push(owner + C::kOwnerViewport);
  c.icall(ret(kRetOpenSetViewport), guest_addr::View_SetViewportFromIntRect);
  c.push(owner + C::kOwnerPair);
  c.g_ecx = record;
  c.icall(ret(kRetOpenSetPair), guest_addr::Item_SetFloatPair104);
  // The entry function chooses between the ray path and the main path by this value and not by the
  // word it loaded before the calls.
  c.g_ecx = ld32(cam + Camera::kFlags);
  return c.g_ecx;
}

// The orbit centre becomes the focus point and the orbit point goes on the ray from it through
// the eye, as far out as the eye is from the target but no farther than the orbit distance.
void FollowUpdate::ray_path() {
  uint32_t eye = cam + Camera::kEye, target = cam + Camera::kLookAt;
  c.g_edi = target;
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    float a = follow_f32(c.fprec_sub(ldf32(eye + lane), ldf32(target + lane)));
    stf32(frame + F::kVec20 + lane, a);
    stf32(frame + F::kVec36 + lane, a);
  }
  // The focus point as the entry steps left it: x, then the second copies of y, z and w.
  const uint32_t p[4] = {frame + F::kPoint + Vec4::kX, frame + F::kScalar16, frame + F::kYaw52,
                         frame + F::kWord60};
  // This second offset runs from the focus point to the eye, while the one above runs from the
  // target to the eye. The first gives only the length and the second only the direction of the
  // orbit offset.
  for (uint32_t i = 0; i < 4; ++i) {
    float b = follow_f32(c.fprec_sub(ldf32(eye + 4 * i), ldf32(p[i])));
    stf32(frame + F::kVec20 + 4 * i, b);
    stf32(frame + F::kVec84 + 4 * i, b);
  }
  float ax = ldf32(frame + F::kVec36 + Vec4::kX), ay = ldf32(frame + F::kVec36 + Vec4::kY);
  float az = ldf32(frame + F::kVec36 + Vec4::kZ);
  double sa = c.fprec_add(c.fprec_add(c.fprec_mul(ax, ax), c.fprec_mul(ay, ay)),
                          c.fprec_mul(az, az));
  double la = (sa < zero() || sa != sa) ? static_cast<double>(zero()) : c.fprec_sqrt(sa);
  uint32_t stored = frame + F::kWord56;
  stf32(stored, follow_f32(la));
  // Picks the smaller of the two lengths. With an orbit distance of 5, an eye 8 away from the
  // target gives 5 and an eye 3 away gives 3. The pointer form mirrors the choice into ECX as an
  // address.
  uint32_t limit = cam + Camera::kDistance;
  if (!(la >= ldf32(limit))) limit = stored;  // shorter, or unordered: the stored length
  c.g_ecx = limit;
  float m = ldf32(limit);

  double wb = zero();
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(frame + F::kVec84 + lane, ld32(frame + F::kVec20 + lane));
  }
  float bx = ldf32(frame + F::kVec84 + Vec4::kX), by = ldf32(frame + F::kVec84 + Vec4::kY);
  float bz = ldf32(frame + F::kVec84 + Vec4::kZ);
  double sb = c.fprec_add(c.fprec_add(c.fprec_mul(bx, bx), c.fprec_mul(bz, bz)),
                          c.fprec_mul(by, by));
  if (sb >= zero()) {
    float lb = follow_f32(c.fprec_sqrt(sb));
    // Reuses the slot that the limit may point to, which is why the limit had to be read into a
    // host variable before this normalisation.
    stf32(stored, lb);
    if (lb > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), lb);
      stf32(frame + F::kVec84 + Vec4::kX, follow_f32(c.fprec_mul(bx, k)));
      stf32(frame + F::kVec84 + Vec4::kY, follow_f32(c.fprec_mul(by, k)));
      stf32(frame + F::kVec84 + Vec4::kZ, follow_f32(c.fprec_mul(bz, k)));
      wb = c.fprec_mul(k, zero());
    }
  }
  float off[4];
  for (uint32_t i = 0; i < 3; ++i) {
    off[i] = follow_f32(c.fprec_mul(ldf32(frame + F::kVec84 + 4 * i), m));
  }
  off[3] = follow_f32(c.fprec_mul(wb, m));
  float o[4];
  // With the focus point at (0, 1, 0), the eye at (0, 1, 4) and a limit of 3, the unit direction
  // is (0, 0, 1) and the orbit point becomes (0, 1, 3). Each step is stored and rounded in turn.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, off[i]);
    stf32(frame + F::kVec36 + 4 * i, off[i]);
    o[i] = follow_f32(c.fprec_add(off[i], ldf32(p[i])));
    stf32(frame + F::kVec20 + 4 * i, o[i]);
    stf32(frame + F::kVec36 + 4 * i, o[i]);
  }
  uint32_t orbit = cam + Camera::kEyeGoal, centre = cam + Camera::kCentre;
  for (uint32_t i = 0; i < 4; ++i) stf32(orbit + 4 * i, o[i]);
  // The centre is copied as raw words, without passing through a float, so it matches the focus
  // point bit for bit.
  for (uint32_t i = 0; i < 4; ++i) st32(centre + 4 * i, ld32(p[i]));

  c.g_ecx = cam;
  // Must follow the two stores above, since the step works on the camera's fields and would
  // otherwise run with the goals of the previous update.
  c.icall(ret(kRetRayStep), guest_addr::Camera_EaseTowardsGoals);
  // On this path the pivot is passed in the place where the approach path passes the eye. EDI
  // still holds the look-at address set at the top of the method.
  c.push(frame + F::kUp);
  c.push(cam + Camera::kAuxVector);
  c.push(c.g_edi);
  c.g_ecx = cam;
  c.icall(ret(kRetRayPrint), guest_addr::Camera_DebugPrintVectors);
  c.g_ecx = cam;
  c.icall(ret(kRetRayFalse), guest_addr::ReturnFalse);
}

// Raises the reset request when the orbit point and the orbit centre are both near the origin,
// and while it is raised places the camera afresh around the focus point. Returns false when the
// focus query leaves no vector to read.
bool FollowUpdate::reset_placement(uint32_t flags) {
  uint32_t orbit = cam + Camera::kEyeGoal, centre = cam + Camera::kCentre;
  float min_sq = ldf32(guest_data::NormaliseMinLength);
  // Both points must be near the origin, as in a camera whose fields have not been placed yet.
  // Requiring both keeps an orbit that merely passes near the origin from starting over. The limit
  // is compared with squared lengths, so it is itself a squared length.
  if (follow_length_sq(c, orbit) < min_sq && follow_length_sq(c, centre) < min_sq) {
    st32(cam + Camera::kFlags, flags | C::kFlagReset);
  }
  // Reads only the low byte of the flag word, so the reset flag must remain one of the lowest
  // eight bits. Without a request there is nothing to place and the main path goes on.
  if (!(ld8(cam + Camera::kFlags) & C::kFlagReset)) return true;

  guest_fill32(cam + Camera::kTargetOffset, 0, 4);
  uint32_t target = cam + Camera::kLookAt;
  const uint32_t p[4] = {frame + F::kPoint + Vec4::kX, frame + F::kScalar16, frame + F::kYaw52,
                         frame + F::kWord60};
  for (uint32_t i = 0; i < 4; ++i) st32(target + 4 * i, ld32(p[i]));
  // EDI keeps the centre address, and EBX below the eye address, for the debug print at the end of
  // the method. The calls in between must preserve both.
  c.g_edi = centre;
  for (uint32_t i = 0; i < 4; ++i) st32(centre + 4 * i, ld32(p[i]));

  // The eye around the centre at the present heading.
  uint32_t eye = cam + Camera::kEye;
  c.g_ebx = eye;
  // This first placement uses the heading left by earlier updates. It gives the focus query that
  // follows an eye, target and centre that belong together; the heading is replaced only
  // afterwards.
  c.push(ld32(cam + Camera::kDistance));
  c.push(ld32(cam + Camera::kPolar));
  c.push(ld32(cam + Camera::kHeading));
  c.push(eye);
  c.g_ecx = cam;
  c.icall(ret(kRetResetEye), guest_addr::Camera_OrbitPoint);

  // The focus point afresh: P, the target and the centre.
  c.vcall(ret(kRetResetSlot34), cam, Camera::kSlotLookAtPoint, frame + F::kQueryBuffer);
  uint32_t r = c.g_eax;
  // The reset flag is still raised at this point, so the placement is tried again on the next
  // update that takes the main path. The entry function ends the present one.
  if (r == 0) return false;
  uint32_t fresh[4];
  // All four words are read before any is written, so the copy is right even if the returned
  // address points into one of the destinations.
  for (uint32_t i = 0; i < 4; ++i) fresh[i] = ld32(r + 4 * i);
  for (uint32_t dst : {frame + F::kPoint, target, centre}) {
    for (uint32_t i = 0; i < 4; ++i) st32(dst + 4 * i, fresh[i]);
  }

  // Heading turned to the followed object's yaw, half a turn round.
  uint32_t object = ld32(cam + Camera::kTarget);
  c.push(0u);
  // The camera's heading is the object's yaw plus half a turn: a yaw of 0.5 gives about 3.64
  // before the wrap brings it back into range.
  stf32(c.g_esp, follow_f32(c.fprec_add(ldf32(object + C::kObjectYaw), ldf32(guest_data::FloatPi))));
  c.icall(ret(kRetResetHeading), guest_addr::WrapAngle);
  float heading = follow_f32(c.fpop());
  stf32(frame + F::kScalar16, heading);
  stf32(cam + Camera::kHeading, heading);
  c.g_esp += 4;

  // The pivot around the centre, then the clear distance towards it.
  uint32_t pivot = cam + Camera::kAuxVector;
  ebp = pivot;
  // The same distance and polar angle as for the eye above, but with the new heading, which is
  // read back from the slot it was just rounded into.
  c.push(ld32(cam + Camera::kDistance));
  c.push(ld32(cam + Camera::kPolar));
  c.push(ld32(frame + F::kScalar16));
  c.push(pivot);
  c.g_ecx = cam;
  c.icall(ret(kRetResetPivot), guest_addr::Camera_OrbitPoint);
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float d = follow_f32(c.fprec_sub(ldf32(pivot + lane), ldf32(centre + lane)));
    stf32(frame + F::kVec20 + lane, d);
    stf32(frame + F::kVec36 + lane, d);
  }
  // The query takes ten words: the start point by value, the offset by value with a zero w, the
  // address for the fraction and a final zero. The caller removes them as 40 bytes. This use takes
  // the returned distance, whereas orbit_join uses the fraction.
  c.push(0u);
  c.push(frame + F::kCastFraction);
  // The offset is a direction and not a point, so its w is cleared. The copy in this slot is the
  // one normalised further down.
  st32(frame + F::kVec20 + Vec4::kW, 0);
  c.push(0u);
  c.push(ld32(frame + F::kVec36 + Vec4::kZ));
  c.push(ld32(frame + F::kVec36 + Vec4::kY));
  c.push(ld32(frame + F::kVec36 + Vec4::kX));
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(centre + lane));
  c.icall(ret(kRetResetCast), guest_addr::Camera_QueryForward);
  c.g_esp += 40;
  double clear = c.fpop();

  // Pulled in half a unit short of an obstruction nearer than the orbit allows, at least 1.
  double dist = clear;
  uint32_t s16 = frame + F::kScalar16, s52 = frame + F::kYaw52;
  double limit = c.fprec_mul(ldf32(cam + Camera::kDistance), ldf32(guest_data::Float_315094));
  // If the limit is above 3, a clear distance of 3 gives 2.5 and one of 1.2 gives 0.7, which is
  // raised to 1. At or beyond the limit the clear distance is used as it is.
  if (clear < limit) {
    double t = c.fprec_sub(clear, ldf32(guest_data::FloatHalf));
    stf32(s52, 1.0f);
    stf32(s16, follow_f32(t));
    float one = ldf32(guest_data::FloatOne);
    dist = !(one >= ldf32(s16)) ? ldf32(s16) : ldf32(s52);
  }

  // Cast direction and the pivot offset along it.
  uint32_t dir = frame + F::kVec100;
  for (uint32_t lane : {Vec4::kZ, Vec4::kY, Vec4::kX, Vec4::kW}) {
    st32(dir + lane, ld32(frame + F::kVec20 + lane));
  }
  // The frame slot passed last is scratch and loses the shortened distance stored there above.
  // That is harmless only because the chosen distance is already in a host variable.
  double w = follow_normalise_dir(c, dir, c.fprec_add(c.fprec_add(
      c.fprec_mul(ldf32(dir + Vec4::kZ), ldf32(dir + Vec4::kZ)),
      c.fprec_mul(ldf32(dir + Vec4::kY), ldf32(dir + Vec4::kY))),
      c.fprec_mul(ldf32(dir + Vec4::kX), ldf32(dir + Vec4::kX))), s16);
  float ow = follow_f32(c.fprec_mul(w, dist));
  float oz = follow_f32(c.fprec_mul(ldf32(dir + Vec4::kZ), dist));
  float oy = follow_f32(c.fprec_mul(ldf32(dir + Vec4::kY), dist));
  float ox = follow_f32(c.fprec_mul(dist, ldf32(dir + Vec4::kX)));
  stf32(frame + F::kWord60, ow);
  stf32(s52, oz);
  stf32(s16, oy);
  const float off[4] = {ox, oy, oz, ow};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, off[i]);
    stf32(frame + F::kVec36 + 4 * i, off[i]);
  }

  // New pivot; the orbit point, the placement copy and the eye snap to it.
  float m[4];
  // The pivot lies on the line from the centre along the probed direction, at the chosen distance.
  // Putting the orbit point there too moves it to the place the easing would otherwise have to
  // travel to.
  for (uint32_t i = 4; i-- > 0;) {
    m[i] = follow_f32(c.fprec_add(ldf32(frame + F::kVec36 + 4 * i), ldf32(centre + 4 * i)));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, m[i]);
    stf32(frame + F::kVec36 + 4 * i, m[i]);
    stf32(pivot + 4 * i, m[i]);
  }
  for (uint32_t dst : {orbit, cam + C::kPlacementCopy, eye}) {
    for (uint32_t i = 0; i < 4; ++i) st32(dst + 4 * i, ld32(pivot + 4 * i));
  }

  // Cleared only now that the placement is complete. The word is loaded again, so flag changes
  // made by the calls above are kept.
  st32(cam + Camera::kFlags, ld32(cam + Camera::kFlags) & ~C::kFlagReset);
  float offset_len = follow_f32(c.fprec_sub(c.fprec_sqrt(ldf64(guest_data::Double_2F8958)),
                                            ldf32(guest_data::FloatHalf)));
  stf32(s52, offset_len);

  // The eye the offset length short of the target, along the frame's offset words.
  st32(dir + Vec4::kX, ld32(frame + F::kVec84 + Vec4::kX));
  st32(dir + Vec4::kZ, ld32(frame + F::kVec84 + Vec4::kZ));
  st32(dir + Vec4::kY, ld32(frame + F::kVec84 + Vec4::kY));
  st32(dir + Vec4::kW, ld32(frame + F::kVec84 + Vec4::kW));
  float ex = ldf32(dir + Vec4::kX), ey = ldf32(dir + Vec4::kY), ez = ldf32(dir + Vec4::kZ);
  double w2 = follow_normalise_dir(
      c, dir,
      c.fprec_add(c.fprec_add(c.fprec_mul(ex, ex), c.fprec_mul(ez, ez)), c.fprec_mul(ey, ey)),
      s16);
  float o2[4] = {follow_f32(c.fprec_mul(offset_len, ldf32(dir + Vec4::kX))),
                 follow_f32(c.fprec_mul(offset_len, ldf32(dir + Vec4::kY))),
                 follow_f32(c.fprec_mul(offset_len, ldf32(dir + Vec4::kZ))),
                 follow_f32(c.fprec_mul(w2, offset_len))};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, o2[i]);
    stf32(frame + F::kVec36 + 4 * i, o2[i]);
  }
  float e[4];
  for (uint32_t i = 4; i-- > 0;) {
    e[i] = follow_f32(c.fprec_sub(ldf32(target + 4 * i), ldf32(frame + F::kVec36 + 4 * i)));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, e[i]);
    stf32(frame + F::kVec36 + 4 * i, e[i]);
  }
  stf32(eye + Vec4::kY, e[1]);
  stf32(eye + Vec4::kX, e[0]);
  stf32(eye + Vec4::kW, e[3]);
  stf32(eye + Vec4::kZ, e[2]);

  c.push(cam + Camera::kTypeVector);
  c.push(c.g_ebx);
  c.push(c.g_edi);
  c.g_ecx = cam;
  c.icall(ret(kRetResetPrint), guest_addr::Camera_DebugPrintVectors);
  // The caller goes on with the normal steering in the same update, using the focus point that was
  // refreshed above.
  return true;
}

// ApproachAngle(cur, tgt, rate, max step), the four words pushed and removed here.
double FollowUpdate::approach_angle(uint32_t offset, uint32_t cur, uint32_t tgt, uint32_t rate,
                                    uint32_t max_step) {
  // The words go on in reverse order, so the callee receives current angle, target, rate and
  // largest step. All but the return offset are float bit patterns, although their type is an
  // integer.
  c.push(max_step);
  c.push(rate);
  c.push(tgt);
  c.push(cur);
  c.icall(ret(offset), guest_addr::ApproachAngle);
  double r = c.fpop();
  c.g_esp += 16;
  return r;
}

// WrapAngle(value) through a freshly reserved slot, which stays on the stack for the caller.
double FollowUpdate::wrap_into_slot(uint32_t offset, double value) {
  // Pushing ECX only makes room; the word is overwritten at once. Each caller must either remove
  // these 4 bytes or use the slot for another call, otherwise epilogue() would restore the
  // registers from the wrong words.
  c.push(c.g_ecx);
  stf32(c.g_esp, follow_f32(value));
  c.icall(ret(offset), guest_addr::WrapAngle);
  return c.fpop();
}

// Stick input, the bearing from the orbit point to the focus point and the turn of this update.
void FollowUpdate::turn_steering() {
  // From here on two slots change their role. The copies of z and w of the focus point are
  // replaced by the bearing and the turn, so later code reads the focus point from its own vector.
  uint32_t s16 = frame + F::kScalar16, bearing = frame + F::kYaw52, turn = frame + F::kWord60;
  c.push(turn);
  // The stick step receives two output addresses. The value in this slot is the distance input,
  // which orbit_distance_and_polar needs, so the slot must not be used as scratch before then.
  c.push(frame + F::kWord56);
  c.g_ecx = cam;
  c.icall(ret(kRetStick), guest_addr::Camera_StickInputStep);

  uint32_t orbit = cam + Camera::kEyeGoal, point = frame + F::kPoint;
  uint32_t ebx = 0;
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float d = follow_f32(c.fprec_sub(ldf32(point + lane), ldf32(orbit + lane)));
    // The flags are loaded after the stick step, so the choice of branch below includes changes
    // that the step made to them.
    if (lane == Vec4::kW) ebx = ld32(cam + Camera::kFlags);
    stf32(frame + F::kVec20 + lane, d);
    stf32(frame + F::kVec36 + lane, d);
    stf32(frame + F::kVec84 + lane, d);
  }
  c.g_ebx = ebx;
  // The bearing points from the orbit point to the focus point. With the focus point at the origin
  // and the orbit point at (0, 0, -5), the difference is (0, 0, 5) and the bearing 0.
  stf32(bearing, follow_f32(std::atan2(static_cast<double>(ldf32(frame + F::kVec36 + Vec4::kX)),
                                       static_cast<double>(ldf32(frame + F::kVec36 + Vec4::kZ)))));
  uint32_t object = ld32(cam + Camera::kTarget);
  float dt = ldf32(guest_data::BaseOverFrameRate);
  auto yaw_target = [&]() {
    return c.fprec_add(ldf32(object + C::kObjectYaw), ldf32(guest_data::FloatPi));
  };
  auto bits_of = [&](double v) { return std::bit_cast<uint32_t>(follow_f32(v)); };
  // Stores the turn as bearing minus result, and orbit_join later subtracts the turn from the
  // bearing. A bearing of 1.0 and a result of 0.9 store 0.1, and 1.0 - 0.1 gives the wanted 0.9
  // again.
  auto store_turn = [&](double r) {
    stf32(turn, follow_f32(-c.fprec_sub(r, ldf32(bearing))));
  };

  // The branches are tried in a fixed order and the first match wins. The first three take
  // precedence over the requests and the automatic turn in the last one, and they leave the
  // request flags as they are.
  if (ebx & C::kFlagTurnBearing14) {
    st32(s16, ld32(cam + C::kBearing14));
    double r = approach_angle(kRetBearing14, ld32(bearing), ld32(cam + C::kBearing14), kRate005,
                              kStepPi20);
    // The first two branches also force the preferred orbit distance, here 15 and in the next one
    // 12. The camera then eases to it in orbit_distance_and_polar.
    st32(cam + Camera::kDistance, kDistance15);
    store_turn(r);
  } else if (ebx & C::kFlagTurnYaw11) {
    double q = wrap_into_slot(kRetYaw11, yaw_target());
    c.push(kStepPi20);
    stf32(s16, follow_f32(q));
    c.push(kRate005);
    c.push(ld32(s16));
    c.push(ld32(bearing));
    c.icall(ret(kRetBearing11), guest_addr::ApproachAngle);
    double r = c.fpop();
    // Removes five words: four arguments and the slot that wrap_into_slot left on the stack.
    c.g_esp += 20;
    st32(cam + Camera::kDistance, kDistance12);
    store_turn(r);
  } else if (ebx & C::kFlagTurnBearing10) {
    if (ebx & C::kFlagNearDistance) st32(cam + Camera::kDistance, kDistance5);
    double a = std::fabs(static_cast<double>(ldf32(turn)));
    double limit = c.fprec_mul(c.fprec_mul(dt, ldf32(guest_data::Float_2EE920)),
                               ldf32(guest_data::FloatTenth));
    // The stick has priority here. Only a turn input below this small limit is replaced by the
    // turn towards the stored bearing; a larger one stays in the slot and is applied as it is.
    if (a < limit) {
      st32(s16, ld32(cam + C::kBearing10));
      double r = approach_angle(kRetBearing10, ld32(bearing), ld32(cam + C::kBearing10), kRate01,
                                kStepPi100);
      store_turn(r);
    }
  } else {
    c.g_edi = ebx & C::kFlagTurnSmall;
    double r = 0.0;
    bool settle = true;
    // With none of the three kinds of request set, the automatic turn applies. Otherwise the
    // branch further down turns the camera on request, whatever the option flag and the hold-off
    // timer say.
    if (c.g_edi == 0 && !(ebx & C::kFlagTurnScaled) && !(ebx & C::kFlagsTurnFraction)) {
      // Automatic mode: back behind the followed object once the stick has been left alone.
      settle = false;
      // With the option off, nothing is changed and the stick's own turn carries through to the
      // new orbit point.
      if (ld32(guest_data::CameraOptionFlag) != 0) {
        double a = std::fabs(static_cast<double>(ldf32(turn)));
        double limit = c.fprec_mul(dt, ldf32(guest_data::Float_2EE920));
        uint32_t hold = cam + C::kHoldOffTimer;
        // An input above the limit is kept as the turn and restarts the hold-off at 60. A smaller
        // input is dropped as a turn, but the second test lets it restart the hold-off as well, so
        // a light touch can still delay the automatic turn.
        if (a > limit) {
          st32(hold, kHoldOff);
        } else {
          st32(turn, 0);
          if (a > c.fprec_mul(ldf32(guest_data::Float_2F0AA4), limit)) st32(hold, kHoldOff);
        }
        if (ldf32(hold) <= zero()) {
          st32(turn, ld32(bearing));
          double q = wrap_into_slot(kRetAutoYaw, yaw_target());
          stf32(s16, follow_f32(q));
          // Uses the slot left by the wrap above for a second one, this time of the difference
          // between the two angles. The 4 bytes are removed after that call.
          stf32(c.g_esp, follow_f32(c.fprec_sub(ldf32(bearing), ldf32(s16))));
          c.icall(ret(kRetAutoWrap), guest_addr::WrapAngle);
          double d = c.fpop();
          c.g_esp += 4;
          // Inside this dead band the turn slot still holds the bearing stored above, so the
          // result equals the bearing, the turn comes out as 0 and the camera rests instead of
          // making tiny corrections.
          if (std::fabs(d) > ldf32(guest_data::Float_2F7758)) {
            r = approach_angle(kRetAutoTurn, ld32(bearing), ld32(s16), kRate01,
                               bits_of(c.fprec_mul(dt, ldf32(guest_data::Float_2F7768))));
          } else {
            r = ldf32(turn);
          }
          settle = true;
        }
      }
    } else {
      st32(turn, ld32(bearing));
      double q = wrap_into_slot(kRetRequestYaw, yaw_target());
      c.g_esp += 4;
      stf32(s16, follow_f32(q));
      // The scaled request wins if both requests are set. Its largest step grows with the frame
      // step, while the small request uses a fixed step per update.
      if (ebx & C::kFlagTurnScaled) {
        r = approach_angle(kRetRequest6, ld32(bearing), ld32(s16), kRate05,
                           bits_of(c.fprec_mul(dt, ldf32(guest_data::Float_2F61A8))));
      } else if (c.g_edi != 0) {
        r = approach_angle(kRetRequest0, ld32(bearing), ld32(s16), kRate005, kStepPi200);
      } else {
        // The difference is wrapped before a tenth of it is taken, so the turn goes the short way
        // round. A bearing of 1.0 and a target of 2.0 give 1.0 + 0.1 = 1.1, which is stored as a
        // turn of -0.1.
        double w = wrap_into_slot(kRetRequestWrap, c.fprec_sub(ldf32(s16), ldf32(bearing)));
        c.g_esp += 4;
        r = c.fprec_add(c.fprec_mul(w, ldf32(guest_data::FloatTenth)), ldf32(bearing));
      }
    }
    if (settle) {
      // A turn that has settled ends both requests.
      double x = -c.fprec_sub(r, ldf32(bearing));
      stf32(turn, follow_f32(x));
      // Below this size the remaining turn is dropped altogether. Only the two request bits are
      // cleared, so a fractional turn selected by its own flags stays selected for the next
      // update.
      if (std::fabs(x) < ldf32(guest_data::ProximityStrengthScale)) {
        ebx &= ~(C::kFlagTurnSmall | C::kFlagTurnScaled);
        c.g_ebx = ebx;
        // Writes back the copy loaded near the top of the method, so the calls made since then
        // must not have changed the flag word.
        st32(cam + Camera::kFlags, ebx);
        st32(turn, 0);
      }
    }
  }

  // Direction of this update's turn.
  uint32_t flags = ld32(cam + Camera::kFlags) & ~(C::kFlagTurnLeft | C::kFlagTurnRight);
  // Both direction bits are cleared first so that the previous update's direction cannot linger. A
  // turn that passes neither of the two thresholds leaves both clear.
  st32(cam + Camera::kFlags, flags);
  if (ldf32(turn) > ldf32(guest_data::FloatThousandth)) {
    st32(cam + Camera::kFlags, flags | C::kFlagTurnRight);
  }
  if (ldf32(turn) < ldf32(guest_data::Float_318B8C)) {
    st32(cam + Camera::kFlags, ld32(cam + Camera::kFlags) | C::kFlagTurnLeft);
  }

  // V1 = orbit point - centre, V2 = orbit point - focus point, for the next phase.
  uint32_t centre = cam + Camera::kCentre;
  // The centre is still the one from before this update's move, because orbit_distance_and_polar
  // copies the focus point into it only later. The two vectors thus give the orbit's extent about
  // the old and the new centre.
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float v = follow_f32(c.fprec_sub(ldf32(orbit + lane), ldf32(centre + lane)));
    stf32(frame + F::kVec20 + lane, v);
    stf32(frame + F::kVec100 + lane, v);
  }
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float v = follow_f32(c.fprec_sub(ldf32(orbit + lane), ldf32(point + lane)));
    stf32(frame + F::kVec20 + lane, v);
    stf32(frame + F::kVec36 + lane, v);
  }
}

// The squared length of V1 against the smallest the orbit can work with; AX = the status word.
bool FollowUpdate::orbit_vectors_degenerate() {
  float x = ldf32(frame + F::kVec100 + Vec4::kX), y = ldf32(frame + F::kVec100 + Vec4::kY);
  float z = ldf32(frame + F::kVec100 + Vec4::kZ);
  double s1 = c.fprec_add(c.fprec_add(c.fprec_mul(x, x), c.fprec_mul(y, y)), c.fprec_mul(z, z));
  // The stored squared length is more than scratch: orbit_distance_and_polar reads it back to get
  // the first radius, so this test has to run immediately before it.
  stf32(frame + F::kScalar16, follow_f32(s1));
  double min_sq = ldf32(guest_data::NormaliseMinLength);
  // Repeats the comparison on the guest's floating-point unit so that AX ends up with the matching
  // status word. The host result below decides the branch, and a NaN counts as not degenerate.
  c.fcom(s1, min_sq);
  c.fnstsw_ax();
  return s1 < min_sq;
}

// One polar selector instance: its target, the damping call returns and its range.
struct PolarInstance {
  // Bit mask tested against the camera flags; one row can answer to more than one bit.
  uint32_t selector;
  bool from_object;       // the followed object's angle wrapped, else the camera's own angle
  uint32_t offset;        // title constant added to the angle
  // The wrap return offset matters only for rows that take the object's angle, since the other
  // kind makes no wrap call and carries 0 here.
  uint32_t wrap_ret, damp_ret;
  // Each bound comes twice: as an index of the guest constant it is compared with, and as the bit
  // pattern stored when the angle is past it. The two must be kept in step.
  uint32_t upper, upper_value;
  uint32_t lower, lower_value;
};

// Orbit radius and polar angle of this update, damped towards the camera's preferences; returns
// false when the orbit point lies on the focus point (the degenerate exit).
bool FollowUpdate::orbit_distance_and_polar() {
  float v2x = ldf32(frame + F::kVec36 + Vec4::kX), v2y = ldf32(frame + F::kVec36 + Vec4::kY);
  float v2z = ldf32(frame + F::kVec36 + Vec4::kZ);
  double s2 = c.fprec_add(c.fprec_add(c.fprec_mul(v2y, v2y), c.fprec_mul(v2z, v2z)),
                          c.fprec_mul(v2x, v2x));
  // Without a distance there is no direction to orbit along, and the division further down could
  // be by zero. A NaN passes this test and has its length set to zero below.
  if (s2 < ldf32(guest_data::NormaliseMinLength)) return false;

  uint32_t s16 = frame + F::kScalar16, s148 = frame + F::kDistance148;
  double len2 = !(s2 >= zero()) ? static_cast<double>(zero()) : c.fprec_sqrt(s2);
  stf32(s148, follow_f32(len2));
  double s1 = ldf32(s16);
  double len1 = !(s1 >= zero()) ? static_cast<double>(zero()) : c.fprec_sqrt(s1);
  stf32(s16, follow_f32(len1));
  // Takes the longer of the two lengths: 6 and 5 give 6. As the height divided below belongs to
  // the second vector, the ratio cannot go beyond -1 to 1, apart from rounding.
  uint32_t radius_word = !(len2 >= len1) ? ld32(s16) : ld32(s148);
  c.g_ecx = radius_word;
  st32(s16, radius_word);

  // Current polar angle of the orbit point about the focus point.
  c.push(c.g_ecx);
  stf32(c.g_esp, follow_f32(c.fprec_div(ldf32(frame + F::kVec36 + Vec4::kY), ldf32(s16))));
  c.icall(ret(kRetPolarNow), guest_addr::PiecewiseFloatCurve);
  uint32_t theta = frame + F::kTheta64;
  stf32(theta, follow_f32(c.fpop()));

  uint32_t distance = cam + Camera::kDistance;
  // EBX keeps the address of the distance field for orbit_join, which lowers the distance through
  // it.
  c.g_ebx = distance;
  c.g_esp += 4;
  if (ldf32(s16) > ldf32(distance)) st32(s16, ld32(distance));
  // The lower limit is applied last and therefore wins. With a preferred distance of 5 and a
  // shortest one of 6, a radius of 8 is first cut to 5 and then raised to 6.
  if (ldf32(s16) < ldf32(cam + C::kMinDistance)) st32(s16, ld32(cam + C::kMinDistance));
  // Has to be decided before the slot with the stick's distance input is reused for the polar
  // angle below, although the input itself is still read once more for the step.
  bool small_step = !(ldf32(frame + F::kWord56) >= ldf32(guest_data::Float_2F0AA4));

  uint32_t centre = cam + Camera::kCentre, point = frame + F::kPoint;
  for (uint32_t lane : {Vec4::kZ, Vec4::kX, Vec4::kY, Vec4::kW}) {
    st32(centre + lane, ld32(point + lane));
  }

  // Orbit distance towards the preferred one; the step grows with the stick's distance input.
  st32(s148, kRate005);
  c.push(small_step ? ld32(s148) : ld32(frame + F::kWord56));
  c.push(kRate10);
  c.push(ld32(distance));
  // Keeps the radius before easing, as a bit pattern, because orbit_join and probe_onwards place
  // the present orbit point with it. EDI does the same below for the present polar angle, whose
  // slot is about to be reused.
  ebp = ld32(s16);
  c.push(ebp);
  c.icall(ret(kRetDistanceEase), guest_addr::DampedStepTowards);
  stf32(s148, follow_f32(c.fpop()));
  c.g_edi = ld32(theta);
  // The result is the default polar angle. It stands if none of the rows below matches, and is
  // replaced completely if one does.
  c.push(kStepPi200);
  c.push(kRate10);
  c.push(ld32(cam + Camera::kPolar));
  c.push(c.g_edi);
  c.icall(ret(kRetPolarEase), guest_addr::DampedStepTowards);
  uint32_t polar = frame + F::kWord56;
  stf32(polar, follow_f32(c.fpop()));
  // Removes the arguments of both damping calls at once, four words each.
  c.g_esp += 32;

  static constexpr PolarInstance kInstances[] = {
      {1u << 16, true, 0, 0x17AE, 0x17CD, 0, 0x3FC90FDB, 1, 0x3EA0D97C},
      {1u << 13, true, 1, 0x182D, 0x184C, 0, 0x3FC90FDB, 1, 0x3EA0D97C},
      {1u << 17, true, 1, 0x188C, 0x18AB, 2, 0x4020D97C, 3, 0x3F20D97C},
      {(1u << 9) | (1u << 12), true, 1, 0x190B, 0x192A, 4, 0x4016CBE4, 5, 0x3F490FDB},
      {1u << 14, false, 1, 0, 0x1959, 4, 0x4016CBE4, 5, 0x3F490FDB},
  };
  // Title constants the instances name by index.
  const uint32_t constants[] = {guest_data::FloatHalfPi, guest_data::Float_315CBC,
                                guest_data::Float_31EDBC, guest_data::Float_315CB4,
                                guest_data::FloatThreeQuarterPi, guest_data::FloatQuarterPi};
  const uint32_t offsets[] = {guest_data::FloatThreeQuarterPi, guest_data::FloatHalfPi};
  uint32_t flags = ld32(cam + Camera::kFlags);
  for (const PolarInstance& in : kInstances) {
    // Rows are tried in table order and the loop stops after the first match, so the order of the
    // table is the priority when several selector bits are set.
    if (!(flags & in.selector)) continue;
    double t = 0.0;
    if (in.from_object) {
      uint32_t object = ld32(cam + Camera::kTarget);
      st32(theta, ld32(object + C::kObjectAngle216));
      c.push(ld32(object + C::kObjectAngle216));
      c.icall(ret(in.wrap_ret), guest_addr::WrapAngle);
      t = c.fprec_add(c.fpop(), ldf32(offsets[in.offset]));
    } else {
      t = c.fprec_add(ldf32(cam + C::kPolarOwn), ldf32(offsets[in.offset]));
    }
    c.push(kStepPi200);
    c.push(kRate10);
    stf32(theta, follow_f32(t));
    // The damping starts from the present polar angle kept in EDI and not from the default just
    // computed, so the two easings do not add up.
    c.push(ld32(theta));
    c.push(c.g_edi);
    c.icall(ret(in.damp_ret), guest_addr::DampedStepTowards);
    double phi = c.fpop();
    stf32(polar, follow_f32(phi));
    // The rows that wrapped the object's angle have one more word on the stack, the argument of
    // that call.
    c.g_esp += in.from_object ? 20 : 16;
    // The upper test uses the value as it came from the call, the lower one the rounded value in
    // the slot. Past a bound the angle is set to the bound itself, without easing.
    if (phi > ldf32(constants[in.upper])) {
      st32(polar, in.upper_value);
    } else if (ldf32(polar) < ldf32(constants[in.lower])) {
      st32(polar, in.lower_value);
    }
    break;
  }
  return true;
}

// The new orbit point N from the steered bearing, the present one X, the followed object's raised
// position O, and (unless bit 21 is set) the probe from O towards N, which may take the probe
// point Q as the arriving vector and pull the orbit distance in.
FollowUpdate::Orbit FollowUpdate::orbit_join() {
  uint32_t newp = frame + F::kNewOrbit, present = frame + F::kPresentOrbit;
  uint32_t raised = frame + F::kVec100, fraction = frame + F::kCastFraction;
  c.g_ecx = ld32(frame + F::kDistance148);
  // Applies the turn of this update. The polar angle and the distance of the new point are the
  // eased ones, while the present point below uses the plain bearing and the values from before
  // the easing.
  double yaw = c.fprec_sub(ldf32(frame + F::kYaw52), ldf32(frame + F::kWord60));
  c.push(c.g_ecx);
  c.push(ld32(frame + F::kWord56));
  c.push(0u);
  stf32(c.g_esp, follow_f32(yaw));
  c.push(newp);
  c.g_ecx = cam;
  c.icall(ret(kRetNewOrbit), guest_addr::Camera_OrbitPoint);
  c.push(ebp);
  c.push(c.g_edi);
  c.push(ld32(frame + F::kYaw52));
  c.push(present);
  c.g_ecx = cam;
  c.icall(ret(kRetPresentOrbit), guest_addr::Camera_OrbitPoint);

  // The followed object raised by half its height.
  bool no_probe = (ld32(cam + Camera::kFlags) & C::kFlagNoProbe) != 0;
  uint32_t object = ld32(cam + Camera::kTarget);
  uint32_t pos = object + C::kObjectPosition;
  stf32(frame + F::kTheta64,
        follow_f32(c.fprec_mul(ldf32(cam + C::kTargetHeight), ldf32(guest_data::FloatHalf))));
  float oy = follow_f32(c.fprec_add(ldf32(frame + F::kTheta64), ldf32(pos + Vec4::kY)));
  const uint32_t o[4] = {ld32(pos + Vec4::kX), std::bit_cast<uint32_t>(oy), ld32(pos + Vec4::kZ),
                         ld32(pos + Vec4::kW)};
  // The raised position takes over the slot that held the first orbit vector, which is no longer
  // needed. probe_onwards reads it from here as the start of its own probe.
  for (uint32_t i = 0; i < 4; ++i) {
    st32(frame + F::kVec20 + 4 * i, o[i]);
    st32(raised + 4 * i, o[i]);
  }
  // The new orbit point is already in its slot and goes to arrival() without any test for
  // obstacles.
  if (no_probe) return Orbit::kArrived;

  // Only a move longer than the threshold is probed.
  auto difference = [&](uint32_t a, uint32_t b) {
    for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
      float v = follow_f32(c.fprec_sub(ldf32(a + lane), ldf32(b + lane)));
      stf32(frame + F::kVec20 + lane, v);
      stf32(frame + F::kVec36 + lane, v);
    }
  };
  difference(newp, present);
  float mx = ldf32(frame + F::kVec36 + Vec4::kX), my = ldf32(frame + F::kVec36 + Vec4::kY);
  float mz = ldf32(frame + F::kVec36 + Vec4::kZ);
  double sm = c.fprec_add(c.fprec_add(c.fprec_mul(my, my), c.fprec_mul(mz, mz)),
                          c.fprec_mul(mx, mx));
  // A NaN in either point also leads to probe_onwards, which computes the point again instead of
  // passing the NaN to arrival().
  if (!(sm >= zero())) return Orbit::kProbeOnwards;
  if (!(c.fprec_sqrt(sm) > ldf32(guest_data::ProximityStrengthScale))) {
    return Orbit::kProbeOnwards;
  }

  // Probe from the raised position towards the new orbit point.
  difference(newp, raised);
  c.push(0u);
  c.push(fraction);
  c.push(0u);
  for (uint32_t lane : {Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(frame + F::kVec36 + lane));
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(raised + lane));
  c.icall(ret(kRetOrbitProbe), guest_addr::Camera_QueryForward);
  // The returned distance is discarded in favour of the fraction written to the frame, but it must
  // still be popped or the floating-point stack would drift.
  c.fpop();
  float f = ldf32(fraction);
  c.g_esp += 40;
  // The probe point is the start plus the free fraction of the way. From (0, 1, 0) towards (0, 1,
  // 8) with a fraction of 0.5 it is (0, 1, 4).
  float fd[4] = {follow_f32(c.fprec_mul(ldf32(frame + F::kVec36 + Vec4::kX), f)),
                 follow_f32(c.fprec_mul(f, ldf32(frame + F::kVec36 + Vec4::kY))),
                 follow_f32(c.fprec_mul(f, ldf32(frame + F::kVec36 + Vec4::kZ))),
                 follow_f32(c.fprec_mul(f, zero()))};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(frame + F::kVec20 + 4 * i, fd[i]);
    stf32(frame + F::kVec36 + 4 * i, fd[i]);
  }
  for (uint32_t i = 4; i-- > 0;) {
    float q = follow_f32(c.fprec_add(ldf32(frame + F::kVec36 + 4 * i), ldf32(raised + 4 * i)));
    stf32(frame + F::kVec20 + 4 * i, q);
    stf32(frame + F::kVec36 + 4 * i, q);
  }

  // Distance of the probe point from the focus point against the radius.
  uint32_t point = frame + F::kPoint;
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float e = follow_f32(c.fprec_sub(ldf32(frame + F::kVec36 + lane), ldf32(point + lane)));
    stf32(frame + F::kQueryBuffer + lane, e);
    stf32(frame + F::kVec20 + lane, e);
  }
  float ex = ldf32(frame + F::kVec20 + Vec4::kX), ey = ldf32(frame + F::kVec20 + Vec4::kY);
  float ez = ldf32(frame + F::kVec20 + Vec4::kZ);
  double se = c.fprec_add(c.fprec_add(c.fprec_mul(ex, ex), c.fprec_mul(ey, ey)),
                          c.fprec_mul(ez, ez));
  double m = !(se >= zero()) ? static_cast<double>(zero()) : c.fprec_sqrt(se);
  // Measures how far the probe point departs from the orbit sphere. A small value means that the
  // probe hardly shortened the orbit, so the point can be used as it is.
  double g = std::fabs(c.fprec_sub(ldf32(frame + F::kScalar16), m));
  stf32(frame + F::kWord60, follow_f32(g));
  uint32_t least = cam + C::kMinDistance;
  bool take_probe = false;
  if (g < ldf32(guest_data::Float_2F61A0) &&
      m > c.fprec_sub(ldf32(least), ldf32(guest_data::FloatQuarter))) {
    take_probe = true;
  } else {
    c.g_ecx = least;
    // A point at or inside the shortest distance is refused here, whatever the flags say.
    if (!(m > ldf32(least))) return Orbit::kProbeOnwards;
    uint32_t flags = ld32(cam + Camera::kFlags);
    bool pull = ld32(guest_data::CameraOptionFlag) != 0 ||
                ((flags & C::kFlagsTurnSettling) != 0 && (flags & C::kFlagTurnSmall) == 0);
    if (!pull) return Orbit::kProbeOnwards;
    // Pull the orbit distance in, not below the shortest.
    uint32_t distance = c.g_ebx;
    double p = c.fprec_mul(ldf32(cam + C::kUpperDistance), ldf32(guest_data::Float_2FCE58));
    // The lowering is made on the camera's own distance field, so it lasts and repeats on each
    // update that gets here. For example, 5.2 less 0.5 is 4.7, which is raised to 5 if that is the
    // shortest distance.
    stf32(distance, follow_f32(c.fprec_sub(ldf32(distance), p)));
    uint32_t src = !(ldf32(distance) >= ldf32(least)) ? least : distance;
    c.g_eax = src;
    st32(distance, ld32(src));
    // After the pull the probe point is still accepted if it misses the radius by less than one
    // half. The radius is the one computed before the pull.
    take_probe = ldf32(frame + F::kWord60) < ldf32(guest_data::FloatHalf);
    if (!take_probe) return Orbit::kProbeOnwards;
  }

  // The probe point arrives; the probe speed eases towards 0.1.
  float rate = follow_f32(c.fprec_mul(ldf32(guest_data::BaseOverFrameRate),
                                      ldf32(guest_data::FloatHundredth)));
  c.push(0u);
  stf32(c.g_esp, rate);
  for (uint32_t lane : {Vec4::kY, Vec4::kX}) st32(newp + lane, ld32(frame + F::kVec36 + lane));
  c.push(kRate01);
  c.push(cam + C::kProbeSpeed);
  for (uint32_t lane : {Vec4::kZ, Vec4::kW}) st32(newp + lane, ld32(frame + F::kVec36 + lane));
  c.icall(ret(kRetProbeSpeed), guest_addr::MoveFloatTowards);
  c.fpop();
  c.g_esp += 12;
  return Orbit::kArrived;
}

// MoveFloatTowards(&probe speed, target, dt x rate), its value discarded.
void FollowUpdate::move_probe_speed(uint32_t offset, uint32_t target, uint32_t rate_constant) {
  c.push(0u);
  // The last parameter is the address of a guest constant, while the target is a bit pattern. The
  // rate is scaled by the frame step so that the change over time does not depend on the frame
  // rate.
  stf32(c.g_esp, follow_f32(c.fprec_mul(ldf32(guest_data::BaseOverFrameRate),
                                        ldf32(rate_constant))));
  c.push(target);
  c.push(cam + C::kProbeSpeed);
  c.icall(ret(offset), guest_addr::MoveFloatTowards);
  c.fpop();
  c.g_esp += 12;
}

// The point placed from the present polar angle and radius, probed from the raised position:
// the probe point arrives when it keeps the radius, else the line-of-sight probe step places it.
void FollowUpdate::probe_onwards() {
  uint32_t placed = frame + F::kNewOrbit, raised = frame + F::kVec100;
  uint32_t work = frame + F::kQueryBuffer, dir = frame + F::kVec36;
  uint32_t reach = frame + F::kWord60;
  // These are the same four values that gave the present orbit point in orbit_join, so the
  // steering and easing of this update are not part of the placed point. It overwrites the new
  // orbit point in its slot.
  c.push(ebp);
  c.push(c.g_edi);
  c.push(ld32(frame + F::kYaw52));
  c.push(placed);
  c.g_ecx = cam;
  c.icall(ret(kRetPlacedPoint), guest_addr::Camera_OrbitPoint);

  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float d = follow_f32(c.fprec_sub(ldf32(placed + lane), ldf32(raised + lane)));
    stf32(work + lane, d);
    stf32(frame + F::kVec20 + lane, d);
  }
  c.push(0u);
  c.push(frame + F::kCastFraction);
  c.push(0u);
  for (uint32_t lane : {Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(work + lane));
  st32(work + Vec4::kW, 0);
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(raised + lane));
  c.icall(ret(kRetPlacedProbe), guest_addr::Camera_QueryForward);
  // This probe works with the returned distance and not with the fraction, which is why the
  // direction has to be normalised before it is scaled.
  stf32(reach, follow_f32(c.fpop()));

  // Direction of the probe, normalised when long enough.
  for (uint32_t lane : {Vec4::kX, Vec4::kZ, Vec4::kY, Vec4::kW}) st32(dir + lane, ld32(work + lane));
  float dx = ldf32(dir + Vec4::kX), dy = ldf32(dir + Vec4::kY), dz = ldf32(dir + Vec4::kZ);
  double sq = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz)),
                          c.fprec_mul(dy, dy));
  c.g_esp += 40;
  double w = zero();
  if (sq >= zero()) {
    double len = c.fprec_sqrt(sq);
    stf32(frame + F::kTheta64, follow_f32(len));
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(ldf32(guest_data::FloatOne), ldf32(frame + F::kTheta64));
      // Overwrites the bearing, which was last needed for the placed point above.
      stf32(frame + F::kYaw52, follow_f32(k));
      w = c.fprec_mul(k, zero());
      float ks = ldf32(frame + F::kYaw52);
      float nz = follow_f32(c.fprec_mul(ks, dz)), ny = follow_f32(c.fprec_mul(ks, dy));
      float nx = follow_f32(c.fprec_mul(dx, ks));
      stf32(dir + Vec4::kX, nx);
      stf32(dir + Vec4::kY, ny);
      stf32(dir + Vec4::kZ, nz);
    }
  }

  // Probe point Q = O + s x n, and its distance from the focus point.
  float s = ldf32(reach);
  float sc[4] = {follow_f32(c.fprec_mul(s, ldf32(dir + Vec4::kX))),
                 follow_f32(c.fprec_mul(s, ldf32(dir + Vec4::kY))),
                 follow_f32(c.fprec_mul(s, ldf32(dir + Vec4::kZ))),
                 follow_f32(c.fprec_mul(w, s))};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(work + 4 * i, sc[i]);
    stf32(frame + F::kVec20 + 4 * i, sc[i]);
  }
  for (uint32_t i = 4; i-- > 0;) {
    float q = follow_f32(c.fprec_add(ldf32(frame + F::kVec20 + 4 * i), ldf32(raised + 4 * i)));
    stf32(work + 4 * i, q);
    stf32(dir + 4 * i, q);
  }
  uint32_t point = frame + F::kPoint;
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float e = follow_f32(c.fprec_sub(ldf32(dir + lane), ldf32(point + lane)));
    stf32(work + lane, e);
    stf32(frame + F::kVec20 + lane, e);
  }
  float ex = ldf32(frame + F::kVec20 + Vec4::kX), ey = ldf32(frame + F::kVec20 + Vec4::kY);
  float ez = ldf32(frame + F::kVec20 + Vec4::kZ);
  double se = c.fprec_add(c.fprec_add(c.fprec_mul(ex, ex), c.fprec_mul(ey, ey)),
                          c.fprec_mul(ez, ez));
  double m = !(se >= zero()) ? static_cast<double>(zero()) : c.fprec_sqrt(se);
  double g = std::fabs(c.fprec_sub(ldf32(frame + F::kScalar16), m));
  // The same acceptance test as in orbit_join: close to the wanted radius and no more than a
  // quarter below the shortest distance. There is no pull on the distance here; a point that fails
  // goes to the probe step instead.
  if (g < ldf32(guest_data::Float_2F61A0) &&
      m > c.fprec_sub(ldf32(cam + C::kMinDistance), ldf32(guest_data::FloatQuarter))) {
    for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
      st32(placed + lane, ld32(dir + lane));
    }
    move_probe_speed(kRetNearSpeed, kSpeedNear, guest_data::Float_2F0AA4);
    return;
  }

  // The line-of-sight step decides where the placed point goes.
  move_probe_speed(kRetFarSpeed, kSpeedFar, guest_data::Float_2EE920);
  // The call receives an output address, the orbit centre and the placed point by value, and an
  // angle step. It removes these ten words itself. Its result is read through the returned
  // address.
  c.push(kStepPi100);
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(placed + lane));
  uint32_t centre = cam + Camera::kCentre;
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) c.push(ld32(centre + lane));
  c.push(work);
  c.g_ecx = cam;
  c.icall(ret(kRetProbeStep), guest_addr::Camera_ProbeStep);
  uint32_t out = c.g_eax;
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(placed + lane, ld32(out + lane));
  }
}

// The arriving vector becomes the orbit point, pushed out of nearby objects; the eye goes on the
// line from the pivot through the target, and the up vector eases towards the rolled up vector.
void FollowUpdate::arrival() {
  uint32_t orbit = cam + Camera::kEyeGoal, work = frame + F::kQueryBuffer;
  uint32_t dir = frame + F::kVec36, off = frame + F::kVec20;
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(orbit + lane, ld32(frame + F::kNewOrbit + lane));
  }
  // Only the camera and a buffer are passed, so the arriving point has to be in the orbit point
  // field before this call. The corrected point then replaces it there.
  c.push(work);
  c.g_ecx = cam;
  c.icall(ret(kRetPushOut), guest_addr::Camera_CollideDesiredEye);
  uint32_t pushed = c.g_eax;
  for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
    st32(orbit + lane, ld32(pushed + lane));
  }
  c.g_ecx = cam;
  c.icall(ret(kRetArrivalStep), guest_addr::Camera_EaseTowardsGoals);

  // View offset from the pivot to the target and the heading along it.
  uint32_t pivot = cam + Camera::kAuxVector, target = cam + Camera::kLookAt;
  // Read after the easing step, so the offset, the heading and the eye below all follow from the
  // pivot and target as that step left them.
  for (uint32_t lane : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) {
    float d = follow_f32(c.fprec_sub(ldf32(target + lane), ldf32(pivot + lane)));
    stf32(work + lane, d);
    stf32(dir + lane, d);
    stf32(frame + F::kVec84 + lane, d);
  }
  float dx = ldf32(dir + Vec4::kX), dy = ldf32(dir + Vec4::kY), dz = ldf32(dir + Vec4::kZ);
  stf32(cam + Camera::kHeading, follow_f32(std::atan2(static_cast<double>(dx),
                                                      static_cast<double>(dz))));

  // The eye sits the view length less one half short of the target.
  double s1 = c.fprec_add(c.fprec_add(c.fprec_mul(dy, dy), c.fprec_mul(dz, dz)),
                          c.fprec_mul(dx, dx));
  double len = !(s1 >= zero()) ? static_cast<double>(zero()) : c.fprec_sqrt(s1);
  uint32_t back = frame + F::kYaw52;
  // With the pivot at the origin and the target at (0, 0, 5), this is 4.5 and the eye lands at (0,
  // 0, 0.5). A target only 0.3 away gives -0.2 and again an eye at 0.5, so the eye keeps half a
  // unit from the pivot.
  stf32(back, follow_f32(c.fprec_sub(len, ldf32(guest_data::FloatHalf))));
  double k = zero();
  double s2 = c.fprec_add(c.fprec_add(c.fprec_mul(dz, dz), c.fprec_mul(dy, dy)),
                          c.fprec_mul(dx, dx));
  if (s2 >= zero()) {
    double len2 = c.fprec_sqrt(s2);
    stf32(frame + F::kTheta64, follow_f32(len2));
    if (len2 > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double inv = c.fprec_div(ldf32(guest_data::FloatOne), ldf32(frame + F::kTheta64));
      stf32(frame + F::kScalar16, follow_f32(inv));
      k = c.fprec_mul(inv, zero());
      float is = ldf32(frame + F::kScalar16);
      float nz = follow_f32(c.fprec_mul(is, dz)), ny = follow_f32(c.fprec_mul(is, dy));
      float nx = follow_f32(c.fprec_mul(dx, is));
      stf32(dir + Vec4::kX, nx);
      stf32(dir + Vec4::kY, ny);
      stf32(dir + Vec4::kZ, nz);
    }
  }
  float bd = ldf32(back);
  float o[4] = {follow_f32(c.fprec_mul(ldf32(dir + Vec4::kX), bd)),
                follow_f32(c.fprec_mul(bd, ldf32(dir + Vec4::kY))),
                follow_f32(c.fprec_mul(bd, ldf32(dir + Vec4::kZ))),
                follow_f32(c.fprec_mul(k, bd))};
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(work + 4 * i, o[i]);
    stf32(off + 4 * i, o[i]);
  }
  float eye[4];
  for (uint32_t i = 4; i-- > 0;) {
    eye[i] = follow_f32(c.fprec_sub(ldf32(target + 4 * i), ldf32(off + 4 * i)));
  }
  uint32_t eye_field = cam + Camera::kEye;
  // Besides the camera's eye field, this fills the frame copies of target and eye that common_tail
  // passes on. The slot that held the view offset holds the eye from here on.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(work + 4 * i, eye[i]);
    stf32(dir + 4 * i, eye[i]);
    st32(frame + F::kVec100 + 4 * i, ld32(target + 4 * i));
    stf32(frame + F::kVec84 + 4 * i, eye[i]);
    stf32(eye_field + 4 * i, eye[i]);
  }

  // Up vector, rolled by the followed object's first attachment when the flags ask for it.
  uint32_t flags = ld32(cam + Camera::kFlags);
  // The plain upright vector is the goal when no roll is asked for or the object has no
  // attachment, so an earlier roll eases out instead of stopping abruptly.
  st32(dir + Vec4::kX, 0);
  stf32(dir + Vec4::kY, 1.0f);
  st32(dir + Vec4::kZ, 0);
  st32(dir + Vec4::kW, 0);
  if (flags & C::kFlagsRoll) {
    c.g_ecx = ld32(cam + Camera::kTarget);
    c.icall(ret(kRetAttachment), guest_addr::SceneObject_GetFirstAttachment);
    c.g_edi = 0;
    uint32_t item = c.g_eax;
    if (item != 0) {
      c.push(ld32(item + C::kAttachmentAngle));
      st32(frame + F::kTheta64, ld32(item + C::kAttachmentAngle));
      c.icall(ret(kRetRollWrap), guest_addr::WrapAngle);
      c.g_esp += 4;
      // Only half of the attachment's angle is used: a wrapped angle of 0.4 rolls the view by 0.2.
      float roll = follow_f32(c.fprec_mul(c.fpop(), ldf32(guest_data::FloatHalf)));
      stf32(frame + F::kRoll148, roll);
      // The roll is made about z, so the result must then be turned about y to the heading of the
      // view. That heading comes from the offset computed above.
      float turn = follow_f32(std::atan2(static_cast<double>(ldf32(off + Vec4::kX)),
                                         static_cast<double>(ldf32(off + Vec4::kZ))));
      stf32(frame + F::kTheta64, turn);
      c.push(std::bit_cast<uint32_t>(turn));
      // The stack is laid out for both rotations at once: the yaw, room for the rolled vector, the
      // roll angle, the upright vector and the output address. Removing the first 24 bytes leaves
      // the rolled vector and the yaw as arguments of the second call.
      c.g_esp -= 16;
      uint32_t rolled = c.g_esp;  // frame - 20
      c.push(std::bit_cast<uint32_t>(roll));
      c.g_esp -= 16;
      uint32_t up = c.g_esp;
      c.push(rolled);
      st32(up + Vec4::kX, c.g_edi);
      stf32(up + Vec4::kY, 1.0f);
      st32(up + Vec4::kZ, 0);
      st32(up + Vec4::kW, 0);
      c.icall(ret(kRetRollZ), guest_addr::RotateVectorAboutZ);
      c.g_esp += 24;
      c.push(work);
      c.icall(ret(kRetRollY), guest_addr::RotateVectorAboutY);
      uint32_t r = c.g_eax;
      for (uint32_t lane : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
        st32(dir + lane, ld32(r + lane));
      }
      c.g_esp += 24;
    }
  }

  // The up vector eases a fixed fraction of the way each update.
  uint32_t up_field = cam + Camera::kTypeVector;
  float g = ldf32(guest_data::Float_2FCE58);
  float next[4];
  for (uint32_t i = 0; i < 4; ++i) {
    float delta = follow_f32(c.fprec_sub(ldf32(dir + 4 * i), ldf32(up_field + 4 * i)));
    stf32(off + 4 * i, delta);
  }
  // With a fraction of 0.1, an up vector of (0, 1, 0) and a goal of (0.2, 0.98, 0), the
  // differences 0.2 and -0.02 become 0.02 and -0.002 and the new vector is (0.02, 0.998, 0). It is
  // not normalised again here.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(off + 4 * i, follow_f32(c.fprec_mul(ldf32(off + 4 * i), g)));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    next[i] = follow_f32(c.fprec_add(ldf32(off + 4 * i), ldf32(up_field + 4 * i)));
  }
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(off + 4 * i, next[i]);
    stf32(up_field + 4 * i, next[i]);
  }
  // The tail gets a copy, so what the timed effect does to the vector it is handed does not feed
  // back into the easing of the next update.
  for (uint32_t i = 0; i < 4; ++i) st32(frame + F::kUp + 4 * i, ld32(up_field + 4 * i));
  c.g_eax = frame + F::kVec84;
  c.g_edx = frame + F::kUp;
}

// Runs the timed effect on the frame copies, prints them when asked, recomputes the view values.
void FollowUpdate::common_tail() {
  c.push(frame + F::kUp);
  c.push(frame + F::kVec84);
  c.push(frame + F::kVec100);
  c.g_ecx = cam;
  c.icall(ret(kRetTailEffect), guest_addr::Camera_ApplyTimedEffect);
  // The same three addresses are pushed again because the effect call has removed its arguments.
  // The print therefore shows the vectors as the effect left them.
  c.push(frame + F::kUp);
  c.push(frame + F::kVec84);
  c.push(frame + F::kVec100);
  c.g_ecx = cam;
  c.icall(ret(kRetTailPrint), guest_addr::Camera_DebugPrintVectors);
  c.g_ecx = cam;
  c.icall(ret(kRetTailFalse), guest_addr::ReturnFalse);
  c.g_ecx = cam;
  c.icall(ret(kRetTailViewMaths), guest_addr::CameraViewMaths);
  // Set only by this tail, once the view values are recomputed; the approach path, the ray path
  // and the early exits do not set it.
  st8(cam + C::kViewMarked, 1);
}

// Undoes the entry sequence in reverse order, so ESP must be back at the frame base when it is
// called. The saved EBP goes into the host member, because this function does not change the guest
// register itself and there is nothing to restore.
void FollowUpdate::epilogue() {
  c.g_edi = c.pop();
  c.g_esi = c.pop();
  ebp = c.pop();
  c.g_eax = 2;
  c.g_ebx = c.pop();
  c.g_esp += F::kLocalBytes;
  c.ret(0);
}

}  // namespace

// thiscall, no stack arguments; EAX = 2 on every path.
GUEST_FUNCTION(0x144940, FollowCamera_Update) {
  FollowUpdate u{c, site.entry, c.g_ecx};
  // The locals are reserved before the four registers are saved, so the saved words occupy the
  // first 16 bytes above the frame base and the locals begin after them.
  c.g_esp -= F::kLocalBytes;
  c.push(c.g_ebx);
  c.push(c.g_ebp);
  c.push(c.g_esi);
  c.g_esi = u.cam;
  uint32_t object = ld32(u.cam + Camera::kTarget);
  c.push(c.g_edi);
  u.frame = c.g_esp;
  uint32_t frame = u.frame;
  // Gives the offset vector and the up vector defined values before any path is chosen, since some
  // paths read them without writing them first.
  guest_fill32(frame + F::kVec84, 0, 4);
  st32(frame + F::kUp + Vec4::kX, 0);
  stf32(frame + F::kUp + Vec4::kY, 1.0f);
  st32(frame + F::kUp + Vec4::kZ, 0);
  st32(frame + F::kUp + Vec4::kW, 0);
  if (object == 0 || ld32(u.cam + Camera::kTuning) == 0) {
    u.epilogue();
    return;
  }

  // Focus point of this update.
  st32(u.cam + C::kProbeFlags, 0);
  // The result is used through the returned address and not through the buffer, as the method may
  // return a vector that lies elsewhere.
  c.vcall(u.ret(kRetSlot34), u.cam, Camera::kSlotLookAtPoint, frame + F::kQueryBuffer);
  uint32_t r = c.g_eax;
  if (r == 0) {
    // An unresolved focus query leaves no vector to read: the update stops here.
    u.epilogue();
    return;
  }
  st32(frame + F::kWord60, ld32(r + Vec4::kW));
  st32(frame + F::kPoint + Vec4::kX, ld32(r + Vec4::kX));
  st32(frame + F::kYaw52, ld32(r + Vec4::kZ));
  uint32_t flags = ld32(u.cam + Camera::kFlags);
  // The y, z and w of the focus point are stored twice. ray_path and reset_placement read the
  // second copies, which stay valid only until steering or placement uses those slots for other
  // values.
  st32(frame + F::kScalar16, ld32(r + Vec4::kY));
  st32(frame + F::kPoint + Vec4::kY, ld32(r + Vec4::kY));
  st32(frame + F::kPoint + Vec4::kZ, ld32(r + Vec4::kZ));
  st32(frame + F::kPoint + Vec4::kW, ld32(r + Vec4::kW));

  // All five points move by the same amount, so the distances and angles between them are kept and
  // the shift does not set off any easing. The flag is not cleared here, so the shift repeats on
  // each update while it stays set.
  if (flags & C::kFlagShiftY) {
    for (uint32_t n : {Camera::kLookAt, Camera::kCentre, Camera::kEye, Camera::kEyeGoal,
                       Camera::kAuxVector}) {
      uint32_t y = u.cam + n + Vec4::kY;
      stf32(y, follow_f32(c.fprec_add(ldf32(u.cam + C::kShiftY), ldf32(y))));
    }
  }

  // Tested before opening(), because the approach path eases the view angle itself with its own
  // rate. Running both would move the angle twice in one update.
  if (flags & C::kFlagApproach) {
    u.approach_test();
    u.approach_easing();
    u.epilogue();
    return;
  }
  uint32_t flags_now = u.opening();
  if (flags_now & C::kFlagRayPath) {
    u.ray_path();
    u.epilogue();
    return;
  }
  if (!u.reset_placement(flags_now)) {
    u.epilogue();
    return;
  }
  u.turn_steering();
  // The order matters: the first test also stores the squared length that the second method starts
  // from, and a degenerate result skips the second method altogether.
  if (u.orbit_vectors_degenerate() || !u.orbit_distance_and_polar()) {
    // Degenerate exit: the next main-path update places the camera afresh.
    st32(u.cam + Camera::kFlags, ld32(u.cam + Camera::kFlags) | C::kFlagReset);
    u.epilogue();
    return;
  }
  // Both results lead to arrival(), which reads the point from the same slot whichever method
  // filled it last.
  if (u.orbit_join() == FollowUpdate::Orbit::kProbeOnwards) u.probe_onwards();
  u.arrival();
  u.common_tail();
  u.epilogue();
}
