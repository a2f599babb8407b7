// Camera type 4: follows its target with an offset eased towards a desired one beside and behind
// the target in the frame of a reference object, cut short at the world's geometry.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

using camera_vec::Vec;

constexpr uint32_t kType4PolarBits = 0x3FC90FDB;      // 1.5707964
constexpr uint32_t kType4ViewAngleBits = 0x3F860A92;  // 1.0471976
constexpr float kType4Distance = 8.0f;
constexpr float kType4Param580 = 0.5f;
constexpr float kType4BehindSide = -7.0f;
constexpr float kType4Behind = -7.0f;

double t4_const(uint32_t addr) { return ldf32(addr); }

// x limited to magnitude r, keeping its sign.
double t4_clamp(double x, double r) {
  if (std::fabs(x) > r) return x < 0 ? -r : r;
  return x;
}

// RotateVectorAboutY(out, v, angle) into a local; the result.
Vec t4_rotate_y(GuestContext& c, uint32_t call_site, const Vec& v, float angle) {
  GuestLocal out(c, 16, 4);
  c.icall_cdecl(call_site, guest_addr::RotateVectorAboutY, out.addr(), v[0], v[1], v[2], v[3], angle);
  return camera_vec::load(out.addr());
}

// The length over x, y and z, or `small` when the squared length is below the zero constant.
double t4_length(GuestContext& c, const Vec& v, double small) {
  double s = camera_vec::length_sq(c, v);
  if (s < t4_const(guest_data::FloatZero)) return small;
  return c.fprec_sqrt(s);
}

// -ClampedArcSin(y / l) when l is above the shortest offset with a pitch, else `none`.
double t4_pitch(GuestContext& c, uint32_t call_site, float y, double l, double none) {
  if (!(l > t4_const(guest_data::FloatTenThousandth))) return none;
  float q = static_cast<float>(c.fprec(y / l));
  c.icall_cdecl(call_site, guest_addr::ClampedArcSin, q);
  return -c.fpop();
}

double t4_wrap(GuestContext& c, uint32_t call_site, double a) {
  c.icall_cdecl(call_site, guest_addr::WrapAngle, static_cast<float>(a));
  return c.fpop();
}

}  // namespace

GUEST_FUNCTION(0x14A130, CameraType4_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, kType4PolarBits);
    stf32(self + Camera::kDistance, kType4Distance);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    st32(self + Camera::kViewAngle, kType4ViewAngleBits);
    guest_fill32(self + Camera::kEye, 0, 8);
    camera_vec::store(self + Camera::kTypeVector, {0.0f, 1.0f, 0.0f, 0.0f});
    stf32(self + Camera::kParam580, kType4Param580);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (out): the target's position plus the decaying offset and the global view offset, the offset
// then shrunk; the look-at point without a target. EAX = out.
GUEST_FUNCTION(0x14A1D0, CameraType4_GetLookAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t t = ld32(self + Camera::kTarget);
  if (t == 0) {
    guest_copy(out, self + Camera::kLookAt, Vec4::kSize);
  } else {
    Vec pos = camera_vec::load(t + CameraTarget::kPosition);
    Vec off = camera_vec::load(self + Camera::kTargetOffset);
    Vec g = camera_vec::load(guest_data::GlobalViewOffset);
    Vec r{};
    for (int i = 0; i < 4; ++i) {
      r[i] = static_cast<float>(c.fprec(c.fprec(static_cast<double>(pos[i]) + off[i]) + g[i]));
    }
    camera_vec::store(out, r);
    double decay = t4_const(guest_data::Float_2F3018);
    for (int i = 0; i < 4; ++i) off[i] = static_cast<float>(c.fprec(off[i] * decay));
    camera_vec::store(self + Camera::kTargetOffset, off);
  }
  c.g_eax = out;
  c.ret(4);
}

// (previous): the base take-over, then the offset that puts the next look-at point on the
// previous camera's centre. The title reads the previous camera's target offset also when there
// is none; without a previous camera the offset is left as it is.
GUEST_FUNCTION(0x14A320, CameraType4_TakeOverFrom) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  c.icall_this(site(1), guest_addr::Camera_TakeOverFrom, self, p);
  if (p != 0) {
    GuestLocal o(c, 16, 4);
    c.icall_this(site(2), guest_addr::Camera_TargetOffset, p, o.addr());
    Vec off = camera_vec::sub(c, camera_vec::load(o.addr()), camera_vec::load(guest_data::GlobalViewOffset));
    camera_vec::store(self + Camera::kTargetOffset, off);
  }
  c.ret(4);
}

// The per-frame step; EAX = 2.
GUEST_FUNCTION(0x14A3F0, CameraType4_Update) {
  uint32_t self = c.g_ecx;
  uint32_t t = ld32(self + Camera::kTarget);
  uint32_t tuning = ld32(self + Camera::kTuning);
  if (t == 0 || tuning == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Debug marker, eased from the tuning value towards the camera's view angle.
  c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
  double tv = c.fpop();
  double step = c.fprec(t4_const(guest_data::FloatHundredth) *
                        c.fprec_sub(ldf32(self + Camera::kViewAngle), tv));
  if (std::fabs(step) > t4_const(guest_data::Float_315808)) {
    step = step < 0 ? t4_const(guest_data::Float_31FCB0) : t4_const(guest_data::Float_315808);
  }
  float marker = static_cast<float>(c.fprec_add(tv, step));
  c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, marker);
  c.icall_this(site(3), guest_addr::Item_SetFloatPair104, tuning, owner + CameraTuning::kOwnerPair);

  Vec look;
  {
    GuestLocal l(c, 16, 4);
    c.vcall(site(4), self, Camera::kSlotLookAtPoint, l.addr());
    look = camera_vec::load(l.addr());
  }
  bool carry = (ld32(self + Camera::kFlags) & Camera::kFlagCarryOver) != 0;
  if (carry) {
    // The title reads the active character unchecked; without one the reference stays.
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    if (ch != 0) st32(self + CameraType4::kReferenceId, ld32(ch + CharacterObject::kPartnerSerial));
  }
  c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CameraType4::kReferenceId), 0u);
  uint32_t ref = c.g_eax;
  // The desired eye. Without a reference object the title leaves it undefined; the previous eye
  // goal stands in, so the camera holds its offset.
  Vec desired = camera_vec::load(self + Camera::kEyeGoal);
  if (ref != 0) {
    float ref_yaw = ldf32(ld32(ref + Camera::kSceneObject) + CameraTarget::kYaw);
    Vec f = t4_rotate_y(c, site(6), {0.0f, 0.0f, 1.0f, 0.0f}, ldf32(t + CameraTarget::kYaw));
    Vec g = t4_rotate_y(c, site(7), {1.0f, 0.0f, 0.0f, 0.0f}, ref_yaw);
    double dot = c.fprec(c.fprec(c.fprec(c.fprec(static_cast<double>(f[0]) * g[0]) + c.fprec(static_cast<double>(f[1]) * g[1])) +
                                c.fprec(static_cast<double>(f[2]) * g[2])) +
                         c.fprec(static_cast<double>(f[3]) * g[3]));
    float side = dot > t4_const(guest_data::FloatZero) ? ldf32(guest_data::Float_2F1A40) : kType4BehindSide;
    Vec h = t4_rotate_y(c, site(8), {side, 1.0f, kType4Behind, 0.0f}, ref_yaw);
    desired = camera_vec::add(c, camera_vec::load(t + CameraTarget::kPosition), h);
  }
  Vec a = camera_vec::sub(c, camera_vec::load(self + Camera::kEyeGoal), camera_vec::load(self + Camera::kCentre));
  Vec b = camera_vec::sub(c, desired, look);

  double frame = ldf32(guest_data::BaseOverFrameRate);
  double ease = t4_const(guest_data::Float_2FCE58);
  double rate = c.fprec(t4_const(guest_data::Float_318244) * frame);
  double ha = x87_step::fpatan(c, a[0], a[2]);
  double hb = x87_step::fpatan(c, b[0], b[2]);
  double h =
      c.fprec_add(ha, t4_clamp(c.fprec_mul(ease, t4_wrap(c, site(9), c.fprec_sub(hb, ha))), rate));

  double la = t4_length(c, a, t4_const(guest_data::FloatZero));
  double lb = t4_length(c, b, 0.0);
  double rd = c.fprec(t4_const(guest_data::Float_2F61A0) * frame);
  double d = c.fprec(la + t4_clamp(c.fprec(t4_const(guest_data::Float_311510) * c.fprec(lb - la)), rd));

  double pa = t4_pitch(c, site(10), a[1], la, 0.0);
  double pb = t4_pitch(c, site(11), b[1], lb, t4_const(guest_data::FloatZero));
  double p =
      c.fprec_add(pa, t4_clamp(c.fprec_mul(ease, t4_wrap(c, site(12), c.fprec_sub(pb, pa))), rate));

  Vec dv;
  {
    GuestLocal rx(c, 16, 4);
    c.icall_cdecl(site(13), guest_addr::RotateVectorAboutX, rx.addr(), 0.0f, 0.0f, static_cast<float>(d), 0.0f,
                  static_cast<float>(p));
    dv = camera_vec::load(rx.addr());
  }
  dv = t4_rotate_y(c, site(14), dv, static_cast<float>(h));

  if (carry) {
    dv = b;
    st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & ~Camera::kFlagCarryOver);
    camera_vec::store(self + Camera::kEye, desired);
    camera_vec::store(self + Camera::kEyeGoal, desired);
    camera_vec::store(self + Camera::kLookAt, look);
    camera_vec::store(self + Camera::kCentre, look);
  }
  {
    GuestLocal frac(c, 4, 4);
    c.icall_cdecl(site(15), guest_addr::World_CastSegment, look[0], look[1], look[2], look[3], dv[0], dv[1],
                  dv[2], dv[3], frac.addr());
    c.fpop();
    double f = ldf32(frac.addr());
    for (int i = 0; i < 4; ++i) dv[static_cast<size_t>(i)] = static_cast<float>(c.fprec(f * dv[static_cast<size_t>(i)]));
  }
  camera_vec::store(self + Camera::kEyeGoal, camera_vec::add(c, look, dv));
  camera_vec::store(self + Camera::kCentre, look);
  Vec eye = camera_vec::ease(c, camera_vec::load(self + Camera::kEye), camera_vec::load(self + Camera::kEyeGoal),
                             t4_const(guest_data::FollowEasingFactor));
  camera_vec::store(self + Camera::kEye, eye);
  Vec lk = camera_vec::ease(c, camera_vec::load(self + Camera::kLookAt), look, t4_const(guest_data::FloatQuarter));
  camera_vec::store(self + Camera::kLookAt, lk);
  // The view line v and its unit vector u stay on the x87 stack; only the heading and the debug
  // point are stored.
  camera_vec::Kept v = camera_vec::diff(c, lk, eye);
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, v[0], v[2])));

  // Debug print of the look-at point and the point the look-ahead distance before it.
  double vs = camera_vec::length_sq(c, v);
  double vl = c.fprec_sqrt(vs);
  camera_vec::Kept u = v;
  if (!(vs < t4_const(guest_data::FloatZero)) && vl > t4_const(guest_data::NormaliseMinLength_2F03A0)) {
    double k = c.fprec(t4_const(guest_data::FloatOne) / vl);
    for (double& e : u) e = c.fprec_mul(e, k);
  }
  double back = c.fprec(vl - t4_const(guest_data::Float_2F61A0));
  Vec q{};
  for (size_t i = 0; i < 4; ++i) q[i] = static_cast<float>(c.fprec_sub(lk[i], c.fprec_mul(back, u[i])));
  {
    GuestLocal copy(c, 16, 4);
    GuestLocal qa(c, 16, 4);
    camera_vec::store(copy.addr(), lk);
    camera_vec::store(qa.addr(), q);
    c.icall_this(site(16), guest_addr::Camera_DebugPrintVectors, self, copy.addr(), qa.addr(),
                 self + Camera::kTypeVector);
  }
  c.icall_this(site(17), guest_addr::ReturnFalse, self);
  c.icall_this(site(18), guest_addr::CameraViewMaths, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x14A0B0, CameraType4_GetDescriptor) {
  c.g_eax = guest_data::CameraType4_Descriptor;
  c.ret(0);
}
