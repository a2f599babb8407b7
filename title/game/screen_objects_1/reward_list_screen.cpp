// The reward list screen: the rewards of the place its panel names, with the selection moved by
// the pad and the list drawn clipped to the screen; also the simple leaf screen item and the load
// step of screens whose panel reads a record.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/game/screen_objects_1/reward_table.h"
#include "title/game/screen_objects_1/screen_items.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace RT = RewardTable;

// The panel's two place keys, or (-1, -1) without a panel, written into a local pair.
void reward_panel_keys(uint32_t self, uint32_t keys) {
  // With no panel both words are 0xFFFFFFFF. The second is not 0, so it does not act as a wildcard
  // in RewardTable_HandleListInput, and a group is matched only if its own first key is
  // 0xFFFFFFFF; otherwise the first group is taken.
  uint32_t panel = ld32(self + PanelScreen::kPanel);
  st32(keys + WordPair::kFirst, panel != 0 ? ld32(panel + RewardPanel::kKey1) : 0xFFFFFFFFu);
  st32(keys + WordPair::kSecond, panel != 0 ? ld32(panel + RewardPanel::kKey2) : 0xFFFFFFFFu);
}

}  // namespace

// The base constructor runs first and the vtable is stored after it, so the item ends up with its
// own vtable whatever the base stored. EAX is set to the item explicitly, because the base call's
// result is not relied on.
GUEST_FUNCTION(0x1A7D90, SimpleScreenItem_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self, guest_data::SimpleScreenItem_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Waits for the record the screen names: once it is loaded, the panel and the screen are
// activated and the screen asks to be shown (EAX = 1); until then the base load step runs.
GUEST_FUNCTION(0x1A7BD0, PanelScreen_LoadStep) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + PanelScreen::kRecordKey));
  uint32_t record = c.g_eax;
  bool ready = false;
  if (record != 0) {
    uint32_t type = ld32(record + PanelScreen::kRecordType);
    if (type == PanelScreen::kTypeReady) {
      ready = true;
    } else if (type == PanelScreen::kTypeContainer && ld32(record + PanelScreen::kRecordPackage) != 0) {
      c.icall_this(site(2), guest_addr::DataPackage_FindEntry16, ld32(record + PanelScreen::kRecordPackage),
                   ld32(self + PanelScreen::kRecordEntry));
      uint32_t entry = c.g_eax;
      if (entry != 0) {
        uint32_t object = ld32(entry + PanelScreen::kEntryObject);
        ready = object != 0 && ld32(object + PanelScreen::kRecordType) == PanelScreen::kTypeReady;
      }
    }
  }
  if (!ready) {
    // The poll routine is entered by a jump with the screen back in ECX, so its EAX goes straight
    // to this function's caller.
    c.g_ecx = self;
    c.ijump(guest_addr::ScreenObject_PollResource);
    return;
  }
  // The panel is activated before the screen, and the request word is written only after both
  // virtual calls have returned.
  c.vcall(site(3), ld32(self + PanelScreen::kPanel), PanelScreen::kSlotActivate, 0u);
  c.vcall(site(4), self, PanelScreen::kSlotActivate, 0u);
  st32(self + PanelScreen::kRequest, PanelScreen::kRequestReady);
  c.g_eax = 1;
  c.ret(0);
}

// Puts the view state of the one global table back to its start, not state of the screen itself.
// The selection becomes kNoSelection, which makes the next RewardTable_HandleListInput choose a
// row, and a fitting count of 0 keeps the pad ignored until a draw has counted rows.
GUEST_FUNCTION(0x1A84E0, RewardListScreen_Reset) {
  uint32_t self = c.g_ecx;
  uint32_t table = guest_data::RewardTable;
  st16(table + RT::kSelected, RT::kNoSelection);
  st16(table + RT::kFirstVisible, 0);
  stf32(table + RT::kScroll, 0.0f);
  stf32(table + RT::kScrollTarget, 0.0f);
  st16(table + RT::kFitting, 0);
  // The 0 asks for a full walk of all groups, so the reward states are current before the list is
  // next handled or drawn.
  c.icall_this(site(1), guest_addr::RewardTable_Evaluate, table, 0u);
  c.g_ecx = self;
  c.ijump(guest_addr::ClearField112);
}

// Picks the place's group, counts its listed rows, chooses the first listed-but-not-earned row on
// a fresh start, shows the two arrows and moves the selection with the pad.
GUEST_FUNCTION(0x1A88C0, RewardTable_HandleListInput) {
  uint32_t self = c.g_ecx;
  uint32_t keys = c.arg(0);
  uint32_t panel = c.arg(1);
  uint32_t groups = ld32(self + RT::kGroups);
  uint32_t group_count = ld16(self + RT::kGroupCount);
  // An empty group array has no first record to fall back on.
  if (groups == 0 || group_count == 0) {
    c.ret(8);
    return;
  }
  uint32_t key1 = ld32(keys + WordPair::kFirst);
  uint32_t key2 = ld32(keys + WordPair::kSecond);
  // The first group is the default when nothing matches. A second key of 0 on either side matches
  // anything: keys (0x200, 0x77) select a group stored as (0x200, 0), while (0x999, 0) finds none
  // and keeps the first group.
  uint32_t group = groups;
  for (uint32_t g = 0; g < group_count; ++g) {
    uint32_t cand = groups + g * RewardGroup::kSize;
    uint32_t k2 = ld32(cand + RewardGroup::kKey2);
    if (ld32(cand + RewardGroup::kKey1) == key1 && (k2 == key2 || k2 == 0 || key2 == 0)) {
      group = cand;
      break;
    }
  }
  uint32_t first = ld32(group + RewardGroup::kFirst);
  if (first == 0) {
    c.ret(8);
    return;
  }
  // Both numbers count listed rows, not entries. With states 3, 0, 3, 3, 3, 1 the unlisted second
  // entry takes no row, so the sixth entry is row 4 and becomes the remembered one.
  int32_t rows = 0;
  int32_t remembered = -1;
  {
    GuestLocal state(c, 4, 4);
    uint32_t count = ld32(group + RewardGroup::kCount);
    for (uint32_t i = 0; i < count; ++i) {
      // Cleared for each entry, so a lookup that writes nothing reads as not listed instead of
      // repeating the previous entry's state.
      st8(state.addr(), 0);
      c.icall_this(site(1), guest_addr::TwoBitIdStates_Get, guest_data::TwoBitIdStates,
                   ld32(first + i * RewardEntry::kSize + RewardEntry::kId), state.addr());
      uint8_t s = ld8(state.addr());
      if ((s & RT::kStateListed) == 0) continue;
      if (remembered < 0 && (s & RT::kStateEarned) == 0) remembered = rows;
      rows += 1;
    }
  }
  // With everything earned the last row is chosen. With no rows this gives -1, which is stored as
  // 0xFFFF, the same value as kNoSelection, so the choice is made again on the next call.
  if (remembered < 0) remembered = rows - 1;
  bool fresh = false;
  if (ld16(self + RT::kSelected) == RT::kNoSelection) {
    st16(self + RT::kSelected, static_cast<uint16_t>(remembered));
    fresh = true;
  }
  uint32_t animated = fresh ? 0u : 1u;
  int32_t selected = ld16(self + RT::kSelected);
  // The arrows are set from the selection as it is before the pad is read, so a move made below
  // shows on them at the next call.
  c.icall_this(site(2), guest_addr::ScreenItemB_ShowElement, panel, RewardPanel::kArrowUp,
               selected != 0 ? 1u : 0u, animated);
  c.icall_this(site(3), guest_addr::ScreenItemB_ShowElement, panel, RewardPanel::kArrowDown,
               selected < rows - 1 ? 1u : 0u, animated);
  int32_t fitting = ld16(self + RT::kFitting);
  if (fitting != 0) {
    int32_t sel = ld16(self + RT::kSelected);
    int32_t top = ld16(self + RT::kFirstVisible);
    // Brings a selection below the box back into view as its last row: selection 6 with 3 rows
    // fitting gives a first visible row of 4, showing rows 4 to 6.
    if (sel - top >= fitting) st16(self + RT::kFirstVisible, static_cast<uint16_t>(sel - fitting + 1));
    uint32_t pad = ld32(guest_data::PadManagerObject);
    uint8_t pressed = ld8(pad + PadManagerBase::kPressed + 4 * ld8(guest_data::ActivePadIndex));
    if ((pressed & RewardPanel::kPressedUp) != 0 && ld16(self + RT::kSelected) != 0) {
      c.icall_cdecl(site(4), guest_addr::Sound_Start, RewardPanel::kMoveSound);
      uint16_t s = static_cast<uint16_t>(ld16(self + RT::kSelected) - 1);
      st16(self + RT::kSelected, s);
      uint16_t t = ld16(self + RT::kFirstVisible);
      // Moving up onto the first visible row also scrolls by one, so a row above stays in view:
      // from selection 3 and top 2 the result is selection 2 and top 1. At top 0 there is nothing
      // left to scroll.
      if (s <= t && t != 0) st16(self + RT::kFirstVisible, static_cast<uint16_t>(t - 1));
    }
    // The selection is read again here, so when both directions are pressed the up move is applied
    // first and the down move starts from its result.
    if ((pressed & RewardPanel::kPressedDown) != 0 && static_cast<int32_t>(ld16(self + RT::kSelected)) < rows - 1) {
      c.icall_cdecl(site(5), guest_addr::Sound_Start, RewardPanel::kMoveSound);
      int32_t s = ld16(self + RT::kSelected) + 1;
      st16(self + RT::kSelected, static_cast<uint16_t>(s));
      int32_t t = ld16(self + RT::kFirstVisible);
      // The list scrolls once the selection is more than three rows below the top, but not past
      // the last full page: with 8 rows and 5 fitting, the top stops at 3.
      if (s - t > RewardPanel::kScrollLead && t < rows - static_cast<int32_t>(ld16(self + RT::kFitting)))
        st16(self + RT::kFirstVisible, static_cast<uint16_t>(t + 1));
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1A8AC0, RewardListScreen_Update) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal keys(c, WordPair::kSize, 4);
    reward_panel_keys(self, keys.addr());
    c.icall_this(site(1), guest_addr::RewardTable_HandleListInput, guest_data::RewardTable, keys.addr(),
                 ld32(self + PanelScreen::kPanel));
  }
  // The key pair lives only in the block above. The jump then hands the screen to the animation
  // step, whose EAX becomes the result of the update.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}

// Draws the base item, then the list clipped to the screen's rectangle, and shows the selected
// row's value in the panel's value element.
GUEST_FUNCTION(0x1A8520, RewardListScreen_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t ctx = c.arg(0);
  uint32_t result = 0;
  uint32_t value = 0;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    GuestLocal keys(c, WordPair::kSize, 4);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect192, self, rect.addr());
    reward_panel_keys(self, keys.addr());
    c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, ctx);
    // Kept here because the later calls overwrite EAX; the base item's result is what this
    // function returns.
    result = c.g_eax;
    uint32_t x = ld32(rect + ViewRect::kX);
    uint32_t y = ld32(rect + ViewRect::kY);
    uint32_t w = ld32(rect + ViewRect::kWidth);
    uint32_t h = ld32(rect + ViewRect::kHeight);
    st32(ctx + DrawContextView::kClipX, x);
    st32(ctx + DrawContextView::kClipY, y);
    st32(ctx + DrawContextView::kClipWidth, w);
    st32(ctx + DrawContextView::kClipHeight, h);
    c.vcall(site(3), ctx, DrawContextView::kSlotSetClip, x, y, w, h);
    // The colour block goes by value, after the three pointers.
    c.g_esp -= ColourBlock::kSize;
    guest_copy(c.g_esp, self + ScreenItemAView::kColour, ColourBlock::kSize);
    c.push(keys.addr());
    c.push(rect.addr());
    c.push(ctx);
    c.g_ecx = guest_data::RewardTable;
    c.icall(site(4), guest_addr::RewardTable_DrawList);
    value = c.g_eax;
  }
  // The clip fields get the viewport's full words, but the virtual call gets origin 0, 0 and only
  // the low 16 bits of each size. A width word of 0x00010280 is stored whole and passed as 0x280,
  // which is 640.
  st32(ctx + DrawContextView::kClipX, ld32(ctx + DrawContextView::kViewportX));
  st32(ctx + DrawContextView::kClipY, ld32(ctx + DrawContextView::kViewportY));
  st32(ctx + DrawContextView::kClipWidth, ld32(ctx + DrawContextView::kViewportWidth));
  st32(ctx + DrawContextView::kClipHeight, ld32(ctx + DrawContextView::kViewportHeight));
  c.vcall(site(5), ctx, DrawContextView::kSlotSetClip, 0u, 0u,
          static_cast<uint32_t>(ld16(ctx + DrawContextView::kViewportWidth)),
          static_cast<uint32_t>(ld16(ctx + DrawContextView::kViewportHeight)));
  uint32_t panel = ld32(self + PanelScreen::kPanel);
  if (panel != 0) {
    c.icall_this(site(6), guest_addr::ScreenItemB_FindElementByKey, panel, RewardPanel::kValueElement);
    uint32_t e = c.g_eax;
    if (e != 0) {
      st32(e + ScreenElementItemView::kStyle, ProgressListDraw::kStylePlain);
      uint32_t colour = 0;
      {
        GuestLocal out(c, 4, 4);
        c.icall_this(site(7), guest_addr::TintRamp_ModulateColour, self + ScreenItemAView::kColour, out.addr(),
                     ProgressListDraw::kTextColour);
        // The packed colour is read through the returned pointer while the local it may point to
        // still exists.
        colour = ld32(c.g_eax);
      }
      c.icall_this(site(8), guest_addr::ColourBlock_SetPacked, e + ScreenItemAView::kColour, colour);
      c.icall_this(site(9), guest_addr::ScreenObject_SetWord652, e, value);
    }
  }
  c.g_eax = result;
  c.ret(4);
}
