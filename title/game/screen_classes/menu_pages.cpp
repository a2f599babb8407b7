// Menu pages: creators, the statically built descriptors, and the overrides of this group of
// screen classes (build, start, input, item handling, sub-screen close, close when empty, fade
// restart, child drawing, forwarders and type getters).
#include "runtime/core/guest.h"
#include "title/game/screen_classes/menu_pages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// The menu-screen construction shared by the three pages, ending in the page's vtable. The
// compiler's exception frame around it stays out: no handler address is known.
void pages_construct(GuestContext& c, GuestSite site, int at, uint32_t obj, uint32_t vtable) {
  // Follows the nesting of the class: base object, menu screen vtable, cleared words, inner block,
  // and only then the page's own vtable, which would be overwritten if stored sooner. It uses two
  // call sites, at and at + 1.
  c.icall_this(site(at), guest_addr::ScreenObject_ctor, obj);
  st32(obj, guest_data::MenuScreen_vtable);
  guest_fill32(obj + MenuPage::kZeroWords, 0u, MenuPage::kZeroWordCount);
  c.icall_this(site(at + 1), guest_addr::Init364Block, obj);
  st32(obj, vtable);
}

// Clears the whole descriptor first, so every word not set below is 0.
void pages_put_item_desc(uint32_t desc, uint32_t index, uint32_t text, uint32_t title) {
  guest_fill32(desc, 0u, MenuPageItemDesc::kWords);
  st32(desc + MenuPageItemDesc::kVtable, guest_data::MenuListEntry_vtable);
  st32(desc + MenuPageItemDesc::kIndex, index);
  st32(desc + MenuPageItemDesc::kItemType, guest_data::ClassDescriptor_33627C);
  st32(desc + MenuPageItemDesc::kPackage, MenuPageItemDesc::kPackageKey);
  st32(desc + MenuPageItemDesc::kTextId, text);
  st32(desc + MenuPageItemDesc::kTitle, title);
}

// The two item descriptors and the decor descriptor, each group built once.
void pages_build_item_descs(GuestContext& c, GuestSite site, int at) {
  // One guard word serves both groups, bit 0 for the items and bit 1 for the decor, so each is
  // built at most once.
  uint32_t guard = ld32(guest_data::MenuPageDescriptorGuard);
  if ((guard & 1u) == 0) {
    // The bit is set before the build, so a nested call would skip the group rather than build it
    // again.
    st32(guest_data::MenuPageDescriptorGuard, guard | 1u);
    // The two descriptors lie kSize apart and form the array that MenuPage_BuildTwoItems passes on
    // with a count of 2.
    pages_put_item_desc(guest_data::MenuPageItemDescriptors, 0, 0x28000746u,
                        guest_data::MenuPageItem0Title);
    pages_put_item_desc(guest_data::MenuPageItemDescriptors + MenuPageItemDesc::kSize, 1,
                        0x28000745u, guest_data::MenuPageItem1Title);
    // Registers the exit routine in the same guarded block, so it is entered once, however often
    // the page is built.
    c.icall_cdecl(site(at), guest_addr::Crt_atexit, guest_addr::ExitRoutine_2829F0);
  }
  // Read again because the calls above may have changed the word; the bit just set must not be
  // lost when bit 1 is added.
  guard = ld32(guest_data::MenuPageDescriptorGuard);
  if ((guard & 2u) == 0) {
    st32(guest_data::MenuPageDescriptorGuard, guard | 2u);
    pages_put_item_desc(guest_data::MenuPageDecorDescriptor, 0, 0x28000744u,
                        guest_data::MenuPageDecorTitle);
    c.icall_cdecl(site(at + 1), guest_addr::Crt_atexit, guest_addr::ExitRoutine_2829D0);
  }
}

// The two decor child descriptors, each built once.
void pages_build_decor_descs(GuestContext& c, GuestSite site, int at) {
  // Same scheme with a guard word of its own. It uses up to four call sites, from at to at + 3.
  uint32_t guard = ld32(guest_data::DecorDescriptorGuard);
  if ((guard & 1u) == 0) {
    st32(guest_data::DecorDescriptorGuard, guard | 1u);
    c.icall_this(site(at), guest_addr::PanelHolder_ctor, guest_data::DecorDescriptor0,
                 guest_data::MenuPageDecorChild0Descriptor, 0x28000734u, 15u, 30u);
    c.icall_cdecl(site(at + 1), guest_addr::Crt_atexit, guest_addr::ExitRoutine_282A30);
  }
  guard = ld32(guest_data::DecorDescriptorGuard);
  if ((guard & 2u) == 0) {
    st32(guest_data::DecorDescriptorGuard, guard | 2u);
    c.icall_this(site(at + 2), guest_addr::PanelHolder_ctor, guest_data::DecorDescriptor1,
                 guest_data::MenuPageDecorChild1Descriptor, 0x28000735u, 15u, 30u);
    c.icall_cdecl(site(at + 3), guest_addr::Crt_atexit, guest_addr::ExitRoutine_282A20);
  }
}

// The small object registered at the current area index, or 0.
uint32_t pages_current_area_object() {
  // The registry is an array of 4-byte words, so index 3 reads the word 12 bytes in. Callers must
  // be ready for 0.
  return ld32(guest_data::SmallObjectRegistry + 4 * ld32(guest_data::GameProgressAreaIndex));
}

// Sets all three words together, so a ramp restarted halfway does not carry on with its old
// counter.
void pages_set_ramp(uint32_t ramp, float value, float rate) {
  stf32(ramp + MenuPageRamp::kValue, value);
  stf32(ramp + MenuPageRamp::kRate, rate);
  st32(ramp + MenuPageRamp::kCounter, 0);
}

}  // namespace

GUEST_FUNCTION(0x1B2140, MenuPageA_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuPage::kSizeA, 0u);
  uint32_t obj = c.g_eax;
  // Construction is skipped when MemAlloc gives 0, and that 0 is then the result.
  if (obj != 0) pages_construct(c, site, 2, obj, guest_data::MenuPageA_vtable);
  c.g_eax = obj;
  c.ret(0);
}

// The same construction as in MenuPageB_Create, for memory the caller already has.
GUEST_FUNCTION(0x1B1C70, MenuPageB_Construct) {
  uint32_t self = c.g_ecx;
  pages_construct(c, site, 1, self, guest_data::MenuPageB_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1B21D0, MenuPageB_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuPage::kSizeBC, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) pages_construct(c, site, 2, obj, guest_data::MenuPageB_vtable);
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x1B2530, MenuPageC_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MenuPage::kSizeBC, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    // Passes the menu screen's vtable rather than the page's: this class has a word of its own to
    // clear first, and its vtable goes in last.
    pages_construct(c, site, 2, obj, guest_data::MenuScreen_vtable);
    st32(obj + MenuPage::kOwnWord, 0);
    st32(obj, guest_data::MenuPageC_vtable);
  }
  c.g_eax = obj;
  c.ret(0);
}

// Two fixed items and one decor, without selection highlight; then the menu build.
GUEST_FUNCTION(0x1B1D10, MenuPage_BuildTwoItems) {
  uint32_t self = c.g_ecx;
  pages_build_item_descs(c, site, 1);
  st32(self + MenuPage::kItemDescs, guest_data::MenuPageItemDescriptors);
  st32(self + MenuPage::kItemDescCount, 2);
  st32(self + MenuPage::kDecorDesc0, guest_data::MenuPageDecorDescriptor);
  // Adds the one bit and leaves the other menu flags as they are.
  st32(self + MenuPage::kMenuFlags, ld32(self + MenuPage::kMenuFlags) | MenuPage::kNoHighlight);
  // ecx may have changed during the calls above, and the jump hands it to the menu build as the
  // object.
  c.g_ecx = self;
  c.ijump(guest_addr::MenuScreen_Build);
}

// The menu start, then no background rectangle and the two decor children.
GUEST_FUNCTION(0x1B2360, MenuPage_StartWithDecor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::MenuScreen_Start, self);
  // Kept because building the descriptors makes further calls that may overwrite eax; the caller
  // is to get the result of the menu start.
  uint32_t result = c.g_eax;
  st32(self + MenuPage::kScreenFlags, ld32(self + MenuPage::kScreenFlags) & ~MenuPage::kScreenBackground);
  pages_build_decor_descs(c, site, 2);
  // Set after the menu start. The first slot is the same one that MenuPage_BuildTwoItems fills, so
  // this replaces any descriptor left there.
  st32(self + MenuPage::kDecorDesc0, guest_data::DecorDescriptor0);
  st32(self + MenuPage::kDecorDesc1, guest_data::DecorDescriptor1);
  st32(self + MenuPage::kOwnWord, 0);
  c.g_eax = result;
  c.ret(0);
}

// The pause button closes an active menu; then the menu step.
GUEST_FUNCTION(0x1B2280, MenuPage_StepPauseCloses) {
  uint32_t self = c.g_ecx;
  if (ld32(guest_data::PadManagerObject) != 0) st32(self + MenuPage::kOwnWord, 0);
  c.icall_cdecl(site(1), guest_addr::Input_TakeNewlyPressed, MenuPage::kPauseButton, 1u);
  if (c.g_eax != 0) {
    // The masked value is both stored and tested, so after a press only the active bit is left in
    // the word.
    uint32_t flags = ld32(self + MenuPage::kMenuFlags) & MenuPage::kMenuActive;
    st32(self + MenuPage::kMenuFlags, flags);
    // An inactive menu does not react to the button. That is the case after item 1 or 5 of
    // MenuPage_OnItemChosen, which clear the bit while another screen is on top.
    if (flags != 0 && (ld32(self + MenuPage::kTaskFlags) & 1u) == 0) {
      c.vcall(site(2), self, MenuPage::kSlotClose, 0u);
    }
  }
  c.g_ecx = self;
  // A jump, not a call: the menu step runs whether or not the page was closed and returns straight
  // to the caller.
  c.ijump(guest_addr::MenuScreen_Step);
}

// item: opens the second page, acts on the area object or holds the menu under the options
// screen by the item's ID; every item then gets the menu's own handling.
GUEST_FUNCTION(0x1B2470, MenuPage_OnItemChosen) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  switch (ld32(item + MenuPage::kItemId)) {
    case 1:
      c.icall_this(site(1), guest_addr::MenuScreen_OpenSubScreen, self, guest_data::MenuPageBInstance);
      // Takes the menu out of action while the second page is open; MenuPage_CloseSubScreen sets
      // the bit again.
      st32(self + MenuPage::kMenuFlags, ld32(self + MenuPage::kMenuFlags) & ~MenuPage::kMenuActive);
      break;
    case 3: {
      uint32_t area = pages_current_area_object();
      // Without an object for the current area the choice has no effect here, but the menu's own
      // handling still follows.
      if (area != 0) c.icall_this(site(2), guest_addr::TrialObject_ExitToLink, area);
      break;
    }
    case 4: {
      uint32_t area = pages_current_area_object();
      if (area != 0) c.icall_this(site(3), guest_addr::TrialObject_ExitToProgress, area, 1u);
      break;
    }
    case 5: {
      // The hold is placed before the options screen becomes a child, so it is applied to the tree
      // as it stands without that screen.
      c.icall_this(site(4), guest_addr::TaskNode_AddHoldRecursive, self, 1u);
      st32(self + MenuPage::kMenuFlags, ld32(self + MenuPage::kMenuFlags) & ~MenuPage::kMenuActive);
      uint32_t options = ld32(guest_data::OptionsMenuScreen);
      c.icall_this(site(5), guest_addr::TaskNode_AddChild, self, options, MenuPage::kChildFlags);
      // The list links through a node inside the options screen, so it gets the address of that
      // link and not of the object.
      c.icall_this(site(6), guest_addr::ListInsert, self + MenuPage::kChildList,
                   options + MenuPage::kSiblingLink, MenuPage::kChildFlags);
      break;
    }
    default:
      break;
  }
  c.g_ecx = self;
  // The item is still on the stack as the argument of the next function, which removes its 4
  // bytes.
  c.ijump(guest_addr::MenuScreen_OnItemChosen, 4);
}

// With the close counter at 1 the menu closes itself and the overlay fades; otherwise the
// sub-screen closes and the menu is active again.
GUEST_FUNCTION(0x1B22D0, MenuPage_CloseSubScreen) {
  uint32_t self = c.g_ecx;
  // Only the exact value 1 closes everything; 0 or a higher count takes the ordinary way back to
  // this menu.
  if (ld32(guest_data::MenuPageCloseCounter) == 1) {
    c.vcall(site(1), self, MenuPage::kSlotClose, 0u);
    st32(self + MenuPage::kMenuState, 1);
    c.icall_this(site(2), guest_addr::TaskNode_RequestClose, guest_data::MenuPageBInstance, 0u);
    // The page has just been asked to close, so the reference to it is dropped.
    st32(self + MenuPage::kSubScreen, 0);
    uint32_t overlay = ld32(guest_data::OverlayObjectPtr);
    // Stays 0 without an overlay, and the call below is then made with 0 as its ramp.
    uint32_t ramp = 0;
    if (overlay != 0) {
      ramp = overlay + MenuPage::kFadeRamp;
      pages_set_ramp(ramp, 0.0f, 0.05f);
    }
    c.icall_this(site(3), guest_addr::SetField80AndFlag100, guest_data::GameState, ramp);
  } else {
    c.icall_this(site(4), guest_addr::MenuScreen_CloseSubScreen, self);
    // Undoes the clearing done when the sub-screen was opened, so the menu can react to the pause
    // button again.
    st32(self + MenuPage::kMenuFlags, ld32(self + MenuPage::kMenuFlags) | MenuPage::kMenuActive);
  }
  c.ret(0);
}

// Closes the screen once its last child has left; then the base ramp step.
GUEST_FUNCTION(0x1B1AC0, Screen_StepCloseWhenEmpty) {
  uint32_t self = c.g_ecx;
  // A screen that has not been given a child yet also counts as empty, so children must be
  // attached before its first step.
  if (ld32(self + MenuPage::kChildCount) == 0) {
    c.icall_cdecl(site(1), guest_addr::Sound_PostCmd10, 1u);
    c.icall_cdecl(site(2), guest_addr::Sound_PostCmd12, 1u);
    c.vcall(site(3), self, MenuPage::kSlotClose, 0u);
  }
  c.g_ecx = self;
  // Runs on the closing step too, so the ramp does not skip a step.
  c.ijump(guest_addr::ScreenObject_AdvanceRamp);
}

GUEST_FUNCTION(0x1B1B40, Screen_RestartFade) {
  uint32_t self = c.g_ecx;
  // Starts full and falls by 0.05, the reverse of the overlay ramp in MenuPage_CloseSubScreen,
  // which starts at 0 and rises.
  pages_set_ramp(self + MenuPage::kTint, 1.0f, -0.05f);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_EnsureDrawTarget);
}

GUEST_FUNCTION(0x1B1C20, Screen_UpdateChildren) {
  uint32_t self = c.g_ecx;
  // A real call with the argument passed again, so this function has to remove its own 4 bytes
  // afterwards. The forwarders below jump instead and leave that to their target.
  c.icall_this(site(1), guest_addr::TaskNode_UpdateChildren, self, c.arg(0));
  c.ret(4);
}

// The jump leaves ecx and the one stack argument untouched, so the target sees the call as if made
// directly.
GUEST_FUNCTION(0x1B1AF0, Screen_ForwardCheckRamp) { c.ijump(guest_addr::TaskNode_RequestClose, 4); }

GUEST_FUNCTION(0x1B2270, MenuPage_ForwardUpdateChildren) {
  c.ijump(guest_addr::MenuScreen_UpdateChildren, 4);
}

GUEST_FUNCTION(0x1B1C50, MenuPageType1_Get) {
  c.g_eax = guest_data::ClassDescriptor_33647C;
  c.ret(0);
}

GUEST_FUNCTION(0x1B1C60, MenuPageType2_Get) {
  c.g_eax = guest_data::ClassDescriptor_33644C;
  c.ret(0);
}

GUEST_FUNCTION(0x1B1CB0, MenuPageType3_Get) {
  c.g_eax = guest_data::ClassDescriptor_33645C;
  c.ret(0);
}

GUEST_FUNCTION(0x1B2260, MenuPageType4_Get) {
  c.g_eax = guest_data::ClassDescriptor_33646C;
  c.ret(0);
}
