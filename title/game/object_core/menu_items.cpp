// The menus' item handlers (what a chosen entry does) and the fading input handler of the menu
// with a transition state.
#include "runtime/core/guest.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/game/object_core/front_end_controller.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

namespace ItemConst {
// Byte offset of the entry ID inside the item object that each handler receives.
inline constexpr uint32_t kItemId = 72;
// The same offset is applied to two objects: the overlay object in menu_item_fade and the camera
// owner in camera_fade.
inline constexpr uint32_t kFadeRamp = 624;
// The bit pattern of 0.05f, the same number as kFadeRate, for storing through an integer write.
inline constexpr uint32_t kFadeRateBits = 0x3D4CCCCDu;
inline constexpr float kFadeRate = 0.05f;
inline constexpr uint32_t kProgress = 124;        // of the game-start task: the game progress
inline constexpr uint32_t kProgressIndex = 8;     // of the game progress: its record number
// Records start at this offset from the game progress. Record 2 begins at 25640 + 2 * 100 = 25840,
// and its flags are at 25928.
inline constexpr uint32_t kProgressRecords = 25640;
inline constexpr uint32_t kProgressRecordSize = 100;
inline constexpr uint32_t kRecordFlags = 88;
inline constexpr uint32_t kStartRecordSize = 12;
inline constexpr uint32_t kStartRecords = 10;
inline constexpr uint32_t kChildFlags = 0x10;
inline constexpr uint32_t kControllerList = 124;
inline constexpr uint32_t kScreenListNode = 140;
inline constexpr uint32_t kControllerMenuFlags = 920;
// One bit value used in two different words: the options screen's menu flags and the controller's
// word at +920.
inline constexpr uint32_t kTransition = 0x10;
inline constexpr uint32_t kAreaHeld = 0x20;
inline constexpr uint32_t kPauseWord = 348;       // of the pause screen object
// Stored as it is into two words by MenuScreen_OnItem33B00; it replaces their contents and is not
// added to them.
inline constexpr uint32_t kPrice = 10000;
}  // namespace ItemConst

// Answers 0 when there is no overlay object, so callers test the ramp address itself instead of
// receiving a bare 624.
uint32_t menu_item_fade() {
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  return overlay != 0 ? overlay + ItemConst::kFadeRamp : 0;
}

// The progress block lies inside the task, so this is an address calculation and not a second
// pointer load. The task pointer must already be set.
uint32_t game_progress() { return ld32(guest_data::FrontEndGameStartTask) + ItemConst::kProgress; }

// The steps of MenuScreen_StartFadeOut, as the handlers run them inline.
void fade_out_inline(GuestContext& c, uint32_t ret, uint32_t self) {
  // ret is the call-site value of the handler that runs these steps, so each handler passes its
  // own site number.
  st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagActive);
  uint32_t fade = menu_item_fade();
  // The ramp restarts from value 0 with a count of 0, whatever it was doing before.
  if (fade != 0) {
    st32(fade + Ramp::kValue, 0);
    st32(fade + Ramp::kRate, ItemConst::kFadeRateBits);
    st32(fade + Ramp::kCount, 0);
  }
  // The parent is told even when there is no overlay, in which case the fade argument is 0.
  uint32_t parent = ld32(self + TaskNode::kParent);
  if (parent != 0) c.icall_this(ret, guest_addr::SetField80AndFlag100, parent, fade);
}

void set_bits(uint32_t at, uint32_t bits) { st32(at, ld32(at) | bits); }

// Has no null check, unlike menu_item_fade: the camera owner must exist before an entry that uses
// this is chosen.
uint32_t camera_fade() { return ld32(guest_data::CameraOwnerPtr) + ItemConst::kFadeRamp; }

}  // namespace

// (item); EAX = 1: new games, the options screen, leaving to the title, or a start record.
GUEST_FUNCTION(0x32D40, MenuScreen_OnItem32D40) {
  // The entry's jump-table target selects the action, identified by its distance from the
  // function's own address. Depending on that action, or for an ID outside the table, the ID is
  // then looked up in the start records.
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t id = ld32(item + ItemConst::kItemId);
  bool search = true;
  // Unsigned arithmetic makes one comparison cover both ends: 10 to 18 pass, while 9 wraps to
  // 0xFFFFFFFF and goes to the search.
  if (id - 10 <= 8) {
    uint32_t target = ld32(guest_data::MenuScreen_OnItem32D40_JumpTable + 4 * (id - 10));
    // A table word of entry + 0x28 gives 0x28 here, so several IDs can share an action by holding
    // the same table word.
    uint32_t block = target - site.entry;
    search = false;
    if (block == 0x28 || block == 0x59) {
      c.icall_this(site(1), guest_addr::GameProgress_Reset, game_progress());
      c.icall_this(site(2), guest_addr::MenuScreen_StartFadeOut, self);
    } else if (block == 0x62) {
      // This entry resets the progress on both sides of the fade start.
      c.icall_this(site(3), guest_addr::GameProgress_Reset, game_progress());
      c.icall_this(site(4), guest_addr::MenuScreen_StartFadeOut, self);
      c.icall_this(site(5), guest_addr::GameProgress_Reset, game_progress());
    } else if (block == 0xA1) {
      uint32_t gp = game_progress();
      c.icall_this(site(6), guest_addr::GameProgress_Reset, gp);
      c.icall_this(site(7), guest_addr::MenuScreen_StartFadeOut, self);
      // Read after the reset, so it is the index the reset leaves behind. The load is signed
      // because a negative index means that no record is to be marked.
      int32_t n = lds32(gp + ItemConst::kProgressIndex);
      if (n >= 0) {
        uint32_t rec = gp + ItemConst::kProgressRecords + static_cast<uint32_t>(n) * ItemConst::kProgressRecordSize;
        set_bits(rec + ItemConst::kRecordFlags, 0x2);
      }
    } else if (block == 0xF8) {
      // The menu is held and made inactive before the options screen is attached as its child.
      c.icall_this(site(8), guest_addr::TaskNode_AddHoldRecursive, self, 1u);
      st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagActive);
      c.icall_this(site(9), guest_addr::TaskNode_AddChildAndList, self, ld32(guest_data::OptionsMenuScreen), 0u);
    } else if (block == 0x123) {
      c.icall_this(site(10), guest_addr::TaskNode_RequestClose, guest_data::FrontEndRoot, 0u);
      uint32_t ctl = ld32(guest_data::SharedControllerSlot);
      if (ctl != 0) set_bits(ctl + FrontEndController::kFlags, FrontEndController::kFlagLeave);
      c.icall_cdecl(site(11), guest_addr::Sound_PostCmd13, 0u, 0u);
      c.icall_this(site(12), guest_addr::MenuScreen_StartFadeOut, self);
      // The search still follows, so if this ID is also in the start records, the progress is
      // reset and the fade steps run a second time, inline.
      search = true;
    } else if (block == 0x156) {
      search = true;
    } else {
      // For a table word with no branch here, control passes to that address along with the 4
      // argument bytes. The plain return skips the EAX store and the stack pop at the end of this
      // function.
      c.ijump(target, 4);
      return;
    }
  }
  if (search) {
    // The first word of each 12-byte record is compared with the ID, and the loop stops at the
    // first match, so a duplicate further down has no effect.
    for (uint32_t i = 0; i < ItemConst::kStartRecords; ++i) {
      if (ld32(guest_data::MenuStartRecords + i * ItemConst::kStartRecordSize) == id) {
        c.icall_this(site(13), guest_addr::GameProgress_Reset, game_progress());
        fade_out_inline(c, site(14), self);
        break;
      }
    }
  }
  // The answer is 1 even when no action ran and no record matched.
  c.g_eax = 1;
  c.ret(4);
}

// (item); EAX = the base step's answer after the entry's action.
GUEST_FUNCTION(0x33000, MenuScreen_OnItem33000) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t id = ld32(item + ItemConst::kItemId);
  // The comparison is unsigned, so IDs above 3, including those that would be negative as signed
  // numbers, go straight to the base step.
  if (id <= 3) {
    uint32_t target = ld32(guest_data::MenuScreen_OnItem33000_JumpTable + 4 * id);
    uint32_t block = target - site.entry;
    uint32_t ctl = ld32(guest_data::SharedControllerSlot);
    if (block == 0x20) {
      c.icall_this(site(1), guest_addr::Ramp_Set, camera_fade(), ItemConst::kFadeRate);
      c.icall_this(site(2), guest_addr::TaskNode_AddHoldRecursive, self, 1u);
      st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagActive);
      c.icall_this(site(3), guest_addr::TaskNode_AddChildAndList, self, ld32(guest_data::OptionsMenuScreen), 0u);
    } else if (block == 0x63) {
      // Hold argument 0 here, against 1 for the options entry above.
      c.icall_this(site(4), guest_addr::TaskNode_AddHoldRecursive, self, 0u);
      st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagActive);
      c.icall_this(site(5), guest_addr::TaskNode_AddChild, ctl, guest_data::MenuScreen447E90, ItemConst::kChildFlags);
      c.icall_this(site(6), guest_addr::ListInsert, ctl + ItemConst::kControllerList,
                   guest_data::MenuScreen447E90 + ItemConst::kScreenListNode, ItemConst::kChildFlags);
      if (ctl != 0) st32(ctl + FrontEndController::kState, 4);
      // Slot 4 is the word at +16 of the menu's table. It runs after the controller's state has
      // become 4.
      c.vcall(site(7), self, 4, 0u);
    } else if (block == 0xBD || block == 0x11F) {
      c.icall_this(site(8), guest_addr::Ramp_Set, camera_fade(), ItemConst::kFadeRate);
      // The two entries share this branch and differ in the first argument: 0 for the block at
      // 0xBD and 1 for the one at 0x11F.
      c.icall_cdecl(site(9), guest_addr::FrontEndSave_StartStaticRequest, block == 0xBD ? 0u : 1u, 0u, 0u);
      c.vcall(site(10), self, 4, 0u);
      // State 3 is stored at a different point for each entry: here, before the area flag and the
      // sound command, for 0xBD, and after both for 0x11F. In both cases slot 4 has already run.
      if (block == 0xBD && ctl != 0) st32(ctl + FrontEndController::kState, 3);
      set_bits(guest_data::FrontEndMenuArea + TaskNode::kFlags, ItemConst::kAreaHeld);
      c.icall_cdecl(site(11), guest_addr::Sound_PostCmd11, 1u, 1u);
      if (block == 0x11F && ctl != 0) st32(ctl + FrontEndController::kState, 3);
    } else {
      c.ijump(target, 4);
      return;
    }
  }
  // Reached by every path except the direct jump above. Nothing writes EAX afterwards, so the base
  // step's answer becomes this handler's answer.
  c.icall_this(site(12), guest_addr::MenuScreen_OnItemChosen, self, item);
  c.ret(4);
}

// (item); EAX = 1 when the entry acted, 0 otherwise.
GUEST_FUNCTION(0x33B00, MenuScreen_OnItem33B00) {
  uint32_t self = c.g_ecx;
  // IDs 0 to 4 go through the table; any other ID leaves the answer at 0 without a call.
  uint32_t id = ld32(c.arg(0) + ItemConst::kItemId);
  uint32_t answer = 0;
  if (id <= 4) {
    uint32_t target = ld32(guest_data::MenuScreen_OnItem33B00_JumpTable + 4 * id);
    uint32_t block = target - site.entry;
    if (block == 0x16) {
      c.vcall(site(1), self, 4, 0u);
      answer = 1;
    } else if (block == 0x28) {
      c.icall_this(site(2), guest_addr::ScreenToggleTable_FindByName, guest_data::ScreenRegistry,
                   guest_data::MenuToggleName);
      // Taken as signed, so a result of 0xFFFFFFFF becomes -1 and counts as not found: nothing is
      // toggled, slot 4 is not called and the answer stays 0.
      int32_t index = static_cast<int32_t>(c.g_eax);
      if (index >= 0) {
        c.icall_std(site(3), guest_addr::ScreenRegistry_Toggle, static_cast<uint32_t>(index));
        c.vcall(site(4), self, 4, 0u);
        set_bits(ld32(guest_data::PauseScreenObject) + ItemConst::kPauseWord, 1);
        answer = 1;
      }
    } else if (block == 0x65) {
      st32(guest_data::ProgressRecordWord12, ItemConst::kPrice);
      st32(guest_data::CurrencyBalance, ItemConst::kPrice);
      answer = 1;
    } else if (block == 0x74) {
      // Reports that the entry acted, although nothing else is done for it.
      answer = 1;
    } else {
      c.ijump(target, 4);
      return;
    }
  }
  c.g_eax = answer;
  c.ret(4);
}

// The transition menu: waits for the fade, then starts the chosen option's transition once.
GUEST_FUNCTION(0x31F60, MenuScreen_InputFade31F60) {
  // Works as a small state machine across calls: 2 waits for the ramp, 4 repeats the slot request
  // until it is accepted, and 3 marks the transition as started. Any other state just runs the
  // base step.
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + MenuScreen::kState);
  uint32_t fade = menu_item_fade();
  if (state == 2) {
    // Without an overlay object there is no ramp to ask, and state 2 stays as it is.
    if (fade != 0) {
      c.icall_this(site(1), guest_addr::Ramp_IsAbove, fade);
      if (c.g_eax == 1) st32(self + MenuScreen::kState, 4);
    }
  } else if (state == 4) {
    uint32_t chosen = ld32(self + MenuScreen::kChosenIndex);
    c.icall_this(site(2), guest_addr::IdContainer_SetSlot, guest_data::TextIdContainer, chosen);
    // Just the low byte of EAX is tested. Until it is 1 the state remains 4, and the same request
    // is made on the next call.
    if (c.al() == 1) {
      uint32_t screen = ld32(guest_data::OptionsMenuScreen);
      if (screen != 0) set_bits(screen + MenuScreen::kFlags, ItemConst::kTransition);
      uint32_t ctl = ld32(guest_data::SharedControllerSlot);
      if (ctl != 0) set_bits(ctl + ItemConst::kControllerMenuFlags, ItemConst::kTransition);
      if (fade != 0) {
        // The old rate is read before it is overwritten, because its sign decides about the count:
        // a ramp that ran forwards, say at 0.05, gets its count cleared, while one already running
        // backwards keeps it.
        float old = ldf32(fade + Ramp::kRate);
        stf32(fade + Ramp::kRate, -ItemConst::kFadeRate);
        if (static_cast<double>(old) >= static_cast<double>(ldf32(guest_data::FloatZero))) st32(fade + Ramp::kCount, 0);
      }
      // Stored before slot 4 is called, so this branch cannot start again on a later call unless
      // something sets the state back to 4.
      st32(self + MenuScreen::kState, 3);
      c.vcall(site(3), self, 4, 0u);
      c.icall_cdecl(site(4), guest_addr::Sound_ClearPackageSlot, chosen);
      st32(guest_data::OptionsBlock, chosen);
    }
  }
  c.icall_this(site(5), guest_addr::MenuScreen_Step, self);
  c.ret(0);
}
