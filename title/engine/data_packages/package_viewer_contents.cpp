// The package viewer's contents menu: one submenu per non-empty table of the selected package with
// one entry per table entry, whose code shows that entry on its page.
#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/platform.h"

namespace {

// One table of the contents menu: its descriptor and entry size, the submenu's text, code and
// field, the entry texts without and with a name, the page kind of its entry codes, and whether
// the labels carry the marker character.
struct ContentsTable {
  uint32_t table;
  uint32_t size;
  uint32_t title;
  int32_t code;
  uint32_t field;
  uint32_t plain;
  uint32_t named;
  uint32_t kind;
  bool marker;
};

constexpr int32_t kAnimationsCode = -6;
constexpr uint32_t kSubChoiceKind = 0x5000;
constexpr uint32_t kRemoveCodes[7] = {0u - 2, 0u - 3, 0u - 4, 0u - 5, 0u - 7, 0u - 8, 0u - 15};
constexpr uint32_t kClearedFields[7] = {PackageViewer::kMenu100, PackageViewer::kMenu108,
                                        PackageViewer::kMenu124, PackageViewer::kMenu132,
                                        PackageViewer::kMenu156, PackageViewer::kMenu196,
                                        PackageViewer::kMenu164};

// Adds the entries of one table to its submenu, each labelled with its name when its companion
// slot gives one, else with its index. The label buffer is sized to the format and the name.
void add_table_entries(GuestContext& c, uint32_t ret, uint32_t dp, uint32_t menu, uint32_t table,
                       uint32_t size, uint32_t plain, uint32_t named, uint32_t code_base, bool marker) {
  for (uint32_t i = 0; static_cast<int32_t>(i) < lds16(table + IdTable::kCount); ++i) {
    c.icall_cdecl(ret, guest_addr::IdTable_Find, i, table, size);
    int32_t index = static_cast<int32_t>(c.g_eax);
    uint32_t entry = index < 0 ? 0 : id_table_entry_base(table) + static_cast<uint32_t>(index) * size;
    uint32_t slot = 0;
    if (entry != 0) {
      c.icall_cdecl(ret, guest_addr::PackageRef_GetPart, dp,
                    static_cast<uint32_t>(ld16(entry + TableRow::kSlot)));  // DataPackage_CompanionSlotFor
      slot = c.g_eax;
    }
    uint32_t name = slot == 0 ? 0 : guest_self_relative(slot);
    uint32_t format = slot == 0 ? plain : named;
    uint32_t room = (guest_strlen(format) + (name == 0 ? 0 : guest_strlen(name)) + 32 + 3) & ~3u;
    GuestLocal label(c, room, 4);
    uint32_t value = slot == 0 ? i : name;
    if (marker) {
      bool typed_index = entry != 0 && (ld32(entry + TableRow::kKey) & TypedId::kPlainFlag) != 0;
      uint32_t ch = static_cast<uint32_t>(static_cast<int32_t>(
          lds8(guest_data::ContentsMarkerChars + (typed_index ? 0 : 1))));
      c.icall_cdecl(ret, guest_addr::Crt_sprintf, label.addr(), format, ch, value);
    } else {
      c.icall_cdecl(ret, guest_addr::Crt_sprintf, label.addr(), format, value);
    }
    viewer_menu_add(c, ret, menu, label.addr(), code_base + i, false);
  }
}

}  // namespace

// Removes the previous package's submenus and adds one submenu per non-empty table of the
// selected package (the animations the model page can bind nested in the +108 submenu).
GUEST_FUNCTION(0x1C6200, PackageViewer_BuildContentsMenus) {
  uint32_t self = c.g_ecx;
  uint32_t contents = ld32(self + PackageViewer::kContentsMenu);
  for (uint32_t code : kRemoveCodes) {
    c.icall_this(site(1), guest_addr::NamedList_RemoveByValue, contents, code, 1u);  // NamedList_RemoveByCode
  }
  for (uint32_t field : kClearedFields) st32(self + field, 0);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(self + PackageViewer::kViewerKey));
  uint32_t package = c.g_eax;
  uint32_t dp = package == 0 ? 0 : ld32(package + PackageFile::kDataPackage);
  if (dp == 0) {
    c.ret(0);
    return;
  }
  const ContentsTable tables[7] = {
      {DataPackage::kTable100, 20, guest_data::TextContentsTable100, -2, PackageViewer::kMenu100,
       guest_data::TextContentsEntry100, guest_data::TextContentsEntryNamed, 0x1000, true},
      {DataPackage::kTable108, 32, guest_data::TextContentsTable108, -3, PackageViewer::kMenu108,
       guest_data::TextContentsEntry108, guest_data::TextContentsEntryNamed, 0x2000, true},
      {DataPackage::kTable124, 16, guest_data::TextContentsTable124, -4, PackageViewer::kMenu124,
       guest_data::TextContentsEntry124, guest_data::TextContentsEntryNamed, 0x3000, true},
      {DataPackage::kTable156, 16, guest_data::TextContentsTable156, -7, PackageViewer::kMenu156,
       guest_data::TextContentsEntry156, guest_data::TextContentsEntryNamed, 0x6000, true},
      {DataPackage::kTable164, 16, guest_data::TextContentsTable164, -15, PackageViewer::kMenu164,
       guest_data::TextContentsEntry164, guest_data::TextContentsEntryNamed, 0x8000, true},
      {DataPackage::kTable196, 28, guest_data::TextContentsTable196, -8, PackageViewer::kMenu196,
       guest_data::TextContentsEntry196, guest_data::TextContentsEntryNamed, 0x7000, true},
      {DataPackage::kTable132, 16, guest_data::TextContentsTable132, -5, PackageViewer::kMenu132,
       guest_data::TextContentsEntry132, guest_data::TextContentsEntry132Named, 0x4000, false}};
  for (const ContentsTable& t : tables) {
    uint32_t table = dp + t.table;
    if (lds16(table + IdTable::kCount) == 0) continue;
    uint32_t menu = viewer_menu_add(c, site(3), contents, t.title, static_cast<uint32_t>(t.code), true);
    st32(self + t.field, menu);
    if (t.table == DataPackage::kTable108) {
      uint32_t animations = viewer_menu_add(c, site(4), menu, guest_data::TextContentsAnimations,
                                      static_cast<uint32_t>(kAnimationsCode), true);
      st32(self + PackageViewer::kAnimationsSubmenu, animations);
      viewer_menu_add(c, site(5), animations, guest_data::TextContentsNoAnimation, kSubChoiceKind, false);
      add_table_entries(c, site(6), dp, animations, dp + DataPackage::kTable116, TableRow::kSize28,
                        guest_data::TextContentsAnimation, guest_data::TextContentsEntryNamed,
                        kSubChoiceKind + 1, true);
    }
    add_table_entries(c, site(7), dp, menu, table, t.size, t.plain, t.named, t.kind, t.marker);
  }
  c.ret(0);
}
