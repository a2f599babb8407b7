// The load targets of the asset reference entries: a whole package through its PackageFile, a
// package-manager file through a queued load request, and one item of a loaded package. The
// manager reaches them only through their virtual slots.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/core/string_array.h"
#include "title/engine/data_packages/data_package.h"
#include "title/game/scene_setters/asset_refs.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace {

inline constexpr uint32_t kItemStateResident = 3;
inline constexpr uint32_t kItemStateMissing = 5;  // the package does not contain the item

uint32_t target_find_package(GuestContext& c, uint32_t ret, uint32_t key) {
  c.icall_cdecl(ret, guest_addr::SortedKeyTable_Find, key);
  return c.g_eax;
}

// The target's name built through its slot 2 into a temporary and released (diagnostics only).
void target_name_discarded(GuestContext& c, uint32_t ret_name, uint32_t ret_release,
                           uint32_t target) {
  GuestLocal text(c, RefString::kSize);
  st32(text.addr(), 0);
  c.vcall(ret_name, target, AssetTarget::kSlotGetName, text.addr());
  c.icall_this(ret_release, guest_addr::RefString_Release, text.addr());
}

}  // namespace

// --- package target ------------------------------------------------------------------------------

// -> 1: the package's load is started. Loading may not be suspended and the package may not be
// loaded already.
GUEST_FUNCTION(0x1E890, PackageTarget_StartLoad) {
  uint32_t target = c.g_ecx;
  uint32_t key = ld32(target + PackageTarget::kKey);
  if (ld32(guest_data::AssetRefManager + AssetRefManager::kLoadSuspend) != 0) {
    title_precondition_stop("PackageTarget_StartLoad: loading is suspended", site.entry);
  }
  {
    GuestLocal name(c, RefString::kSize);
    st32(name.addr(), 0);
    c.vcall(site(1), target, AssetTarget::kSlotGetName, name.addr());
    uint32_t f = target_find_package(c, site(2), key);
    if (f != 0 && ld32(f + PackageFile::kDataPackage) != 0) {
      title_precondition_stop("PackageTarget_StartLoad: package already loaded", site.entry);
    }
    c.icall_cdecl(site(3), guest_addr::PackageFile_Open, key, 1u, 0u);
    c.icall_this(site(4), guest_addr::RefString_Release, name.addr());
  }
  c.g_eax = 1;
  c.ret(0);
}

// The second entry two bytes in: the caller has already pushed the exception-frame state word the
// routine's first instruction pushes; the routine's epilogue takes it off with its frame.
GUEST_FUNCTION(0x1E892, PackageTarget_StartLoad_Entry1E892) {
  c.g_esp += 4;
  PackageTarget_StartLoad();
}

// (force) -> 1: the package released (at once with force).
GUEST_FUNCTION(0x1E820, PackageTarget_Unload) {
  uint32_t target = c.g_ecx;
  uint32_t force = c.arg(0);
  {
    GuestLocal name(c, RefString::kSize);
    st32(name.addr(), 0);
    c.vcall(site(1), target, AssetTarget::kSlotGetName, name.addr());
    c.icall_cdecl(site(2), guest_addr::PackageFile_ReleaseByKey, ld32(target + PackageTarget::kKey),
                  force != 0 ? 1u : 0u);
    c.icall_this(site(3), guest_addr::RefString_Release, name.addr());
  }
  c.g_eax = 1;
  c.ret(4);
}

// -> 1 when loaded or when the key table does not know the key; a poll that finds it not loaded
// is counted on the package's entry.
GUEST_FUNCTION(0x1F800, PackageTarget_IsReady) {
  uint32_t f = target_find_package(c, site(1), ld32(c.g_ecx + PackageTarget::kKey));
  uint32_t ready = 1;
  if (f != 0) {
    c.icall_this(site(2), guest_addr::AssetRefManager_FindPackageEntryByRecord,
                 guest_data::AssetRefManager, f);
    uint32_t e = c.g_eax;
    if (e == 0) title_precondition_stop("PackageTarget_IsReady: package not referenced", site.entry);
    if (ld32(f + PackageFile::kDataPackage) == 0) {
      st32(e + AssetRefEntry::kPollCount, ld32(e + AssetRefEntry::kPollCount) + 1);
    }
    if (lds32(e + AssetRefEntry::kPollCount) > AssetRefEntry::kPollReport) {
      c.icall_cdecl(site(3), guest_addr::PackageFile_StateName, f);
    }
    ready = ld32(f + PackageFile::kDataPackage) != 0 ? 1 : 0;
  }
  c.g_eax = ready;
  c.ret(0);
}

GUEST_FUNCTION(0x1E920, PackageTarget_GetState) {
  uint32_t f = target_find_package(c, site(1), ld32(c.g_ecx + PackageTarget::kKey));
  if (f == 0) title_precondition_stop("PackageTarget_GetState: key not found", site.entry);
  c.g_eax = ld32(f + PackageObject::kState);
  c.ret(0);
}

// --- file target ---------------------------------------------------------------------------------

// (package-manager entry): the target takes the entry and builds its load request for it.
GUEST_FUNCTION(0x1EA90, FileTarget_Init) {
  uint32_t target = c.g_ecx;
  uint32_t entry = c.arg(0);
  if (ld32(target + FileTarget::kEntry) != 0) {
    title_precondition_stop("FileTarget_Init: target already holds an entry", site.entry);
  }
  st32(target + FileTarget::kEntry, entry);
  c.icall_this(site(1), guest_addr::Node339abc_ctorNameRef, target + FileTarget::kRequest, entry,
               0u, 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x1EAF0, FileTarget_StartLoad) {
  c.icall_this(site(1), guest_addr::PackageManager_QueueEntry, ld32(guest_data::PackageManager),
               c.g_ecx + FileTarget::kRequest, 0u, 0u);
  c.g_eax = 1;
  c.ret(0);
}

// (force, ignored) -> 1: the request is given back and the target lets go of its entry, whose
// PackageFile word is cleared. (A target unloaded a second time holds no entry any more; the title
// would then clear the word at guest address 40, so that store is made only for a held entry.)
GUEST_FUNCTION(0x1EB10, FileTarget_Unload) {
  uint32_t target = c.g_ecx;
  c.icall_this(site(1), guest_addr::PackageManager_ReleaseEntry, ld32(guest_data::PackageManager),
               target + FileTarget::kRequest);
  uint32_t entry = ld32(target + FileTarget::kEntry);
  if (entry != 0) st32(entry + PackageFileRecord::kObject, 0);
  st32(target + FileTarget::kEntry, 0);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x1EB80, FileTarget_IsReady) {
  c.g_eax = ld32(c.g_ecx + FileTarget::kRequestState) == FileTarget::kStateLoaded ? 1 : 0;
  c.ret(0);
}

GUEST_FUNCTION(0x1E3E0, FileTarget_GetState) {
  c.g_eax = ld32(c.g_ecx + FileTarget::kRequestState);
  c.ret(0);
}

GUEST_FUNCTION(0x1E390, FileTarget_dtor) {
  uint32_t target = c.g_ecx;
  st32(target + AssetTarget::kVtable, guest_data::FileTarget_vtable);
  c.icall_this(site(1), guest_addr::Node339abc_dtor, target + FileTarget::kRequest);
  st32(target + AssetTarget::kVtable, guest_data::AssetTarget_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1E430, FileTarget_Delete) { deleting_dtor(c, site, FileTarget_dtor); }

// --- item target ---------------------------------------------------------------------------------

// -> 1 when the item's load is started; 0 while its package is not loaded, with one more unit of
// pending work for the manager so that it runs again.
GUEST_FUNCTION(0x1EC40, ItemTarget_StartLoad) {
  uint32_t target = c.g_ecx;
  uint32_t f = target_find_package(c, site(1), ld32(target + ItemTarget::kKey));
  uint32_t data = f != 0 ? ld32(f + PackageFile::kDataPackage) : 0;
  if (data != 0) {
    c.icall_this(site(2), guest_addr::DataPackage_EnsurePart, data, ld32(target + ItemTarget::kItem),
                 1u, 0u);
    c.g_eax = 1;
  } else {
    uint32_t pending = guest_data::AssetRefManager + AssetRefManager::kPendingWork;
    st32(pending, ld32(pending) + 1);
    c.g_eax = 0;
  }
  c.ret(0);
}

// (force, ignored) -> 1: the item gives back its data; with its package gone only its name is
// built and dropped.
GUEST_FUNCTION(0x1EC80, ItemTarget_Unload) {
  uint32_t target = c.g_ecx;
  uint32_t f = target_find_package(c, site(1), ld32(target + ItemTarget::kKey));
  uint32_t data = f != 0 ? ld32(f + PackageFile::kDataPackage) : 0;
  if (data != 0) {
    c.icall_this(site(2), guest_addr::PackageEntry_AdvanceState, data,
                 ld32(target + ItemTarget::kItem));
  } else {
    target_name_discarded(c, site(3), site(4), target);
  }
  c.g_eax = 1;
  c.ret(4);
}

// -> 1 when the item is resident, or when its loaded package does not contain it.
GUEST_FUNCTION(0x1FA00, ItemTarget_IsReady) {
  uint32_t target = c.g_ecx;
  uint32_t item = ld32(target + ItemTarget::kItem);
  uint32_t f = target_find_package(c, site(1), ld32(target + ItemTarget::kKey));
  if (f == 0) title_precondition_stop("ItemTarget_IsReady: key not found", site.entry);
  uint32_t data = ld32(f + PackageFile::kDataPackage);
  uint32_t ready = 0;
  if (data != 0) {
    c.icall_this(site(2), guest_addr::DataPackage_FindEntry16, data, item);
    if (c.g_eax == 0) {
      ready = 1;
    } else {
      c.icall_this(site(3), guest_addr::Package_GetEntryState84, data, item, 1u);
      ready = c.g_eax == kItemStateResident ? 1 : 0;
    }
  }
  c.g_eax = ready;
  c.ret(0);
}

// -> 0 nothing held (no package, or the item not resident), 3 resident, 5 not in the package.
GUEST_FUNCTION(0x1F9B0, ItemTarget_GetState) {
  uint32_t target = c.g_ecx;
  uint32_t item = ld32(target + ItemTarget::kItem);
  uint32_t f = target_find_package(c, site(1), ld32(target + ItemTarget::kKey));
  uint32_t data = f != 0 ? ld32(f + PackageFile::kDataPackage) : 0;
  uint32_t state = 0;
  if (data != 0) {
    c.icall_this(site(2), guest_addr::DataPackage_FindEntry16, data, item);
    if (c.g_eax == 0) {
      state = kItemStateMissing;
    } else {
      c.icall_this(site(3), guest_addr::Package_GetEntryState84, data, item, 1u);
      state = c.g_eax != 0 ? kItemStateResident : 0;
    }
  }
  c.g_eax = state;
  c.ret(0);
}

// --- shared methods ------------------------------------------------------------------------------

// (out RefString slot): the last part of the package-manager entry's name split at the title's
// separator, or the empty text without an entry.
GUEST_FUNCTION(0x1E9A0, AssetTarget_GetShortName) {
  uint32_t target = c.g_ecx;
  uint32_t out = c.arg(0);
  {
    GuestLocal result(c, RefString::kSize);
    st32(result.addr(), 0);
    uint32_t entry = ld32(target + AssetTarget::kEntry);
    if (entry != 0) {
      GuestLocal name(c, RefString::kSize);
      GuestLocal parts(c, StringArray::kSize);
      GuestLocal separator(c, RefString::kSize);
      st32(name.addr(), 0);
      c.icall_this(site(1), guest_addr::RefString_AssignCStr, name.addr(),
                   ld32(entry + PackageFileRecord::kName));
      c.icall_this(site(2), guest_addr::StringArray_Init, parts.addr(), 0u, 0xFFFFFFFFu);
      c.icall_this(site(3), guest_addr::RefString_InitFromCStr, separator.addr(),
                   guest_data::TextNameSeparator);
      c.icall_this(site(4), guest_addr::RefString_Split, name.addr(), parts.addr(),
                   separator.addr(), 0u);
      int32_t n = lds32(parts + StringArray::kCount);
      if (n > 0) {
        uint32_t last = ld32(parts + StringArray::kData) +
                        static_cast<uint32_t>(n - 1) * StringArray::kElementSize;
        c.icall_this(site(5), guest_addr::RefString_Assign, result.addr(), last);
      }
      c.icall_this(site(6), guest_addr::StringArray_Clear, parts.addr());
      c.icall_this(site(7), guest_addr::RefString_Release, separator.addr());
      c.icall_this(site(8), guest_addr::RefString_Release, name.addr());
    }
    st32(out, ld32(result.addr()));
    c.icall_this(site(9), guest_addr::RefString_AddRef, out);
    c.icall_this(site(10), guest_addr::RefString_Release, result.addr());
  }
  c.ret(4);
}

// (out RefString slot): the short name (or the empty text) and the item key formatted by the
// title's item-name format.
GUEST_FUNCTION(0x1EB90, ItemTarget_GetName) {
  uint32_t target = c.g_ecx;
  uint32_t out = c.arg(0);
  {
    GuestLocal short_name(c, RefString::kSize);
    GuestLocal full(c, RefString::kSize);
    st32(short_name.addr(), 0);
    st32(full.addr(), 0);
    c.call_this(site(1), AssetTarget_GetShortName, target, short_name.addr());
    uint32_t text = ld32(short_name.addr());
    if (text == 0) text = guest_data::TextEmpty;
    c.icall_cdecl(site(2), guest_addr::RefString_Format, full.addr(), guest_data::TextItemNameFormat,
                  text, ld32(target + ItemTarget::kItem));
    st32(out, ld32(full.addr()));
    c.icall_this(site(3), guest_addr::RefString_AddRef, out);
    c.icall_this(site(4), guest_addr::RefString_Release, full.addr());
    c.icall_this(site(5), guest_addr::RefString_Release, short_name.addr());
  }
  c.ret(4);
}

// (word, ignored) -> 1: the target lets go of its entry word.
GUEST_FUNCTION(0x1E950, AssetTarget_ClearObject) {
  st32(c.g_ecx + AssetTarget::kEntry, 0);
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x1E450, AssetTarget_dtor) {
  st32(c.g_ecx + AssetTarget::kVtable, guest_data::AssetTarget_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1E3F0, AssetTarget_DeleteInline) {
  deleting_dtor_vtable(c, site, guest_data::AssetTarget_vtable);
}

GUEST_FUNCTION(0x1E410, AssetTarget_Delete) { deleting_dtor(c, site, AssetTarget_dtor); }
