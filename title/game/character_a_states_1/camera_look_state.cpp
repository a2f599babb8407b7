// Character A's camera look state: camera type 3 holds the view while the point and button test
// keeps passing; the character turns with the camera's angle and the model's first attachment
// is tilted and placed by the camera's pitch. Leaving restores the previous camera type and puts
// the attachment back.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_character_a_states_3.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;

constexpr uint32_t kLookCameraType = 3;
// A previous camera of this type is brought back by switching to the linked camera, not by
// creating one.
constexpr uint32_t kLookLinkedType = 7;
constexpr uint32_t kLookMarkerKey = 0x020000A0;

// Returns the current camera, which may be 0. Callers ask again after calls that can replace it
// and do not keep an old pointer.
uint32_t look_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

uint32_t look_first_attachment(GuestContext& c, uint32_t ret, uint32_t scene) {
  c.icall_this(ret, guest_addr::SceneObject_GetFirstAttachment, scene);
  return c.g_eax;
}

// Sets display bit 0 and clears the transform byte, so the item counts as changed. look_place
// clears the same bit while it positions the model attachment.
void look_show(uint32_t item) {
  st8(item + CS::kDisplayFlags, ld8(item + CS::kDisplayFlags) | 1);
  st8(item + CS::kTransformCurrent, 0);
}

void look_set_vector216(GuestContext& c, uint32_t ret, uint32_t item, float x, float y, float z,
                        float w) {
  // The callee takes an address, so the four floats need a temporary in guest memory, which lasts
  // until this function returns.
  GuestLocal v(c, Vec4::kSize);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, z);
  stf32(v + Vec4::kW, w);
  c.icall_this(ret, guest_addr::SceneObject_SetVector216, item, v.addr());
}

// Tilts the model's first attachment by the camera's pitch and places it about the pivot.
void look_place(GuestContext& c, GuestSite site, uint32_t self, uint32_t scene, uint32_t camera) {
  // The angle is copied as a raw word, so its bits reach the scene unchanged.
  st32(scene + CS::kYaw, ld32(camera + CameraModeState::kAngle));
  st8(scene + CS::kTransformCurrent, 0);
  c.icall_this(site(30), guest_addr::Object_GetFirstModelAttachment, self);
  uint32_t a = c.g_eax;
  if (a != 0) {
    c.icall_this(site(31), guest_addr::Camera_ViewArcSinAngle, camera);
    // The angle comes back on the x87 stack and has to be popped once, or the stack would stay one
    // entry too deep.
    float pitch = static_cast<float>(c.fpop());
    float yaw = ldf32(a + CS::kYaw);
    // Only x is replaced, by the pitch; y, z and w are written back as they were.
    look_set_vector216(c, site(32), a, pitch, ldf32(a + CS::kYaw), ldf32(a + CS::kRotationZ),
                       ldf32(a + CS::kRotationW));
    {
      GuestLocal rx(c, Vec4::kSize);
      GuestLocal w(c, Vec4::kSize);
      // The offset (0, 2, -0.5, 0) is turned by the pitch about X first and then by the yaw about
      // Y. Swapping the turns would tilt it about the wrong axis once the yaw is not zero.
      c.icall_cdecl(site(33), guest_addr::RotateVectorAboutX, rx.addr(), 0.0f, 2.0f, -0.5f, 0.0f,
                    pitch);
      c.icall_cdecl(site(34), guest_addr::RotateVectorAboutY, w.addr(), ldf32(rx + Vec4::kX),
                    ldf32(rx + Vec4::kY), ldf32(rx + Vec4::kZ), ldf32(rx + Vec4::kW), yaw);
      GuestLocal p(c, Vec4::kSize);
      // The position is the pivot minus the turned offset. With pivot values 2 and 3 and both
      // angles 0 it is (-0, 0, 3.5, -0). Each difference is rounded by fprec and again at the
      // float store, and x and w are plain negations.
      stf32(p + Vec4::kX, -ldf32(w + Vec4::kX));
      stf32(p + Vec4::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatTwo)) -
                                                     ldf32(w + Vec4::kY))));
      stf32(p + Vec4::kZ, static_cast<float>(c.fprec(
                              static_cast<double>(ldf32(guest_data::Float_2F7760)) -
                              ldf32(w + Vec4::kZ))));
      stf32(p + Vec4::kW, -ldf32(w + Vec4::kW));
      c.icall_this(site(35), guest_addr::SceneObject_SetPosition, a, p.addr());
    }
    st8(a + CS::kDisplayFlags, ld8(a + CS::kDisplayFlags) & ~1);
  }
  // Clears bits 0 and 2, so 0xF becomes 0xA. This happens even when the model has no attachment.
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~0x5u);
}

void look_step(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + CA::kSceneObject);
  // Runs before the exits, so the speed is scaled even in a frame that leaves the state.
  stf32(self + CA::kSmoothSpeed,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_30E270)) *
                                   ldf32(self + CA::kSmoothSpeed))));
  c.icall_this(site(10), guest_addr::Character_CheckState5Trigger, self, 2u);
  // Ends the frame without a state change of its own and without the overlay step.
  if (c.al() != 0) return;
  c.icall_this(site(11), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (c.al() != 0) {
    c.icall_this(site(12), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 1u, 1u);
  c.icall_this(site(14), guest_addr::CharacterA_TestPoint10000010, self, 0u);
  // The look is over: the attachment is shown again and the character returns to the state saved
  // on entry, not to the fixed state 1 of the other exits.
  if (c.al() == 0) {
    uint32_t a = look_first_attachment(c, site(15), scene);
    if (a != 0) look_show(a);
    c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self,
                 ld32(self + CA::kQueuedState), 0u, 0u);
    return;
  }
  c.icall_this(site(17), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  // The second entry is tried only when the first answers 0 and the slot call answers nonzero. It
  // receives 1 while the camera is placing, and 0 otherwise or when there is no camera.
  if (c.g_eax == 0) {
    c.icall_this(site(18), guest_addr::CharacterA_ModeSubObjectSlot3, self, 0u);
    if (c.al() != 0) {
      uint32_t camera = look_camera(c, site(19));
      uint32_t placing = camera != 0 && ld32(camera + CameraModeState::kPlacing) != 0 ? 1 : 0;
      c.icall_this(site(20), guest_addr::CharacterA_SelectEntry040001AC, self, placing);
    }
  }
  uint32_t camera = look_camera(c, site(21));
  // A camera of another type ends the look before anything is placed. Having no camera does not:
  // the step goes on to the overlay.
  if (camera != 0 && ld32(camera + CameraModeState::kType) != kLookCameraType) {
    c.icall_this(site(22), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  if (camera != 0 && ld32(camera + CameraModeState::kPlacing) != 0) {
    look_place(c, site, self, scene, camera);
  }
  // The overlay gets 0 on entry, 1 here and 2 on leaving. Frames that exit early skip this call.
  c.icall_this(site(23), guest_addr::Character_ScreenOverlayStep, self, 1u, 0u, 0u);
}

void look_leave(GuestContext& c, GuestSite site, uint32_t self) {
  uint32_t scene = ld32(self + CA::kSceneObject);
  stf32(self + CA::kCountdownTimer, 50.0f);
  c.icall_this(site(40), guest_addr::Character_ScreenOverlayStep, self, 2u, 0u, 0u);
  c.icall_this(site(41), guest_addr::SceneObject_FindAttachmentByKey, scene, kLookMarkerKey);
  uint32_t marker = c.g_eax;
  if (marker != 0) st8(marker + CS::kDisplayFlags, ld8(marker + CS::kDisplayFlags) & ~1);
  uint32_t camera = look_camera(c, site(42));
  // The camera is changed back only while the look camera is still current; one of another type is
  // left in place.
  if (camera != 0 && ld32(camera + CameraModeState::kType) == kLookCameraType) {
    uint32_t previous = ld32(camera + CameraModeState::kPreviousType);
    if (previous == kLookLinkedType) {
      c.icall_this(site(43), guest_addr::Camera_SwitchToLinked, camera, 0u);
    } else {
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      c.icall_cdecl(site(44), guest_addr::CameraCreateByType, previous, 2u,
                    ld32(guest_data::ActiveCharacterSceneObject), ld32(ch + CA::kKind), 0u);
    }
  }
  stf32(scene + CS::kAngleX, 0.0f);
  st8(scene + CS::kTransformCurrent, 0);
  // Asked for again because the branch above may have installed another camera, and the heading
  // must come from the one that is current now.
  camera = look_camera(c, site(45));
  if (camera != 0) {
    st32(scene + CS::kYaw, ld32(camera + CameraModeState::kAngle));
    st8(scene + CS::kTransformCurrent, 0);
  }
  uint32_t a = look_first_attachment(c, site(46), scene);
  if (a != 0) {
    look_set_vector216(c, site(47), a, 0.0f, 0.0f, 0.0f, 0.0f);
    // Clears the four words of the position; together with the zero rotation this undoes
    // look_place.
    guest_fill32(a + CS::kPosition, 0, 4);
    st8(a + CS::kTransformCurrent, 0);
  }
  // A 16-bit access to the same bit 0 that look_show sets, keeping the other flags: 0x100 becomes
  // 0x101.
  st16(scene + CS::kDisplayFlags, ld16(scene + CS::kDisplayFlags) | 1);
  st8(scene + CS::kTransformCurrent, 0);
  c.icall_this(site(48), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  a = look_first_attachment(c, site(49), scene);
  if (a != 0) {
    st16(a + CS::kDisplayFlags, ld16(a + CS::kDisplayFlags) | 1);
    st8(a + CS::kTransformCurrent, 0);
  }
  // Takes back the model flag that look_step sets to 1.
  c.icall_this(site(50), guest_addr::Character_SetModelFlag, self, 0u, 1u);
}

}  // namespace

// Thiscall (phase, param), pops 8: param is the state to go back to.
GUEST_FUNCTION(0xEDDC0, CharacterA_CameraLookState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    // The parameter is read only on entry, so it is saved here for the later frame in which the
    // point test fails.
    st32(self + CA::kQueuedState, c.arg(1));
    c.icall_this(site(1), guest_addr::Character_ScreenOverlayStep, self, 0u, 0u, 0u);
    c.icall_cdecl(site(2), guest_addr::CameraCreateByType, kLookCameraType, 2u,
                  ld32(guest_data::ActiveCharacterSceneObject), 0u, 1u);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.icall_this(site(4), guest_addr::Character_RequestAnimation, self, 0x09000002u);
    st32(self + CA::kSubPhase, 0);
  } else if (phase == 0) {
    look_step(c, site, self);
  } else if (phase == 2) {
    look_leave(c, site, self);
  }
  // Both arguments are released for each phase, including unknown ones, which do nothing else.
  c.ret(8);
}
