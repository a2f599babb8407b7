// The mode-stack object's per-frame update: camera axes, the controller target on the character,
// the focus camera's parameters by distance, the current mode's step, the mirrored orientation of
// the package set's object and the turning sound.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_vertex_programs.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace M = ModeStackObject;

inline constexpr uint32_t kMirrorKey41 = 0x410000C9;
inline constexpr uint32_t kMirrorKey42 = 0x42000001;
inline constexpr uint32_t kNodeObject = 188;
inline constexpr float kCameraDistance = 2.0f;
inline constexpr float kCameraAngle = 90.0f;
// Used in modes 2, 3, 4 and 12; the other modes take the wider 90.
inline constexpr float kCameraAngleClose = 70.0f;
}  // namespace

// EAX = 2, or what the mode's step handler answered when that is not 2. Without an active
// character there is nothing to follow, and the frame is left as it is.
GUEST_FUNCTION(0xB9E40, ModeStackObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.g_eax = M::kGoOn;
    return c.ret(0);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The object's position is read before any call below, so the camera distance uses where it
  // stood when the update began.
  float x = ldf32(scene + SceneObjectApi::kPosition + Vec4::kX);
  float z = ldf32(scene + SceneObjectApi::kPosition + Vec4::kZ);
  uint32_t hp = ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  uint32_t p[4];
  // This copy serves the controller target, the camera distance and the remembered position alike,
  // so a character moved during the step does not mix two positions in one frame.
  for (uint32_t i = 0; i < 4; ++i) p[i] = ld32(hp + 4 * i);
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + M::kParamBlock);
  if (ld8(self + M::kTrack) != 0) {
    GuestLocal point(c, Vec4::kSize);
    st32(point + Vec4::kX, p[0]);
    // Only the height is changed: the target lies above the character's position by the FloatTwo
    // constant.
    stf32(point + Vec4::kY, static_cast<float>(c.fprec_add(std::bit_cast<float>(p[1]), ldf32(guest_data::FloatTwo))));
    st32(point + Vec4::kZ, p[2]);
    st32(point + Vec4::kW, p[3]);
    c.icall_this(site(2), guest_addr::GameObject_SetControllerTarget, self, point.addr(), 1u);
  } else {
    c.icall_this(site(3), guest_addr::GameObject_ReleaseControllerTarget, self);
  }
  c.icall_this(site(4), guest_addr::EventObjectBase_SyncCamera, self);
  // The camera is optional; with 0 here the goal is not set, but the mode's step still runs.
  uint32_t cam = c.g_eax;
  int32_t mode = lds32(self + M::kMode);
  if (cam != 0) {
    float angle = (mode >= 2 && mode <= 4) || mode == 12 ? kCameraAngleClose : kCameraAngle;
    double k1 = ldf32(guest_data::FloatZero);
    double k3 = ldf32(guest_data::FloatOne);
    // The distance is horizontal; a difference in height does not count.
    double dx = c.fprec_sub(x, std::bit_cast<float>(p[0]));
    double dz = c.fprec_sub(z, std::bit_cast<float>(p[2]));
    double s = c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz));
    double d = s < k1 ? k1 : c.fprec_sqrt(s);
    // The scaled distance is held between 0 and 1 and then reversed. With a scale of 0.1, a
    // distance of 4 gives j = 0.4 and weight 0.6; at distance 0 the weight is 1, and far away it
    // is 0, leaving the first constant alone.
    double j = c.fprec_mul(ldf32(guest_data::Float_31797C), d);
    if (j < k1) j = k1;
    if (j > k3) j = k3;
    double u = c.fprec_add(ldf32(guest_data::Float_2F1A24), c.fprec_mul(ldf32(guest_data::Float_2F1A34), c.fprec_sub(k3, j)));
    c.icall_this(site(5), guest_addr::CameraType13_SetFollowGoal, cam, kCameraDistance, angle, static_cast<float>(u));
  }
  // The mode must be a valid row number, since it indexes the table without a range test. A row
  // with no step handler goes straight on.
  uint32_t step = ld32(guest_data::ModeStackObject_ModeTable + M::kRowSize * static_cast<uint32_t>(mode) + M::kRowStep);
  if (step != 0) {
    c.icall_this(site(6), step, self);
    // The handler's answer stays in EAX for the caller. The remembered position, the mirroring,
    // the sound and the dropping of finished spawns are all skipped for this frame.
    if (c.g_eax != M::kGoOn) return c.ret(0);
  }
  // Stored after the step, so that the handler still finds the previous position in the field.
  for (uint32_t i = 0; i < 4; ++i) st32(self + M::kLastCharacter + 4 * i, p[i]);

  {
    // Both records start equal, so if any lookup below fails, the sound update sees no turn.
    GuestLocal a(c, Vec4::kSize);
    GuestLocal b(c, Vec4::kSize);
    GuestVec4{a.addr()}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    GuestVec4{b.addr()}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    c.icall_this(site(7), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, 0x010000EDu, 0u);
    uint32_t set = c.g_eax;
    if (set != 0) {
      c.icall_this(site(8), guest_addr::SmallObject_CallMember240WithId, set, kMirrorKey41, kMirrorKey42, 0xFFFFFFFFu);
      uint32_t index = c.g_eax;
      if (index != 0xFFFFFFFFu) {
        c.icall_this(site(9), guest_addr::SmallObject_CallMember240, set, index);
        uint32_t node = c.g_eax;
        uint32_t object = node != 0 ? ld32(node + kNodeObject) : 0;
        uint32_t g = object != 0 ? ld32(object + RegisteredObject::kSceneObject) : 0;
        if (g != 0) {
          // The old rotation must be taken before the new one is handed to the scene object; the
          // two then serve as the previous and current records of the turn.
          GuestVec4{a.addr()}.copy_from(GuestVec4{g + SceneObjectApi::kRotation});
          c.icall_this(site(10), guest_addr::Object_GetModelVector216, self, b.addr());
          c.icall_this(site(11), guest_addr::SceneObject_SetVector216, g, b.addr());
        }
      }
    }
    // The mode is read again because the step handler may have changed it.
    int32_t now = lds32(self + M::kMode);
    // In these modes the previous record is made equal to the current one, which gives a turn rate
    // of zero although the object was still mirrored.
    if (now == 1 || now == 12 || now == 13) GuestVec4{a.addr()}.copy_from(GuestVec4{b.addr()});
    c.icall_this(site(12), guest_addr::ModeStackObject_UpdateTurnSound, self, a.addr(), b.addr());
  }
  c.icall_this(site(13), guest_addr::EventObjectBase_DropFinishedSpawns, self);
  c.g_eax = M::kGoOn;
  c.ret(0);
}
