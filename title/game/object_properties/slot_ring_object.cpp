// Members of the slot-ring object (the spawner base's class): its destructor, which other
// classes' destructors reuse, the search for a free slot, and two small members of the range.
#include "runtime/core/guest.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

constexpr uint32_t kRingSlots = 1036;      // word at kRingSlots + 12 i: 0 = slot i free
constexpr uint32_t kRingSlotSize = 12;
constexpr uint32_t kFloat20 = 20;
constexpr uint32_t kTwoBits = 0x40000000u;  // 2.0

}  // namespace

// The guest runs the body under the title's destructor exception frame; its handler address is
// not known here, so the record is left out (none of these steps raises).
GUEST_FUNCTION(0x827D0, SlotRingObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SpawnerBase_vtable);
  uint32_t owned = ld32(self + SpawnerBase::kOwned);
  if (owned != 0) {
    c.vcall(site(1), owned, 0, 1u);
    st32(self + SpawnerBase::kOwned, 0);
  }
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

// EAX = the first free slot from the cursor on (the cursor left on it), or -1 after a full pass.
GUEST_FUNCTION(0x82840, SlotRingObject_FindFreeSlot) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(ld32(self + SpawnerBase::kSlotsUsed));
  for (int32_t probe = 0; probe < n; n = static_cast<int32_t>(ld32(self + SpawnerBase::kSlotsUsed))) {
    int32_t cursor = static_cast<int32_t>(ld32(self + SpawnerBase::kWord1156));
    if (ld32(self + kRingSlots + kRingSlotSize * static_cast<uint32_t>(cursor)) == 0) {
      c.g_eax = static_cast<uint32_t>(cursor);
      c.ret(0);
      return;
    }
    cursor += 1;
    st32(self + SpawnerBase::kWord1156, static_cast<uint32_t>(cursor));
    if (cursor >= n) st32(self + SpawnerBase::kWord1156, static_cast<uint32_t>(cursor - n));
    ++probe;
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

GUEST_FUNCTION(0x828A0, SetFloat20To2) {
  st32(c.g_ecx + kFloat20, kTwoBits);
  c.ret(0);
}

GUEST_FUNCTION(0x828B0, GetTypeDescriptor30F7FC) {
  c.g_eax = guest_data::TypeDescriptor30F7FC;
  c.ret(0);
}
