// Small methods shared by the game objects that carry riders: a carried-chain membership test,
// the clears of the motion record's own deltas, the timed values, the riders' summed load and two
// forwarders of a contact to the owner's slot 122.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/class_registry_b/object_chains.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"

namespace {


uint32_t chains_owner_of(uint32_t object) {
  return ld32(ld32(object + RegisteredObject::kSceneObject) + SceneObject::kLinkA);
}

// The four words of a vector cleared from the last to the first; EAX = the vector, ECX = 0.
void chains_clear_record_vector(GuestContext& c, uint32_t self, uint32_t offset) {
  uint32_t v = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kLinkB) + offset;
  st32(v + Vec4::kW, 0);
  st32(v + Vec4::kZ, 0);
  st32(v + Vec4::kY, 0);
  st32(v + Vec4::kX, 0);
  c.g_eax = v;
  c.g_ecx = 0;
  c.ret(0);
}

}  // namespace

// AL = 1 when a node of the carried chain holds the value (EAX keeps the node's upper bits).
GUEST_FUNCTION(0x936A0, Object_IsInLinkList) {
  uint32_t value = c.arg(0);
  uint32_t node = ld32(c.g_ecx + MoverObject::kCarriedChain + ListNode::kNext);
  if (node != 0) c.g_ecx = value;
  while (node != 0) {
    if (ld32(node + ListNode::kOwner) == value) {
      c.g_eax = (node & 0xFFFFFF00u) | 1u;
      c.ret(4);
      return;
    }
    node = ld32(node + ListNode::kNext);
  }
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x936D0, Object_ClearModelSlotA) { chains_clear_record_vector(c, c.g_ecx, MoverDeltas::kOwnPosition); }

GUEST_FUNCTION(0x936F0, Object_ClearModelSlotB) { chains_clear_record_vector(c, c.g_ecx, MoverDeltas::kOwnRotation); }

// (value1, value2, value3): the three values, the timer started at value2, bit 0 of +560.
GUEST_FUNCTION(0x939A0, Object_StartTimedValues) {
  uint32_t self = c.g_ecx;
  st32(self + MoverObject::kTimedValue1, c.arg(0));
  st32(self + MoverObject::kTimedValue2, c.arg(1));
  st32(self + MoverObject::kTimedValue3, c.arg(2));
  st32(self + MoverObject::kTimer + CountdownTimer::kRemaining, c.arg(1));
  st32(self + MoverObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st8(self + MoverObject::kModeBits, ld8(self + MoverObject::kModeBits) | MoverObject::kModeTimedValues);
  c.ret(12);
}

// ST0 = the zero constant plus the load of every rider on the owner's rider chain.
GUEST_FUNCTION(0x93E90, Object_SumChainedFloat564) {
  c.fpush(static_cast<double>(ldf32(guest_data::FloatZero)));
  uint32_t owner = chains_owner_of(c.g_ecx);
  for (uint32_t node = ld32(owner + MoverObject::kRiderChain + ListNode::kNext); node != 0;
       node = ld32(node + ListNode::kNext)) {
    uint32_t rider = ld32(node + ListNode::kOwner);
    if (rider != 0)
      c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(rider + MoverObject::kLoad)));
  }
  c.ret(0);
}

// (peer): the owner's slot 122 with (peer's owner, 0) when both owners exist.
GUEST_FUNCTION(0x93E10, Object_ForwardToOwnerSlot122) {
  uint32_t owner = chains_owner_of(c.g_ecx);
  uint32_t peer_owner = chains_owner_of(c.arg(0));
  c.g_eax = peer_owner;
  if (owner != 0 && peer_owner != 0) c.vcall(site(1), owner, MoverObject::kSlotContact, peer_owner, 0u);
  c.ret(4);
}

// (peer, record): the same with the 16-bit word of the table entry after the record's index.
GUEST_FUNCTION(0x93E40, Object_ForwardRecordWordToOwnerSlot122) {
  uint32_t owner = chains_owner_of(c.g_ecx);
  uint32_t peer_owner = chains_owner_of(c.arg(0));
  uint32_t record = c.arg(1);
  c.g_eax = peer_owner;
  if (owner != 0 && peer_owner != 0) {
    uint32_t index = ld16(record + ContactRecord::kIndex);
    uint32_t value = ld16(ld32(record + ContactRecord::kTable) + ContactRecord::kEntrySize * (index + 1));
    c.vcall(site(1), owner, MoverObject::kSlotContact, peer_owner, value);
  }
  c.ret(8);
}
