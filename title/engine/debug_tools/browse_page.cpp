// The inspector page: construction, destruction, scrolling and the three mode dispatchers with
// the case routines their jump tables name.
#include "title/engine/debug_tools/browse_page.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/core/memory.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/engine/debug_tools/named_list.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"

namespace {

// The mode as the dispatchers test it: mode - 1 below 8, or none.
bool inspector_mode_valid(uint32_t page, uint32_t& mode) {
  mode = ld32(page + InspectorPage::kMode);
  return mode - 1 < InspectorPage::kModes;
}

// A case routine of the drawing and sync dispatchers: the view routine, then AL = 1.
void inspector_case_call(GuestContext& c, GuestSite site, uint32_t routine) {
  c.icall_this(site(1), routine, c.g_ecx);
  c.set_al(1);
  c.ret(0);
}

// A case routine of the update dispatcher: a tail jump to the view routine.
void inspector_case_jump(GuestContext& c, uint32_t routine) { c.ijump(routine); }

// Adds an entry under a temporary RefString of the text; EAX as the add leaves it.
void inspector_menu_add(GuestContext& c, uint32_t ret, uint32_t list, uint32_t add, uint32_t text,
                        uint32_t value) {
  GuestLocal name(c, OptionMenuPage::kNameSize, 4);
  c.icall_this(ret, guest_addr::RefString_InitFromCStr, name.addr(), text);
  c.icall_this(ret + 1, add, list, name.addr(), value);
  const uint32_t result = c.g_eax;
  c.icall_this(ret + 2, guest_addr::RefString_Release, name.addr());
  c.g_eax = result;
}

}  // namespace

// The text-table page made an inspector page: its name array, item array, a rectangle from the
// display size, and the mode menu. Without the menu list (or the mode submenu) the menu steps are
// left out.
GUEST_FUNCTION(0x1DC660, InspectorPage_ctor) {
  const uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TextTablePage_ctor, self);
  st32(self, guest_data::InspectorPage_vtable);
  c.icall_this(site(2), guest_addr::StringArray_Init, self + InspectorPage::kNames, 0u,
               InspectorPage::kNamesGrowth);
  st32(self + InspectorPage::kItems, 0);
  st32(self + InspectorPage::kItemsCount, 0);
  st32(self + InspectorPage::kItemsBlock, 0);
  st32(self + InspectorPage::kItemsStep, InspectorPage::kItemsGrowth);
  st32(self + TextConsole::kViewFlags, DebugPage::kPageFlags);
  const uint32_t renderer = ld32(guest_data::RendererObject);
  uint32_t w = ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenWidth);
  uint32_t h = ld16(renderer + Renderer::kConfig + Renderer::kConfigScreenHeight);
  if (w < InspectorPage::kMinWidth) w = InspectorPage::kMinWidth;
  if (h < InspectorPage::kMinHeight) h = InspectorPage::kMinHeight;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    st32(rect + ViewRect::kX, static_cast<uint32_t>(DebugPage::kRectX));
    st32(rect + ViewRect::kY, static_cast<uint32_t>(DebugPage::kRectY));
    st32(rect + ViewRect::kWidth, w - InspectorPage::kWidthMargin);
    st32(rect + ViewRect::kHeight, h - InspectorPage::kHeightMargin);
    c.icall_this(site(3), guest_addr::Console_SetRect, self, rect.addr());
  }
  st32(self + DebugPage::kColour, InspectorPage::kColour);
  c.icall_cdecl(site(4), guest_addr::MemAlloc, NamedList::kSize, 0u);
  const uint32_t list = c.g_eax;
  if (list != 0) c.icall_this(site(5), guest_addr::NamedList_ctor, list);
  st32(self + DebugPage::kMenuBar, list);
  if (list != 0) {
    st8(list + NamedList::kHasCloseButton, 1);
    inspector_menu_add(c, site(6), list, guest_addr::NamedList_Add, guest_data::TextContentsMenu,
                       0);
    const uint32_t modes = c.g_eax;
    if (modes != 0) {
      const uint32_t add = guest_addr::NamedList_AddExisting;
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode3, 3);
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode6, 6);
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode8, 8);
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode4, 4);
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode5, 5);
      inspector_menu_add(c, site(9), modes, add, guest_data::TextInspectorMode7, 7);
    }
  }
  c.g_eax = self;
  c.ret(0);
}

// Saves the settings, frees the item block and the name array, then continues as the text-table
// page's destructor. The mode menu is not freed.
GUEST_FUNCTION(0x1DC050, InspectorPage_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self, guest_data::InspectorPage_vtable);
  c.icall_this(site(1), guest_addr::InspectorPage_SaveSettings, self);
  c.icall_cdecl(site(2), guest_addr::MemFree, ld32(self + InspectorPage::kItemsBlock));
  c.icall_this(site(3), guest_addr::StringArray_Clear, self + InspectorPage::kNames);
  c.g_ecx = self;
  c.ijump(guest_addr::TextTablePage_dtor);
}

GUEST_FUNCTION(0x1DC290, InspectorPage_DeletingDtor) { deleting_dtor(c, site, InspectorPage_dtor); }

// (code): the scroll codes move the scroll value, clamped to [0, the maximum]; every code then goes
// on to the text-table page's handler, whose result is returned.
GUEST_FUNCTION(0x1DC080, InspectorPage_OnPointer) {
  const uint32_t self = c.g_ecx;
  const uint32_t code = c.arg(0);
  if (code == DebugPage::kScrollUp || code == DebugPage::kScrollDown) {
    const uint32_t step =
        code == DebugPage::kScrollUp ? guest_data::Float_2F0DA4 : guest_data::Float_339008;
    float scroll = ldf32(self + InspectorPage::kScroll) - ldf32(step);
    stf32(self + InspectorPage::kScroll, scroll);
    const float maximum = ldf32(guest_data::SplitFixedPointScale);
    if (scroll >= maximum) {
      scroll = maximum;
    } else if (scroll <= 0.0f) {
      scroll = 0.0f;
    }
    stf32(self + InspectorPage::kScroll, scroll);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::TextTablePage_OnPointer, 4);
}

// Mode dispatch A: the drawing of the mode's view; AL = 1.
GUEST_FUNCTION(0x1DC2E0, InspectorPage_DrawForMode) {
  const uint32_t self = c.g_ecx;
  uint32_t mode = 0;
  if (inspector_mode_valid(self, mode)) {
    // The table's words follow the last case label, mode m at 4 m from it.
    c.icall_this(site(1), ld32(guest_addr::InspectorPage_DrawForMode_Entry1DC310 + 4 * mode), self);
  }
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1DC2F3, InspectorPage_DrawForMode_Entry1DC2F3) {
  inspector_case_call(c, site, guest_addr::InspectorPage_DrawHeapMap);
}
GUEST_FUNCTION(0x1DC2FB, InspectorPage_DrawForMode_Entry1DC2FB) {
  inspector_case_call(c, site, guest_addr::InspectorPage_DrawHistograms);
}
GUEST_FUNCTION(0x1DC303, InspectorPage_DrawForMode_Entry1DC303) {
  inspector_case_call(c, site, guest_addr::TextTablePage_Draw);
}
GUEST_FUNCTION(0x1DC30B, InspectorPage_DrawForMode_Entry1DC30B) {
  inspector_case_call(c, site, guest_addr::InspectorPage_PrintAssetPackages);
}
GUEST_FUNCTION(0x1DC310, InspectorPage_DrawForMode_Entry1DC310) {
  c.set_al(1);
  c.ret(0);
}

// Mode dispatch B: a tail jump to the mode's builder, whose EAX is the result; EAX = mode - 1 when
// nothing runs.
GUEST_FUNCTION(0x1DCF90, InspectorPage_UpdateForMode) {
  const uint32_t self = c.g_ecx;
  uint32_t mode = 0;
  const bool valid = inspector_mode_valid(self, mode);
  c.g_eax = mode - 1;
  if (!valid) {
    c.ret(0);
    return;
  }
  c.g_ecx = self;
  c.ijump(ld32(guest_data::InspectorPage_UpdateForMode_JumpTable + 4 * mode));
}

GUEST_FUNCTION(0x1DCFA3, InspectorPage_UpdateForMode_Entry1DCFA3) {
  inspector_case_jump(c, guest_addr::InspectorPage_BuildHeapMenu);
}
GUEST_FUNCTION(0x1DCFA8, InspectorPage_UpdateForMode_Entry1DCFA8) {
  inspector_case_jump(c, guest_addr::InspectorPage_BuildHistogramMenu);
}
GUEST_FUNCTION(0x1DCFAD, InspectorPage_UpdateForMode_Entry1DCFAD) {
  inspector_case_jump(c, guest_addr::InspectorPage_FillPackageTable);
}
GUEST_FUNCTION(0x1DCFB2, InspectorPage_UpdateForMode_Entry1DCFB2) {
  inspector_case_jump(c, guest_addr::InspectorPage_BuildFlagMenu);
}
GUEST_FUNCTION(0x1DCFB7, InspectorPage_UpdateForMode_Entry1DCFB7) {
  inspector_case_jump(c, guest_addr::InspectorPage_BuildHistogramMenu);
}
GUEST_FUNCTION(0x1DCFBC, InspectorPage_UpdateForMode_Entry1DCFBC) {
  inspector_case_jump(c, guest_addr::InspectorPage_BuildFlagPairMenu);
}
GUEST_FUNCTION(0x1DCFC1, InspectorPage_UpdateForMode_Entry1DCFC1) {
  inspector_case_jump(c, guest_addr::InspectorPage_FillItemTable);
}
GUEST_FUNCTION(0x1DCFC6, InspectorPage_UpdateForMode_Entry1DCFC6) { c.ret(0); }

// Mode dispatch C: a byte table picks the case, a word table its routine; AL = 1.
GUEST_FUNCTION(0x1DC5B0, InspectorPage_SyncForMode) {
  const uint32_t self = c.g_ecx;
  uint32_t mode = 0;
  if (inspector_mode_valid(self, mode)) {
    const uint32_t k = ld8(guest_data::InspectorPage_SyncForMode_CaseIndex + mode);
    c.icall_this(site(1), ld32(guest_data::InspectorPage_SyncForMode_JumpTable + 4 * k), self);
  }
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0x1DC5CA, InspectorPage_SyncForMode_Entry1DC5CA) {
  inspector_case_call(c, site, guest_addr::InspectorPage_SyncItemTable);
}
GUEST_FUNCTION(0x1DC5CF, InspectorPage_SyncForMode_Entry1DC5CF) {
  c.set_al(1);
  c.ret(0);
}
