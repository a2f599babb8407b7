// The companion object's class: construction, destruction, the two class-descriptor getters and
// the dispatch of the mode word to the thirteen mode handlers.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The handler each jump stub reaches, by stub number (stub k serves mode k).
const std::array<uint32_t, ThirteenModeObject::kModes> kModeHandlers = {
    guest_addr::ThirteenModeObject_Mode0,  guest_addr::ThirteenModeObject_Mode1,
    guest_addr::ThirteenModeObject_Mode2,  guest_addr::ThirteenModeObject_Mode3,
    guest_addr::ThirteenModeObject_Mode4,  guest_addr::ThirteenModeObject_Mode5,
    guest_addr::ThirteenModeObject_Mode6,  guest_addr::ThirteenModeObject_Mode7,
    guest_addr::ThirteenModeObject_Mode8,  guest_addr::ThirteenModeObject_Mode9,
    guest_addr::ThirteenModeObject_Mode10, guest_addr::ThirteenModeObject_Mode11,
    guest_addr::ThirteenModeObject_Mode12,
};

uint32_t mode_stub(uint32_t number) {
  return guest_addr::ThirteenModeObject_SetMode + ThirteenModeObject::kFirstStubOffset +
         number * ThirteenModeObject::kStubSize;
}

}  // namespace

// The base part, the vtable and the three members; every other field is set by the set-up.
// (The creator holds the compiler's exception frame; the constructor itself links none.)
GUEST_FUNCTION(0x0A4350, ThirteenModeObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::ThirteenModeObject_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + ThirteenModeObject::kParamBlock);
  c.icall_this(site(3), guest_addr::ObjectStateBlock_Init, self + ThirteenModeObject::kStateBlock);
  c.icall_this(site(4), guest_addr::InterfaceMemberA_Construct,
               self + ThirteenModeObject::kPointQuery);
  c.g_eax = self;
  c.ret(0);
}

// The members need no destruction: the vtable, then the base destructor as a tail call.
GUEST_FUNCTION(0x09BA90, ThirteenModeObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ThirteenModeObject_vtable);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x09BC80, ThirteenModeObject_DeletingDestruct) {
  deleting_dtor(c, site, ThirteenModeObject_Destruct);
}

GUEST_FUNCTION(0x09BC00, GetClassDescriptorA) {
  c.g_eax = guest_data::TypeDescriptor_314C68;
  c.ret(0);
}

GUEST_FUNCTION(0x09BC10, GetClassDescriptorB) {
  c.g_eax = guest_data::TypeDescriptor_314C78;
  c.ret(0);
}

GUEST_FUNCTION(0x09BA70, ThirteenModeObject_MarkState28IfFlagged) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + ThirteenModeObject::kFlagByte) & ThirteenModeObject::kTakenMark) != 0) {
    st32(self + ThirteenModeObject::kBehaviourState, ThirteenModeObject::kMarkedState);
  }
  c.ret(0);
}

// thiscall (arg): the handler of the mode in +1188 runs with the same this and argument and
// returns straight to our caller, popping the argument itself. A mode above 12 does nothing.
GUEST_FUNCTION(0x0A43C0, ThirteenModeObject_SetMode) {
  uint32_t mode = ld32(c.g_ecx + ThirteenModeObject::kMode);
  if (mode >= ThirteenModeObject::kModes) {
    c.ret(4);
    return;
  }
  uint32_t stub = ld32(guest_data::ThirteenModeObject_SetMode_JumpTable + 4 * mode);
  for (uint32_t n = 0; n < ThirteenModeObject::kModes; ++n) {
    if (stub == mode_stub(n)) {
      c.ijump(kModeHandlers[n], 4);
      return;
    }
  }
  // A table word that names none of the stubs: the runtime's indirect path, releasing the
  // argument if nothing answers.
  c.ijump(stub, 4);
}
