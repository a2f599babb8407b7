// The group's global small-object classes: creators for objects made at run time, the keyed-word
// routines and the type getters.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace GlobalSmallObject {
inline constexpr uint32_t kSize = 296;
inline constexpr uint32_t kKeyB = 0x0500000C;
inline constexpr uint32_t kKeyC = 0x0500000D;
}  // namespace GlobalSmallObject

void global_small_create(GuestContext& c, GuestSite site, uint32_t vtable, uint32_t handler) {
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GlobalSmallObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    guest_eh_set_state(eh, -1);
    st32(block, vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

void descriptor(GuestContext& c, uint32_t d) {
  c.g_eax = d;
  c.ret(0);
}

}  // namespace


GUEST_FUNCTION(0x5FC30, GlobalSmallObjectA_Create) {
  global_small_create(c, site, guest_data::GlobalSmallObjectA_vtable, guest_addr::SlotStateObject_Create_Unwind);
}
GUEST_FUNCTION(0x5FCF0, GlobalSmallObjectB_Create) {
  global_small_create(c, site, guest_data::GlobalSmallObjectB_vtable, guest_addr::SlotStateObject_Create_Unwind);
}
GUEST_FUNCTION(0x5FDB0, GlobalSmallObjectC_Create) {
  global_small_create(c, site, guest_data::GlobalSmallObjectC_vtable, guest_addr::SlotStateObject_Create_Unwind);
}
GUEST_FUNCTION(0x5FE20, GlobalSmallObjectD_Create) {
  global_small_create(c, site, guest_data::GlobalSmallObjectD_vtable, guest_addr::SlotStateObject_Create_Unwind);
}
GUEST_FUNCTION(0x60FB0, GlobalSmallObjectE_Create) {
  global_small_create(c, site, guest_data::GlobalSmallObjectE_vtable, guest_addr::GlobalSmallObjectE_Create_Unwind);
}

// EAX = the fixed word the key +224 selects.
GUEST_FUNCTION(0x60300, SelectKeyedWord) {
  uint32_t k = ld32(c.g_ecx + SmallObject::kSectionKey);
  uint32_t word = guest_data::KeyedWordDefault;
  if (k == GlobalSmallObject::kKeyB) {
    word = guest_data::KeyedWord0C;
  } else if (k == GlobalSmallObject::kKeyC) {
    word = guest_data::KeyedWord0D;
  }
  c.g_eax = ld32(word);
  c.ret(0);
}

GUEST_FUNCTION(0x60330, GetFixedWord) {
  c.g_eax = ld32(guest_data::FixedWord349180);
  c.ret(0);
}

GUEST_FUNCTION(0x60340, GetFixedBlockAddress) { descriptor(c, guest_data::FixedBlock349184); }

GUEST_FUNCTION(0x5FB90, DescriptorGetterF) { descriptor(c, guest_data::TypeDescriptor3056DC); }
GUEST_FUNCTION(0x5FBE0, DescriptorGetterG) { descriptor(c, guest_data::TypeDescriptor3056AC); }
GUEST_FUNCTION(0x5FCA0, DescriptorGetterH) { descriptor(c, guest_data::TypeDescriptor3056BC); }
GUEST_FUNCTION(0x5FD60, DescriptorGetterI) { descriptor(c, guest_data::TypeDescriptor3056CC); }
GUEST_FUNCTION(0x5FE90, DescriptorGetterJ) { descriptor(c, guest_data::TypeDescriptor3056EC); }
GUEST_FUNCTION(0x60F60, DescriptorGetterK) { descriptor(c, guest_data::TypeDescriptor3073C4); }
GUEST_FUNCTION(0x61020, DescriptorGetterL) { descriptor(c, guest_data::TypeDescriptor3073D4); }
