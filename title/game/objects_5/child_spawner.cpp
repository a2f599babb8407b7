// The child spawner: its set-up, the creation of a child chained behind it, the keyed entry its
// update registers on a scene object's embedded keyed array, and the update itself.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/registered_object_scene.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_objects_7.h"

namespace {

constexpr uint32_t kChildVariant = 0x0200019C;
constexpr uint32_t kChildModelType = 0x01000088;
constexpr uint32_t kChildRate = 0x42700000u;       // 60.0
constexpr uint32_t kChildGroupMask = 3;
constexpr uint32_t kChildKind = 0x5000001B;
constexpr float kChildPeriod = 10.0f;
constexpr uint32_t kChildFlags = 0x100;
constexpr uint16_t kChildHasSubObject = 0x80;
// Update passes this key to both the add and the remove, so the two uses must stay equal for the
// entry to be found again.
constexpr uint32_t kChildEntryKey = 0x06000001;
constexpr uint32_t kChildEntryId = 0x01000088;
constexpr uint32_t kChildEntryOwner = 0x06000003;
constexpr uint32_t kChildNoValue = 0xFFFFFFFFu;

// The period restarted when it is above zero.
void child_rearm(uint32_t self) {
  float period = ldf32(self + ChildSpawner::kPeriod);
  // A period of zero or below leaves both timer words untouched, so no new wait begins. Otherwise
  // the remaining time and the clock reading are written together, because the countdown needs a
  // start point that matches its length.
  if (period > ldf32(guest_data::FloatZero)) {
    stf32(self + ChildSpawner::kTimer + CountdownTimer::kRemaining, period);
    st32(self + ChildSpawner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
}

}  // namespace

// EAX = 2, or -1 without a scene object or model.
GUEST_FUNCTION(0x6B0E0, ChildSpawner_Setup) {
  uint32_t self = c.g_ecx;
  // Both failure exits come before the first write to the spawner's own fields, so a failed set-up
  // leaves state, kind, limit, period, record value and mirror flag as they were.
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kChildVariant, kChildModelType, 0u, 0u, 1u);
  uint32_t node = c.g_eax;
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::RateNode_SetRate, node, kChildRate);
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, kChildGroupMask);
  st32(self + ChildSpawner::kState, 0);
  st32(self + ChildSpawner::kKind, kChildKind);
  st32(self + ChildSpawner::kLimit, 0);
  stf32(self + ChildSpawner::kPeriod, kChildPeriod);
  // All ones means the value has not been read yet; Update fetches it later from the resource
  // node's child 0.
  st32(self + ChildSpawner::kRecordValue, 0xFFFFFFFFu);
  st8(self + ChildSpawner::kMirror, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (x, y, z, w): AL = 1 when a child was created from the point and chained behind the spawner.
GUEST_FUNCTION(0x6B170, ChildSpawner_SpawnChild) {
  uint32_t self = c.g_ecx;
  // The four coordinates arrive by value on the stack, and their address serves as the vector
  // handed to the creator. It is valid only during this call.
  uint32_t record = c.arg_addr(0);
  bool made = false;
  // A spawner of another kind creates nothing and reports 0, yet still removes its 16 argument
  // bytes.
  if (ld32(self + ChildSpawner::kKind) == kChildKind) {
    c.icall_cdecl(site(1), guest_addr::Pickup_Create4200006D, record, kChildFlags, 1u, 0u);
    uint32_t child = c.g_eax;
    if (child != 0) {
      // The link puts the child directly behind the spawner. Update later finds the child by
      // walking from the same group link, so no child pointer is stored in the spawner.
      c.icall_this(site(2), guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink,
                   child + GameObject::kGroupLink);
      made = true;
    }
  }
  c.set_al(made ? 1 : 0);
  c.ret(16);
}

// (key, id, owner): the scene object's embedded keyed array becomes its sub-object and takes the
// entry unless an equal one is there.
GUEST_FUNCTION(0x6B1C0, SceneObject_AddKeyedEntry) {
  uint32_t scene = c.g_ecx;
  uint32_t keyed = scene + RegisteredObjectScene::kKeyedArray;
  st32(scene + SceneNode::kSubObject, keyed);
  // The other flag bits are kept: 0x0101 becomes 0x0181.
  st16(scene + SceneNode::kRenderFlags, ld16(scene + SceneNode::kRenderFlags) | kChildHasSubObject);
  c.g_ecx = keyed;
  // This is a jump, not a call: the three arguments are still on the stack for the array's add,
  // which returns straight to this function's caller. ECX must already hold the array.
  c.ijump(guest_addr::KeyedArray16_AddUnique, 12);
}

// Mirrors the owner's record while the owner is ready, and keeps at most one child alive within
// the limit. EAX = 2.
GUEST_FUNCTION(0x6E630, ChildSpawner_Update) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The value is fetched lazily and then kept. While the node or its child 0 is absent it stays
  // all ones, and the next update tries again.
  if (ld32(self + ChildSpawner::kRecordValue) == kChildNoValue && node != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_GetChild, node, 0u);
    if (c.g_eax != 0) st32(self + ChildSpawner::kRecordValue, ld32(c.g_eax + ChildSpawner::kChildRecordValue));
  }
  // Reloaded after the possible store above, so a value fetched in this update can be mirrored at
  // once.
  uint32_t value = ld32(self + ChildSpawner::kRecordValue);
  if (node != 0 && value != kChildNoValue) {
    uint32_t owner = ld32(node + ResourceNode::kOwner);
    if (ld32(owner + ChildSpawnerOwner::kState) == ChildSpawnerOwner::kReady) {
      c.icall_this(site(2), guest_addr::GameObject_DistanceTo, self,
                   ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition);
      // The distance comes back on the floating-point stack and the pop removes it. The comparison
      // is strict: a distance equal to the threshold writes nothing to the owner.
      if (c.fpop() < static_cast<double>(ldf32(guest_data::FloatTwo))) {
        c.icall_this(site(3), guest_addr::SmallObject_SetRecordWords, owner, value,
                     ld32(guest_data::LastSpawnedCharacterKind));
        st8(owner + ChildSpawnerOwner::kWritten, 1);
      }
      // The record is read after the possible write, so the mirror decision follows what the owner
      // reports now rather than what was just requested.
      c.icall_this(site(4), guest_addr::SmallObject_GetRecordValue, owner);
      uint32_t v = c.g_eax;
      // The mirror flag remembers whether the entry was added, so the array is touched only on a
      // change. With value 0x77, a reading of 0x77 adds the entry once, and a later 0x12 removes
      // it once.
      if (v == value && ld8(self + ChildSpawner::kMirror) == 0) {
        c.call_this(site(5), SceneObject_AddKeyedEntry, scene, kChildEntryKey, kChildEntryId, kChildEntryOwner);
        st8(self + ChildSpawner::kMirror, 1);
      } else if (v != value && ld8(self + ChildSpawner::kMirror) != 0) {
        c.icall_this(site(6), guest_addr::RegisteredObjectScene_RemoveKey, scene, kChildEntryKey);
        st8(self + ChildSpawner::kMirror, 0);
      }
    }
  }
  // The counter is a signed 16-bit word, so 0xFFFD counts as -3. Other kinds use 0 in its place.
  int32_t count = ld32(self + ChildSpawner::kKind) == kChildKind
                      ? static_cast<int16_t>(ld16(guest_data::GameCounter43CD64))
                      : 0;
  int32_t limit = lds32(self + ChildSpawner::kLimit);
  // The limit is inclusive: with a limit of 5, a count of 5 is allowed and 6 is not. A limit of 0
  // means no limit, whatever the count.
  bool allows = count <= limit || limit == 0;
  int32_t state = lds32(self + ChildSpawner::kState);
  if (state == 0) {
    // The timer is updated even while the limit blocks spawning. Once it reports expiry, a blocked
    // or failed spawn leaves state 0 without a restart, so the next update can try again with no
    // fresh wait.
    c.icall_this(site(7), guest_addr::CountdownTimer_Update, self + ChildSpawner::kTimer);
    if ((c.g_eax & 0xFF) != 0 && allows) {
      uint32_t pos = scene + SceneObjectApi::kPosition;
      // Half a unit is added to the height in double precision and rounded before the bits go on
      // the stack: 2.0 becomes 2.5. The other coordinates pass as raw words.
      float y = static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + Vec4::kY)) +
                                           static_cast<double>(ldf32(guest_data::FloatHalf))));
      c.call_this(site(8), ChildSpawner_SpawnChild, self, ld32(pos + Vec4::kX), std::bit_cast<uint32_t>(y),
                  ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      if ((c.g_eax & 0xFF) != 0) st32(self + ChildSpawner::kState, 1);
    }
  } else if (state == 1) {
    c.icall_std(site(9), guest_addr::ListNode_NextPayload, self + GameObject::kGroupLink);
    uint32_t child = c.g_eax;
    // Nothing chained behind the spawner means the child is gone. The period restarts here, on
    // leaving state 1, so the wait runs from the child's end and not from its creation.
    if (child == 0) {
      st32(self + ChildSpawner::kState, 0);
      // The restart does not call the timer, so the earliest new spawn comes in a later update.
      child_rearm(self);
    } else if (!allows) {
      c.icall_this(site(10), guest_addr::RegisteredObject_Destroy, child);
      st32(self + ChildSpawner::kState, 0);
      child_rearm(self);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
