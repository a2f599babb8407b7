// Character D's per-frame update (input refresh, sounds, pad shortcuts, one movement step by the
// mode word, orientation, effects and the plane-crossing camera) and the check of the free mode.
#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_d/character_d.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/node_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"

namespace {

constexpr uint32_t kCharacterDNoRefresh = 0;

// The game-state transition to the progress screen.
void character_d_start_transition(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::GameState_BeginLoad, guest_data::GameState, guest_data::GameProgress);
}

// Clears the two path bits in the record's flag byte and leaves the others as they are.
void character_d_clear_path_flags(uint32_t model) {
  uint32_t flags = model + CharacterDModelRecord::kFlags;
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath1);
  st8(flags, ld8(flags) & ~CharacterDModelRecord::kFlagPath0);
}

}  // namespace

// AL = 0; a set free-mode byte is left at once: the body is placed again where it stands.
GUEST_FUNCTION(0x11F720, CharacterD_UpdateFreeMode) {
  uint32_t self = c.g_ecx;
  if (ld8(self + CharacterD::kFreeMode) != 0) {
    // The byte is cleared before anything else is done, so one request places the body once and
    // later frames skip the block.
    st8(self + CharacterD::kFreeMode, 0);
    uint32_t scene = ld32(self + CharacterD::kSceneObject);
    st8(scene + SceneNode::kRotationMode, 0);
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_cdecl(site(1), guest_addr::CameraCreateByType, CharacterDSetup::kCameraPlace,
                  CharacterDSetup::kCameraModePlain, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    // The scene object is fetched again because creating the camera may have changed the pointer.
    scene = ld32(self + CharacterD::kSceneObject);
    character_d_clear_path_flags(ld32(scene + SceneObject::kLinkB));
    // The four position words are read after the camera call and passed by value, so the body is
    // placed where the node stands at that moment.
    GuestVec4 pos{scene + SceneNode::kPosition};
    c.icall_this(site(2), guest_addr::CharacterD_PlaceAt, self, ld32(pos.at(0)), ld32(pos.at(1)),
                 ld32(pos.at(2)), ld32(pos.at(3)));
  }
  c.set_al(0);
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x11FDE0, CharacterD_FrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t countdown = ld32(guest_data::PlacementCountdown);
  // The countdown stops at 0; without the test it would wrap round to the largest 32-bit value.
  if (countdown != 0) st32(guest_data::PlacementCountdown, countdown - 1);
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  // The position is copied before the calls that can move the node, so it is the one the frame
  // began with.
  GuestVec4{self + CharacterD::kFramePosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  {
    // The local takes guest stack space for the out value and gives it back at the end of the
    // block. Only its low 16 bits are kept.
    GuestLocal code(c, 4, 4);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(),
                 scene + SceneNode::kPosition);
    st16(scene + CharacterDScene::kLocation, ld16(code.addr()));
  }
  c.icall_this(site(2), guest_addr::Character_RecordInputSample, self);
  {
    GuestLocal m(c, 4, 4);
    // The angle is written straight into the character, but the magnitude goes to a local, because
    // the old one is still needed for the smoothing.
    c.icall_this(site(3), guest_addr::Character_GetDelayedStick, self, self + CharacterD::kStickAngle, m.addr());
    float cur = ldf32(self + CharacterD::kStickMagnitude);
    float mag = ldf32(m.addr());
    // A rising magnitude moves only part of the way, while a falling or equal one is taken at
    // once. From 0.2 towards 1.0, a factor of 0.25 would give 0.2 + 0.8 x 0.25 = 0.4.
    if (cur < mag) {
      // Each step is rounded by itself to the precision in force; folding them into one expression
      // could change the last bits of the result.
      double d = c.fprec(static_cast<double>(mag) - static_cast<double>(cur));
      d = c.fprec(d * static_cast<double>(ldf32(guest_data::Float_2F61A0)));
      stf32(self + CharacterD::kStickMagnitude, static_cast<float>(c.fprec(d + static_cast<double>(cur))));
    } else {
      st32(self + CharacterD::kStickMagnitude, ld32(m.addr()));
    }
  }
  // This comes before the movement step, so a body that was placed again moves from its new
  // position in the same frame. The returned AL is not used.
  c.call_this(site(4), CharacterD_UpdateFreeMode, self);
  c.icall_this(site(5), guest_addr::CharacterD_UpdateSounds, self);
  c.vcall(site(6), ld32(self + CharacterD::kSceneObject), CharacterDFrame::kSceneSlotUpdate);

  if (ld8(ld32(guest_data::SettingsBlockPointer) + CharacterDSettings::kPadShortcuts) != 0) {
    uint32_t pad = ld32(guest_data::PadManagerObject);
    if ((ld8(pad + PadManagerBase::kPressed) & CharacterDFrame::kShortcutPathButton) != 0) {
      uint32_t mode = ld32(self + CharacterD::kMode);
      // The shortcut works as a switch: in path mode it drops the mode bit together with the
      // record's path flags, otherwise it resets the body to a path.
      if ((mode & CharacterD::kModePath) != 0) {
        st32(self + CharacterD::kMode, mode & ~CharacterD::kModePath);
        scene = ld32(self + CharacterD::kSceneObject);
        character_d_clear_path_flags(ld32(scene + SceneObject::kLinkB));
      } else {
        c.icall_this(site(7), guest_addr::CharacterD_ResetBodyToPath, self);
      }
    }
    // The pad manager is read again, as the path shortcut may have made calls since the first
    // read.
    pad = ld32(guest_data::PadManagerObject);
    uint32_t port = ld8(guest_data::ActivePadIndex);
    if ((ld32(pad + PadManagerBase::kPressed + 4 * port) & CharacterDFrame::kShortcutLeaveButton) != 0) {
      c.icall_cdecl(site(8), guest_addr::FindSmallObjectAtCharacter, kCharacterDNoRefresh);
      uint32_t small = c.g_eax;
      // Without a small object there is no record to mark; the transition still starts.
      if (small != 0) {
        // Records lie one after another, so the address is the table's base plus index times
        // record size; index 2 is two record sizes in.
        uint32_t record = guest_data::SmallObjectRecords + ld32(small + SmallObject::kIndex) * SmallObjectRecord::kSize;
        c.icall_this(site(9), guest_addr::SmallObjectRecord_SetWithGlobal, record, CharacterDFrame::kLeaveValue);
      }
      character_d_start_transition(c, site(10));
    }
  }

  // The mode is read only now, so a shortcut that changed it already decides this frame's step.
  // Approach wins over path when both bits are set.
  uint32_t mode = ld32(self + CharacterD::kMode);
  if ((mode & CharacterD::kModeApproach) != 0) {
    c.icall_this(site(11), guest_addr::CharacterD_PointApproachStep, self);
  } else if ((mode & CharacterD::kModePath) != 0) {
    c.icall_this(site(12), guest_addr::CharacterD_Mode1Step, self);
  } else if ((ld32(self + CharacterD::kControlFlags) & CharacterD::kControlSuspended) == 0) {
    c.icall_this(site(13), guest_addr::CharacterD_NormalModeStep, self);
  }
  c.icall_this(site(14), guest_addr::CharacterD_UpdateModelOrientation, self);
  c.icall_this(site(15), guest_addr::CharacterD_UpdateActionEffects, self);
  c.icall_this(site(16), guest_addr::CharacterD_TestPlaneCrossing, self);
  if (c.al() != 0) {
    // A crossing starts the hold: flag, camera and a timer at 0. If another crossing is reported
    // during the hold, the timer starts over.
    st32(self + CharacterD::kBehaviourFlags, ld32(self + CharacterD::kBehaviourFlags) | CharacterD::kBehaviourCamera9);
    c.icall_cdecl(site(17), guest_addr::CameraCreateByType, CharacterDSetup::kCameraHold,
                  CharacterDSetup::kCameraModePlain, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
    st32(self + CharacterD::kHoldTimer, 0);
  }
  // This also runs in the frame of the crossing itself, so the timer leaves that frame already
  // holding one frame's share.
  if ((ld32(self + CharacterD::kBehaviourFlags) & CharacterD::kBehaviourCamera9) != 0) {
    double t = c.fprec(static_cast<double>(ldf32(self + CharacterD::kHoldTimer)) +
                       static_cast<double>(ldf32(guest_data::BaseOverFrameRate)));
    stf32(self + CharacterD::kHoldTimer, static_cast<float>(t));
    // The unrounded sum is compared, not the float just stored. Reaching the limit exactly ends
    // the hold.
    if (!(t < static_cast<double>(ldf32(guest_data::Float_2F0A9C)))) {
      // Dropping the flag keeps the next frame from starting the transition a second time.
      st32(self + CharacterD::kBehaviourFlags,
           ld32(self + CharacterD::kBehaviourFlags) & ~CharacterD::kBehaviourCamera9);
      character_d_start_transition(c, site(18));
      st32(self + CharacterD::kHoldTimer, 0);
    }
  }
  // The frame-end slot is called in every frame, even when no movement step ran or a transition
  // has just begun.
  c.vcall(site(19), self, CharacterD::kSlotFrameEnd);
  c.g_eax = CharacterDFrame::kResult;
  c.ret(0);
}
