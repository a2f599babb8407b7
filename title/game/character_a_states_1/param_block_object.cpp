// The parameter-block game object: a game object with an object parameter block member at
// +1024. Its type-descriptor getter, its creator and the creator's second entry.
#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace ParamBlockObject {
inline constexpr uint32_t kParamBlock = 1024;  // ObjectParamBlock member
inline constexpr uint32_t kSize = 1168;
}  // namespace ParamBlockObject

// Thiscall, no arguments: EAX = the class's type descriptor.
GUEST_FUNCTION(0xF21E0, ParamBlockObject_GetTypeDescriptor) {
  c.g_eax = guest_data::ParamBlockObject_TypeDescriptor;
  c.ret(0);
}

// No arguments: EAX = the new object, or 0 when the title heap is exhausted. The allocation and
// the construction form one creation step guarded by the compiler's exception frame; its handler
// address is not known here, so the frame is left out (the construction raises nothing).
GUEST_FUNCTION(0xF21F0, ParamBlockObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ParamBlockObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ParamBlockObject_vtable_31BE48);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + ParamBlockObject::kParamBlock);
  }
  c.g_eax = block;
  c.ret(0);
}

// The creator's second entry: continues at the creator.
GUEST_FUNCTION(0xF2270, ParamBlockObject_CreateJump) { ParamBlockObject_Create(); }
