// The menu screens: the field block every menu constructor initialises, the activation and close
// methods, the language menu, the screen that waits for a pending save and the options screen's
// global release.
#include "title/game/global_setup/menu_screen.h"

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/game/global_setup/task_holder.h"
#include "title/game/global_setup/text_container.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Both helpers read the owner pointer afresh on each call, so the result follows whatever object
// the global names at that moment; the ramp itself is embedded in that object.
uint32_t camera_fade() { return ld32(guest_data::CameraOwnerPtr) + SharedFade::kRamp; }
uint32_t overlay_fade() { return ld32(guest_data::OverlayObjectPtr) + SharedFade::kRamp; }

// The kind test: the task's descriptor (its slot 0) and its base chain meet the descriptor.
bool menu_task_is_kind(GuestContext& c, GuestSite site, uint32_t n, uint32_t task,
                       uint32_t descriptor) {
  // Slot 0 leaves the descriptor in g_eax, which the next line consumes; another guest call placed
  // between the two would overwrite it.
  c.vcall(site(n), task, 0);
  return class_chain_contains(c.g_eax, descriptor);
}

// The common activation tail: cursors unset, the active flag, the two words cleared, then
// ClearField112, whose 1 is the result.
void menu_reset_cursor(GuestContext& c, GuestSite site, uint32_t n, uint32_t self,
                       uint32_t flags_set) {
  st32(self + MenuScreen::kSelectedItemId, static_cast<uint32_t>(-1));
  st32(self + MenuScreen::kChosenIndex, static_cast<uint32_t>(-1));
  // Clears bit 1 and then adds flags_set, keeping the other bits: 0x0E with kFlagActive becomes
  // 0x0C, then 0x0D. A caller can add flags this way but cannot remove any besides bit 1.
  st32(self + MenuScreen::kFlags,
       (ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagBit1) | flags_set);
  st32(self + MenuScreen::kDecorFirst, 0);
  st32(self + MenuScreen::kDecorSecond, 0);
  // This call stays last because the callers return straight after it and hand on the g_eax it
  // leaves.
  c.icall_this(site(n), guest_addr::ClearField112, self);
}

}  // namespace

// Gives a menu its starting fields but does not touch the node list, kDecorFirst, kDecorSecond,
// kChosenIndex or kState. A constructor has to fill in the list and kState itself, as
// SaveWaitMenu_ctor does; menu_reset_cursor supplies the other three on activation.
GUEST_FUNCTION(0x14210, Init364Block) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_InitFields, self);
  st32(self + MenuScreen::kLayoutPairA, 0);
  st32(self + MenuScreen::kLayoutPairA + WordPair::kSecond, 0);
  st32(self + MenuScreen::kWord360, 0);
  st32(self + MenuScreen::kMenuState, 1);
  st32(self + MenuScreen::kSubScreen, 0);
  st32(self + MenuScreen::kItems, 0);
  st32(self + MenuScreen::kItemCount, 0);
  // The pair ends up as 20 and 20; the zeroes stored at the top are overwritten here.
  st32(self + MenuScreen::kLayoutPairA, MenuScreen::kLayoutPairAInitial);
  st32(self + MenuScreen::kLayoutPairA + WordPair::kSecond, MenuScreen::kLayoutPairAInitial);
  stf32(self + MenuScreen::kLayoutPairB, MenuScreen::kLayoutPairBInitial);
  stf32(self + MenuScreen::kLayoutPairB + WordPair::kSecond, MenuScreen::kLayoutPairBInitial);
  st32(self + MenuScreen::kAttachedSlot, 0);
  st32(self + MenuScreen::kPanelHolder, 0);
  st32(self + MenuScreen::kButtonMask, MenuScreen::kButtonMaskInitial);
  // A plain store, so earlier flag bits are dropped, whereas menu_reset_cursor merges its bits
  // into the existing ones.
  st32(self + MenuScreen::kFlags, MenuScreen::kFlagActive);
  st32(self + MenuScreen::kSelectedItemId, static_cast<uint32_t>(-1));
  st32(self + MenuScreen::kPanelItemId, static_cast<uint32_t>(-1));
  st32(self + MenuScreen::kInitialId, static_cast<uint32_t>(-1));
  // Merged with OR because ScreenObject_InitFields has already run and bits present by now must
  // survive: 0x100 becomes 0x180.
  st32(self + ScreenObject::kScreenFlags,
       ld32(self + ScreenObject::kScreenFlags) | MenuScreen::kInitFlag180);
  c.ret(0);
}

GUEST_FUNCTION(0x141D0, MenuScreen_ResetCursor) {
  menu_reset_cursor(c, site, 1, c.g_ecx, MenuScreen::kFlagActive);
  c.ret(0);
}

GUEST_FUNCTION(0x14750, MenuScreen_ResetCursorWithOverlay) {
  uint32_t self = c.g_ecx;
  // The pointer is fetched again on each activation, so the menu does not hold on to an overlay
  // object that has since been replaced.
  st32(self + ScreenObject::kDrawTarget, ld32(guest_data::OverlayObjectPtr));
  menu_reset_cursor(c, site, 1, self, MenuScreen::kFlagActive);
  c.ret(0);
}

GUEST_FUNCTION(0x14490, OptionsMenu_Activate) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenObject::kDrawTarget, ld32(guest_data::OverlayObjectPtr));
  // Init364Block stored the same 0.5 pair; storing it again undoes a change made to the pair since
  // construction.
  stf32(self + MenuScreen::kLayoutPairB, MenuScreen::kLayoutPairBInitial);
  stf32(self + MenuScreen::kLayoutPairB + WordPair::kSecond, MenuScreen::kLayoutPairBInitial);
  st32(self + MenuScreen::kState, 0);
  // Raises the same ramp that MenuScreen_CloseWithFade lowers, at the same rate, so the two
  // methods work as a pair.
  ramp_turn_up(camera_fade(), MenuScreen::kFadeRate);
  // The holder and the item ID belong together: one says which panel to open, the other which item
  // opens it. After Init364Block they are 0 and -1, meaning no panel.
  st32(self + MenuScreen::kPanelHolder, guest_data::OptionsPanelHolder);
  st32(self + MenuScreen::kPanelItemId, static_cast<uint32_t>(MenuScreen::kOptionsPanelItemId));
  // kOptionsFlags is 0x0D, the active bit plus bits 2 and 3, so a menu whose flags were 0x02 comes
  // out with exactly 0x0D.
  menu_reset_cursor(c, site, 1, self, MenuScreen::kOptionsFlags);
  c.ret(0);
}

GUEST_FUNCTION(0x14540, MenuScreen_CloseWithFade) {
  uint32_t self = c.g_ecx;
  uint32_t parent = ld32(self + TaskNode::kParent);
  // The null check must stay on the left, since the kind test makes a virtual call through the
  // parent. The kind test in turn guards the flag write, because kFlags is a menu field and the
  // same offset in another class would be something else.
  if (parent != 0 && menu_task_is_kind(c, site, 1, parent, guest_data::ClassDescriptor_33626C)) {
    st32(parent + MenuScreen::kFlags, ld32(parent + MenuScreen::kFlags) | MenuScreen::kFlagActive);
    c.icall_this(site(2), guest_addr::TaskNode_ReleaseHoldRecursive, parent, 1u);
  }
  // The fade is turned down whether or not a menu parent was found.
  ramp_turn_down(camera_fade(), MenuScreen::kFadeRate);
  // The calls on the parent change g_ecx, so it is loaded with this menu again before the jump.
  // The jump replaces a return: ScreenObject_ForwardRelease goes back to the caller itself.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

// Differs from MenuScreen_CloseWithFade in two ways: the camera ramp is left alone, and both holds
// are released on a parent of whatever kind. The kind test decides nothing but the active flag.
GUEST_FUNCTION(0x14840, MenuScreen_Close) {
  uint32_t self = c.g_ecx;
  uint32_t parent = ld32(self + TaskNode::kParent);
  if (parent != 0) {
    if (menu_task_is_kind(c, site, 1, parent, guest_data::ClassDescriptor_33626C)) {
      st32(parent + MenuScreen::kFlags,
           ld32(parent + MenuScreen::kFlags) | MenuScreen::kFlagActive);
    }
    c.icall_this(site(2), guest_addr::TaskNode_ReleaseHold64Recursive, parent, 1u);
    c.icall_this(site(3), guest_addr::TaskNode_ReleaseHoldRecursive, parent, 1u);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

// Fills in the item array and its count before jumping to MenuScreen_Build, which is handed the
// menu and nothing else.
GUEST_FUNCTION(0x14790, LanguageMenu_Init) {
  uint32_t self = c.g_ecx;
  st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) | MenuScreen::kFlagLanguage);
  st32(self + MenuScreen::kState, 1);
  st32(self + MenuScreen::kItems, guest_data::LanguageMenuItemHolders);
  st32(self + MenuScreen::kItemCount, LanguageMenu::kItemCount);
  c.g_ecx = self;
  c.ijump(guest_addr::MenuScreen_Build);
}

// 0 when the item's language is the one in use; otherwise the overlay fade up and the step.
GUEST_FUNCTION(0x147D0, LanguageMenu_Select) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  // The slot in use is one byte and the item's language a full word, so the byte is widened for
  // the comparison: slot 3 against item value 3 returns 0, while value 4 carries on below.
  if (ld8(guest_data::TextIdContainer + IdContainer::kSlot) ==
      ld32(item + LanguageMenu::kItemLanguage)) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // The active flag, the fade and the state are all changed before MenuScreen_OnItemChosen runs,
  // so that call sees a menu already marked as chosen. Its g_eax becomes the result of this
  // method.
  st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~MenuScreen::kFlagActive);
  ramp_turn_up(overlay_fade(), MenuScreen::kFadeRate);
  st32(self + MenuScreen::kState, static_cast<uint32_t>(LanguageMenu::kStateChosen));
  c.icall_this(site(1), guest_addr::MenuScreen_OnItemChosen, self, item);
  c.ret(4);
}

GUEST_FUNCTION(0x148E0, MenuScreen_InitHidingItem1007) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MenuScreen_Build, self);
  // The item stays visible only in task state 3 with word 440 at zero. That word lies just past
  // MenuScreen::kSize, so this method needs a class that has it, such as the 444-byte save-wait
  // menu.
  if (ld32(guest_data::GameStateTaskState) != MenuHidingItem::kGameTaskState ||
      ld32(self + MenuHidingItem::kWord440) != 0) {
    c.icall_this(site(2), guest_addr::ScreenList_HideItemById, self,
                 static_cast<uint32_t>(MenuHidingItem::kItemId));
    c.icall_this(site(3), guest_addr::ScreenList_FlagItemById, self,
                 static_cast<uint32_t>(MenuHidingItem::kItemId));
  }
  guest_fill32(self + ScreenObject::kLayout, 0u, ScreenObject::kLayoutWords);
  stf32(self + ScreenObject::kRectWidth, MenuHidingItem::kWidth);
  stf32(self + ScreenObject::kRectHeight, MenuHidingItem::kHeight);
  st32(self + MenuScreen::kStyle, 0);
  // The second pair holds floats but is read with ld32, which passes their bits through
  // unconverted: 0.5f travels as 0x3F000000.
  c.icall_this(site(4), guest_addr::ScreenObject_SetLayout, self,
               ld32(self + MenuScreen::kLayoutPairA),
               ld32(self + MenuScreen::kLayoutPairA + WordPair::kSecond),
               ld32(self + MenuScreen::kLayoutPairB),
               ld32(self + MenuScreen::kLayoutPairB + WordPair::kSecond));
  c.ret(0);
}

GUEST_FUNCTION(0x14640, MenuScreen_ApplyRecord) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_BindFromRecord, self, c.arg(0));
  // The OR keeps the task flags that are present once the bind has returned.
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagScreen);
  c.ret(4);
}

GUEST_FUNCTION(0x14EC0, SaveWaitMenu_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObject_ctor, self);
  // MenuScreen_vtable is in place while Init364Block runs and the final table replaces it later,
  // as with nested C++ constructors. A virtual call made in between would reach the base version.
  st32(self + TaskNode::kVtable, guest_data::MenuScreen_vtable);
  st32(self + MenuScreen::kFirstNode, 0);
  st32(self + MenuScreen::kLastNode, 0);
  st32(self + MenuScreen::kNodeCount, 0);
  st32(self + MenuScreen::kWord360, 0);
  c.call_this(site(2), Init364Block, self);
  st32(self + SaveWaitMenu::kWord440, 0);
  st32(self + TaskNode::kVtable, guest_data::SaveWaitMenu_vtable);
  st32(self + MenuScreen::kState, static_cast<uint32_t>(SaveWaitMenu::kStateIdle));
  c.g_eax = self;
  c.ret(0);
}

// Polls the save while waiting, does nothing when idle, and leaves other states, including values
// without a name, to MenuScreen_Step.
GUEST_FUNCTION(0x13E40, SaveWaitMenu_Update) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + MenuScreen::kState);
  if (state == SaveWaitMenu::kStateWaiting) {
    c.icall_this(site(1), guest_addr::FrontEndSave_IsBusy, ld32(guest_data::FrontEndSaveInstance));
    // While the save is busy the state stays at waiting, so the next update asks again.
    if (c.g_eax == 0) {
      // Sets again the flag that SaveWaitMenu_OnMessage cleared when the wait began, with the same
      // argument.
      c.icall_this(site(2), guest_addr::GameState_SetFlag2, guest_data::GameState, 1u);
      c.vcall(site(3), self, MenuScreen::kEndRequestSlot, 0u);
      // Stored after the virtual call, so idle is the final state even if that call changes the
      // field.
      st32(self + MenuScreen::kState, static_cast<uint32_t>(SaveWaitMenu::kStateIdle));
    }
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if (state == SaveWaitMenu::kStateIdle) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(guest_addr::MenuScreen_Step);
}

// (message): the item messages 1001..1007 go through the title's table to one of four cases: end
// the screen and pass the message on, pass it on, ignore it, or resume the game and wait for the
// pending save. Every other message goes to the screen object's default.
//
// No document gives the four case bodies' addresses; the table's entries are ranked among their
// distinct targets inside this routine, in the order of the cases above.
GUEST_FUNCTION(0x13E90, SaveWaitMenu_OnMessage) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0);
  // The subtraction is unsigned, so one range check covers both ends: 1000 wraps to 0xFFFFFFFF and
  // 1008 gives 7, and both fail the test below.
  uint32_t index = message - SaveWaitMenu::kFirstMessage;
  int32_t rank = SaveWaitMenu::kCaseDefault;
  if (index < SaveWaitMenu::kMessageCount) {
    uint32_t target = ld32(guest_data::SaveWaitMenu_OnMessage_JumpTable + 4 * index);
    rank = routine_case_rank(guest_data::SaveWaitMenu_OnMessage_JumpTable,
                             SaveWaitMenu::kMessageCount, guest_addr::SaveWaitMenu_OnMessage,
                             guest_data::SaveWaitMenu_OnMessage_JumpTable, target);
    // A target that has no rank among the four cases is entered directly, with the 4 bytes of
    // message left on the stack for it to pop.
    if (rank < 0 || rank > SaveWaitMenu::kCaseResumeAndWait) {
      c.g_ecx = self;
      c.ijump(target, 4);
      return;
    }
  }
  switch (rank) {
    case SaveWaitMenu::kCaseEndThenDefault:
      c.vcall(site(1), self, MenuScreen::kEndRequestSlot, 0u);
      [[fallthrough]];
    case SaveWaitMenu::kCaseDefault:
      c.icall_this(site(2), guest_addr::ScreenObject_ForwardSlot39, self, message);
      break;
    case SaveWaitMenu::kCaseIgnore:
      // An ignored message returns its table index, so 1004 would give 3.
      c.g_eax = index;
      break;
    default:  // resume and wait
      c.icall_this(site(3), guest_addr::GameState_ClearFlag2, guest_data::GameState, 1u);
      c.icall(site(4), guest_addr::FrontEndSave_StartParamTaskModeB);
      c.icall_this(site(5), guest_addr::TaskNode_AddHoldRecursive, self, 0u);
      // Moving to waiting hands control to SaveWaitMenu_Update, which ends the screen once the
      // save is no longer busy.
      st32(self + MenuScreen::kState, static_cast<uint32_t>(SaveWaitMenu::kStateWaiting));
      break;
  }
  c.ret(4);
}

// Both options screens through their deleting destructors, the words cleared either way.
GUEST_FUNCTION(0x13F10, OptionsScreen_Release) {
  const uint32_t words[] = {guest_data::OptionsPanelInstance, guest_data::OptionsMenuScreen};
  uint32_t n = 0;
  for (uint32_t word : words) {
    uint32_t screen = ld32(word);
    // Counted before the null check so that each word keeps its own call site number, 1 for the
    // panel and 2 for the menu, even when the panel is absent.
    ++n;
    if (screen != 0) c.vcall(site(n), screen, MenuScreen::kDeletingDtorSlot, 1u);
    st32(word, 0);
  }
  c.ret(0);
}
