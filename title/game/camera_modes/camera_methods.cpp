// The base methods of the camera: the linked-camera chain, timed effects, the target setter and
// default view, the orbit point and target offset, the look-at point and view heading, the
// take-over of a previous camera's view and the forward segment query.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

constexpr uint32_t kDefaultPolarBits = 0x3FB4F4AB;  // 1.4137167
constexpr float kDefaultDistance = 5.5f;
constexpr uint32_t kQueryForwardWords = 10;

void camera_start_effect(GuestContext& c, uint32_t state) {
  uint32_t self = c.g_ecx;
  st32(self + Camera::kEffectP1, c.arg(0));
  st32(self + Camera::kEffectP2, c.arg(1));
  st32(self + Camera::kEffectP3, c.arg(2));
  st32(self + Camera::kEffectP4, c.arg(3));
  st32(self + Camera::kEffectElapsed, 0);
  st32(self + Camera::kEffectState, state);
  c.ret(16);
}

}  // namespace

// Continues in the camera's virtual slot 16 with the same arguments and return address.
GUEST_FUNCTION(0x14B440, Camera_ForwardSlot16) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * Camera::kSlot16));
}

// (target, kind): the target set, every flag but bits 3 and 18 cleared; kind is not read.
GUEST_FUNCTION(0x14B450, Camera_SetTarget) {
  uint32_t self = c.g_ecx;
  st32(self + Camera::kTarget, c.arg(0));
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & Camera::kFlagsKept);
  c.set_al(1);
  c.ret(8);
}

GUEST_FUNCTION(0x14B470, Camera_StartTimedEffect) { camera_start_effect(c, 1); }

GUEST_FUNCTION(0x14B4B0, Camera_StartTimedEffectMode2) { camera_start_effect(c, 2); }

GUEST_FUNCTION(0x14B4F0, Camera_InitDefaultView) {
  uint32_t self = c.g_ecx;
  stf32(self + Camera::kHeading, 0.0f);
  st32(self + Camera::kPolar, kDefaultPolarBits);
  stf32(self + Camera::kDistance, kDefaultDistance);
  guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
  c.g_eax = 2;
  c.ret(0);
}

// (out, heading, polar, distance): the point at that distance from the centre +692, p measured
// from the up axis, behind the heading direction; EAX = out.
GUEST_FUNCTION(0x14B550, Camera_OrbitPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  double h = c.arg_f32(1), p = c.arg_f32(2), r = c.arg_f32(3);
  double sp = x87_step::fsin(c, p);
  double sh = x87_step::fsin(c, h);
  double ch = x87_step::fcos(c, h);
  double cp = x87_step::fcos(c, p);
  uint32_t q = self + Camera::kCentre;
  stf32(out + Vec4::kX,
        static_cast<float>(c.fprec(ldf32(q + Vec4::kX) - c.fprec_mul(c.fprec_mul(r, sh), sp))));
  stf32(out + Vec4::kY, static_cast<float>(c.fprec(ldf32(q + Vec4::kY) + c.fprec_mul(r, cp))));
  stf32(out + Vec4::kZ,
        static_cast<float>(c.fprec(ldf32(q + Vec4::kZ) - c.fprec_mul(c.fprec_mul(r, ch), sp))));
  st32(out + Vec4::kW, ld32(q + Vec4::kW));
  c.g_eax = out;
  c.ret(16);
}

// (pushFlags): the linked camera pushed on the owner again and told through its slot 33;
// EAX = 1, or -1 without a link or when the linked camera is gone.
GUEST_FUNCTION(0x14B600, Camera_SwitchToLinked) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  uint32_t id = ld32(self + Camera::kLinkedId);
  if (id == Camera::kNoLink) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  uint32_t linked = c.g_eax;
  if (linked == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  c.icall_this(site(2), guest_addr::CameraOwner_PushCamera, ld32(guest_data::CameraOwnerPtr), linked,
               flags);
  c.vcall(site(3), linked, Camera::kSlotReinstated);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x14B650, Camera_GetLinked) {
  uint32_t id = ld32(c.g_ecx + Camera::kLinkedId);
  if (id == Camera::kNoLink) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  c.ret(0);
}

// (previous): the previous camera's eye, look-at, heading, kept flags, goals and view state
// taken over; nothing without a previous camera.
GUEST_FUNCTION(0x14B670, Camera_TakeOverFrom) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  if (p == 0) {
    c.ret(4);
    return;
  }
  uint32_t la = p + Camera::kLookAt;
  c.icall_this(site(1), guest_addr::View_SetVector660FromArgs, self, ld32(la + Vec4::kX),
               ld32(la + Vec4::kY), ld32(la + Vec4::kZ), ld32(la + Vec4::kW));
  uint32_t eye = p + Camera::kEye;
  c.icall_this(site(2), guest_addr::View_SetVectorsFromArgs, self, ld32(eye + Vec4::kX),
               ld32(eye + Vec4::kY), ld32(eye + Vec4::kZ), ld32(eye + Vec4::kW));
  st32(self + Camera::kHeading, ld32(p + Camera::kHeading));
  uint32_t kept = ld32(p + Camera::kFlags) & Camera::kFlagsKept;
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) | kept);
  guest_copy(self + Camera::kEyeGoal, p + Camera::kEyeGoal, Vec4::kSize);
  guest_copy(self + Camera::kCentre, p + Camera::kCentre, Vec4::kSize);
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) | (ld32(p + Camera::kFlags) & Camera::kFlagsKept));
  st32(self + Camera::kViewState, ld32(p + Camera::kViewState));
  guest_copy(self + Camera::kViewVectorA, p + Camera::kViewVectorA, Vec4::kSize);
  guest_copy(self + Camera::kViewVectorB, p + Camera::kViewVectorB, Vec4::kSize);
  c.ret(4);
}

// (out): the centre minus the target's position (w the centre's), or (0, zero constant, 0, 0)
// without a target; EAX = out.
GUEST_FUNCTION(0x14B7F0, Camera_TargetOffset) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t t = ld32(self + Camera::kTarget);
  if (t != 0) {
    uint32_t q = self + Camera::kCentre, pos = t + CameraTarget::kPosition;
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      stf32(out + k, static_cast<float>(c.fprec(static_cast<double>(ldf32(q + k)) - ldf32(pos + k))));
    }
    st32(out + Vec4::kW, ld32(q + Vec4::kW));
  } else {
    stf32(out + Vec4::kX, 0.0f);
    st32(out + Vec4::kY, ld32(guest_data::FloatZero));
    stf32(out + Vec4::kZ, 0.0f);
    stf32(out + Vec4::kW, 0.0f);
  }
  c.g_eax = out;
  c.ret(4);
}

// (out): the target's position, or the look-at point without a target; EAX = out.
GUEST_FUNCTION(0x14B8B0, Camera_GetLookAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t t = ld32(self + Camera::kTarget);
  guest_copy(out, t != 0 ? t + CameraTarget::kPosition : self + Camera::kLookAt, Vec4::kSize);
  c.g_eax = out;
  c.ret(4);
}

// ST0 = atan2(look-at.x - eye.x, look-at.z - eye.z).
GUEST_FUNCTION(0x14B910, Camera_ViewHeading) {
  uint32_t self = c.g_ecx;
  uint32_t la = self + Camera::kLookAt, eye = self + Camera::kEye;
  double dx = c.fprec(static_cast<double>(ldf32(la + Vec4::kX)) - ldf32(eye + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(la + Vec4::kZ)) - ldf32(eye + Vec4::kZ));
  c.fpush(x87_step::fpatan(c, dx, dz));
  c.ret(0);
}

// cdecl, ten words passed on unchanged to the segment cast by distance.
GUEST_FUNCTION(0x14BF50, Camera_QueryForward) {
  uint32_t words[kQueryForwardWords];
  for (uint32_t i = 0; i < kQueryForwardWords; ++i) words[i] = c.arg(static_cast<int>(i));
  for (uint32_t i = kQueryForwardWords; i-- > 0;) c.push(words[i]);
  c.icall(site(1), guest_addr::Segment_CastDistance);
  c.g_esp += 4 * kQueryForwardWords;
  c.ret(0);
}
