// The mode-stack object's set-up (model, parameter block, listener keys, the fields of the
// behaviour, the first mode from the package set's phase) and its end.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_class_factories.h"

namespace {
namespace M = ModeStackObject;
namespace MS = ModeStackSetup;

// Finds the package set by key alone, without a class check, and answers 0 when there is none. The
// ret argument is the caller's call site, so each use needs its own number.
uint32_t mode_stack_package_set(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, MS::kPackageSetKey, 0u);
  return c.g_eax;
}
}  // namespace

// EAX = 2 when the model was attached, else -1 (always -1 for an object restored in mode 22).
GUEST_FUNCTION(0xB9A90, ModeStackObject_SetUp) {
  uint32_t self = c.g_ecx;
  // Cleared before anything else because ModeStackObject_AcquireExtraPackages, called near the
  // end, returns at once when this byte is not 0.
  st8(self + M::kExtraPackages, 0);
  // Becomes 2 only when a model is attached. A missing model does not stop the set-up: everything
  // after the block below still runs.
  uint32_t result = 0xFFFFFFFFu;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, 0u, 0u, 1u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    // The loop uses call sites from 2 upwards and the next call has site 5, so the numbers fit
    // three channels. Another channel count would need the later sites renumbered.
    for (uint32_t i = 0; i < ThreeStageScene::kChannels; ++i) {
      c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                   static_cast<uint32_t>(ThreeStageScene::kChannelValue), ThreeStageScene::kChannelFlag);
    }
    c.icall_this(site(5), guest_addr::RateNode_SetRate, item, ThreeStageScene::kItemRate);
    st8(item + MS::kItemTransformFlags, MS::kItemTransformValue);
    for (uint32_t i = 0; i < 3; ++i) stf32(item + MS::kItemScale + 4 * i, MS::kScale);
    st32(item + MS::kItemScale + Vec4::kW, 0);
    st8(item + MS::kItemWorldValid, 0);
    c.icall_this(site(6), guest_addr::Object_InitIdSlots, ld32(item + MS::kItemIdObject), 1u);
    c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.0f, 1.0f, 0.5f, 1.0f);
    c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, 0.5f);
    c.icall_this(site(9), guest_addr::RegisteredObject_SetFlag4, self);
    result = 2;
  }
  st8(self + M::kTrack, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The scene is given a pointer to data inside this object, and the flag tells it to use that
  // data. The virtual call that follows is passed the whole block.
  st32(scene + ThreeStageScene::kParamData, self + M::kParamBlockData);
  st16(scene + ThreeStageScene::kRenderFlags,
       static_cast<uint16_t>(ld16(scene + ThreeStageScene::kRenderFlags) | ThreeStageScene::kUsesParamData));
  c.vcall(site(10), self, M::kSlotParamBlock, self + M::kParamBlock);
  if (scene != 0) c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, MS::kGroupMask);
  c.vcall(site(12), self, M::kSlotListenerEntry, 0u, 0u);
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(entry + MS::kListenerKey1, MS::kKey41);
    st32(entry + MS::kListenerKey2, MS::kKey42);
  }
  c.icall_this(site(13), guest_addr::EventObjectBase_SetNormalCameraMode, self);
  st32(self + EventObjectBase::kKind, 0);
  st32(self + EventObjectBase::kPoints, 0);
  // The meter starts full, and the HUD copy is set along with it so that both agree before the
  // first points are scored.
  stf32(self + EventObjectBase::kMeter, 1.0f);
  stf32(ld32(guest_data::GameStateInGameScreen) + HudMeter::kValue, 1.0f);
  st32(self + M::kLinkedA, 0);
  st32(self + M::kLinkedB, 0);
  // All ones means no marker, the value ModeStackObject_ReleaseLinkedObjects tests for. The two
  // links use 0 for the same purpose.
  st32(self + M::kMarkerId, 0xFFFFFFFFu);
  st32(self + M::kSubState, 0);
  st32(self + M::kAnnouncedSubState, 0);
  st32(self + M::kFacingMode, 0);
  guest_fill32(self + M::kActionSounds, 0, 4);
  // The height is moved as a raw 32-bit word, so both globals get the exact bits of the scene
  // object's Y.
  uint32_t height = ld32(scene + SceneObjectApi::kPosition + Vec4::kY);
  st32(guest_data::MarkerHeight, height);
  st32(guest_data::SurfaceHeight, height);
  // The mode and the stack depth are reset ahead of the SetMode calls below. Placed after them,
  // these stores would wipe out mode state those calls may have set.
  st32(self + M::kMode, 0);
  st32(self + M::kStackCount, 0);
  st8(self + M::kPopFlag, 0);
  st32(self + M::kWatched, 0);
  st8(self + M::kScaleRunning, 0);
  st32(self + M::kScaleStart, 0);
  st32(self + M::kCompanionEventSeen, 0xFFFFFFFFu);
  st32(self + M::kCompanionEventPending, 0xFFFFFFFFu);
  guest_fill32(self + EventObjectBase::kRecord, 0, EventObjectBase::kRecordWords);
  st32(self + ThreeStageRecord::kContactMask, 0xFFFFFFFFu);
  st32(self + ThreeStageRecord::kContactQueryFlags, ThreeStageRecord::kContactQueryFlagsValue);
  st32(self + ThreeStageRecord::kWord1112, 0);
  st8(self + M::kNearLatch, 0);

  // The flag is the bit of this word that ModeStackObject_Serialize saves. A restored object gets
  // its mode written directly, without SetMode, and leaves early with -1 even if the model was
  // attached, so the camera keys are not set either.
  if ((ld32(self + GameObject::kWord952) & M::kSavedFlag) != 0) {
    st32(self + M::kMode, static_cast<uint32_t>(M::kModeRestored));
    uint32_t set = mode_stack_package_set(c, site(14));
    if (set != 0) c.icall_std(site(15), guest_addr::ApplyToObjectsInIdList, guest_data::KeyedSmallObjectC_RestoreIdList, 0u);
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t set = mode_stack_package_set(c, site(16));
  // The same id list as in the restored case, but with 1 as the last argument instead of 0.
  if (set != 0) c.icall_std(site(17), guest_addr::ApplyToObjectsInIdList, guest_data::KeyedSmallObjectC_RestoreIdList, 1u);
  // The set is looked up afresh after the list call instead of reusing the earlier answer. A
  // missing set counts as out of phase.
  set = mode_stack_package_set(c, site(18));
  bool in_phase = false;
  if (set != 0) {
    c.icall_this(site(19), guest_addr::SmallObject_GetRecordValue, set);
    // Both ends of the range belong to the phase.
    in_phase = c.g_eax >= MS::kPhaseFirst && c.g_eax <= MS::kPhaseLast;
  }
  // Out of phase, the object starts in its first mode and creates an object under the very key
  // that mode_stack_package_set searches for.
  if (!in_phase) {
    c.icall_this(site(20), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(M::kModeFirst), 1u);
    // The four words of the default orientation are read once and passed twice, as raw bits.
    uint32_t v[4];
    for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(guest_data::DefaultOrientation + 4 * i);
    c.icall_cdecl(site(21), guest_addr::CreateTypedObject, MS::kPackageSetKey, MS::kPackageSetType, v[0], v[1], v[2], v[3],
                  v[0], v[1], v[2], v[3], 0u, 1.0f);
  } else {
    // In phase, the extra packages are requested before the hand-over mode is set.
    c.icall_this(site(22), guest_addr::ModeStackObject_AcquireExtraPackages, self);
    c.icall_this(site(23), guest_addr::ModeStackObject_SetMode, self, static_cast<uint32_t>(M::kModeHandOver), 1u);
  }
  // Reached from both branches, but not by a restored object. Without a key array the two entries
  // are skipped.
  c.icall_this(site(24), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t keys = c.g_eax;
  if (keys != 0) {
    c.icall_this(site(25), guest_addr::KeyValueArray_Set, keys, MS::kCameraKeyA, guest_data::TypeDescriptor_3170C4);
    c.icall_this(site(26), guest_addr::KeyValueArray_Set, keys, MS::kCameraKeyB, guest_data::TypeDescriptor_3170D4);
  }
  // The calls above have overwritten EAX, so the result kept since the model step is put back
  // last.
  c.g_eax = result;
  c.ret(0);
}

// The camera handed back, the linked objects released, the turning sounds stopped, the camera
// owner's effect cleared; then the base's end, whose EAX is the answer.
GUEST_FUNCTION(0xB9DF0, ModeStackObject_End) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EventObjectBase_LeaveFocusCamera, self);
  // This also stops the action sounds, which leaves only the turning sounds for the steps below.
  c.icall_this(site(2), guest_addr::ModeStackObject_ReleaseLinkedObjects, self);
  c.icall_this(site(3), guest_addr::SoundList_IsAnyActive, self + M::kTurnSounds);
  if (c.al() != 0) c.icall_this(site(4), guest_addr::Sound_StopList, self + M::kTurnSounds);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (owner != 0) {
    // Only the effect bit is cleared, and the owner's other flags keep their values.
    st32(owner + MS::kOwnerFlags, ld32(owner + MS::kOwnerFlags) & ~MS::kOwnerEffectBit);
    st32(owner + MS::kOwnerEffect, 0);
  }
  // The calls above may have changed ECX, and the base's end expects the object there. The jump
  // lets it return straight to this function's caller.
  c.g_ecx = self;
  c.ijump(guest_addr::EventObjectBase_EndAndRelease);
}
