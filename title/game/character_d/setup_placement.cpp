// Character D's set-up as the active character, its placement at a position (model record, body
// orientation, parts), placement with angles, the tuning copies between the current movement
// block and the settings block, and the reset of the body onto the path.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_d/character_d.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Shared by the two attach calls in set-up, which differ only in their variant.
constexpr uint32_t kCharacterDAttachOptions = 0;
constexpr uint32_t kCharacterDAttachResource = 0;
constexpr uint32_t kCharacterDAttachScale = 1;

// Clears the in-game screen's gauge fields (the screen object may not exist yet).
void character_d_clear_gauge() {
  // Read again on each call instead of being kept, so a screen created later is picked up.
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  if (screen == 0) return;
  st8(screen + CharacterDGauge::kOn, 0);
  st8(screen + CharacterDGauge::kOff, 0);
  st32(screen + CharacterDGauge::kWord612, 0);
  st32(screen + CharacterDGauge::kValue, 0);
}

// Writes (0, 1, 0, 0), the Y axis with a zero fourth component.
void character_d_store_up(uint32_t at) {
  GuestVec4 v{at};
  v.set(0, 0.0f);
  v.set(1, 1.0f);
  v.set(2, 0.0f);
  v.set(3, 0.0f);
}

// The four words of the 16-byte vector argument that starts at stack argument `first`.
struct CharacterDVecArg {
  uint32_t w[4];
};
// Keeps the words as raw bits, so a vector can be passed on by value without any float conversion.
CharacterDVecArg character_d_vec_arg(const GuestContext& c, int first) {
  return {{c.arg(first), c.arg(first + 1), c.arg(first + 2), c.arg(first + 3)}};
}

}  // namespace

// EAX = the placement's result, or -1 when part 3 cannot be made (or without a scene object).
GUEST_FUNCTION(0x11FAC0, CharacterD_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  // Numbers the call sites. It is advanced outside the scene check below, so later calls keep the
  // same numbers whether or not there is a scene object.
  uint32_t n = 0;
  st32(self + CharacterD::kBlendLevel, 0);
  st32(self + CharacterD::kHoldTimer, 0);
  st8(self + CharacterD::kFreeMode, 0);
  st32(self + CharacterD::kControlFlags, 0);
  if (scene != 0) st32(self + CharacterD::kHeading, ld32(scene + SceneNode::kRotation + Vec4::kY));
  // The character becomes the active one before anything can fail, and a return of -1 does not
  // undo this.
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);
  ++n;
  if (scene != 0) {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(n), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(),
                 scene + SceneNode::kPosition);
    // Only the low 16 bits of the returned code are stored.
    st16(scene + CharacterDScene::kLocation, ld16(code.addr()));
  }
  st32(self + CharacterD::kMode, 0);
  st32(self + CharacterD::kStickMagnitude, 0);
  st32(self + CharacterD::kKind, CharacterD::kKindD);
  // CharacterD_PlaceAt creates a model record only when this field is zero, so clearing it here
  // asks for a new one.
  st32(self + CharacterD::kModelRecord, 0);
  st32(self + CharacterD::kBehaviourFlags, 0);
  st8(self + CharacterD::kSoundRequest, 0);
  if (scene != 0) {
    // Copied before the height is raised below, so the reference point keeps the original y.
    GuestVec4{self + CharacterD::kReferencePoint}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  }
  st32(self + CharacterD::kCompanionSerial, 0xFFFFFFFFu);
  st8(self + CharacterD::kSoundsMuted, 0);
  for (uint32_t flag : CharacterDSetup::kProgressFlags) {
    c.icall_this(site(++n), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  }
  // The word was zeroed above; this clears just the two lowest bits, so other bits set during the
  // progress flag calls survive.
  st32(self + CharacterD::kBehaviourFlags, ld32(self + CharacterD::kBehaviourFlags) & ~3u);
  // Tested this late so that the fields above are reset even without a scene object. From here on
  // the scene pointer is used unchecked.
  if (scene == 0) {
    c.g_eax = CharacterDSetup::kResultFailed;
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(++n), guest_addr::SortedKeyTable_Find, CharacterDSetup::kPackageKey);
  // The find result goes straight from EAX into this call, so no other guest call may come between
  // the two.
  c.icall_cdecl(site(++n), guest_addr::CreateItemForTypedRecord, c.g_eax, CharacterDSetup::kPart3Id);
  uint32_t part3 = c.g_eax;
  // Stored before the test, so the field holds zero rather than an old part when creation fails.
  st32(self + CharacterD::kPart3, part3);
  if (part3 == 0) {
    c.g_eax = CharacterDSetup::kResultFailed;
    c.ret(0);
    return;
  }
  c.icall_this(site(++n), guest_addr::GameObject_AttachModelResource, self, CharacterDSetup::kPart1Variant,
               CharacterDSetup::kPackageKey, kCharacterDAttachOptions, kCharacterDAttachResource,
               kCharacterDAttachScale);
  st32(self + CharacterD::kPart1, c.g_eax);
  c.icall_this(site(++n), guest_addr::GameObject_AttachModelResource, self, CharacterDSetup::kPart2Variant,
               CharacterDSetup::kPackageKey, kCharacterDAttachOptions, kCharacterDAttachResource,
               kCharacterDAttachScale);
  // The result is not tested here; CharacterD_PlaceAt skips part 2 when the field is zero.
  st32(self + CharacterD::kPart2, c.g_eax);
  c.icall_this(site(++n), guest_addr::SceneObject_Attach, scene, part3);
  uint32_t y_at = scene + SceneNode::kPosition + Vec4::kY;
  // Raises the scene object before its position is copied to the frame position and handed to
  // CharacterD_PlaceAt, so both receive the raised y. The sum follows the x87 control word and is
  // then rounded to a float.
  stf32(y_at, static_cast<float>(c.fprec(static_cast<double>(ldf32(y_at)) +
                                         static_cast<double>(ldf32(guest_data::TurnTwistWindowEndDefault)))));
  // Each write to a node's position or rotation here is followed by clearing this byte; a new
  // write needs the same step.
  st8(scene + SceneNode::kWorldValid, 0);
  st32(scene + CharacterDScene::kAnimationId, CharacterDScene::kStartAnimation);
  // Applies the same pair of values to each channel slot of part 3.
  for (uint32_t slot = 0; slot < CharacterDSetup::kPart3Slots; ++slot) {
    c.icall_this(site(++n), guest_addr::AnimatedModel_SetChannelPruning, part3, slot,
                 CharacterDSetup::kPart3SlotValue, CharacterDSetup::kPart3SlotHalf);
  }
  c.icall_this(site(++n), guest_addr::RateNode_SetRate, part3, 60.0f);
  c.vcall(site(++n), self, CharacterD::kSlotInitActions, 0u, 0u);
  stf32(self + CharacterD::kFloat564, 1.0f);
  GuestVec4{self + CharacterD::kFramePosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  guest_fill32(self + CharacterD::kVector2132, 0, 4);
  // The three up vectors start out equal, all along Y.
  character_d_store_up(self + CharacterD::kUpVectorB);
  character_d_store_up(self + CharacterD::kUpVectorC);
  character_d_store_up(self + CharacterD::kUpVectorA);
  c.icall_this(site(++n), guest_addr::Character_ClearInputHistory, self);
  st32(scene + CharacterDScene::kWord384, CharacterDScene::kWord384Value);
  GuestVec4 pos{scene + SceneNode::kPosition};
  // The position travels as four raw words on the stack, so CharacterD_PlaceAt can write it back
  // to the same scene node without reading its own output.
  c.call_this(site(++n), CharacterD_PlaceAt, self, ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)),
              ld32(pos.at(3)));
  // This may also be -1, when the placement finds no movement entry, and it is passed on as the
  // result of the set-up.
  uint32_t result = c.g_eax;
  character_d_clear_gauge();
  c.g_eax = result;
  c.ret(0);
}

// EAX = 2, or -1 when the model record has no movement entries.
GUEST_FUNCTION(0x11E980, CharacterD_PlaceAt) {
  uint32_t self = c.g_ecx;
  // The vector lies on the guest stack as four words. Its address is used directly, and the 16
  // bytes are popped on return.
  uint32_t position = c.arg_addr(0);
  // Runs before the model record is tested, so a change this call makes to that field is taken
  // into account.
  c.vcall(site(1), self, CharacterD::kSlot127, 1u);
  if (ld32(self + CharacterD::kModelRecord) == 0) {
    // The creator's address is loaded from the type descriptor at run time. The settings byte is
    // set only on this branch, when a record is made, not when an existing one is reused.
    uint32_t creator = ld32(guest_data::CharacterDModelRecord_TypeDescriptor + CharacterDTypeDescriptor::kCreator);
    c.icall_cdecl(site(2), creator);
    st32(self + CharacterD::kModelRecord, c.g_eax);
    st8(ld32(guest_data::SettingsBlockPointer) + CharacterDSettings::kModelCreated, 1);
  }
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  c.icall_this(site(3), guest_addr::SceneObject_SetLink328, scene, model);
  st8(self + CharacterD::kJumpArmed, 0);
  c.icall_this(site(4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               CharacterDScene::kGroupMask);
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{position});
  st8(scene + SceneNode::kWorldValid, 0);
  // The record pointer is loaded again from the character after calls, here and further down,
  // instead of relying on the earlier copy.
  model = ld32(self + CharacterD::kModelRecord);
  c.icall_this(site(5), guest_addr::CharacterDModelRecord_FindEntry, model, CharacterDSetup::kPlaceEntry);
  uint32_t entry = c.g_eax;
  // By now the scene object has been linked and moved, so a return of -1 means the placement
  // stopped halfway, before the body was initialised.
  if (entry == 0) {
    c.g_eax = CharacterDSetup::kResultFailed;
    c.ret(16);
    return;
  }
  c.icall_this(site(6), guest_addr::CharacterD_LoadTuning, self);
  model = ld32(self + CharacterD::kModelRecord);
  // The body takes its parameters from the entry just found, not from the current movement block
  // that CharacterD_LoadTuning reads.
  c.icall_this(site(7), guest_addr::RollingBody_Init, model, position, entry + CharacterDMoveBlock::kParams);
  {
    GuestLocal q(c, 16, 4);
    scene = ld32(self + CharacterD::kSceneObject);
    // Reads the scene rotation while it still holds the angles; it is zeroed further down.
    c.icall_this(site(8), guest_addr::QuatFromEuler, q.addr(), scene + SceneNode::kRotation,
                 static_cast<uint32_t>(ld8(scene + SceneNode::kRotationMode)));
    GuestVec4 qv{q.addr()};
    // Setting w to 1 changes the length of the quaternion, so this has to come before the
    // normalising.
    if (ldf32(qv.at(3)) < ldf32(guest_data::FloatTenThousandth)) qv.set(3, 1.0f);
    double x = qv.get(0), y = qv.get(1), z = qv.get(2), w = qv.get(3);
    // Each square and each partial sum is rounded to the precision in the control word, in the
    // order y, z, w, x. Adding them in another order could change the last bit of the length.
    double s = c.fprec(c.fprec(y * y) + c.fprec(z * z));
    s = c.fprec(s + c.fprec(w * w));
    s = c.fprec(s + c.fprec(x * x));
    // A NaN passes this negated test but fails the length test inside, so the quaternion is then
    // stored as it is.
    if (!(s < static_cast<double>(ldf32(guest_data::FloatZero)))) {
      double len = c.fprec_sqrt(s);
      // A length at or under the minimum is left alone, which avoids dividing by zero or by a tiny
      // number.
      if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
        double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
        qv.set(0, static_cast<float>(c.fprec(x * f)));
        qv.set(1, static_cast<float>(c.fprec(y * f)));
        qv.set(2, static_cast<float>(c.fprec(z * f)));
        qv.set(3, static_cast<float>(c.fprec(w * f)));
      }
    }
    model = ld32(self + CharacterD::kModelRecord);
    // The orientation goes into the model record, not into the scene object.
    GuestVec4{model + CharacterDModelRecord::kOrientation}.copy_from(qv);
  }
  // Parts 3 and 2 take over the scene object's angles; part 1 is not included. A part that was
  // never made is skipped.
  for (uint32_t part_field : {CharacterD::kPart3, CharacterD::kPart2}) {
    uint32_t part = ld32(self + part_field);
    if (part == 0) continue;
    GuestVec4{part + SceneNode::kRotation}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    st8(part + SceneNode::kWorldValid, 0);
  }
  // Must stay after the quaternion and the part copies, which both read these angles; cleared
  // earlier, they would all receive zero.
  guest_fill32(scene + SceneNode::kRotation, 0, 4);
  st8(scene + SceneNode::kWorldValid, 0);
  c.vcall(site(9), self, CharacterD::kSlotInitParams, self + CharacterD::kParamBlock);
  scene = ld32(self + CharacterD::kSceneObject);
  if (scene != 0) st32(scene + CharacterDScene::kWord384, CharacterDScene::kWord384Value);
  // Set-up zeroes the mode word and CharacterD_PlaceWithAngles clears this bit before they call
  // here, so this step serves a caller that leaves path mode on.
  if ((ld32(self + CharacterD::kMode) & CharacterD::kModePath) != 0) {
    c.call_this(site(10), CharacterD_ResetBodyToPath, self);
  }
  // Contacts are switched on last, once the body has its position, its orientation and any reset
  // to the path.
  st8(ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kContactsEnabled, 1);
  character_d_clear_gauge();
  c.g_eax = CharacterDSetup::kResultOk;
  c.ret(16);
}

// Takes two 16-byte vectors, position then angles, which makes eight stack words and 32 bytes to
// pop. Placement comes first and the angles after it, because CharacterD_PlaceAt gives the parts
// the scene object's old rotation and would overwrite angles set earlier.
GUEST_FUNCTION(0x11F8C0, CharacterD_PlaceWithAngles) {
  uint32_t self = c.g_ecx;
  CharacterDVecArg position = character_d_vec_arg(c, 0);
  CharacterDVecArg angles = character_d_vec_arg(c, 4);
  // The heading is the y angle, copied as raw bits.
  st32(self + CharacterD::kHeading, angles.w[1]);
  // The path bit has to be off before the placement, which would otherwise put the body back on
  // the path instead of at the given position.
  st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) &
                                     ~(CharacterD::kModePath | CharacterD::kModePlacedWithAngles));
  c.call_this(site(1), CharacterD_PlaceAt, self, position.w[0], position.w[1], position.w[2], position.w[3]);
  c.call_this(site(2), CharacterD_SetPositionAndAngles, self, position.w[0], position.w[1], position.w[2],
              position.w[3], angles.w[0], angles.w[1], angles.w[2], angles.w[3]);
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  c.icall_cdecl(site(3), guest_addr::CameraCreateByType, CharacterDSetup::kCameraPlace,
                CharacterDSetup::kCameraModeCopy, scene, 0u, 0u);
  // Set again only after the placement and the camera request, so the bit is off while both run.
  st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) | CharacterD::kModePlacedWithAngles);
  // Uses the y now in the scene node, so it must follow the call that sets the position. The
  // offset is added in double and the sum stored as a float.
  stf32(self + CharacterD::kPlacementHeight,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + Vec4::kY)) +
                                   static_cast<double>(ldf32(guest_data::Float_2F1A40)))));
  // Without a camera owner or a current camera there is nothing to refresh.
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (camera != 0) {
    // The flag is set before the refresh call, so the camera can see it there; the other bits are
    // kept.
    st32(camera + CharacterDSetup::kCameraFlags,
         ld32(camera + CharacterDSetup::kCameraFlags) | CharacterDSetup::kCameraFlagPlaced);
    c.vcall(site(4), camera, CharacterDSetup::kCameraSlotRefresh);
  }
  // Restarts the countdown on each placement, even when there is no camera to refresh.
  st32(guest_data::PlacementCountdown, CharacterDSetup::kPlacementFrames);
  character_d_clear_gauge();
  c.icall_this(site(5), guest_addr::Object_StopOwnedEmitters, self);
  c.ret(32);
}

// Writes the position to both the scene node and the model record, so that the two agree. The
// angles go only to the part rotations, and the scene node's own rotation is left alone.
GUEST_FUNCTION(0x11F9F0, CharacterD_SetPositionAndAngles) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{c.arg_addr(0)});
  st8(scene + SceneNode::kWorldValid, 0);
  c.vcall(site(1), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotSetPosition,
          c.arg_addr(0));
  // The angles begin at stack word 4, right after the four words of the position.
  c.icall_this(site(2), guest_addr::CharacterD_SetPartRotations, self, c.arg_addr(4), 1u);
  c.ret(32);
}

// The current movement block's tuning values into the settings block.
GUEST_FUNCTION(0x1189D0, CharacterD_LoadTuning) {
  uint32_t self = c.g_ecx;
  // The block lies inside the model record, so its address is an offset and not a loaded pointer.
  uint32_t block = ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kBlock;
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  // The parameters are consecutive four-byte words, copied as one run; the single values after
  // them are moved as raw words, so their bits do not change.
  guest_copy(settings + CharacterDSettings::kTuningParams, block + CharacterDMoveBlock::kParams,
             4 * CharacterDMoveBlock::kParamCount);
  st32(settings + CharacterDSettings::kTuningJumpArg, ld32(block + CharacterDMoveBlock::kJumpArg));
  st32(settings + CharacterDSettings::kTuningStickFactor, ld32(block + CharacterDMoveBlock::kStickFactor));
  st32(settings + CharacterDSettings::kTuningSteerSpeed, ld32(block + CharacterDMoveBlock::kSteerSpeed));
  st32(settings + CharacterDSettings::kTuningBaseSpeed, ld32(block + CharacterDMoveBlock::kBaseSpeed));
  st32(settings + CharacterDSettings::kTuningBumpLow, ld32(block + CharacterDMoveBlock::kBumpLow));
  st32(settings + CharacterDSettings::kTuningBumpHigh, ld32(block + CharacterDMoveBlock::kBumpHigh));
  st32(settings + CharacterDSettings::kTuningBumpDistance, ld32(block + CharacterDMoveBlock::kBumpDistance));
  c.ret(0);
}

// The settings block's tuning values into the table entry of the current block's ID (not into the
// current block itself); a blended block has no entry of its own.
GUEST_FUNCTION(0x118920, CharacterD_SaveTuning) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  // The ID is read from the current block, and it decides which table entry receives the values.
  uint32_t key = ld32(model + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kId);
  if (key == CharacterDMoveBlock::kBlendedId) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::CharacterDModelRecord_FindEntry, model, key);
  uint32_t entry = c.g_eax;
  // An empty table has no entry to write to.
  if (entry != 0) {
    uint32_t settings = ld32(guest_data::SettingsBlockPointer);
    // Mirrors CharacterD_LoadTuning: the same parameter run and the same seven single values, in
    // the other direction. A value added to one must be added to the other, or an edit would be
    // lost between loading and saving.
    guest_copy(entry + CharacterDMoveBlock::kParams, settings + CharacterDSettings::kTuningParams,
               4 * CharacterDMoveBlock::kParamCount);
    st32(entry + CharacterDMoveBlock::kJumpArg, ld32(settings + CharacterDSettings::kTuningJumpArg));
    st32(entry + CharacterDMoveBlock::kStickFactor, ld32(settings + CharacterDSettings::kTuningStickFactor));
    st32(entry + CharacterDMoveBlock::kSteerSpeed, ld32(settings + CharacterDSettings::kTuningSteerSpeed));
    st32(entry + CharacterDMoveBlock::kBaseSpeed, ld32(settings + CharacterDSettings::kTuningBaseSpeed));
    st32(entry + CharacterDMoveBlock::kBumpLow, ld32(settings + CharacterDSettings::kTuningBumpLow));
    st32(entry + CharacterDMoveBlock::kBumpHigh, ld32(settings + CharacterDSettings::kTuningBumpHigh));
    st32(entry + CharacterDMoveBlock::kBumpDistance, ld32(settings + CharacterDSettings::kTuningBumpDistance));
  }
  c.ret(0);
}

// Mode 1 on the path at the body's position; EAX = 0.
GUEST_FUNCTION(0x11D170, CharacterD_ResetBodyToPath) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  uint32_t flags = model + CharacterDModelRecord::kFlags;
  // Both path flags share one byte and are added with OR, so its other bits stay. They are set
  // before the reset call, which can therefore rely on them.
  st8(flags, ld8(flags) | CharacterDModelRecord::kFlagPath1);
  st8(flags, ld8(flags) | CharacterDModelRecord::kFlagPath0);
  c.icall_this(site(1), guest_addr::CharacterDModelRecord_ResetToPath, model);
  // Adds the path bit without touching the other mode bits, so a later CharacterD_PlaceAt will
  // come back through this reset.
  st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) | CharacterD::kModePath);
  // The rate, the ramp speed and its timer restart from zero, so nothing from the movement before
  // the reset carries over onto the path.
  st32(self + CharacterD::kMode1Rate, 0);
  st32(self + CharacterD::kRampSpeed, 0);
  st32(self + CharacterD::kRampTimer, 0);
  c.g_eax = 0;
  c.ret(0);
}
