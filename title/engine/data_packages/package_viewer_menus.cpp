// The package viewer's package menus, filled from the package manager's list of package files, and
// its list of the five most recently viewed packages.
#include "runtime/core/guest.h"
#include "title/engine/core/named_object.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/platform.h"

namespace {

namespace M = ViewerPackageMenus;

// The characters of a RefString (the empty text when it has none).
uint32_t ref_chars(uint32_t handle) {
  uint32_t chars = ld32(handle + RefString::kChars);
  return chars == 0 ? guest_data::TextEmpty : chars;
}

// Adds a shared copy of name with code to menu (the name's handle is passed as is).
void add_name_entry(GuestContext& c, uint32_t ret, uint32_t menu, uint32_t name, uint32_t code) {
  c.icall_this(ret, guest_addr::NamedList_AddExisting, menu, name, code);
}

// Room for a formatted menu text: the title's 128 bytes, more when the format and the longest value
// (a text of `text_length` characters or a number) could need it, so that no text runs past its
// buffer on the guest stack.
uint32_t text_room(uint32_t format, uint32_t text_length) {
  uint32_t need = guest_strlen(format) + text_length + 16;
  return ((need > M::kTextBuffer ? need : M::kTextBuffer) + 3) & ~3u;
}

// The viewer's settings object at object: a named object constructed with the settings' name
// (call sites 1 to 3).
void open_viewer_settings(GuestContext& c, GuestSite site, uint32_t object) {
  GuestLocal name(c, RefString::kSize, 4);
  c.icall_this(site(1), guest_addr::RefString_InitFromCStr, name.addr(), guest_data::TextPackageViewerSettings);
  c.icall_this(site(2), guest_addr::NamedObject_ctor, object, name.addr());
  c.icall_this(site(3), guest_addr::RefString_Release, name.addr());
}

}  // namespace

// Fills the six package submenus from the first directory's package files, sorted by name: all
// listed packages, the two groups, the alphabetical buckets, the flagged ones, and the packages in
// another state; the records are sorted by key again at the end.
GUEST_FUNCTION(0x1C5220, PackageViewer_BuildPackageMenus) {
  uint32_t self = c.g_ecx;
  uint32_t manager = ld32(guest_data::PackageManager);
  uint32_t directory = ld32(ld32(manager + M::kManagerDirectories));
  uint32_t records = directory + M::kDirectoryRecords;
  for (uint32_t k = 0; k < M::kMenuSlots; ++k) {
    uint32_t menu = ld32(self + PackageViewer::kPackageSubmenus + 4 * k);
    if (menu != 0) c.icall_this(site(1), guest_addr::NamedList_Clear, menu);
  }
  uint32_t buckets[M::kBuckets] = {};
  auto submenu = [&](uint32_t k) { return ld32(self + PackageViewer::kPackageSubmenus + 4 * k); };
  bool admit_hidden = ld8(self + PackageViewer::kPackageSwitch) != 0;
  viewer_menu_add(c, site(2), submenu(0),
                  admit_hidden ? guest_data::TextPackageToggleOn : guest_data::TextPackageToggleOff,
                  M::kToggleCommand, false);
  c.icall_this(site(3), guest_addr::PackageDirectory_SortByName, records);  // PackageList_SortByName
  int32_t count = lds32(records + M::kRecordsCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t r = ld32(records + M::kRecordsData) + static_cast<uint32_t>(i) * PackageFileRecord::kSize;
    uint32_t key = ld32(r + PackageFileRecord::kKey);
    uint32_t flags = ld32(r + PackageFileRecord::kFlags);
    uint32_t state = ld32(r + M::kRecordState);
    if ((key & TypedId::kClassMask) != M::kPackageClass || state == 0) continue;
    if (!admit_hidden && (flags & M::kFlagHidden) != 0) continue;
    GuestLocal name(c, RefString::kSize, 4);
    viewer_last_path_component(c, site(4), ld32(r + M::kRecordPath), name.addr());
    if (state == M::kListedState) {
      add_name_entry(c, site(5), submenu(0), name.addr(), key);
      add_name_entry(c, site(6), submenu((flags & M::kFlagGroupB) == 0 ? 1 : 2), name.addr(), key);
      if ((flags & M::kFlagFlagged) != 0) add_name_entry(c, site(7), submenu(4), name.addr(), key);
      c.icall_this(site(8), guest_addr::RefString_MakeUpper, name.addr());  // RefString_ToUpper
      uint32_t ch = ld8(ref_chars(name.addr()));
      uint32_t bucket = ch % M::kBuckets;
      if (buckets[bucket] == 0) {
        GuestLocal title(c, text_room(guest_data::TextBucketTitleFormat, 1), 4);
        c.icall_cdecl(site(9), guest_addr::Crt_sprintf, title.addr(), guest_data::TextBucketTitleFormat, ch);
        GuestLocal title_name(c, RefString::kSize, 4);
        c.icall_this(site(10), guest_addr::RefString_InitFromCStr, title_name.addr(), title.addr());
        c.icall_this(site(11), guest_addr::NamedList_Add, submenu(3), title_name.addr(), 0u - bucket);
        buckets[bucket] = c.g_eax;
        c.icall_this(site(12), guest_addr::RefString_Release, title_name.addr());
      }
      add_name_entry(c, site(13), buckets[bucket], name.addr(), key);
    } else {
      GuestLocal line(c, text_room(guest_data::TextPackageStateFormat, guest_strlen(ref_chars(name.addr()))), 4);
      c.icall_cdecl(site(14), guest_addr::Crt_sprintf, line.addr(), guest_data::TextPackageStateFormat,
                    ref_chars(name.addr()), state);
      viewer_menu_add(c, site(15), submenu(5), line.addr(), 0u, false);
    }
    c.icall_this(site(16), guest_addr::RefString_Release, name.addr());
  }
  c.icall_this(site(17), guest_addr::PackageDirectory_SortByKey, records);  // PackageList_SortByKey
  c.ret(0);
}

// Removes the entries of the recent packages from the package menu.
GUEST_FUNCTION(0x1C55C0, PackageViewer_RemoveRecentEntries) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < PackageViewer::kRecentCount; ++k) {
    uint32_t key = ld32(self + PackageViewer::kRecentKeys + 4 * k);
    if (key != 0) {
      c.icall_this(site(1), guest_addr::NamedList_RemoveByValue, ld32(self + PackageViewer::kPackageMenu),
                   key, 0u);  // NamedList_RemoveByCode
    }
  }
  c.ret(0);
}

// Reads the five recent keys from the viewer's settings (the read answers its default, 0) and
// enters the packages the manager knows in the package menu.
GUEST_FUNCTION(0x1C55F0, PackageViewer_LoadRecent) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal object(c, NamedObject::kSize, 4);
    open_viewer_settings(c, site, object.addr());
    guest_fill32(self + PackageViewer::kRecentKeys, 0, PackageViewer::kRecentCount);
    uint32_t k = 0;
    for (uint32_t i = 0; i < PackageViewer::kRecentCount; ++i) {
      GuestLocal setting(c, text_room(guest_data::TextRecentSettingFormat, 0), 4);
      c.icall_cdecl(site(4), guest_addr::Crt_sprintf, setting.addr(), guest_data::TextRecentSettingFormat, i);
      c.icall_this(site(5), guest_addr::ReturnSecondArgument, object.addr(), setting.addr(), 0u);
      uint32_t value = c.g_eax;
      c.icall_this(site(6), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager), value);
      uint32_t record = c.g_eax;
      if (record == 0) continue;
      st32(self + PackageViewer::kRecentKeys + 4 * k++, value);
      GuestLocal name(c, RefString::kSize, 4);
      viewer_last_path_component(c, site(7), ld32(record + ViewerPackageMenus::kRecordPath), name.addr());
      add_name_entry(c, site(8), ld32(self + PackageViewer::kPackageMenu), name.addr(), value);
      c.icall_this(site(9), guest_addr::RefString_Release, name.addr());
    }
    c.icall_this(site(10), guest_addr::NamedObject_dtor, object.addr());
  }
  c.ret(0);
}

// Hands the five recent keys to the settings' write operation (which keeps nothing).
GUEST_FUNCTION(0x1C5740, PackageViewer_SaveRecent) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal object(c, NamedObject::kSize, 4);
    open_viewer_settings(c, site, object.addr());
    for (uint32_t i = 0; i < PackageViewer::kRecentCount; ++i) {
      GuestLocal setting(c, text_room(guest_data::TextRecentSettingFormat, 0), 4);
      c.icall_cdecl(site(4), guest_addr::Crt_sprintf, setting.addr(), guest_data::TextRecentSettingFormat, i);
      c.icall_this(site(5), guest_addr::Character_EmptyStateHandler, object.addr(), setting.addr(),
                   ld32(self + PackageViewer::kRecentKeys + 4 * i));
    }
    c.icall_this(site(6), guest_addr::NamedObject_dtor, object.addr());
  }
  c.ret(0);
}

// (key): makes the key the most recent one (moved up when already listed, else the oldest drops
// out), stores the list and reads it back.
GUEST_FUNCTION(0x1C57E0, PackageViewer_AddRecent) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  c.call_this(site(1), PackageViewer_RemoveRecentEntries, self);
  uint32_t keys = self + PackageViewer::kRecentKeys;
  uint32_t i = PackageViewer::kRecentCount - 1;
  for (uint32_t k = 0; k < PackageViewer::kRecentCount - 1; ++k) {
    if (ld32(keys + 4 * k) == key) {
      i = k;
      break;
    }
  }
  guest_copy(keys + 4, keys, 4 * i);
  st32(keys, key);
  c.call_this(site(2), PackageViewer_SaveRecent, self);
  c.call_this(site(3), PackageViewer_LoadRecent, self);
  c.ret(4);
}
