// The placed-object group's keyed small objects, its static data accessors, the activation that
// sets a progress flag and the shared destructor of its plain game-object classes.
#include "runtime/core/guest.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// thiscall (key1, param1, param2, key2), pops 16.
void keyed_construct(GuestContext& c, GuestSite site, uint32_t vtable) {
  // The receiver and the arguments are read before the nested call, since registers are shared
  // state that a callee may change.
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0), param1 = c.arg(1), param2 = c.arg(2), key2 = c.arg(3);
  // The base constructor runs first, so anything it writes to the table word or to these fields is
  // replaced by the stores below. Calling it later could undo them.
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  // With arguments (0x010000A2, 4, 5, 7), offset 220 gets 0x010000A2, 140 gets 4, 144 gets 5 and
  // 224 gets 7. The two keys are the first and last arguments, with the parameters between them.
  st32(self + KeyedSmallObjectC::kKey, key1);
  st32(self + KeyedSmallObjectC::kParamB, param2);
  st32(self, vtable);
  st32(self + KeyedSmallObjectC::kKey2, key2);
  st32(self + KeyedSmallObjectC::kParamA, param1);
  // Returns the object as its result, then removes the four 4-byte arguments, 16 bytes in all.
  c.g_eax = self;
  c.ret(16);
}

// The exception frame around the construction has no documented handler here and stays out.
void keyed_create(GuestContext& c, GuestSite site, uint32_t vtable) {
  // The allocator is cdecl and its result arrives in eax. The size is 296 bytes for both keyed
  // classes.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PlacedSmallObjects::kSize, 0u);
  uint32_t self = c.g_eax;
  // On a failed allocation both the constructor and the table store are skipped, and the 0 in self
  // becomes the result.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::SmallObject_ctor, self);
    // Only the table is set here. The key and parameter fields stay as the base constructor left
    // them, unlike in keyed_construct, so a caller must fill them before relying on them.
    st32(self, vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// Puts a value in eax and pops nothing. It reads neither ecx nor the stack, so the getters built
// on it give the same answer for a null receiver.
void small_answer(GuestContext& c, uint32_t v) {
  c.g_eax = v;
  c.ret(0);
}

}  // namespace

// The constructor and the creator of one class must pass the same vtable; here that is the 302E78
// table, used again by KeyedSmallObjectA_Create.
GUEST_FUNCTION(0x59390, KeyedSmallObjectA_Construct) {
  keyed_construct(c, site, guest_data::KeyedSmallObject302E78_vtable);
}
GUEST_FUNCTION(0x5A820, KeyedSmallObjectB_Construct) {
  keyed_construct(c, site, guest_data::KeyedSmallObject3055D8_vtable);
}
GUEST_FUNCTION(0x59630, KeyedSmallObjectA_Create) {
  keyed_create(c, site, guest_data::KeyedSmallObject302E78_vtable);
}
// Shares its table with KeyedSmallObjectB_Construct, so both routes produce the same class.
GUEST_FUNCTION(0x5A860, KeyedSmallObjectB_Create_5A860) {
  keyed_create(c, site, guest_data::KeyedSmallObject3055D8_vtable);
}

// The word is loaded on each call, so a later write to the static is seen by the next caller.
GUEST_FUNCTION(0x5A7C0, GetStaticWord349148) {
  small_answer(c, ld32(guest_data::StaticWord349148));
}
GUEST_FUNCTION(0x5A7D0, GetStaticWord34914C) {
  small_answer(c, ld32(guest_data::StaticWord34914C));
}
// Answers the address of the record, not its contents: there is no load here, unlike in the word
// getters around it.
GUEST_FUNCTION(0x5A7E0, GetStaticRecord349150) { small_answer(c, guest_data::StaticRecord349150); }
GUEST_FUNCTION(0x5A8D0, GetStaticWord349160) {
  small_answer(c, ld32(guest_data::StaticWord349160));
}
GUEST_FUNCTION(0x5A8E0, GetStaticRecord349164) { small_answer(c, guest_data::StaticRecord349164); }

// Sets progress flag 316, then continues in the SmallObject activation with the same registers
// and stack.
GUEST_FUNCTION(0x5A7F0, KeyedSmallObject_ActivateWithFlag) {
  // SetProgressFlag takes the flag store in ecx, so the object pointer has to be kept across that
  // call.
  uint32_t self = c.g_ecx;
  // The flag argument is 0x4400013C, whose low half 0x13C is 316.
  c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags,
               PlacedSmallObjects::kActivationFlag);
  // Puts the object back as receiver. Without this the activation would run on whatever the flag
  // call left in ecx.
  c.g_ecx = self;
  // A jump pushes no return address, so the activation returns straight to this function's caller
  // and does any stack clean-up itself. Nothing may follow this line.
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

// Passes ecx and the stack through unchanged, so the base destructor sees the same receiver and
// returns to the original caller.
GUEST_FUNCTION(0x594D0, PlacedObject_Destruct) { c.ijump(guest_addr::GameObject_Destruct); }

// The group's type getters: each answers its class's descriptor.
GUEST_FUNCTION(0x583E0, TypeGetter3020EC) { small_answer(c, guest_data::TypeDescriptor3020EC); }
GUEST_FUNCTION(0x59370, TypeGetter332AB0) { small_answer(c, guest_data::TypeDescriptor332AB0); }
GUEST_FUNCTION(0x59380, TypeGetter301F7C) { small_answer(c, guest_data::TypeDescriptor301F7C); }
GUEST_FUNCTION(0x593D0, TypeGetter301FBC) { small_answer(c, guest_data::TypeDescriptor301FBC); }
GUEST_FUNCTION(0x593E0, TypeGetter301FCC) { small_answer(c, guest_data::TypeDescriptor301FCC); }
GUEST_FUNCTION(0x593F0, TypeGetter301FAC) { small_answer(c, guest_data::TypeDescriptor301FAC); }
GUEST_FUNCTION(0x59400, TypeGetter301FEC) { small_answer(c, guest_data::TypeDescriptor301FEC); }
GUEST_FUNCTION(0x59410, TypeGetter301FFC) { small_answer(c, guest_data::TypeDescriptor301FFC); }
GUEST_FUNCTION(0x59420, TypeGetter30200C) { small_answer(c, guest_data::TypeDescriptor30200C); }
GUEST_FUNCTION(0x594B0, TypeGetter30203C) { small_answer(c, guest_data::TypeDescriptor30203C); }
GUEST_FUNCTION(0x594C0, TypeGetter30201C) { small_answer(c, guest_data::TypeDescriptor30201C); }
GUEST_FUNCTION(0x594E0, TypeGetter30202C) { small_answer(c, guest_data::TypeDescriptor30202C); }
GUEST_FUNCTION(0x594F0, TypeGetter30204C) { small_answer(c, guest_data::TypeDescriptor30204C); }
GUEST_FUNCTION(0x59500, TypeGetter30205C) { small_answer(c, guest_data::TypeDescriptor30205C); }
GUEST_FUNCTION(0x59510, TypeGetter30207C) { small_answer(c, guest_data::TypeDescriptor30207C); }
GUEST_FUNCTION(0x59590, TypeGetter30209C) { small_answer(c, guest_data::TypeDescriptor30209C); }
GUEST_FUNCTION(0x59620, TypeGetter30210C) { small_answer(c, guest_data::TypeDescriptor30210C); }
GUEST_FUNCTION(0x596A0, TypeGetter301F8C) { small_answer(c, guest_data::TypeDescriptor301F8C); }
GUEST_FUNCTION(0x596B0, TypeGetter301F9C) { small_answer(c, guest_data::TypeDescriptor301F9C); }
GUEST_FUNCTION(0x59880, TypeGetter301FDC) { small_answer(c, guest_data::TypeDescriptor301FDC); }
GUEST_FUNCTION(0x59FC0, TypeGetter3020AC) { small_answer(c, guest_data::TypeDescriptor3020AC); }
GUEST_FUNCTION(0x5A1A0, TypeGetter3020BC) { small_answer(c, guest_data::TypeDescriptor3020BC); }
GUEST_FUNCTION(0x5A220, TypeGetter3020FC) { small_answer(c, guest_data::TypeDescriptor3020FC); }
GUEST_FUNCTION(0x5A810, TypeGetter305594) { small_answer(c, guest_data::TypeDescriptor305594); }

// Single return instructions the class tables reach inside other routines' code.
GUEST_FUNCTION(0x59405, EmptyReturn59405) { c.ret(0); }
GUEST_FUNCTION(0x5A405, EmptyReturn5A405) { c.ret(0); }
GUEST_FUNCTION(0x5A41C, EmptyReturn5A41C) { c.ret(0); }
// Unlike small_answer, these leave eax as it was. The entry 0x5A7D5 falls between
// GetStaticWord34914C at 0x5A7D0 and GetStaticRecord349150 at 0x5A7E0.
GUEST_FUNCTION(0x5A7D5, EmptyReturn5A7D5) { c.ret(0); }
