// Fix-up of a loaded data package's tables: references stored as offsets become guest addresses,
// objects stored with a class key are built in place through the class registry and told when
// they are attached and released. Beside them, three small routines of the package-manager glue.
#include "title/engine/core/package_fixup.h"

#include "runtime/core/guest.h"
#include "title/engine/core/class_registry.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;  // no slot met yet

// The entries of a table, from its IdTable descriptor and the caller's entry size.
struct Entries {
  uint32_t base;
  int32_t count;
  uint32_t size;

  Entries(uint32_t descriptor, uint32_t entry_size)
      : base(id_table_entry_base(descriptor)),
        count(lds16(descriptor + IdTable::kCount)),
        size(entry_size) {}
  uint32_t at(int32_t i) const { return base + static_cast<uint32_t>(i) * size; }
};

uint32_t slot_of(uint32_t entry) {
  return ld16(entry + PackageFixup::kEntrySlot) & PackageFixup::kSlotMask;
}
bool constructed(uint32_t entry) {
  return (ld16(entry + PackageFixup::kEntrySlot) & PackageFixup::kConstructed) != 0;
}
void clear_constructed(uint32_t entry) {
  st16(entry + PackageFixup::kEntrySlot,
       ld16(entry + PackageFixup::kEntrySlot) & PackageFixup::kSlotMask);
}

uint32_t ref_offset(uint32_t entry, uint32_t k) {
  return ld32(entry + PackageFixup::kRefOffset + k * PackageFixup::kRefStride);
}
void set_ref_address(uint32_t entry, uint32_t k, uint32_t address) {
  st32(entry + PackageFixup::kRefAddress + k * PackageFixup::kRefStride, address);
}

// Slot record s of the package's slot table (the table's address is 0 when it has none).
uint32_t slot_record(uint32_t package, uint32_t s) {
  uint32_t field = package + PackageFile::kSlotTable;
  uint32_t offset = ld32(field);
  uint32_t table = offset == 0 ? 0 : field + offset;
  return table + s * PackageFile::kSlotRecordSize;
}
uint32_t slot_base_offset(uint32_t package, uint32_t s) {
  return ld32(slot_record(package, s) + PackageFile::kSlotBase);
}

// The data of the package in slot s: PackageFile_SlotData(s, require_loaded), 0 = unavailable.
uint32_t slot_data(GuestContext& c, uint32_t ret, uint32_t package, uint32_t s,
                   uint32_t require_loaded) {
  c.icall_this(ret, guest_addr::DataPackage_GetPartData, package, s,
               require_loaded);  // PackageFile_SlotData
  return c.g_eax;
}

// The slot met last and what it resolved to: consecutive entries of one slot ask for it once.
struct SlotCache {
  uint32_t slot = kNoSlot;
  uint32_t base = 0;
};

// Resolves references 0 .. refs - 1 of entry; false when its slot's data is unavailable (the
// references are then 0).
bool resolve(GuestContext& c, uint32_t ret, uint32_t package, uint32_t entry, int32_t refs,
             SlotCache& cache) {
  uint32_t s = slot_of(entry);
  if (s == 0) {
    for (int32_t k = 0; k < refs; ++k) {
      uint32_t r = static_cast<uint32_t>(k);
      set_ref_address(entry, r, package + ref_offset(entry, r));
    }
    return true;
  }
  if (s != cache.slot) {
    cache.base = slot_data(c, ret, package, s, 1);
    cache.slot = s;
  }
  for (int32_t k = 0; k < refs; ++k) {
    uint32_t r = static_cast<uint32_t>(k);
    set_ref_address(
        entry, r,
        cache.base != 0 ? cache.base + ref_offset(entry, r) - slot_base_offset(package, s) : 0);
  }
  return cache.base != 0;
}

// Tells the object of entry that it is released, forgets its address and clears the mark.
void release(GuestContext& c, uint32_t ret, uint32_t object, uint32_t package, uint32_t entry) {
  c.vcall(ret, object, PackageFixup::kObjectReleaseSlot, package, entry);
  set_ref_address(entry, 0, 0);
  clear_constructed(entry);
}

}  // namespace

// (package, descriptor, entrySize, pairCount): resolves every reference and builds each entry's
// object once, at reference 0's address, then tells it that it is attached.
GUEST_FUNCTION(0x1CE2F0, PackageTable_Construct) {
  uint32_t package = c.arg(0);
  uint32_t descriptor = c.arg(1);
  uint32_t entry_size = c.arg(2);
  Entries entries(descriptor, entry_size);
  int32_t pairs = static_cast<int32_t>(c.arg(3));
  SlotCache cache;
  for (int32_t i = 0; i < entries.count; ++i) {
    uint32_t entry = entries.at(i);
    if (!resolve(c, site(1), package, entry, pairs, cache)) continue;
    if (constructed(entry)) continue;
    st16(entry + PackageFixup::kEntrySlot,
         ld16(entry + PackageFixup::kEntrySlot) | PackageFixup::kConstructed);
    uint32_t object = ld32(entry + PackageFixup::kRefAddress);
    c.icall_cdecl(site(2), guest_addr::ClassRegistry_Create, object, ld32(object));
    c.vcall(site(3), object, PackageFixup::kObjectAttachedSlot, package, entry);
  }
  c.ret(0);
}

// (package, descriptor, entrySize): resolves reference 0 of every entry (0 where the slot is
// unavailable); builds nothing.
GUEST_FUNCTION(0x1CE430, PackageTable_Relocate) {
  uint32_t package = c.arg(0);
  uint32_t descriptor = c.arg(1);
  uint32_t entry_size = c.arg(2);
  Entries entries(descriptor, entry_size);
  SlotCache cache;
  for (int32_t i = 0; i < entries.count; ++i) {
    resolve(c, site(1), package, entries.at(i), 1, cache);
  }
  c.ret(0);
}

// (package, descriptor, entrySize, slot): releases the built objects of the entries of slot (the
// package's own when slot is 0).
GUEST_FUNCTION(0x1CE4D0, PackageTable_ReleaseSlot) {
  uint32_t package = c.arg(0);
  uint32_t descriptor = c.arg(1);
  uint32_t entry_size = c.arg(2);
  Entries entries(descriptor, entry_size);
  uint32_t slot = c.arg(3);
  SlotCache cache;
  for (int32_t i = 0; i < entries.count; ++i) {
    uint32_t entry = entries.at(i);
    if (!constructed(entry) || slot_of(entry) != slot) continue;
    uint32_t object;
    if (slot != 0) {
      if (slot != cache.slot) {
        cache.base = slot_data(c, site(1), package, slot, 0);
        cache.slot = slot;
      }
      if (cache.base == 0) {
        // The title spins here for good: built objects whose package is gone cannot be found.
        title_precondition_stop("PackageTable_ReleaseSlot of a slot without data", site.entry);
      }
      object = cache.base + ref_offset(entry, 0) - slot_base_offset(package, slot);
    } else {
      object = package + ref_offset(entry, 0);
    }
    if (object != 0) release(c, site(2), object, package, entry);
  }
  c.ret(0);
}

// (package, descriptor, entrySize): releases the built objects of the entries that refer to other
// packages still in use (their entry object's in-use byte is not 0).
GUEST_FUNCTION(0x1CE5C0, PackageTable_ReleaseForeign) {
  uint32_t package = c.arg(0);
  uint32_t descriptor = c.arg(1);
  uint32_t entry_size = c.arg(2);
  Entries entries(descriptor, entry_size);
  uint32_t last = kNoSlot;
  uint8_t in_use = 0;
  uint32_t base = 0;
  for (int32_t i = 0; i < entries.count; ++i) {
    uint32_t entry = entries.at(i);
    uint32_t s = slot_of(entry);
    if (s == 0 || !constructed(entry)) continue;
    if (s != last) {
      last = s;
      uint32_t e = ld32(slot_record(package, s) + PackageFile::kSlotEntry);
      if (e != 0) {
        in_use = ld8(e + PackageFile::kEntryInUse);
        base = ld32(e + PackageFile::kEntryData);
      } else {
        // The title keeps the previous slot's mark and base here and would release these objects
        // at addresses computed from another package's data; a slot without an entry object is
        // left alone instead.
        in_use = 0;
      }
    }
    if (in_use == 0) continue;
    release(c, site(1), base + ref_offset(entry, 0) - slot_base_offset(package, s), package, entry);
  }
  c.ret(0);
}

// (package (not used), descriptor, entrySize, slot): forgets reference 0 of every entry of slot
// that has one; the construction mark stays.
GUEST_FUNCTION(0x1CE680, PackageTable_ClearSlotRefs) {
  uint32_t descriptor = c.arg(1);
  uint32_t entry_size = c.arg(2);
  Entries entries(descriptor, entry_size);
  uint32_t slot = c.arg(3);
  for (int32_t i = 0; i < entries.count; ++i) {
    uint32_t entry = entries.at(i);
    if (slot_of(entry) == slot && ld32(entry + PackageFixup::kRefAddress) != 0)
      set_ref_address(entry, 0, 0);
  }
  c.ret(0);
}

// (manager): publishes the package manager; AL = 1.
GUEST_FUNCTION(0x1CE820, PackageManager_SetInstance) {
  st32(guest_data::PackageManager, c.arg(0));
  c.set_al(1);
  c.ret(0);
}

// (buffer, value): sprintf with the title's format text; EAX = the characters written.
GUEST_FUNCTION(0x1CE830, String_FormatInto) {
  uint32_t buffer = c.arg(0);
  uint32_t value = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::Crt_sprintf, buffer, guest_data::TextStringFormat,
                value);  // sprintf
  c.ret(0);
}

// (object, index): the package-reference method on object; EAX = its answer (the part index of the
// object's package data, or 0).
GUEST_FUNCTION(0x1CDF50, PackageRef_GetPart) {
  uint32_t object = c.arg(0);
  uint32_t index = c.arg(1);
  c.icall_this(site(1), guest_addr::DataPackage_CompanionSlot, object,
               index);  // PackageRef_GetPartMethod
  c.ret(0);
}
