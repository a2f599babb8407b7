// The shared map panel: its record, construction, destruction and creators, its activation and
// the selection of the area it shows (view point, zoom and the notice to its owner).
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/scene_setters/resource_handle.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The panel's fixed view points (x, y, z as the title's float bit patterns), one per case of
// the fixed-view switch; the fifth case leaves the view.
constexpr uint32_t kPanelFixedViews[4][3] = {
    {0x42ABBA5Eu, 0x3F9C0831u, 0xC2ED178Du},  // 85.864, 1.219, -118.546
    {0xC2298312u, 0x40073B64u, 0x419874BCu},  // -42.378, 2.113, 19.057
    {0xC235E979u, 0x3F9645A2u, 0x418D999Au},  // -45.478, 1.174, 17.700
    {0xC00428F6u, 0x40B5E354u, 0xC2C19BA6u},  // -2.065, 5.684, -96.804
};

// Zoom: the picture width over the world width of the current area's base sheet, x87 steps kept
// on the stack until the quotient is stored (24 bits each at the title's control word); 1
// without a base sheet.
void panel_set_zoom(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_std(ret, guest_addr::MapSheets_FindBase,
              ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA),
              ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB));
  uint32_t sheet = c.g_eax;
  float zoom;
  if (sheet != 0) {
    double texels = std::fabs(c.fprec_sub(static_cast<double>(ldf32(sheet + MapSheet::kURight)),
                                          ldf32(sheet + MapSheet::kULeft)));
    double world = std::fabs(c.fprec_sub(static_cast<double>(ldf32(sheet + MapSheet::kXRight)),
                                         ldf32(sheet + MapSheet::kXLeft)));
    zoom = static_cast<float>(c.fprec_div(texels, world));
  } else {
    zoom = ldf32(guest_data::FloatOne);
  }
  stf32(self + MapPanel::kZoom, zoom);
}

}  // namespace

GUEST_FUNCTION(0x1B0E80, MapPanel_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenObjectA_ctor, self);
  st32(self, guest_data::MapPanel_vtable);
  stf32(self + MapPanel::kZoom, 1.0f);
  guest_fill32(self + MapPanel::kView, 0u, MapPanel::kViewWords);
  guest_copy(self + MapPanel::kSavedView, self + MapPanel::kView, Vec4::kSize);
  st32(self + MapPanel::kSelectedMarker, static_cast<uint32_t>(MapPanel::kNoMarker));
  guest_fill32(self + MapPanel::kBasePicture, ResourceHandle::kEmpty, ResourceHandle::kSize / 4);
  uint32_t message = self + MapPanel::kMessage;
  st32(message + PanelMessage::kVtable, guest_data::PanelMessage_vtable);
  st32(message + PanelMessage::kSender, 0);
  st32(message + PanelMessage::kKind, 0);
  st32(message + PanelMessage::kDetail, 0);
  st32(message + PanelMessage::kKeyA, 0xFFFFFFFFu);
  st32(message + PanelMessage::kKeyB, 0xFFFFFFFFu);
  st32(message + PanelMessage::kMarker, 0);
  st32(self + MapPanel::kFirstCellBit, static_cast<uint32_t>(MapPanel::kNoCells));
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1B0F40, MapPanel_GetType) {
  c.g_eax = guest_data::ShopConfirmDialog_ClassRecord;  // the map panel's type descriptor
  c.ret(0);
}

GUEST_FUNCTION(0x1B0F70, MapPanel_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self + MapPanel::kMessage + PanelMessage::kVtable, guest_data::ScreenMessage_vtable);
  c.icall_this(site(1), guest_addr::ResourceHandle_Release, self + MapPanel::kBasePicture);
  st32(self, guest_data::ScreenObjectA_vtable);
  c.icall_this(site(2), guest_addr::ScreenBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1B0F50, MapPanel_DeletingDtor) { deleting_dtor(c, site, MapPanel_Destruct); }

GUEST_FUNCTION(0x1B0FD0, MapPanel_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MapPanel::kSize, 0u);
  if (c.g_eax != 0) c.call_this(site(2), MapPanel_Construct, c.g_eax);
  c.ret(0);
}

GUEST_FUNCTION(0x1B1030, MapPanel_CreateShared) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MapPanel::kSize, 0u);
  if (c.g_eax != 0) c.call_this(site(2), MapPanel_Construct, c.g_eax);
  st32(guest_data::MapPanelObject, c.g_eax);
  c.ret(0);
}

// (keyA, keyB): the area becomes the one shown; the owner is told, the view is centred on the
// character (in its own world) or on the area's point, and the zoom follows the base sheet.
GUEST_FUNCTION(0x1B1390, MapPanel_SelectArea) {
  uint32_t self = c.g_ecx;
  uint32_t key_a = c.arg(0);
  uint32_t key_b = c.arg(1);
  uint32_t table = guest_data::AreaFlagTable;
  uint32_t a = key_a;
  uint32_t b = key_b;
  guest_fill32(self + MapPanel::kView, 0u, MapPanel::kViewWords);
  st32(self + MapPanel::kSelectedMarker, static_cast<uint32_t>(MapPanel::kNoMarker));

  if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kAreaMode) != 0) {
    c.icall_this(site(1), guest_addr::GameProgress_CountEntries, guest_data::GameProgress, MapMarker::kKindMap,
                 ld32(table + AreaFlagTable::kCurrentKeyA), ld32(table + AreaFlagTable::kCurrentKeyB),
                 guest_addr::MapMarker_Filter, 0u);
    if (static_cast<int32_t>(c.g_eax) <= 0) {
      GuestLocal p(c, AreaTable::kEntrySize);
      c.icall_this(site(2), guest_addr::AreaFlags_PreviousAreaWithMarkers, table, p.addr());
      if (lds32(p + AreaTable::kKeyA) == AreaTable::kNoArea) {
        c.icall_this(site(3), guest_addr::AreaFlags_NextAreaWithMarkers, table, p.addr());
      }
      // With no area with markers in reach the current area is kept as it is (rather than
      // becoming none).
      if (lds32(p + AreaTable::kKeyA) != AreaTable::kNoArea) {
        a = ld32(p + AreaTable::kKeyA);
        b = ld32(p + AreaTable::kKeyB);
        st32(table + AreaFlagTable::kCurrentKeyA, a);
        st32(table + AreaFlagTable::kCurrentKeyB, b);
      }
    }
  }

  c.icall_this(site(4), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key_a, key_b);
  uint32_t area = c.g_eax;
  if (area != 0) {
    uint32_t message = self + MapPanel::kMessage;
    st32(message + PanelMessage::kKind, static_cast<uint32_t>(PanelMessage::kKindArea));
    st32(message + PanelMessage::kSender, ld32(self + MapPanel::kObjectId));
    st32(message + PanelMessage::kDetail, static_cast<uint32_t>(PanelMessage::kDetailArea));
    st32(message + PanelMessage::kKeyA, a);
    st32(message + PanelMessage::kKeyB, b);
    st32(message + PanelMessage::kMarker, 0);
    c.vcall(site(5), self, MapPanel::kSlotNotify, message, 0u);
  }

  c.icall_this(site(6), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
               ld32(table + AreaFlagTable::kCurrentKeyA), ld32(table + AreaFlagTable::kCurrentKeyB));
  uint32_t world = c.g_eax != 0 ? ld32(c.g_eax + SmallObject::kNumberA) : 0u;
  c.icall_this(site(7), guest_addr::GameProgress_GetCurrentWord140, guest_data::GameProgress);
  if (world == c.g_eax && ld32(guest_data::ActiveCharacter) != 0) {
    uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
    guest_copy(self + MapPanel::kView, scene + MapCharacterScene::kPosition, Vec4::kSize);
  } else if (area != 0) {
    GuestLocal point(c, 12);
    c.icall_this(site(8), guest_addr::SmallObject_GetProgressEntry, area, point.addr());
    if (c.g_eax != 0) {
      guest_copy(self + MapPanel::kView, point.addr(), 12);
      st32(self + MapPanel::kViewW, 0);
    }
  }

  if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kFixedViews) != 0 && key_a >= MapPanel::kFixedKeyFirst &&
      key_a <= MapPanel::kFixedKeyLast) {
    uint32_t index = ld8(guest_data::MapPanel_SelectArea_CaseIndex + (key_a - MapPanel::kFixedKeyFirst));
    int32_t view_case = -1;
    // A byte past the five-entry table would read beyond it: no case.
    if (index < MapPanel::kFixedCases) {
      uint32_t target = ld32(guest_data::MapPanel_SelectArea_JumpTable + 4 * index);
      view_case = routine_case_rank(guest_data::MapPanel_SelectArea_JumpTable, MapPanel::kFixedCases,
                                    guest_addr::MapPanel_SelectArea, guest_data::MapPanel_SelectArea_JumpTable,
                                    target);
    }
    if (view_case >= 0 && view_case < 4) {
      st32(self + MapPanel::kViewX, kPanelFixedViews[view_case][0]);
      st32(self + MapPanel::kViewY, kPanelFixedViews[view_case][1]);
      st32(self + MapPanel::kViewZ, kPanelFixedViews[view_case][2]);
      st32(self + MapPanel::kViewW, 0);
    }
  }

  guest_copy(self + MapPanel::kSavedView, self + MapPanel::kView, Vec4::kSize);
  if ((ld32(self + ScreenRecord::kScreenFlags) & MapPanel::kAreaMode) != 0) {
    // The preselected marker moves the saved view; the view itself stays where it was put.
    uint32_t view[4];
    for (uint32_t i = 0; i < 4; ++i) view[i] = ld32(self + MapPanel::kView + 4 * i);
    c.icall_this(site(9), guest_addr::MapPanel_NextMarker, self);
    for (uint32_t i = 0; i < 4; ++i) st32(self + MapPanel::kView + 4 * i, view[i]);
  }
  panel_set_zoom(c, site(10), self);
  c.ret(8);
}

GUEST_FUNCTION(0x1B1700, MapPanel_Activate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ClearField112, self);
  uint32_t result = c.g_eax;
  panel_set_zoom(c, site(2), self);
  c.icall_this(site(3), guest_addr::ScreenObject_AttachSurface, self, 0u);
  c.call_this(site(4), MapPanel_SelectArea, self, ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyA),
              ld32(guest_data::AreaFlagTable + AreaFlagTable::kCurrentKeyB));
  c.g_eax = result;
  c.ret(0);
}
