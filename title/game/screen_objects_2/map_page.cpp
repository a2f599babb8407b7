// The map page: the screen item that borrows the shared map panel, attaching it for its display
// mode and handing it its box and tint at every draw; and small overrides of this group of
// classes (draw at a refreshed rectangle, immediate load, the panel notice's deleting destructor).
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/game_state/task_node.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

constexpr uint32_t kPageReadyState = 3;  // TaskNode +92 once loaded

// (parent, flags), cdecl: the shared panel as an 800 x 800 square at (40, 40), a child of parent,
// with the given screenFlags; 0 without a panel.
void page_attach(GuestContext& c, const GuestSite& site, uint32_t screen_flags) {
  uint32_t parent = c.arg(0);
  uint32_t flags = c.arg(1);
  uint32_t panel = ld32(guest_data::MapPanelObject);
  if (panel != 0) {
    uint32_t box = panel + ScreenRecord::kLayout;
    stf32(box + ScreenBox::kX, MapPanel::kAttachX);
    stf32(box + ScreenBox::kY, MapPanel::kAttachY);
    stf32(box + ScreenBox::kWidth, MapPanel::kAttachSide);
    stf32(box + ScreenBox::kHeight, MapPanel::kAttachSide);
    st32(box + ScreenBox::kFlags, 0);
    c.icall_this(site(1), guest_addr::TaskNode_AddChild, parent, panel, flags);
    st32(panel + ScreenRecord::kScreenFlags, screen_flags);
  }
  c.g_eax = panel;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1AF8F0, MapPanel_AttachForMode1) { page_attach(c, site, MapPanel::kFlagsMode1); }

GUEST_FUNCTION(0x1AF940, MapPanel_AttachDefault) { page_attach(c, site, MapPanel::kFlagsDefault); }

GUEST_FUNCTION(0x1AF990, MapPanel_AttachForMode3) { page_attach(c, site, MapPanel::kFlagsMode3); }

// The page's set-up: attaches the shared panel for the owning group's display mode.
GUEST_FUNCTION(0x1AFA40, MapPage_AttachPanel) {
  uint32_t self = c.g_ecx;
  uint32_t group = ld32(self + MapPage::kOwnerGroup);
  int32_t mode = lds32(group + MapPage::kGroupMode);
  if (mode == MapPage::kMode1) {
    c.call_cdecl(site(1), MapPanel_AttachForMode1, self, MapPanel::kAttachLinkFlags);
  } else if (mode == MapPage::kMode3) {
    c.call_cdecl(site(2), MapPanel_AttachForMode3, self, MapPanel::kAttachLinkFlags);
  } else {
    c.call_cdecl(site(3), MapPanel_AttachDefault, self, MapPanel::kAttachLinkFlags);
  }
  uint32_t panel = c.g_eax;
  st32(self + MapPage::kPanel, panel);
  if (panel != 0) st32(panel + MapPanel::kDelegate, ld32(self + MapPage::kOwnerGroup));
  st32(self + ScreenRecord::kCounter, 0);
  c.g_eax = 1;
  c.ret(0);
}

// (target): the panel follows the page's box and tint, then the page draws.
GUEST_FUNCTION(0x1AFA90, MapPage_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t panel = ld32(self + MapPage::kPanel);
  if (panel != 0) {
    c.icall_this(site(1), guest_addr::ScreenLayout_Assign, panel + ScreenRecord::kLayout, self + ScreenRecord::kLayout);
    guest_copy(panel + ScreenRecord::kTint, self + ScreenRecord::kTint, TintRamp::kSize);
  }
  c.icall_this(site(2), guest_addr::ScreenItem_Draw, self, target);
  c.ret(4);
}

GUEST_FUNCTION(0x1AF8C0, ScreenObjectA_DrawAtRect) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  {
    GuestLocal rect(c, ViewRect::kSize);
    c.icall_this(site(1), guest_addr::ScreenObject_GetRect, self, rect.addr());
  }
  c.icall_this(site(2), guest_addr::ScreenObjectA_Draw, self, target);
  c.ret(4);
}

GUEST_FUNCTION(0x1AFAE0, Screen_LoadImmediate) {
  st32(c.g_ecx + TaskNodeRec::kRequested, kPageReadyState);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x1AFDF0, PanelMessage_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::PanelMessage_Destruct);
}
