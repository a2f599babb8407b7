// The running menu: which item is selected and how the selection moves, the per-frame step that
// hands the pad to the selected item, choosing an item, stacking and scrolling the items, and the
// item forwarders that pass an item's events to its owner.
#include "runtime/core/guest.h"
#include "title/game/screen_objects_2/menu_selection.h"
#include "title/common/pad_input.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

uint32_t menu_item_of(uint32_t node) { return ld32(node + ScreenListLink::kNodeOwner); }

// The node of the first item in list order whose object ID is id, or 0.
uint32_t menu_find_node(uint32_t menu, uint32_t id) {
  for (uint32_t node = ld32(menu + MenuBlock::kItems); node != 0;
       node = ld32(node + ScreenListLink::kNext)) {
    if (ld32(menu_item_of(node) + MenuBlock::kObjectId) == id) return node;
  }
  return 0;
}

uint32_t menu_find_item(uint32_t menu, uint32_t id) {
  uint32_t node = menu_find_node(menu, id);
  return node != 0 ? menu_item_of(node) : 0;
}

uint32_t menu_selected_item(uint32_t menu) {
  return menu_find_item(menu, ld32(menu + MenuBlock::kSelectedId));
}

void menu_full_layout(uint32_t box) {
  guest_fill32(box, 0u, ScreenBox::kLeadWords);
  stf32(box + ScreenBox::kWidth, ScreenBox::kFullWidth);
  stf32(box + ScreenBox::kHeight, ScreenBox::kFullHeight);
  st32(box + ScreenBox::kFlags, 0u);
}

// The object an item reports to: its owner, else its TaskNode parent.
uint32_t menu_item_owner(uint32_t item) {
  uint32_t owner = ld32(item + MenuEntry::kItemOwner);
  return owner != 0 ? owner : ld32(item + MenuEntry::kParent);
}

// The walk of SelectNext / SelectPrevious: the next enabled item along the link word, or 0.
uint32_t menu_step_enabled(uint32_t menu, uint32_t link) {
  uint32_t node = menu_find_node(menu, ld32(menu + MenuBlock::kSelectedId));
  if (node == 0) return 0;
  for (node = ld32(node + link); node != 0; node = ld32(node + link)) {
    uint32_t item = menu_item_of(node);
    if ((ld32(item + MenuEntry::kItemFlags) & MenuEntry::kDisabled) == 0) return item;
  }
  return 0;
}

// Sets, clears or tests itemFlags bits of item id; -1 when the menu has no such item.
enum class MenuItemFlagOp { Hide, Disable, Enable };

uint32_t menu_flag_item(uint32_t menu, uint32_t id, MenuItemFlagOp op) {
  uint32_t item = menu_find_item(menu, id);
  if (item == 0) return 0xFFFFFFFFu;
  uint32_t flags = ld32(item + MenuEntry::kItemFlags);
  switch (op) {
    case MenuItemFlagOp::Hide:
      st32(item + MenuEntry::kItemFlags, flags | MenuEntry::kHidden);
      st32(item + ScreenRecord::kScreenFlags,
           ld32(item + ScreenRecord::kScreenFlags) | ScreenRecord::kLeftOutOfLayout);
      break;
    case MenuItemFlagOp::Disable:
      st32(item + MenuEntry::kItemFlags, flags | MenuEntry::kDisabled);
      break;
    case MenuItemFlagOp::Enable:
      st32(item + MenuEntry::kItemFlags, flags & ~MenuEntry::kDisabled);
      break;
  }
  return 0;
}

}  // namespace

GUEST_FUNCTION(0x1AE780, MenuScreen_SelectById) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t next = menu_find_item(self, id);
  uint32_t old = menu_selected_item(self);
  if (next != 0 && next != old) {
    if (old != 0) {
      st32(old + ScreenRecord::kScreenFlags,
           ld32(old + ScreenRecord::kScreenFlags) & ~MenuEntry::kHighlight);
      c.vcall(site(1), old, MenuEntry::kSlotDeselected);
    }
    if ((ld32(self + MenuBlock::kMenuFlags) & MenuSelection::kNoHighlight) == 0) {
      st32(next + ScreenRecord::kScreenFlags,
           ld32(next + ScreenRecord::kScreenFlags) | MenuEntry::kHighlight);
    }
    st32(self + MenuBlock::kSelectedId, id);
    c.vcall(site(2), next, MenuEntry::kSlotSelected);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1AE820, MenuScreen_SelectNext) {
  uint32_t self = c.g_ecx;
  uint32_t item = menu_step_enabled(self, ScreenListLink::kNext);
  if (item != 0) {
    c.call_this(site(1), MenuScreen_SelectById, self, ld32(item + MenuBlock::kObjectId));
  }
  c.g_eax = item != 0 ? 1u : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0x1AE870, MenuScreen_SelectPrevious) {
  uint32_t self = c.g_ecx;
  uint32_t item = menu_step_enabled(self, ScreenListLink::kPrev);
  if (item != 0) {
    c.call_this(site(1), MenuScreen_SelectById, self, ld32(item + MenuBlock::kObjectId));
  }
  c.g_eax = item != 0 ? 1u : 0u;
  c.ret(0);
}

// Previous and next both run in one frame when both are newly pressed; then the selected item's
// own navigation (slot 43) continues with the menu's return.
GUEST_FUNCTION(0x1AE8C0, MenuScreen_Navigate) {
  uint32_t self = c.g_ecx;
  if (take_pressed_once(c, site(1), MenuSelection::kButtonsPrevious)) {
    c.call_this(site(2), MenuScreen_SelectPrevious, self);
    if (c.g_eax == 1) c.icall_cdecl(site(3), guest_addr::Sound_Start, MenuSelection::kSoundMoved);
  }
  if (take_pressed_once(c, site(4), MenuSelection::kButtonsNext)) {
    c.call_this(site(5), MenuScreen_SelectNext, self);
    if (c.g_eax == 1) c.icall_cdecl(site(6), guest_addr::Sound_Start, MenuSelection::kSoundMoved);
  }
  uint32_t item = menu_selected_item(self);
  if (item == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.g_ecx = item;
  c.ijump(ld32(ld32(item) + 4 * MenuEntry::kSlotNavigate));
}

GUEST_FUNCTION(0x1AE950, MenuScreen_HandleInput) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  c.call_this(site(1), MenuScreen_Navigate, self);
  if (take_pressed_once(c, site(2), MenuSelection::kButtonChoose) && item != 0) {
    c.vcall(site(3), self, MenuSelection::kSlotChooseItem, item);
    if (c.g_eax != 0) c.icall_cdecl(site(4), guest_addr::Sound_Start, MenuSelection::kSoundChosen);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1AE640, MenuScreen_Step) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + MenuBlock::kMenuState);
  if (state == MenuBlock::kWaiting) {
    // Only wait for the sub-screen to finish: no input, no fade step.
    uint32_t sub = ld32(self + MenuBlock::kSubScreen);
    if ((ld32(sub + MenuBlock::kMenuFlags) & MenuBlock::kFinished) != 0) {
      c.vcall(site(1), self, MenuSelection::kSlotSubScreenDone);
    }
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if (state != MenuBlock::kRunning) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  constexpr uint32_t kActiveReset = MenuBlock::kActive | MenuSelection::kResetLayout;
  uint32_t flags = ld32(self + MenuBlock::kMenuFlags);
  if ((flags & kActiveReset) == kActiveReset) {
    st32(self + MenuBlock::kMenuFlags, flags & ~MenuSelection::kResetLayout);
    menu_full_layout(self + ScreenRecord::kLayout);
    c.icall_this(site(2), guest_addr::ScreenObject_SetLayout, self, 0u, 0u,
                 MenuSelection::kAnchorCentre, MenuSelection::kAnchorCentre);
  }
  constexpr uint32_t kActiveBack = MenuBlock::kActive | MenuSelection::kBackActive;
  bool handled = false;
  if ((ld32(self + MenuBlock::kMenuFlags) & kActiveBack) == kActiveBack &&
      take_pressed_once(c, site(3), ld32(self + MenuSelection::kBackButtons))) {
    c.vcall(site(4), self, MenuSelection::kSlotBack);
    handled = true;
  }
  if (!handled) {
    uint32_t item = menu_selected_item(self);
    if (item != 0) {
      if ((ld32(self + MenuBlock::kMenuFlags) & MenuBlock::kActive) != 0) {
        c.vcall(site(5), item, MenuEntry::kSlotStep);
      }
    } else {
      c.vcall(site(6), self, MenuSelection::kSlotInput, 0u);
    }
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}

GUEST_FUNCTION(0x1AEB40, MenuScreen_Show) {
  uint32_t self = c.g_ecx;
  // Every button held now is taken, so none of them counts as newly pressed later.
  take_pressed_once(c, site(1), MenuSelection::kAllButtons);
  uint32_t id = ld32(self + MenuSelection::kInitialId);
  bool found = true;
  if (static_cast<int32_t>(id) == -1) {
    found = false;
    for (uint32_t node = ld32(self + MenuBlock::kItems); node != 0;
         node = ld32(node + ScreenListLink::kNext)) {
      uint32_t item = menu_item_of(node);
      if ((ld32(item + MenuEntry::kItemFlags) & MenuEntry::kDisabled) == 0) {
        id = ld32(item + MenuBlock::kObjectId);
        found = true;
        break;
      }
    }
  }
  if (found) c.call_this(site(2), MenuScreen_SelectById, self, id);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_EnsureDrawTarget);
}

// A jump into the draw-target set-up, reached only through the title's virtual tables.
GUEST_ENTRY(0x1AEF60, ScreenObject_EnsureDrawTarget_Entry1AEF60, ScreenObject_EnsureDrawTarget);

GUEST_FUNCTION(0x1ADEE0, MenuScreen_OnItemChosen) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  c.vcall(site(1), self, MenuSelection::kSlotChooseId, ld32(item + MenuBlock::kObjectId));
  if ((ld32(item + MenuEntry::kItemFlags) & MenuEntry::kClosesMenu) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t ramp = ld32(self + ScreenRecord::kChildTint);
  if (ramp == 0) {
    c.vcall(site(2), self, MenuSelection::kSlotClose, 0u);
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  // A rate already rising (or one that does not compare) keeps the counter.
  if (ldf32(ramp + TintRamp::kRate) <= ldf32(guest_data::FloatZero)) {
    st32(ramp + TintRamp::kCounter, 0u);
  }
  stf32(ramp + TintRamp::kRate, MenuSelection::kClosingRate);
  c.icall_this(site(3), guest_addr::SetField80AndFlag100, self, ramp);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x1ADE20, ScreenList_HideItemById) {
  c.g_eax = menu_flag_item(c.g_ecx, c.arg(0), MenuItemFlagOp::Hide);
  c.ret(4);
}

GUEST_FUNCTION(0x1ADE60, ScreenList_FlagItemById) {
  c.g_eax = menu_flag_item(c.g_ecx, c.arg(0), MenuItemFlagOp::Disable);
  c.ret(4);
}

GUEST_FUNCTION(0x1ADEA0, ScreenList_UnflagItemById) {
  c.g_eax = menu_flag_item(c.g_ecx, c.arg(0), MenuItemFlagOp::Enable);
  c.ret(4);
}

// Stacks the visible items one below the other from the top; above the speed threshold each item
// glides to its place through its fit box instead of jumping there.
GUEST_FUNCTION(0x1ADF60, MenuScreen_ArrangeItems) {
  uint32_t self = c.g_ecx;
  float speed = c.arg_f32(0);
  // The running y stays on the x87 stack from item to item; each item's place is stored.
  double y = ldf32(guest_data::FloatZero);
  bool glide = speed > ldf32(guest_data::BestValueSetThreshold);  // a NaN speed does not glide
  for (uint32_t node = ld32(self + MenuBlock::kItems); node != 0;
       node = ld32(node + ScreenListLink::kNext)) {
    uint32_t item = menu_item_of(node);
    if ((ld32(item + MenuEntry::kItemFlags) & MenuEntry::kHidden) != 0) continue;
    uint32_t box = item + ScreenRecord::kLayout;
    uint32_t fit = item + ScreenRecord::kFitLayout;
    float h = ldf32(box + ScreenBox::kHeight);
    bool centred = (ld32(box + ScreenBox::kFlags) & ScreenBox::kCentreY) != 0;
    float pos = static_cast<float>(y);
    if (centred) {
      pos = static_cast<float>(c.fprec(y + c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * h)));
    }
    if (!glide) {
      stf32(box + ScreenBox::kY, pos);
    } else {
      guest_copy(fit, box, ScreenBox::kSize);
      stf32(fit + ScreenBox::kY, pos);
      if (centred) {
        stf32(fit + ScreenBox::kMorphValue, 0.0f);
        stf32(fit + ScreenBox::kMorphStep, MenuSelection::kGlideTargetRate);
        st32(fit + ScreenBox::kMorphCount, 0u);
      }
      st32(box + ScreenBox::kMorphTarget, fit);
      stf32(box + ScreenBox::kMorphValue, 0.0f);
      stf32(box + ScreenBox::kMorphStep, speed);
      st32(box + ScreenBox::kMorphCount, 0u);
    }
    y = c.fprec(y + h);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1AE120, MenuScreen_ShowRange) {
  uint32_t self = c.g_ecx;
  int32_t first = static_cast<int32_t>(c.arg(0));
  int32_t count = static_cast<int32_t>(c.arg(1));
  for (uint32_t node = ld32(self + MenuBlock::kItems); node != 0;
       node = ld32(node + ScreenListLink::kNext)) {
    uint32_t item = menu_item_of(node);
    st32(item + MenuEntry::kItemFlags, ld32(item + MenuEntry::kItemFlags) | MenuEntry::kHidden);
  }
  if (first < 0) {
    count += first;
    first = 0;
  }
  int32_t n = lds32(self + MenuBlock::kItemsCount);
  if (n < first) {
    first = n;
    count = 0;
  } else if (count < 0) {
    count = 0;
  }
  if (n - first < count) count = n - first;
  if (first < n) {
    uint32_t node = ld32(self + MenuBlock::kItems);
    for (int32_t i = 0; i < first && node != 0; ++i) node = ld32(node + ScreenListLink::kNext);
    for (int32_t i = 0; i < count && node != 0; ++i) {
      uint32_t item = menu_item_of(node);
      st32(item + MenuEntry::kItemFlags, ld32(item + MenuEntry::kItemFlags) & ~MenuEntry::kHidden);
      node = ld32(node + ScreenListLink::kNext);
    }
  }
  c.ret(8);
}

// Shows a window of 2h + 1 items around the selected one, kept inside the list.
GUEST_FUNCTION(0x1AE1C0, MenuScreen_ScrollToSelection) {
  uint32_t self = c.g_ecx;
  int32_t h = static_cast<int32_t>(c.arg(0));
  uint32_t selected = ld32(self + MenuBlock::kSelectedId);
  int32_t index = -1;
  int32_t i = 0;
  for (uint32_t node = ld32(self + MenuBlock::kItems); node != 0;
       node = ld32(node + ScreenListLink::kNext), ++i) {
    if (ld32(menu_item_of(node) + MenuBlock::kObjectId) == selected) {
      index = i;
      break;
    }
  }
  if (index >= 0) {
    int32_t window = 2 * h + 1;
    int32_t count = lds32(self + MenuBlock::kItemsCount);
    int32_t first = index - h;
    if (first < 0) {
      first = 0;
    } else if (count < first + window) {
      first = count - window;
    }
    c.call_this(site(1), MenuScreen_ArrangeItems, self, 0.0f);
    c.call_this(site(2), MenuScreen_ShowRange, self, static_cast<uint32_t>(first),
                static_cast<uint32_t>(window));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1AE230, MenuItem_GetOwner) {
  c.g_eax = menu_item_owner(c.g_ecx);
  c.ret(0);
}

// The item's per-frame call while selected: the owner takes the pad input for it. An item with
// neither owner nor parent has nobody to hand the input to and does nothing (the title would call
// through a null object there).
GUEST_FUNCTION(0x1AE260, MenuItem_ForwardInput) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::Input_IsActivePadPresent);
  if (c.g_eax != 0) {
    uint32_t owner = menu_item_owner(self);
    if (owner != 0) c.vcall(site(2), owner, MenuEntry::kOwnerSlotInput, self);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1AE4F0, MenuItem_ForwardSlot33) {
  uint32_t self = c.g_ecx;
  uint32_t owner = menu_item_owner(self);
  c.g_eax = 0;
  if (owner != 0) c.vcall(site(1), owner, MenuEntry::kOwnerSlot33, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1AE530, MenuItem_ForwardSlot34) {
  uint32_t self = c.g_ecx;
  uint32_t owner = menu_item_owner(self);
  c.g_eax = 0;
  if (owner != 0) c.vcall(site(1), owner, MenuEntry::kOwnerSlot34, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1AE510, MenuItem_ForwardSlot35) {
  uint32_t self = c.g_ecx;
  uint32_t owner = menu_item_owner(self);
  c.g_eax = 0;
  if (owner != 0) c.vcall(site(1), owner, MenuEntry::kOwnerSlot35, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1AE290, MenuItem_ForwardSlot37) {
  uint32_t self = c.g_ecx;
  uint32_t owner = menu_item_owner(self);
  c.g_eax = 0;
  if (owner != 0) c.vcall(site(1), owner, MenuEntry::kOwnerSlot37, self, c.arg(0));
  c.ret(4);
}

GUEST_FUNCTION(0x1AE240, MenuItem_ForwardSlot40) {
  uint32_t self = c.g_ecx;
  uint32_t owner = menu_item_owner(self);
  c.g_eax = 0;
  if (owner != 0) c.vcall(site(1), owner, MenuEntry::kOwnerSlot40, self);
  c.ret(0);
}
