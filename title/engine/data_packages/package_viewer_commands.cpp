// The package viewer's command handler, the switch to another package and the package-information
// window.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

namespace C = ViewerCommand;

// The render-mode commands 0x30000 to 0x30006: bit 0 of the global flag word (-1 = unchanged) and
// the mode byte.
constexpr int8_t kModeBit[C::kRenderModeCount] = {0, 1, 0, 1, 0, 1, -1};
constexpr uint8_t kModeByte[C::kRenderModeCount] = {0, 6, 1, 0, 2, 3, 7};

// The debug pages of commands 0x90000 to 0x90002: their sizes.
constexpr uint32_t kDebugPageSizes[3] = {648, 704, 676};

// The renderer's slots called before a package change, in this order.
constexpr uint32_t kRendererSlotA = 15;
constexpr uint32_t kRendererSlotB = 14;

// The package-information window's flags, colour and place.
constexpr uint32_t kInfoFlags = 0x459E;
constexpr uint32_t kInfoColour = 0x64101010;  // bytes 0x10, 0x10, 0x10, 100
constexpr int32_t kInfoHeightMargin = 38;

// In the companion slot of a +108 entry: two words, the second added to the first and cleared.
constexpr uint32_t kSlotTotal = 4;
constexpr uint32_t kSlotPending = 8;

// Deletes the preview item (its slot 0 with 1).
void drop_preview(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t item = ld32(self + PackageViewer::kPreviewItem);
  if (item != 0) {
    c.vcall(ret, item, PackageViewer::kItemDeleteSlot, 1u);
    st32(self + PackageViewer::kPreviewItem, 0);
  }
}

}  // namespace

// (key, remember): switches to the package of the key: the old one is released at once, the new
// one opened and loaded, its companion counters folded, the menus, package information and page
// rebuilt.
GUEST_FUNCTION(0x1C9280, PackageViewer_SelectPackage) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint8_t remember = static_cast<uint8_t>(c.arg(1));
  uint32_t renderer = ld32(guest_data::RendererObject);
  c.vcall(site(1), renderer, kRendererSlotA);
  c.vcall(site(2), renderer, kRendererSlotB);
  c.icall_this(site(3), guest_addr::AssetManager_UnloadAll,
               ld32(guest_data::ActiveAssetManager));  // AssetManager_ReleaseObjects
  drop_preview(c, site(4), self);
  c.icall_cdecl(site(5), guest_addr::PackageFile_ReleaseByKey, ld32(self + PackageViewer::kViewerKey), 1u);
  c.icall_cdecl(site(6), guest_addr::Heap_Maintain, 0u, 1u);  // Heap_MaintainAll
  st32(self + PackageViewer::kViewerKey, key);
  c.icall_cdecl(site(7), guest_addr::PackageFile_Open, key, 0u, 0u);
  uint32_t package = c.g_eax;
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  if (dp != 0 && ld32(dp + DataPackage::kCompanion) != 0) {
    uint32_t table = dp + DataPackage::kTable108;
    int32_t count = lds16(table + IdTable::kCount);
    for (int32_t i = 0; i < count; ++i) {
      c.icall_cdecl(site(8), guest_addr::IdTable_Find, static_cast<uint32_t>(i), table, TableRow::kSize32);
      uint32_t entry = id_table_entry_base(table) + c.g_eax * TableRow::kSize32;
      c.icall_this(site(9), guest_addr::DataPackage_CompanionSlot, dp,
                   static_cast<uint32_t>(ld16(entry + TableRow::kSlot)));
      uint32_t slot = c.g_eax;
      if (slot != 0) {
        st32(slot + kSlotTotal, ld32(slot + kSlotTotal) + ld32(slot + kSlotPending));
        st32(slot + kSlotPending, 0);
      }
    }
  }
  c.icall_cdecl(site(10), guest_addr::PackageManager_WaitAll, 1u);  // PackageManager_Flush
  if (remember != 0) c.icall_this(site(11), guest_addr::PackageViewer_AddRecent, self, key);
  c.icall_this(site(12), guest_addr::PackageViewer_BuildContentsMenus, self);
  c.icall_this(site(13), guest_addr::PackageViewer_BuildActionsMenu, self);
  c.icall_this(site(14), guest_addr::PackageViewer_FillPackageInfo, self);
  c.icall_this(site(15), guest_addr::PackageViewer_RebuildPage, self);
  st32(self + PackageViewer::kPageIndex, 0);
  st32(self + PackageViewer::kShownIndex, 0);
  st32(self + PackageViewer::kSubIndex, 0);
  c.ret(8);
}

// Makes the package-information window once, placed below the menu bar over the screen, and fills
// it. Without memory for it nothing is made.
GUEST_FUNCTION(0x1C93B0, PackageViewer_OpenPackageInfo) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PackageViewer::kPackageInfoWindow) != 0) {
    c.ret(0);
    return;
  }
  uint32_t window = viewer_make_info_window(c, site(1), self, PackageViewer::kPackageInfoWindow, 0, kInfoFlags, 0,
                                            kInfoHeightMargin, kInfoColour);
  if (window == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::PackageViewer_FillPackageInfo, self);
  c.ret(0);
}

// (code): runs a menu command, selects a package (a key) or shows a page (kind | index). AL = 1.
GUEST_FUNCTION(0x1C9490, PackageViewer_HandleCommand) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t renderer = ld32(guest_data::RendererObject);
  if (code == C::kRebuildPage) {
    c.icall_this(site(1), guest_addr::PackageViewer_RebuildPage, self);
  } else if (code == C::kRebuildPackageMenus) {
    c.icall_this(site(2), guest_addr::PackageViewer_BuildPackageMenus, self);
  } else if (code >= C::kRenderModeFirst && code < C::kRenderModeFirst + C::kRenderModeCount) {
    uint32_t k = code - C::kRenderModeFirst;
    uint32_t params = guest_data::GlobalRenderParams;
    if (kModeBit[k] >= 0) {
      uint16_t flags = ld16(params + ViewerRenderMode::kFlags);
      st16(params + ViewerRenderMode::kFlags,
           static_cast<uint16_t>(kModeBit[k] != 0 ? (flags | 1u) : (flags & ~1u)));
    }
    st8(params + ViewerRenderMode::kMode, kModeByte[k]);
  } else if (code == C::kToggleSwitch) {
    st8(self + PackageViewer::kPackageSwitch, ld8(self + PackageViewer::kPackageSwitch) == 0 ? 1 : 0);
    c.icall_this(site(3), guest_addr::PackageViewer_BuildPackageMenus, self);
  } else if (code == C::kShowEntry || code == C::kCompanion) {
    // the actions menu's entries: nothing to do
  } else if (code == C::kPackageInfo) {
    c.call_this(site(4), PackageViewer_OpenPackageInfo, self);
  } else if (code == C::kEntryInfo) {
    c.icall_this(site(5), guest_addr::PackageViewer_OpenEntryInfo, self);
  } else if (code >= C::kDebugPageFirst && code < C::kDebugPageFirst + 3) {
    uint32_t k = code - C::kDebugPageFirst;
    const uint32_t ctors[3] = {guest_addr::CellPickPage_ctor, guest_addr::InspectorPageB_ctor,
                               guest_addr::OptionMenuPage_ctor};
    c.icall_cdecl(site(6), guest_addr::MemAlloc, kDebugPageSizes[k], 0u);
    uint32_t page = c.g_eax;
    if (page != 0) {
      c.icall_this(site(7), ctors[k], page);
      c.icall_this(site(8), guest_addr::Renderer_AddItem, renderer, page);
    }
  } else if (code == C::kClose) {
    c.icall_this(site(9), guest_addr::Renderer_ReleaseItem, renderer, self);
  } else if (code >= C::kFirstPackageKey) {
    c.call_this(site(10), PackageViewer_SelectPackage, self, code, 1u);
  } else {
    c.icall_this(site(11), guest_addr::AssetManager_UnloadAll,
                 ld32(guest_data::ActiveAssetManager));  // AssetManager_ReleaseObjects
    drop_preview(c, site(12), self);
    uint32_t kind = code & C::kKindMask;
    uint32_t index = code & C::kIndexMask;
    if (kind == C::kSubChoiceKind && ld32(self + PackageViewer::kPageKind) == C::kModelPage) {
      st32(self + PackageViewer::kSubIndex, index);
    } else {
      uint32_t old_kind = ld32(self + PackageViewer::kPageKind);
      st32(self + PackageViewer::kPageKind, kind);
      st32(self + PackageViewer::kPageIndex, index);
      st32(self + PackageViewer::kShownIndex, index);
      if (kind != old_kind) c.icall_this(site(13), guest_addr::PackageViewer_RebuildPage, self);
    }
  }
  c.set_al(1);
  c.ret(4);
}
