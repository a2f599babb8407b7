// The small services of the map screens: key lookups in the area and sheet tables, the area-flag
// scans, the filter of the markers the map shows, stepping the panel's selected marker and its
// view, the notice the panel sends its owner and that notice's class, the map page's
// construction, and the panel's release and package steps.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/map_tables.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

constexpr uint32_t kSupportNoKey = 0xFFFFFFFFu;

// A key B of 0 or -1 on either side matches any key B.
bool support_key_b_matches(int32_t entry_b, int32_t key_b) {
  if (key_b == 0 || key_b == -1) return true;
  if (entry_b == 0 || entry_b == -1) return true;
  return entry_b == key_b;
}

bool support_entry_matches(uint32_t entry, uint32_t key_a, uint32_t key_b) {
  if (ld32(entry + AreaTable::kKeyA) != key_a) return false;
  return support_key_b_matches(lds32(entry + AreaTable::kKeyB), static_cast<int32_t>(key_b));
}

uint32_t support_key_a() { return ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA); }
uint32_t support_key_b() { return ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB); }

// The index-th marker of the current area that the map shows, or 0.
uint32_t support_marker_at(GuestContext& c, uint32_t ret, uint32_t index) {
  c.icall_this(ret, guest_addr::GameProgress_FindNthEntry, guest_data::GameProgress, index,
               MapMarker::kKindMap, support_key_a(), support_key_b(),
               guest_addr::MapMarker_Filter, 0u);
  return c.g_eax;
}

// One flag scan over the area rows: step, wrap or stop at the ends, test the column's flag.
int32_t support_scan_flags(GuestContext& c, const GuestSite& site, uint32_t table, uint32_t column,
                       int32_t start, bool wrap, int32_t step) {
  int32_t n = lds32(guest_data::AreaTableCount);
  int32_t i = start;
  for (int32_t tries = 0; tries < n; ++tries) {
    i += step;
    if (i >= n) {
      if (!wrap) return -1;
      i = 0;
    } else if (i < 0) {
      if (!wrap) return -1;
      i = n - 1;
    }
    c.icall_this(site(1), guest_addr::BitGrid_GetBit, table, static_cast<uint32_t>(i), column);
    if (c.g_eax != 0) return i;
  }
  return -1;
}

}  // namespace

GUEST_FUNCTION(0x1AF090, AreaTable_Find) {
  uint32_t key_a = c.arg(0);
  uint32_t key_b = c.arg(1);
  int32_t n = lds32(guest_data::AreaTableCount);
  int32_t found = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (support_entry_matches(map_area_entry(i), key_a, key_b)) {
      found = i;
      break;
    }
  }
  c.g_eax = static_cast<uint32_t>(found);
  c.ret(8);
}

GUEST_FUNCTION(0x1AF030, AreaKey_Matches) {
  c.g_eax = support_entry_matches(c.g_ecx, c.arg(0), c.arg(1)) ? 1u : 0u;
  c.ret(8);
}

GUEST_FUNCTION(0x1AEF80, AreaFlags_ScanForward) {
  int32_t i = support_scan_flags(c, site, c.g_ecx, c.arg(0), static_cast<int32_t>(c.arg(1)),
                             c.arg(2) != 0, 1);
  c.g_eax = static_cast<uint32_t>(i);
  c.ret(12);
}

GUEST_FUNCTION(0x1AEFE0, AreaFlags_ScanBackward) {
  int32_t i = support_scan_flags(c, site, c.g_ecx, c.arg(0), static_cast<int32_t>(c.arg(1)),
                             c.arg(2) != 0, -1);
  c.g_eax = static_cast<uint32_t>(i);
  c.ret(12);
}

// The base picture of an area: only the sheet's key B acts as a wildcard here.
GUEST_FUNCTION(0x1AEEB0, MapSheets_FindBase) {
  uint32_t key_a = c.arg(0);
  int32_t key_b = static_cast<int32_t>(c.arg(1));
  int32_t n = lds32(guest_data::MapSheetTableCount);
  uint32_t found = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t sheet = map_sheet_entry(i);
    int32_t sheet_b = lds32(sheet + MapSheet::kKeyB);
    if (ld32(sheet + MapSheet::kKeyA) == key_a &&
        (sheet_b == MapSheet::kAnyKeyB || sheet_b == key_b) &&
        lds32(sheet + MapSheet::kKind) == MapSheet::kKindBase) {
      found = sheet;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// Shown: markers of the first type, and visited markers of the second, whose owner value is not
// the one the area-flag table filters out.
GUEST_FUNCTION(0x1AF130, MapMarker_Filter) {
  uint32_t m = c.arg(0);
  uint32_t type = ld32(m + MapMarker::kType);
  bool kind_shown = type == MapMarker::kTypeA ||
                    (type == MapMarker::kTypeB && (ld8(m + MapMarker::kFlags) & MapMarker::kVisited) != 0);
  bool shown = kind_shown && static_cast<int32_t>(lds16(m + MapMarker::kOwnerValue)) !=
                                 lds32(guest_data::AreaFlagTable + AreaFlagTable::kFilter);
  c.g_eax = shown ? 1u : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0x1AF160, MapMarkers_CountCurrentArea) {
  c.icall_this(site(1), guest_addr::GameProgress_CountEntries, guest_data::GameProgress,
               MapMarker::kKindMap, support_key_a(), support_key_b(),
               guest_addr::MapMarker_Filter, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x1AF190, MapPanel_GetSelectedMarker) {
  int32_t selected = lds32(c.g_ecx + MapPanel::kSelectedMarker);
  c.g_eax = selected < 0 ? 0u : support_marker_at(c, site(1), static_cast<uint32_t>(selected));
  c.ret(0);
}

// Keeps the selected marker inside the current area's markers: below the first wraps to the last,
// past the last wraps to the first; no markers, no selection.
GUEST_FUNCTION(0x1AF300, MapPanel_WrapMarker) {
  uint32_t self = c.g_ecx;
  c.call_cdecl(site(1), MapMarkers_CountCurrentArea);
  int32_t n = static_cast<int32_t>(c.g_eax);
  int32_t selected = lds32(self + MapPanel::kSelectedMarker);
  if (n <= 0) {
    selected = MapPanel::kNoMarker;
  } else {
    if (selected < 0) selected = n - 1;
    if (selected >= n) selected = 0;
  }
  st32(self + MapPanel::kSelectedMarker, static_cast<uint32_t>(selected));
  c.ret(0);
}

GUEST_FUNCTION(0x1AF2A0, MapPanel_SendAreaMessage) {
  uint32_t self = c.g_ecx;
  uint32_t marker = c.arg(2);
  uint32_t msg = self + MapPanel::kMessage;
  st32(msg + PanelMessage::kSender, ld32(self + MapPanel::kObjectId));
  st32(msg + PanelMessage::kKind, static_cast<uint32_t>(PanelMessage::kKindArea));
  st32(msg + PanelMessage::kDetail, static_cast<uint32_t>(marker != 0 ? PanelMessage::kDetailAreaAndMarker
                                                                      : PanelMessage::kDetailArea));
  st32(msg + PanelMessage::kKeyA, c.arg(0));
  st32(msg + PanelMessage::kKeyB, c.arg(1));
  st32(msg + PanelMessage::kMarker, marker);
  c.vcall(site(1), self, MapPanel::kSlotNotify, msg, 0u);
  c.ret(12);
}

namespace {

// Next and previous marker: move, wrap, and when the selection changed aim the view at the new
// marker and tell the owner. The view itself moves later, step by step.
void support_step_marker(GuestContext& c, const GuestSite& site, uint32_t self, int32_t step) {
  int32_t old = lds32(self + MapPanel::kSelectedMarker);
  st32(self + MapPanel::kSelectedMarker, static_cast<uint32_t>(old + step));
  c.call_this(site(1), MapPanel_WrapMarker, self);
  int32_t now = lds32(self + MapPanel::kSelectedMarker);
  if (now != old && now >= 0) {
    uint32_t m = support_marker_at(c, site(2), static_cast<uint32_t>(now));
    if (m != 0) {
      uint32_t saved = self + MapPanel::kSavedView;
      st32(saved + Vec4::kX, ld32(m + MapMarker::kX));
      st32(saved + Vec4::kY, ld32(m + MapMarker::kY));
      st32(saved + Vec4::kZ, ld32(m + MapMarker::kZ));
      stf32(saved + Vec4::kW, 0.0f);
      c.call_this(site(3), MapPanel_SendAreaMessage, self, support_key_a(), support_key_b(), m);
    }
  }
  c.g_eax = 0;
}

}  // namespace

GUEST_FUNCTION(0x1AF370, MapPanel_NextMarker) {
  support_step_marker(c, site, c.g_ecx, 1);
  c.ret(0);
}

GUEST_FUNCTION(0x1AF420, MapPanel_PreviousMarker) {
  support_step_marker(c, site, c.g_ecx, -1);
  c.ret(0);
}

// Each step moves the view a fixed fraction of the remaining way towards the saved view.
GUEST_FUNCTION(0x1AF1D0, MapPanel_UpdateView) {
  uint32_t self = c.g_ecx;
  double k = ldf32(guest_data::FloatTenth);
  for (uint32_t i = 0; i < MapPanel::kViewWords; ++i) {
    uint32_t v = self + MapPanel::kView + 4 * i;
    double view = ldf32(v);
    double saved = ldf32(self + MapPanel::kSavedView + 4 * i);
    stf32(v, static_cast<float>(c.fprec(view + c.fprec(k * c.fprec(saved - view)))));
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1AEE70, MapPanel_Release) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ResourceHandle_Release, self + MapPanel::kBasePicture);
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenObject_ReleaseResource);
}

GUEST_FUNCTION(0x1AEE90, MapPanel_StepPackages) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_AssetStep, self, MapPanel::kPackageA);
  c.icall_this(site(2), guest_addr::TaskNode_AssetStep, self, MapPanel::kPackageB);
  c.ret(0);
}

GUEST_FUNCTION(0x1AEF20, MapPanel_DestroyShared) {
  uint32_t panel = ld32(guest_data::MapPanelObject);
  if (panel != 0) {
    c.vcall(site(1), panel, MapPanel::kSlotDestroy, 1u);
    st32(guest_data::MapPanelObject, 0u);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1AEF40, MapPage_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenItemA_Construct, self);
  st32(self, guest_data::MapPage_vtable);
  st32(self + MapPage::kPanel, 0u);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1AF0F0, PanelMessage_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PanelMessage::kSize, 0u);
  uint32_t msg = c.g_eax;
  if (msg != 0) {
    st32(msg + PanelMessage::kVtable, guest_data::PanelMessage_vtable);
    st32(msg + PanelMessage::kSender, 0u);
    st32(msg + PanelMessage::kKind, 0u);
    st32(msg + PanelMessage::kDetail, 0u);
    st32(msg + PanelMessage::kKeyA, kSupportNoKey);
    st32(msg + PanelMessage::kKeyB, kSupportNoKey);
    st32(msg + PanelMessage::kMarker, 0u);
  }
  c.g_eax = msg;
  c.ret(0);
}

GUEST_FUNCTION(0x1AF070, PanelMessage_GetType) {
  c.g_eax = guest_data::PanelMessage_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1AF080, PanelMessage_Destruct) {
  st32(c.g_ecx + PanelMessage::kVtable, guest_data::ScreenMessage_vtable);
  c.ret(0);
}
