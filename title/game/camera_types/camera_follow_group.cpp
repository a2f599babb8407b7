// Camera types 9 and 14 beside type 1: the offset follow camera's set-up and goal, the fixed-view
// camera's set-up and update, the easing of the view toward the desired view, the take-over that
// rebases the goal offset, and the settings block's camera defaults.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

using camera_vec::Vec;

double fg_const(uint32_t addr) { return ldf32(addr); }

// field += k (goal - field).
void fg_ease(GuestContext& c, uint32_t field, uint32_t goal, double k) {
  double v = ldf32(field);
  stf32(field, static_cast<float>(c.fprec(v + c.fprec(k * c.fprec(ldf32(goal) - v)))));
}

}  // namespace

GUEST_FUNCTION(0x1418C0, CameraType9_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    st32(self + Camera::kDistance, ld32(self + CameraType1::kFar));
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kParam576, ld32(self + CameraType1::kFar));
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
    st32(self + Camera::kTarget, 0);
    guest_fill32(self + Camera::kEye, 0, 8);
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    uint32_t off = self + Camera::kTargetOffset;
    st32(off + Vec4::kW, 0);
    st32(off + Vec4::kZ, 0);
    st32(off + Vec4::kY, 0);
    st32(off, 0);
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (out): the followed object's position plus the decaying offset, raised by a constant. EAX = out.
GUEST_FUNCTION(0x141980, CameraType9_ComputeGoal) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  st32(self + CameraType11::kLookHeight, 0);
  uint32_t t = ld32(self + Camera::kTarget);
  if (t == 0) {
    GuestVec4{out}.copy_from(GuestVec4{self + Camera::kLookAt});
  } else {
    uint32_t off_at = self + Camera::kTargetOffset;
    Vec off = camera_vec::load(off_at);
    Vec pos = camera_vec::load(t + CameraTarget::kPosition);
    Vec g{static_cast<float>(c.fprec(static_cast<double>(pos[0]) + off[0])),
          static_cast<float>(c.fprec(pos[1] + c.fprec(fg_const(guest_data::FloatTwo) + off[1]))),
          static_cast<float>(c.fprec(static_cast<double>(pos[2]) + off[2])),
          static_cast<float>(c.fprec(static_cast<double>(pos[3]) + off[3]))};
    stf32(self + CameraType11::kLookHeight,
          static_cast<float>(c.fprec(fg_const(guest_data::Float_2F7760) * ldf32(self + CameraType1::kHeight))));
    double s = fg_const(guest_data::Float_2F3018);
    for (int i = 0; i < 4; ++i) off[i] = static_cast<float>(c.fprec(off[i] * s));
    camera_vec::store(off_at, off);
    camera_vec::store(out, g);
  }
  c.g_eax = out;
  c.ret(4);
}

GUEST_FUNCTION(0x141B40, CameraType14_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    guest_fill32(self + Camera::kEye, 0, 8);
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The shared field of view eased toward the type's own; the owner's values echoed; the view
// vectors recorded as they stand.
GUEST_FUNCTION(0x141BC0, CameraType14_Update) {
  uint32_t self = c.g_ecx;
  uint32_t tuning = ld32(self + Camera::kTuning);
  c.icall_this(site(1), guest_addr::Item_GetFloat24, tuning);
  double r = c.fpop();
  double x = c.fprec(fg_const(guest_data::FloatHundredth) *
                     c.fprec_sub(fg_const(guest_data::Float_320458), r));
  double m = fg_const(guest_data::Float_315808);
  if (std::fabs(x) > m) x = x < fg_const(guest_data::FloatZero) ? fg_const(guest_data::Float_31FCB0) : m;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.icall_this(site(2), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, static_cast<float>(c.fprec_add(r, x)));
  owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t pair = owner + CameraTuning::kOwnerPair;
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintPair) != 0) {
    c.icall_cdecl(site(3), guest_addr::Float_Identity, ldf32(pair + WordPair::kSecond));
    double second = c.fpop();
    c.icall_cdecl(site(4), guest_addr::Float_Identity, ldf32(pair + WordPair::kFirst));
    double first = c.fpop();
    c.icall_cdecl(site(5), guest_addr::Debug_Printf, tuning, guest_data::TextDebugCentreFormat, first, second);
  }
  st32(tuning + CameraTuning::kPair + WordPair::kFirst, ld32(pair + WordPair::kFirst));
  st32(tuning + CameraTuning::kPair + WordPair::kSecond, ld32(pair + WordPair::kSecond));
  c.icall_this(site(6), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
               self + Camera::kTypeVector);
  c.g_eax = 2;
  c.ret(0);
}

// The view closes a fixed fraction of its gap to the desired view, axis by axis.
GUEST_FUNCTION(0x140F10, Camera_EaseTowardDesiredView) {
  uint32_t self = c.g_ecx;
  double lxz = fg_const(guest_data::FloatQuarter), ly = fg_const(guest_data::FloatEighth);
  double exz = fg_const(guest_data::FloatTenth), ey = fg_const(guest_data::Float_3203C0);
  uint32_t look = self + Camera::kLookAt, want_look = self + Camera::kCentre;
  uint32_t eye = self + Camera::kEye, want_eye = self + Camera::kEyeGoal;
  fg_ease(c, look + Vec4::kX, want_look + Vec4::kX, lxz);
  fg_ease(c, look + Vec4::kY, want_look + Vec4::kY, ly);
  fg_ease(c, look + Vec4::kZ, want_look + Vec4::kZ, lxz);
  fg_ease(c, eye + Vec4::kX, want_eye + Vec4::kX, exz);
  fg_ease(c, eye + Vec4::kY, want_eye + Vec4::kY, ey);
  fg_ease(c, eye + Vec4::kZ, want_eye + Vec4::kZ, exz);
  c.ret(0);
}

// Entered with the eye's new y on the x87 stack: stores it, then the eye's z step.
GUEST_FUNCTION(0x140FA0, Camera_EaseTowardDesiredViewTail) {
  uint32_t self = c.g_ecx;
  stf32(self + Camera::kEye + Vec4::kY, static_cast<float>(c.fpop()));
  fg_ease(c, self + Camera::kEye + Vec4::kZ, self + Camera::kEyeGoal + Vec4::kZ, fg_const(guest_data::FloatTenth));
  c.ret(0);
}

// (previous): the base take-over; the view vector a fixed distance behind the eye; the goal offset
// rebased so the type's goal starts at the look-at it took over.
GUEST_FUNCTION(0x141D70, Camera_TakeOverAndRebaseGoal) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Camera_TakeOverFrom, self, c.arg(0));
  Vec look = camera_vec::load(self + Camera::kLookAt);
  // D, the direction n and v = n r are not stored; only look-at - v is.
  camera_vec::Kept d = camera_vec::diff(c, look, camera_vec::load(self + Camera::kEye));
  double z = fg_const(guest_data::FloatZero);
  double q = camera_vec::length_sq(c, d);
  double root = q >= z ? c.fprec_sqrt(q) : z;
  double r = c.fprec(fg_const(guest_data::FloatHalf) + root);
  camera_vec::Kept n{d[0], d[1], d[2], z};
  if (q >= z && root > fg_const(guest_data::NormaliseMinLength_2F03A0)) {
    double f = c.fprec(fg_const(guest_data::FloatOne) / root);
    for (double& x : n) x = c.fprec_mul(x, f);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(self + Camera::kAuxVector + 4 * i,
          static_cast<float>(c.fprec_sub(look[i], c.fprec_mul(n[i], r))));
  }
  {
    GuestLocal goal(c, Vec4::kSize, 4);
    c.vcall(site(2), self, Camera::kSlotLookAtPoint, goal.addr());
    camera_vec::store(self + Camera::kTargetOffset,
                      camera_vec::sub(c, camera_vec::load(self + Camera::kLookAt), camera_vec::load(goal.addr())));
  }
  c.ret(4);
}

// The settings block's three camera defaults; EAX = the block.
GUEST_FUNCTION(0x141820, SettingsBlock_SetCameraDefaults) {
  st32(ld32(guest_data::SettingsBlockPointer) + SettingsBlockCamera::kDefaultA, SettingsBlockCamera::kDefaultABits);
  st32(ld32(guest_data::SettingsBlockPointer) + SettingsBlockCamera::kDefaultB, SettingsBlockCamera::kDefaultBBits);
  uint32_t block = ld32(guest_data::SettingsBlockPointer);
  st32(block + SettingsBlockCamera::kDefaultC, SettingsBlockCamera::kDefaultCBits);
  c.g_eax = block;
  c.ret(0);
}
