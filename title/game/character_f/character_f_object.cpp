// Character F's object: construction over the character base, the creator and its forwarding
// entry, and the destructors.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kCharacterFSoundStopForce = 0;

}  // namespace

// The guest builds this inside the compiler's exception frame so that a failure after the base
// constructor destroys the base again; no document gives that frame's handler, so it stays out.
GUEST_FUNCTION(0x122E30, CharacterF_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_Construct, self);
  st32(self, guest_data::CharacterF_vtable);
  c.icall_this(site(2), guest_addr::LinkedEntry_Clear, self + CharacterF::kFaderA);
  c.icall_this(site(3), guest_addr::LinkedEntry_Clear, self + CharacterF::kFaderB);
  guest_fill32(self + CharacterF::kSoundListA, 0, 4);  // both sound owner lists empty
  c.g_eax = self;
  c.ret(0);
}

// EAX = a new character F, or 0 when the title heap has no block.
GUEST_FUNCTION(0x123060, CharacterF_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterF::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), CharacterF_Construct, block);
  } else {
    c.g_eax = 0;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1230C0, CharacterF_CreateForwarder) { CharacterF_Create(); }

GUEST_FUNCTION(0x122ED0, CharacterF_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + CharacterF::kSoundListB, kCharacterFSoundStopForce);
  c.icall_this(site(2), guest_addr::SoundList_Stop, self + CharacterF::kSoundListA, kCharacterFSoundStopForce);
  c.icall_this(site(3), guest_addr::Character_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x122EB0, CharacterF_DestructAndFree) { deleting_dtor(c, site, CharacterF_Destruct); }
