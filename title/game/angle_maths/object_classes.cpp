// The mechanical members of the game-object classes of this range: their type-descriptor getters,
// factories (each with the jump stub the class tables may name instead), a keyed constructor and
// the destructors.
#include "title/game/angle_maths/object_classes.h"
#include "title/game/angle_maths/area_objects.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_listeners.h"

namespace {

// Leaves the value in eax and returns with no argument bytes to pop. The getters below hand it
// either a guest address or a word they have just loaded from one.
void object_class_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// MemAlloc(size, 0) and, on success, the base construction and the class's vtable, inside the
// compiler's exception frame (state 0 while the construction runs).
template <class Construct>
uint32_t class_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size,
                      uint32_t vtable, Construct construct) {
  // The frame is linked before MemAlloc and unlinked on the null path as well as on success, so
  // the handler chain is the same on return as on entry.
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the constructor calls may overwrite eax; the result is this address,
  // whatever the constructor answers.
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    construct(block);
    // Has to follow construct: a base constructor stores its own vtable in the same word at offset
    // 0, and writing this one earlier would leave the object with the base's methods.
    st32(block, vtable);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  // Is 0 after a failed allocation, so a factory that goes on to write fields must test the result
  // first.
  return block;
}

// The area classes' destructor: the owned object deleted through its slot 0, then the game-object
// base.
void area_object_destroy(GuestContext& c, GuestSite site, uint32_t self, uint32_t vtable) {
  uint32_t eh = guest_eh_link(c, guest_addr::AreaObject_dtor_Unwind);
  // Puts this class's vtable back before anything is torn down, so a virtual call on the object
  // during the deletion below finds the methods of this class.
  st32(self, vtable);
  uint32_t owned = ld32(self + AreaObject::kOwned);
  if (owned != 0) {
    guest_eh_set_state(eh, 0);
    // The flags value 1 asks the owned object's deleting destructor to free its memory as well as
    // destroy it. The pointer at kOwned stays in place until that call returns.
    c.vcall(site(1), owned, 0, AreaObject::kDeleteFlags);
    // Cleared so that later code cannot reach the deleted object, and a second pass would skip the
    // deletion.
    st32(self + AreaObject::kOwned, 0);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  // The base goes last, after the derived part is finished, and runs whether or not there was an
  // owned object.
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
}

}  // namespace

// --- descriptor and static-data getters ----------------------------------------------------------

GUEST_FUNCTION(0x34410, GetTypeDescriptor2F5180) { object_class_answer(c, guest_data::TypeDescriptor2F5180); }
GUEST_FUNCTION(0x34470, GetTypeDescriptor2F5190) { object_class_answer(c, guest_data::TypeDescriptor2F5190); }
GUEST_FUNCTION(0x35630, GetTypeDescriptor2F5140) { object_class_answer(c, guest_data::TypeDescriptor2F5140); }
GUEST_FUNCTION(0x356F0, GetTypeDescriptor30E60C) { object_class_answer(c, guest_data::TypeDescriptor30E60C); }
GUEST_FUNCTION(0x35700, GetTypeDescriptor2F5160) { object_class_answer(c, guest_data::TypeDescriptor2F5160); }
GUEST_FUNCTION(0x35710, GetTypeDescriptor2F5170) { object_class_answer(c, guest_data::TypeDescriptor2F5170); }
GUEST_FUNCTION(0x35800, GetTypeDescriptor2F5150) { object_class_answer(c, guest_data::TypeDescriptor2F5150); }
// Answers the record's address, not its contents.
GUEST_FUNCTION(0x35BC0, GetRecord348E98) { object_class_answer(c, guest_data::Record348E98); }
GUEST_FUNCTION(0x35BD0, GetTypeDescriptor2F5ED8) { object_class_answer(c, guest_data::TypeDescriptor2F5ED8); }
// This getter and the next load the word at call time, so a changed word changes the answer: with
// 0x1234 stored there, eax becomes 0x1234.
GUEST_FUNCTION(0x35BA0, GetWord348E90) { object_class_answer(c, ld32(guest_data::Word348E90)); }
GUEST_FUNCTION(0x35BB0, GetWord348E94) { object_class_answer(c, ld32(guest_data::Word348E94)); }

// --- factories -----------------------------------------------------------------------------------

GUEST_FUNCTION(0x34C30, AreaShooter_Create) {
  // class_create spends site(1) on MemAlloc, so the numbering of the call sites inside the lambda
  // starts at 2. The other factories follow the same rule.
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind, AreaObject::kShooterSize,
                         guest_data::AreaShooter_vtable, [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
                         });
  // The destructor deletes whatever non-zero pointer it finds here, so the word must be null from
  // the start. At offset 1224 it is the last word of the 1228-byte block.
  if (c.g_eax != 0) st32(c.g_eax + AreaObject::kOwned, 0);
  c.ret(0);
}

// There is no ret here because the factory's own ret already returns to the stub's caller; a
// second one would pop too much.
GUEST_FUNCTION(0x34CB0, AreaShooter_CreateStub) { AreaShooter_Create(); }

GUEST_FUNCTION(0x34E60, AreaGuard_Create) {
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind, AreaObject::kGuardSize,
                         guest_data::AreaGuard_vtable, [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::BehaviourObject_Construct, block);
                         });
  // With a failed allocation eax is 0 and these stores would land at low guest addresses such as
  // 1224. The guard clears two words more than the shooter, which accounts for its 8 extra bytes.
  if (c.g_eax != 0) {
    st32(c.g_eax + AreaObject::kOwned, 0);
    st32(c.g_eax + AreaObjectFields::kSpawnValue, 0);
    st32(c.g_eax + AreaObjectFields::kAlertDelay, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x34EE0, AreaGuard_CreateStub) { AreaGuard_Create(); }

GUEST_FUNCTION(0x35680, SmallObject2F5630_Create) {
  // Sets nothing beyond the vtable: the key and the words that SmallObject2f5630_ctor fills stay
  // as the base constructor and the allocator leave them.
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind, SmallObject2F5630::kSize,
                         guest_data::SmallObject2F5630_vtable, [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
                         });
  c.ret(0);
}

GUEST_FUNCTION(0x35810, GameObject2F58F0_Create) {
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind,
                         GameObjectClasses32::kSize2F58F0, guest_data::GameObject2F58F0_vtable,
                         [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                         });
  c.ret(0);
}

GUEST_FUNCTION(0x35880, GameObject2F58F0_CreateStub) { GameObject2F58F0_Create(); }

GUEST_FUNCTION(0x35890, GameObject2F5AD8_Create) {
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind,
                         GameObjectClasses32::kSize2F5AD8, guest_data::GameObject2F5AD8_vtable,
                         [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                         });
  c.ret(0);
}

GUEST_FUNCTION(0x35900, GameObject2F5AD8_CreateStub) { GameObject2F5AD8_Create(); }

GUEST_FUNCTION(0x35B10, GameObject2F5CC0_Create) {
  c.g_eax = class_create(c, site, guest_addr::ObjectClassCreate_Unwind,
                         GameObjectClasses32::kSize2F5CC0, guest_data::GameObject2F5CC0_vtable,
                         [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::GameObject_Construct, block);
                           // The member block is constructed after the base and before the class's
                           // vtable is stored, still under exception state 0. It starts at 1064,
                           // leaving 144 bytes up to the object's size of 1208.
                           c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor,
                                        block + GameObjectClasses32::kParamBlock2F5CC0);
                         });
  c.ret(0);
}

GUEST_FUNCTION(0x35B90, GameObject2F5CC0_CreateStub) { GameObject2F5CC0_Create(); }

GUEST_FUNCTION(0x36020, HandleTimedObject2F5F88_Create) {
  // Names its own unwind handler, where the other factories share ObjectClassCreate_Unwind.
  c.g_eax = class_create(c, site, guest_addr::HandleTimedObjectCreate_Unwind,
                         GameObjectClasses32::kSizeHandleTimed,
                         guest_data::HandleTimedObject2F5F88_vtable, [&](uint32_t block) {
                           c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
                         });
  c.ret(0);
}

// (a1, a2, a3, a4) -> this: the small object keyed by a1.
GUEST_FUNCTION(0x35640, SmallObject2f5630_ctor) {
  // Taken from ecx before the first call, since the base constructor is free to change that
  // register.
  uint32_t self = c.g_ecx;
  uint32_t a1 = c.arg(0), a2 = c.arg(1), a3 = c.arg(2), a4 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // The arguments are stored only after the base constructor has run, so it cannot overwrite them.
  // Their order is not the field order: a1 goes to 220, a2 and a3 to 140 and 144, a4 to 224.
  st32(self + SmallObject2F5630::kKey, a1);
  st32(self + SmallObject2F5630::kWord140, a2);
  st32(self + SmallObject2F5630::kWord144, a3);
  st32(self, guest_data::SmallObject2F5630_vtable);
  st32(self + SmallObject2F5630::kWord224, a4);
  c.g_eax = self;
  // The callee removes its four 4-byte arguments, 16 bytes in all.
  c.ret(16);
}

// --- destructors ---------------------------------------------------------------------------------

GUEST_FUNCTION(0x343A0, AreaGuard_dtor) {
  area_object_destroy(c, site, c.g_ecx, guest_data::AreaGuard_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x34490, AreaShooter_dtor) {
  area_object_destroy(c, site, c.g_ecx, guest_data::AreaShooter_vtable);
  c.ret(0);
}

// Runs AreaGuard_dtor, then frees the block when bit 0 of the flags argument is set.
GUEST_FUNCTION(0x34AA0, AreaGuard_DeletingDtor) { deleting_dtor(c, site, AreaGuard_dtor); }

GUEST_FUNCTION(0x34CC0, AreaShooter_DeletingDtor) { deleting_dtor(c, site, AreaShooter_dtor); }

GUEST_FUNCTION(0x346A0, PairArrayInner_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PairArrayInner_vtable);
  uint32_t data = ld32(self + PairArrayInner::kData);
  if (data != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, data);
    // Nulling the pointer makes a repeated destructor call harmless to the array: the second pass
    // finds 0 and skips MemFree.
    st32(self + PairArrayInner::kData, 0);
  }
  c.ret(0);
}

// The destructor's body written out again in the deleting destructor (its own call sites), then
// the block freed when bit 0 of the flags is set.
DELETING_DTOR_BODY(pair_array_inner_inline_dtor, PairArrayInner_DeletingDtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::PairArrayInner_vtable);
  uint32_t data = ld32(self + PairArrayInner::kData);
  if (data != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(self + PairArrayInner::kData, 0);
  }
  c.ret(0);
}

// Uses the inline body instead of calling PairArrayInner_dtor, so a change to one destructor has
// to be repeated in the other.
GUEST_FUNCTION(0x346D0, PairArrayInner_DeletingDtor) {
  deleting_dtor(c, site, pair_array_inner_inline_dtor);
}
