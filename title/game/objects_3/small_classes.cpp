// The type getters of this stretch of classes, the keyed small object, the state-word object and
// three accessors of static class data.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {

void answer_descriptor(GuestContext& c, uint32_t desc) {
  c.g_eax = desc;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x516F0, GetTypeDescriptor2ff304) { answer_descriptor(c, guest_data::TypeDescriptor2FF304); }
GUEST_FUNCTION(0x51C60, GetTypeDescriptor2ff2b4) { answer_descriptor(c, guest_data::TypeDescriptor2FF2B4); }
GUEST_FUNCTION(0x51DD0, GetTypeDescriptor2ff2d4) { answer_descriptor(c, guest_data::TypeDescriptor2FF2D4); }
GUEST_FUNCTION(0x51E30, GetTypeDescriptor2ff2e4) { answer_descriptor(c, guest_data::TypeDescriptor2FF2E4); }
GUEST_FUNCTION(0x51EB0, GetTypeDescriptor2ff2f4) { answer_descriptor(c, guest_data::TypeDescriptor2FF2F4); }
GUEST_FUNCTION(0x51F30, GetTypeDescriptor2ff2c4) { answer_descriptor(c, guest_data::TypeDescriptor2FF2C4); }
GUEST_FUNCTION(0x52820, GetTypeDescriptor2ffec4) { answer_descriptor(c, guest_data::TypeDescriptor2FFEC4); }
GUEST_FUNCTION(0x52A90, GetTypeDescriptor2ffe50) { answer_descriptor(c, guest_data::TypeDescriptor2FFE50); }

// thiscall (key1, param1, param2, key2), pops 16.
GUEST_FUNCTION(0x51C70, KeyedSmallObject2FF5A0_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), param1 = c.arg(1), param2 = c.arg(2), key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + KeyedSmallObject2FF5A0::kKey, key1);
  st32(self + KeyedSmallObject2FF5A0::kParamB, param2);
  st32(self, guest_data::KeyedSmallObject2FF5A0_vtable);
  st32(self + KeyedSmallObject2FF5A0::kKey2, key2);
  st32(self + KeyedSmallObject2FF5A0::kParamA, param1);
  c.g_eax = self;
  c.ret(16);
}

// A 296-byte block with the SmallObject base and the class's table; the keys stay as the base
// constructor leaves them.
GUEST_FUNCTION(0x51EC0, KeyedSmallObject2FF5A0_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, KeyedSmallObject2FF5A0::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, self);
    st32(self, guest_data::KeyedSmallObject2FF5A0_vtable);
    c.g_eax = self;
  }
  c.ret(0);
}

// A 1,024-byte block with the GameObject base and the class's table; the state word is not set.
GUEST_FUNCTION(0x52540, StateWordObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, StateWordObject::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::StateWordObject_vtable);
    c.g_eax = self;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x525B0, StateWordObject_CreateStub) { StateWordObject_Create(); }

GUEST_FUNCTION(0x51320, GetStaticWord349060) {
  c.g_eax = ld32(guest_data::StaticWord349060);
  c.ret(0);
}

GUEST_FUNCTION(0x51330, GetStaticWord349064) {
  c.g_eax = ld32(guest_data::StaticWord349064);
  c.ret(0);
}

GUEST_FUNCTION(0x51340, GetStaticRecord349068) {
  c.g_eax = guest_data::StaticRecord349068;
  c.ret(0);
}
