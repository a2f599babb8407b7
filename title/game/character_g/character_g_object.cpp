// Character G's object: creation, construction, destruction, the set-up that makes it the
// active character and the shut-down that releases it.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kCharacterGPackageKey = 0x0100008Au;
inline constexpr uint32_t kCharacterGDefaultItem = 0x03000002u;
inline constexpr uint32_t kCharacterGStartAnimation = 0x09000004u;
inline constexpr uint32_t kCharacterGGroupMask = 37;
inline constexpr uint32_t kCharacterGDescriptorKey = 0x17000002u;
inline constexpr uint32_t kCharacterGSlotShowItem = 6;
inline constexpr uint32_t kCharacterGSlotMotionInit = 1;

}  // namespace

// A 5,288-byte block with character G constructed in it, or 0.
GUEST_FUNCTION(0x12FB80, CharacterG_Create) {
  // The allocator is cdecl and gets 5,288 bytes as its first argument and 0 as its second; its
  // result comes back in EAX.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterG::kSize, 0u);
  uint32_t block = c.g_eax;
  // A zero block skips the constructor, and EAX still holds the allocator's 0, which then serves
  // as the result.
  if (block != 0) {
    c.call_this(site(2), CharacterG_Construct, block);
    c.g_eax = block;
  }
  c.ret(0);
}

// CharacterG_Create has already done the return for this call, so the stub adds no ret of its own.
GUEST_FUNCTION(0x12FBE0, CharacterG_CreateStub) { CharacterG_Create(); }

// The compiler's exception frame for a partly built object guards the member constructions;
// its handler has no address of its own in the title's documentation, so it stays out.
GUEST_FUNCTION(0x12F810, CharacterG_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_Construct, self);
  // The vtable goes in after the base constructor, because that constructor may write its own
  // pointer to the same word. Stored earlier, it could be lost, and virtual calls would miss
  // character G's overrides.
  st32(self, guest_data::CharacterG_vtable);
  // Both ends of the sound list start at zero, so the list is empty from construction on.
  // CharacterG_Destruct hands it to SoundList_Stop even if CharacterG_Setup never ran.
  st32(self + CharacterG::kSoundList, 0);
  st32(self + CharacterG::kSoundListLast, 0);
  c.icall_this(site(2), guest_addr::EntryTable10_Clear, self + CharacterG::kZeroMember);
  c.g_eax = self;
  c.ret(0);
}

// Takes the object apart in the reverse of its construction: character G's own sound list is
// stopped while the object is still whole, then the base destructor runs. The memory itself is not
// freed here.
GUEST_FUNCTION(0x12F8A0, CharacterG_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + CharacterG::kSoundList, 0u);
  c.icall_this(site(2), guest_addr::Character_Destruct, self);
  c.ret(0);
}

// The freeing variant is the shared deleting-destructor helper wrapped around CharacterG_Destruct.
GUEST_FUNCTION(0x12F880, CharacterG_DestructAndFree) { deleting_dtor(c, site, CharacterG_Destruct); }

// EAX = 2, or -1 when the model item cannot be made (then nothing changes).
GUEST_FUNCTION(0x12C810, CharacterG_Setup) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites in order, through the loop as well: the three pruning calls take 6 to
  // 8. Adding, dropping or moving a call shifts the number of those after it.
  uint32_t n = 0;
  c.icall_cdecl(site(++n), guest_addr::CreateResourceObj412);
  uint32_t item = c.g_eax;
  // The check comes before the first store to the character or the globals, which is what lets a
  // failure leave everything as it was.
  if (item == 0) {
    c.g_eax = CharacterG::kFailed;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  c.icall_this(site(++n), guest_addr::Object_EnsureSubObjects, item, 2u);
  // Published early, because the code further down reads ActiveCharacter back to choose the
  // control scene.
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);
  c.icall_cdecl(site(++n), guest_addr::SortedKeyTable_Find, kCharacterGPackageKey);
  // The table lookup just above left its result in EAX, and it is passed straight on here. A call
  // placed between the two would overwrite it.
  c.vcall(site(++n), item, kCharacterGSlotShowItem, c.g_eax, kCharacterGDefaultItem);
  st8(scene + CharacterGScene::kByte128, 5);
  st8(scene + CharacterGScene::kTransformValid, 0);
  st32(scene + CharacterGScene::kAnimationId, kCharacterGStartAnimation);
  c.icall_this(site(++n), guest_addr::SceneObject_Attach, scene, item);
  // Slots 0, 1 and 2 of the item each get the same pair of settings, 6 and 1.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(++n), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  }
  st8(item + CharacterGScene::kItemFlags124, 19);
  c.icall_this(site(++n), guest_addr::RateNode_SetRate, item, 60.0f);

  // The factory is called through the pointer held in MotionRecordFactory. The record it returns
  // in EAX becomes the scene object's link in the next call.
  c.icall_cdecl(site(++n), ld32(guest_data::MotionRecordFactory));
  c.icall_this(site(++n), guest_addr::SceneObject_SetLink328, scene, c.g_eax);
  // The record is read back through the scene object rather than kept in a local, so
  // SceneObject_SetLink328 must have stored it first. Its init slot runs before the 0.45 is
  // written, so that value is the one that stays.
  c.vcall(site(++n), ld32(scene + SceneObject::kLinkB), kCharacterGSlotMotionInit);
  stf32(ld32(scene + SceneObject::kLinkB) + CharacterGScene::kMotionFloat128, 0.45f);
  // Fills the parameter block through the object's own vtable, so the vtable must be in place. The
  // starting values below are stored afterwards and win wherever both write the same field.
  c.vcall(site(++n), self, CharacterG::kSlotInitParams, self + CharacterG::kParamBlock);

  stf32(self + CharacterG::kFloat1264, 0.3f);
  stf32(self + CharacterG::kFloat1268, 1.0f);
  stf32(self + CharacterG::kFloat564, 1.0f);
  guest_fill32(self + CharacterG::kAccumA, 0, 4);
  // Float fields are cleared with integer stores too, since an all-zero word is 0.0f.
  st32(self + CharacterG::kSmoothedStick, 0);
  st32(self + CharacterG::kFloat1724, 0);
  st32(self + CharacterG::kQueuedFlags, 0);
  st32(self + CharacterG::kQueuedState, 1);
  st8(self + CharacterG::kPendingReturn, 0);
  st32(self + CharacterG::kWord592, 0);
  st32(self + CharacterG::kEventBits, 0);
  st32(self + CharacterG::kIntegrationCountdown, 0);
  st32(self + CharacterG::kControlFlags, 0);
  st32(self + CharacterG::kBehaviourFlags, 0);
  stf32(self + CharacterG::kFloat1728, 0.075f);
  stf32(self + CharacterG::kFloat1732, 0.075f);
  stf32(self + CharacterG::kFloat1736, 0.075f);
  guest_fill32(self + CharacterG::kMotionVector, 0, 4);
  guest_fill32(self + CharacterG::kVector2148, 0, 4);
  guest_fill32(self + CharacterG::kMomentum, 0, 4);
  GuestVec4{self + CharacterG::kReferencePoint}.copy_from(GuestVec4{scene + CharacterGScene::kPosition});
  GuestVec4{self + CharacterG::kPreviousOrientation}.copy_from(GuestVec4{scene + CharacterGScene::kOrientation});
  // Current, previous and target up vectors all start as (0, 1, 0, 0). This loop clears X, Z and W
  // of the first two, the next sets the three Y components, and the stores after it finish the
  // target.
  for (uint32_t at : {CharacterG::kCurrentUpX, CharacterG::kCurrentUpZ, CharacterG::kCurrentUpW,
                      CharacterG::kPreviousUpX, CharacterG::kPreviousUpZ, CharacterG::kPreviousUpW}) {
    st32(self + at, 0);
  }
  for (uint32_t at : {CharacterG::kCurrentUpY, CharacterG::kPreviousUpY, CharacterG::kTargetUpY}) {
    stf32(self + at, 1.0f);
  }
  st32(self + CharacterG::kTargetUpX, 0);
  st32(self + CharacterG::kTargetUpZ, 0);
  st32(self + CharacterG::kTargetUpW, 0);
  guest_fill32(self + CharacterG::kVector2228, 0, 4);
  st32(self + CharacterG::kProbePhase, 0);
  st32(self + CharacterG::kHoldCooldown, 0);
  st32(self + CharacterG::kCountdownA, 0);
  st32(self + CharacterG::kCountdownB, 0);
  st32(self + CharacterG::kProbe3Height, 0);
  st32(self + CharacterG::kHeightAhead, 0);
  st32(self + CharacterG::kHeightBelow, 0);
  stf32(self + CharacterG::kSpeedTarget, 0.2f);
  stf32(self + CharacterG::kSpeedResponse, 0.2f);
  st32(self + CharacterG::kOverlay, 0);
  st32(self + CharacterG::kKind, CharacterG::kKindG);
  st32(self + CharacterG::kFrameStamp, ld32(guest_data::SteppedFrameCount));
  st32(self + CharacterG::kLaunchCounter, 0);
  // The item receives the address of a matrix inside the character, not a copy, so the character
  // must stay alive for as long as the item uses it.
  st32(item + CharacterGScene::kItemOwnerMember, self + CharacterG::kExtraMatrix);

  c.icall_this(site(++n), guest_addr::Character_SetBehaviourState, self, 1u, 5u, 0u);
  c.icall_this(site(++n), guest_addr::Character_ClearWord1536, self);
  c.icall_this(site(++n), guest_addr::Character_ClearInputHistory, self);
  c.icall_this(site(++n), guest_addr::Character_ResetStateHistory, self);
  c.icall_this(site(++n), guest_addr::Character_SetWord1820, self, 0u);

  if (scene != 0) st32(scene + CharacterGScene::kWord384, 2);
  c.icall_this(site(++n), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               kCharacterGGroupMask);
  c.icall_cdecl(site(++n), guest_addr::InstallBlockCallbackC);
  // Written before the final jump, so anything Character_InitControls stores in this field
  // replaces the 2.
  st32(self + CharacterG::kTargetFlags, 2);
  // This is the character itself, as stored near the top, unless a call in between replaced it.
  // Its own scene object then becomes the control scene.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    st32(self + CharacterG::kWord1336, 0);
    st32(self + CharacterG::kControlScene, ld32(active + CharacterG::kSceneObject));
  }
  c.icall_this(site(++n), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t sub = c.g_eax;
  // The site number advances even when the call is skipped, so the numbering does not depend on
  // the branch.
  ++n;
  if (sub != 0) {
    c.icall_this(site(n), guest_addr::KeyValueArray_Set, sub, kCharacterGDescriptorKey,
                 guest_data::TypeDescriptor_31891C);
  }
  // Ends in the shared control set-up, whose result (2) is the set-up's.
  c.g_ecx = self;
  // This is a tail jump: the target takes the object from ECX and returns to this function's
  // caller, so there is no ret here. ECX is loaded again because the calls above used it for other
  // objects.
  c.ijump(guest_addr::Character_InitControls);
}

// Releases the kind's resources, the companion object and the overlay, clears the active
// character; EAX = 2.
GUEST_FUNCTION(0x12CB90, CharacterG_Shutdown) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, companion);
    // Clearing the global right after the request keeps a later shut-down from asking for the same
    // object's destruction twice.
    st32(guest_data::CurrentThirteenModeObject, 0);
  }
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t overlay = ld32(self + CharacterG::kOverlay);
  if (overlay != 0) {
    // The stop call is left out only when the overlay is of the kept kind and its word 92 is
    // non-zero. A kept kind with word 92 at zero is stopped, and so is an overlay of another kind
    // whatever that word holds.
    if (ld32(overlay + CharacterGScene::kOverlayKind) != CharacterGScene::kOverlayKindKept ||
        ld32(overlay + CharacterGScene::kOverlayWord92) == 0) {
      c.vcall(site(3), overlay, CharacterGScene::kSlotOverlayStop);
    }
    // The field is read again because the stop call may have changed or cleared it. The release
    // goes to whatever overlay is there now, or is skipped if none is left.
    overlay = ld32(self + CharacterG::kOverlay);
    if (overlay != 0) c.vcall(site(4), overlay, CharacterGScene::kSlotOverlayRelease, 1u);
    st32(self + CharacterG::kOverlay, 0);
  }
  c.icall_this(site(5), guest_addr::CharacterG_Step1301F0, self, 0.0f, 1u, 0u);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  // Only the one flag bit is cleared; the owner's other flags keep their values.
  st32(owner + CharacterGScene::kCameraOwnerFlags,
       ld32(owner + CharacterGScene::kCameraOwnerFlags) & ~CharacterGScene::kCameraOwnerFlagBit);
  c.g_eax = CharacterG::kDone;
  c.ret(0);
}
