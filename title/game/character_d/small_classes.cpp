// The small game-object classes beside character C and D: their creators and forwarders, the
// type-descriptor getters, and character C's smallest parts.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

// MemAlloc(size, 0); construct(p) when it succeeded; EAX = p or 0; inside the creators' frame.
template <typename Construct>
void character_d_small_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // Links an exception frame into the guest's handler chain. It has to be unlinked on the way out,
  // whether or not the allocation succeeded, or the chain would point into a dead stack frame.
  uint32_t eh = guest_eh_link(c, guest_addr::SmallObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the constructor call may overwrite EAX, which is set from it again at
  // the end.
  uint32_t block = c.g_eax;
  // Tells the unwind handler that construction has begun; the state must change before construct
  // can raise anything.
  guest_eh_set_state(eh, 0);
  if (block != 0) construct(block);
  guest_eh_unlink(c, eh);
  c.g_eax = block;
}

// For classes that add only a vtable to the base object. The vtable is stored after the base
// constructor, which installs its own and would otherwise overwrite this one.
void character_d_plain_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  character_d_small_create(c, site, size, [&](uint32_t block) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, vtable);
  });
}

}  // namespace

// Builds base, vtable, interface member and parameter block in that order. The state goes up after
// each finished stage that a later call could still force to be unwound; after the last one the
// frame is simply unlinked. Returns the object in EAX.
GUEST_FUNCTION(0x118190, ParamObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::ParamObject_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::ParamObject_vtable);
  c.icall_this(site(2), guest_addr::InterfaceMemberA_Construct, self + ParamObject::kInterfaceMember);
  guest_eh_set_state(eh, 1);
  c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + ParamObject::kParamBlock);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1182E0, PlainObjectA31CB28_Create) {
  character_d_plain_create(c, site, CharacterDSmallClasses::kPlainObjectASize, guest_data::PlainObjectA_vtable_31CB28);
  c.ret(0);
}

GUEST_FUNCTION(0x118360, PlainObjectB31CD10_Create) {
  character_d_plain_create(c, site, CharacterDSmallClasses::kPlainObjectBSize, guest_data::PlainObjectB_vtable_31CD10);
  c.ret(0);
}

GUEST_FUNCTION(0x118450, PlainObjectC_Create) {
  character_d_plain_create(c, site, CharacterDSmallClasses::kPlainObjectCSize, guest_data::PlainObjectC_vtable_31D0E0);
  c.ret(0);
}

// The constructor links a frame of its own, so during construction two frames are nested, and the
// inner one must be gone before the creator unlinks its own.
GUEST_FUNCTION(0x1183E0, ParamObject_Create) {
  character_d_small_create(c, site, CharacterDSmallClasses::kParamObjectSize,
                           [&](uint32_t block) { c.call_this(site(2), ParamObject_Construct, block); });
  c.ret(0);
}

// These forwarders have no ret of their own, because the creator they call already performs the
// guest return; a second one would pop the stack twice.
GUEST_FUNCTION(0x118350, PlainObjectA_ForwardCreate) { PlainObjectA31CB28_Create(); }
GUEST_FUNCTION(0x1183D0, PlainObjectB_ForwardCreate) { PlainObjectB31CD10_Create(); }
GUEST_FUNCTION(0x118440, ParamObject_ForwardCreate) { ParamObject_Create(); }
GUEST_FUNCTION(0x1184C0, PlainObjectC_ForwardCreate) { PlainObjectC_Create(); }
// A tail jump: CharacterC_Create returns straight to this function's caller.
GUEST_FUNCTION(0x118530, CharacterC_ForwardCreate) { c.ijump(guest_addr::CharacterC_Create); }

// This getter and those below return the descriptor's guest address and ignore ECX, so the answer
// doesn't depend on the object.
GUEST_FUNCTION(0x1182A0, CharacterC_GetTypeDescriptor) {
  c.g_eax = guest_data::CharacterC_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x118170, TypeDescriptorGetterA) {
  c.g_eax = guest_data::TypeDescriptor_31CA0C;
  c.ret(0);
}
GUEST_FUNCTION(0x118180, TypeDescriptorGetterB) {
  c.g_eax = guest_data::TypeDescriptor_31CA1C;
  c.ret(0);
}
GUEST_FUNCTION(0x1181F0, TypeDescriptorGetterC) {
  c.g_eax = guest_data::TypeDescriptor_31CA2C;
  c.ret(0);
}
GUEST_FUNCTION(0x118200, TypeDescriptorGetterD) {
  c.g_eax = guest_data::TypeDescriptor_31CA3C;
  c.ret(0);
}
GUEST_FUNCTION(0x11F8B0, TypeDescriptorGetterE) {
  c.g_eax = guest_data::TypeDescriptor_31D528;
  c.ret(0);
}

// Character C adds nothing that needs destroying: its destructor is the character base's.
GUEST_FUNCTION(0x1182D0, CharacterC_Destruct) { c.ijump(guest_addr::Character_Destruct); }

// Hands the destructor to the shared helper for deleting destructors, which also deals with
// releasing the memory.
GUEST_FUNCTION(0x1182B0, CharacterC_DeletingDestruct) { deleting_dtor(c, site, CharacterC_Destruct); }
