// The three-stage object's class: its creator and descriptor, the links the level data gives it
// (resource slots 0..5), the stage's point-list references and stage objects, the driving of the
// targeted links, its saved words and its end.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/message_objects/three_stage_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace T = ThreeStageObject;

inline constexpr uint32_t kCameraKey = 0x1700000A;
inline constexpr uint32_t kNoNode = 0xFFFFFFFFu;
inline constexpr uint32_t kAnyKey = 0xFFFFFFFFu;
inline constexpr uint32_t kCounterCap = 2;
inline constexpr uint32_t kCounterBits = 3;
}  // namespace

// The creator allocates and builds the base; no exception frame is linked here, since no handler
// is known for this class.
GUEST_FUNCTION(0xB5020, ThreeStageObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, T::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    return c.ret(0);
  }
  c.icall_this(site(2), guest_addr::EventObjectBase_Construct, block);
  st32(block, guest_data::ThreeStageObject_vtable);
  c.g_eax = block;
  c.ret(0);
}

// The class's factory entry: a jump to the creator.
GUEST_FUNCTION(0xB5090, ThreeStageObject_New) { ThreeStageObject_Create(); }

GUEST_FUNCTION(0xB4370, ThreeStageObject_GetClassDescriptor) {
  c.g_eax = guest_data::ThreeStageObject_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xB3FC0, EmptyFunctionB) { c.ret(0); }

// Links 0..4 from resource slots 0..4, the strike set from slot 5 (loaded when not yet).
GUEST_FUNCTION(0xB4300, ThreeStageObject_ResolveLinks) {
  uint32_t self = c.g_ecx;
  for (uint32_t slot = 0; slot < T::kLinkCount; ++slot) {
    c.icall_this(site(slot + 1), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
    st32(self + T::kLinks + 4 * slot, c.g_eax);
  }
  c.icall_this(site(T::kLinkCount + 1), guest_addr::RegisteredObject_GetResourceData, self,
               T::kResourceSlotStrikeSet, 1u);
  st32(self + T::kStrikeSet, c.g_eax);
  c.ret(0);
}

// The stage's three point lists, from the row of the stage; no column chosen yet.
GUEST_FUNCTION(0xB4030, ThreeStageObject_LoadStageRefs) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < T::kStageColumns; ++i) {
    st32(self + T::kStageRefs + 4 * i, 0);
    st8(self + T::kRegionUsed + i, 0);
  }
  int32_t stage = lds32(self + T::kStage);
  uint32_t row = stage == 1   ? guest_data::ThreeStageObject_StageRefRow1
                 : stage == 2 ? guest_data::ThreeStageObject_StageRefRow2
                              : guest_data::ThreeStageObject_StageRefRow0;
  for (uint32_t i = 0; i < T::kStageColumns; ++i) {
    c.icall_std(site(i + 1), guest_addr::AssetRefB_Create, ld32(row + 4 * i), 0u);
    st32(self + T::kStageRefs + 4 * i, c.g_eax);
  }
  st32(self + T::kColumn, 0xFFFFFFFFu);
  c.ret(0);
}

// The 3 x 3 table of stage objects from the nodes keyed 0x4100018C in the node table of the small
// object holding this object's node; the rows of finished stages are marked done.
GUEST_FUNCTION(0xB4380, ThreeStageObject_CollectStageObjects) {
  uint32_t self = c.g_ecx;
  guest_fill32(self + T::kStageObjects, 0, T::kStageObjectCount);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  c.icall_this(site(1), guest_addr::SmallObject_GetMember240, ld32(node + ResourceNode::kOwner));
  uint32_t table = c.g_eax;
  uint32_t key42 = kAnyKey;
  uint32_t after = kNoNode;
  for (;;) {
    c.icall_this(site(2), guest_addr::NodeTable_FindNextByKeys, table, ThreeStageNode::kKey41, key42, after);
    uint32_t index = c.g_eax;
    if (index == kNoNode) break;
    c.icall_this(site(3), guest_addr::NodeTable_Get, table, index);
    uint32_t found = c.g_eax;
    int32_t k = lds32(found + ThreeStageNode::kIndex);
    if (k >= 0 && k < static_cast<int32_t>(T::kStageObjectCount)) {
      uint32_t object = ld32(found + ThreeStageNode::kObject);
      st32(self + T::kStageObjects + 4 * static_cast<uint32_t>(k), object);
      if (object != 0) st8(object + ThreeStageStageObject::kCollected, 1);
    }
    key42 = ThreeStageNode::kKey42;
    after = index;
  }
  int32_t stage = lds32(self + T::kStage);
  uint32_t done = stage == 1 ? T::kStageColumns : stage == 2 ? 2 * T::kStageColumns : 0;
  for (uint32_t i = 0; i < done; ++i) {
    st32(ld32(self + T::kStageObjects + 4 * i) + GameObject::kBehaviourState, ThreeStageStageObject::kStateDone);
  }
  c.ret(0);
}

// Slot 120 with 0 on links 4, 0, 1, 2, 3; the level data supplies all five.
GUEST_FUNCTION(0xB4170, ThreeStageObject_DisableLinks) {
  uint32_t self = c.g_ecx;
  static constexpr uint32_t kOrder[] = {T::kLink4, T::kLink0, T::kLink1, T::kLink2, T::kLink3};
  uint32_t n = 0;
  for (uint32_t field : kOrder) {
    c.vcall(site(++n), ld32(self + field), T::kSlotSetActive, 0u);
  }
  c.ret(0);
}

// Drives the targeted links 1..3 (link flags bits 31..29) to the level: above zero raised (3),
// else lowered (4); a change of state notes the old one.
GUEST_FUNCTION(0xB41D0, ThreeStageObject_DriveLinkedObjects) {
  uint32_t self = c.g_ecx;
  uint32_t level_bits = c.arg(0);
  float level = c.arg_f32(0);
  uint32_t flags = ld32(self + T::kLinkFlags);
  uint32_t listed[3];
  uint32_t count = 0;
  static constexpr uint32_t kFields[] = {T::kLink1, T::kLink2, T::kLink3};
  static constexpr uint32_t kMasks[] = {T::kTargetMask1, T::kTargetMask2, T::kTargetMask3};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t link = ld32(self + kFields[i]);
    if (link != 0 && (flags & kMasks[i]) != 0) listed[count++] = link;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t link = listed[i];
    bool above = static_cast<double>(level) > static_cast<double>(ldf32(guest_data::FloatZero));
    st32(link + ThreeStageLink::kLevel, level_bits);
    int32_t state = above ? ThreeStageLink::kStateRaised : ThreeStageLink::kStateLowered;
    int32_t old = lds32(link + ThreeStageLink::kState);
    if (old == state) continue;
    st32(link + ThreeStageLink::kPreviousState, static_cast<uint32_t>(old));
    st32(link + ThreeStageLink::kState, static_cast<uint32_t>(state));
    c.icall(site(1), guest_addr::EmptyFunction);
  }
  c.ret(4);
}

GUEST_FUNCTION(0xB42B0, ThreeStageObject_AnyLinkInState4) {
  uint32_t self = c.g_ecx;
  uint8_t any = 0;
  for (uint32_t field : {T::kLink1, T::kLink2, T::kLink3}) {
    uint32_t link = ld32(self + field);
    if (link != 0 && lds32(link + ThreeStageLink::kState) == ThreeStageLink::kStateLowered) {
      any = 1;
      break;
    }
  }
  c.set_al(any);
  c.ret(0);
}

GUEST_FUNCTION(0xB45C0, ThreeStageObject_IsInMode8) {
  c.set_al(lds32(c.g_ecx + T::kMode) == T::kModeWatch ? 1 : 0);
  c.ret(4);
}

// The saved words: the stage whole, then the two low bits of the counter, raised first and
// capped at 2.
GUEST_FUNCTION(0xB4570, ThreeStageObject_Serialize) {
  uint32_t self = c.g_ecx;
  uint32_t counter = ld32(self + EventObjectBase::kCounter) + 1;
  if (counter > kCounterCap) counter = kCounterCap;
  st32(self + EventObjectBase::kCounter, counter);
  c.icall(site(1), guest_addr::GetBitStream);
  uint32_t stream = c.g_eax;
  c.icall_this(site(2), guest_addr::BitStream_Serialize32, stream, self + T::kStage);
  c.icall_this(site(3), guest_addr::BitStream_SerializeBits, stream, kCounterBits, self + EventObjectBase::kCounter);
  c.ret(0);
}

// The end: link 4 sunk, the movement bound deleted, the camera key removed, then the base's end.
GUEST_FUNCTION(0xB44C0, ThreeStageObject_End) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, T::kResourceSlotLink4, 1u);
  uint32_t link = c.g_eax;
  st32(self + T::kLink4, link);
  if (link != 0) {
    uint32_t scene = ld32(link + RegisteredObject::kSceneObject);
    st32(scene + SceneObjectApi::kPosition + Vec4::kY, T::kSink4Bits);
    st8(scene + SceneObjectApi::kWorldValid, 0);
    c.icall_this(site(2), guest_addr::HeightPlatform_SetHeight, link, T::kSink4Bits);
  }
  uint32_t bound = ld32(self + T::kMoveBound);
  if (bound != 0) {
    c.vcall(site(3), bound, 0, 1u);
    st32(self + T::kMoveBound, 0);
  }
  c.icall_this(site(4), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t keys = c.g_eax;
  if (keys != 0) c.icall_this(site(5), guest_addr::KeyValueArray_Set, keys, kCameraKey, 0u);
  c.icall_this(site(6), guest_addr::EventObjectBase_EndAndRelease, self);
  c.g_eax = 2;
  c.ret(0);
}
