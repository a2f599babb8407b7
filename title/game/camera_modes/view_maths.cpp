// The camera's derived view block: the view direction and the four side planes of the view
// volume, computed from the tuning record's eye, look-at point and view angle, and the
// point-in-view test over them.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

double vm_const(uint32_t addr) { return ldf32(addr); }

// The view maths' normalisation of a stored (float) or a kept (double) vector: scaled by C2 /
// length unless the squared length `s` is below C1 or the length is at most C3 (an unordered
// comparison counts as either). Whether it was scaled, and the factor in k.
template <typename T>
bool vm_normalise(GuestContext& c, double s, T& x, T& y, T& z, double& k) {
  if (!(s >= vm_const(guest_data::FloatZero))) return false;
  double l = c.fprec_sqrt(s);
  if (!(l > vm_const(guest_data::NormaliseMinLength_2F03A0))) return false;
  k = c.fprec(vm_const(guest_data::FloatOne) / l);
  x = static_cast<T>(c.fprec_mul(x, k));
  y = static_cast<T>(c.fprec_mul(y, k));
  z = static_cast<T>(c.fprec_mul(z, k));
  return true;
}

}  // namespace

GUEST_FUNCTION(0x14C010, CameraViewMaths) {
  uint32_t self = c.g_ecx;
  uint32_t t = ld32(self + Camera::kTuning);
  if (t == 0) {
    c.ret(0);
    return;
  }
  const double c1 = vm_const(guest_data::FloatZero), c2 = vm_const(guest_data::FloatOne);
  const double c9 = vm_const(guest_data::FloatMinusOne);
  // Direction from the eye to the look-at point, kept on the x87 stack until it is stored.
  uint32_t e = t + CameraTuning::kEye, l = t + CameraTuning::kLookAt;
  double dx = c.fprec_sub(ldf32(l + Vec4::kX), ldf32(e + Vec4::kX));
  double dy = c.fprec_sub(ldf32(l + Vec4::kY), ldf32(e + Vec4::kY));
  double dz = c.fprec_sub(ldf32(l + Vec4::kZ), ldf32(e + Vec4::kZ));
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz)), c.fprec_mul(dy, dy));
  double k0 = 0.0;
  vm_normalise(c, s, dx, dy, dz, k0);
  uint32_t dir = self + Camera::kViewDirection;
  stf32(dir + Vec4::kX, static_cast<float>(dx));
  stf32(dir + Vec4::kY, static_cast<float>(dy));
  stf32(dir + Vec4::kZ, static_cast<float>(dz));
  stf32(dir + Vec4::kW, 0.0f);
  st8(self + Camera::kViewValid, 1);

  c.icall_this(site(1), guest_addr::Item_GetFloat24, t);
  double half = c.fprec_mul(c.fpop(), vm_const(guest_data::FloatSixTenths));

  c.icall_cdecl(site(2), guest_addr::ClampedArcSin, ldf32(dir + Vec4::kY));
  double pitch = c.fpop();
  double yaw = c.fprec_add(x87_step::fpatan(c, ldf32(dir + Vec4::kX), ldf32(dir + Vec4::kZ)),
                           vm_const(guest_data::FloatPi));
  double roll = ldf64(guest_data::Double_2F8958);
  double sp = x87_step::fsin(c, pitch), cp = x87_step::fcos(c, pitch);
  double sy = x87_step::fsin(c, yaw), cy = x87_step::fcos(c, yaw);
  double sr = x87_step::fsin(c, roll), cr = x87_step::fcos(c, roll);
  double spsr = c.fprec_mul(sp, sr), crsp = c.fprec_mul(cr, sp);
  const double m[16] = {c.fprec(c.fprec_mul(cy, cr) + c.fprec_mul(spsr, sy)),
                        c.fprec_mul(cp, sr),
                        c.fprec(c.fprec_mul(spsr, cy) - c.fprec_mul(sy, cr)),
                        0.0,
                        c.fprec(c.fprec_mul(crsp, sy) - c.fprec_mul(cy, sr)),
                        c.fprec_mul(cp, cr),
                        c.fprec(c.fprec_mul(sy, sr) + c.fprec_mul(crsp, cy)),
                        0.0,
                        c.fprec_mul(sy, cp),
                        -sp,
                        c.fprec_mul(cy, cp),
                        0.0,
                        0.0,
                        0.0,
                        0.0,
                        1.0};
  GuestLocal matrix(c, Matrix4::kSize, 4);
  for (uint32_t i = 0; i < 16; ++i) stf32(matrix.addr() + 4 * i, static_cast<float>(m[i]));

  struct PlaneStep {
    uint32_t offset;
    double angle;
  };
  const PlaneStep planes[4] = {
      {Camera::kPlane1, c.fprec(half * vm_const(guest_data::Float_320A6C))},
      {Camera::kPlane2, c.fprec(half * vm_const(guest_data::Float_3090D0))},
      {Camera::kPlane3, -half},
      {Camera::kPlane4, half},
  };
  GuestLocal v(c, Vec4::kSize, 4);
  for (int i = 0; i < 4; ++i) {
    double sa = x87_step::fsin(c, planes[i].angle), ca = x87_step::fcos(c, planes[i].angle);
    camera_vec::Vec w{};
    switch (i) {
      case 0:
        w = {static_cast<float>(c.fprec(c.fprec_mul(c1, sa) - c.fprec_mul(c2, ca))), 0.0f,
             static_cast<float>(c.fprec(c.fprec_mul(c1, ca) - c.fprec_mul(c9, sa))), 0.0f};
        break;
      case 1:
        w = {static_cast<float>(c.fprec_add(ca, c.fprec_mul(c1, sa))), 0.0f,
             static_cast<float>(c.fprec_sub(c.fprec_mul(c1, ca), sa)), 0.0f};
        break;
      case 2:
        w = {0.0f, static_cast<float>(c.fprec_sub(ca, c.fprec_mul(c1, sa))),
             static_cast<float>(c.fprec_add(sa, c.fprec_mul(c1, ca))), 0.0f};
        break;
      default:
        w = {0.0f, static_cast<float>(c.fprec(c.fprec_mul(c9, ca) - c.fprec_mul(c1, sa))),
             static_cast<float>(c.fprec(c.fprec_mul(c1, ca) - c.fprec_mul(c2, sa))), 0.0f};
        break;
    }
    camera_vec::store(v.addr(), w);
    c.icall_std(site(3 + static_cast<uint32_t>(i)), guest_addr::Xgx_VectorTransform, self + planes[i].offset,
                v.addr(), matrix.addr());
  }
  v.release();
  matrix.release();

  // The direction's y lifted by C10 and negated, then normalised again.
  float y = static_cast<float>(-c.fprec(ldf32(dir + Vec4::kY) - vm_const(guest_data::FloatHalf)));
  float x = ldf32(dir + Vec4::kX), z = ldf32(dir + Vec4::kZ);
  double s2 = c.fprec(c.fprec(c.fprec(static_cast<double>(z) * z) + c.fprec(static_cast<double>(y) * y)) +
                      c.fprec(static_cast<double>(x) * x));
  double k = 0.0;
  bool scaled = vm_normalise(c, s2, x, y, z, k);
  stf32(dir + Vec4::kX, x);
  stf32(dir + Vec4::kY, y);
  stf32(dir + Vec4::kZ, z);
  stf32(dir + Vec4::kW, static_cast<float>(scaled ? c.fprec(c1 * k) : c1));
  c.ret(0);
}

GUEST_FUNCTION(0x14C640, Camera_GetViewDirection) {
  uint32_t self = c.g_ecx;
  if (ld8(self + Camera::kViewValid) == 0) c.call_this(site(1), CameraViewMaths, self);
  c.g_eax = self + Camera::kViewDirection;
  c.ret(0);
}

// (point, unused): AL = 1 when the point lies inside the four side planes or near the eye.
GUEST_FUNCTION(0x14C680, Camera_UpdateDerivedView) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  if (ld32(self + Camera::kTuning) == 0) {
    c.set_al(1);
    c.ret(8);
    return;
  }
  if (ld8(self + Camera::kViewValid) == 0) c.call_this(site(1), CameraViewMaths, self);
  // d = p - E is not stored: the distance and the plane tests read it from the x87 stack.
  camera_vec::Kept d = camera_vec::diff(
      c, camera_vec::load(p), camera_vec::load(ld32(self + Camera::kTuning) + CameraTuning::kEye));
  double dist = c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])),
                            c.fprec_mul(d[0], d[0]));
  bool in = true;
  if (!(dist < vm_const(guest_data::Float_2F0DA4))) {
    for (uint32_t plane : {Camera::kPlane1, Camera::kPlane2, Camera::kPlane3, Camera::kPlane4}) {
      camera_vec::Vec n = camera_vec::load(self + plane);
      double t =
          c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(d[1], n[1]), c.fprec_mul(d[2], n[2])),
                                  c.fprec_mul(d[3], n[3])),
                      c.fprec_mul(d[0], n[0]));
      if (t < vm_const(guest_data::FloatZero)) {
        in = false;
        break;
      }
    }
  }
  c.set_al(in ? 1 : 0);
  c.ret(8);
}
