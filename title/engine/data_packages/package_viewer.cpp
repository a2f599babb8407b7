// The package viewer object: construction with its defaults and menu tree, destruction, input,
// the menu, its debug settings, the actions submenu and the selected entry's typed ID.
#include "title/engine/data_packages/package_viewer.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The ID class byte of a page kind, 0 for a kind without one.
uint32_t page_class(uint32_t kind) {
  // Kinds missing from the list, such as 0x5000, get 0, which makes PackageViewer_SelectedId
  // answer 0 for them.
  switch (kind) {
    case 0x1000: return 0x82;
    case 0x2000: return 0x83;
    case 0x3000: return 0x84;
    case 0x4000: return 0x85;
    case 0x6000: return 0x91;
    case 0x7000: return 0x86;
    case 0x8000: return 0x99;
    default: return 0;
  }
}

// Input codes 1 to 64 go through the title's case tables.
constexpr uint32_t kFirstCode = 1;
constexpr uint32_t kLastCode = 64;

// Looks up a guest address in two steps: a byte table turns the code into a case number, which
// then picks a 4-byte word from the jump table. For code 10 the byte at case_index + 9 is read; if
// it holds 3, the target is the word at jump_table + 12. The caller must have checked the range,
// since code 0 would read in front of the byte table.
uint32_t input_case(uint32_t case_index, uint32_t jump_table, uint32_t code) {
  return ld32(jump_table + 4 * ld8(case_index + (code - kFirstCode)));
}

// The preview's render parameters (the fields the viewer sets).
void put_render_params(uint32_t p, uint32_t one) {
  // The value one is the guest's FloatOne word passed on as raw bits, so it is stored without any
  // conversion to a host float. The 4 counts words.
  guest_fill32(p + PackageViewer::kParamsColour, one, 4);
  st32(p + PackageViewer::kParamsLights, 0);
  st32(p + PackageViewer::kParamsWord20, 0);
  st16(p + PackageViewer::kParamsFlags, 0);
  st8(p + PackageViewer::kParamsMode, 0);
  st8(p + PackageViewer::kParamsByte27, 0);
  st16(p + PackageViewer::kParamsValue, PackageViewer::kParamsValueInitial);
  guest_fill(p + PackageViewer::kParamsHalfs, 0, 8);
  guest_fill(p + PackageViewer::kParamsBlends, 0, 2);
}

}  // namespace

// Stores the viewer's virtual table, deletes the preview item and destroys the kept texts, the
// view member and the console window base. The menus and information windows are not freed.
GUEST_FUNCTION(0x1C44B0, PackageViewer_dtor) {
  uint32_t self = c.g_ecx;
  // Puts this class's table back first, so virtual calls made during the teardown reach this
  // class's functions.
  st32(self + PackageViewer::kVtable, guest_data::PackageViewer_vtable);
  uint32_t item = ld32(self + PackageViewer::kPreviewItem);
  if (item != 0) {
    // The item is deleted through its own virtual table, so whatever class it has runs its own
    // destructor. The pointer is cleared afterwards and no longer names the deleted item.
    c.vcall(site(1), item, PackageViewer::kItemDeleteSlot, 1u);
    st32(self + PackageViewer::kPreviewItem, 0);
  }
  // The members go in the reverse order of their construction: kept texts, view member, then the
  // base, which starts at self itself and therefore comes last.
  c.icall_this(site(2), guest_addr::StringArray_Clear, self + PackageViewer::kKeptTexts);
  c.icall_this(site(3), guest_addr::Item33993c_dtor, self + PackageViewer::kViewMember);
  c.icall_this(site(4), guest_addr::ArrayHost_dtor, self);
  c.ret(0);
}

// (code 1..64): steps the entry, sets a held request or toggles the pause.
GUEST_FUNCTION(0x1C4500, PackageViewer_OnInputPress) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  // Codes outside 1 to 64 do nothing, but still reach the return that pops the argument.
  if (code >= kFirstCode && code <= kLastCode) {
    // The table yields the address of a case inside the guest function. The branches below compare
    // it with the known case addresses and carry out that case here, so which code does what is
    // decided by the guest's tables and not by this function.
    uint32_t target = input_case(guest_data::PackageViewer_OnInputPress_CaseIndex,
                                 guest_data::PackageViewer_OnInputPress_JumpTable, code);
    // The pause holds back only the two steps of the entry index. Rotate, drag and zoom requests
    // are still accepted while paused.
    bool paused = ld8(self + PackageViewer::kPaused) != 0;
    if (target == guest_addr::PackageViewer_OnInputPress_Entry1C451E) {
      if (!paused) st32(self + PackageViewer::kPageIndex, ld32(self + PackageViewer::kPageIndex) - 1);
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C4531) {
      if (!paused) st32(self + PackageViewer::kPageIndex, ld32(self + PackageViewer::kPageIndex) + 1);
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C4544) {
      st8(self + PackageViewer::kRotateRequest, 1);
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C454E) {
      st8(self + PackageViewer::kDragRequest, 1);
      // Keeps the pointer position at the moment of the press. Releasing the drag clears only the
      // request byte, not these two words.
      uint32_t pointer = ld32(guest_data::PointerInputObject);
      st32(self + PackageViewer::kPointerX, ld32(pointer + PointerInput::kX));
      st32(self + PackageViewer::kPointerY, ld32(pointer + PointerInput::kY));
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C4569) {
      st8(self + PackageViewer::kZoomRequestB, 1);
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C4573) {
      st8(self + PackageViewer::kZoomRequestA, 1);
    } else if (target == guest_addr::PackageViewer_OnInputPress_Entry1C457D) {
      // Flips on each press and has no counterpart in the release handler, so the pause lasts
      // until the next press of the same input.
      st8(self + PackageViewer::kPaused, paused ? 0 : 1);
    } else if (target != guest_addr::PackageViewer_OnInputPress_Entry1C458E) {
      // A target that is not among the known cases is continued as guest code. That code finishes
      // the call itself, so this path returns at once and must not reach c.ret(4) as well.
      c.ijump(target, 4);
      return;
    }
  }
  c.ret(4);
}

// (code 1..64): clears the request the matching press set.
GUEST_FUNCTION(0x1C4600, PackageViewer_OnInputRelease) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code >= kFirstCode && code <= kLastCode) {
    // Release has tables of its own, separate from those for the press. Only the four held
    // requests have a branch here, since stepping the entry and toggling the pause are complete at
    // the press.
    uint32_t target = input_case(guest_data::PackageViewer_OnInputRelease_CaseIndex,
                                 guest_data::PackageViewer_OnInputRelease_JumpTable, code);
    if (target == guest_addr::PackageViewer_OnInputRelease_Entry1C4618) {
      st8(self + PackageViewer::kRotateRequest, 0);
    } else if (target == guest_addr::PackageViewer_OnInputRelease_Entry1C4622) {
      st8(self + PackageViewer::kDragRequest, 0);
    } else if (target == guest_addr::PackageViewer_OnInputRelease_Entry1C462C) {
      st8(self + PackageViewer::kZoomRequestB, 0);
    } else if (target == guest_addr::PackageViewer_OnInputRelease_Entry1C4636) {
      st8(self + PackageViewer::kZoomRequestA, 0);
    } else if (target != guest_addr::PackageViewer_OnInputRelease_Entry1C463D) {
      c.ijump(target, 4);
      return;
    }
  }
  c.ret(4);
}

// (x, y): the pointer motion since the last view control.
GUEST_FUNCTION(0x1C46A0, PackageViewer_SetPointerMotion) {
  st32(c.g_ecx + PackageViewer::kPointerMotionX, c.arg(0));
  st32(c.g_ecx + PackageViewer::kPointerMotionY, c.arg(1));
  c.ret(8);
}

// (packageFile, kind, third): the typed ID of the selected entry of a page kind, or 0.
GUEST_FUNCTION(0x1C46C0, PackageViewer_SelectedId) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t cls = page_class(c.arg(1));
  // The file is tested for 0 before its data package word is read; a file without a data package
  // counts as not loaded.
  bool loaded = package != 0 && ld32(package + PackageFile::kDataPackage) != 0;
  // The class goes into the top byte and the entry index below it: kind 0x4000 with index 3 gives
  // 0x85000003.
  c.g_eax = (!loaded || cls == 0) ? 0 : (cls << 24) | ld32(self + PackageViewer::kPageIndex);
  // The third argument is not read, but it is on the stack and has to be popped with the other
  // two.
  c.ret(12);
}

// (packageFile, kind, third): the companion slot of the selected entry, or 0.
GUEST_FUNCTION(0x1C4780, PackageViewer_SelectedCompanionSlot) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  c.call_this(site(1), PackageViewer_SelectedId, self, package, c.arg(1), c.arg(2));
  uint32_t id = c.g_eax;
  // When the id is 0, EAX already holds 0 and that is the answer, so the search is skipped.
  if (id != 0) {
    // An id other than 0 is only given for a loaded package, so dp is not 0 when the search runs.
    uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
    c.icall_this(site(2), guest_addr::DataPackage_CompanionSlotById, dp, id);
  }
  c.ret(12);
}

// Rebuilds the actions submenu for the selected package and entry.
GUEST_FUNCTION(0x1C47C0, PackageViewer_BuildActionsMenu) {
  uint32_t self = c.g_ecx;
  uint32_t menu = ld32(self + PackageViewer::kActionsMenu);
  // The constructor sets this word to 0, so a call made before a submenu has been stored there
  // does nothing.
  if (menu == 0) {
    c.ret(0);
    return;
  }
  // Cleared before the package is looked up, so that a missing or unloaded package leaves an empty
  // submenu and not the actions of the one selected before.
  c.icall_this(site(1), guest_addr::NamedList_Clear, menu);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(self + PackageViewer::kViewerKey));
  uint32_t package = c.g_eax;
  if (package == 0 || ld32(package + PackageFile::kDataPackage) == 0) {
    c.ret(0);
    return;
  }
  // Each added row takes three call site numbers, here 3 to 5, which is why the next call uses
  // site 6.
  viewer_menu_add(c, site(3), menu, guest_data::TextActionShowEntry, PackageViewerCommand::kShowEntry, false);
  // The page index is handed over as the third argument, but SelectedId leaves that one unread and
  // takes the index from the viewer itself.
  c.call_this(site(6), PackageViewer_SelectedCompanionSlot, self, package,
              ld32(self + PackageViewer::kPageKind), ld32(self + PackageViewer::kPageIndex));
  // The companion action is offered only if the selected entry has a companion slot, so choosing
  // it always starts from an entry that had one when the menu was built.
  if (c.g_eax != 0) {
    viewer_menu_add(c, site(7), menu, guest_data::TextActionCompanion, PackageViewerCommand::kCompanion, false);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1C4980, PackageViewer_DeletingDtor) {
  deleting_dtor(c, site, PackageViewer_dtor);
}

// Opens the root menu (unless the console is flagged closed, which hides it); AL = 1. A viewer
// without a root menu has nothing to open.
GUEST_FUNCTION(0x1C49E0, PackageViewer_OpenMenu) {
  uint32_t self = c.g_ecx;
  uint32_t menu = ld32(self + PackageViewer::kMenuRoot);
  if (menu != 0) {
    if ((ld32(self + PackageViewer::kConsoleFlags) & 1) != 0) {
      st8(menu + ViewerMenuNode::kVisible, 0);
    } else {
      // The four bytes are set before the panel is opened, so they are in place when the open call
      // runs. The root is shown pinned, without a pin or close button.
      st8(menu + ViewerMenuNode::kVisible, 1);
      st8(menu + ViewerMenuNode::kHasPinButton, 0);
      st8(menu + ViewerMenuNode::kHasCloseButton, 0);
      st8(menu + ViewerMenuNode::kPinned, 1);
      c.icall_this(site(1), guest_addr::NamedList_OpenPanel, menu, self, 0u, 0u);  // NamedList_Open
    }
  }
  // All paths end here, so the answer is 1 even if the menu was hidden or does not exist.
  c.set_al(1);
  c.ret(0);
}

// Registers the motion, 1004 and lighting switches as byte settings of the viewer's group.
GUEST_FUNCTION(0x1C4A30, PackageViewer_RegisterSettings) {
  uint32_t self = c.g_ecx;
  uint32_t table = ld32(guest_data::NamedTableObject);
  // The root group is found first because its result in EAX is the parent handed to AddGroup. No
  // other guest call may come between the two.
  c.icall_this(site(1), guest_addr::NamedTable_Find, table, guest_data::TextSettingsRootGroup, 0u);
  c.icall_this(site(2), guest_addr::NamedTable_AddGroup, table, guest_data::TextPackageViewerGroup,
               c.g_eax);  // NamedTable_BuildPath
  uint32_t group = c.g_eax;
  // The entry's address is the array base plus the index from AddGroup times the entry size. The
  // base is read after the add, so it is the current one even if the add moved the array.
  st16(ld32(table + ViewerSettings::kEntries) + group * ViewerSettings::kEntrySize +
           ViewerSettings::kEntryWord10,
       1);
  const uint32_t texts[3] = {guest_data::TextSettingMotion, guest_data::TextSettingByte1004,
                             guest_data::TextSettingLighting};
  // Matches texts by position: the k-th text names the k-th byte, so both arrays must be changed
  // together.
  const uint32_t bytes[3] = {PackageViewer::kMotion, PackageViewer::kSwitch1004,
                             PackageViewer::kLighting};
  for (uint32_t k = 0; k < 3; ++k) {
    c.icall_this(site(3), guest_addr::NamedTable_Find, table, guest_data::TextPackageViewerGroup, 1u);
    // The setting gets the address of the byte inside this viewer, not its value. The parent group
    // comes from the Find just before, and the entry that Register returns in EAX goes straight on
    // to ResetEntry.
    c.icall_this(site(4), guest_addr::NamedTable_Register, table, texts[k], c.g_eax,
                 ViewerSettings::kByteSetting, self + bytes[k]);
    c.icall_this(site(5), guest_addr::NamedTable_ResetEntry, table, c.g_eax, 1u);
  }
  c.ret(0);
}

// Constructs the viewer: console window base, view member, preview parameters and lights, the
// defaults, the menu tree; then enables package opening, makes the view and builds the settings,
// menus and recent list. A root menu that cannot be allocated leaves the viewer without menus.
GUEST_FUNCTION(0x1C5AE0, PackageViewer_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t one = ld32(guest_data::FloatOne);
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  // Stored after the base constructor has run, so that this class's table is the one that stays.
  st32(self + PackageViewer::kVtable, guest_data::PackageViewer_vtable);
  c.icall_this(site(2), guest_addr::ScreenView_ctor, self + PackageViewer::kViewMember);  // Item33993c_ctor

  put_render_params(self + PackageViewer::kRenderParams, one);
  uint32_t light = self + PackageViewer::kLightBlock;
  // Clears the block before single fields are set, so lights that are not named below start at 0.
  guest_fill(light, 0, PackageViewer::kLightZeroBytes);
  uint32_t half = ld32(guest_data::FloatHalf);
  st32(light + ViewerFrame::kLightAmbient + Vec4::kX, half);
  st32(light + ViewerFrame::kLightAmbient + Vec4::kY, half);
  st32(light + ViewerFrame::kLightAmbient + Vec4::kZ, half);
  st32(light + ViewerFrame::kLightAmbient + Vec4::kW, one);
  st32(light + ViewerFrame::kLightFurther + Vec4::kX, half);
  st32(light + ViewerFrame::kLightFurther + Vec4::kY, ld32(guest_data::Float_2EEC70));
  st32(light + ViewerFrame::kLightFurther + Vec4::kZ, 0);
  st32(light + ViewerFrame::kLightFurther + Vec4::kW, 0);
  c.icall_this(site(3), guest_addr::StringArray_Init, self + PackageViewer::kKeptTexts, 0u,
               0xFFFFFFFFu);

  st32(self + PackageViewer::kFieldOfView, ld32(guest_data::PackageViewerDefaultFov));
  st32(self + PackageViewer::kPageIndex, 0);
  st32(self + PackageViewer::kShownIndex, 0);
  st32(self + PackageViewer::kSubIndex, 0);
  st32(self + PackageViewer::kPreviewParamA, 0);
  st32(self + PackageViewer::kPreviewParamB, 0);
  st32(self + PackageViewer::kHeldTime, 0);
  st32(self + PackageViewer::kPageKind, PackageViewer::kFirstPageKind);
  // The actions submenu finds its package through this key.
  st32(self + PackageViewer::kViewerKey, 0xFFFFFFFFu);
  st8(self + PackageViewer::kPaused, 0);
  // The bytes for motion, lighting and switch 1004 need their defaults before
  // PackageViewer_RegisterSettings runs further down, since it registers those same bytes.
  st8(self + PackageViewer::kPackageSwitch, 1);
  st8(self + PackageViewer::kMotion, 0);
  st8(self + PackageViewer::kLighting, 1);
  st8(self + PackageViewer::kSwitch1004, 0);
  st32(self + PackageViewer::kConsoleFlags, PackageViewer::kInitialFlags);
  viewer_put_identity(self + PackageViewer::kMatrix1, one);
  viewer_put_identity(self + PackageViewer::kMatrix2, one);
  viewer_put_identity(self + PackageViewer::kViewMatrix, one);
  guest_fill32(self + PackageViewer::kRepeatFloats, 0, 4);
  st32(self + PackageViewer::kPointerMotionX, 0);
  st32(self + PackageViewer::kPointerMotionY, 0);
  guest_fill(self + PackageViewer::kDragRequest, 0, 4);
  st32(self + PackageViewer::kTimeAccumulator, 0);
  st32(self + PackageViewer::kImageScale, one);
  // Clears the pointers that other functions test before use: the destructor deletes kPreviewItem
  // only if it is not 0, and the actions submenu is skipped while kActionsMenu is 0.
  for (uint32_t field : {PackageViewer::kPreviewItem, PackageViewer::kActionsMenu,
                         PackageViewer::kMenu100, PackageViewer::kMenu132, PackageViewer::kMenu108,
                         PackageViewer::kMenu124, PackageViewer::kMenu156, PackageViewer::kMenu196,
                         PackageViewer::kMenu164, PackageViewer::kEntryInfoWindow,
                         PackageViewer::kPackageInfoWindow, PackageViewer::kPathConsole,
                         PackageViewer::kPackageSubmenu7}) {
    st32(self + field, 0);
  }
  guest_fill32(self + PackageViewer::kRecentKeys, 0, PackageViewer::kRecentCount);

  c.icall_cdecl(site(4), guest_addr::MemAlloc, ViewerMenuNode::kSize, 0u);
  uint32_t root = c.g_eax;
  // A failed allocation skips the constructor and leaves root at 0. That 0 is stored as kMenuRoot,
  // which PackageViewer_OpenMenu checks.
  if (root != 0) {
    c.icall_this(site(5), guest_addr::NamedList_ctor, root);
    root = c.g_eax;
  }
  st32(self + PackageViewer::kMenuRoot, root);

  if (root != 0) {
    uint32_t n = 6;  // three call sites per entry
    // Both helpers move n on by three per row, so the order of the calls below fixes the call site
    // numbers as well as the order of the rows. A submenu has code 0 and its node is returned; an
    // entry carries a command code.
    auto sub = [&](uint32_t parent, uint32_t text) {
      uint32_t node = viewer_menu_add(c, site(n), parent, text, 0, true);
      n += 3;
      return node;
    };
    auto entry = [&](uint32_t parent, uint32_t text, uint32_t code) {
      viewer_menu_add(c, site(n), parent, text, code, false);
      n += 3;
    };
    uint32_t package_menu = sub(root, guest_data::TextPackageMenu);
    st32(self + PackageViewer::kPackageMenu, package_menu);
    st32(self + PackageViewer::kContentsMenu, sub(root, guest_data::TextContentsMenu));
    uint32_t tools = sub(root, guest_data::TextToolsMenu);
    st32(self + PackageViewer::kToolsMenu, tools);
    const uint32_t package_texts[6] = {
        guest_data::TextPackageMenuAll,          guest_data::TextPackageMenuGroupA,
        guest_data::TextPackageMenuGroupB,       guest_data::TextPackageMenuAlphabetical,
        guest_data::TextPackageMenuFlagged,      guest_data::TextPackageMenuUnlisted};
    for (uint32_t k = 0; k < 6; ++k) {
      // Submenu k is kept at kPackageSubmenus + 4 * k, so the alphabetical one, k = 3, is at
      // offset 12. The order of package_texts therefore also decides which word holds which
      // submenu.
      st32(self + PackageViewer::kPackageSubmenus + 4 * k, sub(package_menu, package_texts[k]));
    }
    // A separator is added as an ordinary row with command code 0.
    entry(package_menu, guest_data::TextMenuSeparator, 0);
    entry(package_menu, guest_data::TextDebugItemsSubgroup2, PackageViewerCommand::kCommand10002);
    entry(package_menu, guest_data::TextPackageMenuCommand10003, PackageViewerCommand::kCommand10003);
    entry(package_menu, guest_data::TextMenuSeparator, 0);
    entry(tools, guest_data::TextToolsRebuild, PackageViewerCommand::kRebuild);
  } else {
    // These words are not in the list cleared earlier, because the branch above fills them.
    // Without a root they must be set to 0 here, or they would keep whatever the memory held.
    for (uint32_t field : {PackageViewer::kPackageMenu, PackageViewer::kContentsMenu,
                           PackageViewer::kToolsMenu}) {
      st32(self + field, 0);
    }
    guest_fill32(self + PackageViewer::kPackageSubmenus, 0, 6);
  }

  // This byte is global and not part of the viewer. PackageViewer_dtor does not clear it, so it
  // stays set after the viewer is gone.
  st8(guest_data::PackageOpenEnabled, 1);
  put_render_params(self + PackageViewer::kRenderParams, one);
  // The menu rows above use 14 times three call sites, 6 to 47, so the numbering goes on at 48.
  // Adding or removing a row shifts the numbers from here on.
  c.icall_this(site(48), guest_addr::TextConsole_EnsureInstance, self, 1u);  // ArrayHost_EnsureView
  c.call_this(site(49), PackageViewer_RegisterSettings, self);
  c.icall_this(site(50), guest_addr::PackageViewer_BuildPackageMenus, self);
  // Nothing in this function stores a submenu in kActionsMenu after clearing it, so this call
  // builds something only if an earlier call has set that word. It has to stay behind the building
  // of the package menus.
  c.call_this(site(51), PackageViewer_BuildActionsMenu, self);
  c.icall_this(site(52), guest_addr::PackageViewer_LoadRecent, self);
  // The constructor hands the object back in EAX, the same way the root menu's constructor result
  // is taken above.
  c.g_eax = self;
  c.ret(0);
}
