// The in-game display's per-frame step (message boxes, element set chosen from the player's
// object-table cursor, countdown timer), its creator, and two small destructors of its members.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/screen_objects_1/screen_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

// ScreenGroup_TickTimer reads this as a signed step, so it is -1 and the countdown moves down by
// one frame's worth.
constexpr uint32_t kStepTimerAll = 0xFFFFFFFFu;
constexpr int32_t kStepElementLoaded = 4;

// Whether every element of the group is halted, loaded and requested.
bool step_elements_settled(uint32_t self) {
  // A group without elements passes, because the loop finds nothing to reject it.
  uint32_t arr = ld32(self + ScreenGroup::kElements);
  for (int32_t i = 0; i < lds32(self + ScreenGroup::kElementCount); ++i) {
    uint32_t e = ld32(arr + 4 * static_cast<uint32_t>(i));
    if (ld8(e + HudElement::kHalted) == 0 || lds32(e + HudElement::kTaskState) != kStepElementLoaded ||
        ld32(e + HudElement::kRequest) == 0)
      return false;
  }
  return true;
}

}  // namespace

// Both boxes are updated first, then the element set is chosen, then the timer runs, and the base
// step comes last. While an element is still unsettled the set and the stored cursor fields stay
// as they are, but the boxes, timer and base step still run.
GUEST_FUNCTION(0x1A19E0, ScreenGroup_Step) {
  uint32_t self = c.g_ecx;
  uint32_t set = ScreenGroup::kDefaultSet;
  c.icall_this(site(1), guest_addr::DialogueBox_Update, self + ScreenGroup::kDialogueBox);
  c.icall_this(site(2), guest_addr::CaptionBox_Tick, self + ScreenGroup::kCaptionBox);
  if (step_elements_settled(self)) {
    int32_t kind = lds32(guest_data::ObjectTableCursor + CursorKindView::kKind);
    st32(self + ScreenGroup::kCursorKind, static_cast<uint32_t>(kind));
    c.icall_this(site(3), guest_addr::ObjectTableCursor_GetWord40, guest_data::ObjectTableCursor);
    uint32_t word = c.g_eax;
    st32(self + ScreenGroup::kCursorWord, word);
    // A record of kind 0 ends the table, so cursor kind 0 can't match and gets the default set.
    for (uint32_t r = guest_data::ScreenGroup_ElementSetTable; lds32(r + ElementSetRecord::kKind) != 0;
         r += ElementSetRecord::kSize) {
      // A cursor word of 0 matches the first record of its kind, so record order matters. The
      // record's own word is then stored in place of the 0.
      if (lds32(r + ElementSetRecord::kKind) == kind && (ld32(r + ElementSetRecord::kWord) == word || word == 0)) {
        st32(self + ScreenGroup::kCursorKind, ld32(r + ElementSetRecord::kKind));
        st32(self + ScreenGroup::kCursorWord, ld32(r + ElementSetRecord::kWord));
        set = ld32(r + ElementSetRecord::kSet);
        break;
      }
    }
    c.icall_this(site(4), guest_addr::ScreenItemB_ChangeLayout, self, set);
  }
  if (ld8(self + ScreenGroup::kTimerMode) != 0) {
    c.icall_this(site(5), guest_addr::ScreenGroup_TickTimer, self, kStepTimerAll);
    // The exact comparison works because ScreenGroup_TickTimer replaces a negative timer with 0.0.
    if (ldf32(self + ScreenGroup::kTimer) == ldf32(guest_data::FloatZero)) {
      st8(self + ScreenGroup::kTimerShown, 0);
      st8(self + ScreenGroup::kTimerMode, 0);
    }
  }
  // The jump passes control on without returning here, so ECX must hold the group again after the
  // calls above, and the base step's EAX becomes this function's result.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Step);
}

GUEST_FUNCTION(0x1A1980, ScreenGroup_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::ScreenGroup_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ScreenGroup::kSize, 0u);
  uint32_t p = c.g_eax;
  // When the allocation fails the constructor is skipped and the caller receives 0.
  if (p != 0) {
    // State 0 is in force only while the constructor runs, so that an exception there is unwound
    // with the block already allocated. The -1 afterwards ends that range.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::ScreenGroup_Construct, p);
    p = c.g_eax;
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = p;
  c.ret(0);
}

GUEST_FUNCTION(0x1A20D0, OverlayConsole_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::OverlayConsole_Destruct);
}

// Both message boxes are text panels with nothing of their own to release.
GUEST_FUNCTION(0x19DED0, PanelBox_Destruct) {
  c.ijump(guest_addr::TextPanel_Destruct);
}
