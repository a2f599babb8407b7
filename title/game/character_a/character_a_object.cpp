// Character A's object: construction over the character base, the creator and its second
// entry, the type-descriptor getter and the destructors.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kSoundStopForce = 0;

// The seven sound lists, stopped from the highest offset down.
inline constexpr uint32_t kSoundListsDescending[] = {
    CharacterA::kSoundList6, CharacterA::kSoundList5, CharacterA::kSoundList4,
    CharacterA::kSoundList3, CharacterA::kSoundList2, CharacterA::kSoundList1,
    CharacterA::kSoundList0,
};

}  // namespace

// Only the vtable and the words at +4, +28 and +32 are written, so the other bytes of the block
// keep what the memory held before. EAX returns the object, and the derived mode objects replace
// the vtable after this call.
GUEST_FUNCTION(0xE1C70, ModeSubObject_Construct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ModeSubObject_vtable);
  st32(self + ModeSubObject::kWord32, 0);
  st32(self + ModeSubObject::kWord4, 0);
  st32(self + ModeSubObject::kWord28, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xE0CC0, CharacterA_Construct) {
  uint32_t self = c.g_ecx;
  // The unwind handler is linked before the base constructor runs and unlinked after the last
  // member is built, so it covers every nested constructor call.
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterA_Construct_Unwind);
  c.icall_this(site(1), guest_addr::Character_Construct, self);
  // Stored after the base constructor, so this class's table is the one that stays at +0.
  st32(self, guest_data::CharacterA_vtable);
  c.icall_this(site(2), guest_addr::KeyedArray16_ctor, self + CharacterA::kKeyedArray);
  // Sound lists: the two at +4944 and +4952, then the five from +4968 on (+4960, +4964 untouched).
  guest_fill32(self + CharacterA::kSoundList0, 0, 4);
  // Ten words are five lists of two words each, +4968 up to and including +5004. The fill above
  // covers two lists with four words.
  guest_fill32(self + CharacterA::kSoundList2, 0, 10);
  c.icall_this(site(3), guest_addr::LinkedEntry_Clear, self + CharacterA::kLinkedEntry);
  c.call_this(site(4), ModeSubObject_Construct, self + CharacterA::kModeDefault);
  st32(self + CharacterA::kModeDefaultWord4, 0);
  // The derived table must follow the constructor call, which writes the base table into the same
  // word. In the other order the object would keep the base table.
  st32(self + CharacterA::kModeDefault, guest_data::ModeSubObjectDefault_vtable);
  c.call_this(site(5), ModeSubObject_Construct, self + CharacterA::kMode4);
  st32(self + CharacterA::kMode4, guest_data::ModeSubObjectMode4_vtable);
  c.call_this(site(6), ModeSubObject_Construct, self + CharacterA::kMode2);
  st32(self + CharacterA::kMode2, guest_data::ModeSubObjectMode2_vtable);
  c.icall_this(site(7), guest_addr::NodeSetChargeSlot_Construct, self + CharacterA::kModeLarge);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xE0DC0, CharacterA_GetTypeDescriptor) {
  c.g_eax = guest_data::CharacterA_TypeDescriptor;
  c.ret(0);
}

// Teardown runs against the order of construction: large mode sub-object, sound lists, keyed
// array, then the base. Nothing is done for the three small mode sub-objects.
GUEST_FUNCTION(0xE0DF0, CharacterA_Destruct) {
  uint32_t self = c.g_ecx;
  // The large mode sub-object's destructor, inlined.
  st32(self + CharacterA::kModeLarge, guest_data::NodeSetChargeSlot_vtable);
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + CharacterA::kModeLargeSoundList,
               kSoundStopForce);
  // The counter is raised before use, so the seven lists take call sites 2 to 8 and the array call
  // below keeps site 9.
  uint32_t n = 1;
  for (uint32_t list : kSoundListsDescending) {
    c.icall_this(site(++n), guest_addr::SoundList_Stop, self + list, kSoundStopForce);
  }
  c.icall_this(site(9), guest_addr::KeyedArray16_FreeData, self + CharacterA::kKeyedArray);
  // ECX is loaded again because the calls above used it for their own objects. The jump hands over
  // to the base destructor, which returns straight to this function's caller, so there is no c.ret
  // here.
  c.g_ecx = self;
  c.ijump(guest_addr::Character_Destruct);
}

GUEST_FUNCTION(0xE0DD0, CharacterA_DestructAndFree) { deleting_dtor(c, site, CharacterA_Destruct); }

// EAX = a new character A, or 0 when the title heap has no block.
GUEST_FUNCTION(0xE1A90, CharacterA_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterA::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The constructor leaves the object in EAX, so the success path needs no assignment of its
    // own.
    c.call_this(site(2), CharacterA_Construct, block);
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

// Create ends with its own c.ret(0), so none follows here.
GUEST_FUNCTION(0xE1AF0, CharacterA_CreateAlias) {
  CharacterA_Create();
}
