// One-bit flags of the state word that a non-zero message raises and the save stream keeps, and
// the timer-ID set-up that refuses to run once its flag is set.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// ORs the mask into the state word for a non-zero message, so bits raised earlier survive: 0x10
// with mask 1 becomes 0x11. The message is handed back in EAX either way. Two argument words are
// popped although the second is not read.
void flag_receive(GuestContext& c, uint32_t mask) {
  uint32_t message = c.arg(0);
  uint32_t at = c.g_ecx + GameObject::kBehaviourState;
  if (message != 0) st32(at, ld32(at) | mask);
  c.g_eax = message;
  c.ret(8);
}

// The stream comes back in EAX and goes straight in as the object of the second call, so no other
// guest call may come between the two.
void flag_serialize(GuestContext& c, GuestSite site, uint32_t mask) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, mask, self + GameObject::kBehaviourState);
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x56F40, ReceiveSetFlagBit0) { flag_receive(c, SavedFlags::kBit0); }
GUEST_FUNCTION(0x57E20, ReceiveSetFlagBit3) { flag_receive(c, SavedFlags::kBit3); }
GUEST_FUNCTION(0x56F60, SerializeFlagBit0) { flag_serialize(c, site, SavedFlags::kBit0); }
GUEST_FUNCTION(0x57E40, SerializeFlagBit3) { flag_serialize(c, site, SavedFlags::kBit3); }

GUEST_FUNCTION(0x57DD0, TimerIdObjectB_Setup) {
  uint32_t self = c.g_ecx;
  // Reading one byte is enough because bit 3 lies in the lowest byte of the little-endian word.
  // The refusal returns -1 before any field is written or the virtual slot is called.
  if ((ld8(self + GameObject::kBehaviourState) & SavedFlags::kBit3) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    // A zero word in the node means "keep what the object has", for the timer ID as well as for
    // the seconds below.
    if (ld32(node + PlacedParamWords::kWord52) != 0) st32(self + SavedFlags::kTimerId, ld32(node + PlacedParamWords::kWord52));
    int32_t secs = lds32(node + PlacedParamWords::kWord56);
    if (secs != 0) stf32(self + SavedFlags::kSeconds, static_cast<float>(secs));
  }
  c.vcall(site(1), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}
