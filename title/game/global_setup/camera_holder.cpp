// The camera holder's methods: the current camera, popping the chain back to a camera, the
// overlay panels and toggles, and the destructor.
#include "title/game/global_setup/camera_holder.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/renderer_base.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

// No arguments: EAX = the holder's current camera, or 0 without a holder.
GUEST_FUNCTION(0x18580, CameraOwner_GetCurrentCamera) {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  c.g_eax = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  c.ret(0);
}

// (camera, destroy passed, destroy target): walks the chain from the current camera; EAX = the
// camera's depth, or -1 when it is not in the chain. Passed cameras are destroyed (unless they
// stay) and the current camera follows them until the first one that stays.
GUEST_FUNCTION(0x18380, CameraOwner_PopTo) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t destroy_passed = c.arg(1);
  uint32_t destroy_target = c.arg(2);
  uint32_t cam = ld32(self + CameraOwner::kCurrent);
  int32_t depth = 0;
  uint32_t kept = 0;
  while (cam != 0) {
    c.icall_this(site(1), guest_addr::Camera_GetLinked, cam);
    uint32_t next = c.g_eax;
    if (cam == target) {
      if (destroy_target != 0) {
        st32(cam + ChainCamera::kNextId, ChainCamera::kNoNext);
        c.icall_this(site(2), guest_addr::RegisteredObject_RequestDestroy, cam);
        st32(self + CameraOwner::kCurrent, next);
      }
      c.g_eax = static_cast<uint32_t>(depth);
      c.ret(12);
      return;
    }
    if (destroy_passed != 0) {
      if ((ld32(cam + ChainCamera::kFlags) & ChainCamera::kFlagStays) != 0) {
        ++kept;
      } else {
        st32(cam + ChainCamera::kNextId, ChainCamera::kNoNext);
        c.icall_this(site(3), guest_addr::RegisteredObject_RequestDestroy, cam);
        if (kept == 0) st32(self + CameraOwner::kCurrent, next);
      }
    }
    ++depth;
    cam = next;
  }
  c.g_eax = 0xFFFFFFFFu;
  c.ret(12);
}

namespace {

// A panel's rectangle {x, y, w, h} through a local record.
void camera_panel_rect(GuestContext& c, uint32_t ret, uint32_t panel, uint32_t x, uint32_t y,
                       uint32_t w, uint32_t h) {
  GuestLocal rect(c, 16, 4);
  st32(rect + ViewRect::kX, x);
  st32(rect + ViewRect::kY, y);
  st32(rect + ViewRect::kWidth, w);
  st32(rect + ViewRect::kHeight, h);
  c.icall_this(ret, guest_addr::Console_SetRect, panel, rect.addr());
}

void camera_panel_flag(uint32_t panel, uint32_t set, uint32_t clear) {
  st32(panel + OverlayPanel::kItemFlags, (ld32(panel + OverlayPanel::kItemFlags) | set) & ~clear);
}

}  // namespace

// The three overlay panels, the two toggles in the settings table and the overlay object; AL = 1.
//
// A panel whose allocation fails stays 0: the title would go on configuring it in the low page,
// so its configuration and insertion are skipped.
GUEST_FUNCTION(0x18670, CameraOwner_CreateOverlays) {
  uint32_t self = c.g_ecx;
  uint32_t width = ld16(ld32(guest_data::RendererObject) + OverlayPanel::kRendererWidth);
  for (uint32_t n = 0; n < 2; ++n) {
    c.icall_cdecl(site(1 + 3 * n), guest_addr::MemAlloc, OverlayPanel::kGraphSize, 0u);
    uint32_t panel = c.g_eax;
    if (panel != 0) {
      c.icall_this(site(2 + 3 * n), guest_addr::SampleGraphPanel_ctor, panel);
      panel = c.g_eax;
    }
    st32(self + (n == 0 ? CameraOwner::kPanelA : CameraOwner::kPanelB), panel);
    if (panel == 0) continue;
    camera_panel_rect(c, site(3 + 3 * n), panel, 10, n == 0 ? 5 : 13, width - 20, 10);
    st32(panel + OverlayPanel::kGraphColour, OverlayPanel::kColour);
    st32(panel + OverlayPanel::kGraphSamples, 256);
    st32(panel + OverlayPanel::kGraphScale, 4);
    st8(panel + OverlayPanel::kGraphByte652, n == 0 ? 1 : 0);
    st8(panel + OverlayPanel::kGraphByte653, 1);
    st8(panel + OverlayPanel::kGraphByte654, 20);
    camera_panel_flag(panel, OverlayPanel::kFlagCreated, 0);
  }
  c.icall_cdecl(site(7), guest_addr::MemAlloc, OverlayPanel::kHeapSize, 0u);
  uint32_t heap = c.g_eax;
  if (heap != 0) {
    c.icall_this(site(8), guest_addr::HeapSumPanel_ctor, heap);
    heap = c.g_eax;
  }
  st32(self + CameraOwner::kPanelC, heap);
  if (heap != 0) {
    camera_panel_rect(c, site(9), heap, 10, 21, width - 20, 10);
    st32(heap + OverlayPanel::kHeapColour, OverlayPanel::kColour);
    st32(heap + OverlayPanel::kHeapScale, 4);
    st8(heap + OverlayPanel::kHeapByte632, 0);
    camera_panel_flag(heap, OverlayPanel::kFlagCreated, 0);
  }
  uint32_t n = 9;
  for (uint32_t off : {CameraOwner::kPanelA, CameraOwner::kPanelB, CameraOwner::kPanelC}) {
    ++n;
    uint32_t panel = ld32(self + off);
    if (panel != 0) c.icall_this(site(n), guest_addr::ItemList_InsertFlaggedFirst, self, panel);
  }
  for (uint32_t t = 0; t < 2; ++t) {
    uint32_t table = ld32(guest_data::NamedTableObject);
    c.icall_this(site(13 + 3 * t), guest_addr::NamedTable_Find, table, guest_data::TextToolsMenu,
                 2u);
    uint32_t group = c.g_eax;
    c.icall_this(
        site(14 + 3 * t), guest_addr::NamedTable_Register, ld32(guest_data::NamedTableObject),
        t == 0 ? guest_data::TextOverlayToggleA : guest_data::TextOverlayToggleB, group,
        NamedTable::kKindByte, self + (t == 0 ? CameraOwner::kToggleA : CameraOwner::kToggleB));
    uint32_t entry = c.g_eax;
    c.icall_this(site(15 + 3 * t), guest_addr::NamedTable_ResetEntry,
                 ld32(guest_data::NamedTableObject), entry, 1u);
  }
  c.icall_cdecl(site(19), guest_addr::MemAlloc, OverlayPanel::kOverlaySize, 0u);
  uint32_t overlay = c.g_eax;
  if (overlay != 0) {
    c.icall_this(site(20), guest_addr::OverlayConsole_Construct, overlay);
    overlay = c.g_eax;
  }
  st32(self + CameraOwner::kOverlay, overlay);
  st32(guest_data::OverlayObjectPtr, overlay);
  if (overlay != 0) {
    c.icall_this(site(21), guest_addr::ItemList_InsertFlaggedFirst, self, overlay);
    st32(overlay + OverlayPanel::kItemFlags, OverlayPanel::kOverlayFlags);
  }
  c.icall_this(site(22), guest_addr::TextConsole_EnsureInstance, self, 1u);
  c.set_al(1);
  c.ret(0);
}

// The panels shown or hidden by the toggles; AL = 1. A panel that was never made is skipped
// (the title would flag the low page).
GUEST_FUNCTION(0x18A20, CameraOwner_ApplyOverlayToggles) {
  uint32_t self = c.g_ecx;
  bool a = ld8(self + CameraOwner::kToggleA) != 0;
  bool b = ld8(self + CameraOwner::kToggleB) != 0;
  for (uint32_t off : {CameraOwner::kPanelA, CameraOwner::kPanelB, CameraOwner::kPanelC}) {
    uint32_t panel = ld32(self + off);
    if (panel == 0) continue;
    bool shown = off == CameraOwner::kPanelC ? b : a;
    camera_panel_flag(panel, shown ? 0 : OverlayPanel::kFlagHidden,
                      shown ? OverlayPanel::kFlagHidden : 0);
  }
  c.set_al(1);
  c.ret(0);
}

// The owned panels deleted and forgotten, the overlay object deleted, the holder unpublished,
// then the camera view and the base class.
GUEST_FUNCTION(0x185B0, CameraOwner_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::CameraOwner_vtable);
  uint32_t n = 0;
  for (uint32_t off : {CameraOwner::kPanelA, CameraOwner::kPanelB, CameraOwner::kPanelC}) {
    ++n;
    uint32_t panel = ld32(self + off);
    if (panel != 0) {
      c.vcall(site(n), panel, 0, 1u);
      st32(self + off, 0);
    }
  }
  uint32_t overlay = ld32(self + CameraOwner::kOverlay);
  if (overlay != 0) c.vcall(site(4), overlay, 0, 1u);
  st32(guest_data::CameraOwnerPtr, 0);
  c.icall_this(site(5), guest_addr::CameraView_dtor, self + CameraOwner::kCameraView);
  c.icall_this(site(6), guest_addr::Object2f0400_dtor, self);
  c.ret(0);
}
