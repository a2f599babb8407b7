// The group's global small-object classes: constructors of the static instances, creators for
// objects made at run time, the keyed-word routines and the type getters.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace {

namespace GlobalSmallObject {
// Bytes each creator asks the allocator for.
inline constexpr uint32_t kSize = 296;
inline constexpr uint32_t kKeyB = 0x0500000C;
inline constexpr uint32_t kKeyC = 0x0500000D;
}  // namespace GlobalSmallObject

// Allocates a block, runs the base constructor on it and then stores the class vtable, returning
// the block in EAX. Keys and words are left as the base constructor leaves them, unlike in the
// constructors below. A failed allocation skips construction and returns 0.
void global_small_create(GuestContext& c, GuestSite site, uint32_t vtable, uint32_t handler) {
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, GlobalSmallObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 spans just the constructor call, the time when a block exists but is not yet built;
    // -1 ends that span.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    guest_eh_set_state(eh, -1);
    // The vtable goes in after the base constructor, so that the class's own table is the one that
    // stays.
    st32(block, vtable);
  }
  // Runs on both paths, so the frame linked at the top is also taken off when allocation failed.
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// (key220, word140, word144, key224): the base constructor registers the object, then the keys,
// the class vtable and the two words in the order the title stores them.
void global_small_construct(GuestContext& c, GuestSite site, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  // Argument order differs from field order and store order: the second argument goes to kNumberA,
  // the third to kNumberB.
  uint32_t key220 = c.arg(0), word140 = c.arg(1), word144 = c.arg(2), key224 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + SmallObject::kPackageKey, key220);
  st32(self + SmallObject::kNumberB, word144);
  st32(self, vtable);
  st32(self + SmallObject::kSectionKey, key224);
  st32(self + SmallObject::kNumberA, word140);
  c.g_eax = self;
  // Removes the four 4-byte arguments from the stack; EAX carries the object back.
  c.ret(16);
}

void descriptor(GuestContext& c, uint32_t d) {
  c.g_eax = d;
  c.ret(0);
}

}  // namespace

// The five constructors differ only in the vtable they pass on.
GUEST_FUNCTION(0x5FBF0, SmallObject306f58_ctor) {
  global_small_construct(c, site, guest_data::GlobalSmallObjectA_vtable);
}
GUEST_FUNCTION(0x5FCB0, SmallObject307030_ctor) {
  global_small_construct(c, site, guest_data::GlobalSmallObjectB_vtable);
}
GUEST_FUNCTION(0x5FD70, SmallObject307108_ctor) {
  global_small_construct(c, site, guest_data::GlobalSmallObjectC_vtable);
}
GUEST_FUNCTION(0x5FBA0, SmallObject306e80_ctor) {
  global_small_construct(c, site, guest_data::GlobalSmallObjectD_vtable);
}
GUEST_FUNCTION(0x60F70, SmallObject307460_ctor) {
  global_small_construct(c, site, guest_data::GlobalSmallObjectE_vtable);
}

// Creators A to D share one unwind handler; E passes its own.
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
  // This holds an address, not the word itself; the single load at the end reads whichever was
  // chosen. Key 0x0500000C picks KeyedWord0C, 0x0500000D picks KeyedWord0D, and any other key, 0
  // included, keeps the default.
  uint32_t word = guest_data::KeyedWordDefault;
  if (k == GlobalSmallObject::kKeyB) {
    word = guest_data::KeyedWord0C;
  } else if (k == GlobalSmallObject::kKeyC) {
    word = guest_data::KeyedWord0D;
  }
  c.g_eax = ld32(word);
  c.ret(0);
}

// Loads the word's current value, whereas the next getter returns an address without reading it.
GUEST_FUNCTION(0x60330, GetFixedWord) {
  c.g_eax = ld32(guest_data::FixedWord349180);
  c.ret(0);
}

GUEST_FUNCTION(0x60340, GetFixedBlockAddress) { descriptor(c, guest_data::FixedBlock349184); }

// These getters ignore ECX, so the answer does not depend on the object they are called on.
GUEST_FUNCTION(0x5FB90, DescriptorGetterF) { descriptor(c, guest_data::TypeDescriptor3056DC); }
GUEST_FUNCTION(0x5FBE0, DescriptorGetterG) { descriptor(c, guest_data::TypeDescriptor3056AC); }
GUEST_FUNCTION(0x5FCA0, DescriptorGetterH) { descriptor(c, guest_data::TypeDescriptor3056BC); }
GUEST_FUNCTION(0x5FD60, DescriptorGetterI) { descriptor(c, guest_data::TypeDescriptor3056CC); }
GUEST_FUNCTION(0x5FE90, DescriptorGetterJ) { descriptor(c, guest_data::TypeDescriptor3056EC); }
GUEST_FUNCTION(0x60F60, DescriptorGetterK) { descriptor(c, guest_data::TypeDescriptor3073C4); }
GUEST_FUNCTION(0x61020, DescriptorGetterL) { descriptor(c, guest_data::TypeDescriptor3073D4); }
