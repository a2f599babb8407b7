// The path convoy: a spawner sends seven travellers along a path and keeps them in its follower
// chain; each traveller follows its timed path follower and switches animation from a table.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace {

namespace Convoy = PathConvoy;

// The scene object's first attachment item, or 0.
uint32_t convoy_first_item(uint32_t scene) {
  // The head is the address of a node inside the item. The test for 0 keeps an empty list from
  // turning into a bogus non-null item.
  uint32_t head = ld32(scene + Convoy::kAttachHead);
  return head != 0 ? head - Convoy::kItemNode : 0;
}

}  // namespace

// thiscall (follower object), pops 4.
GUEST_FUNCTION(0x56B20, GameObject_AdoptFollower) {
  uint32_t self = c.g_ecx;
  // Links the two objects' chain nodes, not the objects themselves, so both must have the node at
  // the same offset.
  c.icall_this(site(1), guest_addr::ListNode_InsertAfterIfUnlinked, self + Convoy::kChainNode,
               c.arg(0) + Convoy::kChainNode);
  c.ret(4);
}

// thiscall, no arguments; EAX = 2. Destroys the objects chained behind this one, but not this one.
GUEST_FUNCTION(0x57BD0, DestroyFollowers) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::ListNode_NextPayload, self + Convoy::kChainNode);
  uint32_t obj = c.g_eax;
  while (obj != 0) {
    // Fetches the next object before destroying this one, because the link to it lies inside the
    // object about to go.
    c.icall_std(site(2), guest_addr::ListNode_NextPayload, obj + Convoy::kChainNode);
    uint32_t next = c.g_eax;
    c.icall_this(site(3), guest_addr::RegisteredObject_Destroy, obj);
    obj = next;
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (pathId, flags), pops 8; EAX = the follower or 0.
GUEST_FUNCTION(0x57960, GameObject_StartPathFollower) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0), flags = c.arg(1);
  // Either of these ids gives 0 at once, even if the object already has a follower.
  if (path == Convoy::kNoPath || path == Convoy::kEmptyPath) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // A follower already in place is kept: the new path and flags are ignored and the old one is
  // returned.
  if (scene != 0 && ld32(self + Convoy::kFollower) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, Convoy::kFollowerSize, 0u);
    uint32_t block = c.g_eax;
    if (block != 0) c.icall_this(site(2), guest_addr::PathFollowerTimed_Construct, block);
    st32(self + Convoy::kFollower, block);
    if (block != 0) {
      c.icall_this(site(3), guest_addr::PathFollower_Init, block, path, flags, 1u);
      if (c.al() == 0) {
        // The block is deleted through its own vtable, and the word is cleared so that no later
        // update uses the deleted follower.
        c.vcall(site(4), block, Convoy::kSlotDelete, 1u);
        st32(self + Convoy::kFollower, 0);
      } else {
        GuestVec4 p{scene + Convoy::kScenePosition};
        // Passes the scene object's position as four raw words, then the scene object itself.
        c.icall_this(site(5), guest_addr::PathFollower_PlaceObject, block, ld32(p.at(0)), ld32(p.at(1)),
                     ld32(p.at(2)), ld32(p.at(3)), scene);
      }
    }
  }
  // Reading the word back covers every way here: a new follower, an old one, or 0 after a failed
  // allocation or init.
  c.g_eax = ld32(self + Convoy::kFollower);
  c.ret(8);
}

// thiscall, no arguments; EAX = 2 to carry on, or -1 once the path has ended.
GUEST_FUNCTION(0x57890, ConvoyFollower_Update) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + Convoy::kFollower);
  if (follower == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // Moves by a fixed step per call, whatever the clock says.
  c.icall_this(site(1), guest_addr::PathFollower_Advance, follower, Convoy::kAdvanceStep, 1u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{scene + Convoy::kScenePosition}.copy_from(GuestVec4{follower + Convoy::kFollowerPosition});
  // The position has just changed, so the transform is marked as no longer valid.
  st8(scene + PlacedScene::kTransformValid, 0);
  // Asked after the copy, so the last position on the path reaches the scene object before -1 is
  // returned.
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, follower);
  if (c.al() != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t id = ld32(guest_data::ConvoyAnimationTable + 4 * ld32(self + Convoy::kAnimationIndex));
  // Acts only when the table entry differs from the last id, so an unchanged animation is not
  // requested again on each update. The id is noted whether or not there is an item to animate.
  if (id != ld32(self + Convoy::kLastAnimation)) {
    st32(self + Convoy::kLastAnimation, id);
    uint32_t item = convoy_first_item(scene);
    if (item != 0) {
      c.vcall(site(3), item, Convoy::kSlotItemAnimate, ld32(item + Convoy::kItemWord28), id);
      c.icall_this(site(4), guest_addr::GameObject_SetModeAndStep, self, 0u);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall, no arguments; EAX = 2. Creates travellers from the spawn table, gives each the path
// and chains it to the spawner, then starts the spawner's timer.
GUEST_FUNCTION(0x57AD0, TimerIdObjectA_SpawnConvoy) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // Without a resource node, or with 0 in its word, the path id already in the object is used.
  if (node != 0 && ld32(node + PlacedParamWords::kWord52) != 0) {
    st32(self + Convoy::kPathId, ld32(node + PlacedParamWords::kWord52));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    // The position lives in guest memory because the factory is given its address. It is a copy,
    // so the spawner's own position does not move.
    GuestLocal pl(c, 16);
    GuestVec4 p{pl.addr()};
    p.copy_from(GuestVec4{scene + Convoy::kScenePosition});
    for (uint32_t i = 0; i < Convoy::kSpawnCount; ++i) {
      uint32_t r = guest_data::ConvoySpawnTable + i * Convoy::kSpawnRecordSize;
      // Each offset adds to the running x, not to the spawner's: from 10 with offsets of 1 come
      // 11, 12, 13. It is added before the creation, so a traveller that cannot be made still
      // leaves its gap.
      p.set(0, static_cast<float>(c.fprec_add(p.get(0), ldf32(r + Convoy::kSpawnOffset))));
      c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, Convoy::kSpawnKey41,
                   Convoy::kSpawnKey42, pl.addr(), 0u, 0u);
      uint32_t obj = c.g_eax;
      // A failed creation skips the path, the chain and the animation for this record, and the
      // loop goes on.
      if (obj == 0) continue;
      c.call_this(site(2), GameObject_StartPathFollower, obj, ld32(self + Convoy::kPathId), 0u);
      c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + Convoy::kChainNode,
                   obj + Convoy::kChainNode);
      uint32_t item = convoy_first_item(scene);
      if (item != 0) {
        c.vcall(site(4), item, Convoy::kSlotItemAnimate, ld32(item + Convoy::kItemWord28),
                ld32(r + Convoy::kSpawnAnimation));
      }
    }
  }
  st32(self + Convoy::kTimer + CountdownTimer::kRemaining, Convoy::kTimerBits);
  st32(self + Convoy::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Called last, when the chain and the timer are already set.
  c.vcall(site(5), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}
