// The asset binding base class: construction, destruction, one state bit, and binding to a
// descriptor entry (which hands "changed" on to the class's slot 7).
#include "title/engine/engine_classes/asset_binding.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_engine_classes.h"

GUEST_FUNCTION(0x2359B0, AssetBinding_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AssetBinding_vtable);
  st32(self + AssetBinding::kEntry, 0);
  st32(self + AssetBinding::kEntryWord, 0);
  st32(self + AssetBinding::kWord, 0);
  st8(self + AssetBinding::kByte16, 0);
  st8(self + AssetBinding::kByte17, 0);
  st8(self + AssetBinding::kState,
      static_cast<uint8_t>((ld8(self + AssetBinding::kState) & AssetBinding::kStateKept) |
                           AssetBinding::kStateInitial));
  st8(self + AssetBinding::kByte19, 0);
  guest_fill32(self + AssetBinding::kFloats, 0, 4);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2359F0, AssetBinding_Destruct) {
  st32(c.g_ecx, guest_data::AssetBinding_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x235EC0, AssetBinding_Delete) {
  deleting_dtor_vtable(c, site, guest_data::AssetBinding_vtable);
}

GUEST_FUNCTION(0x235A00, AssetBinding_SetFlag2) {
  uint32_t self = c.g_ecx;
  uint8_t state = ld8(self + AssetBinding::kState);
  st8(self + AssetBinding::kState,
      static_cast<uint8_t>((state & ~AssetBinding::kStateFlag1) | AssetBinding::kStateFlag2));
  c.ret(0);
}

// Remembers the entry and its word, then continues in slot 7 with the "changed" byte in place of
// the entry argument (the upper bytes are the entry pointer's).
GUEST_FUNCTION(0x235EE0, AssetBinding_Bind) {
  uint32_t self = c.g_ecx;
  uint32_t entry = c.arg(0);
  uint32_t v = entry == 0 ? 0u : ld32(entry + AssetBinding::kBoundWord);
  bool changed = ld32(self + AssetBinding::kEntryWord) != v;
  st32(self + AssetBinding::kEntry, entry);
  st32(self + AssetBinding::kEntryWord, v);
  st32(c.arg_addr(0), (entry & 0xFFFFFF00u) | (changed ? 1u : 0u));
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * AssetBinding::kSlotBound), 4);
}
