// The creators, destructor and save-data transfer of the spawn group, its members and the placed
// behaviour object.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/spawn_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Passed as the count argument to BitStream_SerializeBits for the flags field at 952; the test
// expects exactly 16 there.
inline constexpr uint32_t kPlacedSavedBits = 16;
// A vtable index, not a byte offset: with four-byte entries, slot 131 lies 4 * 131 = 524 bytes
// into the table.
inline constexpr uint32_t kForwardSlot = 131;

// MemAlloc, the base constructor and the vtable; 0 when memory is short. The compiler's exception
// frame around the construction is left out: no document gives its handler.
uint32_t group_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t base_ctor, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // Leaves before the constructor or the vtable store can touch address 0. A creator that sets
  // fields of its own has to test the result again.
  if (block == 0) return 0;
  c.icall_this(site(2), base_ctor, block);
  // Stored after the base constructor, so the vtable of the created class is the one that stays in
  // word 0.
  st32(block, vtable);
  return block;
}

}  // namespace

GUEST_FUNCTION(0x17EBA0, SpawnGroupObject_Create) {
  uint32_t obj = group_create(c, site, SpawnGroupObject::kSize, guest_addr::GameObject_Construct,
                              guest_data::SpawnGroupObject_vtable);
  if (obj != 0) {
    // Clears five words, 1020 up to 1039, and stops just short of the selection at 1040. The
    // destructor tells empty slots from used ones by this 0.
    guest_fill32(obj + SpawnGroupObject::kMembers, 0, SpawnGroupObject::kMemberCount);
    st16(obj + SpawnGroupObject::kLeftBits, 0);
    st32(obj + SpawnGroupObject::kSelected, 0xFFFFFFFFu);
  }
  c.g_eax = obj;
  c.ret(0);
}

// Adds no return of its own: the creator already does ret(0) and leaves the block in g_eax, so a
// second ret here would unbalance the guest stack.
GUEST_FUNCTION(0x17EC40, SpawnGroupObject_CreateEntry) { SpawnGroupObject_Create(); }

GUEST_FUNCTION(0x17E7A0, SpawnGroupMember_Create) {
  uint32_t obj = group_create(c, site, SpawnGroupMember::kSize, guest_addr::BehaviourObject_Construct,
                              guest_data::SpawnGroupMember_vtable);
  // This word lies beyond the 1224 base bytes and holds an owned pointer, so it must start as 0
  // and not as leftover heap contents.
  if (obj != 0) st32(obj + SpawnGroupMember::kPointList, 0);
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x17E820, SpawnGroupMember_CreateEntry) { SpawnGroupMember_Create(); }

GUEST_FUNCTION(0x17E390, PlacedBehaviourObject_Create) {
  c.g_eax = group_create(c, site, SpawnGroupMember::kBaseSize, guest_addr::BehaviourObject_Construct,
                         guest_data::PlacedBehaviourObject_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x17E400, PlacedBehaviourObject_CreateEntry) { PlacedBehaviourObject_Create(); }

// The members are abandoned (bit 0x200), not destroyed; their updates then end them.
GUEST_FUNCTION(0x17E060, SpawnGroupObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::SpawnGroupObject_vtable);
  for (uint32_t i = 0; i < SpawnGroupObject::kMemberCount; ++i) {
    uint32_t slot = self + SpawnGroupObject::kMembers + 4 * i;
    uint32_t m = ld32(slot);
    if (m == 0) continue;
    // The OR keeps the member's other flags, so 0x1 becomes 0x201. SpawnGroupMember_Update tests
    // this bit before anything else and answers -1.
    st32(m + SpawnGroupMember::kBehaviourFlags, ld32(m + SpawnGroupMember::kBehaviourFlags) | SpawnGroupMember::kAbandonedBit);
    st32(slot, 0);
  }
  // The base destructor comes last, once no slot refers to a member any more.
  c.icall_this(site(1), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17E930, SpawnGroupObject_DeletingDestructor) { deleting_dtor(c, site, SpawnGroupObject_Destruct); }

GUEST_FUNCTION(0x17E0F0, SpawnGroupObject_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor32B8CC;
  c.ret(0);
}

GUEST_FUNCTION(0x17E100, SpawnGroupObject_Serialize) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // Hands over the address of the left bits, not their value. The member pointers and the
    // selection are not transferred.
    c.icall_this(site(2), guest_addr::BitStream_Serialize16, c.g_eax, self + SpawnGroupObject::kLeftBits);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x17E780, PlacedBehaviourObject_Serialize) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, kPlacedSavedBits, self + SpawnGroupMember::kFlags);
  }
  c.ret(0);
}

// Takes two stack arguments, hence ret(8), but passes neither on; the slot's answer stays in g_eax
// as the result.
GUEST_FUNCTION(0x17EC50, Object_ForwardToSlot131) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kForwardSlot);
  c.ret(8);
}
