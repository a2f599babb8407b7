// Character B's aiming state through camera type 3: the aimed item follows the camera's view,
// shots are fired on action 4 or 8, and the state ends on action 3 or when the aiming point is
// lost, putting the camera back to type 1.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace AC = CharacterBAimCamera;

// Returns 0 both when no owner is set and when the owner has no camera, so callers need a single
// null test.
uint32_t aim_camera_current() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
}

// The list head points at a node embedded in the attached object, so the node's offset is taken
// off to get the object. An empty list must be caught before the subtraction, which would
// otherwise turn 0 into a non-null address.
uint32_t aim_first_attachment(uint32_t scene) {
  if (scene == 0) return 0;
  uint32_t head = ld32(scene + CharacterScene::kAttachHead);
  return head != 0 ? head - CharacterScene::kAttachNode : 0;
}

// Creates the type 1 camera for the active character, whose kind is read through ActiveCharacter,
// so that pointer must be set. Each caller passes its own call-site number.
void aim_camera_back(GuestContext& c, const GuestSite& site, int at) {
  c.icall_cdecl(site(at), guest_addr::CameraCreateByType, 1u, 2u, ld32(guest_data::ActiveCharacterSceneObject),
                ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind), 0u);
}

// The counter is a signed 16-bit word: 0xFFFF reads as -1 and counts as empty. It limits action 8
// only.
bool aim_counter_positive() {
  return lds16(guest_data::GameProgressRecord + AC::kProgressCounter) > 0;
}

// Runs the body that belongs to the current animation. The jump table serves as a lookup: its word
// is compared with known body addresses and never jumped to. The aim body requests the aimed
// animation, the firing body requests the shot animation, and the body after a shot waits for a
// button or the countdown before it requests the next one.
void aim_sequence(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t point) {
  // Unsigned subtraction, so an id below kAnimAim wraps to a huge index and fails the same range
  // test as one that is too high.
  uint32_t index = ld32(scene + CharacterScene::kAnimationId) - AC::kAnimAim;
  if (index >= AC::kSequenceCases) return;
  uint32_t body = ld32(guest_data::CharacterB_AimCameraStateHandler_JumpTable + 4 * index);
  if (body == AC::kBodyAim) {
    if ((ld32(self + AC::kEventBits) & 0x800u) != 0) c.icall_this(site(20), guest_addr::CharacterB_SignalModelItem, self, 1u);
    if ((ld8(self + AC::kEventBitsSeen) & 0x10u) != 0) st32(self + AC::kSegmentMode, 1);
    if ((ld32(self + AC::kEventBits) & 1u) != 0) {
      c.icall_this(site(21), guest_addr::Character_RequestAnimation, self, AC::kAnimAimed);
    }
  } else if (body == AC::kBodyFire) {
    c.icall_cdecl(site(22), guest_addr::CameraOwner_GetCurrentCamera);
    uint32_t camera = c.g_eax;
    // Without a valid camera view there is no shot and no action is consumed, but the segment mode
    // is still set below.
    if (camera != 0 && ld32(camera + AC::kCameraViewValid) != 0) {
      bool fired = false;
      // Action 4 goes first and hides action 8, which also needs a positive counter. The stored 5
      // or 6 records which of them fired.
      c.icall_this(site(23), guest_addr::Character_IsActionHeld, self, 4u);
      if (c.al() != 0) {
        st32(self + AC::kFiredAction, 5);
        c.icall_this(site(24), guest_addr::Character_ConsumeAction, self, 4u);
        fired = true;
      } else {
        c.icall_this(site(25), guest_addr::Character_IsActionHeld, self, 8u);
        if (c.al() != 0 && aim_counter_positive()) {
          st32(self + AC::kFiredAction, 6);
          c.icall_this(site(26), guest_addr::Character_ConsumeAction, self, 8u);
          fired = true;
        }
      }
      if (fired) {
        st32(self + AC::kShotFrame, ld32(guest_data::SteppedFrameCount));
        c.icall_this(site(27), guest_addr::CharacterB_LaunchProjectile, self, point);
        stf32(self + AC::kShotCountdown, 40.0f);
        c.icall_this(site(28), guest_addr::Character_RequestAnimation, self, AC::kAnimShot);
      }
    }
    st32(self + AC::kSegmentMode, 1);
  } else if (body == AC::kBodyAfter) {
    c.icall_this(site(29), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
    bool next = c.al() != 0;
    // The first test counts at any time, this one only after the countdown has dropped below
    // Float_2F4CD0. With that bound at 20, holding the button at 30 keeps waiting and holding it
    // at 10 moves on.
    if (!next && ldf32(self + AC::kShotCountdown) < ldf32(guest_data::Float_2F4CD0)) {
      c.icall_this(site(30), guest_addr::CharacterB_TestAction4Or8, self, 1u, 3u);
      next = c.al() != 0;
    }
    if (!next && ldf32(self + AC::kShotCountdown) <= ldf32(guest_data::FloatZero)) next = true;
    if (next) {
      c.icall_this(site(31), guest_addr::Character_RequestAnimation, self, AC::kAnimAfter);
    } else {
      // The countdown may pass zero: 1.0 less a step of 2.0 stores -1.0, and the next frame's test
      // against zero then moves on.
      stf32(self + AC::kShotCountdown,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AC::kShotCountdown)) -
                                       ldf32(guest_data::BaseOverFrameRate))));
    }
  }
  // The default body (kBodyNone) does nothing; a word naming no body is title data we leave alone.
}

}  // namespace

// thiscall (phase, param), 8 bytes released. param bit 0 on entry picks the aimed animation;
// 0x8001 picks the other set of follow-up states.
GUEST_FUNCTION(0x10A880, CharacterB_AimCameraStateHandler) {
  // Phase 1 enters, 2 leaves, and 0 runs a frame in fixed order: place the item, find the aim
  // target, run the animation's body, then test the exits one after another. The overlay step of a
  // frame is reached only when no exit is taken.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t camera = aim_camera_current();
  uint32_t item = aim_first_attachment(scene);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_ScreenOverlayStep, self, 0u, 0u, 0u);
    c.icall_cdecl(site(2), guest_addr::CameraCreateByType, 3u, 2u, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, (param & 1u) != 0 ? AC::kAnimAimed : AC::kAnimAim);
    if (camera != 0) {
      GuestLocal v(c, Vec4::kSize, 4);
      GuestVec4{v.addr()}.store({-1.1f, 2.94f, 1.0f, 0.0f});
      c.icall_this(site(4), guest_addr::CameraType3_SetOffsets, camera, v.addr());
    }
    c.icall_this(site(5), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    st32(self + AC::kWord2076, 0);
    c.icall_this(site(6), guest_addr::Character_ConsumeAction, self, 7u);
  } else if (phase == 2) {
    stf32(self + AC::kLeaveValue, 50.0f);
    c.icall_this(site(7), guest_addr::Character_ScreenOverlayStep, self, 2u, 0u, 0u);
    // Rotation and yaw are written straight into the scene object, so its transform flag is
    // cleared along with them. Without a camera the yaw stays as it was.
    st32(scene + CharacterScene::kRotation, 0);
    st8(scene + CharacterScene::kTransformValid, 0);
    if (camera != 0) stf32(scene + CharacterScene::kYaw, ldf32(camera + AC::kCameraAngle));
    st8(scene + CharacterScene::kTransformValid, 0);
    c.icall_this(site(8), guest_addr::CharacterB_SignalModelItem, self, 0u);
    // The null test guards the type read. A camera already at type 1 is not created again, which
    // matters after the exits that call aim_camera_back; a state 5 exit makes no such call in this
    // handler, so this line covers it.
    if (camera == 0 || ld32(camera + AC::kCameraType) != 1) aim_camera_back(c, site, 9);
    if (item != 0) {
      GuestLocal v(c, Vec4::kSize, 4);
      GuestVec4{v.addr()}.store({0.0f, 0.0f, 0.0f, 0.0f});
      c.icall_this(site(10), guest_addr::SceneObject_SetVector216, item, v.addr());
      GuestVec4{item + CharacterScene::kPosition}.store({0.0f, 0.0f, 0.0f, 0.0f});
      st8(item + CharacterScene::kTransformValid, 0);
    }
    c.icall_this(site(11), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    c.icall_this(site(12), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (phase == 0) {
    c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    item = aim_first_attachment(scene);
    camera = aim_camera_current();
    GuestLocal point(c, Vec4::kSize, 4);
    GuestLocal word(c, 4, 4);
    GuestLocal v(c, Vec4::kSize, 4);
    GuestLocal turned(c, Vec4::kSize, 4);
    if (camera != 0 && ld32(camera + AC::kCameraViewValid) != 0 && item != 0) {
      // Only the first two components get new angles; these two are passed back unchanged.
      float keep_z = ldf32(item + AC::kItemVectorZ);
      float keep_w = ldf32(item + AC::kItemVectorW);
      c.icall_this(site(14), guest_addr::Camera_ViewArcSinAngle, camera);
      float pitch = static_cast<float>(c.fpop());
      c.icall_this(site(15), guest_addr::Camera_ViewHeading, camera);
      // Half a turn is added to the view heading and the character's yaw removed, giving the angle
      // relative to the character before wrapping. With pi taken as 3, a heading of 0.5 and a yaw
      // of 1 give 2.5.
      float sum = static_cast<float>(c.fprec_add(c.fpop(), ldf32(guest_data::FloatPi)));
      float rel_in = static_cast<float>(c.fprec(static_cast<double>(sum) - ldf32(scene + CharacterScene::kYaw)));
      c.icall_cdecl(site(16), guest_addr::WrapAngle, rel_in);
      float rel = static_cast<float>(c.fpop());
      GuestVec4{v.addr()}.store({pitch, rel, keep_z, keep_w});
      c.icall_this(site(17), guest_addr::SceneObject_SetVector216, item, v.addr());
      // Turns an arm of length 2.75 by the pitch, then by the relative heading, and subtracts it
      // from the point (0, Float_30EAB0, 0), so the item keeps a fixed distance from that pivot. A
      // turned arm of (1, 2, 3, 4) with the constant at 5 gives (-1, 3, -3, -4).
      c.icall_cdecl(site(18), guest_addr::RotateVectorAboutX, turned.addr(), 0.0f, 2.75f, 0.0f, 0.0f, pitch);
      GuestVec4 t{turned.addr()};
      c.icall_cdecl(site(19), guest_addr::RotateVectorAboutY, v.addr(), t.get(0), t.get(1), t.get(2), t.get(3), rel);
      GuestVec4 o{v.addr()};
      GuestVec4{turned.addr()}.store({-o.get(0),
                                      static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_30EAB0)) - o.get(1))),
                                      -o.get(2), -o.get(3)});
      c.icall_this(site(32), guest_addr::SceneObject_SetPosition, item, turned.addr());
    }
    c.icall_this(site(33), guest_addr::CharacterB_FindAimTarget, self, point.addr(), 0.9f, word.addr());
    // Popped right away to keep the x87 stack balanced, although only the overlay colour at the
    // end uses it.
    double r = c.fpop();
    aim_sequence(c, site, self, scene, point.addr());
    stf32(self + AC::kDecay, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AC::kDecay)) *
                                                       ldf32(guest_data::Float_30E270))));
    c.icall_this(site(34), guest_addr::Character_CheckState5Trigger, self, 10u);
    if (c.al() != 0) {
      // ends the frame
    } else {
      c.icall_this(site(35), guest_addr::Character_WasAction3Pressed, self);
      if (c.al() != 0) {
        // The param must equal kAltParam as a whole; 0x8002 takes the ordinary states.
        c.icall_this(site(36), guest_addr::Character_SetBehaviourState, self, param == AC::kAltParam ? 98u : 82u, 0u, 0u);
        aim_camera_back(c, site, 37);
        c.icall_this(site(38), guest_addr::Character_ConsumeAction, self, 7u);
      } else {
        c.icall_this(site(39), guest_addr::Character_TestPoint10000010, self, 0u);
        if (c.al() == 0) {
          aim_camera_back(c, site, 40);
          c.icall_this(site(41), guest_addr::SceneObject_GetFirstAttachment, scene);
          uint32_t first = c.g_eax;
          if (first != 0) {
            st8(first + AC::kAttachFlags, static_cast<uint8_t>(ld8(first + AC::kAttachFlags) | 1u));
            st8(first + CharacterScene::kTransformValid, 0);
          }
          c.icall_this(site(42), guest_addr::Character_IsActionHeld, self, 4u);
          bool held = c.al() != 0;
          c.icall_this(site(43), guest_addr::Character_IsActionHeld, self, 8u);
          bool held8 = c.al() != 0 && aim_counter_positive();
          held = held || held8;
          // Takes both fire actions out of the suppressed set: 0xFFFF with masks 0x10 and 0x200
          // becomes 0xFDEF.
          st32(self + AC::kSuppressed,
               ld32(self + AC::kSuppressed) & ~(ld32(self + AC::kMaskAction8) | ld32(self + AC::kMaskAction4)));
          uint32_t anim = ld32(scene + CharacterScene::kAnimationId);
          // A held fire action leads to its own follow-up state, with 1 passed if the aimed
          // animation was showing. During the first aim animation the button is ignored and the
          // state ends as if nothing were held.
          if (held && anim != AC::kAnimAim) {
            c.icall_this(site(44), guest_addr::Character_SetBehaviourState, self, param == AC::kAltParam ? 97u : 78u, 0u,
                         anim == AC::kAnimAimed ? 1u : 0u);
          } else {
            c.icall_this(site(45), guest_addr::Character_SetBehaviourState, self, param == AC::kAltParam ? 92u : 1u, 0u, 0u);
            c.icall_this(site(46), guest_addr::Character_ConsumeAction, self, 7u);
          }
        } else {
          st32(self + AC::kOverlayWord, 0);
          // A result below one gives white (1, 1, 1), anything else red (1, 0, 0); the fourth
          // component is left alone.
          float g = r < ldf32(guest_data::FloatOne) ? 1.0f : 0.0f;
          GuestVec4{self + AC::kOverlayColour}.set(0, 1.0f);
          GuestVec4{self + AC::kOverlayColour}.set(1, g);
          GuestVec4{self + AC::kOverlayColour}.set(2, g);
          c.icall_this(site(47), guest_addr::Character_ScreenOverlayStep, self, 1u, 0u, 0u);
        }
      }
    }
  }
  c.ret(8);
}
