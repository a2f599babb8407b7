// Character A's set-up entry and its release when it leaves play.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/frame_update.h"
#include "title/game/character_a/setup_release.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace {

inline constexpr uint32_t kDefaultDefinition = 0x0300001A;
inline constexpr uint32_t kSetupPackageKey = 0x01000004;
inline constexpr uint32_t kSetupEntryId = 0x03000064;
inline constexpr uint32_t kSetupAnimation = 0x09000004;
inline constexpr uint8_t kSetupTransformFlags = 0x13;
inline constexpr uint32_t kSetupGroupMask = 0x25;
inline constexpr uint32_t kSetupThirteenKeyA = 0x4100000E;
inline constexpr uint32_t kSetupThirteenKeyB = 0x41000001;
inline constexpr uint32_t kSetupProgressTimer = 44;  // GameProgressRecord +44, f32
inline constexpr uint32_t kReleaseResult = 2;
inline constexpr uint32_t kModeSlotRelease = 8;
inline constexpr uint32_t kOwnedRelease = 0xFFFFFFFFu;  // -1: release the owned objects
inline constexpr uint32_t kReleaseObjectRemove = 0x20;

// The first screen overlay (+3336) and the words that decide its slot-5 call.
inline constexpr uint32_t kOverlay = 3336;
inline constexpr uint32_t kOverlayWord88 = 88;
inline constexpr uint32_t kOverlayWord92 = 92;
inline constexpr uint32_t kOverlayKindKept = 4;
inline constexpr uint32_t kOverlaySlotHide = 5;
inline constexpr uint32_t kOverlaySlotRelease = 28;

}  // namespace

// (definitionId), pops 4: makes this character A the controlled character. EAX = 2.
GUEST_FUNCTION(0xDE5B0, CharacterA_Setup) {
  namespace S = CharacterASetup;
  uint32_t self = c.g_ecx;
  uint32_t definition = c.arg(0);
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  c.icall(site(1), guest_addr::CreateResourceObj412);
  uint32_t m = c.g_eax;
  // The sub-objects are ensured before the code below follows pointers held in m to write a byte
  // and set up the ID slots.
  c.icall_this(site(2), guest_addr::Object_EnsureSubObjects, m, 1u);
  c.icall_this(site(3), guest_addr::Object_EnsureSubObjects, m, 2u);
  st8(ld32(m + S::kModelSub396) + S::kSub396Byte70, 1);
  c.icall_this(site(4), guest_addr::Object_InitIdSlots, ld32(m + S::kModelTargetBlock), 4u);
  // Published early, so the calls that follow can already find this character and its scene
  // through the globals. The code further down also reads the character back from here.
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);
  c.icall_cdecl(site(5), guest_addr::SortedKeyTable_Find, kSetupPackageKey);
  // Passes on the table entry that the lookup has just left in EAX, so no other guest call may
  // come between the two.
  c.vcall(site(6), m, 6, c.g_eax, definition);
  st32(scene + S::kSceneAnimation, kSetupAnimation);
  c.icall_this(site(7), guest_addr::SceneObject_Attach, scene, m);
  c.icall(site(8), guest_addr::NewObject396);
  uint32_t n = c.g_eax;
  c.icall_this(site(9), guest_addr::SceneObject_Attach, scene, n);
  st8(n + S::kModelTransform, kSetupTransformFlags);
  // The model receives the address of the array inside this character, not a copy, so later
  // changes to the array are visible through the model. The flag on the next line is added without
  // disturbing the other bits.
  st32(m + S::kModelKeys, self + CharacterA::kKeyedArray);
  st16(m + S::kModelFlags, ld16(m + S::kModelFlags) | S::kModelHasKeys);
  // Channels 0, 1 and 2 get the same settings, using call sites 10 to 12.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(10 + slot), guest_addr::AnimatedModel_SetChannelPruning, m, slot, 6u, 1u);
  }
  c.icall_this(site(13), guest_addr::RateNode_SetRate, m, 60.0f);
  st8(m + S::kModelTransform, kSetupTransformFlags);
  // The factory is a function pointer read from guest data, so the record's concrete kind is
  // decided by whatever is installed there.
  c.icall(site(14), ld32(guest_data::MotionRecordFactory));
  uint32_t r = c.g_eax;
  c.icall_this(site(15), guest_addr::SceneObject_SetLink328, scene, r);
  c.vcall(site(16), r, 1);
  // The record is reached through the scene's link, so the link call above has to come first. The
  // value is written as the bit pattern of a float, like the rates further down.
  st32(ld32(scene + SceneObject::kLinkB) + S::kModelRecordFloat128, 0x3EB33333u);  // 0.35
  c.vcall(site(17), self, 83, self + S::kParamBlock);

  stf32(self + S::kWord564, 1.0f);
  // An integer zero has the same bits as the float 0.0, so float fields can be cleared with plain
  // word stores.
  st32(self + S::kAccumA + Vec4::kW, 0);
  st32(self + S::kAccumA + Vec4::kZ, 0);
  st32(self + S::kAccumA + Vec4::kY, 0);
  st32(self + S::kAccumA + Vec4::kX, 0);
  st32(self + S::kSmoothedStickMagnitude, 0);
  st32(self + S::kModelEntryValue, 0);
  st8(self + CharacterA::kQueuedBit, 0);
  st32(self + CharacterA::kQueuedState, 1);
  st8(self + CharacterA::kPendingReturn, 0);
  st32(self + S::kWord592, 0);
  st32(self + S::kRequestFlags, 0);
  st32(self + S::kIntegrationCountdown, 0);
  st32(self + CharacterA::kControlFlags, 0);
  st32(self + CharacterA::kBehaviourFlags, 0);
  st32(self + S::kRate1728, 0x3E19999Au);  // 0.15
  st32(self + S::kRate1732, 0x3E051EB8u);  // 0.13
  st32(self + S::kRate1736, 0x3E051EB8u);
  guest_fill32(self + S::kDisplacement, 0, 4);
  guest_fill32(self + S::kVector2148, 0, 4);
  guest_fill32(self + S::kMomentum, 0, 4);
  // The stored position and orientation start equal to the scene's current ones, so a comparison
  // made before the scene moves finds no difference. The stored position is also what the factory
  // call below receives.
  GuestVec4{self + S::kPositionBefore}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  GuestVec4{self + S::kOrientationPrev}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  // All three vectors start as (0, 1, 0, 0), so current, previous and target agree and no turn is
  // pending between them.
  for (uint32_t unit : {S::kCurrentUp, S::kPreviousUp, S::kTargetUp}) {
    GuestVec4 v{self + unit};
    v.set(0, 0.0f);
    v.set(1, 1.0f);
    v.set(2, 0.0f);
    v.set(3, 0.0f);
  }
  guest_fill32(self + S::kVector2228, 0, 4);
  st32(self + S::kWord4940, 0);
  st32(self + S::kProbeCycleState, 0);
  st32(self + S::kHoldCooldown, 0);
  st32(self + S::kWord1988, 0);
  st32(self + S::kProbe1Height, 0);
  st32(self + S::kProbe2Height, 0);
  st32(self + S::kProbe3Height, 0);
  stf32(self + S::kFloat1860, 5.0f);
  stf32(self + S::kSpeedTarget, 0.2f);
  stf32(self + S::kSpeedResponse, 0.2f);
  st32(self + CharacterA::kSlotItem1, 0);
  st32(self + CharacterA::kSlotItem2, 0);
  st32(self + S::kSmoothed, 0);
  st32(self + S::kSmoothedTarget, 0);
  st32(self + S::kOverlay, 0);
  st32(self + S::kOwnedA, 0);
  st32(self + S::kOwnedB, 0);
  guest_fill32(self + S::kWorkWords, 0, 10);
  st32(self + S::kKind, 1);
  // Records the frame counter at set-up, so elapsed frames can be had by subtracting this from a
  // later count.
  st32(self + S::kStartFrame, ld32(guest_data::SteppedFrameCount));
  uint32_t progress = guest_data::GameProgressRecord;
  stf32(progress + kSetupProgressTimer, 900.0f);
  st32(guest_data::ProgressCountdown1, 0);
  st32(progress + CharacterAFrame::kProgressCountdown2, 0);
  // Drops the second countdown's bit together with the countdown itself and leaves the other
  // derived bits as they were.
  st32(guest_data::ProgressDerivedBits,
       ld32(guest_data::ProgressDerivedBits) & ~CharacterAFrame::kDerivedCountdown2);
  // The bit pattern of the largest finite float.
  st32(self + S::kLargestDistance, 0x7F7FFFFFu);
  guest_fill32(self + S::kWords5052, 0, 4);
  guest_fill32(self + S::kPullVelocity, 0, 4);
  // The model is given the address of a matrix stored inside this character, so the two share one
  // matrix.
  st32(m + S::kModelMatrix, self + S::kExtraMatrix);
  // The state calls come after the block of resets above. Run earlier, anything they wrote into
  // those fields would be overwritten.
  c.icall_this(site(18), guest_addr::Character_SetBehaviourState, self, 1u, 5u, 0u);
  c.icall_this(site(19), guest_addr::Character_ClearWord1536, self);
  c.icall_this(site(20), guest_addr::Character_ResetFloats1968, self, 0u);
  c.icall_this(site(21), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(22), guest_addr::Character_ClearInputHistory, self);
  c.icall_this(site(23), guest_addr::Character_ResetStateHistory, self);
  c.icall_this(site(24), guest_addr::Character_SetWord1820, self, 0u);
  if (scene != 0) {
    st32(scene + S::kSceneWord384, 2);
    c.icall_this(site(25), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
                 kSetupGroupMask);
  }
  // An object that already exists is kept and reused; a new one is created only when the global is
  // empty. The result is stored even if it is zero, which is why it is read back and tested before
  // use.
  if (ld32(guest_data::CurrentThirteenModeObject) == 0) {
    c.icall_this(site(26), guest_addr::RegisteredObject_CreateFromFactory, self, kSetupThirteenKeyA,
                 kSetupThirteenKeyB, self + S::kPositionBefore, 0u, 0u);
    st32(guest_data::CurrentThirteenModeObject, c.g_eax);
  }
  uint32_t thirteen = ld32(guest_data::CurrentThirteenModeObject);
  if (thirteen != 0) {
    c.icall_this(site(27), guest_addr::PlaceCompanionAtRandomSpot, thirteen);
  }
  c.icall(site(28), guest_addr::InstallBlockCallbackA);
  // Both globals are read again from here on instead of using the earlier values, because the
  // calls in between may have changed them.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    st32(self + S::kControlOwnerCount, 10);
    st32(self + S::kControlScene, ld32(active + CharacterA::kSceneObject));
  }
  thirteen = ld32(guest_data::CurrentThirteenModeObject);
  if (thirteen != 0) {
    uint32_t tscene = ld32(thirteen + S::kThirteenScene);
    uint32_t head = ld32(tscene + SceneObject::kAttachHead);
    // The list head points 4 bytes into the item, so 4 is taken off to reach its start. An empty
    // list has to stay 0; subtracting regardless would give 0xFFFFFFFC.
    uint32_t item = head == 0 ? 0 : head - 4;
    c.icall_cdecl(site(29), guest_addr::InstallActiveCharacterForwarder, item);
    st32(thirteen + S::kThirteenWord1172, 0);
    st32(thirteen + S::kThirteenScene1180, ld32(thirteen + S::kThirteenScene));
  }
  c.icall_this(site(30), guest_addr::LinkedEntry_Init, self + CharacterA::kLinkedEntry,
               kSetupPackageKey, kSetupEntryId, 1u);
  // The counter is raised before each use, so the four mode sub-objects take sites 31 to 34 and
  // the next call carries on at 35.
  uint32_t call = 30;
  for (uint32_t sub : {CharacterA::kModeDefault, CharacterA::kMode4, CharacterA::kMode2,
                       CharacterA::kModeLarge}) {
    c.vcall(site(++call), self + sub, 6);
  }
  c.icall_this(site(35), guest_addr::CharacterA_GetModeSubObject, self);
  // Runs after every mode sub-object has had its slot-6 call, so the one chosen here has already
  // been through it.
  c.vcall(site(36), c.g_eax, 5, 1u);
  if ((ld8(guest_data::ObjectTableCursorFlags) & 1u) != 0) {
    c.icall_this(site(37), guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
    uint32_t w = c.g_eax;
    // Only two values choose another starting state: 2 gives 57 and 3 gives 56. Anything else
    // gives 0, which keeps the state set earlier.
    uint32_t candidate = w == 2 ? 57u : (w == 3 ? 56u : 0u);
    if (candidate != 0) {
      c.icall_this(site(38), guest_addr::ObjectTableCursor_GetEntry,
                   guest_data::ObjectTableCursor);
      // The entry returned by the call above is used directly as the object of this one, and a
      // zero answer leaves the ordinary start in place.
      c.icall_this(site(39), guest_addr::SmallObject_CallMember240, c.g_eax,
                   ld32(guest_data::CurrentNodeIndex));
      if (c.g_eax != 0) {
        st32(self + CharacterA::kLeaveId, 0);
        // Replaces behaviour state 1, which was set above. In this start the companion object is
        // not wanted either, so its destruction is requested and the global cleared, and the
        // reduced-frame flag is added to the behaviour flags that were zeroed earlier.
        c.icall_this(site(40), guest_addr::Character_SetBehaviourState, self, candidate, 0u, 0u);
        uint32_t t = ld32(guest_data::CurrentThirteenModeObject);
        if (t != 0) {
          c.icall_this(site(41), guest_addr::RegisteredObject_RequestDestroy, t);
          st32(guest_data::CurrentThirteenModeObject, 0);
        }
        st32(self + CharacterA::kBehaviourFlags,
             ld32(self + CharacterA::kBehaviourFlags) | CharacterAFrame::kReducedFrame);
      }
    }
  }
  // The last call before returning, so the EAX it leaves is what the caller receives.
  c.icall_this(site(42), guest_addr::Character_InitControls, self);
  c.ret(4);
}

// No arguments: EAX = 2, the result of the second control reset.
GUEST_FUNCTION(0xDEB70, CharacterA_SetupDefault) {
  uint32_t self = c.g_ecx;
  // The set-up ends with this same call, so the controls are initialised three times along this
  // path: before it, at its end and once more after it.
  c.icall_this(site(1), guest_addr::Character_InitControls, self);
  c.icall_this(site(2), guest_addr::CharacterA_Setup, self, kDefaultDefinition);
  c.icall_this(site(3), guest_addr::Character_InitControls, self);
  c.ret(0);
}

// No arguments: EAX = 2.
GUEST_FUNCTION(0xDEBA0, CharacterA_Release) {
  uint32_t self = c.g_ecx;
  // Runs while the globals still name this character; they are cleared only further down.
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  uint32_t thirteen = ld32(guest_data::CurrentThirteenModeObject);
  if (thirteen != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, thirteen);
    // The destruction is only requested, so the global is cleared at once to stop later code from
    // picking up an object on its way out. It also lets the next set-up create a new one.
    st32(guest_data::CurrentThirteenModeObject, 0);
  }
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t overlay = ld32(self + kOverlay);
  if (overlay != 0) {
    // The slot-5 call is left out only when both conditions hold: word 88 is 4 and word 92 is not
    // zero. With word 88 at 4 and word 92 at 0 the call is still made.
    if (!(ld32(overlay + kOverlayWord88) == kOverlayKindKept &&
          ld32(overlay + kOverlayWord92) != 0)) {
      c.vcall(site(3), overlay, kOverlaySlotHide);
    }
    // Read again because the slot-5 call may have changed the field; using the old pointer could
    // then reach an overlay that is already gone.
    overlay = ld32(self + kOverlay);
    if (overlay != 0) c.vcall(site(4), overlay, kOverlaySlotRelease, 1u);
    st32(self + kOverlay, 0);
  }
  // The companion is held by serial and not by pointer, so one that has already disappeared simply
  // gives 0 and is skipped.
  c.icall_this(site(5), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterA::kCompanionSerial), 0u);
  uint32_t o = c.g_eax;
  if (o != 0) {
    // Only marks the object by adding a flag to those it has; nothing is freed here. The serial is
    // cleared so that this character no longer refers to it.
    st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | kReleaseObjectRemove);
    st32(self + CharacterA::kCompanionSerial, 0);
  }
  c.icall_this(site(6), guest_addr::CharacterA_CreateSlotItems, self);
  uint32_t n = 6;
  for (uint32_t sub : {CharacterA::kModeDefault, CharacterA::kMode4, CharacterA::kMode2,
                       CharacterA::kModeLarge}) {
    // Goes through the same four sub-objects, in the same order, as the slot-6 calls in the
    // set-up.
    c.vcall(site(++n), self + sub, kModeSlotRelease);
  }
  // Passes -1 as the mode, which asks for the owned objects to be released instead of a normal
  // update.
  c.icall_this(site(11), guest_addr::CharacterA_UpdateRadarOverlay, self, kOwnedRelease, 0u);
  n = 11;
  for (uint32_t list : {CharacterA::kSoundList2, CharacterA::kSoundList1}) {
    c.icall_this(site(++n), guest_addr::SoundList_IsAnyActive, self + list);
    // Only AL carries the answer, so the rest of EAX is ignored. A list with nothing active is
    // left alone.
    if (c.al() != 0) c.icall_this(site(++n), guest_addr::Sound_StopList, self + list);
  }
  // Set after the last call, because each guest call may leave its own value in EAX.
  c.g_eax = kReleaseResult;
  c.ret(0);
}
