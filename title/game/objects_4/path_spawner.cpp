// The path spawner: construction, creator and the per-frame step that starts a rider in the first
// free slot or restarts the first finished one, one action per interval, and announces the end of
// a ride to its listeners.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace SpawnerSlots {
// The record starts here and its address is passed to the riders, which use offsets relative to
// it: kEnded is 38 and kFixed 39 there. Moving a field means changing the rider's code as well.
inline constexpr uint32_t kRecord = 1060;
inline constexpr uint32_t kIdA = 1064;
inline constexpr uint32_t kIdB = 1068;
inline constexpr uint32_t kPlacement = 1072;
inline constexpr uint32_t kReload = 1076;
inline constexpr uint32_t kHeight = 1088;
inline constexpr uint32_t kValue = 1092;
inline constexpr uint32_t kEnded = 1098;     // byte
inline constexpr uint32_t kFixed = 1099;     // byte
// Counted in calls of the update, not in seconds.
inline constexpr uint32_t kCountdown = 1100;
inline constexpr uint32_t kNoId = 0x02000000;
inline constexpr uint32_t kPairTag = 0x48000003;
inline constexpr uint32_t kRecordCapacity = 10;
inline constexpr uint32_t kRiderKind = 0x4100014F;
inline constexpr uint32_t kRiderVariant = 0x42000001;
// Offset in the rider, not in the spawner, whose own link slots begin at the same number.
inline constexpr uint32_t kRiderFollower = 1020;
}  // namespace SpawnerSlots

namespace SS = SpawnerSlots;

}  // namespace

// The base constructor runs first so that the vtable stored afterwards is the one that stays.
// kReload and kCountdown are left as the memory had them, so setup must write both before the
// first update.
GUEST_FUNCTION(0x5FF30, PathSpawner_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::LinkSetObject_vtable);
  guest_fill32(self + LinkSetObject::kLinks, 0, LinkSetObject::kLinkCount);
  st32(self + SS::kIdA, SS::kNoId);
  st32(self + SS::kIdB, SS::kNoId);
  st32(self + SS::kPlacement, 0);
  st32(self + SS::kHeight, 0);
  st32(self + SS::kValue, 0);
  st8(self + SS::kEnded, 0);
  st8(self + SS::kFixed, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x60200, PathSpawner_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SlotStateObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LinkSetObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the span in which the block exists but its constructor has not finished; -1
    // ends that span.
    guest_eh_set_state(eh, 0);
    c.call_this(site(2), PathSpawner_Construct, block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x60260, PathSpawner_CreateStub) { PathSpawner_Create(); }

// EAX = 2. A slot whose rider has no follower (its start failed) is passed over.
GUEST_FUNCTION(0x5FFB0, PathSpawner_Update) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SS::kEnded) != 0) {
    // Cleared before the record is created, so if creation fails this announcement is dropped and
    // not tried again. The block stands ahead of the countdown test, so a ride's end is reported
    // during the wait too.
    st8(self + SS::kEnded, 0);
    c.icall_std(site(1), guest_addr::SmallRecord28_Create, SS::kRecordCapacity);
    uint32_t rec = c.g_eax;
    if (rec != 0) {
      // Height goes in first and value second; listeners find them in that order.
      c.icall_this(site(2), guest_addr::PairArray_Append, rec, ld32(self + SS::kHeight), SS::kPairTag);
      c.icall_this(site(3), guest_addr::PairArray_Append, rec, ld32(self + SS::kValue), SS::kPairTag);
      c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, rec,
                   0xFFFFFFFFu);
      // The record belongs to this function and is destroyed and freed as soon as the notification
      // returns.
      c.icall_this(site(5), guest_addr::SmallRecord28_dtor, rec);
      c.icall_cdecl(site(6), guest_addr::MemFree, rec);
    }
  }
  uint32_t countdown = ld32(self + SS::kCountdown);
  if (countdown != 0) {
    st32(self + SS::kCountdown, countdown - 1);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The interval restarts whether or not a slot acts below. With a reload of 3 the subtraction at
  // the end leaves 2, the next two calls bring it to 0, and the third acts again.
  st32(self + SS::kCountdown, ld32(self + SS::kReload));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t i = 0; i < LinkSetObject::kLinkCount; ++i) {
    uint32_t slot = self + LinkSetObject::kLinks + 4 * i;
    uint32_t rider = ld32(slot);
    if (rider == 0) {
      GuestLocal p(c, 16);
      GuestVec4{p.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
      c.icall_this(site(7), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, SS::kRiderKind,
                   SS::kRiderVariant, p.addr(), 0u, 0u);
      uint32_t obj = c.g_eax;
      if (obj == 0) continue;
      // Stored before init, so a rider whose init fails keeps its slot. The scan then goes on to
      // the next slot in the same call.
      st32(slot, obj);
      // The riders share this one record, so the height, value and end mark in it come from
      // whichever ride wrote last.
      c.icall_this(site(8), guest_addr::PathRider_Init, obj, self + SS::kRecord);
      if (c.al() != 0) break;
    } else {
      uint32_t follower = ld32(rider + SS::kRiderFollower);
      if (follower == 0) continue;
      c.icall_this(site(9), guest_addr::PathFollower_AtEnd, follower);
      if (c.al() != 0) {
        c.icall_this(site(10), guest_addr::PathRider_Restart, rider);
        break;
      }
    }
  }
  st32(self + SS::kCountdown, ld32(self + SS::kCountdown) - 1);
  c.g_eax = 2;
  c.ret(0);
}
