// The minimal game-object class (the GameObject base and nothing more: 1020 bytes) and four
// small methods that read or write only GameObject fields or their argument.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

constexpr uint32_t kMinimalGameObjectSize = 1020;
// The animation that ends an object: an object playing it no longer counts as active.
constexpr uint32_t kEndingAnimation = 0x09000073;
constexpr uint16_t kTargetModeBits = 0x30;
constexpr uint16_t kTargetModeDefault = 0x10;
constexpr uint32_t kHitFlags109 = 0x001 | 0x008 | 0x100;

}  // namespace

// Puts back the class's table, then continues into the GameObject destructor.
GUEST_FUNCTION(0x7E540, MinimalGameObject_Destruct) {
  st32(c.g_ecx, guest_data::MinimalGameObject_vtable);
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x7E550, MinimalGameObject_GetTypeDescriptor) {
  c.g_eax = guest_data::MinimalGameObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x7E560, MinimalGameObject_DeletingDestruct) {
  deleting_dtor(c, site, MinimalGameObject_Destruct);
}

// EAX = a new minimal game object, or 0 when the allocation fails. The guest links an
// exception-registration record around the construction; its handler lies in the title's unwind
// code at an address not known here, so the record is left out.
GUEST_FUNCTION(0x7E580, MinimalGameObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kMinimalGameObjectSize, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_Construct, block);
  st32(block, guest_data::MinimalGameObject_vtable);
  c.g_eax = block;
  c.ret(0);
}

// thiscall (ignored), ret 4: AL = 1 unless the current animation is the one that ends an object.
GUEST_FUNCTION(0x7E5F0, GameObject_IsActive) {
  c.set_al(ld32(c.g_ecx + GameObject::kCurrentAnimation) != kEndingAnimation ? 1 : 0);
  c.ret(4);
}

// thiscall (hit flags), ret 4: AL = 1 when any of the bits 0x001, 0x008, 0x100 is set.
GUEST_FUNCTION(0x7E650, Object_TestHitFlags109) {
  c.set_al((c.arg(0) & kHitFlags109) != 0 ? 1 : 0);
  c.ret(4);
}

// No target; the target-mode bits 0x30 give way to the default 0x10. EAX = the new flag word.
GUEST_FUNCTION(0x7E670, Object_ClearTargetMode) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kTargetPointer, 0);
  uint16_t flags = ld16(self + GameObject::kTargetModeFlags);
  flags = static_cast<uint16_t>(flags & ~kTargetModeBits);
  flags = static_cast<uint16_t>(flags | kTargetModeDefault);
  st16(self + GameObject::kTargetModeFlags, flags);
  c.g_eax = flags;
  c.ret(0);
}

// thiscall (other), ret 4: links the other object's group node in front of this object's when it
// is unlinked; continues into the list routine with the argument rewritten to the other node.
GUEST_FUNCTION(0x7E6A0, GameObject_LinkObjectBefore) {
  uint32_t self = c.g_ecx;
  st32(c.arg_addr(0), c.arg(0) + GameObject::kGroupLink);
  c.g_ecx = self + GameObject::kGroupLink;
  c.ijump(guest_addr::ListNode_InsertBeforeIfUnlinked, 4);
}
