// Small routines of the keyed SmallObject classes: field resets and routines that only continue
// into another one.
#include "title/game/object_core/keyed_small_object.h"

#include "runtime/core/guest.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

// The keyed constructor of every class of the group: the SmallObject base, then the keys and
// words of the four arguments around the class's table. The object is kept across the base's
// call, which leaves ECX undefined.
static uint32_t keyed_construct_start(GuestContext& c, GuestSite site) {
  // Each constructor calls this helper first, while ECX still holds the object it was entered
  // with. The returned value is what every later store must use in place of ECX.
  uint32_t self = c.g_ecx;
  // No arguments are pushed for the base constructor. The four arguments of the outer constructor
  // stay on the guest stack through this call, and keyed_construct_finish reads them from there
  // afterwards.
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  return self;
}

// Second half of a keyed constructor, to be run only after keyed_construct_start has returned and
// before the constructor's own ret, since c.arg reads the arguments still on the guest stack. The
// stores do not follow argument order: a call with (5, 6, 7, 8) leaves kKey1 = 5, kWord140 = 6,
// kWord144 = 7 and kKey2 = 8.
static void keyed_construct_finish(GuestContext& c, uint32_t self, uint32_t vtable) {
  st32(self + KeyedSmallObject::kKey1, c.arg(0));
  st32(self + KeyedSmallObject::kWord144, c.arg(2));
  // The table pointer sits at offset 0. It is written after the base constructor has run, so the
  // class's own table is what remains there whatever the base stored.
  st32(self, vtable);
  st32(self + KeyedSmallObject::kKey2, c.arg(3));
  st32(self + KeyedSmallObject::kWord140, c.arg(1));
  // This is where the constructors get their return value. A step added after it must leave EAX
  // alone, or the caller loses the object pointer.
  c.g_eax = self;
}

// The creators: the base on a fresh block and the class's table; the keys stay as left.
static void keyed_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable) {
  // cdecl leaves the two arguments for the calling side to remove, so they do not count towards
  // the creator's own return, which pops nothing. The second argument is 0 for every class.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // The block has to be taken out of EAX here, because the base constructor called next is free to
  // overwrite that register.
  uint32_t block = c.g_eax;
  // A failed allocation skips both the base constructor and the table store, so nothing is written
  // through address 0.
  if (block != 0) {
    // The constructor's result is not used; the block address kept above is. This is the second
    // call made on behalf of the same guest function, hence site number 2 after the allocator's 1.
    c.icall_this(site(2), guest_addr::SmallObject_ctor, block);
    // As in the constructors, the table goes in after the base has run, so the finished object
    // carries the class's table and not one the base may have set.
    st32(block, vtable);
  }
  // Reached on both paths: the caller gets the new object, or 0 when the allocation failed, and
  // has to test for 0 before filling in the keys.
  c.g_eax = block;
}

// EAX = 0.
GUEST_FUNCTION(0x2F1A0, SmallObject_ClearWords296To308) {
  // Three separate words are cleared, not the whole range between the first and the last, so
  // anything lying between kWord300 and kWord308 keeps its value. SmallObject2f2cb8_ctor zeroes
  // the same three words inline.
  uint32_t self = c.g_ecx;
  st32(self + KeyedSmallObject::kWord308, 0);
  st32(self + KeyedSmallObject::kWord296, 0);
  st32(self + KeyedSmallObject::kWord300, 0);
  c.g_eax = 0;
  c.ret(0);
}

// Clears one of the three words that SmallObject_ClearWords296To308 resets and keeps the other
// two. It sets no EAX, so callers must not expect the 0 which that routine returns.
GUEST_FUNCTION(0x2F1E0, SmallObject_ClearWord308) {
  st32(c.g_ecx + KeyedSmallObject::kWord308, 0);
  c.ret(0);
}

// Takes no value despite its name: it stores the constant 1, the same value SmallObject2f2eb0_ctor
// gives this field, so calling it puts the field back to its constructed state.
GUEST_FUNCTION(0x2F3D0, SmallObject_SetWord180) {
  st32(c.g_ecx + KeyedSmallObject::kDefaultKind, 1);
  c.ret(0);
}

// A jump, not a call: ECX and the stack pass through unchanged, and the target's own return goes
// straight to this routine's caller. That is why no ret follows; adding one would pop a second
// return address.
GUEST_FUNCTION(0x2EAC0, SmallObject_Forward230C0) { c.ijump(guest_addr::SmallObject_RequestState3); }

// Same tail jump as above, so the amount popped and the value in EAX are decided by the target.
GUEST_FUNCTION(0x2EAD0, SmallObject_ForwardResetMember132) { c.ijump(guest_addr::ResetGameStateMember132); }

// Unlike the two forwards above, this one replaces the incoming ECX. Whatever object it was called
// on is ignored, and the target runs on the global manager. The manager's address itself is
// loaded, not a word read from it.
GUEST_FUNCTION(0x2F120, AssetRefManager_ForwardService) {
  c.g_ecx = guest_data::AssetRefManager;
  c.ijump(guest_addr::AssetRefManager_Flush);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EA00, SmallObject2f2498_ctor) {
  // The pattern shared by the keyed constructors: base first, then arguments and table, then a
  // return that removes the arguments. Only the table differs between most of them.
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2498_vtable);
  // Four arguments of four bytes each make the 16 bytes the callee removes, as thiscall requires.
  // A different count would leave the caller's stack pointer wrong.
  c.ret(16);
}

GUEST_FUNCTION(0x2EA40, KeyedSmallObject2F2498_Create) {
  // The size belongs to the class and must cover the last field its code touches. This class asks
  // for 308 bytes, 12 more than the 296 most of the creators use.
  keyed_create(c, site, 308, guest_data::KeyedSmallObject2F2498_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EAF0, SmallObject2f25d0_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F25D0_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2EB30, KeyedSmallObject2F25D0_Create) {
  // 296 is the common block size of the group. Adding a field beyond it to a class means raising
  // the number in that class's creator too.
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F25D0_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EBB0, SmallObject2f26a8_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F26A8_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2EBF0, KeyedSmallObject2F26A8_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F26A8_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EC70, SmallObject2f2780_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2780_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2ECB0, KeyedSmallObject2F2780_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2780_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x2ED20, KeyedSmallObject2F07B0_Create) {
  // The result has its table and base state but no keys, so the caller must supply them before
  // anything looks the object up by key.
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F07B0_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EE30, SmallObject2f2918_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2918_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2EEC0, KeyedSmallObject2F2918_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2918_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EE80, SmallObject2f29f0_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F29F0_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2EF30, KeyedSmallObject2F29F0_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F29F0_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2EFB0, SmallObject2f2ac8_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2AC8_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2EFF0, KeyedSmallObject2F2AC8_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2AC8_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2F070, SmallObject2f2ba0_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2BA0_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2F0B0, KeyedSmallObject2F2BA0_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2BA0_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x2F130, KeyedSmallObject2F0888_Create) {
  // The table here is the placeholder one, not one named after this class, so objects made by this
  // creator behave as whatever that table provides.
  keyed_create(c, site, 296, guest_data::PlaceholderSmallObject_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2F200, SmallObject2f2cb8_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  // These clears sit between the base constructor and the argument stores. They must stay after
  // the base call, so that nothing the base does can undo them.
  st32(self + KeyedSmallObject::kWord308, 0);
  st32(self + KeyedSmallObject::kWord296, 0);
  st32(self + KeyedSmallObject::kWord300, 0);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2CB8_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2F250, KeyedSmallObject2F2CB8_Create) {
  // The largest block of the group, 312 bytes. The creator does not repeat the constructor's three
  // clears; SmallObject_ClearWords296To308 does that job on an existing object.
  keyed_create(c, site, 312, guest_data::KeyedSmallObject2F2CB8_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2F300, SmallObject2f2db0_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2DB0_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x2F340, KeyedSmallObject2F2DB0_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2DB0_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x2F3F0, SmallObject2f2eb0_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F2EB0_vtable);
  // The one field this class sets beyond the shared pattern. It comes after the finish step, which
  // is harmless because a memory store leaves the EAX result intact.
  st32(self + KeyedSmallObject::kDefaultKind, 1);
  c.ret(16);
}

GUEST_FUNCTION(0x2F440, KeyedSmallObject2F2EB0_Create) {
  // Only the base constructor and the table store run here, so the 1 that SmallObject2f2eb0_ctor
  // writes to kDefaultKind is not written by this path; SmallObject_SetWord180 stores it.
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F2EB0_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x30B60, SmallObject2f3210_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F3210_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x30BF0, KeyedSmallObject2F3210_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F3210_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x30BB0, SmallObject2f32e8_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F32E8_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x30C60, KeyedSmallObject2F32E8_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F32E8_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x31460, SmallObject2f3a80_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F3A80_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x31540, KeyedSmallObject2F3A80_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F3A80_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x314B0, SmallObject2f3b58_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F3B58_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x315B0, KeyedSmallObject2F3B58_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F3B58_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x31500, SmallObject2f3c30_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F3C30_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x31620, KeyedSmallObject2F3C30_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F3C30_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x31890, SmallObject2f4318_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F4318_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x318D0, KeyedSmallObject2F4318_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F4318_vtable);
  c.ret(0);
}

// (key1, word140, word144, key2); EAX = this.
GUEST_FUNCTION(0x33E30, SmallObject2f4e48_ctor) {
  uint32_t self = keyed_construct_start(c, site);
  keyed_construct_finish(c, self, guest_data::KeyedSmallObject2F4E48_vtable);
  c.ret(16);
}

GUEST_FUNCTION(0x340D0, KeyedSmallObject2F4E48_Create) {
  keyed_create(c, site, 296, guest_data::KeyedSmallObject2F4E48_vtable);
  c.ret(0);
}

// The getters of this kind return the address of a static record without reading it, so the caller
// does its own loads through EAX, and any write through it changes the shared record.
GUEST_FUNCTION(0x2DB30, GetStaticAddress2DB30) {
  c.g_eax = guest_data::StaticRecord34860C;
  c.ret(0);
}

GUEST_FUNCTION(0x2DB60, GetStaticAddress2DB60) {
  c.g_eax = guest_data::StaticRecord2F21A8;
  c.ret(0);
}

GUEST_FUNCTION(0x2DBA0, GetStaticAddress2DBA0) {
  c.g_eax = guest_data::StaticRecord320C1C;
  c.ret(0);
}

GUEST_FUNCTION(0x2E8D0, GetStaticAddress2E8D0) {
  c.g_eax = guest_data::StaticRecord2F21B8;
  c.ret(0);
}

GUEST_FUNCTION(0x2E9F0, GetStaticAddress2E9F0) {
  c.g_eax = guest_data::StaticRecord2F2198;
  c.ret(0);
}

GUEST_FUNCTION(0x2EAE0, GetStaticAddress2EAE0) {
  c.g_eax = guest_data::StaticRecord2F256C;
  c.ret(0);
}

GUEST_FUNCTION(0x2EBA0, GetStaticAddress2EBA0) {
  c.g_eax = guest_data::StaticRecord2F257C;
  c.ret(0);
}

GUEST_FUNCTION(0x2EC60, GetStaticAddress2EC60) {
  c.g_eax = guest_data::StaticRecord2F258C;
  c.ret(0);
}

GUEST_FUNCTION(0x2EDA0, GetStaticAddress2EDA0) {
  c.g_eax = guest_data::StaticRecord348638;
  c.ret(0);
}

GUEST_FUNCTION(0x2EDC0, GetStaticAddress2EDC0) {
  c.g_eax = guest_data::StaticRecord348658;
  c.ret(0);
}

GUEST_FUNCTION(0x2EDD0, GetStaticAddress2EDD0) {
  c.g_eax = guest_data::StaticRecord348668;
  c.ret(0);
}

GUEST_FUNCTION(0x2EDF0, GetStaticAddress2EDF0) {
  c.g_eax = guest_data::StaticRecord34867C;
  c.ret(0);
}

GUEST_FUNCTION(0x2EE10, GetStaticAddress2EE10) {
  c.g_eax = guest_data::StaticRecord2F2870;
  c.ret(0);
}

GUEST_FUNCTION(0x2EE70, GetStaticAddress2EE70) {
  c.g_eax = guest_data::StaticRecord2F2880;
  c.ret(0);
}

GUEST_FUNCTION(0x2EFA0, GetStaticAddress2EFA0) {
  c.g_eax = guest_data::StaticRecord2F2890;
  c.ret(0);
}

GUEST_FUNCTION(0x2F060, GetStaticAddress2F060) {
  c.g_eax = guest_data::StaticRecord2F28A0;
  c.ret(0);
}

GUEST_FUNCTION(0x2F1D0, GetStaticAddress2F1D0) {
  c.g_eax = guest_data::StaticRecord348694;
  c.ret(0);
}

GUEST_FUNCTION(0x2F1F0, GetStaticAddress2F1F0) {
  c.g_eax = guest_data::StaticRecord2F2C94;
  c.ret(0);
}

GUEST_FUNCTION(0x2F2D0, GetStaticAddress2F2D0) {
  c.g_eax = guest_data::StaticRecord3486A8;
  c.ret(0);
}

GUEST_FUNCTION(0x2F2F0, GetStaticAddress2F2F0) {
  c.g_eax = guest_data::StaticRecord2F2D8C;
  c.ret(0);
}

GUEST_FUNCTION(0x2F3C0, GetStaticAddress2F3C0) {
  c.g_eax = guest_data::StaticRecord3486C4;
  c.ret(0);
}

GUEST_FUNCTION(0x2F3E0, GetStaticAddress2F3E0) {
  c.g_eax = guest_data::StaticRecord2F2E84;
  c.ret(0);
}

GUEST_FUNCTION(0x2F4C0, GetStaticAddress2F4C0) {
  c.g_eax = guest_data::StaticRecord447348;
  c.ret(0);
}

GUEST_FUNCTION(0x2F4E0, GetStaticAddress2F4E0) {
  c.g_eax = guest_data::StaticRecord44734C;
  c.ret(0);
}

GUEST_FUNCTION(0x30B50, GetStaticAddress30B50) {
  c.g_eax = guest_data::StaticRecord2F2F84;
  c.ret(0);
}

GUEST_FUNCTION(0x30BA0, GetStaticAddress30BA0) {
  c.g_eax = guest_data::StaticRecord2F2F94;
  c.ret(0);
}

GUEST_FUNCTION(0x30EA0, GetStaticAddress30EA0) {
  c.g_eax = guest_data::StaticRecord3486E0;
  c.ret(0);
}

GUEST_FUNCTION(0x30EC0, GetStaticAddress30EC0) {
  c.g_eax = guest_data::StaticRecord3486FC;
  c.ret(0);
}

GUEST_FUNCTION(0x30EE0, GetStaticAddress30EE0) {
  c.g_eax = guest_data::StaticRecord348718;
  c.ret(0);
}

// In contrast to the address getters, this kind loads the word and returns its contents. The load
// happens on each call, so a later change to the word shows up in the next result.
GUEST_FUNCTION(0x2DB20, GetStaticWord2DB20) {
  c.g_eax = ld32(guest_data::StaticWord348608);
  c.ret(0);
}

GUEST_FUNCTION(0x2EAB0, GetStaticWord2EAB0) {
  c.g_eax = ld32(guest_data::StaticWord348630);
  c.ret(0);
}

GUEST_FUNCTION(0x2ED90, GetStaticWord2ED90) {
  c.g_eax = ld32(guest_data::StaticWord348634);
  c.ret(0);
}

GUEST_FUNCTION(0x2EDB0, GetStaticWord2EDB0) {
  c.g_eax = ld32(guest_data::StaticWord348654);
  c.ret(0);
}

GUEST_FUNCTION(0x2EDE0, GetStaticWord2EDE0) {
  c.g_eax = ld32(guest_data::StaticWord348678);
  c.ret(0);
}

GUEST_FUNCTION(0x2EE00, GetStaticWord2EE00) {
  c.g_eax = ld32(guest_data::StaticWord34868C);
  c.ret(0);
}

GUEST_FUNCTION(0x2F1C0, GetStaticWord2F1C0) {
  c.g_eax = ld32(guest_data::StaticWord348690);
  c.ret(0);
}

GUEST_FUNCTION(0x2F2C0, GetStaticWord2F2C0) {
  c.g_eax = ld32(guest_data::StaticWord3486A4);
  c.ret(0);
}

GUEST_FUNCTION(0x2F3B0, GetStaticWord2F3B0) {
  c.g_eax = ld32(guest_data::StaticWord3486C0);
  c.ret(0);
}

GUEST_FUNCTION(0x2F4B0, GetStaticWord2F4B0) {
  c.g_eax = ld32(guest_data::StaticWord3486D4);
  c.ret(0);
}

GUEST_FUNCTION(0x2F4D0, GetStaticWord2F4D0) {
  c.g_eax = ld32(guest_data::StaticWord3486D8);
  c.ret(0);
}

GUEST_FUNCTION(0x30E90, GetStaticWord30E90) {
  c.g_eax = ld32(guest_data::StaticWord3486DC);
  c.ret(0);
}

GUEST_FUNCTION(0x30EB0, GetStaticWord30EB0) {
  c.g_eax = ld32(guest_data::StaticWord3486F8);
  c.ret(0);
}

GUEST_FUNCTION(0x30ED0, GetStaticWord30ED0) {
  c.g_eax = ld32(guest_data::StaticWord348714);
  c.ret(0);
}

// A float result travels on the x87 stack, not in EAX, and the caller has to pop it. Widening the
// stored float to double is exact, so no rounding happens here.
GUEST_FUNCTION(0x2EE20, GetStaticFloat2EE20) {
  c.fpush(static_cast<double>(ldf32(guest_data::FloatFifty)));
  c.ret(0);
}

// Same convention as the getter above: one value is pushed, and EAX is left as it was.
GUEST_FUNCTION(0x2F2E0, GetStaticFloat2F2E0) {
  c.fpush(static_cast<double>(ldf32(guest_data::FloatTen)));
  c.ret(0);
}
