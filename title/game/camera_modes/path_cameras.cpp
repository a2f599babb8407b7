// The two path-riding cameras: the fixed-path camera on the shared looping query record and
// camera type 7 on its own record, with their set-ups and per-frame updates.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kFixedPathPolarBits = 0x3FA0D97C;      // 1.2566371
constexpr uint32_t kFixedPathViewAngleBits = 0x3F9C61AA;  // 1.2217305
constexpr uint32_t kFixedPathSceneMode = 1;
constexpr uint32_t kFixedPathList = 0x0B000041;
constexpr uint32_t kFixedPathLookList = 0x0B000042;
constexpr float kFixedPathStart = 210.0f;

// The record set up in place on the list `id` from distance `start`: the current segment found.
void path_record_setup(GuestContext& c, uint32_t call_site, uint32_t q, uint32_t id, uint32_t id2, float start,
                       uint32_t flags) {
  st32(q + InterfaceMemberA::kId, id);
  st32(q + InterfaceMemberA::kId2, id2);
  stf32(q + InterfaceMemberA::kDistance, start);
  st32(q + InterfaceMemberA::kFlags, flags);
  c.icall_this(call_site, guest_addr::PointListQuery_SegmentAtDistance, q, id, start, q + InterfaceMemberA::kStartLength);
  st32(q + InterfaceMemberA::kIndex, c.g_eax);
}

}  // namespace

// The fixed-path camera's set-up: its view defaults and the shared record on the looping pair of
// point lists; EAX = 2 (also when the lists are missing).
GUEST_FUNCTION(0x149BD0, CameraFixedPath_Init) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ReturnTrue, self);
  stf32(self + Camera::kHeading, 0.0f);
  st32(self + Camera::kPolar, kFixedPathPolarBits);
  st32(self + Camera::kTarget, 0);
  st32(self + Camera::kFlags, 0);
  guest_fill32(self + Camera::kTargetOffset, 0, 4);
  guest_fill32(self + Camera::kEye, 0, 8);
  camera_vec::store(self + Camera::kTypeVector, {0.0f, 1.0f, 0.0f, 0.0f});
  st32(self + Camera::kWord916, 0);
  st32(self + Camera::kViewAngle, kFixedPathViewAngleBits);
  guest_fill32(self + Camera::kViewVectorA, 0, 4);
  guest_fill32(self + Camera::kViewVectorB, 0, 4);
  uint32_t scene = ld32(self + Camera::kSceneObject);
  if (scene != 0) st32(scene + CameraTarget::kMode384, kFixedPathSceneMode);
  uint32_t q = guest_data::FixedPathQuery;
  st32(q + InterfaceMemberA::kFlags, InterfaceMemberA::kFlagLoop);
  st32(q + InterfaceMemberA::kId, kFixedPathList);
  st32(q + InterfaceMemberA::kId2, kFixedPathLookList);
  stf32(q + InterfaceMemberA::kDistance, kFixedPathStart);
  c.icall_this(site(2), guest_addr::PointListQuery_SegmentAtDistance, q, kFixedPathList, kFixedPathStart,
               q + InterfaceMemberA::kStartLength);
  st32(q + InterfaceMemberA::kIndex, c.g_eax);
  c.g_eax = 2;
  c.ret(0);
}

// (id, unread, range, flags): the type-7 camera's record on the point list, passing its ends
// when flags bit 15 asks for it; EAX = 2 (also for a missing list, the index then -1).
GUEST_FUNCTION(0x149D20, CameraType7_SetPath) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t flags = (c.arg(3) & CameraSwitchNode::kReversed) != 0 ? InterfaceMemberA::kFlagPassEnds : 0;
  st32(self + CameraType7::kRange, c.arg(2));
  path_record_setup(c, site(1), self + CameraType7::kQuery, id, 0, 0.0f, flags);
  c.g_eax = 2;
  c.ret(16);
}
