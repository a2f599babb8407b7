// The three-entry switch: a small state machine whose steps pass one of three entries to the
// model item; the active phase runs four seconds and tells the listeners.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Switch3 = WorldEntity3303F0;

constexpr uint32_t kSwitchEntry19E = 0x0400019E;
constexpr uint32_t kSwitchEntry1A0 = 0x040001A0;
constexpr uint32_t kSwitchEntry19F = 0x0400019F;
// Kept as raw float bits because it is stored straight into the timer with a 32-bit word write.
constexpr uint32_t kSwitchActiveBits = 0x40800000;  // 4.0 s
constexpr uint32_t kSwitchMessage = 3;

// Passes the entry to the model item (the first attachment). EAX as the item's slot 6 leaves it,
// or the list head when there is no item.
void switch_show_entry(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t entry) {
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
  // EAX is set before the test so that the early return leaves the head in it.
  c.g_eax = head;
  // The second test catches a link whose enclosing item would be at address 0. Links point at the
  // list node inside an item, so the item starts kListNode bytes earlier.
  if (head == 0 || head - TreeNode::kListNode == 0) return;
  uint32_t item = head - TreeNode::kListNode;
  c.vcall(site(n), item, WorldEntity32EAF0::kSlotShowEntry, ld32(item + WorldEntity32EAF0::kItemPackage),
          entry);
}

}  // namespace

GUEST_FUNCTION(0x18B720, WorldEntity3303F0_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityGroupB_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Switch3::kSize, 0u);
  uint32_t block = c.g_eax;
  // When the allocation fails, construction is skipped and the method returns 0.
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::SegmentObject_Construct, block);
    // Written after the base constructor, so this class's vtable is the one that remains.
    st32(block, guest_data::WorldEntity3303F0_vtable);
    st32(block + Switch3::kTimer + CountdownTimer::kRemaining, 0);
    st32(block + Switch3::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    // The state is 16 bits wide. The upper half of that 32-bit word keeps what it held.
    st16(block + Switch3::kState, 0);
    st32(block + Switch3::kTimer + CountdownTimer::kRemaining, 0);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}
// The return address and EAX are handled inside the called factory, so no c.ret belongs here.
GUEST_FUNCTION(0x18B7B0, WorldEntity3303F0_CreateStub) { WorldEntity3303F0_Create(); }

GUEST_FUNCTION(0x18B7C0, WorldEntity3303F0_ShowEntry19E) {
  switch_show_entry(c, site, 1, c.g_ecx, kSwitchEntry19E);
  c.ret(0);
}

GUEST_FUNCTION(0x18B7F0, WorldEntity3303F0_ShowEntry1A0) {
  switch_show_entry(c, site, 1, c.g_ecx, kSwitchEntry1A0);
  c.ret(0);
}

// The timer is armed and the listeners told even when there is no item to show the entry. Update
// counts this timer down in state 4.
GUEST_FUNCTION(0x18B820, WorldEntity3303F0_Activate) {
  uint32_t self = c.g_ecx;
  switch_show_entry(c, site, 1, self, kSwitchEntry19F);
  st32(self + Switch3::kTimer + CountdownTimer::kRemaining, kSwitchActiveBits);
  st32(self + Switch3::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(2), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
               self, kSwitchMessage, 0u);
  c.ret(0);
}

// With the table in the order of the branches below, states run 0, 1, 2 and back to 0, showing an
// entry on leaving 1 and 2. The active run is 3, 4, 5 and then 2. Nothing here stores 3, so that
// run must be started from outside.
GUEST_FUNCTION(0x18BB20, WorldEntity3303F0_Update) {
  uint32_t self = c.g_ecx;
  uint32_t s = ld16(self + Switch3::kState);
  if (s <= 6) {
    // The guest table, not the state number itself, chooses the branch. The offsets compared below
    // are positions inside the guest routine.
    uint32_t target = ld32(guest_data::WorldEntity3303F0_Update_JumpTable + 4 * s);
    const uint32_t base = guest_addr::WorldEntity3303F0_Update;
    if (target == base + 0x1A) {
      st16(self + Switch3::kState, 1);
    } else if (target == base + 0x2A) {
      c.call_this(site(1), WorldEntity3303F0_ShowEntry19E, self);
      st16(self + Switch3::kState, 2);
    } else if (target == base + 0x41) {
      c.call_this(site(2), WorldEntity3303F0_ShowEntry1A0, self);
      st16(self + Switch3::kState, 0);
    } else if (target == base + 0x58) {
      c.call_this(site(3), WorldEntity3303F0_Activate, self);
      st16(self + Switch3::kState, 4);
    } else if (target == base + 0x6F) {
      c.icall_this(site(4), guest_addr::CountdownTimer_Update, self + Switch3::kTimer);
      // Until the timer reports its end the state stays 4. State 5 then shows entry 19E on the
      // following update.
      if (c.al() != 0) st16(self + Switch3::kState, 5);
    } else if (target == base + 0x8E) {
      c.call_this(site(5), WorldEntity3303F0_ShowEntry19E, self);
      st16(self + Switch3::kState, 2);
    } else if (target == base + 0x9E) {
      // nothing
    } else {
      // A table entry that matches no known branch is followed as a guest jump. Its target makes
      // the return, so c.ret must not run here.
      c.ijump(target);
      return;
    }
  }
  // States above 6 fall through to here unchanged and give the same result of 2.
  c.g_eax = 2;
  c.ret(0);
}
