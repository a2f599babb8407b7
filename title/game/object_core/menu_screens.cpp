// The menu screens of the front end: their constructors and creators, the set-ups that give each
// menu its entry table, the resets, input handlers and per-frame overrides.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/menu_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_global_initialisers.h"

namespace {

namespace MenuConst {
inline constexpr uint32_t kHold = 64;          // TaskNode hold counter
inline constexpr uint32_t kFadeRamp = 624;     // of the overlay object
inline constexpr uint32_t kFadeRateBits = 0x3D4CCCCDu;
// Allocation size for menus that end just before the word at +436, which is where
// MenuScreen::kState lies. Creators that use this size must therefore not ask for the state word.
inline constexpr uint32_t kSmallSize = 436;
// Both bits 0x8 and 0x4; the save menu's set-up uses 0x4 alone.
inline constexpr uint32_t kFlagsSetUp = 0xC;
inline constexpr uint32_t kFlagsSetUpSave = 0x4;
inline constexpr uint32_t kButtonA = 0x2000;
inline constexpr uint32_t kScroll = 3;
// The two results of FrontEndSave_GetResult that end the wait in MenuScreen_Input319C0. Any other
// result keeps it waiting.
inline constexpr uint32_t kSaveDone = 8, kSaveFailed = 9;
inline constexpr uint32_t kFlagHeld = 0x20;    // TaskNode +60
inline constexpr uint32_t kWaitColumn = 25, kWaitRow = 32;
}  // namespace MenuConst

// Gives 0 instead of an offset from null when there is no overlay object, and callers test for
// that before touching the ramp.
uint32_t menu_fade() {
  uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
  return overlay != 0 ? overlay + MenuConst::kFadeRamp : 0;
}

// The construction steps shared by the constructors and the creators. The two ret values are
// call-site values, passed in because the callers number their calls differently.
void menu_base(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self) {
  c.icall_this(ret1, guest_addr::ScreenObject_ctor, self);
  // Stored after the ScreenObject constructor has run. This table is in place while Init364Block
  // runs, and the caller puts the final class's table over it afterwards.
  st32(self, guest_data::MenuScreen_vtable);
  // The node list starts out empty: no first node, no last node and a count of 0.
  st32(self + MenuScreen::kFirstNode, 0);
  st32(self + MenuScreen::kLastNode, 0);
  st32(self + MenuScreen::kNodeCount, 0);
  st32(self + MenuScreen::kWord360, 0);
  c.icall_this(ret2, guest_addr::Init364Block, self);
}

// Builds a menu in memory the caller already owns, passed in ECX, and answers that same address in
// EAX.
void menu_construct(GuestContext& c, GuestSite site, uint32_t vtable, bool state_word) {
  uint32_t self = c.g_ecx;
  menu_base(c, site(1), site(2), self);
  st32(self, vtable);
  // Writes at +436, so state_word may be true only for an object larger than kSmallSize.
  if (state_word) st32(self + MenuScreen::kState, 0xFFFFFFFFu);
  c.g_eax = self;
}

// Allocates and then builds. Call site 1 belongs to the allocation, which is why the base steps
// use sites 2 and 3 here and 1 and 2 in menu_construct.
void menu_create(GuestContext& c, GuestSite site, uint32_t size, uint32_t vtable, bool state_word) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because the calls made during construction can change EAX.
  uint32_t block = c.g_eax;
  // When the allocation fails nothing is written, and the creator answers 0.
  if (block != 0) {
    menu_base(c, site(2), site(3), block);
    st32(block, vtable);
    if (state_word) st32(block + MenuScreen::kState, 0xFFFFFFFFu);
  }
  c.g_eax = block;
}

// The common set-up: entry table, count and panel holder, the flags; the caller adds the rest.
void menu_set_up(uint32_t self, uint32_t table, uint32_t count, uint32_t holder, uint32_t flags) {
  // These stores have to come before MenuScreen_Build, which is handed nothing but the object.
  st32(self + MenuScreen::kItems, table);
  st32(self + MenuScreen::kItemCount, count);
  st32(self + MenuScreen::kPanelHolder, holder);
  // The flags are added to those already set; bits from construction or an earlier set-up stay.
  st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) | flags);
}

// Reads the halfword anew on every use, so a change made by a call between two tests is seen by
// the second test.
uint16_t unlock_bits() { return ld16(guest_data::MenuUnlockBits); }

}  // namespace

GUEST_FUNCTION(0x328F0, MenuScreen2F47D0_Construct) {
  menu_construct(c, site, guest_data::MenuScreen2F47D0_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x32940, MenuScreen2F4880_Construct) {
  menu_construct(c, site, guest_data::MenuScreen2F4880_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x32990, MenuScreen2F4930_Construct) {
  menu_construct(c, site, guest_data::MenuScreen2F4930_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x32C80, MenuScreen2F4AB0_Construct) {
  menu_construct(c, site, guest_data::MenuScreen2F4AB0_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x33DB0, MenuScreen2F4D98_Construct) {
  // The one constructor of this group that also sets the state word, to 0xFFFFFFFF.
  menu_construct(c, site, guest_data::MenuScreen2F4D98_vtable, true);
  c.ret(0);
}

GUEST_FUNCTION(0x32B60, MenuScreen2F47D0_Create) {
  // The 436-byte size goes together with false for the state word, and the other small creators
  // below follow the same pairing.
  menu_create(c, site, MenuConst::kSmallSize, guest_data::MenuScreen2F47D0_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x32BF0, MenuScreen2F4880_Create) {
  menu_create(c, site, MenuConst::kSmallSize, guest_data::MenuScreen2F4880_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x33C10, MenuScreen2F4930_Create) {
  menu_create(c, site, MenuConst::kSmallSize, guest_data::MenuScreen2F4930_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x33D20, MenuScreen2F4AB0_Create) {
  menu_create(c, site, MenuConst::kSmallSize, guest_data::MenuScreen2F4AB0_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x32F70, MenuScreen2F4C10_Create) {
  // Allocates the full size, which includes the state word, but leaves that word unset here.
  menu_create(c, site, MenuScreen::kSize, guest_data::MenuScreen2F4C10_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x34290, MenuScreen2F4CD8_Create) {
  menu_create(c, site, MenuConst::kSmallSize, guest_data::MenuScreen2F4CD8_vtable, false);
  c.ret(0);
}
GUEST_FUNCTION(0x34030, MenuScreen2F4D98_Create) {
  // Full size with the state word set to 0xFFFFFFFF, the same start state that the matching
  // constructor gives.
  menu_create(c, site, MenuScreen::kSize, guest_data::MenuScreen2F4D98_vtable, true);
  c.ret(0);
}

// ---- Set-ups ----

GUEST_FUNCTION(0x31AC0, MenuScreen_SetUp31AC0) {
  // The pattern of the four overlay set-ups: attach to the overlay object, store the entry table
  // and flags, then build. This one has a single entry.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  menu_set_up(self, guest_data::MenuEntries348838, 1, guest_data::MenuAttached447AD8, MenuConst::kFlagsSetUp);
  st32(self + MenuScreen::kPanelItemId, 0);
  // Of the set-ups here, this is the one that stores a button mask, and it does so before the
  // build.
  st32(self + MenuScreen::kButtonMask, MenuConst::kButtonA);
  c.icall_this(site(2), guest_addr::MenuScreen_Build, self);
  c.ret(0);
}

GUEST_FUNCTION(0x31B20, MenuScreen_SetUp31B20) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  menu_set_up(self, guest_data::MenuEntries348880, 3, guest_data::MenuAttached447A48, MenuConst::kFlagsSetUp);
  // Stored directly because menu_set_up covers a single panel holder, and this menu has a second
  // attached object.
  st32(self + MenuScreen::kAttachedSlot, guest_data::MenuAttached448048);
  st32(self + MenuScreen::kPanelItemId, 3);
  c.icall_this(site(2), guest_addr::MenuScreen_Build, self);
  // Entries whose unlock bit is clear are flagged by ID once the menu is built. With just 0x4 set,
  // entry 2 is flagged and entry 1 is not.
  if ((unlock_bits() & 0x8) == 0) c.icall_this(site(3), guest_addr::ScreenList_FlagItemById, self, 2u);
  if ((unlock_bits() & 0x4) == 0) c.icall_this(site(4), guest_addr::ScreenList_FlagItemById, self, 1u);
  c.ret(0);
}

GUEST_FUNCTION(0x31BA0, MenuScreen_SetUp31BA0) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  menu_set_up(self, guest_data::MenuEntries348958, 4, guest_data::MenuAttached447A48, MenuConst::kFlagsSetUp);
  st32(self + MenuScreen::kPanelItemId, 4);
  c.icall_this(site(2), guest_addr::MenuScreen_Build, self);
  // The first two bits are crossed: 0x2 governs entry 0 and 0x1 governs entry 1. The last two
  // tests use masks, where one set bit is enough. With the value 0x05, entries 0 and 3 are flagged
  // and entries 1 and 2 are not.
  if ((unlock_bits() & 0x2) == 0) c.icall_this(site(3), guest_addr::ScreenList_FlagItemById, self, 0u);
  if ((unlock_bits() & 0x1) == 0) c.icall_this(site(4), guest_addr::ScreenList_FlagItemById, self, 1u);
  if ((unlock_bits() & 0xC) == 0) c.icall_this(site(5), guest_addr::ScreenList_FlagItemById, self, 2u);
  if ((unlock_bits() & 0xF0) == 0) c.icall_this(site(6), guest_addr::ScreenList_FlagItemById, self, 3u);
  c.ret(0);
}

GUEST_FUNCTION(0x32050, MenuScreen_SetUp32050) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AttachToOwner, self, ld32(guest_data::OverlayObjectPtr));
  // Three entries with no unlock tests, so nothing is flagged after the build.
  menu_set_up(self, guest_data::MenuEntries348D90, 3, guest_data::MenuAttached447A48, MenuConst::kFlagsSetUp);
  st32(self + MenuScreen::kPanelItemId, 3);
  c.icall_this(site(2), guest_addr::MenuScreen_Build, self);
  c.ret(0);
}

GUEST_FUNCTION(0x31D80, MenuScreen_SetUp31D80) {
  uint32_t self = c.g_ecx;
  // Releases the menu's hold instead of attaching it to the overlay as the set-ups above do.
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, self, 1u);
  menu_set_up(self, guest_data::MenuEntries348A78, 4, guest_data::MenuAttached447A48, MenuConst::kFlagsSetUpSave);
  c.icall_this(site(2), guest_addr::MenuScreen_Build, self);
  // Entry 1 is flagged before the save task starts; MenuScreen_Input319C0 removes the flag from
  // this same ID when the save reports success.
  c.icall_this(site(3), guest_addr::ScreenList_FlagItemById, self, 1u);
  c.icall_cdecl(site(4), guest_addr::FrontEndSave_StartTaskB);
  // The state is used as a single byte here: 1 means that a save result is still awaited. The
  // other three bytes of the word are not touched.
  st8(self + MenuScreen::kState, 1);
  c.ret(0);
}

// ---- Resets ----

// EAX = 1.
GUEST_FUNCTION(0x32CF0, MenuScreen_Reset32CF0) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_ReleaseHoldRecursive, self, 0u);
  // 0xFFFFFFFF in both words stands for no selected item and no chosen entry, since 0 is an ID and
  // an index in use.
  st32(self + MenuScreen::kSelectedItemId, 0xFFFFFFFFu);
  st32(self + MenuScreen::kChosenIndex, 0xFFFFFFFFu);
  // One store clears bit 0x2 and sets the active bit 0x1, leaving the rest alone: 0x6 becomes 0x5.
  st32(self + MenuScreen::kFlags, (ld32(self + MenuScreen::kFlags) & ~0x2u) | 0x1u);
  st32(self + MenuScreen::kDecorFirst, 0);
  st32(self + MenuScreen::kDecorSecond, 0);
  c.icall_this(site(2), guest_addr::ClearField112, self);
  c.ret(0);
}

GUEST_FUNCTION(0x33E10, MenuScreen_Reset33E10) {
  // The state must be set before the jump, because MenuScreen_Start returns straight to the caller
  // and control does not come back here. ECX still holds the menu for it.
  st32(c.g_ecx + MenuScreen::kState, 0xFFFFFFFFu);
  c.ijump(guest_addr::MenuScreen_Start);
}

// ---- Input handlers ----

GUEST_FUNCTION(0x31940, MenuScreen_Input31940) {
  uint32_t self = c.g_ecx;
  // The scroll is brought up to date before the base step runs for this frame.
  c.icall_this(site(1), guest_addr::MenuScreen_ScrollToSelection, self, MenuConst::kScroll);
  c.icall_this(site(2), guest_addr::MenuScreen_Step, self);
  c.ret(0);
}

// The save entry comes back once the save has finished.
GUEST_FUNCTION(0x319C0, MenuScreen_Input319C0) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::FrontEndSave_IsBusy);
  // Both conditions matter: a running save has no result yet, and a zero state byte means that the
  // result was already dealt with or that no save is being watched.
  if (c.g_eax == 0 && ld8(self + MenuScreen::kState) != 0) {
    c.icall_cdecl(site(2), guest_addr::FrontEndSave_GetResult);
    if (c.g_eax == MenuConst::kSaveDone) {
      // Success makes the entry flagged by the set-up available again. After a failure it stays
      // flagged, but the wait ends there too.
      c.icall_this(site(3), guest_addr::ScreenList_UnflagItemById, self, 1u);
      st8(self + MenuScreen::kState, 0);
    } else if (c.g_eax == MenuConst::kSaveFailed) {
      st8(self + MenuScreen::kState, 0);
    }
  }
  // Runs on every call, so the menu keeps working while a save is busy.
  c.icall_this(site(4), guest_addr::MenuScreen_Step, self);
  c.ret(0);
}

// ---- Per-frame and other overrides ----

// The menu stops being active and fades out through its parent.
GUEST_FUNCTION(0x31C40, MenuScreen_StartFadeOut) {
  uint32_t self = c.g_ecx;
  // Clearing the active bit comes first and does not depend on an overlay object or a parent being
  // there.
  st32(self + MenuScreen::kFlags, ld32(self + MenuScreen::kFlags) & ~0x1u);
  uint32_t fade = menu_fade();
  // The ramp is written only through an existing overlay object.
  if (fade != 0) {
    st32(fade + Ramp::kValue, 0);
    // Written as raw bits, which are those of 0.05f.
    st32(fade + Ramp::kRate, MenuConst::kFadeRateBits);
    st32(fade + Ramp::kCount, 0);
  }
  // The parent receives the ramp address, or 0 when there is no overlay; a menu without a parent
  // skips this step.
  uint32_t parent = ld32(self + TaskNode::kParent);
  if (parent != 0) c.icall_this(site(1), guest_addr::SetField80AndFlag100, parent, fade);
  c.ret(0);
}

// The game pauses while the menu is held or flagged, and resumes otherwise.
GUEST_FUNCTION(0x31CC0, MenuScreen_StepPaused31CC0) {
  uint32_t self = c.g_ecx;
  int32_t state = lds32(self + TaskNode::kState);
  // In any other task state neither pause, resume nor the world update happens, and just the final
  // jump runs.
  if (state == 2 || state == 3) {
    // Resuming needs both a hold count of 0 and the 0x20 flag clear; either one alone keeps the
    // game paused.
    if (ld32(self + MenuConst::kHold) == 0 && (ld32(self + TaskNode::kFlags) & MenuConst::kFlagHeld) == 0) {
      // MenuPauseFlag remembers which side the last step was on, so the sound commands are posted
      // just when that side changes. The resume and pause calls themselves are repeated on every
      // step.
      if (ld32(guest_data::MenuPauseFlag) != 0) {
        c.icall_cdecl(site(1), guest_addr::Sound_PostCmd10, 1u);
        c.icall_cdecl(site(2), guest_addr::Sound_PostCmd12, 1u);
      }
      c.icall_this(site(3), guest_addr::GameState_Resume, guest_data::GameState, 1u);
      st32(guest_data::MenuPauseFlag, 0);
    } else {
      c.icall_this(site(4), guest_addr::GameState_Pause, guest_data::GameState, 1u);
      // The flag is still 0 on the first paused step, so commands 11 and 13 are posted once, and
      // the store below keeps them from being repeated.
      if (ld32(guest_data::MenuPauseFlag) == 0) {
        c.icall_cdecl(site(5), guest_addr::Sound_PostCmd11, 1u, 1u);
        c.icall_cdecl(site(6), guest_addr::Sound_PostCmd13, 1u, 1u);
      }
      st32(guest_data::MenuPauseFlag, 1);
    }
    // Made after either branch, so the world update is called while paused as well.
    c.icall_this(site(7), guest_addr::GameState_UpdateWorld, guest_data::GameState, 0u);
  }
  // The calls above may have changed ECX, and the jump target takes its object from there.
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_Update22950);
}

// (a): the menu's slot 4 with 0, then the base step.
GUEST_FUNCTION(0x31AA0, MenuScreen_Step31AA0) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  // Slot 4 runs before the base step, so the step sees whatever the menu's own override has
  // changed.
  c.vcall(site(1), self, 4, 0u);
  c.icall_this(site(2), guest_addr::MenuScreen_OnItemChosen, self, a);
  c.ret(4);
}

GUEST_FUNCTION(0x31C90, MenuScreen_LeaveToLevel31C90) {
  // Saved first because ECX is loaded with other objects for the calls around the menu's own
  // unload.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CameraOwner_ReleaseCurrentCamera, ld32(guest_data::CameraOwnerPtr));
  c.icall_this(site(2), guest_addr::AssetManager_DestroyAllObjects, guest_data::AssetManager);
  c.icall_this(site(3), guest_addr::SmallObject_Unload, self);
  c.icall_this(site(4), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
  c.ret(0);
}

GUEST_FUNCTION(0x31DE0, MenuScreen_AddGlobalChild31DE0) {
  c.icall_this(site(1), guest_addr::TaskNode_AddChildNotifying, c.g_ecx, guest_data::FrontEndMenuArea, 0u);
  c.ret(0);
}

// EAX = the broadcast's answer once the menu area is up, else 0 (it is woken meanwhile).
GUEST_FUNCTION(0x31DF0, MenuScreen_Wait31DF0) {
  uint32_t self = c.g_ecx;
  uint32_t area = guest_data::FrontEndMenuArea;
  // The area is asked twice: once to decide whether to send the request, and again below because
  // the request may have changed the answer.
  c.icall_this(site(1), guest_addr::TaskNode_IsState4WithField92, area);
  // Bit 0 of the area's flags suppresses the request, so an area that has it set is just waited
  // for.
  if (c.al() == 0 && (ld32(area + TaskNode::kFlags) & 1) == 0) {
    c.icall_this(site(2), guest_addr::SmallObject_RequestClose, area, 0u);
  }
  c.icall_this(site(3), guest_addr::TaskNode_IsState4WithField92, area);
  if (c.al() != 0) {
    c.icall_this(site(4), guest_addr::TaskNode_BroadcastSlot4, self);
  } else {
    // Only AL was tested, so the upper bytes of EAX may still be nonzero; the whole register is
    // cleared to give a plain 0.
    c.g_eax = 0;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x319B0, MenuScreen_Forward319B0) {
  // A jump and not a call: ECX and the single 4-byte argument reach the target as the caller
  // passed them, and the target returns to that caller.
  c.ijump(guest_addr::SmallObject_RequestClose, 4);
}

GUEST_FUNCTION(0x31A30, MenuScreen_Forward31A30) {
  c.ijump(guest_addr::ScreenObject_ForwardRelease);
}

GUEST_FUNCTION(0x31980, MenuScreen_SetUpResume31980) {
  uint32_t self = c.g_ecx;
  // The asset list is stored on the menu before the game is resumed, and field 112 is cleared
  // last.
  c.icall_this(site(1), guest_addr::SetField76, self, guest_data::ResumeMenuAssetList);
  c.icall_this(site(2), guest_addr::GameState_Resume, guest_data::GameState, 1u);
  c.icall_this(site(3), guest_addr::ClearField112, self);
  c.ret(0);
}

// (console): a blinking wait text while the fade is up, then the refresh.
GUEST_FUNCTION(0x33F40, MenuScreen_Draw33F40) {
  uint32_t self = c.g_ecx;
  uint32_t console = c.arg(0);
  uint32_t fade = menu_fade();
  if (fade != 0) {
    c.icall_this(site(1), guest_addr::Ramp_IsAbove, fade);
    // Just an answer of exactly 1 draws the text; with no overlay, or any other answer, the
    // function goes straight to the refresh.
    if (c.g_eax == 1) {
      c.icall_this(site(2), guest_addr::Console_SetCursorRaw, console, MenuConst::kWaitColumn, MenuConst::kWaitRow);
      // Bits 4 and 5 of the frame counter choose one of four strings, so the text changes every 16
      // counts and repeats after 64. A counter of 40 gives 40 >> 4 = 2, the third string.
      uint32_t index = (ld32(self + TaskNode::kFrameCounter) >> 4) & 3;
      c.icall_cdecl(site(3), guest_addr::Console_Printf, console, ld32(guest_data::MenuWaitStrings + 4 * index));
    }
  }
  // The refresh runs last, whether or not the wait text was printed.
  c.icall_this(site(4), guest_addr::ScreenObject_Refresh, self, console);
  c.ret(4);
}

namespace {

// The 72-byte entry records of the list menu's static table.
namespace MenuListEntry {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kId = 4;
inline constexpr uint32_t kWord8 = 8;
inline constexpr uint32_t kWord12 = 12;
inline constexpr uint32_t kDescriptor = 16;
inline constexpr uint32_t kTypedId = 20;
inline constexpr uint32_t kWord24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kLabel = 36;
// Six words from +40 end at +60, so the word at +64 is outside the fill and is not written by the
// list set-up.
inline constexpr uint32_t kWords40 = 40;   // six words, +40..+60
inline constexpr uint32_t kWord68 = 68;
// Distance between entries: entry 3 starts 216 bytes into the table.
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kCount = 11;
inline constexpr uint32_t kTypedIdValue = 0x0100002Du;
// Number of items shown at once, out of the eleven in the list.
inline constexpr uint32_t kWindow = 7;
}  // namespace MenuListEntry

// The screen rectangle fields the list menu sets to the full screen.
namespace MenuListScreen {
// A different word from MenuScreen::kFlags, which holds the active bit; the two must not be mixed
// up.
inline constexpr uint32_t kFlags = 180;
inline constexpr uint32_t kRectWords = 192;  // six words +192..+212
inline constexpr uint32_t kWidth = 216;
inline constexpr uint32_t kHeight = 220;
inline constexpr uint32_t kWord224 = 224;
inline constexpr uint32_t kFlagFramed = 0x80;
inline constexpr float kFullWidth = 1280.0f;
inline constexpr float kFullHeight = 960.0f;
inline constexpr float kPairB0 = 0.5f;
inline constexpr float kPairB1 = 0.75f;
}  // namespace MenuListScreen

}  // namespace

// The list menu: its eleven static entries (filled once), the full-screen rectangle, the items and
// their window, the layout, then the base set-up.
GUEST_FUNCTION(0x321A0, MenuScreen_SetUpList321A0) {
  uint32_t self = c.g_ecx;
  // Bit 0 of this byte marks the shared table as filled. Later set-ups skip the fill and the exit
  // registration, while everything below the block runs each time.
  if ((ld8(guest_data::MenuListEntriesBuilt) & 1) == 0) {
    st8(guest_data::MenuListEntriesBuilt, ld8(guest_data::MenuListEntriesBuilt) | 1);
    // IDs and labels are matched by position. The first entry has ID 18, and the ten after it have
    // 0 to 9, so an ID is not an index into the table.
    static const uint32_t kIds[MenuListEntry::kCount] = {18, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint32_t labels[MenuListEntry::kCount] = {
        guest_data::MenuListLabel0, guest_data::MenuListLabel1, guest_data::MenuListLabel2,
        guest_data::MenuListLabel3, guest_data::MenuListLabel4, guest_data::MenuListLabel5,
        guest_data::MenuListLabel6, guest_data::MenuListLabel7, guest_data::MenuListLabel8,
        guest_data::MenuListLabel9, guest_data::MenuListLabel10};
    for (uint32_t k = 0; k < MenuListEntry::kCount; ++k) {
      uint32_t e = guest_data::MenuListEntries + k * MenuListEntry::kSize;
      st32(e + MenuListEntry::kVtable, guest_data::MenuListEntry_vtable);
      st32(e + MenuListEntry::kId, kIds[k]);
      st32(e + MenuListEntry::kWord8, 0);
      st32(e + MenuListEntry::kWord12, 0);
      st32(e + MenuListEntry::kDescriptor, guest_data::ClassDescriptor_33627C);
      st32(e + MenuListEntry::kTypedId, MenuListEntry::kTypedIdValue);
      st32(e + MenuListEntry::kWord24, 0xFFFFFFFFu);
      st32(e + MenuListEntry::kWord28, 0);
      st32(e + MenuListEntry::kWord32, 0);
      st32(e + MenuListEntry::kLabel, labels[k]);
      guest_fill32(e + MenuListEntry::kWords40, 0u, 6);
      st32(e + MenuListEntry::kWord68, 0);
    }
    // Inside the guarded block, so the exit routine is registered along with the one filling and
    // not again for each menu.
    c.icall_cdecl(site(1), guest_addr::Crt_atexit, guest_addr::ExitRoutine_2825C0);
  }
  // Removes just bit 0x80 and keeps the other flags.
  st32(self + MenuListScreen::kFlags, ld32(self + MenuListScreen::kFlags) & ~MenuListScreen::kFlagFramed);
  // Clears +192 to +212, stopping right before the width at +216, which is stored separately
  // below.
  guest_fill32(self + MenuListScreen::kRectWords, 0u, 6);
  st32(self + MenuListScreen::kWord224, 0);
  stf32(self + MenuListScreen::kWidth, MenuListScreen::kFullWidth);
  stf32(self + MenuListScreen::kHeight, MenuListScreen::kFullHeight);
  // The table goes directly to CreateItems with its count, instead of through menu_set_up as in
  // the other set-ups.
  c.icall_this(site(2), guest_addr::MenuScreen_CreateItems, self, guest_data::MenuListEntries, MenuListEntry::kCount);
  // The window starts at item 0 and takes 7 of the 11 items, which must have been created first.
  c.icall_this(site(3), guest_addr::MenuScreen_ShowRange, self, 0u, MenuListEntry::kWindow);
  uint32_t b = self + MenuScreen::kLayoutPairB;
  stf32(b + WordPair::kFirst, MenuListScreen::kPairB0);
  stf32(b + WordPair::kSecond, MenuListScreen::kPairB1);
  uint32_t a = self + MenuScreen::kLayoutPairA;
  // Pair B was just set to 0.5 and 0.75, while pair A is passed on as it stands. The four values
  // are loaded as raw words, so the float bits reach the call without conversion.
  c.icall_this(site(4), guest_addr::ScreenObject_SetLayout, self, ld32(a + WordPair::kFirst),
               ld32(a + WordPair::kSecond), ld32(b + WordPair::kFirst), ld32(b + WordPair::kSecond));
  c.icall_this(site(5), guest_addr::MenuScreen_Build, self);
  c.ret(0);
}
