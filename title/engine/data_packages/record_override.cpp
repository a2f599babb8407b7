// The record-override table (KeyedArray16): package records substituted by key with records of
// other package files, resolved lazily and cached in the entries; beside it the 16-byte-element
// growth of a growable array and a bit-set helper.
#include "title/engine/data_packages/record_override.h"

#include "runtime/core/guest.h"
#include "title/engine/data_packages/data_package.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

uint32_t entry_at(uint32_t self, uint32_t i) {
  return ld32(self + KeyedArray16::kData) + i * RecordOverride::kSize;
}

// The first entry of key, or count when there is none.
uint32_t find_key(uint32_t self, uint32_t key) {
  uint32_t count = ld32(self + KeyedArray16::kCount);
  uint32_t i = 0;
  while (i < count && ld32(entry_at(self, i) + RecordOverride::kKey) != key) ++i;
  return i;
}

// Step 2 of the resolution: a typed record ID into its indexed form in the entry's file.
void index_record_id(GuestContext& c, uint32_t ret, uint32_t e) {
  uint32_t file = ld32(e + RecordOverride::kFile);
  if (lds32(e + RecordOverride::kRecordId) >= 0 && file != 0 &&
      ld32(file + PackageFile::kDataPackage) != 0) {
    c.icall_this(ret, guest_addr::DataPackage_FindTypedIndex,
                 ld32(file + PackageFile::kDataPackage),
                 ld32(e + RecordOverride::kRecordId));  // DataPackage_IndexedKey
    st32(e + RecordOverride::kRecordId, c.g_eax);
  }
}

void find_file(GuestContext& c, uint32_t ret, uint32_t e, uint32_t file_key) {
  c.icall_cdecl(ret, guest_addr::SortedKeyTable_Find, file_key);
  st32(e + RecordOverride::kFile, c.g_eax);
}

// The entry's substitute record, 0 when its file or record is missing.
uint32_t entry_record(GuestContext& c, uint32_t ret, uint32_t e) {
  uint32_t file = ld32(e + RecordOverride::kFile);
  if (file == 0 || ld32(file + PackageFile::kDataPackage) == 0) return 0;
  c.icall_this(ret, guest_addr::Package_FindRecord196, ld32(file + PackageFile::kDataPackage),
               ld32(e + RecordOverride::kRecordId));
  return c.g_eax;
}

// Resolves e where it is not yet resolved and answers its record.
uint32_t resolved_record(GuestContext& c, GuestSite site, uint32_t e) {
  if (ld32(e + RecordOverride::kFile) == 0)
    find_file(c, site(1), e, ld32(e + RecordOverride::kFileKey));
  index_record_id(c, site(2), e);
  return entry_record(c, site(3), e);
}

// The index of key's entry, a new one appended (grown first when the new count reaches the
// capacity) when there is none.
uint32_t entry_for(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key, bool by_reserve) {
  uint32_t i = find_key(self, key);
  uint32_t count = ld32(self + KeyedArray16::kCount);
  if (i < count) return i;
  int32_t n = static_cast<int32_t>(count) + 1;
  if (n >= lds32(self + KeyedArray16::kCapacity)) {
    if (by_reserve) {
      c.icall_this(ret, guest_addr::GrowArray_Reserve, self + KeyedArray16::kEntries,
                   static_cast<uint32_t>(n));
    } else {
      int32_t step = lds32(self + KeyedArray16::kStep);
      int32_t capacity = lds32(self + KeyedArray16::kCapacity) + step;
      // A step that is not positive would never reach the count: the capacity then stops there.
      while (capacity < n) capacity = step > 0 ? capacity + step : n;
      c.icall_cdecl(ret, guest_addr::MemRealloc, ld32(self + KeyedArray16::kData),
                    static_cast<uint32_t>(capacity) * RecordOverride::kSize);
      st32(self + KeyedArray16::kData, c.g_eax);
      st32(self + KeyedArray16::kCapacity, static_cast<uint32_t>(capacity));
    }
  }
  st32(self + KeyedArray16::kCount, static_cast<uint32_t>(n));
  return i;
}

void put_entry(uint32_t e, uint32_t key, uint32_t file_key, uint32_t file, uint32_t id) {
  st32(e + RecordOverride::kKey, key);
  st32(e + RecordOverride::kFileKey, file_key);
  st32(e + RecordOverride::kFile, file);
  st32(e + RecordOverride::kRecordId, id);
}

void count_change(uint32_t self) {
  st32(self + KeyedArray16::kChanges, ld32(self + KeyedArray16::kChanges) + 1);
}

}  // namespace

GUEST_FUNCTION(0x1D2F30, KeyedArray16_ctor) {
  uint32_t self = c.g_ecx;
  st32(self + KeyedArray16::kCapacity, 0);
  st32(self + KeyedArray16::kCount, 0);
  st32(self + KeyedArray16::kData, 0);
  st32(self + KeyedArray16::kStep, KeyedArray16::kInitialStep);
  st32(self + KeyedArray16::kChanges, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1D2580, KeyedArray16_FreeData) {
  c.icall_cdecl(site(1), guest_addr::MemFree, ld32(c.g_ecx + KeyedArray16::kData));
  c.ret(0);
}

GUEST_FUNCTION(0x1D2C30, KeyedArray16_AddUnique) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), file_key = c.arg(1), id = c.arg(2);
  uint32_t i = find_key(self, key);
  if (i < ld32(self + KeyedArray16::kCount)) {
    uint32_t e = entry_at(self, i);
    if (ld32(e + RecordOverride::kRecordId) == id &&
        ld32(e + RecordOverride::kFileKey) == file_key) {
      c.ret(12);
      return;
    }
  }
  i = entry_for(c, site(1), self, key, false);
  uint32_t e = entry_at(self, i);
  put_entry(e, key, file_key, 0, id);
  find_file(c, site(2), e, file_key);
  index_record_id(c, site(3), e);
  count_change(self);
  c.ret(12);
}

GUEST_FUNCTION(0x1D2D50, KeyedArray16_SetByFile) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), file = c.arg(1), id = c.arg(2);
  uint32_t i = find_key(self, key);
  if (i < ld32(self + KeyedArray16::kCount)) {
    uint32_t e = entry_at(self, i);
    if (ld32(e + RecordOverride::kRecordId) == id && ld32(e + RecordOverride::kFile) == file) {
      c.ret(12);
      return;
    }
  }
  i = entry_for(c, site(1), self, key, false);
  uint32_t e = entry_at(self, i);
  put_entry(e, key, 0, file, id);
  if (file == 0) find_file(c, site(2), e, 0);
  index_record_id(c, site(3), e);
  count_change(self);
  c.ret(12);
}

GUEST_FUNCTION(0x1D2E70, KeyedArray16_SetRecord) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), record = c.arg(1);
  uint32_t i = find_key(self, key);
  if (i < ld32(self + KeyedArray16::kCount) &&
      ld32(entry_at(self, i) + RecordOverride::kFile) == record) {
    c.ret(8);
    return;
  }
  i = entry_for(c, site(1), self, key, true);
  uint32_t e = entry_at(self, i);
  st32(e + RecordOverride::kFile, record);
  st32(e + RecordOverride::kKey, key);
  st32(e + RecordOverride::kFileKey, RecordOverride::kDirect);
  count_change(self);
  c.ret(8);
}

GUEST_FUNCTION(0x1D2590, KeyedArray16_RemoveKey) {
  uint32_t self = c.g_ecx;
  uint32_t count = ld32(self + KeyedArray16::kCount);
  uint32_t i = find_key(self, c.arg(0));
  if (i >= count) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  guest_copy(entry_at(self, i), entry_at(self, i + 1), (count - i - 1) * RecordOverride::kSize);
  st32(self + KeyedArray16::kCount, count - 1);
  count_change(self);
  c.set_al(1);
  c.ret(4);
}

// The record to use for a package record: its own entry's substitute, else the default entry's,
// else the record itself.
GUEST_FUNCTION(0x1D2600, KeyedArray16_MapRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t count = ld32(self + KeyedArray16::kCount);
  uint32_t answer = record;
  if (count != 0) {
    uint32_t first = 0;
    uint32_t e0 = entry_at(self, 0);
    if (ld32(e0 + RecordOverride::kKey) == RecordOverride::kDefaultKey) {
      if (ld32(e0 + RecordOverride::kFileKey) == RecordOverride::kDirect) {
        answer = ld32(e0 + RecordOverride::kFile);
        first = 1;
      } else {
        uint32_t r = resolved_record(c, site, e0);
        if (r != 0) {
          answer = r;
          first = 1;
        }
      }
    }
    uint32_t key = ld32(record + PackageRecord::kKey);
    for (uint32_t i = first; i < count; ++i) {
      uint32_t e = entry_at(self, i);
      if (ld32(e + RecordOverride::kKey) != key) continue;
      if (ld32(e + RecordOverride::kFileKey) == RecordOverride::kDirect) {
        answer = ld32(e + RecordOverride::kFile);
      } else {
        uint32_t r = resolved_record(c, site, e);
        if (r != 0) answer = r;
      }
      break;
    }
  }
  c.g_eax = answer;
  c.ret(4);
}

GUEST_FUNCTION(0x1D2410, RecordOverride_Resolve) {
  uint32_t e = c.arg(0);
  if (ld32(e + RecordOverride::kFile) == 0)
    find_file(c, site(1), e, ld32(e + RecordOverride::kFileKey));
  index_record_id(c, site(2), e);
  c.ret(4);
}

// Always grows by at least one step.
GUEST_FUNCTION(0x1D2540, GrowArray_Reserve) {
  uint32_t array = c.g_ecx;
  int32_t minimum = static_cast<int32_t>(c.arg(0));
  int32_t step = lds32(array + KeyedArray16::kStep - KeyedArray16::kEntries);
  int32_t capacity = lds32(array + KeyedArray16::kCapacity - KeyedArray16::kEntries) + step;
  if (minimum > 0) {
    // A step that is not positive would never reach the minimum: the capacity then stops there.
    while (capacity < minimum) capacity = step > 0 ? capacity + step : minimum;
  }
  c.icall_cdecl(site(1), guest_addr::MemRealloc,
                ld32(array + KeyedArray16::kData - KeyedArray16::kEntries),
                static_cast<uint32_t>(capacity) * RecordOverride::kSize);
  st32(array + KeyedArray16::kData - KeyedArray16::kEntries, c.g_eax);
  st32(array + KeyedArray16::kCapacity - KeyedArray16::kEntries, static_cast<uint32_t>(capacity));
  c.ret(4);
}

GUEST_FUNCTION(0x1D2F50, BitSet_Set) {
  int32_t bit = static_cast<int32_t>(c.arg(0));
  if (bit >= 0) {
    uint32_t word = c.g_ecx + 4 * (static_cast<uint32_t>(bit) / 32);
    st32(word, ld32(word) | (1u << (static_cast<uint32_t>(bit) % 32)));
  }
  c.ret(4);
}
