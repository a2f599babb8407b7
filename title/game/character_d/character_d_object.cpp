// Character D's object: construction, creation, destruction, release and its smallest virtual
// methods.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/character_d/character_d.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace {

// The six sound lists, last to first: the order in which the destructor stops them.
constexpr uint32_t kCharacterDSoundListsDescending[] = {
    CharacterD::kSoundListAction, CharacterD::kSoundListSpare, CharacterD::kSoundListBlock84,
    CharacterD::kSoundListBlock92, CharacterD::kSoundListA8,   CharacterD::kSoundListA7};
// Must equal the length of the array above: the constructor uses it to size its fill, while the
// destructor walks the array itself.
constexpr uint32_t kCharacterDSoundListCount = 6;
constexpr uint32_t kCharacterDStopUnforced = 0;
constexpr uint32_t kCharacterDReleaseResult = 2;
constexpr uint32_t kCharacterDOverlayDeleteArg = 1;

}  // namespace

// The base constructor runs first, then the vtable store makes the object a Character D. As ECX
// may not survive the base call, self is kept locally and handed back in EAX.
GUEST_FUNCTION(0x11FA50, CharacterD_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_Construct, self);
  st32(self, guest_data::CharacterD_vtable);
  // The six lists adjoin, starting at kSoundListA7, so one fill clears them: 6 lists of 8 bytes
  // are 12 words, and the word after them stays as it was.
  guest_fill32(self + CharacterD::kSoundListA7, 0,
               kCharacterDSoundListCount * CharacterD::kSoundListSize / 4);
  uint32_t timer = self + CharacterD::kStickBlockTimer;
  // Nothing remains on the timer, and its last reading is the current clock, copied as raw bits
  // without a float conversion.
  st32(timer + CountdownTimer::kRemaining, 0);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1200C0, CharacterD_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterD_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CharacterD::kSize, 0u);
  uint32_t block = c.g_eax;
  // State 0 covers the span in which the block is allocated but its constructor has not returned.
  guest_eh_set_state(eh, 0);
  uint32_t result = 0;
  // A failed allocation skips the constructor and answers 0.
  if (block != 0) {
    c.call_this(site(2), CharacterD_Construct, block);
    result = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x120120, CharacterD_ForwardCreate) { CharacterD_Create(); }

GUEST_FUNCTION(0x1187E0, CharacterD_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterD_Destruct_Unwind);
  // Puts this class's vtable back for the teardown, before the lists stop and the base destructor
  // takes over.
  st32(self, guest_data::CharacterD_vtable);
  uint32_t n = 0;
  for (uint32_t list : kCharacterDSoundListsDescending) {
    // The lists use call sites 1 to 6, which leaves 7 for the base destructor.
    c.icall_this(site(++n), guest_addr::SoundList_Stop, self + list, kCharacterDStopUnforced);
  }
  // State -1 means this frame has no cleanup pending once the base destructor starts.
  guest_eh_set_state(eh, -1);
  c.icall_this(site(++n), guest_addr::Character_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x11A2D0, CharacterD_DeletingDestruct) { deleting_dtor(c, site, CharacterD_Destruct); }

GUEST_FUNCTION(0x1188A0, CharacterD_GetTypeDescriptor) {
  c.g_eax = guest_data::CharacterD_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x120150, CharacterD_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_ReleaseResources, self);
  uint32_t held = ld32(guest_data::CurrentThirteenModeObject);
  if (held != 0) {
    c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, held);
    st32(guest_data::CurrentThirteenModeObject, 0);
  }
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  uint32_t overlay = ld32(self + CharacterD::kOverlay);
  if (overlay != 0) {
    // Close is skipped only when word 88 holds kKeepValue and word 92 is non-zero; the delete
    // below happens either way.
    bool kept = ld32(overlay + CharacterDOverlayObject::kWord88) == CharacterDOverlayObject::kKeepValue &&
                ld32(overlay + CharacterDOverlayObject::kWord92) != 0;
    if (!kept) c.vcall(site(3), overlay, CharacterDOverlayObject::kSlotClose);
    // Read again because Close may have cleared the field; using the old pointer would delete the
    // overlay a second time.
    overlay = ld32(self + CharacterD::kOverlay);
    if (overlay != 0) {
      c.vcall(site(4), overlay, CharacterDOverlayObject::kSlotDelete, kCharacterDOverlayDeleteArg);
    }
    st32(self + CharacterD::kOverlay, 0);
  }
  // Set last, since the calls above leave their own values in EAX.
  c.g_eax = kCharacterDReleaseResult;
  c.ret(0);
}

// The base method, reached with the caller's stack and ECX unchanged.
GUEST_FUNCTION(0x120130, CharacterD_ForwardSetStateToggleFlag8) {
  // The 8 is the size of the two stack arguments, which are removed even when no function is
  // mapped at the target.
  c.ijump(guest_addr::Character_SetStateToggleFlag8, 8);
}

GUEST_FUNCTION(0x120140, CharacterD_TestBit11) {
  // The answer is in AL: 0x800 gives 1, while 0x7FF and 0x1000 give 0.
  c.set_al((c.arg(0) & CharacterD::kBit11) != 0 ? 1 : 0);
  c.ret(4);
}
