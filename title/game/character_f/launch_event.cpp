// The common tail of character F's state handlers (the launch on the launch event, then the queued
// state) and the activation of the object-table cursor's entry.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/character_f/character_f.h"
#include "title/game/character_f/character_f_steps.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

// AL = a queued state was applied. The queue marker is consumed on every call.
GUEST_FUNCTION(0x122010, CharacterF_LaunchOnEventThenApplyQueuedState) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + CharacterF::kEventBits) & CharacterF::kEventLaunch) != 0) {
    c.icall_this(site(1), guest_addr::CharacterF_LaunchObject, self, CharacterFCursor::kLaunchHand);
  }
  bool queued = (ld8(self + CharacterF::kQueuedFlags) & 1u) != 0;
  if (queued) {
    character_f_set_state(c, site(2), self, ld32(self + CharacterF::kQueuedState), CharacterFCursor::kQueuedForce, 0);
  }
  st32(self + CharacterF::kQueuedFlags, 0);
  c.set_al(queued ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x122060, CharacterF_ActivateCursorEntry) {
  namespace K = CharacterFCursor;
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ObjectTableCursor_GetEntry, guest_data::ObjectTableCursor);
  uint32_t entry = c.g_eax;
  c.vcall(site(2), entry, K::kSlotDescriptor);
  if (class_chain_contains(c.g_eax, guest_data::TrialObject_TypeDescriptor)) {
    c.vcall(site(3), entry, K::kSlotActivate);
    // The title takes the first attachment for granted; without one nothing is cleared (it would
    // write below address 0).
    uint32_t first = character_f_first_attachment(ld32(self + CharacterF::kSceneObject));
    if (first != 0) st8(first + CharacterFItem::kFlags16, ld8(first + CharacterFItem::kFlags16) & ~CharacterFItem::kEnabled);
    st32(self + CharacterF::kBehaviourFlags, ld32(self + CharacterF::kBehaviourFlags) | K::kBehaviourActivated);
  } else {
    c.icall_this(site(4), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord,
                 static_cast<uint32_t>(K::kProgressValue));
    c.icall_this(site(5), guest_addr::FlagSmallObjectAtCharacter, guest_data::GameProgressRecord);
  }
  c.ret(0);
}
