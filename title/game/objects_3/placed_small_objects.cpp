// The placed-object group's keyed small objects, its static data accessors, the activation that
// sets a progress flag and the shared destructor of its plain game-object classes.
#include "runtime/core/guest.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// thiscall (key1, param1, param2, key2), pops 16.
void keyed_construct(GuestContext& c, GuestSite site, uint32_t vtable) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), param1 = c.arg(1), param2 = c.arg(2), key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + KeyedSmallObjectC::kKey, key1);
  st32(self + KeyedSmallObjectC::kParamB, param2);
  st32(self, vtable);
  st32(self + KeyedSmallObjectC::kKey2, key2);
  st32(self + KeyedSmallObjectC::kParamA, param1);
  c.g_eax = self;
  c.ret(16);
}

// The exception frame around the construction has no documented handler here and stays out.
void keyed_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PlacedSmallObjects::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, self);
    st32(self, vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

void small_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x59390, KeyedSmallObjectA_Construct) { keyed_construct(c, site, guest_data::KeyedSmallObject302E78_vtable); }
GUEST_FUNCTION(0x5A820, KeyedSmallObjectB_Construct) { keyed_construct(c, site, guest_data::KeyedSmallObject3055D8_vtable); }
GUEST_FUNCTION(0x59630, KeyedSmallObjectA_Create) { keyed_create(c, site, guest_data::KeyedSmallObject302E78_vtable); }
GUEST_FUNCTION(0x5A860, KeyedSmallObjectB_Create_5A860) { keyed_create(c, site, guest_data::KeyedSmallObject3055D8_vtable); }

GUEST_FUNCTION(0x5A7C0, GetStaticWord349148) { small_answer(c, ld32(guest_data::StaticWord349148)); }
GUEST_FUNCTION(0x5A7D0, GetStaticWord34914C) { small_answer(c, ld32(guest_data::StaticWord34914C)); }
GUEST_FUNCTION(0x5A7E0, GetStaticRecord349150) { small_answer(c, guest_data::StaticRecord349150); }
GUEST_FUNCTION(0x5A8D0, GetStaticWord349160) { small_answer(c, ld32(guest_data::StaticWord349160)); }
GUEST_FUNCTION(0x5A8E0, GetStaticRecord349164) { small_answer(c, guest_data::StaticRecord349164); }

// Sets progress flag 316, then continues in the SmallObject activation with the same registers
// and stack.
GUEST_FUNCTION(0x5A7F0, KeyedSmallObject_ActivateWithFlag) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, PlacedSmallObjects::kActivationFlag);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

GUEST_FUNCTION(0x594D0, PlacedObject_Destruct) { c.ijump(guest_addr::GameObject_Destruct); }
