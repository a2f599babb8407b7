// The family base: its two constructors, the nineteen factories with their second entries, the
// twenty class-descriptor getters and the destructor pair of the class that owns a sound list.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"

namespace {

// What a factory builds: the block's size, the class's table (0: the constructor's own), whether
// the variant constructor runs, and whether the class's sound list is cleared.
struct FamilyFactory {
  // Bytes to allocate. It must cover the whole class, since the constructors write into the block
  // without checking its size.
  uint32_t size;
  // Written after construction, over the table the constructor left.
  uint32_t vtable;
  // Set for class 7 alone, whose constructor also fills the parameter record.
  bool variant;
  // Set for class 9 alone; the constructors here do not name the list, so the factory empties it.
  bool sound_list;
};

}  // namespace

// The base: the GameObject part, the family's table, its parameter block and the family words
// cleared in the order the title stores them.
GUEST_FUNCTION(0xDBC60, FamilyObjectBase_Construct) {
  // ECX is saved first because the calls and string stores below reuse the register.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  // The table goes in after the GameObject constructor, so the family's own table is the one that
  // stays.
  st32(self, guest_data::FamilyObjectBase_vtable);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + FamilyObject::kParamBlock);
  // The fill counts are 32-bit words, not bytes. Each range is cleared by itself, so a field added
  // between them would not be covered.
  guest_fill32(self + FamilyObject::kWord1020, 0, FamilyObject::kLowWords);
  guest_fill32(self + FamilyObject::kHome, 0, 4);  // stored from +1080 down
  guest_fill32(self + FamilyObject::kCompanionId, 0, FamilyObject::kLinkWords);
  st32(self + FamilyObject::kGate, 0);
  // family_create takes the object pointer from EAX, so the constructor must hand self back.
  c.g_eax = self;
  c.ret(0);
}

// Family class 7: the base, its own table, and the parameter record after the probe (cleared by
// one string store, then the defaults of a parameter block).
GUEST_FUNCTION(0xDBD80, FamilyObjectVariant_Construct) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), FamilyObjectBase_Construct, self);
  // This replaces the table the base constructor has just written, which is why the class 7
  // factory passes no table.
  st32(self, guest_data::FamilyClass7_vtable);
  // These three registers are the operands of the string store: EDI the destination, ECX the count
  // of dwords, EAX the value. ECX therefore stops being the object pointer, and self is used from
  // here on.
  c.g_edi = self + FamilyVariantObject::kParams;
  c.g_ecx = FamilyVariantObject::kParamWords;
  c.g_eax = 0;
  x86_rep_stosd(c);
  // The defaults must follow the clear, which would otherwise wipe any that lie inside the cleared
  // record.
  stf32(self + FamilyVariantObject::kParamA, 0.5f);
  stf32(self + FamilyVariantObject::kParamB, 0.5f);
  stf32(self + FamilyVariantObject::kParamC, 0.5f);
  stf32(self + FamilyVariantObject::kParamD, 1.0f);
  stf32(self + FamilyVariantObject::kParamE, 0.5f);
  st32(self + FamilyVariantObject::kParamG, 0);
  stf32(self + FamilyVariantObject::kParamF, 0.08f);
  st32(self + FamilyVariantObject::kParamH, 0);
  c.g_eax = self;
  c.ret(0);
}

namespace {

// The factories' one procedure: allocate inside the compiler's frame, construct, write the class's
// table (and empty the sound list). EAX = the object, or 0 when nothing could be allocated.
void family_create(GuestContext& c, GuestSite site, const FamilyFactory& f) {
  // The exception frame is linked before anything is allocated, and both the success and the
  // failure path leave through the one unlink at the end.
  uint32_t eh = guest_eh_link(c, guest_addr::FamilyObject_Create_Unwind);
  c.push(0);  // the local word that keeps the block
  // The slot's address is taken straight after the push, before the allocator's arguments move ESP
  // again.
  uint32_t local = c.g_esp;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, f.size, 0u);
  uint32_t block = c.g_eax;
  st32(local, block);
  // State 0 covers the constructor call, and the block is already in its slot by then. The state
  // returns to -1 once construction is done, since the finished object belongs to the caller.
  guest_eh_set_state(eh, 0);
  uint32_t object = 0;
  // A failed allocation skips construction, the table and the list, and EAX ends as 0.
  if (block != 0) {
    if (f.variant) {
      c.call_this(site(2), FamilyObjectVariant_Construct, block);
    } else {
      c.call_this(site(2), FamilyObjectBase_Construct, block);
    }
    object = c.g_eax;
    guest_eh_set_state(eh, -1);
    // The order matters: the constructor writes its own table, so an earlier store here would be
    // lost. Zero keeps the constructor's table.
    if (f.vtable != 0) st32(block, f.vtable);
    if (f.sound_list) {
      // Both ends are cleared together, so the list starts out empty.
      st32(block + FamilyObject::kSoundList, 0);
      st32(block + FamilyObject::kSoundListLast, 0);
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = object;
  // This is also the return of each factory, so the bodies below must do nothing after calling
  // family_create.
  c.ret(0);
}

}  // namespace

// The plain base object: table 0 leaves FamilyObjectBase_vtable in place, and 1316 bytes is the
// smallest size used by the factories.
GUEST_FUNCTION(0xDBF10, FamilyObjectBase_Create) {
  family_create(c, site, FamilyFactory{1316, 0, false, false});
}
// A second guest address that runs the same factory; the later aliases work alike, so a change to
// a factory reaches both of its entries.
GUEST_ENTRY(0xDBF70, FamilyObjectBase_CreateAlias, FamilyObjectBase_Create);

// Same size and constructor as the base; only the table sets this class apart.
GUEST_FUNCTION(0xDBF80, FamilyClass1_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass1_vtable, false, false});
}
GUEST_ENTRY(0xDBFF0, FamilyClass1_CreateAlias, FamilyClass1_Create);

GUEST_FUNCTION(0xDC000, FamilyClass2_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass2_vtable, false, false});
}
GUEST_ENTRY(0xDC070, FamilyClass2_CreateAlias, FamilyClass2_Create);

// The block is 28 bytes larger than the base's 1316, yet the base constructor runs and the factory
// adds only the table. Values for fields of the class's own are not set in this step.
GUEST_FUNCTION(0xDC080, FamilyClass3_Create) {
  family_create(c, site, FamilyFactory{1344, guest_data::FamilyClass3_vtable, false, false});
}
GUEST_ENTRY(0xDC0F0, FamilyClass3_CreateAlias, FamilyClass3_Create);

// Here the block exceeds the base's by 20 bytes.
GUEST_FUNCTION(0xDC100, FamilyClass4_Create) {
  family_create(c, site, FamilyFactory{1336, guest_data::FamilyClass4_vtable, false, false});
}
GUEST_ENTRY(0xDC170, FamilyClass4_CreateAlias, FamilyClass4_Create);

GUEST_FUNCTION(0xDC180, FamilyClass5_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass5_vtable, false, false});
}
GUEST_ENTRY(0xDC1F0, FamilyClass5_CreateAlias, FamilyClass5_Create);

// One extra 32-bit word beyond the base's 1316 bytes.
GUEST_FUNCTION(0xDC200, FamilyClass6_Create) {
  family_create(c, site, FamilyFactory{1320, guest_data::FamilyClass6_vtable, false, false});
}
GUEST_ENTRY(0xDC270, FamilyClass6_CreateAlias, FamilyClass6_Create);

// The table is 0 because FamilyObjectVariant_Construct writes FamilyClass7_vtable itself. The 236
// bytes beyond the base size leave room for the variant's parameter fields, so this size and that
// constructor must change together.
GUEST_FUNCTION(0xDC280, FamilyClass7_Create) {
  family_create(c, site, FamilyFactory{1552, 0, true, false});
}
GUEST_ENTRY(0xDC2E0, FamilyClass7_CreateAlias, FamilyClass7_Create);

GUEST_FUNCTION(0xDC2F0, FamilyClass8_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass8_vtable, false, false});
}
GUEST_ENTRY(0xDC360, FamilyClass8_CreateAlias, FamilyClass8_Create);

// The block has 12 bytes more than the base. The list is emptied at creation because
// FamilySoundListObject_Destruct passes the same field to SoundList_Stop, which must not meet
// leftover memory there.
GUEST_FUNCTION(0xDC370, FamilyClass9_Create) {
  family_create(c, site, FamilyFactory{1328, guest_data::FamilyClass9_vtable, false, true});
}
GUEST_ENTRY(0xDC3F0, FamilyClass9_CreateAlias, FamilyClass9_Create);

GUEST_FUNCTION(0xDC400, FamilyClass10_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass10_vtable, false, false});
}
GUEST_ENTRY(0xDC470, FamilyClass10_CreateAlias, FamilyClass10_Create);

GUEST_FUNCTION(0xDC480, FamilyClass11_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass11_vtable, false, false});
}
GUEST_ENTRY(0xDC4F0, FamilyClass11_CreateAlias, FamilyClass11_Create);

// Classes 12, 13, 14 and 17 share the 1344 bytes of class 3 but each has its own table.
GUEST_FUNCTION(0xDC500, FamilyClass12_Create) {
  family_create(c, site, FamilyFactory{1344, guest_data::FamilyClass12_vtable, false, false});
}
GUEST_ENTRY(0xDC570, FamilyClass12_CreateAlias, FamilyClass12_Create);

GUEST_FUNCTION(0xDC580, FamilyClass13_Create) {
  family_create(c, site, FamilyFactory{1344, guest_data::FamilyClass13_vtable, false, false});
}
GUEST_ENTRY(0xDC5F0, FamilyClass13_CreateAlias, FamilyClass13_Create);

GUEST_FUNCTION(0xDC600, FamilyClass14_Create) {
  family_create(c, site, FamilyFactory{1344, guest_data::FamilyClass14_vtable, false, false});
}
GUEST_ENTRY(0xDC670, FamilyClass14_CreateAlias, FamilyClass14_Create);

GUEST_FUNCTION(0xDC680, FamilyClass15_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass15_vtable, false, false});
}
GUEST_ENTRY(0xDC6F0, FamilyClass15_CreateAlias, FamilyClass15_Create);

GUEST_FUNCTION(0xDC700, FamilyClass16_Create) {
  family_create(c, site, FamilyFactory{1316, guest_data::FamilyClass16_vtable, false, false});
}
GUEST_ENTRY(0xDC770, FamilyClass16_CreateAlias, FamilyClass16_Create);

GUEST_FUNCTION(0xDC780, FamilyClass17_Create) {
  family_create(c, site, FamilyFactory{1344, guest_data::FamilyClass17_vtable, false, false});
}
GUEST_ENTRY(0xDC7F0, FamilyClass17_CreateAlias, FamilyClass17_Create);

// Two extra 32-bit words beyond the base size, 1324 against 1316.
GUEST_FUNCTION(0xDC800, FamilyClass18_Create) {
  family_create(c, site, FamilyFactory{1324, guest_data::FamilyClass18_vtable, false, false});
}
GUEST_ENTRY(0xDC870, FamilyClass18_CreateAlias, FamilyClass18_Create);

// The descriptor getters (virtual slot 0 of each class): EAX = the descriptor, ECX unread.

GUEST_FUNCTION(0xDBD10, FamilyObject_GetClassDescriptor00) {
  // The result is the descriptor's guest address, not its contents. Callers compare such addresses
  // and follow the parent link stored in the descriptor, so each class needs a distinct one.
  c.g_eax = guest_data::FamilyClassDescriptor00;
  c.ret(0);
}

// The one getter whose address lies outside the 0xDBxxx range of the others.
GUEST_FUNCTION(0xD09E0, FamilyObject_GetClassDescriptor01) {
  c.g_eax = guest_data::FamilyClassDescriptor01;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD20, FamilyObject_GetClassDescriptor02) {
  c.g_eax = guest_data::FamilyClassDescriptor02;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD30, FamilyObject_GetClassDescriptor03) {
  c.g_eax = guest_data::FamilyClassDescriptor03;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD40, FamilyObject_GetClassDescriptor04) {
  c.g_eax = guest_data::FamilyClassDescriptor04;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD50, FamilyObject_GetClassDescriptor05) {
  c.g_eax = guest_data::FamilyClassDescriptor05;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD60, FamilyObject_GetClassDescriptor06) {
  c.g_eax = guest_data::FamilyClassDescriptor06;
  c.ret(0);
}

GUEST_FUNCTION(0xDBD70, FamilyObject_GetClassDescriptor07) {
  c.g_eax = guest_data::FamilyClassDescriptor07;
  c.ret(0);
}

GUEST_FUNCTION(0xDBDD0, FamilyObject_GetClassDescriptor08) {
  c.g_eax = guest_data::FamilyClassDescriptor08;
  c.ret(0);
}

GUEST_FUNCTION(0xDBDE0, FamilyObject_GetClassDescriptor09) {
  // FamilyObject_ContactFallbackOrBounce looks for this descriptor, so an owner that returns it,
  // or one with it among its parents, sends the contact to the fallback.
  c.g_eax = guest_data::FamilyClassDescriptor09;
  c.ret(0);
}

GUEST_FUNCTION(0xDBDF0, FamilyObject_GetClassDescriptor10) {
  c.g_eax = guest_data::FamilyClassDescriptor10;
  c.ret(0);
}

GUEST_FUNCTION(0xDBE80, FamilyObject_GetClassDescriptor11) {
  c.g_eax = guest_data::FamilyClassDescriptor11;
  c.ret(0);
}

GUEST_FUNCTION(0xDBE90, FamilyObject_GetClassDescriptor12) {
  c.g_eax = guest_data::FamilyClassDescriptor12;
  c.ret(0);
}

GUEST_FUNCTION(0xDBEA0, FamilyObject_GetClassDescriptor13) {
  c.g_eax = guest_data::FamilyClassDescriptor13;
  c.ret(0);
}

GUEST_FUNCTION(0xDBEB0, FamilyObject_GetClassDescriptor14) {
  c.g_eax = guest_data::FamilyClassDescriptor14;
  c.ret(0);
}

GUEST_FUNCTION(0xDBEC0, FamilyObject_GetClassDescriptor15) {
  c.g_eax = guest_data::FamilyClassDescriptor15;
  c.ret(0);
}

GUEST_FUNCTION(0xDBED0, FamilyObject_GetClassDescriptor16) {
  c.g_eax = guest_data::FamilyClassDescriptor16;
  c.ret(0);
}

GUEST_FUNCTION(0xDBEE0, FamilyObject_GetClassDescriptor17) {
  c.g_eax = guest_data::FamilyClassDescriptor17;
  c.ret(0);
}

GUEST_FUNCTION(0xDBEF0, FamilyObject_GetClassDescriptor18) {
  c.g_eax = guest_data::FamilyClassDescriptor18;
  c.ret(0);
}

GUEST_FUNCTION(0xDBF00, FamilyObject_GetClassDescriptor19) {
  c.g_eax = guest_data::FamilyClassDescriptor19;
  c.ret(0);
}

// The sound-list class: its sounds are told to stop (only those with their own stop flag) and the
// list emptied before the GameObject part goes; the table pointer stays.
GUEST_FUNCTION(0xDBE20, FamilySoundListObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::FamilySoundListObject_Destruct_Unwind);
  // State 0 is in force only while the list is being stopped, when the GameObject part still has
  // to be destroyed. It goes back to -1 before that destructor is called, so that part is not torn
  // down twice.
  guest_eh_set_state(eh, 0);
  // The list lives inside the object, so it has to be dealt with while the object is still whole.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + FamilyObject::kSoundList, 0u);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0xDBE00, FamilySoundListObject_DeletingDestruct) {
  // The shared helper is given the destructor above, which keeps the order of teardown in one
  // place for both entries.
  deleting_dtor(c, site, FamilySoundListObject_Destruct);
}
