// The engine object base (vtable and scene node), a compact base class with its allocator, two
// constant method bodies, a 128-bit mask AND and the count setter of the 48-byte record arrays.
#include "title/engine/lists/engine_object.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

// vtable = the base's, node = 0; EAX = this.
GUEST_FUNCTION(0x1F9AD0, EngineObject_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + EngineObject::kVtable, guest_data::EngineObject_vtable);
  st32(self + EngineObject::kNode, 0);
  c.g_eax = self;
  c.ret(0);
}

// Reinstalls the base's vtable; nothing else is released.
GUEST_FUNCTION(0x1F9AE0, EngineObject_Destruct) {
  st32(c.g_ecx + EngineObject::kVtable, guest_data::EngineObject_vtable);
  c.ret(0);
}

// A virtual-table body: two arguments, not read; EAX = 5.
GUEST_FUNCTION(0x1F9AF0, Method_Return5) {
  c.g_eax = 5;
  c.ret(8);
}

// A virtual-table body: three arguments, not read; EAX = 0.
GUEST_FUNCTION(0x1F9B00, Method_Return0) {
  c.g_eax = 0;
  c.ret(12);
}

// vtable = the compact base's, +8 = 0 (+4 is left to the derived class); EAX = this.
GUEST_FUNCTION(0x1F9B10, CompactBase_Construct) {
  uint32_t self = c.g_ecx;
  st32(self + CompactBase::kVtable, guest_data::CompactBase_vtable);
  st32(self + CompactBase::kWord8, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1F9B20, CompactBase_ClassDescriptor) {
  c.g_eax = guest_data::CompactBase_TypeDescriptor;
  c.ret(0);
}

DELETING_DTOR_BODY(compact_base_dtor, CompactBase_DeletingDestructor) {
  st32(c.g_ecx + CompactBase::kVtable, guest_data::CompactBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1F9B30, CompactBase_DeletingDestructor) {
  deleting_dtor(c, site, compact_base_dtor);
}

// The root of the object's scene node along the owner links, or 0 without a node.
GUEST_FUNCTION(0x1F9B50, EngineObject_GetRootNode) {
  uint32_t node = ld32(c.g_ecx + EngineObject::kNode);
  if (node == 0) {
    c.g_eax = 0;
  } else {
    c.icall_this(site(1), guest_addr::SceneNode_GetRoot, node);
  }
  c.ret(0);
}

// A CompactBase on the title heap, or 0 when the heap has no 12-byte block.
GUEST_FUNCTION(0x1F9B60, CompactBase_New) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CompactBase::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    st32(block + CompactBase::kVtable, guest_data::CompactBase_vtable);
    st32(block + CompactBase::kWord8, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

// this &= other, word by word from +0; EAX = this.
GUEST_FUNCTION(0x1F9F70, BitMask128_And) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  for (uint32_t n = 0; n < BitMask128::kWords; ++n)
    st32(self + 4 * n, ld32(self + 4 * n) & ld32(other + 4 * n));
  c.g_eax = self;
  c.ret(4);
}

// Sets the element count (signed): count 0 frees the block; a count at or above the capacity
// grows the array (by its step, when the count rises) or reallocates it to exactly count
// elements; a count below the capacity only sets the count. The elements are not touched.
GUEST_FUNCTION(0x1F9830, Array48_SetCount) {
  uint32_t self = c.g_ecx;
  uint32_t grow_by = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  if (grow_by != Array48::kKeepStep) st32(self + Array48::kStep, grow_by);
  if (count == 0) {
    uint32_t data = ld32(self + Array48::kData);
    if (data != 0) c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(self + Array48::kCount, 0);
    st32(self + Array48::kData, 0);
    st32(self + Array48::kCapacity, 0);
  } else if (lds32(self + Array48::kCapacity) <= count) {
    if (lds32(self + Array48::kCount) < count) {
      c.icall_this(site(2), guest_addr::Array48_Grow, self, static_cast<uint32_t>(count));
    } else {
      c.icall_cdecl(site(3), guest_addr::MemRealloc, ld32(self + Array48::kData),
                    static_cast<uint32_t>(count) * Array48::kRecordSize);
      st32(self + Array48::kData, c.g_eax);
      st32(self + Array48::kCapacity, static_cast<uint32_t>(count));
    }
    st32(self + Array48::kCount, static_cast<uint32_t>(count));
  } else {
    st32(self + Array48::kCount, static_cast<uint32_t>(count));
  }
  c.ret(8);
}
