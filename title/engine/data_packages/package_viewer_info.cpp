// The package viewer's information displays: the entry-information window, the size sums of the
// package-information page and the statistics callbacks of the entry information.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"

namespace {

constexpr uint32_t kStatTags = 5;   // tags 0 to 4 of the tag mask
constexpr uint32_t kStatChunk = 5;  // the chunk whose first word the maximum takes
constexpr uint32_t kFlagBit8Shift = 8;
constexpr uint32_t kObjectFlags = 4;
constexpr uint32_t kObjectTaggedBlock = 64;
constexpr uint32_t kObjectBlock68 = 68;  // s32, self-relative offset
constexpr uint32_t kDescriptorSlot = 0;
constexpr uint32_t kSlotSize = 4;  // in a companion slot: its size word

}  // namespace

// Sums the sizes of the companion data of every entry of one class (only those of one part,
// unless part is -1).
GUEST_FUNCTION(0x1C4B00, PackageViewer_SumClassSizes) {
  uint32_t dp = c.arg(0);
  uint32_t base = c.arg(1) | TypedId::kPlainFlag;
  uint32_t part = c.arg(2);
  c.icall_this(site(1), guest_addr::DataPackage_TableForId, dp, base);
  uint32_t table = c.g_eax;
  uint32_t sum = 0;
  if (table != 0) {
    int32_t count = lds16(table + IdTable::kCount);
    for (int32_t i = 0; i < count; ++i) {
      c.icall_this(site(2), guest_addr::DataPackage_FindEntryById, dp, base + static_cast<uint32_t>(i));
      uint32_t entry = c.g_eax;
      if (part != 0xFFFFFFFFu && (ld16(entry + TableRow::kPart) & 0x7FFFu) != part) continue;
      c.icall_this(site(3), guest_addr::DataPackage_CompanionSlotByEntry, dp, entry);
      if (c.g_eax != 0) sum += ld32(c.g_eax + kSlotSize);
    }
  }
  c.g_eax = sum;
  c.ret(12);
}

// (object): bit 8 of its word +4.
GUEST_FUNCTION(0x1C4870, PackageViewer_StatFlagBit8) {
  c.g_eax = (ld32(c.arg(0) + kObjectFlags) >> kFlagBit8Shift) & 1;
  c.ret(0);
}

// (object): the tags 0 to 4 present in its tagged block.
GUEST_FUNCTION(0x1C4880, PackageViewer_StatTagMask) {
  uint32_t block = c.arg(0) + kObjectTaggedBlock;
  uint32_t mask = 0;
  for (uint32_t n = 0; n < kStatTags; ++n) {
    c.icall_this(site(1), guest_addr::TaggedBlock_Find, block, n);
    if (c.g_eax != 0) mask |= 1u << n;
  }
  c.g_eax = mask;
  c.ret(0);
}

// Makes the entry-information window once: a property page of kind 1 placed under the menu bar
// across the screen and handed to the renderer. Without memory for it nothing is made.
GUEST_FUNCTION(0x1C5840, PackageViewer_OpenEntryInfo) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PackageViewer::kEntryInfoWindow) != 0) {
    c.ret(0);
    return;
  }
  viewer_make_info_window(c, site(1), self, PackageViewer::kEntryInfoWindow, 1, PackageInfoWindow::kEntryFlags,
                          PackageInfoWindow::kEntryHeight, 0, PackageInfoWindow::kEntryColour);
  c.ret(0);
}

// (object): 1 when its self-relative word +68 names a block.
GUEST_FUNCTION(0x1C5910, PackageViewer_StatHasBlock68) {
  uint32_t object = c.arg(0);
  int32_t v = lds32(object + kObjectBlock68);
  uint32_t has = (v != 0 && object + kObjectBlock68 + static_cast<uint32_t>(v) != 0) ? 1 : 0;
  c.g_eax = has;
  c.g_ecx = has;
  c.ret(0);
}

// (object): for a mesh, raises the statistics word to the first word of its chunk 5. EAX = 0.
GUEST_FUNCTION(0x1C5940, PackageViewer_StatMaxChunk5) {
  uint32_t object = c.arg(0);
  c.vcall(site(1), object, kDescriptorSlot);
  if (class_chain_contains(c.g_eax, guest_data::Mesh_TypeDescriptor)) {
    c.icall_this(site(2), guest_addr::ChunkDirectory_Find, object, kStatChunk);
    uint32_t chunk = c.g_eax;
    if (chunk != 0) {
      int32_t value = lds32(chunk);
      if (value > lds32(guest_data::PreviewParamLimitA)) {
        st32(guest_data::PreviewParamLimitA, static_cast<uint32_t>(value));
      }
    }
  }
  c.g_eax = 0;
  c.ret(0);
}

// (flags): clears the owning viewer's pointer to this window, destroys the page, frees on request.
GUEST_FUNCTION(0x1C59A0, PackageInfoWindow_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::PackageInfoWindow_vtable);
    uint32_t viewer = ld32(self + PackageInfoWindow::kViewer);
    st32(viewer + (ld32(self + PackageInfoWindow::kKind) != 0 ? PackageViewer::kEntryInfoWindow
                                                              : PackageViewer::kPackageInfoWindow),
         0);
    c.icall_this(site(1), guest_addr::TextTablePage_dtor, self);  // PropertyPage_dtor
  });
}
