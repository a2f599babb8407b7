// Three small game-object classes over GameObject: their constructor, creators with second
// entries, and the getters of their type descriptors.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"

namespace {
// MemAlloc(size, 0); when the block exists, `build` constructs it. EAX = the object or 0.
template <typename Build>
void create_object(GuestContext& c, const GuestSite& site, uint32_t size, Build build) {
  // The exception frame is linked before the allocation, but state 0 is set just when a block
  // exists and before build runs, so unwinding can tell a started construction from a failed
  // allocation.
  uint32_t eh = guest_eh_link(c, guest_addr::GameObjectCreators_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  uint32_t object = 0;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    build(block);
    object = block;
  }
  // Reached with or without a block, so the frame is unlinked on both paths. EAX is set last
  // because the calls before it may change it.
  guest_eh_unlink(c, eh);
  c.g_eax = object;
  c.ret(0);
}

// The base constructor, then the class's virtual table.
void construct_plain(GuestContext& c, const GuestSite& site, uint32_t block, uint32_t vtable) {
  // The table is stored after the base constructor so that the class's own table is the one left
  // in the first word. Site 2 is used because the allocation has site 1.
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, vtable);
}
}  // namespace

// this in ECX; EAX = this.
GUEST_FUNCTION(0xFFD30, GameObject1056_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::GameObject1056_Construct_Unwind);
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // Set once the base is built, so a failure while constructing the interface member is unwound
  // with the base in place.
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::GameObject1056_vtable);
  c.icall_this(site(2), guest_addr::InterfaceMemberA_Construct, self + GameObject1056::kInterfaceMember);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xFFD80, GetTypeDescriptor31C0D8) {
  c.g_eax = guest_data::TypeDescriptor_31C0D8;
  c.ret(0);
}

GUEST_FUNCTION(0xFFD90, GetTypeDescriptor31C0E8) {
  c.g_eax = guest_data::TypeDescriptor_31C0E8;
  c.ret(0);
}

GUEST_FUNCTION(0xFFDA0, GetTypeDescriptor31C0F8) {
  c.g_eax = guest_data::TypeDescriptor_31C0F8;
  c.ret(0);
}

GUEST_FUNCTION(0xFFDB0, GameObject1056_Create) {
  // Uses the full constructor, not construct_plain, because this class also has an interface
  // member to build.
  create_object(c, site, GameObject1056::kSize, [&](uint32_t block) { c.call_this(site(2), GameObject1056_Construct, block); });
}

// The second entry continues at the creator.
GUEST_FUNCTION(0xFFE10, GameObject1056_CreateEntry) {
  // The creator already performs the guest return, so a second c.ret here would unbalance the
  // stack.
  GameObject1056_Create();
}

GUEST_FUNCTION(0xFFE20, GameObject1420_Create) {
  create_object(c, site, GameObject1420::kSize,
                [&](uint32_t block) { construct_plain(c, site, block, guest_data::GameObject1420_vtable); });
}

GUEST_FUNCTION(0xFFE90, GameObject1420_CreateEntry) {
  GameObject1420_Create();
}

GUEST_FUNCTION(0xFFEA0, GameObject1020_Create) {
  // Allocates the plain GameObject size: this class differs from the base by its table, not by
  // added storage.
  create_object(c, site, GameObject::kSize,
                [&](uint32_t block) { construct_plain(c, site, block, guest_data::GameObject1020_vtable); });
}

GUEST_FUNCTION(0xFFF10, GameObject1020_CreateEntry) {
  GameObject1020_Create();
}
