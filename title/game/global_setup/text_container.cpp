// Lookups in a package's ID tables, and the text container: the item set it loads per slot,
// the slot switch, the cached search of text IDs through the text banks, the record access and
// the variant choice.
#include "title/game/global_setup/text_container.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace {

uint32_t text_root(uint32_t container) {
  uint32_t package = ld32(container + IdContainer::kPackage);
  return package != 0 ? ld32(package + IdContainer::kPackageRoot) : 0;
}

uint32_t text_item_id(uint32_t container, uint32_t v) {
  return (static_cast<uint32_t>(ld8(container + IdContainer::kSlot)) << IdContainer::kSlotShift) |
         v;
}

uint32_t text_bank_key(uint32_t index, uint32_t j) {
  return ld32(index + TextIndex::kList + 8 * j);
}

}  // namespace

// (id): the 16-byte entry of the +84 table; a plain index is trusted without a count check.
GUEST_FUNCTION(0x175B0, DataPackage_FindEntry16) {
  uint32_t root = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t index = id;
  if (id >= DataRoot::kPlainIdLimit) {
    c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + DataRoot::kTable84, 16u);
    if (static_cast<int32_t>(c.g_eax) < 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    index = c.g_eax;
  }
  uint32_t field = root + DataRoot::kTable84 + DataRoot::kEntries;
  uint32_t base = ld32(field) != 0 ? field + ld32(field) : 0;
  c.g_eax = base + 16 * index;
  c.ret(4);
}

// (id): the 20-byte entry of the +172 table, or 0.
GUEST_FUNCTION(0x173D0, DataTable172_FindEntry) {
  uint32_t root = c.g_ecx;
  uint32_t id = c.arg(0);
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + DataRoot::kTable172, 20u);
  int32_t i = static_cast<int32_t>(c.g_eax);
  uint32_t field = root + DataRoot::kTable172 + DataRoot::kEntries;
  if (i < 0 || ld32(field) == 0) {
    c.g_eax = 0;
  } else {
    c.g_eax = field + ld32(field) + 20 * static_cast<uint32_t>(i);
  }
  c.ret(4);
}

// (id): the object of the 20-byte entry, or 0.
GUEST_FUNCTION(0x17410, DataTable172_FindObject) {
  uint32_t root = c.g_ecx;
  c.call_this(site(1), DataTable172_FindEntry, root, c.arg(0));
  if (c.g_eax != 0) c.g_eax = ld32(c.g_eax + DataRoot::kEntry172Object);
  c.ret(4);
}

// (unused word): the text package, slot 0 and the ID cache all -1.
GUEST_FUNCTION(0x17290, IdContainer_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, IdContainer::kTextPackage);
  st32(self + IdContainer::kPackage, c.g_eax);
  st8(self + IdContainer::kSlot, 0);
  st32(guest_data::TextIdCacheCount, IdContainer::kCacheCount);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, 4 * IdContainer::kCacheCount, 0u);
  uint32_t table = c.g_eax;
  st32(guest_data::TextIdCacheTable, table);
  guest_fill32(table, 0xFFFFFFFFu, IdContainer::kCacheCount);
  c.ret(4);
}

// (v): added when the set has room and does not hold it.
GUEST_FUNCTION(0x16FF0, ItemSet_AddUnique) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  uint32_t count = ld8(self + IdContainer::kItemCount);
  if (count < IdContainer::kMaxItems) {
    bool present = false;
    for (uint32_t i = 0; i < count && !present; ++i) {
      present = ld32(self + IdContainer::kItems + 4 * i) == v;
    }
    if (!present) {
      st32(self + IdContainer::kItems + 4 * count, v);
      st8(self + IdContainer::kItemCount, static_cast<uint8_t>(count + 1));
    }
  }
  c.ret(4);
}

// (v): the first copy removed, the later ones moved down.
GUEST_FUNCTION(0x17030, ItemSet_Remove) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  uint32_t count = ld8(self + IdContainer::kItemCount);
  for (uint32_t i = 0; i < count; ++i) {
    if (ld32(self + IdContainer::kItems + 4 * i) != v) continue;
    for (uint32_t k = i; k + 1 < count; ++k) {
      st32(self + IdContainer::kItems + 4 * k, ld32(self + IdContainer::kItems + 4 * (k + 1)));
    }
    st8(self + IdContainer::kItemCount, static_cast<uint8_t>(count - 1));
    break;
  }
  c.ret(4);
}

// stdcall (key): the value of the first pair with the key, or -1 at the table's end.
GUEST_FUNCTION(0x17090, KeyPairTable_Lookup) {
  uint32_t key = c.arg(0);
  uint32_t value = 0xFFFFFFFFu;
  for (uint32_t p = guest_data::KeyPairTable; ld32(p) != 0xFFFFFFFFu; p += 8) {
    if (ld32(p) == key) {
      value = ld32(p + WordPair::kSecond);
      break;
    }
  }
  c.g_eax = value;
  c.ret(4);
}

GUEST_FUNCTION(0x172E0, IdContainer_AcquireDefaultItem) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetRefManager_AcquireItem, guest_data::AssetRefManager,
               IdContainer::kTextPackage, text_item_id(self, IdContainer::kDefaultItem));
  c.call_this(site(2), ItemSet_AddUnique, self, IdContainer::kDefaultItem);
  c.ret(0);
}

// (key): the item that the key maps to, acquired in the current slot and added to the set.
GUEST_FUNCTION(0x17310, IdContainer_AcquireByKey) {
  uint32_t self = c.g_ecx;
  c.call_std(site(1), KeyPairTable_Lookup, c.arg(0));
  uint32_t v = c.g_eax;
  if (v != 0xFFFFFFFFu) {
    c.icall_this(site(2), guest_addr::AssetRefManager_AcquireItem, guest_data::AssetRefManager,
                 IdContainer::kTextPackage, text_item_id(self, v));
    c.call_this(site(3), ItemSet_AddUnique, self, v);
  }
  c.ret(4);
}

// (key): the item released in the current slot and taken out of the set.
GUEST_FUNCTION(0x17370, IdContainer_ReleaseByKey) {
  uint32_t self = c.g_ecx;
  c.call_std(site(1), KeyPairTable_Lookup, c.arg(0));
  uint32_t v = c.g_eax;
  if (v != 0xFFFFFFFFu) {
    c.icall_this(site(2), guest_addr::AssetRefManager_ReleaseItem, guest_data::AssetRefManager,
                 IdContainer::kTextPackage, text_item_id(self, v));
    c.call_this(site(3), ItemSet_Remove, self, v);
  }
  c.ret(4);
}

namespace {

// Whether item v (a key of another class is mapped first) is placed in the slot's package and
// still loading. Call sites: site(n), site(n + 1), site(n + 2).
bool text_item_loading(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t v,
                       uint32_t slot) {
  uint32_t root = text_root(self);
  if (root == 0) return false;
  if ((v & IdContainer::kItemClassMask) != IdContainer::kItemClass) {
    c.call_std(site(n), KeyPairTable_Lookup, v);
    if (c.g_eax == 0xFFFFFFFFu) return false;
    v = c.g_eax;
  }
  uint32_t id = (slot << IdContainer::kSlotShift) | v;
  c.call_this(site(n + 1), DataPackage_FindEntry16, root, id);
  if (c.g_eax == 0) return false;
  c.icall_this(site(n + 2), guest_addr::AssetRefManager_GetItem, guest_data::AssetRefManager,
               IdContainer::kTextPackage, id);
  return c.g_eax == 0;
}

}  // namespace

// (key): AL = 0 while the item is loading, 1 when it is loaded or cannot be placed.
GUEST_FUNCTION(0x176F0, IdContainer_IsItemReady) {
  uint32_t self = c.g_ecx;
  bool loading = text_item_loading(c, site, 1, self, c.arg(0), ld8(self + IdContainer::kSlot));
  c.set_al(loading ? 0 : 1);
  c.ret(4);
}

// (slot): the set's items moved to the new slot; AL = 1 once every item is loaded (the ID cache
// then rebuilt for the slot), 0 while one is loading.
GUEST_FUNCTION(0x17770, IdContainer_SetSlot) {
  uint32_t self = c.g_ecx;
  uint32_t slot = c.arg(0) & 0xFF;
  uint32_t count = ld8(self + IdContainer::kItemCount);
  if (slot != ld8(self + IdContainer::kSlot)) {
    for (uint32_t i = 0; i < count; ++i) {
      c.icall_this(site(1), guest_addr::AssetRefManager_ReleaseItem, guest_data::AssetRefManager,
                   IdContainer::kTextPackage,
                   text_item_id(self, ld32(self + IdContainer::kItems + 4 * i)));
    }
    st8(self + IdContainer::kSlot, static_cast<uint8_t>(slot));
    for (uint32_t i = 0; i < count; ++i) {
      c.icall_this(site(2), guest_addr::AssetRefManager_AcquireItem, guest_data::AssetRefManager,
                   IdContainer::kTextPackage,
                   text_item_id(self, ld32(self + IdContainer::kItems + 4 * i)));
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (text_item_loading(c, site, 3, self, ld32(self + IdContainer::kItems + 4 * i), slot)) {
      c.set_al(0);
      c.ret(4);
      return;
    }
  }
  uint32_t root = text_root(self);
  if (root != 0) {
    c.call_this(site(6), DataTable172_FindObject, root, IdContainer::kTextIndexId);
    if (c.g_eax != 0) {
      c.call_this(site(7), TextIndex_RebuildCache, c.g_eax, ld32(self + IdContainer::kPackage));
    }
  }
  c.set_al(1);
  c.ret(4);
}

// (id): the text entry of the ID, or 0.
GUEST_FUNCTION(0x17450, IdContainer_FindEntry) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t root = text_root(self);
  if (id == 0 || id == 0xFFFFFFFFu || id == IdContainer::kTextClass || root == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  c.call_this(site(1), DataTable172_FindObject, root, IdContainer::kTextIndexId);
  uint32_t index = c.g_eax;
  if (index == 0) {
    c.ret(4);
    return;
  }
  c.call_this(site(2), TextIndex_FindEntry, index, id, ld32(self + IdContainer::kPackage));
  c.ret(4);
}

// this = the text index, (id, package): the text entry through the cache or a search of the
// banks; a class-0x28 ID below the cache's count is remembered where it was found.
GUEST_FUNCTION(0x170D0, TextIndex_FindEntry) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t package = c.arg(1);
  uint32_t root = package != 0 ? ld32(package + IdContainer::kPackageRoot) : 0;
  uint32_t cls = id & IdContainer::kItemClassMask;
  uint32_t index = id & IdContainer::kIndexMask;
  uint32_t cache = ld32(guest_data::TextIdCacheTable);
  bool cacheable = cls != IdContainer::kUncachedClass && index < ld32(guest_data::TextIdCacheCount);
  if (cacheable && ld32(cache + 4 * index) != 0xFFFFFFFFu) {
    uint32_t where = ld32(cache + 4 * index);
    c.icall_this(site(1), guest_addr::Package_FindEntry92, root, text_bank_key(self, where >> 16));
    c.g_eax =
        c.g_eax != 0 ? c.g_eax + TextBank::kEntries + TextBank::kEntrySize * (where & 0xFFFF) : 0;
    c.ret(8);
    return;
  }
  uint32_t lists = ld32(self + TextIndex::kCount);
  for (uint32_t j = 0; j < lists; ++j) {
    c.icall_this(site(2), guest_addr::Package_FindEntry92, root, text_bank_key(self, j));
    uint32_t bank = c.g_eax;
    if (bank == 0) continue;
    uint32_t n = ld32(bank + TextBank::kCount);
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t entry = bank + TextBank::kEntries + TextBank::kEntrySize * k;
      if (ld32(entry + TextBank::kId) != id) continue;
      if (cacheable) st32(cache + 4 * index, (j << 16) | k);
      c.g_eax = entry;
      c.ret(8);
      return;
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// this = the text index, (package): every cached ID looked up again in the banks' new order.
GUEST_FUNCTION(0x171E0, TextIndex_RebuildCache) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t root = package != 0 ? ld32(package + IdContainer::kPackageRoot) : 0;
  uint32_t cache = ld32(guest_data::TextIdCacheTable);
  uint32_t count = ld32(guest_data::TextIdCacheCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = ld32(cache + 4 * i);
    if (word == 0xFFFFFFFFu) continue;
    uint32_t k = word & 0xFFFF;
    uint32_t lists = ld32(self + TextIndex::kCount);
    for (uint32_t j = 0; j < lists; ++j) {
      c.icall_this(site(1), guest_addr::Package_FindEntry92, root, text_bank_key(self, j));
      uint32_t bank = c.g_eax;
      if (bank == 0 || k >= ld32(bank + TextBank::kCount)) continue;
      uint32_t entry = bank + TextBank::kEntries + TextBank::kEntrySize * k;
      if (ld32(entry + TextBank::kId) == (i | IdContainer::kTextClass)) {
        st32(cache + 4 * i, (j << 16) | k);
        break;
      }
    }
  }
  c.ret(4);
}

namespace {

// The record of the text (the given entry, or the ID's), or 0. Call site: site(n).
uint32_t text_record(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t id,
                     uint32_t entry) {
  if (text_root(self) == 0) return 0;
  if (entry == 0) {
    c.call_this(site(n), IdContainer_FindEntry, self, id);
    entry = c.g_eax;
    if (entry == 0) return 0;
  }
  return guest_self_relative(entry + TextBank::kRecord);
}

uint32_t text_level(uint32_t record) {
  uint8_t f = ld8(record + TextRecord::kLevel);
  if ((f & 4) != 0) return 4;
  if ((f & 2) != 0) return 2;
  return (f & 1) != 0 ? 1 : 0;
}

}  // namespace

// (id, entry or 0): EAX = the record's word, or 0.
GUEST_FUNCTION(0x174B0, IdContainer_GetRecordWord) {
  uint32_t record = text_record(c, site, 1, c.g_ecx, c.arg(0), c.arg(1));
  c.g_eax = record != 0 ? ld32(record + TextRecord::kWord) : 0;
  c.ret(8);
}

// (id, entry or 0): EAX = 4, 2, 1 by the highest level bit, or 0.
GUEST_FUNCTION(0x17500, IdContainer_GetVariantLevel) {
  uint32_t record = text_record(c, site, 1, c.g_ecx, c.arg(0), c.arg(1));
  c.g_eax = record != 0 ? text_level(record) : 0;
  c.ret(8);
}

// (id, entry or 0): EAX = bit 0 of the level byte, or 0.
GUEST_FUNCTION(0x17560, IdContainer_GetRecordFlag0) {
  uint32_t record = text_record(c, site, 1, c.g_ecx, c.arg(0), c.arg(1));
  c.g_eax = record != 0 ? (ld8(record + TextRecord::kLevel) & 1u) : 0;
  c.ret(8);
}

// (id, out word or 0, out level or 0): EAX = the text of the ID's chosen variant, or 0.
//
// The variant walk: among the entries with the ID, the first whose variant byte passes both
// tests. When none passes, or the walk meets an entry without a record, the first entry is
// taken (the title leaves those cases open).
GUEST_FUNCTION(0x17610, IdContainer_Resolve) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out_word = c.arg(1);
  uint32_t out_level = c.arg(2);
  if (text_root(self) == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.call_this(site(1), IdContainer_FindEntry, self, id);
  uint32_t first = c.g_eax;
  if (first == 0) {
    c.ret(12);
    return;
  }
  uint32_t chosen = first;
  uint32_t first_record = guest_self_relative(first + TextBank::kRecord);
  if (first_record != 0 && (ld8(first_record + TextRecord::kVariant) & 0x3F) != 0) {
    for (uint32_t e = first; ld32(e + TextBank::kId) == id; e += TextBank::kEntrySize) {
      uint32_t record = guest_self_relative(e + TextBank::kRecord);
      if (record == 0) break;
      uint8_t f = ld8(record + TextRecord::kVariant);
      bool group_a = (f & 0x0F) == 0 || (f & 0x01) != 0;
      bool group_b = (f & 0x30) == 0 || (f & 0x20) != 0;
      if (group_a && group_b) {
        chosen = e;
        break;
      }
    }
  }
  uint32_t text = guest_self_relative(chosen + TextBank::kText);
  if (guest_self_relative(chosen + TextBank::kRecord) != 0) {
    if (out_word != 0) {
      c.call_this(site(2), IdContainer_GetRecordWord, self, id, chosen);
      st32(out_word, c.g_eax);
    }
    if (out_level != 0) {
      c.call_this(site(3), IdContainer_GetVariantLevel, self, id, chosen);
      st32(out_level, c.g_eax);
    }
  }
  c.g_eax = text;
  c.ret(12);
}

// cdecl (container, id, destination, unused count, format arguments...): the resolved text
// formatted with the arguments into the 16-bit destination; EAX = characters written, or 0.
GUEST_FUNCTION(0x17950, IdContainer_ResolveAndApply) {
  uint32_t container = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t dst = c.arg(2);
  uint32_t varargs = c.g_esp + 4 + 16;
  c.call_this(site(1), IdContainer_Resolve, container, id, 0u, 0u);
  uint32_t text = c.g_eax;
  if (text != 0) {
    c.icall_cdecl(site(2), guest_addr::WideFormat_VSprintf, dst, text, varargs);
  }
  c.ret(0);
}
