// Character B's creation, set-up (model item, active character, companion, starting fields,
// state 1) and release, and the removal of its keyed emitters.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The item of a scene object's first attachment, or 0.
uint32_t character_b_first_attachment(uint32_t scene) {
  // The list head points at a node embedded in the item, kListNode bytes past its start, so the
  // subtraction gives back the item itself: with a node offset of 4, a head of 0x542004 yields
  // 0x542000. An empty list has head 0 and must stay 0 instead of wrapping below zero.
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - CharacterBModelItem::kListNode : 0;
}

void character_b_store_vec(uint32_t at, float x, float y, float z, float w) {
  GuestVec4 v{at};
  v.set(0, x);
  v.set(1, y);
  v.set(2, z);
  v.set(3, w);
}

}  // namespace

GUEST_FUNCTION(0x103120, CharacterB_GetClassRecord) {
  c.g_eax = guest_data::CharacterB_ClassRecord;
  c.ret(0);
}

// A 4,944-byte block with the character base constructed in it and character B's table.
GUEST_FUNCTION(0x103130, CharacterB_Create) {
  // A zero result skips the construction and stays in EAX, so the caller sees 0 when there is no
  // memory.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterBObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::Character_Construct, block);
    // Must follow the base constructor, since a table pointer which that call leaves in the first
    // word would otherwise win over character B's.
    st32(block, guest_data::CharacterB_vtable);
    // The constructor may have changed EAX, so the block is put back as the return value.
    c.g_eax = block;
  }
  c.ret(0);
}

// A second guest address for the creation; EAX and the stack clean-up are those of
// CharacterB_Create.
GUEST_FUNCTION(0x1031A0, CharacterB_CreateEntry) { CharacterB_Create(); }

// For keys 1 and 2: the scene object's emitter of that key leaves the camera owner's effect set.
GUEST_FUNCTION(0x101D30, CharacterB_RemoveKeyedEmitters) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  // Both keys take the same steps but through different call sites: the special entry address, 1
  // and 2 for key 1, then 3, 4 and 5 for key 2. A site stands for the return address of one call,
  // so the two passes must not share them.
  for (uint32_t key = 1; key <= 2; ++key) {
    // The first look-up returns to the second entry of the routine.
    uint32_t ret = key == 1 ? guest_addr::CharacterB_RemoveKeyedEmitters_Entry101D3F : site(3);
    c.icall_cdecl(ret, guest_addr::FindEmitterByOwnerAndKey, scene, key);
    uint32_t emitter = c.g_eax;
    if (emitter != 0) {
      // The effect set comes back in EAX and is the next call's object, so nothing that alters EAX
      // may come between the two. It is fetched only once an emitter was found.
      c.icall_this(site(key == 1 ? 1 : 4), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
      c.vcall(site(key == 1 ? 2 : 5), c.g_eax, CharacterBSetup::kSlotRemoveEmitter, emitter);
    }
  }
  c.ret(0);
}

// EAX = 2, or -1 when the model item cannot be made (then nothing changes).
GUEST_FUNCTION(0x101E70, CharacterB_Setup) {
  uint32_t self = c.g_ecx;
  // Numbers the call sites from 1 to 26 in order. It has to advance even where a call is skipped,
  // or later calls would carry the wrong return address: with a companion already present, the
  // bare ++n passes 21, so the placing still uses 22.
  uint32_t n = 0;
  c.icall_cdecl(site(++n), guest_addr::CreateResourceObj412);
  uint32_t item = c.g_eax;
  // Tested before the character, its scene object or the globals are written, so a failed set-up
  // leaves the previous active character in place.
  if (item == 0) {
    c.g_eax = CharacterBObject::kSetupFailed;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  c.icall_this(site(++n), guest_addr::Object_EnsureSubObjects, item, 2u);
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);
  c.icall_cdecl(site(++n), guest_addr::SortedKeyTable_Find, CharacterBSetup::kPackageKey);
  c.vcall(site(++n), item, CharacterBSetup::kSlotShowItem, c.g_eax, CharacterBSetup::kDefaultItem);
  st32(scene + CharacterBSetup::kSceneAnimation, CharacterBSetup::kStartAnimation);
  c.icall_this(site(++n), guest_addr::SceneObject_Attach, scene, item);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(++n), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  }
  st8(item + CharacterBSetup::kItemByte124, 19);
  c.icall_this(site(++n), guest_addr::RateNode_SetRate, item, 60.0f);

  // The factory is a routine pointer held in guest memory and read at call time. The record it
  // returns in EAX becomes the scene object's link, and the next two steps read that link back
  // from the scene object, so they depend on the attachment having stored it.
  c.icall_cdecl(site(++n), ld32(guest_data::MotionRecordFactory));
  c.icall_this(site(++n), guest_addr::SceneObject_SetLink328, scene, c.g_eax);
  c.vcall(site(++n), ld32(scene + SceneObject::kLinkB), CharacterBSetup::kSlotMotionInit);
  stf32(ld32(scene + SceneObject::kLinkB) + CharacterBSetup::kMotionFloat128, 0.5f);

  stf32(self + CharacterBObject::kFloat1732, 0.2f);
  // Runs ahead of the field stores below, so those win wherever this virtual call writes the same
  // fields. kFloat1732 is stored before it, so there the call would have the last word.
  c.vcall(site(++n), self, CharacterBObject::kSlotInitParams, self + CharacterBObject::kParamBlock);

  stf32(self + CharacterBObject::kWord564, 1.0f);
  // The last argument counts 32-bit words, so a fill of 4 clears one four-float vector. All-zero
  // bits are 0.0f, which is why float fields can be cleared with st32 too.
  guest_fill32(self + CharacterBObject::kAccumA, 0, 4);
  st32(self + CharacterBObject::kEasedSpeed, 0);
  st32(self + CharacterBObject::kFloat1724, 0);
  st32(self + CharacterB::kQueuedStateFlag, 0);
  st32(self + CharacterB::kQueuedState, 1);
  st8(self + CharacterBObject::kPendingReturn, 0);
  st32(self + CharacterBObject::kWord592, 0);
  st32(self + CharacterBObject::kEventBits, 0);
  st32(self + CharacterBObject::kIntegrationCountdown, 0);
  st32(self + CharacterB::kControlFlags, 0);
  st32(self + CharacterB::kBehaviourFlags, 0);
  stf32(self + CharacterBObject::kFloat1728, 0.15f);
  stf32(self + CharacterBObject::kFloat1736, 0.2f);
  guest_fill32(self + CharacterBObject::kMotionVector, 0, 4);
  guest_fill32(self + CharacterBObject::kVector2148, 0, 4);
  guest_fill32(self + CharacterBObject::kMomentum, 0, 4);

  // The stored copies start out equal to the scene object's present placement. The position must
  // be filled before the companion is created, because the factory is given this vector's address.
  GuestVec4{self + CharacterBObject::kPreviousPosition}.copy_from(GuestVec4{scene + CharacterBSetup::kScenePosition});
  GuestVec4{self + CharacterBObject::kOrientationCopy}.copy_from(GuestVec4{scene + CharacterBSetup::kSceneOrientation});

  guest_fill32(self + CharacterBObject::kRotationCopy, 0, 4);
  character_b_store_vec(self + CharacterBObject::kUpAxisA, 0.0f, 1.0f, 0.0f, 0.0f);
  character_b_store_vec(self + CharacterBObject::kUpAxisB, 0.0f, 1.0f, 0.0f, 0.0f);
  character_b_store_vec(self + CharacterBObject::kUpAxisC, 0.0f, 1.0f, 0.0f, 0.0f);

  st32(self + CharacterBObject::kProbePhase, 0);
  st32(self + CharacterBObject::kHoldCooldown, 0);
  st32(self + CharacterB::kSegmentMode, 0);
  st32(self + CharacterB::kSegmentPairs, 0);
  st32(self + CharacterBObject::kFloat1856, 0);
  st32(self + CharacterB::kWeightB, 0);
  st32(self + CharacterB::kWeightA, 0);
  stf32(self + CharacterBObject::kSpeedTarget, 0.2f);
  stf32(self + CharacterBObject::kSpeedResponse, 0.2f);
  st32(self + CharacterBObject::kOverlay, 0);
  st32(self + CharacterBObject::kKind, CharacterBObject::kKindB);
  st32(self + CharacterBObject::kStartFrame, ld32(guest_data::SteppedFrameCount));
  uint32_t effect = self + CharacterBObject::kEffectFloats;
  st32(effect + Vec4::kY, 0);
  st32(effect + Vec4::kX, 0);
  st32(effect + Vec4::kW, 0);
  st32(effect + Vec4::kZ, 0);
  // Stores an address inside the character's block, not a copy of the matrix, so the item refers
  // to memory that lasts only as long as the character.
  st32(item + CharacterBSetup::kItemOwnerMember, self + CharacterBObject::kExtraMatrix);

  // Comes after the field stores; moved above them, it could have its results overwritten by
  // starting values such as the queued state of 1.
  c.icall_this(site(++n), guest_addr::Character_SetBehaviourState, self, 1u, 5u, 0u);
  c.icall_this(site(++n), guest_addr::Character_ClearWord1536, self);
  c.icall_this(site(++n), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(++n), guest_addr::Character_ClearInputHistory, self);
  c.icall_this(site(++n), guest_addr::Character_ResetStateHistory, self);
  c.icall_this(site(++n), guest_addr::Character_SetWord1820, self, 0u);

  if (scene != 0) st32(scene + CharacterBSetup::kSceneWord384, 2);
  c.icall_this(site(++n), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               CharacterBSetup::kGroupMask);

  // A companion that already exists is kept. The factory's result is stored even when it is 0, and
  // the two later companion steps test for that.
  if (ld32(guest_data::CurrentThirteenModeObject) == 0) {
    c.icall_this(site(++n), guest_addr::RegisteredObject_CreateFromFactory, self,
                 CharacterBSetup::kCompanionKey, CharacterBSetup::kCompanionWildcard,
                 self + CharacterBObject::kPreviousPosition, 0u, 0u);
    st32(guest_data::CurrentThirteenModeObject, c.g_eax);
  } else {
    ++n;
  }
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  ++n;
  if (companion != 0) c.icall_this(site(n), guest_addr::PlaceCompanionAtRandomSpot, companion);

  c.icall_cdecl(site(++n), guest_addr::InstallBlockCallbackB);
  st32(self + CharacterBObject::kTargetFlags, 2);
  // Read back from the global, not taken from self. The set-up stored self there earlier, so
  // unless a call in between changed it, kControlScene becomes this character's own scene object.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    st32(self + CharacterBObject::kWord1336, 5);
    st32(self + CharacterBObject::kControlScene, ld32(active + CharacterB::kSceneObject));
  }
  companion = ld32(guest_data::CurrentThirteenModeObject);
  ++n;
  if (companion != 0) {
    uint32_t companion_scene = ld32(companion + CharacterB::kSceneObject);
    c.icall_cdecl(site(n), guest_addr::InstallActiveCharacterForwarder,
                  character_b_first_attachment(companion_scene));
    st32(companion + CharacterBSetup::kCompanionWord1172, 0);
    st32(companion + CharacterBSetup::kCompanionWord1180, ld32(companion + CharacterB::kSceneObject));
  }
  c.icall_this(site(++n), guest_addr::CharacterB_SignalModelItem, self, 0u);
  // Has to stay the last call: success writes no EAX of its own, so the 2 the caller gets is what
  // this routine leaves there.
  c.icall_this(site(++n), guest_addr::Character_InitControls, self);
  c.ret(0);
}

// Undoes the set-up's global effects; EAX = 2.
GUEST_FUNCTION(0x102250, CharacterB_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, companion);
    // With the global at 0, the next set-up creates a new companion instead of keeping one whose
    // destruction was requested.
    st32(guest_data::CurrentThirteenModeObject, 0);
  }
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t overlay = ld32(self + CharacterBObject::kOverlay);
  if (overlay != 0) {
    // The stop is skipped in one case only: the kept kind with a nonzero word 92. A kept overlay
    // whose word 92 is 0 is stopped like the other kinds.
    if (ld32(overlay + CharacterBSetup::kOverlayKind) != CharacterBSetup::kOverlayKindKept ||
        ld32(overlay + CharacterBSetup::kOverlayWord92) == 0) {
      c.vcall(site(3), overlay, CharacterBSetup::kSlotOverlayStop);
    }
    // Read afresh because the stop may have cleared or replaced the character's overlay; the old
    // value could then name an object that is already gone.
    overlay = ld32(self + CharacterBObject::kOverlay);
    if (overlay != 0) c.vcall(site(4), overlay, CharacterBSetup::kSlotOverlayRelease, 1u);
    st32(self + CharacterBObject::kOverlay, 0);
  }
  c.icall_this(site(5), guest_addr::CharacterB_RemoveKeyedEmitters, self);
  // Written out because the emitter removal leaves its own value in EAX.
  c.g_eax = CharacterBObject::kSetupDone;
  c.ret(0);
}
