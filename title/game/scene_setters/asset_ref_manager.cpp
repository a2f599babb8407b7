// The asset reference manager: one entry per distinct package, package-manager file or package
// item in use, counted by its users, loaded lazily and in batches by the update, and collected
// back into the pool some updates after its last release.
#include "title/game/scene_setters/asset_refs.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/core/ref_string.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

uint32_t asset_target(uint32_t entry) { return ld32(entry + AssetRefEntry::kActiveTarget); }
int32_t asset_count(uint32_t entry) { return lds32(entry + AssetRefEntry::kCount); }
void asset_set_count(uint32_t entry, int32_t v) {
  st32(entry + AssetRefEntry::kCount, static_cast<uint32_t>(v));
}

// Appends entry to the end of list.
void asset_list_append(uint32_t list, uint32_t entry) {
  uint32_t last = ld32(list + AssetRefList::kLast);
  st32(entry + AssetRefEntry::kList, list);
  st32(entry + AssetRefEntry::kNext, 0);
  st32(entry + AssetRefEntry::kPrev, last);
  if (last != 0) {
    st32(last + AssetRefEntry::kNext, entry);
  } else {
    st32(list + AssetRefList::kFirst, entry);
  }
  st32(list + AssetRefList::kLast, entry);
  st32(list + AssetRefList::kCount, ld32(list + AssetRefList::kCount) + 1);
}

// Takes entry out of list, joining its neighbours (or the list's ends).
void asset_list_unlink(uint32_t list, uint32_t entry) {
  uint32_t next = ld32(entry + AssetRefEntry::kNext);
  uint32_t prev = ld32(entry + AssetRefEntry::kPrev);
  if (next != 0) {
    st32(next + AssetRefEntry::kPrev, prev);
  } else {
    st32(list + AssetRefList::kLast, prev);
  }
  if (prev != 0) {
    st32(prev + AssetRefEntry::kNext, next);
  } else {
    st32(list + AssetRefList::kFirst, next);
  }
  st32(list + AssetRefList::kCount, ld32(list + AssetRefList::kCount) - 1);
}

// The first active entry of a kind whose words match; 0 when none.
template <class Match>
uint32_t asset_find(uint32_t manager, uint32_t kind, Match match) {
  for (uint32_t e = ld32(manager + AssetRefManager::kActive + AssetRefList::kFirst); e != 0;
       e = ld32(e + AssetRefEntry::kNext)) {
    if (ld32(e + AssetRefEntry::kKind) == kind && match(e)) return e;
  }
  return 0;
}

uint32_t asset_find_package(uint32_t manager, uint32_t key) {
  return asset_find(manager, AssetRefEntry::kKindPackage, [key](uint32_t e) {
    return ld32(e + AssetRefEntry::kPackageTarget + PackageTarget::kKey) == key;
  });
}

uint32_t asset_find_file(uint32_t manager, uint32_t file) {
  return asset_find(manager, AssetRefEntry::kKindFile, [file](uint32_t e) {
    return ld32(e + AssetRefEntry::kFileTarget + FileTarget::kEntry) == file;
  });
}

uint32_t asset_find_item(uint32_t manager, uint32_t key, uint32_t item) {
  return asset_find(manager, AssetRefEntry::kKindItem, [key, item](uint32_t e) {
    return ld32(e + AssetRefEntry::kItemTarget + ItemTarget::kKey) == key &&
           ld32(e + AssetRefEntry::kItemTarget + ItemTarget::kItem) == item;
  });
}

// A lookup whose entry must exist.
uint32_t asset_require(uint32_t entry, const char* routine, uint32_t guest) {
  if (entry == 0) title_precondition_stop(routine, guest);
  return entry;
}

// A release: one user less; the count may not go below 0.
void asset_release(uint32_t entry, const char* routine, uint32_t guest) {
  int32_t count = asset_count(entry) - 1;
  asset_set_count(entry, count);
  if (count < 0) title_precondition_stop(routine, guest);
}

// A free entry from the pool. The pool holds 128 entries; when every one is on the active list
// the title would go on with a null entry and write over low memory, so the program stops with a
// report instead.
uint32_t asset_take_free(GuestContext& c, uint32_t ret, uint32_t manager, uint32_t guest) {
  c.call_this(ret, AssetRefList_PopFront, manager + AssetRefManager::kPool);
  uint32_t entry = c.g_eax;
  if (entry == 0) {
    title_precondition_stop("AssetRefManager: all 128 asset references are in use", guest);
  }
  return entry;
}

// A discarded diagnostic text: formatted into a temporary RefString and released at once.
template <class... A>
void asset_diagnostic(GuestContext& c, uint32_t ret_format, uint32_t ret_release, uint32_t format,
                      A... values) {
  GuestLocal text(c, RefString::kSize);
  st32(text.addr(), 0);
  c.icall_cdecl(ret_format, guest_addr::RefString_Format, text.addr(), format, values...);
  c.icall_this(ret_release, guest_addr::RefString_Release, text.addr());
}

// The target's name built through its slot 2 into a temporary and released (diagnostics only).
void asset_target_name(GuestContext& c, uint32_t ret_name, uint32_t ret_release, uint32_t target) {
  GuestLocal text(c, RefString::kSize);
  st32(text.addr(), 0);
  c.vcall(ret_name, target, AssetTarget::kSlotGetName, text.addr());
  c.icall_this(ret_release, guest_addr::RefString_Release, text.addr());
}

// The poll of a package's PackageFile f (non-zero): counts a poll that finds it not loaded on the
// package's entry, names its state past 1000 such polls, and answers whether it is loaded.
bool asset_poll_package(GuestContext& c, uint32_t ret_find, uint32_t ret_name, uint32_t manager,
                        uint32_t f, uint32_t guest) {
  c.call_this(ret_find, AssetRefManager_FindPackageEntryByRecord, manager, f);
  uint32_t e = asset_require(c.g_eax, "AssetRefManager: polled package is not referenced", guest);
  if (ld32(f + PackageFile::kDataPackage) == 0) {
    st32(e + AssetRefEntry::kPollCount, ld32(e + AssetRefEntry::kPollCount) + 1);
  }
  if (lds32(e + AssetRefEntry::kPollCount) > AssetRefEntry::kPollReport) {
    c.call_cdecl(ret_name, PackageFile_StateName, f);
  }
  return ld32(f + PackageFile::kDataPackage) != 0;
}

uint32_t asset_sorted_find(GuestContext& c, uint32_t ret, uint32_t key) {
  c.icall_cdecl(ret, guest_addr::SortedKeyTable_Find, key);
  return c.g_eax;
}

}  // namespace

// --- lists ---------------------------------------------------------------------------------------

// this = a list: its first entry taken out with its links cleared, or 0 for an empty list.
GUEST_FUNCTION(0x1E340, AssetRefList_PopFront) {
  uint32_t list = c.g_ecx;
  uint32_t entry = ld32(list + AssetRefList::kFirst);
  if (entry != 0) {
    uint32_t next = ld32(entry + AssetRefEntry::kNext);
    uint32_t prev = ld32(entry + AssetRefEntry::kPrev);
    if (next != 0) {
      st32(next + AssetRefEntry::kPrev, prev);
    } else {
      st32(list + AssetRefList::kLast, prev);
    }
    if (prev != 0) {
      st32(prev + AssetRefEntry::kNext, next);
    } else {
      st32(list + AssetRefList::kFirst, next);
    }
    uint32_t owner = ld32(entry + AssetRefEntry::kList);
    if (owner != 0) st32(owner + AssetRefList::kCount, ld32(owner + AssetRefList::kCount) - 1);
    st32(entry + AssetRefEntry::kNext, 0);
    st32(entry + AssetRefEntry::kPrev, 0);
    st32(entry + AssetRefEntry::kList, 0);
  }
  c.g_eax = entry;
  c.ret(0);
}

// (entry, new) -> the active target's word +4: a new entry joins the active list; a released
// entry that an update has seen (negative count) restarts from 0; then one user more.
GUEST_FUNCTION(0x1E670, AssetRefManager_LinkEntry) {
  uint32_t manager = c.g_ecx;
  uint32_t entry = c.arg(0);
  uint32_t is_new = c.arg(1);
  st32(entry + AssetRefEntry::kPollCount, 0);
  if (is_new != 0) {
    asset_list_append(manager + AssetRefManager::kActive, entry);
    st32(manager + AssetRefManager::kPendingWork, ld32(manager + AssetRefManager::kPendingWork) + 1);
  }
  if (asset_count(entry) < 0) {
    st32(manager + AssetRefManager::kPendingWork, ld32(manager + AssetRefManager::kPendingWork) + 1);
    asset_set_count(entry, 0);
  }
  asset_set_count(entry, asset_count(entry) + 1);
  c.g_eax = ld32(asset_target(entry) + AssetTarget::kEntry);
  c.ret(8);
}

// --- package keys --------------------------------------------------------------------------------

// (key), cdecl: the package manager's entry of the key; a miss builds a discarded diagnostic.
GUEST_FUNCTION(0x1E720, AssetRefManager_FindPackageEntry) {
  uint32_t key = c.arg(0);
  c.icall_this(site(1), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager), key);
  uint32_t e = c.g_eax;
  if (e == 0) {
    asset_diagnostic(c, site(2), site(3), guest_data::TextNoPackageEntryFormat, key);
  }
  c.g_eax = e;
  c.ret(0);
}

// (key), cdecl -> 1 when the key's package-manager entry is marked as a package.
GUEST_FUNCTION(0x1E790, AssetRefManager_IsPackageKey) {
  uint32_t key = c.arg(0);
  c.call_cdecl(site(1), AssetRefManager_FindPackageEntry, key);
  uint32_t e = c.g_eax;
  uint32_t result = 0;
  if (e != 0) {
    if (ld32(e + PackageFileRecord::kKind) == AssetIdClass::kPackageEntryKind) {
      result = 1;
    } else {
      asset_diagnostic(c, site(2), site(3), guest_data::TextNotAPackageFormat, key,
                       ld32(e + PackageFileRecord::kName));
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// (PackageFile), cdecl -> a text naming its state: the title's name for states 0 to 6, else the
// number printed into the shared buffer.
GUEST_FUNCTION(0x1E4F0, PackageFile_StateName) {
  uint32_t state = ld32(c.arg(0) + PackageObject::kState);
  if (state < 7) {
    c.g_eax = ld32(guest_data::PackageFile_StateNames + 4 * state);
  } else {
    c.icall_cdecl(site(1), guest_addr::Crt_sprintf, guest_data::PackageStateNameBuffer,
                  guest_data::TextPackageStateNumberFormat, state);
    c.g_eax = guest_data::PackageStateNameBuffer;
  }
  c.ret(0);
}

// (key), pops 4 -> the loaded data of the key's PackageFile, or 0.
GUEST_FUNCTION(0x1E930, SortedKeyTable_FindMember36) {
  uint32_t f = asset_sorted_find(c, site(1), c.arg(0));
  c.g_eax = f != 0 ? ld32(f + PackageFile::kDataPackage) : 0;
  c.ret(4);
}

// (PackageFile) -> the first active package entry whose key finds that PackageFile, or 0.
GUEST_FUNCTION(0x1F040, AssetRefManager_FindPackageEntryByRecord) {
  uint32_t manager = c.g_ecx;
  uint32_t f = c.arg(0);
  uint32_t found = 0;
  for (uint32_t e = ld32(manager + AssetRefManager::kActive + AssetRefList::kFirst); e != 0;
       e = ld32(e + AssetRefEntry::kNext)) {
    if (ld32(e + AssetRefEntry::kKind) != AssetRefEntry::kKindPackage) continue;
    if (asset_sorted_find(c, site(1), ld32(e + AssetRefEntry::kPackageTarget + PackageTarget::kKey)) ==
        f) {
      found = e;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (PackageFile or 0) -> 1 when it is 0 or loaded.
GUEST_FUNCTION(0x1F170, AssetRefManager_PollPackageRecord) {
  uint32_t f = c.arg(0);
  uint32_t ready = 1;
  if (f != 0) ready = asset_poll_package(c, site(1), site(2), c.g_ecx, f, site.entry) ? 1 : 0;
  c.g_eax = ready;
  c.ret(4);
}

GUEST_FUNCTION(0x1F1C0, AssetRefManager_IsLoaded) {
  uint32_t manager = c.g_ecx;
  uint32_t f = asset_sorted_find(c, site(1), c.arg(0));
  c.call_this(site(2), AssetRefManager_PollPackageRecord, manager, f);
  c.ret(4);
}

// --- packages ------------------------------------------------------------------------------------

// (key) -> the package-manager entry held by the package target, or 0 for a key that names no
// package (nothing changes then).
GUEST_FUNCTION(0x1F080, AssetRefManager_AcquirePackage) {
  uint32_t manager = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t entry = asset_find_package(manager, key);
  uint32_t is_new = 0;
  if (entry == 0) {
    c.call_cdecl(site(1), AssetRefManager_IsPackageKey, key);
    if (c.g_eax == 0) {
      c.ret(4);
      return;
    }
    entry = asset_take_free(c, site(2), manager, site.entry);
    st32(entry + AssetRefEntry::kKind, AssetRefEntry::kKindPackage);
    st32(entry + AssetRefEntry::kLoadPending, 1);
    asset_set_count(entry, 0);
    st32(entry + AssetRefEntry::kPollCount, 0);
    st32(entry + AssetRefEntry::kActiveTarget, entry + AssetRefEntry::kPackageTarget);
    c.icall_this(site(3), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager),
                 key);
    st32(entry + AssetRefEntry::kPackageTarget + PackageTarget::kEntry, c.g_eax);
    st32(entry + AssetRefEntry::kPackageTarget + PackageTarget::kKey, key);
    is_new = 1;
  }
  c.call_this(site(4), AssetRefManager_LinkEntry, manager, entry, is_new);
  c.ret(4);
}

// (key): one user less on the package's entry; a key that names no package is ignored.
GUEST_FUNCTION(0x1F120, AssetRefManager_ReleasePackage) {
  uint32_t manager = c.g_ecx;
  uint32_t key = c.arg(0);
  c.call_cdecl(site(1), AssetRefManager_IsPackageKey, key);
  if (c.g_eax != 0) {
    uint32_t entry = asset_require(asset_find_package(manager, key),
                                   "AssetRefManager_ReleasePackage: no entry", site.entry);
    asset_release(entry, "AssetRefManager_ReleasePackage: count below 0", site.entry);
  }
  c.ret(4);
}

// --- items ---------------------------------------------------------------------------------------

// (key, item) -> the item target's package-manager entry. The package is acquired first (its
// answer unused: the item entry is made even for a refused package).
GUEST_FUNCTION(0x1F3B0, AssetRefManager_AcquireItem) {
  uint32_t manager = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t item = c.arg(1);
  c.call_this(site(1), AssetRefManager_AcquirePackage, manager, key);
  uint32_t entry = asset_find_item(manager, key, item);
  uint32_t is_new = 0;
  if (entry == 0) {
    entry = asset_take_free(c, site(2), manager, site.entry);
    st32(entry + AssetRefEntry::kPollCount, 0);
    asset_set_count(entry, 0);
    st32(entry + AssetRefEntry::kLoadPending, 1);
    st32(entry + AssetRefEntry::kKind, AssetRefEntry::kKindItem);
    st32(entry + AssetRefEntry::kActiveTarget, entry + AssetRefEntry::kItemTarget);
    c.icall_this(site(3), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager),
                 key);
    st32(entry + AssetRefEntry::kItemTarget + ItemTarget::kEntry, c.g_eax);
    st32(entry + AssetRefEntry::kItemTarget + ItemTarget::kKey, key);
    st32(entry + AssetRefEntry::kItemTarget + ItemTarget::kItem, item);
    is_new = 1;
  }
  c.call_this(site(4), AssetRefManager_LinkEntry, manager, entry, is_new);
  c.ret(8);
}

// (key, item): one user less on the item's entry and on its package; nothing without an entry.
GUEST_FUNCTION(0x1F450, AssetRefManager_ReleaseItem) {
  uint32_t manager = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t entry = asset_find_item(manager, key, c.arg(1));
  if (entry != 0) {
    asset_release(entry, "AssetRefManager_ReleaseItem: count below 0", site.entry);
    c.call_this(site(1), AssetRefManager_ReleasePackage, manager, key);
  }
  c.ret(8);
}

// (key, item) -> whether the item is ready (its target's slot 3).
GUEST_FUNCTION(0x1F4B0, AssetRefManager_GetItem) {
  uint32_t entry = asset_require(asset_find_item(c.g_ecx, c.arg(0), c.arg(1)),
                                 "AssetRefManager_GetItem: no entry", site.entry);
  c.vcall(site(1), asset_target(entry), AssetTarget::kSlotIsReady);
  c.ret(8);
}

// --- package-manager files -----------------------------------------------------------------------

// (package-manager entry) -> the same entry, held by a file entry.
GUEST_FUNCTION(0x1F1E0, AssetRefManager_AcquireFile) {
  uint32_t manager = c.g_ecx;
  uint32_t file = c.arg(0);
  uint32_t entry = asset_find_file(manager, file);
  uint32_t is_new = 0;
  if (entry == 0) {
    entry = asset_take_free(c, site(1), manager, site.entry);
    st32(entry + AssetRefEntry::kPollCount, 0);
    st32(entry + AssetRefEntry::kLoadPending, 1);
    asset_set_count(entry, 0);
    st32(entry + AssetRefEntry::kKind, AssetRefEntry::kKindFile);
    st32(entry + AssetRefEntry::kActiveTarget, entry + AssetRefEntry::kFileTarget);
    c.icall_this(site(2), guest_addr::FileTarget_Init, entry + AssetRefEntry::kFileTarget, file);
    is_new = 1;
  }
  c.call_this(site(3), AssetRefManager_LinkEntry, manager, entry, is_new);
  c.ret(4);
}

GUEST_FUNCTION(0x1F260, AssetRefManager_IsFileLoaded) {
  uint32_t entry = asset_require(asset_find_file(c.g_ecx, c.arg(0)),
                                 "AssetRefManager_IsFileLoaded: no entry", site.entry);
  c.vcall(site(1), asset_target(entry), AssetTarget::kSlotIsReady);
  c.ret(4);
}

GUEST_FUNCTION(0x1F290, AssetRefManager_ReleaseFile) {
  uint32_t entry = asset_require(asset_find_file(c.g_ecx, c.arg(0)),
                                 "AssetRefManager_ReleaseFile: no entry", site.entry);
  asset_release(entry, "AssetRefManager_ReleaseFile: count below 0", site.entry);
  c.ret(4);
}

namespace {

uint32_t asset_file_entry_of(GuestContext& c, uint32_t ret, uint32_t key) {
  c.icall_this(ret, guest_addr::PackageManager_FindEntry2, ld32(guest_data::PackageManager), key);
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x1F2D0, AssetRefManager_AcquireFileByKey) {
  uint32_t manager = c.g_ecx;
  uint32_t e = asset_file_entry_of(c, site(1), c.arg(0));
  if (e != 0) c.call_this(site(2), AssetRefManager_AcquireFile, manager, e);
  c.g_eax = e;
  c.ret(4);
}

GUEST_FUNCTION(0x1F300, AssetRefManager_IsFileLoadedByKey) {
  uint32_t manager = c.g_ecx;
  uint32_t e = asset_file_entry_of(c, site(1), c.arg(0));
  if (e == 0) {
    c.g_eax = 1;
  } else {
    c.call_this(site(2), AssetRefManager_IsFileLoaded, manager, e);
  }
  c.ret(4);
}

// (key) -> the loaded data of the key's file entry (the load request's data word), 0 for a key
// the package manager does not know.
GUEST_FUNCTION(0x1F330, AssetRefManager_GetFileData) {
  uint32_t manager = c.g_ecx;
  uint32_t e = asset_file_entry_of(c, site(1), c.arg(0));
  uint32_t data = 0;
  if (e != 0) {
    uint32_t entry = asset_require(asset_find_file(manager, e),
                                   "AssetRefManager_GetFileData: no entry", site.entry);
    data = ld32(entry + AssetRefEntry::kFileTarget + FileTarget::kRequestData);
  }
  c.g_eax = data;
  c.ret(4);
}

GUEST_FUNCTION(0x1F380, AssetRefManager_ReleaseFileByKey) {
  uint32_t manager = c.g_ecx;
  uint32_t e = asset_file_entry_of(c, site(1), c.arg(0));
  if (e != 0) c.call_this(site(2), AssetRefManager_ReleaseFile, manager, e);
  c.ret(4);
}

// --- ID lists ------------------------------------------------------------------------------------

// (list, operation) -> 1, or 0 at the first element a query finds not ready. Item IDs belong to
// the nearest package ID before them (-1 before any).
GUEST_FUNCTION(0x1F860, AssetRefManager_Request) {
  uint32_t manager = c.g_ecx;
  uint32_t list = c.arg(0);
  uint32_t op = c.arg(1);
  uint32_t result = 1;
  if (list != 0) {
    uint32_t package = 0xFFFFFFFFu;
    for (uint32_t at = list;; at += 4) {
      uint32_t id = ld32(at);
      if (id == 0) break;
      uint32_t cls = id & AssetIdClass::kMask;
      bool ready = true;
      if (cls == AssetIdClass::kPackage) {
        package = id;
        if (op == AssetRequest::kAcquire) {
          c.call_this(site(1), AssetRefManager_AcquirePackage, manager, id);
        } else if (op == AssetRequest::kRelease) {
          c.call_this(site(2), AssetRefManager_ReleasePackage, manager, id);
        } else if (op == AssetRequest::kQuery) {
          uint32_t f = asset_sorted_find(c, site(3), id);
          if (f != 0) ready = asset_poll_package(c, site(4), site(5), manager, f, site.entry);
        } else {
          title_precondition_stop("AssetRefManager_Request: unknown operation", site.entry);
        }
      } else if (cls == AssetIdClass::kItem) {
        if (op == AssetRequest::kAcquire) {
          c.call_this(site(6), AssetRefManager_AcquireItem, manager, package, id);
        } else if (op == AssetRequest::kRelease) {
          c.call_this(site(7), AssetRefManager_ReleaseItem, manager, package, id);
        } else if (op == AssetRequest::kQuery) {
          uint32_t entry = asset_require(asset_find_item(manager, package, id),
                                         "AssetRefManager_Request: item not referenced", site.entry);
          c.vcall(site(8), asset_target(entry), AssetTarget::kSlotIsReady);
          ready = c.g_eax != 0;
        } else {
          title_precondition_stop("AssetRefManager_Request: unknown operation", site.entry);
        }
      } else {
        title_precondition_stop("AssetRefManager_Request: ID of another class in an asset list",
                                site.entry);
      }
      if (!ready) {
        result = 0;
        break;
      }
    }
  }
  c.g_eax = result;
  c.ret(8);
}

GUEST_FUNCTION(0x1F990, AssetRefManager_Query) {
  uint32_t list = c.arg(0);
  if (list == 0) {
    c.g_eax = 1;
  } else {
    c.call_this(site(1), AssetRefManager_Request, c.g_ecx, list, AssetRequest::kQuery);
  }
  c.ret(4);
}

// --- counting ------------------------------------------------------------------------------------

namespace {

uint32_t asset_count_not_ready(GuestContext& c, uint32_t ret, uint32_t manager) {
  uint32_t n = 0;
  for (uint32_t e = ld32(manager + AssetRefManager::kActive + AssetRefList::kFirst); e != 0;
       e = ld32(e + AssetRefEntry::kNext)) {
    c.vcall(ret, asset_target(e), AssetTarget::kSlotIsReady);
    if (c.g_eax == 0) ++n;
  }
  return n;
}

}  // namespace

GUEST_FUNCTION(0x1E520, AssetRefManager_CountNotReady) {
  c.g_eax = asset_count_not_ready(c, site(1), c.g_ecx);
  c.ret(0);
}

GUEST_FUNCTION(0x1E300, AssetRefManager_CountNotReadyEx) {
  uint32_t out = c.arg(0);
  uint32_t n = asset_count_not_ready(c, site(1), c.g_ecx);
  if (out != 0) st32(out, n);
  c.g_eax = n;
  c.ret(4);
}

// --- the entry object (this = entry + 12) --------------------------------------------------------

// (force) -> the target's unload answer; an unloaded target's load is pending again.
GUEST_FUNCTION(0x1E550, AssetRefEntry_Unload) {
  uint32_t entry = c.g_ecx - AssetRefEntry::kObject;
  c.vcall(site(1), asset_target(entry), AssetTarget::kSlotUnload, c.arg(0));
  if (c.g_eax != 0) st32(entry + AssetRefEntry::kLoadPending, 1);
  c.ret(4);
}

// (force) -> 1 when the entry goes back to the pool. An entry in use starts its pending load
// (unless loading is suspended); a released one counts the updates that see it, is unloaded at the
// second (at once with force) and is freed once nothing of it is held: a package at once, a file
// or item only after its count has passed -6.
GUEST_FUNCTION(0x1E5B0, AssetRefEntry_Update) {
  uint32_t obj = c.g_ecx;
  uint32_t entry = obj - AssetRefEntry::kObject;
  uint32_t force = c.arg(0);
  uint32_t target = asset_target(entry);
  uint32_t manager = guest_data::AssetRefManager;
  if (asset_count(entry) >= 1) {
    if (ld32(entry + AssetRefEntry::kLoadPending) == 1) {
      if (ld32(manager + AssetRefManager::kLoadSuspend) != 0) {
        st32(manager + AssetRefManager::kPendingWork,
             ld32(manager + AssetRefManager::kPendingWork) + 1);
      } else {
        c.vcall(site(1), target, AssetTarget::kSlotStartLoad);
        if (c.g_eax != 0) st32(entry + AssetRefEntry::kLoadPending, 0);
      }
    }
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  int32_t count = asset_count(entry) - 1;
  asset_set_count(entry, count);
  if (count == AssetRefEntry::kCountUnload || force != 0) {
    if (ld32(entry + AssetRefEntry::kLoadPending) == 0) {
      c.call_this(site(2), AssetRefEntry_Unload, obj, force);
    }
    asset_set_count(entry, AssetRefEntry::kCountUnload);
  }
  c.vcall(site(3), target, AssetTarget::kSlotGetState);
  uint32_t state = c.g_eax;
  uint32_t result = 0;
  if (asset_count(entry) >= AssetRefEntry::kCountCollectMin &&
      (ld32(entry + AssetRefEntry::kKind) != AssetRefEntry::kKindPackage || force == 0)) {
    if (ld32(entry + AssetRefEntry::kKind) == AssetRefEntry::kKindPackage) {
      result = state == 0 ? 1 : 0;
    }
  } else if (state == 0) {
    result = 1;
  } else {
    asset_target_name(c, site(4), site(5), target);
  }
  c.g_eax = result;
  c.ret(4);
}

// --- the update ----------------------------------------------------------------------------------

// (force) -> 1 while released entries are still unloading. Released entries are collected from
// the back of the active list first; only an update that finds none still busy starts loads.
GUEST_FUNCTION(0x1EEF0, AssetRefManager_Update) {
  uint32_t manager = c.g_ecx;
  uint32_t force = c.arg(0);
  uint32_t pending = ld32(manager + AssetRefManager::kPendingWork);
  if (pending == 0 && force == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  st32(manager + AssetRefManager::kPendingWork, pending + 1);
  uint32_t active = manager + AssetRefManager::kActive;
  uint32_t busy = 0;
  for (uint32_t e = ld32(active + AssetRefList::kLast); e != 0;) {
    uint32_t prev = ld32(e + AssetRefEntry::kPrev);
    if (asset_count(e) <= 0) {
      c.call_this(site(1), AssetRefEntry_Update, e + AssetRefEntry::kObject, force);
      if (c.g_eax == 1) {
        asset_list_unlink(active, e);
        asset_list_append(manager + AssetRefManager::kPool, e);
      } else {
        ++busy;
      }
    }
    e = prev;
  }
  if (busy != 0) {
    c.g_eax = 1;
    c.ret(4);
    return;
  }
  st32(manager + AssetRefManager::kPendingWork, 0);
  for (uint32_t e = ld32(active + AssetRefList::kFirst); e != 0;) {
    uint32_t next = ld32(e + AssetRefEntry::kNext);
    c.call_this(site(2), AssetRefEntry_Update, e + AssetRefEntry::kObject, force);
    e = next;
  }
  c.g_eax = 0;
  c.ret(4);
}

namespace {

// A released package entry can still be freed by forced updates (once its state reaches 0); a
// released file or item entry cannot, since a forced update keeps its count at -2.
bool asset_flush_can_progress(uint32_t manager) {
  for (uint32_t e = ld32(manager + AssetRefManager::kActive + AssetRefList::kFirst); e != 0;
       e = ld32(e + AssetRefEntry::kNext)) {
    if (asset_count(e) <= 0 && ld32(e + AssetRefEntry::kKind) == AssetRefEntry::kKindPackage) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Forced updates until nothing is left unloading, then every loaded entry without users is
// unloaded and started again. A released file or item entry is never freed by forced updates (the
// title would repeat them for ever); the repetition stops when only such entries are left busy,
// and later ordinary updates collect them.
GUEST_FUNCTION(0x1F760, AssetRefManager_Flush) {
  uint32_t manager = c.g_ecx;
  for (;;) {
    c.call_this(site(1), AssetRefManager_Update, manager, 1u);
    if (c.g_eax == 0 || !asset_flush_can_progress(manager)) break;
  }
  for (uint32_t e = ld32(manager + AssetRefManager::kActive + AssetRefList::kFirst); e != 0;
       e = ld32(e + AssetRefEntry::kNext)) {
    if (ld32(e + AssetRefEntry::kLoadPending) != 0 || asset_count(e) != 0) continue;
    uint32_t target = asset_target(e);
    c.vcall(site(2), target, AssetTarget::kSlotUnload, 1u);
    if (c.g_eax != 0) st32(e + AssetRefEntry::kLoadPending, 1);
    c.vcall(site(3), target, AssetTarget::kSlotStartLoad);
    if (c.g_eax != 0) st32(e + AssetRefEntry::kLoadPending, 0);
  }
  c.ret(0);
}

// --- construction --------------------------------------------------------------------------------

// The 128 entries go onto the pool in array order; both counts restart at 0.
GUEST_FUNCTION(0x1F650, AssetRefManager_ResetPool) {
  uint32_t manager = c.g_ecx;
  for (uint32_t i = 0; i < AssetRefManager::kEntryCount; ++i) {
    asset_list_append(manager + AssetRefManager::kPool,
                      manager + AssetRefManager::kEntries + i * AssetRefEntry::kSize);
  }
  st32(manager + AssetRefManager::kPendingWork, 0);
  st32(manager + AssetRefManager::kLoadSuspend, 0);
  c.ret(0);
}

// The exception frame the title's compiler keeps around the entries' construction is left out:
// no document gives its handler's address.
GUEST_FUNCTION(0x1F6B0, AssetRefManager_ctor) {
  uint32_t manager = c.g_ecx;
  st32(manager + AssetRefManager::kVtable, guest_data::AssetRefManager_vtable);
  c.icall_std(site(1), guest_addr::Crt_ArrayConstructDestructible, manager + AssetRefManager::kEntries,
              AssetRefEntry::kSize, AssetRefManager::kEntryCount,
              guest_addr::AssetRefEntry_ConstructElement, guest_addr::AssetRefEntry_DestroyElement);
  guest_fill32(manager + AssetRefManager::kPool, 0, 2 * AssetRefList::kSize / 4);
  c.call_this(site(2), AssetRefManager_ResetPool, manager);
  c.g_eax = manager;
  c.ret(0);
}

GUEST_FUNCTION(0x1F720, AssetRefManager_dtor) {
  uint32_t manager = c.g_ecx;
  st32(manager + AssetRefManager::kVtable, guest_data::AssetRefManager_vtable);
  c.icall_std(site(1), guest_addr::Crt_ArrayDestruct, manager + AssetRefManager::kEntries,
              AssetRefEntry::kSize, AssetRefManager::kEntryCount,
              guest_addr::AssetRefEntry_DestroyElement);
  c.ret(0);
}

GUEST_FUNCTION(0x1F740, AssetRefManager_Delete) { deleting_dtor(c, site, AssetRefManager_dtor); }

// this = entry + 12: the three targets in their constructed state.
GUEST_FUNCTION(0x1E460, AssetRefEntry_ctor) {
  uint32_t obj = c.g_ecx;
  uint32_t entry = obj - AssetRefEntry::kObject;
  st32(obj, guest_data::AssetRefEntry_vtable);
  uint32_t package = entry + AssetRefEntry::kPackageTarget;
  st32(package + AssetTarget::kVtable, guest_data::PackageTarget_vtable);
  st32(package + PackageTarget::kEntry, 0);
  st32(package + PackageTarget::kKey, 0xFFFFFFFFu);
  uint32_t file = entry + AssetRefEntry::kFileTarget;
  st32(file + AssetTarget::kVtable, guest_data::FileTarget_vtable);
  st32(file + FileTarget::kEntry, 0);
  c.icall_this(site(1), guest_addr::Node339abc_ctor, file + FileTarget::kRequest);
  uint32_t item = entry + AssetRefEntry::kItemTarget;
  st32(item + AssetTarget::kVtable, guest_data::ItemTarget_vtable);
  st32(item + ItemTarget::kEntry, 0);
  st32(item + ItemTarget::kKey, 0xFFFFFFFFu);
  st32(item + ItemTarget::kItem, 0);
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x1EE30, AssetRefEntry_dtor) {
  uint32_t obj = c.g_ecx;
  uint32_t entry = obj - AssetRefEntry::kObject;
  st32(obj, guest_data::AssetRefEntry_vtable);
  st32(entry + AssetRefEntry::kItemTarget + AssetTarget::kVtable, guest_data::AssetTarget_vtable);
  uint32_t file = entry + AssetRefEntry::kFileTarget;
  st32(file + AssetTarget::kVtable, guest_data::FileTarget_vtable);
  c.icall_this(site(1), guest_addr::Node339abc_dtor, file + FileTarget::kRequest);
  st32(file + AssetTarget::kVtable, guest_data::AssetTarget_vtable);
  st32(entry + AssetRefEntry::kPackageTarget + AssetTarget::kVtable,
       guest_data::AssetTarget_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1EEA0, AssetRefEntry_Delete) { deleting_dtor(c, site, AssetRefEntry_dtor); }

// this = the entry: the object part constructed, the list links cleared.
GUEST_FUNCTION(0x1EED0, AssetRefEntry_ConstructElement) {
  uint32_t entry = c.g_ecx;
  c.call_this(site(1), AssetRefEntry_ctor, entry + AssetRefEntry::kObject);
  st32(entry + AssetRefEntry::kNext, 0);
  st32(entry + AssetRefEntry::kPrev, 0);
  st32(entry + AssetRefEntry::kList, 0);
  c.g_eax = entry;
  c.ret(0);
}

GUEST_FUNCTION(0x1EEC0, AssetRefEntry_DestroyElement) {
  c.g_ecx += AssetRefEntry::kObject;
  AssetRefEntry_dtor();
}

// A task node's asset list becomes the title's default list (flag 0x20 of +148 marks it); the
// frame counter is cleared and 1 returned by the routine this continues in.
GUEST_FUNCTION(0x1FAB0, TaskNode_SetDefaultAssetList) {
  uint32_t node = c.g_ecx;
  st32(node + AssetListTaskNode::kFlags148,
       ld32(node + AssetListTaskNode::kFlags148) | AssetListTaskNode::kDefaultListFlag);
  c.icall_this(site(1), guest_addr::SetField76, node, guest_data::DefaultAssetIdList);
  c.g_ecx = node;
  c.ijump(guest_addr::ClearField112);
}
