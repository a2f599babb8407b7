// Class registry B: the type-descriptor and spawn-ID getters, the creators and their second
// entries, the camera-axes refresh of the parameter block and the shared deleting destructor.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/class_registry_b/registry_b_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace {

// A getter of one constant: EAX = value, plain return, nothing else touched.
void registry_b_answer(GuestContext& c, uint32_t value) {
  // The constant goes out in EAX alone, so ECX and the saved registers reach the caller as they
  // were.
  c.g_eax = value;
  c.ret(0);
}

// MemAlloc(size, 0) under the creators' exception frame; the GameObject base, the class's table
// and the scale 1.0; the 1208-byte classes also build their ObjectParamBlock. EAX = object or 0.
void registry_b_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  // The frame is linked before the allocation and taken off after the join of both paths, so a
  // failed allocation leaves the exception chain as balanced as a successful one. All the creators
  // share this one unwind handler.
  uint32_t eh = guest_eh_link(c, guest_addr::RegistryBObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // The address is kept in a local because the constructor calls below are free to change EAX.
  uint32_t block = c.g_eax;
  // A zero block skips construction and every store. Only the unlink and the return remain, and
  // EAX becomes 0.
  if (block != 0) {
    // State 0 covers the stretch in which the block exists but its constructors have not finished.
    guest_eh_set_state(eh, 0);
    // The base constructor has to come first: the table and the scale stored after it are then
    // what the object keeps, whatever the base wrote to those words.
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // The size also selects the shape of the object. 1064 bytes end exactly where the parameter
    // block would begin, so building one in a small object would write past its allocation; the
    // large size leaves 1208 - 1064 = 144 bytes for it.
    if (size == RegistryBObject::kSizeWithParamBlock) {
      // Scale and table are both in place before the member constructor runs. The two branches
      // store them in opposite order, but the resulting words are the same.
      st32(block + RegistryBObject::kScale, RegistryBObject::kOneBits);
      st32(block, vtable);
      // The member is built in place and gets its own address as this: a block at 0x500000 gives
      // 0x500428.
      c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + RegistryBObject::kParamBlock);
    } else {
      st32(block, vtable);
      st32(block + RegistryBObject::kScale, RegistryBObject::kOneBits);
    }
    // Construction is complete, so the state returns to -1 before the frame goes away.
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  // EAX is set last, from the saved address, since it may still hold a constructor's answer.
  c.g_eax = block;
  c.ret(0);
}

// These two sizes are the only ones the creators pass. Choosing one decides both the allocation
// and whether the parameter block is constructed.
constexpr uint32_t kSmall = RegistryBObject::kSize;
constexpr uint32_t kLarge = RegistryBObject::kSizeWithParamBlock;

}  // namespace

// Descriptor getters.
GUEST_FUNCTION(0x92AC0, RegistryBObject_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject_TypeDescriptor); }
// The getters differ only in their constant. The number in the function name and the one in the
// descriptor name must agree, because nothing else ties a getter to its class.
GUEST_FUNCTION(0x92B50, RegistryBObject01_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject01_TypeDescriptor); }
// Class 02 has a descriptor getter but no spawn-ID getter in the group below; the same goes for
// the unnumbered class, 05 and 09.
GUEST_FUNCTION(0x92B70, RegistryBObject02_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject02_TypeDescriptor); }
GUEST_FUNCTION(0x92B80, RegistryBObject03_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject03_TypeDescriptor); }
GUEST_FUNCTION(0x92BA0, RegistryBObject04_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject04_TypeDescriptor); }
GUEST_FUNCTION(0x92BD0, RegistryBObject05_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject05_TypeDescriptor); }
GUEST_FUNCTION(0x92BE0, RegistryBObject06_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject06_TypeDescriptor); }
GUEST_FUNCTION(0x92C00, RegistryBObject07_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject07_TypeDescriptor); }
GUEST_FUNCTION(0x92C20, RegistryBObject08_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject08_TypeDescriptor); }
GUEST_FUNCTION(0x92C40, RegistryBObject09_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject09_TypeDescriptor); }
GUEST_FUNCTION(0x92C50, RegistryBObject10_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject10_TypeDescriptor); }
GUEST_FUNCTION(0x92C90, RegistryBObject11_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject11_TypeDescriptor); }
GUEST_FUNCTION(0x92CB0, RegistryBObject12_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject12_TypeDescriptor); }
GUEST_FUNCTION(0x92CD0, RegistryBObject13_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject13_TypeDescriptor); }
GUEST_FUNCTION(0x92CF0, RegistryBObject14_GetTypeDescriptor) { registry_b_answer(c, guest_data::RegistryBObject14_TypeDescriptor); }

// Spawn-ID getters (class-0x04 typed IDs).
GUEST_FUNCTION(0x92B60, RegistryBObject01_GetSpawnTypeId) { registry_b_answer(c, 0x040000EAu); }
// The IDs do not follow the class numbers and cannot be computed from them: 01 answers 0x040000EA,
// 03 answers 0x040000EC, yet 07 answers 0x040000E9 and 14 answers a lower value than 13.
GUEST_FUNCTION(0x92B90, RegistryBObject03_GetSpawnTypeId) { registry_b_answer(c, 0x040000ECu); }
GUEST_FUNCTION(0x92BB0, RegistryBObject04_GetSpawnTypeId) { registry_b_answer(c, 0x0400017Eu); }
GUEST_FUNCTION(0x92BF0, RegistryBObject06_GetSpawnTypeId) { registry_b_answer(c, 0x040000EDu); }
GUEST_FUNCTION(0x92C10, RegistryBObject07_GetSpawnTypeId) { registry_b_answer(c, 0x040000E9u); }
GUEST_FUNCTION(0x92C30, RegistryBObject08_GetSpawnTypeId) { registry_b_answer(c, 0x040001BCu); }
GUEST_FUNCTION(0x92C60, RegistryBObject10_GetSpawnTypeId) { registry_b_answer(c, 0x04000123u); }
GUEST_FUNCTION(0x92CA0, RegistryBObject11_GetSpawnTypeId) { registry_b_answer(c, 0x04000124u); }
GUEST_FUNCTION(0x92CC0, RegistryBObject12_GetSpawnTypeId) { registry_b_answer(c, 0x04000125u); }
GUEST_FUNCTION(0x92CE0, RegistryBObject13_GetSpawnTypeId) { registry_b_answer(c, 0x04000122u); }
GUEST_FUNCTION(0x92D00, RegistryBObject14_GetSpawnTypeId) { registry_b_answer(c, 0x04000121u); }

// Creators and their second entries (whose whole body jumps to the creator).
GUEST_FUNCTION(0x92AD0, RegistryBObject_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject_vtable); }
// A creator supplies its own site, the size and the table; the shared body does the rest,
// including the return.
GUEST_FUNCTION(0x92D10, RegistryBObject01_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject01_vtable); }
// The entry adds no return of its own. The creator's ret(0) already returns to the entry's caller,
// and a second one would pop the stack twice.
GUEST_FUNCTION(0x92D90, RegistryBObject01_CreateEntry) { RegistryBObject01_Create(); }
GUEST_FUNCTION(0x92DA0, RegistryBObject02_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject02_vtable); }
GUEST_FUNCTION(0x92E20, RegistryBObject02_CreateEntry) { RegistryBObject02_Create(); }
GUEST_FUNCTION(0x92E30, RegistryBObject03_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject03_vtable); }
GUEST_FUNCTION(0x92EB0, RegistryBObject03_CreateEntry) { RegistryBObject03_Create(); }
// The first of the large classes, which are 04 and 09 to 14. With kSmall here the parameter block
// would stay unbuilt, and a camera-axes call on the object would hand out an address just past its
// end.
GUEST_FUNCTION(0x92EC0, RegistryBObject04_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject04_vtable); }
GUEST_FUNCTION(0x92F40, RegistryBObject04_CreateEntry) { RegistryBObject04_Create(); }
GUEST_FUNCTION(0x92F50, RegistryBObject05_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject05_vtable); }
GUEST_FUNCTION(0x92FD0, RegistryBObject05_CreateEntry) { RegistryBObject05_Create(); }
GUEST_FUNCTION(0x92FE0, RegistryBObject06_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject06_vtable); }
GUEST_FUNCTION(0x93060, RegistryBObject06_CreateEntry) { RegistryBObject06_Create(); }
GUEST_FUNCTION(0x93070, RegistryBObject07_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject07_vtable); }
GUEST_FUNCTION(0x930F0, RegistryBObject07_CreateEntry) { RegistryBObject07_Create(); }
GUEST_FUNCTION(0x93100, RegistryBObject08_Create) { registry_b_create(c, site, kSmall, guest_data::RegistryBObject08_vtable); }
GUEST_FUNCTION(0x93180, RegistryBObject08_CreateEntry) { RegistryBObject08_Create(); }
// From this class on the creators all pass kLarge, whereas 05 to 08 pass kSmall.
GUEST_FUNCTION(0x93190, RegistryBObject09_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject09_vtable); }
GUEST_FUNCTION(0x93210, RegistryBObject09_CreateEntry) { RegistryBObject09_Create(); }
GUEST_FUNCTION(0x93220, RegistryBObject10_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject10_vtable); }
GUEST_FUNCTION(0x932A0, RegistryBObject10_CreateEntry) { RegistryBObject10_Create(); }
GUEST_FUNCTION(0x932B0, RegistryBObject11_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject11_vtable); }
GUEST_FUNCTION(0x93330, RegistryBObject11_CreateEntry) { RegistryBObject11_Create(); }
GUEST_FUNCTION(0x93340, RegistryBObject12_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject12_vtable); }
GUEST_FUNCTION(0x933C0, RegistryBObject12_CreateEntry) { RegistryBObject12_Create(); }
GUEST_FUNCTION(0x933D0, RegistryBObject13_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject13_vtable); }
GUEST_FUNCTION(0x93450, RegistryBObject13_CreateEntry) { RegistryBObject13_Create(); }
GUEST_FUNCTION(0x93460, RegistryBObject14_Create) { registry_b_create(c, site, kLarge, guest_data::RegistryBObject14_vtable); }
GUEST_FUNCTION(0x934E0, RegistryBObject14_CreateEntry) { RegistryBObject14_Create(); }

// The camera axes into the parameter block at +1064 (EAX as the callee leaves it).
GUEST_FUNCTION(0x92BC0, RegistryBObject_ApplyCameraAxes1064) {
  // The object address is taken from ECX before the call, as it serves both as this and as the
  // base of the argument.
  uint32_t self = c.g_ecx;
  // This is only meaningful for a 1208-byte object, since +1064 is already the end of a small one.
  // The callee removes its one stack argument itself.
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + RegistryBObject::kParamBlock);
  c.ret(0);
}

// The family has nothing of its own to release: the placed-object destructor, then the free.
GUEST_FUNCTION(0x92C70, RegistryBObject_DeletingDestruct) {
  // One body serves both object sizes, because it mentions neither the size nor the parameter
  // block.
  deleting_dtor(c, site, guest_addr::PlacedObject_Destruct);
}
