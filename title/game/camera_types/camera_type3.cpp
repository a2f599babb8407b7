// Camera type 3, the third-person follow camera: its set-up, the goal point behind the followed
// object, the aim point ahead of it, the offsets characters set and the elevation of the view.
#include <bit>

#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace {

using camera_vec::Vec;

// The rotation of the goal offset: the object's angles with the camera's yaw in place of its own.
Vec t3_rotation(uint32_t self, uint32_t obj) {
  uint32_t ang = obj + CameraAttachedNode::kAngles;
  return {ldf32(ang + Vec4::kX), ldf32(self + Camera::kHeading), ldf32(ang + Vec4::kZ), ldf32(ang + Vec4::kW)};
}

}  // namespace

GUEST_FUNCTION(0x13CCF0, CameraType3_SetUp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  if (c.al() != 0) {
    stf32(self + Camera::kHeading, 0.0f);
    st32(self + Camera::kPolar, CameraType16::kPolarBits);
    st32(self + Camera::kTarget, 0);
    st32(self + Camera::kFlags, 0);
    guest_fill32(self + Camera::kTargetOffset, 0, 4);
    guest_fill32(self + Camera::kEye, 0, 8);  // eye and look-at
    GuestVec4{self + Camera::kTypeVector}.store({0.0f, 1.0f, 0.0f, 0.0f});
    st32(self + CameraType3::kSubMode, 0);
    st32(self + Camera::kViewAngle, CameraType11::kViewAngleBits);
    st32(self + Camera::kEffectState, 0);
    guest_fill32(self + CameraType3::kDistanceRate, 0, 5);  // +996..+1012
    uint32_t look = self + CameraType3::kLookOffset;
    st32(look + Vec4::kX, 0);
    stf32(look + Vec4::kY, CameraType3::kOffsetY);
    st32(look + Vec4::kZ, CameraType3::kLookOffsetZBits);
    st32(look + Vec4::kW, 0);
    GuestVec4{self + CameraType3::kGoalOffset}.store({0.0f, CameraType3::kOffsetY, CameraType3::kGoalOffsetZ, 0.0f});
    uint32_t scene = ld32(self + Camera::kSceneObject);
    if (scene != 0) st32(scene + CameraTarget::kMode384, 1);
    st32(self + Camera::kFlags, ld32(self + Camera::kFlags) | CameraType3::kFlagFirstFrame);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (out): the object's goal attachment point where an attached item answers for it; else the
// object's position plus the goal offset, rotated by the object's angles (camera yaw in place of
// its own, plus the first item's angles) when it has attachments. Without an object the eye copy.
GUEST_FUNCTION(0x13CE20, CameraType3_ComputeGoal) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t obj = ld32(self + Camera::kTarget);
  if (obj == 0) {
    GuestVec4{out}.copy_from(GuestVec4{self + Camera::kEyeGoal});
    c.g_eax = out;
    c.ret(4);
    return;
  }
  Vec p = camera_vec::load(obj + CameraTarget::kPosition);
  Vec rot = t3_rotation(self, obj);
  Vec x = camera_vec::load(self + CameraType3::kGoalOffset);
  uint32_t head = ld32(obj + CameraType10::kTargetAttachments);
  if (head != 0 && head - CameraAttachedNode::kLink != 0) {
    uint32_t item = head - CameraAttachedNode::kLink;
    GuestLocal frame(c, CameraAttachedNode::kQueryRecordSize + Matrix4::kSize + 2 * Vec4::kSize, 16);
    uint32_t rec = frame.addr();
    uint32_t matrix = rec + CameraAttachedNode::kQueryRecordSize;
    uint32_t angles = matrix + Matrix4::kSize;
    uint32_t offset = angles + Vec4::kSize;
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, obj, CameraType3::kGoalPointId, rec,
                 CameraType3::kGoalQueryFlags, 0u);
    if (c.g_eax != 0) {
      GuestVec4{out}.copy_from(GuestVec4{rec});
      c.g_eax = out;
      frame.release();
      c.ret(4);
      return;
    }
    camera_vec::store(angles, camera_vec::add(c, rot, camera_vec::load(item + CameraAttachedNode::kAngles)));
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix, angles, CameraType3::kRotationMode);
    camera_vec::store(offset, x);
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, rec, offset, matrix);
    x = camera_vec::load(rec);
    x[3] = 0.0f;
  }
  camera_vec::store(out, camera_vec::add(c, p, x));
  c.g_eax = out;
  c.ret(4);
}

// (out): a point 0.4 ahead of the goal along the camera's heading.
GUEST_FUNCTION(0x13D050, CameraType3_GetAimPoint) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t obj = ld32(self + Camera::kTarget);
  if (obj == 0) {
    GuestVec4{out}.copy_from(GuestVec4{self + Camera::kEyeGoal});
  } else {
    GuestLocal frame(c, 2 * Vec4::kSize, 4);
    uint32_t goal = frame.addr(), ahead = frame.addr() + Vec4::kSize;
    c.call_this(site(1), CameraType3_ComputeGoal, self, goal);
    Vec rot = t3_rotation(self, obj);
    c.icall_cdecl(site(2), guest_addr::RotateVector, ahead, 0.0f, 0.0f, std::bit_cast<float>(CameraType3::kAimZBits),
                  0.0f, rot[0], rot[1], rot[2], rot[3], CameraType3::kRotationMode);
    camera_vec::store(out, camera_vec::add(c, camera_vec::load(goal), camera_vec::load(ahead)));
  }
  c.g_eax = out;
  c.ret(4);
}

// (v): goal offset (v.x, v.y, v.z, 0) and look offset the same with z lowered by a constant.
GUEST_FUNCTION(0x13D170, CameraType3_SetOffsets) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  uint32_t goal = self + CameraType3::kGoalOffset, look = self + CameraType3::kLookOffset;
  st32(goal + Vec4::kX, ld32(v + Vec4::kX));
  st32(goal + Vec4::kY, ld32(v + Vec4::kY));
  st32(goal + Vec4::kZ, ld32(v + Vec4::kZ));
  st32(goal + Vec4::kW, 0);
  st32(look + Vec4::kX, ld32(v + Vec4::kX));
  st32(look + Vec4::kY, ld32(v + Vec4::kY));
  stf32(look + Vec4::kZ, static_cast<float>(c.fprec(ldf32(v + Vec4::kZ) - static_cast<double>(ldf32(guest_data::Float_2F7758)))));
  st32(look + Vec4::kW, 0);
  c.ret(4);
}

// ST0 = the arc sine of the view line's rise over its length: positive looking up.
GUEST_FUNCTION(0x13D1E0, Camera_ViewArcSinAngle) {
  uint32_t self = c.g_ecx;
  camera_vec::Kept d = camera_vec::diff(c, camera_vec::load(self + Camera::kLookAt),
                                        camera_vec::load(self + Camera::kEye));
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(d[1], d[1]), c.fprec_mul(d[2], d[2])),
                         c.fprec_mul(d[0], d[0]));
  double k0 = ldf32(guest_data::FloatZero);
  double len = s < k0 ? k0 : c.fprec_sqrt(s);
  c.icall_cdecl(site(1), guest_addr::ClampedArcSin, static_cast<float>(c.fprec(d[1] / len)));
  c.ret(0);
}
