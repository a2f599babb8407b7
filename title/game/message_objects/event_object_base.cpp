// The event-object base: construction, the focus camera it puts on itself and takes off again,
// the spawn slots and their ring, and the handler of the effect event (spawn, rumble, shake).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {
namespace EB = EventObjectBase;

// The current camera, 0 without a camera owner or a camera.
uint32_t event_base_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

// Returns 0 for a current camera of another type as well, so callers need just one test before
// touching fields that belong to the focus camera.
uint32_t event_base_focus_camera() {
  uint32_t cam = event_base_camera();
  return cam != 0 && lds32(cam + Camera::kType) == FocusCamera::kTypeFocus ? cam : 0;
}

int32_t event_base_truncate(GuestContext& c, uint32_t ret, double v) {
  c.fpush(v);
  c.icall(ret, guest_addr::Crt_ftol);
  return static_cast<int32_t>(c.g_eax);
}
}  // namespace

// The base constructor runs before the vtable is stored, so this class's table is the one that
// stays. EAX returns the object itself.
GUEST_FUNCTION(0xC1540, EventObjectBase_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::EventObjectBase_vtable);
  guest_fill32(self + EB::kMeter, 0, 4);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + EB::kParamBlock);
  for (int i = 0; i < 2; ++i) {
    // The timer starts with nothing remaining and with the current game clock as its last reading,
    // so time that passed before construction is not counted as elapsed.
    st32(self + EB::kTimer + CountdownTimer::kRemaining, 0);
    st32(self + EB::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  st32(self + EB::kKind, 0);
  st32(self + EB::kPoints, 0);
  // The slots must start at 0, because the spawn methods treat a nonzero word as an object address
  // and follow it.
  guest_fill32(self + EB::kSpawns, 0, EB::kSpawnCount);
  c.g_eax = self;
  c.ret(0);
}

// Allocates and constructs in one go. EAX is 0 when the allocation fails, and the constructor is
// then not run.
GUEST_FUNCTION(0xC15D0, EventObjectBase_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::EventObjectBase_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EB::kSize, 0u);
  uint32_t block = c.g_eax;
  uint32_t result = 0;
  if (block != 0) {
    // The unwind state covers the span in which the block exists but its constructor has not
    // finished. The frame is unlinked on both paths before returning.
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), EventObjectBase_Construct, block);
    result = block;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0xC15C0, EventObjectBase_GetDescriptor) {
  c.g_eax = guest_data::EventObjectBase_ClassDescriptor;
  c.ret(0);
}

// Mode and request are made equal, so the next EventObjectBase_SyncCamera creates nothing. If the
// focus camera is still current, that call sets the mode back to 0, and the one after it sees 0
// against 1 and asks for the normal camera.
GUEST_FUNCTION(0xC0DA0, EventObjectBase_SetNormalCameraMode) {
  st32(c.g_ecx + EB::kCameraMode, 1);
  st32(c.g_ecx + EB::kRequestedCamera, 1);
  c.g_eax = 1;
  c.ret(0);
}

// The normal camera back while the focus camera is in force; AL = the mode, or the creation's.
GUEST_FUNCTION(0xC0DC0, EventObjectBase_LeaveFocusCamera) {
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(self + EB::kCameraMode);
  // Mode 0 means the focus camera is in force. The mode is not changed here after the creation;
  // EventObjectBase_SyncCamera sets it later from the type of the current camera.
  if (mode != 0) {
    c.g_eax = mode;
    return c.ret(0);
  }
  c.icall_cdecl(site(1), guest_addr::CameraCreateByType, static_cast<uint32_t>(FocusCamera::kTypeNormal), FocusCamera::kCreateMode,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  c.ret(0);
}

// Forgets spawned objects that have reached the finished state, without touching the objects.
// Otherwise EventObjectBase_ReleaseSpawns would later write its flag into an object that is
// already done.
GUEST_FUNCTION(0xC0DF0, EventObjectBase_DropFinishedSpawns) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < EB::kSpawnCount; ++i) {
    uint32_t obj = ld32(self + EB::kSpawns + 4 * i);
    if (obj != 0 && ld32(obj + GameObject::kBehaviourState) == EB::kStateFinished) st32(self + EB::kSpawns + 4 * i, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0xC0E40, EventObjectBase_ReleaseSpawns) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < EB::kSpawnCount; ++i) {
    uint32_t obj = ld32(self + EB::kSpawns + 4 * i);
    if (obj == 0) continue;
    // The flag is or-ed in so the object's other bits survive. Clearing the slot afterwards gives
    // up this object's hold, and a second call finds nothing to do.
    st32(obj + GameObject::kWord952, ld32(obj + GameObject::kWord952) | EB::kReleaseHeld);
    st32(self + EB::kSpawns + 4 * i, 0);
  }
  c.ret(0);
}

// The answer is 2 whether or not any slot was filled.
GUEST_FUNCTION(0xC0EA0, EventObjectBase_EndAndRelease) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
  c.call_this(site(2), EventObjectBase_ReleaseSpawns, self);
  c.g_eax = 2;
  c.ret(0);
}

// The requested camera made current when the other kind is, then the mode in force from the
// camera that was current: the focus camera follows this object. EAX = the focus camera or 0.
GUEST_FUNCTION(0xC0EC0, EventObjectBase_SyncCamera) {
  uint32_t self = c.g_ecx;
  uint32_t cam = event_base_camera();
  // Without a camera both the mode and the request are kept, so a pending switch is tried again on
  // a later call.
  if (cam == 0) {
    c.g_eax = 0;
    return c.ret(0);
  }
  // Read once, before a camera may be created. The branches at the end therefore describe the
  // camera found on entry and overwrite the mode stored after a creation. With request 0 and a
  // normal camera, the focus camera is created but the mode ends as 1 and EAX as 0; once the focus
  // camera is current, a later call sets mode 0 and returns it.
  int32_t type = lds32(cam + Camera::kType);
  int32_t requested = lds32(self + EB::kRequestedCamera);
  if (lds32(self + EB::kCameraMode) != requested) {
    // 0 stands for nothing to create, so both type constants have to be nonzero. A camera of a
    // third type, or a request other than 0 or 1, creates nothing.
    int32_t make = requested == 0 && type == FocusCamera::kTypeNormal   ? FocusCamera::kTypeFocus
                   : requested == 1 && type == FocusCamera::kTypeFocus ? FocusCamera::kTypeNormal
                                                                        : 0;
    if (make != 0) {
      c.icall_cdecl(site(1), guest_addr::CameraCreateByType, static_cast<uint32_t>(make), FocusCamera::kCreateMode,
                    ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
      st32(self + EB::kCameraMode, static_cast<uint32_t>(requested));
    }
  }
  if (type == FocusCamera::kTypeNormal) {
    st32(self + EB::kCameraMode, 1);
    c.g_eax = 0;
  } else if (type == FocusCamera::kTypeFocus) {
    // The position is copied once per call, so the focus point follows this object only as long as
    // this method keeps being called.
    GuestVec4{cam + FocusCamera::kPoint}.copy_from(
        GuestVec4{ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
    st32(self + EB::kCameraMode, 0);
    c.g_eax = cam;
  } else {
    // Mode 2 marks a camera of some other type. It matches neither request 0 nor 1, so the request
    // is looked at again on the next call.
    st32(self + EB::kCameraMode, 2);
    c.g_eax = 0;
  }
  c.ret(0);
}

// (amplitude, rate, length): on into the focus camera's shake, which pops them; else nothing.
GUEST_FUNCTION(0xC0FE0, FocusCamera_Shake) {
  uint32_t cam = event_base_focus_camera();
  if (cam == 0) return c.ret(12);
  // ECX becomes the camera because the shake is its method. The jump leaves the three arguments in
  // place, and the early return above pops the same 12 bytes, so the caller's stack balances
  // either way. The rate goes through unconverted, whereas EventObjectBase_OnMessage scales its
  // rate to radians first.
  c.g_ecx = cam;
  c.ijump(guest_addr::CameraType13_StartShake, 12);
}

// The output is filled in both cases. Without a focus camera it is four zero words, which a caller
// cannot tell from a point at the origin.
GUEST_FUNCTION(0xC1010, FocusCamera_GetPoint) {
  uint32_t out = c.arg(0);
  uint32_t cam = event_base_focus_camera();
  if (cam != 0) {
    GuestVec4{out}.copy_from(GuestVec4{cam + FocusCamera::kPointRecord});
  } else {
    guest_fill32(out, 0, 4);
  }
  c.ret(4);
}

// Up to `count` objects round this object, each a ring step on from the last, into the spawn
// slots. The walk moves on a slot per pass but counts only filled slots; it ends after the third
// slot, so nothing is written past the slots.
GUEST_FUNCTION(0xC1070, EventObjectBase_SpawnRing) {
  uint32_t self = c.g_ecx;
  // The count is read as signed, so 0 or a negative number spawns nothing, though the old spawns
  // are still released.
  int32_t count = lds32(c.arg_addr(0));
  uint32_t point = c.arg(1);
  // The release comes before the check of the kind, so a kind above 2 ends with empty slots and no
  // new objects.
  c.call_this(site(1), EventObjectBase_ReleaseSpawns, self);
  if (ld32(self + EB::kKind) > 2) return c.ret(8);
  uint32_t so = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  // An active character with a scene object must exist when this is called, since both are
  // followed directly.
  uint32_t cp = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  float d[4];
  // The offset from this object to the character. Its length in x and z is the radius of the ring.
  for (uint32_t k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec_sub(ldf32(cp + 4 * k), ldf32(so + 4 * k)));
  // For one or three objects the offset is reversed, so the stepping starts from the side facing
  // away from the character.
  if (count == 1 || count == 3) {
    for (float& x : d) x = -x;
  }
  double angle = ldf64(count == 2 || count == 3 ? guest_data::Double_317F80 : guest_data::Double_2F8958);
  {
    GuestLocal m(c, Matrix4::kSize, 16);
    GuestLocal in(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    c.fpush(angle);
    x87_op_fsin(c);
    float s = static_cast<float>(c.fpop());
    c.fpush(angle);
    x87_op_fcos(c);
    float cs = static_cast<float>(c.fpop());
    // A turn in the x-z plane: the zero fill leaves no translation, and the ones on the diagonal
    // pass y and w through unchanged.
    guest_fill32(m.addr(), 0, Matrix4::kSize / 4);
    stf32(m + Matrix4::element(0, 0), cs);
    stf32(m + Matrix4::element(0, 2), -s);
    stf32(m + Matrix4::element(1, 1), 1.0f);
    stf32(m + Matrix4::element(2, 0), s);
    stf32(m + Matrix4::element(2, 2), cs);
    stf32(m + Matrix4::element(3, 3), 1.0f);
    int32_t n = 0;
    for (uint32_t i = 0; i < EB::kSpawnCount && n < count; ++i) {
      uint32_t slot = self + EB::kSpawns + 4 * i;
      if (ld32(slot) != 0) {
        ++n;
        continue;
      }
      for (uint32_t k = 0; k < 4; ++k) stf32(in + 4 * k, d[k]);
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m.addr());
      // Height does not come from the turned offset but from the y of `point` plus FloatTwo, so
      // the whole ring stands at one level. The other lanes are the turned offset put back around
      // this object.
      float q[4] = {static_cast<float>(c.fprec_add(ldf32(out + Vec4::kX), ldf32(so + Vec4::kX))),
                    static_cast<float>(c.fprec_add(ldf32(guest_data::FloatTwo), ldf32(point + Vec4::kY))),
                    static_cast<float>(c.fprec_add(ldf32(out + Vec4::kZ), ldf32(so + Vec4::kZ))),
                    static_cast<float>(c.fprec_add(ldf32(out + Vec4::kW), ldf32(so + Vec4::kW)))};
      c.icall_cdecl(site(3), guest_addr::SpawnTemplateAtPointRandomYaw, q[0], q[1], q[2], q[3]);
      st32(slot, c.g_eax);
      // The next step starts from this position even when the spawn failed, so a failure leaves a
      // gap in the ring. With a count of 2 and a first spawn that returns 0, the second and third
      // slots are both still tried.
      for (uint32_t k = 0; k < 4; ++k) d[k] = static_cast<float>(c.fprec_sub(q[k], ldf32(so + 4 * k)));
      if (c.g_eax != 0) ++n;
    }
  }
  c.ret(8);
}

// The effect event: an object at an attachment point, a rumble of the active pad and a shake of
// the focus camera; then the event stored, whose answer (0) is the result.
GUEST_FUNCTION(0xC13C0, EventObjectBase_OnMessage) {
  namespace EM = EventMessage;
  uint32_t self = c.g_ecx;
  uint32_t m = c.arg(0);
  uint32_t p = c.arg(1);
  st32(self + GameObject::kEventId, ld32(m + EM::kId));
  st32(self + EB::kEventAux, 0);
  if (ld32(self + GameObject::kEventId) == EM::kEffectEvent) {
    // The id is cleared before the effects run, so the calls below do not find the effect event in
    // this field.
    st32(self + GameObject::kEventId, 0);
    uint32_t type = ld32(m + EM::kSpawnType);
    // Lengths are cut to whole numbers, so a shake or rumble length between 0 and 1 becomes 0 and
    // switches that effect off.
    int32_t shake = event_base_truncate(c, site(1), ldf32(m + EM::kShakeLength));
    float amplitude = ldf32(m + EM::kShakeAmplitude);
    float rate = ldf32(m + EM::kShakeRate);
    int32_t rumble = event_base_truncate(c, site(2), ldf32(m + EM::kRumbleLength));
    float strength = ldf32(m + EM::kRumbleStrength);
    // Both 0 and all ones mean that the event spawns nothing. The rumble and the shake do not
    // depend on this.
    if (type != 0 && type != 0xFFFFFFFFu) {
      GuestLocal q(c, EM::kQueryRecordSize);
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, ld32(m + EM::kPointId), q.addr(), 0u, 0u);
      if (c.g_eax != 0) {
        // The model word is read from this object, while the type comes from the message. The
        // first four words of the query record are passed on as raw bits, which keeps the floats
        // exact.
        c.icall_cdecl(site(4), guest_addr::CreateTypedObject, ld32(self + EM::kSpawnModelWord), type, ld32(q.addr()),
                      ld32(q + Vec4::kY), ld32(q + Vec4::kZ), ld32(q + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
      }
    }
    if (rumble != 0) {
      // The scaled strength is cut to a whole number and capped at kRumbleMax. Below the cap its
      // low byte is sent.
      int32_t v = event_base_truncate(c, site(5), c.fprec_mul(ldf32(guest_data::Float_2F61A4), strength));
      uint32_t level = v >= EM::kRumbleMax ? static_cast<uint32_t>(EM::kRumbleMax) : static_cast<uint32_t>(v) & 0xFF;
      c.icall_this(site(6), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                   static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), level, static_cast<uint32_t>(rumble));
    }
    // Looked up after the spawn and the rumble, so the shake goes to whichever focus camera is
    // current by then.
    uint32_t cam = event_base_focus_camera();
    if (shake != 0 && cam != 0) {
      // The message gives the rate in degrees, and it is converted to radians here before it
      // reaches the camera.
      c.icall_this(site(7), guest_addr::CameraType13_StartShake, cam, amplitude,
                   static_cast<float>(c.fprec_mul(ldf32(guest_data::FloatDegreesToRadians), rate)),
                   static_cast<uint32_t>(shake));
    }
  }
  // Reached for each message, effect event or not. EAX is left as this call set it, so its answer
  // goes back to the sender.
  c.icall_this(site(8), guest_addr::GameObject_StoreMessageId, self, m, p);
  c.ret(8);
}
