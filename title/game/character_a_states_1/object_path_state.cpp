// Character A's object-path state: the selected object's own routine moves the character along
// its shape; a short entry phase ramps the speed up, then the stick steers and the speed dies
// away. The current camera gets view flags and the shape's heading, and an effect object
// follows the character for the whole state.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"

namespace {

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace PO = CharacterAPathObject;
namespace EO = CharacterAEffectObject;

// Set on the current camera by each step that finds its object, and taken off again on leaving the
// state.
constexpr uint32_t kPathViewFlag = 0x400;
// Follows the object's record: a step clears it first and sets it again only while the record has
// kPathRecordWantsB.
constexpr uint32_t kPathViewFlagB = 0x01000000;
constexpr uint8_t kPathRecordWantsB = 0x80;

// Callers take 0 to mean that no object has this id. ret is the return address of the guest call
// site, as in the other helpers here.
uint32_t path_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

uint32_t path_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

// Clearing comes after setting, so a bit given in both masks ends up clear. With flags 0x01000001,
// setting 0x400 and then clearing 0x01000000 in a second call leaves 0x401.
void path_camera_flags(uint32_t camera, uint32_t set, uint32_t clear) {
  st32(camera + CameraModeState::kFlags,
       (ld32(camera + CameraModeState::kFlags) | set) & ~clear);
}

// The offset vector: (0, 0.85, radius, 0) turned about y by +1752, which then advances.
void path_offset(GuestContext& c, uint32_t ret, uint32_t self, float radius) {
  {
    // The vector lives on the guest stack only inside this block, so it must be copied to the
    // character before the block ends.
    GuestLocal v(c, Vec4::kSize);
    c.icall_cdecl(ret, guest_addr::RotateVectorAboutY, v.addr(), 0.0f, 0.85f, radius, 0.0f,
                  ldf32(self + CA::kPathAngle));
    // The rotation above used the old angle; this sum is for the next frame. It is rounded to the
    // precision of the control word first and to a float on storing.
    stf32(self + CA::kPathAngle,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CA::kPathAngle)) +
                                     ldf32(guest_data::Float_31BDF8))));
    guest_copy(self + CA::kPathOffset, v.addr(), Vec4::kSize);
  }
}

// The answer is only the low byte of eax, so the upper bits must not be tested. False makes both
// phases of the step leave for state 5.
bool path_move(GuestContext& c, uint32_t ret, uint32_t obj, uint32_t self, uint32_t deflected) {
  c.icall_this(ret, guest_addr::HelixColumn_MoveCharacter, obj, self, ldf32(self + CA::kPathSpeed),
               deflected);
  return c.al() != 0;
}

void path_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Entry resets the path fields before the first step reads them, then creates the effect object at
// the character's position. The progress flag is set whether or not the effect could be made.
void path_enter(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, 0x090000B1u);
  // A nonzero sub-phase selects the entry branch in path_step, which sets it to 0 when the object
  // reports that entry is done.
  st32(self + CA::kSubPhase, 3);
  stf32(self + CA::kPathSpeed, 0.0f);
  stf32(self + CA::kPathRadius, 0.5f);
  stf32(self + CA::kPathAngle, 0.0f);
  st32(self + CA::kWord1756, 0);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, 0u);
  uint32_t pos = ld32(self + CA::kSceneObject) + CharacterAScene::kPosition;
  c.icall_cdecl(site(3), guest_addr::CreateTypedObject, 0x01000040u, 0x04000038u,
                ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ),
                ldf32(pos + Vec4::kW), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(4), guest_addr::SpawnedObject_PlaceAtObjectById, obj,
                 ld32(self + CA::kSerialId), 0.0f, 0.0f, 0.0f, 0.0f);
    // The effect is remembered by serial and not by pointer, so path_leave can look it up again
    // and simply get 0 if it no longer exists. An effect that could not be placed is told to end
    // at once and its serial is not stored.
    if (c.al() != 0) {
      st32(self + CA::kEffectSerial, ld32(obj + EO::kSerialId));
    } else {
      st32(obj + EO::kFlags, ld32(obj + EO::kFlags) | EO::kEnd);
    }
  }
  c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, 0x44000177u);
}

// Undoes what the steps left on the camera and ends the effect. Camera and effect are each
// optional, and a missing one does not stop the other from being handled.
void path_leave(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t camera = path_camera(c, site(6));
  if (camera != 0) {
    path_camera_flags(camera, 0, kPathViewFlag);
    path_camera_flags(camera, 0, kPathViewFlagB);
  }
  uint32_t effect = path_find(c, site(7), ld32(self + CA::kEffectSerial));
  if (effect != 0) st32(effect + EO::kFlags, ld32(effect + EO::kFlags) | EO::kEnd);
}

void path_step(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t obj = path_find(c, site(10), ld32(self + CA::kSelectedObject));
  // The object is looked up again in each step because it may have gone since the last one. This
  // exit comes before the camera is touched.
  if (obj == 0) {
    path_set_state(c, site(11), self, 1);
    return;
  }
  uint32_t camera = path_camera(c, site(12));
  if (camera != 0) {
    path_camera_flags(camera, kPathViewFlag, 0);
    path_camera_flags(camera, 0, kPathViewFlagB);
    uint32_t record = ld32(obj + PO::kRecord);
    if (record != 0 && (ld8(record + PO::kRecordFlags) & kPathRecordWantsB) != 0) {
      uint32_t current = path_camera(c, site(13));
      path_camera_flags(current, kPathViewFlagB, 0);
    }
  }
  c.icall_this(site(14), guest_addr::HelixColumn_GetExitHeading, obj);
  // The heading comes back on the x87 stack, so it must be popped even when there is no camera to
  // receive it.
  float heading = static_cast<float>(c.fpop());
  camera = path_camera(c, site(15));
  if (camera != 0) stf32(camera + CameraModeState::kViewHeading, heading);

  if (ld32(self + CA::kSubPhase) != 0) {
    // The move uses the speed left by the previous step, and the ramp follows it. After entry the
    // first move therefore runs at speed 0.
    if (!path_move(c, site(16), obj, self, 0)) {
      path_set_state(c, site(17), self, 5);
      return;
    }
    // Takes effect from the next step: the rest of this one still ramps the speed and uses the
    // entry radius.
    if (ld32(obj + PO::kEntryDone) != 0) st32(self + CA::kSubPhase, 0);
    c.icall_cdecl(site(18), guest_addr::MoveFloatTowards, self + CA::kPathSpeed, 0.15f, 0.001f);
    // The returned float is not needed, but leaving it would fill the x87 stack over time.
    c.fpop();
    c.icall_this(site(19), guest_addr::Character_WasActionPressed, self, 0u);
    if (c.al() != 0) {
      path_set_state(c, site(20), self, 8);
      return;
    }
    path_offset(c, site(21), self, 0.5f);
    return;
  }
  c.icall_this(site(22), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  // Strictly greater, so a centred stick at exactly 0 counts as not deflected.
  uint32_t deflected = ldf32(self + CA::kStickMagnitude) > ldf32(guest_data::FloatZero) ? 1 : 0;
  path_offset(c, site(23), self, 0.15f);
  double speed = ldf32(self + CA::kPathSpeed);
  // Speed loses a fixed share per step. With a factor of 0.25, a speed of 2 gives a decay of -0.5
  // and a new speed of 1.5, which the move below already uses.
  double decay = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F61A0)) * -speed);
  stf32(self + CA::kPathSpeed, static_cast<float>(c.fprec(speed + decay)));
  // The action is asked for only after a successful move, so when the move fails state 5 wins even
  // if the action was pressed.
  if (path_move(c, site(24), obj, self, deflected)) {
    c.icall_this(site(25), guest_addr::Character_WasActionPressed, self, 0u);
    if (c.al() != 0) path_set_state(c, site(26), self, 8);
  } else {
    path_set_state(c, site(27), self, 5);
  }
}

}  // namespace

// Thiscall (phase, param), pops 8; param is not read.
GUEST_FUNCTION(0xECC50, CharacterA_ObjectPathState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // The writes from here to the phase test run for each phase value, including ones with no branch
  // below.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~0x4u);
  uint32_t rec = character_a_motion_record(self);
  st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | 1);
  st8(rec + MR::kMotionFlags, ld8(rec + MR::kMotionFlags) | 2);
  stf32(rec + MR::kVerticalSpeed, 0.0f);
  if (phase == 1) {
    path_enter(c, site, self);
  } else if (phase == 2) {
    path_leave(c, site, self);
  } else if (phase == 0) {
    path_step(c, site, self);
  }
  c.ret(8);
}
