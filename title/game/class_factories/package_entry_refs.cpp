// Package references of a package entry: every package key that an entry's event records name is
// acquired and listed, or released and unlisted, in a caller's package key list.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/game/class_factories/package_entry_refs.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"

namespace {

inline constexpr uint32_t kClassMask = 0x7F000000u;
inline constexpr uint32_t kPackageClass = 0x01000000u;

bool is_package_key(uint32_t id) { return (id & kClassMask) == kPackageClass; }

}  // namespace

// (mode, list, package, id), cdecl: mode 0 acquires and lists each key, mode 1 releases it.
GUEST_FUNCTION(0xAE950, PackageEntryRefs_Apply) {
  uint32_t mode = c.arg(0);
  uint32_t list = c.arg(1);
  uint32_t package = c.arg(2);
  uint32_t id = c.arg(3);
  if (package == 0) return c.ret(0);
  uint32_t root = ld32(package + PackageEntryTable::kRoot);
  if (root == 0) return c.ret(0);
  uint32_t table = root + PackageEntryTable::kTable;
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, table, PackageEntryTable::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  if (index < 0) return c.ret(0);
  uint32_t entries = guest_self_relative(table + IdTable::kEntries);
  if (entries == 0) return c.ret(0);
  uint32_t entry = entries + static_cast<uint32_t>(index) * PackageEntryTable::kEntrySize;
  if (entry == 0) return c.ret(0);
  uint32_t block = ld32(entry + PackageEntryTable::kEntryBlock);

  auto handle = [&](uint32_t key) {
    if (mode == 0) {
      c.icall_this(site(2), guest_addr::PackageRefList_Append, list, key);
      if (c.g_eax != 0) c.icall_this(site(3), guest_addr::AssetRefManager_AcquirePackage, guest_data::AssetRefManager, key);
    } else {
      c.icall_this(site(4), guest_addr::PackageRefList_Release, list, key);
    }
  };

  uint32_t offset = 0;
  for (;;) {
    uint32_t record = block + PackageEntryTable::kRecords + offset;
    uint8_t kind = ld8(record + EntryRecord::kKind);
    if (kind == EntryRecord::kPackageRefs) {
      uint32_t own = ld32(record + EntryRecord::kId);
      if (is_package_key(own)) handle(own);
      for (uint32_t k = 0; k < ld8(record + EntryRecord::kSubCount); ++k) {
        uint32_t sub = ld32(record + EntryRecord::kSubEntries + k * EntryRecord::kSubEntrySize);
        if (is_package_key(sub)) handle(sub);
      }
    }
    uint8_t length = ld8(record + EntryRecord::kLength);
    offset += length;
    if (kind == EntryRecord::kLast) break;
    // A record of length 0 before the last would be read again for ever: the walk stops there.
    if (length == 0) break;
  }
  c.ret(0);
}

GUEST_FUNCTION(0xAEAA0, PackageEntryRefs_Acquire) {
  c.call_cdecl(site(1), PackageEntryRefs_Apply, 0u, c.arg(0), c.arg(1), c.arg(2));
  c.ret(0);
}

GUEST_FUNCTION(0xAEAC0, PackageEntryRefs_Release) {
  c.call_cdecl(site(1), PackageEntryRefs_Apply, 1u, c.arg(0), c.arg(1), c.arg(2));
  c.ret(0);
}
