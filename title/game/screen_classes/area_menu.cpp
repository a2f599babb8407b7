// The area menu screen: construction, creators and the shared instance, activation by mode,
// the page buttons of its main layouts, opening, the map panel's area messages and release.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/pad_input.h"
#include "title/common/class_chain.h"
#include "title/game/screen_classes/area_menu.h"
#include "title/game/screen_classes/switch_tables.h"
#include "title/symbols/engine_core.h"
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

namespace AMS = AreaMenuScreen;
namespace AMI = AreaMenuInput;

bool area_menu_idle(uint32_t obj) {
  return lds32(obj + AMS::kTaskState) == AMS::kStateIdle && ld32(obj + AMS::kTaskReady) != 0;
}

std::atomic<bool> area_menu_input_reported{false};

}  // namespace

GUEST_FUNCTION(0x1B4F60, AreaMenuScreen_Construct) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemB_Construct, self);
  st32(self, guest_data::AreaMenuScreen_vtable);
  st32(self + AMS::kAreaKeyA, 0xFFFFFFFFu);
  st32(self + AMS::kAreaKeyB, 0xFFFFFFFFu);
  st32(self + AMS::kCaller, 0);
  st32(self + AMS::kAssetWord, 0);
  // The layouts' package: the same read-only record every screen group of this kind names.
  st32(self + AMS::kPackageKey, guest_data::LinkedScreenItemMember_vtable);
  st32(self + AMS::kLayoutId, AMS::kMainLayout);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1B4FB0, AreaMenuScreen_GetType) {
  c.g_eax = guest_data::AreaMenuScreen_TypeDescriptor;
  c.ret(0);
}

// The group flags by mode, the current area from the player's position, then the group's own
// activation; the menu starts on its main layout (the return layout in mode 2) with nothing
// chosen, and the on-screen display is shown.
GUEST_FUNCTION(0x1B4FC0, AreaMenuScreen_Activate) {
  const uint32_t self = c.g_ecx;
  const int32_t mode = lds32(self + AMS::kMode);
  uint32_t flags = AMS::kFlagsDefault;
  if (mode == AMS::kModeChoose) flags = AMS::kFlagsChoose;
  if (mode == AMS::kModeReturn) flags &= ~AMS::kFlagsReturnCleared;
  st32(self + AMS::kFlags, flags);
  c.icall_this(site(1), guest_addr::AreaFlags_SetCurrentFromCharacter, guest_data::AreaFlagTable);
  c.icall_this(site(2), guest_addr::ScreenItemB_Activate, self);
  const uint32_t result = c.g_eax;
  st32(self + AMS::kState, static_cast<uint32_t>(AMS::kLive));
  st32(self + AMS::kChoice, 0xFFFFFFFFu);
  st32(self + AMS::kCaption, AMS::kFirstCaption);
  st32(self + AMS::kRequested, 0xFFFFFFFFu);
  st32(self + AMS::kLayoutId, mode == AMS::kModeReturn ? AMS::kReturnLayout : AMS::kMainLayout);
  const uint32_t display = ld32(guest_data::GameStateInGameScreen);
  c.icall_this(site(3), guest_addr::ScreenGroup_ApplyOp1, display, 0xFFFFFFFFu);
  c.icall_this(site(4), guest_addr::ScreenGroup_SetHeldBack, display, 0xFFFFFFFFu, 1u);
  c.g_eax = result;
  c.ret(0);
}

// The page buttons: the layout picks one of four handlers; a press plays its sound, sets its
// progress flag and requests its layout. Layouts outside the indexed range use the last one.
GUEST_FUNCTION(0x1B5070, AreaMenuScreen_LayoutInput) {
  const uint32_t self = c.g_ecx;
  const uint32_t layout = ld32(self + AMS::kLayoutId);
  int32_t handler = AMI::kHandlers - 1;
  if (layout - AMI::kFirstIndexed < AMI::kIndexedCount) {
    const int32_t rank = byte_switch_case(guest_data::AreaMenuScreen_LayoutInput_CaseIndex, AMI::kIndexedCount,
                                          layout - AMI::kFirstIndexed, guest_addr::AreaMenuScreen_LayoutInput,
                                          AMI::kHandlers, "AreaMenuScreen_LayoutInput", area_menu_input_reported);
    if (rank >= 0) handler = rank;
  }
  auto request = [&](uint32_t sound_site, uint32_t sound, uint32_t flag_site, uint32_t flag, uint32_t layout_id) {
    c.icall_cdecl(sound_site, guest_addr::Sound_Start, sound);
    if (flag != 0) c.icall_this(flag_site, guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
    st32(self + AMS::kRequested, layout_id);
  };
  if (handler == 0 && take_pressed_once(c, site(1), AMI::kPageForward)) {
    request(site(2), AMI::kPageSound, 0, 0, AMS::kLayoutC);
  } else if (handler == 1 && take_pressed_once(c, site(3), AMI::kPageBack)) {
    request(site(4), AMI::kPageSound, 0, 0, AMS::kLayoutB);
  } else if (handler <= 2) {
    if (take_pressed_once(c, site(5), AMI::kBack)) request(site(6), AMI::kChooseSound, 0, 0, AMS::kMainLayout);
  } else if (take_pressed_once(c, site(7), AMI::kListButton)) {
    request(site(8), AMI::kChooseSound, site(9), AMI::kListFlag, AMS::kListLayout);
  } else if (take_pressed_once(c, site(10), AMI::kLayoutBButton)) {
    request(site(11), AMI::kChooseSound, 0, 0, AMS::kLayoutB);
  } else if (take_pressed_once(c, site(12), AMI::kReturnButton)) {
    request(site(13), AMI::kChooseSound, site(14), AMI::kReturnFlag, AMS::kReturnLayout);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1B4290, AreaMenuScreen_DestroyShared) {
  const uint32_t obj = ld32(guest_data::AreaMenuScreenObject);
  if (obj != 0) {
    c.vcall(site(1), obj, AMS::kSlotDelete, 1u);
    st32(guest_data::AreaMenuScreenObject, 0);
  }
  c.ret(0);
}

// The shared instance, created once by the global set-up. The compiler's exception frame
// around the constructor stays out: no handler address is known.
GUEST_FUNCTION(0x1B5BF0, AreaMenuScreen_CreateShared) {
  if (ld32(guest_data::AreaMenuScreenObject) != 0) {
    title_precondition_stop("AreaMenuScreen_CreateShared: the shared area menu exists already", site.entry);
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AMS::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.call_this(site(2), AreaMenuScreen_Construct, obj);
    obj = c.g_eax;
  }
  st32(guest_data::AreaMenuScreenObject, obj);
  c.g_eax = obj;
  c.ret(0);
}

// A fresh instance for the title's table of screen creators; the construction is written out.
GUEST_FUNCTION(0x1B6320, AreaMenuScreen_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, AMS::kSize, 0u);
  const uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemB_Construct, obj);
    st32(obj, guest_data::AreaMenuScreen_vtable);
    st32(obj + AMS::kAreaKeyA, 0xFFFFFFFFu);
    st32(obj + AMS::kAreaKeyB, 0xFFFFFFFFu);
    st32(obj + AMS::kCaller, 0);
    st32(obj + AMS::kPackageKey, guest_data::LinkedScreenItemMember_vtable);
    st32(obj + AMS::kAssetWord, 0);
    st32(obj + AMS::kLayoutId, AMS::kMainLayout);
  }
  c.g_eax = obj;
  c.ret(0);
}

// (mode, caller): opens the shared menu. Mode 0 comes from the game's menu button: it waits for
// the main screen, and an area whose registered object asks for it opens the return screen
// instead. Mode 1 hangs the menu under the main screen, every other mode under the game state.
GUEST_FUNCTION(0x1B5C70, SwitchActiveScreens) {
  const int32_t mode = static_cast<int32_t>(c.arg(0));
  const uint32_t caller = c.arg(1);
  uint32_t parent = 0;
  if (mode == AMS::kModeBrowse) {
    const uint32_t main = ld32(guest_data::MainScreenObjectPtr);
    if (main != 0 && !area_menu_idle(main)) {
      c.ret(0);
      return;
    }
    c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, AMS::kOpenFlag);
    c.icall_this(site(2), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
    const uint32_t registered = c.g_eax;
    if (registered != 0 && ld32(registered + AMS::kSmallObjectKind) == AMS::kReturnKind) {
      c.icall(site(3), guest_addr::TimerPopup_Announce);
      c.ret(0);
      return;
    }
  }
  const uint32_t menu = ld32(guest_data::AreaMenuScreenObject);
  if (menu == 0) {
    c.ret(0);
    return;
  }
  if (area_menu_idle(menu) && (mode == AMS::kModeBrowse || mode == AMS::kModeTravel)) {
    c.icall_cdecl(site(4), guest_addr::Sound_Start, AMS::kOpenSound);
  }
  st32(menu + AMS::kMode, static_cast<uint32_t>(mode));
  st32(menu + AMS::kCaller, caller);
  if (mode == AMS::kModeChoose) parent = ld32(guest_data::MainScreenObjectPtr);
  c.icall_this(site(5), guest_addr::ScreenObject_Attach, menu, parent);
  c.ret(0);
}

// (message, argument2, argument3): the map panel's area messages set the area shown and, with a
// choice record, the choice and its caption; every other kind goes to the object tree's handler.
// A kind-2 message of another class would send the title down a broken descriptor chain: it is
// ignored.
GUEST_FUNCTION(0x1B5B30, AreaMenuScreen_HandleMessage) {
  const uint32_t self = c.g_ecx;
  const uint32_t message = c.arg(0);
  if (lds32(message + AreaMenuMessage::kKind) != AreaMenuMessage::kAreaKind) {
    c.ijump(guest_addr::TaskNode_HandleMessage, 12);
    return;
  }
  c.vcall(site(1), message, AreaMenuMessage::kSlotClass);
  if (class_chain_contains(c.g_eax, guest_data::PanelMessage_ClassDescriptor)) {
    st32(self + AMS::kAreaKeyA, ld32(message + AreaMenuMessage::kKeyA));
    st32(self + AMS::kAreaKeyB, ld32(message + AreaMenuMessage::kKeyB));
    const int32_t sub = lds32(message + AreaMenuMessage::kSubKind);
    if (sub == AreaMenuMessage::kAreaOnly) {
      c.icall_this(site(2), guest_addr::RewardTable_ResetView, guest_data::RewardTable, 0u);
      st32(self + AMS::kChoice, 0xFFFFFFFFu);
    } else if (sub == AreaMenuMessage::kAreaAndChoice) {
      const uint32_t choice = ld32(message + AreaMenuMessage::kChoiceRecord);
      if (choice != 0) {
        st32(self + AMS::kChoice, static_cast<uint32_t>(static_cast<int32_t>(lds16(choice + AreaMenuMessage::kChoiceValue))));
        const uint32_t text = ld32(choice + AreaMenuMessage::kChoiceCaption);
        st32(self + AMS::kCaption,
             text == 0xFFFFFFFFu || text == AMS::kNoText ? AMS::kDefaultChoiceCaption : text);
      }
    }
  }
  c.ret(12);
}

// Hides the on-screen display again, then the group's own release.
GUEST_FUNCTION(0x1B5B10, AreaMenuScreen_Release) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenGroup_SetHeldBack, ld32(guest_data::GameStateInGameScreen), 0xFFFFFFFFu,
               0u);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItemB_Release);
}
