// The rest of the first group's classes: the keyed small object (creator, keyed constructor and
// methods), the four-reference switch's creator and destructors, the cycling platform's creator and
// the group's type-descriptor getters. The creators and the destructor run inside the compiler's
// exception frame in the title; no document gives its handler, so the frames stay out.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_2/cycle_timed.h"
#include "title/game/objects_2/four_ref.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"

namespace {

constexpr uint32_t kKeyedSmallObjectFlag = 0x44000132;  // progress flag 306

// MemAlloc(size, 0) and, on success, the base constructor and the class's virtual table.
uint32_t group_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base_ctor, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), base_ctor, block);
    st32(block, vtable);
  }
  return block;
}

void group_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x45040, KeyedSmallObject2FABD0_Create) {
  c.g_eax = group_create(c, site, SmallObject::kSize, guest_addr::SmallObject_ctor,
                         guest_data::KeyedSmallObject2FABD0_vtable);
  c.ret(0);
}

// (key1, word1, word2, key2), pops 16; EAX = this.
GUEST_FUNCTION(0x44ED0, KeyedSmallObject2FABD0_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), word1 = c.arg(1), word2 = c.arg(2), key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + SmallObject::kPackageKey, key1);
  st32(self + SmallObject::kNumberB, word2);
  st32(self, guest_data::KeyedSmallObject2FABD0_vtable);
  st32(self + SmallObject::kSectionKey, key2);
  st32(self + SmallObject::kNumberA, word1);
  c.g_eax = self;
  c.ret(16);
}

GUEST_FUNCTION(0x45430, KeyedSmallObject_GetWord0) { group_answer(c, ld32(guest_data::KeyedSmallObject2FABD0_Word0)); }
GUEST_FUNCTION(0x45440, KeyedSmallObject_GetWord1) { group_answer(c, ld32(guest_data::KeyedSmallObject2FABD0_Word1)); }
GUEST_FUNCTION(0x45450, KeyedSmallObject_GetRecord) { group_answer(c, guest_data::KeyedSmallObject2FABD0_Record); }

// Sets its progress flag, then continues in SmallObject_Activate23d90, whose result it returns.
GUEST_FUNCTION(0x45460, KeyedSmallObject_Activate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kKeyedSmallObjectFlag);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

GUEST_FUNCTION(0x451F0, FourRefObject_Create) {
  c.g_eax = group_create(c, site, FourRefObject::kSize, guest_addr::GameObject_Construct, guest_data::FourRefObject_vtable);
  c.ret(0);
}

GUEST_ENTRY(0x45260, FourRefObject_Create_Entry45260, FourRefObject_Create);

// Deletes the four owned references through their slot 0 and leaves the words as they are.
GUEST_FUNCTION(0x44FD0, FourRefObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::FourRefObject_vtable);
  for (uint32_t k = 0; k < FourRefObject::kCount; ++k) {
    uint32_t ref = ld32(self + FourRefObject::kRefs + 4 * k);
    if (ref != 0) c.vcall(site(1 + k), ref, 0u, 1u);
  }
  c.icall_this(site(5), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x44FB0, FourRefObject_DeletingDtor) { deleting_dtor(c, site, FourRefObject_Destruct); }

GUEST_FUNCTION(0x45270, CycleTimedObject_Create) {
  uint32_t block = group_create(c, site, CycleTimedObject::kSize, guest_addr::TimedObject_Construct,
                                guest_data::CycleTimedObject_vtable);
  if (block != 0) {
    st32(block + CycleTimedObject::kTimer + CountdownTimer::kRemaining, 0);
    st32(block + CycleTimedObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x452F0, CycleTimedObject_Create_Entry452F0, CycleTimedObject_Create);

GUEST_FUNCTION(0x44EC0, GetTypeDescriptor_2FA65C) { group_answer(c, guest_data::TypeDescriptor2FA65C); }
GUEST_FUNCTION(0x44F10, GetTypeDescriptor_2FA6AC) { group_answer(c, guest_data::TypeDescriptor2FA6AC); }
GUEST_FUNCTION(0x44FA0, GetTypeDescriptor_2FA6BC) { group_answer(c, guest_data::TypeDescriptor2FA6BC); }
GUEST_FUNCTION(0x450B0, GetTypeDescriptor_2FA66C) { group_answer(c, guest_data::TypeDescriptor2FA66C); }
GUEST_FUNCTION(0x450C0, GetTypeDescriptor_2FA67C) { group_answer(c, guest_data::TypeDescriptor2FA67C); }
GUEST_FUNCTION(0x45150, GetTypeDescriptor_2FA68C) { group_answer(c, guest_data::TypeDescriptor2FA68C); }
