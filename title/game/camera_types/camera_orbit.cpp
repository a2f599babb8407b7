// The orbit step that swings a camera's eye about a look-at point towards a desired eye (heading,
// pitch and distance each eased with a per-call limit, optionally kept clear of the world), and
// camera type 15, whose held eye stays on a leash and follows orbit requests.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using camera_vec::Vec;

double orbit_k(uint32_t addr) { return ldf32(addr); }

// The float routines' results are floats.
double orbit_f(double v) { return static_cast<float>(v); }

// A step of at most high; beyond it low when negative, high otherwise; NaN passes.
double orbit_clamp(double x, double high, double low, double k0) {
  if (!(std::fabs(x) > high)) return x;
  return x < k0 ? low : high;
}

// Steps 1 to 6 of the orbit step: the offset from a towards b's place about a, eased in heading,
// distance and pitch, shortened by the probe when asked; call sites from first_site on.
// The desired eye b may be a stored vector or one kept on the x87 stack; u and v are stored.
Vec orbit_offset(GuestContext& c, const GuestSite& site, uint32_t first_site, uint32_t self, const Vec& a,
                 const camera_vec::Kept& b, bool probe) {
  double k0 = orbit_k(guest_data::FloatZero);
  double f = orbit_k(guest_data::Float_2FCE58);
  double ahigh = orbit_k(guest_data::Float_315090), alow = orbit_k(guest_data::Float_31FCB4);
  double dhigh = orbit_k(guest_data::Float_2F0AA4), dlow = orbit_k(guest_data::Float_2FF594);
  uint32_t n = first_site;

  Vec u = camera_vec::sub(c, camera_vec::load(self + Camera::kEye), a);
  Vec v{};
  for (size_t i = 0; i < 4; ++i) v[i] = static_cast<float>(c.fprec_sub(b[i], a[i]));
  double hu = orbit_f(x87_step::fpatan(c, u[0], u[2]));
  double hv = orbit_f(x87_step::fpatan(c, v[0], v[2]));
  c.icall_cdecl(site(n++), guest_addr::WrapAngle, static_cast<float>(c.fprec(hv - hu)));
  double heading = c.fprec(hu + orbit_clamp(c.fprec_mul(f, c.fpop()), ahigh, alow, k0));

  double su = camera_vec::length_sq(c, u), sv = camera_vec::length_sq(c, v);
  double lu = su >= k0 ? orbit_f(c.fprec_sqrt(su)) : k0;
  double lv = sv >= k0 ? orbit_f(c.fprec_sqrt(sv)) : 0.0;
  double distance = c.fprec(lu + orbit_clamp(c.fprec(f * c.fprec(lv - lu)), dhigh, dlow, k0));

  c.icall_cdecl(site(n++), guest_addr::ClampedArcSin, static_cast<float>(c.fprec(u[1] / lu)));
  double pu = -c.fpop();
  c.icall_cdecl(site(n++), guest_addr::ClampedArcSin, static_cast<float>(c.fprec(v[1] / lv)));
  double pv = c.fpop();
  c.icall_cdecl(site(n++), guest_addr::WrapAngle, static_cast<float>(c.fprec_sub(-pv, pu)));
  double pitch = c.fprec_add(pu, orbit_clamp(c.fprec_mul(f, c.fpop()), ahigh, alow, k0));

  double sp = orbit_f(x87_step::fsin(c, pitch)), cp = orbit_f(x87_step::fcos(c, pitch));
  double sh = orbit_f(x87_step::fsin(c, heading)), ch = orbit_f(x87_step::fcos(c, heading));
  double g = c.fprec(c.fprec(distance * cp) + c.fprec(k0 * sp));
  Vec o{static_cast<float>(c.fprec(c.fprec(sh * g) + c.fprec(k0 * ch))),
        static_cast<float>(c.fprec(c.fprec(k0 * cp) - c.fprec(distance * sp))),
        static_cast<float>(c.fprec(c.fprec(ch * g) - c.fprec(k0 * sh))), 0.0f};
  if (probe) {
    float t = 0.0f;
    {
      GuestLocal tl(c, 4, 4);
      c.icall_cdecl(site(n++), guest_addr::World_CastSegment, a[0], a[1], a[2], a[3], o[0], o[1], o[2], 0.0f,
                    tl.addr());
      c.fpop();
      t = ldf32(tl.addr());
    }
    if (t < orbit_k(guest_data::FloatHalf)) {
      Vec s{};
      for (int i = 0; i < 3; ++i) s[i] = static_cast<float>(c.fprec(static_cast<double>(t) * o[i]));
      if (camera_vec::length_sq(c, s) < orbit_k(guest_data::Float_2FD964)) t = 1.0f;
    }
    for (int i = 0; i < 3; ++i) o[i] = static_cast<float>(c.fprec(static_cast<double>(t) * o[i]));
    o[3] = static_cast<float>(c.fprec(k0 * t));
  }
  return o;
}

// Step 7: the look-at eased towards a, into the look-at and the held look-at.
void orbit_ease_look(GuestContext& c, uint32_t self, const Vec& a) {
  Vec look = camera_vec::ease(c, camera_vec::load(self + Camera::kLookAt), a, orbit_k(guest_data::FloatTenth));
  camera_vec::store(self + Camera::kCentre, look);
  camera_vec::store(self + Camera::kLookAt, look);
}

// The normalisation of the leash and framing directions: (d, K0) scaled by K1 / l when l exceeds
// the threshold, l the root of the squared length when that is at least K0, else the sum itself.
// Of a stored vector the direction is stored too; of a kept one it is kept.
template <typename V>
V orbit_direction(GuestContext& c, const V& d) {
  using T = typename V::value_type;
  double k0 = orbit_k(guest_data::FloatZero);
  double sum = camera_vec::length_sq(c, d);
  double l = sum >= k0 ? orbit_f(c.fprec_sqrt(sum)) : sum;
  V nv{d[0], d[1], d[2], static_cast<T>(k0)};
  if (l > orbit_k(guest_data::NormaliseMinLength_2F03A0)) {
    double s = c.fprec(orbit_k(guest_data::FloatOne) / l);
    for (T& x : nv) x = static_cast<T>(c.fprec_mul(x, s));
  }
  return nv;
}

}  // namespace

// (out, desired, point, probe): the new eye about point, one eased step towards desired; the
// look-at eased towards point. EAX = out.
GUEST_FUNCTION(0x13F630, Camera_OrbitStep) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  Vec desired = camera_vec::load(c.arg(1));
  camera_vec::Kept b{desired[0], desired[1], desired[2], desired[3]};
  Vec a = camera_vec::load(c.arg(2));
  bool probe = (c.arg(3) & 0xFF) != 0;
  Vec o = orbit_offset(c, site, 1, self, a, b, probe);
  orbit_ease_look(c, self, a);
  camera_vec::store(out, camera_vec::add(c, a, o));
  c.g_eax = out;
  c.ret(16);
}

GUEST_FUNCTION(0x13FC00, CameraType15_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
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
    st32(self + Camera::kViewAngle, CameraType15::kViewAngleBits);
    st32(self + CameraType15::kLeash, CameraType15::kLeashBits);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1408A0, CameraType15_Update) {
  uint32_t self = c.g_ecx;
  uint32_t target = ld32(self + Camera::kTarget);
  Vec t = camera_vec::load(target != 0 ? target + CameraTarget::kPosition : self + Camera::kCentre);
  // d = eye - T and its direction are not stored.
  camera_vec::Kept d = camera_vec::diff(c, camera_vec::load(self + Camera::kEye), t);
  double radius = ldf32(self + CameraType15::kLeash);
  double sum = camera_vec::length_sq(c, d);
  uint32_t flags_at = self + Camera::kFlags;
  if (!(c.fprec(radius * radius) < sum)) {
    if ((ld32(flags_at) & CameraType15::kFlagOrbitRequest) != 0) {
      GuestLocal frame(c, 2 * Vec4::kSize, 4);
      uint32_t eye_out = frame.addr(), point = frame.addr() + Vec4::kSize;
      camera_vec::store(point, t);
      c.icall_this(site(1), guest_addr::Camera_OrbitStep, self, eye_out, self + Camera::kTargetOffset, point, 1u);
      GuestVec4{self + Camera::kEyeGoal}.copy_from(GuestVec4{eye_out});
      t = camera_vec::load(self + Camera::kLookAt);
    }
  } else {
    camera_vec::Kept nv = orbit_direction(c, d);
    Vec eye{};
    for (size_t i = 0; i < 4; ++i)
      eye[i] = static_cast<float>(c.fprec_add(t[i], c.fprec_mul(radius, nv[i])));
    camera_vec::store(self + Camera::kEye, eye);
    Vec held = camera_vec::load(self + Camera::kEyeGoal);
    camera_vec::store(self + Camera::kEyeGoal, camera_vec::ease(c, held, eye, orbit_k(guest_data::FloatTenth)));
    Vec look = camera_vec::ease(c, camera_vec::load(self + Camera::kLookAt), t, orbit_k(guest_data::FloatEighth));
    camera_vec::store(self + Camera::kLookAt, look);
    t = look;
    st32(flags_at, ld32(flags_at) & ~CameraType15::kFlagOrbitRequest);
  }
  camera_vec::store(self + Camera::kCentre, t);
  camera_vec::store(self + Camera::kLookAt, t);
  GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  uint32_t look = self + Camera::kLookAt, eye = self + Camera::kEye;
  // The heading's differences are not stored either.
  double dx = c.fprec_sub(ldf32(look + Vec4::kX), ldf32(eye + Vec4::kX));
  double dz = c.fprec_sub(ldf32(look + Vec4::kZ), ldf32(eye + Vec4::kZ));
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, dx, dz)));
  c.icall_this(site(2), guest_addr::Camera_DebugPrintVectors, self, look, eye, self + Camera::kTypeVector);
  c.icall_this(site(3), guest_addr::ReturnFalse, self);
  c.icall_this(site(4), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x13F4F0, CameraType12_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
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
    st32(self + Camera::kViewAngle, CameraType15::kViewAngleBits);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (model, carrier, pointHeight, objectHeight, distance, angle, x, y, z, w): what to frame; the
// framed object is the one linked to the carrier, kept by its ID. EAX = that object.
GUEST_FUNCTION(0x13F5B0, CameraType12_Configure) {
  uint32_t self = c.g_ecx;
  uint32_t carrier = c.arg(1);
  st32(self + Camera::kTarget, c.arg(0));
  st32(self + CameraType12::kObjectHeight, c.arg(3));
  st32(self + CameraType12::kObjectScene, carrier);
  st32(self + CameraType12::kPointHeight, c.arg(2));
  st32(self + CameraType12::kDistance, c.arg(4));
  st32(self + CameraType12::kAngle, c.arg(5));
  uint32_t point = self + CameraType12::kPoint;
  st32(point + Vec4::kX, c.arg(6));
  st32(point + Vec4::kY, c.arg(7));
  st32(point + Vec4::kZ, c.arg(8));
  st32(point + Vec4::kW, c.arg(9));
  c.icall_this(site(1), guest_addr::SceneObject_GetLink324, carrier);
  uint32_t linked = c.g_eax;
  st32(self + CameraType12::kObjectId, ld32(linked + CameraType12::kRegisteredId));
  c.g_eax = linked;
  c.ret(40);
}

GUEST_FUNCTION(0x13FFE0, CameraType12_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CameraType12::kObjectId), 0u);
  uint32_t found = c.g_eax;
  // The title reads the found object unchecked; with nothing registered under the ID the view
  // stays as it is this frame.
  if (found != 0) {
    uint32_t s = ld32(found + CameraType12::kSceneObjectField);
    st32(self + CameraType12::kObjectScene, s);
    // The raised points, d, the direction, e, e' and the desired eye B stay on the x87 stack; the
    // aim point M is stored, as the orbit step's calls read it again.
    Vec p1 = camera_vec::load(s + CameraTarget::kPosition);
    Vec p2 = camera_vec::load(self + CameraType12::kPoint);
    camera_vec::Kept r1{p1[0], c.fprec_add(p1[1], ldf32(self + CameraType12::kObjectHeight)), p1[2], p1[3]};
    camera_vec::Kept r2{p2[0], c.fprec_add(p2[1], ldf32(self + CameraType12::kPointHeight)), p2[2], p2[3]};
    camera_vec::Kept d = camera_vec::diff(c, r1, r2);
    double frac = orbit_k(guest_data::FloatHalf);
    Vec m{};
    for (size_t i = 0; i < 4; ++i) m[i] = static_cast<float>(c.fprec_add(r2[i], c.fprec_mul(frac, d[i])));
    camera_vec::Kept nv = orbit_direction(c, d);
    double dist = ldf32(self + CameraType12::kDistance);
    camera_vec::Kept e{};
    for (size_t i = 0; i < 4; ++i) e[i] = c.fprec_mul(dist, nv[i]);
    double ang = ldf32(self + CameraType12::kAngle);
    double sa = orbit_f(x87_step::fsin(c, ang)), ca = orbit_f(x87_step::fcos(c, ang));
    camera_vec::Kept turned{c.fprec_add(c.fprec_mul(ca, e[0]), c.fprec_mul(sa, e[2])), e[1],
                            c.fprec_sub(c.fprec_mul(ca, e[2]), c.fprec_mul(sa, e[0])), e[3]};
    camera_vec::Kept b = camera_vec::diff(c, m, turned);
    Vec o = orbit_offset(c, site, 2, self, m, b, true);
    camera_vec::store(self + Camera::kEyeGoal, camera_vec::add(c, m, o));
    orbit_ease_look(c, self, m);
    GuestVec4{self + Camera::kEye}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  }
  c.icall_this(site(10), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
               self + Camera::kTypeVector);
  c.icall_this(site(11), guest_addr::ReturnFalse, self);
  c.icall_this(site(12), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}
