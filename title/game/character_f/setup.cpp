// Character F's set-up: the animated model, the active-character globals, the overlay item, the
// motion record, the starting fields, behaviour state 1, the companion and the two slot faders.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Writes the four components through a GuestVec4 laid over guest address "at", so they land in
// guest memory rather than in a host copy.
void character_f_store_vec(uint32_t at, float x, float y, float z, float w) {
  GuestVec4 v{at};
  v.set(0, x);
  v.set(1, y);
  v.set(2, z);
  v.set(3, w);
}

}  // namespace

// EAX = the controls' set-up result, or -1 when the model item cannot be made (nothing done then).
GUEST_FUNCTION(0x1218C0, CharacterF_Setup) {
  namespace F = CharacterF;
  namespace S = CharacterFSetup;
  // ECX holds the object only on entry. The calls below pass objects of their own, so the
  // character is kept in a local before the first of them.
  uint32_t self = c.g_ecx;
  // Numbers the call sites. It is raised before each use, so the first call is site 1, and the
  // calls in a branch have their numbers taken before the test, so that skipping the branch does
  // not shift the sites after it.
  uint32_t n = 0;
  c.icall_cdecl(site(++n), guest_addr::CreateResourceObj412);
  uint32_t model = c.g_eax;
  if (model == 0) {
    // This exit comes before the active-character globals and the character's fields are written,
    // so a failed model leaves the earlier values in place.
    c.g_eax = S::kSetupFailed;
    c.ret(0);
    return;
  }
  c.icall_this(site(++n), guest_addr::Object_EnsureSubObjects, model, S::kEnsureFlags);
  uint32_t scene = ld32(self + F::kSceneObject);
  // Published early: the control-owner step near the end reads the active character back from this
  // global.
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);

  // The package is looked up once and serves twice: the model binds its record from it here, and
  // the overlay item is created from it below.
  c.icall_cdecl(site(++n), guest_addr::SortedKeyTable_Find, S::kPackageKey);
  uint32_t package = c.g_eax;
  c.vcall(site(++n), model, CharacterFItem::kSlotBind, package, S::kModelRecord);
  st32(scene + CharacterFScene::kAnimationId, S::kStartAnimation);
  c.icall_this(site(++n), guest_addr::SceneObject_Attach, scene, model);
  // One site number is used per pass, so a change to kModelSlots renumbers the sites of all later
  // calls.
  for (uint32_t slot = 0; slot < S::kModelSlots; ++slot) {
    c.icall_this(site(++n), guest_addr::AnimatedModel_SetChannelPruning, model, slot, S::kSlotByte, S::kSlotHalf);
  }
  st8(model + CharacterFItem::kTransform, S::kTransformModel);
  c.icall_this(site(++n), guest_addr::RateNode_SetRate, model, 60.0f);

  // The overlay item, attached to a group object of its own and disabled at first.
  c.icall_cdecl(site(++n), guest_addr::CreateItemForTypedRecord, package, S::kOverlayRecord);
  uint32_t overlay = c.g_eax;
  st32(self + F::kOverlayItem, overlay);
  // All three sites are numbered even when there is no overlay item or no group, which keeps the
  // later numbers fixed.
  uint32_t group_site = site(++n);
  uint32_t attach_site = site(++n);
  uint32_t child_site = site(++n);
  if (overlay != 0) {
    c.icall_cdecl(group_site, guest_addr::NewObject396);
    uint32_t group = c.g_eax;
    // A group object that cannot be made is left out (the title would write through a null
    // pointer); the item then stays unattached.
    if (group != 0) {
      c.icall_this(attach_site, guest_addr::SceneObject_Attach, scene, group);
      st8(group + CharacterFItem::kTransform, S::kTransformModel);
    }
    // The item holds the address of the matrix inside the character, not a copy. Later changes to
    // the matrix reach the item, and the character's memory must outlive the item's use of it.
    st32(overlay + CharacterFItem::kMatrixPointer, self + F::kOverlayMatrix);
    // Clears the enabled bit alone and keeps the other flags: 0xFF becomes 0xFE.
    st8(overlay + CharacterFItem::kFlags16, ld8(overlay + CharacterFItem::kFlags16) & ~CharacterFItem::kEnabled);
    uint32_t m = self + F::kOverlayMatrix;
    // Zeroing 16 words and then writing 1.0 on the diagonal gives the identity matrix, so the item
    // starts with no offset, turn or scale.
    guest_fill32(m, 0, 16);
    for (uint32_t i = 0; i < 4; ++i) stf32(m + Matrix4::element(i, i), 1.0f);
    st8(overlay + CharacterFItem::kTransform, S::kTransformOverlay);
    if (group != 0) c.icall_this(child_site, guest_addr::Group_AttachChild, group, overlay);
  }

  // The motion record, from the creator the title data names.
  c.icall_cdecl(site(++n), ld32(guest_data::MotionRecordFactory));
  // The link call has to store the record in the scene's motion-record field, because the next two
  // lines read it back from there instead of keeping EAX.
  c.icall_this(site(++n), guest_addr::SceneObject_SetLink328, scene, c.g_eax);
  c.vcall(site(++n), ld32(scene + CharacterFScene::kMotionRecord), CharacterFMotion::kSlotInit);
  stf32(ld32(scene + CharacterFScene::kMotionRecord) + CharacterFMotion::kGravity, 0.45f);
  // Runs before the starting fields are stored, so whatever this virtual call leaves in them is
  // replaced below.
  c.vcall(site(++n), self, F::kSlotParams, self + F::kParamBlock);

  stf32(self + F::kWord564, 1.0f);
  // Float fields such as the blend weight can share this loop with the integer ones, since an
  // all-zero word is also 0.0f.
  for (uint32_t off : {F::kWord592, F::kControlFlags, F::kBehaviourFlags, F::kQueuedFlags, F::kSmoothedStick,
                       F::kBlendWeight, F::kGroundNear, F::kGroundAhead, F::kWord1856, F::kProbePhase, F::kIntegrationCountdown,
                       F::kEventBits, F::kHoldCooldown}) {
    st32(self + off, 0);
  }
  st32(self + F::kKind, F::kKindF);
  // A byte store: the three bytes after it are left as they were.
  st8(self + F::kPendingReturn, 0);
  stf32(self + F::kSpeedResponse, 0.2f);
  stf32(self + F::kSpeedTarget, 0.2f);
  stf32(self + F::kFloat1728, 0.15f);
  stf32(self + F::kForwardPush, 0.13f);
  stf32(self + F::kFloat1736, 0.13f);
  st32(self + F::kStartFrame, ld32(guest_data::SteppedFrameCount));
  // Matches the behaviour state 1 that is entered further down.
  st32(self + F::kQueuedState, 1);
  guest_fill32(self + F::kAccumA, 0, 4);
  // Eight words, so the clear runs past the four-word move vector into the four words behind it:
  // 2132 + 7 * 4 = 2160 is the last.
  guest_fill32(self + F::kMoveVector, 0, 8);  // +2132..+2160
  // Must be filled before the companion is created, because the factory call is given the address
  // of this point as its position. The scene object's place and rotation at set-up become the
  // starting reference values.
  GuestVec4{self + F::kReferencePoint}.copy_from(GuestVec4{scene + CharacterFScene::kPosition});
  GuestVec4{self + F::kPreviousRotation}.copy_from(GuestVec4{scene + CharacterFScene::kRotation});
  guest_fill32(self + F::kVector2228, 0, 4);
  character_f_store_vec(self + F::kUpAxisA, 0.0f, 1.0f, 0.0f, 0.0f);
  character_f_store_vec(self + F::kUpAxisB, 0.0f, 1.0f, 0.0f, 0.0f);
  character_f_store_vec(self + F::kUpAxisC, 0.0f, 1.0f, 0.0f, 0.0f);
  guest_fill32(self + F::kMomentum, 0, 4);
  st32(self + F::kOverlayFirst, 0);
  st32(self + F::kOverlaySecond, 0);
  st32(self + F::kCountdownA, 0);
  st32(self + F::kCountdownB, 0);
  // As with the overlay, the model keeps an address inside the character.
  st32(model + CharacterFItem::kMatrixPointer, self + F::kModelMember);
  uint32_t progress = guest_data::GameProgressRecord;
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) & ~CharacterFProgress::kDerivedClear);
  // The word at +52, between these two, is deliberately not touched; the launch meter at +44 is
  // cleared later.
  st32(progress + CharacterFProgress::kWord48, 0);
  st32(progress + CharacterFProgress::kWord56, 0);

  // The state call and the resets after it come once the starting fields are stored, so they work
  // on known values and not on leftover memory.
  c.icall_this(site(++n), guest_addr::Character_SetBehaviourState, self, 1u, S::kStateFlags, 0u);
  c.icall_this(site(++n), guest_addr::Character_ClearWord1536, self);
  c.icall_this(site(++n), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(++n), guest_addr::Character_ClearInputHistory, self);
  c.icall_this(site(++n), guest_addr::Character_ResetStateHistory, self);
  c.icall_this(site(++n), guest_addr::Character_SetWord1820, self, 0u);
  c.icall_this(site(++n), guest_addr::Character_ResetFloats1968, self, 0u);

  if (scene != 0) st32(scene + CharacterFScene::kWord384, S::kSceneWord384);
  c.icall_this(site(++n), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, S::kGroupMask);

  uint32_t factory_site = site(++n);
  uint32_t place_site = site(++n);
  // A companion that already exists is kept and the factory is not called. A factory result of
  // zero is stored as it is, and the companion steps below are then skipped.
  if (ld32(guest_data::CurrentThirteenModeObject) == 0) {
    c.icall_this(factory_site, guest_addr::RegisteredObject_CreateFromFactory, self, S::kCompanionKey,
                 S::kWildcardKey, self + F::kReferencePoint, 0u, 0u);
    st32(guest_data::CurrentThirteenModeObject, c.g_eax);
  }
  // Read back from the global so that one path serves both a new and an existing companion; either
  // is placed again.
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) c.icall_this(place_site, guest_addr::PlaceCompanionAtRandomSpot, companion);

  c.icall_this(site(++n), guest_addr::InstallBlockCallbackC, self);
  st32(self + F::kLookMode, S::kLookMode);
  // Taken from the global and not from self, so the control scene follows the active character as
  // it stands after the calls above.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    st32(self + F::kControlOwnerCount, 1);
    st32(self + F::kControlScene, ld32(active + F::kSceneObject));
  }
  uint32_t forwarder_site = site(++n);
  // Loaded again because calls have run since the last read.
  companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) {
    uint32_t companion_scene = ld32(companion + CharacterFCompanion::kSceneObject);
    c.icall_cdecl(forwarder_site, guest_addr::InstallActiveCharacterForwarder,
                  character_f_first_attachment(companion_scene));
    st32(companion + CharacterFCompanion::kWord1172, 0);
    st32(companion + CharacterFCompanion::kScene1180, ld32(companion + CharacterFCompanion::kSceneObject));
  }
  st32(progress + CharacterFProgress::kLaunchMeter, 0);
  // Both faders use the package key looked up above and differ in their record ID and slot.
  c.icall_this(site(++n), guest_addr::LinkedEntry_Init, self + F::kFaderA, S::kPackageKey, S::kFaderAId,
               S::kFaderASlot);
  c.icall_this(site(++n), guest_addr::LinkedEntry_Init, self + F::kFaderB, S::kPackageKey, S::kFaderBId,
               S::kFaderBSlot);
  // Must stay the last call: its EAX is left untouched and becomes the result of the whole set-up.
  c.icall_this(site(++n), guest_addr::Character_InitControls, self);
  c.ret(0);
}
