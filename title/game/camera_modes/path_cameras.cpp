// The two path-riding cameras: the fixed-path camera on the shared looping query record and
// camera type 7 on its own record, with their set-ups and per-frame updates.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_screen_classes.h"

namespace {

constexpr uint32_t kFixedPathPolarBits = 0x3FA0D97C;      // 1.2566371
constexpr uint32_t kFixedPathViewAngleBits = 0x3F9C61AA;  // 1.2217305
constexpr uint32_t kFixedPathSceneMode = 1;
constexpr uint32_t kFixedPathList = 0x0B000041;
constexpr uint32_t kFixedPathLookList = 0x0B000042;
constexpr float kFixedPathStart = 210.0f;
constexpr float kFixedPathStep = 0.25f;
constexpr uint32_t kPathMarkerValueBits = 0x3F860A92;
constexpr float kType7EyeDivisor = 10.0f;
constexpr float kType7EyeMaxStep = 0.5f;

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
  st32(self + Camera::kSubMode, 0);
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

namespace {

// The opening both path updates share: the debug marker, the owner's pair into the tuning record
// (printed when asked), and the centre they work towards: the target's position, or the previous
// centre without a target.
camera_vec::Vec path_update_opening(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t tuning = ld32(self + Camera::kTuning);
  // A this-call on the camera's tuning record (the record the viewport and value go into).
  c.icall_this(site(1), guest_addr::View_SetViewportFromIntRect, tuning,
               owner + CameraTuning::kOwnerMarker, kPathMarkerValueBits);
  uint32_t pair = owner + CameraTuning::kOwnerPair;
  if ((ld8(tuning + CameraTuning::kDebugFlags) & CameraTuning::kPrintPair) != 0) {
    c.icall_cdecl(site(2), guest_addr::Float_Identity, ldf32(pair + WordPair::kSecond));
    double second = c.fpop();
    c.icall_cdecl(site(3), guest_addr::Float_Identity, ldf32(pair + WordPair::kFirst));
    double first = c.fpop();
    c.icall_cdecl(site(4), guest_addr::Debug_Printf, tuning, guest_data::TextDebugCentreFormat, first, second);
  }
  st32(tuning + CameraTuning::kPair + WordPair::kFirst, ld32(pair + WordPair::kFirst));
  st32(tuning + CameraTuning::kPair + WordPair::kSecond, ld32(pair + WordPair::kSecond));
  uint32_t target = ld32(self + Camera::kTarget);
  return camera_vec::load(target != 0 ? target + CameraTarget::kPosition : self + Camera::kCentre);
}

// The closing both share: the debug print of look-at and eye, the base step and the view maths.
void path_update_closing(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(10), guest_addr::Camera_DebugPrintVectors, self, self + Camera::kLookAt, self + Camera::kEye,
               self + Camera::kTypeVector);
  c.icall_this(site(11), guest_addr::ReturnFalse, self);
  c.icall_this(site(12), guest_addr::CameraViewMaths, self);
}

bool path_take_carry_over(uint32_t self) {
  uint32_t f = ld32(self + Camera::kFlags);
  return (f & Camera::kFlagCarryOver) != 0;
}

void path_clear_carry_over(uint32_t self) {
  st32(self + Camera::kFlags, ld32(self + Camera::kFlags) & ~Camera::kFlagCarryOver);
}

}  // namespace

// Rides the shared looping record by a fixed step: eye goal from the first list, centre from the
// second; eye and look-at eased towards them (snapped once after a carry-over). EAX = 2.
GUEST_FUNCTION(0x148F90, CameraFixedPath_Update) {
  uint32_t self = c.g_ecx;
  camera_vec::Vec t = path_update_opening(c, site, self);
  {
    GuestLocal centre(c, Vec4::kSize, 4);
    camera_vec::store(centre.addr(), t);
    c.icall_this(site(5), guest_addr::PointListQuery_Step, guest_data::FixedPathQuery, kFixedPathStep,
                 self + Camera::kEyeGoal, centre.addr());
    t = camera_vec::load(centre.addr());
  }
  camera_vec::store(self + Camera::kCentre, t);
  double kf = ldf32(guest_data::FollowEasingFactor), kp = ldf32(guest_data::FloatTenth);
  if (path_take_carry_over(self)) {
    path_clear_carry_over(self);
    kf = 1.0;
    kp = 1.0;
  }
  camera_vec::Vec g = camera_vec::load(self + Camera::kEyeGoal);
  camera_vec::store(self + Camera::kLookAt, camera_vec::ease(c, camera_vec::load(self + Camera::kLookAt), t, kf));
  camera_vec::store(self + Camera::kEye, camera_vec::ease(c, camera_vec::load(self + Camera::kEye), g, kp));
  path_update_closing(c, site, self);
  c.g_eax = 2;
  c.ret(0);
}

// Follows the target: the eye goal on the path at the range from the target, the look-at eased
// towards the target, the eye moved towards its goal by a capped step (both snapped once after a
// carry-over), the heading from eye to look-at. EAX = 2.
GUEST_FUNCTION(0x149480, CameraType7_Update) {
  uint32_t self = c.g_ecx;
  camera_vec::Vec t = path_update_opening(c, site, self);
  camera_vec::store(self + Camera::kCentre, t);
  {
    GuestLocal v(c, Vec4::kSize, 4), pos(c, Vec4::kSize, 4);
    camera_vec::store(v.addr(), {ldf32(self + CameraType7::kRange), 0.0f, 0.0f, 0.0f});
    camera_vec::store(pos.addr(), t);
    c.icall_this(site(5), guest_addr::PointListQuery_FindPointAtRange, self + CameraType7::kQuery, v.addr(),
                 pos.addr(), 0u);
    guest_copy(self + Camera::kEyeGoal, v.addr(), Vec4::kSize);
  }
  bool carry = path_take_carry_over(self);
  if (!carry) {
    camera_vec::store(self + Camera::kLookAt,
                      camera_vec::ease(c, camera_vec::load(self + Camera::kLookAt), t,
                                       ldf32(guest_data::FollowEasingFactor)));
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_cdecl(site(6), guest_addr::VectorGeometryQueryA, out.addr(), self + Camera::kEye, self + Camera::kEyeGoal,
                  kType7EyeDivisor, kType7EyeMaxStep);
    guest_copy(self + Camera::kEye, out.addr(), Vec4::kSize);
  } else {
    camera_vec::store(self + Camera::kLookAt, t);
    path_clear_carry_over(self);
    guest_copy(self + Camera::kEye, self + Camera::kEyeGoal, Vec4::kSize);
  }
  // The heading's differences are not stored.
  camera_vec::Kept d = camera_vec::diff(c, camera_vec::load(self + Camera::kLookAt),
                                        camera_vec::load(self + Camera::kEye));
  stf32(self + Camera::kHeading, static_cast<float>(x87_step::fpatan(c, d[0], d[2])));
  path_update_closing(c, site, self);
  c.g_eax = 2;
  c.ret(0);
}
