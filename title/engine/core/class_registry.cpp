// The class registry: static registrars insert {creator, key} pairs in ascending key order before
// the title's main routine; the package fix-up asks it to turn an object's class key into a live
// object in place. Beside it: the registered classes' creators and small virtual accessors.
#include "title/engine/core/class_registry.h"

#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/platform.h"

namespace {

uint32_t pair_at(uint32_t array, uint32_t index) {
  return ld32(array + KeyedPairArray::kBlock) + index * ClassRegistry::kPairSize;
}

// Creator of a class without a base constructor: writes its vtable over the class key.
// Function-style (memory, pair index), caller pops; EAX = memory; memory 0 writes nothing.
void create_in_place(GuestContext& c, uint32_t vtable) {
  uint32_t memory = c.arg(0);
  if (memory != 0) st32(memory, vtable);
  c.g_eax = memory;
  c.ret(0);
}

void answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

// Inserts n copies of *value at index, moving the pairs from index on up by n.
GUEST_FUNCTION(0x1CE130, KeyedPairArray_InsertAt) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  uint32_t value = c.arg(1);
  int32_t n = static_cast<int32_t>(c.arg(2));
  int32_t count = lds32(self + KeyedPairArray::kCount);
  int32_t needed = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(n));
  bool append = index >= count;
  if (lds32(self + KeyedPairArray::kCapacity) < needed) {
    c.icall_this(append ? site(1) : site(2), guest_addr::Array8_Grow, self,
                 needed);  // KeyedPairArray_Reserve
  }
  uint32_t at = pair_at(self, static_cast<uint32_t>(index));
  if (!append) {
    uint32_t bytes =
        (static_cast<uint32_t>(count) - static_cast<uint32_t>(index)) * ClassRegistry::kPairSize;
    uint32_t to = at + static_cast<uint32_t>(n) * ClassRegistry::kPairSize;
    c.icall_cdecl(site(3), guest_addr::Crt_memmove, to, at, bytes);  // memmove
  }
  for (int32_t i = 0; i < n; ++i) {
    uint32_t slot = at + static_cast<uint32_t>(i) * ClassRegistry::kPairSize;
    st32(slot + ClassRegistry::kPairCreator, ld32(value + ClassRegistry::kPairCreator));
    st32(slot + ClassRegistry::kPairKey, ld32(value + ClassRegistry::kPairKey));
  }
  st32(self + KeyedPairArray::kCount, append
                                          ? static_cast<uint32_t>(index) + static_cast<uint32_t>(n)
                                          : static_cast<uint32_t>(needed));
  c.ret(12);
}

// Creates the registry on first use and inserts {creator, key} after every pair whose key is not
// greater (unsigned). EAX = the registrar.
GUEST_FUNCTION(0x1CE7A0, ClassRegistry_Register) {
  uint32_t registrar = c.g_ecx;
  uint32_t key = c.arg(1);
  uint32_t pair = c.g_esp + 4;  // the two stack arguments are laid out as a pair
  uint32_t registry = ld32(guest_data::ClassRegistry);
  if (registry == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, KeyedPairArray::kSize, 0u);  // MemAlloc
    registry = c.g_eax;
    st32(registry + KeyedPairArray::kCapacity, 0);
    st32(registry + KeyedPairArray::kStep, ClassRegistry::kGrowth);
    st32(registry + KeyedPairArray::kCount, 0);
    st32(registry + KeyedPairArray::kBlock, 0);
    st32(guest_data::ClassRegistry, registry);
  }
  int32_t count = lds32(registry + KeyedPairArray::kCount);
  int32_t index = 0;
  while (index < count &&
         ld32(pair_at(registry, static_cast<uint32_t>(index)) + ClassRegistry::kPairKey) <= key) {
    ++index;
  }
  c.call_this(site(2), KeyedPairArray_InsertAt, registry, index, pair, 1);
  c.g_eax = registrar;
  c.ret(8);
}

// Builds the object of class key at memory: the creator of the pair with that key runs on the
// caller's frame with the key argument replaced by the pair's index, so it returns straight to our
// caller. A key that no pair holds builds the class of pair 0 (called with index 0), as the title
// does.
GUEST_FUNCTION(0x1CE030, ClassRegistry_Create) {
  uint32_t memory = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t registry = ld32(guest_data::ClassRegistry);
  int32_t count = registry == 0 ? 0 : lds32(registry + KeyedPairArray::kCount);
  if (count <= 0) {
    // The title spins here for good; nothing can be built before a class is registered.
    title_precondition_stop("ClassRegistry_Create before any class is registered", site.entry);
  }
  int32_t found = title_binary_search(count, key, [&](int32_t i) {
    return ld32(pair_at(registry, static_cast<uint32_t>(i)) + ClassRegistry::kPairKey);
  });
  if (found >= 0) {
    st32(c.arg_addr(1), static_cast<uint32_t>(found));
    c.ijump(ld32(pair_at(registry, static_cast<uint32_t>(found)) + ClassRegistry::kPairCreator));
    return;
  }
  c.icall_cdecl(site(1), ld32(pair_at(registry, 0) + ClassRegistry::kPairCreator), memory, 0u);
  c.ret(0);
}

// The creators of the registered classes (RegisteredClass_Create, told apart by guest address).
GUEST_FUNCTION(0x1CDE80, RegisteredClass_Create_1CDE80) {
  create_in_place(c, guest_data::RegisteredClass_3387D8_vtable);
}

// The one class with a base constructor: it runs first, and EAX is its answer (EAX stays as it was
// when memory is 0).
GUEST_FUNCTION(0x1CDF00, RegisteredClass_Create_1CDF00) {
  uint32_t memory = c.arg(0);
  if (memory != 0) {
    c.icall_this(site(1), guest_addr::BlockListObject_Construct,
                 memory);  // RegisteredBase_Construct
    st32(memory, guest_data::RegisteredClass_3387F0_vtable);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1CDF80, RegisteredClass_Create_1CDF80) {
  create_in_place(c, guest_data::RegisteredClass_338838_vtable);
}
GUEST_FUNCTION(0x1CDF90, RegisteredClass_Create_1CDF90) {
  create_in_place(c, guest_data::RegisteredClass_33884C_vtable);
}
GUEST_FUNCTION(0x1CDFA0, RegisteredClass_Create_1CDFA0) {
  create_in_place(c, guest_data::RegisteredClass_338860_vtable);
}
GUEST_FUNCTION(0x1CDFC0, RegisteredClass_Create_1CDFC0) {
  create_in_place(c, guest_data::RegisteredClass_338874_vtable);
}
GUEST_FUNCTION(0x1CDFD0, RegisteredClass_Create_1CDFD0) {
  create_in_place(c, guest_data::RegisteredClass_3388B0_vtable);
}
GUEST_FUNCTION(0x1CDFE0, RegisteredClass_Create_1CDFE0) {
  create_in_place(c, guest_data::RegisteredClass_3388EC_vtable);
}
GUEST_FUNCTION(0x1CDFF0, RegisteredClass_Create_1CDFF0) {
  create_in_place(c, guest_data::RegisteredClass_338928_vtable);
}
GUEST_FUNCTION(0x1CE010, RegisteredClass_Create_1CE010) {
  create_in_place(c, guest_data::RegisteredClass_338964_vtable);
}
GUEST_FUNCTION(0x1CE020, RegisteredClass_Create_1CE020) {
  create_in_place(c, guest_data::RegisteredClass_338978_vtable);
}
GUEST_FUNCTION(0x1CE200, RegisteredClass_Create_1CE200) {
  create_in_place(c, guest_data::RegisteredClass_33898C_vtable);
}
GUEST_FUNCTION(0x1CE210, RegisteredClass_Create_1CE210) {
  create_in_place(c, guest_data::RegisteredClass_3389A0_vtable);
}
GUEST_FUNCTION(0x1CE220, RegisteredClass_Create_1CE220) {
  create_in_place(c, guest_data::RegisteredClass_3389B4_vtable);
}
GUEST_FUNCTION(0x1CE230, RegisteredClass_Create_1CE230) {
  create_in_place(c, guest_data::RegisteredClass_3389C8_vtable);
}

// The registered classes' type-descriptor accessors (RegisteredClass_GetTypeDescriptor, told apart
// by guest address), reached through their vtables: EAX = the class's TypeDescriptor.
GUEST_FUNCTION(0x1CDE50, RegisteredClass_GetTypeDescriptor_1CDE50) {
  answer(c, guest_data::TypeDescriptor_3385F4);
}
GUEST_FUNCTION(0x1CDE70, RegisteredClass_GetTypeDescriptor_1CDE70) {
  answer(c, guest_data::TypeDescriptor_3386A4);
}
GUEST_FUNCTION(0x1CDE90, RegisteredClass_GetTypeDescriptor_1CDE90) {
  answer(c, guest_data::TypeDescriptor_338624);
}
GUEST_FUNCTION(0x1CDEA0, RegisteredClass_GetTypeDescriptor_1CDEA0) {
  answer(c, guest_data::TypeDescriptor_338634);
}
GUEST_FUNCTION(0x1CDEB0, RegisteredClass_GetTypeDescriptor_1CDEB0) {
  answer(c, guest_data::TypeDescriptor_338644);
}
GUEST_FUNCTION(0x1CDEC0, RegisteredClass_GetTypeDescriptor_1CDEC0) {
  answer(c, guest_data::TypeDescriptor_338664);
}
GUEST_FUNCTION(0x1CDED0, RegisteredClass_GetTypeDescriptor_1CDED0) {
  answer(c, guest_data::Mesh_TypeDescriptor);
}
GUEST_FUNCTION(0x1CDEE0, RegisteredClass_GetTypeDescriptor_1CDEE0) {
  answer(c, guest_data::GroupNode_TypeDescriptor);
}
GUEST_FUNCTION(0x1CDEF0, RegisteredClass_GetTypeDescriptor_1CDEF0) {
  answer(c, guest_data::TypeDescriptor_338694);
}
GUEST_FUNCTION(0x1CDF20, RegisteredClass_GetTypeDescriptor_1CDF20) {
  answer(c, guest_data::TypeDescriptor_3386C4);
}
GUEST_FUNCTION(0x1CDF30, RegisteredClass_GetTypeDescriptor_1CDF30) {
  answer(c, guest_data::TypeDescriptor_3386D4);
}
GUEST_FUNCTION(0x1CDF40, RegisteredClass_GetTypeDescriptor_1CDF40) {
  answer(c, guest_data::TypeDescriptor_470430);
}
GUEST_FUNCTION(0x1CDF60, RegisteredClass_GetTypeDescriptor_1CDF60) {
  answer(c, guest_data::TypeDescriptor_338604);
}
GUEST_FUNCTION(0x1CDF70, RegisteredClass_GetTypeDescriptor_1CDF70) {
  answer(c, guest_data::TypeDescriptor_338614);
}
GUEST_FUNCTION(0x1CDFB0, RegisteredClass_GetTypeDescriptor_1CDFB0) {
  answer(c, guest_data::TypeDescriptor_338654);
}
GUEST_FUNCTION(0x1CE000, RegisteredClass_GetTypeDescriptor_1CE000) {
  answer(c, guest_data::TypeDescriptor_3386B4);
}

// EAX = the word at this + 108.
GUEST_FUNCTION(0x1CDE60, RegisteredClass_GetWord108) {
  answer(c, ld32(c.g_ecx + ClassRegistry::kRegisteredClassWord108));
}
