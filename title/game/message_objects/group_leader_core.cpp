// The group leader's class (constructor, descriptor, the phase's planned states), its creator,
// set-up and end, the marked shape of the resource set and the resource set's phase marker.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/event_object_base.h"
#include "title/game/message_objects/group_leader.h"
#include "title/game/message_objects/mode_stack_object.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_class_factories.h"

namespace {
namespace G = GroupLeaderObject;
namespace GS = GroupLeaderSetup;

// The time left and the present clock are stored together, so the countdown is measured from this
// moment and not from an older stamp.
void group_leader_start_timer(uint32_t self, uint32_t timer, float seconds) {
  stf32(self + timer + CountdownTimer::kRemaining, seconds);
  st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// The resource set: the small object keyed 0x010000E5, with the class test when `checked`.
uint32_t group_leader_resource_set(GuestContext& c, uint32_t find_ret, uint32_t desc_ret, bool checked) {
  c.icall_this(find_ret, guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, GS::kResourceSetKey, 0u);
  uint32_t set = c.g_eax;
  // An unchecked caller accepts whatever object carries the key. The checked path makes a virtual
  // call that replaces EAX, which is why the object was saved first, and it answers 0 when the
  // class chain does not hold the zone-control descriptor.
  if (set == 0 || !checked) return set;
  c.vcall(desc_ret, set, 0);
  return class_chain_contains(c.g_eax, guest_data::ZoneControlSmallObject_TypeDescriptor) ? set : 0;
}

// Shared body of the set and clear functions. kMarked makes a repeated call do nothing: setting
// goes on only from 0, clearing only from 1.
void group_leader_mark_shape(GuestContext& c, const GuestSite& site, bool set) {
  uint32_t self = c.g_ecx;
  if (ld8(self + G::kMarked) != (set ? 0 : 1)) return c.ret(0);
  // The byte changes before the lookups, so it records the request even when there is no resource
  // set or no region within reach 5 of the point.
  st8(self + G::kMarked, set ? 1 : 0);
  uint32_t rs = group_leader_resource_set(c, site(1), site(2), false);
  if (rs != 0) {
    // The callee reads the point through a guest address, so it has to be built on the guest stack
    // and not in a host array.
    GuestLocal point(c, Vec4::kSize);
    for (uint32_t i = 0; i < 4; ++i) stf32(point + 4 * i, GS::kShapePoint[i]);
    c.icall_this(site(3), guest_addr::SmallObject_GetNearestRegion, rs, point.addr(), GS::kShapeReach);
    uint32_t entry = c.g_eax;
    if (entry != 0) {
      uint8_t b = ld8(entry + GS::kShapeByte);
      // Only bit 0 changes and the neighbouring flags survive: 0x06 becomes 0x07 when set and 0x06
      // again when cleared.
      st8(entry + GS::kShapeByte, static_cast<uint8_t>(set ? (b | GS::kShapeFlag) : (b & ~GS::kShapeFlag)));
    }
  }
  c.ret(0);
}
}  // namespace

// The base constructor runs first, so the table stored after it is the one that remains in the
// object.
GUEST_FUNCTION(0xBCE40, GroupLeaderObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::EventObjectBase_Construct, self);
  st32(self, guest_data::GroupLeaderObject_vtable);
  // The three timers begin at zero with a current clock stamp. Setup starts the guard and pacing
  // timers again but not the spawn pause, which keeps the value given here.
  for (uint32_t timer : {G::kPacing, G::kGuard, G::kSpawnPause}) {
    st32(self + timer + CountdownTimer::kRemaining, 0);
    st32(self + timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xBCE90, GroupLeaderObject_GetClassDescriptor) {
  c.g_eax = guest_data::GroupLeaderObject_TypeDescriptor;
  c.ret(0);
}

// Only AL is written, so a caller must not read the upper bits of EAX. One stack argument is
// dropped without being used.
GUEST_FUNCTION(0xBCEA0, GroupLeaderObject_GetByte1323) {
  c.set_al(ld8(c.g_ecx + G::kLeftPlanned));
  c.ret(4);
}

// The next state of the phase's list, replayed cyclically from the cursor.
GUEST_FUNCTION(0xBCD00, GroupLeaderObject_NextListedId) {
  // The phase in kKind picks a row of count and list pointer. It is not range-checked here, so it
  // must be a valid row index.
  uint32_t self = c.g_ecx;
  uint32_t row = guest_data::GroupLeaderObject_StateLists + GroupLeaderStateList::kSize * ld32(self + EventObjectBase::kKind);
  int32_t count = lds32(row + GroupLeaderStateList::kCount);
  int32_t cursor = lds32(self + G::kCursor);
  // The cursor moves before the list is read. After Setup's 0, a list of three gives entries 1, 2,
  // 0, 1 and so on. A cursor left too high by a longer list falls back to 0, and since entry 0 is
  // read even then, a row needs at least one state.
  cursor = cursor < count - 1 ? cursor + 1 : 0;
  st32(self + G::kCursor, static_cast<uint32_t>(cursor));
  c.g_eax = ld32(ld32(row + GroupLeaderStateList::kList) + 4 * static_cast<uint32_t>(cursor));
  c.ret(0);
}

// The creator under the title's exception frame.
GUEST_FUNCTION(0xBE6C0, GroupLeaderObject_Create) {
  // The frame is linked before the allocation and unlinked on both paths. State 0 covers the
  // constructor call, the span in which a block exists but the object in it is not complete. A
  // failed allocation skips the constructor and answers 0.
  uint32_t eh = guest_eh_link(c, guest_addr::GroupLeaderObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, G::kSize, 0u);
  uint32_t block = c.g_eax;
  uint32_t result = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), GroupLeaderObject_Construct, block);
    result = block;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

// Create performs the guest return itself, so nothing may follow the call here.
GUEST_FUNCTION(0xBE720, GroupLeaderObject_CreateEntry) { GroupLeaderObject_Create(); }

GUEST_FUNCTION(0xBE650, GroupLeaderObject_SetMarkedShapeFlag) { group_leader_mark_shape(c, site, true); }

// End calls this whether or not the shape was marked; with kMarked at 0 it returns at the first
// test.
GUEST_FUNCTION(0xBE5E0, GroupLeaderObject_ClearMarkedShapeFlag) { group_leader_mark_shape(c, site, false); }

// EAX = the resource set's record value, or -1 without one.
GUEST_FUNCTION(0xBE240, GroupLeaderObject_GetResourceSetValue) {
  uint32_t rs = group_leader_resource_set(c, site(1), site(2), true);
  if (rs == 0) {
    // This value equals none of the phase markers, so Setup treats a missing resource set like an
    // unknown marker.
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  // A tail jump: the callee returns straight to our caller, and its EAX becomes the answer.
  c.g_ecx = rs;
  c.ijump(guest_addr::SmallObject_GetRecordValue);
}

// EAX = 2, or -1 when the final state had been reached before.
GUEST_FUNCTION(0xBE850, GroupLeaderObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, GS::kVariant, GS::kModel, 1u, 0u, 1u);
    uint32_t item = c.g_eax;
    if (item != 0) {
      for (uint32_t i = 0; i < ThreeStageScene::kChannels; ++i) {
        // The site number grows with the index, from 2 up, and the next call uses 5. More than
        // three channels would need the later sites renumbered.
        c.icall_this(site(2 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i,
                     static_cast<uint32_t>(ThreeStageScene::kChannelValue), ThreeStageScene::kChannelFlag);
      }
      c.icall_this(site(5), guest_addr::RateNode_SetRate, item, ThreeStageScene::kItemRate);
      st8(item + ModeStackSetup::kItemTransformFlags, ModeStackSetup::kItemTransformValue);
      for (uint32_t i = 0; i < 3; ++i) stf32(item + ModeStackSetup::kItemScale + 4 * i, GS::kScale);
      st32(item + ModeStackSetup::kItemScale + Vec4::kW, 0);
      // The scale has just changed, so the stored world transform is marked stale.
      st8(item + SceneObjectApi::kWorldValid, 0);
      c.icall_this(site(6), guest_addr::Object_InitIdSlots, ld32(item + ModeStackSetup::kItemIdObject), 1u);
      c.icall_this(site(7), guest_addr::GameObject_SetControllerParams, self, 1.0f, 1.0f, 0.5f, 1.0f);
      c.icall_this(site(8), guest_addr::GameObject_SetControllerValue120, self, GS::kControllerValue);
    }
  }
  st8(self + G::kFollowsCharacter, 0);
  st8(self + G::kFlag1321, 0);
  // The start point is zeroed first and stays so when one of the lookups below finds nothing.
  guest_fill32(self + G::kStart, 0, 4);
  uint32_t rs = group_leader_resource_set(c, site(9), site(10), true);
  if (rs != 0) {
    // The keys are turned into an index, with -1 for none, and the index into a node that may
    // still be 0. Both have to be tested before the point is copied.
    c.icall_this(site(11), guest_addr::SmallObject_CallMember240WithId, rs, GS::kStartKey41, GS::kStartKey42, 0xFFFFFFFFu);
    uint32_t index = c.g_eax;
    if (index != 0xFFFFFFFFu) {
      c.icall_this(site(12), guest_addr::SmallObject_CallMember240, rs, index);
      uint32_t node = c.g_eax;
      if (node != 0) {
        for (uint32_t i = 0; i < 3; ++i) st32(self + G::kStart + 4 * i, ld32(node + GS::kNodePoint + 4 * i));
        st32(self + G::kStart + Vec4::kW, 0);
      }
    }
    // This depends only on the resource set, so the key entry is added even when no start node was
    // found.
    c.icall_this(site(13), guest_addr::ZoneControl_AddKeyEntry, rs);
  }
  // Facing the character.
  uint32_t pos = scene + SceneObjectApi::kPosition;
  uint32_t cpos = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  // The offset runs from the character to this object, and the yaw is the arctangent of dx over
  // dz. An offset of (0, 5) gives 0, and (3, 0) gives about 1.571, a quarter turn.
  double dx = c.fprec_sub(ldf32(pos + Vec4::kX), ldf32(cpos + Vec4::kX));
  double dz = c.fprec_sub(ldf32(pos + Vec4::kZ), ldf32(cpos + Vec4::kZ));
  uint32_t rot = scene + SceneObjectApi::kRotation;
  st32(rot + Vec4::kX, 0);
  st32(rot + Vec4::kZ, 0);
  st32(rot + Vec4::kW, 0);
  // The arctangent divides the value pushed first by the one on top, so swapping the two pushes
  // would measure the angle from the wrong axis.
  c.fpush(dx);  // the offset stays on the x87 stack into the arctangent
  c.fpush(dz);
  x87_op_fpatan(c);
  stf32(rot + Vec4::kY, static_cast<float>(c.fpop()));
  st8(scene + SceneObjectApi::kWorldValid, 0);

  guest_fill32(self + EventObjectBase::kRecord, 0, EventObjectBase::kRecordWords);
  st32(self + ThreeStageRecord::kContactMask, 0xFFFFFFFFu);
  st32(self + ThreeStageRecord::kContactQueryFlags, ThreeStageRecord::kContactQueryFlagsValue);
  st32(self + ThreeStageRecord::kWord1112, 0);
  c.vcall(site(14), self, ModeStackObject::kSlotListenerEntry, 3u, 0u);
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(entry + ModeStackSetup::kListenerKey1, GS::kListenerKey1);
    st32(entry + ModeStackSetup::kListenerKey2, GS::kStartKey42);
  }
  if (scene != 0) c.icall_this(site(15), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, ModeStackSetup::kGroupMask);
  // The scene is given an address inside this object, so the pointer is good only as long as the
  // object lives. The flag is joined by OR to keep the other render flags.
  st32(scene + ThreeStageScene::kParamData, self + EventObjectBase::kParamBlockData);
  st16(scene + ThreeStageScene::kRenderFlags,
       static_cast<uint16_t>(ld16(scene + ThreeStageScene::kRenderFlags) | ThreeStageScene::kUsesParamData));
  c.vcall(site(16), self, ModeStackObject::kSlotParamBlock, self + EventObjectBase::kParamBlock);
  // The object's own meter and the value on the game screen start equal at 1.0.
  stf32(self + EventObjectBase::kMeter, 1.0f);
  stf32(ld32(guest_data::GameStateInGameScreen) + HudMeter::kValue, 1.0f);
  c.icall_this(site(17), guest_addr::GameObject_SetFlags, self, GS::kFlagsMask);
  stf32(self + EventObjectBase::kFloat1040, 1.0f);
  stf32(self + EventObjectBase::kFloat1044, 1.0f);
  st32(self + EventObjectBase::kKind, 0);
  st32(self + EventObjectBase::kPoints, 0);
  st32(self + G::kCounter, 0);
  st32(self + G::kNoticeCount, 0);
  st8(self + G::kStance, 0);
  st8(self + G::kLeftPlanned, 1);
  st8(self + G::kBusy, 0);
  st8(self + G::kOpen, 1);
  st8(self + G::kMemberNear, 0);
  st8(self + G::kSettled, 1);
  st8(self + G::kMessage3, 0);
  st8(self + G::kMessage4, 0);
  st32(self + G::kStep, 0);
  guest_fill32(self + G::kNearPoint, 0, 4);
  // The guard begins with no time left, unlike the two timers after it, which start with 1 and 1.5
  // seconds.
  group_leader_start_timer(self, G::kGuard, 0.0f);
  group_leader_start_timer(self, EventObjectBase::kTimer, 1.0f);
  group_leader_start_timer(self, G::kPacing, 1.5f);
  c.icall_this(site(18), guest_addr::GameObject_RequestAnimation, self, GS::kAnimStart);
  // The value must be written before the next call, which passes the field's address and not the
  // number.
  stf32(self + G::kModelEntry, 1.0f);
  c.icall_this(site(19), guest_addr::GameObject_SetModelEntryValue, self, self + G::kModelEntry, 0u);
  stf32(self + G::kTurnWeight, 1.0f);
  // The two fields have different starting marks: -1 for no target, 0 for no linked object.
  st32(self + G::kTargetId, 0xFFFFFFFFu);
  st32(self + G::kLinkedId, 0);
  c.icall_this(site(20), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t keys = c.g_eax;
  if (keys != 0) {
    // End sets these same two keys to 0, so a key added here needs its counterpart there.
    c.icall_this(site(21), guest_addr::KeyValueArray_Set, keys, ModeStackSetup::kCameraKeyA, guest_data::TypeDescriptor_3170C4);
    c.icall_this(site(22), guest_addr::KeyValueArray_Set, keys, GS::kCameraKeyB, guest_data::TypeDescriptor_3170E4);
  }
  GuestVec4{self + G::kReference}.copy_from(
      GuestVec4{ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition});
  // With all four at rest, the pending state equals the current one and no change is waiting.
  for (uint32_t field : {G::kState, G::kPending, G::kPrevious, G::kPlanned}) st32(self + field, static_cast<uint32_t>(G::kRest));
  st32(self + G::kCursor, 0);
  st8(self + G::kMarked, 0);
  c.icall_this(site(23), guest_addr::EventObjectBase_SetNormalCameraMode, self);
  // For a saved leader, Setup stops here with -1: the fields are initialised, but no phase is
  // chosen and no state is made pending.
  if ((ld32(self + GameObject::kWord952) & ModeStackObject::kSavedFlag) != 0) {
    c.icall_this(site(24), guest_addr::RegisteredObject_GetResourceData, self, 4u, 1u);
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.call_this(site(25), GroupLeaderObject_GetResourceSetValue, self);
  uint32_t marker = c.g_eax;
  int32_t phase = -1;
  if (marker == GS::kPhase0) phase = 0;
  if (marker == GS::kPhase1) phase = 1;
  if (marker == GS::kPhase2) phase = 2;
  if (phase < 0) {
    GuestLocal p(c, Vec4::kSize);
    GuestVec4{p.addr()}.copy_from(GuestVec4{pos});
    // The distance comes back on the x87 stack and must be popped to keep it balanced. It is a
    // square, so the limit it is compared with is a square too.
    c.icall_cdecl(site(26), guest_addr::DistanceSquaredFromActiveCharacter, p.addr(), 0.0f);
    double dist = c.fpop();
    if (dist > static_cast<double>(ldf32(guest_data::Float_317F4C))) {
      uint32_t v[4];
      for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(guest_data::DefaultOrientation + 4 * i);
      c.icall_cdecl(site(27), guest_addr::CreateTypedObject, GS::kResourceSetKey, GS::kRestType, v[0], v[1], v[2], v[3], v[0],
                    v[1], v[2], v[3], 0u, 1.0f);
      // The local lives on the guest stack, which must be restored before the return below. On the
      // near path the end of the block does this.
      p.release();
      c.g_eax = 2;
      return c.ret(0);
    }
    // An unknown marker with the character close by starts phase 0. Farther away, the branch above
    // has already returned with the leader still at rest.
    phase = 0;
  }
  st32(self + EventObjectBase::kKind, static_cast<uint32_t>(phase));
  // A pending state of 29 or more, or a current state of 36, is not overridden. Both fields were
  // set to 1 above, so normally 36 becomes pending and kSettled drops to 0.
  if (lds32(self + G::kPending) < G::kLocked && lds32(self + G::kState) != G::kClosing) {
    st32(self + G::kPending, static_cast<uint32_t>(G::kClosing));
    st8(self + G::kSettled, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The shape unmarked, the camera handed back, the group told and left, the camera keys removed;
// then the base's end, whose EAX is the answer.
GUEST_FUNCTION(0xBEDF0, GroupLeaderObject_End) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), GroupLeaderObject_ClearMarkedShapeFlag, self);
  c.icall_this(site(2), guest_addr::EventObjectBase_LeaveFocusCamera, self);
  // The group is told while this object is still linked to it; the unlinking comes afterwards.
  c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self, GS::kGroupMessageEnd);
  c.icall_this(site(4), guest_addr::ListNode_Unlink, self + GameObject::kGroupLink);
  c.icall_this(site(5), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t keys = c.g_eax;
  if (keys != 0) {
    c.icall_this(site(6), guest_addr::KeyValueArray_Set, keys, ModeStackSetup::kCameraKeyA, 0u);
    c.icall_this(site(7), guest_addr::KeyValueArray_Set, keys, GS::kCameraKeyB, 0u);
  }
  // The calls above may have changed ECX, so it is loaded again for the jump. The base's end comes
  // last because it also releases the object, and nothing here may use it afterwards.
  c.g_ecx = self;
  c.ijump(guest_addr::EventObjectBase_EndAndRelease);
}
