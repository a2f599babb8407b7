// The three-stage object's phase steps: the opening, the stage change with its descent and its
// spawned objects, and the ending with the progress flag and the lift of the character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace {
namespace T = ThreeStageObject;
namespace E = ThreeStageEnding;

// Guest address of the object's position vector, which lies inside its scene object; callers read
// x, y, z and w from there straight out of guest memory.
uint32_t three_stage_pos_of(uint32_t object) {
  return ld32(object + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
}

// Whether the object's sequence (virtual slot 119) still runs.
bool three_stage_sequence_running(GuestContext& c, uint32_t ret, uint32_t self) {
  c.vcall(ret, self, T::kSlotSequenceRunning);
  // Just the low byte of EAX counts, as for a guest bool: a return of 0x100 reads as not running.
  return c.al() != 0;
}

// Back to phase 0, the character told once.
void three_stage_phase_running(GuestContext& c, uint32_t ret, uint32_t self) {
  // The phase doubles as the guard for telling the character once: the steps that call this may
  // run again, and with the phase already 0 there is no second call.
  if (ld32(self + T::kPhase) == 0) return;
  st32(self + T::kPhase, 0);
  c.vcall(ret, ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotLeaveEncounter, 1u);
}

// Shows the HUD and copies the object's meter into it as a raw word, so the float's bits arrive
// unchanged.
void three_stage_show_hud(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t hud = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(ret, guest_addr::ScreenObject_SetByte585Word616, hud, E::kHudShown, E::kHudMeterMode);
  st32(hud + HudMeter::kValue, ld32(self + EventObjectBase::kMeter));
}
}  // namespace

// Polls the opening sequence and returns at once while it runs. After that, every call collects
// the stage objects and refreshes the HUD again; the phase guards only the call to the character.
GUEST_FUNCTION(0xB54B0, ThreeStageObject_StepOpening) {
  uint32_t self = c.g_ecx;
  if (three_stage_sequence_running(c, site(1), self)) return c.ret(0);
  three_stage_phase_running(c, site(2), self);
  c.icall_this(site(3), guest_addr::ThreeStageObject_CollectStageObjects, self);
  three_stage_show_hud(c, site(4), self);
  c.ret(0);
}

// Once the stage-change sequence is over: one descent, back to phase 0, the HUD shown, the links
// switched on and up to three objects spawned beside the farthest link.
GUEST_FUNCTION(0xB7620, ThreeStageObject_StepStageChange) {
  uint32_t self = c.g_ecx;
  if (three_stage_sequence_running(c, site(1), self)) return c.ret(0);
  // Set before the call, so that the descent step finds its counter at 180 rather than at whatever
  // value was there before.
  st32(self + T::kCycleCount, static_cast<uint32_t>(T::kDescentWait));
  c.icall_this(site(2), guest_addr::ThreeStageObject_StepDescend, self);
  three_stage_phase_running(c, site(3), self);
  three_stage_show_hud(c, site(4), self);
  // Incremented before use in the loop, so the five calls take sites 5 to 9 and the call after
  // them is site 10. Link 4 goes first, then links 0 to 3.
  uint32_t n = 4;
  for (uint32_t field : {T::kLink4, T::kLink0, T::kLink1, T::kLink2, T::kLink3}) {
    c.vcall(site(++n), ld32(self + field), T::kSlotSetActive, 1u);
  }
  c.icall_this(site(10), guest_addr::ThreeStageObject_LinkGeometryB, self);
  uint32_t far = c.g_eax;
  float p[4];
  // Without a far link the spawn point is link 0's own position, all four components taken as they
  // are.
  if (far == 0) {
    uint32_t at = three_stage_pos_of(ld32(self + T::kLink0));
    for (uint32_t i = 0; i < 4; ++i) p[i] = ldf32(at + 4 * i);
  } else {
    uint32_t at = three_stage_pos_of(far);
    uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
    p[0] = ldf32(at + Vec4::kX);
    // The far link gives x, z and w, but the height is the character's y plus 1, so the objects
    // appear level with the character and not with the link.
    p[1] = static_cast<float>(c.fprec_add(ldf32(cp + Vec4::kY), ldf32(guest_data::FloatOne)));
    p[2] = ldf32(at + Vec4::kZ);
    p[3] = ldf32(at + Vec4::kW);
  }
  uint32_t count = ld32(self + EventObjectBase::kCounter);
  // The test is unsigned and the loop bound inclusive: a counter of 0 visits one slot, 2 visits
  // all three, and 3 or more, or a negative value, visits none. This also keeps the index inside
  // the three slots.
  if (count <= 2) {
    for (uint32_t i = 0; i <= count; ++i) {
      uint32_t slot = self + T::kSpawned + 4 * i;
      if (ld32(slot) == 0) {
        c.icall_cdecl(site(11), guest_addr::SpawnTemplateAtPointRandomYaw, p[0], p[1], p[2], p[3]);
        st32(slot, c.g_eax);
      }
      // x moves on even when the slot was already filled, so a slot keeps its place in the row:
      // starting from x 30, slot 1 belongs at 31 whether or not slot 0 was spawned now.
      p[0] = static_cast<float>(c.fprec_add(p[0], ldf32(guest_data::FloatOne)));
    }
  }
  c.ret(0);
}

// The last hit of the last stage: the HUD hidden, stage 5, the ending sequence, the progress
// marks, and the character lifted by the total lowering.
GUEST_FUNCTION(0xB4AA0, ThreeStageObject_StartEnding) {
  uint32_t self = c.g_ecx;
  uint32_t hud = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(1), guest_addr::ScreenObject_SetByte585Word616, hud, 0u, 0u);
  st32(self + T::kStage, static_cast<uint32_t>(T::kStageEnded));
  c.vcall(site(2), self, T::kSlotSpawnSequence, ThreeStageSpawn::kSequenceModel, ThreeStageSpawn::kSequenceEnding, 1u, 1u);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.vcall(site(3), character, EncounterCharacter::kSlotEnterEncounter, 1u);
  c.icall_this(site(4), guest_addr::SetProgressFlag, guest_data::ProgressFlags, E::kProgressFlag);
  c.icall_this(site(5), guest_addr::AreaFlags_Set, guest_data::AreaFlagTable, E::kAreaFlag, E::kAreaValue, E::kAreaApply);
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | E::kDerivedBit);

  uint32_t cs = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t cp = cs + SceneObjectApi::kPosition;
  uint32_t cr = cs + SceneObjectApi::kRotation;
  // The inner sum stays at the working FPU precision and is stored as a float only at the end;
  // rounding it earlier can change the last bit. With a lowering of 77 and y at 2 the height is
  // 79.25.
  float y = static_cast<float>(c.fprec_add(ldf32(guest_data::FloatQuarter),
                                           c.fprec_add(ldf32(self + T::kTotalLowering), ldf32(cp + Vec4::kY))));
  // x, z and w go over as raw words. The rotation's y component is replaced by 0 while its other
  // three are kept.
  c.vcall(site(6), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotPlace, ld32(cp + Vec4::kX), y,
          ld32(cp + Vec4::kZ), ld32(cp + Vec4::kW), ld32(cr + Vec4::kX), 0.0f, ld32(cr + Vec4::kZ), ld32(cr + Vec4::kW));
  c.vcall(site(7), ld32(guest_data::ActiveCharacter), T::kSlotSetActive, 0u);
  c.vcall(site(8), self, T::kSlotSetActive, 0u);
  c.vcall(site(9), ld32(self + T::kLink4), T::kSlotSetActive, 0u);
  uint32_t escort = ld32(self + T::kEscort);
  if (escort != 0) {
    st32(escort + GameObject::kFlags, ld32(escort + GameObject::kFlags) | EventObjectBase::kReleaseSpawned);
    st32(self + T::kEscort, 0);
  }
  // Empty slots are skipped, since the stage change may have filled fewer than three. The mark
  // goes into word 952 here, not into the flags word used for the escort.
  for (uint32_t i = 0; i < T::kSpawnedCount; ++i) {
    uint32_t obj = ld32(self + T::kSpawned + 4 * i);
    if (obj != 0) st32(obj + GameObject::kWord952, ld32(obj + GameObject::kWord952) | EventObjectBase::kReleaseHeld);
  }
  c.ret(0);
}

// EAX = 2 while the ending sequence runs, then -1 once everything is raised back and handed over.
GUEST_FUNCTION(0xB5510, ThreeStageObject_StepEnding) {
  uint32_t self = c.g_ecx;
  if (three_stage_sequence_running(c, site(1), self)) {
    c.g_eax = 2;
    return c.ret(0);
  }
  uint32_t l5 = ld32(self + T::kLink4);
  uint32_t item = object_interface_model_item(l5);
  // The present model item is hidden before the end variant is attached. The OR keeps the other
  // flag bits, and a link without an item skips this.
  if (item != 0) st8(item + ThreeStageScene::kItemFlags, static_cast<uint8_t>(ld8(item + ThreeStageScene::kItemFlags) | ThreeStageScene::kItemHidden));
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, l5, ThreeStageScene::kEndVariant, 0u, 0u, 0u, 0u);
  // Read once, before the field is cleared below, so that the links, link 4 and the current point
  // all rise by the same amount.
  double h = ldf32(self + T::kTotalLowering);
  float y1 = 0.0f;
  bool first = true;
  // The new height is the link's present scene y plus the lowering. y1 keeps link 0's result for
  // the target and centre heights further down.
  for (uint32_t field : {T::kLink0, T::kLink1, T::kLink2, T::kLink3}) {
    uint32_t link = ld32(self + field);
    float y = static_cast<float>(c.fprec_add(ldf32(three_stage_pos_of(link) + Vec4::kY), h));
    stf32(link + ThreeStageLink::kHeight, y);
    if (first) y1 = y;
    first = false;
  }
  l5 = ld32(self + T::kLink4);
  c.icall_this(site(3), guest_addr::HeightPlatform_SetHeight, l5,
               static_cast<float>(c.fprec_add(ldf32(three_stage_pos_of(l5) + Vec4::kY), h)));
  stf32(self + T::kPoint + Vec4::kY, static_cast<float>(c.fprec_add(ldf32(self + T::kPoint + Vec4::kY), h)));
  // Copied after the point was raised; the target's y is overwritten below, so only x, z and w of
  // this copy last.
  GuestVec4{self + T::kTarget}.copy_from(GuestVec4{self + T::kPoint});
  st32(self + T::kTotalLowering, 0);
  // Target and centre end up 1 below link 0's restored height: 20 raised by 5 gives 25, and both
  // get 24.
  float ty = static_cast<float>(c.fprec_sub(y1, ldf32(guest_data::FloatOne)));
  stf32(self + T::kTarget + Vec4::kY, ty);
  stf32(self + T::kCentre + Vec4::kY, ty);
  three_stage_phase_running(c, site(4), self);
  c.icall_cdecl(site(5), guest_addr::CameraCreateByType, static_cast<uint32_t>(FocusCamera::kTypeNormal), E::kCameraMode,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
  c.vcall(site(6), ld32(guest_data::ActiveCharacter), T::kSlotSetActive, 1u);
  uint32_t n = 6;
  for (uint32_t field : {T::kLink0, T::kLink1, T::kLink2, T::kLink3}) {
    c.vcall(site(++n), ld32(self + field), T::kSlotSetActive, 1u);
  }
  c.vcall(site(11), ld32(guest_data::ActiveCharacter), EncounterCharacter::kSlotSetPose, E::kCharacterPose);
  c.icall_this(site(12), guest_addr::ScreenGroup_ApplyTimed, ld32(guest_data::GameStateInGameScreen), E::kHudGroup,
               E::kHudTime);
  // Set last, because the calls above return their values through the same register.
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}
